/* A UART: 8 data bits, no parity, one stop bit, on two port pins.
 *
 *   SIM.LOAD uart.so <base> <tx pin> <rx pin> <bit time> ["<log file>"]
 *
 * Registers (bytes):
 *   base + 0  DATA    write: send the byte; read: the last byte received (clears RXFULL)
 *   base + 1  STATUS  bit 0 RXFULL a byte was received, bit 1 TXBUSY a frame is being sent
 * The line is high when idle. Frames are sent bit by bit by a timer; a falling edge on the receive
 * pin starts a frame, sampled in the middle of each bit. Received bytes are appended to the log
 * file.
 */
#include <stdint.h>

#include "simul.h"

#define DATA_REG 0
#define STATUS_REG 1
#define RXFULL 1
#define TXBUSY 2
#define FRAME_BITS 10 /* start, eight data bits, stop */

typedef struct Uart {
    simulWord base;
    int txPin;
    int rxPin;
    simulTime bitTime;
    void* log;
    void* txTimer;
    void* rxTimer;
    int txBit;     /* the next bit of the frame to drive, 0 start .. 9 stop */
    simulWord txFrame;
    int rxBit;     /* the next bit to sample, -1 idle */
    simulWord rxShift;
    simulWord data;
    simulWord status;
    int lineReady;
} Uart;

static void Drive(simulProcessor* p, Uart* u, simulWord level) { p->services.SIMUL_SetPort(p, u->txPin, 1, &level); }

static int Go(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    (void)record;
    if (!u->lineReady) {
        Drive(p, u, 1);
        u->lineReady = 1;
    }
    return 0;
}

static int SendBit(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    (void)record;
    if (u->txBit >= FRAME_BITS) {
        u->status &= ~TXBUSY;
        return 0;
    }
    Drive(p, u, (u->txFrame >> u->txBit) & 1);
    u->txBit++;
    p->services.SIMUL_StartTimer(p, u->txTimer, SIMUL_TIME_RELATIVE, &u->bitTime);
    return 0;
}

static int SampleBit(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    simulWord level = 1;
    (void)record;
    p->services.SIMUL_GetPort(p, u->rxPin, 1, &level);
    if (u->rxBit < 8) {
        u->rxShift |= level << u->rxBit;
        u->rxBit++;
        p->services.SIMUL_StartTimer(p, u->rxTimer, SIMUL_TIME_RELATIVE, &u->bitTime);
        return 0;
    }
    /* the stop bit */
    if (level) {
        char c = (char)u->rxShift;
        u->data = u->rxShift & 0xFF;
        u->status |= RXFULL;
        if (u->log) p->services.SIMUL_WriteFile(p, u->log, &c, 1);
    }
    u->rxBit = -1;
    return 0;
}

static int LineChanged(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    simulPortRecord32* r = (simulPortRecord32*)record;
    if (u->rxBit >= 0 || r->newValue != 0) return 0;
    /* a start bit: the first data bit is sampled one and a half bit times later */
    {
        simulTime first = u->bitTime + u->bitTime / 2;
        u->rxBit = 0;
        u->rxShift = 0;
        p->services.SIMUL_StartTimer(p, u->rxTimer, SIMUL_TIME_RELATIVE, &first);
    }
    return 0;
}

static int ReadRegister(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    simulWord offset = r->address - u->base;
    (void)p;
    if (r->width == 16) {
        r->data = (u->data << 8) | u->status;
        if (r->access != 0) u->status &= ~RXFULL;
        return 1;
    }
    if (offset == DATA_REG) {
        r->data = u->data;
        if (r->access != 0) u->status &= ~RXFULL;
    } else {
        r->data = u->status;
    }
    return 1;
}

static int WriteRegister(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    simulBusRecord32* r = (simulBusRecord32*)record;
    simulWord offset = r->address - u->base;
    if (offset != DATA_REG || (u->status & TXBUSY)) return 1;
    /* start bit low, data bits, stop bit high */
    u->txFrame = ((r->data & 0xFF) << 1) | (1u << 9);
    u->txBit = 0;
    u->status |= TXBUSY;
    SendBit(p, record, private);
    return 1;
}

static int Exit(simulProcessor* p, void* record, simulPtr private) {
    Uart* u = (Uart*)private;
    (void)record;
    if (u->log) p->services.SIMUL_CloseFile(p, u->log);
    u->log = 0;
    return 0;
}

int SIMUL_Interface(simulProcessor* p, simulInitRecord* init) {
    Uart* u;
    simulWord end;
    const char* name = "uart";
    int i;
    if (init->argc < 5 || init->argpTime[4] == 0) {
        p->services.SIMUL_AreaPrint(p, "usage: SIM.LOAD uart.so <base> <tx pin> <rx pin> <bit time> [\"<log>\"]");
        return 0;
    }
    u = (Uart*)p->services.SIMUL_Alloc(p, sizeof(Uart));
    if (!u) return 0;
    u->base = init->argpValue[1];
    u->txPin = (int)init->argpInteger[2];
    u->rxPin = (int)init->argpInteger[3];
    u->bitTime = init->argpTime[4];
    u->rxBit = -1;
    if (init->argc > 5) {
        /* the text as typed: the quotes are dropped */
        char file[256];
        const char* s = init->argv[5];
        int n = 0;
        for (; *s && n < 255; ++s)
            if (*s != '"') file[n++] = *s;
        file[n] = 0;
        u->log = p->services.SIMUL_OpenFile(p, file, SIMUL_FILE_READWRITE | SIMUL_FILE_CREATE);
    }
    for (i = 0; name[i]; ++i) init->modelName[i] = name[i];
    end = u->base + 1;
    u->txTimer = p->services.SIMUL_RegisterTimerCallback(p, SendBit, u);
    u->rxTimer = p->services.SIMUL_RegisterTimerCallback(p, SampleBit, u);
    p->services.SIMUL_RegisterBusReadCallback(p, ReadRegister, u, 0, &u->base, &end, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterBusWriteCallback(p, WriteRegister, u, 0, &u->base, &end, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterPortChangeCallback(p, LineChanged, u, u->rxPin, 1, SIMUL_VERSION_32);
    p->services.SIMUL_RegisterGoCallback(p, Go, u);
    p->services.SIMUL_RegisterExitCallback(p, Exit, u);
    return 1;
}
