// Source text beyond reading it: colour marks for the list windows, text search over the sources,
// reloading, and sources shared by modules.
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files/file.h"
#include "sym/sym_internal.h"

namespace {

std::uint32_t g_style = 0;  // language flags of the current source masked with 0x1af; 0 no colouring
std::uint32_t g_open = 0;   // 0x01 block comment, 0x02 line comment, 0x04 brace comment, 0x80 string

constexpr char kComment = 7, kCommentEnd = 8, kString = 5, kStringEnd = 6;

bool Matches(const char* pattern, const char* text) {
    // Wildcards: '*' any run, '?' one character.
    if (!*pattern) return !*text;
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    if (!*text) return false;
    return (*pattern == '?' || *pattern == *text) && Matches(pattern + 1, text + 1);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The position of text in line, or -1 (case-insensitive unless exact; whole words with flag 0x01).
int Find(const char* line, const char* text, int flags) {
    const int n = static_cast<int>(std::strlen(text));
    const int len = static_cast<int>(std::strlen(line));
    for (int i = 0; i + n <= len; ++i) {
        bool eq = true;
        for (int k = 0; k < n && eq; ++k) eq = (flags & 0x02) ? line[i + k] == text[k] : Upper(line[i + k]) == Upper(text[k]);
        if (!eq) continue;
        if ((flags & 0x01) && ((i > 0 && SYM_IsIdentifierChar(static_cast<unsigned char>(line[i - 1]))) ||
                               (i + n < len && SYM_IsIdentifierChar(static_cast<unsigned char>(line[i + n])))))
            continue;
        return i;
    }
    return -1;
}

// The next line of the cache as plain text (colour marks are no text); false at the end.
bool ReadPlainLine(FileObject* cache, std::string& plain) {
    char buf[4001];
    const int got = FILE_ReadText(cache, buf, 4000);
    if (got <= 0) return false;
    buf[buf[got - 1] == 0 ? got - 1 : got] = 0;
    plain.clear();
    for (const char* c = buf; *c; ++c)
        if (*c < 5 || *c > 8) plain += *c;
    return true;
}

}  // namespace

bool SYM_SourceStyleActive() { return g_style != 0; }
void SYM_SetSourceStyle(std::uint32_t style) {
    g_style = style & 0x1af;
    g_open = 0;
}

void SYM_SelectSourceStyle(const SymbolItem* item) {
    g_open = 0;
    g_style = 0;
    if (!SYM_Settings().colorCode) return;
    SymbolModule* m = SYM_ModuleOf(item);
    if (!m) return;
    ProgramFormat* f = SYM_Format(static_cast<int>(m->formatIndex));
    g_style = f ? f->languageFlags & 0x1af : 0;
}

int SYM_ColorizeSourceLine(char* out, const char* line) {
    int k = 0;
    const int maxOut = 8000;
    if (!g_style) {
        while (line[k] && k < 4000) {
            out[k] = line[k];
            ++k;
        }
        out[k] = 0;
        return k;
    }
    const bool cLike = g_style & 0xd3, dash = g_style & 0x20, pascal = g_style & 0x0c, plm = g_style & 0x100;
    g_open &= ~0x02u;
    if (g_open & 0x05) out[k++] = kComment;
    for (int i = 0; line[i] && k < maxOut - 4;) {
        const char c = line[i];
        if (g_open & 0x80) {  // inside a string
            if (c == '\\' && line[i + 1]) {
                out[k++] = line[i++];
                out[k++] = line[i++];
                continue;
            }
            out[k++] = line[i++];
            if (c == '"') {
                out[k++] = kStringEnd;
                g_open &= ~0x80u;
            }
            continue;
        }
        if (g_open & 0x01) {  // inside a block comment
            const bool close = (cLike || plm) ? (c == '*' && line[i + 1] == '/') : (c == '*' && line[i + 1] == ')');
            if (close) {
                out[k++] = line[i++];
                out[k++] = line[i++];
                out[k++] = kCommentEnd;
                g_open &= ~0x01u;
                continue;
            }
            out[k++] = line[i++];
            continue;
        }
        if (g_open & 0x04) {  // inside a brace comment
            out[k++] = line[i++];
            if (c == '}') {
                out[k++] = kCommentEnd;
                g_open &= ~0x04u;
            }
            continue;
        }
        if (g_open & 0x02) {
            out[k++] = line[i++];
            continue;
        }
        if (c == '\\' && line[i + 1]) {
            out[k++] = line[i++];
            out[k++] = line[i++];
            continue;
        }
        if (c == '"') {
            out[k++] = kString;
            out[k++] = line[i++];
            g_open |= 0x80;
            continue;
        }
        if (cLike && c == '\'' && line[i + 1] && line[i + 2] == '\'') {
            out[k++] = line[i++];
            out[k++] = line[i++];
            out[k++] = line[i++];
            continue;
        }
        if (((cLike || plm) && c == '/' && line[i + 1] == '*') || (pascal && c == '(' && line[i + 1] == '*')) {
            out[k++] = kComment;
            out[k++] = line[i++];
            out[k++] = line[i++];
            g_open |= 0x01;
            continue;
        }
        if (pascal && c == '{') {
            out[k++] = kComment;
            out[k++] = line[i++];
            g_open |= 0x04;
            continue;
        }
        if ((cLike && ((c == '/' && line[i + 1] == '/') || c == '#')) || (dash && c == '-' && line[i + 1] == '-')) {
            out[k++] = kComment;
            g_open |= 0x02;
            continue;
        }
        out[k++] = line[i++];
    }
    out[k] = 0;
    return k;
}

int SYM_LoadProgramSources(SourceRecord* first) {
    int loaded = 0;
    for (SourceRecord* s = first; s; s = static_cast<SourceRecord*>(s->next))
        if (s->path[0] && (s->state == -1 || s->state == -2) && SYM_LoadSourceText(s) == 1) ++loaded;
    return loaded;
}

void SYM_LoadAllSources() {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SOURCES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* s = static_cast<SourceRecord*>(ix.items[i]);
        if (s->path[0] && (s->state == -1 || s->state == -2)) SYM_LoadSourceText(s);
    }
}

