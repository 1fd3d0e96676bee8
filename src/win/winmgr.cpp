// Window interaction modes and scrolling.
#include "win/winmgr.h"

#include <algorithm>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "script/vlq.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr_internal.h"

namespace {

// Keeps a stack of nested interaction modes and does the scrolling of windows. Entering a mode
// saves the surrounding state in a frame, including cursor, command line, argument stack, devices
// and active window, and then starts the mode; leaving runs the window's own leave steps and puts
// most of that state back. Starting a mode directly replaces the current one without a new frame.
// Saved windows are kept with their slot, so that one destroyed meanwhile is dropped on return.
// Scroll amounts are first left pending and later clamped to the content when they are applied.
struct ModeState {
    int mode = WIN_MODE_NONE;
    int inputFlags = 0;
    WindowModeFrame stack[WIN_MODE_STACK];
    // The softkeys of a mode are the base of an argument stack of its own, one per depth.
    ArgumentStack softkeyStacks[WIN_MODE_STACK];
    // Number of frames in use. The current mode belongs to frame depth - 1, which holds the state
    // from before it was entered.
    int depth = 0;
    // Scroll amount waiting to be applied, not yet limited to the content.
    int dx = 0, dy = 0;
    const CommandEntry* softkeys = nullptr;
    WinInfoPrinter infoPrinter = nullptr;
    WindowRecord* infoWindow = nullptr;
    // Slot of infoWindow, compared before the pointer is used, since the window may have been
    // destroyed since.
    int infoSlot = -1;
    std::string infoText;
    WinMouseLimits limits;
    // Set while the active window's geometry is exchanged with its zoomCopy; leaving the mode then
    // swaps them back.
    bool zoomed = false;
};
ModeState g_mode;

// A missing window or procedure gives 0, the same as a message the procedure did not handle.
int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

// The window a frame names, when it still exists.
WindowRecord* Alive(WindowRecord* w, int slot) { return w && WIN_WindowBySlot(slot) == w ? w : nullptr; }

// Text mode takes the flags from the window itself, so a window's inputFlags must be set before
// its mode starts.
int FlagsOf(int mode, WindowRecord* w) {
    switch (mode) {
        case WIN_MODE_MOVE: return 10;
        case WIN_MODE_CHANGE: return 8;
        case WIN_MODE_TEXT: return w ? w->inputFlags : 4;
        case WIN_MODE_SCALE:
        case WIN_MODE_FRAME: return 4;
        case WIN_MODE_COMMAND_EDIT: return 0x6440;
        case WIN_MODE_MARKING: return 22;
        default: return 0;
    }
}

bool Frames() { return !WIN_DisplayGui() && WIN_DisplayInfo().frameStyle != 0; }

// All four bounds are inclusive, hence the - 1 at the callers.
WinMouseLimits LimitsOf(int left, int top, int right, int bottom) {
    WinMouseLimits l;
    l.left = static_cast<std::int16_t>(left);
    l.top = static_cast<std::int16_t>(top);
    l.right = static_cast<std::int16_t>(right);
    l.bottom = static_cast<std::int16_t>(bottom);
    return l;
}

WinMouseLimits ScreenLimits() { return LimitsOf(0, 0, WIN_Screen().columns - 1, WIN_Screen().lines - 1); }

// Shows a softkey table for the mode at the top of the stack (null: the command's own).
void ShowSoftkeys(const CommandEntry* table) {
    // Recorded even for a null table, which leaves the argument stack in force unchanged.
    g_mode.softkeys = table;
    if (!table || g_mode.depth == 0) return;
    // Each depth has its own stack, so a nested mode does not overwrite the softkeys of the mode
    // below it. It lives in g_mode and thus stays valid after this call.
    ArgumentStack& st = g_mode.softkeyStacks[g_mode.depth - 1];
    st = ArgumentStack{};
    st.entries[0].description = table;
    CBF_SetArgumentStack(&st);
}

// The device is set first, as the two calls after it take no argument and depend on what is
// current.
void MakeDeviceCurrent(ModuleDescriptor* device) {
    if (!device) return;
    HOST_SetCurrentDevice(device);
    CBF_SelectModule();
    CBF_UseModuleFunctions();
}

// Scaling lets the mouse use the whole window. Text mode leaves out fixed columns and header
// lines: a window at column 10, 40 wide with 5 fixed columns, gives columns 15 to 49.
void StartTextMode(WindowRecord* w, int mode) {
    const WindowGeometry& g = w->geometry;
    if (!Frames()) WIN_BringToFront(w);
    w->changeFlags |= WIN_CH_STATE1;
    if (mode == WIN_MODE_SCALE) {
        g_mode.limits = LimitsOf(g.column, g.line, g.column + g.width - 1, g.line + g.height - 1);
    } else {
        WIN_SetInfoLineWindow(w);
        ShowSoftkeys(w->windowSoftkeys);
        g_mode.limits = LimitsOf(g.column + g.fixedColumns, g.line + g.headerLines, g.column + g.width - 1,
                                 g.line + g.height - 1);
        // Puts the screen cursor on the window's own cursor, held within the limits because that
        // position may lie outside the visible part.
        if (Frames() && (w->inputFlags & 0x6040) == 0x6040) {
            WinScreenState& s = WIN_Screen();
            s.cursorColumn = std::clamp(g.column + g.fixedColumns + w->cursorColumn, static_cast<int>(g_mode.limits.left),
                                        static_cast<int>(g_mode.limits.right));
            s.cursorLine = std::clamp(g.line + g.headerLines + w->cursorLine, static_cast<int>(g_mode.limits.top),
                                      static_cast<int>(g_mode.limits.bottom));
        }
    }
    if (w->activity != 2) {
        // The first entry into the edit: the geometry it started from is kept.
        w->zoomCopy.geometry = w->geometry;
        w->zoomCopy.scrollColumn = w->scrollColumn;
        w->zoomCopy.scrollLine = w->scrollLine;
        if (w->enterEdit) w->enterEdit(w);
    }
    // Set last, so that a repeated start while editing skips the block above and keeps the first
    // saved geometry.
    w->activity = 2;
}

}  // namespace

