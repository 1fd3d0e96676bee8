// The menu bar and the popup menus built from the window system's menu descriptions, their
// accelerators, the Window and Edit menus the front end adds, the page menu and the recent files.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>

#include "core/driver.h"
#include "front/qt/frame.h"
#include "front/qt/desktop.h"
#include "front/qt/qt_front.h"
#include "front/qt/services25.h"

namespace qtfe {
namespace {

// Turns menu description opcodes into Qt menus through one shared record, g_menus. GUI_BuildMenu
// reads the items and hands each to Item, which adds it to the innermost open level of a Building;
// the end mark calls Finish, which installs a menu bar or leaves a popup pending until
// GUI_TrackPendingMenus runs it. Menu entries and shortcuts alike end in GUI_PostMenuCommand,
// which serves help mode first, then the commands done here, then posts a code to the core. Qt can
// delete menus and actions along with their parents, so the record watches them through QPointers
// that turn null by themselves.
constexpr int kRecordCapacity = 160000 / 16 - 1;   // owner-drawn items one record buffer holds
constexpr int kMaxAccelerators = 100;
constexpr int kBreakCommand = 208;
// Command ids share one number space: 84 to 100 are handled here, 208 is the break command, 240 to
// 255 are pages, 256 to 383 window slots, 384 upwards recent files, and 512 + id the described
// items. OwnCommand and GUI_PostMenuCommand tell them apart by number alone, so the ranges have to
// stay separate.
constexpr int kWindowList = 256, kRecentFiles = 384, kPageMenu = 240;

// One description in progress. The stack and levelItems have the same depth: both start with one
// level, and Item pushes and pops them together, so back() of each refers to the same menu.
struct Building {
    bool main = false;
    std::vector<QWidget*> stack;                 // level 0: the bar or the popup
    std::vector<std::vector<QAction*>> levelItems;   // the items of each open level
    int records = 0;
    bool warned = false;
    QPointer<QMenuBar> bar;
    QPointer<QMenu> popup;
    QPointer<QMenu> file, window, edit;
    std::vector<MenuAccel> accels;
};

// The installed menus are kept apart from the Building, so the current bar and its accelerators
// stay in use while a new description arrives over several opcodes.
struct MenuState {
    Building building;
    bool open = false;                     // a description continues in the next opcode
    QPointer<QMenuBar> bar;
    QPointer<QMenu> file, window, edit;
    std::vector<MenuAccel> accels;
    std::vector<QPointer<QShortcut>> shortcuts;
    QPointer<QMenu> pendingPopup;
    QPointer<QMenu> pageMenu;
    bool pageRequested = false;
    QPoint pagePoint;
    // The texts are kept besides their actions, because a new menu bar takes the old actions with
    // it and RefreshRecentFiles has to build them again.
    std::vector<std::string> recent;
    std::vector<QPointer<QAction>> recentActions, windowActions;
};
MenuState g_menus;

QString Shown(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// The focus widget's edit control, if it is one.
QLineEdit* FocusLine() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
QPlainTextEdit* FocusEdit() { return qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()); }

// The slot of the active cell window, or -1.
int ActiveSlot() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        // The property holds slot + 256. A widget without it reads as 0, so slot 0, stored as 256,
        // can still be told from no slot at all.
        const int word = w->property("slot").toInt();
        if (word >= 256) return word - 256;
    }
    return -1;
}

// Sends an edit command to whatever has the focus, trying a line edit, then a text edit, then the
// active cell window. With none of the three it does nothing.
void EditCommand(int id) {
    if (QLineEdit* l = FocusLine()) {
        switch (id) {
            case 87: l->del(); break;
            case 88: l->copy(); break;
            case 89: l->cut(); break;
            case 90: l->paste(); break;
            case 91: l->undo(); break;
            default: break;
        }
        return;
    }
    if (QPlainTextEdit* e = FocusEdit()) {
        switch (id) {
            // textCursor() returns a copy, but removing its selection changes the document itself.
            // Without a selection nothing is removed, whereas del() on a line edit then deletes
            // the character right of the cursor.
            case 87: e->textCursor().removeSelectedText(); break;
            case 88: e->copy(); break;
            case 89: e->cut(); break;
            case 90: e->paste(); break;
            case 91: e->undo(); break;
            default: break;
        }
        return;
    }
    // A cell window is told what was chosen: copy 12, cut 16, paste 17, clear 18, undo 19.
    const int slot = ActiveSlot();
    if (slot < 0) return;
    // For example Copy, id 88, in slot 3 posts 0x620b, 3, 12, 0, 0.
    const int kind = id == 88 ? 12 : id == 89 ? 16 : id == 90 ? 17 : id == 87 ? 18 : 19;
    GUI_PostWords({0x620b, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(kind), 0, 0});
}

