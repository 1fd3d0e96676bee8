/* A mailbox in the data shared by several simulator instances:
 *   SIM.LOAD mailbox.so <base> <size>
 * A long word written at base goes to the shared data, a read at base takes it from there (in
 * simulated-time order). The load prints the participant number.
 */
#include <stdint.h>
#include <string.h>

#include "simul.h"

typedef struct Mailbox {
    simulWord base;
    simulWord value;   /* a long word is two word accesses: the high half waits for the low */
} Mailbox;

static int Read(simulProcessor* p, void* record, simulPtr private) {
    Mailbox* m = (Mailbox*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    if (r->address == m->base) p->services.SIMUL_ReadSharedData(p, 0, 4, &m->value);
    r->data = r->address == m->base ? m->value >> 16 : m->value & 0xFFFF;
    return 1;
}

static int Write(simulProcessor* p, void* record, simulPtr private) {
    Mailbox* m = (Mailbox*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    if (r->address == m->base) {
        m->value = (m->value & 0xFFFF) | (r->data << 16);
    } else {
        m->value = (m->value & 0xFFFF0000u) | (r->data & 0xFFFF);
        p->services.SIMUL_WriteSharedData(p, 0, 4, &m->value);
    }
    return 1;
}

int SIMUL_Interface(simulProcessor* p, simulInitRecord* init) {
    Mailbox* m = (Mailbox*)p->services.SIMUL_Alloc(p, sizeof(Mailbox));
    simulWord end;
    int me;
    m->base = init->argpValue[1];
    end = m->base + 3;
    me = p->services.SIMUL_CreateSharedResource(p, (int)init->argpInteger[2]);
    p->services.SIMUL_AreaPrint(p, "mailbox participant %d", me);
    strcpy(init->modelName, "mailbox");
    p->services.SIMUL_RegisterBusReadCallback(p, Read, m, 0, &m->base, &end, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterBusWriteCallback(p, Write, m, 0, &m->base, &end, SIMUL_VERSION_32);
    return 1;
}
