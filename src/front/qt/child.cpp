// Child windows and dialog windows of the slots: creation (op 30), destruction (op 35), titles
// (op 44), states (op 47), the size formulas, the cascade and the layout of a child window's parts.
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "front/qt/childwin.h"
#include "front/qt/desktop.h"
#include "front/qt/dialog.h"
#include "front/qt/icons.h"
#include "front/qt/linux_answers.h"
#include "front/qt/services25.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// There is a single instance, reached through S(). The records sit in a fixed array, so a GuiSlot
// pointer keeps pointing at the same slot, but its contents are replaced when the slot is created
// again or all slots are reset.
struct SlotState {
    std::array<GuiSlot, kSlotCount> records;
    int creating = -1;        // the slot op 30 is creating
    int cascade = 0;          // the cascade offset shared by all windows
    // A QPointer turns null by itself when the widget is deleted. Destruction here is deferred, so
    // GUI_DestroyChildWindow clears it by hand as well.
    QPointer<QWidget> lastActivated;
};
SlotState& S() {
    static SlotState s;
    return s;
}

// A living frame decides the mode. The setting counts only while there is no frame.
bool Mdi() {
    FrameWindow* f = GUI_Frame();
    return f ? f->Mdi() : GUI_Settings().mdi;
}

// The system-menu entries of cell windows, with their commands.
struct MenuEntry {
    // A null text makes a separator, and its command is then not used.
    const char* text;
    int command;
};
const MenuEntry kSystemEntries[] = {{nullptr, 0},          {"Command &Line", 224}, {"Reset Position", 232},
                                    {"&Freeze", 225},      {"Transparent", 231},   {nullptr, 0},
                                    {"Small Font", 227},   {"Medium Font", 228},   {"Large Font", 229},
                                    {nullptr, 0},          {"&Print", 226},        {"To Clipboard", 230}};

}  // namespace

void GUI_AddSystemEntries(QMenu* menu, int slot) {
    for (const MenuEntry& e : kSystemEntries) {
        if (!e.text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(e.text));
        a->setData(e.command);
        // Slot and command are captured as plain numbers, so the slot's record is looked up when
        // the entry is chosen, not when the menu is built.
        const int command = e.command;
        QObject::connect(a, &QAction::triggered, a, [slot, command] { GUI_ChildSystemCommand(slot, command); });
    }
}

namespace {

// The room for placing windows is the visible part of the MDI area, or the full-screen constants
// when windows stand on their own.
QSize Area() {
    FrameWindow* f = GUI_Frame();
    if (f && f->Mdi()) return f->MdiArea()->viewport()->size();
    return QSize(SM_CXFULLSCREEN, SM_CYFULLSCREEN);
}

// The far edge is tested first and zero last, so a window larger than the area starts at 0 and
// overhangs at the far end. With area 1000, position 700 and size 400 give 600, while size 1200
// gives -200 and then 0.
int Clamp(int v, int size, int area) {
    if (v + size > area) v = area - size;
    return v < 0 ? 0 : v;
}

// The client size of a slot's window of that window size.
QSize ClientOf(const GuiSlot& s, QSize window) {
    // Takes off just the frame and caption that GUI_ChildWindowSize added. Scroll bars, softkey
    // bar, form strip and dialog margins stay inside the client, where the layout shares them out.
    const int fx = 2 * SM_CXFRAME + (s.IsChild() ? 4 : 0), fy = 2 * SM_CYFRAME + SM_CYCAPTION + (s.IsChild() ? 4 : 0);
    return QSize(window.width() - fx, window.height() - fy);
}

void CommandLineAction(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    if (!s || !s->hwnd) return;
    // The position is posted before the 0x6208 message, and the focus moves to the command line
    // last. The casts keep the low 16 bits, so a negative position travels as its two's
    // complement.
    GUI_PostWords({0x6207, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(s->hwnd->x()),
                   static_cast<std::uint16_t>(s->hwnd->y()), 0});
    GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), 0});
    if (FrameWindow* f = GUI_Frame()) f->Command()->line->setFocus();
}

}  // namespace

// Null means a slot number out of range. A slot in range without a window still gives a record,
// with a null hwnd, so callers test both.
GuiSlot* GUI_Slot(int slot) { return slot >= 0 && slot < kSlotCount ? &S().records[static_cast<std::size_t>(slot)] : nullptr; }

// Walks up the parents to the first widget whose "slot" property is at least 256. The property
// holds the slot plus 256, so slot 3 is stored as 259, and the 0 written at destruction is passed
// over.
int GUI_SlotOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("slot");
        if (v.isValid() && v.toInt() >= 256) return v.toInt() - 256;
    }
    // Reached for a null widget or when no ancestor is marked. This gives the slot under creation,
    // or -1 when no creation is running.
    return S().creating;
}

void GUI_ResetSlots() {
    // The windows go first, because clearing the records would lose the pointers needed to take
    // them down.
    for (int i = 0; i < kSlotCount; ++i)
        if (S().records[static_cast<std::size_t>(i)].hwnd) GUI_DestroyChildWindow(i);
    S() = SlotState{};
}

QWidget* GUI_LastActivated() { return S().lastActivated; }