void SYM_ReloadAllSources() {
    SYM_ResetSourceState();
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < lines.count; ++i) static_cast<LineRecord*>(lines.items[i])->textOffset = -1;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SOURCES);
    for (std::uint32_t i = 0; i < ix.count; ++i) static_cast<SourceRecord*>(ix.items[i])->state = -1;
    SYM_InvalidateCaches();
}

std::int32_t SYM_SearchSourceText(std::uint32_t index, const char* filter, const char* text, int flags,
                                  SymSourceHit* hits, int* used, int capacity, int* hitCount) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    while (index < ix.count) {
        auto* first = static_cast<LineRecord*>(ix.items[index]);
        SourceRecord* src = SYM_LineSource(first);
        std::uint32_t end = index;
        while (end < ix.count && static_cast<LineRecord*>(ix.items[end])->sourceId == first->sourceId) ++end;
        SymbolModule* m = src ? SYM_ModuleOf(src) : nullptr;
        if (!src || (filter && *filter && !(m && Matches(filter, std::string(m->name, m->nameLength).c_str())))) {
            index = end;
            continue;
        }
        if (src->state == -1) SYM_LoadSourceText(src);
        FileObject* cache = src->state == 1 ? SYM_SourceCacheFile() : nullptr;
        bool opened = false;
        for (std::uint32_t i = index; i < end; ++i) {
            auto* r = static_cast<LineRecord*>(ix.items[i]);
            if (!cache || r->textOffset < 0) continue;
            if (FILE_Seek(cache, r->textOffset) < 0) {
                FILE_ShowLastError();
                r->textOffset = -1;
                continue;
            }
            std::string plain;
            for (int l = 0; l <= r->lastLine - r->firstLine && ReadPlainLine(cache, plain); ++l) {
                if (Find(plain.c_str(), text, flags) < 0) continue;
                if (*used + (opened ? 1 : 2) > capacity) return -1;
                if (!opened) {
                    hits[(*used)++] = SymSourceHit{r, -1};
                    opened = true;
                }
                hits[(*used)++] = SymSourceHit{r, l};
                ++*hitCount;
            }
        }
        return static_cast<std::int32_t>(end);
    }
    return -1;
}

