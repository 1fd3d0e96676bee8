// Deferred modal actions: display opcodes only record a dialog or box; the deferred step of the
// next wait runs it and hands the answer to the core as event 0x620c.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <unistd.h>

#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "front/qt/services25.h"
#include "front/qt/settings.h"
#include "win/display/protocol.h"
#include "win/print_hooks.h"

namespace qtfe {
namespace {

// Holds one pending request between the display opcode that asks for it and the later step that
// carries it out. GUI_RequestModal fills g_modal, GUI_RunModalKind takes the kind out, runs the
// matching box or dialog and passes the result to GUI_PostModalAnswer. A kind of 0 means that
// nothing is pending, and a newer request replaces an older one that has not run. Command line
// focus and edit text transfer are deferred in the same record, each with its own flag that is
// cleared when it is taken.
struct ModalState {
    int kind = 0;
    std::string title, file, extension, pattern;   // file dialogs
    std::string message, boxTitle;                 // boxes
    int colourIndex = 0, printKind = 0;
    QRgb custom[16] = {};
    bool customSet = false;
    int editTransfer = 0;   // slot + 1
    bool focus = false;
};
ModalState g_modal;

// Of these, 1 and 17 open an existing file, 8 and 24 choose a directory, and 2 and 18 name a file
// to save.
bool FileKind(int k) { return k == 1 || k == 2 || k == 8 || k == 17 || k == 18 || k == 24; }

std::string CurrentDirectory() {
    char buffer[256];
    // A path that does not fit into the 256 bytes makes getcwd fail, and "." is used instead.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

void FocusCommandLine() {
    if (FrameWindow* f = GUI_Frame()) f->Command()->line->setFocus();
}

// Returns 3 for Yes, 2 for No and 1 for Cancel or OK. An OK box gives 1 however it is closed.
int AskBox(int kind) {
    const QString title = QString::fromStdString(g_modal.boxTitle.empty() ? GUI_Settings().caption : g_modal.boxTitle);
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(g_modal.message), QMessageBox::NoButton, GUI_Frame());
    box.setObjectName("modalbox");
    if (kind == DL_BOX_YES_NO_CANCEL) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    else if (kind == DL_BOX_YES_NO) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else box.setStandardButtons(QMessageBox::Ok);
    // Escape then counts as No, so leaving a Yes/No box this way answers 2 and not 1.
    if (kind == DL_BOX_YES_NO) box.setEscapeButton(QMessageBox::No);
    const int answer = box.exec();
    if (kind == DL_BOX_OK) return 1;
    return answer == QMessageBox::Yes ? 3 : answer == QMessageBox::No && box.clickedButton() ? 2 : 1;
}

// Returns the chosen path, or an empty string on cancel. The caller posts either one, so the core
// gets an answer in both cases.
std::string RunFileDialog(int kind) {
    QFileDialog d(GUI_Frame());
    d.setObjectName("filedialog");
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setWindowTitle(QString::fromStdString(g_modal.title));
    if (kind == 8 || kind == 24) {
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        const FileDialogStart s = GUI_FileDialogStart(g_modal.file, "", "");
        d.setDirectory(QString::fromStdString(s.directory));
    } else {
        const FileDialogStart s = GUI_FileDialogStart(g_modal.file, g_modal.extension, g_modal.pattern);
        d.setDirectory(QString::fromStdString(s.directory));
        QStringList filters;
        for (const std::string& f : s.filters) filters << QString::fromStdString(f);
        d.setNameFilters(filters);
        if (!s.defaultSuffix.empty()) d.setDefaultSuffix(QString::fromStdString(s.defaultSuffix));
        d.selectFile(QString::fromStdString(s.name));
        const bool open = kind == 1 || kind == 17;
        d.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        d.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    std::string chosen;
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) chosen = d.selectedFiles().first().toStdString();
    FocusCommandLine();
    return chosen;
}

}  // namespace

// Splits a file name into start directory and name and builds the filters. With "data/run.txt" and
// ".txt" the directory is the current one plus "/data", the name "run.txt", a filter "Extension
// (*.txt)" and the default suffix "txt", without its dot.
FileDialogStart GUI_FileDialogStart(const std::string& file, const std::string& extension,
                                    const std::string& defaultPattern) {
    FileDialogStart s;
    s.directory = CurrentDirectory();
    const std::size_t sep = file.find_last_of("/\\:");
    s.name = sep == std::string::npos ? file : file.substr(sep + 1);
    if (sep != std::string::npos) {
        std::string dir = file.substr(0, sep);
        const bool absolute = file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':');
        // The separator was the first character, as in "/run.txt", so the directory is the root.
        if (dir.empty()) dir = "/";
        s.directory = absolute ? dir : s.directory + "/" + dir;
    }
    if (s.directory.size() > 255) s.directory.resize(255);
    s.filters.push_back("Current (" + s.name + ")");
    if (!extension.empty()) s.filters.push_back("Extension (*" + extension + ")");
    if (!defaultPattern.empty()) s.filters.push_back("Default (*" + defaultPattern + ")");
    s.filters.push_back("All Files (*)");
    s.defaultSuffix = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
    return s;
}