// ---- Size formulas -------------------------------------------------------------------------

QSize GUI_ChildWindowSize(const GuiSlot& s, int widthCells, int heightCells) {
    // Builds the outer size from cells, for example 80 columns of 8 pixels give 640 before the
    // frame is added. The cell size, bar heights and scroll flags of the record must be set before
    // the call.
    int w = widthCells * s.cellWidth + 2 * SM_CXFRAME;
    int h = heightCells * s.cellHeight + 2 * SM_CYFRAME + SM_CYCAPTION + s.softkeyBarHeight + s.subDialogHeight;
    if (s.IsChild()) {
        w += 4;
        h += 4;
        // An edit child reserves room for both scroll bars whatever its scroll flags say; other
        // child windows reserve room just for the bars they ask for.
        if (s.IsEditChild()) {
            w += SM_CXVSCROLL;
            h += SM_CYHSCROLL;
        } else {
            if (s.scrollFlags & SCROLL_V_BAR) w += SM_CXVSCROLL;
            if (s.scrollFlags & SCROLL_H_BAR) h += SM_CYHSCROLL;
        }
    } else {
        w += 2 * GUI_DialogMargin();
        h += 2 * GUI_DialogMargin();
    }
    return QSize(w, h);
}

// Works from the column and line counts in the record, so a caller with a new size must store them
// first, as GUI_ShowChildWindow does.
QSize GUI_ResizedWindowSize(const GuiSlot& s) {
    int w = s.columns * s.cellWidth, h = s.lines * s.cellHeight;
    if (s.IsChild()) {
        if (s.scrollFlags & SCROLL_V_BAR) w += SM_CXVSCROLL;
        if (s.scrollFlags & SCROLL_H_BAR) h += SM_CYHSCROLL;
        h += s.softkeyBarHeight + s.subDialogHeight;
    }
    return QSize(w + 2 * SM_CXFRAME + 4, h + 2 * SM_CYFRAME + SM_CYCAPTION + 4);
}

// One counter serves both axes and grows by 10 after x and again after y. Starting from 0, the
// first window lands at (0, 10) and the second at (20, 30), if both fit the area.
QPoint GUI_CascadePosition(QSize window, QSize area) {
    int& k = S().cascade;
    // The counter starts over when the window would pass the right edge or the counter has gone
    // beyond 500.
    if (k + window.width() > area.width() || k > 500) k = 0;
    const int x = Clamp(k, window.width(), area.width());
    k += 10;
    if (k + window.height() > area.height()) k = 0;
    // The remainder keeps y below 100 while x runs on: a counter of 100 gives x 100, then becomes
    // 110 and gives y 10.
    const int y = Clamp(k % 100, window.height(), area.height());
    k += 10;
    return QPoint(x, y);
}

// Adds or removes the brackets around a title. A title that already starts with a bracket is left
// as it is when brackets are wanted, so repeated calls do not pile them up.
std::string GUI_BracketTitle(const std::string& title, bool brackets) {
    std::string t = title.substr(0, 1023);
    if (brackets && (t.empty() || t[0] != '[')) {
        // 1021 bytes and two brackets make 1023, the same limit as for a title without them.
        t = "[" + t.substr(0, 1021) + "]";
    } else if (!brackets && !t.empty() && t[0] == '[') {
        // "[abc]" becomes "abc", and a lone "[" becomes empty, which the size test covers so that
        // the length cannot underflow.
        t = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
    }
    return t;
}

// Splits length a into three parts of at most about c and a remainder, and the four add up to a.
// With c 16, length 100 gives 16, 16, 16, 52; length 40 gives 12, 16, 12, 0; length 21 gives 10,
// 1, 10, 0. A negative length counts as 0.
std::array<int, 4> GUI_ScrollTrio(int a, int c) {
    if (a < 0) a = 0;
    if (a < 2 * c) return {a / 2, a % 2, a / 2, 0};
    if (a < 3 * c) {
        const int b = (a - c) / 2;
        return {b, a - 2 * b, b, 0};
    }
    return {c, c, c, a - 3 * c};
}

QRect GUI_SnapSizing(const GuiSlot& s, QRect r, bool left, bool top, bool right, bool bottom) {
    // At least 1, because both sizes are divisors below.
    const int cw = std::max(s.cellWidth, 1), ch = std::max(s.cellHeight, 1);
    // ex and ey are the parts of the window that are not cells. They are taken off before rounding
    // and put back afterwards.
    const int ex = 2 * SM_CXFRAME + 4 + ((s.scrollFlags & SCROLL_V_BAR) ? SM_CXVSCROLL : 0);
    const int ey = SM_CYCAPTION + 2 * SM_CYFRAME + 4 + s.softkeyBarHeight + s.subDialogHeight +
                   ((s.scrollFlags & SCROLL_H_BAR) ? SM_CYHSCROLL : 0);
    // Rectangles here run from left to right exclusive, as the formulas count.
    int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    // Adding half a cell before the division rounds to the nearest whole cell. With cells 8 wide,
    // an inner width of 645 gives 649 / 8 = 81 cells, so 648, and 643 gives 80 cells, so 640.
    const int w = cw * ((cw / 2 + rr - l - ex) / cw), h = ch * ((ch / 2 + b - t - ey) / ch);
    // The edge opposite the dragged one stays in place. If both are marked, the right edge moves,
    // and if neither is, the width stays unsnapped.
    if (right) rr = l + w + ex;
    else if (left) l = rr - w - ex;
    if (bottom) b = t + h + ey;
    else if (top) t = b - h - ey;
    return QRect(l, t, rr - l, b - t);
}

