// The value printer: an HLL value as cells of the current output area under the current display
// format, in its natural form or in the representations the format switches on; pointers with
// their arrow and target, strings, arrays and structures on one line or as a tree of lines; the
// number formatters; and the line printers that put an expression text and " = " before a value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/softfloat.h"
#include "hll/hll_value.h"

// Attributes of the printed cells.
struct HllColourSet {
    std::uint32_t byFlags[8];   // by the attribute flags: bit 0 marked, 1 error, 2 string
    std::uint32_t note;
    std::uint32_t separator[3]; // whole cells
    std::uint32_t slotStep;     // 0: no slot counting, no change highlight
    std::uint32_t plainStrings; // string constants without quotes and attribute
};
const HllColourSet& HLL_WindowColours();
const HllColourSet& HLL_MessageColours();
void HLL_SetColours(const HllColourSet& colours);

enum : std::uint32_t { HLL_ATTR_MARKED = 1, HLL_ATTR_ERROR = 2, HLL_ATTR_STRING = 4 };
// Special cells: the separator between representations and the two cells of the pointer arrow.
// The time an array on one line may take to print; the elements after it stand as "...".
inline constexpr std::uint32_t HLL_ONE_LINE_DEADLINE_MS = 250;
inline constexpr std::uint8_t HLL_CELL_SEPARATOR = 0x1B;
inline constexpr std::uint8_t HLL_CELL_ARROW1 = 0x05;
inline constexpr std::uint8_t HLL_CELL_ARROW2 = 0x01;
inline constexpr std::uint8_t HLL_CELL_CUT = 0x1D;
inline constexpr std::uint32_t HLL_TREE_ATTRIBUTE = 0x5600;
inline constexpr std::uint8_t HLL_TREE_TAG = 255;

// Mode flags passed down the recursion.
enum : std::uint32_t {
    HLL_MODE_BASES = 0x001, HLL_MODE_REFERENCE = 0x002, HLL_MODE_DESCRIPTOR = 0x004, HLL_MODE_ZSTRING = HLL_VALUE_ZSTRING,
    HLL_MODE_DERIVED = 0x010, HLL_MODE_SCALED = HLL_VALUE_SCALED, HLL_MODE_MARKED = 0x100
};

// Prints the object of the value's type at `offset` inside the value.
void HLL_PrintValue(HllValue* value, int offset, int open, int recursive, std::uint32_t mode);
// The line of an entry at the current position: the expression text, " = " and the value under
// the current format; the entry's first line is the current line.
void HLL_PrintEntryLine(const char* text, HllValue* value);
// Starts a line of values: the first line and the slot word reset.
void HLL_BeginValueLine();
// The value alone under the current format (Open and Recursive from it).
void HLL_PrintFormattedValue(HllValue* value);
// Lines a value of the type occupies at `line` (counted from the entry's first line).
int HLL_ValueHeight(HllType* type, int line, int open, std::uint32_t mode);
int HLL_ValueLineCount(HllType* type, int line);
// The widest column printed on a visible line since the last reset.
int HLL_WidestColumn();
void HLL_ResetWidestColumn();
// Marks that this redraw follows a stop of the target (SpotLight levels fade by one).
void HLL_SetRunStateChanged(bool changed);

// Picking a printed element: while a hit test is armed, the printer notes the innermost value
// whose cells cover the clicked cell (or, for a click on tree markers, the value whose node marker
// stands on the clicked line) with the parts its access expression puts before and after the
// entry's text: "(*(" and "))" (Pascal-like: "(" and ")^") for a pointer's target, "[i]" for an
// array element, ".name" for a member. Line counts from the output's first line.
struct HllHit {
    bool found = false;
    bool node = false;            // a marker click on a pointer, array or structure
    int lineIndex = 0;            // the node's line counted from the entry's first line
    // A marker click: the views the node's line offers (VL_* kinds as bits 1 << kind); a scalar's
    // line is a leaf, which only takes a radix.
    std::uint32_t views = 0;
    bool leaf = false;
    std::string prefix, suffix;
    // A press on a method of a class value (MEthods on): its qualified name, which the selection
    // takes in place of an access expression.
    std::string method;
};
void HLL_ArmHitTest(int line, int column, bool marker, bool pascal);
HllHit HLL_TakeHitTest();

// The slot of a cell's attribute word: bits 16-23 count the values on the line.
inline int HLL_CellSlot(std::uint32_t cell) { return static_cast<int>((cell >> 16) & 0xFF); }

// Number formatters (the hex forms begin "0x"); each returns the length.
int HLL_FormatHex32(char* buffer, std::uint32_t value, int size, bool fixed);
int HLL_FormatHex64(char* buffer, std::uint32_t low, std::uint32_t high, int size, bool fixed);
int HLL_FormatUnsigned32(char* buffer, std::uint32_t value, int size, bool fixed);
int HLL_FormatUnsigned64(char* buffer, std::uint64_t value, int size, bool fixed);
int HLL_FormatSigned32(char* buffer, std::int32_t value, int size, bool fixed);
int HLL_FormatSigned64(char* buffer, std::int64_t value, int size, bool fixed);

// The first constant of an enumeration with the value (the table sorted once), or null.
const HllEnumConstant* HLL_FindEnumConstant(HllType* type, std::int32_t value);

// The characters of printed cells as plain text: the separator cell as "=", the arrow as "->".
int HLL_CellsToText(const std::uint32_t* cells, int count, char* text, int size);
// A value of the type from its bytes (most significant first), printed on one line under the
// standard format: the text, trailing blanks removed, and its kind (0 nothing printed, 3 a quoted
// character, 1 any other text).
inline constexpr int HLL_TEXT_NONE = 0, HLL_TEXT_PLAIN = 1, HLL_TEXT_CHAR = 3;
int HLL_FormatVariableValue(std::string* text, HllType* type, const std::uint8_t* bytes, int size);

void HLL_ResetPrinter();