int WIN_WindowMode() { return g_mode.mode; }
int WIN_ModeDepth() { return g_mode.depth; }
// Null for an index outside the frames in use. The pointer goes to the live frame, which a later
// mode at that depth overwrites.
WindowModeFrame* WIN_ModeFrame(int index) {
    return index >= 0 && index < g_mode.depth ? &g_mode.stack[index] : nullptr;
}
int WIN_InputFlags() { return g_mode.inputFlags; }
// Modes 1 to 15 act on a window: starting one activates the current window, and leaving it runs
// that window's leave steps. Other modes start with no current or active window.
bool WIN_IsWindowMode(int mode) { return mode >= 1 && mode <= 15 && (mode & 0xF) != 0; }
const CommandEntry* WIN_ModeSoftkeys() { return g_mode.softkeys; }
WinInfoPrinter WIN_InfoLinePrinter() { return g_mode.infoPrinter; }
// A window destroyed since it became the information line's is no longer asked to print.
WindowRecord* WIN_InfoLineWindow() { return Alive(g_mode.infoWindow, g_mode.infoSlot); }
// A window without a printer counts as none, which clears all three fields together.
void WIN_SetInfoLineWindow(WindowRecord* w) {
    g_mode.infoPrinter = w ? w->infoPrinter : nullptr;
    g_mode.infoWindow = w && w->infoPrinter ? w : nullptr;
    g_mode.infoSlot = g_mode.infoWindow ? w->slotId : -1;
}
const WinMouseLimits& WIN_MouseLimits() { return g_mode.limits; }
const std::string& WIN_InfoLineText() { return g_mode.infoText; }

void WIN_ShowModeSoftkeys(const CommandEntry* table) { ShowSoftkeys(table); }

