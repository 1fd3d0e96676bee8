// Services of the headless front end that the core uses: process end, message boxes, the wait,
// running programs, and the SCREEN, MOUSE, KEY and SOUND drivers of slots 4-7.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Process end: both throw ProcessExit (core/driver.h), caught by GUI_ProcessStart.
[[noreturn]] void GUI_ExitProcess(int code);
[[noreturn]] void GUI_Quit(int code);
// The exit code of a batch job that failed and ended with its input (see GUI_EndOfInputExitCode).
inline constexpr int GUI_EXIT_JOB_FAILED = 3;
// The code a quit ends with: `code`, or GUI_EXIT_JOB_FAILED for the end of the input after a failure.
int GUI_EndOfInputExitCode(int code);

// Message boxes go to standard error (and are recorded for tests).
void GUI_WarningBox(const char* text);
void GUI_ConfigErrorBox(const char* text);          // adds the configuration line being processed
void GUI_SetConfigLine(const char* line);           // the line the configuration reader works on
const std::vector<std::string>& GUI_ShownBoxes();
void GUI_ClearShownBoxes();

// The wait: poll(2) over the input descriptor (standard input by default) for at most ms.
// Each complete line read is posted as a command-line GuiEvent (0x6202, Enter kind).
int GUI_WaitMessageTimed(int ignored, std::uint32_t ms);
int GUI_WaitMessageTimer(std::uint32_t ms);
void GUI_DrainMessages(int ignored);
void GUI_KillWaitTimers();
void GUI_RunPendingModal();
void GUI_SetInputFd(int fd);                        // tests; -1 restores standard input
void GUI_PostCommandLine(int kind, const char* text);

// Programs: with hiddenWait the command runs through /bin/sh -c and is waited for; returns its
// exit status (-1 when it could not be started). Without, it is started and left running.
int GUI_RunProgram(const char* command, bool hiddenWait);
// Runs argv[0] (searched in PATH) with standard input from /dev/null and standard output to
// stdoutFd (-1: inherited, -2: /dev/null). With wait: the exit status, -1 when it could not run or
// did not exit normally. Without: 0 once started (the child is reaped later), -1 on failure.
int GUI_Spawn(const std::vector<std::string>& argv, int stdoutFd, bool wait);
int GUI_GetModulePath(char* buffer);                // at most 256 characters
void GUI_Sleep(std::uint32_t ms);
std::uint64_t GUI_MicrosecondClock();

// Drivers of slots 4-7.
void GUI_ScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_MouseDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_KeyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_SoundDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void GUI_ResetFrontEnd();                           // tests: drivers' settings, boxes, input
void GUI_ResetDrivers();
int GUI_BeepCount();
const std::vector<std::string>& GUI_ScreenFatalTexts();   // texts of SCREEN request 255

// Start-up: splits a command line as the front end receives it: "-c NAME" (NAME may be quoted) and
// up to 19 positional words. args[0] is the empty entry 0 of the argument table.
void GUI_ParseCommandLine(const char* line, std::string& configName, std::vector<std::string>& args);
// Joins argv as one command line, quoting words that hold blanks.
std::string GUI_JoinArguments(int argc, char** argv);
