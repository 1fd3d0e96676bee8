// The value views: memory shown element by element, one element per line, with the mark column,
// the address, the raw bytes and the element's value in a display format. Data.View, Data.Print
// and Data.REF are built here; Data.TABle, Data.BDTAB and Data.CHAIN print their records and
// nodes through the same line printer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

struct WindowRecord;
struct MarkSource;
struct CommandEntry;

// The display format word: the element width in bytes from bit 12 up, the format below.
enum : int {
    DATA_FMT_HEX = 0,
    DATA_FMT_ASCII = 1,
    DATA_FMT_DECIMAL = 2,
    DATA_FMT_BINARY = 3,
    DATA_FMT_VAR = 4,
    DATA_FMT_DECIMALU = 5,
    DATA_FMT_DUMP = 6,
    DATA_FMT_SYMBOL = 7,
    // A target float format: this bit and the format's code (the width is the format's).
    DATA_FMT_FLOAT = 0x100,
};
inline constexpr std::uint32_t DATA_FORMAT_DEFAULT = 0x1001;
inline constexpr int DATA_FORMAT_ENTRIES = 20;
inline constexpr std::uint32_t DATA_MAX_VIEW_BYTES = 4096;

constexpr int DATA_FormatWidth(std::uint32_t word) { return word < 0x1000 ? 1 : static_cast<int>(word >> 12); }
constexpr int DATA_FormatCode(std::uint32_t word) { return static_cast<int>(word & 0xFFF); }

// One format entry: an address (one element) or a range of whole elements; offsets of records
// and nodes when the window adds a base.
struct ValueFormat {
    AddressValue start{0, 0};
    std::uint32_t end = 0;
    int format = DATA_FMT_ASCII;
    int width = 1;
    int count = 1;
};

// The format word the commands being read share.
std::uint32_t& DATA_FormatWord();
// The options of the value windows (Mark, Track, Flag). Track sets the flag below, which a command
// clears before it reads them.
const CommandEntry* DATA_ViewOptions();
int& DATA_TrackOption();
// A form field's text into its buffer; the length written.
int DATA_FieldText(char* buffer, const std::string& text);
// Reads the '%' keywords at the cursor into the format word; numericOnly hides the formats that
// plot nothing (ASCII, BINARY, DUMP, SYMBOL, VAR). False when no '%' follows.
bool DATA_ParseFormatOption(bool numericOnly);
// Reads up to 20 entries, each after an optional format; plain numbers and numeric ranges are
// offsets. Resets the mark selection first. Returns the entries; their elements into total.
std::vector<ValueFormat> DATA_ParseFormatList(int* total, bool offsets);

// What the family of value views keeps per window.
struct ValueView {
    int kind = 0;   // 0 View, 1 Print, 2 REF, 3 TABle, 4 BDTAB, 5 CHAIN
    int track = 0;
    std::uint32_t markMask = 0;
    const MarkSource* marks = nullptr;
    std::vector<ValueFormat> entries;
    AddressValue cursor{0, 0};
    bool moveToCursor = false;
    std::uint32_t top = 0;   // View: the address of the first line
    // Per drawn line: the element's address, width and entry (nullptr: no element).
    struct Line {
        AddressValue address{0, 0};
        const ValueFormat* entry = nullptr;
    };
    std::vector<Line> lines;
    // Tables and chains.
    AddressValue first{0, 0};
    std::uint32_t tableEnd = 0;
    bool tableEnded = false;
    std::uint32_t recordSize = 0;
    std::uint32_t linkOffset = 0;
    int linesPerRecord = 1;
    std::int32_t headerIndex = -1;   // the record or element the header form shows
    std::uint32_t symbols = 0;
    // Data.CHAIN: the scan mode (0 Auto, 1 Partial, 2 Full); the element and node where a walk
    // cut by its time goes on (index 0: from the first node) and where Partial starts; the node
    // of the first element shown; the elements found so far (final once the walk reached the
    // end); the target's change count the walks belong to.
    int scanMode = 0;
    std::uint32_t resumeIndex = 0, resumeNode = 0;
    std::uint32_t partialIndex = 0, partialNode = 0;
    std::uint32_t shownNode = 0;
    std::uint32_t found = 0;
    bool foundAll = false;
    std::uint32_t runChanges = 0;
    // Data.CHAIN: the start address as typed, evaluated again before a redraw (1 every time: it
    // names a register or other changing values; 2 once, after the symbols changed; 0 never).
    std::string startText;
    int reevaluate = 0;
    std::uint32_t startSymbols = 0;   // the symbol generation the start was evaluated in
};

ValueView* DATA_ValueViewOf(const WindowRecord* window);
// Creates a window of the family for a filled record; its fixed part shows marks and addresses.
WindowRecord* DATA_OpenValueView(ValueView view, const char* title, int (*redraw)(WindowRecord*),
                                 const struct FormField* headerForm);

// Prints the elements of one entry at base + entry offset from element `firstElement` into body
// lines `line` .. `lastLine`; returns the next free line or -1 after an error (its text shown).
int DATA_PrintValueLines(WindowRecord* window, ValueView& view, const ValueFormat& entry, std::uint32_t base,
                         int firstElement, int line, int lastLine);
// A record or node header: "0x<hex> (<decimal>.)" right-aligned in the address column.
void DATA_PrintIndexHeader(ValueView& view, int line, std::uint32_t index);
// The rows the body shows.
int DATA_VisibleRows(const WindowRecord* window);

int DATA_ViewCommand(std::intptr_t);
int DATA_PrintCommand(std::intptr_t);
int DATA_RefCommand(std::intptr_t);

void DATA_ResetValueViewsForTests();
