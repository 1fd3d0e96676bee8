// The trigger-program tests on the simulated VOTH emulator, whose analyzer has the trigger unit
// that Program, ReProgram and LeVel need.
#pragma once
#include "../debug/voth_fixture.h"
#include "debug/trace_hooks.h"
#include "link/simvoth.h"
#include "trigger_fixture.h"

class TriggerOnVoth : public TriggerTest {
protected:
    void SetUp() override {
        TriggerTest::SetUp();
        // What the controller's identification reports once it booted (the fixture does not boot).
        FANA_State().generation = LINK_SimVoth().version;
        VOTH_AttachSimulated();
        EMU_TraceHooks().reset();   // the analyzer's part of the attach's reset sequence
    }
    void TearDown() override {
        LINK_ResetSimVothForTests();
        TriggerTest::TearDown();
    }
};
