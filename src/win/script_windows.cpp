// The script interpreter's windows: the script list (PLIST), which follows the next line to
// execute and marks the breakpoint line, and the macro window (PMACRO).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "win/script_windows.h"

#include "script/vlq_internal.h"
#include "win/window_system.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

constexpr std::uint32_t kCommentAttribute = 0x0200;
constexpr std::uint32_t kBreakAttribute = 0x7800;
constexpr int kTabWidth = 8;

// Where a list window keeps its own state in the record.
int& SeenNextOf(WindowRecord* w) { return w->creatorWords[1]; }
int& CursorLineOf(WindowRecord* w) { return w->creatorWords[2]; }   // 1-based, 0 none

std::string ExpandTabs(const char* text, int* commentAt, int commentOffset) {
    std::string out;
    for (int i = 0; text[i]; ++i) {
        if (i == commentOffset) *commentAt = static_cast<int>(out.size());
        if (text[i] == '\t') {
            out.append(static_cast<std::size_t>(kTabWidth - out.size() % kTabWidth), ' ');
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<VlqListRow> VLQ_ScriptListRows() {
    std::vector<VlqListRow> rows;
    if (!VLQ_ScriptLoaded()) {
        rows.push_back({VLQ_SingleStepRequest() ? "single step" : "no program", -1, false, false});
        return rows;
    }
    static const char kMarks[] = "   gsSr()e";
    const ScriptFrame* f = VLQ_CurrentFrame();
    const ScriptLine* breakLine = VLQ_BreakPointer();
    for (const ScriptLine& ln : f->lines->lines) {
        if (ln.kind == VLQ_LINE_END) break;
        char head[40];
        const int depth = ln.depth > 5 ? 5 : ln.depth;
        char number[16] = "";
        if (ln.kind != VLQ_LINE_EMPTY) std::snprintf(number, sizeof number, "%d.", f->lines->Number(&ln));
        const bool next = &ln == f->current;
        std::snprintf(head, sizeof head, "%c%c%*s%6s ", next ? '>' : ' ', kMarks[ln.kind < 10 ? ln.kind : 0], depth, "",
                      number);
        int comment = -1;
        std::string text = ExpandTabs(ln.text, &comment, ln.kind == VLQ_LINE_EMPTY ? 0 : ln.commentOffset);
        const int headLength = static_cast<int>(std::string(head).size());
        rows.push_back({head + text, comment < 0 ? -1 : headLength + comment, &ln == breakLine, next});
    }
    return rows;
}

namespace {

std::vector<std::string> MacroRows() {
    std::vector<std::string> rows;
    const std::string text = VLQ_MacroListing();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        rows.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return rows;
}

int VisibleLines(const WindowRecord* w) { return std::max(1, w->geometry.height - w->geometry.headerLines); }

// Keeps the next line to execute in view: when it comes near the top or the bottom, the list
// scrolls so that it stands a tenth of the height below the top.
void Follow(WindowRecord* w, int index) {
    const int h = VisibleLines(w);
    const int top = w->scrollLine;
    if (index - top < h / 10 || (top + h - 1) - index < h / 3) {
        const int maxTop = std::max(0, w->contentHeight - h);
        w->scrollLine = std::clamp(index - 2 * (h / 10), 0, maxTop);
    }
}

// The local menu and the buttons: commands run in the window's context about its cursor line.
enum PlistAction { GO_TILL, SET_HERE, TOGGLE_BREAK, EDIT_HERE };

int RunForCursorLine(CommandValue action) {
    WindowRecord* w = WIN_CurrentWindow();
    if (!w || !VLQ_ScriptLoaded()) return 0;
    const std::string line = std::to_string(CursorLineOf(w) > 0 ? CursorLineOf(w) : 1) + ".";
    const std::string file = VLQ_CurrentFileName();
    const bool isFile = VLQ_CurrentFrame()->fileName != "()";
    std::string command;
    switch (action) {
        case GO_TILL:
            command = "CONT " + line + (isFile ? " " + file : "");
            break;
        case SET_HERE:
            command = "JUMPTONE " + line;
            break;
        case TOGGLE_BREAK: {
            const ScriptLine* b = VLQ_BreakPointer();
            const bool onBreak = b && VLQ_CurrentFrame()->lines->Number(b) == CursorLineOf(w);
            command = onBreak ? "PBREAK" : "PBREAK " + line + " " + file;
            break;
        }
        default:
            command = "PEDIT " + file + " " + line;
            break;
    }
    return WIN_RunWindowCommand(command.c_str());
}

const char* const kButtonCommands[] = {"PSTEP", "CONT", "STOP", "ENDDO", "WR.PLIST", "WR.PMACRO", "WR.PEDIT"};

int RunButton(CommandValue index) { return WIN_RunWindowCommand(kButtonCommands[index]); }

const LocalMenuEntry kPlistMenu[] = {
    {CMD_SOFTKEY, "", "", "GotoTill ", GO_TILL, RunForCursorLine, "[:gotill]&Goto Till Here"},
    {CMD_SOFTKEY, "", "", " Here    ", SET_HERE, RunForCursorLine, "[:here]Set PC &Here"},
    {CMD_SOFTKEY, "", "", " Break   ", TOGGLE_BREAK, RunForCursorLine, "[:break]&Toggle breakpoint"},
    {CMD_SOFTKEY, "", "", " Edit    ", EDIT_HERE, RunForCursorLine, "[:edit]&Edit Here"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const LocalMenuEntry kPlistButtons[] = {
    {CMD_SOFTKEY, "", "", " Step    ", 0, RunButton, "[:pstep]Step"},
    {CMD_SOFTKEY, "", "", "Continue ", 1, RunButton, "[:pgo]Continue"},
    {CMD_SOFTKEY, "", "", " Stop    ", 2, RunButton, "[:pstop]Stop"},
    {CMD_SOFTKEY, "", "", " Enddo   ", 3, RunButton, "[:pend]Enddo"},
    {CMD_SOFTKEY, "", "", " List    ", 4, RunButton, "[:list]List"},
    {CMD_SOFTKEY, "", "", " Macros  ", 5, RunButton, "[:view]Macros"},
    {CMD_SOFTKEY, "", "", " Edit    ", 6, RunButton, "[:edit]Edit"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The script's file and the cursor line stand on the window's last line, so that its title stays
// the command that opens it again (STOre writes the title as that command).
void PlistFooter(WindowRecord* w) {
    std::string text = VLQ_ScriptLoaded() ? "file: " + std::string(VLQ_CurrentFileName()) : std::string("file:");
    if (CursorLineOf(w) > 0) text += " line: " + std::to_string(CursorLineOf(w)) + ".";
    WIN_PutText(text.c_str());
}

int PlistRedraw(WindowRecord* w) {
    const std::vector<VlqListRow> rows = VLQ_ScriptListRows();
    // One line more than the script, so that its last line can be scrolled above the footer.
    w->contentHeight = static_cast<std::int32_t>(rows.size()) + 1;
    int next = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].next) next = static_cast<int>(i);
    // The local menu is offered only while a script is loaded.
    const LocalMenuEntry* menu = VLQ_ScriptLoaded() ? kPlistMenu : nullptr;
    if (w->localMenu != menu) {
        w->localMenu = menu;
        w->changeFlags |= WIN_CH_LOCAL_MENU;
    }
    if (next != SeenNextOf(w)) {
        SeenNextOf(w) = next;
        WIN_ClearTitleBrackets();
        CursorLineOf(w) = next + 1;
    }
    // A window whose title is in brackets stays where it is.
    if (next >= 0 && !WIN_TitleBracketsShown(w)) Follow(w, next);
    if (w->changeFlags & WIN_CH_REDRAW) WIN_UpdateVScroll();
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    for (int y = out.clipTop; y <= out.clipBottom; ++y) {
        WIN_SetAttribute(0);
        WIN_SetPosition(0, y);
        if (y >= 0 && y < static_cast<int>(rows.size())) {
            const VlqListRow& r = rows[static_cast<std::size_t>(y)];
            const std::uint32_t plain = r.breakpoint ? kBreakAttribute : 0;
            const int split = r.commentStart < 0 ? static_cast<int>(r.text.size()) : r.commentStart;
            WIN_SetAttribute(plain);
            WIN_PutChars(r.text.c_str(), split);
            WIN_SetAttribute(r.breakpoint ? kBreakAttribute : kCommentAttribute);
            WIN_PutString(r.text.c_str() + split);
            WIN_SetAttribute(plain);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetAttribute(0);
    if (next >= 0) {
        w->cursorRange[0] = 0;
        w->cursorRange[1] = static_cast<std::int32_t>(rows[static_cast<std::size_t>(next)].text.size());
        w->cursorRange[2] = next;
    } else {
        w->cursorRange[0] = w->cursorRange[1] = w->cursorRange[2] = -1;
    }
    return 1;
}

// Scrolled by the user, the list shows its title in brackets and stops following.
void PlistScroll(WindowRecord* w, int) {
    const int before = w->scrollLine;
    WIN_ScrollWindowBy(w);
    if (w->scrollLine == before) return;
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_SetCurrentWindow(w);
    WIN_SetTitleBrackets();
    WIN_SetCurrentWindow(saved);
}

int PlistProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_PRESS || !VLQ_ScriptLoaded()) return 0;
    const int line = w->scrollLine + w->cursorLine + 1;
    if (line < 1 || line >= w->contentHeight) return 0;   // the footer's line is none of the script's
    CursorLineOf(w) = line;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

int MacroRedraw(WindowRecord* w) {
    const std::vector<std::string> rows = MacroRows();
    w->contentHeight = static_cast<std::int32_t>(rows.size());
    if (w->changeFlags & WIN_CH_REDRAW) WIN_UpdateVScroll();
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    const OutputDevice& out = WIN_Output();
    for (int y = out.clipTop; y <= out.clipBottom; ++y) {
        WIN_SetPosition(0, y);
        if (y >= 0 && y < static_cast<int>(rows.size())) WIN_PutString(rows[static_cast<std::size_t>(y)].c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

WindowRecord* OpenListWindow(int (*redraw)(WindowRecord*), int rows) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    w->contentWidth = 256;
    w->contentHeight = rows;
    w->redraw = redraw;
    // What the windows list changes with every line the script runs.
    w->checkProc = WIN_MarkCurrentWindowChanged;
    return w;
}

}  // namespace

WindowRecord* VLQ_OpenPlistWindow(int firstLine) {
    const int rows = static_cast<int>(VLQ_ScriptListRows().size()) + 1;   // and the footer
    WindowRecord* w = OpenListWindow(PlistRedraw, rows);
    if (!w) return nullptr;
    w->windowProc = PlistProc;
    w->scrollProc = PlistScroll;
    w->footerProc = PlistFooter;
    w->localMenu = VLQ_ScriptLoaded() ? kPlistMenu : nullptr;
    w->buttonMenu = kPlistButtons;
    SeenNextOf(w) = -1;
    WIN_ShowNewWindow();
    if (firstLine > 0) {
        // Scrolled to the line asked for; the window follows the script from its next step on.
        int next = -1;
        const std::vector<VlqListRow> list = VLQ_ScriptListRows();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].next) next = static_cast<int>(i);
        SeenNextOf(w) = next;
        CursorLineOf(w) = firstLine;
        const int h = VisibleLines(w);
        w->scrollLine = std::clamp(firstLine - 1 - 2 * (h / 10), 0, std::max(0, rows - h));
    }
    return w;
}

WindowRecord* VLQ_OpenMacroWindow() {
    WindowRecord* w = OpenListWindow(MacroRedraw, static_cast<int>(MacroRows().size()));
    if (w) WIN_ShowNewWindow();
    return w;
}
