// Source files: stored path forms, the search path table, and the source text cache into which each
// source's text is copied line by line (the line records keep the byte position of their line).
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/error.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "sym/sym_dirtree.h"
#include "sym/sym_internal.h"

namespace {

struct SourceState {
    SymSourcePath* paths[SYM_MAX_SOURCE_PATHS] = {};
    FileObject* loaderCache = nullptr;
    int count = 0;
    int userCount = 0;
    char alternativeExtension[32] = {};
    FileObject* cache = nullptr;
    SymPathOptions options;
};
SourceState g_src;

bool IsSep(char c) { return c == '/' || c == '\\'; }

// A directory expanded against the current directory; false when it is no valid path.
bool Expand(const char* directory, std::string& out) {
    if (!directory || !*directory) return false;
    for (const char* p = directory; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32) return false;
    std::string d = directory;
    if (d[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        d = std::string(cwd) + "/" + d;
    }
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d.size() >= 1000) return false;
    out = d;
    return true;
}

SymSourcePath* NewEntry(const std::string& dir, std::uint32_t mode) {
    auto* e = static_cast<SymSourcePath*>(std::calloc(1, sizeof(SymSourcePath) + dir.size() + 1));
    if (!e) MEM_FailOutOfMemory();
    e->mode = mode;
    std::memcpy(e->directory, dir.c_str(), dir.size() + 1);
    return e;
}

void FreeEntry(SymSourcePath* e) {
    if (e) SYM_FreeDirectoryTree(e->directoryCache);
    std::free(e);
}

void MarkWindows() { SYM_InvalidateCaches(); }

FileObject* TryOpen(std::string path, std::uint32_t flags) {
    FileObject* f = FILE_Open(path.c_str(), flags & ~FILE_RAISE_MASK);
    if (f) return f;
    if (g_src.alternativeExtension[0]) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            std::string alt = path.substr(0, dot) + "." + g_src.alternativeExtension;
            if ((f = FILE_Open(alt.c_str(), flags & ~FILE_RAISE_MASK))) return f;
        }
    }
    if (g_src.options.cutPath) {
        char buf[1024];
        std::strncpy(buf, path.c_str(), sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
        if (SYM_ShortenFileName(buf) && (f = FILE_Open(buf, flags & ~FILE_RAISE_MASK))) return f;
    }
    return nullptr;
}

std::string Join(const char* dir, const char* name) {
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    while (*name == '/' || *name == '\\') ++name;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    return d + n;
}

// A found file: the entry's hit state and the move of a "dyn" entry to the front of the user entries.
void Hit(int i) {
    SymSourcePath* e = g_src.paths[i];
    e->state |= 0x10;
    const int firstUser = g_src.count - g_src.userCount;
    if ((e->mode & 0x04) && i >= firstUser && i != firstUser) {
        for (int k = i; k > firstUser; --k) g_src.paths[k] = g_src.paths[k - 1];
        g_src.paths[firstUser] = e;
    }
}

FileObject* Search(const char* stored, const char* loadDir, std::uint32_t flags, bool fromPaths, std::string* found) {
    char namePart[1024];
    SYM_FileNamePart(namePart, stored);
    const bool hasDir = std::strcmp(namePart, stored) != 0;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2 && !hasDir) break;
        const char* name = pass == 1 ? stored : namePart;
        if (loadDir && *loadDir) {
            std::string p = Join(loadDir, name);
            if (FileObject* f = TryOpen(p, flags)) {
                *found = p;
                return f;
            }
        }
        for (int i = 0; i < g_src.count; ++i) {
            SymSourcePath* e = g_src.paths[i];
            const bool use = pass == 1 ? ((e->mode & 0x02) || (!hasDir && !fromPaths)) : (e->mode & 0x01) != 0;
            if (!use) continue;
            std::string p = Join(e->directory, name);
            // A cached entry answers from its listing; a name not in it is not opened at all.
            if (e->directoryCache && !SYM_FindInDirectoryTree(&p, e->directory, e->directoryCache, namePart)) continue;
            if (FileObject* f = TryOpen(p, flags)) {
                *found = p;
                Hit(i);
                return f;
            }
        }
    }
    FileObject* f = FILE_Open(stored, flags & ~FILE_RAISE_MASK);
    if (f) *found = stored;
    return f;
}

}  // namespace

