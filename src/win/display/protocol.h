// The display-list protocol: every opcode the window system sends to the display, the operand
// layout of each, and the readers that take a list apart again. The writer (win/display), the
// headless front end's screen model and any later front end use these names and readers only, so
// that one table decides how many bytes each opcode owns.
//
// A list is {u16 length, head, opcodes}; the length counts the bytes behind it. The display sees
// the opcodes behind the head, its count N first. Multi-byte operands are little-endian and
// unaligned; a text is a zero-terminated byte string.
//
// An opcode either continues (the next opcode follows its operands) or ends the list; a list of
// continuing opcodes is closed by one ending opcode, DL_END in the ordinary case. An opcode outside
// the table is fatal to the display: nothing tells the length of its operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Heads ------------------------------------------------------------------------------------
// GUI lists: {Host driver slot, DL_REQUEST_GUI}; character-mode lists {SCREEN slot} or, polled,
// {Host driver slot, DL_REQUEST_POLLED, interaction mode, input-mode bits 8-15}.
enum : std::uint8_t { DL_REQUEST_POLLED = 33, DL_REQUEST_GUI = 35 };
// Sent as a request of its own to a display too old for this program, which rejects it.
constexpr std::uint8_t DL_INCOMPATIBLE_REQUEST = 254;

// ---- Paint stream -----------------------------------------------------------------------------
// Every byte from DL_PAINT_FIRST_CHAR on is a character drawn at the running position with the
// current attribute; the codes below it:
enum : std::uint8_t {
    DL_CHAR_ESCAPE = 0,   // u8 value 0..4, drawn as a character
    DL_ATTRIBUTE = 1,     // u8 attribute low byte, or DL_ATTRIBUTE16, u8 low, u8 high
    DL_POSITION = 2,      // u8 column, u8 line
    DL_REPEAT = 3,        // u8 count, u8 value (not escaped)
    DL_END_PAINT = 4,
    DL_ATTRIBUTE16 = 247,
};
constexpr int DL_PAINT_FIRST_CHAR = 5;