// ---- Layout ---------------------------------------------------------------------------------

void GUI_LayoutChildWindow(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    // Resize events can arrive before the client is stored in the record, and dialogs have their
    // own layout, so both cases end here.
    if (!s || !s->client || !s->IsChild()) return;
    QRect r = s->client->rect();
    int top = r.top();
    if (s->controlParent) s->controlParent->setGeometry(r.left(), top, r.width(), s->subDialogHeight);
    top += s->subDialogHeight;
    if (s->softkeyBar) s->softkeyBar->setGeometry(r.left(), top, r.width(), s->softkeyBarHeight);
    top += s->softkeyBarHeight;
    // setTop keeps the bottom edge, so the rectangle shrinks to what lies below the form strip and
    // the softkey bar.
    r.setTop(top);
    const int bh = (s->scrollFlags & SCROLL_H_BAR) ? SM_CYHSCROLL : 0, bw = (s->scrollFlags & SCROLL_V_BAR) ? SM_CXVSCROLL : 0;
    // The split handle is cut out of the scale's own length. Raising the length to at least the
    // handle's thickness keeps the scale from getting a negative width.
    const int d = s->hScale ? std::max(s->scaleWidth, kSplitThickness) : s->scaleWidth;
    const int e = s->vScale ? std::max(s->scaleHeight, kSplitThickness) : s->scaleHeight;
    const int right = r.left() + r.width(), bottom = r.top() + r.height();

    // Bottom bar.
    int x = r.left();
    const int by = bottom - bh;
    // The split handle is used without a test of its own, so whoever creates a scale must create
    // its handle too.
    if (s->hScale) {
        s->hScale->setGeometry(x, by, d - kSplitThickness, bh);
        s->hSplit->setGeometry(x + d - kSplitThickness, by, kSplitThickness, bh);
        x += d;
    }
    int length = right - bw - x;
    // The first part stands for all three: they must exist together or not at all.
    if (s->hScrollParts[0]) {
        const std::array<int, 4> t = GUI_ScrollTrio(length, SM_CYHSCROLL);
        for (int i = 0; i < 3; ++i) {
            s->hScrollParts[static_cast<std::size_t>(i)]->setGeometry(x, by, t[static_cast<std::size_t>(i)], bh);
            x += t[static_cast<std::size_t>(i)];
        }
    }
    if (s->hScrollBar) {
        // The scroll bar takes what the scale and the three parts have left over, which is the
        // fourth value of GUI_ScrollTrio when the parts exist.
        s->hScrollBar->setGeometry(x, by, std::max(right - bw - x, 0), bh);
        s->hScrollBar->setVisible(bh > 0);
    }
    // Right bar.
    int y = r.top();
    // The right bar follows the same steps as the bottom one, with the axes swapped.
    const int bx = right - bw;
    if (s->vScale) {
        s->vScale->setGeometry(bx, y, bw, e - kSplitThickness);
        s->vSplit->setGeometry(bx, y + e - kSplitThickness, bw, kSplitThickness);
        y += e;
    }
    length = bottom - bh - y;
    if (s->vScrollParts[0]) {
        const std::array<int, 4> t = GUI_ScrollTrio(length, SM_CXVSCROLL);
        for (int i = 0; i < 3; ++i) {
            s->vScrollParts[static_cast<std::size_t>(i)]->setGeometry(bx, y, bw, t[static_cast<std::size_t>(i)]);
            y += t[static_cast<std::size_t>(i)];
        }
    }
    if (s->vScrollBar) {
        s->vScrollBar->setGeometry(bx, y, bw, std::max(bottom - bh - y, 0));
        s->vScrollBar->setVisible(bw > 0);
    }
    // The grip fills the corner where the two bars would meet, so it has no area unless both bars
    // are there.
    if (s->sizeGrip) s->sizeGrip->setGeometry(bx, by, bw, bh);
    if (s->dataHwnd) s->dataHwnd->setGeometry(r.left(), r.top(), std::max(r.width() - bw, 0), std::max(r.height() - bh, 0));
}

// ---- Creation and destruction ---------------------------------------------------------------

