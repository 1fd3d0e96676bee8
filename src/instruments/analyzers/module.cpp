/*
 * Runs the state machine shared by the analyzer modules, with everything specific to one module
 * reached through its AmodMember. Commands work on the module that AMOD_EnterGroup made current,
 * while the debugger hooks are given theirs. A transition stores the new state first and then
 * calls the member's hardware function, which relies on that order. Polling goes the other way,
 * taking the state from the hardware into the module. AMOD_InitModule must come before all of
 * this, because the state tests read the member's table.
 */
#include "instruments/analyzers/module.h"

#include "core/args.h"
#include "core/error.h"
#include "core/timing.h"
#include "trace/module_hooks.h"
#include "trace/state_window.h"
#include "win/msgline.h"

namespace {

constexpr int kTables = 3;
// Value given to autoTest on suspension. Each run poll lowers it by one, 3 to 2 to 1, and from 1
// on the next poll may arm again.
constexpr std::uint8_t kAutoTestSuspended = 3;
constexpr std::uint8_t kAutoTestLimit = 127;

AmodModule* g_current = nullptr;

// The first test keeps a state the member lacks from ever matching, even if the module's own state
// were -1.
bool Is(const AmodModule& m, std::int8_t s) { return s != AMOD_NO_STATE && m.state == s; }
const AmodStates& St(const AmodModule& m) { return m.member->states; }

std::uint8_t DefaultGroups(const AmodModule& m, std::uint8_t activity) {
    const bool tsync = m.member->tsyncSelected && m.member->tsyncSelected();
    // Without a selected TSYNC line bit 0 is dropped: activity 0x07 marks groups 0x06.
    return tsync ? activity : static_cast<std::uint8_t>(activity & ~1u);
}

}  // namespace

void AMOD_InitModule(AmodModule& m, const AmodMember* member, TraceReadRecord liveRead, TraceQueryState liveState,
                     TraceReadRecord fileRead, TraceQueryState fileState) {
    m.member = member;
    // The sources refer to cells inside the module record, so the record must stay where it is
    // from here on.
    m.live = TRACE_MakeSource(1, member->kind, m.liveCells, liveRead, liveState, nullptr);
    m.file = TRACE_MakeSource(0, member->kind, m.fileCells, fileRead, fileState, nullptr);
}

void AMOD_AllocateTables(AmodModule& m) {
    // Filled only while empty, so later calls keep the entries already set.
    if (m.tables.empty()) m.tables.assign(static_cast<std::size_t>(kTables * AMOD_LINES), -1);
}

std::int32_t* AMOD_Table(AmodModule& m, int which) {
    AMOD_AllocateTables(m);
    // Tables lie one after another, table 2 starting at entry 2112; which must be 0 to 2.
    return m.tables.data() + static_cast<std::ptrdiff_t>(which) * AMOD_LINES;
}

bool AMOD_Unavailable(const AmodModule& m) { return Is(m, St(m).absent) || Is(m, St(m).held); }
bool AMOD_IsIdle(const AmodModule& m) { return Is(m, St(m).off) || Is(m, St(m).stopped); }

void AMOD_CheckIdle(const AmodModule& m) {
    if (!AMOD_IsIdle(m)) CBF_RaiseError("#ana_isarmed");
}

void AMOD_ResetReadPointers(AmodModule& m) {
    // First 0 and last -1 make an empty range, so nothing of the previous recording is shown while
    // toRead announces new data.
    m.toRead = true;
    *m.live.firstRecord = 0;
    *m.live.lastRecord = -1;
}

void AMOD_Disable(AmodModule& m) {
    // A member without a disabled state ignores the request.
    if (AMOD_Unavailable(m) || St(m).disabled == AMOD_NO_STATE) return;
    m.state = St(m).disabled;
    m.member->hardware(AMOD_HW_OFF);
}

void AMOD_Off(AmodModule& m) {
    if (AMOD_Unavailable(m)) return;
    m.state = St(m).off;
    m.member->hardware(AMOD_HW_OFF);
}

void AMOD_Arm(AmodModule& m) {
    if (AMOD_Unavailable(m)) return;
    // Anything but off is switched off first, so that name changes and the member's preparation
    // meet stopped hardware. Both come before the armed state is stored.
    if (!Is(m, St(m).off)) AMOD_Off(m);
    if (m.member->applyNames) m.member->applyNames();
    if (m.member->beforeArm) m.member->beforeArm();
    AMOD_ResetReadPointers(m);
    m.state = St(m).armed;
    m.member->hardware(AMOD_HW_ARM);
}

void AMOD_Trigger(AmodModule& m) {
    if (AMOD_Unavailable(m)) return;
    m.state = St(m).triggered;
    m.toRead = true;
    m.member->hardware(AMOD_HW_TRIGGER);
}

void AMOD_Break(AmodModule& m) {
    if (AMOD_Unavailable(m)) return;
    m.state = St(m).stopped;
    m.toRead = true;
    m.member->hardware(AMOD_HW_BREAK);
}

