#include "osaware/windows.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "debug/address.h"
#include "debug/device.h"
#include "debug/popup.h"
#include "osaware/config.h"
#include "osaware/item_menu.h"
#include "osaware/machine.h"
#include "osaware/task.h"
#include "sym/sym.h"
#include "win/guievent.h"
#include "win/header_lines.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// The descriptor a configuration command's program returns at.
enum : std::size_t { kDescKind = 0, kDescLines = 2, kDescWidth = 3, kDescHeaders = 4, kDescProgram = 6, kDescText = 8 };
enum : std::uint8_t { kKindWindow = 4, kKindMessage = 5 };
constexpr std::uint32_t kHeaderAttribute = 0xC400, kLastHeaderAttribute = 0xC800;
constexpr int kMessageWidth = 257;

struct ConfigWindow {
    std::uint32_t generation = 0;
    std::vector<std::uint8_t> frame;
    std::size_t program = 0;
    std::vector<std::string> headers;
    TaskOutputList output;
    int selected = -1;
    TaskItemMenu menu;
    // A window program that raised: the message, held while the configuration and the target stay
    // as they were, so that the window shows it once instead of running into it on every refresh.
    bool failed = false;
    std::uint32_t failedTarget = 0;
    std::string failure;
    bool HoldsFailure() const {
        return failed && generation == TASK_Generation() && failedTarget == EMU_TargetChangeCount();
    }
};
std::map<WindowRecord*, ConfigWindow> g_windows;

std::string AddressText(const TaskOutputItem& item) {
    char b[64] = {};
    EMU_FormatAddress(b, AddressValue{item.value, item.access ? item.access : ACCESS_D});
    return b;
}

int RedrawConfig(WindowRecord* w) {
    auto it = g_windows.find(w);
    if (it == g_windows.end()) return 1;
    ConfigWindow& c = it->second;
    WIN_SelectOutputArea(1);
    const int first = w->maxHeaderLines - static_cast<int>(c.headers.size());
    for (std::size_t k = 0; k < c.headers.size(); ++k) {
        WIN_SetPosition(0, first + static_cast<int>(k));
        WIN_PutText(c.headers[k], k + 1 < c.headers.size() ? kHeaderAttribute : kLastHeaderAttribute);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    WIN_SetPosition(0, 0);
    c.output.items.clear();
    auto oneLine = [w](const std::string& text) {
        WIN_PutText(text);
        WIN_EndLine();
        WIN_ClearToBottom();
        w->contentHeight = 1;
        return 1;
    };
    if (c.generation != TASK_Generation()) return oneLine("task configuration changed");
    if (c.HoldsFailure()) return oneLine(c.failure);
    TaskRun run;
    if (!CBF_RunCatching([&] { run = TASK_RunProgram(c.program, TaskFrame{c.frame.data(), c.frame.size()}, &c.output); })) {
        const char* key = CBF_LastRaisedKey();
        c.failed = true;
        c.failedTarget = EMU_TargetChangeCount();
        c.failure = key ? WIN_MessageKeyText(key) : "";
        c.output.items.clear();
        WIN_SetAttribute(0);
        WIN_SetPosition(0, 0);
        return oneLine(c.failure);
    }
    c.failed = false;
    WIN_SetAttribute(0);
    const int lines = WIN_Output().line + 1;
    if (run.end == TaskRunEnd::Failed) WIN_PutText(" " + run.error);
    WIN_EndLine();
    WIN_ClearToBottom();
    w->contentHeight = lines;
    return 1;
}

// A click selects the item and its address for the address pop-up; only the right button's request
// for the pop-up gives the window the item's local menu: the menu its second text names, else the
// address pop-up.
int ConfigWindowProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_PRESS && message != WIN_MSG_DOUBLE && message != WIN_MSG_CONTEXT) return 0;
    // A right click is the window system's to open the pop-up with: its answer is 0.
    const int handled = message == WIN_MSG_CONTEXT ? 0 : 1;
    const int item = TASK_ItemAtCell(w, w->cursorColumn, w->cursorLine);
    if (item < 0) return handled;
    ConfigWindow& c = g_windows[w];
    c.selected = item;
    const TaskOutputItem& i = c.output.items[static_cast<std::size_t>(item)];
    const AddressValue address{i.value, i.access ? i.access : ACCESS_D};
    if (message == WIN_MSG_CONTEXT) {
        w->localMenu = TASK_ItemMenu(c.menu, address, i.texts[1] ? i.texts[1] : "", nullptr);
        return handled;
    }
    EMU_SelectPopupAddress(address);
    if (message == WIN_MSG_DOUBLE) {
        const std::string command = TASK_ItemCommand(w, item);
        if (!command.empty()) WIN_RunWindowCommand(command.c_str());
    }
    return handled;
}

