/*
 * Parses one option line at a time into g_opt, which the getters then report. The options add up
 * over several calls, and a later link choice replaces the kind and name of an earlier one.
 */
#include "link/options.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "link/message.h"

namespace {

struct LinkOptions {
    int kind = 0;
    int dll = 0;
    std::string name;
    int adapterEnabled = 1;
    int passive = 0;
    int debug = 0;
};
LinkOptions g_opt;

// Three letters decide, in either case, so any longer word with the same start matches too.
bool Starts(const char* text, const char* word) { return strncasecmp(text, word, 3) == 0; }

}  // namespace

int LINK_ParseLinkOptions(const char* line) {
    // A leading plus keeps the module-bus adapter: adapterEnabled stays as it was and the result
    // is 0 instead of 1.
    const bool keep = *line == '+';
    if (keep) ++line;
    const int chosen = keep ? 0 : 1;
    if (Starts(line, "SIM")) {
        g_opt.kind = 4;
        if (!keep) g_opt.adapterEnabled = 0;
        return chosen;
    }
    if (Starts(line, "DEB")) {
        g_opt.debug = 1;
        LINK_SetDebugMode(1);
        return 0;
    }
    if (Starts(line, "PAS")) {
        g_opt.passive = 1;
        return 0;
    }
    if (Starts(line, "COM") || Starts(line, "NET") || std::strncmp(line, "/de", 3) == 0) {
        g_opt.name = line;
        g_opt.kind = 8;
        g_opt.dll = 0;
        if (!keep) g_opt.adapterEnabled = 0;
        return chosen;
    }
    if (Starts(line, "DLL")) {
        const char* name = line + 3;
        while (*name == ' ' || *name == '\t') ++name;
        // DLL without a name is refused before g_opt is touched.
        if (!*name) return 2;
        g_opt.name = name;
        g_opt.kind = 8;
        g_opt.dll = 1;
        if (!keep) g_opt.adapterEnabled = 0;
        return chosen;
    }
    return 2;
}

int LINK_LinkKind() { return g_opt.kind; }
int LINK_LinkIsDll() { return g_opt.dll; }
const char* LINK_LinkName() { return g_opt.name.c_str(); }
int LINK_AdapterEnabled() { return g_opt.adapterEnabled; }
int LINK_PassiveMode() { return g_opt.passive; }
int LINK_ControllerDebugMode() { return g_opt.debug; }

void LINK_ResetLinkOptionsForTests() { g_opt = LinkOptions{}; }
