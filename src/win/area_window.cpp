// Area windows: a window on a message area with the newest line at the bottom, scrolled back
// through the ring, and the input line through which a script reads a typed line.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/cmd.h"
#include "win/window_system.h"
#include "script/vlq.h"
#include "win/area.h"
#include "win/form.h"
#include "win/display/dlist.h"
#include "win/display/startup.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Where an area window keeps its own state in the record.
int& AreaOf(WindowRecord* w) { return w->creatorPosition[0]; }
int& BackOf(WindowRecord* w) { return w->creatorPosition[1]; }
int& SeenOf(WindowRecord* w) { return w->creatorWords[1]; }

struct InputState {
    WindowRecord* window = nullptr;
    std::string text;
    int cursor = 0;            // from the input column
    bool overwrite = false;
    bool modeEntered = false;  // the input put the window into window text mode
};
InputState g_input;

bool AreaExists(int area) { return area >= 0 && area < AREA_Count(); }

int VisibleLines(const WindowRecord* w) { return std::max(1, w->geometry.height - w->geometry.headerLines); }

// The title is shown in brackets while the window is scrolled back.
void SetBrackets(WindowRecord* w, bool on) {
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    if (on)
        WIN_SetTitleBrackets();
    else
        WIN_ClearTitleBrackets();
    WIN_SetCurrentWindow(saved);
}

// The seen-generation mark of a window whose area has gone.
constexpr int kGone = -2;

int AreaCheck(WindowRecord* w) {
    int area = AreaOf(w);
    if (!AreaExists(area)) {
        if (SeenOf(w) != kGone) w->changeFlags |= WIN_CH_LOW_PRIORITY;
        return 0;
    }
    if (AREA_Get(area).generation != static_cast<std::uint32_t>(SeenOf(w))) w->changeFlags |= WIN_CH_LOW_PRIORITY;
    return 0;
}

// The ring line shown j lines above the window's bottom line, -1 when that is outside the ring.
int RingLineAt(const AreaRecord& a, int back, int j) {
    if (back + j >= a.lines) return -1;
    return ((a.ringPosition - 1 - back - j) % a.lines + a.lines) % a.lines;
}

// The input line's row in the body (0 the top visible line), -1 when it is not shown.
int InputRow(WindowRecord* w, const AreaRecord& a) {
    int ringLine = (a.ringPosition + a.inputLine) % a.lines;
    int j = ((a.ringPosition - 1 - ringLine) % a.lines + a.lines) % a.lines - BackOf(w);
    int h = VisibleLines(w);
    return j >= 0 && j < h ? h - 1 - j : -1;
}