SymPathOptions& SYM_PathOptions() { return g_src.options; }

int SYM_FileNamePart(char* destination, const char* path) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == ':' || *p == '>' || *p == '\\' || *p == ']') start = p + 1;
    int n = 0;
    while (start[n] && start[n] != ';' && n < 1023) {
        destination[n] = start[n];
        ++n;
    }
    destination[n] = 0;
    return 0;
}

const char* SYM_NormalizeSourcePath(char* destination, const char* path) {
    const SymPathOptions& o = g_src.options;
    std::string p = path;
    if (o.lowerPath)
        for (char& c : p) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c == '\\') c = '/';
        }
    if (o.stripPartCount > 0) {
        int seen = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (IsSep(p[i]) && ++seen == o.stripPartCount) {
                if (i + 1 < p.size()) p = p.substr(i + 1);
                break;
            }
    } else if (o.stripPartText[0]) {
        const std::size_t at = p.find(o.stripPartText);
        if (at != std::string::npos) {
            std::size_t i = at + std::strlen(o.stripPartText);
            if (i < p.size() && IsSep(p[i])) ++i;
            if (i < p.size()) p = p.substr(i);
        }
    }
    for (int round = 0; round < 2; ++round) {
        std::string q = p;
        if (o.stripPath || round == 1) {
            char np[1024];
            SYM_FileNamePart(np, q.c_str());
            q = np;
        } else if (q.size() >= 4 && ((q[0] | 0x20) >= 'a' && (q[0] | 0x20) <= 'z') && q[1] == ':' && q[2] == '\\' &&
                   q[3] == '\\') {
            q.erase(2, 1);
        }
        if (q.size() >= SYM_SOURCE_PATH_SIZE) q.resize(SYM_SOURCE_PATH_SIZE - 1);
        std::memcpy(destination, q.c_str(), q.size() + 1);
        const char* bad = nullptr;
        for (const char* c = destination; *c && !bad; ++c)
            if (static_cast<unsigned char>(*c) < 32) bad = c;
        if (!bad) return nullptr;
        if (o.stripPath) return bad;
    }
    return destination;
}

int SYM_AddSourcePath(const char* directory) {
    std::string d;
    if (!Expand(directory, d)) return -1;
    MarkWindows();
    const int loadCount = g_src.count - g_src.userCount;
    for (int i = 0; i < g_src.count; ++i) {
        if (std::strcmp(g_src.paths[i]->directory, d.c_str()) != 0) continue;
        if (g_src.paths[i]->mode == 3 && i < loadCount) return i;
        if (i < loadCount) {
            FreeEntry(g_src.paths[i]);
            g_src.paths[i] = NewEntry(d, 3);
            return i;
        }
    }
    if (g_src.count >= SYM_MAX_SOURCE_PATHS) CBF_RaiseError("#sym_tmspath");
    for (int k = g_src.count; k > loadCount; --k) g_src.paths[k] = g_src.paths[k - 1];
    g_src.paths[loadCount] = NewEntry(d, 3);
    ++g_src.count;
    return loadCount;
}

int SYM_SetSourcePath(const char* directory, std::uint32_t mode) {
    std::string d;
    if (!Expand(directory, d)) return -1;
    MarkWindows();
    for (int i = g_src.count - g_src.userCount; i < g_src.count; ++i) {
        if (std::strcmp(g_src.paths[i]->directory, d.c_str()) != 0) continue;
        if (g_src.paths[i]->mode != mode) {
            FreeEntry(g_src.paths[i]);
            g_src.paths[i] = NewEntry(d, mode);
        }
        return i;
    }
    if (g_src.count >= SYM_MAX_SOURCE_PATHS) CBF_RaiseError("##sym_tmspath");
    g_src.paths[g_src.count++] = NewEntry(d, mode);
    ++g_src.userCount;
    return g_src.count - 1;
}

