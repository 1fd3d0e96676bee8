/* The few run-time helpers the test programs need (no C library): memory copies and the
   multiply and divide helpers the compiler calls. On the H8/300 the 32-bit ones are reached
   through the register shims in start.S. */
#define PROG_NO_HELPERS
#include "prog.h"

void *memcpy(void *d, const void *s, size_t n)
{
    u8 *dp = (u8 *)d;
    const u8 *sp = (const u8 *)s;
    while (n--)
        *dp++ = *sp++;
    return d;
}

void *memset(void *d, int c, size_t n)
{
    u8 *dp = (u8 *)d;
    while (n--)
        *dp++ = (u8)c;
    return d;
}

/* Binary long division: the bits of a enter r from the top, and b is subtracted wherever it fits.
   7 / 2 ends with q = 3 and r = 1. Before the last shift r is at most a >> 1, so no bit is lost
   even for a large b. With b = 0 each step subtracts nothing, giving q = 0xFFFFFFFF and r = a. Do
   not use / or % here: on a target that calls these helpers for them, the function would call
   itself. */
static u32 udivmod32(u32 a, u32 b, u8 want_mod)
{
    u32 q = 0, r = 0;
    /* Must be signed, as the loop ends when i reaches -1. */
    s8 i;
    for (i = 31; i >= 0; i--) {
        r = (r << 1) | ((a >> i) & 1);
        if (r >= b) {
            r -= b;
            q |= 1UL << i;
        }
    }
    return want_mod ? r : q;
}

/* Adds a shifted copy of a for each set bit of b: 5 * 6 is 10 + 20. The low 32 bits are the same
   for signed operands, so one routine serves both. */
static u32 mul32(u32 a, u32 b)
{
    u32 r = 0;
    while (b) {
        if (b & 1)
            r += a;
        a <<= 1;
        b >>= 1;
    }
    return r;
}

/* Negates as unsigned, so the most negative value gives 0x80000000 without overflow. */
static u32 uabs32(s32 v) { return v < 0 ? 0 - (u32)v : (u32)v; }

/* Divides the magnitudes and then sets the sign, which truncates towards zero: -7 / 2 is -3. */
static s32 div32(s32 a, s32 b)
{
    u32 q = udivmod32(uabs32(a), uabs32(b), 0);
    return ((a < 0) != (b < 0)) ? (s32)(0 - q) : (s32)q;
}

/* The sign follows the dividend alone, so that quotient * b + remainder gives a again: -7 % 2 is
   -1. */
static s32 mod32(s32 a, s32 b)
{
    u32 r = udivmod32(uabs32(a), uabs32(b), 1);
    return a < 0 ? (s32)(0 - r) : (s32)r;
}

#if defined(__H8300H__) || defined(__H8300S__)
u32 __udivsi3(u32 a, u32 b) { return udivmod32(a, b, 0); }
u32 __umodsi3(u32 a, u32 b) { return udivmod32(a, b, 1); }
s32 __divsi3(s32 a, s32 b) { return div32(a, b); }
s32 __modsi3(s32 a, s32 b) { return mod32(a, b); }
u32 __mulsi3(u32 a, u32 b) { return mul32(a, b); }
#else
u32 c_udivsi3(u32 a, u32 b) { return udivmod32(a, b, 0); }
u32 c_umodsi3(u32 a, u32 b) { return udivmod32(a, b, 1); }
s32 c_divsi3(s32 a, s32 b) { return div32(a, b); }
s32 c_modsi3(s32 a, s32 b) { return mod32(a, b); }
u32 c_mulsi3(u32 a, u32 b) { return mul32(a, b); }

static u16 udivmod16(u16 a, u16 b, u8 want_mod)
{
    u16 q = 0, r = 0;
    s8 i;
    for (i = 15; i >= 0; i--) {
        r = (u16)((r << 1) | ((a >> i) & 1));
        if (r >= b) {
            r = (u16)(r - b);
            q = (u16)(q | (1U << i));
        }
    }
    return want_mod ? r : q;
}

static u16 uabs16(s16 v) { return v < 0 ? (u16)(0 - (u16)v) : (u16)v; }

/* Keeps the low 16 bits only: 300 * 300 = 90000 comes back as 24464. */
u16 __mulhi3(u16 a, u16 b)
{
    u16 r = 0;
    while (b) {
        if (b & 1)
            r = (u16)(r + a);
        a = (u16)(a << 1);
        b = (u16)(b >> 1);
    }
    return r;
}
u16 __udivhi3(u16 a, u16 b) { return udivmod16(a, b, 0); }
u16 __umodhi3(u16 a, u16 b) { return udivmod16(a, b, 1); }
s16 __divhi3(s16 a, s16 b)
{
    u16 q = udivmod16(uabs16(a), uabs16(b), 0);
    return ((a < 0) != (b < 0)) ? (s16)(0 - q) : (s16)q;
}
s16 __modhi3(s16 a, s16 b)
{
    u16 r = udivmod16(uabs16(a), uabs16(b), 1);
    return a < 0 ? (s16)(0 - r) : (s16)r;
}
#endif
