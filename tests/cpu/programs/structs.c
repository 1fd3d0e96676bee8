/* Structures, function pointers, recursion, switch tables and string copies. */
#include "prog.h"

struct point {
    s16 x, y;
};

/* my_strcpy fills name without a bound; the longest name used, "epsilon", takes 8 of the 12 bytes
   with its terminator. */
struct record {
    char name[12];
    u8 kind;
    s32 value;
    struct point at;
};

static struct point add_points(struct point a, struct point b)
{
    struct point r;
    r.x = (s16)(a.x + b.x);
    r.y = (s16)(a.y + b.y);
    return r;
}

static u16 my_strlen(const char *s)
{
    u16 n = 0;
    while (s[n])
        n++;
    return n;
}

static char *my_strcpy(char *d, const char *s)
{
    char *r = d;
    while ((*d++ = *s++) != 0)
        ;
    return r;
}

/* Stops at the first difference or at the end of a; a shorter b ends the loop as a difference. The
   bytes are compared unsigned, so "epsilon" against "Epsilon" gives 0x65 - 0x45 = 32. */
static s16 my_strcmp(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (s16)((u8)*a - (u8)*b);
}

static u32 fib(u16 n)
{
    return n < 2 ? n : fib((u16)(n - 1)) + fib((u16)(n - 2));
}

/* The inner call is finished before the outer one starts, so the stack grows with the values
   reached as well as with m. ackermann(2, 3) is 9. */
static u16 ackermann(u16 m, u16 n)
{
    if (m == 0)
        return (u16)(n + 1);
    if (n == 0)
        return ackermann((u16)(m - 1), 1);
    return ackermann((u16)(m - 1), ackermann(m, (u16)(n - 1)));
}

/* Sorts a[lo..hi], both ends included, and needs lo <= hi because the pivot is read at once. p is
   a copy, so swaps cannot change it. Both scans stop on values equal to p, which keeps them inside
   the range and copes with duplicates; swapping even when i == j makes both indexes move on, so
   the loop ends. */
static void quicksort(s16 *a, s16 lo, s16 hi)
{
    s16 i = lo, j = hi, p = a[(lo + hi) / 2];
    while (i <= j) {
        while (a[i] < p)
            i++;
        while (a[j] > p)
            j--;
        if (i <= j) {
            s16 t = a[i];
            a[i] = a[j];
            a[j] = t;
            i++;
            j--;
        }
    }
    if (lo < j)
        quicksort(a, lo, j);
    if (i < hi)
        quicksort(a, i, hi);
}

static s32 op_add(s32 a, s32 b) { return a + b; }
static s32 op_sub(s32 a, s32 b) { return a - b; }
/* Multiplies unsigned because the product may pass 32 bits, and signed overflow is undefined in C. */
static s32 op_mul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
static s32 op_max(s32 a, s32 b) { return a > b ? a : b; }

typedef s32 (*binop)(s32, s32);
/* The caller picks an entry with i & 3, so the table must keep four entries; their order decides
   the result. */
static const binop ops[4] = {op_add, op_sub, op_mul, op_max};

static u32 classify(u16 c)
{
    switch (c) {
    case 0: return 11;
    case 1: return 23;
    case 2: return 37;
    case 3: return 41;
    case 4: return 59;
    case 5: return 61;
    case 6: return 73;
    case 7: return 89;
    case 8: return 97;
    case 9: return 101;
    case 10: return 113;
    case 11: return 127;
    default: return 1;
    }
}

void run(void)
{
    struct record table[6];
    struct record copy;
    struct point p = {1, -2}, q = {300, 400};
    static const char *names[6] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
    s16 numbers[40];
    char buf[40];
    u16 i;
    u32 h = 0;

    seed = 3;
    for (i = 0; i < 6; i++) {
        my_strcpy(table[i].name, names[i]);
        table[i].kind = (u8)i;
        table[i].value = (s32)next_rand() - 4000000L;
        table[i].at.x = (s16)(i * 10);
        table[i].at.y = (s16)-i;
    }
    /* The copy is taken before the original's first letter changes, so the values put below show
       whether it is independent: length 7, comparison 32 and x = 40. */
    copy = table[4];                     /* structure assignment */
    table[4].name[0] = 'E';
    put(my_strlen(copy.name));
    put((u32)(s32)my_strcmp(copy.name, table[4].name));
    put((u32)copy.value);
    put((u32)(u16)copy.at.x);
    for (i = 0; i < 6; i++) {
        u16 k;
        for (k = 0; table[i].name[k]; k++)
            h = h * 33 + (u8)table[i].name[k];
        h += (u32)table[i].value + table[i].kind + (u16)table[i].at.y;
    }
    put(h);

    p = add_points(p, q);
    /* x = 301 and y = 398 are packed as 0x012D018E; the u16 casts keep a negative half from
       spreading its sign into the other. */
    put(((u32)(u16)p.x << 16) | (u16)p.y);

    /* string copies and concatenation by hand */
    memset(buf, 0, sizeof buf);
    my_strcpy(buf, "H8 ");
    my_strcpy(buf + my_strlen(buf), names[2]);
    /* Copies "H8 gamma", its terminator and one more zero to bytes 20 to 29, clear of the source.
       The length put below stays 8, as the first terminator is at index 8. */
    memcpy(buf + 20, buf, 10);
    h = 0;
    for (i = 0; i < 30; i++)
        h = h * 7 + (u8)buf[i];
    put(h);
    put(my_strlen(buf));

    /* recursion */
    put(fib(18));
    put(ackermann(2, 3));
    for (i = 0; i < 40; i++)
        numbers[i] = (s16)(next_rand() & 0xFFFF);
    quicksort(numbers, 0, 39);
    h = 0;
    for (i = 0; i < 40; i++) {
        h = h * 3 + (u16)numbers[i];
        /* A pair out of order replaces the hash, so a sorting error changes the result even though
           the values are the same. */
        if (i && numbers[i - 1] > numbers[i])
            h = 0xDEAD;
    }
    put(h);

    /* function pointers */
    {
        s32 acc = 5;
        for (i = 0; i < 20; i++)
            acc = ops[i & 3](acc, (s32)(next_rand() & 0xFFF) - 0x800);
        put((u32)acc);
    }

    /* switch table */
    h = 0;
    /* The argument runs from 0 to 13, so 12 and 13 reach the default case. */
    for (i = 0; i < 64; i++)
        h = h * 5 + classify((u16)(next_rand() % 14));
    put(h);
}
