// A model of the emulator's buses behind the host callback slots, as the link fills them: flat
// memories for the boot spaces, the controller spaces, the controller memory and the module
// spaces, a stuck byte to fail on, and a record of every access.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/bus_access.h"
#include "core/hostcalls.h"
#include "core/timing.h"

struct BusAccess {
    int slot;
    std::uint32_t word, address, length, width;
    bool operator==(const BusAccess&) const = default;
};

struct BusModel {
    // Flat memories by (read slot, sub-code), grown to the highest byte used and zero beyond it;
    // the write slot of a pair shares its read slot's memory.
    std::map<std::pair<int, std::uint32_t>, std::vector<std::uint8_t>> memory;
    std::vector<BusAccess> accesses;
    bool stuck = false;
    int stuckSlot = 0;
    std::uint32_t stuckWord = 0, stuckAddress = 0;
    std::uint8_t stuckValue = 0;
    int breakAfterReads = -1;   // a user break once that many reads were made

    static BusModel*& Current() {
        static BusModel* model = nullptr;
        return model;
    }
    static int ReadSlotOf(int slot) {
        switch (slot) {
        case BUS_BOOT_SPACE_WRITE: return BUS_BOOT_SPACE_READ;
        case BUS_CONTROLLER_SPACE_WRITE: return BUS_CONTROLLER_SPACE_READ;
        case BUS_MODULE_SPACE_WRITE: return BUS_MODULE_SPACE_READ;
        case BUS_TRACE_MEMORY_WRITE: return BUS_TRACE_MEMORY_READ;
        case BUS_CONTROLLER_MEMORY_WRITE: return BUS_CONTROLLER_MEMORY_READ;
        default: return slot;
        }
    }
    template <int Slot, bool Write>
    static int Hook(std::uint32_t address, std::uint32_t word, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t width) {
        BusModel& m = *Current();
        m.accesses.push_back({Slot, word, address, length, width});
        std::vector<std::uint8_t>& mem = m.memory[{ReadSlotOf(Slot), word}];
        const std::size_t end = std::size_t{address} + length;
        if (mem.size() < end) mem.resize(end);
        if (Write) {
            std::memcpy(mem.data() + address, buffer, length);
        } else {
            std::memcpy(buffer, mem.data() + address, length);
            if (m.stuck && m.stuckSlot == Slot && m.stuckWord == word && m.stuckAddress - address < length)
                buffer[m.stuckAddress - address] = m.stuckValue;
        }
        if (!Write && m.breakAfterReads >= 0 && --m.breakAfterReads < 0) HOST_SetBreakPending(true);
        return 1;
    }
    void Install() {
        Current() = this;
        HOST_SetHostCallback(BUS_BOOT_SPACE_READ, Hook<BUS_BOOT_SPACE_READ, false>);
        HOST_SetHostCallback(BUS_BOOT_SPACE_WRITE, Hook<BUS_BOOT_SPACE_WRITE, true>);
        HOST_SetHostCallback(BUS_CONTROLLER_SPACE_READ, Hook<BUS_CONTROLLER_SPACE_READ, false>);
        HOST_SetHostCallback(BUS_CONTROLLER_SPACE_WRITE, Hook<BUS_CONTROLLER_SPACE_WRITE, true>);
        HOST_SetHostCallback(BUS_MODULE_SPACE_READ, Hook<BUS_MODULE_SPACE_READ, false>);
        HOST_SetHostCallback(BUS_MODULE_SPACE_WRITE, Hook<BUS_MODULE_SPACE_WRITE, true>);
        HOST_SetHostCallback(BUS_TRACE_MEMORY_READ, Hook<BUS_TRACE_MEMORY_READ, false>);
        HOST_SetHostCallback(BUS_TRACE_MEMORY_WRITE, Hook<BUS_TRACE_MEMORY_WRITE, true>);
        HOST_SetHostCallback(BUS_CONTROLLER_MEMORY_READ, Hook<BUS_CONTROLLER_MEMORY_READ, false>);
        HOST_SetHostCallback(BUS_CONTROLLER_MEMORY_WRITE, Hook<BUS_CONTROLLER_MEMORY_WRITE, true>);
    }
    static void Uninstall() {
        HOST_ResetHostCallbacks();
        Current() = nullptr;
    }
    std::uint8_t& At(int slot, std::uint32_t word, std::uint32_t address) {
        std::vector<std::uint8_t>& mem = memory[{slot, word}];
        if (mem.size() <= address) mem.resize(std::size_t{address} + 1);
        return mem[address];
    }
    // The controller space's bytes (FD: is sub-code 0).
    std::uint8_t& Fd(std::uint32_t address) { return At(BUS_CONTROLLER_SPACE_READ, 0, address); }
    std::vector<BusAccess> Writes() const {
        std::vector<BusAccess> out;
        for (const BusAccess& a : accesses)
            if (ReadSlotOf(a.slot) != a.slot) out.push_back(a);
        return out;
    }
    std::vector<BusAccess> Reads() const {
        std::vector<BusAccess> out;
        for (const BusAccess& a : accesses)
            if (ReadSlotOf(a.slot) == a.slot) out.push_back(a);
        return out;
    }
};
