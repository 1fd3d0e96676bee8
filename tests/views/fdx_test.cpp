// FDX channels on the built-in simulator, the test writing the target program's side of the
// buffers: the OutChannel's decoder, the InChannel's writer, the host queue, the commands with
// their settings and limits, files, the remote services and the simulation map's records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "channel_fixture.h"
#include "fuzz_support.h"
#include "core/cmd.h"
#include "debug/access.h"
#include "debug/view_hooks.h"
#include "link/target.h"
#include "sim/memmap.h"
#include "views/fdx/fdx.h"
#include "views/fdx/fdx_internal.h"
#include "views/fdx/fdx_settings.h"
#include "win/form.h"
#include "win/window_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests spell these addresses out again in command strings such as D:0x5000, so a change here
// must be made there too. The distance of 0x1000 leaves room for the largest buffer opened at
// kOut, 0x400 bytes.
constexpr std::uint32_t kOut = 0x4000, kIn = 0x5000;

// Every test starts and ends with the FDX state reset. The reset comes after the base fixture is
// set up and before it is taken down, so channels and their windows never outlive what the fixture
// provides.
class Fdx : public ChannelViews {
protected:
    void SetUp() override {
        ChannelViews::SetUp();
        FDX_ResetForTests();
    }
    void TearDown() override {
        FDX_ResetForTests();
        ChannelViews::TearDown();
    }
    // The command takes an inclusive end offset, so a size of 0x100 becomes ++0xFF. The first 16
    // bytes of that size are the header, which leaves 0xF0 for data. The channel is looked up by
    // its start address, the key that the other FDX calls use as well.
    FdxChannel& Open(const std::string& kind, std::uint32_t at, std::uint32_t size) {
        char line[96];
        std::snprintf(line, sizeof line, "FDX.%s D:0x%X++0x%X", kind.c_str(), at, size - 1);
        EXPECT_EQ(Run(line), "");
        FdxChannel* c = FDX_FindChannel(at);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // The target's side of an OutChannel: framed messages from data position `at`, then a 0.
    Bytes Frame(const std::vector<Bytes>& messages) {
        Bytes b;
        for (const Bytes& m : messages) {
            // A length up to 250 is its own code byte. Longer ones take 0xFE and the length, low
            // byte first: 251 becomes FE FB 00.
            if (m.size() > 250) {
                b.push_back(0xFE);
                b.push_back(static_cast<std::uint8_t>(m.size()));
                b.push_back(static_cast<std::uint8_t>(m.size() >> 8));
            } else {
                b.push_back(static_cast<std::uint8_t>(m.size()));
            }
            b.insert(b.end(), m.begin(), m.end());
        }
        // Code 0 stands where the next message would begin. The decoder stops there without
        // passing it, and a later frame written over it continues the stream.
        b.push_back(0);
        return b;
    }
    // The read fetches from the target's buffer itself, so a test can write a frame and take it
    // without polling first. An empty string stands both for no message (0) and for a refused
    // channel (-1); tests that need the difference call FDX_RemoteRead directly.
    std::string Take(std::uint32_t at) {
        std::uint8_t buffer[4096];
        const int n = FDX_RemoteRead(at, buffer, 4096, 1);
        return n > 0 ? std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)) : std::string();
    }
    // The step of 7 has no common factor with 256, so the pattern repeats only after 256 bytes and
    // a shifted or swapped part shows up in a comparison. Messages of 256 bytes or more contain
    // every byte value, the framing codes among them, which must pass through as plain data.
    static Bytes Filled(std::size_t n, std::uint8_t seed) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
        return b;
    }
};

