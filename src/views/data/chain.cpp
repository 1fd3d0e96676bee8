// Linked lists in target memory: the Data.CHAIN window (every node a numbered element with its
// fields) and Data.CHAINFIND, which follows a list until it reaches given ranges.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/device.h"
#include "platform/clock.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "sym/sym_target.h"
#include "views/data/table.h"
#include "views/data/values.h"
#include "views/data_marks.h"
#include "win/form.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

constexpr int kKindChain = 5;
constexpr std::uint32_t kEndOfList = 0xFFFFFFFFu;
// Walking to the last element stops after this many links.
constexpr std::uint32_t kMostLinks = 0x7FFFFFFF;

// Filled by the ADDRESS option and used by the find command; each pair is a start and an inclusive
// end offset. The list outlives a command, so the find command clears it before parsing.
std::vector<std::pair<AddressValue, std::uint32_t>> g_ranges;

// Takes ranges and addresses until an argument is neither, so one option can name several targets.
// A single address becomes a range whose end equals its start.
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
const CommandEntry kFindOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "A", "ADDRESS", " Address ", 0, ReadRanges, nullptr},
    kEnd,
};
const CommandEntry kOffsetPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <offset> ", 0, nullptr, nullptr}, kEnd};

int PointerSize() { return SYM_CpuIs32Bit() ? 4 : 2; }

// The link at node + offset: 1, or the read's status.
int ReadLink(AddressValue node, std::uint32_t offset, std::uint32_t* link) {
    // Reads a 4-byte or 2-byte pointer and assembles it with the first byte most significant: 12
    // 34 56 78 gives 0x12345678. `*link` is written only after a good read.
    std::uint8_t b[4] = {};
    const int n = PointerSize();
    const int s = EMU_ReadMemoryAnyWidth(AddressValue{node.offset + offset, node.access}, b, static_cast<std::uint32_t>(n));
    if (s != 1) return s;
    *link = 0;
    for (int i = 0; i < n; ++i) *link = (*link << 8) | b[i];
    return 1;
}
bool Ends(std::uint32_t link) { return link == 0 || link == kEndOfList; }

// Auto walks a slice a drawing; Full and Partial take longer at once.
constexpr std::uint32_t kSliceMs = 50, kScanMs = 5000;
enum ScanMode : int { kAuto = 0, kPartial = 1, kFull = 2 };

// Top window line of an element. The product is formed in 64 bits and capped at the largest int,
// as an index near the walk limit times several lines would overflow.
int LineOf(const ValueView& v, std::uint32_t index) {
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(index) * v.linesPerRecord, 0x7FFFFFFF));
}

// After the target ran the walks start again from the first node.
void ForgetWalksAfterRun(ValueView& v) {
    if (v.runChanges == EMU_TargetChangeCount()) return;
    v.runChanges = EMU_TargetChangeCount();
    v.resumeIndex = 0;
    v.found = 0;
    v.foundAll = false;
}

AddressValue StartOf(std::uint32_t type) {
    const ExprValue& r = PAR_Result();
    AddressValue a{0, 0};
    if (type & PAR_BIT_ADDRESS) a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    else a = AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    EMU_ApplyDataClass(&a);
    return a;
}
constexpr std::uint32_t kStartTypes = PAR_BIT_ADDRESS | PAR_BITS_INTCLASS;

// The start address evaluated again; a first node that moved walks the list from its new start.
// False when the text no longer evaluates.
bool ReevaluateStart(WindowRecord* w, ValueView& v) {
    // `reevaluate` is 0 for a fixed start, 1 to evaluate at each drawing and 2 to evaluate once
    // because the symbols changed.
    if (v.startSymbols != SYM_Generation()) {
        v.startSymbols = SYM_Generation();
        if (v.reevaluate == 0 && !v.startText.empty()) v.reevaluate = 2;
    }
    if (v.reevaluate == 0) return true;
    const std::uint32_t type = EMU_ParseValueString(v.startText.c_str(), kStartTypes | CBF_ARG_SIMPLE);
    if (!(type & kStartTypes)) return false;
    // Reached only after a successful evaluation, so a text that fails now is tried again at the
    // next drawing.
    if (v.reevaluate == 2) v.reevaluate = 0;
    const AddressValue start = StartOf(type);
    if (start.offset == v.first.offset && start.access == v.first.access) return true;
    v.first = start;
    v.resumeIndex = v.partialIndex = 0;
    v.found = 0;
    v.foundAll = false;
    w->scrollLine = 0;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    return true;
}

