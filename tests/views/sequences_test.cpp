// Data.TIMER, Data.PROLOG and Data.EPILOG on the simulator: steps, conditions, the timer keeping
// the test program's watchdog up while it runs, and the values saved at a stop and restored at the
// next start.
#include <cstring>

#include "core/cmd.h"
#include "data_fixture.h"
#include "data_prog.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "views/data/sequences.h"
#include "win/form.h"
#include "win/window.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kSleep = 0x1000;   // a SLEEP instruction: a go stops at once

class Sequences : public DataViews {
protected:
    void SetUp() override {
        DataViews::SetUp();
        DATA_ResetSequencesForTests();
        Write(kSleep, {0x01, 0x80});
    }
    void GoAndStop(std::uint32_t pc = kSleep) {
        ASSERT_EQ(Run("Register.Set PC 0x" + Hex(pc)), "");
        ASSERT_EQ(Run("Go"), "");
        // The stop as the debugger's poll handles it: the epilog runs there.
        for (int i = 0; i < 100 && EMU_WaitAndAfterStop(10) != 0; ++i) {
        }
        ASSERT_EQ(EMU_State().runState, 0);
    }
    static std::string Hex(std::uint32_t v) {
        char t[16];
        std::snprintf(t, sizeof t, "%X", v);
        return t;
    }
    // Polls the timer until a sequence run more or the polls are spent.
    static void PollTimer(int polls = 100) {
        const std::uint32_t before = DATA_SequenceRuns(SEQ_TIMER);
        for (int i = 0; i < polls && DATA_SequenceRuns(SEQ_TIMER) == before; ++i) DATA_TimerPoll();
    }
};

TEST_F(Sequences, EpilogSavesWhatPrologRestoresBeforeTheNextStart) {
    Write(0x3000, {0x11, 0x22, 0x33, 0x44});
    ASSERT_EQ(Run("Data.EPILOG.SEQuence GETS 0x3000 %Long"), "");
    ASSERT_EQ(Run("Data.PROLOG.SEQuence SETS 0x3000 %Long"), "");
    ASSERT_EQ(Run("Data.EPILOG.ON"), "");
    ASSERT_EQ(Run("Data.PROLOG.ON"), "");
    GoAndStop();
    Write(0x3000, {0, 0, 0, 0});
    GoAndStop();
    EXPECT_EQ(Read(0x3000, 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    // The table is emptied after a prolog: a second one without a stop writes nothing.
    Write(0x3000, {0, 0, 0, 0});
    DATA_RunProlog(0);
    Write(0x3000, {0, 0, 0, 0});
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3000, 4), (Bytes{0, 0, 0, 0}));
    // SETI adds increment x runs before this one; a condition that fails skips the steps.
    ASSERT_EQ(Run("Data.PROLOG.SEQuence SETI 0x3100 %Byte 5 2"), "");
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3100, 1), Bytes{5});
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3100, 1), Bytes{7});
    ASSERT_EQ(Run("Data.PROLOG.CONDition (D.B(D:0x3200)&0xFF)==0x1"), "");
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3100, 1), Bytes{7});
    Write(0x3200, {1});
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3100, 1), Bytes{0xB});
    ASSERT_EQ(Run("Data.PROLOG.CONDition"), "");   // the condition stays
    Write(0x3200, {0});
    DATA_RunProlog(0);
    EXPECT_EQ(Read(0x3100, 1), Bytes{0xB});
    ASSERT_EQ(Run("Data.PROLOG.RESet"), "");
    EXPECT_EQ(DATA_SequenceRuns(SEQ_PROLOG), 0u);
}