QPoint GUI_CellWindowPosition(const DlChildWindow& c, QSize window) {
    const QSize area = Area();
    // Bit 1 says that x is given and bit 2 that y is given; an axis without its bit takes the
    // cascade.
    const int placement = c.Field(DL_CHILD_PLACEMENT);
    // The coordinates are signed 16-bit values, so 0xFFF6 means -10.
    const int gx = static_cast<std::int16_t>(c.Field16(DL_CHILD_X)), gy = static_cast<std::int16_t>(c.Field16(DL_CHILD_Y));
    // Called even when both coordinates are given, so the shared cascade moves on with every
    // window placed here.
    const QPoint cascade = GUI_CascadePosition(window, area);
    QPoint at(placement & 1 ? gx : cascade.x(), placement & 2 ? gy : cascade.y());
    const FrameWindow* f = GUI_Frame();
    // A free-standing window is placed relative to the frame: shifted by the frame's left edge if
    // that lies in the left half of the area, else 20 pixels on from the cascade.
    if (!Mdi() && f && !(placement & 1)) {
        const QRect fr = f->geometry();
        at.setX(Clamp(fr.left() < area.width() / 2 ? fr.left() + cascade.x() : cascade.x() + 20, window.width(), area.width()));
    }
    if (!Mdi() && f && !(placement & 2)) {
        const QRect fr = f->geometry();
        // With an area 1000 high and a cascade y of 10, a frame from 100 to 500 puts the window at
        // 10 + 530 = 540, while a frame starting at 400 lies below the top third and gives 30.
        // Clamp then pulls the result into the area.
        at.setY(Clamp(cascade.y() + (fr.top() < area.height() / 3 ? fr.bottom() + 30 : 20), window.height(), area.height()));
    }
    return at;
}

void GUI_CreateChildWindow(const DlChildWindow& c) {
    FrameWindow* f = GUI_Frame();
    if (c.slot < 0 || c.slot >= kSlotCount) {
        GUI_WarningBox("FATAL window create error");
        return;
    }
    // Creating a window in a slot that is in use replaces the old one. It has to go before the
    // record is cleared, as the record holds the pointer to it.
    if (S().records[static_cast<std::size_t>(c.slot)].hwnd) GUI_DestroyChildWindow(c.slot);
    GuiSlot& s = S().records[static_cast<std::size_t>(c.slot)];
    s = GuiSlot{};
    s.flags = static_cast<std::uint32_t>(c.Field16(DL_CHILD_FLAGS));
    s.dropEnabled = static_cast<std::uint32_t>(c.Field(DL_CHILD_OPTION1));
    s.spareByte = static_cast<std::uint32_t>(c.Field(DL_CHILD_OPTION2));
    s.scrollFlags = static_cast<std::uint32_t>(c.Field(DL_CHILD_SCROLL_BARS));
    const int placement = c.Field(DL_CHILD_PLACEMENT);
    s.cellWidth = c.Field(DL_CHILD_CELL_WIDTH);
    s.cellHeight = c.Field(DL_CHILD_CELL_HEIGHT);
    s.columns = c.Field(DL_CHILD_CONTENT_WIDTH);
    s.lines = c.Field(DL_CHILD_CONTENT_HEIGHT);
    s.hasHScale = static_cast<std::uint32_t>(c.Field(DL_CHILD_MAX_FIXED));
    s.hasVScale = static_cast<std::uint32_t>(c.Field(DL_CHILD_MAX_HEADER));
    s.clientColumns = c.Field(DL_CHILD_WIDTH);
    s.clientLines = c.Field(DL_CHILD_HEIGHT);
    // Dialogs are measured in cells of the dialog font, whatever the message says. This and the
    // defaults below must come before the scale sizes, which are multiples of the cell size.
    if (!s.IsChild()) {
        s.cellWidth = GUI_DialogCellWidth();
        s.cellHeight = GUI_DialogLineHeight();
    }
    if (s.cellWidth <= 0) s.cellWidth = GUI_Settings().normalWidth;
    if (s.cellHeight <= 0) s.cellHeight = GUI_Settings().normalHeight;
    s.scaleWidth = c.Field(DL_CHILD_FIXED) * s.cellWidth;
    s.scaleHeight = c.Field(DL_CHILD_HEADER) * s.cellHeight;
    // A negative line count means that there is no form strip, and its height then stays 0.
    if (s.IsChild() && (s.flags & SLOT_DIALOG_STRIP) && c.headerFormLines >= 0)
        s.subDialogHeight = c.headerFormLines * GUI_DialogLineHeight() + 2 * GUI_DialogMargin() + 1;
    s.softkeyCount = std::min(c.entries, kButtonMax);
    s.softkeyBarHeight = s.softkeyCount ? GUI_ButtonBarHeight() : 0;
    s.hasFrameParts = 1;
    s.captionActive = 1;
    // Minimised wins if both bits are set. The state is stored before the window is shown, so a
    // report of that same state finds no change and posts nothing.
    if (c.showState & 2) {
        s.sizeState = 1;
        s.isMinimized = true;
    } else if (c.showState & 4) {
        s.sizeState = 2;
    }

    const QSize window = GUI_ChildWindowSize(s, c.Field(DL_CHILD_WIDTH), c.Field(DL_CHILD_HEIGHT));
    // The record keeps the size from the formula, even if the window is cut to the area below.
    s.windowSize = window;
    const QSize area = Area();
    const int gx = static_cast<std::int16_t>(c.Field16(DL_CHILD_X)), gy = static_cast<std::int16_t>(c.Field16(DL_CHILD_Y));
    QPoint at;
    QSize size = window;
    if (!s.IsChild() || (s.flags & SLOT_CENTRED)) {
        // Centres one axis unless its coordinate is given. In an area of 1000, an extent of 400
        // starts at 300; an extent of 1200 is cut to 1000 through the reference and starts at 0.
        auto centre = [](bool given, int v, int& extent, int areaExtent) {
            if (given) return v;
            const int p = (areaExtent - extent) / 2;
            if (p < 0) {
                extent = areaExtent;
                return 0;
            }
            return p;
        };
        int w = size.width(), h = size.height();
        at.setX(centre(placement & 1, gx, w, area.width()));
        at.setY(centre(placement & 2, gy, h, area.height()));
        size = QSize(w, h);
    } else {
        at = GUI_CellWindowPosition(c, window);
    }

    // From here until the reset below, GUI_SlotOf can name the slot even for widgets that have no
    // marked parent yet.
    S().creating = c.slot;
    auto* client = new ChildWindow(c.slot, ClientOf(s, size));
    client->setProperty("slot", c.slot + 256);
    // Stored before the parts are made, so they can be built with the client already in the
    // record.
    s.client = client;
    if (s.IsChild()) GUI_CreateChildParts(c.slot);
    else GUI_CreateDialogClient(c.slot);
    const QString title = QString::fromStdString(c.title).replace('\t', ' ');
    QWidget* top = nullptr;
    if (f && f->Mdi()) {
        auto* sub = new SlotSubWindow(c.slot);
        sub->setWidget(client);
        // Closing must not delete the sub-window, because the record still points to it;
        // GUI_DestroyChildWindow does the deleting.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        f->MdiArea()->addSubWindow(sub);
        sub->setWindowTitle(title);
        sub->resize(sub->sizeHint());
        sub->move(at);
        if (s.IsChild()) GUI_AddSystemEntries(sub->systemMenu(), c.slot);
        top = sub;
    } else {
        client->setParent(f, Qt::Window);
        client->setWindowTitle(title);
        client->resize(client->sizeHint());
        client->move(at);
        top = client;
    }
    top->setObjectName(QString("slot%1").arg(c.slot));
    // The outer window is marked as well as the client, because GUI_ReportActivation checks the
    // mark on hwnd.
    top->setProperty("slot", c.slot + 256);
    // Set only after placing and sizing, so activation reports that come earlier find no hwnd and
    // are dropped.
    s.hwnd = top;
    S().creating = -1;
    if (s.dropEnabled) GUI_RegisterWindowDrop(c.slot, top, true);

    // The window icon: an icon text of its own, or a built-in icon in front of STOP.
    if (c.icon == DL_ICON_TEXT) s.iconText = c.iconText.substr(0, 299);
    else if (c.icon >= 1 && c.icon <= GUI_StopIconIndex()) s.iconText = std::string(":") + GUI_BuiltinIconName(c.icon - 1);
    // A null icon leaves the window with the icon it already has.
    s.icon = GUI_MakeWindowIcon(s.iconText);
    if (!s.icon.isNull()) top->setWindowIcon(s.icon);

    GUI_RefreshWindowMenu();
    if (c.showState & 1) top->hide();
    else if (c.showState & 2) top->showMinimized();
    else if (c.showState & 4) top->showMaximized();
    else top->show();
    // Laid out once more after showing, when the client may have another size than at creation.
    // For a dialog this returns at once.
    GUI_LayoutChildWindow(c.slot);
}