void AMOD_Init(AmodModule& m) {
    // A slave is not initialised from here. For the others the module ends in off, and afterInit
    // runs only after the hardware has been told.
    if (AMOD_Unavailable(m) || Is(m, St(m).slave)) return;
    if (!Is(m, St(m).off)) AMOD_Off(m);
    AMOD_ResetReadPointers(m);
    m.member->hardware(AMOD_HW_INIT);
    if (m.member->afterInit) m.member->afterInit();
}

void AMOD_Test(AmodModule& m) {
    if (AMOD_Unavailable(m)) return;
    AMOD_Off(m);
    AMOD_Init(m);
    AMOD_Arm(m);
    if (!m.member->testWaits) return;
    const std::uint32_t start = HOST_GetTickCount();
    // The unsigned difference stays right when the tick counter wraps. If the time runs out before
    // SIZE records are filled, the module is left armed.
    while (HOST_GetTickCount() - start < AMOD_TEST_MS) {
        std::int32_t fill = 0;
        if (m.member->readState(&fill) != St(m).armed) break;
        HOST_RefreshDisplay();
        if (fill >= m.size) {
            AMOD_Off(m);
            break;
        }
    }
}

AmodRange AMOD_RecordNumbers(std::int32_t count, std::int32_t t, int shift, bool stack) {
    const std::int32_t samples = count << shift;
    // The trigger gets number 0 in the unshifted case: count 100 and t 10 give -89 to 10, and the
    // record 10 back from the newest is 0. With shift 1 the range is -179 to 20. A t of 0 or -1
    // falls through to plain numbering, 1 to 200 for a stack and -200 to -1 for FIFO.
    if (t > 0 && t < count) return AmodRange{(t << shift) - samples + 1, t << shift};
    if (stack) return AmodRange{1, samples};
    return AmodRange{-samples, -1};
}

void AMOD_NumberRecords(AmodModule& m, std::int32_t count, std::int32_t t) {
    const AmodRange r = AMOD_RecordNumbers(count, t, m.shift, m.stack != 0);
    *m.live.firstRecord = r.first;
    *m.live.lastRecord = r.last;
}

void AMOD_ShowFill(AmodModule& m, std::int32_t filled) {
    *m.live.firstRecord = -(filled << m.shift);
    *m.live.lastRecord = -1;
}

void AMOD_AutoArmOnGo(AmodModule& m) {
    // armWhen holds one bit per state, so the member's table alone decides from which states a
    // program start arms.
    if (m.autoArm && (m.member->armWhen & AMOD_StateBit(m.state)) && !AMOD_Unavailable(m)) AMOD_Arm(m);
}

void AMOD_AutoStopOnBreak(AmodModule& m) {
    if (m.autoArm && (m.member->stopWhen & AMOD_StateBit(m.state)) && !AMOD_Unavailable(m)) AMOD_Off(m);
}

void AMOD_PollWhileRunning(AmodModule& m) {
    if (Is(m, St(m).slave)) return;
    if (*m.live.currentSet > 0) --*m.live.currentSet;
    if (AMOD_Unavailable(m) || Is(m, St(m).disabled)) return;
    AMOD_AdvanceHistory(m);
    // Arms again only once the last recording has ended and TRACE_DisplayReads reports zero.
    // Higher values are counted down in the other branch; those above the limit are left alone.
    if (m.autoTest == 1 && TRACE_DisplayReads() == 0 && !Is(m, St(m).armed)) {
        if (m.member->initOnAutoTest && m.autoInit) AMOD_Init(m);
        AMOD_Arm(m);
    } else if (m.autoTest >= 2 && m.autoTest <= kAutoTestLimit) {
        --m.autoTest;
    }
}

void AMOD_ReportStateChange(AmodModule& m) {
    // Only armed and triggered can change by themselves, so the hardware is not asked in other
    // states.
    if (AMOD_Unavailable(m) || !(Is(m, St(m).armed) || Is(m, St(m).triggered))) return;
    const std::int8_t from = m.state;
    const std::int8_t to = m.member->readState(nullptr);
    if (to == from) return;
    // Stored before the callback, which may therefore use the module's new state.
    m.state = to;
    m.changed = true;
    if (m.member->stateChanged) m.member->stateChanged(from, to);
    // AutoTEST goes through these changes repeatedly, so it shows no messages.
    if (m.autoTest) return;
    if (to == St(m).triggered) WIN_ShowMessage(m.member->triggeredText);
    else if (m.member->stoppedText && !(m.member->quietOff && to == St(m).off)) WIN_ShowMessage(m.member->stoppedText);
}

void AMOD_SuspendAutoTest(AmodModule& m) {
    if (!m.autoTest || AMOD_Unavailable(m) || Is(m, St(m).disabled)) return;
    // Only an active AutoTEST has to be switched off. One already counting down just starts again
    // from 3.
    if (m.autoTest == 1) {
        m.changed = true;
        AMOD_Off(m);
    }
    m.autoTest = kAutoTestSuspended;
}

