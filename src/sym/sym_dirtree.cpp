// The directory listings that cached and recursive source path entries keep in memory, and the
// search for a file name in them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/timing.h"
#include "sym/sym_dirtree.h"

namespace {

// One directory search reads at most this much: the first batch is small, so that a directory of
// few entries costs one short answer.
constexpr int kBufferSize = 50000;
constexpr int kFirstBatch = 10;
constexpr int kLaterBatch = 10000;
constexpr std::uint8_t kDirectoryBit = 0x01;

struct Listing;
struct ListingEntry {
    Listing* subtree;  // recursive entries only; none for "." and ".."
    std::string name;
    bool directory;
};
struct Listing {
    std::vector<ListingEntry> entries;
};

std::string Join(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The packed entries of a directory search: {length = name length + 3, attributes, name, 0}.
void Unpack(const std::uint8_t* bytes, int used, Listing* out) {
    for (int at = 0; at + 2 < used;) {
        const int length = bytes[at];
        if (length < 3 || at + length > used) break;
        ListingEntry e{nullptr, std::string(reinterpret_cast<const char*>(bytes + at + 2)),
                       (bytes[at + 1] & kDirectoryBit) != 0};
        out->entries.push_back(e);
        at += length;
    }
}

Listing* Read(const std::string& directory, bool recursive, int* room) {
    if (*room <= 4096 || FILE_FindFirst(directory.c_str(), "*", 0) < 0) return nullptr;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(*room));
    int used = 0;
    if (FILE_FindNext(&used, buffer.data(), kFirstBatch, *room) < 0) used = 0;
    int total = used;
    Listing* listing = new Listing;
    Unpack(buffer.data(), used, listing);
    HOST_RefreshDisplay();
    if (listing->entries.size() == static_cast<std::size_t>(kFirstBatch)) {
        if (FILE_FindNext(&used, buffer.data() + total, kLaterBatch, *room - total) < 0) used = 0;
        Listing more;
        Unpack(buffer.data() + total, used, &more);
        listing->entries.insert(listing->entries.end(), more.entries.begin(), more.entries.end());
        total += used;
        HOST_RefreshDisplay();
    }
    FILE_FindClose();
    if (listing->entries.empty()) {
        delete listing;
        return nullptr;
    }
    *room -= total;
    if (recursive)
        for (ListingEntry& e : listing->entries)
            if (e.directory && e.name != "." && e.name != "..") e.subtree = Read(Join(directory, e.name), true, room);
    return listing;
}

void Free(Listing* listing) {
    if (!listing) return;
    for (ListingEntry& e : listing->entries) Free(e.subtree);
    delete listing;
}

bool Find(std::string* found, const std::string& directory, const Listing* listing, const char* name) {
    for (const ListingEntry& e : listing->entries)
        if (!e.directory && FILE_CompareNames(e.name.c_str(), name) == 0) {
            *found = Join(directory, e.name);
            return true;
        }
    for (const ListingEntry& e : listing->entries)
        if (e.subtree && Find(found, Join(directory, e.name), e.subtree, name)) return true;
    return false;
}

}  // namespace

void* SYM_ReadDirectoryTree(const char* directory, bool recursive) {
    char expanded[FILE_PATH_MAX] = {};
    if (FILE_ExpandPath(expanded, directory, nullptr)) return nullptr;
    int room = kBufferSize;
    return Read(expanded, recursive, &room);
}

void SYM_FreeDirectoryTree(void* listing) { Free(static_cast<Listing*>(listing)); }

int SYM_FindInDirectoryTree(std::string* found, const char* directory, const void* listing, const char* name) {
    return listing && Find(found, directory, static_cast<const Listing*>(listing), name) ? 1 : 0;
}

int SYM_DirectoryTreeCount(const void* listing) {
    return listing ? static_cast<int>(static_cast<const Listing*>(listing)->entries.size()) : 0;
}
