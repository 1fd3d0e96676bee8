// The help window, the HELP commands and context help.
#include "win/help_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/help/help.h"
#include "core/module.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "win/area.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/output.h"
#include "script/vlq.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kHelpWindowId = 0x48454C50;   // "HELP"

// State kept per help window, outside WindowRecord. HELP_OpenWindow fills in mode and top;
// HelpItem and HelpAbout add the line range or the word search afterwards.
struct HelpWindow {
    int mode = 0;
    std::uint32_t top = 0;
    std::vector<std::uint32_t> history;
    // -1 lets the headings decide where the topic ends. 0 or more is the number of lines, headings
    // not counted, that TopicLines returns at most.
    int lineLimit = -1;
    std::vector<std::uint16_t> words;   // HELP.About: the list, the record place and n
    std::int32_t wordRecord = 0;
    int wordCount = 0;
};

// Shared by every command here. Because windows is a std::map, the pointer Data returns stays
// valid while other help windows are opened or closed.
struct HelpState {
    std::map<WindowRecord*, HelpWindow> windows;
    std::vector<const CommandEntry*> tables;
    bool echo = false;
    // One list for all HELP.TREE windows: their redraw reads it from here, so a second HELP.TREE
    // also changes what an earlier one draws. The same holds for aproposLines.
    std::vector<std::string> treeLines;
    std::vector<std::string> aproposLines;
};
HelpState g_help;

HelpWindow* Data(WindowRecord* w) {
    auto it = g_help.windows.find(w);
    return it == g_help.windows.end() ? nullptr : &it->second;
}

bool Heading(const std::string& line) { return !line.empty() && (line[0] == 8 || line[0] == 9); }

// The characters a line shows: the control bytes of the manual's topic text act on the
// attributes and are not drawn; a link's start and an insertion carry a number byte, a run its
// count and character, and 0 or 30 end the line (a link list shows as an empty line).
std::string Shown(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Without the cast, characters above 127 would be negative where char is signed and would
        // be dropped by the test against 32.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0 || c == 30) break;
        if (c == 12 || c == 16) {
            // The number byte must be stepped over here: a number of 30 would otherwise end the
            // line, and one of 65 would show as 'A'.
            ++i;
            continue;
        }
        if (c == 29) {
            // The count byte is offset by 128: the bytes 29, 133, '-' give five dashes. A count of
            // 128 or less, or a run cut off by the end of the line, draws nothing.
            if (i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) > 128)
                out.append(static_cast<unsigned char>(line[i + 1]) - 128u, line[i + 2]);
            i += 2;
            continue;
        }
        if (c >= 32) out += static_cast<char>(c);
    }
    return out;
}

// The topic's lines from the top position: the heading in front of it, then its text, up to the
// next heading of its level (a chapter heading ends at any heading, a section at a section).
std::vector<std::string> TopicLines(const HelpWindow& h) {
    std::vector<std::string> lines;
    std::uint32_t at = h.top;
    // level is 1 when lines are counted, 0 until the first heading is met, then 2 after a heading
    // with byte 8 or 3 after one with byte 9.
    int level = h.lineLimit >= 0 ? 1 : 0, limit = h.lineLimit;
    // The cap ends the loop even if the manual holds no further heading to stop at.
    for (int n = 0; n < 2000; ++n) {
        std::string line;
        const std::int64_t next = HELP_ReadLine(at, &line);
        if (next < 0) break;
        if (level == 1) {
            // Headings are free, other lines use up the limit. With a limit of 2, two text lines
            // are kept and the third ends the list.
            if (!Heading(line) && --limit < 0) break;
        } else if (Heading(line)) {
            // The first heading only sets the level. It belongs to this topic, and the line
            // HELP_OpenWindow stepped back over may stand in front of it.
            if (level == 0) level = line[0] == 8 ? 2 : 3;
            else if (level == 2 || line[0] == 9) break;
        }
        lines.push_back(Shown(line));
        at = static_cast<std::uint32_t>(next);
    }
    return lines;
}