// ---- GUI-mode opcodes ---------------------------------------------------------------------------
enum : std::uint8_t {
    DL_INIT = 0,               // ends: driver requests, the request code read as the first opcode
    DL_SHUTDOWN = 1,           // ends: u8 argument
    DL_CONFIG_LINE = 2,        // ends: text
    DL_QUERY = 3,              // ends: the reply is the capability record
    DL_PAINT = 5,              // continues: paint list (on the frame window)
    DL_INPUT_MODE = 8,         // continues: u8 mode (DL_INPUT_BUSY)
    DL_END = 13,               // ends: the update is complete
    DL_CONTINUED = 14,         // ends: the update goes on in the next list
    DL_FRAME_SIZE = 17,        // continues: DlFrameSize
    DL_SET_LENGTH = 18,        // continues: u8, u8, u16 list length
    DL_HINT = 19,              // continues: u8 slot or DL_NO_SLOT, text
    DL_MENU = 20,              // ends: rest of the list
    DL_STATUS = 21,            // continues: DlStatusField
    DL_FILE_DIALOG = 22,       // ends: u8 kind flags, file name, three texts (colour choice: u8 usage)
    DL_CREATE_CHILD = 30,      // ends: DlChildWindow
    DL_CONTENTS = 31,          // continues: u8 slot, paint list
    DL_MAIN_SOFTKEYS = 32,     // continues: softkey list
    DL_SCROLL_BAR = 33,        // continues: DlScrollBar
    DL_FIXED_PARTS = 34,       // continues: DlFixedParts
    DL_CLOSE_CHILD = 35,       // ends: u8 slot
    DL_COMMAND_LINE = 36,      // ends: DlCommandLine
    DL_MESSAGE_LINE = 37,      // continues: u8 0, paint list
    DL_HANDSHAKE = 38,         // ends
    DL_LOCAL_MENU = 39,        // continues: u8 slot, entries
    DL_EDITOR = 40,            // ends: DlEditor
    DL_EDIT_FIELD = 41,        // ends: u8 slot, u8 show [, u8 column, u8 line, u8 width, text]
    DL_FOCUS = 42,             // ends
    DL_QUERY_PLACEMENTS = 43,  // ends
    DL_TITLE_STATE = 44,       // continues: u8 slot, u8 bits [, text when DL_TITLE_TEXT]
    DL_WINDOW_SOFTKEYS = 45,   // continues: u8 slot, softkey list
    DL_CLIPBOARD_COPY = 46,    // ends: text
    DL_WINDOW_STATE = 47,      // ends: u8 slot, u8 state [, u8 columns, u8 lines for DL_STATE_RESIZE]
    DL_PAGE_LIST = 48,         // ends: entries {u8 DL_PAGE_*, name}, 0
    DL_FORM_CONTROLS = 49,     // continues: u8 slot, control items, end byte
    DL_FORM_UPDATE = 50,       // continues: u8 slot, control state items, end byte
    DL_DRAG_TEXT = 51,         // ends: u8 kind, text
    DL_TOOLBAR = 52,           // ends: rest of the list
    DL_TOOLBAR_SHOWN = 53,     // ends: u8 toolbar shown, u8 status bar shown
    DL_PASTE = 54,             // ends: u8 kind
    DL_WIN_HELP = 55,          // ends: u16 command, help file, keyword
    DL_CAPTION = 56,           // continues: text
    DL_CURSOR = 57,            // ends
    DL_OWNER = 58,             // ends: u32 window value
    DL_CLIPBOARD_DATA = 59,    // ends: u8 kind, text
    DL_FLASH = 60,             // continues
    DL_PROGRESS = 61,          // continues: DlProgress
    DL_COLUMN_STOPS = 62,      // continues: u8 slot, u8 stop..., DL_STOPS_END
    DL_PDF_HELP = 63,          // ends: text
    DL_TAB_SIZE = 64,          // ends: u8 size
    DL_ACCEPTED = 65,          // ends: u8, no effect
    DL_FILE_HISTORY = 66,      // continues: texts, closed by an empty text
    DL_PALETTE = 67,           // continues: u8 slot, DL_PALETTE_ENTRIES x (u8, u8, u8)
    DL_TOOLTIP = 68,           // continues: DlTooltip
    DL_CHARSET = 69,           // ends: u8 flag, u8 0
    DL_STATUS_TEXT = 255,      // ends: text for status field 0
};

// The dialog kind of the GUI's colour choice (a file-dialog request), answered as dialog kind 4.
inline constexpr int DL_DIALOG_COLOUR = 4;
// The dialog kinds of a message box, by the answers it offers (each answered as dialog kind 3).
inline constexpr int DL_BOX_YES_NO_CANCEL = 3;
inline constexpr int DL_BOX_YES_NO = 6;
inline constexpr int DL_BOX_OK = 7;

// ---- Character-mode opcodes (the display is one character screen) -------------------------------
enum : std::uint8_t {
    DL_CHAR_LINE_MARK = 7,       // u8 direction, u8 right, u8 old line, u8 left, u8 new line, u16 speed
    DL_CHAR_POINTER_POS = 9,     // u16 x, u16 y
    DL_CHAR_POINTER_MOVE = 10,   // i16 dx, i16 dy
    DL_CHAR_POINTER_RANGE = 11,  // u16 right, bottom, left, top
    DL_CHAR_RECTANGLE = 12,      // u16 right, bottom, left, top
    DL_FIRST = 15,               // first opcode of every list behind the head
    DL_CHAR_SCREEN_SIZE = 17,    // u8 columns, u8 lines
    DL_CHAR_CURSOR = 18,         // u16 x, u16 y
    DL_CHAR_HOST_MESSAGE = 19,   // u8 code, u8 text length, text
    DL_CHAR_SCREEN_MODE = 33,    // u8 mode
};
constexpr std::size_t DL_CHAR_RECTANGLE_BYTES = 9;   // opcode and four words
constexpr int DL_CHAR_RECTANGLE_UNSET = 0xFF00;

