// Plain text on the clipboard, text dragged out of windows, and texts and files dropped onto the
// windows and the command line.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "front/qt/childwin.h"
#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "front/qt/services25.h"

namespace qtfe {
namespace {

constexpr std::size_t kDragBuffer = 255;   // characters of the drag text
constexpr std::size_t kDropText = 4096;
constexpr std::size_t kDropFile = 4199;

struct ClipboardState {
    std::string copy;        // opcode 46's text
    std::string collected;   // opcode 59's collection
    std::string dragText;
    bool dragging = false;
};
ClipboardState g_clip;

void PutOnClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

// The first line of a dropped text, at most 4,096 characters.
std::string FirstLine(const QString& text) {
    std::string s = text.toLatin1().toStdString();
    const std::size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    if (s.size() > kDropText) s.resize(kDropText);
    return s;
}

// The drop target of one window (slot >= 0) or of the command line (slot -1). Dropped files are
// taken as files; a drop carries text only when it carries no file names, since a file manager
// offers the names as text too.
class DropTarget : public QObject {
public:
    DropTarget(QWidget* owner, int slot) : QObject(owner), slot_(slot) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* d = static_cast<QDragMoveEvent*>(e);
                const QMimeData* m = d->mimeData();
                if (slot_ < 0 ? m->hasUrls() || m->hasText() : m->hasText() && !m->hasUrls()) d->acceptProposedAction();
                else d->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(e);
                Drop(static_cast<QWidget*>(o), d);
                d->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

private:
    void Drop(QWidget* on, QDropEvent* d) {
        const QMimeData* m = d->mimeData();
        const bool files = m->hasUrls();
        if (!files && m->hasText()) {
            const std::string text = FirstLine(m->text());
            if (slot_ >= 0) {
                const QPoint at = on->mapToGlobal(d->position().toPoint());
                GUI_PostWithText({0x6218, static_cast<std::uint16_t>(slot_), static_cast<std::uint16_t>(at.x()),
                                  static_cast<std::uint16_t>(at.y()), static_cast<std::uint16_t>(text.size())},
                                 text);
            } else {
                GUI_PostCommandLine(text, 0, 6);
            }
            return;
        }
        if (slot_ >= 0 || !files) return;
        for (const QUrl& u : m->urls()) {
            if (!u.isLocalFile()) continue;
            std::string path = u.toLocalFile().toStdString();
            if (path.size() > kDropFile) path.resize(kDropFile);
            GUI_PostCommandLine(path, 0, 5);
            return;   // only the first file
        }
    }
    int slot_;
};

}  // namespace

void GUI_RegisterWindowDrop(int slot, QWidget* window, bool enabled) {
    if (!window || !enabled) return;
    window->setAcceptDrops(true);
    window->installEventFilter(new DropTarget(window, slot));
}

void GUI_RegisterCommandDrop(QWidget* edit) {
    if (!edit) return;
    edit->setAcceptDrops(true);
    edit->installEventFilter(new DropTarget(edit, -1));
}

void GUI_CopyToClipboard(const std::string& text) {
    // The whole text goes on the clipboard: a settings script cut at a buffer's size would be a
    // damaged script.
    g_clip.copy = text;
    PutOnClipboard(g_clip.copy);
}

void GUI_PasteClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || text.size() >= 255) return;
    GUI_PostKeyFind(0, 7, text.toLatin1().toStdString(), "");
}

void GUI_CollectClipboardText(int mode, const std::string& text) {
    if (mode == 0) g_clip.collected.clear();
    g_clip.collected += text;
    if (mode == 2) GUI_PutCollectedText();
}

void GUI_PutCollectedText() {
    PutOnClipboard(g_clip.collected);
    g_clip.collected.clear();
}

void GUI_StartDrag(const std::string& text) {
    g_clip.dragText = text.substr(0, kDragBuffer);
    FrameWindow* f = GUI_Frame();
    if (!f) return;
    auto* data = new QMimeData();
    data->setText(QString::fromLatin1(g_clip.dragText.c_str()));
    QPointer<QDrag> drag = new QDrag(f);
    drag->setMimeData(data);
    // No tooltip stands over the windows while the text is being dragged.
    GUI_RemoveTooltip();
    g_clip.dragging = true;
    drag->exec(Qt::CopyAction | Qt::LinkAction);
    g_clip.dragging = false;
}

bool GUI_DragInProgress() { return g_clip.dragging; }
const std::string& GUI_DragText() { return g_clip.dragText; }
void GUI_ResetClipboard() { g_clip = ClipboardState{}; }

}  // namespace qtfe
