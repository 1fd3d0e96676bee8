// The Data.dump and Modify Memory dialogs: the commands their buttons build and run.
#include <cstring>

#include "data_fixture.h"
#include "core/history.h"
#include "views/data_dialogs.h"
#include "views/data_search.h"
#include "views/dump.h"
#include "core/cmdline.h"
#include "win/form.h"

namespace {

TEST(DumpDialog, OkBuildsTheCommandFromTheFields) {
    struct Case {
        DumpDialogState state;
        const char* command;
    };
    auto S = [](const char* address, std::uint8_t width, std::uint8_t access, std::uint8_t track, std::uint8_t orient,
                std::uint8_t spot, std::uint8_t hll = 0) {
        DumpDialogState s;
        s.address = address;
        s.width = width;
        s.access = access;
        s.track = track;
        s.orient = orient;
        s.spot = spot;
        s.hll = hll;
        return s;
    };
    // An untouched dialog gives no command, but one changed option is enough to build one, and the
    // missing address then leaves two blanks. Orient is on by default and is written when off, as
    // /NoOrient. Access 1 becomes the prefix e: on a plain address and the format %e once hll
    // changes the command to Var.dump.
    const Case cases[] = {
        {S("", 0, 0, 0, 1, 0), ""},
        {S("", 0, 0, 1, 1, 0), "Data.dump  /Track /DIALOG"},
        {S("0x1000", 2, 0, 0, 0, 1), "Data.dump (0x1000) /Word /NoOrient /SpotLight /DIALOG"},
        {S("main", 0, 1, 0, 1, 0), "Data.dump e:(main) /DIALOG"},
        {S("x", 3, 1, 0, 1, 0, 1), "Var.dump %e (x) /Long /DIALOG"},
    };
    for (const Case& c : cases) EXPECT_EQ(DATA_DumpDialogCommand(c.state), c.command);
    DumpDialogState flags = S("0", 0, 0, 0, 1, 0);
    flags.flagRead = flags.flagWrite = 1;
    EXPECT_EQ(DATA_DumpDialogCommand(flags), "Data.dump (0) /FLAG Read /FLAG Write /DIALOG");
}

TEST(ModifyDialog, EachOperationsCommand) {
    auto M = [](std::uint8_t op, const char* target, const char* address = "", const char* data = "", std::uint8_t width = 0) {
        ModifyDialogState s;
        s.operation = op;
        s.target = target;
        s.address = address;
        s.data = data;
        s.width = width;
        return s;
    };
    struct Case {
        ModifyDialogState state;
        const char* command;
        bool complete;
    };
    // The operation numbers select the command: 0 Set, 1 PATTERN, 2 Test, 3 COPY, 4 ComPare and 5
    // SUM. Width 3 means %TByte here, while the dump dialog's width 3 means /Long, so the two
    // numberings must not be mixed. An empty target gives an empty command that still counts as
    // complete; a compare without its second address does not.
    const Case cases[] = {
        {M(2, "0--0xFFF"), "Data.Test 0--0xFFF /Prime", true},
        {M(0, "0x100", "", "1 2", 2), "Data.Set 0x100 %Word 1 2", true},
        {M(0, "0x100", "", "1", 3), "Data.Set 0x100 %TByte 1", true},
        {M(1, "0x100--0x1FF"), "Data.PATTERN 0x100--0x1FF", true},
        {M(5, "0x100--0x1FF"), "Data.SUM 0x100--0x1FF /CRC16", true},
        {M(3, "0x100--0x1FF", "0x400"), "Data.COPY 0x100--0x1FF 0x400", true},
        {M(4, "0x100--0x1FF", ""), "", false},
        {M(0, ""), "", true},
    };
    for (const Case& c : cases) {
        bool complete = false;
        EXPECT_EQ(DATA_ModifyDialogCommand(c.state, &complete), c.command);
        EXPECT_EQ(complete, c.complete) << c.command;
    }
    ModifyDialogState hll = M(4, "a", "b");
    // With the HLL switches on, the target is wrapped as v.range() and the address as v.address(),
    // since one names an area and the other a single place.
    hll.targetHll = hll.addressHll = 1;
    bool complete = false;
    EXPECT_EQ(DATA_ModifyDialogCommand(hll, &complete), "Data.ComPare v.range(a) v.address(b)");
}

// The whole text has to match, blanks included, so a button is found as "  Up  " and a choice
// field by its full comma list. Kind 4 is skipped so that a heading with the same text is not
// taken for the control. Returns null when nothing fits.
const FormField* FieldLabelled(WindowRecord* w, const char* label) {
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f)
        if (f->text && f->kind != 4 && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
    return nullptr;
}

TEST_F(DataViews, TheDumpDialogOpensADumpAndCloses) {
    ASSERT_EQ(Run("Data.dump"), "");
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* dialog = WIN_WindowAt(0);
    EXPECT_EQ(dialog->title, "Data.dump");
    const FormField* address = nullptr;
    // The loop runs to the end of the table, so the last field of kind 16 is the one used as the
    // address.
    for (const FormField* f = static_cast<const FormField*>(dialog->form); f->mask; ++f)
        if (f->kind == 16) address = f;
    ASSERT_NE(address, nullptr);
    CBF_SetCommandLine("0x1234", 6);
    WIN_ActivateField(dialog, address);
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Word"));
    // The switch starts out on, so activating it once turns it off and /NoOrient appears in the
    // title.
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Orient"));
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Ok"));
    // One window before and one after: the dialog has closed and the dump stands in its place.
    ASSERT_EQ(WIN_WindowCount(), 1);
    WindowRecord* dump = WIN_WindowAt(0);
    EXPECT_NE(dump->title.find("Data.dump (0x1234) /Word /NoOrient /DIALOG"), std::string::npos) << dump->title;
    const DumpWindow* d = DATA_DumpOf(dump);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->widthKind, 2);
    // With /NoOrient the window begins exactly at the typed address. In the header form test,
    // which leaves orientation on, 0x2008 is shown from 0x2000.
    EXPECT_EQ(d->top, 0x1234u);
}