TEST_F(Sequences, AWriteIntoASetStepChangesWhatTheTimerWrites) {
    ASSERT_EQ(Run("Data.TIMER.SEQuence SET 0x3200 %Word 0x1234"), "");
    ASSERT_EQ(Run("Data.TIMER.Time 10ms"), "");
    ASSERT_EQ(Run("Data.TIMER.ON"), "");
    PollTimer();
    EXPECT_EQ(Read(0x3200, 2), (Bytes{0x12, 0x34}));
    ASSERT_EQ(Run("Data.Set 0x3200 %Word 0x5678"), "");
    Write(0x31FF, {0, 0});   // covers only half of the step: the step keeps its value
    PollTimer();
    EXPECT_EQ(Read(0x3200, 2), (Bytes{0x56, 0x78}));
    ASSERT_EQ(Run("Data.TIMER.OFF"), "");
    Write(0x31FF, {0, 0});
    Write(0x3201, {0, 0});
    PollTimer();
    EXPECT_EQ(Read(0x3200, 2), (Bytes{0, 0}));
}

// The state form of a group: its text fields show the group and run its commands with a typed
// text (the steps, one a line, as one line); ON starts the group; the fields of a group without
// a sequence are greyed.
TEST_F(Sequences, TheStateFormShowsAndChangesTheGroup) {
    ASSERT_EQ(Run("Data.PROLOG"), "");
    WindowRecord* w = WIN_WindowAt(0);
    ASSERT_NE(w->form, nullptr);
    std::vector<const FormField*> texts;
    const FormField* on = nullptr;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->procedure && f->kind == 16) texts.push_back(f);
        if (f->text && std::string(static_cast<const char*>(f->text)) == "   ON    ") on = f;
    }
    ASSERT_EQ(texts.size(), 4u) << "count, condition, steps, target";
    ASSERT_NE(on, nullptr);
    auto shown = [&](int i, std::uint8_t* state = nullptr) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t s = 0;
        WIN_SetCurrentWindow(w);
        texts[static_cast<std::size_t>(i)]->procedure(texts[static_cast<std::size_t>(i)], buffer, &s);
        if (state) *state = s;
        return std::string(buffer);
    };
    std::uint8_t state = 0;
    shown(1, &state);
    EXPECT_EQ(state, 3) << "no sequence: greyed";
    const char* typed = "SET 0x3000 %Byte 1\nSET 0x3001 %Byte 2";
    CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
    WIN_ActivateField(w, texts[2]);
    EXPECT_EQ(shown(2, &state), typed) << "one step a line";
    EXPECT_EQ(state, 0);
    CBF_SetCommandLine("", 0);
    WIN_ActivateField(w, on);
    Write(0x3000, {0, 0});
    GoAndStop();
    EXPECT_EQ(Read(0x3000, 2), (Bytes{1, 2}));
    EXPECT_EQ(shown(0), "1");
    ASSERT_EQ(Run("Data.PROLOG.TARGET 0x8000--0x85FF"), "");
    EXPECT_NE(shown(3).find("0x8000--"), std::string::npos) << shown(3);
}

