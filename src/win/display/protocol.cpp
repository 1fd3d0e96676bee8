// The display-list protocol's opcode table and operand readers.
#include "win/display/protocol.h"

#include <utility>

namespace {

struct OpcodeInfo {
    DlKind kind = DlKind::Unknown;
    const char* name = "unknown";
};

// Indexed by the opcode byte and built at compile time; an opcode without a set() line keeps the
// Unknown default. It holds GUI-mode opcodes, because character mode gives some of the same
// numbers another meaning: 17 is the frame size here and the screen size there.
struct OpcodeTable {
    OpcodeInfo info[256];
    constexpr OpcodeTable() {
        auto set = [this](int op, DlKind kind, const char* name) { info[op] = {kind, name}; };
        const DlKind C = DlKind::Continues, E = DlKind::Ends;
        set(DL_INIT, E, "init");
        set(DL_SHUTDOWN, E, "shut down");
        set(DL_CONFIG_LINE, E, "configuration line");
        set(DL_QUERY, E, "query");
        set(DL_PAINT, C, "paint");
        set(DL_INPUT_MODE, C, "input mode");
        set(DL_END, E, "end");
        set(DL_CONTINUED, E, "end, continued");
        set(DL_FRAME_SIZE, C, "frame size");
        set(DL_SET_LENGTH, C, "list length");
        set(DL_HINT, C, "hint");
        set(DL_MENU, E, "menu");
        set(DL_STATUS, C, "status line");
        set(DL_FILE_DIALOG, E, "file dialog");
        set(DL_CREATE_CHILD, E, "create child window");
        set(DL_CONTENTS, C, "window contents");
        set(DL_MAIN_SOFTKEYS, C, "main softkeys");
        set(DL_SCROLL_BAR, C, "scroll bar");
        set(DL_FIXED_PARTS, C, "fixed parts");
        set(DL_CLOSE_CHILD, E, "close child window");
        set(DL_COMMAND_LINE, E, "command line");
        set(DL_MESSAGE_LINE, C, "message line");
        set(DL_HANDSHAKE, E, "handshake");
        set(DL_LOCAL_MENU, C, "local menu");
        set(DL_EDITOR, E, "editor");
        set(DL_EDIT_FIELD, E, "edit field");
        set(DL_FOCUS, E, "focus");
        set(DL_QUERY_PLACEMENTS, E, "query placements");
        set(DL_TITLE_STATE, C, "title state");
        set(DL_WINDOW_SOFTKEYS, C, "window softkeys");
        set(DL_CLIPBOARD_COPY, E, "clipboard copy");
        set(DL_WINDOW_STATE, E, "window state");
        set(DL_PAGE_LIST, E, "page list");
        set(DL_FORM_CONTROLS, C, "form controls");
        set(DL_FORM_UPDATE, C, "form control update");
        set(DL_DRAG_TEXT, E, "drag text");
        set(DL_TOOLBAR, E, "toolbar");
        set(DL_TOOLBAR_SHOWN, E, "toolbar shown");
        set(DL_PASTE, E, "clipboard paste");
        set(DL_WIN_HELP, E, "help viewer");
        set(DL_CAPTION, C, "caption");
        set(DL_CURSOR, E, "cursor");
        set(DL_OWNER, E, "owner window");
        set(DL_CLIPBOARD_DATA, E, "clipboard data");
        set(DL_FLASH, C, "flash");
        set(DL_PROGRESS, C, "progress");
        set(DL_COLUMN_STOPS, C, "column stops");
        set(DL_PDF_HELP, E, "manual viewer");
        set(DL_TAB_SIZE, E, "tab size");
        set(DL_ACCEPTED, E, "accepted");
        set(DL_FILE_HISTORY, C, "file history");
        set(DL_PALETTE, C, "palette");
        set(DL_TOOLTIP, C, "tooltip");
        set(DL_CHARSET, E, "character set");
        set(DL_STATUS_TEXT, E, "status text");
    }
};
constexpr OpcodeTable kTable;

// A text whose bytes are kept, terminating zero excluded.
void SkipText(DlReader& r) {
    // A read past the end also yields 0, so a text without its terminator stops the loop too, with
    // r.bad set.
    while (r.U8() != 0 && !r.bad) {}
}

}  // namespace

