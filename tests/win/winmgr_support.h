// Test support of the window manager: modes, command edit, softkey toggles, the interpreter's
// command line and the pages back at their start.
#pragma once

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "win/page.h"
#include "win/window.h"
#include "win/winmgr.h"
#include "win/winmgr_internal.h"

namespace winmgrsupport {

inline void ResetWindowManager() {
    WIN_ResetWindowModes();
    WIN_ResetCommandEdit();
    WIN_ResetModeSoftkeys();
    CBF_ResetInterpreter();
    CBF_ResetArgumentStacks();
    CBF_ResetCommandLine();   // the cursor is not on the command line
    HOST_ResetModules();
    WIN_SetCreationMode(0);
    WIN_ResetPages();
}

}  // namespace winmgrsupport
