// Top-level windows the program opens after start-up, under the window manager: a Yes/No box of
// a script is painted and a click on either of its buttons answers it.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

// The share of the window's pixels that are not black (a window never painted stays black).
double Painted(const QImage& shot, QRect r) {
    int lit = 0, all = 0;
    for (int y = r.top(); y < r.top() + r.height(); y += 2)
        for (int x = r.left(); x < r.left() + r.width(); x += 2, ++all) lit += qGray(shot.pixel(x, y)) > 24;
    return all ? static_cast<double>(lit) / all : 0;
}

// The centres of the buttons along the bottom of a box: on the lowest row that crosses exactly two
// stretches of button width that differ from the box's own colour.
std::vector<QPoint> BottomButtons(const QImage& shot, QRect box) {
    const QRgb face = shot.pixel(box.left() + 3, box.top() + box.height() - 3);
    for (int y = box.top() + box.height() - 4; y > box.top() + box.height() - 80; --y) {
        std::vector<QPoint> found;
        int start = -1;
        for (int x = box.left() + 2; x < box.left() + box.width() - 2; ++x) {
            const bool differs = xh::ColourDistance(shot.pixel(x, y), face) > 12;
            if (differs && start < 0) start = x;
            if (!differs && start >= 0) {
                if (x - start >= 50 && x - start <= 200) found.emplace_back((start + x) / 2, y);
                start = -1;
            }
        }
        if (found.size() == 2) return found;
    }
    return {};
}

class Boxes : public GuiTest {
protected:
    // Runs a script that asks Yes or No and prints the answer behind the tag; clicks the box's
    // button (0 the first, 1 the second) and returns "yes" or "no" as printed, empty without one.
    std::string AskAndClick(const std::string& tag, std::size_t button) {
        const std::filesystem::path script = session->Folder() / (tag + ".cmm");
        std::ofstream(script) << "DIALOG.YESNO \"Go on?\"\nENTRY &r\nIF &r\n  PRINT \"" << tag << "-yes\"\nELSE\n  PRINT \"" << tag
                              << "-no\"\nENDDO\n";
        session->Command("DO " + script.string());
        const auto box = session->WaitForOtherWindow();
        EXPECT_TRUE(box) << "no box came up";
        if (!box) return {};
        std::vector<QPoint> buttons;
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
            return Painted(s, *box) > 0.9 && (buttons = BottomButtons(s, *box)).size() == 2;
        })) << "the box is not painted with its two buttons";
        if (buttons.size() != 2) return {};
        session->Click(buttons[button]);
        std::string answer;
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) {
            for (const char* a : {"yes", "no"})
                if (reader.Find(s, tag + "-" + a, session->FrameRect())) answer = a;
            return !answer.empty();
        })) << "the box was not answered";
        return answer;
    }
};

TEST_F(Boxes, AYesNoBoxIsPaintedAndEachButtonGivesItsAnswer) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("WinPOS 0. 0. 40. 6.\nAREA\n");
    GUI_START(o);
    const std::string first = AskAndClick("one", 0), second = AskAndClick("two", 1);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
}

}  // namespace
