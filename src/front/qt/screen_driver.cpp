// The SCREEN driver: executes display lists. Every opcode of the table is read to its exact end
// through the protocol's readers and handed to the part of the front end that carries it out;
// the parts that are not built yet read their operands and drop them.
#include <QApplication>
#include <QClipboard>
#include <cstring>

#include "core/driver.h"
#include "front/qt/childwin.h"
#include "front/qt/dialog.h"
#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/services25.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"
#include "win/display/protocol.h"

namespace qtfe {
namespace {

// Runs a display list: a 16-bit length word followed by opcodes, worked on from a private copy of
// at most this many bytes. GUI_ScreenDriver marks the front end busy and calls GUI_RunDisplayList,
// which takes one opcode after another and passes it to Opcode; that reads the operands and hands
// them to the frame, the child windows, the dialogs or the clipboard. Opcode's result steers the
// loop: true goes on with the next opcode, false stops the list even if bytes are left. What must
// outlast an opcode or a list is kept in g_screen.
constexpr std::size_t kListLimit = 16624;

// Outlives the single list: a tab width or busy state set by one list still holds in the next,
// until an opcode changes it or GUI_ResetScreenDriver restores these defaults. The exception is
// lengthWord, which every non-empty list sets anew.
struct ScreenDriverState {
    // Set by DL_END and by an empty list, cleared by DL_CONTINUED; a list that ends in another way
    // leaves it as it was.
    bool listComplete = false;
    bool busyShown = false;
    int caretHides = 0;
    int tabWidth = 8;
    bool wholeRunTranslation = false;
    std::size_t lengthWord = 0;   // the list's length, as DL_SET_LENGTH leaves it
    int depth = 0;                // lists being run
};
ScreenDriverState g_screen;

// Writes a zero word as the reply. The reply may be null, because lists are also run for callers
// that want no answer.
void EmptyReply(std::uint8_t* reply) {
    if (reply) HOST_PutU16(reply, 0);
}

// GUI_ExitProcess throws, so control leaves through Opcode, GUI_RunDisplayList and
// GUI_ScreenDriver by unwinding, and nothing after a call of this function runs.
[[noreturn]] void Incompatible() {
    GUI_WarningBox("Software Incompatibility,\nPlease reset ICE and try again.");
    HOST_ShutdownDrivers(0);
    // A display that cannot follow the window system is a failed start, not a good end.
    GUI_ExitProcess(2);
}

// The cursor is put right on every call, while the caret count, the frame and the toolbar follow
// only when the busy state really changes.
void InputMode(int mode) {
    const bool busy = mode & DL_INPUT_BUSY;
    FrameWindow* f = GUI_Frame();
    if (busy) {
        // Override cursors form a stack in Qt. One is pushed only when there is none, so two busy
        // modes in a row do not pile up; leaving busy empties the whole stack.
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        // Emptying the stack also removed the help cursor, so it is put back while help mode
        // lasts.
        if (f && f->helpMode) QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    }
    // For the modes busy, busy, ready the caret count rises by one, and the frame and toolbar are
    // told twice: once on, once off.
    if (busy != g_screen.busyShown) {
        if (busy) ++g_screen.caretHides;
        g_screen.busyShown = busy;
        if (f) f->SetBusy(busy);
        GUI_ToolbarBusy(busy);
    }
}

// One continuing opcode; false when the list ends here (an ending opcode was carried out).
bool Opcode(DlReader& r, int op, std::uint8_t* reply) {
    // There may be no frame yet. The operands must be consumed all the same, or the next opcode
    // would be read from the middle of them.
    FrameWindow* f = GUI_Frame();
    switch (op) {
        case DL_INIT:
        case DL_SHUTDOWN:
        case DL_CONFIG_LINE:
        case DL_QUERY:
            // These four opcodes exist to be answered, so a list holding one without a reply
            // buffer is stopped with a message. With a buffer they end the list as well.
            if (!reply) {
                GUI_WarningBox("Fatal dispatch error #858");
                return false;
            }
            if (op == DL_CONFIG_LINE) {
                // The text is a temporary that ends with this statement, so the pointer is valid
                // only during the call.
                GUI_ParseScreenConfig(r.Text().c_str(), reply);
            } else if (op == DL_QUERY) {
                GUI_AnswerCapabilities(reply);
            } else {
                DL_SkipOperands(r, op);
                EmptyReply(reply);
            }
            return false;
        case DL_END:
            g_screen.listComplete = true;
            EmptyReply(reply);
            return false;
        case DL_CONTINUED:
            g_screen.listComplete = false;
            EmptyReply(reply);
            return false;
        case DL_PAINT:
            if (f) f->PaintBackground(r);
            else DL_SkipOperands(r, op);
            return true;
        case DL_INPUT_MODE:
            InputMode(r.U8());
            return true;
        case DL_SET_LENGTH: {
            r.U8();
            r.U8();
            // Negative lengths count as 0: the word 0xFFFF reads as -1 and gives 0, while 0x0100
            // gives 256. DL_FRAME_SIZE uses the result, so this opcode has to come before it in
            // the list.
            const int length = static_cast<std::int16_t>(r.U16());   // a signed word
            g_screen.lengthWord = length < 0 ? 0 : static_cast<std::size_t>(length);
            return true;
        }
        case DL_FRAME_SIZE: {
            DlFrameSize g;
            DL_ReadFrameSize(r, g, g_screen.lengthWord);
            if (f) f->SetFrameGeometry(g);
            return true;
        }
        case DL_STATUS: {
            DlStatusField s;
            DL_ReadStatusField(r, s);
            GUI_StatusField(s);
            return true;
        }
        case DL_PROGRESS: {
            DlProgress p;
            DL_ReadProgress(r, p);
            GUI_StatusProgress(p);
            return true;
        }
        case DL_CREATE_CHILD: {
            DlChildWindow c;
            DL_ReadChildWindow(r, c);
            // Nothing is created from operands the reader has marked bad. The cases further down
            // that test r.bad follow the same rule.
            if (f && !r.bad) {
                if (GUI_IsEditChild(c)) GUI_CreateEditChild(c);
                else f->CreateCellWindow(c);
                GUI_RefreshWindowMenu();
            }
            break;
        }
        case DL_CONTENTS: {
            const int slot = r.U8();
            // The slot byte is already taken here, and what remains has the layout of DL_PAINT
            // operands. That is why the skipping branch names DL_PAINT and not this opcode.
            if (f) f->PaintCellWindow(slot, r);
            else DL_SkipOperands(r, DL_PAINT);
            return true;
        }
        case DL_MAIN_SOFTKEYS: {
            std::vector<DlEntry> keys;
            DL_ReadSoftkeys(r, keys);
            if (f) f->SetSoftKeys(keys);
            return true;
        }
        case DL_CLOSE_CHILD: {
            const int slot = r.U8();
            // Edit children are tried first; only when the slot holds none is the frame asked to
            // close a cell window.
            if (!GUI_CloseEditChild(slot) && f) f->CloseCellWindow(slot);
            GUI_RefreshWindowMenu();
            break;
        }
        case DL_COMMAND_LINE: {
            DlCommandLine c;
            DL_ReadCommandLine(r, c);
            if (f) f->SetCommandLine(c);
            break;
        }
        case DL_MESSAGE_LINE:
            r.U8();
            if (f) f->PaintMessageLine(r);
            else DL_SkipOperands(r, DL_PAINT);
            return true;
        case DL_HANDSHAKE:
            // Only sets a flag. The screen size is posted later by GUI_RunPendingModal, outside
            // the run of this list.
            GUI_RequestFrameUpdate();
            break;
        case DL_FOCUS:
            if (f) {
                f->Command()->awaitSingleKey = true;
                f->Command()->line->setFocus();
            }
            break;
        case DL_QUERY_PLACEMENTS:
            GUI_ReportPlacements();
            GUI_ReportFrameRect();
            break;
        case DL_TITLE_STATE: {
            DlTitleState t;
            DL_ReadTitleState(r, t);
            if (f) f->SetTitle(t);
            return true;
        }
        case DL_CLIPBOARD_COPY:
            GUI_CopyToClipboard(r.Text());
            break;
        case DL_WINDOW_STATE: {
            DlWindowState s;
            DL_ReadWindowState(r, s);
            if (f) f->SetWindowState(s);
            break;
        }
        case DL_PASTE:
            r.Skip(r.Left());
            GUI_PasteClipboard();
            break;
        case DL_CAPTION: {
            const std::string caption = r.Text();
            if (f) f->setWindowTitle(QString::fromStdString(caption));
            return true;
        }
        case DL_CURSOR:
            // InputMode reads this flag to restore the help cursor after a busy phase has cleared
            // the override cursors.
            if (f) f->helpMode = true;
            QApplication::setOverrideCursor(Qt::WhatsThisCursor);
            break;
        case DL_OWNER:
            r.Skip(r.Left());
            break;
        case DL_CLIPBOARD_DATA: {
            DlByteText t;
            DL_ReadByteText(r, t);
            GUI_CollectClipboardText(t.value, t.text);
            break;
        }
        case DL_FLASH:
            // While flashed is set, further requests do not alert the user again; a window that is
            // not minimized is left alone.
            if (f && f->isMinimized() && !f->flashed) {
                QApplication::alert(f);
                f->flashed = true;
            }
            return true;
        case DL_TAB_SIZE:
            g_screen.tabWidth = r.U8();
            break;
        case DL_CHARSET:
            g_screen.wholeRunTranslation = r.U8() != 0;
            break;
        case DL_SCROLL_BAR: {
            DlScrollBar b;
            DL_ReadScrollBar(r, b);
            if (!r.bad) GUI_SetScrollBar(b);
            return true;
        }
        case DL_FIXED_PARTS: {
            DlFixedParts p;
            DL_ReadFixedParts(r, p);
            if (!r.bad) GUI_SetSplits(p);
            return true;
        }
        case DL_LOCAL_MENU: {
            const int slot = r.U8();
            std::vector<DlEntry> items;
            DL_ReadEntries(r, items);
            if (!r.bad) GUI_SetWindowButtons(slot, items);
            return true;
        }
        case DL_EDIT_FIELD: {
            DlEditField e;
            DL_ReadEditField(r, e);
            if (!r.bad) GUI_SetInlineEdit(e);
            break;
        }
        case DL_FORM_CONTROLS: {
            const int slot = r.U8();
            std::vector<DlControlItem> items;
            bool continued = false;
            DL_ReadControlItems(r, items, &continued);
            if (!r.bad) GUI_BuildDialogControls(slot, items, continued);
            return true;
        }
        case DL_FORM_UPDATE: {
            const int slot = r.U8();
            std::vector<DlStateItem> items;
            // The reader needs somewhere to put the flag, but an update is applied item by item
            // and does not pass it on, unlike DL_FORM_CONTROLS.
            bool continued = false;
            DL_ReadStateItems(r, items, &continued);
            if (!r.bad) GUI_UpdateDialogControls(slot, items);
            return true;
        }
        case DL_COLUMN_STOPS: {
            const int slot = r.U8();
            std::vector<int> stops;
            DL_ReadStops(r, stops);
            if (!r.bad) GUI_SetTabMarkers(slot, stops);
            return true;
        }
        case DL_PALETTE: {
            const int slot = r.U8();
            std::vector<QColor> colours;
            for (std::size_t i = 0; i < DL_PALETTE_ENTRIES && !r.bad; ++i) {
                // Red and green are read into variables first because C++ does not fix the order
                // in which arguments are evaluated. With three reads inside the call the colour
                // parts could be swapped.
                const int red = r.U8(), green = r.U8();
                colours.emplace_back(red, green, r.U8());
            }
            if (!r.bad) GUI_SetBrushes(slot, colours);
            return true;
        }
        case DL_TOOLTIP: {
            DlTooltip t;
            DL_ReadTooltip(r, t);
            if (!r.bad) GUI_SetTooltip(t);
            return true;
        }
        case DL_STATUS_TEXT: {
            const std::string text = r.Text();
            GUI_StatusMessage(text, 1);
            // The event is not posted here but at the next pending modal step, and it is held back
            // there while the link error flag is set.
            GUI_RequestStatusEvent();
            break;
        }
        case DL_MENU:
            GUI_BuildMenu(r);
            break;
        case DL_PAGE_LIST:
            GUI_BuildPageMenu(r);
            break;
        case DL_FILE_HISTORY:
            GUI_SetRecentFiles(r);
            return true;
        case DL_TOOLBAR:
            GUI_BuildToolbar(r);
            break;
        case DL_TOOLBAR_SHOWN: {
            // Read in a statement of its own so that the toolbar byte is surely taken before the
            // one passed beside it.
            const int toolbar = r.U8();
            GUI_ShowBars(toolbar, r.U8());
            break;
        }
        case DL_FILE_DIALOG:
            GUI_RequestModal(r);
            break;
        case DL_PDF_HELP:
            GUI_ShowPdfTopic(r.Text());
            break;
        case DL_EDITOR: {
            DlEditor e;
            DL_ReadEditor(r, e);
            if (!r.bad) GUI_EditChildOperation(e);
            break;
        }
        case DL_WINDOW_SOFTKEYS: {
            const int slot = r.U8();
            std::vector<DlEntry> keys;
            DL_ReadSoftkeys(r, keys);
            // The keys are read in either case to reach the end of the operands, and are dropped
            // when the slot has no edit child.
            if (GUI_HasEditChild(slot)) GUI_SetSoftButtons(slot, keys);
            return true;
        }
        case DL_DRAG_TEXT: {
            DlByteText t;
            DL_ReadByteText(r, t);
            GUI_StartDrag(t.text);
            break;
        }
        default: {
            // The parts that land later (menus, toolbar, dialogs, editors, scroll bars, ...): their
            // operands are read to their end here.
            const DlKind kind = DL_OpcodeKind(op);
            if (kind == DlKind::Unknown) Incompatible();
            DL_SkipOperands(r, op);
            // The protocol's table decides for opcodes without a case of their own: this kind lets
            // the list go on, the others end it.
            if (kind == DlKind::Continues) return true;
            break;
        }
    }
    // Reached by the cases that break: they end the list with an empty reply, and opcodes behind
    // them are not carried out. A new case that should let the list continue must return true
    // instead.
    EmptyReply(reply);
    return false;
}

}  // namespace

void GUI_RunDisplayList(const std::uint8_t* request, std::uint8_t* reply) {
    const std::size_t n = HOST_GetU16(request);
    // The core asks for an edit child's text and then sends lists until it has come: the next
    // list sends it.
    GUI_RunEditTextTransfer();
    // An empty list counts as complete, which also ends the waiting state an earlier DL_CONTINUED
    // left behind.
    if (n == 0) {
        g_screen.listComplete = true;
        EmptyReply(reply);
        return;
    }
    // The list is copied first: what the opcodes do must not depend on the caller's buffer.
    std::vector<std::uint8_t> copy(request + 2, request + 2 + std::min(n, kListLimit));
    // The length as sent, even when the copy was cut: for 20000 this holds 20000 while the reader
    // sees 16624 bytes. DL_SET_LENGTH may replace it.
    g_screen.lengthWord = n;
    DlReader r(copy.data(), copy.size());
    while (!r.bad && r.More()) {
        const int op = r.U8();
        if (DL_OpcodeKind(op) == DlKind::Unknown) Incompatible();
        if (!Opcode(r, op, reply)) return;
    }
    // The list ran out, or the reader went bad, without an ending opcode: the caller still gets a
    // zero word.
    EmptyReply(reply);
}

void GUI_ScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int saved = GUI_DispatchState();
    // In the running state GUI_PostEvent drops its records, so the state has to change before the
    // first opcode posts something.
    GUI_SetDispatchState(GUI_STATE_BUSY);
    // The destructor lowers the count even when an exception such as the one from GUI_ExitProcess
    // passes through. A count, unlike a flag, stays right when one list is run inside another.
    struct Depth {
        Depth() { ++g_screen.depth; }
        ~Depth() { --g_screen.depth; }
    } depth;
    GUI_RunDisplayList(request, reply);
    // Whatever changes the state during a list must put it back. A mismatch is reported, and the
    // caller's state is restored in either case.
    if (GUI_DispatchState() != GUI_STATE_BUSY) GUI_WarningBox("Fatal Dispatch Error #463");
    GUI_SetDispatchState(saved);
}

bool GUI_ListComplete() { return g_screen.listComplete; }
bool GUI_InScreenDriver() { return g_screen.depth > 0; }
bool GUI_BusyShown() { return g_screen.busyShown; }
int GUI_TabWidth() { return g_screen.tabWidth; }
int GUI_CaretHides() { return g_screen.caretHides; }
void GUI_ResetScreenDriver() { g_screen = ScreenDriverState{}; }

}  // namespace qtfe
