// The attach sequence that puts the emulator into a system mode, and the status poll that notices
// a stop of a running target and collects the errors the emulator reports on its own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/timing.h"

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/hostcalls.h"
#include "link/message.h"
#include "link/options.h"
#include "link/target.h"
#include "script/vlq.h"
#include "link/modules.h"
#include "win/display/startup.h"
#include "win/msgline.h"

namespace {

// What the poll throttle and the power and reset events remember between calls. nextPoll is a tick
// count; lastPower and lastReset are the levels last seen. lastPower starts at 1, so a target that
// has power at the first look raises no POWERUP, while a reset already active then does raise
// RESET.
struct PollState {
    std::uint32_t nextPoll = 0;
    int lastPower = 1;
    int lastReset = 0;
};
PollState g_poll;

// Command 1 to the controller kinds: the mode record for the emulator controller.
int GenericSend(int linkMode, int options) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(linkMode);
    m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(options);
    // The hook runs after command, sub-code and options are in place, and the length it returns
    // goes into the transmission. The data area is filled after it.
    int parlen = LINK_DebuggerHooks().buildInterfaceOptions(m);
    int recordLength = 0;
    if (LINK_SystemKind() & SK_CONTROLLER)
        recordLength = LINK_DebuggerHooks().fillModeRecord(m->data());
    else if (LINK_SystemKind() & SK_MONITOR)   // the monitor line or driver library it names
        std::snprintf(reinterpret_cast<char*>(m->data()), LINK_DATA_SIZE, "%s", LINK_LinkName());
    int status = LINK_Transmit(m, LINK_Lengths(LINK_HEADER_SIZE + static_cast<std::uint32_t>(recordLength), 0), parlen);
    // Status 0 means the request has no result yet, so the result is waited for. Every later test
    // relies on the final status.
    if (status == 0) status = LINK_WaitResult(m);
    // A successful controller may answer with a CPU record. The record is applied only when the
    // answer length is nonzero, as the data area otherwise holds no answer.
    if ((LINK_SystemKind() & SK_CONTROLLER) && status == 1 && LINK_Get16(m, LM_ANSWER) != 0)
        LINK_DebuggerHooks().applyCpuRecord(m->data());
    return status;
}

// Polls command 2 for at most 500 ms until the target reports it stopped.
int PollUntilStopped(bool toModule) {
    std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_STATUS;
        m->bytes[LM_SUBCODE] = 0;
        m->bytes[LM_PARAM1] = 0;
        int status = toModule ? LINK_TransmitToEmulatorModule(m, LINK_Lengths(16, 0))
                              : LINK_Transmit(m, LINK_Lengths(16, 0), 16);
        // A target held in reset counts as a good answer here, so data byte 0 still decides
        // whether polling goes on.
        if (status == EMU_ERR_MRES) status = 1;
        if (status != 1 || m->data()[0] == 0) return status;
        // -1 is this function's own time-out value, which the caller must translate. The unsigned
        // difference stays right when the tick count wraps.
        if (HOST_GetTickCount() - start > 500) return -1;
        HOST_YieldTime();
    }
}

// Asks whether the target has left reset. The answer EMU_ERR_MRES is turned into 1, so a reset
// still active does not make the attach fail; other statuses reach the caller unchanged.
int ResetCheck(bool toModule) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_OUT_OF_RESET;
    int status = toModule ? LINK_TransmitToEmulatorModule(m, LINK_Lengths(16, 0))
                          : LINK_Transmit(m, LINK_Lengths(16, 0), 16);
    return status == EMU_ERR_MRES ? 1 : status;
}

