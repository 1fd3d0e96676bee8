// The sYmbol.SourcePATH group: the user's part of the source search path, its "Source Path" window
// and the lines STOre writes for it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/files/file.h"
#include "core/store.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_dirtree.h"
#include "sym/sym_windows.h"
#include "win/header_lines.h"
#include "win/marks.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/guievent.h"

namespace {

// Entry type bits (the state word's hit flag beside them).
constexpr std::uint32_t kDir = 0x01, kBase = 0x02, kDynamic = 0x04, kRecurse = 0x08, kCached = 0x20;
// This flag is looked up in an entry's state word, not in its mode, so it does not belong in the
// mode values of the command table.
constexpr std::uint32_t kHit = 0x10;

// Reads directories up to the end of the line, calling `each` with every one in execute mode.
template <class Each>
void ForEachDirectory(Each each) {
    // The one buffer is refilled for each argument, so the text handed to `each` lasts only until
    // that call returns.
    char directory[FILE_PATH_MAX + 4] = {};
    // The arguments are read in every mode so that the line is parsed to its end; only the call
    // that changes the path depends on execute mode.
    while (CBF_ReadDirectoryArg(directory))
        if (CBF_ExecuteMode()) each(directory);
    CBF_EndOfArguments();
}

// A listing can be attached only to an entry that exists, so the entry is set first and a negative
// index skips the directory read. kRecurse has no effect here without kCached: it only tells the
// tree reader to go into subdirectories.
void AddEntry(const char* directory, std::uint32_t mode) {
    const int i = SYM_SetSourcePath(directory, mode);
    if (i >= 0 && (mode & kCached)) SYM_SetSourcePathListing(i, SYM_ReadDirectoryTree(directory, (mode & kRecurse) != 0));
}

// Runs after the path has been changed. In the other modes nothing was changed, so the failed
// sources stay as they are.
int Finish() {
    if (CBF_ExecuteMode()) SYM_ClearFailedSources();
    return 1;
}

// Set: "-" turns adding into removing, "+" back; "--" clears the whole path after the arguments.
int SetCommand(CommandValue mode) {
    // Both flags keep their value from one argument to the next: `a - b + c` adds a, deletes b and
    // adds c. A "--" is only noted, so its place among the arguments makes no difference.
    bool removing = false, clear = false;
    ForEachDirectory([&](const char* d) {
        if (!std::strcmp(d, "-")) removing = true;
        else if (!std::strcmp(d, "+") || !std::strcmp(d, "++")) removing = false;
        else if (!std::strcmp(d, "--")) clear = true;
        else if (removing) SYM_DeleteSourcePath(d);
        else AddEntry(d, static_cast<std::uint32_t>(mode));
    });
    // `clear` can become true only in the callback, which runs in execute mode alone, so no
    // further mode test is needed here.
    if (clear) SYM_ResetSourcePaths();
    return Finish();
}

int AddCommand(CommandValue mode) {
    ForEachDirectory([&](const char* d) { AddEntry(d, static_cast<std::uint32_t>(mode)); });
    return Finish();
}

// The table passes 0 for UP and 1 for DOWN, and that value goes on as the direction. Several
// directories are moved one after the other, in the order typed.
int MoveCommand(CommandValue down) {
    ForEachDirectory([&](const char* d) { SYM_MoveSourcePath(d, static_cast<int>(down)); });
    return Finish();
}

int DeleteCommand(CommandValue) {
    ForEachDirectory([](const char* d) { SYM_DeleteSourcePath(d); });
    return Finish();
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) SYM_ResetSourcePaths();
    return Finish();
}

// ---- The Source Path window ---------------------------------------------------------------------

constexpr char kMark = 0x1F;
// One flag column of the list; `state` selects which of the entry's two words `bit` is tested in.
struct Column {
    const char* title;
    std::uint32_t bit;
    bool state;  // the bit is one of the state word's
};
// Each title is four characters wide, like the four marks or blanks a row prints for it. With the
// blank added to both, header and rows stay aligned at five characters a column; a longer title
// would shift the header only.
const Column kColumns[] = {{"dir ", kDir, false},     {"base", kBase, false},   {"cach", kCached, false},
                           {"rec ", kRecurse, false}, {"dyn ", kDynamic, false}, {"hit ", kHit, true}};

