/* Shared by the H8 build and the host build of the test programs: fixed-width types and the
   results area. On the H8, results lives at a fixed address given by the linker script; on the
   host it is an ordinary array. */
#ifndef PROG_H
#define PROG_H

#if defined(__H8300__) || defined(__H8300H__) || defined(__H8300S__)
typedef signed char s8;
typedef unsigned char u8;
typedef short s16;
typedef unsigned short u16;
typedef long s32;
typedef unsigned long u32;
extern volatile u32 results[];
typedef __SIZE_TYPE__ size_t;
void *memcpy(void *d, const void *s, size_t n);
void *memset(void *d, int c, size_t n);
#else
typedef int8_t s8;
typedef uint8_t u8;
typedef int16_t s16;
typedef uint16_t u16;
typedef int32_t s32;
typedef uint32_t u32;
static u32 results[256];
#endif

#ifndef PROG_NO_HELPERS
#define MAX_RESULTS 250

/* results[0] = the number of values, results[1..] = the values in order */
static u16 nres;
static void put(u32 v) __attribute__((unused));
static void put(u32 v)
{
    if (nres < MAX_RESULTS) {
        results[1 + nres] = v;
        nres = (u16)(nres + 1);
    }
    results[0] = nres;
}

/* A small generator, the same on both sides. */
static u32 seed;
static u32 next_rand(void) __attribute__((unused));
static u32 next_rand(void)
{
    seed = seed * 1103515245UL + 12345UL;
    return seed >> 8;
}
#endif

#endif