// Brings up a system on the module bus and returns 1 on success. Without toModule the mode command
// goes out first, and its failure or mode 0 ends the work. With toModule no mode command is sent,
// only the checks that follow.
int ModuleBusMode(int linkMode, int options, bool toModule) {
    if (!toModule) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
        m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(linkMode);
        m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(options);
        int status = LINK_Transmit(m, LINK_Lengths(16, 0), 16);
        if (status != 1 || linkMode == 0) return status;
    }
    if (toModule && linkMode == 0) return 1;
    // Mode 3 to the emulator module skips the stop poll and goes straight to the reset check. Mode
    // 3 without toModule polls first and comes to the reset check only after the 500 ms have run
    // out.
    if (linkMode == 1 || linkMode == 2 || !toModule) {
        int status = PollUntilStopped(toModule);
        if (status != -1) return status;
        // In modes 1 and 2 a target that is still running after the time-out is a success.
        if (linkMode == 1 || linkMode == 2) return 1;
    }
    return ResetCheck(toModule);
}

// Only the debugger's own state is set here; no start command is sent.
void StartRunning() {
    EMU_State().runState = 1;
    LINK_SetRegistersSynchronised(1);
    LINK_DebuggerHooks().runTimeInit();
}

// The stop of a running target: the registers and the debugger's stop work.
int HandleStop(int flags, int reason) {
    EmulatorState& st = EMU_State();
    // Cleared before the hooks run, so that afterwards a nonzero run state can only come from a
    // restart. PollOther relies on this when it decides whether to look again.
    st.runState = 0;
    LINK_DebuggerHooks().runTimeStop();
    if (st.monitorMode || !LINK_IsRingKind()) LINK_ReadCpuState();
    LINK_ReadRegisters(0, LINK_Registers(0), 1);
    // Bit 0 of flags asks for the quiet form: state and registers are updated, but the stop is
    // neither broadcast nor classified, and cannot be restarted from here.
    if (flags & 1) return 1;
    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    h.broadcastStop(0);
    st.hitKind = 0;
    h.classifyStop(reason);
    int restarted = 0;
    h.afterStopDecision(&restarted);
    return restarted ? 0 : 1;
}

