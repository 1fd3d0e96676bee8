// What the runtime core needs of the layers above it. The core never calls a higher layer by
// name: each layer fills its record with its own functions when the composition root registers
// it, and until then every entry answers as an absent layer does (nothing shown, nothing queued,
// no script running). Tests replace single entries to watch or steer what the core asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/exprvalue.h"

struct FileObject;
struct ModuleDescriptor;
struct CommandEntry;
using DriverEntryFn = void (*)(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);

// ---- The front end: process end, message boxes, the wait, programs, its drivers -------------
struct HostFrontServices {
    void (*exitProcess)(int code);             // must not return (ProcessExit is thrown after it)
    void (*quit)(int code);                    // shuts the drivers down, then ends the process
    void (*warningBox)(const char* text);
    void (*configErrorBox)(const char* text);  // adds the configuration line being processed
    void (*setConfigLine)(const char* line);
    int (*waitMessageTimed)(int ignored, std::uint32_t ms);
    int (*waitMessageTimer)(std::uint32_t ms);
    void (*drainMessages)(int ignored);
    void (*killWaitTimers)();
    void (*runPendingModal)();
    int (*runProgram)(const char* command, bool hiddenWait);
    int (*spawn)(const std::vector<std::string>& argv, int stdoutFd, bool wait);
    int (*getModulePath)(char* buffer);        // the program's folder, at most 256 characters
    DriverEntryFn screenDriver;                // slots 4-7
    DriverEntryFn mouseDriver;
    DriverEntryFn keyDriver;
    DriverEntryFn soundDriver;
};
HostFrontServices& HOST_Front();
[[noreturn]] void HOST_FrontExit(int code);    // exitProcess, and ProcessExit if it returned
[[noreturn]] void HOST_FrontQuit(int code);

// ---- The window system: message line, AREA, refresh, screen update, input queue ------------
struct HostDisplayServices {
    void (*showMessageText)(const char* text);
    void (*showMessageKey)(int kind, const char* key);
    void (*setMessageParameter)(const char* text);
    void (*clearMessageLine)();
    int (*messageCount)();
    std::string (*messageLineText)();
    int (*messageState)();
    bool (*takeWarningShown)();                // a warning was shown since the last call
    void (*beep)();
    void (*areaPrint)(const char* text);
    void (*areaPrintTo)(int area, const char* text);   // one line into a message area by index
    int (*printInfo)(const char* text);        // the message line's information output (and AREA 0)
    int (*printStatus)(const char* text);      // a command's result: as printInfo, from typed commands only
    void (*closeScreenLog)();                  // the screen log, at the general device's exit
    void (*displayPoll)();
    bool (*guiMode)();                         // false: a character-mode display
    void (*setBusy)();
    // The command line: the width of the screen it is drawn on, its text sent to the display.
    int (*screenColumns)();
    void (*redrawPrompt)();
    void (*sendCommandLine)(int cursor, const char* prompt, const char* text, int flags);
    void (*sendClipboardCopy)(const char* text);
    void (*queueGuiEvent)(const std::uint8_t* event);
    bool (*windowNameExists)(const char* name);
    // The steps of the per-command clean-up and of an abort.
    void (*refreshWindows)(int full);
    void (*trackMarking)();
    void (*updateScreen)();
    void (*commitRefreshBits)();
    void (*markRefreshAborted)();
    void (*forceRedraw)();
    // The stored window layout at abort.
    void (*saveWindowPlacements)();
    // Script output and input: message areas, the frame caption, the input queue.
    int (*areaSelected)();
    int (*areaCount)();
    void (*areaPrintCells)(int area, const std::uint32_t* cells, int count, bool home, bool cont);
    void (*setFrameCaption)(const char* text);
    void (*showFatalError)(const char* text);
    // Starts the input line in the current window when it shows the selected area; false if not.
    bool (*startAreaInput)();
    void (*cancelAreaInput)();
    // INKEY's key request: the keys queued so far are dropped and the display hands the next key
    // typed to the script (GUI event 0x620F) instead of to the command line.
    void (*requestKey)();
    bool (*queueEmpty)();
    std::uint16_t (*peekQueue)(int index);
    std::uint16_t (*getInputEvent)();
    // The windows of the lower layers' commands (HISTory.List, PLIST, PMACRO); false when none
    // could be opened.
    bool (*openHistoryWindow)();
    // LOG: a text window on the file; an empty name gives an empty one.
    bool (*openTextViewer)(const char* file);
    bool (*openPlistWindow)(int firstLine);
    bool (*openMacroWindow)();
    // PEDIT: the script editor reads its arguments and opens; false when there is no editor.
    bool (*openScriptEditor)();
    // Before every driver request: the PROfile charts take their samples.
    void (*sampleStatistics)();
    // QUIT (false) and ABORT (true): asks to save changed editor texts; may abandon the command.
    void (*querySaveOnExit)(bool abort);
    // A file or directory name with wildcards in an executed command: true when the display's
    // dialog opened on the pattern; its answer puts the chosen name in place of the `length`
    // characters at `column` of the line and runs the line again.
    bool (*browseForName)(const char* line, int column, int length, const char* pattern, const char* extension,
                          int dialogKind);
};
HostDisplayServices& HOST_Display();