// A text cut off by the end of the list returns the bytes gathered so far and sets bad, so a
// caller must look at bad before using the result.
std::string DlReader::Text() {
    std::string s;
    while (true) {
        if (at >= n) {
            bad = true;
            return s;
        }
        const char c = static_cast<char>(p[at++]);
        if (!c) return s;
        s += c;
    }
}

DlKind DL_OpcodeKind(int op) { return op >= 0 && op < 256 ? kTable.info[op].kind : DlKind::Unknown; }
const char* DL_OpcodeName(int op) { return op >= 0 && op < 256 ? kTable.info[op].name : "unknown"; }

void DL_ReadByteText(DlReader& r, DlByteText& out) {
    out.value = r.U8();
    out.text = r.Text();
}

void DL_ReadFrameSize(DlReader& r, DlFrameSize& out) { DL_ReadFrameSize(r, out, r.n); }

void DL_ReadFrameSize(DlReader& r, DlFrameSize& out, std::size_t listLength) {
    out.columns = r.U8();
    out.lines = r.U8();
    // Nothing in the operands tells the two forms apart, so the length of the whole list decides.
    // A list of 4 bytes, {17, columns, lines, 13}, is short and leaves x, y and state at their
    // keep values; the long form alone with its DL_END makes 9.
    out.placed = listLength > DL_FRAME_SHORT_LIST;
    if (!out.placed) return;
    out.x = r.U16();
    out.y = r.U16();
    out.state = r.U8();
}

void DL_ReadStatusField(DlReader& r, DlStatusField& out) {
    out.part = r.U8();
    out.value = r.U8();
    if (out.part != DL_STATUS_LAYOUT) {
        out.text = r.Text();
        return;
    }
    // DL_STATUS_LAYOUT, the widths, 0.
    const std::string table = r.Text();
    // The text still starts with the layout byte, which is dropped here: operands 255, 0, 255, 10,
    // 20, 0 give the widths 10 and 20. The empty test keeps the start from passing the end when
    // the text has no bytes.
    out.widths.assign(table.begin() + (table.empty() ? 0 : 1), table.end());
}

void DL_ReadChildWindow(DlReader& r, DlChildWindow& out) {
    out.slot = r.U8();
    out.showState = r.U8();
    out.icon = r.U8();
    if (out.icon == DL_ICON_TEXT) out.iconText = r.Text();
    for (std::uint8_t& b : out.block) b = static_cast<std::uint8_t>(r.U8());
    // The block must be read before this test, since its first two bytes are the creation flags.
    // With flag 0x8 set, version 48 has the extra byte and version 47 does not; a wrong version in
    // the reader would shift the title and all that follows by one byte.
    if (DL_ChildHasHeaderFormLines(static_cast<std::uint32_t>(out.Field16(DL_CHILD_FLAGS)), r.version)) {
        out.headerFormLines = r.U8();
    }
    out.title = r.Text();
    out.entries = r.U8();
}

void DL_ReadScrollBar(DlReader& r, DlScrollBar& out) {
    out.slot = r.U8();
    out.code = r.U8();
    // Clearing the low two bits matches 0x20 to 0x23, the four zoom steps. A byte of 0x22 gives
    // zoom 2, and the real code is the byte after it. Without a zoom byte, zoom stays -1 and the
    // first byte is already the code.
    if ((out.code & ~(DL_SCROLL_ZOOM_STEPS - 1)) == DL_SCROLL_ZOOM) {
        out.zoom = out.code - DL_SCROLL_ZOOM;
        out.code = r.U8();
    }
    if (!out.HasValues()) return;
    out.range = r.U16();
    out.position = r.U16();
    out.visible = r.U16();
}