void WIN_EnterWindowMode(int promptPosition, int mode) {
    if (g_mode.depth >= WIN_MODE_STACK) WIN_RaiseError("#win_stackov");
    WIN_ClearMessageLine(WIN_ML_PROMPT);
    // The frame describes the state being left, so f.mode is the outer mode. All of it must be
    // read before WIN_StartWindowMode, which replaces the mode, the active window and the command
    // line.
    WindowModeFrame& f = g_mode.stack[g_mode.depth++];
    f = WindowModeFrame{};
    f.mode = g_mode.mode;
    f.cursorColumn = WIN_Screen().cursorColumn;
    f.cursorLine = WIN_Screen().cursorLine;
    f.inputFlags = g_mode.inputFlags;
    f.active = WIN_ActiveWindow();
    // The slot is kept beside the pointer so that leaving can tell whether the window still
    // exists.
    f.activeSlot = f.active ? f.active->slotId : -1;
    f.infoPrinter = g_mode.infoPrinter;
    f.infoWindow = g_mode.infoWindow;
    f.infoSlot = f.infoWindow ? f.infoWindow->slotId : -1;
    f.zoomed = g_mode.zoomed;
    f.scriptRunning = VLQ_ScriptRunning();
    f.device = HOST_CurrentDevice();
    f.commandLineDevice = HOST_CommandLineDevice();
    f.arguments = CBF_ArgumentStack();
    f.softkeys = g_mode.softkeys;
    f.mouseLimits = g_mode.limits;
    f.helpTopic = CBF_HelpTopic();
    f.prompt = std::string(CBF_PromptBuffer()).substr(0, 256);
    f.screenColumns = WIN_Screen().columns;
    f.screenLines = WIN_Screen().lines;
    const char* line = CBF_CommandLineText();
    f.commandLine = line ? std::string(line).substr(0, 258) : std::string();
    // The cursor must not lie behind the shortened text: position 280 in a line of 300 characters
    // becomes 258.
    f.commandCursor = std::min(CBF_CommandLineCursor(), static_cast<int>(f.commandLine.size()));
    WIN_StartWindowMode(promptPosition, mode);
}

// Also usable on its own to change the mode at the present depth; the frame then still leads back
// to the state from before the first of them.
void WIN_StartWindowMode(int, int mode) {
    // The leave procedure belonged to the mode being replaced. A new one must therefore be set
    // after the start.
    if (g_mode.depth > 0) g_mode.stack[g_mode.depth - 1].onLeave = nullptr;
    g_mode.mode = mode;
    g_mode.infoText.clear();
    // Read before the branch below, which may clear the current window; the switch still works
    // with this one.
    WindowRecord* w = WIN_CurrentWindow();
    if (WIN_IsWindowMode(mode)) {
        WIN_SetActiveWindow(w);
        if (w) MakeDeviceCurrent(w->device);
        CBF_SetCommandLine("", 0);
    } else {
        WIN_SetCurrentWindow(nullptr);
        WIN_SetActiveWindow(nullptr);
    }
    g_mode.inputFlags = FlagsOf(mode, w);
    switch (mode) {
        case WIN_MODE_MOVE:
        case WIN_MODE_CHANGE:
            if (w) {
                WIN_BringToFront(w);
                ShowSoftkeys(WIN_WindowModeSoftkeys(w, mode));
                g_mode.infoText = WIN_ModeInfoText(w, mode);
                w->changeFlags |= WIN_CH_REDRAW;
            }
            g_mode.limits = ScreenLimits();
            break;
        case WIN_MODE_TEXT:
        case WIN_MODE_SCALE:
            if (w) StartTextMode(w, mode);
            break;
        case WIN_MODE_FRAME:
            WIN_Screen().cursorColumn = WIN_Screen().pointerX;
            WIN_Screen().cursorLine = WIN_Screen().pointerY;
            if (w) ShowSoftkeys(WIN_WindowModeSoftkeys(w, mode));
            break;
        case WIN_MODE_COMMAND_EDIT: {
            // The edited text is parsed on a stack of its own, so the softkeys of the mode it
            // was started from are there again when it ends.
            g_mode.softkeys = nullptr;
            // With no frame on the stack, slot 0 is used, so the index cannot become negative.
            ArgumentStack& st = g_mode.softkeyStacks[g_mode.depth > 0 ? g_mode.depth - 1 : 0];
            st = ArgumentStack{};
            CBF_SetArgumentStack(&st);
            break;
        }
        case WIN_MODE_MARKING:
            ShowSoftkeys(WIN_MarkingSoftkeys());
            if (Frames()) {
                WIN_Screen().cursorColumn = WIN_Screen().pointerX;
                WIN_Screen().cursorLine = WIN_Screen().pointerY;
            }
            break;
        default:
            break;
    }
}