void WindowCommand(int id) {
    FrameWindow* f = GUI_Frame();
    if (!f || !f->Mdi()) return;
    if (id == 97) f->MdiArea()->cascadeSubWindows();
    else if (id == 98 || id == 99) f->MdiArea()->tileSubWindows();
}

// What the front end does itself with a command id; false for those that go to the core.
bool OwnCommand(int id) {
    if (id >= 84 && id <= 95) {
        if (id >= 87 && id <= 91) EditCommand(id);
        return true;
    }
    if (id >= 97 && id <= 100) {
        WindowCommand(id);
        return true;
    }
    if (id >= kWindowList && id < kRecentFiles) {
        if (FrameWindow* f = GUI_Frame())
            if (QWidget* w = f->CellWindow(id - kWindowList) ? f->CellWindow(id - kWindowList) : GUI_EditChildWindow(id - kWindowList)) {
                w->show();
                w->raise();
                if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) f->MdiArea()->setActiveSubWindow(sub);
            }
        return true;
    }
    return false;
}

// The target widget becomes the parent of the action and so deletes it. The command number is
// stored as the action's data as well, which is how GUI_UpdateEditCommands finds its entries.
QAction* AddCommand(QWidget* to, const QString& text, int command, bool isDefault = false) {
    auto* a = new QAction(text, to);
    a->setData(command);
    if (isDefault) {
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
    }
    QObject::connect(a, &QAction::triggered, [command] { GUI_PostMenuCommand(command); });
    to->addAction(a);
    return a;
}

void AddSeparator(QWidget* to) {
    auto* a = new QAction(to);
    a->setSeparator(true);
    to->addAction(a);
}

void AddWindowEntries(QMenu* m) {
    if (!GUI_Frame() || !GUI_Frame()->Mdi()) return;
    AddCommand(m, "Cascade", 97);
    AddCommand(m, "Tile Horizontally", 98);
    AddCommand(m, "Tile Vertically", 99);
    AddCommand(m, "Arrange Icons", 100);
    AddSeparator(m);
}

void AddEditEntries(QMenu* m) {
    AddCommand(m, "&Undo\tCtrl+Z", 91);
    AddSeparator(m);
    AddCommand(m, "Cu&t\tCtrl+X", 89);
    AddCommand(m, "&Copy\tCtrl+C", 88);
    AddCommand(m, "&Paste\tCtrl+V", 90);
    AddCommand(m, "&Delete\tDel", 87);
    AddSeparator(m);
    AddCommand(m, "&Find...\tCtrl+F", 94, true);
    AddCommand(m, "&Replace...", 95);
    AddCommand(m, "Goto &Line", 84);
    AddSeparator(m);
    AddCommand(m, "&Store Position", 85);
    AddCommand(m, "R&ecall Position", 86);
    AddSeparator(m);
    // The enabled states depend on the focus, the selection and the clipboard, so they are worked
    // out each time the menu opens.
    QObject::connect(m, &QMenu::aboutToShow, [] { GUI_UpdateEditCommands(); });
}

// An item text split into its bracketed icon description and the text.
void SplitIcon(const std::string& item, std::string& icon, std::string& text) {
    icon.clear();
    text = item;
    if (item.empty() || item[0] != '[') return;
    const std::size_t close = item.find(']');
    if (close == std::string::npos) return;
    icon = item.substr(0, close + 1);
    text = item.substr(close + 1);
}