// ---- Operand values and layouts -----------------------------------------------------------------
constexpr int DL_NO_SLOT = 255;
constexpr int DL_INPUT_BUSY = 0x10;
constexpr std::size_t DL_PALETTE_ENTRIES = 256;
constexpr int DL_ENTRIES_END = 0;            // closes entry lists (local menu, pages, softkeys)

// DL_FRAME_SIZE: u8 columns, u8 lines (DL_FRAME_KEEP); the long form, read when the list's count N
// is above DL_FRAME_SHORT_LIST, adds u16 x, u16 y (DL_FRAME_KEEP_POSITION) and u8 state.
constexpr int DL_FRAME_KEEP = 255;
constexpr int DL_FRAME_KEEP_POSITION = 0xFFFF;
constexpr std::size_t DL_FRAME_SHORT_LIST = 4;   // {17, columns, lines, 13}
enum : std::uint8_t { DL_FRAME_MINIMISED = 1, DL_FRAME_MAXIMISED = 2 };

// DL_STATUS: u8 part, u8 value, text. Part DL_STATUS_LAYOUT carries value 0 and the segment widths
// behind a DL_STATUS_LAYOUT byte, ended by 0 (so it reads as a text).
constexpr int DL_STATUS_LAYOUT = 255;

// DL_CREATE_CHILD: u8 slot, u8 show state, u8 icon (DL_ICON_TEXT: a text follows), the fixed block
// below, [u8 header-form lines], title, u8 count of menu and button entries.
constexpr int DL_ICON_TEXT = 255;
enum : std::uint8_t {
    DL_CHILD_FLAGS = 0,        // u16 creation flags
    DL_CHILD_OPTION1 = 2,
    DL_CHILD_OPTION2 = 3,
    DL_CHILD_SCROLL_BARS = 4,
    DL_CHILD_PLACEMENT = 5,
    DL_CHILD_CELL_WIDTH = 6,
    DL_CHILD_CELL_HEIGHT = 7,
    DL_CHILD_CONTENT_WIDTH = 8,
    DL_CHILD_CONTENT_HEIGHT = 9,
    DL_CHILD_MAX_FIXED = 10,
    DL_CHILD_MAX_HEADER = 11,  // maximum header lines - 1
    DL_CHILD_X = 12,           // u16
    DL_CHILD_Y = 14,           // u16
    DL_CHILD_WIDTH = 16,
    DL_CHILD_HEIGHT = 17,
    DL_CHILD_FIXED = 18,
    DL_CHILD_HEADER = 19,
    DL_CHILD_BLOCK = 20,       // bytes of the fixed block
};
constexpr std::uint32_t DL_CHILD_HEADER_FORM = 0x8;   // creation flag: header-form lines follow
constexpr std::uint32_t DL_CHILD_GRAPHIC = 0x20;      // creation flag: a graphic window of larger cells
constexpr std::uint32_t DL_CHILD_LINE_GRAPHIC = 0x40; // creation flag: a graphic window of line cells
constexpr int DL_CHILD_HEADER_FORM_VERSION = 48;
constexpr int DL_CHILD_ICON_TEXT_VERSION = 48;
// Whether the header-form lines byte is present for these creation flags on that display.
constexpr bool DL_ChildHasHeaderFormLines(std::uint32_t creationFlags, int version) {
    return (creationFlags & DL_CHILD_HEADER_FORM) && version >= DL_CHILD_HEADER_FORM_VERSION;
}