// Returns 0 if there is no mode to leave or the window refuses, 1 if the mode was left, and 2 if
// leaving also destroyed a temporary window, whose pointer must then not be used.
int WIN_LeaveWindowMode(bool otherWindowClicked) {
    if (g_mode.depth == 0) return 0;
    WindowModeFrame& f = g_mode.stack[g_mode.depth - 1];
    int result = 1;
    if (WIN_IsWindowMode(g_mode.mode)) {
        WindowRecord* w = WIN_ActiveWindow();
        if (w) {
            if (!Send(w, WIN_MSG_FOCUS_OUT)) w->mouseState = 0;
            // A refusal returns before anything is restored, so mode and frame stay in force,
            // although the window has already had its focus-out message.
            if (w->activity == 2 && w->leaveEdit && !w->leaveEdit(w)) return 0;
            WIN_SetRedrawFlags(WIN_RF_FRAMES);
            if (g_mode.zoomed) {
                std::swap(w->geometry, w->zoomCopy.geometry);
                g_mode.zoomed = false;
            }
            // A window of kind 3 lasts as long as its mode, unless another window was clicked;
            // then it stays open like the rest.
            if (w->kind == 3 && !otherWindowClicked) {
                WIN_DestroyWindow(w);
                result = 2;
            } else {
                // Back to 0, so the next edit saves its starting geometry anew.
                w->activity = 0;
                w->changeFlags |= WIN_CH_STATE1;
                if (w->backFlag) WIN_SendToBack(w);
            }
        }
    }
    // Copied now because the procedure is called last, when the frame is already released. If it
    // enters a mode itself, that mode reuses this frame.
    const WinModeLeaveProc onLeave = f.onLeave;
    WinScreenState& s = WIN_Screen();
    s.cursorColumn = f.cursorColumn;
    s.cursorLine = f.cursorLine;
    g_mode.inputFlags = f.inputFlags;
    g_mode.mode = f.mode;
    g_mode.limits = f.mouseLimits;
    g_mode.softkeys = f.softkeys;
    g_mode.zoomed = f.zoomed;
    // If the window is gone, its printer is dropped with it.
    g_mode.infoPrinter = Alive(f.infoWindow, f.infoSlot) ? f.infoPrinter : nullptr;
    g_mode.infoWindow = Alive(f.infoWindow, f.infoSlot);
    g_mode.infoSlot = f.infoSlot;
    g_mode.infoText.clear();
    CBF_SetHelpTopic(f.helpTopic);
    if (f.arguments) CBF_SetArgumentStack(f.arguments);
    // The order matters: the module is selected for the command-line device, then the functions
    // for the device that was current, which is thus current again at the end.
    if (f.commandLineDevice) {
        HOST_SetCurrentDevice(f.commandLineDevice);
        CBF_SelectModule();
    }
    if (f.device) {
        HOST_SetCurrentDevice(f.device);
        CBF_UseModuleFunctions();
    }
    CBF_SetCommandLine(f.commandLine.c_str(), f.commandCursor);
    WIN_SetActiveWindow(Alive(f.active, f.activeSlot));
    --g_mode.depth;
    if (onLeave) onLeave();
    return result;
}

void WIN_CancelWindowMode() {
    // The sound request is skipped when nothing was left, be it a refusal or an empty stack.
    if (WIN_LeaveWindowMode()) WIN_SoundRequest(769);
}

// Ignored outside a mode.
void WIN_SetModeLeaveProc(WinModeLeaveProc proc) {
    if (g_mode.depth > 0) g_mode.stack[g_mode.depth - 1].onLeave = proc;
}

void WIN_CloseCurrentWindow() {
    if (WIN_IsWindowMode(g_mode.mode)) {
        const int r = WIN_LeaveWindowMode();
        if (r != 1) return;   // refused, or leaving destroyed the temporary window already
    }
    if (WindowRecord* w = WIN_CurrentWindow()) WIN_DestroyWindow(w);
    WIN_SetCurrentWindow(nullptr);
    WIN_SetActiveWindow(nullptr);
}

// For a screen whose size changed: leaving a mode copies the saved cursor back unchecked. Both
// columns and lines must be at least 1.
void WIN_ClampModeFrame(WindowModeFrame* f, int columns, int lines) {
    if (!f) return;
    f->cursorColumn = std::clamp(f->cursorColumn, 0, columns - 1);
    f->cursorLine = std::clamp(f->cursorLine, 0, lines - 1);
}

// Replaces an amount still waiting; it does not add to it.
void WIN_SetPendingScroll(int dx, int dy) {
    g_mode.dx = dx;
    g_mode.dy = dy;
}

