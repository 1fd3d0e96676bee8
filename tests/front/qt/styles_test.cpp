// Gradient fills and their solid fallbacks, and the translucent-window effect.
#include <QGraphicsOpacityEffect>
#include <QMdiSubWindow>
#include <QPainter>

#include "front/qt/desktop.h"
#include "front/qt/settings.h"
#include "qt_fixture.h"

using qttest::QtFront;

namespace {

// Paints one fill over magenta, a colour no fill uses, so a row left unpainted shows up in the
// comparisons.
QImage Fill(qtfe::GradientFill kind, bool visualStyle) {
    QImage img(10, 20, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    qtfe::GUI_FillGradient(p, kind, img.rect(), QColor(0, 0, 255), QColor(255, 255, 255), visualStyle);
    return img;
}

// The fills are compared from top to bottom along x = 5 only; differences across a row are not
// seen.
std::vector<QRgb> Column(const QImage& img) {
    std::vector<QRgb> out;
    for (int y = 0; y < img.height(); ++y) out.push_back(img.pixel(5, y));
    return out;
}

}  // namespace

TEST_F(QtFront, GradientsAndTheirFallbacks) {
    const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // Fallbacks: solid colour 2 with colour 1 edges of 2 pixels.
    std::vector<QRgb> bottom(20, white), top(20, white), both(20, white);
    for (int y : {18, 19}) bottom[static_cast<std::size_t>(y)] = blue;
    for (int y : {0, 1}) top[static_cast<std::size_t>(y)] = blue;
    for (int y : {0, 1, 18, 19}) both[static_cast<std::size_t>(y)] = blue;
    // The header has no edges: its fallback is colour 1 throughout, not colour 2.
    EXPECT_EQ(Column(Fill(qtfe::GradientFill::Header, false)), std::vector<QRgb>(20, blue));
    EXPECT_EQ(Column(Fill(qtfe::GradientFill::BottomEdged, false)), bottom);
    EXPECT_EQ(Column(Fill(qtfe::GradientFill::TopEdged, false)), top);
    EXPECT_EQ(Column(Fill(qtfe::GradientFill::BothEdged, false)), both);

    // With gradients: the top-edged fill runs from colour 1 to colour 2 in its top fifth.
    const std::vector<QRgb> g = Column(Fill(qtfe::GradientFill::TopEdged, true));
    // Blue is 255 in both colours, so red alone tells the mix: 0 is colour 1, 255 is colour 2. A
    // fifth of 20 rows is rows 0 to 3, and row 10 is already plain colour 2.
    EXPECT_EQ(qBlue(g[0]), 255);
    EXPECT_LT(qRed(g[0]), 64);
    EXPECT_GT(qRed(g[3]), qRed(g[0]));
    EXPECT_EQ(g[10], white);
    const std::vector<QRgb> h = Column(Fill(qtfe::GradientFill::Header, true));
    EXPECT_GT(qRed(h[0]), qRed(h[9]));        // top half from colour 2 towards colour 1
    EXPECT_LT(qBlue(h[19]), qBlue(h[10]));    // bottom half darker towards 80 %

    // NOGRADIENT in the SCREEN= section: every fill is its fallback.
    std::uint8_t reply[64] = {};
    // This turns gradients off for later fills too, so it has to come after the gradient checks.
    // The last fill asks for the visual style and still gets the fallback.
    qtfe::GUI_ParseScreenConfig("NOGRADIENT", reply);
    EXPECT_FALSE(qtfe::GUI_GradientsAvailable());
    EXPECT_EQ(Column(Fill(qtfe::GradientFill::TopEdged, true)), top);
}

TEST_F(QtFront, TranslucentTwiceLeavesOneEffect) {
    QWidget top;
    qtfe::GUI_SetTranslucent(&top, true);
    qtfe::GUI_SetTranslucent(&top, true);
    // A top-level widget is faded through its window opacity, 178 of 255 or about 0.7.
    EXPECT_NEAR(top.windowOpacity(), 178.0 / 255.0, 0.01);
    qtfe::GUI_SetTranslucent(&top, false);
    EXPECT_DOUBLE_EQ(top.windowOpacity(), 1.0);

    QMdiSubWindow sub;
    qtfe::GUI_SetTranslucent(&sub, true);
    // An MDI subwindow is faded by a graphics effect instead. The second call must keep the same
    // effect object, and switching translucency off must remove it.
    auto* first = sub.graphicsEffect();
    qtfe::GUI_SetTranslucent(&sub, true);
    ASSERT_TRUE(sub.graphicsEffect());
    EXPECT_EQ(sub.graphicsEffect(), first);
    EXPECT_NEAR(qobject_cast<QGraphicsOpacityEffect*>(sub.graphicsEffect())->opacity(), 178.0 / 255.0, 0.01);
    qtfe::GUI_SetTranslucent(&sub, false);
    EXPECT_EQ(sub.graphicsEffect(), nullptr);
}
