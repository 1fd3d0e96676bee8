// The EPROM simulator's access layer on the modelled modules: detection, the module test,
// addresses and their classes, and memory messages spread over interleaved lanes.
#include <cstring>

#include "core/args.h"
#include "core/exprvalue.h"
#include "esi_fixture.h"
#include "link/message.h"
#include "link/simmodules/esi/esi_wire.h"

namespace {

using EsiAccessTest = EsiFixture;

// Two modules give four entries, a pair for each slot. The select address has one zero bit that
// moves down with the slot: bit 15 in 0x7FFF for the first, bit 14 in 0xBFFF for the second.
TEST_F(EsiAccessTest, DetectionGivesTwoLanesPerModuleWithTheSlotsSelectAddress) {
    Start("254,170");
    const std::vector<std::uint32_t>& lanes = ESI().modules.entries;
    ASSERT_EQ(lanes.size(), 4u);
    const std::uint32_t expected[] = {0x7FFF, 0x7FFF, 0xBFFF | MOD_KIND1, 0xBFFF | MOD_KIND1};
    // The mask drops the other flags of an entry, such as its size, which this test does not
    // check.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lanes[i] & (MOD_SELECT | MOD_KIND1 | MOD_KIND2), expected[i]) << i;
    EXPECT_EQ(ESI_IsPresent(), 2);
}

TEST_F(EsiAccessTest, TheModuleTestFindsEachLaneSize) {
    struct Case {
        const char* modules;
        const char* shown;
    };
    for (const Case& c : {Case{"254", "  256K"}, Case{"254:512K", " 1024K"}, Case{"172:1M", " 2048K"},
                          Case{"172:8M", " 8192K"}}) {
        // Each round has to detect its modules from scratch, also after what the fixture's SetUp
        // left.
        HOST_ResetAll();
        Start(c.modules);
        ASSERT_EQ(ESI_LaneCount(), 2) << c.modules;
        for (int lane = 0; lane < 2; ++lane)
            EXPECT_STREQ(ESI_ModuleSizeText(ESI().modules.entries[lane]), c.shown) << c.modules << " lane " << lane;
    }
}

TEST_F(EsiAccessTest, ACorruptedPatternFailsTheTest) {
    Start("254,254", [] { LINK_EsiModelSlot(1).lane[0].corrupt = 0x04; });
    EXPECT_EQ(Shown(), WIN_MessageKeyText("#esi_selffail"));
    // The first module passed and keeps its size; the failing lane found no size.
    EXPECT_FALSE(ESI().modules.entries[2] & MOD_1MB);
}

// Reads one address argument of a simulator command from the text.
struct ReadResult {
    // Stays empty when the argument was read without an error.
    std::string key;
    std::uint32_t type = 0, access = 0;
    std::uint64_t offset = 0;
};
// Runs the argument reader as a command would, but catches the error it raises and returns its
// key, so that a test can compare it. For a range only the start address is returned, and for an
// empty argument access and offset stay 0.
ReadResult Read(const char* text) {
    ReadResult r;
    CBF_SetExecuteMode(1);
    CBF_SetCursor(text);
    const int ok = CBF_RunCatching([&] { r.type = ESI_ReadAddressArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY); });
    if (!ok) r.key = CBF_LastRaisedKey();
    else if (r.type == PAR_BIT_ADDRESS) r.access = PAR_Result().value.adr.access, r.offset = PAR_Result().value.adr.address;
    else if (r.type == PAR_BIT_ADDRRANGE)
        r.access = PAR_Result().value.adrr.elemente[0].access, r.offset = PAR_Result().value.adrr.elemente[0].address;
    return r;
}

