// GUI help requests: help for the current context (0x6214), for a menu item or a part of the main
// window (0x621C) and for a button of the softkey line or of a window (0x621D).
//
// A key that resolves is looked up in the online manual, which shows " (not in help database)"
// behind a missing one; a found topic shows its first line on the message line.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/cmdline.h"
#include "core/general.h"
#include "core/help/help.h"
#include "core/module.h"
#include "win/display/startup.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/help_window.h"
#include "win/menu.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

struct AreaKey {
    int code;
    const char* key;
};

// Code 3 (the message line) and 5 (the state line) depend on what is shown; see WIN_ScreenAreaHelpKey.
const AreaKey kAreaKeys[] = {
    {1, "_WIN_MDIAREA"},
    {2, "_WIN_TOOLBAR"},
    {3, "_WIN_MESSAGELINE"},
    {4, "_WIN_CMDLINE"},
    {5, "_WIN_STATUSLINE"},
    {21, "_WIN_WIN_SPLIT"},
    {22, "_WIN_WIN_MANAGER"},
    {23, "_WIN_WIN_TABS"},
    {24, "_WIN_WIN_SCROLL"},
    {101, "_WIN_WINDOWS_CASCADE"},
    {102, "_WIN_WINDOWS_TILE"},
    {103, "_WIN_WINDOWS_ICONARRANGE"},
    {110, "_WIN_WINDOWS_EDITING"},
    {111, "_WIN_WINDOWS_FINDREPLACE"},
    {112, "_WIN_WINDOWS_FINDNEXT"},
    {113, "_WIN_WINDOWS_STORERECALL"},
    {121, "_WIN_SYSMENU_CMDLINE"},
    {122, "_WIN_SYSMENU_FREEZE"},
    {123, "_WIN_SYSMENU_PRINT"},
    {124, "_WIN_SYSMENU_FONT"},
    {1001, "_WIN_PAGEMENU"},
};

constexpr int kMainSoftkeys = 0xFFFF;
constexpr int kMaxCommandWords = 9;

bool MessageOrErrorShown() { return (WIN_MessageLineFlags() & (WIN_ML_ERROR | WIN_ML_TRANSIENT)) != 0; }

// The topic's first line on the message line, and the context help window on it (or the external
// viewer's jump).
void ShowKey(const std::string& key) {
    if (key.empty()) return;
    if (HELP_ExternalHelpOn()) {
        HELP_ShowCurrentKey(key.c_str());
        return;
    }
    HELP_SetCurrentKey(key.c_str());
    if (HELP_FindKey() != 1) return;
    HELP_ReadTopicText();
    HELP_ShowCurrentKey(key.c_str());
}

// The entry of a table, or of the tables it includes, that a word names.
const CommandEntry* FindEntry(const CommandEntry* table, const std::string& word, int depth = 0) {
    if (!table || depth > kMaxCommandWords) return nullptr;
    if (const CommandEntry* e = CBF_FindCommandEntry(table, word.c_str())) return e;
    for (const CommandEntry* e = table; e->flags; ++e)
        if (CBF_Kind(e) == CMD_INCLUDE)
            if (const CommandEntry* found = FindEntry(CBF_ValueTable(e->value), word, depth + 1)) return found;
    return nullptr;
}

// The help key of the command a text names ("Data.dump 0x100" -> that of Data.dump): its dotted
// words walk the current device's table, then the general table, groups descending.
std::string CommandHelpKey(const char* text) {
    if (!text) return "";
    while (*text == ' ') ++text;
    // A device's prompt in front of the command ("B::Go", as the menus of the general device
    // write the debugger's commands) names the table the command is in.
    const ModuleDescriptor* device = HOST_CurrentDevice();
    for (ModuleDescriptor* const* d = HOST_DeviceTable(); *d; ++d) {
        const std::size_t n = std::strlen((*d)->prompt);
        if (n > 2 && strncasecmp(text, (*d)->prompt, n) == 0) {
            device = *d;
            text += n;
            break;
        }
    }
    std::string words[kMaxCommandWords];
    int n = 0;
    for (const char* p = text; *p && *p != ' ' && n < kMaxCommandWords;) {
        std::string word;
        while (*p && *p != '.' && *p != ' ') word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p++))));
        if (word.empty()) break;
        words[n++] = word;
        if (*p == '.') ++p;
    }
    if (n == 0) return "";
    const CommandEntry* tables[2] = {device ? device->commandTable : nullptr, CBF_GeneralCommandTable()};
    for (const CommandEntry* table : tables) {
        const CommandEntry* found = nullptr;
        for (int i = 0; i < n && table; ++i) {
            const CommandEntry* e = FindEntry(table, words[i]);
            if (!e) break;
            found = e;
            table = CBF_Kind(e) == CMD_GROUP ? CBF_ValueTable(e->value) : nullptr;
        }
        if (found && found->help && *found->help) return found->help;
    }
    return "";
}