void SetIcon(QAction* a, const std::string& icon) {
    if (!icon.empty()) a->setIcon(QIcon(QPixmap::fromImage(QT_ToolbarIcon(icon.c_str()))));
}

void InstallAccelerators() {
    // The frame is the parent of the shortcuts, so some may have gone with it. Their QPointers are
    // then null, and deleting null does nothing.
    for (auto& s : g_menus.shortcuts) delete s.data();
    g_menus.shortcuts.clear();
    FrameWindow* f = GUI_Frame();
    if (!f) return;
    std::vector<MenuAccel> all = g_menus.accels;
    for (auto [key, command] : {std::pair{'C', 88}, {'X', 89}, {'V', 90}, {'Z', 91}, {'F', 94}})
        all.push_back(MenuAccel{8, key, command});
    for (const MenuAccel& a : all) {
        // Keys 0x70 to 0x82 stand for F1 to F19, so 0x7B becomes Key_F12. Letters arrive in upper
        // case from GUI_ParseAccelerator, which keeps them below 0x70 and out of that range.
        int key = a.key >= 0x70 && a.key <= 0x82 ? Qt::Key_F1 + (a.key - 0x70) : a.key;
        if (a.flags & 8) key |= Qt::CTRL;
        if (a.flags & 4) key |= Qt::SHIFT;
        if (a.flags & 16) key |= Qt::ALT;
        auto* s = new QShortcut(QKeySequence(key), f);
        const int command = a.command;
        // An edit control with the focus takes its own edit keys before the frame sees them.
        QObject::connect(s, &QShortcut::activated, [command] { GUI_PostMenuCommand(command); });
        g_menus.shortcuts.push_back(s);
    }
}

// Deletes the old entries and appends new ones at the end of the File menu, numbered 384 + index.
// Without a File menu the texts simply wait for the next bar.
void RefreshRecentFiles() {
    for (auto& a : g_menus.recentActions) delete a.data();
    g_menus.recentActions.clear();
    if (!g_menus.file) return;
    for (std::size_t i = 0; i < g_menus.recent.size(); ++i) {
        std::string icon, text;
        SplitIcon(g_menus.recent[i], icon, text);
        QAction* a = AddCommand(g_menus.file, Shown(text), kRecentFiles + static_cast<int>(i));
        SetIcon(a, icon);
        g_menus.recentActions.emplace_back(a);
    }
}