void SYM_ShareSources() {
    SymState& s = SYM_State();
    SymIndex& ix = s.index[SYM_IX_SOURCES];
    std::vector<std::uint32_t> redirect(s.sources.size(), 0);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* src = static_cast<SourceRecord*>(ix.items[i]);
        SourceRecord* keep = nullptr;
        // Sources without a file have nothing to share.
        for (std::uint32_t k = 0; k < kept && !keep && src->path[0]; ++k) {
            auto* earlier = static_cast<SourceRecord*>(ix.items[k]);
            if (std::strcmp(earlier->path, src->path) == 0) keep = earlier;
        }
        if (!keep) {
            ix.items[kept++] = src;
            continue;
        }
        if (src->parent && src->parent->kind == SYM_KIND_MODULE) static_cast<SymbolModule*>(src->parent)->source = keep;
        if (src->id < redirect.size()) redirect[src->id] = keep->id;
    }
    ix.count = kept;
    ix.items[kept] = nullptr;
    const SymIndex& lines = s.index[SYM_IX_LINES];
    for (std::uint32_t i = 0; i < lines.count; ++i) {
        auto* r = static_cast<LineRecord*>(lines.items[i]);
        if (r->sourceId < redirect.size() && redirect[r->sourceId]) r->sourceId = redirect[r->sourceId];
    }
    SYM_IndexRebuildKeys(SYM_IX_LINES);
    SYM_InvalidateCaches();
}

std::int32_t SYM_LocateNextModuleSource(std::uint32_t index, const char* filter) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    while (index < ix.count) {
        auto* first = static_cast<LineRecord*>(ix.items[index]);
        std::uint32_t end = index;
        while (end < ix.count && static_cast<LineRecord*>(ix.items[end])->sourceId == first->sourceId) ++end;
        SourceRecord* src = SYM_LineSource(first);
        if (!src || src->state != -1 ||
            (filter && *filter && !Matches(filter, std::string(src->name, src->nameLength).c_str()))) {
            index = end;
            continue;
        }
        if (src->reader) SYM_RefreshSourceLines(src, index, end - index);
        if (SYM_LoadSourceText(src) != 1 || src->state != 1)
            if (const char* key = FILE_LastErrorKey(); key && *key) CBF_ShowErrorMessage(key);  // a load warning; the scan goes on
        return static_cast<std::int32_t>(end);
    }
    return -1;
}

LineRecord** SYM_SearchSourceFromPosition(LineRecord** position, const char* text, int* column, int* lineOffset) {
    if (!position || !*position) return nullptr;
    SourceRecord* src = SYM_LineSource(*position);
    if (!src || !src->lines || !src->lineArrayCount) return nullptr;
    if (src->state == -1) SYM_LoadSourceText(src);
    FileObject* cache = src->state == 1 ? SYM_SourceCacheFile() : nullptr;
    if (!cache) return nullptr;
    const std::uint32_t n = src->lineArrayCount;
    const std::uint32_t startPos = static_cast<std::uint32_t>(position - src->lines);
    for (std::uint32_t step = 0; step <= n; ++step) {
        const std::uint32_t p = (startPos + step) % n;
        LineRecord* r = src->lines[p];
        if (r->textOffset < 0 || FILE_Seek(cache, r->textOffset) < 0) continue;
        std::string plain;
        for (int l = 0; l <= r->lastLine - r->firstLine && ReadPlainLine(cache, plain); ++l) {
            // On the first line searched only the text after the column counts; after the wrap
            // only the text before it.
            const bool here = step == 0 && l == *lineOffset;
            const bool before = step == 0 && l < *lineOffset;
            if (before) continue;
            const int from = here ? *column + 1 : 0;
            if (from > static_cast<int>(plain.size())) continue;
            const int at = Find(plain.c_str() + from, text, 0);
            if (at < 0) continue;
            *column = from + at;
            *lineOffset = l;
            return src->lines + p;
        }
    }
    return nullptr;
}
