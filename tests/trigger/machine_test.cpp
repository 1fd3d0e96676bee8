// The stack machine: the run over a whole block at once agrees with the address-by-address loop.
#include <gtest/gtest.h>

#include "trigger/machine.h"
#include "trigger_fixture.h"

namespace {

using Machine = TriggerTest;

TEST_F(Machine, TheBlockRunAgreesWithTheEntryLoop) {
    // The analyser number selects both the compiler to call and the place its image is fetched
    // from, so the two selections below must agree with it.
    struct Case {
        int analyser;   // 0 flow, 1 icd, 2 timing
        const char* text;
    } cases[] = {
        {0, "EVENT ev 3.\nTIME tm 1.us--2.us\nSample IF FETCH^^!READ\nL1: Out.A IF (ev||tm)&&BTA\nGOTO L2 IF !ev\n"
            "Bus.B\nL2: Trigger.A CONT IF EXTA\nL3: Mark.A IF WRITE||_TRIGGER\n"},
        {1, "EVENT ev\nFLAGS fl\nL0: Flag.ON fl GOTO L1 IF ev\nL1: Count.R ev IF fl^^BUSA\nGOTO L0 IF !fl\n"},
        {2, "EVENT ev 0.--9.\nTIME tm 1.us\nL0: GOTO L1 IF ev&&!SYNC\nL1: Count.ON tm CONT IF tm||__DSEL3\nL2: OUT.C\n"},
    };
    // Returns a copy of the bytes, because the second compile writes into the same state and would
    // otherwise change the first result too.
    auto image = [](int analyser) -> std::vector<std::uint8_t> {
        if (analyser == 0) {
            const auto& ram = FANA_State().ram;
            return {reinterpret_cast<const std::uint8_t*>(ram.data()),
                    reinterpret_cast<const std::uint8_t*>(ram.data() + ram.size())};
        }
        return {ANAICD_State().image, ANAICD_State().image + SMALL_IMAGE_SIZE};
    };
    // Static storage lets the lambda below use the vector without a capture. The timing image is
    // taken from this callback, not from the analyser's state.
    static std::vector<std::uint8_t> timingImage;
    ZBTA_State().callbacks.writeRam = [](const std::uint8_t* p) { timingImage.assign(p, p + SMALL_IMAGE_SIZE); };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> runs[2];
        // Pass 0 leaves the scalar run off and pass 1 turns it on; the text and all other settings
        // are the same.
        for (int scalar = 0; scalar < 2; ++scalar) {
            TRIG_SetScalarRunForTests(scalar != 0);
            FANA_State().writtenBlocks = 0;   // both write the whole capacity
            const std::string key = SmallRun([&] {
                if (c.analyser == 0) FANA_CompileText(c.text, true);
                else if (c.analyser == 1) ANAICD_CompileText(c.text, true);
                else ZBTA_CompileText(c.text, true);
            });
            ASSERT_EQ(key, "") << c.text;
            runs[scalar] = c.analyser == 2 ? timingImage : image(c.analyser);
        }
        TRIG_SetScalarRunForTests(false);
        // Two empty images would compare equal, so the comparison counts only once something was
        // produced.
        ASSERT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0], runs[1]) << c.text;
    }
}

}  // namespace