void GUI_DestroyChildWindow(int slot) {
    GuiSlot* s = GUI_Slot(slot);
    // A second call for the same slot does nothing, since hwnd is cleared below.
    if (!s || !s->hwnd) return;
    if (s->dataHwnd && GUI_TooltipOwner() == s->dataHwnd) GUI_RemoveTooltip();
    QWidget* top = s->hwnd;
    // The mark is removed first, so activation changes caused by hiding the window are not
    // reported for this slot.
    top->setProperty("slot", 0);
    FrameWindow* f = GUI_Frame();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && f) f->MdiArea()->removeSubWindow(sub);
    top->hide();
    // Deferred, so a handler of this window that is still running can return before the object
    // goes away.
    top->deleteLater();
    if (S().lastActivated == top) S().lastActivated = nullptr;
    s->hwnd = nullptr;
    s->client = nullptr;
    s->dataHwnd = nullptr;
    s->images.clear();
    s->icon = QIcon();
    s->brushes = {};
    s->hasBrushes = false;   // the data area went with the window
    GUI_RefreshWindowMenu();
    GUI_RequestCommandLineFocus();
}

void GUI_SetChildTitle(const DlTitleState& t) {
    GuiSlot* s = GUI_Slot(t.slot);
    if (!s || !s->hwnd) return;
    // Without new text the present title is taken again, so that a message can change just the
    // brackets or the flags.
    std::string title = (t.bits & DL_TITLE_TEXT) ? t.text : s->hwnd->windowTitle().toStdString();
    for (char& ch : title)
        if (ch == '\t') ch = ' ';
    title = GUI_BracketTitle(title, t.bits & 4);
    const std::uint32_t old = s->titleFlags;
    s->titleFlags = static_cast<std::uint32_t>(t.bits);
    // Opacity is touched only when its bit changes, and only for a top-level window; a sub-window
    // in the MDI area is left alone.
    if (((old ^ s->titleFlags) & DL_TITLE_TRANS) && s->hwnd->isWindow())
        s->hwnd->setWindowOpacity((s->titleFlags & DL_TITLE_TRANS) ? 0.75 : 1.0);
    s->hwnd->setWindowTitle(QString::fromStdString(title));
    // The stripes on the caption depend on titleFlags, so a repaint is needed even when the text
    // stays the same.
    s->hwnd->update();
}