TEST_F(Fdx, OutChannelTakesShortAndEscapedMessagesAndReportsItsReadPosition) {
    Open("OutChannel", kOut, 0x400);
    const Bytes m250 = Filled(250, 1), m251 = Filled(251, 2);
    const Bytes frame = Frame({{'h', 'i'}, m250, m251});
    Write(kOut + 16, frame);
    EXPECT_EQ(Take(kOut), "hi");
    EXPECT_EQ(Take(kOut), std::string(m250.begin(), m250.end()));
    EXPECT_EQ(Take(kOut), std::string(m251.begin(), m251.end()));
    EXPECT_EQ(Take(kOut), "");
    // 250 bytes take a one-byte code, 251 the three-byte escape: the read position is past both.
    const int consumed = 3 + 251 + 254;
    // The host reports its read position at offset 4 of the header, high byte first. Here it is
    // 508, bytes 01 FC, and the closing 0 at position 508 is not counted.
    EXPECT_EQ(Read(kOut + 4, 2), (Bytes{static_cast<std::uint8_t>(consumed >> 8), static_cast<std::uint8_t>(consumed)}));
    const FdxChannel& c = *FDX_FindChannel(kOut);
    EXPECT_EQ(c.targetTotalMessages, 3u);
    EXPECT_EQ(c.targetTotalBytes, 503u);
    EXPECT_EQ(c.takenMessages, 3u);
}

TEST_F(Fdx, OutChannelWrapsToTheStartOfItsDataArea) {
    FdxChannel& c = Open("OutChannel", kOut, 0x100);
    Write(kOut + 16, Frame({{'a', 'b', 'c', 'd'}}));   // the code 0 at 5
    EXPECT_EQ(Take(kOut), "abcd");
    EXPECT_EQ(Take(kOut), "");
    // The target ran out of room at position 5 and continued at the start, in the space the host
    // read already.
    Write(kOut + 16, Frame({{'b', 'c'}}));
    // The buffer now reads 2 'b' 'c' 0 'd' FF. The host stands at 5, meets the 0xFF, goes back to
    // 0 and takes "bc", which leaves it at 3 on the new closing 0.
    Write(kOut + 16 + 5, {0xFF});
    EXPECT_EQ(Take(kOut), "bc");
    EXPECT_EQ(c.readPosition, 3);
    EXPECT_EQ(c.state, 1);
}

TEST_F(Fdx, GarbageInTheOutBufferDisablesTheChannelAndKeepsItsData) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Codes 251 and 252 lie between the largest short length, 250, and the escape. The bytes 01 10
    // are 0x1001, one more than the 4096 a message may have. The code 240 at position 3 would need
    // data up to position 243, but the data area ends at 239.
    const Case cases[] = {
        {"code 251", {251, 1, 2}},
        {"code 252", {252, 1, 2}},
        {"escaped length 4097", {0xFE, 0x01, 0x10}},
        {"two wraps without a message", {0xFF}},
        {"a message across the end", {240}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FDX_ResetForTests();
        // Clears what the round before left in the buffer, so that the bytes after the planted
        // code do not depend on the order of the cases.
        Write(kOut, Bytes(0x100, 0));
        FdxChannel& c = Open("OutChannel", kOut, 0x100);
        Write(kOut + 16, Frame({{'o', 'k'}}));
        EXPECT_EQ(Take(kOut), "ok");
        // The next code sits at 3; for the wrap the start holds a second one.
        if (k.bytes[0] == 0xFF) Write(kOut + 16, {0xFF});
        Write(kOut + 16 + 3, k.bytes);
        // Without this the key of the previous round would still satisfy the check below.
        WIN_ResetMessageLine();
        Take(kOut);
        EXPECT_EQ(c.state, 0);
        EXPECT_EQ(WIN_MessageHelpKey(), "#emu_fdxbuferr");
        EXPECT_EQ(c.targetTotalMessages, 1u);
        // The 2 bytes are "ok" from before the garbage: disabling the channel must not disturb the
        // counts of what was delivered.
        EXPECT_EQ(c.takenBytes, 2u);
    }
}

// An InChannel is filled from the top of its data area downwards. With positions 0 to 239, the
// 3-byte message has its code at 239, its data at 236 to 238 and the closing 0 at 235, which is
// also the next write position. The 0xFF at position 0, where reading starts, sends the target to
// the top.
TEST_F(Fdx, FirstInMessageWrapsToTheTopAndLeavesItsCodeThere) {
    FdxChannel& c = Open("InChannel", kIn, 0x100);
    ASSERT_EQ(Run("FDX.Out D:0x5000 \"go\" 0x0"), "");
    const int top = 0x100 - 16 - 1;
    EXPECT_EQ(Read(kIn + 16, 1), Bytes{0xFF});
    // 0 below the data, the data, its one-byte code at the top.
    EXPECT_EQ(Read(kIn + 16 + top - 4, 5), (Bytes{0, 'g', 'o', 0, 3}));
    EXPECT_EQ(c.writePosition, top - 4);
    EXPECT_EQ(c.queuedMessages, 0);
}

