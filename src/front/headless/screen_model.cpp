// Decoder of GUI display lists into the screen model.
#include "front/headless/screen_model.h"

#include <cstdio>
#include <map>

#include "core/driver.h"
#include "front/headless/answers.h"
#include "front/headless/menu_model.h"
#include "win/display/protocol.h"

namespace {

// Applies display lists to a static model of the frame and its windows, which callers read through
// const accessors or as text. GUI_ModelApplyOpcodes takes one opcode after another and hands it to
// Opcode, which decodes the operands from the same reader and stores them; menu, toolbar, box and
// editor requests are passed on to other modules. Nothing is rolled back when a list proves
// malformed, so the opcodes applied before it keep their effect. Windows are kept by slot, and the
// `open` flag decides whether GUI_ModelWindow and GUI_ModelText show them.
struct Model {
    std::map<int, ScreenModelWindow> windows;
    ScreenModelFrame frame;
};
Model g_model;
int g_version = DL_NEWEST_VERSION;   // the display version the lists are written for: the driver's

// Creates the entry on first use, so an opcode may address a slot before CreateChild has opened
// it. The reference survives the adding of other slots, as std::map does not move its elements.
ScreenModelWindow& Window(int slot) {
    ScreenModelWindow& w = g_model.windows[slot];
    w.slot = slot;
    return w;
}

void Put(std::vector<std::vector<std::uint32_t>>* rows, int column, int line, std::uint32_t cell) {
    if (!rows || column > 255 || line > 255) return;
    if (static_cast<int>(rows->size()) <= line) rows->resize(static_cast<std::size_t>(line) + 1);
    std::vector<std::uint32_t>& row = (*rows)[static_cast<std::size_t>(line)];
    if (static_cast<int>(row.size()) <= column) row.resize(static_cast<std::size_t>(column) + 1, 32);
    row[static_cast<std::size_t>(column)] = cell;
}

// A paint list up to and including its end code, drawn into rows.
void Paint(DlReader& r, std::vector<std::vector<std::uint32_t>>* rows) {
    DL_ReadPaint(r, [rows](int column, int line, std::uint32_t attribute, int ch) {
        // The attribute sits above the low eight bits: attribute 7 with character 65 is stored as
        // 0x741.
        Put(rows, column, line, (attribute << 8) | static_cast<std::uint32_t>(ch));
    });
}

constexpr std::uint32_t kGraphicAttribute = 0xF0, kPaletteAttribute = 0xFF;
constexpr std::uint32_t kGraphicCellShown = 0x1A;

// A window's contents: graphic cells of graphic windows keep their pixels; the line cells of a
// timing window show as their character, or as a graphic cell when they carry none.
void PaintWindow(DlReader& r, ScreenModelWindow& w) {
    DlGraphicCell last;
    std::uint32_t lastShown = kGraphicCellShown;
    // A header of zero or more brings the cell's own data; a negative one brings none, and the
    // cell repeats the last data read. These locals start anew with each paint list, so nothing is
    // repeated across lists.
    const auto graphic = [&](int column, int line, std::uint32_t attribute, int header) {
        const std::uint32_t code = attribute & 0xFF;
        const bool lineCells = (w.creationFlags & DL_CHILD_LINE_GRAPHIC) != 0;
        // Only the low byte of the attribute counts: 0xF3 and 0x1F3 qualify, 0x6F does not. The
        // window must also have been created with one of the two graphic flags.
        if (code < kGraphicAttribute || !(lineCells || (w.creationFlags & DL_CHILD_GRAPHIC))) return false;
        if (header >= 0 && lineCells) {
            DlLineCell cell;
            DL_ReadLineCell(r, header, cell);
            lastShown = (cell.sent & (1 << DL_LINE_CELL_CHARACTER)) ? cell.planes[DL_LINE_CELL_CHARACTER] : kGraphicCellShown;
        } else if (header >= 0) {
            // Starting from a fresh cell keeps the previous cell's pixels out of whatever this
            // read leaves untouched.
            last = DlGraphicCell{};
            DL_ReadGraphicCell(r, header, code == kPaletteAttribute, last);
        }
        // The key is line first, then column, and Pixel must look it up in the same order.
        if (!lineCells) w.graphic[{line, column}] = last;
        Put(&w.rows, column, line, (attribute << 8) | (lineCells ? lastShown : kGraphicCellShown));
        return true;
    };
    DL_ReadPaint(
        r, [&w](int column, int line, std::uint32_t attribute, int ch) {
            Put(&w.rows, column, line, (attribute << 8) | static_cast<std::uint32_t>(ch));
        },
        graphic);
}

// The whole record is decoded before the model is touched, so a malformed one changes no window.
// Controls and menu start empty, while the rows, graphic cells and palette of a slot that was not
// closed first stay as they are.
void CreateChild(DlReader& r) {
    DlChildWindow c;
    DL_ReadChildWindow(r, c);
    if (r.bad) return;
    ScreenModelWindow& w = Window(c.slot);
    w.open = true;
    w.showState = c.showState;
    w.kindNumber = c.icon;
    w.creationFlags = static_cast<std::uint32_t>(c.Field16(DL_CHILD_FLAGS));
    w.contentWidth = c.Field(DL_CHILD_CONTENT_WIDTH);
    w.contentHeight = c.Field(DL_CHILD_CONTENT_HEIGHT);
    w.width = c.Field(DL_CHILD_WIDTH);
    w.height = c.Field(DL_CHILD_HEIGHT);
    w.fixedColumns = c.Field(DL_CHILD_FIXED);
    w.headerLines = c.Field(DL_CHILD_HEADER);
    // The value -1 marks a window without a header form, as distinct from a form of zero lines.
    w.headerFormLines = (w.creationFlags & DL_CHILD_HEADER_FORM) ? c.headerFormLines : -1;
    w.title = c.title;
    w.controls.clear();
    w.menu.clear();
}

// A control stream continued in the next list adds to the controls the first part defined.
struct ControlStreams {
    // By slot, whether its last control list announced a continuation. An unknown slot reads as
    // false, so its first list starts a new set.
    std::map<int, bool> continued;
};
ControlStreams g_streams;

void FormControls(DlReader& r) {
    const int slot = r.U8();
    std::vector<DlControlItem> items;
    bool continued = false;
    DL_ReadControlItems(r, items, &continued);
    if (r.bad) return;
    ScreenModelWindow& w = Window(slot);
    // The flag left by the previous list is tested before this list's own flag replaces it. Three
    // controls marked as continued and then two more make five; the list after that starts over.
    if (!g_streams.continued[slot]) w.controls.clear();
    g_streams.continued[slot] = continued;
    for (const DlControlItem& item : items) {
        ScreenModelControl c;
        c.kind = item.kind;
        c.left = item.left;
        c.top = item.top;
        c.text = item.text;
        w.controls.push_back(std::move(c));
    }
}

void FormUpdate(DlReader& r) {
    const int slot = r.U8();
    std::vector<DlStateItem> items;
    DL_ReadStateItems(r, items, nullptr);
    if (r.bad) return;
    ScreenModelWindow& w = Window(slot);
    for (const DlStateItem& item : items) {
        // An item names its control by position in the order FormControls stored them, counted on
        // through continued parts. An index outside that range is passed over without failing the
        // list.
        if (item.index < 0 || item.index >= static_cast<int>(w.controls.size())) continue;
        ScreenModelControl& c = w.controls[static_cast<std::size_t>(item.index)];
        if (item.state == DL_STATE_LIST) continue;   // the entries of a list, not its value
        c.state = item.state;
        if (DL_StateItemHasText(item.kind)) {
            c.value = item.text;
            c.hasValue = true;
        }
    }
}

// One control as the text shows it; "" for the ones that show nothing (groups, blanks).
std::string ControlText(const ScreenModelControl& c) {
    // A text brought by an update replaces the defined one even when it is empty, which is why
    // hasValue is tested and not the text. Kinds 1, 2, 3 and 13 keep showing their defined text.
    const std::string label = c.hasValue && c.kind != 6 ? c.value : c.text;
    switch (c.kind) {
        case 1: return std::string(c.state & 1 ? "[x] " : "[ ] ") + c.text;
        case 2: return std::string(c.state & 1 ? "(*) " : "( ) ") + c.text;
        case 3: case 13: return "[" + c.text + "]";
        case 4: return "";
        // A label's leading tab keeps its blanks; it is not shown.
        case 5: return !label.empty() && label[0] == '\t' ? label.substr(1) : label;
        case 7: case 12: case 22: return label;
        default: return "<" + c.value + ">";
    }
}

// The form's lines, of a header form or of a window made of controls alone: the controls of
// each line from left to right.
void AppendForm(std::string& out, const ScreenModelWindow& w) {
    if (w.controls.empty()) return;
    // The nested maps do the sorting, by line and then by left edge, whatever order the controls
    // were defined in.
    std::map<int, std::map<int, std::string>> lines;
    for (const ScreenModelControl& c : w.controls) {
        std::string text = ControlText(c);
        // Skipped before the map is touched, so a line holding nothing but such controls gives no
        // "form:" line.
        if (text.empty()) continue;
        std::string& at = lines[c.top / 4][c.left];
        if (!at.empty()) at += ' ';
        at += text;
    }
    for (const auto& [line, texts] : lines) {
        out += "form:";
        for (const auto& [left, text] : texts) {
            out += ' ';
            out += text;
        }
        out += '\n';
    }
}

std::vector<std::string> Texts(const std::vector<DlEntry>& entries) {
    std::vector<std::string> texts;
    for (const DlEntry& e : entries) texts.push_back(e.text);
    return texts;
}

// One opcode behind its byte; the ones the model does not show are read to their end and dropped.
bool Opcode(DlReader& r, int op) {
    ScreenModelFrame& f = g_model.frame;
    switch (op) {
        case DL_INPUT_MODE: f.inputMode = r.U8(); break;
        case DL_FRAME_SIZE: {
            DlFrameSize v;
            DL_ReadFrameSize(r, v);
            // Each dimension has its own keep value, so one can change without the other.
            if (v.columns != DL_FRAME_KEEP) f.columns = v.columns;
            if (v.lines != DL_FRAME_KEEP) f.lines = v.lines;
            break;
        }
        case DL_HINT: {
            DlByteText v;
            DL_ReadByteText(r, v);
            f.hint = v.text;
            break;
        }
        case DL_STATUS: {
            DlStatusField v;
            DL_ReadStatusField(r, v);
            // Other parts are decoded and dropped; reading them is still needed to bring the
            // reader to the next opcode.
            if (v.part == 0) f.status = v.text;
            break;
        }
        case DL_CREATE_CHILD: CreateChild(r); break;
        case DL_CONTENTS: {
            // The slot byte is read while the argument is evaluated, so the paint list is next in
            // the reader when PaintWindow starts.
            PaintWindow(r, Window(r.U8()));
            break;
        }
        case DL_FIXED_PARTS: {
            DlFixedParts v;
            DL_ReadFixedParts(r, v);
            ScreenModelWindow& w = Window(v.slot);
            // A negative count means the list leaves that part as it was.
            if (v.fixedColumns >= 0) w.fixedColumns = v.fixedColumns;
            if (v.headerLines >= 0) w.headerLines = v.headerLines;
            break;
        }
        // Drops all that is held for the slot; closing an unknown slot does nothing.
        case DL_CLOSE_CHILD: g_model.windows.erase(r.U8()); break;
        case DL_PALETTE: {
            ScreenModelWindow& w = Window(r.U8());
            // Three bytes for each entry. The size set here also fixes how many bytes the loop
            // takes from the list.
            w.palette.resize(3 * DL_PALETTE_ENTRIES);
            for (std::uint8_t& b : w.palette) b = static_cast<std::uint8_t>(r.U8());
            break;
        }
        case DL_FORM_CONTROLS: FormControls(r); break;
        case DL_FORM_UPDATE: FormUpdate(r); break;
        case DL_COMMAND_LINE: {
            DlCommandLine v;
            DL_ReadCommandLine(r, v);
            // The flags say which parts the request carries; the others keep their earlier values.
            if (v.flags & DL_COMMAND_PROMPT) f.commandPrompt = v.prompt;
            if (v.flags & DL_COMMAND_TEXT) f.commandText = v.text;
            if (v.flags & DL_COMMAND_CARET) f.caretColumn = v.caret;
            break;
        }
        case DL_MESSAGE_LINE: {
            // The byte ahead of the paint list is passed over, since the model keeps nothing of
            // it.
            r.U8();
            std::vector<std::vector<std::uint32_t>> rows;
            Paint(r, &rows);
            // Just the first row is kept, and a list that paints nothing empties the message line.
            f.messageLine = rows.empty() ? std::vector<std::uint32_t>{} : rows[0];
            break;
        }
        case DL_LOCAL_MENU: {
            ScreenModelWindow& w = Window(r.U8());
            std::vector<DlEntry> entries;
            DL_ReadEntries(r, entries);
            w.menu = Texts(entries);
            break;
        }
        case DL_TITLE_STATE: {
            DlTitleState v;
            DL_ReadTitleState(r, v);
            ScreenModelWindow& w = Window(v.slot);
            w.titleState = v.bits;
            if (v.bits & DL_TITLE_TEXT) w.title = v.text;
            break;
        }
        case DL_MAIN_SOFTKEYS: {
            std::vector<DlEntry> keys;
            DL_ReadSoftkeys(r, keys);
            f.softkeys = Texts(keys);
            break;
        }
        case DL_CLIPBOARD_COPY: f.clipboard = r.Text(); break;
        case DL_WINDOW_STATE: {
            DlWindowState v;
            DL_ReadWindowState(r, v);
            ScreenModelWindow& w = Window(v.slot);
            w.windowState = v.state;
            // The size operands are taken for a resize alone; other states leave the window's size
            // as it was.
            if (v.state == DL_STATE_RESIZE) {
                w.width = v.columns;
                w.height = v.lines;
            }
            break;
        }
        case DL_CAPTION: f.caption = r.Text(); break;
        case DL_CLIPBOARD_DATA: {
            DlByteText v;
            DL_ReadByteText(r, v);
            f.clipboard = v.text;
            break;
        }
        // The menu and toolbar readers consume the rest of the list, so no further opcode follows
        // them in it.
        case DL_MENU: return GUI_ModelReadMenu(r);
        case DL_TOOLBAR: return GUI_ModelReadToolbar(r);
        case DL_TOOLBAR_SHOWN: GUI_ModelReadBarState(r); break;
        case DL_FILE_DIALOG: {
            // A file dialog or a message box: the kind, then for a box its message and its title.
            const int kind = r.U8();
            const std::string text = r.Text();
            r.Skip(r.Left());
            // Noted only after a complete read, so a truncated request is never recorded as a box.
            if (!r.bad) GUI_NoteBoxRequest(kind, text);
            break;
        }
        case DL_EDITOR: {
            DlEditor v;
            DL_ReadEditor(r, v);
            if (!r.bad) GUI_NoteEditorRequest(v);
            break;
        }
        // An opcode's operands must be passed over exactly for the next byte to be an opcode
        // again; where that fails, the list ends as malformed.
        default: return DL_SkipOperands(r, op);
    }
    // Most cases store first and rely on this single test, so a false result can go with values
    // already changed by the failing opcode.
    return !r.bad;
}

}  // namespace

