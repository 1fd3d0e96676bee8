// Message boxes: the display's own box in GUI mode, a small temporary form window in character mode.
#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/form_internal.h"
#include "win/guievent.h"
#include "win/input_queue.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

int Buttons(const FormField* form) {
    int n = 0;
    FORM_Walk(form, 0, 0, [&](const FormField* f, const FormPlace&, int) {
        const FormKindInfo* k = FORM_KindInfo(f);
        if (k && k->face == FormFace::Button) ++n;
        return FormStep::Go;
    });
    return n;
}

}  // namespace

void WIN_MessageBox(int promptPosition, const FormField* form, int width, int height, int cursorColumn,
                    int cursorLine, std::uint32_t windowId, const char* text, WinMessageBoxProc answer) {
    if (WIN_DisplayGui()) {
        WIN_SetMessageBoxAnswer(answer);
        // The file-dialog request with the box kind: the message, then the title, left empty so
        // that the box carries the program's caption.
        WIN_BeginDisplayList();
        WIN_ListPut8(DL_FILE_DIALOG);
        const int buttons = Buttons(form);
        WIN_ListPut8(buttons <= 1 ? DL_BOX_OK : buttons == 2 ? DL_BOX_YES_NO : DL_BOX_YES_NO_CANCEL);
        WIN_ListPutText(text ? text : "", WIN_FORM_TEXT_MAX);
        WIN_ListPutText("");
        WIN_ListPut8(DL_END);
        WIN_SendBuiltList();
        WIN_FlushDisplay();
        return;
    }
    WindowRecord* w = WIN_CreateWindowOnce(WIN_CF_FORM | WIN_CF_TEMPORARY, 0, 0, 0, 0, 0, windowId);
    if (!w) return;
    w->form = const_cast<FormField*>(form);
    WIN_InstallFormProcedures(w);
    w->contentWidth = width;
    w->contentHeight = height;
    WIN_ShowNewWindow();
    w->title = "QUARNEX";
    w->changeFlags |= WIN_CH_TITLE;
    WIN_SetCurrentWindow(w);
    WIN_EnterWindowTextMode(promptPosition);
    const WindowGeometry& g = w->geometry;
    WIN_PlaceCursor(g.column + g.fixedColumns + cursorColumn, g.line + g.headerLines + cursorLine);
}
