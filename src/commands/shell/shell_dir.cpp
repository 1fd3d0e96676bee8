// DIR and LS: a directory's entries in a window, sub-directories first, then by name byte by byte.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// kFirstEntries and kMoreEntries are the entry counts asked for in DirCommand's two searches.
// kListing is the size in bytes of the one buffer both searches fill, and it is also passed to
// them as their limit.
constexpr int kFirstEntries = 10, kMoreEntries = 10000, kListing = 50000;
constexpr std::uint8_t kDirectoryBit = 0x01;

struct DirEntry {
    bool directory;
    std::string name;
};
// What one DIR window shows: the search path's directories first, one to a row, then the entries
// row by row in a grid. EntryAtCursor divides by width and DirCommand divides by both width and
// columns, so neither may drop below 1.
struct Listing {
    std::string directory;
    std::vector<DirEntry> searchPath;   // option PATH: the search path's directories, a row each
    std::vector<DirEntry> entries;
    int columns = 1, width = 1;
};
// One listing per open DIR window. DirCommand puts it in and the window's destroyNotify takes it
// out; the DirEntry pointers handed out by EntryAtCursor point into it and end with it.
std::map<const WindowRecord*, Listing> g_listings;

const CommandEntry kDirPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "  <dir>  ", 0, nullptr, ":dir"},
                                   {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The packed entries {u8 length = name + 3, u8 attributes, name, 0} of a search buffer.
void Unpack(const std::uint8_t* p, int n, std::vector<DirEntry>& out) {
    // A record's length byte is also the step to the next one: "ab" takes 5 bytes (length,
    // attributes, two letters, 0), so the next record starts 5 further on. A length below 3 ends
    // the walk, which also keeps a zero length from looping forever, and so does a record reaching
    // beyond n.
    for (int at = 0; at + 3 <= n && p[at] >= 3 && at + p[at] <= n; at += p[at]) {
        const char* name = reinterpret_cast<const char*>(p + at + 2);
        // The name is bounded by its own record, so a missing terminator cannot make it run on
        // into the next one.
        const std::string entry(name, strnlen(name, static_cast<std::size_t>(p[at] - 2)));
        if (entry != "." && entry != "..") out.push_back({(p[at + 1] & kDirectoryBit) != 0, entry});
    }
}

std::string Shown(const DirEntry& e) { return e.name + (e.directory ? "/" : ""); }

// Draws just the rows inside the clip range. DirRedraw and EntryAtCursor must use the same layout,
// otherwise a click picks a different entry from the one drawn there.
int DirRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(3);
    const Listing& l = g_listings[w];
    const OutputDevice& out = WIN_Output();
    const int pathRows = static_cast<int>(l.searchPath.size());
    for (int row = std::max(0, out.clipTop); row <= out.clipBottom; ++row) {
        WIN_SetPosition(0, row);
        if (row < pathRows) WIN_PutString(Shown(l.searchPath[static_cast<std::size_t>(row)]).c_str());
        for (int c = 0; row >= pathRows && c < l.columns; ++c) {
            // Entries run left to right, then down. With 2 search-path rows and 3 columns, row 3,
            // column 1 is entry (3 - 2) * 3 + 1 = 4.
            const std::size_t i = static_cast<std::size_t>((row - pathRows) * l.columns + c);
            if (i >= l.entries.size()) break;
            WIN_SetPosition(c * l.width, row);
            WIN_PutString(Shown(l.entries[i]).c_str());
        }
        // Done for rows past the last entry too, so that they come out blank.
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    return 1;
}

// The entry under the window's cursor, or null.
const DirEntry* EntryAtCursor(const WindowRecord* w) {
    // Uses find and not operator[], so asking about a window without a listing adds no empty one.
    const auto it = g_listings.find(w);
    if (it == g_listings.end()) return nullptr;
    const Listing& l = it->second;
    // Cursor and scroll offsets add up to a place in the whole listing. With a width of 12, place
    // 30 lies in column 2.
    const int column = (w->cursorColumn + w->scrollColumn) / l.width;
    const int row = w->cursorLine + w->scrollLine - static_cast<int>(l.searchPath.size());
    if (row < 0 && row + static_cast<int>(l.searchPath.size()) >= 0)
        return &l.searchPath[static_cast<std::size_t>(row + static_cast<int>(l.searchPath.size()))];
    if (column < 0 || column >= l.columns || row < 0) return nullptr;
    const std::size_t i = static_cast<std::size_t>(row * l.columns + column);
    // The last grid row may be only partly filled, so a valid row and column can still lie past
    // the end.
    return i < l.entries.size() ? &l.entries[i] : nullptr;
}

// The window must have a listing, since at() throws without one; callers meet this by taking e
// from EntryAtCursor. The slash is added only where needed: "/" and "etc" give "/etc", "/usr" and
// "lib" give "/usr/lib".
std::string PathOf(const WindowRecord* w, const DirEntry& e) {
    if (!e.name.empty() && e.name[0] == '/') return e.name;   // a search-path directory
    const std::string& d = g_listings.at(w).directory;
    return d.empty() || d.back() == '/' ? d + e.name : d + "/" + e.name;
}

// "path directory", or "path, size bytes, date".
void ShowInfo(const WindowRecord* w, const DirEntry& e) {
    const std::string path = PathOf(w, e);
    FileStatus st;
    // A directory is never asked for its status, and an entry whose status cannot be read is shown
    // by its path alone; st is used only after a successful FILE_Stat.
    if (e.directory || FILE_Stat(path.c_str(), 0, &st) < 0) {
        WIN_PrintInfo((path + (e.directory ? " directory" : "")).c_str());
        return;
    }
    WIN_PrintInfo((path + ", " + std::to_string(st.size) + " bytes, " + st.dateText).c_str());
}

// Runs the command on the entry under the current window's cursor.
int OnEntry(const char* command, bool directoryOnly) {
    WindowRecord* w = WIN_CurrentWindow();
    const DirEntry* e = w ? EntryAtCursor(w) : nullptr;
    if (!e) return 0;
    // "Info", and "Show Dir" on a file, tell about the entry.
    if (!command || (directoryOnly && !e->directory)) {
        ShowInfo(w, *e);
        return 1;
    }
    // The path is appended directly, so each command string in the menus must end with its own
    // blank. The whole line is built before the command runs and no longer depends on e.
    return CBF_ExecuteCommand((std::string(command) + PathOf(w, *e)).c_str());
}

const CommandEntry kDirectoryMenu[] = {
    {CMD_SOFTKEY, "", "", "Show Dir ", 0, [](CommandValue) { return OnEntry("dir ", true); }, "Show Dir"},
    {CMD_SOFTKEY, "", "", "Chdir Here", 0, [](CommandValue) { return OnEntry("cd ", false); }, "Chdir Here"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kFileMenu[] = {
    {CMD_SOFTKEY, "", "", "  Info   ", 0, [](CommandValue) { return OnEntry(nullptr, false); }, "Info"},
    {CMD_SOFTKEY, "", "", "  Dump   ", 0, [](CommandValue) { return OnEntry("dump ", false); }, "Dump"},
    {CMD_SOFTKEY, "", "", "  Type   ", 0, [](CommandValue) { return OnEntry("type ", false); }, "Type"},
    {CMD_SOFTKEY, "", "", "   Do    ", 0, [](CommandValue) { return OnEntry("cd.do ", false); }, "Do"},
    {CMD_SOFTKEY, "", "", "  Edit   ", 0, [](CommandValue) { return OnEntry("edit ", false); }, "Edit"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Each included table is a sub-menu titled with its menu text.
const CommandEntry kLocalMenu[] = {
    {CMD_INCLUDE, "", "", "         ", CBF_TableValue(kDirectoryMenu), nullptr, "Directory"},
    {CMD_INCLUDE, "", "", "         ", CBF_TableValue(kFileMenu), nullptr, "File"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Selecting an entry shows what it is; opening one lists a directory or shows a file's facts.
int DirWindowProc(WindowRecord* w, int message) {
    // The entries' menu is a pop-up only: set as it opens, so that no bar shows it.
    if (message == WIN_MSG_CONTEXT) {
        w->localMenu = kLocalMenu;
        return 0;
    }
    const DirEntry* e = EntryAtCursor(w);
    if (!e || (message != WIN_MSG_PRESS && message != WIN_MSG_DOUBLE)) return 0;
    // Opening a file falls through to ShowInfo, just as selecting it does.
    if (message == WIN_MSG_DOUBLE && e->directory) return CBF_ExecuteCommand(("dir " + PathOf(w, *e)).c_str());
    ShowInfo(w, *e);
    return 1;
}

// Set by the PATH option's handler while CBF_ReadOptions runs. DirCommand clears it before reading
// the options, or one DIR with PATH would carry over to the next.
bool g_withSearchPath = false;
const CommandEntry kDirOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "PATH", nullptr, "  PATH   ", 0, [](CommandValue) { return static_cast<int>(g_withSearchPath = true); }, ":dir"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Reads the arguments, and in check mode stops before any file access. Otherwise it searches,
// sorts, works out the grid and hands the listing to a new window.
int DirCommand(CommandValue) {
    char path[FILE_PATH_MAX] = {};
    g_withSearchPath = false;
    CBF_ReadWordArg(FILE_PATH_MAX - 1, kDirPrompt, path);
    CBF_ReadOptions(kDirOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    char expanded[FILE_PATH_MAX], directory[FILE_PATH_MAX], pattern[FILE_PATH_MAX];
    if (const char* bad = FILE_ExpandInCurrentDir(expanded, path[0] ? path : ".")) {
        // The returned text is taken as the tail of what was just read: the cursor goes back by
        // its length, so that the error points at the part in question.
        CBF_SetCursor(CBF_Cursor() - std::strlen(bad));
        CBF_RaiseError("##FILE_SYNTAX");
    }
    if (!COM_HasWildcard(expanded) && FILE_Stat(expanded, 0) == 1) {
        std::snprintf(directory, sizeof directory, "%s", expanded);
        std::snprintf(pattern, sizeof pattern, "*");
    } else {
        FILE_SplitPath(expanded, directory, pattern);
    }
    // The search's end is no error; a search that finds nothing at all is.
    std::vector<std::uint8_t> buffer(kListing);
    Listing listing;
    for (int i = 0; g_withSearchPath && i < COM_SearchPathCount(); ++i)
        listing.searchPath.push_back({true, COM_SearchPathEntry(i)});
    int bytes = 0;
    const bool found = FILE_FindFirst(directory, pattern, 0) >= 0 && FILE_FindNext(&bytes, buffer.data(), kFirstEntries, kListing) > 0;
    if (found) {
        Unpack(buffer.data(), bytes, listing.entries);
        // The second search overwrites the buffer, so the first batch has to be unpacked before
        // it.
        if (FILE_FindNext(&bytes, buffer.data(), kMoreEntries, kListing) > 0) Unpack(buffer.data(), bytes, listing.entries);
    }
    FILE_FindClose();
    // Raised only after the search is closed, and before FILE_ClearError below, which would
    // otherwise wipe the key. With PATH the search path's rows are still worth a window, even when
    // the search found nothing.
    if (!found && listing.searchPath.empty()) CBF_RaiseError(FILE_LastErrorKey());
    FILE_ClearError();
    std::sort(listing.entries.begin(), listing.entries.end(), [](const DirEntry& a, const DirEntry& b) {
        if (a.directory != b.directory) return a.directory;
        // Compared as unsigned bytes, so that names with bytes from 0x80 up sort after ASCII
        // whether or not char is signed.
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    std::size_t widest = 1;
    // Two more than the name: one for the slash of a directory and one for a blank between
    // columns.
    for (const DirEntry& e : listing.entries) widest = std::max(widest, e.name.size() + 2);
    listing.width = static_cast<int>(widest);
    // A screen of 80 columns and a width of 25 give 75 / 25 = 3. A name wider than the screen
    // would give 0, hence the lower limit.
    listing.columns = std::max(1, (WIN_Screen().columns - 5) / listing.width);
    // The grid's rows are rounded up: 2 search-path rows and 10 entries in 3 columns take 2 + 12 /
    // 3 = 6.
    const int rows = static_cast<int>(listing.searchPath.size() +
                                      (listing.entries.size() + static_cast<std::size_t>(listing.columns) - 1) /
                                          static_cast<std::size_t>(listing.columns));
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) return 0;
    w->requestedWidth = listing.columns * listing.width;
    // A directory holding just "." and ".." leaves no rows, yet the window still asks for one
    // line.
    w->requestedHeight = std::max(1, rows);
    w->contentHeight = rows;
    w->title = std::string("DIR ") + directory;
    listing.directory = directory;
    // Stored before the callbacks are set and the window is shown, as they look it up by window.
    // The local listing must not be used after the move, so its directory, columns and width are
    // read or set above.
    g_listings[w] = std::move(listing);
    w->windowProc = DirWindowProc;
    w->redraw = DirRedraw;
    w->scrollProc = [](WindowRecord* win, int) { WIN_ScrollWindowBy(win); };
    w->destroyNotify = [](WindowRecord* win) { g_listings.erase(win); };
    WIN_ShowNewWindow();
    return 1;
}

const CommandEntry kTable[] = {
    {CMD_COMMAND, "DIR", nullptr, "   DIR   ", 0, DirCommand, ":dir"},
    {CMD_COMMAND, "LS", nullptr, "   LS    ", 0, DirCommand, ":dir"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_DirCommandTable() { return kTable; }
