#include "core/bus_access.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/timing.h"

namespace {

struct KindAccess {
    const char* prefix;
    int readSlot, writeSlot, subCode;
};
// Kinds 8..20.
constexpr KindAccess kKinds[] = {
    {"FI", BUS_BOOT_SPACE_READ, BUS_BOOT_SPACE_WRITE, 1},
    {"FM", BUS_BOOT_SPACE_READ, BUS_BOOT_SPACE_WRITE, 2},
    {"FC", BUS_BOOT_SPACE_READ, BUS_BOOT_SPACE_WRITE, 3},
    {"EE", BUS_CONTROLLER_MEMORY_READ, BUS_CONTROLLER_MEMORY_WRITE, 0},
    {"PB", BUS_MODULE_SPACE_READ, BUS_MODULE_SPACE_WRITE, 0},
    {"FD", BUS_CONTROLLER_SPACE_READ, BUS_CONTROLLER_SPACE_WRITE, 0},
    {"FR", BUS_CONTROLLER_SPACE_READ, BUS_CONTROLLER_SPACE_WRITE, 1},
    {"FT", BUS_CONTROLLER_SPACE_READ, BUS_CONTROLLER_SPACE_WRITE, 2},
    {"FB", BUS_CONTROLLER_SPACE_READ, BUS_CONTROLLER_SPACE_WRITE, 3},
    {"PA", BUS_MODULE_SPACE_READ, BUS_MODULE_SPACE_WRITE, 1},
    {"TR", BUS_TRACE_MEMORY_READ, BUS_TRACE_MEMORY_WRITE, 0},
    {"PS", BUS_MODULE_SPACE_READ, BUS_MODULE_SPACE_WRITE, 2},
    {"ZB", BUS_MODULE_SPACE_READ, BUS_MODULE_SPACE_WRITE, 3},
};
constexpr const char* kNames[] = {" M:", "ME:", "SE:", "IO:", "XE:", "XQ:", "XP:", "XM:", "FI:", "FM:", "FC:",
                                  "EE:", "PB:", "FD:", "FR:", "FT:", "FB:", "PA:", "TR:", "PS:", "ZB:"};

bool g_serviceAccess = false;

const KindAccess* Access(std::uint32_t kind) {
    return kind >= BUS_KIND_FIRST && kind <= BUS_KIND_LAST ? &kKinds[kind - BUS_KIND_FIRST] : nullptr;
}

int Call(int slot, const BusAddress& a, const KindAccess& k, std::uint8_t* buffer, int length, int width) {
    if (length <= 0) return 0;
    // The controller memory's hooks take no sub-code.
    return HOST_CallHostCallback(slot, a.address, static_cast<std::uint32_t>(k.subCode), buffer,
                                 static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(width));
}

}  // namespace

std::uint32_t BUS_KindOfPrefix(const char* prefix) {
    char upper[3] = {};
    if (std::strlen(prefix) != 2) return 0;
    for (int i = 0; i < 2; ++i) upper[i] = static_cast<char>(prefix[i] >= 'a' && prefix[i] <= 'z' ? prefix[i] - 32 : prefix[i]);
    for (std::uint32_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i)
        if (std::strcmp(kKinds[i].prefix, upper) == 0) return BUS_KIND_FIRST + i;
    return 0;
}

const char* BUS_KindName(std::uint32_t kind) { return kind <= BUS_KIND_LAST ? kNames[kind] : "   "; }

void BUS_FormatAddress(const BusAddress& a, char* out16) {
    std::snprintf(out16, 16, "%s0%08X", BUS_KindName(a.kind), a.address);
}

void DIAG_ReadBus(const BusAddress& a, std::uint8_t* buffer, int length, int width) {
    if (const KindAccess* k = Access(a.kind)) Call(k->readSlot, a, *k, buffer, length, width);
}

int DIAG_WriteBus(const BusAddress& a, const std::uint8_t* buffer, int length, int width) {
    const KindAccess* k = Access(a.kind);
    if (!k || (a.kind == BUS_KIND_EE && !g_serviceAccess)) return 0;
    return Call(k->writeSlot, a, *k, const_cast<std::uint8_t*>(buffer), length, width);
}

void DIAG_FillBusPiece(const BusAddress& start, const BusAddress& end, int patternWidth, int accessWidth,
                       const std::uint8_t* pattern) {
    const std::int64_t n64 = static_cast<std::int64_t>(end.address) - start.address + 1;
    if (n64 <= 0 || patternWidth <= 0) return;
    const int n = static_cast<int>(std::min<std::int64_t>(n64, BUS_PIECE));
    std::uint8_t buffer[BUS_PIECE];
    // The pattern repeats in memory order; the tail takes its leading bytes.
    int filled = std::min(patternWidth, n);
    std::memcpy(buffer, pattern, static_cast<std::size_t>(filled));
    for (; filled < n; filled *= 2)
        std::memcpy(buffer + filled, buffer, static_cast<std::size_t>(std::min(filled, n - filled)));
    int width = accessWidth;
    const bool wide = patternWidth == 2 || patternWidth == 4 || patternWidth == 8;
    if (patternWidth == 1) width = accessWidth;
    else if (!wide || start.address % static_cast<std::uint32_t>(patternWidth) || n % patternWidth) width = 1;
    DIAG_WriteBus(start, buffer, n, width);
}

bool DIAG_FillBus(BusAddress* start, const BusAddress& end, int patternWidth, int accessWidth,
                  const std::uint8_t* pattern) {
    HOST_ShowBusy();
    std::int64_t remaining = static_cast<std::int64_t>(end.address) - start->address + 1;
    for (;;) {
        std::int64_t piece = std::min<std::int64_t>(remaining, BUS_PIECE);
        if (piece <= 0) return true;
        if (piece > patternWidth && patternWidth > 0) piece -= piece % patternWidth;
        BusAddress last = *start;
        last.address = start->address + static_cast<std::uint32_t>(piece) - 1;
        DIAG_FillBusPiece(*start, last, patternWidth, accessWidth, pattern);
        start->address += static_cast<std::uint32_t>(piece);
        remaining -= piece;
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return false;
        }
    }
}

void BUS_SetServiceAccess(bool on) { g_serviceAccess = on; }
bool BUS_ServiceAccess() { return g_serviceAccess; }

void BUS_SetProbeHooks(const BusProbeHooks& h) {
    HOST_SetHostCallback(BUS_MODULE_SPACE_READ, h.moduleRead);
    HOST_SetHostCallback(BUS_MODULE_SPACE_WRITE, h.moduleWrite);
    HOST_SetHostCallback(BUS_TRACE_MEMORY_READ, h.traceRead);
    HOST_SetHostCallback(BUS_TRACE_MEMORY_WRITE, h.traceWrite);
    HOST_SetHostCallback(BUS_CONTROLLER_MEMORY_READ, h.controllerMemoryRead);
    HOST_SetHostCallback(BUS_CONTROLLER_MEMORY_WRITE, h.controllerMemoryWrite);
}

void BUS_ResetForTests() { g_serviceAccess = false; }
