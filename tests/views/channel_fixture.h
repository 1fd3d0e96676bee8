// The terminal and FDX tests' session: the memory views' simulator fixture, and command lines run
// as typed so that what a command prints on the message line can be read.
#pragma once
#include <string>

#include "data_fixture.h"

class ChannelViews : public DataViews {
protected:
    static std::string Typed(const std::string& text) {
        WIN_ResetMessageLine();
        HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
        CBF_SelectModule();
        CBF_ResetErrorState();
        CBF_ExecuteWithPrompt(text.c_str());
        return Message();
    }
};
