/* A formatter library for the Data.MSYS tests: its jobs drive the debugger's callbacks in known
   patterns. Built without NO_INIT it offers every entry; with NO_INIT it lacks InitDformatAPI. */
#include <stdlib.h>
#include <string.h>

#include "dformat.h"

/* Keeps the callbacks handed over by the setter functions in file-wide pointers and runs one
   pattern of calls on them, chosen by the text behind the "DFORMAT " prefix. Both entries share
   the same job function, so the setters for the callbacks a pattern uses have to run before either
   entry. Results 1 to 5 tell which pattern ran, negative ones that the prefix or a check failed. */
static dformatWriteWord write_word;
static dformatReadWord read_word;
static dformatWriteBlock write_block;
static dformatReadBlock read_block;
static dformatPrint print;
static dformatProgress progress;

#ifndef NO_INIT
void InitDformatAPI(dformatWriteWord w, dformatReadWord r) {
    write_word = w;
    read_word = r;
}
#endif
void SetPrintfFunction(dformatPrint p) { print = p; }
void SetProgressFunction(dformatProgress p) { progress = p; }
void InitDformatBlockAPI(dformatWriteBlock w, dformatReadBlock r) {
    write_block = w;
    read_block = r;
}

static int job(const char* arguments) {
    static uint16_t words[3000];
    uint32_t i;
    if (strncmp(arguments, "DFORMAT ", 8) != 0) return -1;
    arguments += 8;
    if (strncmp(arguments, "WORDS ", 6) == 0) {
        uint32_t n = (uint32_t)strtoul(arguments + 6, NULL, 10);
        /* Word i goes to byte address 2 * i, so the run has no gap. */
        for (i = 0; i < n; ++i) write_word(2 * i, (uint16_t)i);
        return 1;
    }
    if (strcmp(arguments, "MIXED") == 0) {
        static const uint16_t four[4] = {3, 4, 5, 6};
        uint16_t back[2];
        write_word(0, 1);
        write_word(2, 2);
        if (read_word(0) != 1) return -2;
        write_block(4, four, 4);
        /* The block ended at byte 11, so this address cannot continue the run. */
        write_word(0x200, 9);
        read_block(0, back, 2);
        return back[1] == 2 ? 2 : -3;
    }
    if (strcmp(arguments, "BIG") == 0) {
        for (i = 0; i < 3000; ++i) words[i] = (uint16_t)i;
        write_block(0, words, 3000);
        return 3;
    }
    if (strcmp(arguments, "PRINT") == 0) {
        print("%s...", "Formatting");
        print("one\ntwo\n");   /* the line end after the last line opens no empty line */
        return 4;
    }
    if (strcmp(arguments, "LOOP") == 0) {
        /* The bound ends the loop with -4 when no break is ever reported. */
        for (i = 0; i < 1000000; ++i)
            if (progress(100, (uint16_t)(i % 100)) == -1) return 5;
        return -4;
    }
    return 42;
}

int MsysEntry(const char* arguments) { return job(arguments); }
/* The added 100 tells the entries apart: WORDS gives 101 here, 1 above. */
int DFormatEntry(const char* arguments) { return job(arguments) + 100; }