// DL_SCROLL_BAR: u8 slot, [DL_SCROLL_ZOOM + zoom step], u8 code [, u16 range, position, visible].
// The code is the direction, plus DL_SCROLL_OFF or DL_SCROLL_DISABLED; only a plain direction
// carries the three values.
enum : std::uint8_t {
    DL_SCROLL_HORIZONTAL = 1,
    DL_SCROLL_VERTICAL = 2,
    DL_SCROLL_ZOOM = 0x20,
    DL_SCROLL_OFF = 0x40,
    DL_SCROLL_DISABLED = 0x80,
};
constexpr int DL_SCROLL_ZOOM_STEPS = 4;

// DL_FIXED_PARTS: u8 slot, u8 flags, [u8 fixed columns], [u8 header lines].
enum : std::uint8_t { DL_FIXED_COLUMNS = 1, DL_FIXED_HEADER_LINES = 2 };

// DL_COMMAND_LINE: u8 flags, [prompt], [text], [u8 caret column, at most DL_CARET_MAX].
enum : std::uint8_t { DL_COMMAND_PROMPT = 1, DL_COMMAND_TEXT = 2, DL_COMMAND_CARET = 4 };
constexpr int DL_CARET_MAX = 255;

// Entries of DL_LOCAL_MENU: u8 kind, u8 0, u8 0, text; a kind of DL_ENTRIES_END closes them.
enum : std::uint8_t {
    DL_MENU_BUTTON = 2,
    DL_MENU_LABEL = 3,
    DL_MENU_FIELD = 4,
    DL_MENU_FIELD_DATA = 5,
    DL_MENU_DISABLED = 0x80,
};
constexpr std::size_t DL_MENU_ENTRY_PAD = 2;

// DL_EDITOR: u8 slot, u8 sub-code, data.
enum : std::uint8_t {
    DL_EDITOR_CHUNK = 0,         // bytes, 0
    DL_EDITOR_FIRST = 1,         // u32 total length, u32 lines, bytes, 0
    DL_EDITOR_LAST = 2,          // added to a chunk's code: the text is complete
    DL_EDITOR_GOTO = 4,          // u16 line, u16 column
    DL_EDITOR_SELECT = 5,        // as DL_EDITOR_GOTO, selecting
    DL_EDITOR_REPLACE_LINE = 6,  // bytes, 0
    DL_EDITOR_MODE = 8,          // text
    DL_EDITOR_MODE2 = 9,         // text
    DL_EDITOR_REQUEST = 16,      // none: the display answers with the text
};

// DL_EDIT_FIELD show form: slot, DL_EDIT_SHOW, column, line, width, text; hide form: slot, DL_EDIT_HIDE.
enum : std::uint8_t { DL_EDIT_HIDE = 0, DL_EDIT_SHOW = 1 };

// DL_TITLE_STATE bits.
enum : std::uint8_t {
    DL_TITLE_FROZEN = 1,
    DL_TITLE_EDITED = 2,
    DL_TITLE_TRANS = 8,
    DL_TITLE_BRACKETS = 0x10,
    DL_TITLE_TEXT = 0x80,   // a title text follows
};

// DL_WINDOW_STATE states.
enum : std::uint8_t {
    DL_STATE_HIDE = 0,
    DL_STATE_SHOW = 1,
    DL_STATE_RESTORE = 2,
    DL_STATE_RESIZE = 3,    // u8 columns, u8 lines follow
    DL_STATE_RAISE = 4,
};

// DL_PAGE_LIST entry kinds.
enum : std::uint8_t { DL_PAGE_OTHER = 1, DL_PAGE_CURRENT = 2 };

