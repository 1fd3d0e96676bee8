// SYnch: several debuggers, each with its own target, go, step and stop together. The master
// sends a notice to its peers before it starts; the slaves that obey start too, answer, and wait
// for the master's release, so that all start at nearly the same moment. The packets travel
// through InterCom, which the peers are named for.
#pragma once
#include <cstdint>
#include <string>

#include "debug/go.h"

// An InterCom address (the text as typed is kept for STOre and the window).
struct SynchAddress {
    std::uint32_t ip = 0;
    std::uint16_t port = 0, subPort = 0;
    std::string text;
};
// The InterCom services SYnch uses: the link's InterCom names and packets; poll delivers what
// arrived (EMU_SynchReceive) while a SYnch wait runs. Tests put a scripted peer in their place.
struct SynchInterCom {
    int (*resolve)(const char* name, SynchAddress* address);
    void (*send)(const SynchAddress& to, const std::uint8_t* data, int length);
    void (*poll)();
};
SynchInterCom& EMU_SynchInterCom();
void EMU_ResetSynchInterCom();
// The address of an InterCom sender or target (the link's eight bytes).
SynchAddress EMU_SynchAddressOf(const std::uint8_t* target);

struct SynchSettings {
    std::uint8_t synchOn = 0, masterGo = 0, masterBrk = 0, masterStep = 0, slaveGo = 0, slaveBrk = 0,
                 slaveStep = 0, synchConnected = 0;
    // Derived by the apply step (all 0 while off).
    std::uint8_t goOut = 0, breakOut = 0, goIn = 0, breakIn = 0;
};
const SynchSettings& EMU_Synch();

int EMU_SynchGroup(std::intptr_t value);
// The go engine: the notice ('G', 'T'; 'B' after a stop), 1 when it went out.
int EMU_SynchNotify(char letter);
void EMU_SynchGo(RunRequest request);
void EMU_SynchWaitStart();
void EMU_SynchSendAnswer(int cut);
void EMU_SynchReceive(const std::uint8_t* packet, int length, const SynchAddress& source);
void EMU_SynchMasterStart();
void EMU_SynchReset();
void EMU_SynchApply();
int EMU_StoreSynch(std::intptr_t value);
void EMU_ResetSynchForTests();