// The form's line in the screen model's text ("" when the window shows none).
std::string FormLine() {
    const std::string text = GUI_ModelText();
    const std::size_t at = text.find("form: ");
    // Cuts from the marker to the end of its line. If it is the last line and has no newline, the
    // length becomes very large and substr stops at the end of the text.
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// A header form's field as its procedure sees it when it is activated: the typed text first.
void Activate(WindowRecord* w, const char* label, const char* typed = "") {
    CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
    const FormField* f = FieldLabelled(w, label);
    ASSERT_NE(f, nullptr) << label;
    WIN_SetCurrentWindow(w);
    WIN_ActivateField(w, f);
}

TEST_F(DataViews, TheDialogHeaderFormShowsAndChangesTheDump) {
    Write(0x1000, {0x12, 0x34, 0x56, 0x78});
    ASSERT_EQ(Run("Data.dump 0x1000 /DIALOG"), "");
    WindowRecord* w = WIN_WindowAt(0);
    const DumpWindow* d = DATA_DumpOf(w);
    ASSERT_NE(d, nullptr);
    Refresh();
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->headerFormLines, 1);
    EXPECT_EQ(FormLine(), "form: <D:0x1000> [Find...] [Modify...] <Byte> [ ] E [ ] Track [x] Hex [x] Ascii");

    // The cell size: a new layout in words.
    Activate(w, "Byte,Word,Long,Quad,TByte,TWord", "Word");
    // The window is drawn again before the model is read, as the model shows the state of the last
    // refresh.
    Refresh();
    EXPECT_EQ(d->widthKind, 2);
    EXPECT_NE(FindRow(Model(), "1234 5678"), -1);
    EXPECT_NE(FormLine().find("<Word>"), std::string::npos);

    // Hex off keeps the characters; Ascii off then brings the words back.
    Activate(w, "Hex");
    // Width 0 means that no cells are shown. The chosen word size is still remembered, because
    // switching Ascii off next would leave an empty window and brings back width 2.
    EXPECT_EQ(d->widthKind, 0);
    EXPECT_EQ(d->ascii, 1);
    Activate(w, "Ascii");
    EXPECT_EQ(d->widthKind, 2);
    EXPECT_EQ(d->ascii, 0);
    Refresh();
    EXPECT_NE(FormLine().find("[x] Hex [ ] Ascii"), std::string::npos) << FormLine();

    // E and Track toggle; the address field moves the window but keeps the command's text.
    Activate(w, "E");
    // E is kept as bit 31 of the access class. It has to survive the address typed further down,
    // which names no class of its own.
    EXPECT_NE(d->start.access & 0x80000000u, 0u);
    Activate(w, "Track");
    EXPECT_EQ(d->track, 3);
    Activate(w, "", "0x2008");
    // Base keeps the address as typed, while top is moved down to the start of its line, 0x2000.
    EXPECT_EQ(d->base, 0x2008u);
    EXPECT_EQ(d->top, 0x2000u);
    EXPECT_NE(d->start.access & 0x80000000u, 0u);
    EXPECT_EQ(d->addressText, "0x1000");
    // Text that gives no address leaves the window where it was.
    Activate(w, "", "no such symbol");
    EXPECT_EQ(d->base, 0x2008u);
    Refresh();
    EXPECT_NE(FormLine().find("[x] E [x] Track"), std::string::npos) << FormLine();

    // Find... opens the find dialog beside the dump.
    Activate(w, "[:FIND]Find...");
    EXPECT_EQ(WIN_WindowCount(), 2);
}

