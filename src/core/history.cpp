// The command history: one block used as a ring of variable-length nodes, newest last. A node is
// {u32 link to the next older node, u32 link to the next newer node, u32 length, text, 0}; links
// are the node's offset + 1 (0: none).
#include "core/history.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/driver.h"

namespace {

struct HistoryState {
    int size = 10;
    std::vector<std::uint8_t> block;
    std::uint32_t oldest = 0, newest = 0;  // links
    int count = 0;
    std::uint32_t recall = 0;               // link, 0: no recall under way
    std::string search;
};
HistoryState g_hist;

constexpr std::uint32_t kHeader = 12;

std::uint32_t NodeSize(std::uint32_t length) { return (kHeader + length + 4) & ~3u; }
std::uint8_t* Node(std::uint32_t link) { return g_hist.block.data() + link - 1; }
std::uint32_t Older(std::uint32_t link) { return HOST_GetU32(Node(link)); }
std::uint32_t Newer(std::uint32_t link) { return HOST_GetU32(Node(link) + 4); }
std::uint32_t Length(std::uint32_t link) { return HOST_GetU32(Node(link) + 8); }
const char* Text(std::uint32_t link) { return reinterpret_cast<const char*>(Node(link) + kHeader); }

void EnsureBlock() {
    if (g_hist.block.empty())
        g_hist.block.assign(static_cast<std::size_t>(g_hist.size) * 102 + 4200, 0);
}

void DropOldest() {
    std::uint32_t next = Newer(g_hist.oldest);
    if (g_hist.recall == g_hist.oldest) g_hist.recall = 0;
    g_hist.oldest = next;
    if (next) HOST_PutU32(Node(next), 0);
    else g_hist.newest = 0;
    --g_hist.count;
}

bool Overlaps(std::uint32_t link, std::uint32_t from, std::uint32_t to) {
    std::uint32_t start = link - 1, end = start + NodeSize(Length(link));
    return start < to && from < end;
}

bool Contains(const char* text, const std::string& part) {
    if (part.empty()) return true;
    std::size_t n = std::strlen(text), m = part.size();
    for (std::size_t i = 0; i + m <= n; ++i) {
        std::size_t k = 0;
        while (k < m && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                            std::toupper(static_cast<unsigned char>(part[k])))
            ++k;
        if (k == m) return true;
    }
    return false;
}

const char* Recalled(std::uint32_t link) {
    g_hist.recall = link;
    return link ? Text(link) : "";
}

}  // namespace

void COM_SetHistorySize(int n) {
    if (n < 1) n = 1;
    if (n > COM_HISTORY_MAX) n = COM_HISTORY_MAX;
    g_hist.size = n;
    g_hist.block.clear();
    g_hist.block.shrink_to_fit();
    g_hist.oldest = g_hist.newest = g_hist.recall = 0;
    g_hist.count = 0;
    g_hist.search.clear();
    EnsureBlock();
    COM_ClearFileAndRecallLists();
}

int COM_HistorySize() { return g_hist.size; }

void COM_AddCommandHistory(const char* line) {
    EnsureBlock();
    g_hist.recall = 0;
    // An empty line is nothing to recall.
    if (!line[0]) return;
    if (g_hist.newest && std::strcmp(Text(g_hist.newest), line) == 0) return;
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(line));
    std::uint32_t blockSize = static_cast<std::uint32_t>(g_hist.block.size());
    std::uint32_t size = NodeSize(length);
    if (size > blockSize) return;
    std::uint32_t pos = g_hist.newest ? g_hist.newest - 1 + NodeSize(Length(g_hist.newest)) : 0;
    if (pos + size > blockSize) pos = 0;
    // The nodes the new one overlaps, and every node older than them, leave the ring.
    std::uint32_t last = 0;
    for (std::uint32_t l = g_hist.oldest; l; l = Newer(l))
        if (Overlaps(l, pos, pos + size)) last = l;
    if (last) {
        while (g_hist.oldest && g_hist.oldest != last) DropOldest();
        DropOldest();
    }
    std::uint32_t link = pos + 1;
    std::uint8_t* node = Node(link);
    HOST_PutU32(node, g_hist.newest);
    HOST_PutU32(node + 4, 0);
    HOST_PutU32(node + 8, length);
    std::memcpy(node + kHeader, line, length + 1);
    if (g_hist.newest) HOST_PutU32(Node(g_hist.newest) + 4, link);
    else g_hist.oldest = link;
    g_hist.newest = link;
    ++g_hist.count;
}

const char* COM_HistoryPrevious() {
    std::uint32_t l;
    if (!g_hist.recall) {
        const char* t = CBF_CommandLineText();
        while (*t == ' ' || *t == '\t') ++t;
        g_hist.search = t;
        l = g_hist.newest;
    } else {
        l = Older(g_hist.recall);
        if (!l) return Text(g_hist.recall);  // at the oldest match: stay there
    }
    while (l && !Contains(Text(l), g_hist.search)) l = Older(l);
    if (!l) return g_hist.recall ? Text(g_hist.recall) : "";
    return Recalled(l);
}

const char* COM_HistoryNext() {
    if (!g_hist.recall) return "";
    std::uint32_t l = Newer(g_hist.recall);
    while (l && !Contains(Text(l), g_hist.search)) l = Newer(l);
    return Recalled(l);
}

void COM_ResetHistoryCursor() { g_hist.recall = 0; }

int COM_HistoryCount() { return g_hist.count; }

const char* COM_HistoryEntry(int index) {
    std::uint32_t l = g_hist.oldest;
    for (int i = 0; l && i < index; ++i) l = Newer(l);
    return index >= 0 && l ? Text(l) : "";
}

int COM_HistoryRecallIndex() {
    int i = 0;
    for (std::uint32_t l = g_hist.oldest; l; l = Newer(l), ++i)
        if (l == g_hist.recall) return i;
    return -1;
}

const char* COM_HistorySearchText() { return g_hist.search.c_str(); }

void COM_ResetHistory() {
    g_hist = HistoryState{};
    COM_SetHistorySize(10);
}
