// The Qt front end's cell painting: a full 80 x 25 window of mixed attributes (runs of 8 cells on
// average, as listings have) and a one-line change, painted into an offscreen image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "front/qt/paint.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace {

constexpr int kColumns = 80, kLines = 25;

// One line of a listing: attribute runs of 4 to 12 cells (8 on average), text characters.
void Line(std::vector<std::uint8_t>& out, int line) {
    out.insert(out.end(), {DL_POSITION, 0, static_cast<std::uint8_t>(line)});
    int column = 0, run = 0;
    while (column < kColumns) {
        const int n = std::min(4 + (run * 5 + line) % 9, kColumns - column);
        out.insert(out.end(), {DL_ATTRIBUTE, static_cast<std::uint8_t>(1 + (run + line) % 6)});
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>('A' + (column + i + line) % 26));
        column += n;
        ++run;
    }
}

struct Fixture {
    QImage image{kColumns * 8, kLines * 16, QImage::Format_RGB32};
    std::vector<std::uint8_t> full, oneLine;
    Fixture() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        qtfe::GUI_EnsureApplication();
        qtfe::GUI_ResetSettings();
        std::uint32_t* attributes = qtfe::GUI_Settings().attributes;
        for (int i = 1; i <= 6; ++i)   // text and background colours, two of them bold
            attributes[i] = (static_cast<std::uint32_t>(i % 2 ? 1 : 7) << 24) | (static_cast<std::uint32_t>(48 + i) << 16) |
                            (i > 4 ? 0x0400u : 0u);
        for (int l = 0; l < kLines; ++l) Line(full, l);
        full.push_back(DL_END_PAINT);
        Line(oneLine, 12);
        oneLine.push_back(DL_END_PAINT);
        image.fill(Qt::white);
    }
    void Paint(const std::vector<std::uint8_t>& list) {
        QPainter p(&image);
        qtfe::CellPainter cp(p, 8, 16, nullptr);
        DlReader r(list.data(), list.size());
        cp.Run(r);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_QtPaintFullWindow(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) f.Paint(f.full);
    state.counters["cells"] = kColumns * kLines;
}
BENCHMARK(BM_QtPaintFullWindow)->Unit(benchmark::kMicrosecond);

void BM_QtPaintOneLine(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) f.Paint(f.oneLine);
    state.counters["cells"] = kColumns;
}
BENCHMARK(BM_QtPaintOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