// Reads the lines from the manual again at every draw, so moving top is enough to show another
// place. Rows are filled until the window is full or the manual ends; headings do not stop it as
// they do in TopicLines.
int Redraw(WindowRecord* w) {
    HelpWindow* h = Data(w);
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    if (!h) return 1;
    std::uint32_t at = h->top;
    for (int row = 0; row < w->geometry.height; ++row) {
        std::string line;
        const std::int64_t next = HELP_ReadLine(at, &line);
        if (next < 0) break;
        WIN_SetPosition(0, row);
        WIN_PutString(Shown(line).c_str());
        at = static_cast<std::uint32_t>(next);
    }
    return 1;
}

// Without this a later window whose record lies at the same address would start with the old line
// limit and word list, since HELP_OpenWindow sets only mode and top.
void Destroyed(WindowRecord* w) { g_help.windows.erase(w); }

// A key of the manual, or the n-th topic for "(n)"; the current device's help prefix and ':' are
// tried behind a key that is not found. False when none is found.
bool FindItem(const std::string& item) {
    if (item.size() > 2 && item.front() == '(' && item.back() == ')') {
        // atoi stops at the closing bracket, so "(12)" gives 12, which becomes the header position
        // plus 10. The position is set directly and no key is looked up.
        const int n = std::atoi(item.substr(1).c_str());
        HELP_SetTopicPosition(HELP_HeaderPosition(0) + static_cast<std::uint32_t>(n) - 2u);
        return true;
    }
    // The lookup leaves its result in the manual's current topic position, where HELP_OpenWindow
    // picks it up. A negative result means the manual cannot be read and raises an error instead
    // of counting as not found.
    auto tryKey = [](const std::string& key) {
        HELP_SetCurrentKey(key.c_str());
        const int r = HELP_LookupKey();
        if (r < 0) CBF_RaiseError("!!online manual not ready");
        return r == 1;
    };
    if (tryKey(item)) return true;
    const ModuleDescriptor* d = HOST_CurrentDevice();
    if (d && d->helpPrefix && tryKey(d->helpPrefix + item)) return true;
    return tryKey(":" + item);
}

