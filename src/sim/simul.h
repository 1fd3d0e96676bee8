/* The interface between the simulator and a simulation model: a host library that exports
 * SIMUL_Interface, registers callbacks while that call lasts, and is then called on bus accesses,
 * port changes, timer expiry, commands, reset, start, stop and unload.
 *
 * Every service takes the processor record the model was given as its first argument; the
 * service table follows the record's eight words in memory. Pointers have the host's size; the
 * value fields and the layouts of the callback records are fixed. Plain C, so that a model can
 * be written in C or C++.
 */
#ifndef ZQ7_SIMUL_H
#define ZQ7_SIMUL_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t simulWord;
typedef uint64_t simulWord64;
typedef uint64_t simulTime; /* picoseconds */
typedef void* simulPtr;     /* a model's private word */

/* Callback kinds (the record's first word). */
#define SIMUL_KIND_BUSREAD 1
#define SIMUL_KIND_BUSWRITE 2
#define SIMUL_KIND_PORT 4
#define SIMUL_KIND_TIMER 16
#define SIMUL_KIND_EXIT 32
#define SIMUL_KIND_RESET 64
#define SIMUL_KIND_TERMINAL 128
#define SIMUL_KIND_COMMAND 256
#define SIMUL_KIND_GO 512
#define SIMUL_KIND_BREAK 1024

/* Time flags of SIMUL_Stall and SIMUL_StartTimer: the clock in bits 0-3. */
#define SIMUL_TIME_RELATIVE 0x100
#define SIMUL_TIME_PERIODIC 0x200
#define SIMUL_TIME_CYCLES 0x400

/* The version word of the registrations that take one: above 4 selects the 64-bit records. */
#define SIMUL_VERSION_32 4
#define SIMUL_VERSION_64 5

typedef struct simulCallbackHead {
    simulWord kind;
    simulWord reserved;
    simulTime time;
} simulCallbackHead;

typedef struct simulBusRecord32 {
    simulCallbackHead head;
    simulWord address; /* 16 */
    simulWord data;    /* 20 */
    simulWord width;   /* 24: bits */
    simulWord access;  /* 28 */
    simulWord cycles;  /* 32 */
} simulBusRecord32;

typedef struct simulBusRecord64 {
    simulCallbackHead head;
    simulWord64 address; /* 16 */
    simulWord64 data;    /* 24 */
    simulWord width;     /* 32 */
    simulWord access;    /* 36 */
    simulWord cycles;    /* 40 */
} simulBusRecord64;

typedef struct simulPortRecord32 {
    simulCallbackHead head;
    simulWord newValue; /* 16 */
    simulWord oldValue; /* 20 */
} simulPortRecord32;

typedef struct simulPortRecord64 {
    simulCallbackHead head;
    simulWord64 newValue; /* 16 */
    simulWord64 oldValue; /* 24 */
} simulPortRecord64;

typedef struct simulTerminalRecord {
    simulCallbackHead head;
    simulWord character; /* 16 */
} simulTerminalRecord;

/* The argument arrays chosen per command callback: the 64-bit ones for version above 4. */
typedef union simulArgArray {
    simulWord* w32;
    simulWord64* w64;
} simulArgArray;

/* Given to SIMUL_Interface (kind 0, time 0) and to command callbacks (kind 256). Entry 0 of every
 * array belongs to argument 0 (the file name or the command word) and is 0; strings are 0 in
 * every array. */
typedef struct simulInitRecord {
    simulCallbackHead head;
    simulWord one;              /* always 1 */
    char* modelName;            /* 256 characters the model fills while it initialises */
    const char* argumentLine;   /* from the file name or the command word to the line's end */
    simulWord argc;             /* at least 1 */
    const char** argv;          /* argument texts, trailing blanks cut */
    simulWord* argpValue;       /* integers (low word) and address offsets */
    simulArgArray argpChosen;   /* argpValue64 for version above 4, else argpValue2 */
    simulWord* argpValue2;      /* the same as argpValue */
    simulWord64* argpValue64;   /* integers and address offsets, 64 bits */
    simulWord* argpInteger;     /* integers only */
    simulWord* argpZero;        /* zeros */
    simulArgArray argpChosen2;  /* argpAddress64 for version above 4, else argpAddress */
    simulWord* argpAddress;     /* integers and address offsets */
    simulWord64* argpAddress64; /* integers and address offsets, 64 bits */
    simulWord64* argpTime;      /* integers and times (picoseconds) */
} simulInitRecord;

typedef struct simulProcessor simulProcessor;

typedef int (*simulCallback)(simulProcessor* processor, void* record, simulPtr privateWord);