// Polls a ring-kind emulator. Its answer has four fixed bytes, then optional parts packed without
// offsets in the order of the content flags in byte 3. Each part must therefore be stepped over
// exactly, or the ones behind it are misread.
int PollRing(int flags) {
    EmulatorState& st = EMU_State();
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_STATUS;
    int status = LINK_Transmit(m, 16, 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) {
        st.analyzerPolled = -1;
        EMU_ShowError();
        return 0;
    }
    const std::uint8_t* d = m->data();
    st.analyzerPolled = d[1];
    bool wasRunning = st.runState != 0;
    st.monitorMode = (d[0] & 0x08) ? 1 : 0;
    // Bit 0x08 chooses which bit tells that the target runs: 0x10 in monitor mode,
    // LINK_STATE_RUNNING otherwise.
    bool running = st.monitorMode ? (d[0] & 0x10) != 0 : (d[0] & LINK_STATE_RUNNING) != 0;
    st.power = (d[0] & LINK_STATE_POWER) ? 1 : 0;
    st.emulatorStateBit = (d[0] & 0x04) ? 1 : 0;
    st.resetActive = (d[0] & 0x20) ? 1 : 0;
    // Only the running direction is stored. Clearing is left to HandleStop, so a stop seen while
    // EMU_CtsActive() holds keeps runState at 1 and is handled by a later poll.
    if (running) st.runState = 1;
    // The variable part, by its content flags.
    std::uint8_t content = d[3];
    // Example: content 0x06 with the bytes 1, 0 at positions 4 and 5 reads code 1, stops at the
    // zero, and finds the state text at position 6.
    int pos = 4;
    bool reattach = false, down = false, linkFailure = false, allReattach = true;
    if (content & 0x01) pos += 4;
    if (content & 0x02) {
        while (pos < LINK_DATA_SIZE && d[pos] != 0) {
            int code = d[pos++];
            // Code 1 is no error but the news that the target has started. It counts only in
            // system state 1, which becomes 12, and it is never reported as a message.
            if (code == 1) {
                if (st.systemState == 1) {
                    st.systemState = 12;
                    LINK_DebuggerHooks().beginRun();
                    st.runState = 1;
                    LINK_DebuggerHooks().runTimeInit();
                }
                continue;
            }
            LINK_ReportStatus(code, nullptr);
            WIN_ShowMessageKey(EMU_PendingErrorKey());
            // Codes from 128 up mean the link is lost. A reattach is tried only if all of these
            // are 128 or 161: 128 with 161 allows it, 128 with 130 takes the system down.
            if (code >= 128) {
                linkFailure = true;
                if (code != 128 && code != 161) allReattach = false;
            }
        }
        ++pos;
    }
    // The texts are bounded by the data area: a far end that leaves out a terminator cannot make
    // the walk read past the message.
    auto room = [&](std::size_t most) {
        std::size_t left = pos < LINK_DATA_SIZE ? static_cast<std::size_t>(LINK_DATA_SIZE - pos) : 0;
        return left < most ? left : most;
    };
    if (content & 0x04) {
        const char* text = reinterpret_cast<const char*>(d + pos);
        std::size_t n = strnlen(text, room(255));
        // Only 15 characters are kept, but the position moves by the full length and the
        // terminator: a text of 20 characters advances it by 21.
        st.stateText.assign(text, n < 15 ? n : 15);
        pos += static_cast<int>(n) + 1;
    } else {
        st.stateText.clear();
    }
    if (content & 0x08) {
        const char* text = reinterpret_cast<const char*>(d + pos);
        std::string fatal(text, strnlen(text, room(255)));
        WIN_ShowFatalError(fatal.c_str());
        pos += static_cast<int>(fatal.size()) + 1;
    }
    if (content & 0x10) {
        const char* text = reinterpret_cast<const char*>(d + pos);
        std::string lines(text, strnlen(text, room(4000)));
        std::size_t start = 0;
        // Prints each line by itself and drops empty ones, so "A", two line feeds and "B" give two
        // lines. A trailing line feed adds nothing.
        while (start <= lines.size()) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            if (end > start) WIN_PrintInfo(lines.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    // LINK_Reattach is called only when every failure code allows it; if it answers 0 the system
    // goes down instead.
    if (linkFailure) (allReattach && LINK_Reattach() ? reattach : down) = true;
    if (reattach) {
        // Attaching again rebuilds the emulator state and polls once more from within. The flags
        // read above are then out of date, so nothing may use them afterwards.
        LINK_SetSystemMode(1);
        return 0;
    }
    if (down) {
        LINK_DebuggerHooks().forceSystemDown();
        return 0;
    }
    if (wasRunning && !running && !EMU_CtsActive()) return HandleStop(flags, 0);
    return 0;
}

// The running target's status: 1 when it stopped and the stop stands; `stopped` tells whether it
// stopped at all (a restarted stop answers 0).
int PollRunning(int flags, bool* stopped) {
    EmulatorState& st = EMU_State();
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_STATUS;
    m->bytes[LM_SUBCODE] = st.stepState == 2 ? 1 : 0;
    m->bytes[LM_PARAM1] = 0;
    int parlen = LINK_DebuggerHooks().buildInterfaceOptions(m);
    int status = LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(parlen), 152), parlen);
    // Status 6 is accepted beside 1. Any other is shown and leaves the run state alone, so the
    // target still counts as running at the next poll.
    if (status != 1 && status != 6) {
        EMU_ShowError();
        return 0;
    }
    st.monitorStateByte = m->data()[3];
    // Nonzero byte 0 means still running. While EMU_CtsActive() holds, a stop is left unhandled
    // and `stopped` stays false.
    if (m->data()[0] != 0 || EMU_CtsActive()) return 0;
    *stopped = true;
    return HandleStop(flags, m->data()[1]);
}

constexpr std::uint32_t kRestartsMs = 100;
constexpr int kMostPolls = 2000;

