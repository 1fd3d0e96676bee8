#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "front/headless/screen_model.h"
#include "win/form.h"
#include "win/form_builder.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/refresh.h"
#include "win/win_support.h"

namespace {

using namespace winsupport;

class ScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshDisplay();
        GUI_ModelReset();
    }
    void TearDown() override { WIN_ResetWindowRecords(); }
    // Every list sent so far goes to the model.
    void Deliver() {
        for (const Bytes& l : Sent()) ASSERT_TRUE(GUI_ModelApplyList(l.data(), l.size()));
        Sent().clear();
    }
};

void Fill(WindowRecord* w, std::mt19937& rng, int changes) {
    static const std::uint32_t kAttributes[] = {0x0000, 0x6800, 0x7E00, 0x300000 | 0xC400, 0x0100, 0xF700};
    const int width = w->geometry.width, height = w->geometry.height;
    WIN_SetCurrentWindow(w);
    WIN_SelectOutputArea(3);
    for (int i = 0; i < changes; ++i) {
        const int column = static_cast<int>(rng() % static_cast<unsigned>(width));
        const int line = static_cast<int>(rng() % static_cast<unsigned>(height));
        const int run = 1 + static_cast<int>(rng() % 6);
        const int pick = static_cast<int>(rng() % 4);
        // Characters from the escaped range, the printable range and the top half, often repeated.
        const int ch = pick == 0 ? static_cast<int>(rng() % 5) : pick == 1 ? 'a' + static_cast<int>(rng() % 3)
                                                                            : static_cast<int>(rng() % 256);
        // Attributes of 0xF0 and above are graphic cells, which text windows do not hold.
        std::uint32_t attribute = kAttributes[rng() % 5];
        attribute |= (rng() % 3) << 16;
        WIN_SetAttribute(attribute);
        WIN_SetPosition(column, line);
        for (int k = 0; k < run; ++k) WIN_PutChar(ch);
    }
    w->changeFlags |= WIN_CH_STATE1;
}

void ExpectModelMatches(WindowRecord* w) {
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_NE(m, nullptr);
    const int line0 = w->maxHeaderLines - w->geometry.headerLines;
    // Attribute bits 16-23 reach the display only for windows with extended attributes.
    const ScreenCell mask = (w->creationFlags & WIN_CF_EXTENDED_ATTRIBUTES) ? 0xFFFFFF : 0xFFFF;
    for (int line = 0; line < w->geometry.height; ++line) {
        for (int c = 0; c < w->geometry.width; ++c) {
            const ScreenCell cell = w->cells[(line0 + line) * w->bufferColumns + c];
            ASSERT_EQ(m->Cell(c, line) & mask, cell & mask) << "slot " << w->slotId << " at " << c << "," << line;
        }
    }
}

// A shown window of the given contents size with a text printed at (column, line) of its body,
// then one screen update.
WindowRecord* ShowWithText(int width, int height, const char* title, int column, int line, const char* text) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    w->contentWidth = width;
    w->contentHeight = height;
    w->title = title;
    WIN_ShowNewWindow();
    WIN_SelectOutputArea(3);
    WIN_SetPosition(column, line);
    WIN_PutString(text);
    w->changeFlags |= WIN_CH_STATE1;
    WIN_UpdateGuiScreen();
    return w;
}

TEST_F(ScreenModelTest, RoundTripOfRandomWindowContents) {
    std::mt19937 rng(20261221);
    std::vector<WindowRecord*> windows;
    for (int i = 0; i < 10; ++i) {
        WindowRecord* w = WIN_CreateWindow(i % 3 == 0 ? std::uint32_t{WIN_CF_EXTENDED_ATTRIBUTES} : 0u, 0, 1, 0, 0, 0);
        w->requestedWidth = 60 + i;
        w->requestedHeight = 18;
        char title[16];
        std::snprintf(title, sizeof title, "B::W %d", i);
        w->title = title;
        WIN_ShowNewWindow();
        windows.push_back(w);
    }
    int continued = 0;
    for (int round = 0; round < 6; ++round) {
        for (WindowRecord* w : windows) Fill(w, rng, round == 0 ? 400 : 1 + static_cast<int>(rng() % 30));
        WIN_UpdateGuiScreen();
        for (const Bytes& l : Sent()) continued += l[l.size() - 1] == DL_CONTINUED;
        Deliver();
        for (WindowRecord* w : windows) ExpectModelMatches(w);
    }
    EXPECT_GT(continued, 0);   // the full first round did not fit one list
    EXPECT_EQ(GUI_ModelWindow(windows[3]->slotId)->title, "B::W 3");
    EXPECT_EQ(GUI_ModelWindow(windows[3]->slotId)->width, 63);
}

