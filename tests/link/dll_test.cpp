#include <cstring>
#include <string>

#include "link/backends/dll.h"
#include "link/link_fixture.h"

namespace {

class DriverDll : public LinkFixture {
protected:
    LinkMessage* m = nullptr;
    void SetUp() override {
        LinkFixture::SetUp();
        LINK_InitLinkState();
        m = LINK_GetMessage();
    }
    void TearDown() override {
        LINK_UnloadDriverDll();
        LinkFixture::TearDown();
    }
    int Mode(const std::string& data) {
        m->bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
        m->bytes[LM_SUBCODE] = 1;
        std::memset(m->data(), 0, 512);
        std::memcpy(m->data(), data.c_str(), data.size());
        return LINK_DllBackEnd(m, 0, 0);
    }
    int Memory(int command, std::uint32_t address, std::uint32_t length) {
        m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
        LINK_Put32(m, LM_ADDRESS, address);
        LINK_Put32(m, LM_LENGTH, length);
        return LINK_DllBackEnd(m, LINK_Lengths(LINK_HEADER_SIZE + length, LINK_HEADER_SIZE + length), 0);
    }
    std::string Text() const { return reinterpret_cast<const char*>(m->data()); }
};

const std::string kDir = ZQ7_LINK_DLLS;

TEST_F(DriverDll, TheLibraryTakesEveryMessageWithItsParametersFirst) {
    EXPECT_EQ(Mode(kDir + "/libzq7link.so fast  trace"), 16);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(Memory(LINK_CMD_READ, 0xFF00, 256), LINK_HEADER_SIZE + 256);
    EXPECT_EQ(Text(), "fast  trace");
    EXPECT_EQ(m->data()[255], 1);

    // A second mode message keeps the library; its first word is taken away again.
    EXPECT_EQ(Mode("other.so slow"), 16);
    Memory(LINK_CMD_READ, 0xFF00, 256);
    EXPECT_EQ(Text(), "slow");
    EXPECT_EQ(m->data()[255], 2);

    std::memcpy(m->data(), "\x11\x22\x33", 3);
    EXPECT_EQ(Memory(LINK_CMD_WRITE, 0x400, 3), 16);
    std::memset(m->data(), 0, 3);
    EXPECT_EQ(Memory(LINK_CMD_READ, 0x401, 2), LINK_HEADER_SIZE + 2);
    EXPECT_EQ(m->data()[0], 0x22);
    EXPECT_EQ(m->data()[1], 0x33);
}

TEST_F(DriverDll, MissingLibraryOrEntryAnswersItsText) {
    EXPECT_EQ(Mode(kDir + "/no-such-driver.so x"), 200);
    EXPECT_EQ(LINK_Status(m), 153);
    EXPECT_EQ(Text(), "QUARNEX_Link driver " + kDir + "/no-such-driver.so not found");
    EXPECT_EQ(Mode(kDir + "/libzq7link_noentry.so"), 200);
    EXPECT_EQ(LINK_Status(m), 153);
    EXPECT_EQ(Text(), "QUARNEX_Link API not found");
    // Nothing loaded: a message has no far end.
    Memory(LINK_CMD_READ, 0, 4);
    EXPECT_EQ(LINK_Status(m), EMU_ERR_TIME);
}

}  // namespace
