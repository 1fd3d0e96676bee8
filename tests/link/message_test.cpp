/*
 * Follows a message through the ring: a test takes a slot with LINK_GetMessage, fills in the
 * command, sends it, and then checks the status, the completion or the error that results. Without
 * a controller there is a single slot used over and over; with one, the ring moves on after each
 * send and comes back to slot 0 after six. Failures appear either as a returned status with a
 * pending error, or as a raise whose key the fixture's Raised returns. Waiting is measured on the
 * injected clock, and the order of takes and sends matters because completions run when their slot
 * is met again.
 */
#include <string>

#include "link/link_fixture.h"

namespace {

using LinkMessages = LinkFixture;

TEST_F(LinkMessages, ReadMessageHeaderIsLittleEndianAtItsOffsets) {
    AttachController();
    EMU_State().systemState = 11;
    LinkMessage* m = LINK_ReadMemoryMessage(0x12345678, 0x11000000, 0x12345678, 0x11000000, 8, 2, 0);
    ASSERT_EQ(emu.headers.size(), 1u);
    const std::vector<std::uint8_t>& h = emu.headers[0];
    EXPECT_EQ(h[6] & 7, 0);                 // ring slot 0
    EXPECT_EQ(h[7], 36);                    // parameter length of memory accesses
    EXPECT_EQ(h[8], 10);                    // read
    // Five little-endian words: address, access, length, width and a final 0. They occupy bytes 16
    // to 35, so they end at the 36 given in h[7].
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 16, h.begin() + 36),
              (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0x11, 8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(LINK_Status(m), 1);
    // The ring moved on by one slot.
    EXPECT_EQ(LINK_RingIndex(), 1);
    EXPECT_EQ(LINK_GetMessage()->bytes[LM_FLAGS] & 7, 1);
}

TEST_F(LinkMessages, SlotStoreShapeFollowsTheScan) {
    LINK_InitLinkState();
    EXPECT_EQ(LINK_SlotCount(), 1);
    LINK_SimAdapterSetModules({1, 34});
    LINK_InitLinkState();
    ASSERT_EQ(LINK_SlotCount(), 7);
    // Offsets are 15520 apart within each group of three. The second group starts at 81920, not at
    // the 63200 that would follow 47680, so an offset cannot be computed as a plain multiple of
    // the slot number.
    const std::uint32_t offsets[] = {16640, 32160, 47680, 81920, 97440, 112960};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LINK_SlotBufferOffset(i), offsets[i]) << i;
}

TEST_F(LinkMessages, WithoutControllerTheSameSlotKeepsItsHeader) {
    LINK_InitLinkState();
    LinkMessage* a = LINK_GetMessage();
    LINK_Put32(a, LM_PWORD2, 0xCAFE);
    LinkMessage* b = LINK_GetMessage();
    EXPECT_EQ(a, b);
    EXPECT_EQ(LINK_Get32(b, LM_PWORD2), 0xCAFEu);
    EXPECT_EQ(b->bytes[LM_PARLEN], 255);    // the channel byte
    // After this the next take shows 0 where 0xCAFE was, so header words survive from one take to
    // the next only under the earlier setting.
    LINK_SetInterfaceTransport(1);
    EXPECT_EQ(LINK_Get32(LINK_GetMessage(), LM_PWORD2), 0u);
}

TEST_F(LinkMessages, SeventhUncollectedAsyncMessageOverflows) {
    AttachController();
    LINK_SetAsyncMode(1);
    for (int i = 0; i < 6; ++i) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = 3;
        EXPECT_EQ(LINK_TransmitAsync(m, LINK_Lengths(16, 16), 16), 0);
    }
    // Six sends have filled slots 0 to 5 and none was collected. The error is raised by the take,
    // which would otherwise hand out slot 0 while its message is still outstanding.
    EXPECT_EQ(Raised([] { LINK_GetMessage(); }), "#suco_overflow");
    EXPECT_EQ(LINK_CoredumpTaken(), 1);
    EXPECT_EQ(LINK_CoredumpReason(), 1);
}

// A completion reaches this through its user word as a bare pointer, so the object has to live
// until the completion has run.
struct CompletionLog {
    int calls = 0;
    std::uint8_t status = 0;
};