void GUI_ShowChildWindow(const DlWindowState& st) {
    GuiSlot* s = GUI_Slot(st.slot);
    if (!s || !s->hwnd) return;
    QWidget* w = s->hwnd;
    if (st.state == DL_STATE_HIDE) {
        w->hide();
        GUI_RefreshWindowMenu();
        return;
    }
    w->show();
    if (st.state == DL_STATE_RESTORE || st.state == DL_STATE_RAISE) {
        if (w->isMinimized()) w->showNormal();
        w->raise();
    }
    if (st.state == DL_STATE_RAISE) {
        FrameWindow* f = GUI_Frame();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && f) f->MdiArea()->setActiveSubWindow(sub);
        // If the focus is already on a widget inside the client it stays there, so raising a
        // window does not take the user out of the current field.
        if (s->client && !s->client->isAncestorOf(QApplication::focusWidget())) {
            if (s->dataHwnd) s->dataHwnd->setFocus();
            else s->client->setFocus();
        }
    }
    if (st.state == DL_STATE_RESIZE) {
        // GUI_ResizedWindowSize reads these two fields, so they are stored before it is called.
        s->columns = st.columns;
        s->lines = st.lines;
        const QSize window = GUI_ResizedWindowSize(*s);
        s->windowSize = window;
        const QSize client = ClientOf(*s, window);
        if (s->client) {
            s->client->SetClientHint(client);
            // The real frame of a sub-window can differ from the formula's, so the measured
            // difference is added to the client size. A free-standing window is its own client and
            // needs no addition.
            const QSize frame = w->size() - s->client->size();
            if (w == s->client) w->resize(client);
            else w->resize(client + frame);
        }
    }
    GUI_RefreshWindowMenu();
}

// ---- Common handling ------------------------------------------------------------------------

void GUI_ReportSizeState(int slot, int state) {
    // Kinds 9, 10 and 11 report minimised, maximised and normal. They are posted only when the
    // stored state changes, so repeated notices from Qt for one change give one message.
    GuiSlot* s = GUI_Slot(slot);
    if (!s) return;
    if (state == 1) {
        s->isMinimized = true;
        if (s->sizeState != 1) {
            s->sizeState = 1;
            GUI_PostMouse(slot, 9);
        }
        GUI_RequestCommandLineFocus();
    } else if (state == 2) {
        s->isMinimized = false;
        if (s->sizeState != 2) {
            s->sizeState = 2;
            GUI_PostMouse(slot, 10);
        }
    } else {
        s->isMinimized = false;
        if (s->sizeState != 0) {
            s->sizeState = 0;
            GUI_PostMouse(slot, 11);
        }
    }
}

void GUI_ReportActivation(int slot, bool active) {
    GuiSlot* s = GUI_Slot(slot);
    // During creation hwnd is still null, and during destruction the mark is 0; neither matches a
    // live window.
    if (!s || !s->hwnd || s->hwnd->property("slot").toInt() != slot + 256) return;   // being destroyed
    if (active) {
        S().lastActivated = s->hwnd;
        if (!s->IsChild()) GUI_FocusFirstDialogField(slot);
    }
    GUI_PostMouse(slot, active ? 6 : 7);
}

void GUI_OwnerStateChanged(bool minimised) {
    // In MDI mode the windows live inside the frame, so they need no handling of their own here.
    if (Mdi()) return;
    for (int i = 0; i < kSlotCount; ++i) {
        GuiSlot& s = S().records[static_cast<std::size_t>(i)];
        if (!s.hwnd) continue;
        if (minimised) {
            // isMinimized is left unchanged. When the frame comes back, windows the user had
            // minimised are minimised again, and the others are reported as normal with kind 11.
            if (!s.isMinimized) GUI_PostMouse(i, 9);
        } else if (s.isMinimized) {
            s.hwnd->showMinimized();
        } else {
            GUI_PostMouse(i, 11);
        }
    }
}

// True means that the click was used up as a help request, and the caller must then skip its usual
// action. Help mode ends with this one click.
bool GUI_TakeHelpClick(int helpId) {
    FrameWindow* f = GUI_Frame();
    if (!f || !f->helpMode) return false;
    GUI_LeaveHelpMode();
    GUI_PostWords({0x621c, static_cast<std::uint16_t>(helpId)});
    return true;
}

bool GUI_LeaveHelpMode() {
    FrameWindow* f = GUI_Frame();
    if (!f || !f->helpMode) return false;
    // Qt keeps override cursors on a stack, so they are taken off until none is left.
    f->helpMode = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    return true;
}

