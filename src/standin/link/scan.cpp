/*
 * Turns the stored type codes into bus roles and keeps the result for later queries. A changed
 * list shows there only after the next LINK_ScanModuleBus.
 */
#include "standin/link/scan.h"

namespace {

struct ScanStandin {
    std::vector<int> types;
    LinkScanResult result;
};
ScanStandin g_scan;

}  // namespace

const LinkScanResult& LINK_ScanModuleBus() {
    LinkScanResult r;
    // The clear bit marks the slot. The signed shift fills with ones, so slot 0 is 0xFFFF7FFF,
    // slot 1 0xFFFFBFFF and slot 7 0xFFFFFEFF; none equals -1, the mark of an absent role. When
    // two slots claim a role, the later address wins.
    std::int32_t address = static_cast<std::int32_t>(0xFFFF7FFF);
    for (std::size_t i = 0; i < g_scan.types.size() && i < 8; ++i) {
        switch (g_scan.types[i]) {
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
        case 170: case 171: case 172: case 254: r.memoryModules = 1; break;
        default: break;
        }
        address >>= 1;
    }
    // Callers hold a reference to this shared result, so the next scan changes what they see.
    g_scan.result = r;
    return g_scan.result;
}

const LinkScanResult& LINK_ScanResult() { return g_scan.result; }
int LINK_HasController() { return g_scan.result.controller != -1; }
void LINK_StandinSetModules(const std::vector<int>& types) { g_scan.types = types; }
void LINK_StandinResetScan() { g_scan = ScanStandin{}; }