void WIN_TakePendingScroll(int* dx, int* dy) {
    *dx = g_mode.dx;
    *dy = g_mode.dy;
    g_mode.dx = g_mode.dy = 0;
}

// Returns how far the window can really move, without moving it. With 200 content columns and 70
// visible, the last position is 130, so 68 more from column 100 gives 30. If the content fits, the
// only position is 0. The sum is done in 64 bits so that very large steps cannot overflow.
int WIN_ClampHScroll(WindowRecord* w, int dx) {
    const int visible = w->geometry.width - w->geometry.fixedColumns;
    const long long maxPos = std::max<long long>(0, static_cast<long long>(w->contentWidth) - visible);
    const long long pos = std::clamp<long long>(static_cast<long long>(w->scrollColumn) + dx, 0, maxPos);
    const int d = static_cast<int>(pos - w->scrollColumn);
    if (d) w->changeFlags |= WIN_CH_COLUMN_LAYOUT;
    return d;
}

int WIN_ClampVScroll(WindowRecord* w, int dy) {
    const int visible = w->geometry.height - w->geometry.headerLines;
    const long long maxPos = std::max<long long>(0, static_cast<long long>(w->contentHeight) - visible);
    const long long pos = std::clamp<long long>(static_cast<long long>(w->scrollLine) + dy, 0, maxPos);
    return static_cast<int>(pos - w->scrollLine);
}

// Applies the pending amount and uses it up, even if nothing can move. Returns 2 when the lines
// moved, otherwise 1.
int WIN_ScrollWindowBy(WindowRecord* w) {
    const int dx = WIN_ClampHScroll(w, g_mode.dx);
    const int dy = WIN_ClampVScroll(w, g_mode.dy);
    w->scrollColumn += dx;
    w->scrollLine += dy;
    g_mode.dx = g_mode.dy = 0;
    if (dx || dy) w->changeFlags |= WIN_CH_REDRAW;
    return dy ? 2 : 1;
}

// Returns 0 for a code it does not handle and 1 for one it has used up. The last digit gives the
// direction: 1 right, 2 down, 4 left, 8 up. Single steps count only with frames set.
int WIN_ScrollKeys(std::uint16_t code, bool frames) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return 0;
    // A page keeps two columns of the old view: 70 visible columns move by 68. Very small windows
    // still move by 1.
    const int pageX = std::max(1, w->geometry.width - w->geometry.fixedColumns - 2);
    const int pageY = std::max(1, w->geometry.height - w->geometry.headerLines - 2);
    int dx = 0, dy = 0;
    switch (code) {
        case 0x3031: dx = pageX; break;
        case 0x3032: dy = pageY; break;
        case 0x3034: dx = -pageX; break;
        case 0x3038: dy = -pageY; break;
        case 0x3041: dx = WIN_SCROLL_END; break;
        case 0x3042: dy = WIN_SCROLL_END; break;
        case 0x3044: dx = -WIN_SCROLL_END; break;
        case 0x3048: dy = -WIN_SCROLL_END; break;
        case 0x3111: if (!frames) return 0; dx = 1; break;
        case 0x3112: if (!frames) return 0; dy = 1; break;
        case 0x3114: if (!frames) return 0; dx = -1; break;
        case 0x3118: if (!frames) return 0; dy = -1; break;
        default: return 0;
    }
    if (w->freeze) {
        // Repeated attempts do not repeat the message.
        if (!(WIN_MessageLineFlags() & WIN_ML_ERROR) || WIN_MessageHelpKey() != "#win_nopan")
            WIN_ShowMessageKey("#win_nopan");
        // The key counts as used although the frozen window does not move.
        return 1;
    }
    // Set before the scroll procedure runs, so that it finds the amount. It is not clamped yet and
    // may be WIN_SCROLL_END.
    WIN_SetPendingScroll(dx, dy);
    if (w->scrollProc) w->scrollProc(w, 1);
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// Frame 0 holds the argument stack from before the first mode. It is put back before g_mode is
// cleared, as the modes' own stacks are emptied with it.
void WIN_ResetWindowModes() {
    // The argument stack in force may be one of the modes' own.
    if (g_mode.depth > 0 && g_mode.stack[0].arguments) CBF_SetArgumentStack(g_mode.stack[0].arguments);
    g_mode = ModeState{};
}
