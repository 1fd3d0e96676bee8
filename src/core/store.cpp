// STOre, AutoSTOre and ClipSTOre: the command worker, the settings-file layout and the armed
// AutoSTOre file written at program end.
#include "core/store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/config.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/history.h"
#include "core/log.h"
#include "core/cmdend.h"
#include "core/module.h"
#include "core/store_backup.h"
#include "core/store_internal.h"
#include "core/services.h"

namespace {

struct StoreState {
    bool active = false;          // a settings text is being collected
    std::string text;             // the lines collected so far
    bool date = true;
    bool symbolic = true;
    std::string armedName;        // AutoSTOre
    std::vector<StoreItem> armedItems;
    std::string clipboard;
};
StoreState g_store;

// The items of the general device: the form header, then every layer's registered items in their
// order, then the end record. Rebuilt on each registration.
struct GeneralItem {
    int order;
    CommandEntry entry;
};
std::vector<GeneralItem> g_registeredItems;
std::vector<CommandEntry> g_generalItems = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The first item entry behind the form header.
const CommandEntry* DefaultItem(const CommandEntry* table) {
    for (const CommandEntry* r = table; r->flags; ++r)
        if (CBF_Kind(r) != CMD_HEADER) return r;
    return nullptr;
}

// Collects the whole text first and writes it through a temporary sibling, so that a failing item
// or a full disk never leaves a good settings file half overwritten.
void WriteTextToFile(const char* name, const std::string& text) {
    std::string temp = std::string(name) + ".tmp";
    FileObject* f = FILE_Open(temp.c_str(), FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE | FILE_FLAG_TEXT);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    std::size_t start = 0;
    bool failed = false;
    int ok = CBF_RunCatching([&] {
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (FILE_WriteLineN(f, text.c_str() + start, static_cast<int>(end - start)) < 0) failed = true;
            start = end + 1;
        }
        if (FILE_Close(f) < 0) failed = true;
    });
    if (!ok || failed) {
        if (FILE_IsOpen(f)) {
            CBF_RunCatching([&] { FILE_Close(f); });
        }
        FILE_Delete(temp.c_str(), 0);
        CBF_RaiseError(FILE_LastErrorKey() ? FILE_LastErrorKey() : "#FILE_ERRPHYSICAL");
    }
    COM_MakeBackupFile(name);
    FILE_Delete(name, 0);
    FILE_ClearError();
    FILE_Rename(temp.c_str(), name, FILE_RAISE_MASK);
}

// The collected text with the host's line ends (the clipboard form).
std::string WithHostLineEnds(const std::string& text) {
    const HostConventions& c = FILE_Conventions();
    std::string end(c.lineEnd, static_cast<std::size_t>(c.lineEndLength));
    std::string out;
    for (char ch : text) {
        if (ch == '\n') out += end;
        else out += ch;
    }
    return out;
}

struct Collecting {
    Collecting() {
        g_store.active = true;
        g_store.text.clear();
    }
    ~Collecting() { g_store.active = false; }
};

}  // namespace

void STO_AppendRawLine(const std::string& line) {
    if (!g_store.active) return;
    g_store.text += line;
    g_store.text += '\n';
}

void COM_WriteStoreFile(const char* name, const StoreItem* items, int count) {
    Collecting collecting;
    ModuleDescriptor* device = HOST_CurrentDevice();
    if (g_store.date) {
        STO_AppendRawLine(HOST_HeaderLineText());
        STO_AppendRawLine("");
    }
    const char* prompt = device ? device->prompt : "::";
    COM_StoreLine(prompt);
    COM_StoreBlankLine();
    for (int i = 0; i < count; ++i) items[i].handler(items[i].value);
    ModuleDescriptor* now = HOST_CurrentDevice();
    ModuleDescriptor* lineDevice = HOST_CommandLineDevice();
    if (now != lineDevice && lineDevice) {
        COM_StoreLine(lineDevice->prompt);
        COM_StoreBlankLine();
    }
    STO_AppendRawLine(" ENDDO");
    std::string text = g_store.text;
    if (name) {
        WriteTextToFile(name, text);
    } else {
        g_store.clipboard = WithHostLineEnds(text);
        HOST_Display().sendClipboardCopy(g_store.clipboard.c_str());
    }
}

