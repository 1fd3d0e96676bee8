// Deferred modal actions: the display opcode records the request, the next deferred step runs the
// dialog or box (driven here from a timer, as a user would answer it) and posts 0x620c.
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "posted_events.h"
#include "front/qt/desktop.h"

using qttest::QtFront;

namespace {

// Builds the request: opcode, kind byte, then the texts in order. File dialogs start with the file
// and the title, boxes with the message and the title.
std::vector<std::uint8_t> Request(int kind, std::vector<std::string> texts) {
    std::vector<std::uint8_t> ops = qt25::Ops({DL_FILE_DIALOG, static_cast<std::uint8_t>(kind)});
    for (const std::string& t : texts) qt25::Add(ops, t);
    return ops;
}

// Answers the next modal dialog of that type with `answer` once it is shown.
template <class Dialog, class Answer>
void AnswerWhenShown(Answer answer) {
    // The dialog does not exist yet when this is called, and the call that opens it blocks. A
    // repeating timer therefore looks every 20 ms from inside the dialog's own event loop, so it
    // must be armed before GUI_RunPendingModal().
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopped before answering, so one dialog gets one answer even if the answer runs
            // events. The timer is still emitting its signal here, hence deleteLater() and not
            // delete.
            timer->stop();
            timer->deleteLater();
            answer(d);
        }
    });
    timer->start(20);
}

// One decoded 0x620c event. The text may hold raw bytes, as for a colour, and not just characters.
struct Answer {
    int kind = -1;
    std::string text;
};
// Decodes the answers posted since the record was last cleared. Word 1 packs the kind in its high
// byte and the text length in its low byte: 0x040D is kind 4 with 13 bytes. The text begins at
// word 3.
std::vector<Answer> Answers() {
    std::vector<Answer> out;
    for (const auto& e : qt25::WithCode(0x620c)) {
        EXPECT_EQ(qt25::Word(e, 2), 0);
        const int w = qt25::Word(e, 1);
        out.push_back({w >> 8, qt25::TextAt(e, 3, static_cast<std::size_t>(w & 0xFF))});
    }
    return out;
}

}  // namespace

// Relative names are resolved against the working directory, so the expected paths are built from
// it. An extension loses its leading dot as the default suffix, but its filter is "*" plus the
// extension as given: ".elf" gives *.elf and "cmm" gives *cmm. An empty extension or pattern adds
// no filter, and a backslash path is split at its last backslash.
TEST(QtFileDialogStart, DirectoryNameFiltersAndExtension) {
    char cwd[256];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    struct Case {
        std::string file, extension, pattern, directory, name, suffix;
        std::vector<std::string> filters;
    } cases[] = {
        {"/tmp/x/prog.elf", ".elf", ".cmm", "/tmp/x", "prog.elf", "elf",
         {"Current (prog.elf)", "Extension (*.elf)", "Default (*.cmm)", "All Files (*)"}},
        {"sub/a.cmm", "cmm", "", std::string(cwd) + "/sub", "a.cmm", "cmm", {"Current (a.cmm)", "Extension (*cmm)", "All Files (*)"}},
        {"plain.txt", "", "", cwd, "plain.txt", "", {"Current (plain.txt)", "All Files (*)"}},
        {"c:\\dir\\w.men", "", "", "c:\\dir", "w.men", "", {"Current (w.men)", "All Files (*)"}},
    };
    for (const Case& c : cases) {
        const qtfe::FileDialogStart s = qtfe::GUI_FileDialogStart(c.file, c.extension, c.pattern);
        EXPECT_EQ(s.directory, c.directory) << c.file;
        EXPECT_EQ(s.name, c.name) << c.file;
        EXPECT_EQ(s.defaultSuffix, c.suffix) << c.file;
        EXPECT_EQ(s.filters, c.filters) << c.file;
    }
}

