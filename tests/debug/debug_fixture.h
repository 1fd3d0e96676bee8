// The debugger's tests: the link fixture plus every debugger module at its start and the
// debugger's operations installed in the link.
#pragma once
#include <cstring>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "debug/mapper.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/device.h"
#include "debug/register.h"
#include "debug/go.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/link_fixture.h"
#include "debug/onchip.h"
#include "debug/setup.h"
#include "debug/softstep.h"

class DebugFixture : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        EMU_ResetAddressForTests();
        EMU_ResetBreakpointsForTests();
        EMU_ResetGoForTests();
        EMU_ResetSystemForTests();
        EMU_ResetDeviceForTests();
        EMU_SetStopKindForTests(0);
        EMU_ResetOnchipForTests();
        EMU_SetOnchipRoutineForTests(nullptr);
        EMU_ResetSetupForTests();
        EMU_MapperReset();   // a test that maps memory away must not leave it so for the next
        EMU_InstallLinkHooks();
        LINK_Registers(0).w[REG_PCLASS] = ACCESS_P;
        LINK_Registers(0).w[REG_DCLASS] = ACCESS_D;
    }
    // The scripted controller, attached and up.
    void Up() {
        AttachController();
        emu.msPerMessage = 1;
        LINK_SetSystemMode(11);
        EMU_PlanBreakpoints(0);
    }
    static AddressValue P(std::uint32_t offset) { return AddressValue{offset, ACCESS_P}; }

    // Runs a command line of the debugger device: the raised key, "(quiet)" for a silent stop, or "".
    static std::string DebugCommand(const std::string& text) {
        static bool numbered = false;
        if (!numbered) {
            CBF_ResetInterpreter();
            CBF_ResetArgumentStacks();
            HOST_ResetModules();
            HOST_NumberDevices();
            numbered = true;
        }
        HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
        CBF_SelectModule();
        CBF_ResetErrorState();
        if (CBF_ExecuteCommand(text.c_str())) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }

    // Puts a text on the command line (executing, as typed) and runs a reader over it under a
    // recovery point: the raised key, "(quiet)" for a silent stop, or "".
    template <class F>
    std::string Over(const char* text, F&& reader) {
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
        PAR_SetRadixMode(16);
        CBF_SetExecuteMode(1);
        CBF_SetStringExecution(0);
        std::strcpy(CBF_ExecutionBuffer(), text);
        CBF_SetCursor(CBF_ExecutionBuffer());
        CBF_ClearFailed();
        if (CBF_RunCatching(reader)) return "";
        const char* key = CBF_Failed() ? CBF_LastRaisedKey() : nullptr;
        return key ? key : "(quiet)";
    }
};
