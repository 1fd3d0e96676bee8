// Round trip of the display-list protocol: each opcode as the window system's writer sends it is
// walked by the protocol's reader to exactly the bytes the writer wrote, its operands decode to
// what the writer was given, and the screen model accepts the list.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "front/headless/screen_model.h"
#include "win/display/palette_field.h"
#include "win/display/protocol.h"
#include "win/display/startup.h"
#include "win/form_support.h"
#include "win/msgline.h"

namespace {

using namespace formsupport;
using winsupport::Sent;

// The edit field's current text. It is a global because the form reaches it through a plain
// function pointer; SetUp puts "12" back before each case.
std::string g_fieldText = "12";
// Text source of the edit field: without a buffer it writes nothing and returns 0, otherwise it
// copies the text with its zero and returns the length without it, 2 for "12".
int FieldText(const FormField*, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    std::strcpy(buffer, g_fieldText.c_str());
    return static_cast<int>(g_fieldText.size());
}

// Value behind the check box of kForm. The form holds its address, so a case changes the box by
// writing here and drawing the form again.
std::uint8_t g_check = 1;
const FormField kForm[] = {
    Field(8, 0, 0, 6, "on", "SW", &g_check, 1),                 // check box: a state item without data
    Field(10, 0, 1, 8, nullptr, "EDIT ", nullptr, 8, FieldText),   // edit field: a state item with a text
    End(),
};

struct Windows {
    WindowRecord* text = nullptr;   // a shown text window with a body of 8 x 3 cells
    WindowRecord* form = nullptr;   // a shown form window holding kForm
};

// Where each occurrence of the opcode under test starts its operands.
using Found = std::vector<DlReader>;

// One row of the round trip: send makes the writer produce its lists, and check reads the operands
// of op back. A null check leaves the row to the layout walk and the model's acceptance alone. The
// name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Case {
    const char* name;
    int op;
    // A plain function pointer, so the lambdas of the table cannot capture; what send and check
    // share travels through Windows or through globals such as g_created.
    void (*send)(Windows&);
    // The readers are not const because reading moves them on: a check has to take the operands in
    // the order in which they were written.
    void (*check)(Found&, const Windows&);
};

// Lets a failing case print its name instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Marks the window as changed and runs the update that turns the marks into a list. The flags are
// added to those already set, so marks a case made earlier are kept.
void Update(WindowRecord* w, std::uint32_t flags = WIN_CH_STATE1) {
    w->changeFlags |= flags;
    WIN_UpdateGuiScreen();
}

// Collects the characters of a paint sequence in the order they are drawn and drops their
// positions and attributes. The reader stands behind the paint operands afterwards.
std::string Cells(DlReader& r) {
    std::string s;
    DL_ReadPaint(r, [&s](int, int, std::uint32_t, int ch) { s.push_back(static_cast<char>(ch)); });
    return s;
}

