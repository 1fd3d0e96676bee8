// Message back ends: the SystemKind word that names what the debugger talks to, the one back-end
// procedure installed for it, the local back end over the host-memory image, and the controller
// back end.
#pragma once
#include <cstdint>

#include "link/emu_state.h"

struct LinkMessage;

// SystemKind bits.
inline constexpr std::uint32_t SK_MEMORY = 0x1;
inline constexpr std::uint32_t SK_MODULE_EMU = 0x2;
inline constexpr std::uint32_t SK_MONITOR = 0x4;
inline constexpr std::uint32_t SK_BUS_ONLY = 0x8;
inline constexpr std::uint32_t SK_SIMULATOR = 0x10;
inline constexpr std::uint32_t SK_CONTROLLER = 0x20;
inline constexpr std::uint32_t SK_VOTH = 0x40;
inline constexpr std::uint32_t SK_INTERFACE = 0x100;
inline constexpr std::uint32_t SK_EMULATOR400 = 0x400;   // the emulator whose break unit marks every kind
inline constexpr std::uint32_t SK_CONTROLLER37 = 0x8000;
inline constexpr std::uint32_t SK_RING = 0x8060;
inline constexpr std::uint32_t SK_CONTROLLER_KINDS = 0x88060;

// (message, lengths, emulator-module address) → answer length; the status byte is the result.
using LinkBackEnd = int (*)(LinkMessage* message, std::uint32_t lengths, std::int32_t moduleAddress);

// The status a back end that runs on the host (the local one, the simulator's) answers a message it
// has no service for: "not implemented", a failure the sender handles. Statuses of 128 and more are
// link failures that take the system down, which a request the far end merely lacks must not do.
inline constexpr std::uint8_t LINK_STATUS_UNSUPPORTED = EMU_ERR_NOTIMP;

void LINK_SelectBackEnd(std::uint32_t kind);
std::uint32_t LINK_SystemKind();
LinkBackEnd LINK_InstalledBackEnd();
void LINK_InstallBackEnd(LinkBackEnd backEnd);   // after a failed boot step or a coredump
std::uint8_t LINK_ChannelByte();
int LINK_RuntimeAccessMark();
int LINK_MonitorTarget();
int LINK_IsRingKind();
int LINK_IsSimulatorKind();

int LINK_LocalBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t moduleAddress);
int LINK_ControllerBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t moduleAddress);
int LINK_SendBootMessage(LinkMessage* message, std::uint32_t lengths);

// ---- Host memory image ----------------------------------------------------------------------
LinkMessage* LINK_ReadHostMemory(std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                                 std::uint32_t width);
LinkMessage* LINK_WriteHostMemory(std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                                  std::uint32_t width, const std::uint8_t* bytes);
int LINK_IsHostMemoryPresent(std::uint32_t offset);
void LINK_FreeHostMemory();
// A pointer into the image and the bytes that lie in its page (at most count); null when the page
// is missing and allocate is 0.
std::uint8_t* LINK_HostMemoryChunk(std::uint32_t address, std::uint32_t count, int allocate,
                                   std::uint32_t* inPage);
int LINK_HostMemoryPageCount();
// Tests: page allocation fails while set.
void LINK_SetHostMemoryAllocFails(int on);

void LINK_ResetBackEndForTests();
