// VERSION.SOFTWARE and VERSION.HARDWARE, the bar switches, and the text-file windows.
#include "commands/shell/version.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general_version.h"
#include "core/module.h"
#include "core/store.h"
#include "expr/genfunc.h"
#include "win/form_builder.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// ---- VERSION -----------------------------------------------------------------------------------

enum : int { kSoftwareEvent = -4, kHardwareEvent = -3 };
// Each window keeps its own copy of the lines, so clearing the shared list for a later VERSION
// does not alter a window already open. Its destroyNotify removes the copy.
std::map<const WindowRecord*, std::vector<std::string>> g_versionWindows;

int VersionRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    const std::vector<std::string>& lines = g_versionWindows[w];
    const OutputDevice& out = WIN_Output();
    // Only rows inside the clip range are drawn; those past the last line are just blanked.
    for (int l = std::max(0, out.clipTop); l <= out.clipBottom; ++l) {
        WIN_SetPosition(0, l);
        if (l < static_cast<int>(lines.size())) WIN_PutString(lines[static_cast<std::size_t>(l)].c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetVScrollRange(static_cast<std::int32_t>(lines.size()), w->scrollLine, w->geometry.height);
    return 1;
}

// SOFTWARE (0), HARDWARE (1); SOFTWARE2 (2) shows the lines without asking the devices again.
int VersionList(CommandValue value) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // The old lines are cleared before the event goes out, or they would stand among the new ones.
    // Value 2 skips both steps and shows the list as it stands.
    if (value != 2) {
        COM_ClearVersionLines();
        HOST_BroadcastEvent(value == 1 ? kHardwareEvent : kSoftwareEvent);
    }
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) return 0;
    std::vector<std::string> lines = COM_VersionLines();
    std::size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    // The requested size has a minimum of 20 by 1, while the content size is the true one: 3 lines
    // of at most 12 characters ask for 20 by 3 and have a content of 12 by 3. Both are taken
    // before the lines are moved away below.
    w->requestedWidth = static_cast<std::int32_t>(std::max<std::size_t>(widest, 20));
    w->requestedHeight = static_cast<std::int32_t>(std::max<std::size_t>(lines.size(), 1));
    w->contentHeight = static_cast<std::int32_t>(lines.size());
    w->contentWidth = static_cast<std::int32_t>(widest);
    g_versionWindows[w] = std::move(lines);
    w->redraw = VersionRedraw;
    w->scrollProc = [](WindowRecord* win, int) { WIN_ScrollWindowBy(win); };
    w->destroyNotify = [](WindowRecord* win) { g_versionWindows.erase(win); };
    WIN_ShowNewWindow();
    return 1;
}

// The information form: the product, the banners of the devices, the directories and files.
struct VersionForm {
    std::vector<FormField> fields;
    std::vector<std::string> texts;   // reserved up front: the fields point into it
};
// Lives outside VersionView because the labels hold pointers into texts, which must still be there
// after the command has returned. Each VERSION.VIEW clears and rebuilds it.
VersionForm g_form;

constexpr int kMaxBanners = 5, kFormRight = 60, kValueColumn = 9;

