// The general commands' tests: the program's default driver table (a test before may have put a
// recorder in a slot), the general device current, the file layer working in a private directory
// (also the current one), the messages shown kept.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/module.h"
#include "core/log_fixture.h"
#include "win/msgline.h"

struct CommandsTest : FileCoreTest {
    std::vector<std::string> shown;
    std::string savedDirectory;
    void SetUp() override {
        FileCoreTest::SetUp();
        HOST_ResetDrivers();
        char cwd[4096];
        savedDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        HOST_SetCurrentDevice(HOST_GeneralDevice());
        CBF_SelectModule();
        static std::vector<std::string>* sink;
        sink = &shown;
        shown.clear();
        WIN_SetMessageSink([](const char* t) { sink->push_back(t); });
    }
    void TearDown() override {
        WIN_SetMessageSink(nullptr);
        if (::chdir(savedDirectory.c_str()) != 0) ADD_FAILURE() << "cannot return to " << savedDirectory;
        FileCoreTest::TearDown();
    }
    // Runs a command line: 1 done, 0 raised (the key in RaisedKey()).
    int Run(const std::string& line) { return CBF_ExecuteCommand(line.c_str()); }
    static std::string RaisedKey() {
        const char* k = CBF_LastRaisedKey();
        return k ? k : "";
    }
    std::string Path(const std::string& name) const { return dir / name; }
    bool ShownContains(const std::string& text) const {
        for (const std::string& s : shown)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};
