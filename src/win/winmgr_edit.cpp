// Editing a text for a window in the command line, re-creating a window from its edited command,
// running a window's commands, the title brackets and the entry into window text mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/error.h"
#include "core/module.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update_char.h"
#include "win/guievent.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::size_t kLineLimit = 4200;   // prompt + text + 10 must stay below it
constexpr std::size_t kCommandLimit = 4199;

struct EditState {
    WindowRecord* recreated = nullptr;   // the window whose command is edited
    int slot = -1;
    std::string title;                   // with the slot: a later window at the same place is not it
    WinEditFinished finished = nullptr;
    std::string prompt;
    int savedCreationMode[WIN_MODE_STACK] = {};
};
EditState g_edit;

ModuleDescriptor* DeviceOf(const WindowRecord* w) { return w && w->device ? w->device : HOST_CurrentDevice(); }
const char* PromptOf(const ModuleDescriptor* d) { return d ? d->prompt : "::"; }

WindowRecord* Recreated() {
    WindowRecord* w = g_edit.recreated;
    return w && WIN_WindowBySlot(g_edit.slot) == w && w->title == g_edit.title ? w : nullptr;
}

void ClearRecreation() {
    g_edit.recreated = nullptr;
    g_edit.slot = -1;
    g_edit.title.clear();
    g_edit.finished = nullptr;
}

// The window's command: its title behind the device prompt.
std::string CommandOf(const WindowRecord* w) {
    const std::string& title = w->title;
    const char* prompt = PromptOf(DeviceOf(w));
    const std::size_t p = std::strlen(prompt);
    if (p && title.compare(0, p, prompt) == 0) return title.substr(p);
    const std::size_t sep = title.find("::");
    return sep == std::string::npos ? title : title.substr(sep + 2);
}

// The on-leave procedure of every command edit: a window shown by the edited command has taken the
// old one's place already; without one the edit ends and the old window is drawn again.
void OnEditLeft() {
    const int depth = WIN_ModeDepth();
    if (depth >= 0 && depth < WIN_MODE_STACK) WIN_SetCreationMode(g_edit.savedCreationMode[depth]);
    // The edit's own prompt goes; the device's comes back.
    if (const ModuleDescriptor* d = HOST_CommandLineDevice(); d && !g_edit.prompt.empty()) CBF_SetPrompt(d->prompt);
    g_edit.prompt.clear();
    WIN_EndCommandEdit();
}

void SetBrackets(bool on) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    std::int32_t& flag = w->creatorWords[0];
    if ((flag != 0) == on) return;
    flag = on ? 1 : 0;
    w->changeFlags |= WIN_CH_STATE1;
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
}

int Send(WindowRecord* w, int message) { return w && w->windowProc ? w->windowProc(w, message) : 0; }

}  // namespace

int WIN_EditCommandText(const char* prompt, const char* text, int cursorColumn) {
    if (!prompt) prompt = "";
    if (!text) text = "";
    ModuleDescriptor* device = DeviceOf(WIN_CurrentWindow());
    if (std::strlen(PromptOf(device)) + std::strlen(prompt) + std::strlen(text) + 10 >= kLineLimit) {
        CBF_ShowLineTooLong();
        return 0;
    }
    const std::string kept = prompt;
    std::string line = text;
    if (line.empty() || line.back() != ' ') line += ' ';
    if (WIN_DisplayGui() && WIN_WindowMode() == WIN_MODE_COMMAND_EDIT) WIN_LeaveWindowMode();
    WIN_EnterWindowMode(0, WIN_MODE_COMMAND_EDIT);
    g_edit.savedCreationMode[WIN_ModeDepth() - 1] = WIN_CreationMode();
    WIN_SetCreationMode(2);
    WIN_SetModeLeaveProc(OnEditLeft);
    g_edit.prompt = kept;
    if (device) {
        HOST_SetCurrentDevice(device);
        CBF_SelectModule();
        CBF_UseModuleFunctions();
    }
    // The line runs behind the device's prompt and the edit's own ("B::" "V " "total = 5").
    if (!kept.empty()) CBF_SetPrompt((PromptOf(device) + kept).c_str());
    const int length = static_cast<int>(line.size());
    CBF_SetCommandLine(line.c_str(), cursorColumn < 0 || cursorColumn > length ? length : cursorColumn);
    CBF_SetInputContextKind(CBF_INPUT_COMMANDLINE);
    if (!WIN_DisplayGui()) WIN_Screen().cursorLine = WIN_CommandLineRow();
    CBF_RedrawInput();
    CBF_ParseCommandLine();
    return 1;
}

int WIN_PromptCommandText(const char* prompt, const char* text, int cursorColumn) {
    return WIN_EditCommandText(prompt, text, cursorColumn);
}

const std::string& WIN_CommandEditPrompt() { return g_edit.prompt; }

