/*
 * Compares, byte for byte, the lists that the window code sends to the display, and checks what it
 * does with the replies. Most tests follow one path: empty the capture in Sent(), call a sender,
 * and compare the captured list, which starts with a 16-bit length, low byte first, that doesn't
 * count itself. GUI requests share one frame, the head 0, 35 and the end code 13, while the
 * character-mode tests install their own entry in a host slot. The capture, the display info, the
 * clock and the host slots are global, so clearing and setting up must come before the call under
 * test.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "win/display/startup.h"
#include "win_support.h"

namespace {

using namespace winsupport;

class DisplayListTest : public ::testing::Test {
protected:
    // Without an argument this sets up a GUI display. The character-mode tests call it again with
    // false.
    void SetUp() override { FreshDisplay(); }
};

// A GUI list built with the paint-stream writer and sent as a final update.
Bytes Encode(const std::vector<int>& values) {
    Sent().clear();
    WIN_BeginDisplayList();
    // Values from 0x10000 up stand for attribute changes, with the attribute in the low 16 bits;
    // smaller ones are cell values.
    for (int v : values) {
        if (v >= 0x10000) WIN_EmitAttributeChange(static_cast<std::uint16_t>(v - 0x10000));
        else WIN_EmitUpdateValue(v);
    }
    // The final update must also finish a run that nothing follows: three 'a' alone still come out
    // as 3, 3, 'a'.
    WIN_SendUpdate(1);
    // An empty result stands for "nothing was sent", since back() on an empty vector is undefined.
    return Sent().empty() ? Bytes{} : Sent().back();
}

constexpr int Attr(int a) { return 0x10000 + a; }

// Exactly one GUI request list was sent, holding these opcodes and its end code.
void ExpectOneRequest(const Bytes& ops) {
    // The assertion protects the access to Sent()[0]. It leaves only this helper, so a caller's
    // loop goes on with its next case.
    ASSERT_EQ(Sent().size(), 1u);
    // For the single opcode 38 the body is 0, 35, 38, 13, and with its length in front the list is
    // 4, 0, 0, 35, 38, 13.
    Bytes body = L({0, 35});
    body.insert(body.end(), ops.begin(), ops.end());
    body.push_back(13);
    EXPECT_EQ(Sent()[0], WithLength(body));
}

TEST_F(DisplayListTest, PaintStreamRunsAndEscapes) {
    struct Case { const char* what; std::vector<int> in; Bytes stream; };
    // In the stream 1 introduces an attribute, 3 a count and a value, and 0 a literal value from 0
    // to 4. A run takes three bytes, so two equal plain values stay literal. The value inside a
    // run needs no escape because its place is fixed. 247 after a 1 marks the long form with low
    // and high byte, so an attribute that is itself 247 has to use that form.
    const Case cases[] = {
        {"single", {'a'}, L({'a'})},
        {"run of two stays literal", {'a', 'a'}, L({'a', 'a'})},
        {"run of three", {'a', 'a', 'a'}, L({3, 3, 'a'})},
        {"run then other", {'a', 'a', 'a', 'a', 'b'}, L({3, 4, 'a', 'b'})},
        {"escaped 0..4", {0, 1, 2, 3, 4}, L({0, 0, 0, 1, 0, 2, 0, 3, 0, 4})},
        {"escaped pair", {1, 1}, L({0, 1, 0, 1})},
        {"escaped run is raw", {2, 2, 2}, L({3, 3, 2})},
        {"attribute closes a run", {'a', 'a', 'a', Attr(0x12), 'a'}, L({3, 3, 'a', 1, 0x12, 'a'})},
        {"attribute 247 takes the long form", {Attr(0x00F7), 'x'}, L({1, 247, 0xF7, 0, 'x'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes body = L({0, 35});
        body.insert(body.end(), c.stream.begin(), c.stream.end());
        body.push_back(13);
        EXPECT_EQ(Encode(c.in), WithLength(body));
    }
}

TEST_F(DisplayListTest, LongRunsSplitAtTheCountLimit) {
    // The count is one byte, so a run holds at most 255 values. The 256th 'z' is left alone and
    // goes out as a literal.
    std::vector<int> run(256, 'z');
    EXPECT_EQ(Encode(run), WithLength(L({0, 35, 3, 255, 'z', 'z', 13})));
}

TEST_F(DisplayListTest, ExtendedAttributesSendTheHighByteOnlyWhenItChanges) {
    WIN_SetExtendedAttributes(true);
    // 0x0312 takes the long form and sets the high byte to 3. 0x0313 has the same high byte and
    // sends only 0x13; 0x0413 changes it to 4 and needs the long form again.
    const Bytes list = Encode({Attr(0x0312), 'a', Attr(0x0313), 'b', Attr(0x0413), 'c'});
    EXPECT_EQ(list, WithLength(L({0, 35, 1, 247, 0x12, 3, 'a', 1, 0x13, 'b', 1, 247, 0x13, 4, 'c', 13})));
}

TEST_F(DisplayListTest, IdleUpdateIsTheHeadAlone) {
    WIN_UpdateGuiScreen();   // the first one sends the input mode
    Sent().clear();
    WIN_UpdateGuiScreen();
    ASSERT_EQ(Sent().size(), 1u);
    // The length 2 counts just the head bytes 0 and 35; unlike a request, an idle update has no
    // end code 13.
    EXPECT_EQ(Sent()[0], L({2, 0, 0, 35}));
    EXPECT_EQ(WIN_RequestsInFlight(), 0);
}

TEST_F(DisplayListTest, RequestSenders) {
    // Lambdas that capture nothing convert to plain function pointers, so the senders in the table
    // can't use local variables.
    struct Case { const char* what; void (*send)(); Bytes ops; };
    // Numbers wider than a byte go low byte first: 0x01020304 becomes 4, 3, 2, 1. Strings end with
    // 0, and an empty one is a lone 0, as the second string of the file dialog shows. The dialog's
    // file name is sent ahead of the other strings although it is passed after them.
    const Case cases[] = {
        {"caret column capped at 255", [] { WIN_SendCommandLine(7, "B::", "d", 300); },
         L({36, 7, 'B', ':', ':', 0, 'd', 0, 255})},
        {"caption carries its own end", [] { WIN_SetFrameCaption("T"); }, L({56, 'T', 0})},
        {"handshake", [] { WIN_RequestDisplaySync(); }, L({38})},
        {"focus after flash", [] { WIN_FlashAndFocus(); }, L({60, 42})},
        {"owner value", [] { WIN_SendSetValue(0x01020304); }, L({58, 4, 3, 2, 1})},
        {"tab size", [] { WIN_SendTabSize(4); }, L({64, 4})},
        {"charset", [] { WIN_SendCharsetSetting(1); }, L({69, 1, 0})},
        {"frame geometry", [] { WIN_SendFrameGeometry(0x102, 5, 100, 40, 2); },
         L({17, 100, 40, 2, 1, 5, 0, 2})},
        {"file dialog", [] { WIN_RequestFileDialog("a", "", "c", "f.cmm", 0x13, nullptr); },
         L({22, 0x13, 'f', '.', 'c', 'm', 'm', 0, 'a', 0, 0, 'c', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ExpectOneRequest wants exactly one list, so the previous case's list has to go first.
        Sent().clear();
        c.send();
        ExpectOneRequest(c.ops);
    }
}

TEST_F(DisplayListTest, VersionGatedSendersStaySilentOnOlderDisplays) {
    // This is a copy; the changed version takes effect only through WIN_SetDisplayInfo.
    WinDisplayInfo d = WIN_DisplayInfo();
    d.version = 33;
    WIN_SetDisplayInfo(d);
    WIN_SetFrameCaption("T");
    WIN_SendTabSize(4);
    WIN_SendCharsetSetting(1);
    WIN_FlashAndFocus();   // still sent, without the flash before it
    // One list in all means that the caption, tab size and charset senders sent nothing, not even
    // an empty frame.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 42, 13})));
}

TEST_F(DisplayListTest, CharacterModeSendsNoGuiRequests) {
    FreshDisplay(false);
    WIN_RequestDisplaySync();
    WIN_SendClipboardCopy("x");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DisplayListTest, ReplyEventsGoToTheInputQueue) {
    std::uint8_t reply[8];
    // The length 4 covers the two event words and not itself, so six bytes of the buffer are used.
    HOST_PutU16(reply, 4);
    HOST_PutU16(reply + 2, 0x4201);   // two menu commands
    HOST_PutU16(reply + 4, 0x4202);
    WIN_GuiReplyHandler(reply);
    ASSERT_EQ(WIN_QueueLength(), 2);
    EXPECT_EQ(WIN_PeekQueue(0), 0x4201);
    EXPECT_EQ(WIN_PeekQueue(1), 0x4202);
    EXPECT_TRUE(WIN_DisplayAnswered());
}

TEST_F(DisplayListTest, LocalMenuEntriesAndTheCreateCount) {
    // Static, because the window record holds only a pointer to the table and may outlive this
    // function. The entry with all fields zero ends the table.
    static const LocalMenuEntry menu[] = {
        {2, "VIEW", nullptr, "[:view]View", 0, nullptr, nullptr},
        {2 | CMD_DISABLED, "HIDE", nullptr, "Hidden", 0, nullptr, nullptr},
        {2 | CMD_LOCKED, "STOP", nullptr, "Stop", 0, nullptr, "Stop it"},
        {16, nullptr, nullptr, "More", 0, nullptr, nullptr},
        {16, nullptr, nullptr, "", 1, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    w->localMenu = menu;
    w->title = "T";
    Sent().clear();
    WIN_ShowNewWindow();
    ASSERT_EQ(Sent().size(), 2u);
    const Bytes& create = Sent()[0];
    // The count is the last byte before the end code. VIEW and the locked STOP count; the disabled
    // HIDE is left out here and in the menu list below.
    EXPECT_EQ(create[create.size() - 2], 2);   // two entries shown before the separator
    // The help text stands in for the label when set; locked entries are kind 0x82; the separator
    // with value 0 becomes kind 3 and the one with a value kind 4.
    const Bytes menuList = Sent()[1];
    // The comparison starts behind the two length bytes.
    EXPECT_EQ(Bytes(menuList.begin() + 2, menuList.end()),
              L({0, 35, 39, 0, 2, 0, 0, '[', ':', 'v', 'i', 'e', 'w', ']', 'V', 'i', 'e', 'w', 0,
                 0x82, 0, 0, 'S', 't', 'o', 'p', ' ', 'i', 't', 0, 3, 0, 0, 'M', 'o', 'r', 'e', 0, 4, 0, 0, 0, 0, 13}));
}

TEST_F(DisplayListTest, WindowLevelOpcodes) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    WIN_ShowNewWindow();
    // The entries are widths that add up, and -1 ends them. With the scroll column 2 taken off, 10
    // gives the stop 8. The entry with its top bit set gives no stop. The sums after 300 and after
    // 4 are both too large for the byte and are capped at 254, and 255 closes the list.
    w->columnLayout = {10, static_cast<std::int32_t>(0x80000005), 300, 4, -1};
    w->scrollColumn = 2;
    struct Case { const char* what; void (*send)(WindowRecord*); Bytes ops; };
    const Case cases[] = {
        {"raise on a version-50 display", [](WindowRecord* v) { WIN_SendRaiseWindow(v); }, L({47, 0, 4})},
        {"resize", [](WindowRecord* v) { WIN_SendWindowResize(v, 40, 300); }, L({47, 0, 3, 40, 255})},
        {"edit field", [](WindowRecord* v) { WIN_ShowEditField(v, 3, 4, 20); }, L({60, 41, 0, 1, 3, 4, 20, 0})},
        {"editor position", [](WindowRecord* v) { WIN_SendEditorPosition(v, 0x102, 7, true); },
         L({40, 0, 5, 2, 1, 7, 0})},
        {"tooltip removed", [](WindowRecord* v) {
             // The WIN_Write functions only append to a list that is already open, so the case
             // begins the list, ends it and sends it itself. The WIN_Send functions do all of that
             // on their own.
             WIN_BeginDisplayList();
             WIN_WriteTooltip(v, 0, 0, 0, 0, 0, nullptr);
             WIN_ListPut8(DL_END);
             WIN_SendBuiltList();
         },
         L({68, 0, 0, 0, 0, 0, 0, 0})},
        {"column stops", [](WindowRecord* v) {
             WIN_BeginDisplayList();
             WIN_WriteColumnStops(v);
             WIN_ListPut8(DL_END);
             WIN_SendBuiltList();
         }, L({62, 0, 8, 254, 254, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the first case this also drops the lists sent when the window was shown.
        Sent().clear();
        c.send(w);
        ExpectOneRequest(c.ops);
    }
}

TEST_F(DisplayListTest, EditorTextGoesInChunks) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_EDITOR, 0, 1, 0, 0, 0);
    const std::string small = "ab\ncd";
    WIN_SendEditorText(w, small.data(), small.size(), 2, false);
    ASSERT_EQ(Sent().size(), 1u);
    // A text that fits in one list has sub-code 3, which is first (1) and last (2) together. Then
    // come the byte count 5 and the line count 2 as 32-bit values, the text and a 0.
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 40, 0, 3, 5, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', '\n', 'c', 'd', 0, 13})));
    Sent().clear();
    const std::string big(40000, 'x');
    WIN_SendEditorText(w, big.data(), big.size(), 1, false);
    ASSERT_EQ(Sent().size(), 3u);
    std::size_t carried = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes& l = Sent()[i];
        // The block limit applies to the list without its two length bytes.
        EXPECT_LT(l.size() - 2, WIN_BLOCK_SIZE);
        // Byte 6 is the sub-code, behind the length, the head, the opcode and the slot. The first
        // chunk has 1, the middle one 0 and the last 2.
        EXPECT_EQ(l[6], i == 0 ? 1 : i == 2 ? 2 : 0) << i;
        // The fixed part is 9 bytes; the first chunk has 8 more for the two 32-bit sizes.
        carried += l.size() - (i == 0 ? 17 : 9);   // head, opcode, slot, sub-code (and sizes), 0, 13
    }
    EXPECT_EQ(carried, big.size());
    Sent().clear();
    WIN_SendEditorText(w, "line", 4, 1, true);
    // With the last argument true the text goes under sub-code 6 and without the sizes.
    EXPECT_EQ(Sent()[0], WithLength(L({0, 35, 40, 0, 6, 'l', 'i', 'n', 'e', 0, 13})));
}

TEST_F(DisplayListTest, CharacterModeListsAndTheirIdleRule) {
    ManualClock clock;
    clock.AdvanceMs(5000);
    PLAT_SetClock(&clock);
    // Declared after the clock, so it is destroyed before it, and the global pointer never refers
    // to a clock that is gone.
    struct Restore {
        ~Restore() { PLAT_SetClock(nullptr); }
    } restore;   // also when an assertion ends the test early
    FreshDisplay(false);
    HOST_SetSlot(HOST_SLOT_SCREEN, CaptureEntry);   // direct lists go to the SCREEN slot
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_FIRST);
    WIN_SendUpdate(1);   // empty, but more than a second since the last submission
    ASSERT_EQ(Sent().size(), 1u);
    // The capture rebuilds the slot byte as 0: the list sent was {3, 0, 4, 15, 13}.
    EXPECT_EQ(Sent()[0], L({3, 0, 0, 15, 13}));
    WIN_SendUpdate(1);   // the next list was begun with 15; too soon for another idle list
    // The manual clock has not moved since the last list, so the empty update is held back.
    EXPECT_EQ(Sent().size(), 1u);
    WIN_EmitPosition(1, 2);
    WIN_EmitUpdateValue('q');
    // Content is sent whatever the time. The argument 0 ends the list with 4, 14, where 1 ended it
    // with 13.
    WIN_SendUpdate(0);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], L({8, 0, 0, 15, 2, 1, 2, 'q', 4, 14}));
}

TEST_F(DisplayListTest, HostMessagesGoOnlyToDisplaysThatTakeThem) {
    FreshDisplay(false);
    HOST_SetSlot(HOST_SLOT_SCREEN, CaptureEntry);
    WIN_Screen().caps[86] = 0;
    WIN_SendHostMessage(7, "hi");
    EXPECT_TRUE(Sent().empty());
    WIN_Screen().caps[86] = 0x40;
    WIN_SendHostMessage(7, "hi");
    ASSERT_EQ(Sent().size(), 1u);
    // After the opcode 19 come the first argument 7, the text length 2, the text and a 0.
    EXPECT_EQ(Sent()[0], L({8, 0, 0, 19, 7, 2, 'h', 'i', 0, 13}));
    // The screen record is global, so the capability is cleared again for the tests that follow.
    WIN_Screen().caps[86] = 0;
}

// Character-mode replies with input polling: {u16 length, kind, a, b, c, event words}.
std::vector<Bytes>& Replies() {
    // A host entry is a plain function and can't capture a test's variables, so the prepared
    // replies are kept in this static list.
    static std::vector<Bytes> replies;
    return replies;
}
void ReplyingEntry(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) {
    // Length 0 is written first, so that a call with no reply left gives an empty reply. Otherwise
    // the copy below overwrites it with the real length.
    HOST_PutU16(reply, 0);
    if (Replies().empty()) return;
    // Copied before the erase, which destroys the element at the front.
    const Bytes r = Replies().front();
    Replies().erase(Replies().begin());
    std::copy(r.begin(), r.end(), reply);
}

TEST_F(DisplayListTest, CharacterModeRepliesGatherDamageAndSizes) {
    FreshDisplay(false);
    WinDisplayInfo d = WIN_DisplayInfo();
    d.polled = true;
    WIN_SetDisplayInfo(d);
    HOST_SetSlot(HOST_SLOT_HOST, ReplyingEntry);
    // The byte after the length tells the replies apart: 255 is "no news" and 1 a new screen size
    // of 100 by 40. In the first two it is itself the right edge, followed by bottom, left and
    // top.
    Replies() = {L({4, 0, 40, 10, 5, 2}), L({4, 0, 30, 20, 1, 3}), L({6, 0, 255, 0, 0, 0, 0x01, 0x42}),
                 L({4, 0, 1, 100, 40, 0})};
    // Each empty list fetches one reply, so four calls use up all four.
    for (int i = 0; i < 4; ++i) WIN_SendEmptyDisplayList();
    const WinDisplayDamage& g = WIN_DisplayDamage();
    EXPECT_EQ(g.right, 40);    // the rectangles merge: largest right and bottom, smallest left and top
    EXPECT_EQ(g.bottom, 20);
    EXPECT_EQ(g.left, 1);
    EXPECT_EQ(g.top, 2);
    // Two partial rectangles are merged and don't turn into damage of the whole screen.
    EXPECT_FALSE(g.wholeScreen);
    EXPECT_EQ(g.newColumns, 100);
    EXPECT_EQ(g.newLines, 40);
    ASSERT_EQ(WIN_QueueLength(), 1);   // the event word of the "no news" reply
    EXPECT_EQ(WIN_PeekQueue(0), 0x4201);
    EXPECT_EQ(WIN_RequestsInFlight(), 0);
    // The damage record is global and would otherwise carry these rectangles into the next test.
    WIN_ResetDisplayDamage();
}

}  // namespace
