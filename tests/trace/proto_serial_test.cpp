// The asynchronous serial and I2C decoders on loaded files, against the encoders' input and
// sigrok-cli's decoders.
#include <gtest/gtest.h>

#include "proto_encoders.h"
#include "proto_fixture.h"

using namespace proto;

namespace {

// Encoders draw serial and I2C traffic into a waveform, the waveform is loaded as the Analyzer's
// file, and the decoder's text lines are compared with what was sent. Two tests also write the
// waveform as VCD and hold it against sigrok-cli; they do so last, so the decoder's own checks
// still count where that program is absent. The line numbers here are repeated in the command
// texts, as P.8 for the serial line and P.2 P.3 for I2C, and must change together with them.
constexpr int kRx = 8;
// 12800000000 / 100000 = 128000 time units, which is 10 microseconds a bit.
constexpr std::int64_t kBit100k = kUnitsPerSecond / 100000;

// The characters of the CHAR items, in order.
std::string Characters(const Decoded& d) {
    std::string out;
    // Only character items start with "Hex: "; the two digits after it are the value, so "Hex: 48
    // -- 'H'" gives 0x48. Line breaks and collected strings are passed over.
    for (const std::string& line : d.Lines())
        if (line.rfind("Hex: ", 0) == 0) out += static_cast<char>(std::stoi(line.substr(5, 2), nullptr, 16));
    return out;
}

TEST_F(ProtoTest, AsyncCharactersAgreeWithTheEncoderAndSigrok) {
    Wave w(std::uint64_t{1} << kRx);
    Uart u{w, kRx, kBit100k};
    u.Idle(20);
    const std::string text = "Hello, world!\n";
    u.Text(text);
    u.Idle(20);
    Load(w);
    const Decoded d = Decode("ASYNC P.8 100000. + NONE 8 1STOP");
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(Characters(d), text);
    EXPECT_EQ(d.Lines()[0], "Hex: 48 -- 'H' -- Data #0x0");
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli absent";
    // At 1000 ns a VCD step is 12800 units, so a bit of 128000 units spans exactly 10 steps and
    // loses nothing to rounding.
    w.WriteVcd(Path("u.vcd"), {{"rx", kRx}}, 1000);
    std::string oracle;
    for (const std::string& hex : Sigrok(Path("u.vcd"), "uart:rx=rx:baudrate=100000", "uart=rx-data"))
        oracle += static_cast<char>(std::stoi(hex, nullptr, 16));
    EXPECT_EQ(oracle, text);
}

TEST_F(ProtoTest, AsyncFramesParityAndErrors) {
    Wave w(std::uint64_t{1} << kRx);
    // The frame must match the "EVEN 7" given to the decoder below: seven data bits and a parity
    // bit that makes the number of ones even.
    Uart u{w, kRx, kBit100k, 7, 2};
    u.Idle(20);
    u.Send(0x31);                 // three ones, parity bit 1: error-free
    // 0x33 has four ones, so its even parity bit would be 0 and the encoder sends 1.
    u.Send(0x33, false, true);    // a wrong parity bit
    u.Send(0x35, true);           // a stop bit 0
    u.Idle(20);
    Load(w);
    const std::vector<std::string> lines = Decode("ASYNC P.8 100000. + EVEN 7").Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Hex: 31 -- '1' -- Data #0x0");
    EXPECT_EQ(lines[1], "Hex: 33 -- '3' -- Data #0x1\x05\x05\x05Parity Error");
    // A faulty frame still yields its character and takes the next number; the error text is added
    // to the same line.
    EXPECT_EQ(lines[2].substr(0, 28), "Hex: 35 -- '5' -- Data #0x2\x05");
    EXPECT_NE(lines[2].find("Stop Bit Error"), std::string::npos);
}

TEST_F(ProtoTest, AsyncStringsOfFortyAndLineBreaks) {
    Wave w(0);
    Uart u{w, kRx, kBit100k};
    w.Put(kRx, 0);
    // 14 bit times are longer than a whole frame of 10 (start, eight data, stop), so the low level
    // can't be read as a character.
    w.Advance(kBit100k * 14);   // held low before any idle stretch: a line break
    u.Idle(20);
    // 45 characters are five more than a string item holds, which gives a line of 40 and one of 5.
    const std::string text(45, 'x');
    u.Text(text + "\nab");
    // The stop bit of 0 takes this character out of the strings: it gets a "Hex: " line of its own
    // and separates "\nab" from "de".
    u.Send('c', true);
    u.Text("de");
    u.Idle(20);
    Load(w);
    const std::vector<std::string> lines = Decode("ASYNC P.8 100000. + NONE 8 1STOP STRING").Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "\x05\x05\x05 Line Break ");
    EXPECT_EQ(lines[1], std::string(40, 'x'));
    EXPECT_EQ(lines[2], "xxxxx");
    // The newline ends the string before it and opens the next one, so it stands at the front of
    // "ab".
    EXPECT_EQ(lines[3], "\nab");
    EXPECT_EQ(lines[4].substr(0, 15), "Hex: 63 -- 'c' ");
    EXPECT_EQ(lines[5], "de");
}

