// The debugger's own translation table between logical addresses (what programs and symbols use)
// and physical ones (what the target is accessed at), the MMU command group that fills it, and the
// processor-view groups beside it (FPU, CACHE) that this CPU family does not have.
#pragma once
#include <cstdint>
#include <vector>

struct CommandEntry;
struct FunctionEntry;

inline constexpr std::uint32_t MMU_PHYSICAL = 0x40000000u;   // the access-class bit of a physical address
inline constexpr std::uint32_t MMU_ANYCLASS = 0x3F100000u;   // a class that matches every class

struct MmuEntry {
    std::uint32_t logicalStart, logicalStartClass, logicalEnd, logicalEndClass;
    std::uint32_t physicalStart, physicalStartClass, physicalEnd, physicalEndClass;
    std::uint8_t list;   // MMU_LIST_*
    std::uint8_t kind;   // MMU_KIND_*
};
enum : std::uint8_t { MMU_LIST_DELETED = 0, MMU_LIST_BOTH = 1, MMU_LIST_LOGICAL = 2, MMU_LIST_PHYSICAL = 3 };
enum : std::uint8_t { MMU_KIND_NORMAL = 0, MMU_KIND_TRANSPARENT = 1, MMU_KIND_PROTECTED = 2 };

int EMU_MmuOn();
// Translates in place; returns the bytes usable from there (never past the next 4 KB boundary) and
// stores the length up to the end of the entry (or to the next entry on a miss) to `remaining`.
// A protected address comes back with class 0.
std::uint32_t EMU_LogicalToPhysical(std::uint32_t* offset, std::uint32_t* access, std::uint32_t* remaining);
// 0, or -1 when translation is on and no entry covers the physical address.
int EMU_PhysicalToLogical(std::uint32_t* offset, std::uint32_t* access);
void EMU_MmuReset();

// The logical (or physical) list as the table window shows it.
std::vector<MmuEntry> EMU_MmuList(bool physical);

int EMU_MmuGroup(std::intptr_t value);
int EMU_CacheGroup(std::intptr_t value);
int EMU_FpuGroup(std::intptr_t value);
// FPU(name), FPUCR(name) and MMU(name).
void EMU_FnFpu(void* result, void* const* args);
void EMU_FnFpuCr(void* result, void* const* args);
void EMU_FnMmuRegister(void* result, void* const* args);
