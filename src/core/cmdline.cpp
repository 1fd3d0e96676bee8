// The command line: start, text and cursor, the parse cycle, the keys of the character-mode screen.
#include "core/services.h"
#include "core/cmdline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/argstack.h"
#include "core/cmd_state.h"
#include "core/error.h"
#include "core/history.h"
#include "core/module.h"
#include "core/str.h"

namespace {

struct CommandLineState {
    bool insert = true;
    bool lineMode = false;   // the screen cursor is on the command line
    bool cursorCellKeys = false;
};
CommandLineState g_cl;

int Len(const char* t) { return static_cast<int>(std::strlen(t)); }

void SetText(const std::string& text, int index) {
    std::string t = text.substr(0, CBF_LINE_SIZE - 1);
    // CBF_SetCommandLine(text, cursor) copies; the source must not be the buffer itself.
    CBF_SetCommandLine(t.c_str(), index < 0 ? 0 : index);
}

bool Printable(char c) { return static_cast<unsigned char>(c) > 0x20; }

// Enter in command-line mode: the typed line runs in execute mode.
int ExecuteTyped() {
    HOST_Display().clearMessageLine();
    CBF_SetInputContextKind(CBF_INPUT_COMMANDLINE);
    CBF_SetStringExecution(0);
    CBF_SetExecuteMode(1);
    int result = CBF_ProcessInputLine();
    CBF_SetExecuteMode(0);
    CBF_SetStringExecution(1);
    return result;
}

int ScreenColumns() { return HOST_Display().screenColumns(); }

}  // namespace

const char* CBF_LogoText() { return "zq7 in-circuit emulator and debugger  1989-2003"; }

void CBF_ShowLogoLine() { HOST_Display().showMessageText(CBF_LogoText()); }

void CBF_InitCommandLine() {
    HOST_Parser().setRadixMode(16);
    CBF_ResetArgumentStacks();
    HOST_Script().init();
    if (ModuleDescriptor* d = HOST_DefaultDevice()) HOST_SetCurrentDevice(d);
    CBF_SelectModule();
    SetText("", 0);
    CBF_SetInputContextKind(CBF_INPUT_COMMANDLINE);
    CBF_SetHelpTopic("_logo");
    CBF_ShowLogoLine();
    g_cl = CommandLineState{};
    if (!HOST_Display().guiMode()) g_cl.lineMode = true;
    COM_SetHistorySize(10);
}

int CBF_PromptLength() { return Len(CBF_PromptBuffer()); }

int CBF_GetCursorColumn() { return CBF_PromptLength() + CBF_CommandLineCursor(); }

void CBF_SetCursorColumn(int column) {
    int p = CBF_PromptLength();
    bool clipped = false;
    if (column < p) {
        column = p;
        clipped = true;
    }
    if (!HOST_Display().guiMode() && column > ScreenColumns() - 1) {
        column = ScreenColumns() - 1;
        clipped = true;
    }
    if (clipped) HOST_Display().beep();
    CBF_SetCommandLine(std::string(CBF_CommandLineText()).c_str(), column - p);
}

void CBF_CursorToEnd() {
    const char* t = CBF_CommandLineText();
    int n = Len(t);
    int index = n + (n > 0 && Printable(t[n - 1]) ? 1 : 0);
    CBF_SetCommandLine(std::string(t).c_str(), index);
}

void CBF_ShowPrompt() { HOST_Display().sendCommandLine(1, CBF_PromptBuffer(), "", 0); }

void CBF_RedrawInput() {
    if (CBF_InputContextKind() != CBF_INPUT_COMMANDLINE) return;
    // The edit field holds the text without the prompt; its caret counts from the text's start,
    // as the cursor columns it reports do.
    HOST_Display().sendCommandLine(6, CBF_PromptBuffer(), CBF_CommandLineText(), CBF_CommandLineCursor());
    HOST_Display().redrawPrompt();
    if (CBF_ExecuteMode()) CBF_State().lineShownWhileRunning = true;
}

void CBF_SetCommandLine(const char* text) { CBF_EditCommandLine(text, -1); }

