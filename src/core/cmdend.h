// The end of every command, the loop settings other modules change, and the main loop's services
// that the composition root installs (the loop itself, InterCom requests served while waiting).
#pragma once
#include <cstdint>
#include <string>

struct FileObject;

// The per-command clean-up: every device's clean-up hook, the window refresh and screen update,
// temporary allocations and per-command files released, every device's after-command hook.
void HOST_FinishCommand(int fullRefresh);
// The same after an unwind, without the refresh.
void HOST_AbortCommandCleanup();

// Writes the header line and an empty line into a file; null sends the line to the clipboard.
void HOST_WriteHeaderLine(FileObject* file);
const std::string& HOST_StandinClipboard();
std::string HOST_HeaderLineText();

// Loop settings.
void HOST_SetImmediateRepeat();
void HOST_ClearImmediateRepeat();
bool HOST_ImmediateRepeat();
void HOST_SetDisplayInterval(std::uint32_t ms);
std::uint32_t HOST_DisplayInterval();
void HOST_SetOnTimeDeadline(std::uint32_t tick);     // 0: none
std::uint32_t HOST_OnTimeDeadline();
// The start script was missing or would not start (the main loop sets it).
void HOST_SetStartScriptFailed();
bool HOST_StartScriptFailed();
void HOST_ResetLoopSettings();

// The main loop and what it serves, as the composition root installs them.
struct HostLoopServices {
    void (*mainLoop)();                    // never returns but through ProcessExit
    int (*serveInterComRequests)();
    int (*serveInterComAhead)();           // for the waits for an answer, whatever input is queued
};
HostLoopServices& HOST_Loop();