TEST_F(Fdx, InMessagesOver250BytesTakeTheEscapeAndAFullBufferKeepsTheMessageQueued) {
    FdxChannel& c = Open("InChannel", kIn, 0x200);
    const int top = 0x200 - 16 - 1;
    const Bytes m = Filled(251, 9);
    ASSERT_EQ(FDX_RemoteWrite(kIn, m.data(), 251, 1), 251);
    FDX_Poll(&c, 0);
    // The target reads downwards, so in ascending memory the escape appears reversed: FE at 495,
    // the high length byte 0 at 494, the low byte 251 at 493. The data fills 242 to 492 and the
    // closing 0 sits at 241, which is top - 254.
    EXPECT_EQ(Read(kIn + 16 + top - 2, 3), (Bytes{251, 0, 0xFE}));
    EXPECT_EQ(Read(kIn + 16 + top - 254, 1), Bytes{0});
    // The target has not read: a second one does not fit below and may not wrap over it.
    const Bytes second = Filled(240, 4);
    // From 241 downwards, the code and 240 data bytes would reach position 1, and the closing 0
    // would fall on position 0, where the 0xFF still waits for the target. The remote write
    // nevertheless succeeds, because it only has to find room in the host queue.
    ASSERT_EQ(FDX_RemoteWrite(kIn, second.data(), 240, 1), 240);
    FDX_Poll(&c, 0);
    EXPECT_EQ(c.queuedMessages, 1);
    EXPECT_EQ(c.full, 1);
    // The target read the first message and reported its position: the second goes to the top.
    const int r = top - 254;
    // The target reports its read position at offset 6, high byte first, here 00 F1 for 241. The
    // second message then occupies 255 to 495 with its closing 0 at 254, so it stays above the
    // target's position.
    Write(kIn + 6, {static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r)});
    FDX_Poll(&c, 0);
    EXPECT_EQ(c.queuedMessages, 0);
    // Only the first message counts, since the reported position confirms that one alone; the
    // second is written but not yet read.
    EXPECT_EQ(c.targetTotalMessages, 1u);
    EXPECT_EQ(Read(kIn + 16 + r, 1), Bytes{0xFF});
    EXPECT_EQ(Read(kIn + 16 + top, 1), Bytes{240});
}

TEST_F(Fdx, QueueOf4096BytesHoldingA4090ByteMessageRefusesASecond) {
    ASSERT_EQ(Run("FDX.Rate 0 4096."), "");
    FdxChannel& c = Open("InChannel", kIn, 0x100);
    const Bytes big = Filled(4090, 3);
    // The data area holds only 240 bytes, so this message can never leave the queue and keeps it
    // occupied for the following checks.
    EXPECT_EQ(FDX_RemoteWrite(kIn, big.data(), 4090, 1), 4090);
    // 4090 bytes and 1 byte would fit into 4096, so the refusal shows that an entry costs more in
    // the queue than its data.
    EXPECT_EQ(Run("FDX.Out D:0x5000 \"x\""), "#emu_fdxoverflow");
    EXPECT_EQ(FDX_RemoteWrite(kIn, big.data(), 4090, 1), 0);
    EXPECT_EQ(c.queuedMessages, 1);
    // A message over the framing's 4,096 bytes is not taken at all.
    const Bytes huge = Filled(4097, 1);
    // Initialising the channel drops the waiting message; otherwise the count of 0 below could not
    // show that the oversized one was never queued.
    FDX_InitChannel(c);
    EXPECT_EQ(FDX_RemoteWrite(kIn, huge.data(), 4097, 1), 0);
    EXPECT_EQ(c.queuedMessages, 0);
}

