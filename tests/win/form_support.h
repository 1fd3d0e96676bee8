// Test support for forms and layouts: a started display (GUI or character mode), a device "T"
// whose commands record what ran, a shown form window, and readers of its cells.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/module.h"
#include "input_support.h"
#include "win/form.h"
#include "win/layout.h"
#include "win/winmgr.h"

namespace formsupport {

using winsupport::Bytes;

inline std::vector<std::string>& Ran() {
    static std::vector<std::string> ran;
    return ran;
}

// SW word, GO, EDIT word: record the command and its word.
inline int Record(const char* name) {
    char word[64] = {};
    CBF_ReadWordArg(63, nullptr, word);
    if (CBF_ExecuteMode()) Ran().push_back(*word ? std::string(name) + " " + word : std::string(name));
    return 1;
}
inline int Sw(CommandValue) { return Record("SW"); }
inline int Go(CommandValue) { return Record("GO"); }
inline int Edit(CommandValue) { return Record("EDIT"); }

inline const CommandEntry kCommands[] = {
    {CMD_COMMAND, "SW", nullptr, "   SW    ", 0, Sw, nullptr},
    {CMD_COMMAND, "GO", nullptr, "   GO    ", 0, Go, nullptr},
    {CMD_COMMAND, "EDIT", nullptr, "  EDIT   ", 0, Edit, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

inline ModuleDescriptor MakeDevice() {
    ModuleDescriptor d{};
    std::snprintf(d.prompt, sizeof d.prompt, "T::");
    std::snprintf(d.longPrompt, sizeof d.longPrompt, "T::");
    std::snprintf(d.shortName, sizeof d.shortName, "T");
    std::snprintf(d.name, sizeof d.name, "T");
    std::snprintf(d.label, sizeof d.label, "    T    ");
    d.selectHook = HOST_SelectByPrefixValue;
    d.commandTable = kCommands;
    return d;
}

class FormTest : public inputsupport::InputTest {
protected:
    ModuleDescriptor device = MakeDevice();
    ModuleDescriptor* devices[3] = {};
    WindowRecord* w = nullptr;

    void Begin(bool gui, int version = 66) {
        InputTest::SetUp();
        Start(inputsupport::Capabilities(version, gui ? 0x20 : 0x01, 80, 25, 8, 16));
        ResetAll();
        devices[0] = HOST_GeneralDevice();
        devices[1] = &device;
        HOST_SetDeviceTable(devices);
        HOST_NumberDevices();
        HOST_SetCurrentDevice(&device);
        CBF_SelectModule();
    }
    void TearDown() override {
        ResetAll();
        HOST_SetDeviceTable(nullptr);
        InputTest::TearDown();
    }
    void ResetAll() {
        WIN_ResetForms();
        WIN_ResetWindowModes();
        WIN_ResetCommandEdit();
        CBF_ResetInterpreter();
        CBF_ResetArgumentStacks();
        CBF_ResetCommandLine();
        HOST_ResetModules();
        WIN_SetCreationMode(0);
        Ran().clear();
    }
    // A shown form window with a body of `columns` x `lines` cells at screen (0, 0).
    WindowRecord* Open(const FormField* form, int columns = 40, int lines = 8, std::uint32_t flags = 0) {
        w = WIN_CreateWindow(WIN_CF_FORM | flags, 0, 0, 0, 0, 0);
        w->form = const_cast<FormField*>(form);
        WIN_InstallFormProcedures(w);
        w->contentWidth = columns;
        w->contentHeight = lines;
        WIN_ShowNewWindow();
        w->geometry.column = 0, w->geometry.line = 0;
        w->geometry.width = static_cast<std::int16_t>(columns);
        w->geometry.height = static_cast<std::int16_t>(lines);
        w->device = &device;
        WIN_SetCurrentWindow(w);
        return w;
    }
    void Draw() {
        WIN_SetCurrentWindow(w);
        w->changeFlags |= WIN_CH_REDRAW;
        WIN_DrawForm(w);
    }
    ScreenCell Cell(int column, int line) const {
        return w->bodyOrigin[static_cast<long>(line) * w->bufferColumns + column];
    }
    // The characters of `n` cells of a body line.
    std::string Row(int line, int n, int column = 0) const {
        std::string s;
        for (int c = column; c < column + n; ++c) s.push_back(static_cast<char>(WIN_CellChar(Cell(c, line))));
        return s;
    }
    // Character mode: the mouse on a body cell, then the click sequence a tagged cell gets.
    int ClickAt(int column, int line) {
        WIN_SetCursorPos(w->geometry.column + column, w->geometry.line + line);
        w->cursorColumn = static_cast<std::int16_t>(column);
        w->cursorLine = static_cast<std::int16_t>(line);
        WIN_SetCurrentWindow(w);
        if (!w->windowProc(w, WIN_MSG_PRESS)) return 0;
        return w->windowProc(w, WIN_MSG_DOUBLE);
    }
};

// Whether `list` holds `part` somewhere, and where (-1 none).
inline long Find(const Bytes& list, const Bytes& part, std::size_t from = 0) {
    if (part.size() > list.size()) return -1;
    for (std::size_t i = from; i + part.size() <= list.size(); ++i) {
        if (std::equal(part.begin(), part.end(), list.begin() + static_cast<long>(i))) return static_cast<long>(i);
    }
    return -1;
}

inline FormField End() { return FormField{0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr}; }

// A field with the usual parts; the rest zero.
inline FormField Field(int kind, int column, int line, int right, const void* text, const char* command = nullptr,
                       void* variable = nullptr, std::uint32_t value = 0, FormFieldProc proc = nullptr,
                       std::uint16_t mask = 1) {
    return FormField{mask, static_cast<std::int16_t>(right), -1, static_cast<std::int16_t>(column),
                     static_cast<std::int16_t>(line), kind, proc, 0, value, text, command, variable, nullptr};
}

}  // namespace formsupport
