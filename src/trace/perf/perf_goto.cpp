// The goto dialog of a PERF.List window: the address typed runs as D.GOTO, which makes it the
// debugger's track address; while the dialog is open the list shows that address's row in its
// middle with the cursor on it.
#include <cstdio>

#include "trace/perf/perf.h"
#include "win/form_dialog.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr std::uint32_t kDialogId = 0x50474F54;   // "PGOT"
constexpr std::uint32_t kTextSize = 256;
enum Role : std::int32_t { kAddress = 1, kGoto, kCancel };

struct GotoDialog {
    WindowRecord* window = nullptr;
    WindowRecord* list = nullptr;
    char address[kTextSize] = {};
    FormField fields[6] = {};
} g_goto;

// The window is still open (the window system may have closed it meanwhile).
bool Open(const WindowRecord* w, std::uint32_t id = 0) {
    for (int i = 0; w && i < WIN_WindowCount(); ++i)
        if (WIN_WindowAt(i) == w) return !id || w->windowId == id;
    return false;
}

void Close() {
    if (!PERF_GotoDialogOpen()) return;
    WIN_DestroyWindow(g_goto.window);
    g_goto.window = nullptr;
    // The list leaves its goto state.
    if (Open(g_goto.list)) g_goto.list->changeFlags |= WIN_CH_REDRAW;
}

void Goto() {
    if (!*g_goto.address) return;
    const std::string command = std::string("D.GOTO ") + g_goto.address;
    WIN_RunWindowCommand(command.c_str());
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    if (int shown = 0; WIN_DialogStandardField(f, buffer, state, &shown)) {
        if (buffer && *state == 1 && f->parameter == kAddress) Goto();
        return shown;
    }
    if (f->parameter == kGoto) Goto();
    if (f->parameter == kCancel) Close();
    return 0;
}

}  // namespace

void PERF_OpenGotoDialog(WindowRecord* list) {
    g_goto.list = list;
    FormField* f = g_goto.fields;
    *f++ = WIN_DialogFrame(0, 0, 31, 2, " Address");
    *f++ = WIN_DialogText(1, 1, 29, g_goto.address, kTextSize, Field, kAddress);
    *f++ = WIN_DialogButton(1, 3, "  Goto   ", Field, kGoto);
    *f++ = WIN_DialogButton(20, 3, " Cancel  ", Field, kCancel);
    *f = FormField{};
    g_goto.window = WIN_OpenDialogForm(g_goto.fields, "Perf Goto", kDialogId);
    PERF_ListGotoDialogOpened(list);
}

bool PERF_GotoDialogOpen() {
    if (Open(g_goto.window, kDialogId)) return true;
    g_goto.window = nullptr;
    return false;
}