void DL_ReadFixedParts(DlReader& r, DlFixedParts& out) {
    out.slot = r.U8();
    out.flags = r.U8();
    // Optional operands come in the order of these tests, and one whose flag is clear takes no
    // byte and keeps its -1.
    if (out.flags & DL_FIXED_COLUMNS) out.fixedColumns = r.U8();
    if (out.flags & DL_FIXED_HEADER_LINES) out.headerLines = r.U8();
}

void DL_ReadCommandLine(DlReader& r, DlCommandLine& out) {
    out.flags = r.U8();
    if (out.flags & DL_COMMAND_PROMPT) out.prompt = r.Text();
    if (out.flags & DL_COMMAND_TEXT) out.text = r.Text();
    if (out.flags & DL_COMMAND_CARET) out.caret = r.U8();
}

void DL_ReadEntries(DlReader& r, std::vector<DlEntry>& out) {
    // At the end of the list the kind reads as 0 and closes the loop like a real end byte, with
    // r.bad set. An entry cut off further in is still appended, so the last one counts only while
    // the reader is not bad.
    while (!r.bad) {
        const int kind = r.U8();
        if (kind == DL_ENTRIES_END) break;
        r.Skip(DL_MENU_ENTRY_PAD);
        out.push_back({kind, r.Text()});
    }
}

void DL_ReadSoftkeys(DlReader& r, std::vector<DlEntry>& out) {
    while (!r.bad) {
        const int flags = r.U8();
        // Zero closes the list, so a softkey or page entry needs a non-zero first byte.
        if (flags == DL_ENTRIES_END) break;
        out.push_back({flags, r.Text()});
    }
}

void DL_ReadPages(DlReader& r, std::vector<DlEntry>& out) { DL_ReadSoftkeys(r, out); }

void DL_ReadEditor(DlReader& r, DlEditor& out) {
    out.slot = r.U8();
    out.sub = r.U8();
    switch (out.sub) {
        case DL_EDITOR_FIRST:
        // Code 3 is a first chunk that is also the last, so a text that fits one chunk still
        // carries its totals. Code 2 below is likewise a closing chunk without them.
        case DL_EDITOR_FIRST + DL_EDITOR_LAST:
            out.total = r.U32();
            out.lines = r.U32();
            out.data = r.Text();
            break;
        case DL_EDITOR_CHUNK:
        case DL_EDITOR_CHUNK + DL_EDITOR_LAST:
        case DL_EDITOR_REPLACE_LINE:
        case DL_EDITOR_MODE:
        case DL_EDITOR_MODE2:
            out.data = r.Text();
            break;
        case DL_EDITOR_GOTO:
        case DL_EDITOR_SELECT:
            out.line = r.U16();
            out.column = r.U16();
            break;
        case DL_EDITOR_REQUEST:
            break;
        default:
            // The length of an unknown sub-code's data cannot be told, so reading on would take
            // data for opcodes.
            r.bad = true;
            break;
    }
}

void DL_ReadEditField(DlReader& r, DlEditField& out) {
    out.slot = r.U8();
    out.show = r.U8();
    // Zero alone is the short form; any other value is read as the show form with all its
    // operands.
    if (out.show == DL_EDIT_HIDE) return;
    out.column = r.U8();
    out.line = r.U8();
    out.width = r.U8();
    out.text = r.Text();
}

void DL_ReadTitleState(DlReader& r, DlTitleState& out) {
    out.slot = r.U8();
    out.bits = r.U8();
    if (out.bits & DL_TITLE_TEXT) out.text = r.Text();
}

void DL_ReadWindowState(DlReader& r, DlWindowState& out) {
    out.slot = r.U8();
    out.state = r.U8();
    if (out.state != DL_STATE_RESIZE) return;
    out.columns = r.U8();
    out.lines = r.U8();
}

