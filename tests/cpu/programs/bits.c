/* Bit operations: masks, bit-fields, single bits by variable number, counting and reversing. */
#include "prog.h"

struct flags {
    unsigned a : 1;
    unsigned b : 3;
    unsigned c : 4;
    unsigned d : 1;
    unsigned e : 7;
};

static volatile u8 port;

static u8 popcount32(u32 v)
{
    u8 n = 0;
    while (v) {
        v &= v - 1;
        n++;
    }
    return n;
}

static u32 reverse32(u32 v)
{
    u32 r = 0;
    u8 i;
    for (i = 0; i < 32; i++) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

static u16 rotl16(u16 v, u8 n)
{
    n &= 15;
    return (u16)((v << n) | (v >> ((16 - n) & 15)));
}

void run(void)
{
    u16 i;
    u32 h = 0;
    struct flags f;
    u8 bitmap[16];

    seed = 7;
    /* bit-fields: every field written and read back */
    memset(&f, 0, sizeof f);
    for (i = 0; i < 50; i++) {
        u32 r = next_rand();
        f.a = (unsigned)(r & 1);
        f.b = (unsigned)((r >> 1) & 7);
        f.c = (unsigned)((r >> 4) & 15);
        f.d = (unsigned)((r >> 8) & 1);
        f.e = (unsigned)((r >> 9) & 127);
        h = h * 31 + f.a + (f.b << 1) + ((u32)f.c << 4) + ((u32)f.d << 8) + ((u32)f.e << 9);
        if (f.d)
            f.c = (unsigned)(f.c + 1);
        h += f.c;
    }
    put(h);

    /* single bits of a byte array by variable bit number (set, clear, toggle, test) */
    memset(bitmap, 0, sizeof bitmap);
    for (i = 0; i < 300; i++) {
        u8 n = (u8)next_rand();
        u8 bit = (u8)(n & 7);
        u8 idx = (u8)((n >> 3) & 15);
        switch (i % 3) {
        case 0: bitmap[idx] |= (u8)(1 << bit); break;
        case 1: bitmap[idx] &= (u8)~(1 << bit); break;
        default: bitmap[idx] ^= (u8)(1 << bit); break;
        }
        if (bitmap[idx] & (1 << bit))
            h += i;
    }
    for (i = 0; i < 16; i++)
        h = (h << 3) ^ bitmap[i] ^ (h >> 29);
    put(h);

    /* constant bit numbers on a volatile byte */
    port = 0;
    port = (u8)(port | 0x01);
    port = (u8)(port | 0x80);
    port = (u8)(port & ~0x01);
    port = (u8)(port ^ 0x10);
    put(port);
    put((port & 0x80) ? 1 : 0);

    h = 0;
    for (i = 0; i < 40; i++) {
        u32 v = next_rand() ^ (next_rand() << 12);
        h += popcount32(v);
        h ^= reverse32(v);
        h += rotl16((u16)v, (u8)i);
        h ^= (v & ~(v - 1));          /* lowest set bit */
        h += (u32)((u16)v ^ (u16)(v >> 16)) | (v & 0xF0F0F0F0UL);
    }
    put(h);
}
