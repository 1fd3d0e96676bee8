/*
 * Checks which back end a system kind selects, and how the local back end and the host memory
 * behind it answer messages. LINK_SelectBackEnd turns the kind into an installed function plus a
 * runtime mark, a monitor mark and a channel byte. The local tests skip that step: they build a
 * message, pass it straight to LINK_LocalBackEnd and read status and data from the same message.
 * Page counts are absolute, so they hold only if a test starts without pages.
 */
#include "link/link_fixture.h"
#include "link/iss_backend.h"
#include "link/options.h"
#include "link/backends/monitor.h"
#include "link/backends/dll.h"

namespace {

using BackEnds = LinkFixture;

TEST_F(BackEnds, SelectionByKind) {
    // Kinds are bit sets, and some bits leave the choice alone: 0x21 and 0x8020 give the same
    // result as 0x20, and 0x3 the same as 0x2. The channel byte stays 255 in all these rows; the
    // next test shows it change once an adapter has been scanned.
    struct Row {
        std::uint32_t kind;
        LinkBackEnd backEnd;
        int runtime;
        int monitor;
        int channel;
    } rows[] = {
        {0x10, ISS_MessageBackEnd, 1, 0, 255},
        {0x14, ISS_MessageBackEnd, 1, 0, 255},       // the simulator wins over the monitor bit
        {0x200, LINK_LocalBackEnd, 0, 0, 255},
        {0x10000, LINK_LocalBackEnd, 0, 0, 255},
        {0x40000, LINK_LocalBackEnd, 0, 0, 255},
        {0x80000, LINK_LocalBackEnd, 0, 0, 255},
        {0x20000, LINK_LocalBackEnd, 1, 0, 255},
        {0x4000, LINK_LocalBackEnd, 1, 0, 255},
        {0x100, LINK_LocalBackEnd, 0, 0, 255},
        {0x101, LINK_LocalBackEnd, 0, 0, 255},
        {0x20, LINK_ControllerBackEnd, 1, 0, 255},
        {0x21, LINK_ControllerBackEnd, 1, 0, 255},
        {0x8020, LINK_ControllerBackEnd, 1, 0, 255},
        {0x41, LINK_ControllerBackEnd, 0, 0, 255},
        {0x8, LINK_NullBackEnd, 0, 0, 255},
        {0x800, LINK_LocalBackEnd, 0, 0, 255},
        {0x4, LINK_MonitorBackEnd, 0, 1, 255},
        {0x80, LINK_LocalBackEnd, 0, 0, 255},
        {0x1000, LINK_LocalBackEnd, 0, 0, 255},
        {0x2000, LINK_LocalBackEnd, 0, 0, 255},
        {0x2, LINK_SendModuleMessage, 0, 1, 255},
        {0x3, LINK_SendModuleMessage, 0, 1, 255},
    };
    for (const Row& r : rows) {
        LINK_SelectBackEnd(r.kind);
        EXPECT_EQ(LINK_SystemKind(), r.kind);
        EXPECT_EQ(LINK_InstalledBackEnd(), r.backEnd) << std::hex << r.kind;
        EXPECT_EQ(LINK_RuntimeAccessMark(), r.runtime) << std::hex << r.kind;
        EXPECT_EQ(LINK_MonitorTarget(), r.monitor) << std::hex << r.kind;
        EXPECT_EQ(LINK_ChannelByte(), r.channel) << std::hex << r.kind;
    }
    // The same kind 0x4 that chose the monitor back end above chooses the DLL one once this option
    // is set. Options outlive the selection, hence the reset at the end.
    ASSERT_EQ(LINK_ParseLinkOptions("DLL mon.so"), 1);
    LINK_SelectBackEnd(0x4);
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_DllBackEnd);
    LINK_ResetLinkOptionsForTests();
}

TEST_F(BackEnds, ChannelByteUnderAdapterGenerationTwo) {
    LINK_SimAdapterSetModules({60, 32});       // a '<' adapter: generation 2; the interface at 0xFFFFBFFF
    LINK_ScanModuleBus();
    LINK_SelectBackEnd(0x101);
    EXPECT_EQ(LINK_InstalledBackEnd(), LINK_LocalBackEnd);
    // The channel byte is bits 15-8 of a module address. Kind 0x101 uses the interface,
    // 0xFFFFBFFF, giving 0xBF; kind 0x3 uses the emulator module, 0xFFFFDFFF, giving 0xDF.
    EXPECT_EQ(LINK_ChannelByte(), 0xBF);
    LINK_SetEmulatorModuleAddress(static_cast<std::int32_t>(0xFFFFDFFF));
    LINK_SelectBackEnd(0x3);
    EXPECT_EQ(LINK_ChannelByte(), 0xDF);
}

// Builds a request with sub-code 0. A test that needs another sub-code patches it afterwards, as
// the mode check below does to provoke error 147.
LinkMessage* LocalMessage(int command, std::uint32_t address, std::uint32_t length) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    m->bytes[LM_SUBCODE] = 0;
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, length);
    return m;
}

