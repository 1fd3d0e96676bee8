// The main loop: start part, iterations, per-command clean-up and dispatch of one input event.
#pragma once
#include <cstdint>
#include <string>

// Runs the start part and then iterations until ProcessExit (core/driver.h) propagates.
void HOST_MainLoop();
// One iteration of the loop (the loop body); exposed so tests can drive the loop step by step.
void HOST_MainLoopIteration();
// The start part (steps before the loop), with its recovery point.
void HOST_MainLoopStart();
// The loop entry (start menu, start script) and up to n iterations under the loop's recovery point;
// 0 when an error unwound to it (the failed command is then ended and a remote request answered).
int HOST_MainLoopSteps(int iterations);

int HOST_DispatchEvent();
void HOST_DispatchNextEvent();
void HOST_DispatchQueuedEvents();
void HOST_FinishCommand(int fullRefresh);
void HOST_AbortCommandCleanup();
std::uint32_t HOST_WaitForClear(volatile std::uint32_t* flag, std::uint32_t timeoutMs, int dispatchAll);
void HOST_ServeRemoteEvent(int inLoop);
int HOST_RunRemoteAction(int kind, const char* text);
// InterCom requests of other kinds go to the handler registered for the addressed instance.
using HostRemoteHandler = int (*)(const std::uint8_t* request, int length);
void HOST_SetRemoteHandler(HostRemoteHandler handler);
// The handler of remote event kind 0x74 (a device installs it from its event hook); it answers
// itself. Null removes it.
void HOST_SetRemoteRequestHandler(HostRemoteHandler handler);
// InterCom request: request[0] kind, text from request[1]; replyInfo is the addressing header.
int HOST_ServeInterComRequest(const std::uint8_t* request, int length, const std::uint8_t* replyInfo,
                              int instance);
int HOST_ServeInterComRequests();

void HOST_QueryHostSystem();
void HOST_LoadStartMenu();
// Builds the start-script command ("do " path [args]); empty when no script exists.
std::string HOST_StartScriptCommand(int passParameters);
void HOST_RunStartScript(int passParameters);
void HOST_AppendHostArgs(std::string& command);
// Writes the header line and an empty line into a file; null sends the line to the clipboard.
struct FileObject;
void HOST_WriteHeaderLine(FileObject* file);
const std::string& HOST_StandinClipboard();
std::string HOST_HeaderLineText();

// Loop state read and set by other modules.
int HOST_HostSystemNumber();
const char* HOST_HostInfoText();
bool HOST_PassParameters();
void HOST_SetImmediateRepeat();
void HOST_SetDisplayInterval(std::uint32_t ms);
void HOST_SetOnTimeDeadline(std::uint32_t tick);     // 0: none
void HOST_SetIdleDeadline(std::uint32_t tick);       // remote requests move ahead until then
void HOST_SetInterComAnswerPending(bool on);
bool HOST_GuiEventAwaitingAck();
void HOST_SetGuiEventAwaitingAck(bool on);
int HOST_RemoteRequestTag();                          // -1 none
bool HOST_StartFailed();                            // the start part was unwound
bool HOST_StartScriptFailed();                      // the start script was missing or would not start
// Event words are {code, payload}; remote and InterCom events (0x7000-0x7FFF) carry low-byte
// payload bytes: byte 0 the request's value (or InterCom kind), byte 1 the request tag, then the
// text; kinds 0x7E and 0x7F put an 8- or 6-byte addressing header (byte 0: target instance)
// between the tag and the InterCom kind.
int HOST_EventLength(int queueIndex);               // words of the queued event at that index

// Tests.
void HOST_ResetMainLoop();
