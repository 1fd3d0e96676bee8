// Display formats of the variable printer: the record of switches every printed value follows, its
// instances (standard, default, all, current), the "%" switch reader of the Var commands, the
// switches written back into a command text, the per-line tree and change state, and the pointer
// ranges that may be followed.
#pragma once
#include <cstdint>
#include <string>

#include "sym/sym.h"

// Switch bytes, by position in the record.
enum VarSwitch : int {
    VF_AUTO = 0, VF_DECIMAL, VF_HEX, VF_BINARY, VF_ASCII, VF_DUMP, VF_SCALED, VF_COMPACT, VF_FIXED, VF_TREE,
    VF_OPEN, VF_STRING, VF_WIDESTRING, VF_SYMBOL, VF_PDUMP, VF_RECURSIVE, VF_INDEX, VF_TYPE, VF_LOCATION,
    VF_NAME, VF_INHERITED, VF_HIDDEN, VF_METHODS, VF_SPACES, VF_E, VF_SPOTLIGHT, VF_SWITCHES
};

inline constexpr int VAR_CHANGE_SLOTS = 16;
// Change levels and previous values of the value slots of one display line.
struct VarChange {
    std::uint8_t level[VAR_CHANGE_SLOTS];
    std::uint64_t previous[VAR_CHANGE_SLOTS];
};

// Line-state codes of the tree (bits 0-5; odd codes are open nodes) and the radix overrides.
enum : std::uint8_t {
    VL_CONTENT = 1, VL_STRING = 4, VL_DUMP = 8, VL_CONTENT_LINE = 10, VL_FIRST5 = 12, VL_DERIVED = 13, VL_FIRST100 = 14,
    VL_VIEW_MASK = 0x3F, VL_DECIMAL = 0x40, VL_HEX = 0x80, VL_ASCII = 0xC0, VL_RADIX_MASK = 0xC0
};

struct VarFormat {
    std::int8_t sw[28];
    std::uint8_t* lineStates;   // one per display line, or null
    VarChange* changes;         // one per display line, or null
    HllType** derived;          // one per display line, or null
    std::int32_t lineCount;
};

// Side-effect modes carried in the Open byte.
inline constexpr int VAR_OPEN_EFFECT = -1;
inline constexpr int VAR_OPEN_CALL = -2;
inline constexpr int VAR_OPEN_SELECTION = -3;

const VarFormat& HLL_StandardFormat();
VarFormat& HLL_DefaultFormat();
VarFormat& HLL_AllFormat();
VarFormat& HLL_CurrentFormat();
// The record whose per-line arrays the printer may grow (null: none).
VarFormat* HLL_OwningFormat();
void HLL_SetOwningFormat(VarFormat* format);

// The SpotLight switch of the default format: the default of the memory and peripheral windows'
// change highlighting.
inline bool HLL_SpotLightSetting() { return HLL_DefaultFormat().sw[VF_SPOTLIGHT] != 0; }

void HLL_LoadDefaultFormat();
void HLL_ResetFormat();
// The switches of a format, without its line arrays.
VarFormat HLL_SwitchesOf(const VarFormat& format);
// The default format becomes `format` (arrays dropped); the all format is derived again.
void HLL_SetDefaultFormat(const VarFormat& format);
// Automatic radix from the radix switches; SpotLight forces TREE, TREE forces Compact.
void HLL_NormaliseFormat(VarFormat* format);

// Reads the "%" groups at the command cursor into the current format and normalises it; 0 when no
// argument text is left.
int HLL_ReadFormatArgs(int flags);
// Appends the switches that re-create the record's format for the expression text.
void HLL_AppendFormatSwitches(std::string& command, const VarFormat* format, const char* expression);

// Per-line arrays of the owning record: 1, or 0 when memory is exhausted.
int HLL_GrowLineState(int line);
int HLL_AllocDerivedSlots();
void HLL_FreeFormatArrays(VarFormat* format);

// Pointer ranges of SETUP.VarPtr.
inline constexpr int VAR_PTR_RANGES = 10;
bool HLL_IsPointerAllowed(std::uint32_t address);
int HLL_SetPointerRanges(const std::uint32_t* bounds, int count);   // pairs {start, end}
int HLL_PointerRangeCount();

void HLL_ResetFormats();
