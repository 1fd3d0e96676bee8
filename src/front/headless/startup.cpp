// Start-up of the headless front end: command line, configuration, drivers, then the core.
#include "front/headless/startup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/help/help.h"
#include "core/module.h"
#include "win/window_system.h"
#include "front/headless/gui.h"

namespace {

// Characters kept of what follows the configuration name; GUI_ParseCommandLine cuts there, even
// inside a word.
constexpr std::size_t kRestLimit = 255;
// One entry of HOST_MAX_ARGS is taken by the empty word args starts with, so the table never
// outgrows HOST_MAX_ARGS.
constexpr int kMaxWords = HOST_MAX_ARGS - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct EchoState {
    std::string last;   // text echoed last
    int source = 0;     // 1 message line, 2 AREA
};
EchoState g_echo;

// Errors reach the message line and AREA 0 alike: the same text from the other sink right after is
// echoed once.
void Echo(const char* text, int source) {
    // Only the other sink's repeat is dropped, and clearing the source ends the pairing: "x" from
    // 1 prints, "x" from 2 is swallowed, a further "x" from either prints again.
    if (g_echo.source && g_echo.source != source && g_echo.last == text) {
        g_echo.source = 0;
        return;
    }
    g_echo.last = text;
    g_echo.source = source;
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void EchoMessageLine(const char* text) { Echo(text, 1); }
void EchoArea(const char* text) { Echo(text, 2); }

}  // namespace

// Takes an optional leading -c name, quoted or not, then splits the rest at blanks. The line -c "a
// b.cfg" x y gives configName "a b.cfg" and args "", "x", "y". Quotes have no meaning after the
// name.
void GUI_ParseCommandLine(const char* line, std::string& configName, std::vector<std::string>& args) {
    const char* p = line;
    configName.clear();
    while (IsBlank(*p)) ++p;
    if (p[0] == '-' && (p[1] == 'c' || p[1] == 'C')) {
        p += 2;
        while (IsBlank(*p)) ++p;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"') configName += *p++;
            if (*p == '"') ++p;
        } else {
            while (*p && !IsBlank(*p)) configName += *p++;
        }
    }
    std::string rest(p, std::min(std::strlen(p), kRestLimit));
    args.assign(1, "");
    std::size_t i = 0;
    for (int w = 0; w < kMaxWords; ++w) {
        while (i < rest.size() && IsBlank(rest[i])) ++i;
        std::size_t start = i;
        while (i < rest.size() && !IsBlank(rest[i])) ++i;
        // A rest that is empty or ends in a blank adds an empty word here, so args has at least
        // two entries.
        args.push_back(rest.substr(start, i - start));
        if (i >= rest.size()) break;
        ++i;   // the blank that ended the word
    }
}

// Rebuilds one line for GUI_ParseCommandLine. Quotes go only around a name with blanks right after
// a leading -c; any other argument with blanks is split into several words there.
std::string GUI_JoinArguments(int argc, char** argv) {
    std::string line;
    bool quoteNext = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (!line.empty()) line += ' ';
        bool hasBlank = word.find_first_of(" \t") != std::string::npos;
        if (quoteNext && hasBlank) word = "\"" + word + "\"";
        quoteNext = i == 1 && (word == "-c" || word == "-C");
        line += word;
    }
    return line;
}

int GUI_ProcessStart(int argc, char** argv) {
    try {
        std::string name;
        std::vector<std::string> words;
        GUI_ParseCommandLine(GUI_JoinArguments(argc, argv).c_str(), name, words);
        std::vector<const char*> table;
        // The table points into the strings of words, so words must stay unchanged while the table
        // is in use.
        for (auto& w : words) table.push_back(w.c_str());
        HOST_SetCommandLine(name.c_str(), table.data(), static_cast<int>(table.size()));

        // The program's data folder holds the manual when no system directory is set.
        char modulePath[260] = {};
        GUI_GetModulePath(modulePath);
        HELP_SetProgramPath(modulePath);

        // The sinks are set before the configuration and drivers, so messages from those steps are
        // echoed too.
        WIN_SetMessageSink(EchoMessageLine);
        AREA_SetSink(EchoArea);
        GUI_SetInputFd(0);

        HOST_FindConfigFile();
        HOST_StartDrivers();
        HOST_Start();
    } catch (const ProcessExit& e) {
        // A ProcessExit thrown by any step above ends up here, and its code becomes the process
        // result.
        std::fflush(stdout);
        return e.code;
    }
    std::fflush(stdout);
    return 0;
}
