// Menu programs: installing and merging them, sending menus and toolbar, running picked entries,
// and the MENU commands.
#include "win/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/module.h"
#include "expr/expr.h"
#include "script/vlq.h"
#include "win/compile_entry.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/window.h"
#include "win/window_system.h"
#include "win/winmgr.h"

namespace {

// Keeps up to ten compiled menu programs and merges them into one tree, from which the front end's
// menus are sent and picked entries are run. Install puts a program into a slot, Rebuild copies
// the base and merges the added programs in slot order, and MENU_SendMenusAndToolbar numbers the
// nodes while writing them into display lists. An input event brings such a number back, and the
// node carrying it is looked up and run. A rebuild drops the numbers, so a send has to follow it.
// Pointers into the tree hold only until the next rebuild.
constexpr int kPrograms = 10;
constexpr char kAddedName[] = "().men";

struct MenuState {
    std::unique_ptr<MenuProgram> programs[kPrograms];   // 0 the base program, 1-9 added ones
    std::vector<MenuNode> tree;                          // the base with the added ones merged
    std::string addedText = "ADD\n";                     // MENU.AddMenu and MENU.AddTool entries
    // Made current before a picked entry runs; null leaves the current device alone. Installing a
    // base program or MENU.DEVice sets it, and it is passed over while autoDevice is on.
    ModuleDescriptor* device = nullptr;
    bool autoDevice = false;
    std::string cpuMenuFile;
    // Restarts at 256 for the main menu and toolbar and at 0 for a popup, so the two ranges stay
    // apart as long as a popup numbers no more than 256 nodes.
    std::uint32_t nextId = 256;
    std::vector<MenuNode> popup;                         // the current popup and its window
    WindowRecord* popupWindow = nullptr;
};
MenuState g_menu;

const EditorDescriptor kMenuDescriptor{"MENU", 19 | CBF_FILE_DEFAULTNAME, MENU_CompileText};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The label as entries are matched: no case, no '&', no leading "[icon]" part, up to a ','.
std::string MatchLabel(const std::string& label) {
    std::size_t at = 0;
    // The icon part is dropped only when its ']' is found: "[:x]&Open,F3" becomes "OPEN", while
    // "[abc" stays "[ABC".
    if (!label.empty() && label[0] == '[') {
        const std::size_t close = label.find(']');
        if (close != std::string::npos) at = close + 1;
    }
    std::string out;
    for (std::size_t i = at; i < label.size() && label[i] != ','; ++i)
        if (label[i] != '&') out += static_cast<char>(std::toupper(static_cast<unsigned char>(label[i])));
    return out;
}

// Decides whether an added node means the same thing as an existing one; Merge uses it to join
// sub-menus and to find the target of a REPLACE without a name.
bool Matches(const MenuNode& a, const MenuNode& b) {
    const bool entries = !a.HasChildren() && !b.HasChildren() && (a.kind & 0x7F) != MENU_KIND_MARKER &&
                         (b.kind & 0x7F) != MENU_KIND_MARKER;
    // The top-level kinds (menu, toolbar, button menu) stand for different things even with the
    // same (empty) name: they match only their own kind.
    auto topKind = [](const MenuNode& n) {
        const std::uint32_t k = n.kind & 0x7F;
        return k == MENU_KIND_MENU || k == MENU_KIND_TOOLBAR || k == MENU_KIND_BUTTONS;
    };
    if ((topKind(a) || topKind(b)) && (a.kind & 0x7F) != (b.kind & 0x7F)) return false;
    // Nodes are compared by sort rather than by exact kind, so a plain popup joins one marked
    // DEFAULT or TEAROFF, and an item can stand in for a default item with the same label.
    const bool kinds = (a.HasChildren() && b.HasChildren()) || entries || (a.kind & 0x7F) == (b.kind & 0x7F);
    return kinds && MatchLabel(a.label) == MatchLabel(b.label);
}

// Markers are passed over because their label names a target, not themselves; without that test a
// DELETE could find another marker instead of the entry.
std::vector<MenuNode>::iterator FindLabel(std::vector<MenuNode>& list, const std::string& label) {
    return std::find_if(list.begin(), list.end(), [&](const MenuNode& n) {
        return (n.kind & 0x7F) != MENU_KIND_MARKER && MatchLabel(n.label) == MatchLabel(label);
    });
}

std::vector<MenuNode>::iterator FindMatch(std::vector<MenuNode>& list, const MenuNode& node) {
    return std::find_if(list.begin(), list.end(), [&](const MenuNode& n) { return Matches(n, node); });
}

// Applies one level of an added program to the same level of the tree, node by node in order, so a
// later statement sees the effect of the earlier ones. The two lists must be different vectors,
// since nodes are copied out of one while the other grows.
void Merge(std::vector<MenuNode>& base, const std::vector<MenuNode>& added) {
    for (std::size_t i = 0; i < added.size(); ++i) {
        const MenuNode& n = added[i];
        if ((n.kind & 0x7F) == MENU_KIND_MARKER && n.id != MENU_ADDHERE) {
            const int mode = static_cast<int>(n.id);
            if (mode == MENU_DELETE) {
                // A DELETE without a name empties the whole level, an ADDHERE marker included; a
                // name that is not found changes nothing.
                if (n.label.empty()) base.clear();
                else if (auto it = FindLabel(base, n.label); it != base.end()) base.erase(it);
                continue;
            }
            if (mode == MENU_REPLACE) {
                if (i + 1 >= added.size()) continue;
                // The node right behind the marker is the replacement, and stepping i over it
                // keeps it from being added a second time. When no target is found it goes to the
                // end of the level.
                const MenuNode& with = added[++i];
                auto it = n.label.empty() ? FindMatch(base, with) : FindLabel(base, n.label);
                if (it != base.end()) *it = with;
                else base.push_back(with);
                continue;
            }
            // BEFORE and AFTER: the nodes up to the next marker go next to the named one.
            std::size_t end = i + 1;
            while (end < added.size() && (added[end].kind & 0x7F) != MENU_KIND_MARKER) ++end;
            auto it = n.label.empty() ? base.end() : FindLabel(base, n.label);
            // The position is taken as an index before the insertion, because inserting can move
            // the vector and invalidate the iterator. A missing or unknown target gives the end of
            // the level.
            std::size_t at = it == base.end() ? base.size() : static_cast<std::size_t>(it - base.begin());
            if (mode == MENU_AFTER && it != base.end()) ++at;
            if (mode == MENU_BEFORE && it == base.end()) at = base.size();
            base.insert(base.begin() + static_cast<long>(at), added.begin() + static_cast<long>(i + 1),
                        added.begin() + static_cast<long>(end));
            // The loop's own increment then lands on the marker that ended the run. With the
            // marker at 0 and nodes at 1 and 2, end is 3, i becomes 2 and the next round starts at
            // 3.
            i = end - 1;
            continue;
        }
        // An ADDHERE of an added program has no effect at this level; only the one already in the
        // tree gives a position.
        if ((n.kind & 0x7F) == MENU_KIND_MARKER) continue;
        if (n.HasChildren()) {
            auto it = FindMatch(base, n);
            if (it != base.end() && it->HasChildren()) {
                // Sub-menus of the same name are joined instead of listed twice, and the markers
                // inside the added one act on the joined children.
                Merge(it->children, n.children);
                continue;
            }
        }
        auto here = std::find_if(base.begin(), base.end(), [](const MenuNode& b) {
            return (b.kind & 0x7F) == MENU_KIND_MARKER && b.id == MENU_ADDHERE;
        });
        // Inserting in front of the marker keeps the program's order: A and then B end up as A, B,
        // ADDHERE. Without a marker the node goes to the end. The marker itself stays in the tree,
        // which is why the code that sends or searches nodes skips markers.
        base.insert(here, n);
    }
}

// Starts from a fresh copy of the base each time, so removing an added program needs no undoing of
// its edits. Slots are merged in rising order, and a higher one can edit what a lower one added.
void Rebuild() {
    g_menu.tree = g_menu.programs[0] ? g_menu.programs[0]->top : std::vector<MenuNode>{};
    for (int i = 1; i < kPrograms; ++i)
        if (g_menu.programs[i]) Merge(g_menu.tree, g_menu.programs[i]->top);
}

MenuNode* FindTop(std::uint32_t kind, const std::string& name) {
    for (MenuNode& n : g_menu.tree)
        if ((n.kind & 0x7F) == kind && n.label == name) return &n;
    return nullptr;
}

// ---- Sending -----------------------------------------------------------------------------------

void Continue(int opcode, std::size_t room) {
    if (!WIN_ListNearlyFull(WIN_LIST_HEADROOM + room)) return;
    WIN_ListPut8(255);
    WIN_SendBuiltList();
    WIN_BeginDisplayList();
    WIN_ListPut8(opcode);
    WIN_ListPut8(255);
}

std::string ShownLabel(const std::string& label) {
    // Displays below version 48 get the label without its "[icon]" part; a '[' without a ']' is
    // sent as it stands.
    if (WIN_DisplayInfo().version >= 48 || label.empty() || label[0] != '[') return label;
    const std::size_t close = label.find(']');
    return close == std::string::npos ? label : label.substr(close + 1);
}

// Takes the list by mutable reference because it writes the assigned id into each node; FindId
// later searches for exactly these numbers. Sub-menus use up an id too, though only nodes without
// children are found by it.
void PutEntries(std::vector<MenuNode>& list) {
    for (MenuNode& n : list) {
        if ((n.kind & 0x7F) == MENU_KIND_MARKER) continue;
        Continue(DL_MENU, 100);
        // The id of a STOP entry is left as it is. Being 0xFFFF, it lies outside the ids that a
        // command event can carry.
        if (n.id != MENU_STOP_ID) n.id = g_menu.nextId++;
        WIN_ListPut8(static_cast<int>(n.kind & 0xFF));
        WIN_ListPut16(static_cast<int>(n.id));
        WIN_ListPutText(ShownLabel(n.label).c_str());
        if (n.HasChildren()) PutEntries(n.children);
    }
    // The end of the level also needs room, so the check is repeated here. These four bytes are
    // written for each level, an empty one included, and so balance the nested calls.
    Continue(DL_MENU, 100);
    for (int b : {8, 0, 0, 0}) WIN_ListPut8(b);
}

void SendMenu(std::vector<MenuNode>* entries) {
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_MENU);
    WIN_ListPut8(1);
    // PutEntries needs an lvalue, so a null list is stood in for by this empty one and the
    // transfer is still sent.
    static std::vector<MenuNode> none;
    PutEntries(entries ? *entries : none);
    WIN_ListPut8(0);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

// Local-menu entries as menu entries: their label (the menu text when given), help key and flags;
// an included table is a sub-menu of its entries, left out when none is shown.
void AddLocalEntries(std::vector<MenuNode>& into, const CommandEntry* table) {
    for (const CommandEntry* e = table; e && e->flags; ++e) {
        if (e->flags == CMD_CHOICE) {
            // A separator between entries; the label and field that close a button bar end them.
            const CommandEntry* next = e;
            while (next->flags == CMD_CHOICE) ++next;
            // A run of such entries that reaches the end of the table belongs to the button bar
            // and ends the menu.
            if (!next->flags) break;
            // No separator is put first or doubled, not even when the entries between two of them
            // were left out.
            if (!into.empty() && into.back().kind != MENU_KIND_SEPARATOR)
                into.push_back(MenuNode{MENU_KIND_SEPARATOR, "", {}, "", 0, "", nullptr, {}});
            continue;
        }
        // Disabled entries vanish from the popup, whereas locked ones stay in it and are shown
        // disabled.
        if (e->flags & CMD_DISABLED) continue;
        MenuNode n;
        // A header entry titles the popup with its menu text.
        if (CBF_Kind(e) == CMD_HEADER) {
            n.kind = MENU_POPUP_TITLE;
            n.label = e->help ? e->help : "";
            into.push_back(n);
            continue;
        }
        const bool sub = (e->flags & CMD_KIND_MASK) == CMD_INCLUDE;
        n.kind = (sub ? MENU_KIND_POPUP : MENU_KIND_ITEM) |
                 ((e->flags & CMD_LOCKED) ? static_cast<std::uint32_t>(MENU_FLAG_DISABLED) : 0u) |
                 ((e->flags & WIN_MENU_ENTRY_CHECKED) ? static_cast<std::uint32_t>(MENU_FLAG_CHECKED) : 0u);
        // A help text starting with ':' is a help key rather than menu text, so the entry's label
        // is used instead, as it is when the text is empty.
        n.label = e->help && *e->help && e->help[0] != ':' ? e->help : (e->label ? e->label : "");
        if (sub) {
            // For an included table the value field holds the address of that table.
            AddLocalEntries(n.children, reinterpret_cast<const CommandEntry*>(e->value));
            if (n.children.empty()) continue;
        } else {
            // The node points into the command table instead of copying the entry, so the table
            // must still exist when the popup entry is picked.
            n.local = e;
        }
        into.push_back(n);
    }
}

// Toolbar entries form one flat list: tooltip and icon text go out together, and children are not
// followed. The larger room asked for leaves space for the icon, which may be a whole block of
// text.
void SendToolbar(std::vector<MenuNode>* entries) {
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_TOOLBAR);
    WIN_ListPut8(1);
    if (entries) {
        for (MenuNode& n : *entries) {
            if ((n.kind & 0x7F) == MENU_KIND_MARKER) continue;
            Continue(DL_TOOLBAR, 500);
            if (n.id != MENU_STOP_ID) n.id = g_menu.nextId++;
            WIN_ListPut8(static_cast<int>(n.kind & 0xFF));
            WIN_ListPut16(static_cast<int>(n.id));
            WIN_ListPutText(n.label.c_str());
            std::string icon = n.icon;
            // Displays below version 48 get the icon text without its leading ':'.
            if (!icon.empty() && icon[0] == ':' && WIN_DisplayInfo().version < 48) icon.erase(0, 1);
            WIN_ListPutText(icon.c_str());
        }
    }
    WIN_ListPut8(0);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

// ---- Running entries ---------------------------------------------------------------------------

const MenuNode* FindId(const std::vector<MenuNode>& list, std::uint32_t id) {
    for (const MenuNode& n : list) {
        if ((n.kind & 0x7F) == MENU_KIND_MARKER) continue;
        // A node that can hold children is never the answer, even when its id fits; the search
        // goes on inside it.
        if (n.id == id && !n.HasChildren()) return &n;
        if (n.HasChildren())
            if (const MenuNode* found = FindId(n.children, id)) return found;
    }
    return nullptr;
}

void Run(const MenuNode& n) {
    const std::uint32_t kind = n.kind & 0x7F;
    // Separators and popup titles carry ids as well, and this keeps them from running anything.
    if (kind != MENU_KIND_ITEM && kind != MENU_KIND_DEFAULT_ITEM) return;
    ModuleDescriptor* device = g_menu.device;
    if (g_menu.autoDevice) {
        WindowRecord* w = WIN_ActiveWindow();
        device = w ? w->device : nullptr;
    }
    const MenuCommand command = n.command;   // the tree may be rebuilt by the command
    ModuleDescriptor* before = HOST_CurrentDevice();
    if (device) {
        HOST_SetCurrentDevice(device);
        CBF_UseModuleFunctions();
    }
    if (command.kind == MenuCommand::Line) {
        CBF_ExecuteCommand(command.text.c_str());
        // Compared with the state before the switch, so a device change made by the command line
        // itself is undone too.
        if (HOST_CurrentDevice() != before) {
            HOST_SetCurrentDevice(before);
            CBF_UseModuleFunctions();
        }
    } else if (command.kind == MenuCommand::Block) {
        // The text holds one NUL after each line, so its size is passed along; as a C string it
        // would end after the first line.
        VLQ_RunText(command.text.data(), command.lines, static_cast<int>(command.text.size()));
    }
}

// Installs a compiled program.
void Install(MenuProgram program) {
    if (program.added) {
        // A program of the same file name is replaced, not added twice. MENU.AddMenu and
        // MENU.AddTool rely on this: their growing text is compiled again under one fixed name
        // each time.
        for (int i = 1; i < kPrograms; ++i)
            if (g_menu.programs[i] && g_menu.programs[i]->fileName == program.fileName) g_menu.programs[i].reset();
        int slot = -1;
        for (int i = 1; i < kPrograms && slot < 0; ++i)
            if (!g_menu.programs[i]) slot = i;
        // Reached only when no slot had this file name, since a match would have freed one. The
        // installed programs are therefore unchanged when the error is raised.
        if (slot < 0) CBF_RaiseError("#menu_tmmenus");
        g_menu.programs[slot] = std::make_unique<MenuProgram>(std::move(program));
    } else {
        // A new base drops the added programs as well, and the device current at this moment
        // becomes the one its entries run on.
        for (auto& p : g_menu.programs) p.reset();
        g_menu.programs[0] = std::make_unique<MenuProgram>(std::move(program));
        g_menu.device = HOST_CurrentDevice();
    }
    Rebuild();
    MENU_SendMenusAndToolbar();
}

// A plain function without arguments, as EDIT_RunNestedCommand takes it; the text reaches it
// through g_menu.
void CompileAdded() {
    MENU_CompileText(kAddedName, g_menu.addedText.c_str());
}

// ---- Commands ----------------------------------------------------------------------------------

std::string ReadString() {
    if (CBF_ReadStringArg() & PAR_BIT_EMPTY) return {};
    return PAR_Result().value.s;
}

// Doubles the quotes inside, which the menu compiler's string reader turns back into single ones:
// a"b becomes "a""b".
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

int MenuProgramCommand(CommandValue) {
    EDIT_OpenEditorWindow(&kMenuDescriptor);
    return 1;
}

int MenuReProgram(CommandValue) {
    if (!CBF_ExecuteMode()) {
        char name[FILE_PATH_MAX];
        CBF_ReadFileArg(name, 19 | CBF_FILE_OPTIONAL);
        CBF_EndOfArguments();
        return 0;
    }
    EDIT_ProgramCommand(0, "zq7.men", &kMenuDescriptor, MENU_CompileText, 1);
    return 1;
}

// Serves both AddMenu and AddTool, told apart by the value in the command table. The new entry is
// appended as menu source, and the whole text collected so far is compiled again.
int MenuAdd(CommandValue tool) {
    const std::string first = ReadString();
    const std::string second = ReadString();
    const std::string third = tool ? ReadString() : std::string();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::string saved = g_menu.addedText;
    if (tool) {
        g_menu.addedText += "TOOLBAR\n(\nTOOLITEM " + Quote(first) + " " + Quote(second) + " " + Quote(third) + "\n)\n";
    } else {
        // Each call writes a complete MENU with a "User" popup; merging joins them by name, so the
        // entries end up in one popup.
        g_menu.addedText += "MENU\n(\nPOPUP \"User\"\n(\nMENUITEM " + Quote(first) + " " + Quote(second) + "\n)\n)\n";
    }
    // A non-zero result means the compile failed. The old text is then put back, or the faulty
    // entry would break each later AddMenu and AddTool.
    if (EDIT_RunNestedCommand(CompileAdded)) g_menu.addedText = saved;
    return 1;
}

int MenuDelete(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 19);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FileStatus st;
    // The file itself must exist, although only its name is compared with the installed programs.
    // A name that matches none leaves the menus as they were.
    if (FILE_Stat(name, FILE_RAISE_MASK, &st) < 0) CBF_RaiseError(FILE_LastErrorKey());
    for (int i = 1; i < kPrograms; ++i)
        if (g_menu.programs[i] && g_menu.programs[i]->fileName == name) g_menu.programs[i].reset();
    Rebuild();
    MENU_SendMenusAndToolbar();
    return 1;
}

