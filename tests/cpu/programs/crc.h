/* CRC-32 (reflected, polynomial 0xEDB88320) continued from c; used by more than one program. */
#ifndef CRC_H
#define CRC_H
#include "prog.h"

static u32 crc32_update(const u8 *p, u16 n, u32 c)
{
    u16 i;
    u8 k;
    for (i = 0; i < n; i++) {
        c ^= p[i];
        for (k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320UL : c >> 1;
    }
    return c;
}
#endif
