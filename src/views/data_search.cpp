// Memory as a whole: Data.COPY, Data.Find (with find-next), Data.ComPare and Data.GOTO.
#include "views/data_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "expr/genfunc_neighbours.h"
#include "link/emu_state.h"
#include "views/data_args.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kChunk = 3840;
constexpr int kPatternMax = 30;

struct FindState {
    std::uint8_t pattern[kPatternMax] = {};
    int length = 0, width = 1;
    AddressValue start{0, 0};
    std::uint32_t end = 0;
    int backward = 0;
    std::int64_t position = -1;
};
struct CompareState {
    AddressValue start{0, 0};
    std::uint32_t end = 0;
    std::uint32_t offset = 0, secondClass = 0;
    int backward = 0;
    std::int64_t position = -1;
};
struct SearchState {
    FindState find;
    CompareState compare;
    int copyWidth = 0;
    int back = 0, noFind = 0;
};
SearchState g_search;

constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
int SetCopyWidth(CommandValue v) {
    g_search.copyWidth = static_cast<int>(v);
    return 1;
}
int SetBack(CommandValue) {
    g_search.back = 1;
    return 1;
}
int SetNoFind(CommandValue) {
    g_search.noFind = 1;
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kCopyOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BYTE", "  Byte   ", 1, SetCopyWidth, nullptr},
    {K, "W", "WORD", "  Word   ", 2, SetCopyWidth, nullptr},
    {K, "L", "LONG", "  Long   ", 4, SetCopyWidth, nullptr},
    {K, "Q", "QUAD", "  Quad   ", 8, SetCopyWidth, nullptr},
    kEnd,
};
const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BACK", "  Back   ", 0, SetBack, nullptr},
    {K, "NF", "NOFIND", " NoFind  ", 0, SetNoFind, nullptr},
    kEnd,
};
const CommandEntry kCompareOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "B", "BACK", "  Back   ", 0, SetBack, nullptr},
    kEnd,
};

// An optional address; an access class alone keeps the offset `same`.
bool ReadAddress(AddressValue* out, std::uint32_t same) {
    CBF_SkipBlanks();
    const char* before = CBF_Cursor();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_EMPTY) {
        const std::uint32_t cls = DATA_ClassOnlyArgument(type, before);
        if (!cls) return false;
        *out = AddressValue{same, cls};
        return true;
    }
    if (type & PAR_BIT_ADDRESS) *out = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    else *out = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    EMU_ApplyDataClass(out);
    return true;
}

void Read(AddressValue a, std::uint8_t* buffer, std::uint32_t n, int width) {
    if (n && EMU_ReadMemoryBlock(a, n, width, buffer) != 1) EMU_RaiseError();
}

void Interrupted() {
    HOST_ReportInterrupted();
    CBF_StopQuietly();
}

void SetFound(bool found) { PAR_Neighbours().found = found ? 1 : 0; }

void Track(AddressValue a) {
    EMU_SetTrackProgramAddress(a);
    EMU_SetTrackDataAddress(a);
}

// The result of a search: the next one starts beside a hit, or anew after none; a hit becomes the
// tracked address.
void Conclude(std::int64_t hit, std::int64_t* position, AddressValue at, const std::string& text) {
    *position = hit < 0 ? -1 : hit;
    if (hit >= 0) Track(at);
    SetFound(hit >= 0);
    WIN_PrintInfo(text.c_str());
}

std::string RangeText(AddressValue start, std::uint32_t end) {
    char text[64];
    const int n = EMU_FormatRange(text, start, AddressValue{end, start.access});
    return std::string(text, static_cast<std::size_t>(n));
}
std::string AddressText(AddressValue a) {
    char text[40];
    EMU_FormatAddress(text, a);
    return text;
}

// ---- COPY ------------------------------------------------------------------------------------

// Copies one block; with a width the destination's partial first and last units are merged.
void CopyBlock(AddressValue from, AddressValue to, std::uint32_t n, int width) {
    std::vector<std::uint8_t> data(n);
    Read(from, data.data(), n, width && from.offset % static_cast<std::uint32_t>(width) == 0 && n % static_cast<std::uint32_t>(width) == 0 ? width : 0);
    if (width <= 1) {
        EMU_WriteMemoryChecked(to, n, width, data.data(), 0);
        return;
    }
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t first = to.offset - to.offset % w;
    const std::uint32_t last = to.offset + n - 1;
    const std::uint32_t stop = last - last % w + w - 1;
    std::vector<std::uint8_t> whole(stop - first + 1);
    if (first != to.offset) Read(AddressValue{first, to.access}, whole.data(), w, width);
    if (stop != last) Read(AddressValue{stop - w + 1, to.access}, whole.data() + whole.size() - w, w, width);
    std::memcpy(whole.data() + (to.offset - first), data.data(), n);
    EMU_WriteMemoryChecked(AddressValue{first, to.access}, static_cast<std::uint32_t>(whole.size()), width, whole.data(), 0);
}