// Walks the links from a chosen element, printing those that overlap the window, until the window
// is full, the list ends, time runs out or a read fails. Returns 1 at the end of the list, 2 when
// the window is filled, 3 when the time limit cut the walk, -1 on an error and 0 without a view.
int ChainRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp) return 0;
    ValueView& v = *vp;
    if (!ReevaluateStart(w, v)) {
        EMU_PrintErrorText();
        return -1;
    }
    ForgetWalksAfterRun(v);
    const int lpr = v.linesPerRecord;
    const int first = w->scrollLine, last = first + DATA_VisibleRows(w) - 1;
    v.lines.clear();
    v.headerIndex = -1;
    // Partial walks from its own element, Auto from where an earlier slice stopped when that lies
    // above the window, Full and the rest from the first node.
    std::uint32_t index = 0;
    AddressValue node = v.first;
    // Element 0 needs no saved node, so index 0 starts at v.first. Only the offset is replaced;
    // the access class stays that of the first node.
    if (v.scanMode == kPartial && v.partialIndex > 0) {
        index = v.partialIndex;
        node.offset = v.partialNode;
    } else if (v.scanMode == kAuto && v.resumeIndex > 0 && LineOf(v, v.resumeIndex) <= first) {
        index = v.resumeIndex;
        node.offset = v.resumeNode;
    }
    const std::uint32_t limit = v.scanMode == kAuto ? kSliceMs : kScanMs;
    const std::uint32_t started = PLAT_Clock().TickMs();
    int line = LineOf(v, index);
    for (;; ++index) {
        if (PLAT_Clock().TickMs() - started > limit) {
            // Cut inside the window, the next slice starts again at its first element.
            const bool inside = v.headerIndex >= 0;
            // Cut above the window, the walk resumes at the element it had reached, so repeated
            // drawings advance through a long list.
            v.resumeIndex = inside ? static_cast<std::uint32_t>(v.headerIndex) : index;
            v.resumeNode = inside ? v.shownNode : node.offset;
            w->contentHeight = WIN_UNKNOWN_SIZE;
            return 3;
        }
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
            if (v.headerIndex < 0) {
                v.headerIndex = static_cast<std::int32_t>(index);
                v.shownNode = node.offset;
            }
        }
        v.found = std::max(v.found, index + 1);
        line += lpr;
        // Leaves before reading the link, so drawing touches no target memory for elements below
        // the window.
        if (line > last) break;
        std::uint32_t link = 0;
        const int s = ReadLink(node, v.linkOffset, &link);
        if (s != 1) {
            EMU_SetError(s);
            EMU_PrintErrorText();
            return -1;
        }
        if (Ends(link)) {
            v.foundAll = true;
            // `line` already lies past the last element, which makes it the total line count.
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

// Besides printing the message, makes the node the tracked program and data address; this happens
// on a stopped search as well as on a match.
void Report(const std::string& text, AddressValue node, std::uint32_t index, AddressValue lastNode) {
    WIN_PrintInfo((text + Compact(node) + ", element " + Index(index) + ", last node: " + Compact(lastNode)).c_str());
    EMU_SetTrackProgramAddress(node);
    EMU_SetTrackDataAddress(node);
}

// ---- Header form ---------------------------------------------------------------------------

enum Role : std::int32_t { kIndex = 1, kFirst, kLast, kFind, kScanLabel, kScan, kFound };
constexpr const char* kScanNames[] = {"Auto", "Partial", "Full"};

// Walks up to `count` links from the first node (the user may break the walk) and shows the
// element reached on top; the next slice goes on from there.
void Seek(WindowRecord* w, ValueView& v, std::uint32_t count) {
    ForgetWalksAfterRun(v);
    AddressValue node = v.first;
    std::uint32_t index = 0;
    // The index grows only when a link leads to another node, so kMostLinks as count ends on the
    // last element, or earlier on a break or failed read.
    while (index < count) {
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            break;
        }
        std::uint32_t link = 0;
        if (ReadLink(node, v.linkOffset, &link) != 1) break;
        if (Ends(link)) {
            v.foundAll = true;
            break;
        }
        node.offset = link;
        ++index;
    }
    v.found = std::max(v.found, index + 1);
    if (v.foundAll) w->contentHeight = LineOf(v, v.found);
    // The top line set below matches the resume element, so an Auto redraw starts there and does
    // not walk from the first node.
    v.resumeIndex = index;
    v.resumeNode = node.offset;
    w->scrollLine = LineOf(v, index);
}

