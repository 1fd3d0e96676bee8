// The Qt front end: process start and end, the pump and its waits, GuiEvents, the drivers of
// slots 4-7 and the message boxes. Its names live in namespace qtfe so that they stand beside the
// headless front end's GUI_* functions in one program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qtfe {

// ---- Start and end ----------------------------------------------------------------------------
void GUI_Register();                         // fills HOST_Front() with this front end
int GUI_ProcessStart(int argc, char** argv); // start-up to the end of the process; the exit code
[[noreturn]] void GUI_ExitProcess(int code); // throws ProcessExit
[[noreturn]] void GUI_Quit(int code);
void GUI_EnsureApplication();                // a QApplication exists (tests, the bench)
void GUI_CreateFrame();                      // the frame window and its children, once
void GUI_ResetFrontEnd();                    // tests: settings, state, windows

// ---- Dispatch state and GuiEvents --------------------------------------------------------------
enum : int { GUI_STATE_RUNNING = 0, GUI_STATE_WAITING = 1, GUI_STATE_BUSY = 2 };
int GUI_DispatchState();
void GUI_SetDispatchState(int state);
// Appends the record (words, byte length) to the core's event buffer; dropped (0) in state 0.
int GUI_PostEvent(const std::uint16_t* words, int byteLength);
int GUI_PostWords(std::initializer_list<std::uint16_t> words);
int GUI_PostWithText(std::initializer_list<std::uint16_t> head, const std::string& text);
void GUI_PostCommandLine(const std::string& text, int caret, int subKind);
void GUI_PostCloseRequest();
void GUI_PostSingleKey(int character);
void GUI_PostScreenSize();
void GUI_ReportPlacements();
void GUI_ReportFrameRect();
void GUI_PostKeyFind(int slot, int kind, const std::string& find, const std::string& replace);
// An exception thrown while the core ran inside an event handler is kept and thrown again once
// the Qt event loop has returned to the wait that called it.
void GUI_RethrowPending();

// ---- The pump ---------------------------------------------------------------------------------
int GUI_PeekOneMessage();
int GUI_WaitMessageTimed(int ignored, std::uint32_t elapse);
int GUI_WaitMessageTimer(std::uint32_t elapse);
void GUI_DrainMessages(int ignored);
void GUI_KillWaitTimers();
void GUI_RunPendingModal();
// The frame's end (the quit message): the next pass of the pump shuts the drivers down and ends the
// process with the code.
void GUI_PostQuitMessage(int code);
void GUI_RequestFrameUpdate();               // at the next wait: report the screen size
void GUI_RequestStatusEvent();               // at the next wait: the status-bar event
bool GUI_TimerRunning(int id);
std::uint32_t GUI_WaitElapse();
// How often a watched socket of the link woke the loop; whether the sockets' wake timer runs.
int GUI_SocketWakes();
bool GUI_SocketTimerRunning();
std::uint64_t GUI_MicrosecondClock();
void GUI_Sleep(std::uint32_t ms);
void GUI_ResetPump();

// ---- Drivers and boxes ------------------------------------------------------------------------
void GUI_ScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_RunDisplayList(const std::uint8_t* request, std::uint8_t* reply);
void GUI_KeyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_MouseDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_SoundDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
bool GUI_ListComplete();
bool GUI_InScreenDriver();                   // a display list is being run
bool GUI_BusyShown();
int GUI_TabWidth();                          // characters a tab stop of an edit control spans
int GUI_CaretHides();                        // times the command line's caret was hidden
void GUI_ResetScreenDriver();

enum class BoxKind { Warning, YesNo };
// Tests answer boxes through this hook: it gets the text and the kind and returns 1 for Yes / OK.
void GUI_SetBoxHook(std::function<int(const std::string& text, BoxKind kind)> hook);
int GUI_WarningBox(const char* text);
void GUI_ConfigErrorBox(const char* text);
void GUI_SetConfigLine(const char* line);
int GUI_AskYesNo(const char* text);

}  // namespace qtfe
