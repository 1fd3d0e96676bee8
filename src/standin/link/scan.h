// Stand-in for the module-bus scan: the module list is what a test gives (none by default); the
// roles are assigned from it by type code.
#pragma once
#include <cstdint>
#include <vector>

struct LinkScanResult {
    std::int32_t controller = -1;        // module-bus address of the emulator controller
    std::int32_t debugInterface = -1;
    std::int32_t pod = -1;
    int controllerKind = 0;              // 0 controller, 1 VOTH, 2 type 37
    int controllerBehindInterface = 0;   // types 34 and 35
    int interfaceVariant = 0;
    int interfaceByte = 0;
    int memoryModules = 0;               // types 170, 171, 172, 254
};

// Scans (assigns the roles from the module list) and returns the result.
const LinkScanResult& LINK_ScanModuleBus();
const LinkScanResult& LINK_ScanResult();
int LINK_HasController();

// Tests: the module type codes in slot order.
void LINK_StandinSetModules(const std::vector<int>& types);
void LINK_StandinResetScan();
