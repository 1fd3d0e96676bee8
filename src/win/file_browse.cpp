// The display's file and directory dialogs for a name the user chooses.
#include "win/file_browse.h"

#include <string>

#include "core/cmd.h"
#include "script/vlq.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"

namespace {

// Asks the user for a file or directory name and passes the answer on. WIN_ChooseName stores the
// receiver, halts a running script and requests the dialog; Answered later resumes the script and
// calls the receiver. For a wildcard argument, WIN_BrowseForName names CompleteLine as the
// receiver, which puts the name into the kept line and runs it. One browse is kept at a time in
// g_browse.
struct BrowseState {
    WinNameChosen chosen = nullptr;
    bool scriptWaiting = false;
    std::string line;   // the command whose wildcard argument is being chosen
    int column = 0, length = 0;
};
BrowseState g_browse;

const char* TitleOf(int dialogKind) {
    if ((dialogKind & 0x0F) == WIN_DIALOG_DIRECTORY) return "Choose Directory";
    return (dialogKind & 0x0F) == WIN_DIALOG_SAVE ? "Save File" : "Open File";
}

void Answered(const char* name) {
    const WinNameChosen chosen = g_browse.chosen;
    // Cleared before the receiver is called, so a receiver that opens another dialog keeps its new
    // state.
    g_browse.chosen = nullptr;
    if (g_browse.scriptWaiting && VLQ_ScriptLoaded()) VLQ_SetRunning();
    g_browse.scriptWaiting = false;
    if (chosen) chosen(name ? name : "");
}

void CompleteLine(const char* name) {
    std::string line = g_browse.line;
    g_browse.line.clear();
    if (!*name) return;
    const std::string word = std::string(name).find_first_of(" \t") == std::string::npos ? name : "\"" + std::string(name) + "\"";
    // In "DO *.x" with column 3 and length 3, the name "a b.x" replaces the last three characters,
    // in quotes because of its blank.
    line.replace(static_cast<std::size_t>(g_browse.column), static_cast<std::size_t>(g_browse.length), word);
    CBF_ExecuteWithPrompt(line.c_str());
}

}  // namespace

bool WIN_ChooseName(const char* pattern, const char* extension, int dialogKind, WinNameChosen chosen) {
    if (!WIN_DisplayGui()) return false;
    g_browse.chosen = chosen;
    g_browse.scriptWaiting = VLQ_ScriptRunning();
    if (g_browse.scriptWaiting) VLQ_Halt();
    WIN_RequestFileDialog(TitleOf(dialogKind), extension ? extension : "", "", pattern, dialogKind, Answered);
    return true;
}

bool WIN_BrowseForName(const char* line, int column, int length, const char* pattern, const char* extension,
                       int dialogKind) {
    const std::string kept = line;
    // std::string::replace throws when the column lies beyond the line, so a bad range is refused
    // before a dialog opens.
    if (column < 0 || length < 0 || static_cast<std::size_t>(column + length) > kept.size()) return false;
    if (!WIN_ChooseName(pattern, extension, dialogKind, CompleteLine)) return false;
    g_browse.line = kept;
    g_browse.column = column;
    g_browse.length = length;
    return true;
}

void WIN_ResetFileBrowse() { g_browse = BrowseState{}; }
