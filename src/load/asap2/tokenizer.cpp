// The ASAP2 tokenizer: tokens of the text with its strings, escapes and comments, the /begin and
// /end block structure over them, and the reader's messages.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/timing.h"
#include "load/asap2/asap2_internal.h"
#include "win/display/startup.h"
#include "win/msgline.h"

namespace {

constexpr int kProgressLines = 100;  // lines between progress updates and break polls
constexpr int kProgressScale = 200;
constexpr const char* kLoading = "Loading ASAP file...";
constexpr int kEnd = -1;

// The next character of the input: the current line, then its CR, then the next non-empty line.
int NextChar(AsapTokenizer* t) {
    for (;;) {
        if (t->error || t->endOfFile) return kEnd;
        if (t->position < t->lineLength) return static_cast<unsigned char>(t->line[t->position++]);
        if (t->lineOpen) {
            t->lineOpen = false;
            return '\r';
        }
        const int got = FILE_ReadText(t->file, t->line, ASAP_LINE_SIZE);
        if (got < 0) {
            ASAP_SyntaxError(t, "file error");
            return kEnd;
        }
        if (got == 0) {
            t->endOfFile = true;
            return kEnd;
        }
        const bool ended = t->line[got - 1] == 0;
        const int length = ended ? got - 1 : got;
        ++t->lineNumber;
        if (length > ASAP_LINE_MAX) {
            ASAP_SyntaxError(t, "buffer overflow");
            return kEnd;
        }
        if (t->lineNumber % kProgressLines == 0) {
            const std::uint32_t at = static_cast<std::uint32_t>(FILE_Tell(t->file));
            WIN_ShowProgress(t->fileSize ? static_cast<int>(std::uint64_t{at} * kProgressScale / t->fileSize) : 0, kLoading);
            if (HOST_CheckBreak(1)) {
                t->error = true;
                HOST_ReportInterrupted();
                return kEnd;
            }
        }
        t->lineLength = length;
        t->position = 0;
        t->lineOpen = length > 0;
    }
}

bool Store(AsapTokenizer* t, char c) {
    if (t->tokenLength >= ASAP_TOKEN_MAX) {
        ASAP_SyntaxError(t, "buffer overflow");
        return false;
    }
    t->token[t->tokenLength++] = c;
    return true;
}

void Show(const char* kind, AsapTokenizer* t, const char* text) {
    char message[512];
    std::snprintf(message, sizeof message, "!!%s in line %d:%.400s.", kind, t->lineNumber, text);
    WIN_ShowMessage(message);
}

// After a block's values: an /end is left (1), a /begin entered (2); neither is the caller's fault.
int TakeBoundary(AsapTokenizer* t) {
    if (t->pendingEnd) return ASAP_LeaveBlock(t) ? 1 : 0;
    if (t->pendingBegin) return ASAP_EnterBlock(t) ? 2 : 0;
    if (!t->error && !t->endOfFile) ASAP_SyntaxError(t, "internal error");
    return 0;
}

}  // namespace

void* ASAP_Alloc(Arena* arena, std::size_t n) {
    // Pointer-sized rounding keeps the records' pointers and SoftFloat words aligned.
    constexpr std::size_t kAlign = alignof(SoftFloat) > alignof(void*) ? alignof(SoftFloat) : alignof(void*);
    n = (n + kAlign - 1) & ~(kAlign - 1);
    void* p = MEM_ArenaAlloc(arena, n);
    if (!p) MEM_FailOutOfMemory();
    std::memset(p, 0, n);
    return p;
}

char* ASAP_CopyText(Arena* arena, const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(ASAP_Alloc(arena, n));
    std::memcpy(copy, text, n);
    return copy;
}

void ASAP_InitTokenizer(AsapTokenizer* t, FileObject* file, Arena* arena) {
    std::memset(t, 0, sizeof *t);
    t->file = file;
    t->fileSize = FILE_GetSize(file);
    t->arena = arena;
    t->tags = STACK_Create();
    if (!t->tags) MEM_FailOutOfMemory();
}

void ASAP_FreeTokenizer(AsapTokenizer* t) {
    STACK_Free(t->tags);
    t->tags = nullptr;
}