TEST_F(DataViews, TheModifyDialogRunsItsOperationAndExecuteKeepsIt) {
    ASSERT_EQ(Run("Data.Set"), "");
    WindowRecord* dialog = WIN_WindowAt(0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Modify Memory");
    const FormField* texts[3] = {};
    int n = 0;
    // Collects the first three fields of kind 16 in table order; the bound on n keeps the writes
    // inside the array. The first takes the target range and the third the data.
    for (const FormField* f = static_cast<const FormField*>(dialog->form); f->mask && n < 3; ++f)
        if (f->kind == 16) texts[n++] = f;
    CBF_SetCommandLine("0x1000--0x1003", 14);
    WIN_ActivateField(dialog, texts[0]);
    CBF_SetCommandLine("0x5A", 4);
    WIN_ActivateField(dialog, texts[2]);
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Execute"));
    // The single value fills the whole range of four bytes, and the fifth stays 0 because the
    // range ends at 0x1003.
    EXPECT_EQ(Read(0x1000, 5), (std::vector<std::uint8_t>{0x5A, 0x5A, 0x5A, 0x5A, 0}));
    EXPECT_EQ(WIN_WindowAt(0), dialog);
    // Copy without its address runs nothing and the dialog stays; Cancel closes it.
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Copy"));
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Ok"));
    EXPECT_EQ(WIN_WindowAt(0), dialog);
    WIN_ActivateField(dialog, FieldLabelled(dialog, "Cancel"));
    EXPECT_EQ(WIN_WindowCount(), 0);
}

}  // namespace

