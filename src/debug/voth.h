// The SYStem group of the VOTH emulator: its own CPU list (the pod's CPU type byte decides which
// CPUs it offers), the CPU's operating modes and emulator options, the configuration record the
// emulator receives with every change, the internal-memory layout the memory layer and the
// mapper use, and its STOre lines. The first variant of the group hands over to it on this kind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CommandEntry;

struct VothSettings {
    std::uint8_t vothCpu = 40;
    std::uint8_t operatingMode = 1;
    std::uint64_t timeReq = 12800000;
    std::uint8_t optV33 = 0, optEae = 0, optRame = 1, optTpu[6] = {}, optT8[4] = {}, optSubClk = 0,
                 optRomWrite = 0, optLargeRam = 0, optNewMap = 0;
    std::int32_t upMode = 9;   // what SYStem.Up selects: the last mode chosen
    std::int32_t windowMask = -1;
    std::uint32_t romSize = 0, ramSize = 0;
    std::uint8_t upFlag = 0;
    std::uint8_t familyFlags[15] = {};   // 1..14
    bool h8s = true;
};
VothSettings& EMU_Voth();
// The CPU records of this variant's CPU table (after its operating modes).
const CommandEntry* EMU_VothCpuTable();

inline constexpr int VOTH_CONFIG_LENGTH = 59;

int EMU_VothSystemGroup();
void EMU_VothSystemReset();
std::string EMU_VothSetupCpu();
void EMU_VothApply();
void EMU_VothForceSystemDown();
void EMU_VothModeWorker(std::uint32_t mode);
int EMU_BuildCpuConfig(std::uint8_t* record);
int EMU_StoreVothSystem();
void EMU_SendVothCommand23();
// The counter select of the counter commands (LinkCommand 22).
void EMU_SendCounterSelect(int index, int value);
// The bank lines of the MAP group's module state window; the sum of the banks' RAM (MAP.RAMSIZE()).
std::vector<std::string> EMU_VothModuleLines();
std::uint64_t EMU_VothRamSize();
void EMU_FnMapRamSize(void* result, void* const* args);

void EMU_ResetVothForTests();