// Positions outside the painted rows read as a blank without attribute, so callers may walk the
// full window size although rows are only as long as what was painted.
std::uint32_t ScreenModelWindow::Cell(int column, int line) const {
    if (line < 0 || column < 0 || line >= static_cast<int>(rows.size())) return 32;
    const std::vector<std::uint32_t>& row = rows[static_cast<std::size_t>(line)];
    return column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : 32;
}

int ScreenModelWindow::Pixel(int x, int y) const {
    const auto it = graphic.find({y / 16, x / 8});
    // The signs need their own test, because division rounds toward zero: x = -3 would give column
    // 0 and could find a cell.
    if (x < 0 || y < 0 || it == graphic.end()) return -1;
    int index = 0;
    // Each plane gives one bit of the colour index: the pixel set in planes 0 and 2 alone gives 5.
    for (int plane = 0; plane < 8; ++plane)
        if (it->second.rows[plane][y % 16] & (0x80 >> (x % 8))) index |= 1 << plane;
    return index;
}

// Clears the frame, the windows, the continuation flags and the menus, but not the display
// version, which GUI_ModelSetDisplayVersion sets.
void GUI_ModelReset() {
    g_model = Model{};
    g_streams = ControlStreams{};
    GUI_ResetMenuModel();
}

// Takes effect with the next list, as the version is handed to the reader when a list is begun.
void GUI_ModelSetDisplayVersion(int version) { g_version = version; }