// The key and " (not in help database)" as a fatal message; the command ends with an error.
[[noreturn]] void NotFound(const std::string& key) {
    WIN_ShowFatalError((key + " (not in help database)").c_str());
    // The failed state has to be set before the raise, which does not return. The raise gets no
    // text because the message has been shown already.
    CBF_SetFailed(true);
    CBF_RaiseError(nullptr);
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values, hence the cast to unsigned char for characters
    // above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ExternalGui2() { return HELP_ExternalHelpOn(); }

void SendMacro(const std::string& macro) {
    if (g_help.echo) AREA_PrintOutput(0, macro.c_str(), false, false);
    WIN_RequestWinHelp(258, HELP_ExternalHelpPath(), macro.c_str());
}

// A key of the current CPU's own topics: "++" names the derivative, "+" the CPU's help name.
std::string CpuKey(const std::string& key) {
    if (key.empty() || key[0] != '+') return key;
    const bool derivative = key.size() > 1 && key[1] == '+';
    char name[64] = {};
    if ((derivative ? PAR_CallCpuDerivate : PAR_CallCpuHelp)(name, sizeof name) < 0) name[0] = 0;
    return (derivative ? "__emx" : "__em") + std::string(name) + "__" + key.substr(derivative ? 2 : 1);
}

// The CPU name is put in before the conversion, so it is upper-cased and has its special
// characters replaced along with the rest of the key.
void ExternalJump(const std::string& key) {
    const std::string context = HELP_ContextString(CpuKey(key));
    if (WIN_Screen().guiMode == 2) SendMacro("JI(\"" + std::string(HELP_ExternalHelpPath()) + "\",\"" + context + "\")");
    else SendMacro("JumpId(" + context + ")");
}

// ---- Commands ----------------------------------------------------------------------------------

const CommandEntry kItemPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <item>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kWhatPrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, " <what>  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Serves two table rows. With value 0 it reads an item and an optional line range; with value 1
// (TOPICS) it reads neither and shows "_generic", as it does for an empty item.
int HelpItem(CommandValue topics) {
    char item[20] = {};
    if (!topics) CBF_ReadWordArg(19 | 0x8000, kItemPrompt, item);
    int start = -1, end = -1;
    CBF_SkipBlanks();
    if (!topics && *CBF_Cursor()) {
        if (CBF_ReadArgument(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_EMPTY) & PAR_BIT_RANGE) {
            start = static_cast<int>(PAR_Result().value.r.elemente[0]);
            end = static_cast<int>(PAR_Result().value.r.elemente[1]);
        }
    }
    CBF_EndOfArguments();
    // The arguments are read and checked before this test, so a line that is only parsed still
    // reports its errors but opens nothing. The other commands keep the same order.
    if (!CBF_ExecuteMode()) return 0;
    const std::string key = *item ? item : "_generic";
    // The external viewer gets the key alone; a line range has no effect there, and a missing key
    // is not noticed here.
    if (ExternalGui2()) {
        ExternalJump(key);
        return 1;
    }
    if (!FindItem(key)) NotFound(key);
    WindowRecord* w = HELP_OpenWindow(0, nullptr);
    if (w && start >= 0) {
        HelpWindow* h = Data(w);
        std::string line;
        // Reads start + 1 lines, the extra one making up for the line HELP_OpenWindow stepped
        // back. For a range from 3 to 7, top moves on by four lines.
        for (int i = 0; i <= start; ++i) {
            const std::int64_t next = HELP_ReadLine(h->top, &line);
            if (next < 0) break;
            h->top = static_cast<std::uint32_t>(next);
        }
        // A range from 3 to 7 gives 4. If the end lies below the start the value is negative,
        // which TopicLines takes as no limit.
        h->lineLimit = end - start;
    }
    return 1;
}

// Turns the words into keyword numbers, then searches for a record with as many of them as
// possible and opens a mode 2 window on it. Without words it opens the global index.
int HelpAbout(CommandValue) {
    std::vector<std::string> words;
    for (int i = 0; i < 48; ++i) {
        CBF_SkipBlanks();
        if (!*CBF_Cursor()) break;
        char word[41] = {};
        CBF_ReadWordArg(40 | 0x8000, kWhatPrompt, word);
        // An empty word means the cursor stands on something that is not a word; the loop ends and
        // CBF_EndOfArguments deals with the rest.
        if (!*word) break;
        words.push_back(word);
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (words.empty()) {
        if (!FindItem("_GLOBALINDEX")) NotFound("_GLOBALINDEX");
        HELP_OpenWindow(0, nullptr);
        return 1;
    }
    std::vector<std::uint16_t> numbers;
    std::string shown;
    for (const std::string& word : words) {
        const int n = HELP_FindKeyword(word.c_str());
        // Unknown words are left out of the search and of the status line. It is an error only
        // when no word is known.
        if (n < 0) continue;
        numbers.push_back(static_cast<std::uint16_t>(n));
        shown += (shown.empty() ? "" : ", ") + word;
    }
    WIN_PrintStatus(("about:  " + shown).c_str());
    if (numbers.empty()) CBF_RaiseError("#help_wordnfd");
    // std::unique removes only neighbouring duplicates, so the numbers must be sorted first. The
    // test of the smallest number below relies on the order too.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Applies when every number is 16 or above: 20, 35 becomes 1, 20, 35, while 5, 20 stays as it
    // is. Putting the 1 in front keeps the list ascending.
    if (numbers.front() >= 16) numbers.insert(numbers.begin(), 1);
    std::vector<std::uint16_t> list = numbers;
    // The search gets a bare pointer, so a 0 closes the list.
    list.push_back(0);
    // Goes from the largest n down and takes the first hit: four numbers are tried with n = 4, 3,
    // 2, 1. With more than six numbers it starts at 6.
    for (int n = std::min<int>(6, static_cast<int>(numbers.size())); n > 0; --n) {
        const std::int32_t found = HELP_FindWordSet(list.data(), 0, n);
        if (found < 0) CBF_RaiseError("!!online manual not ready");
        if (found == 0) continue;
        WindowRecord* w = HELP_OpenWindow(2, nullptr);
        // If no window could be opened, w is null, Data finds nothing and the command ends
        // quietly.
        if (HelpWindow* h = Data(w)) {
            h->words = list;
            h->wordRecord = found;
            h->wordCount = n;
        }
        return 1;
    }
    CBF_RaiseError("#help_noanswer");
}

// Searches the entries of two listings in the manual, ignoring case, and shows the hits in a
// window of their own. An empty text matches every entry.
int HelpApropos(CommandValue) {
    std::string text = VLQ_ReadRestOfLine();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    text = Upper(text);
    std::vector<std::string> hits;
    for (const char* listing : {"_GLOBALDIR", "_GLOBALINDEX"}) {
        HELP_SetCurrentKey(listing);
        // A listing that cannot be looked up is skipped, so the other one can still give hits.
        if (HELP_LookupKey() != 1) continue;
        std::uint32_t at = HELP_TopicPosition();
        std::string heading, line;
        // hits is shared by both listings, so its cap counts for the two together: once it is
        // reached, the second listing is not read.
        for (int n = 0; n < 100000 && hits.size() < 10000; ++n) {
            const std::int64_t next = HELP_ReadLine(at, &line);
            if (next < 0) break;
            at = static_cast<std::uint32_t>(next);
            if (line.rfind("\x1E___", 0) == 0) break;   // the link list "___" ends a listing
            // The latest line starting with byte 3 becomes the prefix of the hits after it, as in
            // "heading - entry".
            if (!line.empty() && line[0] == 3) heading = Shown(line);
            // The heading on the first line belongs to the listing itself; any later one starts
            // another topic.
            if (n > 0 && Heading(line)) break;
            // An entry is a line that starts with a link, either at once or after two blanks. The
            // raw line is tested because Shown removes the link byte.
            const bool entry = (!line.empty() && line[0] == 16) || line.rfind("  \x10", 0) == 0;
            if (!entry) continue;
            const std::string shownEntry = Shown(line);
            const std::string before = shownEntry.substr(0, shownEntry.find(','));
            // Skips entries whose part before the first comma ends in " command", such as "List
            // command, short form". The size test comes first because size() - 8 would wrap around
            // for shorter text.
            if (before.size() >= 8 && before.compare(before.size() - 8, 8, " command") == 0) continue;
            if (Upper(shownEntry).find(text) == std::string::npos) continue;
            std::string trimmed = shownEntry;
            if (trimmed.rfind("  ", 0) == 0) trimmed.erase(0, 2);
            hits.push_back(heading + " - " + trimmed);
        }
    }
    if (hits.empty()) CBF_RaiseError("##help_apnotf");
    // Must be stored before the window is shown, since the redraw function captures nothing and
    // reads the lines from g_help.
    g_help.aproposLines = hits;
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    if (!w) return 1;
    w->title = "HELP.APropos";
    w->contentWidth = 78;
    w->contentHeight = static_cast<int>(hits.size());
    w->redraw = [](WindowRecord* win) {
        WIN_SelectOutputArea(3);
        for (int row = 0; row < win->geometry.height && row < static_cast<int>(g_help.aproposLines.size()); ++row) {
            WIN_SetPosition(0, row);
            WIN_PutString(g_help.aproposLines[static_cast<std::size_t>(row + win->scrollLine)].c_str());
        }
        return 1;
    };
    WIN_ShowNewWindow();
    return 1;
}

// A tree line: at its indentation, the entry centred in a field of the link attribute between
// the two frame cells of a button.
void DrawTreeLine(const std::string& line, int row) {
    // With its two frame cells a button is 24 cells wide. Collect indents by 25 per level, so
    // buttons of neighbouring levels leave one column between them.
    constexpr int kField = 22;
    constexpr std::uint32_t kLinkField = 2u << 24 | 0x6800, kFrame = 0x6000;
    // For an empty or all-blank line find_first_not_of returns npos; the minimum turns that into
    // the line's length, which substr accepts and answers with an empty name.
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string name = line.substr(indent, kField);
    // An odd remainder goes to the right: a name of 5 characters gets 8 blanks before it and 9
    // after it.
    const int left = (kField - static_cast<int>(name.size())) / 2;
    const std::string field = std::string(static_cast<std::size_t>(left), ' ') + name +
                              std::string(static_cast<std::size_t>(kField - left) - name.size(), ' ');
    WIN_SetPosition(static_cast<int>(indent), row);
    WIN_SetAttribute(0);
    WIN_PutCell(kFrame | WIN_Screen().softkeyLeft);
    WIN_PutText(field, kLinkField);
    WIN_SetAttribute(0);
    WIN_PutCell(kFrame | WIN_Screen().softkeyRight);
}

int HelpTree(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const ModuleDescriptor* d = HOST_CurrentDevice();
    // Only the current device's commands are shown; the tables added by HELP_RegisterCommandTable
    // appear in HELP.REFERENCE alone.
    g_help.treeLines = HELP_TreeLines(d ? d->commandTable : nullptr);
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    if (!w) return 1;
    w->title = "HELP.TREE";
    std::size_t width = 0;
    for (const std::string& l : g_help.treeLines) width = std::max(width, l.size());
    w->contentWidth = static_cast<int>(width) + 17;
    w->contentHeight = static_cast<int>(g_help.treeLines.size());
    w->redraw = [](WindowRecord* win) {
        WIN_SelectOutputArea(3);
        for (int row = 0; row < win->geometry.height; ++row) {
            const std::size_t i = static_cast<std::size_t>(row + win->scrollLine);
            if (i >= g_help.treeLines.size()) break;
            DrawTreeLine(g_help.treeLines[i], row);
        }
        return 1;
    };
    WIN_ShowNewWindow();
    return 1;
}

// Writes one key per line: the device's keys first, then those of the registered tables in the
// order of registration. Duplicates are kept, and keys with '+' are written with the CPU name
// filled in.
int HelpReference(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 0);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::string> keys;
    const ModuleDescriptor* d = HOST_CurrentDevice();
    HELP_CollectHelpKeys(d ? d->commandTable : nullptr, &keys);
    for (const CommandEntry* t : g_help.tables) HELP_CollectHelpKeys(t, &keys);
    FileObject* f = FILE_Open(name, FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_TEXT |
                                         FILE_FLAG_COMMAND);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    for (const std::string& k : keys) FILE_WriteLine(f, CpuKey(k).c_str());
    if (FILE_Close(f) < 0) CBF_RaiseError(FILE_LastErrorKey());
    return 1;
}

int HelpPick(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // On such a display the command changes the cursor shape and opens no window. Other displays
    // get the "_help" topic in a window of mode 1.
    if (WIN_DisplayGui() && WIN_DisplayInfo().version >= 34) {
        WIN_SetCursorShape();
        return 1;
    }
    if (!FindItem("_help")) NotFound("_help");
    HELP_OpenWindow(1, nullptr);
    return 1;
}

int HelpContext(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) WIN_ResetNextWindowPos();
    return 1;
}

