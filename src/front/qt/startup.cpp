// Start-up and end of the process with the Qt front end, and its registration.
#include <QApplication>
#include <QScreen>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/module.h"
#include "core/reset.h"
#include "core/services.h"
#include "front/headless/gui.h"
#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/linux_answers.h"
#include "front/qt/childwin.h"
#include "front/qt/dialog.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Qt keeps the argument vector it was given for the life of the application; the program's own
// arguments are not handed to it, so that Qt's options never change what the program sees.
int g_qtArgc = 1;
char g_qtName[] = "zq7";
char* g_qtArgv[] = {g_qtName, nullptr};

void WarningBoxEntry(const char* text) { GUI_WarningBox(text); }

}  // namespace

void GUI_EnsureApplication() {
    if (QApplication::instance()) return;
    // Cells are pixels: a screen's scale factor is rounded to a whole number, so that a cell is
    // never drawn at a fraction of its size.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    new QApplication(g_qtArgc, g_qtArgv);
}

void GUI_ExitProcess(int code) { throw ProcessExit{code}; }

void GUI_Quit(int code) {
    GUI_SetDispatchState(GUI_STATE_WAITING);
    HOST_ShutdownDrivers(0);
    GUI_ExitProcess(code);
}

void GUI_ResetFrontEnd() {
    GUI_ResetSlots();
    GUI_ResetDataAreas();
    GUI_ResetScrollParts();
    GUI_ResetDialogs();
    GUI_ResetEditChildren();
    GUI_ResetMenus();
    GUI_DestroyFrame();
    GUI_ResetToolbar();
    GUI_ResetStatusBar();
    GUI_ResetModal();
    GUI_ResetShell();
    GUI_ResetClipboard();
    GUI_ResetSettings();
    GUI_ResetScreenDriver();
    GUI_ResetPump();
    GUI_SetDispatchState(GUI_STATE_RUNNING);
    GUI_SetConfigLine("");
}

void GUI_Register() {
    HostFrontServices& f = HOST_Front();
    f.exitProcess = GUI_ExitProcess;
    f.quit = GUI_Quit;
    f.warningBox = WarningBoxEntry;
    f.configErrorBox = GUI_ConfigErrorBox;
    f.setConfigLine = GUI_SetConfigLine;
    f.waitMessageTimed = GUI_WaitMessageTimed;
    f.waitMessageTimer = GUI_WaitMessageTimer;
    f.drainMessages = GUI_DrainMessages;
    f.killWaitTimers = GUI_KillWaitTimers;
    f.runPendingModal = GUI_RunPendingModal;
    // Programs start from their own words, without a shell; spawned programs as the headless
    // front end starts them.
    f.runProgram = GUI_RunProgram;
    f.spawn = ::GUI_Spawn;
    f.getModulePath = ::GUI_GetModulePath;
    f.screenDriver = GUI_ScreenDriver;
    f.mouseDriver = GUI_MouseDriver;
    f.keyDriver = GUI_KeyDriver;
    f.soundDriver = GUI_SoundDriver;
    GUI_InstallPrintCanvas();
    static bool resetRegistered = false;
    if (!resetRegistered) HOST_RegisterReset(GUI_ResetFrontEnd);
    resetRegistered = true;
    GUI_ResetSettings();
}

int GUI_ProcessStart(int argc, char** argv) {
    try {
        GUI_EnsureApplication();
        // The version flags are fixed (linux_answers.h). A start that fails is reported as a
        // failure (code 2), as the configuration errors are.
        if (!RegisterClasses()) {
            GUI_WarningBox(kClassFailureText);
            HOST_ShutdownDrivers(0);
            GUI_ExitProcess(2);
        }
        std::string name;
        std::vector<std::string> words;
        ::GUI_ParseCommandLine(::GUI_JoinArguments(argc, argv).c_str(), name, words);
        std::vector<const char*> table;
        for (auto& w : words) table.push_back(w.c_str());
        HOST_SetCommandLine(name.c_str(), table.data(), static_cast<int>(table.size()));
        GUI_LoadDefaultPalette();
        HOST_FindConfigFile();   // the SCREEN= lines are applied here, before the frame exists

        GUI_CreateFrame();
        FrameWindow* frame = GUI_Frame();
        const DisplaySettings& s = GUI_Settings();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = GUI_InitialFrameSize(screen);
        frame->resize(size);
        frame->move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
        if (!s.frameLines && !s.mdi)
            frame->resize(size.width(), GUI_MinFrameHeight(false, true) - 2 * SM_CYFRAME - SM_CYCAPTION - SM_CYMENU);
        if (s.frameState & 1) frame->showMinimized();
        else if (s.frameState & 2) frame->showMaximized();
        else frame->show();
        frame->Command()->line->setFocus();
        QApplication::processEvents();

        HOST_SetLinkErrorFlag(true);   // the first driver request that succeeds clears it
        HOST_StartDrivers();
        frame->startingUp = false;
        HOST_Start();
    } catch (const ProcessExit& e) {
        return e.code;
    }
    return 0;
}

}  // namespace qtfe

#if defined(__SANITIZE_ADDRESS__)
// The system's font configuration and message-bus libraries keep their caches for the life of the
// process; they are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