void GUI_ChildSystemCommand(int slot, int command) {
    // One help number for each command from 224 to 232, with the three font sizes sharing 124. The
    // range test must come before the lookup, as command - 224 is the index.
    static const int kHelp[] = {121, 122, 123, 124, 124, 124, 125, 126, 113};
    if (command < 224 || command > 232) return;
    if (GUI_TakeHelpClick(kHelp[command - 224])) return;
    GuiSlot* s = GUI_Slot(slot);
    const DisplaySettings& d = GUI_Settings();
    switch (command) {
        case 224: CommandLineAction(slot); break;
        case 225: GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(-1)}); break;
        case 226: GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(-2)}); break;
        case 227:
        case 228:
        case 229: {
            // Small, normal and large stand in the order of commands 227 to 229, so command - 227
            // picks the size: 228 gives index 1, the normal one.
            const int w[] = {d.smallWidth, d.normalWidth, d.largeWidth}, h[] = {d.smallHeight, d.normalHeight, d.largeHeight};
            if (s) {
                s->cellWidth = w[command - 227];
                s->cellHeight = h[command - 227];
                // The larger of the content and the client size is used, so the data area covers
                // the visible part even when the content is smaller.
                if (s->dataHwnd) s->dataHwnd->SetCells(std::max(s->columns, s->clientColumns), std::max(s->lines, s->clientLines), s->cellWidth, s->cellHeight);
            }
            GUI_SetEditChildFont(slot, h[command - 227]);
            // Commands 227, 228 and 229 send 253, 252 and 251.
            GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(253 - (command - 227))});
            break;
        }
        case 230:
            // An edit child has its text itself; the core copies the contents of the other windows.
            if (GUI_HasEditChild(slot)) {
                std::string text;
                // Line ends go to the clipboard as carriage return and line feed, so "a\nb" grows
                // from 3 to 4 characters.
                for (const char ch : GUI_GetEditText(slot)) text += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                GUI_CopyToClipboard(text);
            } else {
                GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(-6)});
            }
            break;
        case 231: GUI_PostWords({0x6208, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(-7)}); break;
        case 232:
            if (!s || !s->IsEditChild()) GUI_PostKeyFind(slot, 8, "", "");
            break;
        default: break;
    }
}

// ---- The slot window ------------------------------------------------------------------------

ChildWindow::ChildWindow(int slot, QSize client) : slot_(slot), client_(client) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    resize(client);
}

void ChildWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    GuiSlot* s = GUI_Slot(slot_);
    if (!s) return;
    if (s->IsChild()) GUI_LayoutChildWindow(slot_);
    else GUI_DialogWindowResized(slot_);
}

void ChildWindow::keyPressEvent(QKeyEvent* e) {
    // Keys that GUI_ChildKey does not take go on to Qt's usual handling.
    if (!GUI_ChildKey(slot_, e)) QWidget::keyPressEvent(e);
}

// Qt counts a turn away from the user as positive, so the sign is reversed. One step of 120
// becomes -120 and travels as 65416 in its 16-bit word.
void ChildWindow::wheelEvent(QWheelEvent* e) { GUI_PostScroll(slot_, 52, -e->angleDelta().y()); }

void ChildWindow::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    GuiSlot* s = GUI_Slot(slot_);
    if (s && !s->IsChild()) GUI_FocusFirstDialogField(slot_);
}

void ChildWindow::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

void ChildWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The client is a window of its own only outside MDI. Inside it, SlotSubWindow reports the
    // state and activation, so the test avoids reporting them twice.
    if (e->type() == QEvent::WindowStateChange && isWindow()) {
        const Qt::WindowStates st = windowState();
        GUI_ReportSizeState(slot_, (st & Qt::WindowMinimized) ? 1 : (st & Qt::WindowMaximized) ? 2 : 0);
    }
    if (e->type() == QEvent::ActivationChange && isWindow()) GUI_ReportActivation(slot_, isActiveWindow());
}

void ChildWindow::closeEvent(QCloseEvent* e) {
    // The close is refused and only posted as a request; the window stays until
    // GUI_DestroyChildWindow takes it down.
    e->ignore();
    GUI_PostCloseWindow(slot_);
}

SlotSubWindow::SlotSubWindow(int slot) : slot_(slot) {
    QObject::connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
        GUI_ReportSizeState(slot_, (now & Qt::WindowMinimized) ? 1 : (now & Qt::WindowMaximized) ? 2 : 0);
        // Qt sends this signal for other state changes too. Comparing the old and new active bit
        // limits the report to real changes of activation.
        if ((old ^ now) & Qt::WindowActive) GUI_ReportActivation(slot_, now & Qt::WindowActive);
    });
}

void SlotSubWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    GUI_PostCloseWindow(slot_);
}

void SlotSubWindow::mousePressEvent(QMouseEvent* e) {
    // Kept before Qt starts the drag, so that mouseMoveEvent can tell which edges have moved since
    // the press.
    pressed_ = geometry();
    QMdiSubWindow::mousePressEvent(e);
}

