// PATCH and FIND, the viewers' command table and the PATCH prompt.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "core/args.h"
#include "core/argstack.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "expr/genfunc_neighbours.h"
#include "win/display/startup.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/viewers_internal.h"
#include "win/window.h"
#include "platform/clock.h"
#include "win/winmgr.h"

namespace {

constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kOffsetPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<offset> ", 0, nullptr, nullptr}, kEnd};
constexpr int kPatternMax = 63;
constexpr int kBlock = 4096;

FindState g_find;

// ---- PATCH ---------------------------------------------------------------------------------

int PatchCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kOffsetPrompt);
    const bool hasOffset = !(t & PAR_BIT_EMPTY);
    const std::int64_t offset = hasOffset ? PAR_Result().value.i : 0;
    CBF_SkipBlanks();
    const int n = hasOffset ? CBF_ReadDataValues(0) : 0;
    std::vector<std::uint8_t> data(CBF_DataBuffer(), CBF_DataBuffer() + n);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !hasOffset || n == 0) return 1;
    FileObject* f = FILE_Open(name, FILE_FLAG_READ | FILE_FLAG_WRITE | FILE_RAISE_MASK);
    if (!f) return 0;
    struct Closer {
        FileObject* f;
        ~Closer() { FILE_Close(f); }
    } closer{f};
    // Nothing is written when the offset lies behind the file's end.
    if (offset < 0 || offset > static_cast<std::int64_t>(FILE_GetSize(f))) FILE_SetError(FILE_ERR_EOF, FILE_RAISE_MASK, name);
    FILE_Seek(f, offset);
    if (FILE_Write(f, data.data(), n) != n) FILE_SetError(FILE_LastError() ? FILE_LastError() : FILE_ERR_PHYSICAL, FILE_RAISE_MASK, name);
    return 1;
}

// ---- FIND ----------------------------------------------------------------------------------

int OptBack(CommandValue) {
    g_find.optBack = true;
    return 1;
}
int OptNoFind(CommandValue) {
    g_find.optNoFind = true;
    return 1;
}
int OptNoCase(CommandValue) {
    g_find.optNoCase = true;
    return 1;
}

const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "B", "BACK", "  Back   ", 0, OptBack, ":find"},
    {CMD_KEYWORD, "NF", "NOFIND", " NoFind  ", 0, OptNoFind, ":find"},
    {CMD_KEYWORD, "NC", "NOCASE", " NoCase  ", 0, OptNoCase, ":find"},
    kEnd,
};

bool Same(std::uint8_t a, std::uint8_t b) { return g_find.noCase ? std::toupper(a) == std::toupper(b) : a == b; }

// The first offset at which the pattern matches, searching from `from` in the direction, within
// [low, high] (both included); -1 when none or the user broke off.
std::int64_t Search(FileObject* f, std::int64_t from, std::int64_t low, std::int64_t high) {
    const std::vector<std::uint8_t>& p = g_find.pattern;
    const std::int64_t m = static_cast<std::int64_t>(p.size());
    const std::int64_t lastStart = high - m + 1;
    if (m == 0 || lastStart < low) return -1;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock + m));
    const int step = g_find.backward ? -1 : 1;
    std::int64_t at = std::clamp(from, low, lastStart);
    if (from < low || from > lastStart) {
        if ((step > 0 && from > lastStart) || (step < 0 && from < low)) return -1;
    }
    const std::uint32_t started = PLAT_Clock().TickMs();
    while (at >= low && at <= lastStart) {
        // One block of start positions at a time: [base, base + count).
        const std::int64_t base = step > 0 ? at : std::max(low, at - kBlock + 1);
        const std::int64_t count = step > 0 ? std::min<std::int64_t>(kBlock, lastStart - at + 1) : at - base + 1;
        FILE_Seek(f, base);
        const int want = static_cast<int>(count + m - 1);
        const int got = FILE_Read(f, block.data(), want);
        if (got < want) return -1;
        for (std::int64_t k = step > 0 ? 0 : count - 1; k >= 0 && k < count; k += step) {
            bool match = true;
            for (std::int64_t j = 0; j < m && match; ++j) match = Same(block[static_cast<std::size_t>(k + j)], p[static_cast<std::size_t>(j)]);
            if (match) return base + k;
        }
        at = step > 0 ? base + count : base - 1;
        if (PLAT_Clock().TickMs() - started > 200) {
            // The fraction done goes out with the background poll's next refresh (every 200 ms),
            // not with every block.
            WIN_ShowProgress(static_cast<int>((step > 0 ? at - low : lastStart - at) * 100 / std::max<std::int64_t>(1, lastStart - low + 1)),
                             "Searching...");
            if (HOST_CheckBreakSilent(0)) return -1;
        }
    }
    return -1;
}

// Line and column (from 1, tabs expanded to the viewers' tab width) of an offset.
void PositionOf(FileObject* f, std::int64_t offset, int* line, int* column) {
    const int tab = WIN_Output().tabWidth;
    const int end = FILE_GetLineEndChar(f) == '\r' ? '\r' : '\n';
    FILE_Seek(f, 0);
    int l = 1, c = 0;
    std::uint8_t block[kBlock];
    for (std::int64_t done = 0; done < offset;) {
        const int n = FILE_Read(f, block, static_cast<int>(std::min<std::int64_t>(kBlock, offset - done)));
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (block[i] == end) {
                ++l;
                c = 0;
            } else if (block[i] == '\t') {
                c = (c / tab + 1) * tab;
            } else if (!(end == '\n' && block[i] == '\r')) {
                ++c;
            }
        }
        done += n;
    }
    *line = l;
    *column = c + 1;
}

