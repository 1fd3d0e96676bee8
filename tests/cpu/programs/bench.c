/* A compute-bound run for speed measurement: a sieve and CRC-32 over its flags, repeated. */
#include "crc.h"

#define SIZE 4000

static u8 flags[SIZE];

void run(void)
{
    u16 round, i, j, count = 0;
    u32 crc = 0xFFFFFFFFUL;
    for (round = 0; round < 4; round++) {
        for (i = 0; i < SIZE; i++)
            flags[i] = 1;
        count = 0;
        for (i = 2; i < SIZE; i++) {
            if (flags[i]) {
                count++;
                for (j = (u16)(i + i); j < SIZE; j = (u16)(j + i))
                    flags[j] = 0;
            }
        }
        crc = crc32_update(flags, SIZE, crc);
    }
    put(count);
    put(crc ^ 0xFFFFFFFFUL);
}