int Copy(CommandValue) {
    g_search.copyWidth = 0;
    const DataRange source = DATA_ReadRange();
    if (!source.given) CBF_RaiseError("##cbf_morearg");
    AddressValue to = source.start;
    ReadAddress(&to, source.start.offset);
    CBF_SkipBlanks();
    CBF_ReadOptions(kCopyOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const int width = g_search.copyWidth;
    const std::uint64_t total = static_cast<std::uint64_t>(source.end - source.start.offset) + 1;
    // Overlapping areas: from the end when the destination lies above the source.
    const bool backwards = source.start.offset < to.offset;
    HOST_ShowBusy();
    for (std::uint64_t done = 0; done < total;) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(4096, total - done));
        const std::uint32_t at = backwards ? static_cast<std::uint32_t>(total - done - n) : static_cast<std::uint32_t>(done);
        CopyBlock(AddressValue{source.start.offset + at, source.start.access}, AddressValue{to.offset + at, to.access}, n, width);
        done += n;
        HOST_ShowBusyMessage(static_cast<int>(done * 100 / total), "Copying...");
        if (done < total && HOST_CheckBreak(0)) Interrupted();
    }
    return 1;
}

// ---- Find ------------------------------------------------------------------------------------

std::string PatternText(const FindState& f) {
    std::string text = "data";
    char hex[4];
    for (int i = 0; i < f.length; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", f.pattern[i]);
        text += hex;
    }
    return text;
}

// Searches from the position; the match's offset or -1.
std::int64_t Search(FindState& f, int backward) {
    const std::uint32_t n = static_cast<std::uint32_t>(f.length);
    const std::int64_t first = f.start.offset, last = static_cast<std::int64_t>(f.end) - n + 1;
    if (last < first) return -1;
    std::int64_t at = backward ? (f.position < 0 ? last : f.position - 1) : (f.position < 0 ? first : f.position + 1);
    std::vector<std::uint8_t> buffer(kChunk + n);
    const std::int64_t total = std::min<std::int64_t>(last - first + 1, 0xFFFFFF);
    std::int64_t searched = 0;
    HOST_ShowBusyMessage(0, "Searching...");
    while (backward ? at >= first : at <= last) {
        // The chunk's candidate starts [lo, hi]; the read covers them and the pattern behind the last.
        const std::int64_t lo = backward ? std::max<std::int64_t>(first, at - kChunk + 1) : at;
        const std::int64_t hi = backward ? at : std::min<std::int64_t>(last, at + kChunk - 1);
        const std::uint32_t len = static_cast<std::uint32_t>(hi - lo) + n;
        const int width = (lo % f.width == 0 && len % static_cast<std::uint32_t>(f.width) == 0) ? f.width : 1;
        Read(AddressValue{static_cast<std::uint32_t>(lo), f.start.access}, buffer.data(), len, width);
        for (std::int64_t k = 0; k <= hi - lo; ++k) {
            const std::int64_t i = backward ? hi - lo - k : k;
            if (std::memcmp(buffer.data() + i, f.pattern, n) == 0) return lo + i;
        }
        searched += hi - lo + 1;
        HOST_ShowBusyMessage(static_cast<int>(std::min<std::int64_t>(searched, total) * 100 / std::max<std::int64_t>(total, 1)),
                             "Searching...");
        if (HOST_CheckBreak(0)) Interrupted();
        at = backward ? lo - 1 : hi + 1;
    }
    return -1;
}

