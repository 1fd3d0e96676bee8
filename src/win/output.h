// The text output device: the one global target through which every window, cell line and plain
// text is printed, and the 32-bit screen cells it writes.
//
// A cell holds the character in bits 0-7, the display attribute in bits 8-15, extra attribute bits
// in 16-23 and the clickable item tag in 24-31. The device's attribute word is ORed (bits 8-31)
// onto every character printed; its blank is the attribute word plus 32.
//
// Three procedure sets are installed as a whole: clipped cells (mode 0) for window buffers,
// unclipped cells (mode 9) for the composed screen image, and plain text (mode 10).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/screencell.h"


// Graphic symbols of the display font used by the printers.
constexpr std::uint8_t WIN_GLYPH_SEPARATOR = 16;
constexpr std::uint8_t WIN_GLYPH_CONTINUED_LEFT = 29;
constexpr std::uint8_t WIN_GLYPH_MINIMAL_BAR = 4;

struct OutputProcedures {
    void (*put_char)(int character);
    void (*put_cell)(ScreenCell cell);
    void (*put_string)(const char* text);
    void (*put_chars)(const char* text, int count);
    void (*put_cells)(const ScreenCell* cells, int count);
    void (*set_position)(int column, int line);
    void (*fill_rect)(int right, int bottom, int left, int top, ScreenCell cell);
};

enum : std::int32_t { WIN_OUT_CLIPPED = 0, WIN_OUT_UNCLIPPED = 9, WIN_OUT_TEXT = 10 };

struct OutputDevice {
    std::int32_t column = 0;
    std::int32_t line = 0;
    std::int32_t clipLeft = 0, clipRight = -1;
    std::int32_t clipTop = 0, clipBottom = -1;
    std::int32_t lineWidth = 0;
    ScreenCell* cellBuffer = nullptr;   // cell of clip origin (clipLeft, clipTop) in clipped mode
    char* textBuffer = nullptr;
    std::uint32_t attribute = 0;
    ScreenCell* linePointer = nullptr;
    std::int32_t lineFirst = 1, lineLast = 0;
    OutputProcedures procedures{};
    std::int32_t mode = -1;
    std::int32_t tabWidth = 8;
};

// The global device. Reset installs nothing writable (clip empty) and tab width 8.
OutputDevice& WIN_Output();
void WIN_ResetOutputDevice();

// Installs a procedure set (only when another one is installed).
void WIN_InstallOutputMode(std::int32_t mode);
// Generic targets: a cell buffer whose first cell shows document position (clipLeft, clipTop).
void WIN_OutputToCellBuffer(ScreenCell* origin, int lineWidth, int clipLeft, int clipRight, int clipTop,
                            int clipBottom, bool clipped);
void WIN_OutputToCells(ScreenCell* cells, int width);
void WIN_OutputToText(char* text, int width);

// Keeps the device as it is and gives it back when the scope ends on any path, a raise included:
// output pointed at a buffer of the scope must never outlive the buffer.
class WinKeptOutput {
public:
    WinKeptOutput() : saved_(WIN_Output()) {}
    // The same, with the output pointed at the text meanwhile.
    WinKeptOutput(char* text, int width) : WinKeptOutput() { WIN_OutputToText(text, width); }
    ~WinKeptOutput() { WIN_Output() = saved_; }
    WinKeptOutput(const WinKeptOutput&) = delete;
    WinKeptOutput& operator=(const WinKeptOutput&) = delete;

private:
    OutputDevice saved_;
};

// Shorthands for the procedure slots of the installed set.
inline void WIN_PutChar(int c) { WIN_Output().procedures.put_char(c); }
inline void WIN_PutCell(ScreenCell cell) { WIN_Output().procedures.put_cell(cell); }
inline void WIN_PutString(const char* text) { WIN_Output().procedures.put_string(text); }
inline void WIN_PutChars(const char* text, int count) { WIN_Output().procedures.put_chars(text, count); }
inline void WIN_PutCells(const ScreenCell* cells, int count) { WIN_Output().procedures.put_cells(cells, count); }
inline void WIN_SetPosition(int column, int line) { WIN_Output().procedures.set_position(column, line); }
inline void WIN_FillRect(int right, int bottom, int left, int top, ScreenCell cell) {
    WIN_Output().procedures.fill_rect(right, bottom, left, top, cell);
}
inline ScreenCell WIN_BlankCell() { return WIN_Output().attribute + 32; }
void WIN_SetAttribute(std::uint32_t attribute);
// The attribute of plain text in a window's body.
inline constexpr std::uint32_t WIN_PLAIN_TEXT = 0x2000000;
// Prints a text in an attribute (plain text unless given) at the current position.
void WIN_PutText(std::string_view text, std::uint32_t attribute = WIN_PLAIN_TEXT);
void WIN_SetTabWidth(int width);   // 1..20

// Primitives on the current device.
void WIN_TabToColumn(int target);
void WIN_FillToEndOfLine(ScreenCell cell);
void WIN_EndLine();
void WIN_ClearToBottom();
void WIN_ClearArea();
void WIN_PrintPadded(const char* text, int n);
void WIN_PrintTail(const char* text, int n);
void WIN_PrintTextWithCharAttributes(const char* text);
std::uint8_t WIN_CompanionCode(std::uint8_t character);
void WIN_PrintWithAttribute(const char* text, int n, std::uint32_t attribute, std::uint32_t step);
void WIN_RepeatTextToBottom(const char* text);
void WIN_ClearColumnToBottom();

// Character translation: the 256-entry table of the characters drawn for each byte.
// Flags: 1 only the low 7 bits, 2 bytes outside 32..126 as ".", 4 and 8 forwarded to the display.
void WIN_SetCharTranslation(int flags);
int WIN_CharTranslationFlags();
std::uint8_t WIN_TranslateChar(std::uint8_t byte);
// The printable-character table of the memory views' character columns: the codes 32..126 stand
// for themselves, every other byte (control codes, 127 and the upper half) shows as ".".
inline constexpr std::uint8_t WIN_PrintableChar(std::uint8_t byte) { return byte >= 32 && byte <= 126 ? byte : '.'; }
// Blank-fill translation: blanks printed by WIN_PrintWithAttribute become the fill character.
void WIN_SetBlankFill(bool on, std::uint8_t fillCharacter);