int VersionView(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const char* banners[64] = {};
    const int count = std::min(HOST_CollectBanners(banners), kMaxBanners);
    g_form.fields.clear();
    g_form.texts.clear();
    // Growing the vector would move the strings, and the characters of short ones move along,
    // leaving earlier labels with dead pointers. At most 10 are kept: 5 banners, the build and 4
    // rows. Anyone adding texts must stay within 16 or raise it.
    g_form.texts.reserve(16);
    // Stores the text in g_form and returns a pointer that stays good until texts is cleared or
    // has to grow.
    auto keep = [](std::string text) { return g_form.texts.emplace_back(std::move(text)).c_str(); };
    FormBuilder b{g_form.fields};
    b.Label(0, 0, "[:ZQ7]QUARNEX");
    b.Label(0, 1, "\tIN-CIRCUIT EMULATION SYSTEM");
    b.Frame(0, 2, kFormRight, 2, "");
    // From here line is the next free row. Two banners take rows 3 and 4, the frame row 5, the
    // four directories and files rows 6 to 9, and the buttons row 11.
    int line = 3;
    for (int i = 0; i < count; ++i, ++line) {
        b.Label(0, line, keep(std::string("\t") + banners[i]));
        // The build number shares the row of the first banner, so without banners it does not
        // appear.
        if (i == 0) b.Label(kFormRight - 12, line, keep("\tBuild " + std::to_string(PAR_VERSION_BUILD)));
    }
    b.Frame(0, line, kFormRight, line, "");
    const std::pair<const char*, std::string> rows[] = {{"ID:", FILE_InstanceId()},
                                                        {"SYS:", FILE_SystemDirectory()},
                                                        {"TMP:", FILE_TempDirectory()},
                                                        {"CONFIG:", FILE_ConfigFileName()}};
    for (const auto& [label, value] : rows) {
        ++line;
        b.Label(0, line, label);
        // The value has to be kept as well, since rows ends with this function while the label
        // goes on pointing at its text.
        b.Label(kValueColumn, line, keep("\t" + value));
    }
    line += 2;
    b.Button(0, line, "Hardware ", "VERSION.HARDWARE");
    b.Button(12, line, "Software ", "VERSION.SOFTWARE");
    b.Button(24, line, "  Close  ", "WinCLEAR TOP");
    WIN_OpenFormWindow(b.Done(), "VERSION", -1, nullptr);
    return 1;
}