void DL_ReadProgress(DlReader& r, DlProgress& out) {
    out.value = r.U8();
    // The value 254 puts two more bytes before the text. The text follows in every form, also when
    // the value clears the progress.
    if (out.value == DL_PROGRESS_MOVING) {
        out.mark = r.U8();
        out.position = r.U8();
    }
    out.text = r.Text();
}

void DL_ReadTooltip(DlReader& r, DlTooltip& out) {
    out.slot = r.U8();
    out.kind = r.U8();
    out.left = r.U8();
    out.top = r.U8();
    out.right = r.U8();
    out.bottom = r.U8();
    out.text = r.Text();
}

void DL_ReadStops(DlReader& r, std::vector<int>& out) {
    while (!r.bad) {
        const int stop = r.U8();
        // The end byte is 255 here, which leaves 0 usable as a column. A read past the end yields
        // 0, so a list without its end byte gains one extra stop of 0 before r.bad ends the loop.
        if (stop == DL_STOPS_END) break;
        out.push_back(stop);
    }
}

void DL_ReadTexts(DlReader& r, std::vector<std::string>& out) {
    while (!r.bad) {
        std::string t = r.Text();
        if (t.empty()) break;
        out.push_back(std::move(t));
    }
}

namespace {

// Items up to the stream's end byte, each read by `item` once its kind byte is known.
template <class Item, class ReadItem>
void ReadControlStream(DlReader& r, std::vector<Item>& out, bool* continued, ReadItem item) {
    while (!r.bad) {
        const int kind = r.U8();
        if (kind == DL_CONTROLS_END || kind == DL_CONTROLS_CONTINUED) {
            // Set only when an end byte is read, or when the list runs out just where a kind is
            // due, which reads as 0 and gives false. A stream cut inside an item leaves the
            // caller's value as it was, so r.bad must be checked first.
            if (continued) *continued = kind == DL_CONTROLS_CONTINUED;
            return;
        }
        Item i;
        i.kind = kind;
        item(i);
        out.push_back(std::move(i));
    }
}

}  // namespace

void DL_ReadControlItems(DlReader& r, std::vector<DlControlItem>& out, bool* continued) {
    ReadControlStream(r, out, continued, [&r](DlControlItem& item) {
        // Right and bottom come before left and top here, unlike in a tooltip, whose corners start
        // with left and top.
        item.right = r.U8();
        item.bottom = r.U8();
        item.left = r.U8();
        item.top = r.U8();
        item.text = r.Text();
    });
}

void DL_ReadStateItems(DlReader& r, std::vector<DlStateItem>& out, bool* continued) {
    ReadControlStream(r, out, continued, [&r](DlStateItem& item) {
        item.index = r.U16();
        item.state = r.U8();
        // A kind that is neither the bar nor listed in DL_StateItemHasText ends after its state
        // byte. A new kind with data must be added to one of them, or its data would be read as
        // the next item.
        if (item.kind == DL_STATE_BAR) {
            for (std::uint8_t& b : item.bar) b = static_cast<std::uint8_t>(r.U8());
        } else if (DL_StateItemHasText(item.kind)) {
            item.text = r.Text();
        }
    });
}