bool EntersSubTable(const CommandEntry* e) {
    const std::uint32_t kind = CBF_Kind(e);
    return kind == CMD_INCLUDE || kind == 8 || kind == 10;
}

// Softkey n of `keys`: sub-tables are entered, other softkeys show their own topic.
void SoftkeyHelp(const CommandEntry** keys, int count, int n) {
    if (n < 0 || n >= count || !keys[n]) return;
    if (EntersSubTable(keys[n])) {
        CBF_ApplySoftkey(CBF_TopArgument(), n, keys, count);
        return;
    }
    if (keys[n]->help) ShowKey(keys[n]->help);
}

// A form field's own topic; else, for the faces drawn from a command entry, that entry's key;
// else the window's.
std::string FieldHelpKey(WindowRecord* w, int index) {
    const FormField* f = WIN_FindFieldByIndex(static_cast<const FormField*>(w->form), WIN_FormMask(w), index);
    if (!f) return "";
    if (f->helpTopic && *f->helpTopic) return f->helpTopic;
    const bool fromEntry = f->kind == 1 || f->kind == 2 || f->kind == 15 || f->kind == 26;
    if (fromEntry && f->text) {
        const CommandEntry* e = static_cast<const CommandEntry*>(f->text);
        if (e->help && *e->help) return e->help;
    }
    return w->helpKey;
}

}  // namespace

const char* WIN_ScreenAreaHelpKey(int code) {
    if (code == 3 && MessageOrErrorShown() && !WIN_MessageHelpKey().empty()) return WIN_MessageHelpKey().c_str();
    if (code == 5) {
        const ModuleDescriptor* d = HOST_CurrentDevice();
        if (d && d->stateLineWindow && *d->stateLineWindow) return d->stateLineWindow;
    }
    for (const AreaKey& a : kAreaKeys)
        if (a.code == code) return a.key;
    return nullptr;
}

std::string WIN_ContextHelpKey() {
    if (MessageOrErrorShown() && !WIN_MessageHelpKey().empty()) return WIN_MessageHelpKey();
    const char* topic = CBF_HelpTopic();
    if (topic && *topic) return topic;
    return "_noinfo";
}

std::string WIN_EntryHelpKey(const LocalMenuEntry* e) {
    if (!e) return "";
    if (e->help && *e->help) return e->help;
    return CommandHelpKey(e->keyword);
}

void WIN_ApplyContextHelp() { ShowKey(WIN_ContextHelpKey()); }

void WIN_ApplyHelpId(int id) {
    // Menu and toolbar items: their own topic, else that of the command their text names.
    if (id >= 0x4200 && id <= 0x4FFF) {
        if (const MenuNode* n = MENU_FindEntryById(static_cast<std::uint32_t>(id - 0x4200))) {
            LocalMenuEntry e{};
            e.help = n->helpTopic.empty() ? nullptr : n->helpTopic.c_str();
            e.keyword = n->command.kind == MenuCommand::Line ? n->command.text.c_str() : nullptr;
            ShowKey(WIN_EntryHelpKey(&e));
        }
        return;
    }
    if (const char* key = WIN_ScreenAreaHelpKey(id)) ShowKey(key);
}

void WIN_ApplyButtonHelp(int slot, int id) {
    if (slot == kMainSoftkeys) {
        const CommandEntry* keys[CBF_SOFTKEY_MAX] = {};
        const int count = CBF_FillSoftkeyLine(keys, WIN_SoftkeyCount());
        SoftkeyHelp(keys, count, id - 256);
        return;
    }
    WindowRecord* w = WIN_WindowBySlot(slot);
    if (!w) return;
    if ((w->creationFlags & WIN_CF_FORM) && !(id & 0x8000)) {
        ShowKey(FieldHelpKey(w, id));
        return;
    }
    const int index = id & 0x7FFF;
    if (index < 256) {
        ShowKey(WIN_EntryHelpKey(WIN_ButtonMenuEntry(w->buttonMenu, index)));
        return;
    }
    const CommandEntry* keys[CBF_SOFTKEY_MAX] = {};
    const int count = WIN_InputSoftkeys(WIN_WindowInput(w), keys);
    SoftkeyHelp(keys, count, index - 256);
}