int Find(CommandValue) {
    g_search.back = g_search.noFind = 0;
    const DataRange range = DATA_ReadRange();
    FindState& f = g_search.find;
    FindState next = f;
    bool hasData = false;
    if (range.given) {
        EMU_ParseDataList(0x1);
        const DataList& list = EMU_DataList();
        if (list.length > kPatternMax) CBF_RaiseError("##cbf_nomorearg");
        hasData = list.length > 0;
        const int w = std::clamp(list.elementWidth, 1, 4) == 3 ? 1 : std::clamp(list.elementWidth, 1, 4);
        next.start = range.start;
        next.start.offset -= next.start.offset % static_cast<std::uint32_t>(w);
        next.end = range.end;
        if ((next.end + 1) % static_cast<std::uint32_t>(w) != 0) next.end += w - (next.end + 1) % static_cast<std::uint32_t>(w);
        if (hasData) {
            std::memcpy(next.pattern, list.data, static_cast<std::size_t>(list.length));
            next.length = list.length;
            next.width = w;
        }
        next.position = -1;
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    next.backward = g_search.back;
    f = next;
    if (g_search.noFind || (range.given && !hasData)) return 1;
    if (f.start.access == 0 || f.length == 0) {
        WIN_PrintInfo("not setup");
        return 1;
    }
    const std::int64_t hit = Search(f, f.backward);
    std::string text = PatternText(f);
    if (hit < 0) text += " not";
    text += " found in " + RangeText(f.start, f.end);
    const AddressValue a{static_cast<std::uint32_t>(hit), f.start.access};
    if (hit >= 0) text += " at " + AddressText(a);
    Conclude(hit, &f.position, a, text);
    return 1;
}

// ---- ComPare ---------------------------------------------------------------------------------

std::int64_t Difference(CompareState& c, std::uint8_t* a, std::uint8_t* b) {
    const std::int64_t first = c.start.offset, last = c.end;
    std::int64_t at = c.backward ? (c.position < 0 ? last : c.position - 1) : (c.position < 0 ? first : c.position + 1);
    std::vector<std::uint8_t> one(kChunk), two(kChunk);
    const std::int64_t total = last - first + 1;
    std::int64_t done = 0;
    HOST_ShowBusyMessage(0, "Comparing...");
    while (c.backward ? at >= first : at <= last) {
        const std::int64_t lo = c.backward ? std::max<std::int64_t>(first, at - kChunk + 1) : at;
        const std::int64_t hi = c.backward ? at : std::min<std::int64_t>(last, at + kChunk - 1);
        const std::uint32_t len = static_cast<std::uint32_t>(hi - lo + 1);
        Read(AddressValue{static_cast<std::uint32_t>(lo), c.start.access}, one.data(), len, 1);
        Read(AddressValue{static_cast<std::uint32_t>(lo) + c.offset, c.secondClass}, two.data(), len, 1);
        for (std::int64_t k = 0; k < len; ++k) {
            const std::int64_t i = c.backward ? len - 1 - k : k;
            if (one[static_cast<std::size_t>(i)] != two[static_cast<std::size_t>(i)]) {
                *a = one[static_cast<std::size_t>(i)];
                *b = two[static_cast<std::size_t>(i)];
                return lo + i;
            }
        }
        done += len;
        HOST_ShowBusyMessage(static_cast<int>(done * 100 / std::max<std::int64_t>(total, 1)), "Comparing...");
        if (HOST_CheckBreak(0)) Interrupted();
        at = c.backward ? lo - 1 : hi + 1;
    }
    return -1;
}

int Compare(CommandValue) {
    g_search.back = 0;
    const DataRange range = DATA_ReadRange();
    CompareState next = g_search.compare;
    if (range.given) {
        AddressValue second{range.start.offset, range.start.access};
        if (!ReadAddress(&second, range.start.offset)) CBF_RaiseError("##cbf_morearg");
        next.start = range.start;
        next.end = range.end;
        next.offset = second.offset - range.start.offset;
        next.secondClass = second.access;
        next.position = -1;
    }
    CBF_SkipBlanks();
    CBF_ReadOptions(kCompareOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    next.backward = g_search.back;
    CompareState& c = g_search.compare;
    c = next;
    if (c.start.access == 0) {
        WIN_PrintInfo("not setup");
        return 1;
    }
    std::uint8_t a = 0, b = 0;
    const std::int64_t hit = Difference(c, &a, &b);
    std::string text = hit < 0 ? "no difference " : "difference ";
    if (hit >= 0) {
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%02X/%02X ", a, b);
        text += bytes;
    }
    text += "found in " + RangeText(c.start, c.end) + "/" + AddressText(AddressValue{c.start.offset + c.offset, c.secondClass});
    const AddressValue at{static_cast<std::uint32_t>(hit), c.start.access};
    if (hit >= 0) text += " at " + AddressText(at) + "/" + AddressText(AddressValue{at.offset + c.offset, c.secondClass});
    Conclude(hit, &c.position, at, text);
    return 1;
}

int Goto(CommandValue) {
    AddressValue a{0, 0};
    const bool given = ReadAddress(&a, 0);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !given) return 1;
    Track(a);
    return 1;
}

}  // namespace

std::string DATA_FindPatternText() {
    const FindState& f = g_search.find;
    std::string text = f.width == 2 ? "%Word " : f.width == 4 ? "%Long " : "";
    char value[24];
    for (int i = 0; i + f.width <= f.length; i += f.width) {
        std::uint32_t v = 0;
        for (int k = 0; k < f.width; ++k) v = (v << 8) | f.pattern[i + k];
        std::snprintf(value, sizeof value, "%s0x%X", i ? " " : "", v);
        text += value;
    }
    return text;
}
std::string DATA_FindRangeText() {
    const FindState& f = g_search.find;
    return f.start.access ? RangeText(f.start, f.end) : "";
}
int DATA_FindBackward() { return g_search.find.backward; }
bool DATA_FindHasPattern() { return g_search.find.length > 0; }
void DATA_ClearFind() { g_search.find = FindState{}; }

int DATA_CopyCommand(std::intptr_t v) { return Copy(v); }
int DATA_FindCommand(std::intptr_t v) { return Find(v); }
int DATA_CompareCommand(std::intptr_t v) { return Compare(v); }
int DATA_GotoCommand(std::intptr_t v) { return Goto(v); }
void DATA_ResetSearchForTests() { g_search = SearchState{}; }
