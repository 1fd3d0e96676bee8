#include "core/hostcalls.h"

namespace {

HostCallback g_slots[HOST_CALLBACK_SLOTS] = {};

bool Valid(int slot) { return slot >= 0 && slot < HOST_CALLBACK_SLOTS; }

}  // namespace

void HOST_SetHostCallback(int slot, HostCallback procedure) {
    if (Valid(slot)) g_slots[slot] = procedure;
}

HostCallback HOST_GetHostCallback(int slot) { return Valid(slot) ? g_slots[slot] : nullptr; }

int HOST_CallHostCallback(int slot, std::uint32_t address, std::uint32_t word, std::uint8_t* buffer,
                          std::uint32_t length, std::uint32_t last) {
    HostCallback procedure = HOST_GetHostCallback(slot);
    return procedure ? procedure(address, word, buffer, length, last) : -1;
}

void HOST_ResetHostCallbacks() {
    for (HostCallback& p : g_slots) p = nullptr;
}
