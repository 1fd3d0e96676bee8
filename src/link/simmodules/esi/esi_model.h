// The EPROM-simulator modules as modelled modules of the simulated adapter (type codes 254 and
// 170-172): each slot holds two lanes of memory (128 KB to 8 MB, repeating beyond their size),
// a power of two; answers the bank word and control byte (command 1), the kind set-up (8), memory reads and
// writes with a stride and start index (10, 11) and its status (12) with a width code and the
// run and power bits a test sets.
#pragma once
#include <cstdint>
#include <vector>

struct EsiModelLane {
    std::uint32_t size = 0x20000;
    std::uint8_t width = 0;           // the width code of the status reply
    std::uint8_t corrupt = 0;         // bits every read of the lane flips
    std::vector<std::uint8_t> memory;
};
struct EsiModelSlot {
    EsiModelLane lane[2];
    std::uint8_t run = 1, power = 1;
    std::uint8_t control = 0;         // the last control byte
    std::uint32_t bankWord = 0;       // the last bank word and its sub-code
    std::uint8_t mode = 0;
};
// One message the model took: its module-bus address and header bytes.
struct EsiModelMessage {
    std::int32_t address;
    std::uint8_t command, subcode, param1, param2;
    std::uint32_t word;               // the first data word (bank words)
    std::uint32_t moduleAddress, length, stride, first;
};

// The slot's state (0-15), created with the defaults on first use.
EsiModelSlot& LINK_EsiModelSlot(int slot);
const std::vector<EsiModelMessage>& LINK_EsiModelLog();
void LINK_EsiModelClearLog();
// The lane sizes behind a type code of the configuration line ("254:512K", "172:8M:W16"):
// 128K, 512K, 1M, 4M, 8M and W16 (16-bit L lanes) apply to the next slot that takes a model.
void LINK_EsiModelConfigure(const char* suffix);
// Registers the model for the four type codes.
void LINK_RegisterEsiModel();
void LINK_ResetEsiModel();
