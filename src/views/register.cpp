/*
 * Connects the views layer to the rest of the debugger. VIEWS_Register fetches the hook structures
 * of the debugger, the HLL, Java, load and simulator parts by reference and writes function
 * pointers into them, so those parts can call windows without including their headers. It then
 * fills the placeholder rows of kViewsCommands with the command tables of the units and hands the
 * finished table over, and passes on reset functions for tests. The small functions and lambdas
 * here adapt argument lists or join two calls into one.
 */
#include "views/register.h"

#include "core/cmd.h"
#include "core/exprvalue.h"
#include "core/reset.h"
#include "cpu/dis.h"
#include "debug/breakpoints.h"
#include "debug/data_hooks.h"
#include "debug/device.h"
#include "debug/java_hooks.h"
#include "debug/regcmds.h"
#include "debug/setup.h"
#include "debug/view_hooks.h"
#include "hll/view_hooks.h"
#include "load/load.h"
#include "sim/hooks.h"
#include "sym/sym.h"
#include "debug/remote.h"
#include "views/breakdialog.h"
#include "views/data/accesslog.h"
#include "views/data/draw.h"
#include "views/data/sequences.h"
#include "views/data/usraccess.h"
#include "views/breaklist.h"
#include "views/data_dialogs.h"
#include "views/data_register.h"
#include "views/disasm.h"
#include "views/fdx/fdx.h"
#include "views/flaglist.h"
#include "views/grep.h"
#include "views/java.h"
#include "views/list.h"
#include "views/per/per.h"
#include "views/per/per_window.h"
#include "views/regwin.h"
#include "views/term/term.h"
#include "views/vm.h"

