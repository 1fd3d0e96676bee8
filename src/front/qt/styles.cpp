// Small drawing services of the painting code: themed scroll-bar parts and tree glyphs through
// the widget style, two-colour gradient fills with their solid fallbacks, the translucent-window
// effect and the keyboard-cue state.
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "front/qt/desktop.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Draws single parts for the painting code, which passes in its painter, rectangle and colours.
// Gradient fills go by the gradient setting and the caller's visualStyle flag, and fall back to
// solid colours when either is off. Scroll parts and tree glyphs are handed to the application's
// widget style, with a return value of 0 for drawn and 1 for left to the caller. The only state
// held here is the flag for hiding the keyboard cues; translucency is kept in the window itself.
struct StyleState {
    bool hidePrefixes = false;
};
StyleState g_style;

// About 0.7 of full opacity.
constexpr qreal kTranslucentOpacity = 178.0 / 255.0;

// Whole-number scaling, so 192 at 80 percent gives 153. The percentage must stay within 0 to 100,
// since QColor takes no component above 255. The alpha of the colour is not carried over.
QColor Scaled(const QColor& c, int percent) {
    return QColor(c.red() * percent / 100, c.green() * percent / 100, c.blue() * percent / 100);
}

void Vertical(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom) {
    // Slices computed by the callers can be empty, for example a fifth of a height below 5.
    if (r.height() <= 0) return;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

}  // namespace

bool GUI_GradientsAvailable() { return GUI_Settings().gradient; }

// For the edged kinds c1 is the edge colour and c2 the body colour. MenuColumn uses c1 only in the
// solid case; its gradient comes from the application palette.
void GUI_FillGradient(QPainter& p, GradientFill kind, const QRect& r, const QColor& c1, const QColor& c2,
                      bool visualStyle) {
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // In the solid case the blended edges become lines two pixels thick.
    if (!GUI_GradientsAvailable() || !visualStyle) {
        switch (kind) {
            case GradientFill::Header: p.fillRect(r, c1); break;
            case GradientFill::BottomEdged:
                p.fillRect(r, c2);
                p.fillRect(QRect(x, y + h - 2, w, std::min(2, h)), c1);
                break;
            case GradientFill::TopEdged:
                p.fillRect(r, c2);
                p.fillRect(QRect(x, y, w, std::min(2, h)), c1);
                break;
            case GradientFill::BothEdged:
                p.fillRect(r, c2);
                p.fillRect(QRect(x, y, w, std::min(2, h)), c1);
                p.fillRect(QRect(x, y + h - 2, w, std::min(2, h)), c1);
                break;
            case GradientFill::MenuColumn: p.fillRect(r, c1); break;
        }
        return;
    }
    switch (kind) {
        case GradientFill::Header:
            // The header blends from c2 to c1 in its upper half and on to a darker c1 in the
            // lower. The lower half takes the odd row: a height of 21 splits into 10 and 11, so no
            // row stays unpainted.
            Vertical(p, QRect(x, y, w, h / 2), c2, c1);
            Vertical(p, QRect(x, y + h / 2, w, h - h / 2), c1, Scaled(c1, 80));
            break;
        case GradientFill::BottomEdged:
            // A height of 20 gives 15 solid rows and 5 rows that blend into the edge colour.
            p.fillRect(QRect(x, y, w, h * 3 / 4), c2);
            Vertical(p, QRect(x, y + h * 3 / 4, w, h - h * 3 / 4), c2, c1);
            break;
        case GradientFill::TopEdged:
            Vertical(p, QRect(x, y, w, h / 5), c1, c2);
            p.fillRect(QRect(x, y + h / 5, w, h - h / 5), c2);
            break;
        case GradientFill::BothEdged:
            Vertical(p, QRect(x, y, w, h / 5), c1, c2);
            // The middle is what the two edges leave: a height of 23 gives 4, 15 and 4 rows. Below
            // a height of 5 both edges are empty and the solid fill covers the whole rectangle.
            p.fillRect(QRect(x, y + h / 5, w, h - 2 * (h / 5)), c2);
            Vertical(p, QRect(x, y + h - h / 5, w, h / 5), c2, c1);
            break;
        case GradientFill::MenuColumn: {
            // This is the one gradient that runs from left to right.
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, QApplication::palette().color(QPalette::Window));
            g.setColorAt(1, QApplication::palette().color(QPalette::Button));
            p.fillRect(r, g);
            break;
        }
    }
}

// The widget style stands for the theme: it is always there, so parts are drawn here (0) and the
// callers' classic drawing is left for a style that cannot draw them.
int GUI_DrawScrollPart(QPainter& p, const QRect& r, ScrollPart part, int state) {
    QStyle* style = QApplication::style();
    if (!style) return 1;
    QStyleOption o;
    o.rect = r;
    o.palette = QApplication::palette();
    o.state = QStyle::State_Enabled;
    // State 1 is the part under the mouse and 2 the pressed part; any other value draws it at
    // rest.
    if (state == 1) o.state |= QStyle::State_MouseOver;
    if (state == 2) o.state |= QStyle::State_Sunken;
    switch (part) {
        case ScrollPart::ArrowUp: style->drawPrimitive(QStyle::PE_IndicatorArrowUp, &o, &p); break;
        case ScrollPart::ArrowDown: style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &o, &p); break;
        case ScrollPart::ArrowLeft: style->drawPrimitive(QStyle::PE_IndicatorArrowLeft, &o, &p); break;
        case ScrollPart::ArrowRight: style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &o, &p); break;
        case ScrollPart::ThumbHorizontal:
        case ScrollPart::ThumbVertical:
        case ScrollPart::Split:
            if (part != ScrollPart::ThumbHorizontal) o.state |= QStyle::State_Horizontal;
            style->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p);
            break;
    }
    return 0;
}

int GUI_DrawTreeGlyph(QPainter& p, const QRect& r, bool open) {
    QStyle* style = QApplication::style();
    if (!style) return 1;
    QStyleOption o;
    o.rect = r;
    o.palette = QApplication::palette();
    // State_Children makes the style draw the expander at all, and State_Open picks its expanded
    // form. The item and sibling states are left out, so no branch lines are asked for.
    o.state = QStyle::State_Enabled | QStyle::State_Children | (open ? QStyle::State_Open : QStyle::State_None);
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &o, &p);
    return 0;
}

int GUI_CaptionDecoration() { return 1; }

// Top-level windows get the window opacity; MDI children, which the desktop does not blend, an
// opacity effect.
void GUI_SetTranslucent(QWidget* window, bool on) {
    if (!window) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        if (on) {
            // An effect already in place is used again, so repeated calls do not replace it. The
            // sub-window owns the effect.
            auto* e = qobject_cast<QGraphicsOpacityEffect*>(sub->graphicsEffect());
            if (!e) {
                e = new QGraphicsOpacityEffect(sub);
                sub->setGraphicsEffect(e);
            }
            e->setOpacity(kTranslucentOpacity);
        } else {
            // Setting null removes the effect and deletes it, so the window is painted directly
            // again.
            sub->setGraphicsEffect(nullptr);
        }
    } else {
        window->setWindowOpacity(on ? kTranslucentOpacity : 1.0);
    }
    window->update();
}

bool GUI_HidePrefixes() { return g_style.hidePrefixes; }
// Only stores the flag; nothing is repainted from here.
void GUI_SetHidePrefixes(bool hide) { g_style.hidePrefixes = hide; }

}  // namespace qtfe