TEST_F(Sequences, BadStepsConditionsAndPeriods) {
    EXPECT_EQ(Run("Data.TIMER.Time 0ms"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Data.TIMER.Time 10001ms"), "##cbf_valtoolarge");
    EXPECT_EQ(Run("Data.TIMER.SEQuence PUT 0x3000 1"), "##cbf_serror");
    EXPECT_EQ(Run("Data.TIMER.SEQuence SET 0x3000 %Byte 1 2"), "##cbf_serror");
    EXPECT_EQ(Run("Data.TIMER.SEQuence GETS 0x3000 %Quad 1"), "##cbf_serror");
    EXPECT_EQ(Run("Data.TIMER.CONDition D.B(D:0x3000)==1"), "##cbf_serror");
    EXPECT_EQ(Run("Data.TIMER.CONDition (D.B(D:0x3000)&0xFF)<1"), "##cbf_serror");
    std::string many = "Data.TIMER.SEQuence";
    for (int i = 0; i < 30; ++i) many += " SET 0x3000 1";
    EXPECT_EQ(Run(many), "##cbf_serror");   // more text than a sequence holds
}

#ifdef ZQ7_DATAPROG
TEST_F(Sequences, TheTimerKeepsTheWatchdogUpWhileTheProgramRuns) {
    const dataprog::Program program = dataprog::Load("h8300s");
    ASSERT_FALSE(program.image.empty());
    Write(0x100, program.image);
    // watch() returns to the SLEEP.
    Write(0xEFF0, {0, 0, static_cast<std::uint8_t>(kSleep >> 8), 0});
    ASSERT_EQ(Run("Register.Set SP 0xEFF0"), "");
    const std::string word = "E:0x" + Hex(program.symbols.at("watchdog"));
    ASSERT_EQ(Run("Data.TIMER.SEQuence SET " + word + " %Word 400."), "");
    ASSERT_EQ(Run("Data.TIMER.Time 10ms"), "");
    ASSERT_EQ(Run("SYStem.CpuAccess Enable"), "");   // the timer writes while the program runs
    ASSERT_EQ(Run("Data.TIMER.ON"), "");
    ASSERT_EQ(Run("Register.Set PC 0x" + Hex(program.symbols.at("watch"))), "");
    ASSERT_EQ(Run("Go"), "");
    for (int i = 0; i < 300 && EMU_State().runState != 0; ++i) EMU_WaitForStop(10);
    EXPECT_NE(EMU_State().runState, 0) << "the watchdog ran down";
    EXPECT_GT(DATA_SequenceRuns(SEQ_TIMER), 10u);
    ASSERT_EQ(Run("Data.TIMER.OFF"), "");
    for (int i = 0; i < 3000 && EMU_State().runState != 0; ++i) EMU_WaitForStop(10);
    EXPECT_EQ(EMU_State().runState, 0);
}
#endif

}  // namespace

namespace {

// A controller that runs sequences itself gets each group's settings after every change.
class LoadedSequences : public DebugFixture {
protected:
    struct Sent {
        int subcode;
        std::uint32_t steps;
        std::vector<std::uint8_t> data;
    };
    std::vector<Sent> sent;
    void SetUp() override {
        DebugFixture::SetUp();
        Up();
        DATA_ResetSequencesForTests();
        emu.onMessage = [this](LinkMessage* m) {
            if (m->bytes[LM_COMMAND] != LINK_CMD_SEQUENCE) return;
            const std::uint32_t steps = LINK_Get32(m, LM_ADDRESS);
            sent.push_back({m->bytes[LM_SUBCODE], steps, std::vector<std::uint8_t>(m->data(), m->data() + 32 + 40 * steps)});
        };
    }
};

TEST_F(LoadedSequences, TheStepsGoToTheControllerAsRecords) {
    ASSERT_EQ(DebugCommand("Data.PROLOG.SEQuence SET 0x3000 %Word 0x1234 SETI 0x3002 %Byte 1 2"), "");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subcode, 2);
    EXPECT_EQ(sent[0].steps, 0u);   // off: no steps
    ASSERT_EQ(DebugCommand("Data.PROLOG.ON"), "");
    ASSERT_EQ(sent.size(), 2u);
    const Sent& s = sent[1];
    ASSERT_EQ(s.steps, 2u);
    ASSERT_EQ(s.data.size(), 32u + 2 * 40);
    EXPECT_EQ(s.data[32], 1);        // SET
    EXPECT_EQ(s.data[33], 2);        // two bytes
    EXPECT_EQ(s.data[32 + 11], 0x00);
    EXPECT_EQ(s.data[32 + 10], 0x30);   // the offset, after the class
    EXPECT_EQ(s.data[32 + 16], 0x12);
    EXPECT_EQ(s.data[32 + 17], 0x34);
    EXPECT_EQ(s.data[72], 2);        // SETI
    EXPECT_EQ(s.data[72 + 32], 2);   // its increment
    // The controller runs it: the host does not.
    emu.memory[0x3000] = 0;
    DATA_RunProlog(0);
    EXPECT_EQ(emu.memory[0x3000], 0);
}

}  // namespace
