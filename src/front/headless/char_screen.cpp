// The character-mode display option of the headless front end.
#include "front/headless/char_screen.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/driver.h"
#include "win/display/protocol.h"
#include "win/input_queue.h"
#include "win/slog.h"

namespace {

// Plays a character-mode display against a cell grid in memory. GUI_CharScreenDriver answers a
// query with the capability record and passes any other non-empty request to Apply, which decodes
// it into g_model. GUI_CharModelReset sets the grid's size, and the model functions read the grid
// back as cells or text. Input goes the other way: GUI_CharInputLine turns a script line into a
// key or mouse event posted to the window system's queue.
constexpr int kCellWidth = 8, kCellHeight = 16;
CharScreenModel g_model;

void Apply(const std::uint8_t* ops, std::size_t n) {
    // The window system's cell-run reader, on a copy with the slot byte in front.
    std::vector<std::uint8_t> body(n + 1);
    body[0] = HOST_SLOT_SCREEN;
    if (n) std::memcpy(body.data() + 1, ops, n);
    SlogScreen s;
    s.columns = g_model.columns;
    s.lines = g_model.lines;
    s.cells.assign(g_model.cells.begin(), g_model.cells.end());
    // The failed flag stays set until the next reset, so one bad list marks the whole run. The
    // cells are copied back in either case.
    if (!SLOG_DecodeBody(s, body.data(), body.size())) g_model.failed = true;
    // Bounded by both sizes, so decoding cannot change the size of the model's grid.
    for (std::size_t i = 0; i < s.cells.size() && i < g_model.cells.size(); ++i) g_model.cells[i] = s.cells[i];
    ++g_model.lists;
    g_model.recent.emplace_back(ops, ops + n);
    // Only the last 16 lists are kept while the count goes on: after 20 lists since a reset,
    // recent holds the 5th to the 20th.
    if (g_model.recent.size() > 16) g_model.recent.erase(g_model.recent.begin());
}

}  // namespace

std::uint32_t CharScreenModel::Cell(int column, int line) const {
    // Outside the grid the result is 0, which differs from a blank cell's 0x20.
    if (column < 0 || line < 0 || column >= columns || line >= lines) return 0;
    return cells[static_cast<std::size_t>(line * columns + column)];
}

// The buffer must hold 369 bytes. Columns and lines get one byte each, so sizes up to 255 can be
// reported.
void GUI_CharScreenCapabilities(std::uint8_t* p, int columns, int lines) {
    std::memset(p, 0, 369);
    p[0] = 0x20;
    p[1] = 66;
    p[2] = 'v';
    std::memcpy(p + 3, "CHARS", 5);
    p[64] = static_cast<std::uint8_t>(columns);
    p[65] = static_cast<std::uint8_t>(lines);
    p[66] = kCellWidth;
    p[67] = kCellHeight;
    p[77] = 1;
    p[82] = 1;      // the display moves line marks itself
    p[84] = 0x40;
    p[86] = 0x01;   // no GUI, an absolute pointer
}

void GUI_CharScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int length = HOST_GetU16(request);
    HOST_PutU16(reply, 0);
    // The length test comes first, so the operation byte is read only if the request has one. A
    // query needs 371 bytes of reply: the length word and the record. Before a size is set, 80 by
    // 25 is reported.
    if (length >= 1 && request[2] == DL_QUERY) {
        GUI_CharScreenCapabilities(reply + 2, g_model.columns ? g_model.columns : 80, g_model.lines ? g_model.lines : 25);
        HOST_PutU16(reply, 369);
        return;
    }
    if (length > 0) Apply(request + 2, static_cast<std::size_t>(length));
}

void GUI_CharModelReset(int columns, int lines) {
    g_model = CharScreenModel{};
    g_model.columns = columns;
    g_model.lines = lines;
    g_model.cells.assign(static_cast<std::size_t>(columns * lines), 0x20);
}

const CharScreenModel& GUI_CharModel() { return g_model; }

std::string GUI_CharModelLine(int line) {
    std::string s;
    // Only the low byte of a cell is its character; the higher bits are left out of the text.
    for (int c = 0; c < g_model.columns; ++c) s += static_cast<char>(g_model.Cell(c, line) & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string GUI_CharModelText() {
    std::string out;
    for (int l = 0; l < g_model.lines; ++l) out += GUI_CharModelLine(l) + "\n";
    return out;
}

void GUI_CharMouse(int column, int line, std::uint16_t button) {
    std::vector<std::uint16_t> words = {
        0xC001, 0x2000, 0x2000,   // no relative movement (biased by 0x2000)
        static_cast<std::uint16_t>(column * kCellWidth + kCellWidth / 2),
        static_cast<std::uint16_t>(line * kCellHeight + kCellHeight / 2),
    };
    if (button) words.push_back(button);
    WIN_PostEvent(words.data(), static_cast<int>(words.size()));
}

void GUI_CharKey(std::uint16_t code) { WIN_PostEvent(&code, 1); }

// Takes one command per line, such as "key 41" with a hexadecimal code or "click 10 3" with column
// and row. An unknown word or a missing number returns false without posting anything; text after
// the numbers is ignored.
bool GUI_CharInputLine(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "key") {
        unsigned code = 0;
        if (!(in >> std::hex >> code)) return false;
        GUI_CharKey(static_cast<std::uint16_t>(code));
        return true;
    }
    int column = 0, row = 0;
    if (!(in >> column >> row)) return false;
    if (word == "move") GUI_CharMouse(column, row, 0);
    else if (word == "press") GUI_CharMouse(column, row, 0x2011);
    else if (word == "release") GUI_CharMouse(column, row, 0x2012);
    else if (word == "click") GUI_CharMouse(column, row, 0x2015);
    else return false;
    return true;
}
