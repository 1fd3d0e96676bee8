// The printing layer's drawing surface on the printer of the print dialog: a QPainter on the
// QPrinter the dialog chose (a CUPS printer, or a PDF file), held from the dialog to the end of the
// document it prints.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>
#include <memory>

#include "front/qt/desktop.h"
#include "win/print_hooks.h"

namespace qtfe {
namespace {

// Implements the canvas callbacks over one shared state holding the printer, painter and current
// font. GUI_NewDialogPrinter creates the printer, BeginDocument opens a painter on it, the page
// and drawing calls use that painter, and EndDocument releases both, so each document needs a new
// printer first. Font selection and measuring also work outside a document, while drawing without
// a painter does nothing.
constexpr int kDefaultPoints = 10;   // the printer's default size of the fixed-pitch face
constexpr int kPointsPerInch = 72;

// The painter draws on the printer, so it has to be ended or released before the printer goes.
struct PrinterState {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    QFont font;
    bool pageOpen = false, firstPage = true;
    QString testFile;   // tests: the dialog's printer writes this PDF file
} g_print;

int Resolution() { return g_print.printer ? g_print.printer->resolution() : kPointsPerInch; }

// Fails without a printer. If the painter cannot start it is dropped again, so later page and
// drawing calls see no document.
bool BeginDocument(const char* name) {
    if (!g_print.printer) return false;
    g_print.printer->setDocName(QString::fromLatin1(name));
    g_print.painter = std::make_unique<QPainter>();
    if (!g_print.painter->begin(g_print.printer.get())) {
        g_print.painter.reset();
        return false;
    }
    g_print.firstPage = true;
    // A font selected before the document started exists only in the state until it is handed to
    // the new painter here.
    g_print.painter->setFont(g_print.font);
    return true;
}

// Returns false when no document was open, but releases the printer in that case too.
bool EndDocument() {
    const bool ok = g_print.painter && g_print.painter->end();
    g_print.painter.reset();
    g_print.printer.reset();
    return ok;
}

bool BeginPage() {
    if (!g_print.painter) return false;
    // The painter opens the first page itself.
    if (!g_print.firstPage && !g_print.printer->newPage()) return false;
    g_print.firstPage = false;
    return true;
}

bool EndPage() { return g_print.painter != nullptr; }

// Gives the printable area inside the margins, in device pixels. Without a printer the size is 0
// by 0 at 72 dpi.
void PageSize(int* width, int* height, int* dpi) {
    *dpi = Resolution();
    if (!g_print.printer) {
        *width = *height = 0;
        return;
    }
    const QRect r = g_print.printer->pageLayout().paintRectPixels(*dpi);
    *width = r.width();
    *height = r.height();
}

void SelectFont(const char* face, int height, int style) {
    const bool swiss = std::string(face) == "Swiss";
    QFont f(swiss ? QStringLiteral("Helvetica") : QStringLiteral("Courier"));
    f.setStyleHint(swiss ? QFont::SansSerif : QFont::TypeWriter);
    f.setFixedPitch(!swiss);
    // A height of zero or less selects the default size, in whole pixels: at 1200 dpi, 10 * 1200 /
    // 72 gives 166.
    f.setPixelSize(height > 0 ? height : kDefaultPoints * Resolution() / kPointsPerInch);
    // The style is a bit mask: 1 underline, 2 italic, 4 bold, so 5 is underlined bold.
    f.setUnderline(style & 1);
    f.setItalic(style & 2);
    f.setBold(style & 4);
    g_print.font = f;
    if (g_print.painter) g_print.painter->setFont(f);
}

void MeasureText(const char* text, int* width, int* height) {
    // Measuring against the printer gives widths in its resolution, matching what is drawn;
    // without one, screen metrics serve.
    const QFontMetrics m = g_print.printer ? QFontMetrics(g_print.font, g_print.printer.get()) : QFontMetrics(g_print.font);
    *width = m.horizontalAdvance(QString::fromLatin1(text));
    *height = m.height();
}

void DrawText(int x, int y, const char* text, bool transparent) {
    if (!g_print.painter) return;
    QPainter& p = *g_print.painter;
    p.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.setPen(Qt::black);
    // Qt places text by its baseline; adding the ascent lets callers pass the top of the line as
    // y.
    p.drawText(x, y + QFontMetrics(g_print.font, g_print.printer.get()).ascent(), QString::fromLatin1(text));
}

// Grey runs from 0 for black to 255 for white.
void FillRect(int x, int y, int width, int height, int grey) {
    if (g_print.painter) g_print.painter->fillRect(x, y, width, height, QColor(grey, grey, grey));
}

// The array holds x and y alternately, so it needs twice as many values as there are points.
void Polyline(const int* xy, int points, int penWidth) {
    if (!g_print.painter) return;
    QPolygon polygon;
    for (int i = 0; i < points; ++i) polygon << QPoint(xy[2 * i], xy[2 * i + 1]);
    g_print.painter->setPen(QPen(Qt::black, penWidth));
    g_print.painter->drawPolyline(polygon);
}

void FillCircle(int x, int y, int radius) {
    if (!g_print.painter) return;
    g_print.painter->setPen(Qt::NoPen);
    g_print.painter->setBrush(Qt::black);
    g_print.painter->drawEllipse(QPoint(x, y), radius, radius);
    g_print.painter->setBrush(Qt::NoBrush);
}

}  // namespace

// The state keeps ownership of the returned printer, and the pointer dies at EndDocument,
// GUI_DropDialogPrinter or the next call here.
QPrinter* GUI_NewDialogPrinter() {
    g_print.painter.reset();
    g_print.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!g_print.testFile.isEmpty()) {
        g_print.printer->setOutputFormat(QPrinter::PdfFormat);
        g_print.printer->setOutputFileName(g_print.testFile);
    }
    return g_print.printer.get();
}

void GUI_DropDialogPrinter() { g_print.printer.reset(); }

// Takes effect at the next GUI_NewDialogPrinter; an empty name leaves the output to the dialog.
void GUI_SetPrintFileForTests(const std::string& pdf) { g_print.testFile = QString::fromStdString(pdf); }

// The functions are matched by position, so their order must follow that of PrintCanvas.
void GUI_InstallPrintCanvas() {
    WIN_PrintCanvas() = PrintCanvas{BeginDocument, EndDocument, BeginPage,  EndPage,  PageSize,  SelectFont,
                                    MeasureText,   DrawText,    FillRect,   Polyline, FillCircle};
}

}  // namespace qtfe
