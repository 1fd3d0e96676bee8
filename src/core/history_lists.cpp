// The file history (five commands that opened a file, for the File menu) and the three recall
// lists (HLL expressions, addresses, address ranges typed as arguments).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/history.h"

namespace {

struct RecallList {
    char entries[COM_RECALL_ENTRIES][257] = {};
    int write = 0;
};

struct ListsState {
    FileHistoryEntry files[COM_FILE_HISTORY] = {};
    int fileWrite = 0;
    RecallList recall[3];
    std::string pendingLabel;
    std::string pendingLine;   // the command that set the label
    bool menuChanged = false;
};
ListsState g_lists;

int Wrap(int i, int n) { return ((i % n) + n) % n; }

bool SameFile(const FileHistoryEntry& e, const char* label, const char* command, const char* directory) {
    return !std::strcmp(e.command, command) && !std::strcmp(e.directory, directory) && !std::strcmp(e.label, label);
}

}  // namespace

void COM_SetFileLabel(const char* label) {
    g_lists.pendingLabel = label ? label : "";
    g_lists.pendingLine = CBF_LineStart();
}

void COM_RecordFileOfCommand(const char* line) {
    if (g_lists.pendingLabel.empty()) return;
    std::string label = g_lists.pendingLabel;
    g_lists.pendingLabel.clear();
    // A label a script's command left behind is not the typed command's.
    if (g_lists.pendingLine != line) return;
    COM_AddFileHistory(label.c_str(), line, FILE_CurrentDirectory());
}

void COM_AddFileHistory(const char* label, const char* command, const char* directory) {
    if (std::strlen(command) > 256) return;
    char dir[257], lab[32];
    std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
    std::snprintf(lab, sizeof lab, "%s", label ? label : "");
    int& w = g_lists.fileWrite;
    for (int back = 1; back < COM_FILE_HISTORY; ++back) {
        int at = Wrap(w - back, COM_FILE_HISTORY);
        if (!g_lists.files[at].command[0] || !SameFile(g_lists.files[at], lab, command, dir)) continue;
        // Close the gap: the newer entries move one place towards the older end.
        for (int i = at; i != Wrap(w - 1, COM_FILE_HISTORY); i = Wrap(i + 1, COM_FILE_HISTORY))
            g_lists.files[i] = g_lists.files[Wrap(i + 1, COM_FILE_HISTORY)];
        w = Wrap(w - 1, COM_FILE_HISTORY);
        break;
    }
    FileHistoryEntry& e = g_lists.files[w];
    std::snprintf(e.command, sizeof e.command, "%s", command);
    std::memcpy(e.directory, dir, sizeof dir);
    std::memcpy(e.label, lab, sizeof lab);
    w = Wrap(w + 1, COM_FILE_HISTORY);
    g_lists.menuChanged = true;
}

bool COM_TakeFileHistoryChange() {
    const bool changed = g_lists.menuChanged;
    g_lists.menuChanged = false;
    return changed;
}

const FileHistoryEntry* COM_FileHistoryEntry(int n) {
    if (n < 0 || n >= COM_FILE_HISTORY) return nullptr;
    const FileHistoryEntry& e = g_lists.files[Wrap(g_lists.fileWrite - 1 - n, COM_FILE_HISTORY)];
    return e.command[0] ? &e : nullptr;
}

int COM_FileHistoryText(char* buffer, int size) {
    std::string out;
    for (int n = 0; n < COM_FILE_HISTORY; ++n) {
        const FileHistoryEntry* e = COM_FileHistoryEntry(n);
        if (!e) continue;
        std::string t = std::string("[") + e->label + "]" + e->command;
        if (FILE_CompareNames(e->directory, FILE_CurrentDirectory()) != 0) t += std::string(" (") + e->directory + ")";
        out += t;
        out += '\0';
    }
    out += '\0';
    int n = static_cast<int>(out.size());
    if (n > size) {
        n = size;
        if (n >= 2) out[static_cast<std::size_t>(n - 2)] = out[static_cast<std::size_t>(n - 1)] = 0;
    }
    if (n > 0) std::memcpy(buffer, out.data(), static_cast<std::size_t>(n));
    return n;
}

void COM_RunFileHistoryEntry(int n) {
    const FileHistoryEntry* e = COM_FileHistoryEntry(n);
    if (!e) return;
    FileHistoryEntry copy = *e;
    if (FILE_CompareNames(copy.directory, FILE_CurrentDirectory()) != 0) {
        // A directory that is gone leaves the command to run where the user is.
        FILE_ChangeDirectory(copy.directory, 0);
        FILE_ClearError();
    }
    CBF_ExecuteWithPrompt(copy.command);
}

int COM_AddRecallEntry(int list, const char* text, int length) {
    if (list < 0 || list > 2 || !text) return 0;
    std::size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(length));
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n > 256) return 32;
    std::string t(text, n);
    RecallList& r = g_lists.recall[list];
    for (int back = 1; back < COM_RECALL_ENTRIES; ++back) {
        int at = Wrap(r.write - back, COM_RECALL_ENTRIES);
        if (!r.entries[at][0] || t != r.entries[at]) continue;
        for (int i = at; i != Wrap(r.write - 1, COM_RECALL_ENTRIES); i = Wrap(i + 1, COM_RECALL_ENTRIES))
            std::memcpy(r.entries[i], r.entries[Wrap(i + 1, COM_RECALL_ENTRIES)], 257);
        r.write = Wrap(r.write - 1, COM_RECALL_ENTRIES);
        break;
    }
    std::memcpy(r.entries[r.write], t.c_str(), n + 1);
    r.write = Wrap(r.write + 1, COM_RECALL_ENTRIES);
    return 0;
}

void COM_AddHllRecall(const char* text) { COM_AddRecallEntry(COM_RECALL_HLL, text, -1); }
void COM_AddAddressRecall(const char* text) { COM_AddRecallEntry(COM_RECALL_ADDRESS, text, -1); }
void COM_AddRangeRecall(const char* text) { COM_AddRecallEntry(COM_RECALL_RANGE, text, -1); }

int COM_GetRecallEntry(int list, int n, char* buffer) {
    buffer[0] = 0;
    if (list < 0 || list > 2) return 1;
    const RecallList& r = g_lists.recall[list];
    const char* e = r.entries[Wrap(r.write - 1 - n, COM_RECALL_ENTRIES)];
    std::memcpy(buffer, e, std::strlen(e) + 1);
    return e[0] ? 0 : 1;
}

int COM_GetHllRecall(int n, char* buffer) { return COM_GetRecallEntry(COM_RECALL_HLL, n, buffer); }
int COM_GetAddressRecall(int n, char* buffer) { return COM_GetRecallEntry(COM_RECALL_ADDRESS, n, buffer); }
int COM_GetRangeRecall(int n, char* buffer) { return COM_GetRecallEntry(COM_RECALL_RANGE, n, buffer); }

void COM_ListRecall(int list, char* buffer) {
    std::string out;
    char e[257];
    for (int n = 0; n < COM_RECALL_ENTRIES; ++n) {
        if (COM_GetRecallEntry(list, n, e)) continue;
        if (!out.empty()) out += '\x01';
        out += e;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
}

void COM_ListHllRecall(char* buffer) { COM_ListRecall(COM_RECALL_HLL, buffer); }
void COM_ListAddressRecall(char* buffer) { COM_ListRecall(COM_RECALL_ADDRESS, buffer); }
void COM_ListRangeRecall(char* buffer) { COM_ListRecall(COM_RECALL_RANGE, buffer); }

void COM_ClearFileAndRecallLists() { g_lists = ListsState{}; }
