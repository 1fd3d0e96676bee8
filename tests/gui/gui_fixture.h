// The GUI tests' common ground: a session on the demo program with the windows a test lays out,
// skipped where the virtual display's tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/xharness.h"

namespace guitest {

// A start script that brings up the simulator with the demo program and then runs `windows`.
inline std::string DemoScript(const std::string& windows) {
    return "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD " + std::string(ZQ7_BINARY_DIR) + "/demo.coff\n" + windows + "ENDDO\n";
}

class GuiTest : public ::testing::Test {
protected:
    // Starts the session; the test is skipped without the tools and fails when the program does
    // not come up.
    bool Start(xh::SessionOptions options) {
        if (const std::string why = xh::MissingTools(); !why.empty()) {
            skipped_ = why;
            return false;
        }
        session = std::make_unique<xh::Session>(std::move(options));
        EXPECT_EQ(session->Error(), "");
        return session->Error().empty();
    }
    void TearDown() override {
        if (session && session->Running()) {
            EXPECT_EQ(session->Quit(), 0);
        }
    }
    const std::string& Skipped() const { return skipped_; }

    std::unique_ptr<xh::Session> session;
    xh::ScreenReader reader;

private:
    std::string skipped_;
};

// Starts the session or leaves the test (skipped without the tools).
#define GUI_START(options)                                      \
    do {                                                        \
        if (!Start(options)) {                                  \
            if (!Skipped().empty()) GTEST_SKIP() << Skipped();  \
            return;                                             \
        }                                                       \
    } while (0)

}  // namespace guitest