// The local_menu case reads this back as button, disabled button, label and field. The first two
// entries differ only in CMD_LOCKED; of the two entries with 16, the one with an empty text and a
// 1 comes back as the field. The zero entry ends the table and is not sent.
const LocalMenuEntry kMenu[] = {
    {2, "VIEW", nullptr, "View", 0, nullptr, nullptr},
    {2 | CMD_LOCKED, "STOP", nullptr, "Stop", 0, nullptr, nullptr},
    {16, nullptr, nullptr, "More", 0, nullptr, nullptr},
    {16, nullptr, nullptr, "", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// There is no end entry here, because the number of keys is passed with the call. The bracketed
// part of the first label is not sent as text: "[:x]one" comes back as "one".
const LocalMenuEntry kKeys[] = {
    {CMD_SOFTKEY, nullptr, nullptr, "[:x]one", 0, nullptr, nullptr},
    {CMD_SOFTKEY | CMD_LOCKED, nullptr, nullptr, "two", 0, nullptr, nullptr},
};

// Sends the same two keys for the main window or for one window: a null window gives
// DL_MAIN_SOFTKEYS, any other DL_WINDOW_SOFTKEYS.
void Softkeys(WindowRecord* w) {
    WinSoftkeyCopy copy[2];
    WIN_BeginDisplayList();
    WIN_SendSoftkeyLabels(w, kKeys, copy, 2);
    WIN_SendUpdate(1);
}

// Expects the reader at the first key, so for a window's softkeys the slot byte must be read
// beforehand.
void ExpectSoftkeys(DlReader& r) {
    std::vector<DlEntry> keys;
    DL_ReadSoftkeys(r, keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].kind, CMD_SOFTKEY);
    EXPECT_EQ(keys[0].text, "one");
    EXPECT_EQ(keys[1].kind, static_cast<int>(CMD_SOFTKEY | CMD_LOCKED));
    EXPECT_EQ(keys[1].text, "two");
}

// The window made by the running create case, kept here so that ExpectCreated can compare the
// operands with its record.
WindowRecord* g_created = nullptr;
// Creates a window and shows it, with size, kind and title filled in between, since showing is
// what sends them.
void CreateWindow(std::uint32_t flags, int kindNumber) {
    g_created = WIN_CreateWindow(flags, 2, 1, 0, 0, 0);
    g_created->contentWidth = 6;
    g_created->contentHeight = 4;
    g_created->kindNumber = kindNumber;
    g_created->title = "B::NEW";
    // Drops whatever was sent before this point, so the lists that are examined come from showing
    // the window.
    Sent().clear();
    WIN_ShowNewWindow();
}

// Compares the creation operands with the window's own record, since position and geometry are
// worked out by the window system and not given by the case. The two callers differ in the header
// form, -1 without and 0 with one, and in the icon: kind 3 is sent as it is, while kind 300
// becomes DL_ICON_TEXT.
void ExpectCreated(Found& f, int headerFormLines, int icon) {
    DlChildWindow c;
    DL_ReadChildWindow(f[0], c);
    const WindowRecord* w = g_created;
    EXPECT_EQ(c.slot, w->slotId);
    EXPECT_EQ(c.icon, icon);
    // Only the low 16 flag bits travel, and the form bit is taken out of them.
    EXPECT_EQ(c.Field16(DL_CHILD_FLAGS), static_cast<int>(w->creationFlags & 0xFFFF & ~WIN_CF_FORM));
    EXPECT_EQ(c.Field(DL_CHILD_CONTENT_WIDTH), 6);
    EXPECT_EQ(c.Field(DL_CHILD_CONTENT_HEIGHT), 4);
    EXPECT_EQ(c.Field(DL_CHILD_CELL_WIDTH), w->cellWidth);
    // The operand is one less than the window's limit.
    EXPECT_EQ(c.Field(DL_CHILD_MAX_HEADER), w->maxHeaderLines - 1);
    EXPECT_EQ(c.Field16(DL_CHILD_X), w->pixelX);
    EXPECT_EQ(c.Field16(DL_CHILD_Y), w->pixelY);
    EXPECT_EQ(c.Field(DL_CHILD_WIDTH), w->geometry.width);
    EXPECT_EQ(c.Field(DL_CHILD_HEIGHT), w->geometry.height);
    EXPECT_EQ(c.Field(DL_CHILD_FIXED), w->geometry.fixedColumns);
    EXPECT_EQ(c.Field(DL_CHILD_HEADER), w->geometry.headerLines);
    EXPECT_EQ(c.headerFormLines, headerFormLines);
    EXPECT_EQ(c.title, "B::NEW");
    EXPECT_EQ(c.entries, 0);
    // The lists have been applied to the model before the check runs, so the new window must be
    // there already.
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title, "B::NEW");
    EXPECT_EQ(m->width, w->geometry.width);
    EXPECT_EQ(m->fixedColumns, w->geometry.fixedColumns);
}

// Sets the progress state directly and lets the poll send it. The value selects the form: 40 is
// sent as 40, -2 as a moving bar that takes its position from the indicator, 30, and -1 as a clear
// with an empty text although progressText still says "load".
void Progress(int value) {
    WinScreenState& s = WIN_Screen();
    s.progressSent = 40;
    s.progress = value;
    s.progressText = "load";
    s.indicator = 30;
    WIN_DisplayPoll();
}

// For the editor requests that carry nothing to check but their sub-code and data; the cases with
// totals or positions read the record themselves.
void ExpectEditor(DlReader& r, int sub, const std::string& data) {
    DlEditor e;
    DL_ReadEditor(r, e);
    EXPECT_EQ(e.sub, sub);
    EXPECT_EQ(e.data, data);
}

