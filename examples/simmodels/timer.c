/* A periodic timer: counts its expiries in a register and toggles a port pin at each.
 *
 *   SIM.LOAD timer.so <base> <period> [<pin>]
 *
 * Registers (32 bits, big-endian as the H8 sees them):
 *   base + 0  COUNT    expiries since the start; a write sets it
 *   base + 4  CONTROL  write 1: start the timer now, 0: stop it
 * The period counts cycles of clock 0. SIM.TIMER prints the count, the start time and the time
 * of the last expiry (picoseconds) into the model message area.
 */
#include <stdint.h>

#include "simul.h"

#define COUNT_REG 0
#define CONTROL_REG 4

typedef struct Timer {
    simulWord base;
    simulWord period;
    int pin;
    void* timer;
    simulWord count;
    simulWord level;
    simulTime started;
    simulTime last;
} Timer;

static int Expired(simulProcessor* p, void* record, simulPtr private) {
    Timer* t = (Timer*)private;
    simulWord level;
    t->count++;
    t->last = ((simulCallbackHead*)record)->time;
    t->level ^= 1;
    level = t->level;
    p->services.SIMUL_SetPort(p, t->pin, 1, &level);
    return 0;
}

/* The bytes of a 32-bit register that an access of width bits at byte offset (within it) covers:
 * the CPU reads a long word as two word accesses. */
static simulWord Part(simulWord reg, simulWord offset, simulWord width) {
    simulWord shift = 8 * (4 - (offset & 3) - width / 8);
    simulWord mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (reg >> shift) & mask;
}

static simulWord Merge(simulWord reg, simulWord offset, simulWord width, simulWord data) {
    simulWord shift = 8 * (4 - (offset & 3) - width / 8);
    simulWord mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << shift;
    return (reg & ~mask) | ((data << shift) & mask);
}

static int ReadRegister(simulProcessor* p, void* record, simulPtr private) {
    Timer* t = (Timer*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    simulWord offset = r->address - t->base;
    (void)p;
    r->data = offset < CONTROL_REG ? Part(t->count, offset, r->width) : 0;
    return 1;
}

static int WriteRegister(simulProcessor* p, void* record, simulPtr private) {
    Timer* t = (Timer*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    simulWord offset = r->address - t->base;
    if (offset < CONTROL_REG) {
        t->count = Merge(t->count, offset, r->width, r->data);
    } else if (offset + r->width / 8 == CONTROL_REG + 4) {
        /* the access that writes the register's last byte */
        if (r->data & 1) {
            simulTime cycles = t->period;
            p->services.SIMUL_ReadTime(p, &t->started);
            p->services.SIMUL_StartTimer(p, t->timer, SIMUL_TIME_PERIODIC | SIMUL_TIME_CYCLES, &cycles);
        } else {
            p->services.SIMUL_StopTimer(p, t->timer);
        }
    }
    return 1;
}

static int Command(simulProcessor* p, void* record, simulPtr private) {
    Timer* t = (Timer*)private;
    simulInitRecord* r = (simulInitRecord*)record;
    if (r->argc < 1 || (r->argv[0][0] != 'T' && r->argv[0][0] != 't')) return 0;
    p->services.SIMUL_AreaPrint(p, "timer at 0x%x: count %u, started %llu, last %llu\n", t->base, t->count,
                                (unsigned long long)t->started, (unsigned long long)t->last);
    return 1;
}

int SIMUL_Interface(simulProcessor* p, simulInitRecord* init) {
    Timer* t;
    simulWord end;
    const char* name = "timer";
    int i;
    if (init->argc < 3 || init->argpInteger[2] == 0) {
        p->services.SIMUL_AreaPrint(p, "usage: SIM.LOAD timer.so <base> <period> [<pin>]");
        return 0;
    }
    t = (Timer*)p->services.SIMUL_Alloc(p, sizeof(Timer));
    if (!t) return 0;
    t->base = init->argpValue[1];
    t->period = init->argpInteger[2];
    t->pin = init->argc > 3 ? (int)init->argpInteger[3] : 0;
    for (i = 0; name[i]; ++i) init->modelName[i] = name[i];
    end = t->base + 7;
    t->timer = p->services.SIMUL_RegisterTimerCallback(p, Expired, t);
    p->services.SIMUL_RegisterBusReadCallback(p, ReadRegister, t, 0, &t->base, &end, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterBusWriteCallback(p, WriteRegister, t, 0, &t->base, &end, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterCommandCallback(p, Command, t, SIMUL_VERSION_32);
    return 1;
}
