// The end of every command (the per-command clean-up and the clean-up after an abort), the header
// line of written settings files, and the loop settings other modules change.
#include "core/cmdend.h"

#include "core/config.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/memory.h"
#include "core/module.h"
#include "core/services.h"
#include "core/timing.h"

namespace {

struct LoopSettings {
    std::uint32_t displayInterval = 0;
    bool immediateRepeat = false;
    std::uint32_t onTimeDeadline = 0;
    std::string clipboard;
    bool startScriptFailed = false;
};
LoopSettings g_settings;

}  // namespace

void HOST_FinishCommand(int fullRefresh) {
    HOST_DelayPoll();
    g_settings.immediateRepeat = false;
    HOST_BroadcastCleanup();
    HOST_Display().refreshWindows(fullRefresh);
    HOST_Display().trackMarking();
    HOST_Display().updateScreen();
    MEM_FreeTemp();
    FILE_CloseCommandFiles();
    HOST_Display().commitRefreshBits();
    HOST_BroadcastCommandDone(1);
}

void HOST_AbortCommandCleanup() {
    HOST_Display().markRefreshAborted();
    HOST_BroadcastCleanup();
    MEM_FreeTemp();
    FILE_CloseCommandFiles();
    HOST_BroadcastCommandDone(0);
}

std::string HOST_HeaderLineText() {
    char date[64] = {};
    HOST_GetDateTimeText(date);
    return std::string("// ") + HOST_InstanceId() + " " + date;
}

void HOST_WriteHeaderLine(FileObject* file) {
    std::string line = HOST_HeaderLineText();
    if (!file) {
        g_settings.clipboard = line + "\r\n";
        return;
    }
    FILE_WriteLine(file, line.c_str());
    FILE_WriteLine(file, "");
}

const std::string& HOST_StandinClipboard() { return g_settings.clipboard; }
void HOST_SetImmediateRepeat() { g_settings.immediateRepeat = true; }
void HOST_ClearImmediateRepeat() { g_settings.immediateRepeat = false; }
bool HOST_ImmediateRepeat() { return g_settings.immediateRepeat; }
void HOST_SetDisplayInterval(std::uint32_t ms) { g_settings.displayInterval = ms; }
std::uint32_t HOST_DisplayInterval() { return g_settings.displayInterval; }
void HOST_SetOnTimeDeadline(std::uint32_t tick) { g_settings.onTimeDeadline = tick; }
std::uint32_t HOST_OnTimeDeadline() { return g_settings.onTimeDeadline; }
void HOST_SetStartScriptFailed() { g_settings.startScriptFailed = true; }
bool HOST_StartScriptFailed() { return g_settings.startScriptFailed; }
void HOST_ResetLoopSettings() { g_settings = LoopSettings{}; }
