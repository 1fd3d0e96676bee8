/* The corpus both machines run. */
#ifndef CORPUS_H
#define CORPUS_H
typedef unsigned int u32;
#ifdef __cplusplus
extern "C" {
#endif
u32 corpus_crc32(const unsigned char* p, u32 n);
u32 corpus_arith(u32 a, u32 b);
u32 corpus_wide(u32 a, u32 b);
u32 corpus_fib(u32 n);
u32 corpus_bytes(u32 seed);
u32 corpus_switch(u32 v);
u32 corpus_bits(u32 v);
u32 corpus_hash(const char* s);
#ifdef __cplusplus
}
#endif
#endif