TEST_F(QtFront, FileDialogAnswerArrivesAsTheModalEvent) {
    Frame();
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qt25_modal_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "prog.cmm") << "PRINT 1\n";
    Run(Request(1, {(dir / "prog.cmm").string(), "Load", ".cmm", ".cmm"}));
    EXPECT_EQ(qtfe::GUI_PendingModalKind(), 1);
    EXPECT_TRUE(qttest::Posted().empty());   // nothing modal ran inside the driver

    std::string shownDirectory, shownTitle;
    // Capturing by reference works because the dialog is answered before GUI_RunPendingModal()
    // returns, while these locals still exist.
    AnswerWhenShown<QFileDialog>([&](QFileDialog* d) {
        shownDirectory = d->directory().absolutePath().toStdString();
        shownTitle = d->windowTitle().toStdString();
        // QFileDialog declares accept() as protected, while QDialog has it public. The call
        // through the base is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();   // the file the dialog started with
    });
    qtfe::GUI_RunPendingModal();
    EXPECT_EQ(shownDirectory, dir.string());
    EXPECT_EQ(shownTitle, "Load");
    auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, 1);
    EXPECT_EQ(answers[0].text, (dir / "prog.cmm").string());
    // Running the step also uses up the request, so a second pass would find nothing pending.
    EXPECT_EQ(qtfe::GUI_PendingModalKind(), 0);

    // A cancelled save dialog answers an empty text.
    qttest::Posted().clear();
    Run(Request(2, {"out.txt", "Save", "", ""}));
    AnswerWhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    qtfe::GUI_RunPendingModal();
    answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, 2);
    EXPECT_EQ(answers[0].text, "");
    std::filesystem::remove_all(dir);
}

// The three box kinds all answer as event kind 3, with the button in a single byte: 3 for Yes, 2
// for No, 1 for Escape and also for OK.
TEST_F(QtFront, BoxesAnswerYesNoAndEscape) {
    Frame();
    struct Case {
        int kind;
        QMessageBox::StandardButton press;   // NoButton: Escape
        int answer;
    } cases[] = {
        {3, QMessageBox::Yes, 3}, {3, QMessageBox::No, 2}, {3, QMessageBox::NoButton, 1},
        {6, QMessageBox::Yes, 3}, {7, QMessageBox::Ok, 1},
    };
    for (const Case& c : cases) {
        qttest::Posted().clear();
        Run(Request(c.kind, {"Save changes?", ""}));
        std::string title;
        AnswerWhenShown<QMessageBox>([&title, c](QMessageBox* b) {
            title = b->windowTitle().toStdString();
            // Rejecting the box stands in for the Escape key.
            if (c.press == QMessageBox::NoButton) b->reject();
            else b->button(c.press)->click();
        });
        qtfe::GUI_RunPendingModal();
        EXPECT_EQ(title, "QUARNEX") << c.kind;   // an empty title is the program's caption
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u) << c.kind;
        EXPECT_EQ(answers[0].kind, 3);
        // The answer is the byte value itself, not a digit character.
        EXPECT_EQ(answers[0].text, std::string(1, static_cast<char>(c.answer))) << c.kind << " " << c.press;
    }
}

TEST_F(QtFront, ColourDialogAnswersOnlyWhenConfirmed) {
    Frame();
    Run({DL_FILE_DIALOG, 4, 70});
    // Starts as true so that the check below fails both when the dialog never came up and when its
    // first colour was not white.
    bool hadInitial = true;
    AnswerWhenShown<QColorDialog>([&hadInitial](QColorDialog* d) {
        hadInitial = d->currentColor() != QColor(Qt::white);
        d->reject();
    });
    qtfe::GUI_RunPendingModal();
    EXPECT_FALSE(hadInitial);
    // Unlike a cancelled file dialog, which posts an empty text, a cancelled colour dialog posts
    // no event.
    EXPECT_TRUE(Answers().empty());

    Run({DL_FILE_DIALOG, 4, 2});
    AnswerWhenShown<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(10, 20, 30));
        d->accept();
    });
    qtfe::GUI_RunPendingModal();
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, 4);
    // The colour number from the request comes first, then red, green and blue as 32-bit values
    // with the low byte first: 1 + 3 x 4 = 13 bytes. The brace form keeps the zero bytes, where a
    // string literal would end at the first.
    const std::string expected{2, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    EXPECT_EQ(answers[0].text, expected);
}

// A kind the front end does not know leaves no request behind, and the deferred step with nothing
// pending posts no event.
TEST_F(QtFront, UnknownModalKindsRecordNothing) {
    Frame();
    Run({DL_FILE_DIALOG, 9, 'x', 0});
    EXPECT_EQ(qtfe::GUI_PendingModalKind(), 0);
    qtfe::GUI_RunPendingModal();
    EXPECT_TRUE(qttest::Posted().empty());
}
