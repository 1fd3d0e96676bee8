// The USR: access class served by the test program's routine on the simulator: a device array
// that only the routine reaches.
#include "data_fixture.h"
#include "data_prog.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "views/data/usraccess.h"

#ifdef ZQ7_DATAPROG
namespace {

using Bytes = std::vector<std::uint8_t>;

class UsrAccess : public DataViews {
protected:
    dataprog::Program program;
    void SetUp() override {
        DataViews::SetUp();
        DATA_ResetUsrAccessForTests();
        program = dataprog::Load("h8300s");
        ASSERT_FALSE(program.image.empty());
        Write(0x100, program.image);
    }
    std::uint32_t At(const char* symbol) { return program.symbols.at(symbol); }
    std::string Hex(std::uint32_t v) {
        char t[16];
        std::snprintf(t, sizeof t, "0x%X", v);
        return t;
    }
    std::uint32_t Long(const char* symbol) {
        const Bytes b = Read(At(symbol), 4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    // Serves the routine at `function` with the buffer at 0x21000.
    void Configure(const char* function, const std::string& more = "") {
        ASSERT_EQ(Run("Data.USRACCESS " + Hex(At(function)) + "++0xFF 0x21000--0x22FFF"), "");
        if (!more.empty()) {
            ASSERT_EQ(Run("Data.USRACCESS " + more), "");
        }
    }
    static int ReadUsr(std::uint32_t address, Bytes& out) {
        return EMU_ReadMemoryBlock(AddressValue{address, ACCESS_USR}, static_cast<std::uint32_t>(out.size()), 1, out.data());
    }
};

TEST_F(UsrAccess, ReadsAndWritesGoThroughTheRoutineChunkByChunk) {
    Bytes device(12000);
    for (std::size_t i = 0; i < device.size(); ++i) device[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    for (std::size_t at = 0; at < device.size(); at += 4000)
        Write(At("device") + static_cast<std::uint32_t>(at), Bytes(device.begin() + at, device.begin() + at + 4000));
    Configure("usr_serve", Hex(At("usr_serve")) + " 0x21000 4096.");
    Bytes got(10000);
    ASSERT_EQ(ReadUsr(0, got), 1);
    EXPECT_EQ(got, Bytes(device.begin(), device.begin() + 10000));
    EXPECT_EQ(DATA_UsrAccessRuns(), 3);
    EXPECT_EQ(Long("usr_runs"), 3u);
    EXPECT_EQ(Long("usr_last_length"), 1808u);
    // A read that lands exactly on the buffer's data and a write of an odd length.
    Bytes some(7);
    ASSERT_EQ(ReadUsr(11993, some), 1);
    EXPECT_EQ(some, Bytes(device.begin() + 11993, device.end()));
    const Bytes written{1, 2, 3, 4, 5};
    ASSERT_EQ(EMU_WriteMemoryBlock(AddressValue{0x100, ACCESS_USR}, 5, 1, written.data(), 0), 1);
    EXPECT_EQ(Read(At("device") + 0x100, 6), (Bytes{1, 2, 3, 4, 5, device[0x105]}));
}

TEST_F(UsrAccess, ErrorsOfTheRoutineAndAfterASystemUp) {
    Configure("usr_serve");
    Bytes past(16);
    LinkMessage* m = EMU_ReadMemory(AddressValue{11995, ACCESS_USR}, 16, 1, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bytes[LM_STATUS], 28);
    EXPECT_EQ(m->bytes[LM_DETAIL], 0x55);
    // A failed access disables the class until the command is given again.
    Bytes one(1);
    EXPECT_EQ(ReadUsr(0, one), 121);
    Configure("usr_serve");
    EXPECT_EQ(ReadUsr(0, one), 1);
    ASSERT_EQ(Run("SYStem.Up"), "");
    Write(0x100, program.image);   // the simulator's memory starts afresh
    EXPECT_EQ(ReadUsr(0, one), 121);
    EMU_SetError(121);
    EXPECT_STREQ(EMU_ErrorInfo(121).text, "emulator usr access disabled");
    Configure("usr_serve");
    EXPECT_EQ(ReadUsr(0, one), 1);
    // Without an address the routine serves nothing: the access takes the ordinary route.
    ASSERT_EQ(Run("Data.USRACCESS"), "");
    EXPECT_NE(ReadUsr(0, one), 121);
    EXPECT_EQ(Run("Data.USRACCESS , , 15."), "##cbf_valtoosmall");
    EXPECT_EQ(Run("Data.USRACCESS , , 16385."), "##cbf_valtoolarge");
}

TEST_F(UsrAccess, ARoutineThatNeverReturnsLeavesTheTargetRunning) {
    Configure("usr_hang");
    Bytes one(1);
    const std::uint64_t before = stepping.us;
    EXPECT_EQ(ReadUsr(0, one), 2);
    EXPECT_GE(stepping.us - before, 10000u * 1000u);
    EXPECT_STREQ(EMU_ErrorInfo(2).text, "emulator running");
    ASSERT_EQ(Run("Break"), "");
}

}  // namespace
#endif