namespace {

TEST_F(DataViews, FindDialogEditsTheSearchAndFindsNext) {
    // The word stands at 0x1001 and at 0x1004. One of these addresses is odd, so the search has to
    // step by bytes and not by whole words.
    Write(0x1000, {0, 0x12, 0x34, 0, 0x12, 0x34});
    // The command stores the pattern and range without searching, and the dialog opened next takes
    // them over.
    ASSERT_EQ(Run("Data.Find 0x1000--0x10FF %Word 0x1234 /NoFind"), "");
    WindowRecord* w = DATA_OpenFindDialog(nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Find in Memory");
    EXPECT_EQ(DATA_FindPatternText(), "%Word 0x1234");
    EXPECT_EQ(DATA_FindRangeText(), "D:0x1000--0x10FF");
    // The pattern and range are the user's to edit: their state does not grey a GUI control.
    int edits = 0;
    for (const FormField* f = static_cast<const FormField*>(w->form); f->mask; ++f) {
        if (f->kind != 16 && f->kind != 20 && f->kind != 34) continue;
        char text[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        // The procedure fills in the field's text and state as it does for display, so a field can
        // be checked without drawing it.
        f->procedure(f, text, &state);
        EXPECT_LT(state, 2) << text;
        ++edits;
    }
    // Without this lower limit the loop would also pass if the form had no fields of these kinds
    // and nothing had been checked.
    EXPECT_GE(edits, 2);
    WIN_ActivateField(w, FieldLabelled(w, "Find Next"));
    EXPECT_EQ(Message(), "data 12 34 found in D:0x1000--0x10FF at D:0x1001");
    WIN_ActivateField(w, FieldLabelled(w, "Find Next"));
    EXPECT_EQ(Message(), "data 12 34 found in D:0x1000--0x10FF at D:0x1004");
    // Up: the next search runs backwards.
    WIN_ActivateField(w, FieldLabelled(w, "  Up  "));
    EXPECT_EQ(DATA_FindBackward(), 1);
    // The last match was at 0x1004, so going backwards the next one is 0x1001.
    WIN_ActivateField(w, FieldLabelled(w, "Find Next"));
    EXPECT_EQ(Message(), "data 12 34 found in D:0x1000--0x10FF at D:0x1001");
    WIN_ActivateField(w, FieldLabelled(w, "  Clear  "));
    EXPECT_FALSE(DATA_FindHasPattern());
    // The goto dialog takes the same window identity: the find dialog goes.
    AddressValue a{0x2345, ACCESS_D};
    WindowRecord* g = DATA_OpenGotoDialog(&a);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(WIN_WindowCount(), 1);
    // The address handed over at opening is already in the form, so the button can be used without
    // typing, and the result is read from the tracked data address.
    WIN_ActivateField(g, FieldLabelled(g, "Goto"));
    AddressValue t{};
    ASSERT_TRUE(EMU_TrackDataAddress(&t));
    EXPECT_EQ(t.offset, 0x2345u);
}

}  // namespace

namespace {

TEST_F(DataViews, AddressChoicesOfferTheSelectionAndTheRecallLists) {
    // The texts below are compared whole, so entries left by earlier tests would break them.
    COM_ResetHistory();
    COM_AddAddressRecall("main");
    COM_AddRangeRecall("0x100--0x1FF");
    ASSERT_EQ(Run("Data.dump 0x1000 /WIDTH 16."), "");
    Refresh();
    // The dump's cursor supplies the selection, D:0x1000, which comes first among the choices.
    ASSERT_TRUE(DATA_DumpCursorAt(WIN_WindowAt(0), 1, 0, false));
    char buffer[4096];
    DATA_AddressChoiceText("\1", buffer, sizeof buffer);
    // The selection, the recalled address and the recalled range are separated by byte 1. It is
    // written \001 before 0x100 because an octal escape takes up to three digits and would
    // otherwise swallow the 0. The second function gives the same list without the ranges.
    EXPECT_EQ(std::string(buffer), "D:0x1000\1main\0010x100--0x1FF");
    DATA_AddressTextOrChoice("\1", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "D:0x1000\1main");
    DATA_AddressChoiceText("0x4000", buffer, sizeof buffer);
    // An empty text writes nothing, so the buffer still holds the 0x4000 of the call before.
    DATA_AddressChoiceText("", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0x4000");
}

}  // namespace
