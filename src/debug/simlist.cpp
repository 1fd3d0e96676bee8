#include "debug/simlist.h"

#include <string>

#include "sim/models.h"
#include "win/header_lines.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kColumn = 40;

void PutCell(const std::string& text) {
    const std::string cut = text.substr(0, kColumn);
    WIN_PutText(cut);
    for (std::size_t i = cut.size(); i < static_cast<std::size_t>(kColumn); ++i) WIN_PutChars(" ", 1);
}

int Redraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    PutCell("file");
    PutCell("model");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    // The models loaded now: the lines of those unloaded since go.
    w->contentHeight = static_cast<int>(SIM_Models().size());
    int line = 0;
    for (const auto& m : SIM_Models()) {
        WIN_SetPosition(0, line++);
        PutCell(m->file);
        PutCell(m->name);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, line);
    WIN_ClearToBottom();
    return 1;
}

}  // namespace

void EMU_OpenModelList() {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return;
    w->title = "SIM.List";
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->contentWidth = 2 * kColumn;
    w->contentHeight = static_cast<int>(SIM_Models().size());
    w->requestedWidth = 2 * kColumn;
    w->redraw = Redraw;
    WIN_ShowNewWindow();
}