// Several rows may share an opcode, as the editor rows do, to cover its different forms. Each
// check sees only the occurrences of its own opcode, in the order sent, so f[1] is the second of
// that opcode and not the second opcode of the list.
const Case kCases[] = {
    {"paint", DL_PAINT,
     [](Windows&) {
         WIN_BeginDisplayList();
         WIN_ListPut8(DL_PAINT);
         WIN_EmitPosition(5, 14);
         WIN_EmitAttributeChange(0);
         // The three equal characters give the run-length coding something to join, and the code 2
         // at the end checks that a low value comes back as a character.
         for (const char* p = "OK!!!\x02"; *p; ++p) WIN_EmitUpdateValue(static_cast<std::uint8_t>(*p));
         // The last run may still be held back, so it has to be written before the code that ends
         // the paint.
         WIN_FlushRunLength();
         WIN_ListPut8(DL_END_PAINT);
         WIN_ListPut8(DL_END);
         WIN_SendBuiltList();
     },
     [](Found& f, const Windows&) {
         std::vector<int> at;
         std::string s;
         // Column and line are packed into one number: the start 5, 14 gives 514, and the sixth
         // character, five columns on, gives 1014.
         DL_ReadPaint(f[0], [&](int column, int line, std::uint32_t, int ch) {
             at.push_back(column * 100 + line);
             s.push_back(static_cast<char>(ch));
         });
         EXPECT_EQ(s, "OK!!!\x02");
         EXPECT_EQ(at.front(), 514);
         EXPECT_EQ(at.back(), 1014);
     }},
    {"input_mode", DL_INPUT_MODE, [](Windows&) { WIN_SetBusyMode(); },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].U8(), DL_INPUT_BUSY);
         EXPECT_EQ(GUI_ModelFrame().inputMode, DL_INPUT_BUSY);
     }},
    {"frame_size", DL_FRAME_SIZE, [](Windows&) { WIN_SendScreenSize(100, 40); },
     [](Found& f, const Windows&) {
         DlFrameSize v;
         DL_ReadFrameSize(f[0], v);
         // A plain size carries no position; the geometry case below uses the same opcode with
         // one.
         EXPECT_FALSE(v.placed);
         EXPECT_EQ(v.columns, 100);
         EXPECT_EQ(v.lines, 40);
         EXPECT_EQ(GUI_ModelFrame().columns, 100);
     }},
    {"frame_geometry", DL_FRAME_SIZE, [](Windows&) { WIN_SendFrameGeometry(0x102, 5, 100, DL_FRAME_KEEP, 2); },
     [](Found& f, const Windows&) {
         DlFrameSize v;
         DL_ReadFrameSize(f[0], v);
         EXPECT_TRUE(v.placed);
         EXPECT_EQ(v.columns, 100);
         // The keep value passes through unchanged as the number of lines.
         EXPECT_EQ(v.lines, DL_FRAME_KEEP);
         // 0x102 has different low and high bytes, so a lost or swapped byte would show.
         EXPECT_EQ(v.x, 0x102);
         EXPECT_EQ(v.y, 5);
         EXPECT_EQ(v.state, DL_FRAME_MAXIMISED);
     }},
    {"hint", DL_HINT,
     [](Windows& w) {
         // Setting the hint only records it here; the update that follows brings it to the
         // display.
         WIN_SetHintText(w.text, "hint");
         WIN_UpdateGuiScreen();
     },
     [](Found& f, const Windows& w) {
         DlByteText v;
         DL_ReadByteText(f[0], v);
         EXPECT_EQ(v.value, w.text->slotId);
         EXPECT_EQ(GUI_ModelFrame().hint, "hint");
     }},
    {"status_line", DL_STATUS,
     [](Windows&) {
         // The zero ends the widths, which cut the text into fields: 3 and 4 turn "abcdefg" into
         // "abc" and "defg".
         static const std::uint8_t widths[] = {3, 4, 0}, attributes[] = {1, 2};
         WIN_BeginDisplayList();
         WIN_WriteStatusLine("info", widths, attributes, "abcdefg");
         WIN_SendUpdate(1);
     },
     [](Found& f, const Windows&) {
         // One call sends the opcode four times: the layout, the info text and one field for each
         // width.
         ASSERT_EQ(f.size(), 4u);
         DlStatusField v[4];
         for (int i = 0; i < 4; ++i) DL_ReadStatusField(f[i], v[i]);
         EXPECT_EQ(v[0].part, DL_STATUS_LAYOUT);
         EXPECT_EQ(v[0].widths, (std::vector<std::uint8_t>{3, 4}));
         EXPECT_EQ(v[1].text, "info");
         EXPECT_EQ(v[2].part, 1);
         EXPECT_EQ(v[2].value, 1);
         EXPECT_EQ(v[2].text, "abc");
         EXPECT_EQ(v[3].part, 2);
         EXPECT_EQ(v[3].text, "defg");
         EXPECT_EQ(GUI_ModelFrame().status, "info");
     }},
    {"file_dialog", DL_FILE_DIALOG, [](Windows&) { WIN_RequestFileDialog("a", "b", "c", "f.cmm", 0x13, nullptr); },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].U8(), 0x13);
         // The file name comes first in the list although the writer takes it fourth.
         for (const char* t : {"f.cmm", "a", "b", "c"}) EXPECT_EQ(f[0].Text(), t);
     }},
    {"create_child", DL_CREATE_CHILD, [](Windows&) { CreateWindow(0, 3); },
     [](Found& f, const Windows&) { ExpectCreated(f, -1, 3); }},
    {"create_child_header_form_icon_text", DL_CREATE_CHILD, [](Windows&) { CreateWindow(WIN_CF_HEADER_FORM, 300); },
     [](Found& f, const Windows&) { ExpectCreated(f, 0, DL_ICON_TEXT); }},
    {"contents", DL_CONTENTS,
     [](Windows& w) {
         // Output goes to the current window, so it must be selected before the area, the position
         // and the text.
         WIN_SetCurrentWindow(w.text);
         WIN_SelectOutputArea(3);
         WIN_SetPosition(1, 0);
         WIN_PutString("hi");
         Update(w.text);
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         EXPECT_NE(Cells(f[0]).find("hi"), std::string::npos);
         // "hi" starts at column 1, which puts the 'i' at column 2. The character is in the low
         // byte of a cell.
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId)->Cell(2, 0) & 0xFF, static_cast<std::uint32_t>('i'));
     }},
    {"continued", DL_CONTINUED,
     [](Windows& w) {
         WIN_BeginDisplayList();
         WIN_ListPut8(DL_CONTENTS);
         WIN_ListPut8(w.text->slotId);
         // Names the window whose contents the following list carries on.
         WIN_SetContinuationSlot(w.text->slotId);
         WIN_EmitPosition(0, 0);
         WIN_EmitUpdateValue('x');
         // The 0 closes this list with DL_CONTINUED while the paint is still open; the 'y'
         // therefore goes into a second list, which the call with 1 completes.
         WIN_SendUpdate(0);
         WIN_EmitUpdateValue('y');
         WIN_FlushRunLength();
         WIN_ListPut8(DL_END_PAINT);
         WIN_SendUpdate(1);
     },
     [](Found& f, const Windows& w) {
         ASSERT_EQ(f.size(), 1u);
         EXPECT_EQ(f[0].Left(), 0u);   // the last byte of the first list
         // The next list goes on with the window's contents.
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId)->Cell(0, 0) & 0xFF, static_cast<std::uint32_t>('y'));
     }},
    {"main_softkeys", DL_MAIN_SOFTKEYS, [](Windows&) { Softkeys(nullptr); },
     [](Found& f, const Windows&) {
         ExpectSoftkeys(f[0]);
         EXPECT_EQ(GUI_ModelFrame().softkeys, (std::vector<std::string>{"one", "two"}));
     }},
    {"window_softkeys", DL_WINDOW_SOFTKEYS, [](Windows& w) { Softkeys(w.text); },
     [](Found& f, const Windows& w) {
         // Takes the slot byte off first; the keys behind it have the same layout as those of the
         // main window.
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         ExpectSoftkeys(f[0]);
     }},
    {"scroll_bars", DL_SCROLL_BAR,
     [](Windows& w) {
         // The three values are range, position and visible part. A range of -2 is sent as a
         // disabled bar, and the -1 set further down as one that is off.
         const std::int32_t h[3] = {100, 10, 20}, v[3] = {-2, 0, 0};
         std::memcpy(w.text->scrollBar[0], h, sizeof h);
         std::memcpy(w.text->scrollBar[1], v, sizeof v);
         WIN_BeginDisplayList();
         WIN_WriteScrollBars(w.text);
         w.text->scrollBar[0][0] = -1;
         w.text->zoomStep = 2;
         WIN_WriteScrollBars(w.text);
         WIN_SendUpdate(1);
     },
     [](Found& f, const Windows& w) {
         // Each of the two calls writes the horizontal bar and then the vertical one, so b[2] and
         // b[3] show the state after the change.
         ASSERT_EQ(f.size(), 4u);
         DlScrollBar b[4];
         for (int i = 0; i < 4; ++i) {
             DL_ReadScrollBar(f[i], b[i]);
             EXPECT_EQ(b[i].slot, w.text->slotId);
         }
         // Before the case sets a zoom step, the operand is -1.
         EXPECT_EQ(b[0].zoom, -1);
         EXPECT_EQ(b[0].code, DL_SCROLL_HORIZONTAL);
         EXPECT_EQ(b[0].range, 100);
         EXPECT_EQ(b[0].position, 10);
         EXPECT_EQ(b[0].visible, 20);
         EXPECT_EQ(b[1].code, DL_SCROLL_DISABLED | DL_SCROLL_VERTICAL);
         EXPECT_EQ(b[2].zoom, 2);
         EXPECT_EQ(b[2].code, DL_SCROLL_OFF | DL_SCROLL_HORIZONTAL);
         EXPECT_EQ(b[3].zoom, 2);
         EXPECT_EQ(b[3].code, DL_SCROLL_DISABLED | DL_SCROLL_VERTICAL);
     }},
    {"fixed_parts", DL_FIXED_PARTS, [](Windows& w) { Update(w.text, WIN_CH_STATE1 | WIN_CH_FIXED_PARTS); },
     [](Found& f, const Windows& w) {
         DlFixedParts v;
         DL_ReadFixedParts(f[0], v);
         EXPECT_EQ(v.slot, w.text->slotId);
         // The operands name both fixed parts, columns and header lines, though the update was
         // asked for with a single flag.
         EXPECT_EQ(v.flags, DL_FIXED_COLUMNS | DL_FIXED_HEADER_LINES);
         EXPECT_EQ(v.fixedColumns, w.text->geometry.fixedColumns);
         EXPECT_EQ(v.headerLines, w.text->geometry.headerLines);
     }},
    {"close_child", DL_CLOSE_CHILD, [](Windows& w) { WIN_SendWindowClosed(w.text); },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         // The model has applied the list by now, so the slot must be empty.
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId), nullptr);
     }},
    {"command_line", DL_COMMAND_LINE, [](Windows&) { WIN_SendCommandLine(7, "B::", "PRINT", 300); },
     [](Found& f, const Windows&) {
         DlCommandLine v;
         DL_ReadCommandLine(f[0], v);
         EXPECT_EQ(v.prompt, "B::");
         EXPECT_EQ(v.text, "PRINT");
         // The caret was given as 300, which is beyond what the operand takes, and arrives as the
         // maximum.
         EXPECT_EQ(v.caret, DL_CARET_MAX);
         EXPECT_EQ(GUI_ModelFrame().commandText, "PRINT");
     }},
    {"message_line", DL_MESSAGE_LINE,
     [](Windows&) {
         WIN_ShowMessageText("ready");
         WIN_UpdateGuiScreen();
     },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].U8(), 0);
         // Only the start is compared, because the line may go on behind the text.
         EXPECT_EQ(Cells(f[0]).substr(0, 5), "ready");
         // Index 4 is the 'y', the last letter of "ready".
         EXPECT_EQ(GUI_ModelFrame().messageLine.at(4) & 0xFF, static_cast<std::uint32_t>('y'));
     }},
    {"handshake", DL_HANDSHAKE, [](Windows&) { WIN_RequestDisplaySync(); }, nullptr},
    {"local_menu", DL_LOCAL_MENU,
     [](Windows& w) {
         w.text->localMenu = kMenu;
         WIN_SendLocalMenu(w.text);
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         std::vector<DlEntry> e;
         DL_ReadEntries(f[0], e);
         ASSERT_EQ(e.size(), 4u);
         EXPECT_EQ(e[0].kind, DL_MENU_BUTTON);
         EXPECT_EQ(e[1].kind, DL_MENU_BUTTON | DL_MENU_DISABLED);
         EXPECT_EQ(e[2].kind, DL_MENU_LABEL);
         EXPECT_EQ(e[2].text, "More");
         EXPECT_EQ(e[3].kind, DL_MENU_FIELD);
         // The model keeps one text for each entry, the empty text of the field included, so
         // positions match the menu.
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId)->menu, (std::vector<std::string>{"View", "Stop", "More", ""}));
     }},
    {"input_field_text", DL_LOCAL_MENU,
     [](Windows& w) {
         WIN_SetInputFieldText(w.text, "abc", true);
         WIN_UpdateGuiScreen();
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         std::vector<DlEntry> e;
         DL_ReadEntries(f[0], e);
         // The text of an input field shares the local menu's opcode and is told apart by its
         // single entry of kind DL_MENU_FIELD_DATA.
         ASSERT_EQ(e.size(), 1u);
         EXPECT_EQ(e[0].kind, DL_MENU_FIELD_DATA);
         EXPECT_EQ(e[0].text, "abc");
     }},
    {"editor_text", DL_EDITOR, [](Windows& w) { WIN_SendEditorText(w.text, "ab\ncd", 5, 2, false); },
     [](Found& f, const Windows&) {
         DlEditor e;
         DL_ReadEditor(f[0], e);
         // A text that fits into one block is first and last at once, so both codes are added. The
         // total of 5 counts the line feed.
         EXPECT_EQ(e.sub, DL_EDITOR_FIRST + DL_EDITOR_LAST);
         EXPECT_EQ(e.total, 5u);
         EXPECT_EQ(e.lines, 2u);
         EXPECT_EQ(e.data, "ab\ncd");
     }},
    {"editor_text_in_chunks", DL_EDITOR,
     [](Windows& w) {
         // Ten characters more than a block force a second part.
         const std::string text(WIN_BLOCK_SIZE + 10, 'q');
         WIN_SendEditorText(w.text, text.c_str(), text.size(), 1, false);
     },
     [](Found& f, const Windows&) {
         ASSERT_EQ(f.size(), 2u);
         DlEditor first, last;
         DL_ReadEditor(f[0], first);
         DL_ReadEditor(f[1], last);
         EXPECT_EQ(first.sub, DL_EDITOR_FIRST);
         // The first part already announces the length of the whole text, not its own.
         EXPECT_EQ(first.total, WIN_BLOCK_SIZE + 10);
         EXPECT_EQ(last.sub, DL_EDITOR_CHUNK + DL_EDITOR_LAST);
         // Only the sum is fixed; where the writer cuts the text is left open.
         EXPECT_EQ(first.data.size() + last.data.size(), WIN_BLOCK_SIZE + 10);
     }},
    {"editor_replace_line", DL_EDITOR, [](Windows& w) { WIN_SendEditorText(w.text, "line", 4, 1, true); },
     [](Found& f, const Windows&) { ExpectEditor(f[0], DL_EDITOR_REPLACE_LINE, "line"); }},
    {"editor_mode", DL_EDITOR, [](Windows& w) { WIN_SendEditorMode(w.text, "asm", true); },
     [](Found& f, const Windows&) { ExpectEditor(f[0], DL_EDITOR_MODE2, "asm"); }},
    {"editor_position", DL_EDITOR, [](Windows& w) { WIN_SendEditorPosition(w.text, 0x102, 7, true); },
     [](Found& f, const Windows&) {
         DlEditor e;
         DL_ReadEditor(f[0], e);
         EXPECT_EQ(e.sub, DL_EDITOR_SELECT);
         // The line is above 255 and so needs more than one byte, with the two bytes different.
         EXPECT_EQ(e.line, 0x102);
         EXPECT_EQ(e.column, 7);
     }},
    {"editor_request", DL_EDITOR, [](Windows& w) { WIN_RequestEditorText(w.text); },
     [](Found& f, const Windows&) { ExpectEditor(f[0], DL_EDITOR_REQUEST, ""); }},
    {"edit_field_shown", DL_EDIT_FIELD, [](Windows& w) { WIN_ShowEditField(w.text, 3, 4, 20); },
     [](Found& f, const Windows& w) {
         DlEditField v;
         DL_ReadEditField(f[0], v);
         EXPECT_EQ(v.slot, w.text->slotId);
         EXPECT_EQ(v.show, DL_EDIT_SHOW);
         EXPECT_EQ(v.column, 3);
         EXPECT_EQ(v.line, 4);
         EXPECT_EQ(v.width, 20);
     }},
    {"edit_field_hidden", DL_EDIT_FIELD, [](Windows& w) { WIN_HideEditField(w.text); },
     [](Found& f, const Windows&) {
         DlEditField v;
         DL_ReadEditField(f[0], v);
         EXPECT_EQ(v.show, DL_EDIT_HIDE);
     }},
    {"focus", DL_FOCUS, [](Windows&) { WIN_FlashAndFocus(); }, nullptr},
    {"query_placements", DL_QUERY_PLACEMENTS, [](Windows&) { WIN_QueryWindowPlacements(); }, nullptr},
    {"title_state", DL_TITLE_STATE,
     [](Windows& w) {
         w.text->freeze = 1;
         Update(w.text);
     },
     [](Found& f, const Windows& w) {
         DlTitleState v;
         DL_ReadTitleState(f[0], v);
         // Setting freeze on the window is enough for the update to send the title state.
         EXPECT_EQ(v.bits, DL_TITLE_FROZEN);
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId)->titleState, DL_TITLE_FROZEN);
     }},
    {"clipboard_copy", DL_CLIPBOARD_COPY, [](Windows&) { WIN_SendClipboardCopy("copy"); },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].Text(), "copy");
         EXPECT_EQ(GUI_ModelFrame().clipboard, "copy");
     }},
    {"window_resize", DL_WINDOW_STATE, [](Windows& w) { WIN_SendWindowResize(w.text, 40, 12); },
     [](Found& f, const Windows& w) {
         DlWindowState v;
         DL_ReadWindowState(f[0], v);
         EXPECT_EQ(v.state, DL_STATE_RESIZE);
         EXPECT_EQ(v.columns, 40);
         EXPECT_EQ(v.lines, 12);
         EXPECT_EQ(GUI_ModelWindow(w.text->slotId)->width, 40);
     }},
    {"window_raise", DL_WINDOW_STATE, [](Windows& w) { WIN_SendRaiseWindow(w.text); },
     [](Found& f, const Windows&) {
         DlWindowState v;
         DL_ReadWindowState(f[0], v);
         EXPECT_EQ(v.state, DL_STATE_RAISE);
     }},
    {"page_list", DL_PAGE_LIST,
     [](Windows&) {
         static const char* const names[] = {"one", "two"};
         // The last argument is the index of the current page and counts from 0, so 1 marks "two".
         WIN_SendPageList(names, 2, 1);
     },
     [](Found& f, const Windows&) {
         std::vector<DlEntry> e;
         DL_ReadPages(f[0], e);
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[0].kind, DL_PAGE_OTHER);
         EXPECT_EQ(e[1].kind, DL_PAGE_CURRENT);
         EXPECT_EQ(e[1].text, "two");
     }},
    {"form_controls", DL_FORM_CONTROLS, [](Windows& w) { WIN_SendFormControls(w.form, kForm, 0); },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.form->slotId);
         std::vector<DlControlItem> items;
         // Starts out true, so the check passes only if the reader itself clears it for a form
         // that fits into one list.
         bool continued = true;
         DL_ReadControlItems(f[0], items, &continued);
         EXPECT_FALSE(continued);
         ASSERT_EQ(items.size(), 2u);
         EXPECT_EQ(items[0].text, "on");
         EXPECT_EQ(items[1].top, 4);   // a quarter-line coordinate
     }},
    {"form_update", DL_FORM_UPDATE,
     [](Windows& w) {
         // The values change only now, after the fixture has shown the form with 1 and "12", so
         // drawing it again finds differences to send.
         g_check = 0;   // both controls change
         g_fieldText = "345";
         WIN_SetCurrentWindow(w.form);
         WIN_DrawForm(w.form);
         Update(w.form);
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.form->slotId);
         std::vector<DlStateItem> items;
         DL_ReadStateItems(f[0], items, nullptr);
         ASSERT_EQ(items.size(), 2u);
         EXPECT_EQ(items[0].index, 0);
         EXPECT_EQ(items[0].state, 0);
         EXPECT_EQ(items[1].index, 1);
         EXPECT_EQ(items[1].text, "345");
     }},
    {"drag_text", DL_DRAG_TEXT, [](Windows&) { WIN_SendDragText(1, "drag"); },
     [](Found& f, const Windows&) {
         DlByteText v;
         DL_ReadByteText(f[0], v);
         EXPECT_EQ(v.value, 1);
         EXPECT_EQ(v.text, "drag");
     }},
    {"paste", DL_PASTE, [](Windows&) { WIN_SendPasteRequest(1); },
     [](Found& f, const Windows&) { EXPECT_EQ(f[0].U8(), 1); }},
    {"help_viewer", DL_WIN_HELP, [](Windows&) { WIN_RequestWinHelp(258, "h.hlp", "JI"); },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].U16(), 258);
         EXPECT_EQ(f[0].Text(), "h.hlp");
         EXPECT_EQ(f[0].Text(), "JI");
     }},
    {"caption", DL_CAPTION, [](Windows&) { WIN_SetFrameCaption("cap"); },
     [](Found&, const Windows&) { EXPECT_EQ(GUI_ModelFrame().caption, "cap"); }},
    {"cursor", DL_CURSOR, [](Windows&) { WIN_SetCursorShape(); }, nullptr},
    {"owner", DL_OWNER, [](Windows&) { WIN_SendSetValue(0x01020304); },
     [](Found& f, const Windows&) { EXPECT_EQ(f[0].U32(), 0x01020304u); }},
    {"clipboard_data", DL_CLIPBOARD_DATA,
     [](Windows&) { WIN_SendClipboardText(1, reinterpret_cast<const std::uint8_t*>("raw"), 3); },
     [](Found& f, const Windows&) {
         EXPECT_EQ(f[0].U8(), 1);
         EXPECT_EQ(GUI_ModelFrame().clipboard, "raw");
     }},
    {"flash", DL_FLASH,
     [](Windows&) {
         WIN_RequestFlashWindow();
         WIN_UpdateGuiScreen();
     },
     nullptr},
    {"progress", DL_PROGRESS, [](Windows&) { Progress(40); },
     [](Found& f, const Windows&) {
         DlProgress v;
         DL_ReadProgress(f[0], v);
         EXPECT_EQ(v.value, 40);
         EXPECT_EQ(v.text, "load");
     }},
    {"progress_moving", DL_PROGRESS, [](Windows&) { Progress(-2); },
     [](Found& f, const Windows&) {
         DlProgress v;
         DL_ReadProgress(f[0], v);
         EXPECT_EQ(v.value, DL_PROGRESS_MOVING);
         // The mark and the position are read only for the moving form here; 30 is the indicator
         // value set by Progress.
         EXPECT_EQ(v.mark, 50);
         EXPECT_EQ(v.position, 30);
         EXPECT_EQ(v.text, "load");
     }},
    {"progress_cleared", DL_PROGRESS, [](Windows&) { Progress(-1); },
     [](Found& f, const Windows&) {
         DlProgress v;
         DL_ReadProgress(f[0], v);
         EXPECT_EQ(v.value, DL_PROGRESS_CLEAR);
         EXPECT_EQ(v.text, "");
     }},
    {"column_stops", DL_COLUMN_STOPS,
     [](Windows& w) {
         // The -1 ends the layout. The first stop is 10 less the scroll column 2, which gives 8;
         // the stops that reach too far are limited to DL_STOP_MAX. The four values before the end
         // yield three stops.
         w.text->columnLayout = {10, static_cast<std::int32_t>(0x80000005), 300, 4, -1};
         w.text->scrollColumn = 2;
         Update(w.text, WIN_CH_STATE1 | WIN_CH_COLUMN_LAYOUT);
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         std::vector<int> stops;
         DL_ReadStops(f[0], stops);
         EXPECT_EQ(stops, (std::vector<int>{8, DL_STOP_MAX, DL_STOP_MAX}));
     }},
    {"manual_viewer", DL_PDF_HELP, [](Windows&) { WIN_RequestPdfHelp("topic"); },
     [](Found& f, const Windows&) { EXPECT_EQ(f[0].Text(), "topic"); }},
    {"tab_size", DL_TAB_SIZE, [](Windows&) { WIN_SendTabSize(4); },
     [](Found& f, const Windows&) { EXPECT_EQ(f[0].U8(), 4); }},
    {"palette", DL_PALETTE,
     [](Windows& w) {
         // The green and blue parts fit a byte, but the red part 0x104 does not: only its low
         // byte, 4, is sent.
         const WinPaletteEntry entries[2] = {{{1, 2, 3}}, {{0x104, 5, 6}}};
         WIN_SetWindowPalette(w.text, entries, 2);
         WIN_UpdateGuiScreen();
     },
     [](Found& f, const Windows& w) {
         EXPECT_EQ(f[0].U8(), w.text->slotId);
         for (int b : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(f[0].U8(), b);
         int others = 0;   // the entries not given are black
         // Reads three bytes for each remaining entry, so it also needs the list to carry the full
         // palette whatever number of entries was given.
         for (std::size_t i = 0; i < 3 * (DL_PALETTE_ENTRIES - 2); ++i) others += f[0].U8();
         EXPECT_EQ(others, 0);
     }},
    {"tooltip", DL_TOOLTIP, [](Windows& w) {
         // WIN_WriteTooltip adds only its own opcode to an open list, so the case begins and ends
         // the list itself.
         WIN_BeginDisplayList();
         WIN_WriteTooltip(w.text, 1, 2, 3, 4, 5, "tip");
         WIN_ListPut8(DL_END);
         WIN_SendBuiltList();
     },
     [](Found& f, const Windows& w) {
         DlTooltip v;
         DL_ReadTooltip(f[0], v);
         EXPECT_EQ(v.slot, w.text->slotId);
         EXPECT_EQ(v.kind, 1);
         EXPECT_EQ(v.left, 2);
         EXPECT_EQ(v.top, 3);
         EXPECT_EQ(v.right, 4);
         EXPECT_EQ(v.bottom, 5);
         EXPECT_EQ(v.text, "tip");
     }},
    {"character_set", DL_CHARSET, [](Windows&) { WIN_SendCharsetSetting(1); },
     [](Found& f, const Windows&) { EXPECT_EQ(f[0].U8(), 1); }},
};

