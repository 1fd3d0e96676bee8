// The headless front end's screen model: applies every display list the window system sends to
// an in-memory picture of the child windows (cells with their 16-bit attributes, titles, sizes,
// states), the message line, the command line and a few frame-level values, and writes it as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win/display/protocol.h"

// A control of a window's form as the create request and the state updates describe it: its
// kind code, place (half columns, quarter lines), definition text, state and shown value.
struct ScreenModelControl {
    int kind = 0, left = 0, top = 0;
    std::string text, value;
    int state = 0;
    bool hasValue = false;
};

struct ScreenModelWindow {
    bool open = false;
    int slot = 0;
    std::string title;
    int width = 0, height = 0, fixedColumns = 0, headerLines = 0;
    int showState = 0;       // bits of the create request: 1 off-page, 2 minimised, 4 maximised
    int windowState = 1;     // last window-state request: 0 hidden, 1 shown, ...
    int titleState = 0;
    int kindNumber = 0;
    std::uint32_t creationFlags = 0;
    int contentWidth = 0, contentHeight = 0;
    std::vector<std::string> menu;   // local-menu texts
    std::vector<ScreenModelControl> controls;   // the form's controls by index
    int headerFormLines = -1;                   // -1: no header form
    // Cells by line: character in bits 0-7, attribute in bits 8-23; lines grow as they are painted.
    std::vector<std::vector<std::uint32_t>> rows;
    std::uint32_t Cell(int column, int line) const;
    // Graphic cells (attribute 0xF0 and above, shown in rows as the character 0x1A) by line and
    // column, and the palette of the window's 256-colour cells (768 bytes; empty when none).
    std::map<std::pair<int, int>, DlGraphicCell> graphic;
    std::vector<std::uint8_t> palette;
    // The colour index of a pixel of the graphic cells (8 x 16 pixels a cell), -1 outside them.
    int Pixel(int x, int y) const;
};

struct ScreenModelFrame {
    std::string commandPrompt, commandText;
    int caretColumn = -1;
    std::vector<std::uint32_t> messageLine;
    std::string status;                  // the status bar's information part
    std::vector<std::string> softkeys;   // the main softkey labels
    int inputMode = -1;
    std::string hint, clipboard, caption;
    int columns = 0, lines = 0;
    int lists = 0, finalLists = 0;
};

void GUI_ModelReset();
// The display version the SCREEN driver answers with: some layouts depend on it.
void GUI_ModelSetDisplayVersion(int version);
// One display list as the window system builds it: {u16 length, head, opcodes}. Returns false
// when the list is malformed (a truncated operand or an unknown opcode): decoding stops there and
// what was applied before stays.
bool GUI_ModelApplyList(const std::uint8_t* list, std::size_t size);
// The opcodes of a GUI list without length and head, as the SCREEN driver receives them behind
// the Host driver's request 35.
bool GUI_ModelApplyOpcodes(const std::uint8_t* ops, std::size_t n);

const ScreenModelWindow* GUI_ModelWindow(int slot);   // null when not open
const ScreenModelFrame& GUI_ModelFrame();
// The frame's status, message line and softkeys (each when not empty), then each open window: a
// title line, the lines of its form (a header form, or a window made of controls alone: "form: "
// and the controls of a line from left to right: "[x] label" / "[ ] label" check boxes,
// "(*) label" / "( ) label" choices, "[label]" buttons, "<value>" edit fields, plain texts as they
// are) and its cell rows. The text is UTF-8: the cells' upper half as the Latin-1 characters they
// draw, control codes as ".".
std::string GUI_ModelText();
bool GUI_ModelWriteText(const char* path);   // written to a temporary, then renamed
