/*
 * Turns the adapter's list of module type codes into bus addresses and roles. A scan fetches the
 * list, checks it, walks it once and keeps both list and roles in one static state, which the
 * query functions read. Until a scan has run the roles are -1 and the list is empty.
 */
#include "link/scan.h"

#include <cstdio>
#include <string>

#include "link/adapter.h"

namespace {

struct ScanState {
    LinkScanResult result;
    // The leading 255 ends the list at once, so a lookup before the first scan finds nothing.
    std::uint8_t list[17] = {255};
};
ScanState g_scan;

bool Known(int code) {
    return code == 1 || code == 8 || code == 12 || (code >= 16 && code <= 23) || code == 28 ||
           (code >= 32 && code <= 37) || code == 48 || code == 60 || (code >= 64 && code <= 80) ||
           code == 82 || code == 85 || code == 136 || (code >= 170 && code <= 172) || code == 254;
}

}  // namespace

void LINK_CheckDeviceList(const std::uint8_t* list) {
    int n = 0;
    bool bad = false;
    for (; n < 17 && list[n] != 255; ++n) {
        // A ninth entry is refused even when its type is known, so an accepted list has at most
        // eight modules.
        if (!Known(list[n]) || n >= 8) bad = true;
    }
    if (!bad) return;
    std::string text = LINK_AdapterIsParallelPort()
                           ? "KORVEL device scan failed.\nCheck parallel port BIOS settings or try different mode.\n"
                           : "KORVEL device scan failed.\nCheck port address for collisions.\n";
    // Prints 16 entries whatever the list's length, so the caller's array must have that many.
    for (int i = 0; i < 16; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", list[i]);
        text += hex;
    }
    LINK_FatalAdapterExit(text.c_str());
}

const LinkScanResult& LINK_ScanModuleBus() {
    LinkScanResult r;
    std::uint8_t* list = g_scan.list;
    LINK_IdentifyAdapter(list);
    list[16] = 255;
    LINK_CheckDeviceList(list);
    // Bit i of the product lets list position i take a role; a zero factor leaves all roles
    // unfilled.
    const std::uint32_t takes = static_cast<std::uint32_t>(LINK_AdapterGeneration()) *
                                static_cast<std::uint32_t>(LINK_AdapterUseMask());
    std::int32_t address = static_cast<std::int32_t>(0xFFFF7FFF);
    // When two enabled entries compete for a role, the later one wins.
    for (int i = 0; list[i] != 255; ++i) {
        if (takes & (1u << i)) {
            switch (list[i]) {
            case 1: r.type1 = address; break;
            case 8: case 12: r.pod = address; break;
            case 32: r.debugInterface = address; r.interfaceVariant = 0; break;
            case 33: r.debugInterface = address; r.interfaceVariant = 1; break;
            case 34: r.controller = address; r.interfaceByte = 0; r.controllerBehindInterface = 1; break;
            case 35: r.controller = address; r.interfaceByte = 1; r.controllerBehindInterface = 1; break;
            case 37:
                r.controller = r.debugInterface = address;
                r.interfaceByte = 3;
                r.controllerKind = 2;
                r.interfaceVariant = 2;
                break;
            case 48: r.controller = address; r.interfaceByte = 0; r.controllerKind = 1; break;
            case 136: r.type136 = address; break;
            case 170: case 171: case 172: case 254: r.memoryModules = 1; break;
            default: break;
            }
        }
        // Skipped modules use up an address too. The single zero bit moves down from bit 15:
        // position 0 is 0xFFFF7FFF, position 2 is 0xFFFFDFFF.
        address >>= 1;
    }
    g_scan.result = r;
    return g_scan.result;
}

const LinkScanResult& LINK_ScanResult() { return g_scan.result; }
int LINK_HasController() { return g_scan.result.controller != -1; }

std::int32_t LINK_ModuleBusAddress(int position) {
    return static_cast<std::int32_t>(0xFFFF7FFF) >> position;
}

// Unlike the roles, this takes the first match and ignores the adapter's mask.
std::int32_t LINK_ModuleAddressOfType(int type) {
    for (int i = 0; i < 16 && g_scan.list[i] != 255; ++i)
        if (g_scan.list[i] == type) return LINK_ModuleBusAddress(i);
    return 0xFFFF;
}

void LINK_ResetScanForTests() { g_scan = ScanState{}; }
