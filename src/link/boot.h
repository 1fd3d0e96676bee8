// The controller boot: the built-in controller program that identifies the hardware, the
// firmware file loaded in two stages and verified, the self test; the coredump file when the link
// breaks down; the controller's version lines.
#pragma once
#include <cstdint>
#include <vector>

// Reasons of a coredump.
enum : int { CORE_SLOT_OVERFLOW = 1, CORE_ANSWER_TIMEOUT = 3, CORE_SELFTEST_TIMEOUT = 4 };

// The analyzer head's kind from the controller, or -1.
int LINK_BeginAttach(int option = 0);
// Runs the built-in program; the identification word.
std::uint32_t LINK_IdentifyController(int option);
// The status of the closing status poll.
int LINK_BootController(int option, int bootOption = 0);
void LINK_BootStepRestart();
void LINK_ResetController();
void LINK_SetBootMode(int bootOption);
void LINK_SaveCoredump(int reason);
// The support address the coredump window asks the user to send the dump to (empty: the window
// names no address); set by the SUPPORT= line of the RXN= section.
void LINK_SetSupportAddress(const char* address);
const char* LINK_SupportAddress();
// The debug interface boots the controller from its own firmware (set at the attach of
// interfaces that do).
void LINK_SetInterfaceBoot(int on);
int LINK_InterfaceBoot();
void LINK_AddControllerVersionLines();
// "Jul 11 2003" from the version record of a firmware file.
void LINK_FormatControllerDate(char* text, const std::uint8_t* record);
unsigned LINK_ControllerVersion();   // the version byte (3 before any boot)
// The analyzer's generation, which the trigger compilers read: the VOTH controller reports it as
// the version byte of its identification (byte 16), so it is 3 until such a controller booted.
unsigned LINK_AnalyzerGeneration();
// The VOTH pod's CPU type byte from the controller's version answer (0xF6-0xFF; -1 none yet).
int LINK_VothCpuType();
// The modules the VOTH controller reported in its version answer (message 24): after the text
// (bytes 0-15), the version byte (16) and the pod's CPU type (17), bytes 18-33 list a module type
// per module, a plug-in pod followed by its sub-type byte; 0 ends the list. Empty before a boot.
inline constexpr int LINK_VERSION_MODULES = 18, LINK_MODULE_LIST_MAX = 16;
const std::uint8_t* LINK_ControllerModuleList();   // LINK_MODULE_LIST_MAX bytes
void LINK_SetControllerModuleListForTests(const std::vector<std::uint8_t>& list);
void LINK_SetVothCpuTypeForTests(int type);
const char* LINK_FirmwareName();     // "" before any boot

// Tests.
int LINK_CoredumpTaken();
int LINK_CoredumpReason();
void LINK_ResetBootForTests();
