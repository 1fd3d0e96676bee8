// Breakpoint records and the sorted breakpoint list, the batched software break opcodes, the
// planner that gives every breakpoint its implementation, and the lookups the displays use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

// Type bits.
inline constexpr std::uint32_t BP_PROGRAM = 0x1, BP_HLL = 0x2, BP_SPOT = 0x4, BP_READ = 0x8, BP_WRITE = 0x10;
inline constexpr std::uint32_t BP_EVENTS = 0x3E0, BP_STOP_TYPES = 0x3C19, BP_DATA_TYPES = 0x3C18, BP_ALL = 0x3FFF;
// Option bits.
inline constexpr std::uint32_t BPO_EXCLUDE = 0x20, BPO_TASK = 0x40, BPO_COUNT = 0x80, BPO_ONCHIP = 0x400,
                               BPO_SOFT = 0x800, BPO_HARD = 0x1000, BPO_CMD = 0x2000, BPO_TEMPORARY = 0x10000,
                               BPO_QUIET = 0x20000, BPO_DISABLED = 0x80000, BPO_DATA = 0x400000,
                               BPO_COND = 0x800000, BPO_SPOT = 0x1000000;
inline constexpr std::uint32_t BPO_ACTIONS = 0x7E08C000;
// State bits.
inline constexpr std::uint8_t BPS_SOFT = 0x01, BPS_ONCHIP = 0x02, BPS_HARD = 0x04, BPS_CHECKED = 0x08,
                              BPS_WRITTEN = 0x10, BPS_CHANGED = 0x20, BPS_KEPT = 0x40, BPS_CREATED = 0x80;
// BPS_KEPT: a disabled record has no implementation bit; this bit keeps its slot in use.

struct BreakpointRecord {
    AddressValue start;
    AddressValue end;
    std::uint32_t types;
    std::uint32_t options;
    std::int32_t data;
    std::int32_t condition;
    std::int32_t command;
    std::int32_t count;
    std::uint32_t task;
    AddressValue accessStart;
    AddressValue accessEnd;
    std::uint8_t accessFlag;
    std::uint8_t state;
    std::uint8_t range;
    std::uint8_t flagByte;   // of a break-memory plan record
    std::uint8_t savedCode[16];
    std::uint8_t breakCode[16];
    BreakpointRecord* next;
};

struct BreakpointList {
    std::vector<BreakpointRecord> records;   // the slots; capacity grows as 2 x capacity + 16
    std::size_t capacity = 0;
    std::size_t freeCursor = SIZE_MAX;
    std::vector<BreakpointRecord*> sorted;
    std::size_t cursor = 0;
};

BreakpointList& EMU_MainBreakpointList();
BreakpointList& EMU_MarksList();
BreakpointList& EMU_ChangedWhileRunningList();

void EMU_AddBreakpoint(AddressValue start, const AddressValue* end, std::uint32_t types, std::uint32_t options,
                       const char* condition, const char* command, const AddressValue* accessStart,
                       const AddressValue* accessEnd, std::uint32_t task, std::uint32_t count);
void EMU_AddBreakpointSimple(AddressValue start, const AddressValue* end, std::uint32_t types);
void EMU_AddTemporaryBreakpoint(std::uint32_t types, int ignored, AddressValue address);
BreakpointRecord* EMU_AllocBreakpointSlot(BreakpointList& list);
BreakpointRecord* EMU_AppendBreakpointSlot(BreakpointList& list);
void EMU_DeleteBreakpointsInRange(AddressValue start, const AddressValue* end, std::uint32_t types, int defer);
void EMU_DeleteBreakpoint(AddressValue start, const AddressValue* end, std::uint32_t types);
void EMU_DeleteOneBreakpoint(BreakpointRecord* record);
// Puts a deleted record back as a new one (its DATA, COUNT, condition and command entries kept).
void EMU_RestoreBreakpoint(const BreakpointRecord& saved);
void EMU_EnableBreakpoints(AddressValue start, const AddressValue* end, std::uint32_t types, int disable);
void EMU_EnableBreakpoint(BreakpointRecord* record, int disable);
void EMU_DropBreakpoint(BreakpointRecord* record);
BreakpointRecord* EMU_LocateBreakpoint(const BreakpointRecord* record);
void EMU_ClearTemporaryBreakpoints();
void EMU_ReleaseBreakpointsByOption(std::uint32_t mask);
void EMU_ResetBreakpoints();
void EMU_FreeBreakpointList(BreakpointList& list);
void EMU_SortBreakpointList(BreakpointList& list, bool (*less)(const BreakpointRecord*, const BreakpointRecord*));
void EMU_LinkBreakpointList(BreakpointList& list);
// Merges overlapping records that have one of the types into non-overlapping pieces (a piece
// covered by both gets the OR of their types and states): 1 merged, 0 nothing to do, -1 a forced
// merge met records that differ in DATA, access range, task or COUNT.
int EMU_MergeBreakpointList(BreakpointList& list, std::uint32_t types, int forced,
                            bool (*less)(const BreakpointRecord*, const BreakpointRecord*));
