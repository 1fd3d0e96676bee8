// Linked lists in target memory: the Data.CHAIN window (every node a numbered element with its
// fields) and Data.CHAINFIND, which follows a list until it reaches given ranges.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "sym/sym_target.h"
#include "views/data/table.h"
#include "views/data/values.h"
#include "views/data_marks.h"
#include "win/msgline.h"
#include "win/window.h"

namespace {

constexpr int kKindChain = 5;
constexpr std::uint32_t kEndOfList = 0xFFFFFFFFu;
// Walking to the last element stops after this many links.
constexpr std::uint32_t kMostLinks = 0x7FFFFFFF;

int g_track = 0;
std::vector<std::pair<AddressValue, std::uint32_t>> g_ranges;

int SetTrack(CommandValue) {
    g_track = 1;
    return 1;
}
int ReadRanges(CommandValue) {
    for (;;) {
        CBF_SkipBlanks();
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_ADDRESS | CBF_ARG_EMPTY | CBF_ARG_OPTIONS | CBF_ARG_SIMPLE);
        const ExprValue& r = PAR_Result();
        AddressValue a{};
        std::uint32_t end = 0;
        if (type & PAR_BIT_ADDRRANGE) {
            a = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
            end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        } else if (type & PAR_BIT_ADDRESS) {
            a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
            end = a.offset;
        } else {
            return 1;
        }
        EMU_ApplyDataClass(&a);
        g_ranges.emplace_back(a, end);
    }
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "M", "MARK", "  Mark   ", 0, DATA_OptionMark, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "F", "FLAG", "  Flag   ", 0, DATA_OptionFlag, nullptr},
    kEnd,
};
const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "A", "ADDRESS", " Address ", 0, ReadRanges, nullptr},
    kEnd,
};
const CommandEntry kOffsetPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <offset> ", 0, nullptr, nullptr}, kEnd};

int PointerSize() { return SYM_CpuIs32Bit() ? 4 : 2; }

// The link at node + offset: 1, or the read's status.
int ReadLink(AddressValue node, std::uint32_t offset, std::uint32_t* link) {
    std::uint8_t b[4] = {};
    const int n = PointerSize();
    const int s = EMU_ReadMemoryAnyWidth(AddressValue{node.offset + offset, node.access}, b, static_cast<std::uint32_t>(n));
    if (s != 1) return s;
    *link = 0;
    for (int i = 0; i < n; ++i) *link = (*link << 8) | b[i];
    return 1;
}
bool Ends(std::uint32_t link) { return link == 0 || link == kEndOfList; }

int ChainRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp) return 0;
    ValueView& v = *vp;
    const int lpr = v.linesPerRecord;
    const int first = w->scrollLine, last = first + DATA_VisibleRows(w) - 1;
    v.lines.clear();
    AddressValue node = v.first;
    int line = 0;
    for (std::uint32_t index = 0;; ++index) {
        if (line + lpr > first && line <= last) {
            if (line >= first) DATA_PrintIndexHeader(v, line, index);
            int at = line + 1;
            for (const ValueFormat& e : v.entries) {
                const int from = std::max(0, first - at);
                if (from < e.count && at <= last &&
                    DATA_PrintValueLines(w, v, e, node.offset, from, at + from, std::min(last, at + e.count - 1)) < 0)
                    return -1;
                at += e.count;
            }
            if (line <= first) v.headerIndex = static_cast<std::int32_t>(index);
        }
        line += lpr;
        if (line > last) break;
        std::uint32_t link = 0;
        const int s = ReadLink(node, v.linkOffset, &link);
        if (s != 1) {
            EMU_SetError(s);
            EMU_PrintErrorText();
            return -1;
        }
        if (Ends(link)) {
            w->contentHeight = line;
            return 1;
        }
        node.offset = link;
    }
    return 2;
}

std::string Index(std::uint32_t i) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%X (%u.)", i, i);
    return text;
}
std::string Compact(AddressValue a) {
    char text[40];
    EMU_FormatAddress(text, a);
    return text;
}

void Report(const std::string& text, AddressValue node, std::uint32_t index, AddressValue lastNode) {
    WIN_PrintInfo((text + Compact(node) + ", element " + Index(index) + ", last node: " + Compact(lastNode)).c_str());
    EMU_SetTrackProgramAddress(node);
    EMU_SetTrackDataAddress(node);
}

struct ChainArgs {
    AddressValue start{0, 0};
    std::uint32_t offset = 0;
};
ChainArgs ReadStartAndOffset() {
    ChainArgs a;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_ADDRESS) a.start = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    else if (type & PAR_BITS_INTCLASS) a.start = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    else CBF_RaiseError("##cbf_morearg");
    EMU_ApplyDataClass(&a.start);
    CBF_ReadNumberArg(kOffsetPrompt);
    a.offset = static_cast<std::uint32_t>(PAR_Result().value.u);
    return a;
}

}  // namespace

int DATA_ChainCommand(std::intptr_t) {
    g_track = 0;
    const ChainArgs a = ReadStartAndOffset();
    DATA_FormatWord() = DATA_FORMAT_DEFAULT;
    ValueView v;
    v.entries = DATA_ParseFormatList(nullptr, true);
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (v.entries.empty()) {
        ValueFormat e;
        e.end = 63;
        e.format = DATA_FMT_HEX;
        e.width = 4;
        e.count = 16;
        v.entries.push_back(e);
    }
    const MarkSelection marks = DATA_MarkSelection();
    v.kind = kKindChain;
    v.first = a.start;
    v.linkOffset = a.offset;
    v.marks = marks.source;
    v.markMask = marks.mask;
    v.track = g_track ? 3 : 0;
    v.linesPerRecord = 1;
    for (const ValueFormat& e : v.entries) v.linesPerRecord += e.count;
    WindowRecord* w = DATA_OpenValueView(std::move(v), "Data.CHAIN", ChainRedraw, nullptr);
    if (w) w->contentHeight = WIN_UNKNOWN_SIZE;
    return 1;
}

int DATA_ChainFindCommand(std::intptr_t) {
    g_ranges.clear();
    const ChainArgs a = ReadStartAndOffset();
    CBF_SkipBlanks();
    CBF_ReadOptions(kFindOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    HOST_ShowBusy();
    AddressValue node = a.start, previous = a.start;
    for (std::uint32_t i = 0; i < kMostLinks; ++i) {
        for (const auto& [start, end] : g_ranges) {
            if (node.offset >= start.offset && node.offset <= end) {
                Report("address found at ", node, i, previous);
                return 1;
            }
        }
        if (HOST_CheckBreak(0)) {
            Report("stopped at ", node, i, previous);
            return 1;
        }
        std::uint32_t link = 0;
        const int s = ReadLink(node, a.offset, &link);
        if (s != 1) {
            Report("emulator error at ", node, i, previous);
            EMU_SetError(s);
            EMU_RaiseError();
        }
        if (Ends(link)) {
            WIN_PrintInfo(("not found, number of elements: " + Index(i + 1)).c_str());
            return 1;
        }
        previous = node;
        node.offset = link;
    }
    Report("stopped at ", node, kMostLinks, previous);
    return 1;
}