int ASAP_NextToken(AsapTokenizer* t) {
    t->tokenLength = 0;
    bool nonEmpty = false, inString = false, slash = false;
    for (;;) {
        int c = NextChar(t);
        if (c == kEnd) break;
        if (c == '*' && slash) {
            // A comment, in a string too: the '/' goes, everything up to "*/" is dropped.
            --t->tokenLength;
            slash = false;
            for (int last = 0;; last = c) {
                c = NextChar(t);
                if (c == kEnd || (last == '*' && c == '/')) break;
            }
            if (c == kEnd) break;
            if (!inString && nonEmpty) break;  // a comment separates the tokens around it
            continue;
        }
        slash = false;
        if (c == '\\') {
            const int next = NextChar(t);
            if (!Store(t, '\\')) return 0;
            nonEmpty = true;
            if (next == kEnd) break;
            if (!Store(t, static_cast<char>(next))) return 0;
            continue;
        }
        if (c == '"') {
            if (!inString) nonEmpty = true;
            inString = !inString;
            continue;
        }
        if (!inString && (c == '\r' || c == ' ' || c == '\t')) {
            if (nonEmpty) break;
            t->tokenLength = 0;  // a lone '/' is no token
            continue;
        }
        if (!Store(t, static_cast<char>(c))) return 0;
        if (c == '/') slash = true;
        else nonEmpty = true;
    }
    t->token[t->tokenLength] = 0;
    return nonEmpty && !t->error;
}

int ASAP_NextValue(AsapTokenizer* t) {
    if (t->pendingBegin || t->pendingEnd || t->error || t->endOfFile) return 0;
    if (!ASAP_NextToken(t)) return 0;
    const bool begin = std::strcmp(t->token, "/begin") == 0;
    if (!begin && std::strcmp(t->token, "/end") != 0) return 1;
    if (!ASAP_NextToken(t)) {
        ASAP_SyntaxError(t, "tag identifier name expected");
        return 0;
    }
    std::memcpy(t->tag, t->token, static_cast<std::size_t>(t->tokenLength) + 1);
    (begin ? t->pendingBegin : t->pendingEnd) = true;
    return 0;
}

int ASAP_EnterBlock(AsapTokenizer* t) {
    if (!t->pendingBegin) return 0;
    t->pendingBegin = false;
    if (!STACK_Push(t->tags, ASAP_CopyText(t->arena, t->tag))) MEM_FailOutOfMemory();
    return 1;
}

int ASAP_LeaveBlock(AsapTokenizer* t) {
    if (!t->pendingEnd) return 0;
    t->pendingEnd = false;
    const auto* open = static_cast<const char*>(STACK_Pop(t->tags));
    if (!open || std::strcmp(open, t->tag) != 0) {
        ASAP_SyntaxError(t, "tag hierarchy error");
        return 0;
    }
    return 1;
}

void ASAP_SkipToEnd(AsapTokenizer* t) {
    // Counted rather than recursive: the nesting of a file has no bound.
    for (int depth = 1; depth > 0;) {
        while (ASAP_NextValue(t)) {
        }
        const int boundary = TakeBoundary(t);
        if (!boundary) return;
        depth += boundary == 2 ? 1 : -1;
    }
}

int ASAP_NextBlock(AsapTokenizer* t) {
    while (ASAP_NextValue(t)) {
    }
    if (t->pendingEnd || t->error || t->endOfFile) return 0;
    return TakeBoundary(t) == 2;
}

void ASAP_SkipBlock(AsapTokenizer* t) {
    if (ASAP_EnterBlock(t)) ASAP_SkipToEnd(t);
}

void ASAP_SyntaxError(AsapTokenizer* t, const char* text) {
    if (t->error) return;
    t->error = true;
    Show("syntax error", t, text);
}

void ASAP_Warning(AsapTokenizer* t, const char* text) {
    ++t->warnings;
    Show("warning", t, text);
}

void ASAP_WarningText(AsapTokenizer* t, const char* format, const char* text) {
    std::string filled = format;
    const std::size_t at = filled.find("%s");
    if (at != std::string::npos) filled.replace(at, 2, text);
    ASAP_Warning(t, filled.c_str());
}
