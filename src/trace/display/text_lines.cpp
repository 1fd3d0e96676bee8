#include "trace/display/text_lines.h"

#include <algorithm>

#include "win/output.h"
#include "win/window.h"

int TRACE_DrawLines(WindowRecord* w, const std::vector<std::string>& lines) {
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    // The body's positions are content lines: those from the window's top line down show.
    const OutputDevice& out = WIN_Output();
    for (int l = std::max(0, out.clipTop); l <= out.clipBottom && l < static_cast<int>(lines.size()); ++l) {
        WIN_SetPosition(0, l);
        WIN_PutText(lines[static_cast<std::size_t>(l)]);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<int>(lines.size());
    return 1;
}