void DL_ReadGraphicCell(DlReader& r, int header, bool palette, DlGraphicCell& c) {
    // A palette header is a mask of eight planes. Otherwise the low four bits select planes and
    // the high four are options: 0x83 means planes 0 and 1, with a character byte after them.
    const int mask = palette ? header : header & 15, options = palette ? 0 : header & 0xF0;
    for (int plane = 0; plane < 8 && !r.bad; ++plane) {
        if (!(mask & (1 << plane))) continue;
        // Both start anew for each plane, so a repeat before any group writes zero rows from row
        // 0.
        int row = 0, last = 0;
        for (int b = r.U8(); b != DL_PLANE_END && !r.bad; b = r.U8()) {
            // 0xF1 still counts as a group: one row at row 15. Repeats therefore start at 0xF2,
            // which stands for two rows.
            if (b < DL_PLANE_END + 2) {
                // A group: its first row and its row count (0: 16), then a byte per row.
                row = b >> 4;
                // For example 0x32 reads bytes for rows 3 and 4, and a following 0xF4 copies row 4
                // into rows 5 to 8. 0x00 reads all 16 rows.
                const int count = (b & 15) ? b & 15 : 16;
                for (int k = 0; k < count && !r.bad; ++k, ++row) {
                    last = r.U8();
                    // A byte for a row past 15 is still taken from the list but not stored, which
                    // keeps the reader in step without writing outside the cell.
                    if (row < 16) c.rows[plane][row] = static_cast<std::uint8_t>(last);
                }
            } else {
                // The last row again, b - 0xF0 times.
                for (int k = 0; k < b - DL_PLANE_END; ++k, ++row)
                    if (row < 16) c.rows[plane][row] = static_cast<std::uint8_t>(last);
            }
        }
    }
    // The option bytes follow in the order 0x80, 0x10, 0x20, not in bit order, so these lines must
    // stay as they are.
    if (options & 0x80) c.character = r.U8();
    if (options & 0x10) c.markPoint = r.U8();
    if (options & 0x20) c.markColumns = r.U8();
    if (palette || (options & 0x40)) return;
    c.groups = r.U8();
    for (int k = 0; k < 5; ++k) {
        // Groups 1, 2 and 4 take one column byte each; groups 8 and 16 add a 16-bit row value.
        // With groups 0x09 the reader takes one byte for k = 0, then a byte and a word for k = 3.
        if (!(c.groups & (1 << k))) continue;
        c.groupColumns[k] = r.U8();
        if (k >= 3) c.groupRows[k - 3] = r.U16();
    }
}

void DL_ReadLineCell(DlReader& r, int header, DlLineCell& c) {
    const auto take = [&](int plane) {
        c.planes[plane] = static_cast<std::uint8_t>(r.U8());
        // Records the plane as sent, so a caller can tell a plane sent as 0 from one that was not
        // sent and kept its value.
        c.sent = static_cast<std::uint16_t>(c.sent | 1u << plane);
    };
    const auto takeSelected = [&](int bits, int from, int to) {
        for (int b = from; b <= to; ++b)
            if (bits & (1 << b)) take(b);
    };
    takeSelected(header, 0, 2);
    // With bit 3 set the header alone selects the planes: 0x89 takes planes 0 and 7, and no second
    // byte follows.
    if (header & 8) return takeSelected(header, 4, 7);
    if (header & 0x20) take(8);
    if (header & 0x40) take(9);
    if (header & 0x80) take(11);
    if (!(header & 0x10)) return;
    // The second byte comes after planes 8, 9 and 11, not right behind the header. Header 0x91
    // with second byte 0x84 reads plane 0, plane 11, the second byte, plane 10 and plane 7.
    const int second = r.U8();
    if (second & 4) take(10);
    takeSelected(second, 4, 7);
}

