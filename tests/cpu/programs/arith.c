/* Integer arithmetic of every width: add, subtract, multiply, divide, remainder, shifts and
   comparisons, folded into checksums. */
#include "crc.h"

/* The rotation and the added constant make the checksum depend on the order of the calls, and a
   zero still changes it: mix(0, 0) is 0x9E3779B9. */
static u32 mix(u32 h, u32 v)
{
    h ^= v;
    h = (h << 5) | (h >> 27);
    return h + 0x9E3779B9UL;
}

static void bytes(void)
{
    u32 h = 0, i;
    for (i = 0; i < 200; i++) {
        u8 a = (u8)next_rand(), b = (u8)next_rand();
        s8 sa = (s8)a, sb = (s8)b;
        u8 sh = (u8)(b & 7);
        h = mix(h, (u8)(a + b));
        h = mix(h, (u8)(a - b));
        /* The u16 cast keeps the product unsigned where int has 16 bits; 255 * 255 = 65025 would
           overflow a signed int there. */
        h = mix(h, (u8)((u16)a * b));
        h = mix(h, (u16)((u16)a * b));
        if (b != 0) {
            h = mix(h, (u8)(a / b));
            h = mix(h, (u8)(a % b));
        }
        /* -128 / -1 needs no guard: the operands are promoted to int, where 128 fits, and the
           casts bring it back to 0x80. */
        if (sb != 0) {
            h = mix(h, (u8)(s8)(sa / sb));
            h = mix(h, (u8)(s8)(sa % sb));
        }
        h = mix(h, (u8)(a << sh));
        h = mix(h, (u8)(a >> sh));
        h = mix(h, (u8)(s8)(sa >> sh));
        /* Bit 0 is the unsigned order, bit 1 the signed one, bit 2 equality. With a = 0xFF and b =
           1 only bit 1 is set, since sa is -1. */
        h = mix(h, (u32)((a < b) | ((sa < sb) << 1) | ((a == b) << 2)));
    }
    put(h);
}

static void words(void)
{
    u32 h = 0, i;
    for (i = 0; i < 200; i++) {
        u16 a = (u16)next_rand(), b = (u16)next_rand();
        s16 sa = (s16)a, sb = (s16)b;
        u16 sh = (u16)(b & 15);
        h = mix(h, (u16)(a + b));
        h = mix(h, (u16)(a - b));
        h = mix(h, (u16)((u32)a * b));
        h = mix(h, (u32)a * b);
        h = mix(h, (u32)((s32)sa * sb));
        if (b != 0) {
            h = mix(h, (u16)(a / b));
            h = mix(h, (u16)(a % b));
        }
        /* Where int has 16 bits, the quotient 32768 does not fit, so this pair is left out on both
           sides. */
        if (sb != 0 && !(sb == -1 && sa == -32768)) {
            h = mix(h, (u16)(s16)(sa / sb));
            h = mix(h, (u16)(s16)(sa % sb));
        }
        h = mix(h, (u16)(a << sh));
        h = mix(h, (u16)(a >> sh));
        h = mix(h, (u16)(s16)(sa >> sh));
        h = mix(h, (u32)((a < b) | ((sa < sb) << 1) | ((sa <= sb) << 2) | ((a >= b) << 3)));
    }
    put(h);
}

static void longs(void)
{
    u32 h = 0, i;
    for (i = 0; i < 120; i++) {
        u32 a = next_rand() ^ (next_rand() << 16), b = next_rand();
        s32 sa = (s32)a, sb = (s32)b;
        u16 sh = (u16)(b & 31);
        if (i & 1)
            b >>= (u16)(i & 15);
        h = mix(h, a + b);
        h = mix(h, a - b);
        h = mix(h, a * b);
        h = mix(h, (u32)sa * (u32)(s32)(s16)b);
        if (b != 0) {
            h = mix(h, a / b);
            h = mix(h, a % b);
        }
        /* next_rand returns at most 24 bits, so sb is not negative here; negating it supplies the
           negative divisors and cannot overflow. */
        sb = (s32)b;
        if (i & 2)
            sb = -sb;
        if (sb != 0 && !(sb == -1 && sa == -2147483647L - 1)) {
            h = mix(h, (u32)(sa / sb));
            h = mix(h, (u32)(sa % sb));
        }
        h = mix(h, a << sh);
        h = mix(h, a >> sh);
        h = mix(h, (u32)(sa >> sh));
        h = mix(h, (u32)((a < b) | ((sa < sb) << 1) | ((sa > sb) << 2) | ((a <= b) << 3)));
    }
    put(h);
}

/* Fixed cases at the edges of each width. */
static void edges(void)
{
    s32 m = -2147483647L - 1;
    u16 w = 0xFFFF;
    s16 sw = -32768;
    u8 b = 0xFF;
    put((u32)(m / 2));
    /* The remainder takes the sign of the dividend: -2, stored as 0xFFFFFFFE. */
    put((u32)(m % 7));
    put((u32)(m >> 31));
    put((u32)(u16)(w + 1));
    put((u32)(u16)(s16)(sw / 3));
    put((u32)(u16)(s16)(sw >> 15));
    put((u32)(u8)(b + 1));
    put((u32)(0xFFFFFFFFUL / 3));
    put((u32)(0x80000000UL >> 31));
    put((u32)(s32)(s8)b);
    put((u32)(u16)(s16)(s8)b);
    put(1000000UL * 3000UL);
}

static u32 crc32(const u8 *p, u16 n)
{
    return crc32_update(p, n, 0xFFFFFFFFUL) ^ 0xFFFFFFFFUL;
}

static void sieve(void)
{
    static u8 flags[1000];
    u16 i, j, count = 0;
    for (i = 0; i < 1000; i++)
        flags[i] = 1;
    for (i = 2; i < 1000; i++) {
        if (flags[i]) {
            count++;
            for (j = (u16)(i + i); j < 1000; j = (u16)(j + i))
                flags[j] = 0;
        }
    }
    /* Entries 0 and 1 stay set and enter the CRC but are not counted, so this is 168, the primes
       below 1000. */
    put(count);
    put(crc32(flags, 1000));
}

/* The first three tests draw from one random sequence, so seed must be set first, and moving a
   test or adding a draw changes the operands of those after it. */
void run(void)
{
    static const u8 text[] = "123456789";
    seed = 1;
    bytes();
    words();
    longs();
    edges();
    put(crc32(text, 9));
    sieve();
}
