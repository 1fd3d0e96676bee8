// The GUI tests' common ground: a session on the demo program with the windows a test lays out,
// skipped where the virtual display's tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "front/qt/icons.h"
#include "gui/xharness.h"

namespace guitest {

// A start script that brings up the simulator with the demo program and then runs `windows`.
inline std::string DemoScript(const std::string& windows) {
    return "B::\nSYStem.CPU H8S2377\nSYStem.Up\nData.LOAD " + std::string(ZQ7_BINARY_DIR) + "/demo.coff\n" + windows + "ENDDO\n";
}

// The button that shows the icon of that text (its pixel rows, or ":" and a built-in icon's name):
// its centre.
inline std::optional<QPoint> FindIconText(const QImage& shot, QRect within, const std::string& iconText) {
    qtfe::IconIndices pixels{};
    if (!qtfe::GUI_DrawIconText(iconText, pixels, false)) return std::nullopt;
    within &= shot.rect();
    for (int y = within.top(); y + qtfe::kIconSize <= within.bottom(); ++y)
        for (int x = within.left(); x + qtfe::kIconSize <= within.right(); ++x) {
            bool all = true;
            for (int i = 0; i < qtfe::kIconSize * qtfe::kIconSize && all; ++i) {
                if (pixels[static_cast<std::size_t>(i)] == qtfe::kIconBackground) continue;
                const QColor want = qtfe::GUI_IconPalette(pixels[static_cast<std::size_t>(i)], Qt::white);
                const QColor got(shot.pixel(x + i % qtfe::kIconSize, y + i / qtfe::kIconSize));
                all = std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) + std::abs(want.blue() - got.blue()) < 60;
            }
            if (all) return QPoint(x + qtfe::kIconSize / 2, y + qtfe::kIconSize / 2);
        }
    return std::nullopt;
}

// The button that shows the built-in icon of that name (a toolbar button, a header button).
inline std::optional<QPoint> FindIcon(const QImage& shot, QRect within, const char* icon) {
    return FindIconText(shot, within, std::string(":") + icon);
}

// The top-left pixel of the controls of the form window shown at the frame's top left (WinPOS
// 0. 0.): right of the left edge of its title bar and below it, where the style's window colour
// begins.
inline std::optional<QPoint> FormOrigin(xh::Session& session) {
    constexpr QRgb kFace = qRgb(239, 239, 239);
    constexpr int kBorder = 4;
    std::optional<QPoint> origin;
    session.WaitForShot([&](const QImage& shot) {
        const QRect frame = session.FrameRect();
        const auto closes = xh::CloseButtons(shot, frame);
        if (closes.empty()) return false;
        const QPoint close = *std::min_element(closes.begin(), closes.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        const QRgb empty = shot.pixel(frame.right() - 40, frame.bottom() - 200);
        // The title bar ends where a few pixels in a row show the empty frame (one such pixel may be
        // part of the title's text).
        auto empties = [&](int x) {
            for (int k = 1; k <= 3; ++k)
                if (x - k <= frame.left() || xh::ColourDistance(shot.pixel(x - k, close.y()), empty) > 10) return false;
            return true;
        };
        int left = close.x();
        while (left > frame.left() && !empties(left)) --left;
        int top = close.y();
        while (top < frame.bottom() && shot.pixel(left + 20, top) != kFace) ++top;
        if (top >= frame.bottom()) return false;
        origin = QPoint(left + kBorder, top);
        return true;
    });
    return origin;
}

// The middle of a check mark or radio circle, or of the left part of a field, at that column and
// line of a form whose controls start at `origin`.
inline QPoint Control(QPoint origin, int column, int line) {
    constexpr int kCell = 8, kControlLine = 20, kControlMargin = 2, kMark = 7;
    return origin + QPoint(kControlMargin + column * kCell + kMark, kControlMargin + line * kControlLine + kControlLine / 2);
}

class GuiTest : public ::testing::Test {
protected:
    // Starts the session; the test is skipped without the tools and fails when the program does
    // not come up.
    bool Start(xh::SessionOptions options) {
        if (const std::string why = xh::MissingTools(); !why.empty()) {
            skipped_ = why;
            return false;
        }
        session = std::make_unique<xh::Session>(std::move(options));
        EXPECT_EQ(session->Error(), "");
        return session->Error().empty();
    }
    void TearDown() override {
        if (session && session->Running()) {
            EXPECT_EQ(session->Quit(), 0);
        }
    }
    const std::string& Skipped() const { return skipped_; }

    std::unique_ptr<xh::Session> session;
    xh::ScreenReader reader;

private:
    std::string skipped_;
};

// Starts the session or leaves the test (skipped without the tools).
#define GUI_START(options)                                      \
    do {                                                        \
        if (!Start(options)) {                                  \
            if (!Skipped().empty()) GTEST_SKIP() << Skipped();  \
            return;                                             \
        }                                                       \
    } while (0)

}  // namespace guitest