// The information line: the selected address and its symbol.
void ConfigInfo(WindowRecord* w) {
    const ConfigWindow& c = g_windows[w];
    if (c.selected < 0 || c.selected >= static_cast<int>(c.output.items.size())) return;
    const TaskOutputItem& item = c.output.items[static_cast<std::size_t>(c.selected)];
    TASK_PrintItemInfo(AddressValue{item.value, item.access ? item.access : ACCESS_D});
}

std::size_t ProgramOffset(const std::uint8_t* desc) {
    return static_cast<std::size_t>(desc[kDescProgram] | (desc[kDescProgram + 1] << 8));
}

void OpenConfigWindow(const std::uint8_t* desc, std::size_t room, TaskFrame frame) {
    ConfigWindow c;
    c.generation = TASK_Generation();
    c.frame.assign(frame.base, frame.base + frame.size);
    c.program = static_cast<std::size_t>(desc - TASK_CodeArea()) + ProgramOffset(desc);
    std::size_t at = kDescText;
    for (int k = 0; k < desc[kDescHeaders]; ++k) {
        const std::size_t n = strnlen(reinterpret_cast<const char*>(desc + at), room - at);
        if (at + n >= room) CBF_RaiseError("#task_taskder");
        c.headers.emplace_back(reinterpret_cast<const char*>(desc + at), n);
        at += n + 1;
    }
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(static_cast<int>(c.headers.size())), 0, 0, 0);
    if (!w) return;
    if (desc[kDescWidth]) w->requestedWidth = desc[kDescWidth];
    if (desc[kDescLines]) w->requestedHeight = desc[kDescLines] + static_cast<int>(c.headers.size());
    w->redraw = RedrawConfig;
    w->windowProc = ConfigWindowProc;
    w->infoPrinter = ConfigInfo;
    w->checkProc = [](WindowRecord* r) {
        const auto it = g_windows.find(r);
        if (it == g_windows.end() || !it->second.HoldsFailure()) r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->destroyNotify = [](WindowRecord* r) { g_windows.erase(r); };
    g_windows[w] = std::move(c);
    WIN_ShowNewWindow();
}

// The message program runs on the command's frame, which holds the arguments it read.
std::string MessageLine(std::size_t program, TaskFrame frame) {
    char text[kMessageWidth + 1] = {};
    std::memset(text, ' ', kMessageWidth);
    TaskRun run;
    {
        const WinKeptOutput kept(text, kMessageWidth);
        run = TASK_RunProgram(program, frame);
    }
    if (run.end == TaskRunEnd::Failed) TASK_RaiseProgramError(run);
    std::string line(text, kMessageWidth);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

}  // namespace

int TASK_RunConfigCommand(CommandValue program) {
    std::vector<std::uint8_t> frame(TASK_FRAME_SIZE);
    const TaskRun run = TASK_RunProgram(static_cast<std::size_t>(program), TaskFrame{frame.data(), frame.size()});
    if (run.end == TaskRunEnd::Failed) TASK_RaiseProgramError(run);
    if (!CBF_ExecuteMode() || run.end != TaskRunEnd::Returned) return 1;
    const std::size_t size = TASK_Config().image.size();
    if (run.next + kDescText > size) TASK_RaiseProgramError(TaskRun{TaskRunEnd::Failed, 0, "descriptor outside the program"});
    const std::uint8_t* desc = TASK_CodeArea() + run.next;
    if (desc[kDescKind] == kKindMessage) {
        WIN_ShowMessageText(MessageLine(run.next + kDescText, TaskFrame{frame.data(), frame.size()}).c_str());
    } else if (desc[kDescKind] == kKindWindow) {
        OpenConfigWindow(desc, size - run.next, TaskFrame{frame.data(), frame.size()});
    }
    return 1;
}

int TASK_ItemAtCell(WindowRecord* w, int column, int line) {
    auto it = g_windows.find(w);
    if (it == g_windows.end() || !w->bodyOrigin) return -1;
    const int x = column - w->scrollColumn, y = line - w->scrollLine;
    const int bodyColumns = w->bufferColumns - w->maxFixedColumns, bodyLines = w->bufferLines - w->maxHeaderLines;
    if (x < 0 || y < 0 || x >= bodyColumns || y >= bodyLines) return -1;
    const ScreenCell cell = w->bodyOrigin[y * w->bufferColumns + x];
    const std::uint32_t tag = cell & 0xFFFF0000u;
    if (tag < TASK_ITEM_TAG) return -1;
    const int item = static_cast<int>((tag - TASK_ITEM_TAG) / TASK_ITEM_TAG_STEP);
    return item < static_cast<int>(it->second.output.items.size()) ? item : -1;
}