TEST_F(Fdx, RateSettingsAndTheSettingsLine) {
    struct Case {
        const char* command;
        int rate, queue;
        const char* line;
    };
    // Rate 1 is stored as 0, which the settings line calls polling, with a queue of 4096 bytes.
    // With 10000 as the only argument the queue gets the same number of bytes. A second argument
    // sets the queue size by itself.
    const Case cases[] = {
        {"FDX.Rate 1", 0, 4096, "protocol: BUFFERE, rate: polling"},
        {"FDX.Rate 10000.", 10000, 10000, "protocol: BUFFERE, rate: 10000./sec, buffer: 10000. bytes"},
        {"FDX.Rate 100. 1000.", 100, 1000, "protocol: BUFFERE, rate: 100./sec, buffer: 1000. bytes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        EXPECT_EQ(Typed(k.command), k.line);
        EXPECT_EQ(FDX_Settings().rate, k.rate);
        EXPECT_EQ(FDX_Settings().queueSize, k.queue);
    }
    EXPECT_EQ(Run("FDX.Rate 50001."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("FDX.Rate 0 255."), "##cbf_valtoosmall");
    // Still 100 per second and 1000 bytes: the two rejected commands before this one changed
    // nothing.
    EXPECT_EQ(Typed("FDX.Protocol BufferC 0x1234"), "protocol: BUFFERC(PC=0x1234), rate: 100./sec, buffer: 1000. bytes");
    EXPECT_EQ(Run("FDX.Protocol DCC"), "##cbf_invcomm");
    ASSERT_EQ(Run("FDX.RESet"), "");
    EXPECT_EQ(FDX_Settings().queueSize, 65536);
    EXPECT_EQ(FDX_Settings().protocol, FDX_BUFFERE);
}

TEST_F(Fdx, BufferLimitsSlotsAndAddresses) {
    // The offset is inclusive, so 18 means 19 bytes, of which 3 are data. In the same way 65552
    // leaves 65537 data bytes, one too many, and 65551 leaves exactly 65536.
    EXPECT_EQ(Run("FDX.OutChannel D:0x4000++18."), "##cbf_valtoosmall");
    EXPECT_EQ(Run("FDX.OutChannel D:0x10000++65552."), "##cbf_valtoolarge");
    ASSERT_EQ(Run("FDX.OutChannel D:0x10000++65551."), "");
    EXPECT_EQ(FDX_FindChannel(0x10000)->dataSize, 65536);
    // An address can belong to one channel only, whichever direction the second one has.
    EXPECT_EQ(Run("FDX.InChannel D:0x10000++0xFF"), "#emu_termexist");
    // Fifteen InChannels and the OutChannel above fill all sixteen slots, so the next one fails
    // although its address is unused.
    for (std::uint32_t i = 1; i < 16; ++i) ASSERT_EQ(Run("FDX.InChannel D:" + std::to_string(0x1000 * i) + "++0xFF"), "") << i;
    EXPECT_EQ(Run("FDX.InChannel D:0x30000++0xFF"), "#emu_tmterms");
    EXPECT_EQ(Run("FDX.Out D:0x7777 1"), "##emu_nosuchfdx");
    EXPECT_EQ(Run("FDX.DISable D:0x7777"), "##emu_nosuchfdx");
}

TEST_F(Fdx, MappedBuffersAndTheirSliceEndingRecords) {
    Open("OutChannel", 0x4000, 0x100);
    Open("InChannel", 0x4400, 0x100);
    std::uint32_t words[8] = {};
    // The result counts words, not channels: each buffer gives its first and its last address.
    ASSERT_EQ(FDX_GetMappedBuffers(words, 8), 4);
    EXPECT_EQ((std::vector<std::uint32_t>(words, words + 4)), (std::vector<std::uint32_t>{0x4000, 0x40FF, 0x4400, 0x44FF}));
    int found = 0;
    for (const MemoryAttribute& m : SIM_Attributes())
        if ((m.start == 0x4000 && m.end == 0x40FF) || (m.start == 0x4400 && m.end == 0x44FF)) {
            EXPECT_EQ(m.special, 1u);
            EXPECT_EQ(m.readFlags & 1u, 1u);
            ++found;
        }
    // Without this count the loop would also pass if no record matched.
    EXPECT_EQ(found, 2);
}

TEST_F(Fdx, FileCapturesMessagesInOrderAndResetEndsTheRedirection) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zq7_fdx_capture.bin";
    std::filesystem::remove(file);
    FdxChannel& c = Open("OutChannel", kOut, 0x400);
    ASSERT_EQ(Run("FDX.FILE D:0x4000 " + file.string()), "");
    Write(kOut + 16, Frame({{'o', 'n', 'e'}, {'t', 'w', 'o'}, Filled(300, 5)}));
    for (int i = 0; i < 5; ++i) Refresh();
    // FDX.FILE without a name closes the file. This has to come before the file is read back, or
    // bytes still buffered could be missing from it.
    ASSERT_EQ(Run("FDX.FILE D:0x4000"), "");
    EXPECT_EQ(c.file, nullptr);
    std::ifstream in(file, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes tail = Filled(300, 5);
    EXPECT_EQ(got, "onetwo" + std::string(tail.begin(), tail.end()));
    // The window shows the totals of both ends.
    Refresh();
    const ScreenModelWindow* m = Model();
    ASSERT_NE(m, nullptr);
    bool done = false;
    // 3 + 3 + 300 bytes in three messages give the text 306. (3.packets).
    for (const ScreenModelControl& control : m->controls) done = done || control.value == "306. (3.packets)";
    EXPECT_TRUE(done);
    // Redirected a second time, so that FDX.RESet has an open file to close along with the
    // channel's window.
    ASSERT_EQ(Run("FDX.FILE D:0x4000 " + file.string()), "");
    ASSERT_EQ(Run("FDX.RESet"), "");
    EXPECT_EQ(c.file, nullptr);
    EXPECT_EQ(WIN_WindowCount(), 1);
    std::filesystem::remove(file);
}

TEST_F(Fdx, BufferCChannelsAreServedWhenTheTargetStopsAtTheirPc) {
    ASSERT_EQ(Run("FDX.Protocol BufferC 0x1234"), "");
    FdxChannel& c = Open("OutChannel", kOut, 0x100);
    Write(kOut + 16, Frame({{'s', 't', 'o', 'p'}}));
    // The program counter is set before the hook is called, because the hook compares it with the
    // address given to FDX.Protocol. At 0x2000 the waiting message must stay in the buffer; at
    // 0x1234 it is fetched.
    LINK_Registers(0).w[REG_PC] = 0x2000;
    EMU_ViewHooks().channelsAtStop();
    EXPECT_EQ(c.queuedMessages, 0);
    LINK_Registers(0).w[REG_PC] = 0x1234;
    EMU_ViewHooks().channelsAtStop();
    EXPECT_EQ(c.queuedMessages, 1);
    // BufferC writes the state word of the channel.
    EXPECT_EQ(Read(kOut, 2), (Bytes{0, 1}));
}

TEST_F(Fdx, PipeFeedsAnInChannelInChunks) {
    // The process number keeps parallel runs apart, as mkfifo fails when the name already exists.
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / ("zq7_fdx_fifo_" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO only for writing with O_NONBLOCK fails as long as nobody reads it; O_RDWR
    // succeeds at once. Held open until the end, this descriptor also keeps the channel's side
    // from seeing an end of file.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    FdxChannel& c = Open("InChannel", kIn, 0x100);
    ASSERT_EQ(Run("FDX.PIPE D:0x5000 " + fifo.string() + " 4."), "");
    ASSERT_EQ(::write(writer, "abcdefgh", 8), 8);
    Refresh();
    const int top = 0x100 - 16 - 1;
    // Two messages of the chunk size, the first just below the top.
    EXPECT_EQ(Read(kIn + 16 + top - 10, 11), (Bytes{0, 'e', 'f', 'g', 'h', 4, 'a', 'b', 'c', 'd', 4}));
    EXPECT_EQ(c.unconfirmedMessages, 2);
    ASSERT_EQ(Run("FDX.CLOSE"), "");
    ::close(writer);
    std::filesystem::remove(fifo);
}

TEST_F(Fdx, RemoteReadsAndWritesCheckTheirChannel) {
    Open("OutChannel", kOut, 0x100);
    Open("InChannel", kIn, 0x100);
    std::uint8_t b[16];
    // 0 means that the channel exists but has nothing to deliver; -1 means that no channel has
    // this address or that it runs in the other direction.
    EXPECT_EQ(FDX_RemoteRead(kOut, b, 16, 1), 0);
    EXPECT_EQ(FDX_RemoteRead(kIn, b, 16, 1), -1);
    EXPECT_EQ(FDX_RemoteRead(0x9999, b, 16, 1), -1);
    EXPECT_EQ(FDX_RemoteWrite(kOut, b, 1, 1), -1);
    EXPECT_EQ(FDX_RemoteWrite(kIn, b, 1, 1), 1);
}

// Random target memory in the buffer: whatever the decoder meets, it reads inside the buffer only
// and ends with a channel that is enabled or disabled, never a wrong host queue entry.
TEST_F(Fdx, DecoderFuzzReadsOnlyInsideTheBuffer) {
    // The fixed seed gives the same buffers in each run, so the round number printed on a failure
    // is enough to repeat it.
    std::mt19937 rng(4711);
    // Static, so that the hook's lambda can reach them without a capture.
    static std::uint32_t lowest, highest;
    EmuFlashHooks& hooks = EMU_FlashHooks();
    const EmuFlashHooks saved = hooks;
    hooks.read = [](AddressValue a, std::uint32_t length, int) -> LinkMessage* {
        // Only data accesses count. A length of 0 is left out because the end, offset + length -
        // 1, would lie before the start.
        if ((a.access & 0x0F000000u) == (ACCESS_D & 0x0F000000u) && length) {
            lowest = std::min(lowest, a.offset);
            highest = std::max(highest, a.offset + length - 1);
        }
        return nullptr;
    };
    for (int round = 0; round < 200; ++round) {
        FDX_ResetForTests();
        // 20 to 319 bytes, which is 4 to 303 bytes of data area.
        const std::uint32_t size = 20 + rng() % 300;
        FdxChannel& c = Open("OutChannel", kOut, size);
        Bytes junk(size - 16);
        // About a quarter of the bytes are drawn from 0 to 7. They act as short lengths and
        // closing zeros, so the decoder often gets past the first code instead of stopping at
        // garbage at once.
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 8 : rng());
        Write(kOut + 16, junk);
        // The limits are reset only after the buffer is opened and filled, so that just the reads
        // of the polls below are measured.
        lowest = 0xFFFFFFFF;
        highest = 0;
        for (int i = 0; i < 4; ++i) FDX_Poll(&c, 0);
        std::uint8_t out[4096];
        // Taking every entry until none is left lets the check below compare the count with what
        // the queue really held.
        while (FDX_QueueTake(c, out, sizeof out) > 0) {}
        if (highest) {
            EXPECT_GE(lowest, kOut) << round;
            EXPECT_LE(highest, kOut + size - 1) << round;
        }
        EXPECT_EQ(c.queuedMessages, 0);
    }
    // The hook table is shared by the whole program; left in place, this hook would also see the
    // reads of later tests.
    hooks = saved;
}

// Mutated frames in the OutChannel's data area, read as the poller reads them: every read ends
// (a hang aborts with the input) and takes no more than the data area holds.
TEST_F(Fdx, FuzzedFramesEndEachReadWithinTheDataArea) {
    // The lengths are given explicitly because the data contains zero bytes, at which a plain C
    // string would end. The literals are split because a hex escape would swallow a following
    // letter such as 'a'.
    const std::vector<std::string> seeds = {
        std::string("\x02" "hi" "\xFD\x03" "abc" "\x00", 9),
        std::string("\xFE\x05\x00" "xxxxx" "\x01" "y" "\xFF", 12),
        std::string("\xFD\xFF", 2),
        std::string("\xFF\x01z\x00", 4),
    };
    const std::vector<std::string> dictionary = {std::string(1, '\0'), "\xFD", "\xFF", "\xFE\x10\x00", "\xFE\x01\x10", "\xFA", "\xFB"};
    fuzz::Mutator mutator(0xFD0FFu, seeds, dictionary);
    constexpr std::uint32_t kSize = 0x40;
    const int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(5)}, [&](const std::string& data) {
        FDX_ResetForTests();
        // An input shorter than the 48 data bytes is followed by zeros, so the decoder finds a
        // closing code there and not the remains of the previous input.
        Write(kOut, Bytes(kSize, 0));
        FdxChannel& c = Open("OutChannel", kOut, kSize);
        Write(kOut + 16, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), kSize - 16))));
        // Several cycles let the decoder go on from the position it reached; once it has disabled
        // the channel, nothing more can follow.
        for (int cycle = 0; cycle < 3 && c.state; ++cycle) {
            FDX_Poll(&c, 0);
            EXPECT_LE(c.targetUsedBytes, c.dataSize) << fuzz::Escaped(data);
            std::uint8_t out[4096];
            while (FDX_QueueTake(c, out, sizeof out) > 0) {}
        }
    });
    // Guards against a pass in which hardly any input was tried.
    EXPECT_GT(ran, 100);
}

