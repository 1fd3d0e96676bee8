// Where the default AutoSTOre file lives. With a configured temporary directory it is that one;
// without, a directory of this user's own under TMPDIR (or /tmp), created exclusively with mode
// 0700 and trusted only when it is a real directory owned by this user that nobody else may
// enter, so that no other user can plant or redirect the script that is replayed at start.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "core/error.h"
#include "core/store.h"
#include "core/store_internal.h"

namespace {

std::string PrivateDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string dir = base && *base ? base : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir + "zq7-" + std::to_string(static_cast<unsigned long>(getuid())) + "/";
}

bool Trusted(const std::string& dir) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string COM_DefaultAutoStoreName() {
    std::string dir = HOST_TempDir();
    if (dir.empty()) dir = PrivateDirectory();
    return dir + HOST_InstanceId() + "store.cmm";
}

void STO_PrepareAutoStoreDirectory(const std::string& name) {
    if (HOST_TempDir()[0]) return;
    std::string dir = PrivateDirectory();
    if (name.compare(0, dir.size(), dir) != 0) return;
    std::string path = dir.substr(0, dir.size() - 1);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) CBF_RaiseError("#FILE_ERRACCESS");
    if (!Trusted(path)) CBF_RaiseError("#FILE_ERRACCESS");
}