// Adds one described item to the innermost open level. The low five bits of flags give the kind: 2
// and 3 a command, 4 to 7 a submenu, 8 the end of a submenu, 9 a heading, 16 a separator. 0x20
// means checked and 0x80 disabled, so 0xA3 is a disabled, checked command in bold.
void Item(Building& b, int flags, int id, const std::string& raw) {
    if (b.stack.empty()) return;
    QWidget* level = b.stack.back();
    const bool atBar = b.main && b.stack.size() == 1;
    const int kind = flags & 0x1F;
    if (kind == 8) {
        // A submenu with a checkable item leaves room for the check area on all its items.
        if (b.stack.size() > 1) {
            std::vector<QAction*>& items = b.levelItems.back();
            const bool any = std::any_of(items.begin(), items.end(), [](QAction* a) { return a->isCheckable(); });
            if (any)
                for (QAction* a : items)
                    if (!a->isSeparator() && !a->menu()) a->setCheckable(true);
            b.stack.pop_back();
            b.levelItems.pop_back();
        }
        return;
    }
    if (kind == 16 && atBar) return;
    if (kind != 16 && !(kind >= 2 && kind <= 7) && kind != 9) return;
    // Submenus directly on the bar take no record. The capacity works out at 9999, so the 10000th
    // counted item is the first one left out; separators count too.
    if (!(atBar && kind >= 4 && kind <= 7) && ++b.records > kRecordCapacity) {
        if (!b.warned) GUI_WarningBox("too many menu items");
        b.warned = true;
        return;   // further items are read and left out
    }
    std::string icon, text;
    SplitIcon(raw, icon, text);
    MenuAccel accel;
    // In the menu bar a comma in any item introduces an accelerator; in a popup it does so just
    // for kinds with bit 2 set, and other texts keep their comma.
    const bool hasAccel = (b.main || (flags & 2)) && text.find(',') != std::string::npos;
    if (hasAccel) {
        const bool parsed = GUI_ParseAccelerator(text, accel);
        // Parsing runs for popups as well, because it also rewrites the text into label and key
        // column. Just the accelerators of the bar are recorded for shortcuts.
        if (parsed && b.main && static_cast<int>(b.accels.size()) < kMaxAccelerators) {
            accel.command = id == 0xFFFF ? kBreakCommand : 512 + id;
            b.accels.push_back(accel);
        }
    }
    // Described ids are moved up by 512, clear of the front end's own commands: item 5 becomes
    // 517, which GUI_PostMenuCommand sends as 0x4205.
    const int command = id == 0xFFFF ? kBreakCommand : 512 + id;
    QAction* a = nullptr;
    if (kind == 2 || kind == 3) {
        a = AddCommand(level, Shown(text), command, flags & 1);
    } else if (kind >= 4 && kind <= 7) {
        auto* sub = new QMenu(Shown(text), level);
        a = sub->menuAction();
        level->addAction(a);
        if (flags & 1) {
            QFont bold = a->font();
            bold.setBold(true);
            a->setFont(bold);
        }
        if (atBar) {
            if (text == "&Window") {
                b.window = sub;
                AddWindowEntries(sub);
            } else if (text.rfind("&File", 0) == 0 && !b.file) {
                b.file = sub;
            } else if (text == "&Edit") {
                b.edit = sub;
                AddEditEntries(sub);
            }
        }
    } else if (kind == 9) {
        a = new QAction(Shown(text), level);
        a->setEnabled(false);
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        level->addAction(a);
        AddSeparator(level);
    } else {
        AddSeparator(level);
        return;
    }
    if (flags & 0x80) a->setEnabled(false);
    if (flags & 0x20) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    if (!atBar) SetIcon(a, icon);
    b.levelItems.back().push_back(a);
    // From here on items go into the new submenu until its end mark of kind 8.
    if (kind >= 4 && kind <= 7) {
        b.stack.push_back(a->menu());
        b.levelItems.emplace_back();
    }
}

// Makes a completed description current, then empties the Building so that the next opcode starts
// from nothing.
void Finish(Building& b) {
    FrameWindow* f = GUI_Frame();
    if (b.main) {
        // These pointers have to be set before the two refresh calls below, which add their
        // entries to the menus found in g_menus.
        g_menus.file = b.file;
        g_menus.window = b.window;
        g_menus.edit = b.edit;
        g_menus.accels = b.accels;
        // The old actions belong to the old bar and are deleted with it. Clearing the lists first
        // keeps the refresh calls from taking them out one at a time.
        g_menus.windowActions.clear();
        g_menus.recentActions.clear();
        RefreshRecentFiles();
        GUI_RefreshWindowMenu();
        if (f) f->setMenuBar(b.bar);   // the previous bar goes once the new one is in place
        else delete b.bar.data();
        g_menus.bar = b.bar;
        InstallAccelerators();
    } else {
        // A popup that was described but not yet shown is replaced by the newer one.
        delete g_menus.pendingPopup.data();
        g_menus.pendingPopup = b.popup;
    }
    b = Building{};
}

}  // namespace