void AMOD_NoteActivity(AmodModule& m, std::uint8_t bits) { m.activity |= bits; }

void AMOD_AdvanceHistory(AmodModule& m) {
    const std::uint32_t now = HOST_GetTickCount();
    if (now - m.historyTick < AMOD_HISTORY_MS) return;
    m.historyTick = now;
    // One column is dropped and one added, so the length stays at AMOD_HISTORY_COLUMNS.
    m.history.erase(0, 1);
    m.history.push_back(' ');
    const std::uint8_t groups = m.member->historyGroups ? m.member->historyGroups(m.activity) : DefaultGroups(m, m.activity);
    // New marks go into the last column of each group, 9, 19 up to 79, and move left with every
    // advance. A mark leaving column 10 for column 9 is overwritten here, so groups do not run
    // into each other.
    for (int k = 0; k < AMOD_HISTORY_COLUMNS / AMOD_HISTORY_GROUP; ++k)
        m.history[static_cast<std::size_t>(k * AMOD_HISTORY_GROUP + AMOD_HISTORY_GROUP - 1)] =
            (groups >> k & 1) ? AMOD_HISTORY_MARK : ' ';
    // Bits gathered since the last advance are used up; until the next one, AMOD_NoteActivity
    // collects them again.
    m.activity = 0;
}

void AMOD_ClearHistory(AmodModule& m) {
    m.history.assign(AMOD_HISTORY_COLUMNS, ' ');
    m.activity = 0;
}

int AMOD_FillBar(std::int64_t used, std::int64_t size) {
    char gauge[2];
    TRACE_GaugeText(gauge, used, size);
    // Read as unsigned because values up to 200 would turn negative in a signed char.
    return static_cast<unsigned char>(gauge[1]);
}

AmodModule*& AMOD_Current() { return g_current; }

void AMOD_EnterGroup(AmodModule& m) {
    g_current = &m;
    TRACE_SelectMethodSources(&m.live, &m.file);
}

int AMOD_StateCommand(CommandValue which) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Needs AMOD_EnterGroup to have run, as the pointer is not tested.
    AmodModule& m = *g_current;
    if (AMOD_Unavailable(m)) return 1;
    const bool endsAutoTest = m.member->offClearsAutoTest;
    switch (which) {
    case AMOD_CMD_DISABLE: AMOD_Disable(m); break;
    case AMOD_CMD_OFF:
        // Cleared before the transition, otherwise the next run poll would arm the module again.
        if (endsAutoTest) m.autoTest = 0;
        AMOD_Off(m);
        break;
    case AMOD_CMD_ARM: AMOD_Arm(m); break;
    case AMOD_CMD_TRIGGER: AMOD_Trigger(m); break;
    case AMOD_CMD_BREAK: AMOD_Break(m); break;
    case AMOD_CMD_INIT:
        if (endsAutoTest) m.autoTest = 0;
        AMOD_Init(m);
        break;
    case AMOD_CMD_TEST:
        if (endsAutoTest) m.autoTest = 0;
        AMOD_Test(m);
        break;
    default: break;
    }
    m.changed = true;
    return 1;
}

int AMOD_SwitchCommand(CommandValue which) {
    AmodModule& m = *g_current;
    std::uint8_t* flag = which == AMOD_AUTOARM ? &m.autoArm : which == AMOD_AUTOINIT ? &m.autoInit : &m.autoTest;
    if (!TRACE_SwitchFlag(*flag)) return 0;
    // Applied after whichever switch was changed, so turning AutoInit off has no lasting effect
    // for such a member.
    if (m.member->forcesAutoInit) m.autoInit = 1;
    m.changed = true;
    return 1;
}

int AMOD_NothingCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

void AMOD_GatherMuxWords(std::int32_t b, std::int32_t count, const std::function<std::uint8_t(std::int32_t)>& flags,
                         const std::function<std::uint32_t(std::int32_t)>& word, std::uint32_t* words, int most) {
    constexpr std::uint8_t kRunPosition = 0x1F;
    if (b < 0 || b >= count) return;
    // Index 0 is the newest, so the run's start lies at a higher index: b 5 at position 2 starts
    // at 7, and the words are then taken from 7, 6, 5 downwards.
    std::int32_t i = b + (flags(b) & kRunPosition);
    if (i >= count) {
        // The run began before the recording: the next run's start below.
        i = b - 1;
        while (i >= 0 && flags(i) != 0) --i;
        if (i < 0) return;
    }
    // The computed start must really carry position 0; otherwise words is left untouched.
    if (flags(i) != 0) return;
    for (int w = 0; w < most && i >= 0; ++w, --i) {
        // A second 0 is the start of the next run, so a short run fills fewer than most words and
        // the rest keep their old values.
        if (w > 0 && flags(i) == 0) break;
        words[w] = word(i);
    }
}