// Lanes are numbered from 1 with L before H in each module: E1L is 1, E1H is 2, and E2H is 4,
// which is added to the class base 0x200000. Digits after a prefix are read as hexadecimal even
// without 0x.
TEST_F(EsiAccessTest, AddressArgumentsTakeTheClassPrefixes) {
    Start("254");
    ReadResult r = Read("E2H:1000");
    EXPECT_EQ(r.key, "");
    EXPECT_EQ(r.access, 0x200004u);
    EXPECT_EQ(r.offset, 0x1000u);
    EXPECT_EQ(ESI_FormatAddress({0x1000, r.access}), "E2H:00001000");
    // The prefix is accepted in lower case as well.
    r = Read("e1l:0--0xFF");
    EXPECT_EQ(r.type, PAR_BIT_ADDRRANGE);
    EXPECT_EQ(r.access, 0x200001u);
    r = Read("0x20");
    // Without a prefix the address belongs to the plain class, which is printed as a C padded to
    // the width of a lane prefix.
    EXPECT_EQ(r.access, ESI_PLAIN_CLASS);
    EXPECT_EQ(ESI_FormatAddress({0x20, r.access}), "  C:00000020");
    // In turn: module number 0, a class the simulator does not have, a letter other than L or H,
    // and a module number of two digits.
    for (const char* bad : {"E0L:0", "ROM:0", "E1X:0", "E10L:0"}) EXPECT_EQ(Read(bad).key, "##esi_wrongaccess") << bad;
}

// Three modules; the model logs each lane message.
class EsiSplitTest : public EsiFixture {
protected:
    void SetUp() override {
        EsiFixture::SetUp();
        Start("254,254,254");
    }
    // Writes the bytes at the address over `count` lanes from `lane`.
    static void Write(std::uint32_t lane, std::uint32_t count, std::uint32_t address, const char* bytes) {
        LinkMessage* m = LINK_GetModuleMessage();
        // The message buffer is used again and again, so header fields left from the last message
        // are cleared first.
        std::memset(m->bytes, 0, LINK_HEADER_SIZE);
        m->bytes[LM_COMMAND] = MODMSG_WRITE;
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(bytes));
        LINK_Put32(m, LM_ADDRESS, address);
        // The start lane sits in the low bits and the number of lanes above the shift; a count of
        // 0 addresses a single lane.
        LINK_Put32(m, LM_ACCESS, ESI_LANE_CLASS + lane + (count << ESI_LANE_COUNT_SHIFT));
        LINK_Put32(m, LM_LENGTH, n);
        std::memcpy(m->data(), bytes, n);
        ESI_SendMemoryToModules(m);
        EXPECT_EQ(m->bytes[LM_STATUS], 1);
        EXPECT_EQ(LINK_Get32(m, LM_ADDRESS), address);   // given back as it came
        EXPECT_EQ(LINK_Get32(m, LM_LENGTH), n);
    }
    static std::uint8_t LaneByte(int lane, std::uint32_t offset) {
        // Lanes count from 1 and two share a slot: lane 5 is slot 2, lane index 0, and lane 4 is
        // slot 1, lane index 1.
        const EsiModelLane& l = LINK_EsiModelSlot((lane - 1) / 2).lane[(lane - 1) & 1];
        return l.memory.at(offset % l.size);
    }
};

