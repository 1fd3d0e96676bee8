// Bounded fuzz smoke tests of the three trigger compilers: mutated programs compile or raise a
// key, and never crash or hang.
#include <gtest/gtest.h>

#include "../fuzz_support.h"
#include "trigger_fixture.h"

namespace {

using TriggerFuzz = TriggerTest;

// One word list serves all three compilers, so each also meets words its own seed programs lack,
// such as FLAGS in the flow analyser's run.
const std::vector<std::string> kDictionary = {
    "IF ", "&&", "||", "^^", "!", "(", ")", ":A:", "N:", "GOTO ", "CONT", "Count.R ", "Sample", "Trigger.A",
    "Flag.ON ", "FLAGS ", "EVENT ", "TIME ", "ADDR AB ", "DATA.W0 ", "START:", "L1:", " ; c\n", "\n", "1.us--2.us",
    "0x10--0x20", "__DSEL0", "SYNC", "BUSA", "READ", "_TRIGGER", ",", ".", "0y1x0x",
};

// Hands back the result of fuzz::Run, which each test requires to be above zero.
template <class F>
int Fuzz(std::uint32_t seed, const std::vector<std::string>& seeds, F compile) {
    fuzz::Mutator m(seed, seeds, kDictionary);
    return fuzz::Run(m, seeds, {3000, std::chrono::milliseconds(4000)}, [&](const std::string& text) {
        // Cleared before every text, so that an error raised by one program is not carried into
        // the next.
        CBF_ResetErrorState();
        // The result is dropped on purpose: a mutated program may raise a key, and that counts as
        // a normal outcome.
        CBF_RunCatching([&] { compile(text.c_str()); });
    });
}

TEST_F(TriggerFuzz, Flow) {
    // DATA declarations are refused in generation 3, and the first seed holds one.
    FANA_State().generation = 6;
    // Adjacent literals join: the first two lines are one program, and the comma starts the
    // second.
    const std::vector<std::string> seeds = {
        "EVENT ev 10.\nTIME tm 1.us--2.us\nDATA.B dv 0x12\nADDR AB 0x100--0x1FF /EXclude /COUNT 2\nSample IF ev&&dv\n"
        "START: Trigger.A IF (AB||READ)&&!tm, GOTO L2\nL2: Count.R ev IF FETCH\nCONT\nL3: Out.A\n",
        "Bus.A IF _TRIGGER^^_TREXT\nMark.B\nL1: BREAK.PROGRAM IF EXTA\n",
    };
    // Passing true compiles quietly, without showing warnings.
    EXPECT_GT(Fuzz(7, seeds, [](const char* t) { FANA_CompileText(t, true); }), 0);
}

TEST_F(TriggerFuzz, Icd) {
    const std::vector<std::string> seeds = {
        "EVENT ev 10.\nFLAGS f1, f2\nTIME tm 1.us\nL0: Flag.ON f1 IF ev\nGOTO L1 IF f1&&__SEL0\n"
        "L1: Count.R ev, Flag.T f2 IF !f2\nCONT\nL2: Trigger.A IF BUSA\n",
    };
    EXPECT_GT(Fuzz(11, seeds, [](const char* t) { ANAICD_CompileText(t, true); }), 0);
}

TEST_F(TriggerFuzz, Timing) {
    const std::vector<std::string> seeds = {
        "EVENT ev 0.--10.\nFLAGS fl\nTIME tm 1.us--2.us\nL0: GOTO L1 IF ev||SYNC\nFlag.T fl\n"
        "L1: Count.ON tm IF fl&&__DSEL2\nCONT\nL2: OUT.B IF tm\n",
    };
    EXPECT_GT(Fuzz(13, seeds, [](const char* t) { ZBTA_CompileText(t, true); }), 0);
}

}  // namespace
