// Loads over a link that works asynchronously, the scripted back end answering each write on a
// later poll: blocks that find the link busy wait in a queue under the short step budget and go
// in order, the first failure ends the load with its message, and a user break throws the rest
// away.
#include <fstream>
#include <string>
#include <vector>

#include "core/timing.h"
#include "load/load_fixture.h"
#include "load/load_internal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class WriterQueue : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        Up();
        LINK_SetAsyncMode(1);
    }
    void TearDown() override {
        HOST_SetBreakPending(false);
        LINK_SetAsyncMode(0);
        LoadFixture::TearDown();
    }
    // A binary file of three 4 KB blocks, each filled with its number.
    std::string ThreeBlocks() const {
        const std::string path = dir + "/three.bin";
        std::ofstream out(path, std::ios::binary);
        for (char fill : {'\x01', '\x02', '\x03'}) out << std::string(4096, fill);
        return path;
    }
    // The addresses of the write messages in the order they went out.
    std::vector<std::uint32_t> Writes() const {
        std::vector<std::uint32_t> out;
        for (const auto& h : emu.headers)
            if (h[LM_COMMAND] == 11)
                out.push_back(std::uint32_t{h[LM_ADDRESS]} | std::uint32_t{h[LM_ADDRESS + 1]} << 8 |
                              std::uint32_t{h[LM_ADDRESS + 2]} << 16 | std::uint32_t{h[LM_ADDRESS + 3]} << 24);
        return out;
    }
};

TEST_F(WriterQueue, BusyLinkQueuesInOrderUnderTheShortBudget) {
    // Answered as they go, so that each compare reads what its write left and the budget is seen
    // at the moment a write goes out.
    emu.deferAsync = false;
    std::vector<std::uint32_t> budgets;
    emu.onMessage = [&budgets](LinkMessage* m) {
        if (m->bytes[LM_COMMAND] == 11) budgets.push_back(LOAD_Context().stepBudget);
    };
    // A verified block must wait for its compare: it goes through the queue.
    EXPECT_EQ(Run("Data.LOAD.Binary " + ThreeBlocks() + " 0x10000 /VERIFY"), "");
    EXPECT_NE(WIN_MessageLineText().find("loaded"), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Writes(), (std::vector<std::uint32_t>{0x10000, 0x11000, 0x12000}));
    ASSERT_EQ(budgets.size(), 3u);
    EXPECT_EQ(budgets[0], 30u);   // sent from the queue, while the loader steps briefly
    EXPECT_EQ(LOAD_Context().stepBudget, 1000u);
    EXPECT_EQ(emu.memory[0x10000], 1);
    EXPECT_EQ(emu.memory[0x12FFF], 3);
}

// The writes start at once and their completions report later: the first failure still ends the
// load with its message and without the result line.
TEST_F(WriterQueue, TheFirstFailureEndsTheLoadWithItsMessage) {
    emu.statusFor[11] = 20;
    for (const char* options : {"", " /VERIFY"}) {
        Run("Data.LOAD.Binary " + ThreeBlocks() + " 0x10000" + options);
        EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errflpro") << options;
        EXPECT_EQ(WIN_MessageLineText().find("loaded"), std::string::npos) << options;
    }
}

TEST_F(WriterQueue, ABreakDiscardsWhatIsQueued) {
    HOST_SetBreakPending(true);
    Run("Data.LOAD.Binary " + ThreeBlocks() + " 0x10000 /VERIFY");
    EXPECT_LT(Writes().size(), 3u);
    EXPECT_EQ(LOAD_Context().stepBudget, 1000u);
}

}  // namespace