int AreaRedraw(WindowRecord* w) {
    int area = AreaOf(w);
    if (!AreaExists(area)) {
        // Only the frame is left to draw; once is enough.
        if (SeenOf(w) != kGone) WIN_SetRedrawFlags(WIN_RF_FRAMES);
        SeenOf(w) = kGone;
        w->changeFlags &= ~(WIN_CH_REDRAW | WIN_CH_LOW_PRIORITY);
        return -1;
    }
    AreaRecord& a = AREA_Get(area);
    SeenOf(w) = static_cast<int>(a.generation);
    a.changed = 0;
    w->contentWidth = a.columns;
    w->contentHeight = a.lines;
    const int h = VisibleLines(w);
    int back = std::clamp(BackOf(w), 0, std::max(0, a.lines - h));
    BackOf(w) = back;
    // The scroll position follows the back-scroll, so the scroll bar and the device's clip agree.
    w->scrollLine = std::max(0, a.lines - back - h);
    if (w->changeFlags & WIN_CH_REDRAW) {
        WIN_UpdateScrollBar();
        WIN_SetVScrollRange(a.lines, a.lines - back - h, h);
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    const OutputDevice& out = WIN_Output();
    for (int y = out.clipBottom, j = 0; y >= out.clipTop; --y, ++j) {
        WIN_SetPosition(0, y);
        int ringLine = RingLineAt(a, back, j);
        if (ringLine >= 0) WIN_PutCells(&a.cells[static_cast<std::size_t>(ringLine) * a.columns], a.columns);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    int row = g_input.window == w ? InputRow(w, a) : -1;
    if (row >= 0) {
        w->cursorRange[0] = a.inputColumn;
        w->cursorRange[1] = a.columns - 1;
        w->cursorRange[2] = w->scrollLine + row;
    } else {
        w->cursorRange[0] = w->cursorRange[1] = w->cursorRange[2] = -1;
    }
    return 1;
}

void AreaScroll(WindowRecord* w, int) {
    int area = AreaOf(w);
    if (!AreaExists(area)) return;
    const AreaRecord& a = AREA_Get(area);
    const int h = VisibleLines(w);
    w->contentHeight = a.lines;
    w->scrollLine = std::max(0, a.lines - std::clamp(BackOf(w), 0, std::max(0, a.lines - h)) - h);
    WIN_ScrollWindowBy(w);
    BackOf(w) = std::max(0, a.lines - h - w->scrollLine);
    SetBrackets(w, BackOf(w) > 0);
    w->changeFlags |= WIN_CH_REDRAW;
}

// The run of cells with the tag under the cursor becomes the cursor range.
int SelectTaggedRun(WindowRecord* w) {
    if (!w->bodyOrigin) return 0;
    const int row = w->cursorLine, column = w->cursorColumn;
    const int width = w->bufferColumns - w->maxFixedColumns;
    if (row < 0 || column < 0 || column >= width || row >= w->bufferLines - w->maxHeaderLines) return 0;
    const ScreenCell* line = w->bodyOrigin + static_cast<long>(row) * w->bufferColumns;
    const std::uint8_t tag = WIN_CellTag(line[column]);
    if (!tag) return 0;
    int first = column, last = column;
    while (first > 0 && WIN_CellTag(line[first - 1]) == tag) --first;
    while (last + 1 < width && WIN_CellTag(line[last + 1]) == tag) ++last;
    w->cursorRange[0] = w->scrollColumn + first;
    w->cursorRange[1] = w->scrollColumn + last;
    w->cursorRange[2] = w->scrollLine + row;
    w->changeFlags |= WIN_CH_CURSOR;
    return 1;
}

int AreaWindowProc(WindowRecord* w, int message) {
    switch (message) {
        case WIN_MSG_PRESS:
            return SelectTaggedRun(w);
        case WIN_MSG_TEXT_LINE:
            // A line typed into the window's edit field.
            if (g_input.window != w) return 0;
            AREA_CompleteInput(w, CBF_CommandLineText() ? CBF_CommandLineText() : "");
            CBF_SetCommandLine("", 0);
            return 1;
        default:
            return 0;
    }
}

int AreaRawInput(WindowRecord* w, std::uint16_t code) { return AREA_InputKey(w, code); }

void AreaDestroyed(WindowRecord* w) {
    if (g_input.window == w) g_input = InputState{};
}

// The input text printed again into the input line: attribute 0, the rest of the line blank.
void PrintInputLine(WindowRecord* w) {
    int area = AreaOf(w);
    if (!AreaExists(area)) return;
    AreaRecord& a = AREA_Get(area);
    int ringLine = (a.ringPosition + a.inputLine) % a.lines;
    ScreenCell* line = &a.cells[static_cast<std::size_t>(ringLine) * a.columns];
    int column = std::min<int>(a.inputColumn, a.columns);
    for (std::size_t i = 0; i < g_input.text.size() && column < a.columns; ++i, ++column)
        line[column] = static_cast<std::uint8_t>(g_input.text[i]);
    for (; column < a.columns; ++column) line[column] = 32;
    a.changed = 1;
    ++a.generation;
    w->changeFlags |= WIN_CH_REDRAW;
}

void PlaceInputCursor(WindowRecord* w) {
    int area = AreaOf(w);
    if (!AreaExists(area)) return;
    const AreaRecord& a = AREA_Get(area);
    int row = InputRow(w, a);
    w->cursorColumn = static_cast<std::int16_t>(a.inputColumn + g_input.cursor - w->scrollColumn);
    w->cursorLine = static_cast<std::int16_t>(row < 0 ? 0 : row);
    w->changeFlags |= WIN_CH_CURSOR;
}

void Beep() { WIN_SoundRequest(261); }

// A new window on the area, its content the area's size, with the area window's routines; null
// when no window can be made.
WindowRecord* CreateAreaWindow(int area, std::uint32_t createFlags) {
    AreaRecord& a = AREA_Get(area);
    WindowRecord* w = WIN_CreateWindow(createFlags, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    AreaOf(w) = area;
    BackOf(w) = 0;
    SeenOf(w) = static_cast<int>(a.generation) - 1;
    w->contentWidth = a.columns;
    w->contentHeight = a.lines;
    w->checkProc = AreaCheck;
    w->redraw = AreaRedraw;
    w->scrollProc = AreaScroll;
    w->windowProc = AreaWindowProc;
    w->rawInput = AreaRawInput;
    w->destroyNotify = AreaDestroyed;
    return w;
}

}  // namespace

WindowRecord* AREA_OpenWindow(int area) {
    WindowRecord* w = CreateAreaWindow(area, 0);
    if (!w) return nullptr;
    w->windowId = AREA_WINDOW_ID + static_cast<std::uint32_t>(area);
    WIN_ShowNewWindow();
    return w;
}

namespace {

// An area window that carries a form too: the form is drawn first and offered each message first.
int AreaFormRedraw(WindowRecord* w) {
    WIN_DrawForm(w);
    return AreaRedraw(w);
}

int AreaFormWindowProc(WindowRecord* w, int message) {
    if (WIN_HandleFormMessage(w, message)) return 1;
    return AreaWindowProc(w, message);
}

// The destroy notifications the creators of form area windows installed.
std::map<const WindowRecord*, void (*)(WindowRecord*)>& FormCreatorNotifications() {
    static std::map<const WindowRecord*, void (*)(WindowRecord*)> notify;
    return notify;
}

void AreaFormDestroyed(WindowRecord* w) {
    auto& notify = FormCreatorNotifications();
    auto it = notify.find(w);
    if (it != notify.end()) {
        void (*creator)(WindowRecord*) = it->second;
        notify.erase(it);
        if (creator) creator(w);
    }
    AreaDestroyed(w);
}

}  // namespace

WindowRecord* AREA_OpenFormWindow(const char* name, void (*complete)(WindowRecord*)) {
    char padded[AREA_NAME_LENGTH + 1] = {};
    int area = 0;
    if (name && *name) {
        AREA_PadName(name, padded);
        area = AREA_FindName(padded);
        if (area < 0) area = 0;
    }
    WindowRecord* w = CreateAreaWindow(area, WIN_CF_FORM | WIN_CF_FINE_GRID);
    if (!w) return nullptr;
    w->redraw = AreaFormRedraw;
    w->windowProc = AreaFormWindowProc;
    w->destroyNotify = nullptr;
    if (complete) complete(w);
    // It stays the area's window: the area's size, whatever the form measures.
    w->contentWidth = AREA_Get(area).columns;
    w->contentHeight = AREA_Get(area).lines;
    FormCreatorNotifications()[w] = w->destroyNotify;
    w->destroyNotify = AreaFormDestroyed;
    w->windowId = AREA_WINDOW_ID + static_cast<std::uint32_t>(area);
    WIN_ShowNewWindow();
    return w;
}

int AREA_WindowArea(const WindowRecord* w) {
    if (!w || w->windowId < AREA_WINDOW_ID || w->windowId >= AREA_WINDOW_ID + AREA_MAX ||
        (w->redraw != AreaRedraw && w->redraw != AreaFormRedraw))
        return -1;
    return w->creatorPosition[0];
}

int AREA_BackScroll(const WindowRecord* w) { return AREA_WindowArea(w) < 0 ? 0 : w->creatorPosition[1]; }

void AREA_UpdateNow() {
    WindowRecord* saved = WIN_CurrentWindow();
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        if (AREA_WindowArea(w) < 0) continue;
        WIN_SetCurrentWindow(w);
        AreaCheck(w);
        if (w->changeFlags & (WIN_CH_REDRAW | WIN_CH_LOW_PRIORITY)) WIN_AfterRedraw(w, AreaRedraw(w));
    }
    WIN_SetCurrentWindow(saved);
    WIN_UpdateScreen();
}

void AREA_StartInput(WindowRecord* w) {
    if (!w || !AreaExists(AreaOf(w))) return;
    if (g_input.window && g_input.window != w) AREA_CancelInput();
    bool entered = g_input.window == w && g_input.modeEntered;
    if (!entered && !(WIN_WindowMode() == WIN_MODE_TEXT && WIN_ActiveWindow() == w)) {
        // The window takes the keys; a full mode stack raises before anything is pending.
        WIN_SetCurrentWindow(w);
        WIN_EnterWindowMode(0, WIN_MODE_TEXT);
        entered = true;
    }
    g_input = InputState{};
    g_input.window = w;
    g_input.modeEntered = entered;
    BackOf(w) = 0;
    SetBrackets(w, false);
    w->inputFlags = 0x6040;
    PrintInputLine(w);
    PlaceInputCursor(w);
    if (WIN_GuiMode()) {
        const AreaRecord& a = AREA_Get(AreaOf(w));
        int row = InputRow(w, a);
        WIN_ShowEditField(w, a.inputColumn - w->scrollColumn, row < 0 ? 0 : row, a.columns - a.inputColumn);
    }
}

WindowRecord* AREA_InputWindow() { return g_input.window; }
const std::string& AREA_InputText() { return g_input.text; }
int AREA_InputCursor() { return g_input.cursor; }

namespace {

// Ends the input state of the window; leaves the window mode the input entered.
void EndInput(WindowRecord* w) {
    const bool left = g_input.modeEntered;
    g_input = InputState{};
    w->inputFlags = 4;
    w->changeFlags |= WIN_CH_REDRAW | WIN_CH_CURSOR;
    if (WIN_GuiMode()) WIN_HideEditField(w);
    if (left && WIN_WindowMode() == WIN_MODE_TEXT && WIN_ActiveWindow() == w) WIN_LeaveWindowMode();
}

}  // namespace

void AREA_CompleteInput(WindowRecord* w, const char* text) {
    if (!w || g_input.window != w) return;
    g_input.text = text ? text : "";
    PrintInputLine(w);
    const std::string answer = g_input.text;
    EndInput(w);
    VLQ_SetEnterAnswer(answer.c_str());
    if (VLQ_ScriptLoaded()) VLQ_SetRunning();
}

void AREA_CancelInput() {
    WindowRecord* w = g_input.window;
    bool listed = false;
    for (int i = 0; w && i < WIN_WindowCount(); ++i) listed = listed || WIN_WindowAt(i) == w;
    if (listed)
        EndInput(w);
    else
        g_input = InputState{};
}

int AREA_InputKey(WindowRecord* w, std::uint16_t code) {
    if (!w || g_input.window != w || !AreaExists(AreaOf(w))) return 0;
    std::string& t = g_input.text;
    int& c = g_input.cursor;
    const int length = static_cast<int>(t.size());
    switch (code) {
        case 0x2100:
            if (c == 0) {
                Beep();
                return 1;
            }
            if (c <= length) t.erase(static_cast<std::size_t>(c - 1), 1);
            --c;
            break;
        case 0x2110:
            if (c >= length) {
                Beep();
                return 1;
            }
            t.erase(static_cast<std::size_t>(c), 1);
            break;
        case 0x2120:
        case 0x2121:
            t.clear();
            c = 0;
            break;
        case 0x2200:
            AREA_CompleteInput(w, t.c_str());
            return 1;
        case 0x2250:
            g_input.overwrite = !g_input.overwrite;
            return 1;
        case 0x3041:
            c = length;
            break;
        case 0x3044:
            c = 0;
            break;
        case 0x2011:
        case 0x2014:
        case 0x2015: {
            // A click in the window moves the cursor to the clicked column of the input.
            WindowRecord* saved = WIN_CurrentWindow();
            WIN_SetCurrentWindow(w);
            const bool inside = WIN_LocateCursorInWindow() && WIN_CursorPosition().inBody;
            WIN_SetCurrentWindow(saved);
            if (!inside) return 0;
            c = std::max(0, WIN_CursorPosition().contentColumn - AREA_Get(AreaOf(w)).inputColumn);
            break;
        }
        default: {
            if (code >= 256 && code != 0x2260) return 0;
            const char ch = code == 0x2260 ? '\t' : static_cast<char>(code);
            const bool replaces = g_input.overwrite && c < length;
            // The answer has the room of a macro value.
            if (!replaces && std::max(c, length) + 1 > VLQ_TEXT_SIZE - 1) {
                Beep();
                return 1;
            }
            if (c > length) t.append(static_cast<std::size_t>(c - length), ' ');
            if (replaces)
                t[static_cast<std::size_t>(c)] = ch;
            else
                t.insert(static_cast<std::size_t>(c), 1, ch);
            ++c;
            break;
        }
    }
    PrintInputLine(w);
    PlaceInputCursor(w);
    return 1;
}
