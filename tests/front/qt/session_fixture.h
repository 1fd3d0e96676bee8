// The Qt front end with the whole program behind it: the debugger on the built-in simulator, the
// demo program loaded on demand, and commands typed key by key into the frame's command line.
#pragma once
#include <QLineEdit>
#include <QTest>

#include "core/module.h"
#include "debug/device.h"
#include "front/qt/desktop.h"
#include "gui_fixture.h"
#include "link/options.h"
#include "link/target.h"

// The program as it starts: its devices numbered (the debugger is B::) and the built-in simulator
// as the target.
struct Session : QtGui {
    void SetUp() override {
        QtGui::SetUp();
        HOST_NumberDevices();
        LINK_ResetLinkOptionsForTests();
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
    }
    void TearDown() override {
        LINK_ResetLinkOptionsForTests();
        QtGui::TearDown();
    }
    // The demo program loaded and stopped at its entry.
    void Demo() {
        ASSERT_TRUE(Cmd("B::SYStem.CPU H8S2377")) << Key();
        ASSERT_TRUE(Cmd("B::SYStem.Up")) << Key();
        ASSERT_TRUE(Cmd(std::string("B::Data.LOAD ") + ZQ7_DEMO_PROGRAM)) << Key();
    }
    QLineEdit* Line() { return frame->Command()->line; }
    // Typed key by key into the command line, then Enter; the events reach the core in between.
    void Type(const QString& text) {
        for (QChar c : text) {
            QTest::keyClicks(Line(), QString(c));
            Events();
        }
        QTest::keyClick(Line(), Qt::Key_Return);
        Events();
    }
    std::uint32_t Pc() {
        LINK_ReadRegisters(0, LINK_Registers(0), 0);
        return LINK_Registers(0).w[REG_PC];
    }
};

