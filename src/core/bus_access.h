// The bus access layer of the diagnostic bus commands, the BUS register window and the BUS_*
// functions: a bus address (an address and an access kind, written as a two-letter prefix, FI:100)
// becomes a call of the access hook of its kind with the kind's sub-code. The hooks are slots of
// the host callback table: the link fills them when the debugger device is selected, the probe
// replaces six of them when its device is (BUS_SetProbeHooks). An empty slot, or a kind outside
// 8..20, makes the access do nothing.
#pragma once
#include <cstdint>

#include "core/hostcalls.h"

struct BusAddress {
    std::uint32_t address = 0;
    std::uint32_t kind = 0;   // 0: no prefix was given
};

enum : std::uint32_t {
    BUS_KIND_FI = 8, BUS_KIND_FM = 9, BUS_KIND_FC = 10, BUS_KIND_EE = 11, BUS_KIND_PB = 12, BUS_KIND_FD = 13,
    BUS_KIND_FR = 14, BUS_KIND_FT = 15, BUS_KIND_FB = 16, BUS_KIND_PA = 17, BUS_KIND_TR = 18, BUS_KIND_PS = 19,
    BUS_KIND_ZB = 20,
};
inline constexpr std::uint32_t BUS_KIND_FIRST = BUS_KIND_FI, BUS_KIND_LAST = BUS_KIND_ZB;

// The host callback slots of the ten access hooks.
enum : int {
    BUS_CONTROLLER_SPACE_READ = 0, BUS_CONTROLLER_MEMORY_READ = 3, BUS_TRACE_MEMORY_READ = 5,
    BUS_TRACE_MEMORY_WRITE = 6, BUS_BOOT_SPACE_READ = 8, BUS_MODULE_SPACE_WRITE = 9, BUS_CONTROLLER_SPACE_WRITE = 10,
    BUS_MODULE_SPACE_READ = 12, BUS_CONTROLLER_MEMORY_WRITE = 14, BUS_BOOT_SPACE_WRITE = 15,
};

// A bus piece: fills go out in pieces of at most this many bytes, so that the link's messages stay
// bounded and a break is noticed between them.
inline constexpr int BUS_PIECE = 4096;

// The kind of a prefix ("FD", any case), 0 when it names none.
std::uint32_t BUS_KindOfPrefix(const char* prefix);
// The kind's three-character name ("FD:"), "   " outside 0..20.
const char* BUS_KindName(std::uint32_t kind);
// "FD:000001000": the name, the digit 0 and eight hex digits.
void BUS_FormatAddress(const BusAddress& a, char* out16);

void DIAG_ReadBus(const BusAddress& a, std::uint8_t* buffer, int length, int width);
int DIAG_WriteBus(const BusAddress& a, const std::uint8_t* buffer, int length, int width);
// Fills start..end inclusive with the pattern, in pieces; the start advances in place. A break
// between pieces shows "interrupted" and stops (false).
bool DIAG_FillBus(BusAddress* start, const BusAddress& end, int patternWidth, int accessWidth,
                  const std::uint8_t* pattern);
void DIAG_FillBusPiece(const BusAddress& start, const BusAddress& end, int patternWidth, int accessWidth,
                       const std::uint8_t* pattern);

// Writes to the controller memory (EE:) pass only while this is set (the DIAG command's service
// access).
void BUS_SetServiceAccess(bool on);
bool BUS_ServiceAccess();

// The probe device's routines for the module, trace and controller memory hooks.
struct BusProbeHooks {
    HostCallback moduleRead, moduleWrite, traceRead, traceWrite, controllerMemoryRead, controllerMemoryWrite;
};
void BUS_SetProbeHooks(const BusProbeHooks& hooks);

void BUS_ResetForTests();