// Rewrites "Save,Ctrl+S" to "Save", a tab and "CTRL+S", which Qt shows in the shortcut column, and
// fills out with flag 8 and key 'S'. The text is rewritten even when the key is not recognised and
// the result is false, so "Delete,Del" still shows DEL but gets no shortcut. Without a comma
// nothing changes.
bool GUI_ParseAccelerator(std::string& text, MenuAccel& out) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string accel = text.substr(comma + 1);
    accel.erase(0, accel.find_first_not_of(' ') == std::string::npos ? accel.size() : accel.find_first_not_of(' '));
    for (char& c : accel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text = text.substr(0, comma) + "\t" + accel;
    out = MenuAccel{};
    std::string rest = accel;
    // Repeats until a pass finds no prefix, so the modifiers may come in any order.
    // "SHIFT+CTRL+F5" leaves "F5" with flags 12.
    for (bool more = true; more;) {
        more = false;
        for (auto [prefix, flag] : {std::pair{"CTRL+", 8}, {"SHIFT+", 4}, {"ALT+", 16}}) {
            const std::string p = prefix;
            if (rest.compare(0, p.size(), p) == 0) {
                out.flags |= flag;
                rest.erase(0, p.size());
                more = true;
            }
        }
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (rest.size() == 2 && rest[0] == 'F' && rest[1] >= '1' && rest[1] <= '9') {
        out.key = 0x70 + (rest[1] - '1');   // F1..F9
        return true;
    }
    if (rest.size() == 3 && rest[0] == 'F' && rest[1] == '1' && digit(rest[2])) {
        out.key = 0x79 + (rest[2] - '0');   // F10..F19
        return true;
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        out.key = rest[0];
        return true;
    }
    return false;
}

// Reads one opcode's share of a description. Flag byte 0 ends the description, while 255 means
// that it goes on in another opcode, whose own kind is then 255 and which carries on with the same
// Building.
void GUI_BuildMenu(DlReader& r) {
    Building& b = g_menus.building;
    const int kind = r.U8();
    if (kind != 255 || !g_menus.open) {
        // A description left unfinished goes with what it had built.
        if (b.bar != g_menus.bar) delete b.bar.data();
        if (b.popup != g_menus.pendingPopup) delete b.popup.data();
        b = Building{};
        if (kind == 1) {
            b.main = true;
            b.bar = new QMenuBar();
            b.bar->setObjectName("menubar");
            b.stack.push_back(b.bar);
        } else {
            r.Skip(4);
            b.popup = new QMenu();
            b.popup->setObjectName("popup");
            b.stack.push_back(b.popup);
        }
        b.levelItems.emplace_back();
    }
    g_menus.open = true;
    while (r.More()) {
        const int flags = r.U8();
        if (flags == 0) {
            g_menus.open = false;
            Finish(b);
            break;
        }
        if (flags == 255) break;
        const int id = r.U16();
        const std::string text = r.Text();
        // A cut-off item is dropped, but the description stays open with the items read so far.
        if (r.bad) break;
        Item(b, flags, id, text);
    }
    r.Skip(r.Left());
}

void GUI_BuildPageMenu(DlReader& r) {
    std::vector<DlEntry> pages;
    DL_ReadPages(r, pages);
    delete g_menus.pageMenu.data();
    g_menus.pageMenu = new QMenu();
    g_menus.pageMenu->setObjectName("pagemenu");
    // Pages are numbered from 240 and New Page takes the number after the last: with three pages
    // it is 243, posted as 0x4103.
    int id = kPageMenu;
    for (const DlEntry& e : pages) {
        QAction* a = AddCommand(g_menus.pageMenu, Shown(e.text), id++);
        if (e.kind & 2) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    AddSeparator(g_menus.pageMenu);
    AddCommand(g_menus.pageMenu, "&New Page", id);
}

void GUI_SetRecentFiles(DlReader& r) {
    std::vector<std::string> texts;
    DL_ReadTexts(r, texts);
    g_menus.recent = texts;
    RefreshRecentFiles();
}

// The one way out for menu entries and shortcuts. Page 240 gives 0x4100 and recent file 384 gives
// 0x4180; ids handled here have no code.
void GUI_PostMenuCommand(int id) {
    int code = 0;
    if (id == kBreakCommand) code = 0x5000;
    else if (id >= kPageMenu && id <= 255) code = 0x4010 + id;
    else if (id >= kRecentFiles && id <= 4095) code = 0x4000 + id;
    FrameWindow* f = GUI_Frame();
    // In help mode the next choice asks about a command instead of running it, so this test has to
    // come before OwnCommand. An id without a code is sent as it is.
    if (f && f->helpMode) {
        f->helpMode = false;
        QApplication::restoreOverrideCursor();
        GUI_PostWords({0x621c, static_cast<std::uint16_t>(code ? code : id)});
        return;
    }
    if (OwnCommand(id)) return;
    if (code) GUI_PostWords({static_cast<std::uint16_t>(code)});
}

void GUI_RefreshWindowMenu() {
    for (auto& a : g_menus.windowActions) delete a.data();
    g_menus.windowActions.clear();
    FrameWindow* f = GUI_Frame();
    if (!g_menus.window || !f || !f->Mdi()) return;
    // Slot s gets id 256 + s, which OwnCommand turns back into the slot. The numbers leave room
    // for 128 slots before the recent files begin.
    for (int s = 0; s < kSlots; ++s) {
        QWidget* w = f->CellWindow(s);
        if (!w) w = GUI_EditChildWindow(s);
        if (!w) continue;
        QAction* a = AddCommand(g_menus.window, w->windowTitle(), kWindowList + s);
        g_menus.windowActions.emplace_back(a);
    }
}

void GUI_UpdateEditCommands() {
    if (!g_menus.edit) return;
    QLineEdit* line = FocusLine();
    QPlainTextEdit* edit = FocusEdit();
    const bool inEdit = line || edit;
    const bool selection = line ? line->hasSelectedText() : edit && edit->textCursor().hasSelection();
    const bool canUndo = line ? line->isUndoAvailable() : edit && edit->document()->isUndoAvailable();
    const bool clipText = !QGuiApplication::clipboard()->text().isEmpty();
    for (QAction* a : g_menus.edit->actions()) {
        switch (a->data().toInt()) {
            // Outside an edit control these entries stay enabled, since EditCommand then passes
            // the choice to the cell window.
            case 90: a->setEnabled(!inEdit || clipText); break;
            case 91: a->setEnabled(!inEdit || canUndo); break;
            case 89: case 87: a->setEnabled(!inEdit || selection); break;
            case 94: a->setEnabled(line != nullptr); break;
            case 95: a->setEnabled(edit != nullptr); break;
            case 84: a->setEnabled(false); break;
            case 85: case 86: a->setEnabled(!edit); break;
            default: break;
        }
    }
}

const std::vector<MenuAccel>& GUI_Accelerators() { return g_menus.accels; }
QMenu* GUI_PendingPopup() { return g_menus.pendingPopup; }
QMenu* GUI_PageMenu() { return g_menus.pageMenu; }
QMenu* GUI_FileMenu() { return g_menus.file; }
QMenu* GUI_WindowMenu() { return g_menus.window; }
QMenu* GUI_EditMenu() { return g_menus.edit; }

void GUI_RequestPageMenu(int x, int y) {
    // The request is recorded here and run later by GUI_TrackPendingMenus. QMenu::exec takes
    // screen coordinates, so x and y have to be global.
    g_menus.pageRequested = true;
    g_menus.pagePoint = QPoint(x, y);
}

// Runs at most one menu per call, a pending popup before a requested page menu, and returns
// whether one was run. A page request that had to wait is still there for the next call.
bool GUI_TrackPendingMenus() {
    if (g_menus.pendingPopup) {
        QPointer<QMenu> m = g_menus.pendingPopup;
        // Cleared before exec, whose nested event loop may record another popup. That one then
        // stays pending instead of being lost or deleted here.
        g_menus.pendingPopup = nullptr;
        m->exec(QCursor::pos());
        delete m.data();
        return true;
    }
    if (g_menus.pageRequested) {
        g_menus.pageRequested = false;
        if (!g_menus.pageMenu) {
            g_menus.pageMenu = new QMenu();
            // Number 241 is what New Page gets in GUI_BuildPageMenu when there is one page.
            AddCommand(g_menus.pageMenu, "&New Page", 241);
        }
        g_menus.pageMenu->exec(g_menus.pagePoint);
        return true;
    }
    return false;
}

void GUI_ResetMenus() {
    for (auto& s : g_menus.shortcuts) delete s.data();
    delete g_menus.pendingPopup.data();
    delete g_menus.pageMenu.data();
    delete g_menus.building.popup.data();
    // An installed bar belongs to the frame, so just a bar still under construction is deleted
    // here.
    if (!g_menus.building.bar.isNull() && g_menus.building.bar != g_menus.bar) delete g_menus.building.bar.data();
    g_menus = MenuState{};
}

}  // namespace qtfe
