#include "osaware/item_menu.h"

#include <deque>
#include <vector>

#include "debug/popup.h"
#include "sym/sym.h"
#include "win/output.h"
#include "win/menu.h"
#include "win/winmgr.h"

namespace {

constexpr char kMenuPrefix[] = "EMU:";

std::vector<CommandEntry> g_table, g_combined;
std::deque<std::string> g_texts;   // labels and commands at stable addresses

int RunEntry(CommandValue value) {
    const std::string command = g_texts[static_cast<std::size_t>(value)];   // the menu may be rebuilt
    return WIN_RunWindowCommand(command.c_str());
}

// The defined menu's entries that run a command line; false when no menu has the name.
bool AddNamedMenu(const std::string& name) {
    const std::vector<MenuNode>* nodes = name.empty() ? nullptr : MENU_FindEntryByName((kMenuPrefix + name).c_str());
    if (!nodes) return false;
    for (const MenuNode& n : *nodes) {
        const std::uint32_t kind = n.kind & 0x1F;
        if ((kind != MENU_KIND_ITEM && kind != MENU_KIND_DEFAULT_ITEM) || n.command.kind != MenuCommand::Line) continue;
        g_texts.push_back(n.label);
        const char* label = g_texts.back().c_str();
        g_texts.push_back(n.command.text);
        g_table.push_back(CommandEntry{CMD_SOFTKEY, "", "", "", static_cast<CommandValue>(g_texts.size() - 1), RunEntry, label});
    }
    return true;
}

}  // namespace

const CommandEntry* TASK_ItemMenu(AddressValue address, const std::string& menuName, const CommandEntry* own) {
    g_table.clear();
    g_texts.clear();
    for (const CommandEntry* e = own; e && e->flags; ++e) g_table.push_back(*e);
    if (!AddNamedMenu(menuName)) {
        EMU_SelectPopupAddress(address);
        EMU_OpenAddressPopup();
        g_table.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
        return EMU_MenuWithAddressPopup(g_table.data(), g_combined);
    }
    g_table.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    return g_table.data();
}

void TASK_PrintItemInfo(AddressValue address) {
    constexpr std::size_t kSymbolColumns = 60;
    char text[64] = {}, symbol[512] = {};
    EMU_FormatAddress(text, address);
    SYM_FormatAddressSymbol(symbol, address.offset);
    std::string s = symbol;
    s.resize(kSymbolColumns, ' ');
    WIN_PutText(std::string(text) + "  " + s);
}