int WIN_StartCommandEdit(int cursorColumn, WinEditFinished editFinished) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return 0;
    // Leaving an edit under way ends its re-creation before this one starts.
    if (WIN_DisplayGui() && WIN_WindowMode() == WIN_MODE_COMMAND_EDIT) {
        WIN_LeaveWindowMode();
        if (WIN_WindowBySlot(w->slotId) != w) return 0;
        WIN_SetCurrentWindow(w);
    }
    ClearRecreation();
    if (!WIN_EditCommandText("", CommandOf(w).c_str(), cursorColumn)) return 0;
    g_edit.recreated = w;
    g_edit.slot = w->slotId;
    g_edit.title = w->title;
    g_edit.finished = editFinished;
    return 1;
}

int WIN_EnterCommandEdit() {
    if (WIN_WindowMode() != WIN_MODE_COMMAND_EDIT) return 0;
    WIN_SetErrorShown(false);
    const int ok = CBF_ExecuteCommandLine();
    if (WIN_WindowMode() == WIN_MODE_COMMAND_EDIT && ok && !WIN_ErrorShown()) WIN_LeaveWindowMode();
    return 1;
}

WindowRecord* WIN_RecreatedWindow() { return Recreated(); }

void WIN_EndCommandEdit() {
    // The edited window stays; it is drawn again in full.
    if (WindowRecord* old = Recreated()) old->changeFlags |= 0x20e;
    ClearRecreation();
}

bool WIN_TakeOverRecreatedWindow(WindowRecord* shown) {
    WindowRecord* old = Recreated();
    if (!old || !shown || shown == old || shown == old->previous) return false;
    WindowGeometry& g = shown->geometry;
    g.column = old->geometry.column;
    g.line = old->geometry.line;
    g.width = old->geometry.width;
    g.height = old->geometry.height;
    g.fixedColumns = std::min(old->geometry.fixedColumns, shown->maxFixedColumns);
    g.headerLines = std::min(old->geometry.headerLines, shown->maxHeaderLines);
    shown->pixelX = old->pixelX;
    shown->pixelY = old->pixelY;
    shown->zoomCopy = old->zoomCopy;
    WIN_SaveWindowView(shown, shown->storeCopy);
    WIN_SaveWindowView(shown, shown->shownCopy);
    const WinEditFinished finished = g_edit.finished ? g_edit.finished : old->editFinished;
    ClearRecreation();
    if (finished) finished(shown, old);
    // Off its page meanwhile, so that destroying the old window does not touch it.
    shown->visibility |= 1;
    WIN_DestroyWindow(old);
    shown->visibility &= ~1u;
    if (shown->backFlag && shown->kind == 1) WIN_SendToBack(shown);
    shown->changeFlags |= 0x2000e;
    WIN_SetRedrawFlags(WIN_RF_FRAMES);
    shown->stage = 2;
    return true;
}

int WIN_RunWindowCommand(const char* text) {
    if (!text) text = "";
    WindowRecord* w = WIN_CurrentWindow();
    const int slot = w ? w->slotId : -1;
    ModuleDescriptor* device = DeviceOf(w);
    if (std::strlen(PromptOf(device)) + std::strlen(text) > kCommandLimit) {
        CBF_ShowLineTooLong();
        return 0;
    }
    ModuleDescriptor* before = HOST_CurrentDevice();
    if (device) {
        HOST_SetCurrentDevice(device);
        CBF_UseModuleFunctions();
    }
    const int result = CBF_ExecuteCommand(text);
    if (HOST_CurrentDevice() != before) {
        HOST_SetCurrentDevice(before);
        CBF_UseModuleFunctions();
    }
    // The command may have closed the window.
    if (w && WIN_WindowBySlot(slot) == w) w->changeFlags |= WIN_CH_REDRAW;
    return result;
}

void WIN_SetTitleBrackets() { SetBrackets(true); }
void WIN_ClearTitleBrackets() { SetBrackets(false); }
bool WIN_TitleBracketsShown(const WindowRecord* w) { return w && w->creatorWords[0] != 0; }

void WIN_EnterWindowTextMode(int promptPosition) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w) return;
    const int slot = w->slotId;
    WIN_SoundRequest(768);
    WIN_EnterWindowMode(promptPosition, WIN_MODE_TEXT);
    WinScreenState& s = WIN_Screen();
    s.cursorColumn = w->geometry.column + w->geometry.fixedColumns;
    s.cursorLine = w->geometry.line + w->geometry.headerLines;
    w->cursorColumn = 0;
    w->cursorLine = 0;
    // As for a click on the first body cell.
    WIN_SetCurrentWindow(w);
    if (Send(w, WIN_MSG_PRESS) && WIN_WindowBySlot(slot) == w && WIN_CurrentWindow() == w) Send(w, WIN_MSG_CLICKED);
}

void WIN_ResetCommandEdit() { g_edit = EditState{}; }