// Uses the same readers as real decoding wherever the length depends on the content, so a layout
// changed there is followed here. An opcode added to the table needs a case here as well, or it is
// reported as unknown.
bool DL_SkipOperands(DlReader& r, int op) {
    const auto paint = [&r] { DL_ReadPaint(r, [](int, int, std::uint32_t, int) {}); };
    switch (op) {
        case DL_INIT: case DL_QUERY: case DL_END: case DL_CONTINUED: case DL_HANDSHAKE: case DL_FOCUS:
        case DL_QUERY_PLACEMENTS: case DL_CURSOR: case DL_FLASH:
            break;
        case DL_SHUTDOWN: case DL_INPUT_MODE: case DL_CLOSE_CHILD: case DL_PASTE: case DL_TAB_SIZE:
        case DL_ACCEPTED:
            r.Skip(1);
            break;
        case DL_TOOLBAR_SHOWN: case DL_CHARSET:
            r.Skip(2);
            break;
        case DL_SET_LENGTH: case DL_OWNER:
            r.Skip(4);
            break;
        case DL_CONFIG_LINE: case DL_CLIPBOARD_COPY: case DL_CAPTION: case DL_PDF_HELP: case DL_STATUS_TEXT:
            SkipText(r);
            break;
        case DL_HINT: case DL_DRAG_TEXT: case DL_CLIPBOARD_DATA: { DlByteText v; DL_ReadByteText(r, v); break; }
        case DL_MENU: case DL_TOOLBAR:
            // Takes whatever is left, so this cannot fail and nothing can follow in the same list.
            r.Skip(r.Left());
            break;
        case DL_PAINT: paint(); break;
        case DL_CONTENTS: case DL_MESSAGE_LINE:
            r.Skip(1);
            paint();
            break;
        // The form follows from the reader's own count, so r must span the whole list and not just
        // these operands.
        case DL_FRAME_SIZE: { DlFrameSize v; DL_ReadFrameSize(r, v); break; }
        case DL_STATUS: { DlStatusField v; DL_ReadStatusField(r, v); break; }
        case DL_FILE_DIALOG:
            // The colour choice carries its usage index; the other kinds four texts.
            if (r.U8() == DL_DIALOG_COLOUR) {
                r.Skip(1);
                break;
            }
            for (int i = 0; i < 4; ++i) SkipText(r);
            break;
        case DL_CREATE_CHILD: { DlChildWindow v; DL_ReadChildWindow(r, v); break; }
        case DL_MAIN_SOFTKEYS: { std::vector<DlEntry> v; DL_ReadSoftkeys(r, v); break; }
        case DL_WINDOW_SOFTKEYS: { r.Skip(1); std::vector<DlEntry> v; DL_ReadSoftkeys(r, v); break; }
        case DL_SCROLL_BAR: { DlScrollBar v; DL_ReadScrollBar(r, v); break; }
        case DL_FIXED_PARTS: { DlFixedParts v; DL_ReadFixedParts(r, v); break; }
        case DL_COMMAND_LINE: { DlCommandLine v; DL_ReadCommandLine(r, v); break; }
        case DL_LOCAL_MENU: { r.Skip(1); std::vector<DlEntry> v; DL_ReadEntries(r, v); break; }
        case DL_EDITOR: { DlEditor v; DL_ReadEditor(r, v); break; }
        case DL_EDIT_FIELD: { DlEditField v; DL_ReadEditField(r, v); break; }
        case DL_TITLE_STATE: { DlTitleState v; DL_ReadTitleState(r, v); break; }
        case DL_WINDOW_STATE: { DlWindowState v; DL_ReadWindowState(r, v); break; }
        case DL_PAGE_LIST: { std::vector<DlEntry> v; DL_ReadPages(r, v); break; }
        // Null for continued: either end byte closes the stream, and which one it was is dropped.
        case DL_FORM_CONTROLS: { r.Skip(1); std::vector<DlControlItem> v; DL_ReadControlItems(r, v, nullptr); break; }
        case DL_FORM_UPDATE: { r.Skip(1); std::vector<DlStateItem> v; DL_ReadStateItems(r, v, nullptr); break; }
        case DL_WIN_HELP:
            r.Skip(2);
            SkipText(r);
            SkipText(r);
            break;
        case DL_PROGRESS: { DlProgress v; DL_ReadProgress(r, v); break; }
        case DL_COLUMN_STOPS: { r.Skip(1); std::vector<int> v; DL_ReadStops(r, v); break; }
        case DL_FILE_HISTORY: { std::vector<std::string> v; DL_ReadTexts(r, v); break; }
        case DL_PALETTE: r.Skip(1 + 3 * DL_PALETTE_ENTRIES); break;
        case DL_TOOLTIP: { DlTooltip v; DL_ReadTooltip(r, v); break; }
        default:
            // Returns without reading anything or setting r.bad, so a caller can tell an unknown
            // opcode from operands that ran past the end.
            return false;
    }
    // The bad mark is not cleared between opcodes, so a reader that was already bad gives false
    // here even if this opcode has no operands.
    return !r.bad;
}
