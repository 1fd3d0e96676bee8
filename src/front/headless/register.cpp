// The headless front end's registrations: the front-end services the core calls and its resets.
#include "front/headless/register.h"

#include "core/reset.h"
#include "core/services.h"
#include "front/headless/answers.h"
#include "front/headless/gui.h"

// Fills the core's table of front-end services with this front end's functions, then registers the
// two functions that reset its state. HOST_Front hands out a reference, so the assignments change
// the shared table itself and must be done before the core calls through these entries.
void GUI_Register() {
    HostFrontServices& f = HOST_Front();
    f.exitProcess = GUI_ExitProcess;
    f.quit = GUI_Quit;
    f.warningBox = GUI_WarningBox;
    f.configErrorBox = GUI_ConfigErrorBox;
    f.setConfigLine = GUI_SetConfigLine;
    f.waitMessageTimed = GUI_WaitMessageTimed;
    f.waitMessageTimer = GUI_WaitMessageTimer;
    f.drainMessages = GUI_DrainMessages;
    f.killWaitTimers = GUI_KillWaitTimers;
    f.runPendingModal = GUI_RunPendingModal;
    f.runProgram = GUI_RunProgram;
    f.spawn = GUI_Spawn;
    f.getModulePath = GUI_GetModulePath;
    f.screenDriver = GUI_ScreenDriver;
    f.mouseDriver = GUI_MouseDriver;
    f.keyDriver = GUI_KeyDriver;
    f.soundDriver = GUI_SoundDriver;
    HOST_RegisterReset(GUI_ResetFrontEnd);
    HOST_RegisterReset(GUI_ResetAnswers);
}
