// The CAN, JTAG and USB decoders on loaded files, against the encoders' input and sigrok-cli.
#include <gtest/gtest.h>

#include <algorithm>

#include "proto_encoders.h"
#include "proto_fixture.h"

using namespace proto;

namespace {

// The decode commands name this channel as P.0 and the VCD export labels it "can", so a change
// here has to be made in both.
constexpr int kCan = 0;
// One bit's length at 500000 bit/s. It has to agree with the rate given to the decoder and with
// sigrok's nominal_bitrate.
constexpr std::int64_t kCanBit = kUnitsPerSecond / 500000;

// Matches a substring, so leading blanks in the text count but the rest of the line is left open.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
// Counts lines rather than occurrences: a line that holds the text twice still adds one.
int CountOf(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Three frames with 4, 2 and 0 data bytes: a standard one, an extended one and a remote one. The
// tests' expected lines and counts depend on this order and content.
Wave CanFrames() {
    Wave w(1);
    Can bus{w, kCan, kCanBit};
    bus.Idle(20);
    Can::Frame standard;
    standard.id = 0x123;
    standard.data = {0x11, 0x00, 0x00, 0xFF};   // long runs: stuff bits
    bus.Send(standard);
    bus.Idle(5);
    Can::Frame extended;
    // Goes out in two parts: the upper 11 bits are 0x1234567 >> 18 = 0x048, the lower 18 bits
    // 0x34567. Those are the two Ident. lines expected of the decoder.
    extended.id = 0x1234567;
    extended.extended = true;
    extended.data = {0xCA, 0xFE};
    bus.Send(extended);
    bus.Idle(5);
    Can::Frame remote;
    remote.id = 0x7F0;
    remote.remote = true;
    // A remote frame carries a length but no bytes, so this 4 adds nothing to the number of data
    // lines.
    remote.dlc = 4;
    bus.Send(remote);
    bus.Idle(20);
    return w;
}

TEST_F(ProtoTest, CanFramesAgreeWithTheEncoderAndSigrok) {
    const Wave w = CanFrames();
    Load(w);
    const std::vector<std::string> lines = Decode("CAN P.0 500000.").Lines();
    const std::vector<std::string> expected = {
        "\x05\x05\x05 0 \x05\x05\x05 Start of Frame ", "  123 Ident. 11 bit", "    0 RTR -> Data Frame",
        "   11 Data #0", "   00 Data #1", "   00 Data #2", "   ff Data #3",
        "\x05\x05\x05 0 \x05\x05\x05 Start of Frame ", "  048 Ident. 11 bit", "34567 Ident. 18 bit",
        "    0 RTR -> Data Frame", "   ca Data #0", "   fe Data #1",
        "\x05\x05\x05 0 \x05\x05\x05 Start of Frame ", "  7f0 Ident. 11 bit", "    1 RTR -> Remote Frame"};
    // Compares the whole list, so an extra line, such as an error between two frames, fails here
    // too.
    EXPECT_EQ(lines, expected);
    // ALL adds the control fields, the same frames otherwise.
    const std::vector<std::string> all = Decode("CAN P.0 500000. ALL").Lines();
    // 4 bytes of the standard frame, 2 of the extended one, none of the remote one.
    EXPECT_EQ(CountOf(all, "Data #"), 6);
    EXPECT_EQ(CountOf(all, " acknowledged Frame"), 3);
    EXPECT_TRUE(Has(all, "    1 IDE -> Extended CAN"));
    EXPECT_TRUE(Has(all, "    4 DLC -> 4 data bytes"));
    EXPECT_EQ(CountOf(all, "End of Frame"), 3);
    EXPECT_FALSE(Has(all, "Error"));
    // GTEST_SKIP leaves the test at this point. The checks against the encoder's input have run by
    // then; only the comparison with sigrok is dropped.
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli absent";
    w.WriteVcd(Path("c.vcd"), {{"can", kCan}}, 100);
    const std::vector<std::string> oracle = Sigrok(Path("c.vcd"), "can:can_rx=can:nominal_bitrate=500000", "can=id:ext-id:data:crc-sequence");
    std::vector<std::string> want;
    for (const std::string& s : oracle) want.push_back(s);
    // Only the start of the CRC text is given, which leaves its value open.
    const std::vector<std::string> sigrokWant = {"Identifier: 291 (0x123)", "Data byte 0: 0x11", "Data byte 1: 0x00", "Data byte 2: 0x00",
                                                 "Data byte 3: 0xff", "CRC-15 sequence: 0x"};
    for (const std::string& s : sigrokWant) EXPECT_TRUE(Has(oracle, s)) << s;
    EXPECT_TRUE(Has(oracle, "Extended Identifier: 214375 (0x34567)")) << ::testing::PrintToString(oracle);
    EXPECT_FALSE(Has(oracle, "CRC-15 sequence: 0x" "0000 (incorrect")) << ::testing::PrintToString(oracle);
}

TEST_F(ProtoTest, CanErrorsAndEdgeCases) {
    Wave w(1);
    Can bus{w, kCan, kCanBit};
    w.Put(kCan, 0);
    // Nine dominant bits in a row cannot belong to a stuffed frame, where at most five equal bits
    // follow each other. The decoder has to report them and still find the frame after the idle
    // stretch.
    w.Advance(kCanBit * 9);   // dominant before any frame
    bus.Idle(20);
    Can::Frame unacked;
    unacked.id = 0x55;
    unacked.acked = false;
    // Classic CAN reads length codes above 8 as 8 bytes. The decoder shows the raw code, c, beside
    // the 8 bytes it stands for.
    unacked.dlc = 12;   // 8 bytes follow
    unacked.data = {1, 2, 3, 4, 5, 6, 7, 8};
    bus.Send(unacked);
    bus.Idle(20);
    Load(w);
    const std::vector<std::string> def = Decode("CAN P.0 500000.").Lines();
    // The error comes first because the dominant stretch lies ahead of the frame.
    EXPECT_EQ(def.front(), "Error: Start of Frame Error");
    EXPECT_EQ(CountOf(def, "Data #"), 8);
    EXPECT_TRUE(Has(def, "Error: No Acknowledge"));
    const std::vector<std::string> all = Decode("CAN P.0 500000. ALL").Lines();
    EXPECT_TRUE(Has(all, "    3 not acknowledged Frame"));
    EXPECT_TRUE(Has(all, "    c DLC -> 8 data bytes"));
    EXPECT_GT(all.size(), def.size());
    // A wrong bit rate reads no frame at all from the same bits.
    EXPECT_FALSE(Has(Decode("CAN P.0 125000.").Lines(), "Ident. 11 bit  55"));
    EXPECT_EQ(Decode("CAN P.0 100000001.").error, "##cbf_valtoolarge");
}

// First of four neighbouring channels: TCK, TMS, TDI and TDO are P.4 to P.7 in the commands and
// kTck to kTck + 3 in the VCD export.
constexpr int kTck = 4;

TEST_F(ProtoTest, JtagEdgesAndScansAgreeWithTheEncoderAndSigrok) {
    Wave w(0);
    Jtag port{w, kTck, kUnitsPerSecond / 2000000};
    w.Mark();
    port.Reset();
    // Bits are listed in shift order, the least significant first: 1, 0, 1, 1, 0 is 1 + 4 + 8 =
    // 0x0d.
    port.Scan(true, {1, 0, 1, 1, 0});                                   // IR 0x0d
    // The second list is TDO. Its four bits give 2 + 8 = 0x0a, and the eight it leaves out read as
    // 0, hence 0x00a over 12 bits.
    port.Scan(false, {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 1});
    for (int i = 0; i < 3; ++i) port.Clock(0, 0);
    Load(w);
    const Decoded d = Decode("JTAG P.4 P.5 P.6 P.7");
    // Level 2 holds the completed scans, level 1 a line for each clock edge with its pins and
    // state.
    const std::vector<std::string> scans = d.Lines(2);
    const std::vector<std::string> expected = {"IR_IN (005)=0x0d", "IR_OUT(005)=0x00", "DR_IN (012)=0x50f",
                                               "DR_OUT(012)=0x00a"};
    EXPECT_EQ(scans, expected);
    const std::vector<std::string> edges = d.Lines(1);
    EXPECT_TRUE(Has(edges, "  TMS=1 TDI=0 TDO=0      Test-Logic-Reset"));
    EXPECT_TRUE(Has(edges, "  TMS=0 TDI=1 TDO=0      Shift-IR"));
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli absent";
    w.WriteVcd(Path("j.vcd"), {{"tck", kTck}, {"tms", kTck + 1}, {"tdi", kTck + 2}, {"tdo", kTck + 3}}, 10);
    const std::vector<std::string> oracle = Sigrok(Path("j.vcd"), "jtag:tck=tck:tms=tms:tdi=tdi:tdo=tdo", "jtag=bitstring-tdi:bitstring-tdo");
    // sigrok writes the bits most significant (last shifted) first.
    const std::vector<std::string> want = {"IR TDI: 01101 (0xd), 5 bits", "IR TDO: 00000 (0x0), 5 bits",
                                           "DR TDI: 010100001111 (0x50f), 12 bits", "DR TDO: 000000001010 (0xa), 12 bits"};
    EXPECT_EQ(oracle, want);
}

TEST_F(ProtoTest, JtagResetLongScansAndStartStates) {
    {
        Wave w(0);
        Jtag port{w, kTck, kUnitsPerSecond / 2000000};
        w.Mark();
        port.Reset();
        std::vector<int> bits(200, 1);
        bits[0] = 0;
        port.Scan(false, bits);
        Load(w);
        const std::vector<std::string> scans = Decode("JTAG P.4 P.5 P.6 P.7").Lines(2);
        ASSERT_EQ(scans.size(), 2u);
        // Of the 200 bits shifted, the first 192 are kept. The single 0 went in first, so it is
        // bit 0 and makes the lowest digit e, below 47 digits of f.
        EXPECT_EQ(scans[0], "DR_IN (192)=0x" + std::string(47, 'f') + "e");
        // The export line of the scan: DR, 192 bits, 24 bytes first shifted first.
        Decoded d = Decode("JTAG P.4 P.5 P.6 P.7", PROTO_MODE_EXPORT);
        const std::string file = Path("scans.txt");
        PROTO_Export(d.c.get(), 1, 1, file);
        const std::string text = ReadText(file);
        EXPECT_EQ(text.rfind("\t { 0, 192, { 0xfe, 0xff, ", 0), 0u) << text;
        EXPECT_NE(text.find("0x00 }, {0x00, "), std::string::npos);
    }
    {
        // TRST low on every edge: reset throughout, no scan.
        Wave w(0);
        Jtag port{w, kTck, kUnitsPerSecond / 2000000};
        w.Mark();
        port.Reset();
        port.Scan(true, {1, 0, 1, 1, 0});
        Load(w);
        // P.9 is the TRST input. The wave starts with its channels low and nothing drives this
        // one, so the scan that decodes in the test above yields nothing here.
        const Decoded d = Decode("JTAG P.4 P.5 P.6 P.7 P.9");
        EXPECT_TRUE(d.Lines(2).empty());
        // 22 is the length of the expected ending, " TRST Test-Logic-Reset".
        for (const std::string& l : d.Lines(1)) EXPECT_EQ(l.substr(l.size() - 22), " TRST Test-Logic-Reset") << l;
    }
    {
        // Shift edges without a Shift-IR stretch: detection falls back to Run-Test/Idle; an
        // explicit start state is taken as given.
        Wave w(0);
        Jtag port{w, kTck, kUnitsPerSecond / 2000000};
        w.Mark();
        // TMS stays 0, which holds Run-Test/Idle, Shift-DR and Pause-DR alike. The edges therefore
        // cannot tell these states apart, and the first line shows which start state was used.
        for (int i = 0; i < 6; ++i) port.Clock(0, 1);
        Load(w);
        const std::vector<std::string> idle = Decode("JTAG P.4 P.5 P.6 P.7").Lines(1);
        EXPECT_EQ(idle.front(), "  TMS=0 TDI=1 TDO=0      Run-Test/Idle");
        const std::vector<std::string> shift = Decode("JTAG P.4 P.5 P.6 P.7 , Shift-DR").Lines(1);
        EXPECT_EQ(shift.front(), "  TMS=0 TDI=1 TDO=0      Shift-DR");
        // The start state is also accepted directly after TDO, without the comma that stands for
        // the left-out TRST channel.
        EXPECT_EQ(Decode("JTAG P.4 P.5 P.6 P.7 Pause-DR").Lines(1).front(), "  TMS=0 TDI=1 TDO=0      Pause-DR");
    }
}

constexpr int kDp = 10, kDm = 11;

TEST_F(ProtoTest, UsbPacketsAgreeWithTheEncoderAndSigrok) {
    // D+ starts high and D- low, the idle state of a full-speed bus.
    Wave w(std::uint64_t{1} << kDp);
    w.Mark();
    Usb bus{w, kDp, kDm};
    bus.Idle(20);
    bus.Token(0x2D, 5, 0);                                    // SETUP
    bus.Idle(10);
    // Three 0xFF bytes are 24 ones in a row, and USB inserts a 0 after every six. The bytes come
    // out right only if the decoder removes those zeros.
    bus.Data(0xC3, {0x80, 0x06, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x00});   // stuffed ones
    bus.Idle(10);
    bus.Packet({0xD2});                                       // ACK
    bus.Idle(10);
    Load(w);
    const Decoded d = Decode("USB P.10 P.11");
    const std::vector<std::string> lines = d.Lines();
    // The statistic classes: a packet's bytes are classed by its identifier.
    std::map<std::string, int> classes;
    for (std::int32_t i = 0; i < PROTO_StatItemCount(d.c.get()); ++i) {
        std::int64_t at = 0;
        ++classes[PROTO_GetItemValue(d.c.get(), i, &at)];
    }
    // Each class counts its packet's identifier too: the token has 3 bytes, the data packet 1 + 8
    // + 2 of CRC = 11, the handshake 1.
    const std::map<std::string, int> expectedClasses = {{"gap", 3}, {"sync", 3}, {"#setup", 3}, {"#data0", 11}, {"#ack", 1}, {"eop", 3}};
    EXPECT_EQ(classes, expectedClasses);
    std::vector<std::string> bytes;
    // Without gaps and ends of packet, 3 sync bytes and 3 + 11 + 1 packet bytes remain: 18 lines.
    // Payload byte n of the data packet is at index 6 + n.
    for (const std::string& l : lines)
        if (l.find("gap") == std::string::npos && l != "eop") bytes.push_back(l);
    ASSERT_GE(bytes.size(), 18u) << ::testing::PrintToString(lines);
    EXPECT_EQ(bytes[0], " -- 80 sync");
    EXPECT_EQ(bytes[1], " -- 2d #setup");
    EXPECT_EQ(bytes[5], " -- c3 #data0");
    EXPECT_EQ(bytes[6], " 00 80");
    EXPECT_EQ(bytes[10], " 04 ff");
    EXPECT_EQ(bytes[12], " 06 ff");
    EXPECT_EQ(bytes[bytes.size() - 1], " -- d2 #ack");
    EXPECT_EQ(CountOf(lines, "eop"), 3);
    EXPECT_FALSE(Has(lines, "error"));
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli absent";
    w.WriteVcd(Path("usb.vcd"), {{"dp", kDp}, {"dm", kDm}}, 1);
    const std::vector<std::string> oracle =
        Sigrok(Path("usb.vcd"), "usb_signalling:dp=dp:dm=dm:signalling=full-speed,usb_packet", "usb_packet=pid:data:crc16-ok:crc5-ok");
    EXPECT_TRUE(Has(oracle, "PID: SETUP")) << ::testing::PrintToString(oracle);
    EXPECT_TRUE(Has(oracle, "PID: DATA0"));
    EXPECT_TRUE(Has(oracle, "PID: ACK"));
    EXPECT_EQ(CountOf(oracle, "Databyte: FF"), 3) << ::testing::PrintToString(oracle);
}

TEST_F(ProtoTest, UsbResetEndOfPacketAndErrors) {
    Wave w(std::uint64_t{1} << kDp);
    w.Mark();
    Usb bus{w, kDp, kDm};
    bus.Idle(20);
    bus.Reset(60);
    // The end of packet lasts one bit time here instead of the usual two.
    bus.Packet({0xD2}, 0x80, 1);           // a short end of packet
    bus.Idle(10);
    bus.Packet({0x5A}, 0x40);              // a bad sync byte
    bus.Idle(10);
    // Bytes go out lowest bit first, so the sync byte 0x80 ends in a 1 and 0x3F adds six more.
    // With stuffing turned off that makes seven in a row.
    bus.Packet({0x3F}, 0x80, 2, true);     // seven ones
    bus.Idle(10);
    Load(w);
    const std::vector<std::string> lines = Decode("USB P.10 P.11").Lines();
    EXPECT_TRUE(Has(lines, "BUS RESET "));
    EXPECT_TRUE(Has(lines, "error:eop "));
    EXPECT_TRUE(Has(lines, " error:sync"));
    EXPECT_TRUE(Has(lines, "error:stuffing "));
    // The bad sync byte is reported, yet the packet behind it is still decoded.
    EXPECT_TRUE(Has(lines, " -- 5a #nak"));
}

}  // namespace