void SYM_DeleteSourcePath(const char* directory) {
    std::string d;
    if (!Expand(directory, d)) return;
    for (int i = 0; i < g_src.count; ++i) {
        if (std::strcmp(g_src.paths[i]->directory, d.c_str()) != 0) continue;
        if (i >= g_src.count - g_src.userCount) --g_src.userCount;
        FreeEntry(g_src.paths[i]);
        for (int k = i; k + 1 < g_src.count; ++k) g_src.paths[k] = g_src.paths[k + 1];
        g_src.paths[--g_src.count] = nullptr;
        MarkWindows();
        return;
    }
}

void SYM_ResetLoadPaths() {
    const int loadCount = g_src.count - g_src.userCount;
    for (int i = 0; i < loadCount; ++i) FreeEntry(g_src.paths[i]);
    for (int i = 0; i < g_src.userCount; ++i) g_src.paths[i] = g_src.paths[loadCount + i];
    for (int i = g_src.userCount; i < g_src.count; ++i) g_src.paths[i] = nullptr;
    g_src.count = g_src.userCount;
}

void SYM_ResetSourcePaths() {
    for (int i = 0; i < g_src.count; ++i) FreeEntry(g_src.paths[i]);
    for (auto*& p : g_src.paths) p = nullptr;
    g_src.count = g_src.userCount = 0;
    g_src.alternativeExtension[0] = 0;
}

int SYM_SourcePathCount() { return g_src.count; }
int SYM_UserSourcePathCount() { return g_src.userCount; }
const SymSourcePath* SYM_SourcePathEntry(int i) { return i >= 0 && i < g_src.count ? g_src.paths[i] : nullptr; }

void SYM_SetAlternativeExtension(const char* extension) {
    std::strncpy(g_src.alternativeExtension, extension ? extension : "", sizeof g_src.alternativeExtension - 1);
}

int SYM_ShortenFileName(char* path) {
    char* name = path;
    for (char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    char* dot = std::strrchr(name, '.');
    const std::size_t base = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (base <= 8) return 0;
    std::memmove(name + 8, name + base, std::strlen(name + base) + 1);
    return 1;
}

FileObject* SYM_OpenSourceFromPaths(const char* name, std::uint32_t flags) {
    SymbolProgram* p = SYM_CurrentProgram();
    std::string found;
    return Search(name, p ? p->loadDirectory : nullptr, flags | FILE_FLAG_READ, true, &found);
}

std::string SYM_SearchSourceFile(const char* name) {
    SymbolProgram* p = SYM_CurrentProgram();
    std::string found;
    FileObject* f = Search(name, p ? p->loadDirectory : nullptr, FILE_FLAG_READ, true, &found);
    if (!f) return std::string();
    FILE_Close(f);
    return found;
}

FileObject* SYM_OpenSourceFile(SourceRecord* source) {
    SymbolProgram* p = SYM_ProgramOf(source);
    std::string found;
    FileObject* f = Search(source->path, p ? p->loadDirectory : nullptr, FILE_FLAG_READ, false, &found);
    if (f && found.size() < SYM_SOURCE_PATH_SIZE) std::memcpy(source->path, found.c_str(), found.size() + 1);
    return f;
}

FileObject* SYM_SourceCacheFile() {
    if (!g_src.cache) g_src.cache = FILE_CreateTemporary(nullptr, FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_TEMPORARY);
    return g_src.cache;
}

int SYM_LoadSourceText(SourceRecord* source) {
    source->state = -2;
    if (!source->path[0]) return 1;
    FileObject* cache = SYM_SourceCacheFile();
    if (!cache) return -1;
    // The text comes from the loader source cache when a loader put it there.
    const bool fromLoader = source->cacheOffset >= 0 && g_src.loaderCache;
    FileObject* in = fromLoader ? g_src.loaderCache : SYM_OpenSourceFile(source);
    if (!in) return -1;
    if (fromLoader) FILE_Seek(in, source->cacheOffset);
    const std::int64_t stopAt = fromLoader ? static_cast<std::int64_t>(source->cacheOffset) + source->cacheLength : -1;
    SYM_SelectSourceStyle(source);
    FILE_Seek(cache, FILE_GetSize(cache));
    // Line start positions, then each line record of the source gets the position of its first line.
    std::vector<std::int32_t> starts;
    starts.push_back(-1);  // lines count from 1
    char buf[4001];
    bool continuing = false;
    int lines = 0;
    char colored[8200];
    for (;;) {
        if (stopAt >= 0 && FILE_Tell(in) >= stopAt) break;
        const int r = FILE_ReadText(in, buf, 3999);
        if (r <= 0) break;
        int len;
        bool lineEnd;
        if (buf[r - 1] == 0) {
            len = r - 1;
            lineEnd = true;
        } else {
            len = r;
            lineEnd = r < 3999;  // a last line without line end; else the line goes on
        }
        if (!continuing) {
            starts.push_back(FILE_Tell(cache));
            ++lines;
            if (lines % 100 == 0) HOST_RefreshDisplay();
        }
        buf[len] = 0;
        if (SYM_SourceStyleActive()) {
            const int n = SYM_ColorizeSourceLine(colored, buf);
            FILE_Write(cache, colored, n);
        } else {
            FILE_Write(cache, buf, len);
        }
        continuing = !lineEnd;
        if (lineEnd) FILE_WriteChar(cache, '\n');
    }
    if (continuing) FILE_WriteChar(cache, '\n');
    if (!fromLoader) FILE_Close(in);
    for (std::uint32_t i = 0; i < source->lineArrayCount; ++i) {
        LineRecord* r = source->lines[i];
        r->textOffset = r->firstLine >= 1 && r->firstLine <= lines ? starts[static_cast<std::size_t>(r->firstLine)] : -1;
    }
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    if (!source->lines)
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (r->sourceId == source->id)
                r->textOffset = r->firstLine >= 1 && r->firstLine <= lines ? starts[static_cast<std::size_t>(r->firstLine)] : -1;
        }
    source->lineCount = lines;
    source->state = 1;
    return 1;
}