int FindCommand(CommandValue) {
    g_find.optBack = g_find.optNoFind = g_find.optNoCase = false;
    char name[FILE_PATH_MAX] = {};
    CBF_SkipBlanks();
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_SkipBlanks();
    bool hasPosition = false, hasRange = false;
    std::int64_t position = -1, low = -1, high = -1;
    if (*CBF_Cursor() && *CBF_Cursor() != ',' && *CBF_Cursor() != '/') {
        const char* before = CBF_Cursor();
        std::uint32_t t = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | PAR_BIT_RANGE, kOffsetPrompt);
        // The value reader may have taken the comma that ends the position: it is put back.
        for (const char* p = CBF_Cursor(); p > before; --p)
            if (p[-1] == ',') {
                CBF_SetCursor(p - 1);
                break;
            } else if (p[-1] != ' ' && p[-1] != '\t') {
                break;
            }
        if (t == PAR_BIT_RANGE) {
            hasRange = true;
            low = static_cast<std::int64_t>(PAR_Result().value.r.elemente[0]);
            high = static_cast<std::int64_t>(PAR_Result().value.r.elemente[1]);
        } else if (!(t & PAR_BIT_EMPTY)) {
            hasPosition = true;
            position = PAR_Result().value.i;
        }
        CBF_SkipBlanks();
    }
    std::vector<std::uint8_t> pattern;
    bool hasPattern = false;
    if (*CBF_Cursor() == ',') {
        CBF_SetCursor(CBF_Cursor() + 1);
        CBF_SkipBlanks();
        const int n = CBF_ReadDataValues(1);
        if (n > kPatternMax) CBF_RaiseAtArgument("##cbf_serror");
        pattern.assign(CBF_DataBuffer(), CBF_DataBuffer() + n);
        hasPattern = n > 0;
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FindState& s = g_find;
    s.backward = s.optBack;
    s.noCase = s.optNoCase;
    if (hasPattern) {
        if (name[0]) s.file = name;
        s.pattern = pattern;
        s.start = -1;
    } else if (name[0]) {
        s.file = name;
    }
    if (hasRange) {
        s.rangeStart = low;
        s.rangeEnd = high;
        s.start = -1;
    } else if (hasPattern || name[0]) {
        s.rangeStart = s.rangeEnd = -1;
    }
    if (hasPosition) s.start = position;
    else if (!hasPattern && !hasRange && WIN_PublishedPosition().offsetValid) s.start = WIN_PublishedPosition().offset;
    if (s.file.empty()) CBF_RaiseError("##cbf_morearg");
    if (s.optNoFind) {
        WIN_PublishPosition(nullptr, s.start >= 0, s.start, false, 0, 0);
        return 1;
    }
    FileObject* f = FILE_Open(s.file.c_str(), FILE_FLAG_READ | FILE_RAISE_MASK);
    if (!f) return 0;
    struct Closer {
        FileObject* f;
        ~Closer() { FILE_Close(f); }
    } closer{f};
    const std::int64_t size = FILE_GetSize(f);
    const std::int64_t lowest = s.rangeStart >= 0 ? std::max<std::int64_t>(0, s.rangeStart) : 0;
    const std::int64_t highest = s.rangeEnd >= 0 ? std::min(size - 1, s.rangeEnd) : size - 1;
    std::int64_t from;
    if (s.backward) from = s.start >= 0 ? s.start - 1 : highest;
    else from = s.start >= 0 ? s.start + 1 : lowest;
    const std::int64_t found = Search(f, from, lowest, highest);
    HOST_ClearBusy();
    PAR_Neighbours().found = found >= 0 ? 1 : 0;
    if (found < 0) {
        s.start = -1;
        WIN_PublishPosition(nullptr, false, -1, false, 0, 0);
        WIN_PrintInfo("not found.");
        return 1;
    }
    int line = 1, column = 1;
    PositionOf(f, found, &line, &column);
    s.start = found;
    WIN_PublishPosition(nullptr, true, found, true, line - 1, column - 1);
    char text[128];
    std::snprintf(text, sizeof text, "found at %lld. line %d. column %d.", static_cast<long long>(found), line, column);
    WIN_PrintInfo(text);
    return 1;
}

const CommandEntry kViewerCommands[] = {
    {CMD_COMMAND, "TYPE", nullptr, "  TYPE   ", 0, WIN_TypeCommand, ":type"},
    {CMD_COMMAND, "DUMP", nullptr, "  DUMP   ", 0, WIN_DumpCommand, ":dump"},
    {CMD_COMMAND, "PATCH", nullptr, "  PATCH  ", 0, PatchCommand, ":patch"},
    {CMD_COMMAND, "FIND", nullptr, "  FIND   ", 0, FindCommand, ":find"},
    kEnd,
};

}  // namespace

const CommandEntry* WIN_ViewerCommandTable() { return kViewerCommands; }

void WIN_PromptPatch(const char* file, std::int64_t offset) {
    // The viewers let go of the file while it is patched.
    for (int i = 0; i < WIN_WindowCount(); ++i)
        if (Viewer* v = WIN_ViewerOf(WIN_WindowAt(i)); v && v->file) {
            FILE_Close(v->file);
            v->file = nullptr;
        }
    std::string text = WIN_QuotedFileName(file);
    char number[32];
    std::snprintf(number, sizeof number, " 0x%llX ", static_cast<unsigned long long>(offset));
    text += number;
    WIN_PromptCommandText("PATCH ", text.c_str(), -1);
}

std::string WIN_QuotedFileName(const std::string& name) {
    return name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
}

FindState& WIN_FindState() { return g_find; }

void WIN_ResetFind() { g_find = FindState{}; }
