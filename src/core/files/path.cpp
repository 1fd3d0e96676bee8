// Pure string operations on file names: expansion into full host paths, name and extension
// parts, splitting and comparison.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/hostconv.h"

namespace {

constexpr std::size_t kLongestPath = FILE_PATH_MAX - 1;
constexpr int kLongestPart = 128;

struct Expander {
    const HostConventions& c = FILE_Conventions();
    std::string result;

    bool IsSep(char ch) const { return ch == '/' || (c.separator && ch == c.separator); }
    char Copy(char ch) const {
        return c.nameCase == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    }

    // Length of the root at the start of a directory: "/", "C:\", "\\server\share", or 0.
    std::size_t RootLength(const std::string& dir) const {
        if (c.driveSeparator && dir.size() >= 2 && dir[1] == c.driveSeparator)
            return dir.size() >= 3 && IsSep(dir[2]) ? 3 : 2;
        if (dir.size() >= 2 && IsSep(dir[0]) && IsSep(dir[1])) {
            std::size_t i = 2;
            for (int parts = 0; parts < 2 && i < dir.size(); ++parts) {
                while (i < dir.size() && !IsSep(dir[i])) ++i;
                if (parts == 0 && i < dir.size()) ++i;
            }
            return i;
        }
        return !dir.empty() && IsSep(dir[0]) ? 1 : 0;
    }

    // One level up; false above the root.
    bool Up(std::string& dir) const {
        std::size_t root = RootLength(dir);
        if (dir.size() > root && IsSep(dir.back())) dir.pop_back();
        if (dir.size() <= root) return false;
        std::size_t i = dir.size();
        while (i > root && !IsSep(dir[i - 1])) --i;
        if (i > root) --i;  // drop the separator too, unless it belongs to the root
        dir.resize(i);
        return true;
    }

    // Copies the directory parts and the name; null, or the character that is refused.
    const char* Parts(const char* p) {
        while (*p) {
            if (IsSep(*p)) return p;  // an empty part
            if (!result.empty() && !IsSep(result.back())) {
                if (result.size() >= kLongestPath) return p;
                result += c.separator;
            }
            int length = 0;
            while (*p && !IsSep(*p)) {
                if (length == kLongestPart || result.size() >= kLongestPath) return p;
                result += Copy(*p++);
                ++length;
            }
            if (*p && !p[1]) {  // a trailing separator is kept
                if (result.size() >= kLongestPath) return p;
                result += c.separator;
                ++p;
            } else if (*p) {
                ++p;
            }
        }
        return nullptr;
    }
};

const char* Finish(char* out, Expander& e, const char* refused) {
    if (refused) return refused;
    std::memcpy(out, e.result.c_str(), e.result.size() + 1);
    return nullptr;
}

// Hosts without a path separator write directories in brackets: DEV:[DIR.SUB]NAME.
const char* ExpandBracketed(char* out, const char* name, const char* base) {
    Expander e;
    std::string b = base ? base : "";
    std::size_t open = b.find_first_of("[<");
    std::size_t close = open == std::string::npos ? open : b.find_first_of("]>", open);
    std::string prefix = open == std::string::npos ? b : b.substr(0, open);
    std::string inner = close == std::string::npos ? "" : b.substr(open + 1, close - open - 1);
    char ob = open == std::string::npos ? '[' : b[open];
    char cb = ob == '<' ? '>' : ']';
    std::string n = name;
    for (char& ch : n) ch = e.Copy(ch);
    if (n.empty()) {
        e.result = b;
    } else if (n[0] != '[' && n[0] != '<') {
        e.result = n.find(':') != std::string::npos ? n : b + n;
    } else {
        std::size_t nc = n.find(n[0] == '<' ? '>' : ']');
        if (nc == std::string::npos) return name + n.size();
        std::string in = n.substr(1, nc - 1);
        std::string rest = n.substr(nc + 1);
        if (!in.empty() && in[0] == '.') {
            e.result = prefix + ob + inner + in + cb + rest;
        } else if (!in.empty() && in[0] == '-') {
            std::size_t up = in.find_first_not_of('-');
            std::string after = up == std::string::npos ? "" : in.substr(up);
            if (up == std::string::npos) up = in.size();
            if (!after.empty() && after[0] != '.') return name + 1 + up;
            std::vector<std::string> dirs;
            for (std::size_t i = 0; i <= inner.size() && !inner.empty();) {
                std::size_t dot = inner.find('.', i);
                if (dot == std::string::npos) dot = inner.size();
                dirs.push_back(inner.substr(i, dot - i));
                i = dot + 1;
            }
            if (up > dirs.size()) return name + 1;
            dirs.resize(dirs.size() - up);
            std::string joined;
            for (const std::string& d : dirs) joined += (joined.empty() ? "" : ".") + d;
            if (!after.empty()) joined += joined.empty() ? after.substr(1) : after;
            if (joined.empty()) joined = "000000";
            e.result = prefix + ob + joined + cb + rest;
        } else {
            e.result = prefix + n;
        }
    }
    if (e.result.size() > kLongestPath) return name + std::strlen(name);
    return Finish(out, e, nullptr);
}

}  // namespace

