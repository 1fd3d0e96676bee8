// The EPROM simulator device "ESI::": up to sixteen memory modules on the module bus, two byte
// lanes each, that stand in for the target's EPROMs. This header is the access layer the
// device's groups share: the lanes (found and tested by the memory-module routines of the link,
// on a module state of the simulator's own), the simulator's addresses and their classes, the
// translation of target addresses through the simulator's map onto lanes, the memory messages
// spread over interleaved lanes, the mode switch and the power poll, and the error state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/address.h"
#include "debug/mapper.h"
#include "link/modules.h"

struct LinkMessage;
struct ModuleDescriptor;

// Access classes: the plain class "C:" and the lane classes E1L: .. E9H: (0x200000 + lane
// number; an interleaved translation has the lane count in bits 16-19).
inline constexpr std::uint32_t ESI_PLAIN_CLASS = 0x3F100000u;
inline constexpr std::uint32_t ESI_LANE_CLASS = MOD_CLASS;
inline constexpr std::uint32_t ESI_LANE_COUNT_SHIFT = 16;
inline constexpr bool ESI_IsLaneClass(std::uint32_t access) { return (access & 0xFFE00000u) == ESI_LANE_CLASS; }

// Argument flags of the address reader beyond the parser's: a class prefix may precede.
inline constexpr std::uint32_t ESI_ARG_PREFIX = 0x300;

struct EsiState {
    ModuleState modules;               // lanes, bank words, control bytes, polarities, running
    std::uint32_t addressMask = 0xFFFFFFFFu;
    std::uint8_t standby = 0, powerOn = 1;
    int stateCode = 1;                 // the error state
    bool deselecting = false;
};
EsiState& ESI();

// ---- Modules ----------------------------------------------------------------------------------
int ESI_LaneCount();
inline int ESI_IsPresent() { return ESI_LaneCount() / 2; }
int ESI_ResetModules();
// Lane memory by the lane word: 128 KB, 512 KB, 1 MB or 8 MB.
std::uint32_t ESI_LaneSize(std::uint32_t laneWord);
const char* ESI_ModuleSizeText(std::uint32_t laneWord);
// Mode 0 down, any other up (3 for SYStem.Up and StandBy).
void ESI_SelectModule(int mode);
void ESI_SendBankWords(int mode);
void ESI_SendControlLines(int mode, int reset, int nmi);
// The power poll: 1 when every configured module reports target power; with `act`, a running
// simulator whose module lost its run bit calls powerFail.
int ESI_PollModuleStatus(bool act, void (*powerFail)());
bool ESI_Running();

// ---- Error state ------------------------------------------------------------------------------
// Sets the state code (0 is 1) and returns it; codes of 128 and more switch the simulator down.
int ESI_SetErrorState(int code);
// The state's message key ("" for 1), with its two-digit code for the fatal key.
const char* ESI_StateKey();
void ESI_RaiseState();

// ---- Addresses -----------------------------------------------------------------------------------
std::uint32_t ESI_ReadAccessClassPrefix();
// An address or range argument: the parser's result type, the value in PAR_Result() with the class.
std::uint32_t ESI_ReadAddressArg(std::uint32_t flags);
std::string ESI_ClassPrefix(std::uint32_t access);           // four characters
std::string ESI_FormatAddress(AddressValue address);         // 12 characters
std::string ESI_FormatAddressCompact(AddressValue address);
std::string ESI_FormatRange(AddressValue start, AddressValue end);
std::string ESI_FormatRangeCompact(AddressValue start, AddressValue end);
void ESI_PrintAddress(AddressValue address);
void ESI_PrintRange(AddressValue start, AddressValue end);

// ---- Translation and memory messages ----------------------------------------------------------
enum : std::uint32_t { ESI_TRANSLATED = 1, ESI_BONCHIP = 2 };
std::uint32_t ESI_TranslateAddress(AddressValue address, AddressValue* out, std::uint32_t* length);
// A read (command 10) or write (11) message with a translated lane class to its lanes.
void ESI_SendMemoryToModules(LinkMessage* message);

// ---- The MAP group -------------------------------------------------------------------------------
const std::vector<MapTableRegion>& ESI_MapRegions();
const MapTableRegion* ESI_FindMapRegion(std::uint32_t offset);
void ESI_MapReset();
int ESI_MapGroup(std::intptr_t value);
int ESI_StoreMap(std::intptr_t value);
void ESI_ResetMapForTests();

// ---- The eXception group -------------------------------------------------------------------------
int ESI_ExceptionGroup(std::intptr_t value);
int ESI_StoreException(std::intptr_t value);

// ---- The Data group ------------------------------------------------------------------------------
// Reads simulator memory through the translation: 1, or the failing status (the error state set).
int ESI_ReadMemory(AddressValue address, std::uint8_t* buffer, std::uint32_t length);
int ESI_DataGroup(std::intptr_t value);
// The memory window: its command, the units a line of a window of the given width holds (a
// setting above 0 kept while the line stays within 128 bytes and 254 characters; hexSize 0 without
// hexadecimal columns), and the Data.Set it puts into the command line for a unit (kind 0
// character, 1 byte, 5 word, 6 long).
int ESI_DumpCommand(std::intptr_t value);
int ESI_DumpUnitsPerLine(int windowWidth, int setting, int hexSize, int size, bool ascii);
void ESI_DumpEditText(AddressValue address, int kind);

// ---- The device ------------------------------------------------------------------------------------
// The state line's text (21 columns).
const char* ESI_StateLineText();
void ESI_AfterCommand(int executed);
ModuleDescriptor* ESI_Descriptor();
void ESI_Start();
// The place of the counter module's copy in the device: its group handler (null: locked) and
// its reset, run by the device's start.
void ESI_SetCountGroup(CommandHandler group, void (*reset)());
void ESI_ResetForTests();
void ESI_ResetAccessForTests();
void ESI_ResetExceptionForTests();
void ESI_ResetDataForTests();
void ESI_ResetDumpForTests();
