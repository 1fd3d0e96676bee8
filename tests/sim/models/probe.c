/* A model that calls the services on command and prints what they answer:
 *   SIM.LOAD probe.so ["REFUSE"] ["WIDE40"] ["BUS"] [...]   prints the init record's arguments
 *   SIM.PROBE "<case>"                                      runs one case (below)
 *   SIM.ARGS4 ... / SIM.ARGS5 ...                     print the arrays a version 4 / 5 callback sees
 */
#include <stdint.h>
#include <string.h>

#include "simul.h"

/* State of one loaded model. SIMUL_Interface allocates it and hands it to each callback as the
   private pointer, so a case run by Command can set a field that TimerFired acts on later. */
typedef struct Probe {
    void* timer;
    void* file;
    /* Result of the zero-size allocation made at load; only tested for null, never read through. */
    void* block;
    int chained;
    /* One-shot switch for TimerFired: nonzero makes the next expiry try an allocation instead of
       extending the chain. */
    int allocFromTimer;
} Probe;

/* Needed by PRINT, which has no processor argument. Each SIMUL_Interface call overwrites it. */
static simulProcessor* g_p;

#define PRINT(...) g_p->services.SIMUL_AreaPrint(g_p, __VA_ARGS__)

/* A word as typed, in quotes or not, against an upper-case name. */
static int Is(const char* a, const char* b) {
    /* Only the typed word is folded to upper case, so b must already be upper case. A lone quote
       has length 1 and is compared as a plain word. */
    size_t n = strlen(a);
    if (n >= 2 && a[0] == '"' && a[n - 1] == '"') {
        /* n counts the characters between the quotes: "seek" typed with quotes has length 6,
           leaving 4 to match against SEEK. Both must run out together, so a mere prefix fails. */
        for (++a, n -= 2; n && *b; ++a, ++b, --n) {
            char x = (char)(*a >= 'a' && *a <= 'z' ? *a - 32 : *a);
            if (x != *b) return 0;
        }
        return n == 0 && *b == 0;
    }
    for (; *a && *b; ++a, ++b) {
        char x = (char)(*a >= 'a' && *a <= 'z' ? *a - 32 : *a);
        if (x != *b) return 0;
    }
    return *a == 0 && *b == 0;
}

/* chosen64 tells which view of the argpChosen arrays is valid: 1 for the 64-bit elements, 0 for
   the 32-bit ones, negative for neither. The init record is printed with -1, so c40 and c60 show 0
   there and the arrays are not touched. */
static void PrintArguments(const char* what, simulInitRecord* r, int chosen64) {
    simulWord i;
    PRINT("%s argc=%u line=[%s]", what, r->argc, r->argumentLine);
    for (i = 0; i < r->argc; ++i) {
        unsigned long long c40 = chosen64 < 0 ? 0 : chosen64 ? r->argpChosen.w64[i] : r->argpChosen.w32[i];
        unsigned long long c60 = chosen64 < 0 ? 0 : chosen64 ? r->argpChosen2.w64[i] : r->argpChosen2.w32[i];
        PRINT("%s %u [%s] v=%u v2=%u v64=%llu int=%u zero=%u adr=%u adr64=%llu time=%llu c40=%llu c60=%llu", what, i,
              r->argv[i], r->argpValue[i], r->argpValue2[i], (unsigned long long)r->argpValue64[i], r->argpInteger[i],
              r->argpZero[i], r->argpAddress[i], (unsigned long long)r->argpAddress64[i],
              (unsigned long long)r->argpTime[i], c40, c60);
    }
}

static int Notify(simulProcessor* p, void* record, simulPtr private) {
    /* Only the common head is read, which lets this one function serve go, break, reset, exit, bus
       and port callbacks; the printed kind tells them apart. */
    simulCallbackHead* h = (simulCallbackHead*)record;
    (void)p;
    (void)private;
    PRINT("callback %u", h->kind);
    return 0;
}

static int TimerFired(simulProcessor* p, void* record, simulPtr private) {
    Probe* pr = (Probe*)private;
    (void)record;
    if (pr->allocFromTimer) {
        /* Cleared before the allocation, so a single expiry takes this branch and a later one
           chains again. */
        pr->allocFromTimer = 0;
        PRINT("alloc from timer %s", p->services.SIMUL_Alloc(p, 4) ? "block" : "null");
    } else {
        /* a chain: every expiry starts the next a picosecond later, inside the same access */
        simulTime next = 1;
        pr->chained++;
        p->services.SIMUL_StartTimer(p, pr->timer, SIMUL_TIME_RELATIVE, &next);
    }
    return 0;
}

/* Port bits 4-7: the values of these bits only. */
static int PortWatch(simulProcessor* p, void* record, simulPtr private) {
    simulPortRecord32* r = (simulPortRecord32*)record;
    (void)p;
    (void)private;
    PRINT("port new=%x old=%x", r->newValue, r->oldValue);
    return 0;
}

static int Args4(simulProcessor* p, void* record, simulPtr private) {
    simulInitRecord* r = (simulInitRecord*)record;
    (void)p;
    (void)private;
    /* Returning 0 declines the command. Command likewise declines ARGS4, so each word is printed
       with the array width its callback was registered for. */
    if (!Is(r->argv[0], "ARGS4")) return 0;
    PrintArguments("args4", r, 0);
    return 1;
}