// An asynchronous message in the next ring slot, with a completion procedure.
LinkMessage* SendWithCompletion(LinkCompletion procedure, CompletionLog* log) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    LINK_TransmitAsync(m, LINK_Lengths(16, 16), 16);
    // Attached after the send. In these tests the procedure runs when its slot is taken again, not
    // here.
    LINK_SetCompletion(m, procedure, reinterpret_cast<std::uintptr_t>(log));
    return m;
}

// Each pass takes and sends one slot, so count is also how far the ring advances.
void SendSynchronous(int count) {
    for (int i = 0; i < count; ++i) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = 2;
        LINK_Transmit(m, LINK_Lengths(16, 16), 16);
    }
}

TEST_F(LinkMessages, CompletionRunsOnceWhenTheRingComesBack) {
    AttachController();
    LINK_SetAsyncMode(1);
    CompletionLog log;
    LinkMessage* first = SendWithCompletion(
        [](LinkMessage* m, std::uintptr_t user) {
            auto* l = reinterpret_cast<CompletionLog*>(user);
            ++l->calls;
            l->status = m->bytes[LM_STATUS];
        },
        &log);
    // Never waited for: five synchronous messages go round, the sixth take meets slot 0 again.
    SendSynchronous(5);
    EXPECT_EQ(log.calls, 0);
    // The first message used slot 0 and the synchronous ones slots 1 to 5. This take therefore
    // returns to slot 0 and runs its completion before handing the slot out, while the old status
    // can still be read.
    LinkMessage* again = LINK_GetMessage();
    EXPECT_EQ(again, first);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.status, 1);
    // Nothing may be left to drain: a completion that already ran on the take must not run a
    // second time.
    LINK_DrainCompletions();
    EXPECT_EQ(log.calls, 1);
}

TEST_F(LinkMessages, CompletionThatSendsMovesTheRingForTheTaker) {
    AttachController();
    LINK_SetAsyncMode(1);
    CompletionLog log;
    SendWithCompletion(
        [](LinkMessage*, std::uintptr_t user) {
            ++reinterpret_cast<CompletionLog*>(user)->calls;
            // This send takes a slot while the outer LINK_GetMessage is still under way. The outer
            // take has to read the ring position again after the completion, or both would use
            // slot 0.
            SendSynchronous(1);
        },
        &log);
    SendSynchronous(5);
    LinkMessage* next = LINK_GetMessage();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(next, LINK_SlotMessage(1));   // the completion's own send took slot 0 and moved on
}

TEST_F(LinkMessages, UnansweredMessageTimesOutAfterFortySecondsOnTheClock) {
    AttachController();
    emu.msPerMessage = 1;
    emu.neverAnswer = true;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    // Marking the message asynchronous by hand leaves the waiting to the explicit LINK_WaitResult
    // below, so the clock is read after the send and measures the wait alone.
    m->bytes[LM_FLAGS] |= LM_FLAG_ASYNC;
    LINK_Transmit(m, LINK_Lengths(16, 16), 16);
    std::uint64_t before = clock.us;
    EXPECT_EQ(Raised([&] { LINK_WaitResult(m); }), "#suco_timeout");
    EXPECT_EQ(LINK_CoredumpReason(), 3);
    std::uint64_t waitedMs = (clock.us - before) / 1000;
    EXPECT_GT(waitedMs, 40000u);
    // With sleeps of 102 ms the limit is noticed a little late, and 300 ms leaves room for that.
    EXPECT_LT(waitedMs, 40300u);
    // The first second is polled without sleeping: about 1,000 polls, then one per 102 ms. (The
    // coredump's boot-space messages come after the time-out.)
    std::size_t sent = 0;
    // Leaves out the coredump's commands 210, 211 and 215. At most one other command may remain,
    // so the wait must not send the message again.
    for (auto c : emu.commands) sent += c != 210 && c != 211 && c != 215;
    EXPECT_LT(sent, 2u);
}

TEST_F(LinkMessages, PollWithoutAsyncModeKindAnswers255) {
    LINK_InitLinkState();
    LinkMessage* m = LINK_GetMessage();
    // With 0 stored here, the 255 cannot have come from the message's own status byte.
    m->bytes[LM_STATUS] = 0;
    EXPECT_EQ(LINK_PollPending(m), 255);
}

