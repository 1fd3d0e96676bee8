// The interpreter's single state record, shared by the interpreter's own source files only.
#pragma once
#include "core/cmd.h"

struct ModuleDescriptor;

struct InterpState {
    char exec[CBF_LINE_SIZE + 8] = {};      // the line being run, prompt first
    char prompt[64] = "::";                 // the command-line device's prompt (and an edit's own)
    char cmdline[CBF_LINE_SIZE + 8] = {};   // typed text
    int cmdlineCursor = 0;
    const char* cursor = exec;
    const char* lineStart = exec;
    int promptEnd = 0;
    int executeMode = 0;
    int stringExec = 1;
    char word[CBF_WORD_MAX + 1] = {};
    int wordEnd = 0;
    const char* wordStart = exec;
    bool lockedSeen = false;
    int commandStart = -1;
    const char* commandPrompt = nullptr;
    int repeatCount = 0;
    int inputContext = CBF_INPUT_COMMANDLINE;
    const char* helpTopic = nullptr;
    const char* pendingHelp = nullptr;
    bool stopRepeatOnMessage = false;
    bool suppressLog = false;
    // The edit field was sent the command line while a command ran (a page switch puts its line
    // back): the field no longer holds what it emptied itself to when it handed the line over.
    bool lineShownWhileRunning = false;
    const void* functions = nullptr;
};

InterpState& CBF_State();