typedef struct simulServiceTable {
    void (*SIMUL_AreaPrint)(simulProcessor*, const char* format, ...);                      /* 0 */
    void (*SIMUL_ErrorPrint)(simulProcessor*, const char* format, ...);                     /* 1 */
    void (*SIMUL_StopSimulation)(simulProcessor*);                                          /* 2 */
    void (*SIMUL_EndTimeSlice)(simulProcessor*);                                            /* 3 */
    void* (*SIMUL_Alloc)(simulProcessor*, int size);                                        /* 4 */
    void (*SIMUL_ReleaseMemory)(simulProcessor*, void* block);                              /* 5 */
    void* (*SIMUL_RegisterCommandCallback)(simulProcessor*, simulCallback, simulPtr, int version); /* 6 */
    void* (*SIMUL_RegisterResetCallback)(simulProcessor*, simulCallback, simulPtr);         /* 7 */
    void* (*SIMUL_RegisterExitCallback)(simulProcessor*, simulCallback, simulPtr);          /* 8 */
    void (*SIMUL_ReadClockFrequency)(simulProcessor*, int clock, simulWord64* hertz);       /* 9 */
    int (*SIMUL_SetClockFrequency)(simulProcessor*, int clock, simulWord64* hertz);         /* 10 */
    void (*SIMUL_ReadClockPeriod)(simulProcessor*, int clock, simulWord64* picoseconds);    /* 11 */
    int (*SIMUL_SetClockPeriod)(simulProcessor*, int clock, simulWord64* picoseconds);      /* 12 */
    void (*SIMUL_ReadTime)(simulProcessor*, simulTime* time);                               /* 13 */
    void (*SIMUL_ReadClockCycles)(simulProcessor*, int clock, simulWord64* cycles);         /* 14 */
    void (*SIMUL_Stall)(simulProcessor*, int flags, simulTime* time);                       /* 15 */
    void (*SIMUL_StartTimer)(simulProcessor*, void* timer, int flags, simulTime* time);     /* 16 */
    void (*SIMUL_StopTimer)(simulProcessor*, void* timer);                                  /* 17 */
    void (*SIMUL_StopAllTimers)(simulProcessor*);                                           /* 18 */
    void* (*SIMUL_RegisterTimerCallback)(simulProcessor*, simulCallback, simulPtr);         /* 19 */
    int (*SIMUL_ReadMemory)(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord* value); /* 20 */
    int (*SIMUL_GetMemory)(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord64* value); /* 21 */
    int (*SIMUL_WriteMemory)(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord* value); /* 22 */
    int (*SIMUL_SetMemory)(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord* value); /* 23 */
    void* (*SIMUL_RegisterBusReadCallback)(simulProcessor*, simulCallback, simulPtr, int bus, simulWord* start,
                                           simulWord* end, int version);                    /* 24 */
    void* (*SIMUL_RegisterBusWriteCallback)(simulProcessor*, simulCallback, simulPtr, int bus, simulWord* start,
                                            simulWord* end, int version);                   /* 25 */
    int (*SIM_RelocateBus)(simulProcessor*, void* handle, int bus, simulWord* start, simulWord* end); /* 26 */
    int (*SIMUL_GetPort)(simulProcessor*, int offset, int width, simulWord* value);         /* 27 */
    int (*SIMUL_GetPort64)(simulProcessor*, int offset, int width, simulWord64* value);     /* 28 */
    int (*SIMUL_SetPort)(simulProcessor*, int offset, int width, simulWord* value);         /* 29 */
    int (*SIMUL_SetPort64)(simulProcessor*, int offset, int width, simulWord64* value);     /* 30 */
    void* (*SIMUL_RegisterPortChangeCallback)(simulProcessor*, simulCallback, simulPtr, int offset, int width,
                                              int version);                                 /* 31 */
    int (*SIMUL_CreateSharedResource)(simulProcessor*, int size);                           /* 32 */
    int (*SIMUL_ReadSharedData)(simulProcessor*, int offset, int length, void* destination); /* 33 */
    int (*SIMUL_WriteSharedData)(simulProcessor*, int offset, int length, const void* source); /* 34 */
    void* (*SIMUL_OpenFile)(simulProcessor*, const char* name, int flags);                  /* 35 */
    void (*SIMUL_CloseFile)(simulProcessor*, void* file);                                   /* 36 */
    int (*SIMUL_ReadFile)(simulProcessor*, void* file, void* buffer, int count);            /* 37 */
    int (*SIMUL_WriteFile)(simulProcessor*, void* file, const void* buffer, int count);     /* 38 */
    int (*SIMUL_ReadFileText)(simulProcessor*, void* file, char* buffer, int count);        /* 39 */
    int (*SIMUL_WriteFileLine)(simulProcessor*, void* file, const char* text);              /* 40 */
    int (*SIMUL_SeekFile)(simulProcessor*, void* file, int offset, int mode);               /* 41 */
    int (*SIMUL_ReadTerminal)(simulProcessor*, int channel);                                /* 42 */
    int (*SIMUL_WriteTerminal)(simulProcessor*, int channel, int character);                /* 43 */
    int (*SIMUL_TerminalStatus)(simulProcessor*, int channel);                              /* 44 */
    void* (*SIMUL_RegisterTerminalCallback)(simulProcessor*, simulCallback, simulPtr, int channel); /* 45 */
    void* (*SIMUL_RegisterGoCallback)(simulProcessor*, simulCallback, simulPtr);            /* 46 */
    void* (*SIMUL_RegisterBreakCallback)(simulProcessor*, simulCallback, simulPtr);         /* 47 */
} simulServiceTable;

/* SIMUL_OpenFile flags. */
#define SIMUL_FILE_READ 0x01
#define SIMUL_FILE_READWRITE 0x02
#define SIMUL_FILE_CREATE 0x10
#define SIMUL_FILE_APPEND 0x20
#define SIMUL_FILE_TEXT 0x100

struct simulProcessor {
    simulWord bigEndian;
    simulWord constants[4]; /* 4, 4, 0, 1 */
    simulWord spare[3];
    simulServiceTable services;
};

/* The entry a model exports; any result other than 1 refuses the model. */
typedef int (*simulInterfaceFn)(simulProcessor* processor, simulInitRecord* init);

#ifdef __cplusplus
}
#endif

#endif