// Control streams of DL_FORM_CONTROLS and DL_FORM_UPDATE end with DL_CONTROLS_END, or with
// DL_CONTROLS_CONTINUED when they go on in the next list's opcode for the same slot.
// A control item: u8 kind (1..254), u8 right, bottom, left, top, text.
// A state item: u8 kind, u16 field index, u8 state, then by kind: nothing, DL_STATE_BAR_BYTES, or a text.
enum : std::uint8_t { DL_CONTROLS_END = 0, DL_CONTROLS_CONTINUED = 255 };
constexpr std::size_t DL_CONTROL_ITEM_HEAD = 5;
constexpr std::size_t DL_STATE_ITEM_HEAD = 4;
constexpr int DL_STATE_BAR = 8;
constexpr std::size_t DL_STATE_BAR_BYTES = 2;
constexpr int DL_STATE_LIST = 255;   // state of an item whose text replaces a list's entries
// Whether a state item of this kind carries a text.
constexpr bool DL_StateItemHasText(int kind) {
    return kind == 6 || kind == 7 || kind == 9 || kind == 12 || (kind >= 17 && kind <= 20);
}

// DL_COLUMN_STOPS: stops are screen columns, at most DL_STOP_MAX; DL_STOPS_END closes them.
constexpr int DL_STOP_MAX = 254;
constexpr int DL_STOPS_END = 255;

// DL_PROGRESS: u8 value (0..100 percent, DL_PROGRESS_CLEAR, DL_PROGRESS_MOVING + u8 mark, u8
// position), text.
constexpr int DL_PROGRESS_CLEAR = 255;
constexpr int DL_PROGRESS_MOVING = 254;

// DL_TOOLTIP: u8 slot, u8 kind, u8 left, u8 top, u8 right, u8 bottom, text; a tooltip is removed
// with the slot and six zero bytes.

// The newest display version whose layouts this protocol knows.
constexpr int DL_NEWEST_VERSION = 66;

// ---- Reading ------------------------------------------------------------------------------------
// A bounded reader over one list's opcodes (the display's count N bytes): every read past the end
// marks the list bad and yields 0 or an empty text.
struct DlReader {
    const std::uint8_t* p = nullptr;
    std::size_t n = 0, at = 0;
    bool bad = false;
    int version = DL_NEWEST_VERSION;   // the display version the list was written for

