// The main loop: start part, iterations, and the dispatch of input events, remote and InterCom
// requests.
#pragma once
#include <cstdint>
#include <string>

#include "core/cmdend.h"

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
std::uint32_t HOST_WaitForClear(volatile std::uint32_t* flag, std::uint32_t timeoutMs, int dispatchAll);
void HOST_ServeRemoteEvent(int inLoop);
int HOST_RunRemoteAction(int kind, const char* text);
// InterCom requests of other kinds go to the handler registered for the addressed instance, with
// the sender's address for the answer.
using HostRemoteHandler = int (*)(const std::uint8_t* request, int length);
using HostInterComHandler = int (*)(const std::uint8_t* request, int length, const std::uint8_t* sender);
void HOST_SetRemoteHandler(HostInterComHandler handler);
// The handler of remote event kind 0x74 (a device installs it from its event hook); it answers
// itself. Null removes it.
void HOST_SetRemoteRequestHandler(HostRemoteHandler handler);
// InterCom request: request[0] kind, text from request[1]; replyInfo is the addressing header.
int HOST_ServeInterComRequest(const std::uint8_t* request, int length, const std::uint8_t* replyInfo,
                              int instance);
int HOST_ServeInterComRequests();
// A wait for an answer (HOST_WaitForClear without dispatch-all, SYnch, INTERCOM.Evaluate): the
// queued remote and InterCom events move ahead of all other input, however long the loop has been
// idle, and are served; other input stays queued. 1 when any was served.
int HOST_ServeInterComAhead();

void HOST_QueryHostSystem();
void HOST_LoadStartMenu();
// Builds the start-script command ("do " path [args]); empty when no script exists.
std::string HOST_StartScriptCommand(int passParameters);
void HOST_RunStartScript(int passParameters);
void HOST_AppendHostArgs(std::string& command);

// Loop state read and set by other modules.
int HOST_HostSystemNumber();
const char* HOST_HostInfoText();
bool HOST_PassParameters();
void HOST_SetIdleDeadline(std::uint32_t tick);       // remote requests move ahead until then
void HOST_SetInterComAnswerPending(bool on);
bool HOST_GuiEventAwaitingAck();
void HOST_SetGuiEventAwaitingAck(bool on);
int HOST_RemoteRequestTag();                          // -1 none
bool HOST_StartFailed();                            // the start part was unwound

// Tests.
void HOST_ResetMainLoop();