// Qt resizes the sub-window itself; the edges the user drags are then put on whole cells.
void SlotSubWindow::mouseMoveEvent(QMouseEvent* e) {
    QMdiSubWindow::mouseMoveEvent(e);
    GuiSlot* s = GUI_Slot(slot_);
    if (!(e->buttons() & Qt::LeftButton) || !s || !s->IsChild() || !widget() || pressed_.isNull()) return;
    const QRect now = geometry();
    if (now.size() == pressed_.size()) return;   // moved, not sized
    const bool left = now.left() != pressed_.left(), top = now.top() != pressed_.top();
    const bool right = now.right() != pressed_.right(), bottom = now.bottom() != pressed_.bottom();
    // The snapping counts the frame of the size formulas; this frame may be wider or narrower.
    const QSize extra = size() - widget()->size();
    const QSize formula(2 * SM_CXFRAME + 4, 2 * SM_CYFRAME + SM_CYCAPTION + 4);
    // Say the real frame takes 20 x 50 and the formula 12 x 30: delta is 8 x 20, a window of 400 x
    // 300 is snapped as 392 x 280, and delta is added back to the result.
    const QSize delta = extra - formula;
    QRect model(now.topLeft(), now.size() - delta);
    QRect snapped = GUI_SnapSizing(*s, model, left, top, right, bottom);
    snapped.setSize(snapped.size() + delta);
    // setSize keeps the top left corner, so when the left or top edge is dragged the rectangle is
    // moved back to hold the opposite edge still.
    if (left) snapped.moveRight(now.right());
    if (top) snapped.moveBottom(now.bottom());
    if (snapped != now) setGeometry(snapped);
}

void SlotSubWindow::contextMenuEvent(QContextMenuEvent* e) {
    GuiSlot* s = GUI_Slot(slot_);
    // Whatever lies above the inner widget counts as caption. A context click there works like the
    // "Command Line" entry instead of opening the menu.
    const bool onCaption = widget() && e->pos().y() < widget()->geometry().top();
    if (s && s->IsChild() && onCaption) {
        CommandLineAction(slot_);
        e->accept();
        return;
    }
    QMdiSubWindow::contextMenuEvent(e);
}

void SlotSubWindow::paintEvent(QPaintEvent* e) {
    QMdiSubWindow::paintEvent(e);
    GuiSlot* s = GUI_Slot(slot_);
    // Bits 1 and 2 of the title flags choose slanted and upright stripes, and both can be drawn
    // together.
    if (!s || !(s->titleFlags & 3) || isMinimized() || !widget()) return;
    QStyleOptionTitleBar opt;
    opt.initFrom(this);
    opt.rect = QRect(0, 0, width(), widget()->geometry().top());
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = windowFlags();
    opt.titleBarState = windowState();
    const int button = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, &opt, this);
    // Leaves out 16 pixels on the left and room for three buttons on the right, each counted as at
    // least 16 wide, so the stripes keep off the icon and the buttons.
    const QRect area = QRect(SM_CXFRAME + 16, 0, width() - 3 * std::max(button, 16) - 2 * SM_CXFRAME - 16, opt.rect.height())
                           .adjusted(2, 2, -2, -2);
    if (area.width() <= 0 || area.height() <= 0) return;
    QPainter p(this);
    p.setClipRect(area);
    p.setPen(palette().color(isActiveWindow() ? QPalette::HighlightedText : QPalette::Text));
    // The lines start one caption height to the left of the area, so that its left end is filled
    // too; the clip cuts off what sticks out.
    if (s->titleFlags & 1)
        for (int x = area.left() - area.height(); x < area.right(); x += 8)
            p.drawLine(x, area.bottom(), x + area.height(), area.top());
    if (s->titleFlags & 2)
        for (int x = area.left(); x < area.right(); x += 8) p.drawLine(x, area.top(), x, area.bottom());
}

// ---- Posting --------------------------------------------------------------------------------

void GUI_PostMouse(int slot, int kind, int x, int y) {
    // Each value is cut to 16 bits, so a coordinate of -1 arrives as 65535.
    GUI_PostWords({0x620b, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(x),
                   static_cast<std::uint16_t>(y)});
}
void GUI_PostScroll(int slot, int code, int value) {
    GUI_PostWords({0x6204, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(value)});
}
void GUI_PostCloseWindow(int slot) { GUI_PostWords({0x6203, static_cast<std::uint16_t>(slot)}); }
void GUI_PostControl(int slot, int id) { GUI_PostWords({0x620a, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(id)}); }
void GUI_PostCommandId(int slot, int id) { GUI_PostWords({0x621d, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(id)}); }
void GUI_PostWindowText(int slot, const std::string& text) {
    // Cut before the length is taken, so the length word matches the bytes sent and fits in 16
    // bits.
    const std::string t = text.substr(0, 4100);
    GUI_PostWithText({0x620e, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(t.size())}, t);
}
void GUI_PostDialogText(int slot, const std::string& text, int value, int field) {
    // The same rule with a larger limit: 16380 bytes still fit the 16-bit length word.
    const std::string t = text.substr(0, 16380);
    GUI_PostWithText({0x6211, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(t.size()), static_cast<std::uint16_t>(value),
                      static_cast<std::uint16_t>(field)},
                     t);
}
void GUI_PostSplit(int slot, int direction, int position) {
    GUI_PostWords({0x6205, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(direction), static_cast<std::uint16_t>(position)});
}
void GUI_PostTab(int slot, int marker, int column) {
    GUI_PostWords({0x6221, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(marker), static_cast<std::uint16_t>(column)});
}

}  // namespace qtfe
