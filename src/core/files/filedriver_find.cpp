// Directory search of the Linux FILE service (requests 51-53).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/filedriver_internal.h"

namespace {

struct FindEntry {
    std::string name;
    std::uint8_t attributes = 0;
};

struct FindState {
    std::vector<FindEntry> entries;  // sorted, so that listings do not depend on the file system
    std::size_t next = 0;
};

FindState& Find() {
    static FindState state;
    return state;
}

// An entry's length byte holds name length + 3, so longer names cannot be listed.
constexpr std::size_t kLongestName = 252;

}  // namespace

void SvcFindFirst(SvcCall& call) {
    const char* directory = call.Name(256);
    const char* pattern = call.Name(256);
    if (!directory || !pattern) return call.Status(FILE_ERR_SYNTAX);
    FindState& f = Find();
    f.entries.clear();
    f.next = 0;
    // "*.*" is the everything-pattern of the other hosts; here it would demand a dot.
    std::string glob = (*pattern == 0 || std::strcmp(pattern, "*.*") == 0) ? "*" : pattern;
    std::string dir = *directory ? directory : ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        // A directory that does not exist is a search that finds nothing.
        if (errno == ENOENT || errno == ENOTDIR) return call.Status(0);
        return call.Status(FILE_ERR_PHYSICAL);
    }
    if (dir.back() != '/') dir += '/';
    while (dirent* e = ::readdir(d)) {
        std::size_t n = std::strlen(e->d_name);
        if (n > kLongestName || ::fnmatch(glob.c_str(), e->d_name, 0) != 0) continue;
        FindEntry entry;
        entry.name = e->d_name;
        std::string full = dir + e->d_name;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) ::lstat(full.c_str(), &st);
        if (S_ISDIR(st.st_mode)) entry.attributes |= 1;
        bool hidden = e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 &&
                      std::strcmp(e->d_name, "..") != 0;
        if ((st.st_mode & 0222) == 0 || hidden) entry.attributes |= 2;
        f.entries.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(f.entries.begin(), f.entries.end(),
              [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
    call.Status(0);
}

void SvcFindNext(SvcCall& call) {
    std::uint32_t wanted = call.U16();
    FindState& f = Find();
    call.Status(0);
    call.PutU16(0);
    std::uint32_t count = 0;
    while (count < wanted && f.next < f.entries.size() &&
           call.ReplyLength() <= static_cast<std::size_t>(FILE_SVC_FIND_LIMIT)) {
        const FindEntry& e = f.entries[f.next++];
        std::uint8_t head[2] = {static_cast<std::uint8_t>(e.name.size() + 3), e.attributes};
        call.PutBytes(head, 2);
        call.PutBytes(e.name.c_str(), e.name.size() + 1);
        ++count;
    }
    HOST_PutU16(call.reply + 4, count);
}

void SvcFindClose(SvcCall& call) {
    SvcResetFind();
    call.Status(0);
}

void SvcResetFind() {
    Find().entries.clear();
    Find().next = 0;
}
