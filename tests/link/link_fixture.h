// Common set-up of the link and debugger tests: every module of the link back at its start, the
// injected clock, and the scripted emulator on hand.
#pragma once
#include <gtest/gtest.h>

#include "core/error.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/scripted_emulator.h"
#include "link/target.h"
#include "platform/clock.h"
#include "link/adapter.h"
#include "link/boot.h"
#include "link/scan.h"
#include "win/area.h"
#include "win/msgline.h"

class LinkFixture : public ::testing::Test {
protected:
    ManualClock clock;
    ScriptedEmulator emu;

    void SetUp() override {
        PLAT_SetClock(&clock);
        LINK_ResetForTests();
        LINK_ResetTargetForTests();
        LINK_ResetDebuggerHooks();
        EMU_ResetStateForTests();
        LINK_ResetAdapterForTests();
        LINK_ResetScanForTests();
        LINK_ResetBootForTests();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        AREA_ResetForTests();
        emu.clock = &clock;
    }
    void TearDown() override {
        ScriptedEmulator::Uninstall();
        LINK_ResetForTests();
        PLAT_SetClock(nullptr);
    }
    // A controller on the module bus, the ring kinds' back end and the scripted emulator behind it.
    void AttachController(std::uint32_t kind = SK_CONTROLLER) {
        LINK_SimAdapterSetModules({34});
        LINK_InitLinkState();
        LINK_SelectBackEnd(kind);
        emu.Install();
    }
    // Runs f under a recovery point; returns the key shown by a raise ("" when none).
    template <class F>
    std::string Raised(F&& f) {
        CBF_ResetErrorState();
        bool ok = CBF_RunCatching(f);
        if (ok) return "";
        const char* key = CBF_ShownKey();
        return key ? key : "?";
    }
};
