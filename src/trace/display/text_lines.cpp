#include "trace/display/text_lines.h"

#include <algorithm>

#include "win/output.h"
#include "win/window.h"

int TRACE_DrawLines(WindowRecord* w, const std::vector<std::string>& lines) {
    WIN_SelectOutputArea(3);
    WIN_ClearArea();
    const std::size_t top = static_cast<std::size_t>(std::max(0, w->scrollLine));
    for (std::size_t k = top; k < lines.size() && static_cast<int>(k - top) < w->bufferLines; ++k) {
        WIN_SetPosition(0, static_cast<int>(k - top));
        WIN_PutText(lines[k]);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<int>(lines.size());
    return 1;
}
