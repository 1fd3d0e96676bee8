// The Data.dump window: target memory as hex cells and characters, following an address or the
// published track address, with SpotLight on changed bytes and the marks of a mark source; its
// memory cursor, the Data.Set texts it builds and SETUP.DUMP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debug/address.h"

struct WindowRecord;
struct MarkSource;

// Size and byte order of a hex cell: the printer walks the bytes of a cell from `first` by `step`
// until `end`. Kind = width kind, plus 5 for little-endian cells of more than one byte.
struct DumpCellKind {
    int first, end, step, bytes;
};
const DumpCellKind& DATA_CellKind(int kind);
int DATA_CellKindOf(int widthKind, int littleEndian);
// The attribute of a line's address separator from the OR of its bytes' mark words.
std::uint32_t DATA_SeparatorColour(std::uint32_t marks);
// The hex digits of one cell of `kind` from its bytes (in memory order).
void DATA_FormatCell(char* out, const std::uint8_t* bytes, int kind);
// The fixed columns' header of an address column: the mark source's caption, "address" and the
// separator cell.
void DATA_DrawAddressHeader(WindowRecord* w, const char* caption);

struct DumpWindow {
    int track = 0;
    AddressValue cursor{0, 0};
    int width = -1, ascii = 1, byteOrder = 0, widthKind = 1, savedHexKind = 1;
    int hexCells = 0, cellColumns = 0, bytesPerCell = 1, bytesPerLine = 16, lastAvailable = -1;
    std::uint32_t markMask = 0;
    int orient = 1, rangeGiven = 0;
    const MarkSource* marks = nullptr;
    AddressValue start{0, 0}, rangeEnd{0, 0};
    int centre = 0, pc8 = 0;
    int spotState = 0;   // 0 off, 1 restart, 2 running
    std::uint32_t spotBase = 0;
    std::uint8_t* previous = nullptr;   // SpotLight's last data and ages (8,192 bytes each)
    std::uint8_t* ages = nullptr;
    int reevaluate = 0;  // 0 never, 1 every redraw, 2 once
    int cursorOnHex = 1;
    std::string addressText;
    // Positions: the first body line's address and the unaligned address the window was put at.
    std::uint32_t top = 0, base = 0;
    int cursorState = 0;   // 0 none, 2 on the cursor address, 3 range being selected
    int lineWidth = 0;
    bool brackets = false;   // moved away from its address: the title is shown in brackets
    std::uint32_t spotStep = 0;
    std::uint32_t runs = 0, symbols = 0;   // the counts the check procedure saw last
    int hll = 0;   // a Var.DUMP: its dialogs take HLL expressions
    void* hllEntries = nullptr;   // its expressions, their count and their last values
    int hllCount = 0;
    bool hllFollow = false;   // a run ended since the expressions were last evaluated
    std::vector<std::uint32_t> hllValues;
};
inline constexpr int DATA_SPOTLIGHT_SIZE = 8192;

DumpWindow* DATA_DumpOf(const WindowRecord* window);
// The line geometry for `available` columns.
void DATA_DumpLayout(WindowRecord* window, int available);

int DATA_ParseDumpArgs(std::intptr_t kind);
// Reads the Data.dump option list at the cursor (the HLL reader calls it between expressions).
void DATA_ParseDumpOptions();

// Var.DUMP's expressions belong to the HLL evaluator, which fills these; until then both raise
// "no HLL expression available".
struct DumpHllHooks {
    // Reads the expressions with the dump options between them (through `readOptions`) and ends
    // the arguments; returns the entries (kept by the window, released by `release`), their count
    // and the first one's value, which is the dump's address.
    void* (*parseDumpExpressions)(void (*readOptions)(), int* count, std::uint64_t* address);
    // On every redraw: the entries' low 32 bits into values (0xFFFFFFFF where one failed) and the
    // first one's value into the address; 1, -1 when the first failed, or an emulator error.
    int (*evaluateExpressionList)(void* entries, int count, std::uint32_t* values, std::uint64_t* address);
    void (*release)(void* entries);
};
DumpHllHooks& DATA_DumpHllHooks();
int DATA_SetupDump(std::intptr_t);

// The memory cursor: the selected address or range, and what the dump keeps beside it.
struct MemoryCursor {
    int state = 0;   // 0 none, 1 one address, 2 a range
    AddressValue address{0, 0}, rangeStart{0, 0}, rangeEnd{0, 0};
    int kind = 0, size = 0;
    bool valueValid = false;
    std::uint64_t value = 0;
    int firstColumn = 0, lastColumn = 0, line = 0;
    std::uint32_t lastVisible = 0;
    const WindowRecord* window = nullptr;
};
const MemoryCursor& DATA_MemoryCursor();
// Places the cursor on the cell of a body position (content column, line from the top).
bool DATA_DumpCursorAt(WindowRecord* window, int column, int line, bool wholeLine);
int DATA_DumpWindowProc(WindowRecord* window, int message);
void DATA_DumpEditHere(int modify);
// Builds a Data.Set command text and puts it into the command line for editing.
void DATA_BuildSetCommand(AddressValue address, const AddressValue* end, int kind, int count);

void DATA_ResetDumpForTests();
