// The counter's copies in the EPROM simulator and the stimuli generator: each device's group runs
// its own copy, and its COUNT.VALUE() and COUNT.LEVEL() read that copy.
#include <fstream>
#include <iterator>
#include <string>

#include "instruments/counter/counter.h"
#include "instruments/esi_fixture.h"
#include "instruments/stimuli_fixture.h"
#include "link/simmodules/counter/counter_model.h"

namespace {

std::int64_t EvalIn(ModuleDescriptor* device, const char* expression) {
    HOST_SetCurrentDevice(device);
    PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(device->functionTable));
    CBF_SetExecuteMode(1);
    PAR_Interpret(expression, 0);
    CBF_SetExecuteMode(0);
    return PAR_Result().value.i;
}

using EsiCounter = EsiFixture;

TEST_F(EsiCounter, CountGroupAndFunctionsReadTheSimulatorsCopy) {
    Start("254");
    ASSERT_EQ(Run("Count.Mode EventHigh"), "");
    EXPECT_EQ(CNT_EsiCounter().s.mode, CNT_EVENTHIGH);
    EXPECT_EQ(CNT_ProbeCounter().s.mode, CNT_FREQUENCY);
    LINK_CounterModelAddEvents(4);
    LINK_CounterModelInput().level = 1;
    ASSERT_EQ(Run("Count.GO"), "");
    EXPECT_EQ(EvalIn(ESI_Descriptor(), "COUNT.VALUE()"), 4);
    EXPECT_EQ(EvalIn(ESI_Descriptor(), "COUNT.LEVEL()"), 1);
    // The copy has no profile chart.
    EXPECT_EQ(Run("Count.PROfile"), "##cbf_invcomm");
}

using StgCounter = StimuliFixture;

TEST_F(StgCounter, CountGroupAndFunctionsReadTheGeneratorsCopy) {
    Start();
    ASSERT_EQ(Run("Count.Mode EventLow"), "");
    EXPECT_EQ(CNT_StgCounter().s.mode, CNT_EVENTLOW);
    LINK_CounterModelAddEvents(9);
    ASSERT_EQ(Run("Count.GO"), "");
    EXPECT_EQ(EvalIn(STG_Descriptor(), "COUNT.VALUE()"), 9);
    EXPECT_EQ(Run("Count.PROfile 1s"), "");
    // A generator line becomes the input: its label names the bus owner, and the settings start
    // with it.
    ASSERT_EQ(Run("Count.Select A3"), "");
    EXPECT_STREQ(HOST_ModuleBusLabel(), STG_Lines()[3].label);
    ASSERT_EQ(Run("STOre " + dir + "count.cmm COUNT"), "");
    std::ifstream file(dir + "count.cmm");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("COUNT.SELECT A3"), std::string::npos) << text;
    EXPECT_LT(text.find("COUNT.SELECT A3"), text.find("COUNT.AUTOINIT"));
}

}  // namespace