int MenuAutoDev(CommandValue) {
    // Starts from the present setting, which is what ReadOnOff gets to work on.
    std::uint8_t on = g_menu.autoDevice ? 1 : 0;
    CBF_ReadOnOff(&on);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) g_menu.autoDevice = on != 0;
    return 1;
}

int MenuDevice(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) g_menu.device = HOST_CurrentDevice();
    return 1;
}

int MenuReset(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) MENU_ResetToDefault();
    return 1;
}

// The number in front of the handler is the value it is called with. The entry with zero flags
// ends the table.
const CommandEntry kMenuTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, MenuProgramCommand, ":menu.p"},
    {CMD_SUBCOMMAND, "RP", "REPROGRAM", "ReProgram", 0, MenuReProgram, ":menu.rp"},
    {CMD_SUBCOMMAND, "AM", "ADDMENU", " AddMenu ", 0, MenuAdd, ":menu.am"},
    {CMD_SUBCOMMAND, "AT", "ADDTOOL", " AddTool ", 1, MenuAdd, ":menu.at"},
    {CMD_SUBCOMMAND, "D", "DELETE", " Delete  ", 0, MenuDelete, ":menu.d"},
    {CMD_SUBCOMMAND, "AUTODEV", nullptr, " AUTODEV ", 0, MenuAutoDev, ":menu.autodev"},
    {CMD_SUBCOMMAND, "DEV", "DEVICE", " DEVice  ", 0, MenuDevice, ":menu.dev"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, MenuReset, ":menu.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

void MENU_CompileText(const char* fileName, const char* text) {
    // The compile runs to its end before Install is entered, so a source error leaves the
    // installed programs and the menus untouched.
    Install(MENU_CompileProgram(fileName, text));
}

void MENU_ResetToDefault() {
    g_menu.addedText = "ADD\n";
    std::string text;
    for (auto& p : g_menu.programs) p.reset();
    // This first read only tests that the file can be read. The lambda reads it again because it
    // captures nothing.
    if (EDIT_ReadSource("zq7.men", false, true, &text)) {
        EDIT_RunNestedCommand([] {
            std::string t;
            EDIT_ReadSource("zq7.men", false, true, &t);
            Install(MENU_CompileProgram("zq7.men", t.c_str()));
        });
    }
    if (!g_menu.cpuMenuFile.empty()) MENU_Recompile();
    // Done even when neither file could be installed, so that the tree and the front end no longer
    // show the programs dropped above.
    Rebuild();
    MENU_SendMenusAndToolbar();
}

void MENU_LoadDefaultMenus() {
    if (!WIN_GuiMode()) return;
    std::string text;
    if (!EDIT_ReadSource("zq7.men", false, true, &text)) return;
    // Must come before the reset: the compiler puts the current device's help prefix in front of
    // menu names, and Install remembers the current device.
    HOST_SetCurrentDevice(HOST_GeneralDevice());
    MENU_ResetToDefault();
}

void MENU_SetCpuMenuFile(const char* name) { g_menu.cpuMenuFile = name ? name : ""; }

void MENU_Recompile() {
    if (g_menu.cpuMenuFile.empty()) return;
    std::string text;
    if (!EDIT_ReadSource(g_menu.cpuMenuFile.c_str(), true, false, &text)) return;
    // Static so that the lambda, which captures nothing, can reach the text. Whether the file
    // becomes the base or an added program depends on its own ADD statement.
    static std::string pending;
    pending = text;
    EDIT_RunNestedCommand([] { Install(MENU_CompileProgram(g_menu.cpuMenuFile.c_str(), pending.c_str())); });
}

void MENU_SendMenusAndToolbar() {
    if (!WIN_GuiMode()) return;
    // Menu and toolbar share one run of numbers, with the menu first, so an id names one entry
    // across both.
    g_menu.nextId = 256;
    MenuNode* menu = FindTop(MENU_KIND_MENU, "");
    MenuNode* toolbar = FindTop(MENU_KIND_TOOLBAR, "");
    SendMenu(menu ? &menu->children : nullptr);
    SendToolbar(toolbar ? &toolbar->children : nullptr);
}

void MENU_SendBarState(bool toolbar, bool statusBar) {
    if (!WIN_GuiMode()) return;
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_TOOLBAR_SHOWN);
    WIN_ListPut8(toolbar ? 1 : 0);
    WIN_ListPut8(statusBar ? 1 : 0);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

const std::vector<MenuNode>& MENU_Tree() { return g_menu.tree; }

// The result points into the merged tree and is valid until the next rebuild.
const std::vector<MenuNode>* MENU_FindEntryByName(const char* name) {
    MenuNode* n = FindTop(MENU_KIND_MENU, Upper(name ? name : ""));
    return n ? &n->children : nullptr;
}

const MenuNode* MENU_FindEntryById(std::uint32_t id) {
    for (std::uint32_t kind : {MENU_KIND_MENU, MENU_KIND_TOOLBAR}) {
        MenuNode* top = FindTop(kind, "");
        if (!top) continue;
        if (const MenuNode* n = FindId(top->children, id)) return n;
    }
    return nullptr;
}

void MENU_ShowWindowPopup(WindowRecord* w, int x, int y) {
    std::vector<MenuNode> list;
    if (w) {
        AddLocalEntries(list, w->localMenu);
        if (w->buttonMenu && w->buttonMenu != w->localMenu) {
            if (!list.empty()) list.push_back(MenuNode{MENU_KIND_SEPARATOR, "", {}, "", 0, "", nullptr, {}});
            AddLocalEntries(list, w->buttonMenu);
        }
        // The key loses its "-W" and is upper-cased to fit the stored names: "Data.dump-W" looks
        // for "DATA.DUMP".
        std::string name = w->helpKey;
        if (name.size() >= 2 && name.compare(name.size() - 2, 2, "-W") == 0) name.resize(name.size() - 2);
        if (MenuNode* own = FindTop(MENU_KIND_MENU, Upper(name)))
            list.insert(list.end(), own->children.begin(), own->children.end());
    }
    // Stored also outside GUI mode and for a null window, where it is empty. Being a copy, it can
    // be numbered without touching the ids of the tree.
    g_menu.popup = list;
    g_menu.popupWindow = w;
    if (!WIN_GuiMode()) return;
    g_menu.nextId = 0;
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_MENU);
    WIN_ListPut8(3);
    WIN_ListPut16(x);
    WIN_ListPut16(y);
    PutEntries(g_menu.popup);
    WIN_ListPut8(0);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

const std::vector<MenuNode>* MENU_ButtonsForWindow(const WindowRecord* w) {
    if (!w) return nullptr;
    std::string name = w->helpKey;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "-W") == 0) name.resize(name.size() - 2);
    MenuNode* n = FindTop(MENU_KIND_BUTTONS, Upper(name));
    return n ? &n->children : nullptr;
}

