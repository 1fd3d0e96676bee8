// The main loop: start part, one iteration, per-command clean-up and the clean-up after an unwind.
#include "app/mainloop.h"
#include "core/services.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/config.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/help/help.h"
#include "app/mainloop_internal.h"
#include "core/memory.h"
#include "core/module.h"
#include "script/vlq.h"
#include "win/display/startup.h"
#include "win/menu.h"
#include "win/window_system.h"
#include "core/timing.h"
#include "expr/genfunc.h"


namespace {

struct LoopState {
    bool startMenuPending = false;
    bool startScriptPending = false;
    bool passParameters = false;
    bool startFailed = false;
    int hostSystem = 0;
    std::string hostInfo;
};
LoopState g_loop;

std::uint32_t Now() { return HOST_GetTickCount(); }

// The main recovery point: true when fn returned, false when an error unwound to it.
template <class F>
bool UnderMainRecoveryPoint(F&& fn) {
    try {
        fn();
        return true;
    } catch (const CbfUnwind&) {
        return false;
    }
}

void StartSteps() {
    HOST_AllocTransferBuffers();
    HOST_QueryHostSystem();
    WIN_InitWindowSystem();
    CBF_InitCommandLine();
    FILE_QueryConventions();
    WIN_FlushDisplay();
    WIN_SendDisplayHandshake();
    do {
        WIN_FlushDisplay();
        while (!WIN_QueueEmpty()) {
            std::uint16_t code = WIN_GetInputEvent();
            if (code >= 0x6200 && code <= 0x6221 && code != 0x6217) HOST_DispatchEvent();
        }
        WIN_UpdateScreen();
    } while (!WIN_QueueEmpty());
    WIN_ForceRedraw();
    WIN_UpdateScreen();
    WIN_SetBusy();
    // The display's answer says whether it has a manual viewer, which the help file found with
    // the manual is for.
    HELP_SetDisplayOptions(WIN_Screen().caps[WIN_CAP_MANUAL_VIEWER], WIN_Screen().guiMode);
    HELP_OpenOnlineManual();
    HOST_BroadcastStartupDone();
    if (WIN_StateWord() & 0x12) g_loop.startScriptPending = false;
}

// Steps of the loop entry that run again after every unwind to the loop's recovery point.
void LoopEntry() {
    if (g_loop.startMenuPending) {
        g_loop.startMenuPending = false;
        HOST_LoadStartMenu();
    }
    if (g_loop.startScriptPending) {
        g_loop.startScriptPending = false;
        HOST_RunStartScript(g_loop.passParameters);
    }
    WIN_ClearPendingEventHandler();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// ALWAYS and TIME fire only while no input waits. Input reaches the queue only through the
// message pump, which a loop that fires ALWAYS on every pass would never reach: the pending
// messages are taken in first, without waiting.
bool NoInputWaiting() {
    if (!WIN_QueueEmpty() || HOST_GuiEventAwaitingAck()) return false;
    HOST_WaitForMessages(0);
    return WIN_QueueEmpty() && !HOST_GuiEventAwaitingAck();
}

}  // namespace

void HOST_MainLoopStart() {
    g_loop.startMenuPending = true;
    g_loop.startScriptPending = true;
    g_loop.passParameters = false;
    PAR_InstallGeneralFunctions();
    HOST_SetCurrentDevice(HOST_GeneralDevice());
    CBF_UseModuleFunctions();
    if (!UnderMainRecoveryPoint(StartSteps)) {
        WIN_ShowMessageText("CRITICAL SYSTEM ERROR (check AREA window)");
        g_loop.startScriptPending = false;
        g_loop.startMenuPending = false;
        g_loop.startFailed = true;
    }
}

int HOST_MainLoopSteps(int iterations) {
    bool returned = UnderMainRecoveryPoint([iterations] {
        LoopEntry();
        for (int i = 0; i < iterations; ++i) HOST_MainLoopIteration();
    });
    if (!returned) {
        // The loop's recovery point: end the failed command and answer a remote request.
        CBF_EndCommand(0);
        HOST_ClearPumpFlag();
        HOST_AnswerUnwoundRemoteRequest();
    }
    return returned ? 1 : 0;
}

void HOST_MainLoop() {
    HOST_MainLoopStart();
    for (;;) HOST_MainLoopSteps(INT_MAX);
}

void HOST_MainLoopIteration() {
    if (VLQ_ScriptRunning()) VLQ_ExecuteStep();
    HOST_FinishCommand(0);
    if (WIN_QueueEmpty()) WIN_WaitForDisplay();
    std::uint32_t t0 = Now();
    std::uint32_t lastPump = t0;
    HOST_SetIdleDeadline(t0 + 500);
    if (WIN_QueueEmpty() && !HOST_GuiEventAwaitingAck()) {
        while (WIN_QueueEmpty()) {
            int more = HOST_CallPollCallbacks(1);
            if (Now() - lastPump > 50) {
                WIN_WaitForDisplay();
                WIN_DisplayPoll();
                lastPump = Now();
                if (Now() - t0 > 500) break;
            }
            if (!more) break;
        }
    }
    WIN_WaitForDisplay();
    if (NoInputWaiting()) {
        // ALWAYS belongs to the idle rounds of a halted script. A script that waits (WAIT, INKEY)
        // passes through here as well; its handler would clear the WAIT's deadline each round.
        if (!VLQ_ScriptRunning() && VLQ_TriggerEvent("ALWAYS")) return;
        if (HOST_OnTimeDeadline() && static_cast<std::int32_t>(Now() - HOST_OnTimeDeadline()) >= 0) {
            if (VLQ_TriggerEvent("TIME")) {
                VLQ_RemoveTimeEvent();
                HOST_SetOnTimeDeadline(0);
                return;
            }
        }
    }
    HOST_DelayPoll();
    if (VLQ_ScriptRunning()) return;
    if (WIN_QueueEmpty()) {
        auto wait = static_cast<std::int32_t>(WIN_LastDisplayListTime() + HOST_DisplayInterval() - Now());
        if (wait < 0 || HOST_ImmediateRepeat()) wait = 0;
        HOST_WaitForMessages(static_cast<std::uint32_t>(wait));
        HOST_DelayPoll();
        if (VLQ_ScriptRunning()) return;
    }
    WIN_ReleaseGuiEvents();
    WIN_GetInputEvent();
    HOST_DispatchEvent();
    if (VLQ_ScriptRunning()) return;
    HOST_DelayPoll();
}



void HOST_QueryHostSystem() {
    std::uint8_t request[4];
    HOST_PutU16(request, 2);
    request[2] = HOST_SLOT_HOST;
    request[3] = DRV_QUERY;
    HOST_SendDriverRequest(request);
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    int length = HOST_GetU16(reply);
    const std::uint8_t* payload = reply + 2;
    g_loop.hostSystem = length >= 2 ? payload[1] : 0;
    g_loop.hostInfo.clear();
    for (int i = 66; i < length && payload[i]; ++i) g_loop.hostInfo += static_cast<char>(payload[i]);
    g_loop.passParameters = g_loop.hostSystem >= 19;
}

void HOST_LoadStartMenu() {
    if (!WIN_GuiMode()) return;
    if (!Exists(std::string(HOST_SystemDir()) + "zq7.men")) return;
    HOST_SetCurrentDevice(HOST_GeneralDevice());
    MENU_LoadDefaultMenus();
}

std::string HOST_StartScriptCommand(int passParameters) {
    std::string path = HOST_StartScriptName();
    if (path.empty()) {
        if (Exists("zq7.cmm"))
            path = "zq7.cmm";
        else if (HOST_SystemDir()[0] && Exists(std::string(HOST_SystemDir()) + "zq7.cmm"))
            path = std::string(HOST_SystemDir()) + "zq7.cmm";
        else
            return std::string();
    }
    std::string command = "do ";
    command += path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
    if (passParameters) HOST_AppendHostArgs(command);
    return command;
}

void HOST_RunStartScript(int passParameters) {
    std::string command = HOST_StartScriptCommand(passParameters);
    if (command.empty()) return;
    // DO shows a file it cannot load and ends as a completed command; what tells is that no
    // script was started.
    if (!CBF_ExecuteCommand(command.c_str()) || !VLQ_ScriptRunning()) HOST_SetStartScriptFailed();
}

void HOST_AppendHostArgs(std::string& command) {
    std::uint8_t request[4];
    HOST_PutU16(request, 2);
    request[2] = HOST_SLOT_HOST;
    request[3] = 10;
    HOST_SendDriverRequest(request);
    const std::uint8_t* reply = HOST_GetReplyBuffer();
    int length = HOST_GetU16(reply);
    if (length < 2) return;
    int count = HOST_GetU16(reply + 2);
    int pos = 2;
    for (int i = 0; i < count && pos < length; ++i) {
        auto* word = reinterpret_cast<const char*>(reply + 2 + pos);
        int n = static_cast<int>(strnlen(word, static_cast<std::size_t>(length - pos)));
        command += ' ';
        command.append(word, static_cast<std::size_t>(n));
        pos += n + 1;
    }
}




int HOST_HostSystemNumber() { return g_loop.hostSystem; }
const char* HOST_HostInfoText() { return g_loop.hostInfo.c_str(); }
bool HOST_PassParameters() { return g_loop.passParameters; }
bool HOST_StartFailed() { return g_loop.startFailed; }

void HOST_ResetMainLoop() {
    g_loop = LoopState{};
    HOST_ResetRemoteState();
}