int HelpDiag(CommandValue) {
    // The present setting goes in as the starting value, so it is kept if CBF_ReadOnOff leaves the
    // variable alone.
    std::uint8_t on = g_help.echo ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) g_help.echo = on != 0;
    return 1;
}

// HELP.WINHELP file,topic and HELP.PDF file,destination (value 1): GUI mode 2 only.
int HelpViewer(CommandValue pdf) {
    const std::string text = CBF_ReadStringArg() & PAR_BIT_EMPTY ? std::string() : std::string(PAR_Result().value.s);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::size_t comma = text.find(',');
    // Text without a comma, or another GUI mode, ends the command without an error. The split is
    // at the first comma: "a,b,c" gives the file "a" and the topic "b,c".
    if (comma == std::string::npos || WIN_Screen().guiMode != 2) return 1;
    const std::string typed = text.substr(0, comma), topic = text.substr(comma + 1);
    char expanded[FILE_PATH_MAX] = {};
    // A non-zero result keeps the name as typed; zero means that expanded holds the path to use.
    std::string file = FILE_ExpandInSystemDir(expanded, typed.c_str()) ? typed : std::string(expanded);
    std::replace(file.begin(), file.end(), '\\', '/');
    if (!pdf) {
        SendMacro("JI(\"" + file + "\",\"" + topic + "\")");
        return 1;
    }
    // The document has to be opened first; the second request then moves within it.
    WIN_RequestPdfHelp(("[DocOpen(\"" + file + "\")]").c_str());
    // Only the first character decides: "12" is sent as a page with DocGoTo, "intro" as a named
    // destination with DocGoToNameDest.
    const bool page = !topic.empty() && std::isdigit(static_cast<unsigned char>(topic[0]));
    WIN_RequestPdfHelp(("[" + std::string(page ? "DocGoTo" : "DocGoToNameDest") + "(\"" + file + "\",\"" + topic + "\")]").c_str());
    return 1;
}