// Serves the header fields in both directions. With state 1 the buffer holds the user's input and
// the field's action runs; otherwise the field's text is put into the buffer and its state is set.
int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    ValueView* v = DATA_ValueViewOf(w);
    if (!v || !buffer) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    if (*state != 1) {
        // The index field takes input while an element is shown, the others only show.
        *state = (f->parameter == kIndex && v->headerIndex >= 0) || f->parameter == kScan ? 0 : 3;
        switch (f->parameter) {
        case kIndex: return v->headerIndex >= 0 ? DATA_FieldText(buffer, std::to_string(v->headerIndex) + ".") : (buffer[0] = 0);
        case kScan: return DATA_FieldText(buffer, kScanNames[v->scanMode]);
        // The "+" says the end has not been reached: 12 elements show as "12.+" and, once a walk
        // has met the end, as "12.".
        case kFound: return v->found ? DATA_FieldText(buffer, std::to_string(v->found) + (v->foundAll ? "." : ".+")) : (buffer[0] = 0);
        default: return DATA_FieldText(buffer, static_cast<const char*>(f->text));
        }
    }
    switch (f->parameter) {
    case kIndex: {
        const std::uint32_t type = EMU_ParseValueString(buffer, PAR_BITS_INTCLASS);
        // Input that is not a number moves nothing; a number above the walk limit is cut to it
        // before the narrowing cast.
        if (type & PAR_BITS_INTCLASS) Seek(w, *v, static_cast<std::uint32_t>(std::min<std::uint64_t>(PAR_Result().value.u, kMostLinks)));
        break;
    }
    case kFirst:
        v->resumeIndex = 0;
        w->scrollLine = 0;
        break;
    case kLast: Seek(w, *v, kMostLinks); break;
    case kFind: {
        char text[128];
        // Offers a find command from the element on top, or from the first node when none is
        // shown; the trailing blank lets the options be typed straight on.
        std::snprintf(text, sizeof text, "D.CHAINFIND %s 0x%X ",
                      Compact(AddressValue{v->headerIndex >= 0 ? v->shownNode : v->first.offset, v->first.access}).c_str(),
                      static_cast<unsigned>(v->linkOffset));
        WIN_PromptCommandText("", text, -1);
        break;
    }
    case kScan:
        for (int mode = kAuto; mode <= kFull; ++mode) {
            if (std::strcmp(buffer, kScanNames[mode]) != 0) continue;
            v->scanMode = mode;
            // Partial starts at the element on top.
            v->partialIndex = v->headerIndex > 0 ? static_cast<std::uint32_t>(v->headerIndex) : 0;
            v->partialNode = v->shownNode;
            if (mode == kAuto) v->resumeIndex = 0;
        }
        break;
    default: break;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

constexpr FormField Item(int column, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return WIN_HeaderField(column, right, kind, Field, role, value, text);
}
const FormField kHeaderForm[] = {
    Item(0, 11, 16, kIndex, 32, ""),
    Item(13, -1, 14, kFirst, 0, "[:FULLUP3D]"),
    Item(17, -1, 14, kLast, 0, "[:FULLDOWN3D]"),
    Item(21, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(31, -1, 0, kScanLabel, 0, "Scan:"),
    Item(37, 45, 20, kScan, 0, "Full,Partial,Auto"),
    Item(47, 58, 5, kFound, 16, ""),
    FormField{},
};

struct ChainArgs {
    AddressValue start{0, 0};
    std::uint32_t offset = 0;
    std::string text;      // the start address as typed
    bool variable = false;  // it names changing values
};
// An absent start ends in the error here. The start's flag and value are taken from PAR_Result
// before the offset is read, because the offset arrives through the same result.
ChainArgs ReadStartAndOffset() {
    ChainArgs a;
    CBF_SkipBlanks();
    const char* from = CBF_Cursor();
    const std::uint32_t type = EMU_ParseArg(kStartTypes | CBF_ARG_EMPTY);
    if (!(type & kStartTypes)) CBF_RaiseError("##cbf_morearg");
    a.variable = PAR_Result().s_variable != 0;
    a.start = StartOf(type);
    a.text.assign(from, static_cast<std::size_t>(CBF_Cursor() - from));
    while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
    CBF_ReadNumberArg(kOffsetPrompt);
    a.offset = static_cast<std::uint32_t>(PAR_Result().value.u);
    return a;
}

}  // namespace

int DATA_ChainCommand(std::intptr_t) {
    // The track option and the format word are shared state reached by reference; resetting them
    // before parsing keeps an earlier command's choice from carrying over.
    DATA_TrackOption() = 0;
    const ChainArgs a = ReadStartAndOffset();
    DATA_FormatWord() = DATA_FORMAT_DEFAULT;
    ValueView v;
    v.entries = DATA_ParseFormatList(nullptr, true);
    CBF_ReadOptions(DATA_ViewOptions());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without formats an element shows 16 lines of 4-byte hex values, 16 * 4 = 64 bytes, hence the
    // end offset 63.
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
    v.track = DATA_TrackOption() ? 3 : 0;
    // One line for the element header plus each entry's lines: counts 3 and 1 give 5.
    v.linesPerRecord = 1;
    for (const ValueFormat& e : v.entries) v.linesPerRecord += e.count;
    v.runChanges = EMU_TargetChangeCount();
    v.startText = a.text;
    v.reevaluate = a.variable ? 1 : 0;
    v.startSymbols = SYM_Generation();
    WindowRecord* w = DATA_OpenValueView(std::move(v), "Data.CHAIN", ChainRedraw, kHeaderForm);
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
    // The bound ends the walk even when the links form a loop. The start node itself is tested,
    // and with no ranges given the command counts the elements instead.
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
            // Reported before the error is raised, so the failing node is printed and tracked.
            Report("emulator error at ", node, i, previous);
            EMU_SetError(s);
            EMU_RaiseError();
        }
        if (Ends(link)) {
            WIN_PrintInfo(("not found, number of elements: " + Index(i + 1)).c_str());
            return 1;
        }
        // Remembers the node whose link led here, which the message gives as the last node; for a
        // match on the start node both are the same.
        previous = node;
        node.offset = link;
    }
    Report("stopped at ", node, kMostLinks, previous);
    return 1;
}