std::string TASK_ItemCommand(WindowRecord* w, int item) {
    auto it = g_windows.find(w);
    if (it == g_windows.end() || item < 0 || item >= static_cast<int>(it->second.output.items.size())) return "";
    const TaskOutputItem& i = it->second.output.items[static_cast<std::size_t>(item)];
    if (!i.texts[0]) return "";
    return std::string(i.texts[0]) + " " + AddressText(i);
}

WindowRecord* TASK_CreateListWindow(const char* title, int (*redraw)(WindowRecord*), int width) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return nullptr;
    w->title = title;
    w->redraw = redraw;
    w->checkProc = [](WindowRecord* r) {
        r->changeFlags |= WIN_CH_REDRAW;
        return 1;
    };
    w->requestedWidth = w->contentWidth = width;
    return w;
}

// ---- MTXTRC ---------------------------------------------------------------------------------

namespace {
int RedrawSteps(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("cycle command                    accu");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const std::vector<TaskTraceStep> steps = TASK_TracedSteps();
    const OutputDevice& out = WIN_Output();
    const int first = std::max(0, out.clipTop), last = std::min<int>(out.clipBottom, static_cast<int>(steps.size()) - 1);
    for (int k = first; k <= last; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%5d ", k);
        WIN_SetPosition(0, k);
        WIN_PutText(number + TASK_FormatTracedStep(steps[static_cast<std::size_t>(k)]));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, std::max(first, last + 1));
    WIN_ClearToBottom();
    w->contentHeight = static_cast<int>(steps.size());
    return 1;
}
}  // namespace

int TASK_MtxTrcCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TASK_StartStepTrace();
    if (TASK_CreateListWindow("TASK.MTXTRC", RedrawSteps, 43)) WIN_ShowNewWindow();
    return 1;
}

// ---- TASK.NAME ------------------------------------------------------------------------------

namespace {
constexpr std::size_t kNameLines = 255;
int RedrawNames(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText("   magic name                             flag");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const std::vector<TaskNameEntry>& names = TASK_Names();
    const std::size_t n = std::min(names.size(), kNameLines);
    for (std::size_t k = 0; k < n; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "%08X %-32s %c", names[k].id, names[k].name.c_str(), names[k].automatic ? 'a' : 'm');
        WIN_SetPosition(0, static_cast<int>(k));
        WIN_PutText(line);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, static_cast<int>(n));
    WIN_ClearToBottom();
    w->contentHeight = static_cast<int>(n);
    return 1;
}
}  // namespace

int TASK_NameViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (TASK_CreateListWindow("TASK.NAME", RedrawNames, 47)) WIN_ShowNewWindow();
    return 1;
}

// ---- Pick lists -----------------------------------------------------------------------------

namespace {
struct PickList {
    std::string header;
    std::vector<std::string> rows, commands;
};
std::map<WindowRecord*, PickList> g_picks;

int RedrawPick(WindowRecord* w) {
    const auto it = g_picks.find(w);
    if (it == g_picks.end()) return 1;
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    WIN_PutText(it->second.header);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const std::vector<std::string>& rows = it->second.rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        WIN_SetPosition(0, static_cast<int>(k));
        WIN_PutText(rows[k]);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, static_cast<int>(rows.size()));
    WIN_ClearToBottom();
    w->contentHeight = static_cast<int>(rows.size());
    return 1;
}

int PickProc(WindowRecord* w, int message) {
    if (message != WIN_MSG_DOUBLE) return 0;
    const auto it = g_picks.find(w);
    if (it == g_picks.end()) return 0;
    const int row = w->cursorLine;
    if (row < 0 || row >= static_cast<int>(it->second.commands.size())) return 1;
    // A copy: the command may close this window.
    const std::string command = it->second.commands[static_cast<std::size_t>(row)];
    WIN_RunWindowCommand(command.c_str());
    return 1;
}
}  // namespace

void TASK_OpenPickList(const char* title, const std::string& header, std::vector<std::string> rows,
                       std::vector<std::string> commands) {
    std::size_t width = header.size();
    for (const std::string& r : rows) width = std::max(width, r.size());
    WindowRecord* w = TASK_CreateListWindow(title, RedrawPick, static_cast<int>(width));
    if (!w) return;
    w->windowProc = PickProc;
    w->destroyNotify = [](WindowRecord* r) { g_picks.erase(r); };
    g_picks[w] = PickList{header, std::move(rows), std::move(commands)};
    WIN_ShowNewWindow();
}

void TASK_ResetWindowsForTests() {
    g_windows.clear();
    g_picks.clear();
}
