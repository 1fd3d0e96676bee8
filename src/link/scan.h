// The module-bus scan: the module list that the host adapter reports gives every module its
// module-bus address and assigns the roles the link uses.
#pragma once
#include <cstdint>

struct LinkScanResult {
    std::int32_t controller = -1;        // module-bus address of the emulator controller
    std::int32_t debugInterface = -1;
    std::int32_t pod = -1;
    std::int32_t type1 = -1;             // the module that serves controller addresses below 0x10000
    std::int32_t type136 = -1;
    int controllerKind = 0;              // 0 controller, 1 VOTH, 2 type 37
    int controllerBehindInterface = 0;   // types 34 and 35
    int interfaceVariant = 0;
    int interfaceByte = 0;
    int memoryModules = 0;               // types 170, 171, 172, 254 are listed
};

// Scans (assigns the roles from the adapter's list) and returns the result.
const LinkScanResult& LINK_ScanModuleBus();
const LinkScanResult& LINK_ScanResult();
int LINK_HasController();
// Accepts a type list (ended by 255) or ends the program with the scan's fatal text.
void LINK_CheckDeviceList(const std::uint8_t* list);
// The module-bus address of list position i.
std::int32_t LINK_ModuleBusAddress(int position);
// The address of the first listed module of a type (0xFFFF when there is none).
std::int32_t LINK_ModuleAddressOfType(int type);

void LINK_ResetScanForTests();
