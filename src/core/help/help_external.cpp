// The Windows help file that goes with the manual: only its location is learnt here; the viewer
// that shows it belongs to the context help.
#include <cstdlib>
#include <string>

#include "core/files/file.h"
#include "core/help/help.h"
#include "core/help/help_internal.h"

namespace {
struct ExternalHelp {
    std::string path;
    bool on = false;
};
ExternalHelp g_external;
}  // namespace

void HELP_FindExternalHelp(int viewerOption, int guiMode) {
    g_external = ExternalHelp{};
    if (viewerOption == 0) return;
    const char* name = HELP_IsShortManual() ? "simman.hlp" : guiMode == 2 ? "man.hlp" : "manhh.hlp";
    FileObject* file = FILE_OpenInSystemDir(name, FILE_FLAG_READ);
    if (!file) {
        FILE_ClearError();
        return;
    }
    g_external.path = FILE_GetName(file);
    FILE_Close(file);
    g_external.on = guiMode == 2 || std::getenv("HHPATH") || std::getenv("HHHOME");
}

const char* HELP_ExternalHelpPath() { return g_external.path.c_str(); }
bool HELP_ExternalHelpOn() { return g_external.on; }
void HELP_ResetExternalHelp() { g_external = ExternalHelp{}; }