// The number in front of the handler is the value it is called with, which is how HelpItem and
// HelpViewer each serve two commands. The last row's zero flags end the walk in Collect.
const CommandEntry kHelpTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "COMMAND", " command ", 0, HelpItem, ":help."},
    {CMD_SUBCOMMAND, "A", "ABOUT", "  About  ", 0, HelpAbout, ":help.a"},
    {CMD_SUBCOMMAND, "AP", "APROPOS", " APropos ", 0, HelpApropos, ":help.ap"},
    {CMD_SUBCOMMAND, "PICK", nullptr, "  PICK   ", 0, HelpPick, ":help.pick"},
    {CMD_SUBCOMMAND, "TOPICS", nullptr, " TOPICS  ", 1, HelpItem, ":help.topics"},
    {CMD_SUBCOMMAND, "TREE", nullptr, "  TREE   ", 0, HelpTree, ":help.tree"},
    {CMD_SUBCOMMAND, "WINHELP", nullptr, " WINHELP ", 0, HelpViewer, ":help.winhelp"},
    {CMD_SUBCOMMAND, "PDF", nullptr, "   PDF   ", 1, HelpViewer, ":help.winhelp"},
    {CMD_SUBCOMMAND, "C", "CONTEXT", nullptr, 0, HelpContext, ":help.c"},
    {CMD_SUBCOMMAND, "REFERENCE", nullptr, nullptr, 0, HelpReference, nullptr},
    {CMD_SUBCOMMAND, "DIAG", nullptr, nullptr, 0, HelpDiag, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// One walk serves both outputs: HELP_CollectHelpKeys passes a null tree, HELP_TreeLines null keys.
// path holds the names of the enclosing groups, each followed by a dot.
void Collect(const CommandEntry* table, std::vector<std::string>* keys, std::vector<std::string>* tree,
             const std::string& path, int depth) {
    // Only groups add to the depth, included tables do not. Groups nested more than eight levels
    // deep are left out.
    if (!table || depth > 8) return;
    for (const CommandEntry* e = table; e->flags; ++e) {
        const std::uint32_t kind = CBF_Kind(e);
        // The alias, when there is one, is preferred to the keyword: the row "C", "CONTEXT"
        // appears in the tree as CONTEXT.
        const char* name = e->alias && *e->alias && kind != CMD_REMEMBER ? e->alias : e->keyword;
        const bool named = name && *name;
        if (kind == CMD_INCLUDE || kind == CMD_GROUP) {
            const CommandEntry* sub = CBF_ValueTable(e->value);
            if (kind == CMD_GROUP && named) {
                if (keys && e->help) keys->push_back(e->help);
                if (tree) tree->push_back(std::string(static_cast<std::size_t>(25 * depth), ' ') + path + name);
            }
            if (kind == CMD_GROUP && !sub) {
                if (keys) keys->push_back("Error");
                continue;
            }
            // A group "HELP" at depth 0 gives its entry TREE as "HELP.TREE" behind 25 blanks. An
            // included table keeps path and depth, so its entries appear as if they stood in the
            // outer table.
            Collect(sub, keys, tree, kind == CMD_GROUP && named ? path + name + "." : path,
                    depth + (kind == CMD_GROUP ? 1 : 0));
            continue;
        }
        if (kind != CMD_COMMAND && kind != CMD_SUBCOMMAND && kind != CMD_DEVICE && kind != CMD_PREFIX) continue;
        if (keys && e->help && *e->help) keys->push_back(e->help);
        if (tree && named) tree->push_back(std::string(static_cast<std::size_t>(25 * depth), ' ') + path + name);
    }
}

}  // namespace

