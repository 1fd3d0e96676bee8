// The search path of PATH: at most 10 directories, tried in order when a file is not found.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/general.h"

namespace {

struct SearchPath {
    std::vector<std::string> dirs;
    int textLength = 0;  // bytes the texts take in the 4,200-byte area, terminators included
};
SearchPath g_path;

}  // namespace

void COM_AddSearchPath(const char* directory) {
    char full[FILE_PATH_MAX];
    if (FILE_ExpandInCurrentDir(full, directory)) return;
    int n = static_cast<int>(std::strlen(full)) + 1;
    if (static_cast<int>(g_path.dirs.size()) >= COM_SEARCH_PATH_MAX ||
        g_path.textLength + n > COM_SEARCH_PATH_AREA - 1)
        CBF_RaiseError("#com_tmspath");
    g_path.dirs.emplace_back(full);
    g_path.textLength += n;
}

void COM_ClearSearchPath() { g_path = SearchPath{}; }
int COM_SearchPathCount() { return static_cast<int>(g_path.dirs.size()); }
const char* COM_SearchPathEntry(int index) {
    return index >= 0 && index < COM_SearchPathCount() ? g_path.dirs[static_cast<std::size_t>(index)].c_str() : "";
}

void COM_ShowSearchPath() {
    std::string text;
    for (const std::string& d : g_path.dirs) text += d + " ";
    COM_PrintResult(text.c_str());
}

FileObject* COM_OpenOnSearchPath(char* name, std::uint32_t flags) {
    FileObject* f = FILE_Open(name, flags);
    if (f || g_path.dirs.empty()) return f;
    const char* part = FILE_GetNamePart(name);
    char full[FILE_PATH_MAX];
    for (const std::string& d : g_path.dirs) {
        std::string candidate = d;
        if (!candidate.empty() && candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
        candidate += part;
        if (candidate.size() >= FILE_PATH_MAX) continue;
        std::snprintf(full, sizeof full, "%s", candidate.c_str());
        f = FILE_Open(full, flags);
        if (f) {
            std::memcpy(name, full, std::strlen(full) + 1);
            return f;
        }
    }
    return nullptr;
}