TEST_F(ScreenModelTest, WindowLifeCycleAndText) {
    WindowRecord* w = ShowWithText(5, 2, "B::AREA", 0, 1, "hi\x01");
    WIN_SendCommandLine(3, "B::", "PRINT 1", 0);
    Deliver();
    EXPECT_EQ(GUI_ModelText(), "window 0 5x2: B::AREA\n\nhi.\n");
    EXPECT_EQ(GUI_ModelFrame().commandText, "PRINT 1");
    const std::string path = std::string(ZQ7_BINARY_DIR) + "/screen_model_test.txt";
    ASSERT_TRUE(GUI_ModelWriteText(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), GUI_ModelText());
    std::remove(path.c_str());

    WIN_DestroyWindow(w);
    Deliver();
    EXPECT_EQ(GUI_ModelWindow(0), nullptr);
    EXPECT_EQ(GUI_ModelText(), "");
}

TEST_F(ScreenModelTest, TheMessageLineLeadsTheText) {
    ShowWithText(3, 1, "B::T", 0, 0, "xyz");
    WIN_ShowMessageText("ready");
    WIN_UpdateGuiScreen();
    Deliver();
    EXPECT_EQ(GUI_ModelText(), "message: ready\nwindow 0 3x1: B::T\nxyz\n");
}

TEST_F(ScreenModelTest, MalformedListsAreRefused) {
    const Bytes good = WithLength(L({0, 35, 30, 1, 0, 0, 0, 0, 0, 0, 3, 0, 8, 16, 4, 1, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0,
                                     'T', 0, 0, 31, 1, 'a', 'b', 4, 13}));
    ASSERT_TRUE(GUI_ModelApplyList(good.data(), good.size()));
    EXPECT_EQ(GUI_ModelWindow(1)->Cell(1, 0) & 0xFF, static_cast<std::uint32_t>('b'));
    struct Case { const char* what; Bytes list; };
    const Case cases[] = {
        {"truncated operand", WithLength(L({0, 35, 31, 1, 2, 3}))},
        {"unknown opcode", WithLength(L({0, 35, 31, 1, 'x', 4, 23, 1, 13}))},
        {"wrong head", WithLength(L({4, 31, 1, 'x', 4, 13}))},
        {"length beyond the buffer", L({40, 0, 0, 35, 13})},
        {"bytes after the end", WithLength(L({0, 35, 13, 38}))},
    };
    for (const Case& c : cases) EXPECT_FALSE(GUI_ModelApplyList(c.list.data(), c.list.size())) << c.what;
    // What a bad list applied before its fault stays; nothing beyond it.
    EXPECT_EQ(GUI_ModelWindow(1)->Cell(0, 0) & 0xFF, static_cast<std::uint32_t>('x'));
}

// The way the front end's SCREEN driver hands lists to the model: behind the Host driver's request
// 35 the driver receives {u16 number of opcode bytes, opcodes}.
void ModelScreenEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    HOST_PutU16(reply, 0);
    GUI_ModelApplyOpcodes(request + 2, HOST_GetU16(request));
}

TEST_F(ScreenModelTest, ListsReachTheModelThroughTheHostDriver) {
    HOST_ResetHostDriver();
    HOST_SetSlot(HOST_SLOT_HOST, HOST_HostDriver);
    HOST_SetSlot(HOST_SLOT_SCREEN, ModelScreenEntry);
    ShowWithText(3, 1, "B::T", 0, 0, "xyz");
    WIN_UpdateGuiScreen();   // idle: the head alone, which the Host driver does not pass on
    EXPECT_EQ(GUI_ModelText(), "window 0 3x1: B::T\nxyz\n");
    EXPECT_EQ(GUI_ModelFrame().finalLists, 2);   // the create request and the first update
    HOST_ResetHostDriver();
}

}  // namespace

