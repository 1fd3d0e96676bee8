// The SYStem group: the system modes, the CPU choice and its properties, the access modes and the
// JTAG settings, and the mode worker every mode change passes through.
#pragma once
#include <cstdint>
#include <vector>

struct CommandEntry;

struct SystemSettings {
    std::uint8_t memAccess = 3;     // 2 CPU, 3 Denied
    std::uint8_t cpuAccess = 0;     // 0 Denied, 1 Enable, 2 Nonstop
    std::int8_t cpu = 100;
    std::uint32_t jtagClock = 20000000;
    std::uint8_t clockSource = 0;   // 0 jtagClock, 1..7 EXT .. EXT/64
    std::uint8_t extendedCpu = 1;
    std::uint8_t advanced = 1;
    std::uint8_t imaskAsm = 0, imaskHll = 0;
    std::uint8_t exr = 1;
    std::uint8_t diag = 0;
    std::uint32_t brkVector = 0;
    std::uint32_t keyCode = 0xFFFFFFFFu;
    std::uint32_t irPre = 0, irPost = 0, drPre = 0, drPost = 0;
    std::uint8_t triState = 0, slave = 0;
    std::uint32_t tapState = 7, tckLevel = 0;
    std::uint8_t lock = 0;
    char portText[80] = {};
    std::int32_t formMask = -1;
    std::uint8_t autoAccess = 1;
    // Derived by EMU_ApplySystemSettings.
    std::uint8_t deniedWhileRunning = 1;
    std::uint8_t cpuAccessEnabled = 0;
    std::int32_t runtimeAccess[2] = {0, 0};
    std::int32_t addressWidth = 4;
};

struct CpuProperties {
    std::uint8_t h8sCore = 0;
    std::uint8_t stepQuirk = 0;
    std::uint8_t flashDevice = 0;
    std::uint8_t onchipFlashBlocks = 0;
    std::uint8_t altRegisterMap = 0;
    std::uint32_t breakCapabilities = 0;
    int breakUnitCheck = 0;         // 0 none, 1 H8S/2100, 2 H8S/2200-2600, 3 flash H8S/2300, 4 simulator
    std::uint8_t onchipWhileRunning = 0;   // the on-chip units take changes while the target runs
    std::uint8_t breakOpcode[2] = {0x57, 0x00};
    int breakOpcodeLength = 2;
    int assemblerClass = 1;
    const char* description = "";
};

SystemSettings& EMU_Settings();
const CpuProperties& EMU_CpuProperties();
// EXR (and with it MACH and MACL) exists on an H8S core while SYStem.Option EXR is on.
bool EMU_CpuHasExr();

int EMU_SystemGroup(std::intptr_t value);
int EMU_SetModeWorker(std::uint32_t mode);
// SYStem.LOCK: the link lock with the trigger-bus message.
int EMU_SystemLock(std::intptr_t value);
void EMU_ForceSystemDown();
void EMU_SystemReset();
const char* EMU_SetupCpu();
int EMU_CopyCpuName(char* buffer);
int EMU_CopyCpuSubName(char* buffer);
void EMU_ApplySystemSettings();
int EMU_FillModeRecord(std::uint8_t* record);
int EMU_FillModeRecordAlt(std::uint8_t* record);
void EMU_ApplyCpuRecord(const std::uint8_t* record);
int EMU_KeepEmulatorKind();
void EMU_SetCpuProperties();
// The debug interface's image: downloaded in pieces of 4 KB and a closing empty piece unless it is
// the image downloaded last; a length of 0 or 1 downloads nothing.
void EMU_DownloadInterfaceImage(const std::uint8_t* image, std::uint32_t length);
// The built-in image of the interface variant, for the kinds that use the debug interface.
void EMU_LoadInterfaceImage();
void EMU_ForgetInterfaceImage();
const std::uint8_t* EMU_LoadedInterfaceImage();
// The image SYStem.ALOAD read for the trace module.
const std::vector<std::uint8_t>& EMU_TraceModuleImage();
// The SYStem lines of STOre.
int EMU_StoreSystem(std::intptr_t value);

CommandEntry* EMU_SystemTable();
CommandEntry* EMU_CpuTable();

void EMU_ResetSystemForTests();
