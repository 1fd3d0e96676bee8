// Menus and the toolbar: menu programs in a small definition language (MENU, POPUP, MENUITEM,
// SEPARATOR, TOOLBAR, TOOLITEM, BUTTONS with compile-time IF/ELSE, and the editing statements of
// added programs that merge into the base program). The merged tree is sent to the front end; a
// picked entry's command line or script block runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct ModuleDescriptor;
struct WindowRecord;

// An entry's command: none, a command line, or a block of script lines (each ended by a NUL).
struct MenuCommand {
    enum Kind { None, Line, Block } kind = None;
    std::string text;
    int lines = 0;
};

enum : std::uint32_t {
    MENU_KIND_MENU = 1,
    MENU_KIND_ITEM = 2,
    MENU_KIND_DEFAULT_ITEM = 3,
    MENU_KIND_POPUP = 4,
    MENU_KIND_TOOLBAR = 9,
    MENU_KIND_SEPARATOR = 16,
    MENU_KIND_BUTTONS = 17,
    MENU_KIND_MARKER = 96,
    MENU_FLAG_DISABLED = 0x80,
    MENU_FLAG_CHECKED = 0x20,
    // A popup's title, shown apart from its entries: the toolbar's kind, never picked, no list.
    MENU_POPUP_TITLE = MENU_KIND_TOOLBAR | MENU_FLAG_DISABLED,
};
// Edit markers' modes.
enum : int { MENU_ADDHERE = 0, MENU_REPLACE = 1, MENU_DELETE = 2, MENU_BEFORE = 3, MENU_AFTER = 4 };
inline constexpr std::uint32_t MENU_STOP_ID = 0xFFFF;

struct MenuNode {
    std::uint32_t kind = 0;        // kind number with its flags
    std::string label;             // MENU/BUTTONS: the name; TOOLITEM: the tooltip; markers: the target
    MenuCommand command;
    std::string icon;              // TOOLITEM
    std::uint32_t id = 0;          // assigned when sent; MENU_STOP_ID kept; markers: the mode
    std::string helpTopic;
    const CommandEntry* local = nullptr;   // an entry taken from a window's local menu
    std::vector<MenuNode> children;
    bool HasChildren() const;
};

// Compiles a menu program; raises on errors. Not installed.
struct MenuProgram {
    std::string fileName;
    bool added = false;
    std::vector<MenuNode> top;
};
MenuProgram MENU_CompileProgram(const char* fileName, const char* text);
// Compiles and installs (added programs merge into the base); raises on errors.
void MENU_CompileText(const char* fileName, const char* text);

// Compiles "zq7.men" from the system directory as the base program (then the CPU's menu file when
// one is named) and sends menus and toolbar.
void MENU_ResetToDefault();
// The start-up's menu load: in GUI mode, when the default menu file exists.
void MENU_LoadDefaultMenus();
void MENU_Recompile();
void MENU_SetCpuMenuFile(const char* name);
void MENU_SendMenusAndToolbar();
void MENU_SendBarState(bool toolbar, bool statusBar);
// The merged tree: its top-level nodes.
const std::vector<MenuNode>& MENU_Tree();
// The children of the MENU node of that name, or null.
const std::vector<MenuNode>* MENU_FindEntryByName(const char* name);
// Input events: 0x4200 + id runs that entry, 0x4180 + n file-history entry n; 0 when not such an event.
int MENU_HandleCommandEvent(std::uint16_t code);
int MENU_HandleFileHistoryEvent(std::uint16_t code);
// The button menu the menu language gives a window: the children of the BUTTONS node named after
// its help key (without a trailing "-W", upper-cased); null when none.
const std::vector<MenuNode>* MENU_ButtonsForWindow(const WindowRecord* window);
// Runs button `index` of that menu with the window current; false when there is no such entry.
bool MENU_RunWindowButton(WindowRecord* window, int index);
// A flag of local-menu entries: the pop-up shows the entry checked (a field's current value).
constexpr std::uint32_t WIN_MENU_ENTRY_CHECKED = 0x1000;
// The popup menu of a window at a position: its local menu, a separator and its button menu, then
// the entries of the MENU named after its help key; an empty list when it has none. The list
// becomes the current popup, whose picked entries run with the window current.
void MENU_ShowWindowPopup(WindowRecord* window, int x, int y);
// The entry of that id in the main menu and toolbar (null when none).
const MenuNode* MENU_FindEntryById(std::uint32_t id);
int MENU_ProgramCount();   // base plus added programs

const CommandEntry* MENU_GroupTable();
int MENU_Group(CommandValue value);
void MENU_Reset();