// The window's form: its buttons and fields run the FDX commands with the channel's address, the
// entered chunk size is bounded, the bar shows the least fill of a non-empty queue.
TEST_F(Fdx, TheWindowFormRunsTheCommandsOfItsChannel) {
    FdxChannel& c = Open("InChannel", kIn, 0x200);
    WindowRecord* w = c.window;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->form, nullptr);
    auto field = [w](auto match) -> const FormField* {
        // The form is an array that ends with an entry whose mask is null. When nothing matches,
        // the result is null, which the assertions on the fields catch.
        for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
            if (match(f)) return f;
        return nullptr;
    };
    auto labelled = [&field](const char* label) {
        return field([label](const FormField* f) { return std::string(WIN_FieldLabel(f)) == label; });
    };
    const FormField* disable = labelled(" DISable ");
    const FormField* enable = labelled(" ENable  ");
    ASSERT_NE(disable, nullptr);
    ASSERT_NE(enable, nullptr);
    EXPECT_STREQ(disable->command, "FDX.DIS D:0x5000");
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, disable);
    EXPECT_EQ(c.state, 0);
    // The two buttons show one state: the choice that applies is 1 and the other 0, and both
    // follow the channel's own state.
    EXPECT_EQ(WIN_FieldChoiceState(disable), 1);
    EXPECT_EQ(WIN_FieldChoiceState(enable), 0);
    WIN_ActivateField(w, enable);
    EXPECT_EQ(c.state, 1);
    // Entered texts arrive on the command line of the GUI.
    WIN_SetGuiMode(true);
    auto enter = [w](const FormField* f, const std::string& text) {
        CBF_SetCommandLine(text.c_str(), static_cast<int>(text.size()));
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
    };
    // The chunk size is the entry field without a command, which tells it from the file name field
    // looked up further down.
    const FormField* chunk = field([](const FormField* f) { return f->kind == 16 && !f->command; });
    ASSERT_NE(chunk, nullptr);
    enter(chunk, "9999");
    // The bound equals the longest message the framing can carry, so a chunk always fits into one
    // message.
    EXPECT_EQ(c.chunkSize, 4096);
    // The blanks in the name check that the form passes the path on as a whole.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zq7 fdx feed.bin";
    { std::ofstream(file) << "feed"; }
    const FormField* name = field([](const FormField* f) { return f->command && std::string(f->command) == "FDX.FILE D:0x5000 "; });
    ASSERT_NE(name, nullptr);
    enter(name, file.string());
    // GUI mode is global and is switched off before the checks, so that no failure there can leave
    // it on.
    WIN_SetGuiMode(false);
    EXPECT_NE(c.file, nullptr);
    EXPECT_EQ(c.redirectName, file.string());
    EXPECT_EQ(WIN_FieldChoiceState(labelled("File")), 1);
    EXPECT_EQ(WIN_FieldChoiceState(labelled("Pipe")), 0);
    ASSERT_EQ(Run("FDX.CLOSE"), "");
    std::filesystem::remove(file);
    // The host queue's bar: 0 to 200, the least fill for a short message.
    const FormField* bar = field([](const FormField* f) { return f->kind == 18; });
    ASSERT_NE(bar, nullptr);
    const Bytes m = Filled(8, 1);
    ASSERT_EQ(FDX_QueuePut(c, m.data(), 8), 0);
    char value[8] = {};
    std::uint8_t state = 0;
    bar->procedure(bar, value, &state);
    // Against 65536 bytes, the size FDX.RESet sets, 8 bytes are 200 * 8 / 65536 = 0.02 steps and
    // would show as empty; the bar raises this to 1. The cast is needed because a fill above 127
    // would be negative in a signed char.
    EXPECT_EQ(static_cast<std::uint8_t>(value[1]), 1);
}

}  // namespace
