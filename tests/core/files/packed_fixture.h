// A test whose files live in a private directory that serves as every well-known directory,
// reached through the real FILE service, with the window stand-in and the timing reset.
#pragma once
#include "core/files/files_fixture.h"
#include "win/window_system.h"
#include "core/timing.h"

class FileLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FILE_SvcReset();
        FILE_ResetConventions();
        FILE_ResetLayer();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(),
                            dir.path().c_str());
        WIN_ResetWindowSystem();
        HOST_ResetTiming();
    }
    void TearDown() override {
        WIN_ResetWindowSystem();
        FILE_ResetLayer();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetConventions();
        FILE_SvcReset();
        HOST_ResetTiming();
    }
    TempDir dir;
};