// Opcodes of the table that this program's display writer does not send: the driver requests go
// through the driver layer's own calls, the fatal text through its message path, and menus,
// toolbar, file history and the list-length opcode have no sender yet.
const std::set<int> kNotWritten = {DL_INIT, DL_SHUTDOWN, DL_CONFIG_LINE, DL_QUERY, DL_SET_LENGTH, DL_MENU,
                                   DL_TOOLBAR, DL_TOOLBAR_SHOWN, DL_ACCEPTED, DL_FILE_HISTORY, DL_STATUS_TEXT};

// The opcodes of a GUI list with the offsets of their operands, walked by the protocol's reader:
// every opcode must be in the table, and the list must end with its end code on its last byte.
std::vector<std::pair<int, std::size_t>> Walk(const Bytes& list) {
    // Returns what it has gathered so far when the list is broken, after reporting a failure, so
    // the caller can go on with the other lists.
    std::vector<std::pair<int, std::size_t>> ops;
    // The header is four bytes: the length, low byte first, then the slot and the request code.
    if (list.size() < 4 || list[2] != HOST_SLOT_HOST || list[3] != DL_REQUEST_GUI) {
        ADD_FAILURE() << "not a GUI list";
        return ops;
    }
    // The length word does not count itself: a list of 10 bytes says 8.
    EXPECT_EQ(static_cast<std::size_t>(list[0] | list[1] << 8), list.size() - 2);
    // Offsets in the result count from behind the header; the test sets up its readers over the
    // same range, so they fit there.
    DlReader r(list.data() + 4, list.size() - 4);
    while (r.More()) {
        const int op = r.U8();
        // The opcode has just been read, so r.at is the start of its operands.
        ops.push_back({op, r.at});
        if (op == DL_END || op == DL_CONTINUED) {
            EXPECT_EQ(r.at, r.n) << "bytes behind the end code";
            return ops;
        }
        EXPECT_EQ(kNotWritten.count(op), 0u) << DL_OpcodeName(op) << " (" << op << ") inside a list";
        // Once an opcode's operands do not fit, the start of the next one is unknown, and the walk
        // has to stop.
        if (!DL_SkipOperands(r, op)) {
            ADD_FAILURE() << DL_OpcodeName(op) << " (" << op << ") does not fit its list";
            return ops;
        }
        // The display reads no further than an ending opcode: the writer's DL_END must follow its
        // operands at once.
        if (DL_OpcodeKind(op) == DlKind::Ends) {
            // Exactly one byte may be left, and it must be the end code.
            EXPECT_TRUE(r.Left() == 1 && r.p[r.at] == DL_END) << DL_OpcodeName(op) << " (" << op << ") ends early or late";
        }
    }
    // Reached when the bytes run out without an end code. A bare header of four bytes holds no
    // opcodes and is let through.
    if (list.size() > 4) ADD_FAILURE() << "no end code";
    return ops;
}

