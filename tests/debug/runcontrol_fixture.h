// The run-control and register command tests: the debugger fixture with the local back end
// holding the program, and a runner for debugger command lines.
#pragma once
#include <string>

#include "core/argstack.h"
#include "core/store.h"
#include "debug/breakopts.h"
#include "debug/commands.h"
#include "debug/mapper.h"
#include "debug/regcmds.h"
#include "debug/runcmds.h"
#include "debug/setup.h"
#include "debug_fixture.h"
#include "debug/store_absent.h"
#include "win/area.h"

class RunControl : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        EMU_ResetBreakOptionsForTests();
        EMU_ResetRegisterCommandsForTests();
        EMU_ResetMapForTests();
        EMU_ResetAbsentStoreCalls();
        LINK_InitLinkState();
        EMU_State().systemState = 11;
        LINK_Registers(0).w[REG_VALID] = 1;
        CBF_ResetInterpreter();
        CBF_ResetArgumentStacks();
        HOST_ResetModules();
        HOST_NumberDevices();
    }
    void TearDown() override {
        Caps() = 0;
        DebugFixture::TearDown();
    }
    static std::uint32_t& Caps() { return const_cast<CpuProperties&>(EMU_CpuProperties()).breakCapabilities; }

    // Runs a line as a debugger command: "" or the raised key.
    std::string Run(const std::string& text) {
        HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
        CBF_SelectModule();
        CBF_ResetErrorState();
        WIN_ResetMessageLine();
        if (CBF_ExecuteWithPrompt(text.c_str())) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    // The lines ClipSTOre writes for the items, without the header and the ENDDO line.
    std::vector<std::string> Stored(const std::string& items) {
        EXPECT_EQ(Run("CSTO " + items), "");
        std::vector<std::string> lines;
        std::string text = COM_StoreClipboardText();
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(at, nl - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            at = nl + 1;
            if (line.rfind(" ", 0) != 0 || line.size() < 2) continue;
            line = line.substr(1);
            if (line != "B::" && line != "ENDDO") lines.push_back(line);
        }
        return lines;
    }
    static std::vector<const BreakpointRecord*> Breakpoints() {
        std::vector<const BreakpointRecord*> out;
        for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) out.push_back(r);
        return out;
    }
};