TEST_F(ProtoTest, DecoderArgumentsAreChecked) {
    Wave w(std::uint64_t{1} << kRx);
    // One record is enough: the cases in the table end in set-up, and only the last call goes on
    // to decode.
    w.Mark();
    Load(w);
    const struct {
        const char* arguments;
        const char* key;
    } cases[] = {
        {"ASYNC P.8 0.", "##cbf_valtoosmall"},
        {"ASYNC P.8 200000000.", "##cbf_valtoolarge"},
        {"ASYNC", "##cbf_serror"},
        {"ASYNC P.999", "##cbf_serror"},
        {"CAN P.0 0.", "##cbf_valtoosmall"},
        {"I2C P.0", "##cbf_serror"},
        {"", "##cbf_morearg"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.arguments).error, c.key) << c.arguments;
    // Defaults: 9600 bits a second, eight bits, one stop bit.
    EXPECT_EQ(Decode("ASYNC P.8").error, "");
}

constexpr int kSda = 2, kScl = 3;

TEST_F(ProtoTest, I2cTransfersAgreeWithSigrok) {
    Wave w(std::uint64_t{1} << kSda | std::uint64_t{1} << kScl);
    w.Mark();
    I2c bus{w, kSda, kScl, kUnitsPerSecond / 200000};
    bus.Start();
    // The address is in the upper seven bits and the direction in the lowest: 0xA0 is 0x50 for
    // writing, 0xA1 below is 0x50 for reading.
    bus.Byte(0xA0, 0);
    bus.Byte(0x12, 0);
    bus.Start();                 // repeated start after a byte nobody acknowledged
    bus.Byte(0xA1, 0);
    bus.Byte(0x5A, 1);
    bus.Stop();                  // a missed acknowledge before a stop is the normal end of a read
    Load(w);
    // The data numbers run on across the repeated start, and address bytes are counted like the
    // others, hence #0 to #3.
    const std::vector<std::string> lines = Decode("I2C P.2 P.3").Lines();
    const std::vector<std::string> expected = {
        " \x05\x05\x05 Start Condition ", "a0 Data #0 \x05 ack ", "12 Data #1 \x05 ack ",
        " \x05\x05\x05 Start Condition ", "a1 Data #2 \x05 ack ", "5a Data #3", " \x05\x05\x05 Stop Condition "};
    EXPECT_EQ(lines, expected);
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli absent";
    w.WriteVcd(Path("i.vcd"), {{"scl", kScl}, {"sda", kSda}}, 100);
    const std::vector<std::string> oracle = Sigrok(Path("i.vcd"), "i2c:scl=scl:sda=sda",
                                                   "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write");
    const std::vector<std::string> want = {"Start", "Address write: 50", "Write", "ACK", "Data write: 12", "ACK",
                                           "Start repeat", "Address read: 50", "Read", "ACK", "Data read: 5A", "NACK", "Stop"};
    // The bare direction lines are taken out of both lists, so the comparison does not depend on
    // whether sigrok-cli prints them.
    std::vector<std::string> got;
    for (const std::string& s : oracle)
        if (s != "Write" && s != "Read") got.push_back(s);
    std::vector<std::string> wanted;
    for (const std::string& s : want)
        if (s != "Write" && s != "Read") wanted.push_back(s);
    EXPECT_EQ(got, wanted);
}

TEST_F(ProtoTest, I2cMissedAckOnlyBeforeARepeatedStartAndAStopDropsAByte) {
    Wave w(std::uint64_t{1} << kSda | std::uint64_t{1} << kScl);
    w.Mark();
    I2c bus{w, kSda, kScl, kUnitsPerSecond / 200000};
    bus.Start();
    // The same missing acknowledge as before a stop, but here a start follows, and that makes it
    // an error.
    bus.Byte(0x42, 1);
    bus.Start();
    // Three of the eight bits are sent, so the stop finds an incomplete byte and no data line
    // appears for it.
    bus.Bit(1);
    bus.Bit(0);
    bus.Bit(1);
    bus.Stop();   // in the middle of a byte
    Load(w);
    const std::vector<std::string> lines = Decode("I2C P.2 P.3").Lines();
    const std::vector<std::string> expected = {" \x05\x05\x05 Start Condition ",
                                               "42 Data #0 \x05\x05\x05 Error: Missed Ack ",
                                               " \x05\x05\x05 Start Condition ", " \x05\x05\x05 Stop Condition "};
    EXPECT_EQ(lines, expected);
}

}  // namespace