const CommandEntry kVersionTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, VersionView, ":version."},
    {CMD_SUBCOMMAND, "SOFTWARE", nullptr, "SOFTWARE ", 0, VersionList, ":version.software"},
    {CMD_SUBCOMMAND, "HARDWARE", nullptr, "HARDWARE ", 1, VersionList, ":version.hardware"},
    {CMD_SUBCOMMAND | CMD_HIDDEN, "SOFTWARE2", nullptr, "SOFTWARE2", 2, VersionList, ":version.software"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- Bars --------------------------------------------------------------------------------------

std::uint8_t g_softkeys = 1;

// One handler for three commands, told apart by value: 0 and 1 are flags in the shared
// BarSwitches, while 2 is g_softkeys in this file.
int BarSwitch(CommandValue value) {
    BarSwitches& bars = COM_BarSwitches();
    std::uint8_t* flag = value == 0 ? &bars.toolbar : value == 1 ? &bars.statusBar : &g_softkeys;
    // The argument is read into a copy that starts with the present state, so check mode returns
    // without having changed the switch.
    std::uint8_t on = *flag;
    CBF_ReadLastOnOff(&on);
    if (!CBF_ExecuteMode()) return 0;
    *flag = on;
    // The softkeys flag is not part of the bar state, so changing it sends nothing.
    if (value != 2) MENU_SendBarState(bars.toolbar, bars.statusBar);
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_GROUP, "VERSION", nullptr, " VERSION ", CBF_TableValue(kVersionTable), CBF_DispatchGroup, ":version."},
    {CMD_COMMAND, "TOOLBAR", nullptr, " TOOLBAR ", 0, BarSwitch, ":toolbar"},
    {CMD_COMMAND, "STATUSBAR", nullptr, "STATUSBAR", 1, BarSwitch, ":statusbar"},
    {CMD_COMMAND, "SOFTKEYS", nullptr, "SOFTKEYS ", 2, BarSwitch, ":softkeys"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- Text-file windows -------------------------------------------------------------------------

struct FileText {
    // Owned by this record from COM_OpenFileTextWindow on, and closed by the window's
    // destroyNotify.
    FileObject* file = nullptr;
    std::int32_t position = 0;   // of the first shown line
    // The number of the line that starts at position. The two describe the same place and must
    // change together, as in COM_ScrollFileText.
    int firstLine = 0;
    // The widest line drawn so far. It only grows, so the content width does not shrink when
    // shorter lines scroll into view.
    int widest = 0;
};
std::map<const WindowRecord*, FileText> g_texts;

}  // namespace

const CommandEntry* COM_VersionCommandTable() { return kTable; }

bool COM_SoftkeysShown() { return g_softkeys; }
void COM_ResetBars() {
    // Sets the flags only; unlike BarSwitch it sends no bar state.
    COM_BarSwitches() = BarSwitches{};
    g_softkeys = 1;
}

// Reads the lines from the file afresh at each redraw instead of keeping them in memory. Returns 1
// when the end of the file was met or there is no file, and 2 when the rows were filled before
// that.
int COM_DrawFileText(WindowRecord* w) {
    auto it = g_texts.find(w);
    if (it == g_texts.end() || !it->second.file) return 1;
    FileText& t = it->second;
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    FILE_Seek(t.file, t.position);
    const int lineEnd = FILE_GetLineEndChar(t.file);
    const char* hostEnd = FILE_Conventions().lineEnd;
    bool end = false;
    for (int l = std::max(0, out.clipTop); l <= out.clipBottom; ++l) {
        std::string line;
        int c = 0;
        // Once end is set nothing more is read, and the remaining rows are merely blanked.
        while (!end && (c = FILE_ReadByte(t.file)) >= 0 && c != lineEnd) {
            // Drops what else belongs to a host line end, such as the CR before an LF that ends
            // the line.
            if (c == hostEnd[0] || c == hostEnd[1]) continue;
            // Fills up to the next tab stop: with a tab width of 8, a line of 3 characters gets 5
            // blanks and one of 8 gets 8 more.
            if (c == '\t') line.append(static_cast<std::size_t>(out.tabWidth - static_cast<int>(line.size()) % out.tabWidth), ' ');
            else line += static_cast<char>(c);
        }
        // Checked after the loop, so that a last line without a line end is still drawn.
        if (c < 0) end = true;
        WIN_SetPosition(0, l);
        if (!line.empty()) WIN_PutString(line.c_str());
        WIN_FillToEndOfLine(WIN_BlankCell());
        t.widest = std::max(t.widest, static_cast<int>(line.size()));
    }
    w->contentWidth = t.widest;
    return end ? 1 : 2;
}

// Brings the file position in line with the window's scrollLine, going forward or back from the
// line last shown. Returns 2 when the full distance was covered, otherwise 1.
int COM_ScrollFileText(WindowRecord* w) {
    auto it = g_texts.find(w);
    if (it == g_texts.end() || !it->second.file) return 1;
    FileText& t = it->second;
    const int wanted = w->scrollLine - t.firstLine;
    FILE_Seek(t.file, t.position);
    int moved = 0;
    const int rc = FILE_SeekLines(t.file, wanted, &moved);
    t.firstLine += moved;
    t.position = FILE_Tell(t.file);
    w->scrollLine = t.firstLine;
    return rc < 0 || moved != wanted ? 1 : 2;
}

WindowRecord* COM_OpenFileTextWindow(const char* path) {
    // Opened before the window is made, so a file that cannot be opened leaves no empty window
    // behind. The null result lets OsCommand show the file error.
    FileObject* f = FILE_Open(path, FILE_FLAG_READ);
    if (!f) return nullptr;
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) {
        // Without a window there is no destroyNotify to close the file, so it is done here.
        FILE_Close(f);
        return nullptr;
    }
    g_texts[w] = FileText{f};
    // The lines are not counted beforehand, since the file is read only as far as it is shown.
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = COM_DrawFileText;
    w->scrollProc = [](WindowRecord* win, int) {
        // The window scrolls first; COM_ScrollFileText then follows its scrollLine and corrects it
        // if the file ends sooner.
        WIN_ScrollWindowBy(win);
        COM_ScrollFileText(win);
    };
    w->destroyNotify = [](WindowRecord* win) {
        auto it = g_texts.find(win);
        if (it == g_texts.end()) return;
        // Closed before the erase, because the record holds the pointer to the file.
        if (it->second.file) FILE_Close(it->second.file);
        g_texts.erase(it);
    };
    WIN_ShowNewWindow();
    return w;
}