// Polls the kinds other than ring. A stopped target is asked only about its power, which counts as
// present unless an answer says otherwise; a running one is asked whether it stopped.
int PollOther(int flags) {
    EmulatorState& st = EMU_State();
    st.power = 1;
    int result = 0;
    std::uint32_t kind = LINK_SystemKind();
    if (st.runState == 0) {
        if (kind & (0x80 | SK_INTERFACE | 0x1000 | 0x40000 | 0x80000)) {
            LinkMessage* m = LINK_GetMessage();
            m->bytes[LM_COMMAND] = LINK_CMD_CONTROLLER_MEMORY;
            int parlen = LINK_DebuggerHooks().buildInterfaceOptions(m);
            if (LINK_Transmit(m, LINK_Lengths(static_cast<std::uint32_t>(parlen), 16), parlen) != 1) st.power = 0;
        } else if (kind & SK_MODULE_EMU) {
            if (EMU_MemoryModulesConfigured()) {
                LinkMessage* m = LINK_GetMessage();
                m->bytes[LM_COMMAND] = LINK_CMD_MODULE_DATA;
                // A failed transmission leaves power at 1. In a good answer byte 2 is the power
                // state, and a zero byte 1 while the system is up raises the power failure and
                // takes the system down.
                if (LINK_TransmitToEmulatorModule(m, LINK_Lengths(16, 0)) == 1) {
                    st.power = m->data()[2] ? 1 : 0;
                    if (st.systemState != 0 && m->data()[1] == 0) {
                        EMU_SetError(EMU_ERR_PWRF);
                        WIN_ShowMessageKey(EMU_PendingErrorKey());
                        LINK_DebuggerHooks().forceSystemDown();
                    }
                }
            } else {
                st.power = 0;
            }
        }
    } else if (!LINK_LinkLock() && st.systemState != 10) {
        // The simulator moves only while it is polled, and its status tells the state before the
        // slice that poll runs: a stop that the after-stop decision restarted (a counted or
        // conditional breakpoint) is run on at once and looked at again, so that its hits follow
        // one another as on the hardware, however often the polls come (one per typed command,
        // or many in a script's WAIT). A time and a count bound it, so a poll always ends.
        const bool runsHere = (kind & SK_SIMULATOR) != 0;
        const std::uint32_t until = HOST_GetTickCount() + kRestartsMs;
        bool restarted = false;
        for (int polls = 0;; ++polls) {
            bool stopped = false;
            result = PollRunning(flags, &stopped);
            if (stopped) {
                // The loop ends on a stop that stands, or on one after which nothing runs. Result
                // 0 with a nonzero run state means the stop was restarted.
                if (result != 0 || st.runState == 0) break;
                restarted = true;
            } else if (!restarted) {
                break;
            } else {
                restarted = false;   // the slice since the restart ran: its stop shows in the next poll
            }
            // Other kinds leave after one poll. For the simulator a restart is followed by up to
            // two quiet polls: the first clears `restarted`, the second ends the loop.
            if (!runsHere || polls >= kMostPolls || static_cast<std::int32_t>(HOST_GetTickCount() - until) >= 0) break;
        }
    }
    return result;
}

}  // namespace