namespace {

// The views layer's commands of the debugger: one include per unit.
CommandEntry kViewsCommands[] = {
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The channel functions of the terminal and FDX windows.
FunctionEntry kChannelFunctions[] = {
    {0, "TERM.LINE", TERM_LineFunction, nullptr, PAR_STRING, 2, 0, {PAR_ADDRESS, PAR_INTEGER}},
    {0, "FDX.INSTRING", FDX_InString, nullptr, PAR_STRING, 1, 0, {PAR_ADDRESS}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// Runs as the channelsAtStop hook. One hook serves both kinds of channel, the terminal ones before
// the FDX ones; ChannelsReset keeps the same order.
void ChannelsAtStop() {
    TERM_ServiceAtStop(1);
    FDX_ServiceAtStop();
}
void ChannelsReset() {
    TERM_Reset();
    FDX_Reset();
}

// The list windows colour the rows of the last steps while the step trace is on.
void StepStarted(std::uint32_t pc, std::uint32_t access) {
    // The trace switch is read at each step, so turning the trace on or off takes effect without
    // registering the hook again.
    if (DIS_StepTraceOn()) DIS_RecordStepTrace(pc, access, 1);
}

}  // namespace

// The hook structures are reached through references, so the assignments change the shared objects
// themselves. None of the lambdas captures anything, so they do not depend on locals of this
// function after it has returned.
void VIEWS_Register() {
    EmuRemoteHooks& remote = EMU_RemoteHooks();
    // Gives the first line number of the record that covers an address. On false, neither line nor
    // file has been written, so a caller must test the result before it reads them.
    remote.lineAt = [](std::uint32_t address, std::uint32_t* line, std::string* file) {
        int count = 0;
        const LineRecord* r = SYM_FindLine(address, &count, 1);
        if (!r || count == 0) return false;
        *line = static_cast<std::uint32_t>(r->firstLine);
        // A line record may have no source, or a source without a name: the line still counts as
        // found and the file becomes an empty string. The name is copied by its stored length, not
        // up to a terminator.
        const SourceRecord* source = SYM_LineSource(r);
        *file = source && source->name ? std::string(source->name, source->nameLength) : std::string();
        return true;
    };
    // Symbol ranges include their end address, hence the + 1 for the size: start 0x1000 and end
    // 0x100F give 0x10 bytes. An unknown path returns false and leaves the three outputs alone.
    remote.resolve = [](const char* name, std::uint32_t* start, std::uint32_t* size, std::uint32_t* word) {
        const SymbolItem* s = SYM_ResolvePath(name);
        if (!s) return false;
        *start = s->start;
        *size = s->end - s->start + 1;
        *word = s->location;
        return true;
    };
    remote.channelRead = FDX_RemoteRead;
    remote.channelWrite = FDX_RemoteWrite;
    EmuViewHooks& v = EMU_ViewHooks();
    // The address arrives by value and goes on as a pointer to that parameter, so the pointer is
    // good only until this call returns.
    v.openBreakDialog = [](const char* text, AddressValue address, std::uint32_t types, std::uint32_t options) {
        EMU_OpenBreakDialog(0, text, &address, types, options, nullptr);
    };
    v.registerWindow = EMU_RegisterViewCommand;
    v.breakList = EMU_BreakListCommand;
    v.stepStarted = StepStarted;
    v.flagList = VIEWS_FlagList;
    v.channelsPollAfterStop = TERM_PollAfterStop;
    EmuDataHooks& data = EMU_DataHooks();
    data.logAccess = DATA_LogAccess;
    data.logAccessData = DATA_LogAccessData;
    data.logNoteError = DATA_LogNoteError;
    data.usrRead = DATA_UsrAccessRead;
    data.usrWrite = DATA_UsrAccessWrite;
    // One event drives two units: the user access is told first, then the sequence counts start
    // again.
    data.systemModeChanged = [] {
        DATA_UsrAccessSystemUp();
        DATA_ResetSequenceCounts();
    };
    data.runProlog = DATA_RunProlog;
    data.runEpilog = DATA_RunEpilog;
    data.timerPoll = DATA_TimerPoll;
    // The timer code takes the offset and the access class apart, so the address is split here.
    data.timerTrackWrite = [](AddressValue a, std::uint32_t length, const std::uint8_t* bytes) {
        DATA_TimerTrackWrite(a.offset, a.access, length, bytes);
    };
    HLL_ViewHooks().openFindDialog = DATA_OpenFindDialog;
    HLL_ViewHooks().openDrawWindow = DATA_OpenDrawWindow;
    EmuJavaVmHooks& j = EMU_JavaVmHooks();
    j.javaAwarenessOn = JAVA_AwarenessOn;
    j.javaUpdateAtStop = JAVA_UpdateAtStop;
    j.javaStep = JAVA_StepHandOver;
    j.javaStepOver = JAVA_StepOver;
    j.javaGo = JAVA_GoWithVmStops;
    j.javaReset = JAVA_Reset;
    j.vmStep = VM_StepOnce;
    j.vmGo = VM_GoUntil;
    j.vmResetFlags = VM_ResetFlags;
    // The hook wants a success value but its result is fixed: it reports true whatever the step
    // did.
    j.stepOnHost = [](AddressValue a, const std::uint8_t* bytes) {
        VM_StepInstruction(a, bytes);
        return true;
    };
    // The length is passed as a pointer to the lambda's own copy, so a change made to it through
    // that pointer does not reach the caller of the hook.
    j.vmReadCached = [](AddressValue a, std::uint32_t length, int width) { return VM_ReadMemoryCached(a, &length, width); };
    // The loader has a plain address only, so the program class is added here. Of the disassembly
    // result, just the length and the stack change go back, and both outputs are always written.
    LOAD_DisassemblerHooks().instruction = [](std::uint32_t address, const std::uint8_t* code, std::uint32_t* length,
                                              std::int32_t* stackChange) {
        const DisResult r = DIS_Disassemble(AddressValue{address, SYM_PROGRAM_CLASS}, code, 0, DIS_ANALYSIS);
        *length = r.length;
        *stackChange = r.stackChange;
    };
    DIS_SetSymbolLookup(DIS_SymbolText);
    EMU_SetSetupCommand("DIS", DIS_SetupCommand);
    EMU_SetSetupCommand("ST", DIS_StepTraceCommand);
    // The Java table is the argument of VM_CommandTable, so it is fetched first and both units
    // share row 0. The other rows take one table each; a new unit needs its own include row before
    // the zero row.
    kViewsCommands[0].value = CBF_TableValue(VM_CommandTable(JAVA_CommandTable()));
    kViewsCommands[1].value = CBF_TableValue(DATA_DebuggerCommands());
    kViewsCommands[2].value = CBF_TableValue(PER_CommandTable());
    kViewsCommands[3].value = CBF_TableValue(FDX_CommandTable());
    EMU_SetChannelFunctions(kChannelFunctions);
    v.channelsAtStop = ChannelsAtStop;
    v.channelsReset = ChannelsReset;
    kViewsCommands[4].value = CBF_TableValue(TERM_CommandTable());
    SimHooks& sim = SIM_Hooks();
    // The simulator counts channels with int, the terminal with unsigned 32-bit numbers. A
    // negative channel turns into a very large one: -1 arrives as 0xFFFFFFFF.
    sim.terminalGetInput = [](int channel) { return TERM_SimGetInput(static_cast<std::uint32_t>(channel)); };
    sim.terminalPutOutput = [](int channel, int c) { return TERM_SimPutOutput(static_cast<std::uint32_t>(channel), c); };
    sim.terminalStatus = [](int channel) { return TERM_SimChannelStatus(static_cast<std::uint32_t>(channel)); };
    sim.terminalChannels = TERM_GetMappedChannels;
    sim.fdxBuffers = FDX_GetMappedBuffers;
    HOST_RegisterReset(FDX_ResetForTests);
    HOST_RegisterReset(TERM_ResetForTests);
    // Comes after the five value assignments above, so the table is complete when the debugger
    // receives it.
    EMU_SetViewsCommands(kViewsCommands);
    EMU_AddDataCommands(EMU_DATA_LIST, LIST_DataCommands());
    DATA_RegisterViews();
    HOST_RegisterReset(DIS_ResetForTests);
    HOST_RegisterReset(VIEWS_ResetRangeListsForTests);
    HOST_RegisterReset(JAVA_ResetForTests);
    // Empties the view map and the parsed options that regwin.cpp keeps between commands.
    HOST_RegisterReset(EMU_ResetRegisterWindowsForTests);
    HOST_RegisterReset(LIST_ResetForTests);
    HOST_RegisterReset(EMU_ResetBreakListForTests);
    HOST_RegisterReset(VM_ResetForTests);
    HOST_RegisterReset(GREP_ResetForTests);
    HOST_RegisterReset(PER_ResetWindowsForTests);
    HOST_RegisterReset(PER_ResetForTests);
}