    DlReader(const std::uint8_t* bytes, std::size_t count, int displayVersion = DL_NEWEST_VERSION)
        : p(bytes), n(count), version(displayVersion) {}
    bool More() const { return !bad && at < n; }
    std::size_t Left() const { return n - at; }
    int U8() {
        if (at >= n) {
            bad = true;
            return 0;
        }
        return p[at++];
    }
    int U16() {
        const int lo = U8();
        return lo | (U8() << 8);
    }
    std::uint32_t U32() {
        const std::uint32_t lo = static_cast<std::uint32_t>(U16());
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    std::string Text();
    void Skip(std::size_t k) {
        if (n - at < k) {
            bad = true;
            at = n;
        } else {
            at += k;
        }
    }
};

enum class DlKind : std::uint8_t { Unknown, Continues, Ends };
DlKind DL_OpcodeKind(int op);   // GUI mode
const char* DL_OpcodeName(int op);   // for messages; "unknown" outside the table

// One larger graphic cell as it follows its header byte: the pixel rows of the planes the header
// selects (each a sequence of row groups up to DL_PLANE_END), then the option bytes. Palette cells
// carry eight planes and no options; the others up to four planes and the options of the header's
// high bits.
constexpr int DL_PLANE_END = 0xF0;
struct DlGraphicCell {
    std::uint8_t rows[8][16] = {};   // plane k, pixel row r: its pixel bits, the leftmost highest
    int character = -1;              // option 0x80: a character over the cell
    int markPoint = -1;              // option 0x10: row << 4 | column of a marked pixel
    int markColumns = -1;            // option 0x20: the columns of a full-height marker
    int groups = 0;                  // the marker groups (absent with option 0x40)
    int groupColumns[5] = {};
    int groupRows[2] = {};           // of groups 8 and 16
};
void DL_ReadGraphicCell(DlReader& r, int header, bool palette, DlGraphicCell& cell);

// One line cell of a timing window (creation flag DL_CHILD_LINE_GRAPHIC) as it follows its header
// byte: a byte for each plane the header selects, the planes as the window's 12-byte cell holds
// them (plane 7 the character over the cell). Header bit 3 set: bits 0-2 and 4-7 select planes
// 0-2 and 4-7. Clear: bits 0-2 planes 0-2, bits 5-7 planes 8, 9 and 11, and bit 4 a second byte
// whose bit 2 selects plane 10 and bits 4-7 planes 4-7.
constexpr int DL_LINE_CELL_CHARACTER = 7;
struct DlLineCell {
    std::uint8_t planes[12] = {};
    std::uint16_t sent = 0;   // bit k: plane k was sent
};
void DL_ReadLineCell(DlReader& r, int header, DlLineCell& cell);

// A paint list up to and including its DL_END_PAINT; draw(column, line, attribute, character) for
// every cell, the attribute 16 bits wide. A reader that knows graphic cells passes graphic(column,
// line, attribute, header), which returns false for an attribute that is no graphic cell and
// otherwise reads the cell behind its header.
struct DlNoGraphic {
    bool operator()(int, int, std::uint32_t, int) const { return false; }
};
template <class Draw, class Graphic = DlNoGraphic>
void DL_ReadPaint(DlReader& r, Draw&& draw, Graphic&& graphic = Graphic{}) {
    int column = 0, line = 0;
    std::uint32_t attribute = 0;
    const auto cell = [&](int value) {
        if (graphic(column, line, attribute, value)) ++column;
        else draw(column++, line, attribute, value);
    };
    while (!r.bad) {
        const int code = r.U8();
        switch (code) {
            case DL_CHAR_ESCAPE:
                cell(r.U8());
                break;
            case DL_ATTRIBUTE: {
                const int b = r.U8();
                if (b == DL_ATTRIBUTE16) {
                    const int low = r.U8();
                    attribute = static_cast<std::uint32_t>(low | (r.U8() << 8));
                } else {
                    attribute = (attribute & 0xFF00u) | static_cast<std::uint32_t>(b);
                }
                break;
            }
            case DL_POSITION:
                column = r.U8();
                line = r.U8();
                break;
            case DL_REPEAT: {
                const int count = r.U8();
                const int value = r.U8();
                if (count > 0 && graphic(column, line, attribute, value)) {
                    // A repeated graphic cell: the decoded one stands in every column.
                    for (int i = 1; i < count; ++i) graphic(column + i, line, attribute, -1);
                    column += count;
                    break;
                }
                for (int i = 0; i < count && !r.bad; ++i) draw(column++, line, attribute, value);
                break;
            }
            case DL_END_PAINT:
                return;
            default:
                cell(code);
                break;
        }
    }
}

struct DlFrameSize {
    int columns = DL_FRAME_KEEP, lines = DL_FRAME_KEEP;
    bool placed = false;   // the long form
    int x = DL_FRAME_KEEP_POSITION, y = DL_FRAME_KEEP_POSITION, state = 255;
};
struct DlStatusField {
    int part = 0, value = 0;
    std::string text;                 // the part's text
    std::vector<std::uint8_t> widths;   // DL_STATUS_LAYOUT: the segment widths
};
struct DlChildWindow {
    int slot = 0, showState = 0, icon = 0;
    std::string iconText;
    std::uint8_t block[DL_CHILD_BLOCK] = {};   // the fixed block, read by the DL_CHILD_* offsets
    int headerFormLines = -1;                // -1: not sent
    std::string title;
    int entries = 0;
    int Field(int offset) const { return block[offset]; }
    int Field16(int offset) const { return block[offset] | (block[offset + 1] << 8); }
};
struct DlScrollBar {
    int slot = 0, zoom = -1, code = 0;
    int range = 0, position = 0, visible = 0;   // for a plain direction
    bool HasValues() const { return !(code & (DL_SCROLL_OFF | DL_SCROLL_DISABLED)); }
};
struct DlFixedParts {
    int slot = 0, flags = 0, fixedColumns = -1, headerLines = -1;
};
struct DlCommandLine {
    int flags = 0;
    std::string prompt, text;
    int caret = -1;
};
struct DlEntry {
    int kind = 0;
    std::string text;
};
struct DlEditor {
    int slot = 0, sub = 0;
    std::uint32_t total = 0, lines = 0;   // DL_EDITOR_FIRST
    int line = 0, column = 0;             // DL_EDITOR_GOTO, DL_EDITOR_SELECT
    std::string data;                     // chunk bytes or mode text
};
struct DlEditField {
    int slot = 0, show = 0, column = 0, line = 0, width = 0;
    std::string text;
};
struct DlTitleState {
    int slot = 0, bits = 0;
    std::string text;
};
struct DlWindowState {
    int slot = 0, state = 0, columns = 0, lines = 0;
};
struct DlProgress {
    int value = 0, mark = 0, position = 0;
    std::string text;
};
struct DlTooltip {
    int slot = 0, kind = 0, left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};
struct DlControlItem {
    int kind = 0, right = 0, bottom = 0, left = 0, top = 0;
    std::string text;
};
struct DlStateItem {
    int kind = 0, index = 0, state = 0;
    std::uint8_t bar[DL_STATE_BAR_BYTES] = {};
    std::string text;
};

// Each reader takes the operands behind the opcode byte to their end. Their results are whole
// only while the reader is not bad.
// Operands of one byte and a text (hint, drag text, clipboard data).
struct DlByteText {
    int value = 0;
    std::string text;
};
void DL_ReadByteText(DlReader& r, DlByteText& out);
void DL_ReadFrameSize(DlReader& r, DlFrameSize& out);   // the form follows from the count N
// The same with the list length word a display keeps (DL_SET_LENGTH overwrites it).
void DL_ReadFrameSize(DlReader& r, DlFrameSize& out, std::size_t listLength);
void DL_ReadStatusField(DlReader& r, DlStatusField& out);
void DL_ReadChildWindow(DlReader& r, DlChildWindow& out);
void DL_ReadScrollBar(DlReader& r, DlScrollBar& out);
void DL_ReadFixedParts(DlReader& r, DlFixedParts& out);
void DL_ReadCommandLine(DlReader& r, DlCommandLine& out);
void DL_ReadEntries(DlReader& r, std::vector<DlEntry>& out);    // local menu entries, behind the slot
void DL_ReadSoftkeys(DlReader& r, std::vector<DlEntry>& out);   // {u8 flags, label}..., 0
void DL_ReadPages(DlReader& r, std::vector<DlEntry>& out);
void DL_ReadEditor(DlReader& r, DlEditor& out);   // an unknown sub-code marks the list bad
void DL_ReadEditField(DlReader& r, DlEditField& out);
void DL_ReadTitleState(DlReader& r, DlTitleState& out);
void DL_ReadWindowState(DlReader& r, DlWindowState& out);
void DL_ReadProgress(DlReader& r, DlProgress& out);
void DL_ReadTooltip(DlReader& r, DlTooltip& out);
void DL_ReadStops(DlReader& r, std::vector<int>& out);   // behind the slot
void DL_ReadTexts(DlReader& r, std::vector<std::string>& out);   // closed by an empty text
// Control streams behind the slot; `continued` tells which end byte closed them.
void DL_ReadControlItems(DlReader& r, std::vector<DlControlItem>& out, bool* continued);
void DL_ReadStateItems(DlReader& r, std::vector<DlStateItem>& out, bool* continued);

// Reads the operands of any opcode of the table to their end, keeping nothing; false for an
// opcode outside the table or operands that run past the list. Menus and toolbar contents own the
// rest of the list.
bool DL_SkipOperands(DlReader& r, int op);