// Takes the system to the mode in the low byte, with options in the next byte, and returns the
// status of the attach. State and registers are reset first, then the command goes out by the
// route of the system kind, and last the debugger state is set to match and polled once.
int LINK_SetSystemMode(std::uint32_t mode) {
    EmulatorState& st = EMU_State();
    std::uint32_t start = HOST_GetTickCount();
    RegisterBlock& regs = LINK_Registers(0);
    regs.w[REG_VALID] = regs.w[REG_EXT1_VALID] = regs.w[REG_EXT2_VALID] = 0;
    // SYSDOWN tells of a system that goes down: a take-down of a system already down is no event.
    const bool wasUp = st.systemState != 0;
    st.runState = 0;
    st.systemState = 0;
    st.hitKind = 0;
    LINK_DebuggerHooks().initRegisterBlock(regs);
    LINK_SetRegistersSynchronised(0);
    LINK_SetReattach(mode == 1 ? 1 : 0);

    int linkMode = static_cast<int>(mode & 0xFF);
    // These compare the whole word, so the translation applies only without option bits: 1 becomes
    // link mode 3, but 0x201 stays link mode 1 with options 2.
    if (mode == 1) linkMode = 3;
    else if (mode == 10) linkMode = 1;
    else if (mode == 11) linkMode = 8;
    int options = static_cast<int>((mode >> 8) & 0xFF);

    std::uint32_t kind = LINK_SystemKind();
    int status;
    bool generic = false;
    if (kind & SK_MODULE_EMU) {
        // The emulator module has no link mode 1 of its own, so it is handled as 3. Mode 0 needs
        // only the mapper selection and counts as done.
        if (linkMode == 1) linkMode = 3;
        EMU_SelectMapperModule(linkMode);
        if (linkMode == 0) status = 1;
        else if (LINK_EmulatorModuleAddress() == -1) {
            status = EMU_SetError(EMU_ERR_ROMMAP);
            EMU_ShowError();
        } else {
            status = ModuleBusMode(linkMode, options, true);
            if (status != 1) EMU_ShowError();
        }
    } else if (kind & SK_BUS_ONLY) {
        status = ModuleBusMode(linkMode, options, false);
        LINK_ReportStatus(status, nullptr);
    } else {
        // A terminal protocol with state bit 0 talks to the target in the mode asked for.
        if ((kind & SK_MEMORY) && linkMode != 0 && !LINK_UnitHooks().termStateFlag()) {
            linkMode = 3;
            EMU_SelectMapperModule(linkMode);
        }
        generic = true;
        status = GenericSend(linkMode, options);
    }
    EMU_SetError(status);
    // Error 47 means the target has yet to be reset. The command is repeated for up to 30 seconds
    // with option 0x02 set, while the bar runs down from 200: after 15 seconds it shows 100.
    while (generic && EMU_PendingError() == 47 && HOST_GetTickCount() - start < 30000) {
        std::uint32_t remaining = 30000 - (HOST_GetTickCount() - start);
        WIN_ShowProgress(static_cast<int>(remaining * 200 / 30000), "Waiting for target reset...");
        if (HOST_CheckBreak(0)) {
            WIN_ShowProgress(-1, nullptr);
            HOST_ReportInterrupted();
            // An interrupted wait leaves the system state at 0, as cleared above, and raises no
            // event.
            return status;
        }
        options |= 0x02;
        status = GenericSend(linkMode, options);
        EMU_SetError(status);
    }
    if (generic && status == 47) WIN_ShowProgress(-1, nullptr);
    LINK_DebuggerHooks().resetSent();
    // Statuses 1 and 6 both count as success. From 128 up the system is marked down before the
    // error is raised; when the request was mode 0 the error is just shown.
    if (status != 1 && status != 6) {
        if (status < 128) {
            EMU_ShowError();
        } else {
            st.systemState = 0;
            if ((mode & 0xFF) == 0) EMU_ShowError();
            else EMU_RaiseError();
        }
    }

    // Link modes and system states are different numbers. Mode 1 travels as link mode 3 and ends
    // in state 1, mode 10 as 1 and ends in 10, mode 11 as 8 and ends in 11.
    switch (linkMode) {
    case 1: st.systemState = 10; break;
    case 2: case 8: case 16: st.systemState = 11; break;
    case 3: st.systemState = 1; break;
    default: st.systemState = linkMode; break;
    }

    LinkDebuggerHooks& h = LINK_DebuggerHooks();
    // Option 0x02 is masked out because the reset wait may have added it. Link mode 4 with options
    // 2 still gives key 4; with options 3 it gives 0x104 and takes the last branch.
    int key = linkMode | ((options & ~0x02) << 8);
    if (key == 4 || ((kind & 0x4000) && linkMode != 0)) {
        st.systemState = 11;
        if (kind & SK_MONITOR) {
            st.runState = 0;
            regs.w[REG_VALID] = 0;
            if (kind & 0x22000) {
                LINK_SetRegistersSynchronised(1);
            } else {
                LINK_SetRegistersSynchronised(0);
                LINK_ReadCpuState();
            }
            LINK_ReadRegisters(0, regs, 1);
        } else {
            StartRunning();
        }
    } else if (key == 1) {
        StartRunning();
    } else if (key == 2 || key == 3) {
        StartRunning();
        h.beginRun();
    } else if (linkMode != 0) {
        // The remaining modes leave the target stopped: the base registers are marked valid, the
        // extensions are not, and the after-stop work runs at once.
        regs.w[REG_VALID] = 1;
        regs.w[REG_EXT1_VALID] = regs.w[REG_EXT2_VALID] = 0;
        LINK_DebuggerHooks().runTimeInit();
        h.afterStop(1);
    }
    if (linkMode != 3 && (linkMode != 0 || wasUp)) VLQ_TriggerEvent(linkMode != 0 ? "SYSUP" : "SYSDOWN");
    LINK_PollEmulatorState(0);
    // Must follow the poll: the power and reset levels just read become the baseline, so attaching
    // does not itself raise POWERUP or RESET.
    LINK_ResetStateEvents();
    return status;
}

