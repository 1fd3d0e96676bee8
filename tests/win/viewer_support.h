// Test support of the file viewers: a fresh window system on a display, the FILE service on a
// private directory, commands run as command lines, and the text a window shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/tool_output.h"
#include "core/core_fixture.h"
#include "core/files/file.h"
#include "core/files/file_request.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"
#include "core/files/files_fixture.h"
#include "win/msgline.h"
#include "win/page.h"
#include "win/window.h"
#include "win_support.h"

class FileWindowTest : public ::testing::Test {
public:
    TempDir dir;
    void SetUp() override { Fresh(true); }
    void TearDown() override {
        WIN_ResetWindowRecords();
        ResetCore();
        FILE_ResetLayer();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetConventions();
        FILE_SvcReset();
    }
    void Fresh(bool gui, int columns = 80, int lines = 25) {
        ResetCore();
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(), dir.path().c_str());
        winsupport::FreshDisplay(gui, columns, lines);
        WIN_ResetPages();
        WIN_ResetNextWindowPos();
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
    }
    // "" when the command completed, else the key of the message it showed (its text without one).
    std::string Run(const std::string& line) {
        if (CBF_ExecuteCommand(line.c_str())) return "";
        const std::string& key = WIN_MessageHelpKey();
        return key.empty() ? WIN_MessageLineText() : key;
    }
    std::string Path(const std::string& name) const { return dir / name; }
    // Draws the window as the refresh would.
    static void Draw(WindowRecord* w) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        const int result = w->redraw ? w->redraw(w) : 0;
        (void)result;
        WIN_SetCurrentWindow(saved);
    }
    // A visible body line of the window as text, trailing blanks removed.
    static std::string BodyLine(const WindowRecord* w, int line, int firstColumn = 0) {
        std::string s;
        const int width = w->bufferColumns - w->maxFixedColumns;
        for (int c = firstColumn; c < width; ++c) s += static_cast<char>(w->bodyOrigin[line * w->bufferColumns + c] & 0xFF);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string FixedLine(const WindowRecord* w, int line) {
        std::string s;
        for (int c = 0; c < w->maxFixedColumns; ++c)
            s += static_cast<char>(w->bodyOrigin[line * w->bufferColumns - w->maxFixedColumns + c] & 0xFF);
        return s;
    }
};
