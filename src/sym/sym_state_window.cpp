// The sYmbol.STATE window: the element counts of the database's indexes and tables, and the
// settings that change how names are read and shown.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"
#include "sym/sym_windows.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"

namespace {

// Serves both as the width of the label area and as the length of a label text: nine characters
// and the closing mark.
constexpr int kLabelColumns = 10;
constexpr char kLabelMark = 0x10;
// The refresh bit the symbol database gathers on every change.

struct Row {
    // Points to a string literal and is not owned, while `value` holds text built for this one
    // row.
    const char* label;
    std::string value;
};

// Right-aligns in six columns so that the counts line up. A larger number widens the text, and the
// longest 32-bit value has ten digits, which fits the buffer.
std::string Count(std::uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%6u", n);
    return text;
}

// The locals are counted in a list of each program, so their total is summed over the programs.
std::uint32_t LocalCount() {
    std::uint32_t n = 0;
    for (int i = 0; i < SYM_ProgramCount(); ++i) n += SYM_Program(i)->lists[SYM_LIST_LOCALS].count;
    return n;
}

std::string RegisterName(int reg) {
    char text[64] = {};
    SYM_RegisterLocationName(text, reg);
    return std::string("    ") + text;
}

std::vector<Row> Rows() {
    struct Counted {
        const char* label;
        SymIndexKind index;
    };
    // SYM_IX_COUNT marks the locals, which have no index here. The loop below must test for it
    // before it calls SYM_GetIndex.
    static const Counted kIndexes[] = {
        {"statics", SYM_IX_STATICS}, {"functions", SYM_IX_FUNCTIONS}, {"locals", SYM_IX_COUNT},
        {"modules", SYM_IX_MODULES}, {"types", SYM_IX_TYPES},         {"macros", SYM_IX_MACROS},
        {"sources", SYM_IX_SOURCES}, {"lines", SYM_IX_LINES},         {"stacks", SYM_IX_STACKS},
        {"attribute", SYM_IX_FRAMEOFFSETS}, {"maps", SYM_IX_RANGES},  {"sections", SYM_IX_SECTIONS},
    };
    std::vector<Row> rows;
    for (const Counted& c : kIndexes)
        rows.push_back({c.label, Count(c.index == SYM_IX_COUNT ? LocalCount() : SYM_GetIndex(c.index).count)});
    rows.push_back({"programs", Count(static_cast<std::uint32_t>(SYM_ProgramCount()))});
    rows.push_back({"compilers", Count(static_cast<std::uint32_t>(SYM_FormatCount()))});
    const SymSettings& s = SYM_Settings();
    // The rows from here on depend partly on the settings, so the number of rows can change
    // between two redraws. The second prefix is shown only beside a first one.
    if (s.prefix) {
        std::string v = std::string("    '") + s.prefix;
        if (s.prefix2) v += std::string(" '") + s.prefix2;
        rows.push_back({"prefix", v});
    }
    if (s.postfix) rows.push_back({"postfix", std::string("    '") + s.postfix});
    rows.push_back({"case", s.caseSensitive ? "    ON" : "    OFF"});
    if (s.strip) rows.push_back({"strip", Count(static_cast<std::uint32_t>(s.strip))});
    rows.push_back({"frame", RegisterName(s.frameRegister)});
    rows.push_back({"static", RegisterName(s.staticRegister)});
    if (s.xStack) rows.push_back({"x-stack", "    HITACHI"});
    return rows;
}

int Redraw(WindowRecord* w) {
    // The rows are built anew on every redraw, so counts and settings are current, and the content
    // height is set from the same list.
    const std::vector<Row> rows = Rows();
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    // Label and value of a line are painted in turn, and each pass ends with area 3 selected, as
    // it was when the clip bounds were first read.
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        const bool row = line < static_cast<int>(rows.size());
        WIN_SelectOutputArea(2);
        WIN_SetPosition(0, line);
        if (row) {
            std::string label = rows[static_cast<std::size_t>(line)].label;
            // Pads or cuts the label to nine characters so that the mark lands in the tenth
            // column. "attribute" and "compilers" fill the nine exactly; a longer label would lose
            // its end.
            label.resize(kLabelColumns - 1, ' ');
            WIN_PutText(label + kLabelMark);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        WIN_SelectOutputArea(3);
        WIN_SetPosition(0, line);
        if (row) WIN_PutText(rows[static_cast<std::size_t>(line)].value);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    w->contentHeight = static_cast<int>(rows.size());
    return 1;
}

}  // namespace

int SYM_StateWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kLabelColumns, 0, 0, 0, 0);
    if (!w) return 1;
    w->title = "sYmbol.STATE";
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = Redraw;
    w->contentWidth = 20;
    // The rows are built once here just for their number, which also becomes the requested height;
    // the requested width is 10 + 20 = 30.
    w->contentHeight = static_cast<int>(Rows().size());
    w->requestedWidth = kLabelColumns + 20;
    w->requestedHeight = w->contentHeight;
    WIN_ShowNewWindow();
    return 1;
}
