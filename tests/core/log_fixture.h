// The core fixture with a working file layer in a private directory: for the log, the history
// files and the settings files, which are checked as the files they write.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_request.h"
#include "core/files/filedriver.h"
#include "core/files/files_fixture.h"
#include "core/files/hostconv.h"
#include "core_fixture.h"
#include "win/output.h"
#include "win/window.h"

inline std::string ReadWhole(const std::string& path) { return ReadFile(path); }

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool FileExists(const std::string& path) { return Exists(path); }

// A test device "T::" whose DO records the rest of its line instead of running a script.
inline std::vector<std::string>& DoRuns() {
    static std::vector<std::string> runs;
    return runs;
}
inline int RecordDo(CommandValue) {
    std::string rest = CBF_Cursor();
    CBF_SetCursor(CBF_Cursor() + rest.size());
    if (CBF_ExecuteMode()) DoRuns().push_back("DO " + rest);
    return 1;
}

// Draws a window's lines 0..lines-1 into cells of width 20, plain attribute 0.
struct DrawnWindow {
    static constexpr int kWidth = 20;
    std::vector<ScreenCell> cells;
    // Runs the window's redraw procedure as the scheduler does (window current) and keeps the first
    // kWidth cells of each of the first body lines.
    DrawnWindow(WindowRecord* w, int lines) : cells(static_cast<std::size_t>(kWidth * lines), 0) {
        WindowRecord* saved = WIN_CurrentWindow();
        WIN_SetCurrentWindow(w);
        WIN_SetAttribute(0);
        w->redraw(w);
        WIN_SetCurrentWindow(saved);
        for (int line = 0; line < lines; ++line)
            for (int c = 0; c < kWidth && c < w->bufferColumns; ++c)
                cells[static_cast<std::size_t>(line * kWidth + c)] = w->bodyOrigin[line * w->bufferColumns + c];
    }
    // The text of line n without trailing blanks.
    std::string Line(int n) const {
        std::string t;
        for (int c = 0; c < kWidth; ++c) t += static_cast<char>(WIN_CellChar(cells[static_cast<std::size_t>(n * kWidth + c)]));
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    ScreenCell At(int line, int column) const { return cells[static_cast<std::size_t>(line * kWidth + column)]; }
};

struct FileCoreTest : CoreTest {
    TempDir dir;
    void SetUp() override {
        CoreTest::SetUp();
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(), dir.path().c_str());
    }
    void TearDown() override {
        CoreTest::TearDown();
        FILE_ResetLayer();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetConventions();
        FILE_SvcReset();
    }
    // Opens a command log in the private directory.
    void OpenLog(const std::string& name = "cmd.log") {
        ASSERT_EQ(CBF_ExecuteCommand(("LOG.OPEN " + (dir / name)).c_str()), 1) << CBF_LastRaisedKey();
        ASSERT_TRUE(COM_LogIsOpen());
    }
    // Closes the log and returns its lines.
    std::vector<std::string> LoggedLines(const std::string& name = "cmd.log") {
        COM_CloseLog();
        return SplitLines(ReadWhole(dir / name));
    }
};
