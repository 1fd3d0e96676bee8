/* The interface of a memory-system formatter library (Data.MSYS): the debugger's callbacks on
   target memory in 16-bit words, and the entries it looks up by name. A C header, for the
   libraries' own sources too. */
#ifndef ZQ7_DFORMAT_H
#define ZQ7_DFORMAT_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*dformatWriteWord)(uint32_t address, uint16_t value);
typedef int32_t (*dformatReadWord)(uint32_t address); /* the word, or -1 after a failed read */
typedef void (*dformatWriteBlock)(uint32_t address, const uint16_t* words, uint32_t count);
typedef void (*dformatReadBlock)(uint32_t address, uint16_t* words, uint32_t count);
typedef void (*dformatPrint)(const char* format, ...);
typedef int (*dformatProgress)(uint16_t total, uint16_t done); /* -1 when the user asked to break */

/* The entries: the first four are required; the job is MsysEntry when present, else DFormatEntry. */
typedef void (*dformatInitApi)(dformatWriteWord, dformatReadWord);
typedef void (*dformatSetPrint)(dformatPrint);
typedef void (*dformatSetProgress)(dformatProgress);
typedef int (*dformatJob)(const char* arguments);
typedef void (*dformatInitBlockApi)(dformatWriteBlock, dformatReadBlock);

#define DFORMAT_INIT_API "InitDformatAPI"
#define DFORMAT_SET_PRINT "SetPrintfFunction"
#define DFORMAT_SET_PROGRESS "SetProgressFunction"
#define DFORMAT_ENTRY "DFormatEntry"
#define DFORMAT_INIT_BLOCK_API "InitDformatBlockAPI"
#define DFORMAT_MSYS_ENTRY "MsysEntry"

#ifdef __cplusplus
}
#endif
#endif