// ---- The script interpreter -------------------------------------------------------------
struct HostScriptServices {
    bool (*running)();
    void (*init)();
    void (*onCommandFailed)();
    void (*onError)();                         // a running script's ON ERROR takes the error
    void (*breakScript)();
    void (*assignMacroExpression)(const char* line);
    void (*closeAllFiles)();
    const char* (*scriptDirectory)();
};
HostScriptServices& HOST_Script();

// ---- The expression parser, for the argument readers ----------------------------------------
struct HostParserServices {
    std::uint32_t (*evaluate)(std::uint32_t types, std::uint32_t switches);
    ExprValue& (*result)();
    const AddressDescriptor* (*currentDescriptor)();
    void (*setRadixMode)(std::uint8_t mode);
};
HostParserServices& HOST_Parser();
inline ExprValue& CBF_Result() { return HOST_Parser().result(); }

// ---- The emulator link's services to the core and its drivers (absent: empty replies, no node,
// no version block, nothing sent) -----------------------------------------------------------
struct HostLinkServices {
    void (*assistSend)(int instance, const std::uint8_t* request);
    void (*assistReceive)(int instance, std::uint8_t* reply, int waitMs);
    void (*assistSetModeNotify)(int instance);
    void (*assistSetModeDirect)(int instance);
    void (*assistSetModeMerge)(int instance);
    void (*assistSendNotify)(int instance);
    std::int32_t (*resolveNodeAddress)(const char* name, std::uint8_t* reply);
    void (*comPortIo)(std::uint8_t* request, std::uint8_t* reply);
    int (*parseLinkOptions)(const char* text);
    const char* (*nodeName)();                          // "" when none
    const std::uint8_t* (*versionBlock)(int* length);   // length 0 when none
    DriverEntryFn openAdapter;                          // slot 8 adapter
    DriverEntryFn netDriver;                            // "NET"
    DriverEntryFn netAssistDriver;                      // "NETASSIST"
    DriverEntryFn netLinkDriver;                        // "NETLINK"
    // Answers to the attached remote-control client (code: request tag in the high byte, status
    // in the low byte) and InterCom packets to other instances.
    void (*sendRemoteMessage)(std::uint16_t code, const std::uint8_t* data, int length);
    void (*interComSend)(const std::uint8_t* packet, int length, const std::uint8_t* target);
    // True while the target runs in this process (the built-in simulator): each state poll runs
    // it on, so a waiting script polls again at once instead of sleeping between polls.
    bool (*targetRunsHere)();
    // A firmware image to the connected debug interface over the transport it is on: 0 sent, 1
    // when the interface refused a chunk, -1 when no debug interface is connected.
    int (*sendInterfaceFirmware)(const std::uint8_t* data, int length);
};
HostLinkServices& HOST_Link();