// Needs a successful lookup beforehand, since it takes the topic from the manual's current
// position and moves that position back a line. Returns null, with no state stored, when no window
// can be created.
WindowRecord* HELP_OpenWindow(int mode, const char* title) {
    HELP_StepBackOneLine();
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    // The state must be in the map before WIN_ShowNewWindow, because Redraw finds the topic only
    // through it.
    HelpWindow& h = g_help.windows[w];
    h.mode = mode;
    h.top = HELP_TopicPosition();
    w->windowId = kHelpWindowId;
    w->title = title ? title : "HELP";
    w->helpKey = ":help-W";
    w->contentWidth = 78;
    w->contentHeight = 200;
    w->redraw = Redraw;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    return w;
}

std::vector<std::string> HELP_WindowTopicLines(WindowRecord* w) {
    HelpWindow* h = Data(w);
    return h ? TopicLines(*h) : std::vector<std::string>{};
}

// With external help the result is true without any check that the key exists. In the internal
// manual only the exact key is tried, without the device prefix or ':' that FindItem adds.
bool HELP_ShowCurrentKey(const char* key) {
    if (!key || !*key) return false;
    if (HELP_ExternalHelpOn()) {
        ExternalJump(key);
        return true;
    }
    HELP_SetCurrentKey(key);
    if (HELP_FindKey() != 1) return false;
    CBF_SetHelpTopic(":help");
    HELP_OpenWindow(0, "Context Help");
    return true;
}