// Gives each case the same starting point: a form window and a text window, both shown and known
// to the screen model.
class ProtocolRoundTrip : public FormTest, public ::testing::WithParamInterface<Case> {
protected:
    Windows windows;
    void SetUp() override {
        Begin(true);
        GUI_ModelReset();
        // Earlier cases may have changed these values, and they must be back before Open shows the
        // form that reads them.
        g_fieldText = "12";
        g_check = 1;
        windows.form = Open(kForm);
        windows.text = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
        windows.text->contentWidth = 8;
        windows.text->contentHeight = 3;
        windows.text->title = "B::T";
        WIN_ShowNewWindow();
        WIN_UpdateGuiScreen();
        // Hands the opening lists to the model and empties the record, so that a case finds only
        // the lists of its own send.
        Deliver();
    }
    // Plays the display's part: the model must accept every list sent so far. Clearing afterwards
    // keeps a list from being applied twice.
    void Deliver() {
        for (const Bytes& l : Sent()) EXPECT_TRUE(GUI_ModelApplyList(l.data(), l.size()));
        Sent().clear();
    }
};

TEST_P(ProtocolRoundTrip, WriterAndReaderAgreeOnTheLayout) {
    const Case& c = GetParam();
    c.send(windows);
    ASSERT_FALSE(Sent().empty());
    // A copy is needed because Deliver clears the sent lists before the checks read from them.
    const std::vector<Bytes> lists = Sent();   // the readers below point into these
    Found found;
    for (const Bytes& l : lists) {
        for (const auto& [op, at] : Walk(l)) {
            // Lists may carry other opcodes beside the one under test; Walk has checked those, and
            // they are not collected.
            if (op != c.op) continue;
            DlReader r(l.data() + 4, l.size() - 4);
            r.at = at;
            found.push_back(r);
        }
    }
    ASSERT_FALSE(found.empty()) << DL_OpcodeName(c.op) << " was not sent";
    // Must come before the check, because many checks also ask the model for the result, such as a
    // window that has gone.
    Deliver();
    if (c.check) c.check(found, windows);
    // Looked at last, since the check moves these same readers: it catches operands that were read
    // beyond the list.
    for (const DlReader& r : found) EXPECT_FALSE(r.bad);
}

// Uses the name of the row as the test's suffix, so a failing case can be picked out with a
// filter.
INSTANTIATE_TEST_SUITE_P(EveryWrittenOpcode, ProtocolRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ProtocolCoverage, EveryOpcodeOfTheTableIsWrittenOrNamedAsUnwritten) {
    // The end code has no row of its own, since Walk requires it at the end of the lists.
    std::set<int> written = {DL_END};
    for (const Case& c : kCases) written.insert(c.op);
    for (int op = 0; op < 256; ++op) {
        const bool inTable = DL_OpcodeKind(op) != DlKind::Unknown;
        // An opcode of the table must be in exactly one of the two sets: in neither the sum is 0,
        // in both it is 2, and either fails. An opcode outside the table fails as soon as one set
        // names it.
        EXPECT_EQ(inTable, written.count(op) + kNotWritten.count(op) == 1) << op << " " << DL_OpcodeName(op);
    }
}

}  // namespace
