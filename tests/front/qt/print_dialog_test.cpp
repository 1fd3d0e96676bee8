// The print dialog on the offscreen platform with a PDF printer: its answer carries the page of the
// chosen printer in cells of the mode's font, and the "WINDOWS" driver then draws on that printer
// a document that the PostScript interpreter reads back as text.
#include <QPrintDialog>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_stream.h"
#include "front/qt/desktop.h"
#include "posted_events.h"

using qttest::QtFront;

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

void AcceptWhenShown() {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            d->accept();
        }
    });
    timer->start(20);
}

}  // namespace

TEST_F(QtFront, PrintDialogAnswersThePageAndTheDriverDrawsOnItsPrinter) {
    Frame();
    const std::filesystem::path pdf =
        std::filesystem::temp_directory_path() / ("zq7_print_" + std::to_string(getpid()) + ".pdf");
    qtfe::GUI_SetPrintFileForTests(pdf.string());
    // Kind 5 with the entry's mode byte, then the texts a file dialog carries.
    Run({DL_FILE_DIALOG, 5, 1, 0, 0, 0, 0});
    AcceptWhenShown();
    qtfe::GUI_RunPendingModal();
    const auto answers = qt25::WithCode(0x620c);
    ASSERT_EQ(answers.size(), 1u);
    const int w = qt25::Word(answers[0], 1);
    EXPECT_EQ(w >> 8, 5);
    const std::string answer = qt25::TextAt(answers[0], 3, static_cast<std::size_t>(w & 0xFF));
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[0], 1);
    const int columns = static_cast<std::uint8_t>(answer[1]), lines = static_cast<std::uint8_t>(answer[2]);
    // A page of A4 or Letter in a 10-point fixed-pitch font.
    EXPECT_GT(columns, 60);
    EXPECT_LT(columns, 120);
    EXPECT_GT(lines, 40);
    EXPECT_LT(lines, 100);
    EXPECT_EQ(answer.substr(3), std::string("\x18\x18\x18\x01\x18\x18"));

    constexpr int kSlot = 11;
    HOST_AllocTransferBuffers();
    HOST_SetSlot(kSlot, PRT_WindowsDriver);
    PrinterStream s(kSlot);
    s.SendCode(PRT_SELECT_MODE, 1);
    s.SendCode(PRT_JOB_START);
    s.BeginPage();
    for (char c : std::string("printed through the dialog")) s.Cell(static_cast<std::uint8_t>(c));
    s.LineEnd();
    s.Cell(5);   // a box character between the lines
    s.LineEnd();
    s.EndPage();
    s.SendCode(PRT_JOB_END);
    HOST_SetSlot(kSlot, nullptr);
    EXPECT_EQ(s.Error(), 0);
    std::string text = Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- '" + pdf.string() + "' 2>&1");
    std::replace(text.begin(), text.end(), '\t', ' ');   // each word is drawn at its own cell
    EXPECT_NE(text.find("printed through the dialog"), std::string::npos) << text;
    qtfe::GUI_SetPrintFileForTests("");
    std::filesystem::remove(pdf);
}