// "sys-m<a>" becomes "SYS.MAAE". Different keys can give the same string: "a-b" and "a/b" both
// become "A.B".
std::string HELP_ContextString(const std::string& key) {
    std::string out;
    for (char c : key) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == '#' || c == '-' || c == '/' || c == ':') c = '.';
        else if (c == '(' || c == '<' || c == '[') c = 'A';
        else if (c == ')' || c == '>' || c == ']') c = 'E';
        out += c;
    }
    return out;
}

void HELP_CollectHelpKeys(const CommandEntry* table, std::vector<std::string>* keys) {
    Collect(table, keys, nullptr, "", 0);
}

std::vector<std::string> HELP_TreeLines(const CommandEntry* table) {
    std::vector<std::string> lines;
    Collect(table, nullptr, &lines, "", 0);
    // Removes blanks inside the names but keeps the leading ones, from which DrawTreeLine takes
    // the column.
    for (std::string& l : lines) l.erase(std::remove(l.begin() + static_cast<long>(l.find_first_not_of(' ') == std::string::npos ? 0 : l.find_first_not_of(' ')), l.end(), ' '), l.end());
    return lines;
}

// Returns the table's index. Registering a table again gives its first index, and as tables are
// only appended and outlive HELP_ResetWindows, an index stays valid.
int HELP_RegisterCommandTable(const CommandEntry* table) {
    auto it = std::find(g_help.tables.begin(), g_help.tables.end(), table);
    if (it != g_help.tables.end()) return static_cast<int>(it - g_help.tables.begin());
    g_help.tables.push_back(table);
    return static_cast<int>(g_help.tables.size()) - 1;
}

const CommandEntry* HELP_GroupTable() { return kHelpTable; }
int HELP_Group(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
// Closes no window: a help window still open afterwards has no state, so Redraw draws no lines in
// it. The echo of HELP.DIAG is switched off as well.
void HELP_ResetWindows() {
    const std::vector<const CommandEntry*> tables = g_help.tables;
    g_help = HelpState{};
    g_help.tables = tables;   // registrations stay
}