int EMU_WriteSoftBreakpoints();
int EMU_RestoreSoftBreakpoints();
int EMU_SoftBreakpointCode(BreakpointRecord* record, std::uint8_t* saved, std::uint8_t* breakCode, int operation);
int EMU_BreakOpcodeLength();
// The COUNT entry of a breakpoint: its limit and the stops counted so far.
struct BreakCount {
    std::uint32_t value;
    std::uint32_t current;
    std::uint32_t flags;
};
BreakCount* EMU_BreakCountEntry(int index);
const char* EMU_BreakConditionText(int index);

// The DATA values of a breakpoint: up to ten entries {kind 0 value / 1 range, value or start,
// mask or end}; width 0 auto, 1 byte, 2 word (3 tbyte, 4 long, 6 tword, 8 quad when printed).
struct BreakData {
    std::uint32_t count;
    std::uint32_t width;
    std::uint32_t flags;
    std::uint32_t entries[10][3];
};
// What the next EMU_AddBreakpoint attaches besides its arguments (consumed by it): the DATA
// values, whether the condition is an HLL condition, and the RESUME flag of the command.
void EMU_SetBreakExtras(const BreakData* data, int conditionIsHll, int resume);
const BreakData* EMU_BreakDataEntry(int index);
// An implementation that compares a breakpoint's DATA values takes its entry in this planning; an
// entry in use that none took cannot be implemented.
void EMU_TakeBreakData(int index);
bool EMU_BreakDataTaken(int index);
int EMU_BreakConditionIsHll(int index);
const char* EMU_BreakCommandText(int index);
int EMU_BreakCommandResume(int index);
// Runs the lines of a breakpoint's command text as commands; its RESUME flag when every line ran.
int EMU_RunBreakpointCommands(int index);
// The current counts of every COUNT breakpoint back to 0.
void EMU_ResetBreakCounts();

// ---- Planner ---------------------------------------------------------------------------------
int EMU_PlanBreakpoints(int mode);
void EMU_ReplanBreakpoints();
void EMU_PlanBreakpointsMode2();
void EMU_ApplyChangesWhileRunning();
int EMU_BreakConditionFalse(int condition);
// The evaluator of HLL (/VarCONDition) texts: 1 and the value, 0 when it cannot be evaluated.
void EMU_SetHllCondition(int (*evaluate)(const char* text, std::int32_t* value));
int EMU_HasStopBreakpoints();
void EMU_DisableStopBreakpoints();

// ---- Stop handling and lookups -----------------------------------------------------------------
int EMU_AfterStop(int clearTemporaries);
const BreakpointRecord* EMU_FindBreakpoint(AddressValue address);
std::uint32_t EMU_BreakpointTypesAt(AddressValue address, int n);
int EMU_CollectBreakpointMarks(std::uint32_t* types, std::uint32_t* options, AddressValue address, int n, int mode);
void EMU_BreakpointMarksAt(AddressValue address, std::uint32_t* types, std::uint32_t* options);
std::uint32_t EMU_BreakpointWordAt(AddressValue address);
BreakpointRecord* EMU_FindBreakpointOfType(AddressValue address, std::uint32_t types);
BreakpointRecord* EMU_FindEnabledDataBreakpoint();
int EMU_ReadMemoryHidingBreaks(AddressValue address, std::uint8_t* buffer, std::uint32_t length);

// The breakpoint the last stop was classified as (null when none).
BreakpointRecord* EMU_HitBreakpoint();
void EMU_SetHitBreakpoint(BreakpointRecord* record);
// The stop classification by address: 1 when the stop is a program breakpoint.
int LINK_ClassifyStopAtAddress(std::int32_t pcOffset, std::uint32_t dataAddress);
int LINK_ClassifyStopByRange(std::uint32_t unit, std::uint32_t address);

void EMU_ResetBreakpointsForTests();