// The display stops at an ending opcode; the model reads on, so that an ending opcode whose
// operands are longer or shorter than the layout says shows as a malformed list instead of being
// hidden by the ignored rest. A list ends at its DL_END or DL_CONTINUED.
bool GUI_ModelApplyOpcodes(const std::uint8_t* ops, std::size_t n) {
    DlReader r(ops, n, g_version);
    ++g_model.frame.lists;
    while (r.More()) {
        const int op = r.U8();
        if (op == DL_END || op == DL_CONTINUED) {
            if (op == DL_END) ++g_model.frame.finalLists;
            // True only if the ending opcode was the last byte. Running out of bytes without one
            // also succeeds, further down, as long as the reader met no error.
            return r.at == r.n;
        }
        if (!Opcode(r, op)) return false;
    }
    return !r.bad;
}

bool GUI_ModelApplyList(const std::uint8_t* list, std::size_t size) {
    if (size < 4) return false;
    // The length word has its low byte first and counts the slot and request bytes but not itself.
    // A length of 5 needs a size of at least 7 and leaves 3 bytes of opcodes from offset 4.
    const std::size_t length = static_cast<std::size_t>(list[0] | (list[1] << 8));
    // The lower bound comes first because the lengths are unsigned: without it, length - 2 would
    // wrap round to a huge count.
    if (length < 2 || length + 2 > size || list[2] != HOST_SLOT_HOST || list[3] != DL_REQUEST_GUI) return false;
    return GUI_ModelApplyOpcodes(list + 4, length - 2);
}

