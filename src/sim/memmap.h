// The simulation memory map: simulated memory in 64 KB pages per bus, and the table of memory
// attributes that says per address range how an access is timed, how wide the bus is, whether the
// memory is write-protected, whether an access breakpoint or a slice-ending address lies there,
// and which model bus callback serves it. The simulator reads and writes through it with timing,
// the debugger without.
#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "cpu/iss.h"
#include "sim/simul.h"

// Access kinds (also in bus-cycle records).
enum : int {
    SIM_UNTIMED = 0,
    SIM_FETCH = 2,
    SIM_DATA_READ = 4,
    SIM_DATA_WRITE = 5,
    SIM_MODEL_READ = 8,
    SIM_MODEL_WRITE = 9,
    SIM_CALLBACK_ERROR = 0x10,
};

// What a bus callback is handed and may change (data for reads, cycles for both).
struct SimBusAccess {
    int direction;            // 1 read, 2 write
    std::uint64_t time;
    std::uint64_t address;
    std::uint64_t data;
    std::uint32_t widthBits;
    std::uint32_t kind;
    std::uint32_t cycles;
    std::uintptr_t privateWord;
};
// 0: the access goes on to the simulated memory; nonzero: served (negative: with an error).
using SimBusCallback = int (*)(SimBusAccess& access);

struct MemoryAttribute {
    std::uint32_t special = 0;        // 0 plain memory
    std::uint32_t busWidth = 0;       // bytes; 0 the CPU's own width
    std::uint32_t readCycles = 0;
    std::uint32_t writeCycles = 0;
    std::uint32_t readFlags = 0;      // SIM_ENDS_SLICE, SIM_ACCESS_BREAK
    std::uint32_t writeFlags = 0;
    std::uint32_t writeProtected = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0xFFFFFFFF;   // inclusive
    SimBusCallback readCallback = nullptr;
    std::uintptr_t readPrivate = 0;
    void* readModel = nullptr;
    std::uint32_t readWide = 0;       // the 64-bit callback record
    SimBusCallback writeCallback = nullptr;
    std::uintptr_t writePrivate = 0;
    void* writeModel = nullptr;
    std::uint32_t writeWide = 0;
};
inline constexpr std::uint32_t SIM_ENDS_SLICE = 0x1;
inline constexpr std::uint32_t SIM_ACCESS_BREAK = 0x2;

int SIM_AccessRead(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t* value);
int SIM_AccessWrite(std::uint32_t bus, std::uint32_t address, int size, int kind, std::uint32_t value);
int SIM_IssRead(std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address, std::uint32_t length,
                int unit);
int SIM_IssWrite(const std::uint8_t* buffer, std::uint32_t bus, std::uint32_t address,
                 std::uint32_t length, int unit);
// A region of the debugger's memory map that the simulator narrows, protects or times.
struct SimMapRegion {
    std::uint32_t start = 0;
    std::uint32_t end = 0;        // inclusive
    std::uint32_t busBytes = 0;   // 0 the CPU's own width
    std::uint32_t waits = 0;
    bool writeProtected = false;
};
// The debugger pushes its memory map's attributes after every change of the map.
void SIM_SetMapAttributes(std::vector<SimMapRegion> regions);
// Rebuilds the attribute table from the map attributes and access-break ranges last pushed.
void SIM_RebuildAccessMap();
// Frees every page map: the memory reads as zeros again.
void SIM_FreePageMaps();

// A model's bus callback over an inclusive range of a bus; its address is the model's handle.
struct SimBusRegistration {
    void* model;
    int direction;   // 1 read, 2 write
    std::uint32_t bus;
    std::uint32_t start;
    std::uint32_t end;
    simulCallback callback;
    simulPtr privateWord;
    int wide;        // the 64-bit record
};
// In registration order; the rebuild gives their ranges records of their own.
std::list<SimBusRegistration>& SIM_BusRegistrations();
SimBusRegistration* SIM_AddBusCallback(void* model, int direction, std::uint32_t bus, std::uint32_t start,
                                       std::uint32_t end, simulCallback callback, simulPtr privateWord, int wide);
// Moves a registration; the map is rebuilt at the next run hook.
void SIM_RelocateBusCallback(SimBusRegistration* r, std::uint32_t bus, std::uint32_t start, std::uint32_t end);
bool SIM_TakeRelocationMark();
// The 4 KB blocks of bus 0 whose accesses of a kind may go straight to the bytes (the
// interpreter's direct path); null while bus cycles are recorded, since every access must then be
// accounted.
const IssPages* SIM_PlainPages();
// The same blocks for the interpreter itself, which records its direct accesses while bus cycles
// are recorded (SIM_DirectRecorder).
const IssPages* SIM_DirectPages();

// The callback budget of one access (reset to 10,000 by every timed access).
std::int32_t& SIM_CallbackBudget();
// Cycles that belong to the current access, added by the simulator, consumed by a read.
std::uint32_t& SIM_PendingCycles();

// Tests: installs attribute records as they stand (index 0 first) and points every byte of each
// record's range at it, as the rebuild would.
void SIM_InstallAttributesForTests(const std::vector<MemoryAttribute>& records);
const std::vector<MemoryAttribute>& SIM_Attributes();
int SIM_PageMapCount();
void SIM_ResetMemoryMapForTests();
