// Button images: a "[icon]label" caption becomes a 16 x 16 icon, composed with its label when the
// caller has room, with its mask and an icon made from both.
#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "front/qt/dialog.h"
#include "front/qt/icons.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

constexpr int kSmallLabelSize = 11;   // the dialog font's size for labels that do not fit
constexpr int kSmallestLabelSize = 9;  // below this a label is cut instead of shrunk

// The label beside an icon keeps inside the caller's width: the control font, else the dialog
// font made smaller step by step, and a label too long even then loses its end. A clipped picture
// would lose the icon on the left and the label's end on the right.
QFont FittedLabelFont(QString& label, int room) {
    QFont font = GUI_ControlFont();
    if (QFontMetrics(font).horizontalAdvance(label) <= room) return font;
    font = QApplication::font();
    for (int size = kSmallLabelSize; size >= kSmallestLabelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(label) <= room) return font;
    }
    label = QFontMetrics(font).elidedText(label, Qt::ElideRight, room);
    return font;
}

}  // namespace

ButtonImage GUI_MakeButtonImage(std::string& text, int w, bool wantMask) {
    ButtonImage out;
    std::string iconText;
    bool label = false;
    if (w != 0) {
        if (text.empty() || text[0] != '[') return out;
        if (text.size() > 1 && text[1] == '[') {
            text.erase(0, 1);   // "[[" stands for a bracket
            return out;
        }
        const std::size_t close = text.find(']');
        iconText = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        text = " " + (close == std::string::npos ? std::string() : text.substr(close + 1));
        label = text.size() > 1;
    } else {
        if (text.size() > 1 && text[1] == '[') return out;
        iconText = text;
    }
    if (!GUI_Settings().bitmap) return out;
    std::string picture;
    if (!GUI_IconPictureText(iconText, &picture)) return out;
    IconIndices pixels;
    GUI_DrawPicture(picture, pixels, wantMask);
    const QColor face = QApplication::palette().color(QPalette::Button);
    QImage image = GUI_IconImage(pixels, face);
    QImage mask;
    if (wantMask) {
        mask = QImage(kIconSize, kIconSize, QImage::Format_Mono);
        const std::array<std::uint16_t, kIconSize> bits = GUI_PictureMask(picture);
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) mask.setPixel(x, y, (bits[static_cast<std::size_t>(y)] & (0x8000u >> x)) ? 1 : 0);
    }
    if (label) {
        QString shown = QString::fromStdString(text);
        const QFont font = FittedLabelFont(shown, std::max(0, w - kIconSize));
        const int width = QFontMetrics(font).horizontalAdvance(shown);
        QImage composed(width + 16, kIconSize, QImage::Format_ARGB32);
        composed.fill(wantMask ? QColor(Qt::black) : face);
        {
            QPainter p(&composed);
            p.drawImage(0, 0, image);
            p.setFont(font);
            p.setPen(QApplication::palette().color(QPalette::ButtonText));
            p.drawText(QRect(16, 0, width, kIconSize), Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        if (wantMask) {
            QImage wide(width + 16, kIconSize, QImage::Format_Mono);
            wide.fill(1);
            for (int y = 0; y < kIconSize; ++y)
                for (int x = 0; x < kIconSize; ++x) wide.setPixel(x, y, mask.pixelIndex(x, y));
            // The label's pixels become opaque: drawn black on white, then taken over.
            QImage ink(width + 16, kIconSize, QImage::Format_RGB32);
            ink.fill(Qt::white);
            {
                QPainter p(&ink);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QRect(16, 0, width, kIconSize), Qt::AlignVCenter | Qt::TextSingleLine, shown);
            }
            for (int y = 0; y < kIconSize; ++y)
                for (int x = 16; x < width + 16; ++x)
                    if (qGray(ink.pixel(x, y)) < 128) wide.setPixel(x, y, 0);
            mask = wide;
        }
        image = composed;
    }
    out.picture = image;
    out.mask = mask;
    out.made = true;
    if (wantMask) {
        QImage shown = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (mask.pixelIndex(x, y)) shown.setPixel(x, y, qRgba(0, 0, 0, 0));
        out.icon = QIcon(QPixmap::fromImage(shown));
    }
    return out;
}

}  // namespace qtfe