void GUI_RequestModal(DlReader& r) {
    const int kind = r.U8();
    if (FileKind(kind)) {
        // The window system sends the file first, then the title, extension and default pattern.
        g_modal.file = r.Text();
        g_modal.title = r.Text();
        g_modal.extension = r.Text();
        g_modal.pattern = r.Text();
    } else if (kind == DL_BOX_YES_NO_CANCEL || kind == DL_BOX_YES_NO || kind == DL_BOX_OK) {
        g_modal.message = r.Text();
        g_modal.boxTitle = r.Text();
    } else if (kind == 4) {
        g_modal.colourIndex = r.U8();
    } else if (kind == 5) {
        g_modal.printKind = r.U8();
    } else {
        r.Skip(r.Left());
        return;   // nothing is recorded
    }
    r.Skip(r.Left());
    // The kind is set last and just for a complete request, so a cut-off one does not run.
    if (!r.bad) g_modal.kind = kind;
}

int GUI_PendingModalKind() { return g_modal.kind; }

void GUI_PostModalAnswer(int kind, const std::string& data) {
    // The length shares a word with the kind and has the low byte to itself, hence at most 255
    // bytes. Kind 17 with a 12 byte path gives 0x110C.
    const std::string text = data.substr(0, 255);
    GUI_PostWithText({0x620c, static_cast<std::uint16_t>((kind << 8) | text.size()), 0}, text);
}

bool GUI_RunModalKind() {
    const int kind = g_modal.kind;
    if (!kind) return false;
    // Cleared before the dialog runs, because exec has its own event loop: a request recorded in
    // the meantime survives for the next call, and this one cannot start twice.
    g_modal.kind = 0;
    switch (kind) {
        case 3: case 6: case 7:
            GUI_PostModalAnswer(3, std::string(1, static_cast<char>(AskBox(kind))));
            break;
        case 4: {
            QColorDialog d(GUI_Frame());
            d.setObjectName("colordialog");
            d.setOption(QColorDialog::DontUseNativeDialog);
            if (!g_modal.customSet) {
                for (QRgb& c : g_modal.custom) c = QApplication::palette().color(QPalette::Button).rgb();
                g_modal.customSet = true;
            }
            // Qt keeps the custom colours for the whole program, so they are loaded before the
            // dialog and read back after it, even when it is cancelled.
            for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColor(g_modal.custom[i]));
            const int index = g_modal.colourIndex;
            if (index < 64) d.setCurrentColor(GUI_PaletteColour(index));
            const bool ok = d.exec() == QDialog::Accepted;
            for (int i = 0; i < 16; ++i) g_modal.custom[i] = QColorDialog::customColor(i).rgb();
            if (!ok) break;
            const QColor c = d.selectedColor();
            // Byte 0 is the index, and bytes 1, 5 and 9 are red, green and blue, with zeros
            // between. Index 5 with (255, 128, 0) gives 5, 255, 0, 0, 0, 128 and then zeros.
            std::string data(13, '\0');
            data[0] = static_cast<char>(index);
            const int rgb[3] = {c.red(), c.green(), c.blue()};
            for (int i = 0; i < 3; ++i) data[static_cast<std::size_t>(1 + 4 * i)] = static_cast<char>(rgb[i]);
            GUI_PostModalAnswer(4, data);
            break;
        }
        case 5: {
            QPrintDialog d(GUI_NewDialogPrinter(), GUI_Frame());
            d.setObjectName("printdialog");
            d.setOption(QAbstractPrintDialog::PrintPageRange, false);
            if (d.exec() != QDialog::Accepted) {
                GUI_DropDialogPrinter();
                // A single zero byte says cancelled. Otherwise a one is followed by the 8 byte
                // record, 9 bytes in all.
                GUI_PostModalAnswer(5, std::string(1, '\0'));
                break;
            }
            // The printer stays for the document the answer prints.
            std::uint8_t record[8];
            WIN_PrintServices().fillPrinterRecord(g_modal.printKind, record);
            GUI_PostModalAnswer(5, std::string(1, '\1') + std::string(reinterpret_cast<char*>(record), 8));
            break;
        }
        default:
            GUI_PostModalAnswer(kind, RunFileDialog(kind));
            break;
    }
    return true;
}

void GUI_RequestCommandLineFocus() { g_modal.focus = true; }

// editTransfer is 0 for none, slot + 1 for a known slot and -1 for the edit child that is active
// when the transfer runs. A slot noted earlier is kept.
void GUI_RequestEditTextTransfer() {
    // The slot was noted by the edit-child operation that asked for it.
    if (!g_modal.editTransfer) g_modal.editTransfer = -1;
}

void GUI_RunEditTextTransfer() {
    const int t = g_modal.editTransfer;
    g_modal.editTransfer = 0;
    if (t) GUI_SendEditText(t > 0 ? t - 1 : GUI_ActiveEditChildSlot());
}

bool GUI_TakeCommandLineFocus() {
    const bool f = g_modal.focus;
    g_modal.focus = false;
    return f;
}

void GUI_ResetModal() { g_modal = ModalState{}; }

// The edit-child operation names its slot through this entry of the same record.
void GUI_SetEditTextTransferSlot(int slot) { g_modal.editTransfer = slot + 1; }

}  // namespace qtfe