// Paints the titles into area 1 and the clipped lines of area 3, where the line number is also the
// index of the path entry. ListProc relies on the same mapping when it turns the cursor line into
// an entry.
int ListRedraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    std::string header;
    for (const Column& c : kColumns) header += std::string(c.title) + " ";
    WIN_PutText(header + "directory");
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    const OutputDevice& out = WIN_Output();
    // The width starts at that of the full header line: six columns of five characters plus the
    // nine of "directory" give 39.
    int longest = static_cast<int>(header.size()) + 9;
    // The clip range may begin above the first line, and a negative number must not be used as an
    // entry index.
    for (int line = out.clipTop < 0 ? 0 : out.clipTop; line <= out.clipBottom; ++line) {
        WIN_SetPosition(0, line);
        // Lines past the last entry get no text but are still blanked below, which removes rows
        // left over from a longer list.
        if (const SymSourcePath* e = SYM_SourcePathEntry(line)) {
            std::string text;
            for (const Column& c : kColumns)
                text += (((c.state ? e->state : e->mode) & c.bit) ? std::string(4, kMark) : std::string(4, ' ')) + " ";
            text += e->directory;
            WIN_PutText(text);
            longest = std::max(longest, static_cast<int>(text.size()));
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    // Only the lines drawn in this pass were measured, so the width follows the visible entries
    // and not the whole path.
    w->contentWidth = longest;
    w->contentHeight = SYM_SourcePathCount();
    return 1;
}

// A double click shows the directory at the cursor; the delete messages take it off the path.
int ListProc(WindowRecord* w, int message) {
    // On a line without an entry every message is left unhandled, a press included.
    const SymSourcePath* e = SYM_SourcePathEntry(w->cursorLine);
    if (!e) return 0;
    // The quotes keep a directory containing blanks together as one argument. This is a copy of
    // the text, so the delete command does not depend on the entry it removes.
    const std::string quoted = std::string("\"") + e->directory + "\"";
    switch (message) {
        case WIN_MSG_PRESS: WIN_ActivateWindow(w); return 1;
        case WIN_MSG_DOUBLE: WIN_RunWindowCommand(("DIR " + quoted).c_str()); return 1;
        case 16:
        case 18: WIN_RunWindowCommand(("Y.SPATH.DELETE " + quoted).c_str()); return 1;
        default: return 0;
    }
}

int ListCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return 1;
    w->title = "Source Path";
    w->checkProc = SYM_RedrawOnSymbolChange;
    w->redraw = ListRedraw;
    w->windowProc = ListProc;
    w->contentWidth = 60;
    w->contentHeight = SYM_SourcePathCount();
    // One line is added for the header and five is the minimum: two entries ask for 5 lines, ten
    // entries for 11.
    w->requestedHeight = std::max(5, SYM_SourcePathCount() + 1);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

// The number in each row is the value its handler receives: a mode for the adding commands, a
// direction for UP and DOWN. SYM_StoreSourcePath compares these mode combinations exactly, so a
// changed or new one needs its case there too. The zero row ends the table.
CommandEntry SYM_SourcePathTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "S", "SET", "   Set   ", kDir | kBase, SetCommand, "emu:y.spath.set"},
    {CMD_SUBCOMMAND, "SD", "SETDIR", " SetDir  ", kDir, AddCommand, "emu:y.spath.setdir"},
    {CMD_SUBCOMMAND, "SDD", "SETDYNAMICDIR", "SetDynamicDir", kDir | kDynamic, AddCommand, "emu:y.spath.setdynamicdir"},
    {CMD_SUBCOMMAND, "SCD", "SETCACHEDDIR", "SetCachedDir", kDir | kCached, AddCommand, "emu:y.spath.setcacheddir"},
    {CMD_SUBCOMMAND, "SRD", "SETRECURSEDIR", "SetRecurseDir", kDir | kRecurse | kCached, AddCommand,
     "emu:y.spath.setrecursedir"},
    {CMD_SUBCOMMAND, "SBD", "SETBASEDIR", "SetBaseDir", kBase, AddCommand, "emu:y.spath.setbasedir"},
    {CMD_SUBCOMMAND, "UP", nullptr, "   UP    ", 0, MoveCommand, "emu:y.spath.up"},
    {CMD_SUBCOMMAND, "DOWN", nullptr, "  DOWN   ", 1, MoveCommand, "emu:y.spath.down"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, DeleteCommand, "emu:y.spath.delete"},
    {CMD_SUBCOMMAND, "L", "LIST", "  List   ", 0, ListCommand, "emu:y.spath.list"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:y.spath.reset"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int SYM_SourcePathGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(SYM_SourcePathTable)); }

// Writes a reset followed by one command per user entry, in path order, so that running the lines
// rebuilds the user's part from an empty one.
int SYM_StoreSourcePath(CommandValue) {
    COM_StoreLine("SYMBOL.SPATH.RESET");
    // The user's entries are taken from the end of the path: with 7 entries of which 3 are the
    // user's, indexes 4 to 6 are written.
    const int first = SYM_SourcePathCount() - SYM_UserSourcePathCount();
    for (int i = first; i < SYM_SourcePathCount(); ++i) {
        const SymSourcePath* e = SYM_SourcePathEntry(i);
        // Plain SET is the default and serves the kDir | kBase mode, which has no case of its own
        // below.
        const char* command = "SYMBOL.SPATH.SET ";
        switch (e->mode) {
            case kDir: command = "SYMBOL.SPATH.SETDIR "; break;
            case kBase: command = "SYMBOL.SPATH.SETBASEDIR "; break;
            case kDir | kDynamic: command = "SYMBOL.SPATH.SETDYNAMICDIR "; break;
            case kDir | kCached: command = "SYMBOL.SPATH.SETCACHEDDIR "; break;
            case kDir | kRecurse | kCached: command = "SYMBOL.SPATH.SETRECURSEDIR "; break;
            default: break;
        }
        COM_StoreLine((std::string(command) + "\"" + e->directory + "\"").c_str());
    }
    COM_StoreBlankLine();
    return 1;
}

void SYM_FnSourcePath(void* result, void* const* args) {
    // The answer is widened to 64 bits and copied bytewise, so `result` must have room for eight
    // bytes but needs no particular alignment.
    const std::uint64_t v = SYM_SourcePathIsUser(static_cast<const char*>(args[0])) ? 1 : 0;
    std::memcpy(result, &v, sizeof v);
}
