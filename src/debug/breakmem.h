// Break memory of the VOTH emulator: the planner puts its hardware breakpoints into three maps
// (the CPU's internal areas, the low area below them and the external memory), each byte with a
// flag byte: 0x80 for a program breakpoint OR the flag codes (1, 2, 4, 8) that the data and event
// types in use were given. Only the differences against the last programmed plan are sent.
#pragma once
#include <cstdint>

struct BreakpointList;
struct LinkMessage;

// The memory kinds of the break-memory messages, in the order of the planned lists.
inline constexpr std::uint32_t BREAKMEM_INTERNAL = 0, BREAKMEM_LOW = 0x10000, BREAKMEM_EXTERNAL = 0x20000;
inline constexpr int BREAKMEM_LISTS = 3;
inline constexpr std::uint8_t BREAKMEM_PROGRAM_FLAG = 0x80;
// A break-memory entry of the table message, and the entry bytes one message holds at most.
inline constexpr std::uint32_t BREAKMEM_ENTRY_SIZE = 20, BREAKMEM_MESSAGE_BYTES = 4075;
inline constexpr std::uint8_t BREAKMEM_TABLE_SUBCODE = 4;
inline constexpr std::uint16_t BREAKMEM_NO_DATA = 255;

// Whether the emulator catches the hardware breakpoints in its break memory.
bool EMU_HasBreakMemory();
// Plans and programs the hardware breakpoints of the main list (mode bit 1: quiet). `running` and
// `stopped` are the planner's: a change the running target cannot take stops it first. -1 after a
// failure (shown unless quiet), else 1.
int EMU_PlanBreakMemory(int mode, bool& running, bool& stopped);
// The last programmed plan of a list (BREAKMEM_LISTS of them); each record's flag byte in
// `flagByte`.
BreakpointList& EMU_BreakMemoryPlan(int list);
// The flag code a data or event type has in the current plan, 0 when none.
std::uint8_t EMU_BreakMemoryFlagCode(std::uint32_t type);
// The input line code of the trigger programs for the lowest read to E type bit in `types`:
// 526, 532, 539 or 545 for flag code 1, 2, 4 or 8, -1 when the type has no code; `extra` is
// always -1. 0 with nothing written when `types` holds no such bit.
int EMU_BreakTypeToTriggerCode(std::uint32_t types, int* code, int* extra);
// 513 to 517 for the lowest event type bit A to E; 0 with nothing written when there is none.
int EMU_EventTypeToTriggerCode(std::uint32_t types, int* code);
// Whether the last planning changed the break memory (its flag codes or its ranges).
bool EMU_BreakMemoryPlanChanged();
// The trigger program's recompilation after a changed plan, so that the breakpoint marks it tests
// follow the breakpoints; nonzero when it failed. Without it nothing is recompiled.
void EMU_SetTriggerRecompiler(int (*recompile)());
// Forgets the codes, so that the next planning reprograms everything.
void EMU_ClearFlagCodes();
// LinkCommand 21 sub-code 4 with `length` bytes of entries for a memory kind; the status.
int EMU_SendBreakpointTable(LinkMessage* message, std::uint32_t length, std::uint32_t kind);
void EMU_ResetBreakMemoryForTests();

// The planner's stop of the running target for a change it cannot take running: false (error 6
// shown unless quiet) when it may not be stopped or did not stop.
bool EMU_StopTargetForChange(int mode);
