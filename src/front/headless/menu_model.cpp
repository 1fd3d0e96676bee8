// Reader of the menu and toolbar requests into the headless menu model.
#include "front/headless/menu_model.h"

#include "win/display/protocol.h"

namespace {

// Reads menu and toolbar requests into trees of nodes, and renders or searches such trees for
// callers. A request may be spread over several display lists, so one static reader holds both the
// model and the place where the next part goes on. A mode byte of 255 continues there, while other
// modes clear the target list and start anew. GUI_ResetMenuModel drops the model and the position
// together, since the position consists of pointers into the model.
struct MenuReader {
    GuiMenuModel model;
    // A request continued in the next list: the lists still open, innermost last.
    std::vector<std::vector<GuiMenuNode>*> open;
    std::vector<GuiMenuNode>* openToolbar = nullptr;
};
MenuReader g_menu;

constexpr int kContinued = 255;
constexpr int kListEnd = 8;

// Entries until the request's zero byte (true) or its continuation byte (false: more follows).
bool ReadEntries(DlReader& r, std::vector<std::vector<GuiMenuNode>*>& open) {
    // With no list open, as after a finished request, a continuation adds nothing and the caller
    // skips its bytes.
    while (r.More() && !open.empty()) {
        const int kind = r.U8();
        if (kind == 0) {
            open.clear();
            return true;
        }
        if (kind == kContinued) return false;
        const int id = r.U16();
        std::string label = r.Text();
        if (r.bad) return false;
        if (kind == kListEnd) {
            open.pop_back();
            continue;
        }
        open.back()->push_back(GuiMenuNode{kind, id, label, {}, {}});
        // Popups (kind bit 2) are followed by their own list.
        if (kind & 4) open.push_back(&open.back()->back().children);
    }
    return true;
}

}  // namespace

bool GUI_ModelReadMenu(DlReader& r) {
    const int mode = r.U8();
    if (mode != kContinued) {
        g_menu.open.clear();
        std::vector<GuiMenuNode>* list = mode == 3 ? &g_menu.model.popup : &g_menu.model.bar;
        list->clear();
        if (mode == 3) {
            g_menu.model.popupX = r.U16();
            g_menu.model.popupY = r.U16();
        }
        g_menu.open.push_back(list);
    }
    // The result is not needed: g_menu.open itself records whether a continuation has lists to go
    // on with.
    ReadEntries(r, g_menu.open);
    r.Skip(r.Left());
    return !r.bad;
}

bool GUI_ModelReadToolbar(DlReader& r) {
    const int mode = r.U8();
    if (mode != kContinued) {
        g_menu.model.toolbar.clear();
        g_menu.openToolbar = &g_menu.model.toolbar;
    }
    while (r.More() && g_menu.openToolbar) {
        const int kind = r.U8();
        if (kind == 0) {
            g_menu.openToolbar = nullptr;
            break;
        }
        if (kind == kContinued) break;
        GuiMenuNode n;
        n.kind = kind;
        n.id = r.U16();
        n.label = r.Text();
        n.icon = r.Text();
        if (r.bad) break;
        g_menu.openToolbar->push_back(n);
    }
    r.Skip(r.Left());
    return !r.bad;
}

void GUI_ModelReadBarState(DlReader& r) {
    g_menu.model.toolbarShown = r.U8();
    g_menu.model.statusShown = r.U8();
}

const GuiMenuModel& GUI_MenuModel() { return g_menu.model; }

std::string GUI_MenuText(const std::vector<GuiMenuNode>& list) {
    std::string out;
    for (const GuiMenuNode& n : list) {
        if (!out.empty()) out += ',';
        // The mask ignores the disabled flag, so kinds 16 and 0x90 both give a separator.
        if ((n.kind & 0x7F) == 16) {
            out += '-';
            continue;
        }
        if (n.kind & 0x80) out += '~';
        out += n.label;
        // A popup's own id is left out: kind 4 "File" holding kind 1 "Open" with id 257 gives
        // File(Open[257]).
        if (n.id != 0xFFFF && !(n.kind & 4)) out += "[" + std::to_string(n.id) + "]";
        if (n.id == 0xFFFF) out += "[stop]";
        if (n.kind & 4) out += "(" + GUI_MenuText(n.children) + ")";
    }
    return out;
}

// The first entry whose label equals the head decides, and later duplicates are not tried.
// "File/Open" finds "File" here, then searches its children for "Open".
int GUI_MenuId(const std::vector<GuiMenuNode>& list, const std::string& path) {
    const std::size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const GuiMenuNode& n : list) {
        if (n.label != head) continue;
        if (slash == std::string::npos) return n.id;
        return GUI_MenuId(n.children, path.substr(slash + 1));
    }
    return -1;
}

void GUI_ResetMenuModel() { g_menu = MenuReader{}; }