bool MENU_RunWindowButton(WindowRecord* w, int index) {
    const std::vector<MenuNode>* buttons = MENU_ButtonsForWindow(w);
    if (!buttons) return false;
    int n = 0;
    for (const MenuNode& b : *buttons) {
        if ((b.kind & 0x7F) == MENU_KIND_MARKER || (b.kind & 0x7F) == MENU_KIND_SEPARATOR) continue;
        // Markers and separators do not count: with an entry A, a marker and an entry B, index 1
        // is B. A negative index or one past the end finds nothing.
        if (n++ != index) continue;
        WIN_SetCurrentWindow(w);
        // Copied first, because the command may rebuild the tree that b lives in.
        const MenuCommand command = b.command;
        if (command.kind == MenuCommand::Line) WIN_RunWindowCommand(command.text.c_str());
        else if (command.kind == MenuCommand::Block)
            VLQ_RunText(command.text.data(), command.lines, static_cast<int>(command.text.size()));
        return true;
    }
    return false;
}

int MENU_HandleCommandEvent(std::uint16_t code) {
    if (code < 0x4200 || code > 0x4FFF) return 0;
    // The main menu and toolbar are searched before the popup. Code 0x4305 gives id 0x105, which
    // is 261 and so one of their numbers.
    if (const MenuNode* n = MENU_FindEntryById(code - 0x4200u)) {
        WIN_SetCurrentWindow(nullptr);
        Run(*n);
        return 1;
    }
    if (const MenuNode* n = FindId(g_menu.popup, code - 0x4200u)) {
        // The popup's window may have gone meanwhile.
        WindowRecord* w = nullptr;
        // The stored pointer is only compared with the existing windows, never followed; when none
        // is equal the entry runs without a current window.
        for (int i = 0; i < WIN_WindowCount(); ++i)
            if (WIN_WindowAt(i) == g_menu.popupWindow) w = g_menu.popupWindow;
        WIN_SetCurrentWindow(w);
        if (n->local) {
            // Taken out before the handler runs: it points to the command table and stays usable
            // even if the handler opens another popup.
            const CommandEntry* e = n->local;
            if (e->handler) e->handler(e->value);
            else if (e->keyword && *e->keyword) WIN_RunWindowCommand(e->keyword);
        } else {
            Run(*n);
        }
    }
    // A code in the range counts as handled even when no entry has its id.
    return 1;
}

int MENU_HandleFileHistoryEvent(std::uint16_t code) {
    if (code < 0x4180 || code > 0x41FF) return 0;
    // The range holds 128 entries, 0 to 127; code 0x4183 runs entry 3.
    COM_RunFileHistoryEntry(code - 0x4180);
    return 1;
}

int MENU_ProgramCount() {
    int n = 0;
    for (auto& p : g_menu.programs) n += p ? 1 : 0;
    return n;
}

const CommandEntry* MENU_GroupTable() { return kMenuTable; }
int MENU_Group(CommandValue subTable) { return CBF_DispatchGroup(subTable); }
// Frees the programs and also forgets the added text, the CPU menu file, the device settings and
// the popup. Nothing is sent to the front end.
void MENU_Reset() { g_menu = MenuState{}; }
