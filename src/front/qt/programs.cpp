// Programs started for the core, and topics of the online manual handed to the desktop's PDF
// viewer. Programs start without a shell: a command line is split into its words here, so that
// nothing in it is read a second time by a shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "front/headless/gui.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"

namespace qtfe {
namespace {

struct ShellState {
    std::string openedFile;   // the manual file the last DocOpen started the viewer for
};
ShellState g_shell;

// The viewer program found on the PATH, or empty.
std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        std::string full = end > at ? dirs.substr(at, end - at) : std::string(".");
        full.append(1, '/').append(program);
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
        at = end + 1;
    }
    return {};
}

}  // namespace

std::vector<std::string> GUI_SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size() && line[i + 1] == '"') word += line[++i];
            else word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

int GUI_RunProgram(const char* commandLine, bool hidden) {
    const std::vector<std::string> words = GUI_SplitCommandLine(commandLine ? commandLine : "");
    if (words.empty()) return -1;
    // Hidden: no output window (output goes nowhere) and the caller waits for the exit code.
    return ::GUI_Spawn(words, hidden ? -2 : -1, hidden);
}

int GUI_WinExec(const char* commandLine) {
    // As the system's program start answers: above 31 when started, 2 when the file is missing.
    return GUI_RunProgram(commandLine, false) == 0 ? 33 : 2;
}

bool GUI_ParseDdeCommand(const std::string& text, std::string& name, std::vector<std::string>& args) {
    name.clear();
    args.clear();
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
    const std::size_t open = text.find('(');
    if (open == std::string::npos || text[text.size() - 2] != ')') return false;
    name = text.substr(1, open - 1);
    const std::string inner = text.substr(open + 1, text.size() - open - 3);
    // Quoted arguments separated by commas; a doubled quote stands for one quote.
    for (std::size_t i = 0; i < inner.size();) {
        if (inner[i] == ',' || inner[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (inner[i] == '"') {
            ++i;
            for (; i < inner.size(); ++i) {
                if (inner[i] == '"') {
                    if (i + 1 < inner.size() && inner[i + 1] == '"') {
                        arg += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                arg += inner[i];
            }
        } else {
            const std::size_t end = std::min(inner.find(',', i), inner.size());
            arg = inner.substr(i, end - i);
            i = end;
        }
        args.push_back(arg);
    }
    return !name.empty();
}

void GUI_ShowPdfTopic(const std::string& ddeCommand) {
    std::string name;
    std::vector<std::string> args;
    if (!GUI_ParseDdeCommand(ddeCommand, name, args) || args.empty()) return;
    const std::string& file = args[0];
    const bool open = name == "DocOpen";
    // HELP.PDF sends the opening and then the page or destination for the same file: the viewer
    // is started once. The desktop's file association takes no page, so only the file goes.
    if (!open && file == g_shell.openedFile) {
        g_shell.openedFile.clear();
        return;
    }
    g_shell.openedFile = open ? file : std::string();
    const std::string viewer = FindOnPath("xdg-open");
    if (viewer.empty()) {
        GUI_WarningBox("No PDF Viewer installed");
        return;
    }
    ::GUI_Spawn({viewer, file}, -2, false);
}

void GUI_ResetShell() { g_shell = ShellState{}; }

}  // namespace qtfe
