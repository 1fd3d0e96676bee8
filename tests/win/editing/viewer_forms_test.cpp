// The TYPE and DUMP windows' header forms and the find dialog as the screen model shows them: the
// fields follow the window, and each control moves the window or runs its search.
#include <cstring>

#include "front/headless/screen_model.h"
#include "win/editing/edit_fixture.h"
#include "win/form.h"
#include "win/viewers.h"
#include "win/viewers_internal.h"

namespace {

struct ViewerForms : EditTest {
    // Every window redrawn, its lists in the screen model.
    void Refresh() {
        for (int i = 0; i < WIN_WindowCount(); ++i) WIN_WindowAt(i)->changeFlags |= WIN_CH_REDRAW;
        WIN_RefreshAllWindows();
        WIN_UpdateGuiScreen();
        Events();
    }
    // The form lines the model shows for a window, one string joined by "|".
    static std::string FormLines(const WindowRecord* w) {
        const std::string text = GUI_ModelText();
        const std::size_t at = text.find(w->title);
        std::string lines;
        for (std::size_t l = text.find('\n', at) + 1; text.compare(l, 6, "form: ") == 0; l = text.find('\n', l) + 1)
            lines += (lines.empty() ? "" : "|") + text.substr(l + 6, text.find('\n', l) - l - 6);
        return lines;
    }
    static const FormField* Labelled(const WindowRecord* w, const char* label) {
        for (const FormField* f = static_cast<const FormField*>(w->form); f && f->mask; ++f)
            if (f->text && f->kind != 4 && std::strcmp(static_cast<const char*>(f->text), label) == 0) return f;
        return nullptr;
    }
    // A field activated as the display reports it: a typed text first.
    void Activate(WindowRecord* w, const char* label, const char* typed = "") {
        CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
        const FormField* f = Labelled(w, label);
        ASSERT_NE(f, nullptr) << label;
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
        Refresh();
    }
    // The n-th edit field (kind 16) of a form, from 0, given a typed text.
    void Type(WindowRecord* w, int n, const char* typed) {
        CBF_SetCommandLine(typed, static_cast<int>(std::strlen(typed)));
        const FormField* f = static_cast<const FormField*>(w->form);
        for (int seen = 0; f->mask; ++f)
            if (f->kind == 16 && seen++ == n) break;
        ASSERT_NE(f->mask, 0) << n;
        WIN_SetCurrentWindow(w);
        WIN_ActivateField(w, f);
        Refresh();
    }
    WindowRecord* Open(const std::string& command) {
        EXPECT_TRUE(Cmd(command)) << command;
        WindowRecord* w = WIN_CurrentWindow();
        Refresh();
        return w;
    }
    static std::string Numbered(int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(ViewerForms, TheHeaderFormsShowTheWindowsPositionAndSize) {
    Write("t.txt", Numbered(4));
    WindowRecord* type = Open("TYPE " + Path("t.txt") + " 2.");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(FormLines(type), "<2.> of 4. [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] [ ] Track");
    WindowRecord* dump = Open("DUMP " + Path("t.txt"));
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(FormLines(dump), "<0.> of 28. [[:FULLUP3D]] [[:FULLDOWN3D]] [Find...] [ ] Track [x] Hex [x] Ascii");
}

TEST_F(ViewerForms, EachHeaderFieldMovesOrSwitchesItsWindow) {
    Write("n.txt", Numbered(300));
    WindowRecord* type = Open("TYPE " + Path("n.txt"));
    ASSERT_NE(type, nullptr);
    const int body = type->geometry.height - type->geometry.headerLines;
    Type(type, 0, "120.");
    EXPECT_EQ(type->scrollLine, 119);
    EXPECT_EQ(FormLines(type).rfind("<120.> of 300.", 0), 0u) << FormLines(type);
    Activate(type, "[:FULLDOWN3D]");
    EXPECT_EQ(type->scrollLine, 300 - body);
    Activate(type, "[:FULLUP3D]");
    EXPECT_EQ(type->scrollLine, 0);
    Activate(type, "Track");
    EXPECT_EQ(WIN_ViewerOf(type)->track, 1);   // on, and synchronised at the refresh
    EXPECT_NE(FormLines(type).find("[x] Track"), std::string::npos);

    WindowRecord* dump = Open("DUMP " + Path("n.txt"));
    ASSERT_NE(dump, nullptr);
    Viewer& d = *WIN_ViewerOf(dump);
    const int bytes = d.bytesPerLine;
    Type(dump, 0, "0x400");
    EXPECT_EQ(dump->scrollLine, 0x400 / bytes);
    EXPECT_EQ(d.marked, 0x400);
    EXPECT_EQ(FormLines(dump).rfind("<" + std::to_string(0x400 / bytes * bytes) + ".>", 0), 0u) << FormLines(dump);
    Activate(dump, "[:FULLDOWN3D]");
    const int size = static_cast<int>(Numbered(300).size());
    EXPECT_EQ(dump->scrollLine, (size - 1) / bytes - (dump->geometry.height - dump->geometry.headerLines) + 1);
    // Hex off keeps the characters and more of them fit a line; Ascii off then brings hex back.
    Activate(dump, "Hex");
    EXPECT_FALSE(d.hex);
    EXPECT_TRUE(d.ascii);
    EXPECT_GT(d.bytesPerLine, bytes);
    Activate(dump, "Ascii");
    EXPECT_TRUE(d.hex);
    EXPECT_FALSE(d.ascii);
    EXPECT_NE(FormLines(dump).find("[x] Hex [ ] Ascii"), std::string::npos) << FormLines(dump);
}

TEST_F(ViewerForms, TheFindDialogSearchesTheViewersFileAndTheViewerFollowsUntilItCloses) {
    Write("f.txt", "alpha\nbeta one\n\tBeta two\nbeta three\n");
    WindowRecord* type = Open("TYPE " + Path("f.txt"));
    ASSERT_NE(type, nullptr);
    Activate(type, "[:FIND]Find...");
    WindowRecord* dialog = WIN_CurrentWindow();
    ASSERT_NE(dialog, type);
    EXPECT_EQ(dialog->windowId, 0x46494F45u);
    EXPECT_EQ(dialog->kindNumber, 46);
    EXPECT_EQ(dialog->contentWidth, 44);
    EXPECT_EQ(dialog->contentHeight, 7);
    EXPECT_EQ(WIN_ViewerOf(type)->track, 2);
    EXPECT_EQ(FormLines(dialog), "<>|<>|( ) Up (*) Down [ ] Case Ignore|[Find Next] [Find First]|[Clear] [Cancel]");

    // The text sets the pattern, which both fields show; each search moves the viewer's cursor.
    Type(dialog, 1, "beta");
    EXPECT_EQ(FormLines(dialog).rfind("<0x62 0x65 0x74 0x61 >|<beta>|( ) Up", 0), 0u) << FormLines(dialog);
    struct Step {
        const char* control;
        const char* message;   // "" when the control searches nothing
        int line;              // the viewer's cursor line after it (from 0)
    };
    const Step steps[] = {
        {"Find Next", "found at 6. line 2. column 1.", 1},
        {"Find Next", "found at 25. line 4. column 1.", 3},
        {"  Up  ", "", 3},
        {"Find Next", "found at 6. line 2. column 1.", 1},
        {"Case Ignore", "", 1},   // forward again, case ignored
        {"Find Next", "found at 16. line 3. column 9.", 2},
        {"Find First", "found at 6. line 2. column 1.", 1},
    };
    for (const Step& s : steps) {
        WIN_ClearMessageLine();
        Activate(dialog, s.control);
        if (*s.message) {
            EXPECT_EQ(WIN_MessageLineText(), s.message) << s.control;
        }
        EXPECT_EQ(WIN_ViewerOf(type)->cursorLine, s.line) << s.control;
    }
    EXPECT_NE(FormLines(dialog).find("[x] Case Ignore"), std::string::npos) << FormLines(dialog);
    // A hexadecimal pattern: "two" as its bytes.
    Type(dialog, 0, "0x74 0x77 0x6F");
    EXPECT_EQ(WIN_FindState().pattern, (std::vector<std::uint8_t>{'t', 'w', 'o'}));
    EXPECT_NE(FormLines(dialog).find("|<two>|"), std::string::npos) << FormLines(dialog);
    Activate(dialog, "  Clear  ");
    EXPECT_TRUE(WIN_FindState().pattern.empty());
    EXPECT_EQ(FormLines(dialog).rfind("<>|<>|( ) Up (*) Down [ ] Case Ignore", 0), 0u) << FormLines(dialog);
    Activate(dialog, " Cancel  ");
    EXPECT_EQ(WIN_WindowCount(), 1);
    EXPECT_EQ(WIN_ViewerOf(type)->track, 0);
}

TEST_F(ViewerForms, TheDumpFollowsTheFindDialogAndOpeningItAgainReplacesIt) {
    Write("b.bin", std::string("\x01\x02\x03\xFF\x10\x01\x02", 7));
    WindowRecord* dump = Open("DUMP " + Path("b.bin"));
    ASSERT_NE(dump, nullptr);
    Activate(dump, "[:FIND]Find...");
    Activate(dump, "[:FIND]Find...");
    ASSERT_EQ(WIN_WindowCount(), 2);
    WindowRecord* dialog = WIN_CurrentWindow();
    Type(dialog, 0, "1 2");
    // Bytes that are not all printable show no text.
    EXPECT_EQ(FormLines(dialog).rfind("<0x01 0x02 >|<>|", 0), 0u) << FormLines(dialog);
    Activate(dialog, "Find Next");
    EXPECT_EQ(WIN_ViewerOf(dump)->marked, 0);
    Activate(dialog, "Find Next");
    EXPECT_EQ(WIN_ViewerOf(dump)->marked, 5);
    Activate(dialog, "Find Next");
    EXPECT_EQ(WIN_MessageLineText(), "not found.");
}

}  // namespace