TEST_F(LinkMessages, LinkLockRefusesInterfaceKinds) {
    LINK_InitLinkState();
    LINK_SelectBackEnd(SK_INTERFACE);
    LINK_SetLinkLock(1);
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 2;
    // The lock acts on the send, not on the take before it. The refusal is both returned and kept
    // as the pending error.
    EXPECT_EQ(LINK_Transmit(m, 16, 16), 123);
    EXPECT_EQ(EMU_PendingError(), 123);
}

TEST_F(LinkMessages, LinkFailureTakesTheSystemDownOrReattaches) {
    AttachController();
    int downs = 0;
    static int* downCount;
    downCount = &downs;
    LINK_DebuggerHooks().forceSystemDown = [] { ++*downCount; };
    emu.statusFor[3] = 161;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    EXPECT_EQ(LINK_Transmit(m, 16, 16), 161);
    EXPECT_EQ(downs, 1);
    EXPECT_STREQ(EMU_PendingErrorKey(), "#emu_errresetf");
    // In StandBy the same status puts the system back into StandBy; the caller still sees 161.
    LINK_SetReattach(1);
    m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    EXPECT_EQ(LINK_Transmit(m, 16, 16), 161);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(emu.Count(1), 1);             // the attach sequence's mode message
    for (const auto& h : emu.headers) {
        if (h[8] == 1) {
            EXPECT_EQ(h[9], 3);  // link mode 3: StandBy
        }
    }
    EXPECT_EQ(EMU_PendingError(), 161);
}

TEST_F(LinkMessages, EmulatorTextOfStatus120BecomesTheLiteralKey) {
    AttachController();
    emu.statusFor[3] = 120;
    emu.onMessage = [](LinkMessage* m) { std::strcpy(reinterpret_cast<char*>(m->data()), "probe missing"); };
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    LINK_Transmit(m, 16, 16);
    // The key is the emulator's text behind "!!", whereas the other keys checked in this file
    // start with "#". The text accessor returns it without the mark.
    EXPECT_STREQ(EMU_PendingErrorKey(), "!!probe missing");
    EXPECT_STREQ(EMU_PendingErrorText(), "probe missing");
}

TEST_F(LinkMessages, LinkLogLines) {
    // Entries are pairs of a kind and a byte. The two of kind 0 join into one dump line, kind 7
    // prints no byte, kind 3 prints its 0A, and the unknown kind 42 is printed as 2A followed by
    // its byte.
    std::uint8_t entries[] = {0, 0x12, 0, 0x34, 7, 0x55, 3, 0x0A, 42, 0x01};
    LINK_PrintLinkLog(entries, sizeof entries);
    EXPECT_EQ(AREA_Text(), "dump: 12 34 \nunexpected receive \nwrong id 0A\nundefined message 2A 01\n");
    AREA_ResetForTests();
    // The array holds 10 bytes, so the refusal must come from the length alone, before an entry is
    // read.
    LINK_PrintLinkLog(entries, 4097);
    EXPECT_EQ(AREA_Text(), "too long diagmessage\n");
    // 17 dump entries need two lines of at most 16.
    AREA_ResetForTests();
    std::uint8_t dump[34] = {};
    LINK_PrintLinkLog(dump, sizeof dump);
    EXPECT_EQ(AREA_Text(), "dump: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \ndump: 00 \n");
}

}  // namespace

namespace {

TEST_F(LinkMessages, ReattachThatFailsAgainTakesTheSystemDown) {
    AttachController();
    int downs = 0;
    static int* downCount;
    downCount = &downs;
    LINK_DebuggerHooks().forceSystemDown = [] { ++*downCount; };
    LINK_SetReattach(1);
    emu.statusFor[1] = 161;   // the target stays in reset: the mode message fails too
    emu.statusFor[3] = 161;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    // The re-attach ends the command with the failure; it does not try again.
    EXPECT_EQ(Raised([&] { LINK_Transmit(m, 16, 16); }), "#emu_errresetf");
    EXPECT_EQ(emu.Count(1), 1);
    EXPECT_EQ(downs, 1);
    // The next failure may re-attach again.
    emu.statusFor.erase(1);
    m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = 3;
    // LINK_SetReattach is not called again, so the second mode message shows that re-attaching
    // still works after an earlier attempt ended in a raise.
    EXPECT_EQ(LINK_Transmit(m, 16, 16), 161);
    EXPECT_EQ(emu.Count(1), 2);
}

}  // namespace