// A header form above a list and a footer below it, as a window that shows cells gets them from
// the window system: the form reaches the model as controls with their states, the footer as the
// cells of the window's last line.
namespace headerform {
char g_address[32] = "0x1000";
std::uint8_t g_track = 0;
const FormField kForm[] = {
    {1, -1, -1, 0, 0, 0, nullptr, 0, 0, "address", nullptr, nullptr, nullptr},
    {1, 17, 0, 8, 0, 16, WIN_FieldStringText, 0, 31, "", nullptr, g_address, nullptr},
    {1, -1, -1, 19, 0, 12, nullptr, 0, 1, "Track", nullptr, &g_track, nullptr},
    {1, -1, -1, 27, 0, 14, nullptr, 0, 0, "Find...", "FIND", nullptr, nullptr},
    {},
};
int Redraw(WindowRecord*) {
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    for (int line = 0; line < 4; ++line) {
        WIN_SetPosition(0, line);
        WIN_PutString("body");
    }
    return 1;
}
void Footer(WindowRecord*) { WIN_PutString("at 0x1000"); }
}  // namespace headerform

// A window that is a form all through (a settings form, the version form) shows its controls as
// "form:" lines too: its cells hold nothing a reader of the text could use.
TEST_F(ScreenModelTest, AFormWindowShowsItsControls) {
    static std::vector<FormField> fields;
    static std::uint8_t choice = 1;
    fields.clear();
    FormBuilder b{fields};
    b.Label(0, 0, "Kind");
    b.Radio(0, 1, "First", "K.FIRST", &choice, 0);
    b.Radio(12, 1, "Second", "K.SECOND", &choice, 1);
    b.Button(0, 2, "Close", "K.CLOSE");
    WindowRecord* w = WIN_OpenFormWindow(b.Done(), "KIND", -1, nullptr);
    ASSERT_NE(w, nullptr);
    WIN_RefreshWindows(1);
    WIN_UpdateGuiScreen();
    Deliver();
    const std::string text = GUI_ModelText();
    EXPECT_NE(text.find("form: Kind\nform: ( ) First (*) Second\nform: [Close]\n"), std::string::npos) << text;
}

TEST_F(ScreenModelTest, HeaderFormAndFooterOfAList) {
    using namespace headerform;
    g_track = 0;
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    w->contentWidth = 20;
    w->contentHeight = 4;
    w->title = "B::LIST";
    w->redraw = Redraw;
    w->footerProc = Footer;
    WIN_AttachHeaderForm(w, kForm, 0);
    WIN_ShowNewWindow();
    WIN_RefreshWindows(1);
    WIN_UpdateGuiScreen();
    Deliver();
    const ScreenModelWindow* m = GUI_ModelWindow(w->slotId);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->headerFormLines, 1);
    EXPECT_EQ(GUI_ModelText(), "window 0 20x4: B::LIST\n"
                               "form: address <0x1000> [ ] Track [Find...]\n"
                               "body\nbody\nbody\nat 0x1000\n");
    // The footer is drawn over the last line in an attribute of its own.
    EXPECT_NE(m->Cell(0, 3) >> 8, m->Cell(0, 2) >> 8);
    EXPECT_EQ(m->Cell(12, 3) >> 8, m->Cell(0, 3) >> 8);   // the rest of the line cleared in it

    // The next redraw sends the states that changed: the tick and the field's new text.
    g_track = 1;
    std::snprintf(g_address, sizeof g_address, "0x2000");
    w->changeFlags |= WIN_CH_REDRAW;
    WIN_RefreshWindows(1);
    WIN_UpdateGuiScreen();
    Deliver();
    EXPECT_NE(GUI_ModelText().find("form: address <0x2000> [x] Track [Find...]\n"), std::string::npos);
    std::snprintf(g_address, sizeof g_address, "0x1000");
}