// Four bytes from address 5 over lanes 3, 4 and 5. Lane 3 holds addresses divisible by 3, so its
// first byte is number 1, at address 6 and lane offset 6 / 3 = 2. The logged length counts the
// bytes from that first one to the end of the data, 4 - 1 = 3, and not the bytes the lane really
// takes.
TEST_F(EsiSplitTest, ThreeLanesTakeEveryThirdByteFromTheirStartIndex) {
    struct Expect {
        std::uint32_t first, offset, length;
    };
    for (bool reversed : {false, true}) {
        ESI().modules.laneReversed = reversed;
        // Leaves only this round's messages in the log, one for each lane.
        LINK_EsiModelClearLog();
        // The second round writes other letters, so bytes left from the first cannot satisfy its
        // checks.
        Write(3, 3, 5, reversed ? "WXYZ" : "abcd");
        const std::vector<EsiModelMessage>& log = LINK_EsiModelLog();
        ASSERT_EQ(log.size(), 3u);
        const Expect normal[] = {{1, 2, 3}, {2, 2, 2}, {0, 1, 4}}, swapped[] = {{0, 1, 4}, {2, 2, 2}, {1, 2, 3}};
        for (int i = 0; i < 3; ++i) {
            const Expect& e = (reversed ? swapped : normal)[i];
            EXPECT_EQ(log[i].command, MODMSG_WRITE);
            EXPECT_EQ(log[i].stride, 3u);
            EXPECT_EQ(log[i].first, e.first) << i;
            // Reduces the module address to the position within the lane's 128 KB.
            EXPECT_EQ(ESI_LaneOffset(log[i].moduleAddress) % 0x20000, e.offset) << i;
            EXPECT_EQ(log[i].length, e.length) << i;
        }
        // Byte t lies in lane (t + 5) mod 3 (mirrored when reversed) at offset (5 + t) / 3.
        if (!reversed) {
            EXPECT_EQ(LaneByte(5, 1), 'a');
            EXPECT_EQ(LaneByte(3, 2), 'b');
            EXPECT_EQ(LaneByte(4, 2), 'c');
            EXPECT_EQ(LaneByte(5, 2), 'd');
        } else {
            EXPECT_EQ(LaneByte(3, 1), 'W');
            EXPECT_EQ(LaneByte(5, 2), 'X');
            EXPECT_EQ(LaneByte(4, 2), 'Y');
            EXPECT_EQ(LaneByte(3, 2), 'Z');
        }
    }
}

TEST_F(EsiSplitTest, ASingleLaneReadsWhatWasWritten) {
    Write(2, 0, 0x123, "lane");
    LinkMessage* m = LINK_GetModuleMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = MODMSG_READ;
    // With a single lane the address is the lane's own offset and is not divided.
    LINK_Put32(m, LM_ADDRESS, 0x123);
    LINK_Put32(m, LM_ACCESS, ESI_LANE_CLASS + 2);
    LINK_Put32(m, LM_LENGTH, 4);
    ESI_SendMemoryToModules(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->data()), 4), "lane");
    EXPECT_EQ(LaneByte(2, 0x123), 'l');   // an H lane's own memory
    // The neighbouring lane of the same module must stay untouched.
    EXPECT_EQ(LaneByte(1, 0x123), 0);
}

TEST_F(EsiAccessTest, TranslationThroughARomRegionStopsAt64KBoundaries) {
    Start("254");
    ASSERT_EQ(Run("MAP.ROM 0x0--0x1FFFF"), "");
    AddressValue out{};
    std::uint32_t length = 0;
    EXPECT_EQ(ESI_TranslateAddress({0xFFF0, ESI_PLAIN_CLASS}, &out, &length), ESI_TRANSLATED);
    EXPECT_EQ(out.access, ESI_LANE_CLASS + 1);
    EXPECT_EQ(out.offset, 0xFFF0u);
    // 0xFFF0 + 0x10 reaches 0x10000, so the piece ends there although the ROM region goes on to
    // 0x1FFFF. A caller has to translate again for the rest.
    EXPECT_EQ(length, 0x10u);
    // Outside the ROM no lane; a lane class bounded by the lane's memory; past it class 0.
    EXPECT_EQ(ESI_TranslateAddress({0x20000, ESI_PLAIN_CLASS}, &out, &length), 0u);
    // An address that already names a lane returns 0, but its length is still limited: from
    // 0x1F000 to the lane's end at 0x20000 are 0x1000 bytes.
    EXPECT_EQ(ESI_TranslateAddress({0x1F000, ESI_LANE_CLASS + 2}, &out, &length), 0u);
    EXPECT_EQ(length, 0x1000u);
    // The first offset behind the lane's memory.
    ESI_TranslateAddress({0x20000, ESI_LANE_CLASS + 2}, &out, &length);
    EXPECT_EQ(out.access, 0u);
    // One module has lanes 1 and 2 only, so lane 3 does not exist.
    ESI_TranslateAddress({0, ESI_LANE_CLASS + 3}, &out, &length);
    EXPECT_EQ(out.access, 0u);
}

}  // namespace