int COM_StoreModules(CommandEntry* table, int mode) {
    g_store.date = true;
    g_store.symbolic = true;
    char name[FILE_PATH_MAX] = {};
    // AutoSTOre's file name may be left out: a first word that names an item is an item.
    const char* first = CBF_Cursor();
    bool itemFirst = mode == 1 && CBF_TryKeyword(table);
    CBF_SetCursor(first);
    if (mode != 2 && !itemFirst) CBF_ReadFileArg(name, 4 | CBF_FILE_OPTIONAL);
    CBF_UnlockAllCommands(table);
    std::vector<StoreItem> items;
    for (;;) {
        CBF_PushArgument(table);
        if (*CBF_Cursor() == 0 || *CBF_Cursor() == '\n') break;
        if (!CBF_TryKeyword(table)) CBF_RaiseError("##cbf_invkeyw");
        const CommandEntry* r = CBF_LastKeyword();
        // An item is named once per command: a second naming finds it locked.
        if (r->flags & (CMD_DISABLED | CMD_LOCKED)) CBF_RaiseAtArgument("##cbf_lockcomm");
        CBF_SetArgumentRecord(r);
        table[CBF_LastKeywordIndex()].flags |= CMD_LOCKED;
        if (r->handler == COM_StoreItemNoDate) g_store.date = false;
        if (r->handler) items.push_back({r->handler, r->value});
    }
    if (!CBF_ExecuteMode()) return 0;
    if (items.empty()) {
        const CommandEntry* def = DefaultItem(table);
        if (def && def->handler) items.push_back({def->handler, def->value});
    }
    if (mode == 2) {
        COM_WriteStoreFile(nullptr, items.data(), static_cast<int>(items.size()));
        return 1;
    }
    if (mode == 0) {
        if (!name[0]) CBF_RaiseError("##cbf_morearg");
        COM_WriteStoreFile(name, items.data(), static_cast<int>(items.size()));
        return 1;
    }
    // AutoSTOre: arm the file for the program end and bring back what was stored last time.
    std::string file = name[0] ? std::string(name) : COM_DefaultAutoStoreName();
    g_store.armedName = file;
    g_store.armedItems = items;
    if (FILE_Stat(file.c_str(), 0) >= 1) {
        FILE_ClearError();
        std::string command = "DO " + COM_QuoteString(file.c_str());
        // The replay is part of this command: its DO is not logged.
        CBF_ExecuteCommand(command.c_str());
    } else {
        FILE_ClearError();
    }
    // Set after the replay, whose own lines start with a cleared flag.
    if (!name[0]) COM_LogAsComment();
    return 1;
}

int COM_StoreCommand(CommandValue mode) { return COM_StoreModules(g_generalItems.data(), static_cast<int>(mode)); }

CommandEntry* COM_GeneralStoreTable() { return g_generalItems.data(); }

void COM_RegisterStoreItem(int order, const CommandEntry& item) {
    auto at = g_registeredItems.begin();
    while (at != g_registeredItems.end() && at->order <= order) ++at;
    g_registeredItems.insert(at, GeneralItem{order, item});
    g_generalItems.resize(1);
    for (const GeneralItem& i : g_registeredItems) g_generalItems.push_back(i.entry);
    g_generalItems.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
}

void COM_WriteArmedAutoStore() {
    if (g_store.armedName.empty()) return;
    std::string name = g_store.armedName;
    std::vector<StoreItem> items = g_store.armedItems;
    g_store.date = true;
    g_store.symbolic = true;
    // A failure here must not keep the program from ending; it is shown and QUIT goes on.
    CBF_RunCatching([&] {
        STO_PrepareAutoStoreDirectory(name);
        COM_WriteStoreFile(name.c_str(), items.data(), static_cast<int>(items.size()));
    });
}

const char* COM_ArmedAutoStoreName() { return g_store.armedName.c_str(); }

bool COM_StoreSymbolic() { return g_store.symbolic; }
int COM_StoreItemSymbolic(CommandValue) {
    g_store.symbolic = true;
    return 1;
}
int COM_StoreItemHex(CommandValue) {
    g_store.symbolic = false;
    return 1;
}
int COM_StoreItemNoDate(CommandValue) {
    g_store.date = false;
    return 1;
}

void COM_ResetStore() {
    g_store = StoreState{};
    CBF_UnlockAllCommands(g_generalItems.data());
}

const std::string& COM_StoreClipboardText() { return g_store.clipboard; }