void SYM_ClearFailedSources() {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SOURCES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* s = static_cast<SourceRecord*>(ix.items[i]);
        if (s->state == -2) s->state = -1;
    }
    SYM_InvalidateCaches();
}

int SYM_IsIdentifierChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '.' ||
           c == '_';
}

void SYM_ResetSourceState() {
    if (g_src.cache) FILE_Close(g_src.cache);
    g_src.cache = nullptr;
    if (g_src.loaderCache) FILE_Close(g_src.loaderCache);
    g_src.loaderCache = nullptr;
}

FileObject* SYM_OpenSourceTemp() { return SYM_SourceCacheFile(); }

FileObject* SYM_OpenLoaderSourceTemp() {
    if (!g_src.loaderCache)
        g_src.loaderCache = FILE_CreateTemporary(nullptr, FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_FLAG_TEMPORARY);
    return g_src.loaderCache;
}

void SYM_MoveSourcePath(const char* directory, int down) {
    std::string d;
    if (!Expand(directory, d)) return;
    const int firstUser = g_src.count - g_src.userCount;
    for (int i = firstUser; i < g_src.count; ++i) {
        if (std::strcmp(g_src.paths[i]->directory, d.c_str()) != 0) continue;
        SymSourcePath* e = g_src.paths[i];
        if (down) {
            for (int k = i; k + 1 < g_src.count; ++k) g_src.paths[k] = g_src.paths[k + 1];
            g_src.paths[g_src.count - 1] = e;
        } else {
            for (int k = i; k > firstUser; --k) g_src.paths[k] = g_src.paths[k - 1];
            g_src.paths[firstUser] = e;
        }
        MarkWindows();
        return;
    }
}

int SYM_SourcePathIsUser(const char* directory) {
    std::string d;
    if (!Expand(directory, d)) return 0;
    for (int i = g_src.count - g_src.userCount; i < g_src.count; ++i)
        if (std::strcmp(g_src.paths[i]->directory, d.c_str()) == 0) return 1;
    return 0;
}

void SYM_SetSourcePathListing(int i, void* listing) {
    if (i < 0 || i >= g_src.count) return SYM_FreeDirectoryTree(listing);
    SYM_FreeDirectoryTree(g_src.paths[i]->directoryCache);
    g_src.paths[i]->directoryCache = listing;
}
