// The general device ("::"): its descriptor, its command table and QUIT.
#include <cstring>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/general.h"
#include "core/mainloop.h"
#include "core/module.h"


namespace {

int SelectGeneral(CommandValue) { return CBF_RunModuleCommand(HOST_GeneralDevice()); }

void GeneralStartupDone() { HOST_SetDisplayInterval(100); }

// The optional return code: digits (a trailing '.' or a "0x" prefix allowed); nothing may follow.
int ReadReturnCode() {
    const char* p = CBF_Cursor();
    if (!*p) return 0;
    const char* start = p;
    int base = 10;
    long value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* digits = p;
    for (;; ++p) {
        int d = (*p >= '0' && *p <= '9') ? *p - '0'
                : (base == 16 && *p >= 'a' && *p <= 'f') ? *p - 'a' + 10
                : (base == 16 && *p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                : -1;
        if (d < 0) break;
        value = (value * base + d) & 0x7FFFFFFF;
    }
    if (p > digits && *p == '.' && base == 10) ++p;
    while (*p == ' ' || *p == '\t') ++p;
    if (p == digits || *p) {
        CBF_SetCursor(p == digits ? start : p);
        CBF_RaiseError("##cbf_nomorearg");
    }
    CBF_SetCursor(p);
    return static_cast<int>(value);
}

int Quit(CommandValue) {
    int code = ReadReturnCode();
    if (!CBF_ExecuteMode()) return 0;
    HOST_QuitProgram(code);
    return 1;
}

const CommandEntry kOsTable[] = {
    {CMD_COMMAND, "QUIT", nullptr, "  QUIT   ", 0, Quit, ":quit"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

ModuleDescriptor g_general = {
    0, 0, 0, 0, "::", "::", ":", "", "", "   ::    ",
    nullptr, nullptr, "_logo", nullptr,
    nullptr, nullptr, GeneralStartupDone, nullptr, nullptr,
    SelectGeneral, nullptr, nullptr, 0, "Operation System",
};

}  // namespace

const CommandEntry* CBF_GeneralCommandTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, " devices ", CBF_TableValue(HOST_DevicesTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "   os    ", CBF_TableValue(kOsTable), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

ModuleDescriptor* GEN_GeneralDescriptor() {
    g_general.commandTable = CBF_GeneralCommandTable();
    return &g_general;
}

void HOST_ExitWithHooks(int) {
    HOST_BroadcastExit();
    // The front end's quit path shuts every started driver down from the highest slot and ends
    // the process with 0; the return code does not reach the exit code.
    HOST_ExitProgram();
}

void HOST_QuitProgram(int code) {
    HOST_BroadcastEvent(0);
    HOST_ExitWithHooks(code);
}
