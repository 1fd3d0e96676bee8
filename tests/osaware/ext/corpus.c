/* Integer routines that the interpreter runs and the host runs too: their results must agree. */
#include "corpus.h"

u32 corpus_crc32(const unsigned char* p, u32 n) {
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

u32 corpus_arith(u32 a, u32 b) {
    int sa = (int)a, sb = (int)b;
    u32 r = a * b + (a >> 3) - (b << 5);
    r ^= (u32)(sa >> 7);
    if (b) r += a / b + a % b;
    if (sb != 0 && !(sa == (int)0x80000000 && sb == -1)) r += (u32)(sa / sb) + (u32)(sa % sb);
    r += (u32)((unsigned long long)a * b >> 32);
    r += (u32)((long long)sa * sb >> 32);
    r += a / 10 + (u32)(sa / 7);
    r = (r << (b & 31)) | (r >> ((32 - (b & 31)) & 31));
    return r + (sa < sb) + 2 * (a < b) + 4 * (sa == sb);
}

u32 corpus_wide(u32 a, u32 b) {
    unsigned long long x = ((unsigned long long)a << 32) | b;
    unsigned long long y = x * 0x9E3779B97F4A7C15ull + (x >> 17) - (x << 9);
    long long s = (long long)y >> 3;
    return (u32)(y >> 32) ^ (u32)y ^ (u32)s;
}

u32 corpus_fib(u32 n) { return n < 2 ? n : corpus_fib(n - 1) + corpus_fib(n - 2); }

u32 corpus_bytes(u32 seed) {
    unsigned char b[40];
    signed char* s = (signed char*)b;
    unsigned short h[20];
    short* sh = (short*)h;
    for (int i = 0; i < 40; ++i) b[i] = (unsigned char)(seed >> (i & 24)) + (unsigned char)(i * 37);
    for (int i = 0; i < 20; ++i) h[i] = (unsigned short)(b[2 * i] << 8 | b[2 * i + 1]);
    u32 r = 0;
    for (int i = 0; i < 40; ++i) r = r * 31 + (u32)s[i];
    for (int i = 0; i < 20; ++i) r = r * 17 + (u32)sh[i];
    return r;
}

u32 corpus_switch(u32 v) {
    u32 r = 0;
    for (u32 i = 0; i < 24; ++i) {
        switch ((v + i) % 9) {
        case 0: r += 3; break;
        case 1: r ^= 0x55; break;
        case 2: r <<= 1; break;
        case 3: r -= i; break;
        case 4: r |= 0x100; break;
        case 5: r = ~r; break;
        case 6: r += r >> 4; break;
        case 7: r *= 5; break;
        default: r += 0x1234; break;
        }
    }
    return r;
}

u32 corpus_bits(u32 v) {
    u32 n = 0;
    while (v && !(v & 0x80000000u)) {
        v <<= 1;
        ++n;
    }
    u32 pop = 0;
    for (u32 x = v; x; x &= x - 1) ++pop;
    return n * 1000 + pop + (__builtin_clz(v | 1) << 8);
}

u32 corpus_hash(const char* s) {
    u32 h = 5381;
    while (*s) h = h * 33 + (unsigned char)*s++;
    return h;
}