const char* FILE_ExpandPath(char* out, const char* name, const char* base) {
    if (!name) name = "";
    if (!base) base = "";
    Expander e;
    if (!e.c.separator) return ExpandBracketed(out, name, base);
    std::string dir = base;
    const char* p = name;
    if (!*p) {
        if (dir.size() > kLongestPath) return p;
        e.result = dir;
        return Finish(out, e, nullptr);
    }
    if (*p == '~') {
        int tildes = 0;
        while (p[tildes] == '~') ++tildes;
        if (tildes <= 4 && e.IsSep(p[tildes])) {
            dir = FILE_TildeDirectory(tildes);
            p += tildes + 1;
            if (!*p) {
                e.result = dir;
                return Finish(out, e, dir.size() > kLongestPath ? p : nullptr);
            }
        } else {
            return Finish(out, e, e.Parts(p));  // an ordinary character: no base at all
        }
    }
    const char drive = e.c.driveSeparator;
    if (drive) {
        if (const char* ds = std::strchr(p, drive)) {
            if (ds != p + 1) return ds;
            if (!e.IsSep(p[2])) return p + 2;  // drive-relative names are refused
            e.result.assign(p, 2);
            e.result += e.c.separator;
            p += 3;
            return Finish(out, e, e.Parts(p));
        }
        if (e.IsSep(p[0]) && !e.IsSep(p[1]) && dir.size() >= 2 && dir[1] == drive)
            e.result.assign(dir, 0, 2);
    }
    if (e.IsSep(p[0])) {
        e.result += e.c.separator;
        if (e.IsSep(p[1])) {
            e.result += e.c.separator;  // a network name keeps both
            ++p;
        }
        return Finish(out, e, e.Parts(p + 1));
    }
    // Leading groups of dots: one is the base itself, each further dot one level up.
    for (;;) {
        int dots = 0;
        while (p[dots] == '.') ++dots;
        if (dots == 0 || !e.IsSep(p[dots])) break;
        for (int up = 1; up < dots; ++up)
            if (!e.Up(dir)) return p;
        p += dots + 1;
    }
    if (dir.size() > kLongestPath) return p;
    e.result = dir;
    return Finish(out, e, e.Parts(p));
}

const char* FILE_GetNamePart(const char* path) {
    if (!path) return "";
    const HostConventions& c = FILE_Conventions();
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        bool cut = c.separator ? (*p == '/' || *p == c.separator ||
                                  (c.driveSeparator && *p == c.driveSeparator))
                               : (*p == ']' || *p == '>' || *p == ':');
        if (cut) part = p + 1;
    }
    return part;
}

const char* FILE_FindExtension(const char* name) {
    const char* part = FILE_GetNamePart(name);
    const char* dot = std::strrchr(part, '.');
    return dot && dot != part ? dot : nullptr;
}

void FILE_SplitPath(const char* path, char* directory, char* name) {
    const HostConventions& c = FILE_Conventions();
    const char* part = FILE_GetNamePart(path);
    std::size_t n = static_cast<std::size_t>(part - path);
    if (n >= FILE_PATH_MAX) n = FILE_PATH_MAX - 1;
    std::string dir(path, n);
    auto isSep = [&](char ch) { return ch == '/' || (c.separator && ch == c.separator); };
    bool root = dir.size() == 1 ||
                (c.driveSeparator && dir.size() == 3 && dir[1] == c.driveSeparator);
    if (!dir.empty() && isSep(dir.back()) && !root) dir.pop_back();
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    std::size_t m = std::strlen(part);
    if (m >= FILE_PATH_MAX) m = FILE_PATH_MAX - 1;
    std::memcpy(name, part, m);
    name[m] = 0;
}

int FILE_CompareNames(const char* a, const char* b) {
    const bool fold = FILE_Conventions().nameCase != 0;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        bool equal = fold ? std::toupper(x) == std::toupper(y) : x == y;
        if (!equal) return static_cast<int>(x) - static_cast<int>(y);
        if (!x) return 0;
    }
}
