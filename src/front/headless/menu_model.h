// The headless front end's model of the menu bar, the popup menu and the toolbar, read from the
// menu (20) and toolbar (52, 53) requests as a GUI builds its menus from them.
#pragma once

#include <string>
#include <vector>

struct DlReader;

struct GuiMenuNode {
    int kind = 0;            // kind byte with its flags (0x80 disabled, 0x20 checked)
    int id = 0;
    std::string label;       // for toolbar buttons the tooltip
    std::string icon;        // toolbar buttons
    std::vector<GuiMenuNode> children;
};

struct GuiMenuModel {
    std::vector<GuiMenuNode> bar, popup, toolbar;
    int popupX = 0, popupY = 0;
    int toolbarShown = -1, statusShown = -1;
};

// The operands behind opcode 20 or 52 (the rest of the list); false when malformed.
bool GUI_ModelReadMenu(DlReader& r);
bool GUI_ModelReadToolbar(DlReader& r);
void GUI_ModelReadBarState(DlReader& r);
const GuiMenuModel& GUI_MenuModel();
// A list as text: labels with their ids in brackets, children in parentheses, separators "-",
// disabled entries marked "~": `File[256](Open[257],-,Exit[258])`.
std::string GUI_MenuText(const std::vector<GuiMenuNode>& list);
// The id of the entry reached by a path of labels ("File/Open"), -1 when none.
int GUI_MenuId(const std::vector<GuiMenuNode>& list, const std::string& path);
void GUI_ResetMenuModel();