static int Command(simulProcessor* p, void* record, simulPtr private) {
    Probe* pr = (Probe*)private;
    simulInitRecord* r = (simulInitRecord*)record;
    const char* c = r->argc > 1 ? r->argv[1] : "";
    if (Is(r->argv[0], "ARGS5")) {
        PrintArguments("args5", r, 1);
        return 1;
    }
    if (!Is(r->argv[0], "PROBE")) return 0;
    if (Is(c, "ALLOCTIMER")) {
        simulTime one = 1;
        /* Set before the timer starts, so that the expiry finds it. */
        pr->allocFromTimer = 1;
        p->services.SIMUL_StartTimer(p, pr->timer, SIMUL_TIME_RELATIVE | SIMUL_TIME_CYCLES, &one);
    } else if (Is(c, "CHAIN")) {
        simulTime one = 1;
        pr->chained = 0;
        p->services.SIMUL_StartTimer(p, pr->timer, SIMUL_TIME_RELATIVE, &one);
    } else if (Is(c, "CHAINED")) {
        PRINT("chained %d", pr->chained);
    } else if (Is(c, "SET16")) {
        /* argv[0] is PROBE and argv[1] the case, so the value is the third word; without it the
           port is set to 0. */
        simulWord v = r->argc > 2 ? r->argpInteger[2] : 0;
        PRINT("set16 %d", p->services.SIMUL_SetPort(p, 0, 16, &v));
    } else if (Is(c, "SET40")) {
        simulWord v = 0;
        PRINT("set40 %d", p->services.SIMUL_SetPort(p, 0, 40, &v));
    } else if (Is(c, "GETFAR")) {
        /* Preset to 0xFF so that the printed value shows whether the call stored anything. */
        simulWord v = 0xFF;
        int result = p->services.SIMUL_GetPort(p, 100, 8, &v);
        PRINT("getfar %d %u", result, v);
    } else if (Is(c, "SEEK")) {
        /* Each result goes to its own variable because C leaves the evaluation order of call
           arguments open, and these calls depend on the file position. The zero offset with mode 1
           shows where the mode 3 attempt left it: 4 if it did not move. */
        int a = p->services.SIMUL_WriteFile(p, pr->file, "0123456789", 10);
        int b = p->services.SIMUL_SeekFile(p, pr->file, 4, 0);
        int d = p->services.SIMUL_SeekFile(p, pr->file, 1, 3);
        int e = p->services.SIMUL_SeekFile(p, pr->file, 0, 1);
        int f = p->services.SIMUL_SeekFile(p, pr->file, -2, 2);
        int g = p->services.SIMUL_SeekFile(p, 0, 0, 0);
        PRINT("seek write=%d set=%d mode3=%d kept=%d end=%d null=%d", a, b, d, e, f, g);
    } else if (Is(c, "ERROR")) {
        p->services.SIMUL_ErrorPrint(p, "probe failed %d\n", 7);
    } else if (Is(c, "STOP")) {
        p->services.SIMUL_StopSimulation(p);
    } else if (Is(c, "PAST")) {
        simulTime zero = 0;
        p->services.SIMUL_StartTimer(p, pr->timer, SIMUL_TIME_RELATIVE, &zero);
    } else if (Is(c, "ZEROTIMER")) {
        simulTime one = 1;
        p->services.SIMUL_StartTimer(p, 0, SIMUL_TIME_RELATIVE, &one);
    } else if (Is(c, "REGISTER")) {
        /* Registers from inside a running command rather than from SIMUL_Interface, and reports
           whether a handle came back. */
        PRINT("register %s", p->services.SIMUL_RegisterResetCallback(p, Notify, pr) ? "handle" : "null");
    } else if (Is(c, "ALLOC0")) {
        PRINT("alloc0 %s", pr->block ? "block" : "null");
    } else {
        return 0;
    }
    return 1;
}

int SIMUL_Interface(simulProcessor* p, simulInitRecord* init) {
    Probe* pr;
    simulWord i;
    /* Must come before PrintArguments, whose PRINT calls go through g_p. */
    g_p = p;
    PrintArguments("init", init, -1);
    pr = (Probe*)p->services.SIMUL_Alloc(p, sizeof(Probe));
    pr->block = p->services.SIMUL_Alloc(p, 0);
    pr->timer = p->services.SIMUL_RegisterTimerCallback(p, TimerFired, pr);
    pr->file = p->services.SIMUL_OpenFile(p, "probe.tmp", SIMUL_FILE_READWRITE | SIMUL_FILE_CREATE);
    strcpy(init->modelName, "probe");
    p->services.SIMUL_RegisterCommandCallback(p, Args4, pr, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterCommandCallback(p, Command, pr, SIMUL_VERSION_64);
    p->services.SIMUL_RegisterPortChangeCallback(p, PortWatch, pr, 4, 4, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterGoCallback(p, Notify, pr);
    p->services.SIMUL_RegisterBreakCallback(p, Notify, pr);
    p->services.SIMUL_RegisterResetCallback(p, Notify, pr);
    p->services.SIMUL_RegisterExitCallback(p, Notify, pr);
    /* Words are handled in the order typed, and REFUSE ends the loop: BUS before REFUSE still
       registers its write range, BUS after it does not. */
    for (i = 1; i < init->argc; ++i) {
        if (Is(init->argv[i], "WIDE40"))
            p->services.SIMUL_RegisterPortChangeCallback(p, Notify, pr, 100, 40, SIMUL_VERSION_32);
        if (Is(init->argv[i], "BUS")) {
            simulWord s = 0x600000, e = 0x6000FF;
            p->services.SIMUL_RegisterBusWriteCallback(p, Notify, pr, 0, &s, &e, SIMUL_VERSION_32);
        }
        /* The load is refused late on purpose of the case: by now the blocks, timer, file and
           callbacks above exist, and a bus read range is added just before the 0 is returned. */
        if (Is(init->argv[i], "REFUSE")) {
            simulWord s = 0x500000, e = 0x5000FF;
            p->services.SIMUL_RegisterBusReadCallback(p, Notify, pr, 0, &s, &e, SIMUL_VERSION_32);
            return 0;
        }
    }
    return 1;
}