TEST_F(BackEnds, LocalReadCreatesPagesAcrossA64KBoundary) {
    LINK_InitLinkState();
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    LINK_WriteHostMemory(0x1FFFE, 0, 4, 1, bytes);          // two bytes each side of the boundary
    EXPECT_EQ(LINK_HostMemoryPageCount(), 2);
    // Ten bytes from 0x1FFFA end at 0x20003: four unwritten zeros, 1 and 2 at the end of the first
    // page, 3 and 4 at 0x20000, then two more zeros.
    LinkMessage* m = LocalMessage(10, 0x1FFFA, 10);
    EXPECT_EQ(LINK_LocalBackEnd(m, 0, -1), 154);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(m->data(), m->data() + 10),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4, 0, 0}));
    // A read of memory never written creates its page and reads as 0.
    m = LocalMessage(10, 0x500000, 4);
    LINK_LocalBackEnd(m, 0, -1);
    EXPECT_EQ(LINK_HostMemoryPageCount(), 3);
    EXPECT_EQ(m->data()[0] | m->data()[3], 0);
}

TEST_F(BackEnds, HostMemoryReadCreatesNothingAndAnswers37) {
    LinkMessage* m = LINK_ReadHostMemory(0x700000, 0xE0000, 8, 1);
    EXPECT_EQ(LINK_Status(m), 37);
    EXPECT_EQ(LINK_HostMemoryPageCount(), 0);
    EXPECT_EQ(LINK_IsHostMemoryPresent(0x700000), 0);
    EXPECT_TRUE(LINK_IsStaticMessage(m));
    // A read that meets a missing page stops there, the bytes before it copied.
    std::uint8_t b[2] = {9, 8};
    LINK_WriteHostMemory(0x6FFFE, 0xE0000, 2, 1, b);
    m = LINK_ReadHostMemory(0x6FFFE, 0xE0000, 4, 1);
    EXPECT_EQ(LINK_Status(m), 37);
    EXPECT_EQ(m->data()[0], 9);
    EXPECT_EQ(m->data()[1], 8);
    // The length field still holds the 4 bytes asked for although two were copied, so a caller
    // must go by the status, not the length.
    EXPECT_EQ(LINK_Get32(m, LM_LENGTH), 4u);
}

TEST_F(BackEnds, LocalWriteOfZeroBytesAnswers16AndCreatesNothing) {
    LINK_InitLinkState();
    LinkMessage* m = LocalMessage(11, 0x3000, 0);
    EXPECT_EQ(LINK_LocalBackEnd(m, 0, -1), 16);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(LINK_HostMemoryPageCount(), 0);
}

TEST_F(BackEnds, LocalAnswersByCommand) {
    LINK_InitLinkState();
    struct Row {
        // The length is the back end's return value and says nothing about success: the
        // unsupported commands 3 and 99 still return 16, and the refusal shows in the status.
        int command;
        int length;
        int status;
    } rows[] = {{8, 128, 1}, {44, 128, 1}, {2, 148, 1}, {30, 144, 1}, {70, 16, 6}, {81, 16, 1},
                 {3, 16, LINK_STATUS_UNSUPPORTED}, {99, 16, LINK_STATUS_UNSUPPORTED}};
    for (const Row& r : rows) {
        LinkMessage* m = LocalMessage(r.command, 0, 0);
        EXPECT_EQ(LINK_LocalBackEnd(m, 0, -1), r.length) << r.command;
        EXPECT_EQ(LINK_Status(m), r.status) << r.command;
    }
    // A mode with a sub-code: error 147 shown, status still 1.
    LinkMessage* m = LocalMessage(1, 0, 0);
    m->bytes[LM_SUBCODE] = 8;
    LINK_LocalBackEnd(m, 0, -1);
    EXPECT_EQ(LINK_Status(m), 1);
    EXPECT_EQ(EMU_PendingError(), 147);
}

TEST_F(BackEnds, OutOfMemoryReadsAsText) {
    LINK_InitLinkState();
    LINK_SetHostMemoryAllocFails(1);
    LinkMessage* m = LocalMessage(10, 0x100, 20);
    LINK_LocalBackEnd(m, 0, -1);
    // When no page can be allocated the data is filled with a repeated 16-byte text, padded with
    // three spaces. Twenty bytes hold it once plus its first four characters, with no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m->data()), 20), "out of memory   out ");
}

TEST_F(BackEnds, BootMessageWithoutSuitableKindIs255) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(0x10);
    LinkMessage* m = LocalMessage(56, 0, 0);
    // Kind 0x10 selects the simulator, which can't take a boot message, so 255 comes back both as
    // the result and as the pending error.
    EXPECT_EQ(LINK_SendBootMessage(m, 16), 255);
    EXPECT_EQ(EMU_PendingError(), 255);
}

}  // namespace