void CBF_EditCommandLine(const char* text, int cursor) {
    const char* prompt = CBF_PromptBuffer();
    int p = Len(prompt);
    if (p && std::strncmp(text, prompt, static_cast<std::size_t>(p)) == 0) text += p;
    SetText(text, 0);
    if (cursor < 0 || cursor > Len(text))
        CBF_CursorToEnd();
    else
        CBF_SetCommandLine(std::string(text).c_str(), cursor);
    CBF_RedrawInput();
}

void CBF_ParseCommandLine() {
    if (CBF_InputContextKind() != CBF_INPUT_COMMANDLINE) return;
    CBF_SetExecuteMode(0);
    CBF_ProcessInputLine();
}

int CBF_ExecuteCommandLine() {
    HOST_Display().sendCommandLine(2, "", "", 0);
    std::string text = CBF_CommandLineText();
    SetText(text, 0);
    return ExecuteTyped();
}

int CBF_CommandLineEdit(std::uint16_t key) {
    std::string t = CBF_CommandLineText();
    int at = CBF_CommandLineCursor();
    int n = static_cast<int>(t.size());
    if (key >= 0x20 && key <= 0xFF) {
        // The padding up to a cursor behind the text counts as well.
        int after = (at > n ? at : n) + (g_cl.insert || at >= n ? 1 : 0);
        if (after > CBF_TEXT_MAX || (!HOST_Display().guiMode() && CBF_GetCursorColumn() >= ScreenColumns() - 1)) {
            CBF_ShowLineTooLong();
            return 1;
        }
        if (at > n) t.append(static_cast<std::size_t>(at - n), ' ');
        char c = static_cast<char>(key);
        if (g_cl.insert || at >= static_cast<int>(t.size()))
            t.insert(static_cast<std::size_t>(at), 1, c);
        else
            t[static_cast<std::size_t>(at)] = c;
        SetText(t, at + 1);
        return 1;
    }
    switch (key) {
        case 0x2100:
            if (at > 0) {
                if (at <= n) t.erase(static_cast<std::size_t>(at - 1), 1);
                SetText(t, at - 1);
            }
            return 1;
        case 0x2102:
            SetText(at < n ? t.substr(static_cast<std::size_t>(at)) : std::string(), 0);
            return 1;
        case 0x2110:
            if (at < n) t.erase(static_cast<std::size_t>(at), 1);
            SetText(t, at);
            return 1;
        case 0x2120:
        case 0x2121:
            SetText("", 0);
            return 1;
        case 0x2250:
            g_cl.insert = !g_cl.insert;
            return 1;
        case 0x3041:
            CBF_CursorToEnd();
            return 1;
        case 0x3044:
            return 1;
        default:
            return 0;
    }
}

int CBF_CommandLineKey(std::uint16_t key) {
    bool enter = key == 0x2200;
    bool printable = key >= 0x20 && key <= 0xFF;
    if (!g_cl.lineMode) {
        if (!enter && !printable) return 0;
        g_cl.lineMode = true;
        if (enter) return 1;  // Enter only brings the cursor to the command line
    }
    bool previous = key == 0x3038 || (g_cl.cursorCellKeys && key == 0x3118);
    bool next = key == 0x3032 || (g_cl.cursorCellKeys && key == 0x3112);
    if (previous || next) {
        const char* recalled = previous ? COM_HistoryPrevious() : COM_HistoryNext();
        CBF_SetCommandLine(std::string(recalled).c_str());
        CBF_ParseCommandLine();
        return 1;
    }
    if (enter) {
        ExecuteTyped();
        CBF_RedrawInput();
        return 1;
    }
    if (!CBF_CommandLineEdit(key)) return 0;
    CBF_RedrawInput();
    CBF_ParseCommandLine();
    return 1;
}

bool CBF_InCommandLineMode() { return g_cl.lineMode; }
void CBF_SetCursorCellKeys(bool on) { g_cl.cursorCellKeys = on; }
bool CBF_InsertMode() { return g_cl.insert; }

void CBF_ResetCommandLine() { g_cl = CommandLineState{}; }