// Returns 1 when a running target has stopped and the stop stands, and 0 otherwise, also after a
// failed poll.
int LINK_PollEmulatorState(int flags) {
    // A JTAG programming sequence owns the controller.
    if (LINK_HeadHoldMark() && LINK_IsRingKind()) return 0;
    int result = LINK_IsRingKind() ? PollRing(flags) : PollOther(flags);
    EmulatorState& st = EMU_State();
    // The signed difference keeps the deadline right across a wrap of the tick count. An access
    // break still pending after it is forgotten.
    if (st.accessBreakPending && static_cast<std::int32_t>(HOST_GetTickCount() - st.accessBreakDeadline) > 0) {
        st.accessBreakPending = 0;
        st.accessBreakMark = 0;
    }
    LINK_DebuggerHooks().statePolled();
    return result;
}

// Limits polling of an idle, stopped target to one poll per 100 ms. A running target or a link
// used since the last poll is polled at once, whatever nextPoll says.
int LINK_PollStateThrottled() {
    std::uint32_t now = HOST_GetTickCount();
    if (!LINK_LinkUsed() && EMU_State().runState == 0 && static_cast<std::int32_t>(now - g_poll.nextPoll) < 0)
        return 0;
    g_poll.nextPoll = now + 100;
    int result = LINK_PollEmulatorState(0);
    // Cleared after the poll, so the poll's own messages cannot count as use and defeat the
    // throttle.
    LINK_ClearLinkUsed();
    return result;
}

// Takes the present levels as already reported, without raising events.
void LINK_ResetStateEvents() {
    g_poll.lastPower = EMU_State().power;
    g_poll.lastReset = EMU_State().resetActive;
}

// Raises events on rising edges only: power going 1, 0, 1 over three calls gives one POWERUP, at
// the third. Levels that change and return between two calls go unnoticed.
void LINK_SignalStateEvents() {
    EmulatorState& st = EMU_State();
    if (st.power && !g_poll.lastPower) VLQ_TriggerEvent("POWERUP");
    if (st.resetActive && !g_poll.lastReset) VLQ_TriggerEvent("RESET");
    g_poll.lastPower = st.power;
    g_poll.lastReset = st.resetActive;
}

void LINK_ResetTargetForTests() {
    g_poll = PollState{};
    LINK_ResetRegistersForTests();
}
