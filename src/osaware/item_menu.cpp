#include "osaware/item_menu.h"

#include "debug/popup.h"
#include "sym/sym.h"
#include "win/menu.h"
#include "win/output.h"
#include "win/winmgr.h"

namespace {

constexpr char kMenuPrefix[] = "EMU:";

int RunEntry(CommandValue command) {
    const std::string line = *reinterpret_cast<const std::string*>(command);   // the menu may be rebuilt
    return WIN_RunWindowCommand(line.c_str());
}

// The defined menu's entries that run a command line; false when no menu has the name.
bool AddNamedMenu(TaskItemMenu& menu, const std::string& name) {
    const std::vector<MenuNode>* nodes = name.empty() ? nullptr : MENU_FindEntryByName((kMenuPrefix + name).c_str());
    if (!nodes) return false;
    for (const MenuNode& n : *nodes) {
        const std::uint32_t kind = n.kind & 0x1F;
        if ((kind != MENU_KIND_ITEM && kind != MENU_KIND_DEFAULT_ITEM) || n.command.kind != MenuCommand::Line) continue;
        const std::string& label = menu.texts.emplace_back(n.label);
        const std::string& command = menu.texts.emplace_back(n.command.text);
        menu.table.push_back(CommandEntry{CMD_SOFTKEY, "", "", "", reinterpret_cast<CommandValue>(&command), RunEntry,
                                          label.c_str()});
    }
    return true;
}

}  // namespace

const CommandEntry* TASK_ItemMenu(TaskItemMenu& menu, AddressValue address, const std::string& menuName,
                                  const CommandEntry* own) {
    menu.table.clear();
    menu.texts.clear();
    for (const CommandEntry* e = own; e && e->flags; ++e) menu.table.push_back(*e);
    const bool named = AddNamedMenu(menu, menuName);
    menu.table.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
    if (named) return menu.table.data();
    EMU_SelectPopupAddress(address);
    EMU_OpenAddressPopup();
    return EMU_MenuWithAddressPopup(menu.table.data(), menu.combined);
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