// Null for a slot that is unknown or not open. The pointer holds until the slot is closed or the
// model is reset, so it should not be kept across lists.
const ScreenModelWindow* GUI_ModelWindow(int slot) {
    const auto it = g_model.windows.find(slot);
    return it == g_model.windows.end() || !it->second.open ? nullptr : &it->second;
}

const ScreenModelFrame& GUI_ModelFrame() { return g_model.frame; }

namespace {
// The cells hold the display's 8-bit codes, which the windows draw as Latin-1: the text file gets
// the upper half as UTF-8, and 127 and the C1 control codes as "." like the codes below 32, so
// that it is valid UTF-8 text whatever bytes the windows show.
constexpr unsigned char kFirstLatin1Printable = 0xA0;
std::string Utf8Text(const std::string& codes) {
    std::string text;
    text.reserve(codes.size());
    for (const char ch : codes) {
        // Plain char may be signed, and codes from 0x80 up would then compare as negative.
        const auto c = static_cast<unsigned char>(ch);
        // Codes below 32 pass here because the line ends of the assembled text must survive;
        // GUI_ModelText has already turned those in window rows and the message line into dots.
        if (c < 0x7F) {
            text += ch;
        } else if (c < kFirstLatin1Printable) {
            text += '.';
        } else {
            // Two bytes suffice for codes up to 0xFF, and the shift binds tighter than the OR:
            // 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
}  // namespace

std::string GUI_ModelText() {
    std::string out;
    const ScreenModelFrame& f = g_model.frame;
    auto trimmed = [](std::string t) {
        // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    auto field = [&out](const char* label, const std::string& text) {   // "label: text", when any
        if (text.empty()) return;
        out += label;
        out += ": ";
        out += text;
        out += '\n';
    };
    field("status", trimmed(f.status));
    std::string message;
    for (std::uint32_t cell : f.messageLine) message += static_cast<char>((cell & 0xFF) < 32 ? '.' : cell & 0xFF);
    field("message", trimmed(message));
    std::string keys;
    for (const std::string& k : f.softkeys) {
        keys += '[';
        keys += trimmed(k);
        keys += ']';
    }
    field("softkeys", keys);
    for (const auto& [slot, w] : g_model.windows) {
        if (!w.open) continue;
        char head[64];
        std::snprintf(head, sizeof head, "window %d %dx%d: ", slot, w.width, w.height);
        out += head;
        out += w.title;
        out += '\n';
        AppendForm(out, w);
        // The window's size sets the extent, not the painted rows: each open window gives exactly
        // `height` lines, with unpainted ones left empty.
        for (int line = 0; line < w.height; ++line) {
            std::string row;
            for (int c = 0; c < w.width; ++c) {
                // The mask drops the attribute. A graphic cell shown as 0x1A is below 32 and so
                // comes out as a dot.
                const char ch = static_cast<char>(w.Cell(c, line) & 0xFF);
                row += static_cast<unsigned char>(ch) < 32 ? '.' : ch;
            }
            while (!row.empty() && row.back() == ' ') row.pop_back();
            out += row;
            out += '\n';
        }
    }
    // Converted last, so that the trimming and the column loops above work on one byte per cell.
    return Utf8Text(out);
}

// The text goes to a neighbouring ".tmp" file that is renamed once complete, so a failed write
// leaves an existing file at `path` untouched.
bool GUI_ModelWriteText(const char* path) {
    const std::string temp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const std::string text = GUI_ModelText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the condition so that it runs even after a short write. Its own
    // result counts too, since buffered data may be written only then.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path) == 0;
}
