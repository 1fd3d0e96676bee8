#include "views/list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "expr/expr.h"
#include "hll/hll_popup.h"
#include "hll/hll_select.h"
#include "hll/hll_varcmds.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym.h"
#include "views/data_marks.h"
#include "views/disasm.h"
#include "views/grep.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/msgline.h"
#include "win/refresh.h"
#include "win/winmgr.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kFixedColumns = 22;   // 10 mark characters, a blank, the 10-character address, a separator
// The attribute codes have marked forms (code and source rows, the addresses), so the PC row's
// line mark shows; the margin and step-history codes are the list's own.
constexpr std::uint32_t kCodeAttribute = 0x2001000;
constexpr std::uint32_t kSourceAttribute = 0x2001C00;
constexpr std::uint32_t kAddressAttribute = 0x200C400;
// (Codes 0x40-0x4F are the variable printer's: normal, marked, error and string values.)
constexpr std::uint32_t kBreakAttribute = 0x200A000;
constexpr std::uint32_t kDisabledBreakAttribute = 0x200A200;
constexpr std::uint32_t kStepAttributes[5] = {0x200B000, 0x200B200, 0x200B800, 0x200BA00, 0x200BC00};
constexpr std::uint32_t kMarkedAttribute = 0x2006200;   // a row whose mark word fits the mark mask
constexpr std::uint32_t kUnit = 2;   // H8 instructions are whole words

struct ListWindow {
    int mode = LIST_ASM;
    bool followPc = false;
    bool followTrack = false;   // follows the tracked program address other windows publish
    bool trackExpression = false;   // follows the argument, evaluated again at every redraw
    bool reevaluate = false;        // the argument names something that changes: start there
    std::string argument;
    int order = -1;                 // the explicit source order (0 target, 1 source), -1 none
    const MarkSource* marks = nullptr;
    std::uint32_t markMask = 0;
    bool range = false;
    AddressValue start{};
    std::uint32_t rangeEnd = 0;
    int head = 20, bottom = 40;   // margins in percent
    DisSettings settings;
    std::vector<ListRow> rows;
    int skip = 0;           // source lines of the first block that lie above the window
    bool skipKnown = false; // false until the first draw placed the window in its first block
    bool scrolled = false;  // moved by the user since the last command: tracking holds still
    std::uint32_t scrolledPc = 0;   // the PC when the user moved it: a run since ends the hold
    // What the last draw showed: while it is all the same, only the PC mark moves.
    std::vector<std::uint8_t> shown;
    bool cutShown = false;
};

struct ListState {
    std::map<const WindowRecord*, ListWindow> windows;
    int nextMode = LIST_ASM;
    // The options of the command being read.
    bool track = false;
    int order = -1;
};
ListState g_list;

ListWindow* WindowOf(const WindowRecord* w) {
    auto it = g_list.windows.find(w);
    return it == g_list.windows.end() ? nullptr : &it->second;
}

AddressValue CurrentPc() {
    const RegisterBlock& r = LINK_Registers(0);
    return AddressValue{r.w[REG_PC] & ~(kUnit - 1), r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
}

// The code bytes of a walk: one block read with per-byte status, read again when the walk leaves it.
struct CodeBlock {
    AddressValue start{};
    std::vector<std::uint8_t> data, status;
    int error = 1;

    int Read(AddressValue from, std::uint32_t length) {
        start = AddressValue{from.offset & ~3u, from.access};
        length = std::min<std::uint32_t>((length + 3) & ~3u, 4092);
        if (static_cast<std::uint64_t>(start.offset) + length > 0x100000000ull) length = 0u - start.offset;
        data.assign(length, 0);
        status.assign(length, 0);
        LinkMessage* m = EMU_ReadMemory(start, length, 1, 0);
        error = m ? EMU_ReadMemoryWithStatus(start, length, m, data.data(), status.data()) : 16;
        return error;
    }
    bool Holds(std::uint32_t address, std::uint32_t n) const {
        return address >= start.offset && static_cast<std::uint64_t>(address) + n <= start.offset + data.size();
    }
    // 16 code bytes at the address (0 past the block); false when its first byte did not read.
    bool Code(std::uint32_t address, std::uint8_t* out, std::uint8_t* okays) const {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint64_t at = static_cast<std::uint64_t>(address) + i - start.offset;
            const bool in = at < data.size();
            out[i] = in ? data[at] : 0;
            okays[i] = in && status[at] == 1;
        }
        return okays[0];
    }
};

bool EnsureBlock(CodeBlock& block, std::uint32_t address, int lines) {
    if (block.Holds(address, 16)) return block.error == 1;
    return block.Read(AddressValue{address, block.start.access}, static_cast<std::uint32_t>(8 * lines + 16)) == 1;
}

DisResult Decode(const CodeBlock& block, std::uint32_t address, std::uint8_t* okays, int budget) {
    std::uint8_t code[16];
    if (!block.Code(address, code, okays)) {
        DisResult r;
        r.length = kUnit;
        r.text = "???????????????";
        return r;
    }
    DisResult r = DIS_Disassemble(AddressValue{address, block.start.access}, code, budget, 0);
    if (r.length == 0) r.length = kUnit;
    return r;
}

void HeadAndBottom(int lines, int headPercent, int bottomPercent, int* head, int* bottom) {
    int h = lines * headPercent / 100, b = lines * bottomPercent / 100;
    while (h + b >= std::max(lines, 1)) {
        if (h > 0) --h;
        else --b;
    }
    *head = h;
    *bottom = b;
}

// Where a window starts that shows a row: the address, and how many source lines of the block
// there lie above the window (the block's size for the instruction row itself).
struct RowStart {
    std::uint32_t address;
    int skip;
};

// The start that shows `n` rows above `target`: walks forward from a point far enough before it
// until the walk lands on the target; a misaligned start moves up one unit at a time, and a window
// that follows the PC at last starts right at it. Mixed windows count their source rows, and in
// source order start the walk the rows' source lines (and two more) back through the line cursor.
RowStart RowsBefore(std::uint32_t target, std::uint32_t access, int n, bool exactLast, int lines, bool mix, bool sourceOrder) {
    std::uint32_t back = ((static_cast<std::uint32_t>(n) * 8 + 40) / kUnit) * kUnit;
    back = (back + 3) & ~3u;
    std::uint32_t from = back > target ? 0 : target - back;
    if (mix && sourceOrder) {
        if (LineRecord* record = SYM_FindLastLineAt(target, nullptr, 0)) {
            LineRecord* earlier = record;
            int slot = -1;
            SYM_MoveLineCursor(record, nullptr, -(n + 2), 1, &earlier, &slot);
            if (earlier && earlier->start <= target) from = earlier->start;
        }
    }
    std::vector<std::pair<int, std::string>> source;
    std::uint32_t end = 0;
    auto blockAt = [&](std::uint32_t at) {
        source.clear();
        return mix && LIST_SourceLines(at, &source, &end) ? static_cast<int>(source.size()) : 0;
    };
    for (int attempt = 0; attempt < 4; ++attempt, from += kUnit) {
        CodeBlock block;
        block.start.access = access;
        std::vector<RowStart> walked;
        std::uint32_t at = from;
        for (int i = 0; i < 500 && at < target && walked.size() < 995; ++i) {
            const int count = blockAt(at);
            for (int k = 0; k < count; ++k) walked.push_back(RowStart{at, k});
            std::uint8_t ok[16];
            EnsureBlock(block, at, lines);
            walked.push_back(RowStart{at, count});
            const std::uint32_t length = Decode(block, at, ok, 150).length;
            // A window that follows the PC cuts the instruction that covers it (a row of slashes).
            at = exactLast && at + length > target ? target : at + length;
        }
        if (at == target) {
            // A tracked row is the target's instruction: the source lines of its block lie above it.
            const int count = exactLast ? blockAt(target) : 0;
            for (int k = 0; k < count; ++k) walked.push_back(RowStart{target, k});
            if (walked.size() <= static_cast<std::size_t>(n)) return walked.empty() ? RowStart{target, 0} : walked.front();
            return walked[walked.size() - static_cast<std::size_t>(n)];
        }
        if (from >= target) break;
    }
    return RowStart{target, 0};
}

// Chooses where a window that follows the PC starts: it keeps its start while the PC stays inside
// the zone between the margins, scrolls one row when the PC starts the row just below it, and
// otherwise re-anchors so that the PC row lands on the head margin.
bool SourceOrder(const ListWindow& lw) { return lw.order >= 0 ? lw.order == 1 : lw.mode == LIST_HLL; }

// HLL windows track by source lines: a row whose address range holds the address counts, and a
// re-anchor moves the head lines back through the line cursor.
void TrackHll(ListWindow& lw, AddressValue a, int lines) {
    int head = 0, bottom = 0;
    HeadAndBottom(lines, lw.head, lw.bottom, &head, &bottom);
    const int last = lines - bottom - 1;
    for (int i = head; i <= last && i < static_cast<int>(lw.rows.size()); ++i) {
        const ListRow& r = lw.rows[static_cast<std::size_t>(i)];
        if (lw.start.access == a.access && a.offset >= r.address && a.offset - r.address < r.length) return;
    }
    lw.start = a;
    lw.skip = 0;
    LineRecord* record = SYM_FindLastLineAt(a.offset, nullptr, 0);
    if (!record || head == 0) return;
    LineRecord* back = record;
    int slot = -1;
    const int offset = SYM_MoveLineCursor(record, nullptr, -head, 1, &back, &slot);
    if (offset > 0 && back) {
        lw.start.offset = back->start;
        lw.skip = offset - 1;
    }
}

void Track(ListWindow& lw, AddressValue pc, int lines) {
    if (lw.mode == LIST_HLL) return TrackHll(lw, pc, lines);
    int head = 0, bottom = 0;
    HeadAndBottom(lines, lw.head, lw.bottom, &head, &bottom);
    const int last = lines - bottom - 1;
    const std::vector<ListRow>& rows = lw.rows;
    bool sameClass = lw.start.access == pc.access;
    for (int i = head; sameClass && i <= last && i < static_cast<int>(rows.size()); ++i)
        if (rows[i].line == 0 && pc.offset == rows[i].address) return;
    if (sameClass && last + 1 < static_cast<int>(rows.size()) && rows[last + 1].line == 0 &&
        rows[last + 1].address == pc.offset && rows.size() > 1) {
        lw.start.offset = rows[1].address;
        lw.skip = 0;
        return;
    }
    const RowStart start = RowsBefore(pc.offset, pc.access, head, true, lines, lw.mode == LIST_MIX, SourceOrder(lw));
    lw.start = AddressValue{start.address, pc.access};
    lw.skip = start.skip;
}

// The 10-character mark text of an address: the first breakpoint there by its implementation.
std::uint32_t MarkOf(std::uint32_t address, std::uint32_t length, char* text) {
    std::memset(text, ' ', 10);
    std::uint32_t attribute = 0;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) {
        if (!(r->types & BP_PROGRAM)) continue;
        if (r->start.offset >= address + length || r->end.offset < address) continue;
        const bool disabled = (r->options & BPO_DISABLED) != 0;
        text[0] = disabled ? 'b' : 'B';
        text[1] = (r->state & BPS_SOFT) ? 'S' : (r->state & (BPS_ONCHIP | BPS_HARD)) ? 'H' : ' ';
        attribute = disabled ? kDisabledBreakAttribute : kBreakAttribute;
        break;
    }
    return attribute;
}

// The age of an address in the step history (0 newest .. 4), -1 when it is not there.
int StepAge(std::uint32_t address) {
    if (!DIS_StepTraceOn()) return -1;
    const StepTraceEntry* e = DIS_StepTrace();
    const int newest = DIS_StepTraceIndex();
    for (int age = 0; age < 5; ++age) {
        const StepTraceEntry& s = e[(newest - 1 - age + 10) % 5];
        if (s.mode != 0 && s.pc == address) return age;
    }
    return -1;
}

// The OR of the mark words of a row from its mark source (0 for rows longer than 4000 bytes).
std::uint32_t RowMarkWord(const ListWindow& lw, const ListRow& row, std::uint32_t access, std::vector<std::uint32_t>* words) {
    const std::uint32_t n = std::max<std::uint32_t>(row.length, 1);
    if (n > 4000) return 0;
    words->assign(n, 0);
    lw.marks->query(AddressValue{row.address, access}, static_cast<int>(n), words->data(), -1);
    return DATA_OrWords(words->data(), static_cast<int>(n));
}

// With a mark mask, a row whose mark word fits it is shown in the highlight attribute.
bool RowMarked(const ListWindow& lw, const ListRow& row, std::uint32_t access) {
    if (!lw.markMask) return false;
    std::vector<std::uint32_t> words;
    return DATA_MarkColoured(lw.markMask, RowMarkWord(lw, row, access, &words));
}

// The fixed part of a row: the 10-character mark text (the breakpoints by their implementation,
// or the text of the window's other mark source), the address or line number, the separator.
void DrawFixed(const ListWindow& lw, int line, const ListRow& row, std::uint32_t access, bool marked) {
    const std::uint32_t base = marked ? kMarkedAttribute : WIN_PLAIN_TEXT;
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    if (lw.marks != DATA_BreakpointMarkSource()) {
        std::vector<std::uint32_t> words;
        WIN_SetAttribute(base);
        if (row.length <= 4000) {
            RowMarkWord(lw, row, access, &words);
            lw.marks->format(AddressValue{row.address, access}, static_cast<int>(words.size()), words.data(), lw.markMask);
        } else {
            WIN_PutChars("          ", 10);
        }
    } else {
        char mark[11] = {};
        const std::uint32_t attribute = MarkOf(row.address, std::max<std::uint32_t>(row.length, 1), mark);
        WIN_SetAttribute(attribute ? attribute : base);
        WIN_PutChars(mark, 10);
    }
    WIN_SetAttribute(base);
    WIN_PutChar(' ');
    const int age = row.line == 0 ? StepAge(row.address) : -1;
    WIN_SetAttribute(age >= 0 ? kStepAttributes[age] : marked ? kMarkedAttribute : kAddressAttribute);
    char text[16];
    if (row.line == 0) {
        EMU_FormatAddressFixed(text, AddressValue{row.address, access});
        text[10] = 0;
    } else {
        std::snprintf(text, sizeof text, "%10d", row.line);
    }
    WIN_PutChars(text, 10);
    WIN_SetAttribute(kAddressAttribute);
    WIN_PutChar('|');
    WIN_SelectOutputArea(3);
}

void MarkPc(WindowRecord* w, int pcLine);

// One disassembly row: up to (code width - 1) / 2 bytes, the label of the address, then mnemonic
// and operands: the absolute operands with the symbolic text as a comment, or, with symbolic
// operands chosen, the other way round.
void DrawCodeRow(int line, std::uint32_t address, const DisResult& r, const std::uint8_t* code, const std::uint8_t* okays,
                 const DisSettings& s, bool cut, std::uint32_t attribute) {
    const int codeWidth = 2 * s.codeBytes + 2;
    std::string text;
    const int shown = std::min<int>(static_cast<int>(r.length), (codeWidth - 1) / 2);
    for (int i = 0; i < shown; ++i) {
        char hex[4];
        if (okays[i]) std::snprintf(hex, sizeof hex, "%02X", code[i]);
        else std::snprintf(hex, sizeof hex, "??");
        text += hex;
    }
    if (static_cast<int>(r.length) > shown) text += static_cast<char>(29);
    text.resize(static_cast<std::size_t>(codeWidth), ' ');
    WIN_SetPosition(0, line);
    WIN_SetAttribute(attribute);
    WIN_PutString(text.c_str());
    // The label printer writes its name and ':' in a field of at least two columns.
    if (s.labelWidth >= 2) SYM_PrintLabelAt(address, s.labelWidth);
    else WIN_PutString(std::string(static_cast<std::size_t>(s.labelWidth), ' ').c_str());
    text.clear();
    if (cut) {
        text += "////////////////";
    } else if (r.symbolic.empty()) {
        text += r.text;
    } else {
        const std::size_t mnemonic = std::min<std::size_t>(8, r.text.size());
        text += s.absolute ? r.text : r.text.substr(0, mnemonic) + r.symbolic;
        const std::size_t comment = static_cast<std::size_t>(s.mnemonicWidth);
        if (text.size() < comment) text.resize(comment, ' ');
        else text += ' ';
        text += "; " + (s.absolute ? r.symbolic : r.text.substr(mnemonic));
    }
    WIN_PutString(text.c_str());
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetAttribute(WIN_PLAIN_TEXT);
}

// One source row: the text from the first body column, its line number in the margin.
void DrawSourceRow(ListWindow& lw, int line, std::uint32_t at, std::uint32_t end, const std::pair<int, std::string>& source,
                   std::uint32_t access) {
    lw.rows.push_back(ListRow{at, end - at, source.first});
    const bool marked = RowMarked(lw, lw.rows.back(), access);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(marked ? kMarkedAttribute : kSourceAttribute);
    WIN_PutString(source.second.c_str());
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    DrawFixed(lw, line, lw.rows.back(), access, marked);
}

// A row past the end of the listing: empty, its address one unit on.
void DrawEmptyRow(ListWindow& lw, int line, std::uint32_t* at) {
    WIN_SetPosition(0, line);
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    lw.rows.push_back(ListRow{*at, kUnit, 0});
    *at += kUnit;
}

// The next line record of an HLL walk: in source order the next source line of the same file
// through the line cursor; in target order the record that starts after this one's address range
// (records without a source, which the database does not hand out, are passed over).
LineRecord* NextRecord(LineRecord* record, bool sourceOrder) {
    if (sourceOrder) {
        LineRecord* next = record;
        int slot = -1;
        if (!SYM_StepLineCursor(&slot, &next, 1) || next == record) return nullptr;
        return next;
    }
    for (std::uint64_t at = static_cast<std::uint64_t>(record->end) + 1, n = 0; at <= 0xFFFFFFFFull && n < 2048; at += kUnit, ++n)
        if (LineRecord* next = SYM_FindLineStart(static_cast<std::uint32_t>(at), nullptr, 0)) return next;
    return nullptr;
}

// HLL rows: the source lines of one line record after the other, in the window's order; the last
// row of the block whose address range holds the PC carries the PC mark.
void DrawHll(WindowRecord* w, ListWindow& lw, int lines, AddressValue pc, bool pcValid) {
    lw.rows.clear();
    lw.shown.clear();
    const std::uint32_t access = lw.start.access;
    const bool sourceOrder = SourceOrder(lw);
    LineRecord* record = SYM_Hooks().autoLoadEntriesExist ? SYM_FindLine(lw.start.offset, nullptr, 0) : nullptr;
    int line = 0, pcLine = -1, skip = lw.skip;
    for (int guard = 0; record && line < lines && guard < 4096; ++guard) {
        if (lw.range && record->start > lw.rangeEnd) break;
        std::vector<std::pair<int, std::string>> source;
        std::uint32_t end = 0;
        if (LIST_SourceLines(record->start, &source, &end)) {
            const bool hasPc = pcValid && pc.access == access && pc.offset >= record->start && pc.offset < end;
            for (std::size_t i = static_cast<std::size_t>(std::max(skip, 0)); i < source.size() && line < lines; ++i, ++line) {
                DrawSourceRow(lw, line, record->start, end, source[i], access);
                if (hasPc && i + 1 == source.size()) pcLine = line;
            }
            skip = 0;
        }
        record = NextRecord(record, sourceOrder);
    }
    std::uint32_t at = lw.rows.empty() ? lw.start.offset : lw.rows.back().address + lw.rows.back().length;
    for (; line < lines; ++line) DrawEmptyRow(lw, line, &at);
    MarkPc(w, pcLine);
}

// The row of the tracked program address (the row last clicked in a list window): the clicked
// row itself when it still shows that address (source rows of one block share it), else the first
// such row; -1 when none is in sight.
int TrackedRow(const WindowRecord* w) {
    const ListWindow* lw = WindowOf(w);
    AddressValue t{};
    if (!lw || !EMU_TrackProgramAddress(&t) || t.access != lw->start.access) return -1;
    const std::vector<ListRow>& rows = lw->rows;
    const int clicked = w->cursorLine - w->scrollLine;
    if (clicked >= 0 && clicked < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(clicked)].address == t.offset)
        return clicked;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].address == t.offset) return static_cast<int>(i);
    return -1;
}

// The PC row carries the window's line mark; without one the mark goes. The cursor row is the
// tracked row, so that a click keeps its row through redraws, else the PC row; with neither in
// sight the cursor goes too (a selection the user made stays).
void MarkPc(WindowRecord* w, int pcLine) {
    if (pcLine >= 0) {
        WIN_SetLineMark(-1, -1, pcLine, 1, 1);
    } else {
        WIN_ClearLineMark();
        w->lineMark[0] = -1;
    }
    const int cursor = TrackedRow(w);
    if (cursor >= 0 || pcLine >= 0)
        WIN_SetCursorRange(w, -1, 0x10001000, cursor >= 0 ? cursor : pcLine);
    else if (!(WIN_ActiveSelection().window == w && w->selected))
        w->cursorRange[0] = -1;
}

// True when an instruction row covers the address without starting at it.
bool RowCovers(const std::vector<ListRow>& rows, std::uint32_t address) {
    for (const ListRow& r : rows)
        if (r.line == 0 && address > r.address && address < r.address + r.length) return true;
    return false;
}

// The column header: the address column's caption, then code, label, mnemonic and comment (source
// in HLL windows), each column closed by a separator.
void DrawHeader(WindowRecord* w, const ListWindow& lw) {
    const int line = w->maxHeaderLines - 1;
    WIN_SelectOutputArea(0);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    // The breakpoint marks carry no caption; the other mark sources name their column.
    const bool caption = lw.marks && lw.marks != DATA_BreakpointMarkSource();
    WIN_PutChars(caption ? lw.marks->caption : "          ", 10);
    WIN_PutString("  addr/line|");
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, line);
    auto column = [](const char* name, int width) {
        if (width <= 0) return;
        std::string text = name;
        text.resize(static_cast<std::size_t>(width - 1), ' ');
        WIN_PutString((text + "|").c_str());
    };
    const DisSettings& s = lw.settings;
    if (lw.mode == LIST_HLL) {
        column("source", 2 * s.codeBytes + 2 + s.labelWidth + s.mnemonicWidth + s.commentWidth + 2);
    } else {
        column("code", 2 * s.codeBytes + 2);
        column("label", s.labelWidth);
        column("mnemonic", s.mnemonicWidth);
        column("comment", s.commentWidth + 2);
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
}

int TopLine(const ListWindow& lw, LineRecord** record);

// The vertical scroll bar shows the position in the source file of the first row, 20 units per
// line (the unit the thumb comes back in); without a source the window's mark index is reset.
void PublishScrollBar(WindowRecord* w, const ListWindow& lw, int lines) {
    LineRecord* record = nullptr;
    const int top = TopLine(lw, &record);
    const SourceRecord* source = top ? SYM_LineSource(record) : nullptr;
    if (!source || source->lineCount <= 0) {
        WIN_ResetWindowMark(w);
        return;
    }
    const std::int64_t total = std::max<std::int64_t>(source->lineCount, top) * 20;
    WIN_SetVScrollRange(static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF)), (top - 1) * 20, lines * 20);
}

// The kept argument evaluated again; false (with the error text in the window) when it fails.
bool Evaluate(const ListWindow& lw, AddressValue* out) {
    const std::uint32_t type = EMU_ParseValueString(lw.argument.c_str(), PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE);
    if (type == PAR_BIT_ERROR || !(type & (PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE))) {
        WIN_ClearArea();
        WIN_SetPosition(0, 0);
        const char* key = CBF_LastRaisedKey();
        if (key && *key) WIN_PutString(WIN_MessageKeyText(key).c_str());
        else EMU_PrintErrorText();
        WIN_ClearLineMark();
        return false;
    }
    const ExprValue& v = PAR_Result();
    if (type == PAR_BIT_ADDRRANGE)
        *out = AddressValue{static_cast<std::uint32_t>(v.value.adrr.elemente[0].address), v.value.adrr.elemente[0].access};
    else
        *out = AddressValue{static_cast<std::uint32_t>(v.value.adr.address), v.value.adr.access};
    if (!out->access || out->access == 0x3F100000u || out->access == 0x80000000u || out->access == 0xBF100000u)
        out->access = lw.start.access;
    out->offset &= ~(kUnit - 1);
    return true;
}

int Redraw(WindowRecord* w) {
    ListWindow* lw = WindowOf(w);
    if (!lw) return 0;
    DrawHeader(w, *lw);
    const DisSettings saved = DIS_Settings();
    DIS_Settings() = lw->settings;
    const int lines = std::max(1, w->geometry.height - w->geometry.headerLines);
    if (!LINK_Registers(0).w[REG_VALID]) LINK_ReadRegisters(0, LINK_Registers(0), 0);
    const AddressValue pc = CurrentPc();
    const bool pcValid = LINK_Registers(0).w[REG_VALID] != 0;
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    if ((lw->trackExpression || lw->reevaluate) && !lw->scrolled) {
        AddressValue a{};
        if (!Evaluate(*lw, &a)) {
            DIS_Settings() = saved;
            lw->rows.clear();
            lw->shown.clear();
            return -1;
        }
        if (lw->trackExpression) {
            Track(*lw, a, lines);
        } else if (a.offset != lw->start.offset || a.access != lw->start.access) {
            lw->start = a;
            lw->skip = 0;
        }
    }
    if (lw->followPc && pcValid && !lw->scrolled) Track(*lw, pc, lines);
    AddressValue tracked{};
    if (lw->followTrack && !lw->scrolled && EMU_TrackProgramAddress(&tracked)) {
        tracked.offset &= ~(kUnit - 1);
        if (!tracked.access) tracked.access = lw->start.access;
        Track(*lw, tracked, lines);
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(WIN_PLAIN_TEXT);
    // A new window whose first block has as many source lines as it has rows starts so far into
    // the block that its last lines and the code behind them show.
    if (!lw->skipKnown && lw->mode != LIST_ASM) {
        lw->skipKnown = true;
        std::vector<std::pair<int, std::string>> source;
        std::uint32_t end = 0;
        int head = 0, bottom = 0;
        HeadAndBottom(lines, lw->head, lw->bottom, &head, &bottom);
        if (lw->skip == 0 && LIST_SourceLines(lw->start.offset, &source, &end) && static_cast<int>(source.size()) >= lines)
            lw->skip = static_cast<int>(source.size()) - head;
    }
    if (lw->mode == LIST_HLL) {
        DrawHll(w, *lw, lines, pc, pcValid);
        PublishScrollBar(w, *lw, lines);
        DIS_Settings() = saved;
        return 1;
    }
    CodeBlock block;
    block.start.access = lw->start.access;
    const std::uint32_t first = lw->start.offset & ~(kUnit - 1);
    if (block.Read(AddressValue{first, lw->start.access}, static_cast<std::uint32_t>(std::max(2 * lines + 12, 32))) != 1) {
        WIN_ClearArea();
        WIN_SetPosition(0, 0);
        EMU_PrintErrorText();
        WIN_ClearLineMark();
        DIS_Settings() = saved;
        lw->rows.clear();
        lw->shown.clear();
        return -1;
    }
    // The draw depends on the code bytes and their status, where the window starts and how many
    // rows it has, the breakpoints and the step history; a step inside a loop changes none of them.
    std::vector<std::uint8_t> inputs = block.data;
    inputs.insert(inputs.end(), block.status.begin(), block.status.end());
    auto add = [&inputs](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) inputs.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    add(first);
    add(block.start.access);
    add(static_cast<std::uint32_t>(lines));
    add(static_cast<std::uint32_t>(w->scrollColumn));
    add(lw->markMask);
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) {
        add(r->start.offset), add(r->end.offset), add(r->types), add(r->options), add(r->state);
    }
    if (DIS_StepTraceOn())
        for (int i = 0; i < 5; ++i) add(DIS_StepTrace()[i].pc), add(static_cast<std::uint32_t>(DIS_StepTrace()[i].mode));
    // Other mark sources (flag memory) change without a trace in these inputs.
    if (lw->mode == LIST_ASM && lw->marks == DATA_BreakpointMarkSource() && !lw->cutShown &&
        !(lw->followPc && RowCovers(lw->rows, pc.offset)) && inputs == lw->shown && !lw->rows.empty()) {
        int pcLine = -1;
        for (std::size_t i = 0; i < lw->rows.size() && pcLine < 0; ++i)
            if (pcValid && lw->rows[i].line == 0 && lw->rows[i].address == pc.offset) pcLine = static_cast<int>(i);
        MarkPc(w, pcLine);
        DIS_Settings() = saved;
        return 1;
    }
    lw->shown = std::move(inputs);
    lw->cutShown = false;
    lw->rows.clear();
    std::uint32_t at = first;
    int pcLine = -1, skip = lw->skip;
    bool ended = false;
    for (int line = 0; line < lines; ++line) {
        if (ended || (lw->range && at > lw->rangeEnd)) {
            ended = true;
            DrawEmptyRow(*lw, line, &at);
            continue;
        }
        if (lw->mode == LIST_MIX) {
            std::vector<std::pair<int, std::string>> source;
            std::uint32_t end = 0;
            const bool fresh = lw->rows.empty() || lw->rows.back().line == 0 || lw->rows.back().address != at;
            if (fresh && LIST_SourceLines(at, &source, &end) && static_cast<int>(source.size()) > skip) {
                for (std::size_t i = static_cast<std::size_t>(std::max(skip, 0)); i < source.size() && line < lines; ++i, ++line)
                    DrawSourceRow(*lw, line, at, end, source[i], block.start.access);
                skip = 0;
                --line;
                continue;
            }
            skip = 0;
        }
        EnsureBlock(block, at, lines);
        std::uint8_t okays[16], code[16];
        block.Code(at, code, okays);
        DisResult r = Decode(block, at, okays, lw->settings.absolute ? std::max(2, lw->settings.commentWidth - 2) : 255);
        bool cut = false;
        // In a window following the PC, an instruction that covers the PC is cut there so that the
        // next row starts exactly at it.
        if (lw->followPc && pc.offset > at && pc.offset < at + r.length) {
            r.length = pc.offset - at;
            cut = true;
            lw->cutShown = true;
        }
        const ListRow row{at, r.length, 0};
        const bool marked = RowMarked(*lw, row, block.start.access);
        DrawCodeRow(line, at, r, code, okays, lw->settings, cut, marked ? kMarkedAttribute : kCodeAttribute);
        lw->rows.push_back(row);
        DrawFixed(*lw, line, row, block.start.access, marked);
        if (pcValid && at == pc.offset && pcLine < 0) pcLine = line;
        const std::uint64_t next = static_cast<std::uint64_t>(at) + r.length;
        if (next > 0xFFFFFFFFull) ended = true;
        at = static_cast<std::uint32_t>(next);
    }
    MarkPc(w, pcLine);
    PublishScrollBar(w, *lw, lines);
    DIS_Settings() = saved;
    return 1;
}

const LocalMenuEntry* ButtonBar();

int Check(WindowRecord* w) {
    // A command that changed the target, or a run that stopped elsewhere, ends the user's scroll;
    // the refresh passes between events (the scroll's own among them) keep it.
    if (ListWindow* lw = WindowOf(w);
        lw && (WIN_GatheredRefreshBits() || (LINK_Registers(0).w[REG_VALID] && CurrentPc().offset != lw->scrolledPc)))
        lw->scrolled = false;
    // VM mode or the trace context may have changed since: the front end then shows the new bar,
    // whose entries the clicks run.
    if (const LocalMenuEntry* bar = ButtonBar(); bar != w->buttonMenu) {
        w->buttonMenu = bar;
        w->changeFlags |= WIN_CH_LOCAL_MENU;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The window system's pending vertical delta in rows (the window keeps no scroll line of its own).
int PendingRows(WindowRecord* w) {
    constexpr std::int32_t kMiddle = 0x20000000;
    const std::int32_t savedLine = w->scrollLine, savedHeight = w->contentHeight, savedColumn = w->scrollColumn;
    w->scrollLine = kMiddle;
    w->contentHeight = 0x7FFFFFFF;
    WIN_ScrollWindowBy(w);
    const std::int64_t dy = static_cast<std::int64_t>(w->scrollLine) - kMiddle;
    w->scrollLine = savedLine;
    w->contentHeight = savedHeight;
    if (w->scrollColumn != savedColumn) w->changeFlags |= WIN_CH_REDRAW;
    return static_cast<int>(std::clamp<std::int64_t>(dy, -WIN_SCROLL_END, WIN_SCROLL_END));
}

// The source line the window shows first, with its line record: the first row's line, or the
// line of the record that holds the first row's address; 0 when the row belongs to no source.
int TopLine(const ListWindow& lw, LineRecord** record) {
    *record = nullptr;
    if (lw.rows.empty() || !SYM_Hooks().autoLoadEntriesExist) return 0;
    const ListRow& top = lw.rows.front();
    LineRecord* r = SYM_FindLastLineAt(top.address, nullptr, 0);
    if (!r || !SYM_LineSource(r)) return 0;
    *record = r;
    return top.line > 0 ? top.line : r->firstLine;
}

// Moves the window by source lines from its first shown line (FIRST and LAST go to the ends of
// the file); false when the first row belongs to no source.
bool MoveBySourceLines(ListWindow& lw, int delta) {
    LineRecord* record = nullptr;
    const int top = TopLine(lw, &record);
    if (!top) return false;
    int offset = top - record->firstLine;
    int move = delta;
    if (delta != SYM_LINE_FIRST && delta != SYM_LINE_LAST) move = delta + offset;
    LineRecord* reached = record;
    int slot = -1;
    const int at = SYM_MoveLineCursor(record, nullptr, move, 1, &reached, &slot);
    if (!reached) return true;
    lw.start.offset = reached->start;
    // Disassembly windows start at the record; source windows at the line reached inside it.
    lw.skip = lw.mode == LIST_ASM || at <= 0 ? 0 : at - 1;
    return true;
}

// The row index of a source row inside its block (counting the lines above the window).
int LineInBlock(const ListWindow& lw, std::size_t row) {
    int n = 0;
    for (std::size_t i = row; i > 0 && lw.rows[i - 1].line != 0 && lw.rows[i - 1].address == lw.rows[row].address; --i) ++n;
    if (n == static_cast<int>(row)) n += lw.skip;
    return n;
}

void Scroll(WindowRecord* w, int) {
    ListWindow* lw = WindowOf(w);
    if (!lw) return;
    int delta = PendingRows(w);
    // Dragging the thumb: its position counts 20 units per source line of the file on show.
    if (w->thumbPosition[1] >= 0) {
        LineRecord* record = nullptr;
        const int position = w->thumbPosition[1] << WIN_ScrollShift(w, 1);
        if (const int top = TopLine(*lw, &record)) delta = position / 20 - (top - 1);
    }
    if (delta == 0 || lw->rows.empty()) return;
    lw->scrolled = true;
    lw->scrolledPc = CurrentPc().offset;
    w->changeFlags |= WIN_CH_REDRAW;
    const int lines = static_cast<int>(lw->rows.size());
    const bool ends = delta == SYM_LINE_FIRST || delta == SYM_LINE_LAST;
    if (lw->mode == LIST_HLL || ends || delta >= lines || -delta >= lines) {
        if (MoveBySourceLines(*lw, delta) || ends) return;
    }
    if (delta > 0) {
        const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(delta), lw->rows.size() - 1);
        lw->start.offset = lw->rows[i].address;
        // An instruction row below its own source lines skips them all, else the view would
        // start at its block again and never move.
        lw->skip = LineInBlock(*lw, i);
    } else if (lw->skip >= -delta) {
        lw->skip += delta;   // up inside the first block's source lines
    } else {
        const int rest = -delta - lw->skip;
        lw->skip = 0;
        const RowStart start = RowsBefore(lw->start.offset, lw->start.access, rest, false, 40, lw->mode == LIST_MIX, SourceOrder(*lw));
        lw->start.offset = start.address;
        lw->skip = start.skip;
    }
}

void Destroyed(WindowRecord* w) { g_list.windows.erase(w); }

// ---- Interaction -----------------------------------------------------------------------------

// The selection of the list windows (one for all): kind 0 none, 1 address row, 2 source row; the
// selected row's address; the target of the instruction there when it branches or calls directly.
struct ListSelection {
    int kind = 0;
    AddressValue address{};
    bool hasThere = false;
    AddressValue there{};
    int keyRow = -1;     // the row of the last keyboard selection
    int markCell = -1;   // the mark cell a click in the mark column hit (0..9), -1 the whole column
};
ListSelection g_sel;

std::string Compact(AddressValue a) {
    char text[64] = {};
    EMU_FormatAddress(text, a);
    return text;
}

void RunText(const std::string& text) { WIN_RunWindowCommand(text.c_str()); }

int GoTillThere(CommandValue) {
    if (g_sel.hasThere) RunText("g " + Compact(g_sel.there) + " /p");
    return 1;
}
int ListThere(CommandValue) {
    if (g_sel.hasThere) RunText("Data.List " + Compact(g_sel.there));
    return 1;
}
// The instruction at the selection as a Data.Assemble line to edit (with its text for Modify).
int AssembleHere(CommandValue modify) {
    if (!g_sel.kind) return 1;
    std::string text = "D.A " + Compact(g_sel.address) + " ";
    std::uint8_t code[20] = {};
    if (modify && EMU_ReadMemoryHidingBreaks(g_sel.address, code, sizeof code) == 1) {
        DisResult r = DIS_Disassemble(g_sel.address, code, 255, 0);
        std::string instruction = r.text;
        while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
        text += instruction;
    }
    WIN_PromptCommandText("", text.c_str(), -1);
    return 1;
}

LocalMenuEntry kLocalMenu[] = {
    {CMD_SOFTKEY, "", "", "Go Till  ", 0, GoTillThere, "[:gotill]Go Till There"},
    {CMD_SOFTKEY, "", "", "List Th. ", 0, ListThere, "[:ilist]List There"},
    {CMD_SOFTKEY, "", "", "Assemble ", 0, AssembleHere, "Assemble here ..."},
    {CMD_SOFTKEY, "", "", " Modify  ", 1, AssembleHere, "Modify here ..."},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Button(CommandValue value) {
    RunText(reinterpret_cast<const char*>(value));
    return 1;
}
#define LIST_BUTTON(label, command) {CMD_SOFTKEY, "", "", "         ", reinterpret_cast<CommandValue>(command), Button, label}
const LocalMenuEntry kButtons[] = {
    LIST_BUTTON("[:step]Step", "S"),      LIST_BUTTON("[:stepover]Over", "S.O"), LIST_BUTTON("[:gonext]Next", "G.N"),
    LIST_BUTTON("[:goreturn]Return", "G.R"), LIST_BUTTON("[:goup]Up", "G.U"),  LIST_BUTTON("[:go]Go", "G"),
    LIST_BUTTON("[:brk]Break", "B"),      LIST_BUTTON("[:mode]Mode", "M"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const LocalMenuEntry kVmButtons[] = {
    LIST_BUTTON("[:stepc]Step", "S"),      LIST_BUTTON("[:stepoverc]Over", "S.O"), LIST_BUTTON("[:gonextc]Next", "G.N"),
    LIST_BUTTON("[:goreturnc]Return", "G.R"), LIST_BUTTON("[:goupc]Up", "G.U"),  LIST_BUTTON("[:goc]Go", "G"),
    LIST_BUTTON("[:brkc]Off", "B"),        LIST_BUTTON("[:mode]Mode", "M"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Over the recorded past there is nothing to go to: a step back instead.
const LocalMenuEntry kCtsButtons[] = {
    LIST_BUTTON("[:stepc]Step", "S"),      LIST_BUTTON("[:stepoverc]Over", "S.O"), LIST_BUTTON("[:gonextc]Next", "G.N"),
    LIST_BUTTON("[:goreturnc]Return", "G.R"), LIST_BUTTON("[:goupc]Up", "G.U"),  LIST_BUTTON("[:stepbackc]Back", "S.B"),
    LIST_BUTTON("[:brkc]Off", "B"),        LIST_BUTTON("[:mode]Mode", "M"),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef LIST_BUTTON

// The button bar of the debugger's mode: the trace context and VM mode have their own.
const LocalMenuEntry* ButtonBar() {
    if (EMU_CtsActive()) return kCtsButtons;
    return EMU_VmActive() ? kVmButtons : kButtons;
}

// Before the menu opens: a variable or function in a source row gets the HLL actions on it (its
// value on the message line); otherwise the instruction at the selection decides which entries
// make sense.
void PrepareOwnMenu() {
    g_sel.hasThere = false;
    for (LocalMenuEntry& e : kLocalMenu)
        if (e.flags) e.flags |= CMD_DISABLED;
    if (!g_sel.kind) return;
    std::uint8_t code[16] = {};
    if (EMU_ReadMemoryHidingBreaks(g_sel.address, code, sizeof code) != 1) return;
    kLocalMenu[2].flags &= ~CMD_DISABLED;
    kLocalMenu[3].flags &= ~CMD_DISABLED;
    DisResult r = DIS_Disassemble(g_sel.address, code, 30, DIS_ANALYSIS);
    if (r.hasTarget && (r.flow & 0x41)) {
        g_sel.hasThere = true;
        g_sel.there = r.target;
        kLocalMenu[0].flags &= ~CMD_DISABLED;
        kLocalMenu[1].flags &= ~CMD_DISABLED;
    }
}

// The list's own entries, then the debugger's address pop-up on the selected row.
std::vector<LocalMenuEntry> g_menu;
void PrepareMenu(WindowRecord* w) {
    if (g_sel.kind == 3) {
        w->localMenu = HLL_PrepareSourceMenu(g_sel.address.offset);
        return;
    }
    PrepareOwnMenu();
    EMU_OpenAddressPopup();
    w->localMenu = EMU_MenuWithAddressPopup(kLocalMenu, g_menu);
}

int RowAt(WindowRecord* w) {
    const ListWindow* lw = WindowOf(w);
    const int row = w->cursorLine - w->scrollLine;
    if (!lw || row < 0 || row >= static_cast<int>(lw->rows.size())) return -1;
    return row;
}

// Source text in the colours of code: keywords of the first three classes and comments hold no
// expression.
bool CodeCell(ScreenCell c) {
    const std::uint32_t colour = c & 0xFF00u;
    return colour != 0x0100u && colour != 0x0200u && colour != 0x0300u && colour != 0x0500u;
}

// On a source row, the HLL expression under the cursor: its text becomes the HLL selection.
bool SelectExpression(WindowRecord* w) {
    int column = 0, line = 0;
    if (!WIN_CursorContentCell(w, &column, &line, nullptr)) return false;
    const ScreenCell* cells = w->bodyOrigin + static_cast<long>(line - w->scrollLine) * w->bufferColumns;
    const int p = column - w->scrollColumn, last = w->bufferColumns - w->maxFixedColumns - 1;
    int first = 0, end = 0;
    if (!HLL_ExpressionAtCursor(cells, p, last, CodeCell, &first, &end)) return false;
    std::string text;
    for (int c = first; c <= std::min(end, last); ++c) text += static_cast<char>(WIN_CellChar(cells[c]));
    HLL_SelectExpression(text);
    g_sel.kind = 3;
    WIN_SetCursorRange(w, first + w->scrollColumn, end + w->scrollColumn, line);
    return true;
}

void Select(WindowRecord* w) {
    g_sel = ListSelection{};
    EMU_ClearPopupSelection();
    const int row = RowAt(w);
    if (row < 0) return;
    const ListWindow* lw = WindowOf(w);
    const ListRow& r = lw->rows[static_cast<std::size_t>(row)];
    g_sel.address = AddressValue{r.address, lw->start.access};
    if (r.line != 0 && SelectExpression(w)) return;
    g_sel.kind = r.line == 0 ? 1 : 2;
    EMU_SelectPopupAddress(g_sel.address);
    WIN_SetCursorRange(w, -1, 0x10001000, w->cursorLine);
}

// The program breakpoint that starts at the selected address, or null.
const BreakpointRecord* SelectedBreakpoint() {
    const BreakpointRecord* b = EMU_FindBreakpointOfType(g_sel.address, BP_PROGRAM);
    return b && b->start.offset == g_sel.address.offset ? b : nullptr;
}

// A double click on a row sets a program breakpoint there, or deletes the one there.
void ToggleBreakpoint() {
    if (!g_sel.kind) return;
    RunText((SelectedBreakpoint() ? "Break.Delete " : "Break.Set ") + Compact(g_sel.address));
}

// The whole mark column cycles the breakpoint there: none -> set -> disabled -> enabled.
void CycleBreakDisable() {
    if (!g_sel.kind) return;
    const BreakpointRecord* b = SelectedBreakpoint();
    if (!b) return RunText("Break.Set " + Compact(g_sel.address));
    RunText(((b->options & BPO_DISABLED) ? "Break.ENable " : "Break.DISable ") + Compact(g_sel.address));
}

// The status line: the selected address and the function and offset it lies in.
void StatusLine(WindowRecord*) {
    if (!g_sel.kind) return;
    char text[600] = {};
    EMU_FormatAddressFixed(text, g_sel.address);
    std::string line = text;
    line += "  ";
    char where[512] = {};
    SYM_FormatAddressFunction(where, g_sel.address.offset);
    line += where;
    WIN_PutChars(line.c_str(), static_cast<int>(line.size()));
}

// Finds the command-line text in the source from the cursor row (or the first row) on; a hit is
// shown near the middle of the window and marked as the cursor range.
void FindText(WindowRecord* w, ListWindow& lw) {
    const char* text = CBF_CommandLineText();
    if (!text || !*text || !SourceOrder(lw) || lw.rows.empty()) {
        w->changeFlags |= WIN_CH_REDRAW;
        return;
    }
    int row = RowAt(w);
    if (row < 0) row = 0;
    const ListRow& from = lw.rows[static_cast<std::size_t>(row)];
    LineRecord* record = SYM_Hooks().autoLoadEntriesExist ? SYM_FindLastLineAt(from.address, nullptr, 0) : nullptr;
    SourceRecord* source = record ? SYM_LineSource(record) : nullptr;
    LineRecord** position = nullptr;
    for (std::uint32_t i = 0; source && source->lines && i < source->lineArrayCount && !position; ++i)
        if (source->lines[i] == record) position = source->lines + i;
    int column = row == RowAt(w) && from.line > 0 ? w->cursorColumn : -1;
    int offset = position && from.line > 0 ? std::max(0, from.line - record->firstLine) : 0;
    LineRecord** hit = position ? SYM_SearchSourceFromPosition(position, text, &column, &offset) : nullptr;
    if (!hit) {
        WIN_DeselectAllWindows();
        return;
    }
    const int found = (*hit)->firstLine + offset;
    // Half the height above the hit.
    const int half = std::max(1, w->geometry.height - w->geometry.headerLines) / 2;
    LineRecord* reached = *hit;
    int slot = -1;
    const int at = SYM_MoveLineCursor(*hit, nullptr, offset - half, 1, &reached, &slot);
    lw.start.offset = (at > 0 ? reached : *hit)->start;
    lw.skip = at > 0 ? at - 1 : offset;
    lw.followPc = false;
    lw.scrolled = true;
    lw.scrolledPc = CurrentPc().offset;
    Redraw(w);
    for (std::size_t i = 0; i < lw.rows.size(); ++i) {
        if (lw.rows[i].line != found || lw.rows[i].address != (*hit)->start) continue;
        WIN_SetCursorRange(w, column, column + static_cast<int>(std::strlen(text)) - 1, static_cast<int>(i) + w->scrollLine);
        break;
    }
}

int WindowProc(WindowRecord* w, int message) {
    ListWindow* lw = WindowOf(w);
    if (!lw) return 0;
    switch (message) {
        case WIN_MSG_CONTEXT: PrepareMenu(w); return 0;   // left unhandled: the window system opens the pop-up
        case WIN_MSG_PRESS: case WIN_MSG_SECOND_PRESS: Select(w); return 1;
        case 13:
            Select(w);
            g_sel.keyRow = g_sel.kind ? RowAt(w) : -1;
            return 1;
        case 14:
            if (g_sel.kind && g_sel.keyRow >= 0 && g_sel.keyRow == RowAt(w)) ToggleBreakpoint();
            WIN_DeselectAllWindows();
            return 1;
        case 15:
            if (g_sel.kind) RunText(EMU_State().runState ? std::string("Break") : "Go " + Compact(g_sel.address));
            WIN_DeselectAllWindows();
            return 1;
        case 20:
            if (g_sel.kind == 1 || g_sel.kind == 2) EMU_PopupBreakDialog();
            WIN_DeselectAllWindows();
            return 1;
        case WIN_MSG_HEADER_PRESS: {
            if (lw->marks != DATA_BreakpointMarkSource()) return 0;
            Select(w);
            const int cell = w->cursorColumn + w->maxFixedColumns;
            g_sel.markCell = cell >= 0 && cell < 10 ? cell : -1;
            if (g_sel.kind) w->cursorColumn = static_cast<std::int16_t>((g_sel.markCell >= 0 ? cell : kFixedColumns - 1) - w->maxFixedColumns);
            return 1;
        }
        case 108:
            if (lw->marks != DATA_BreakpointMarkSource() || !g_sel.kind) return 0;
            if (g_sel.markCell >= 0) ToggleBreakpoint();
            else CycleBreakDisable();
            return 1;
        case WIN_MSG_TEXT_LINE: FindText(w, *lw); return 1;
        case WIN_MSG_DOUBLE:
            Select(w);
            // On a variable: its value to be set in the command line.
            if (g_sel.kind == 3) HLL_PopupCommand(HLL_POPUP_SET_VALUE);
            else ToggleBreakpoint();
            return 1;
        case WIN_MSG_RELEASE: {
            // The pointer rests on a variable: its value as the tooltip.
            std::string text;
            if (g_sel.kind == 3 && HLL_SelectionValueText(&text))
                WIN_SetTooltip(w, text.c_str(), 0, w->cursorRange[0], w->cursorRange[2], w->cursorRange[1], w->cursorRange[2]);
            return 1;
        }
        case WIN_MSG_CLICKED:
            if (g_sel.kind) {
                EMU_SetTrackProgramAddress(g_sel.address);
                EMU_SetTrackDataAddress(g_sel.address);
            }
            return 1;
        case 106: {
            const char* text = WIN_SharedText();
            if (text[0] == ':' && (text[1] == 'A' || (text[1] && text[2] == 'A'))) {
                lw->followTrack = true;
                lw->followPc = false;
                w->changeFlags |= WIN_CH_REDRAW;
            }
            return 1;
        }
        case WIN_MSG_DRAG_QUERY:
            if (g_sel.kind) std::snprintf(WIN_SharedText(), 8, ":A:");
            return 1;
        default: return 0;
    }
}

int SetTrack(CommandValue) {
    g_list.track = true;
    return 1;
}
int SetOrder(CommandValue order) {
    g_list.order = static_cast<int>(order);
    return 1;
}
constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kListOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "M", "MARK", "  Mark   ", 0, DATA_OptionMark, nullptr},
    {K, "T", "TRACK", "  Track  ", 0, SetTrack, nullptr},
    {K, "TO", "TORDER", " TOrder  ", 0, SetOrder, nullptr},
    {K, "SO", "SORDER", " SOrder  ", 1, SetOrder, nullptr},
    {K, "COV", "COVERAGE", "COVerage ", 0, DATA_OptionCoverage, nullptr},
    {K, "F", "FLAG", "  Flag   ", 0, DATA_OptionFlag, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ListCommand(CommandValue mode) {
    ListWindow lw;
    lw.mode = static_cast<int>(mode) ? static_cast<int>(mode)
                                     : (EMU_State().debugMode & 3) == 1 ? LIST_MIX
                                     : (EMU_State().debugMode & 3) == 2 ? LIST_HLL
                                                                        : LIST_ASM;
    g_list.track = false;
    g_list.order = -1;
    DATA_MarkSelection() = MarkSelection{DATA_BreakpointMarkSource(), 0};
    CBF_SkipBlanks();
    const char* from = CBF_Cursor();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& v = PAR_Result();
    if (type == PAR_BIT_EMPTY) {
        lw.followPc = true;
        lw.start = CurrentPc();
    } else if (type == PAR_BIT_ADDRRANGE) {
        const ParAddrRange& ar = v.value.adrr;
        lw.start = AddressValue{static_cast<std::uint32_t>(ar.elemente[0].address), ar.elemente[0].access};
        lw.range = true;
        lw.rangeEnd = static_cast<std::uint32_t>(ar.elemente[ar.elnumber - 1].address);
    } else {
        lw.start = AddressValue{static_cast<std::uint32_t>(v.value.adr.address), v.value.adr.access};
    }
    if (type != PAR_BIT_EMPTY) {
        lw.reevaluate = v.s_variable != 0;
        lw.argument.assign(from, static_cast<std::size_t>(CBF_Cursor() - from));
        while (!lw.argument.empty() && (lw.argument.back() == ' ' || lw.argument.back() == '/')) lw.argument.pop_back();
    }
    if (!lw.start.access || lw.start.access == 0x3F100000u || lw.start.access == 0x80000000u || lw.start.access == 0xBF100000u)
        lw.start.access = ACCESS_P;
    lw.start.offset &= ~(kUnit - 1);
    CBF_SkipBlanks();
    CBF_ReadOptions(kListOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    lw.settings = DIS_Settings();
    lw.head = lw.settings.headMargin;
    lw.bottom = lw.settings.bottomMargin;
    lw.order = g_list.order;
    lw.marks = DATA_MarkSelection().source ? DATA_MarkSelection().source : DATA_BreakpointMarkSource();
    lw.markMask = DATA_MarkSelection().mask;
    if (g_list.track) {
        // Without an address the window follows the tracked program address of other windows.
        lw.head = lw.bottom = 50;
        if (type == PAR_BIT_EMPTY) {
            lw.followPc = false;
            lw.followTrack = true;
        } else {
            lw.trackExpression = true;
            lw.reevaluate = false;
        }
    }
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kFixedColumns, 2, 0, 0, 0);
    if (!w) return 1;
    g_list.windows[w] = lw;
    w->kindNumber = 31;
    w->contentWidth = 2 * lw.settings.codeBytes + 2 + lw.settings.labelWidth + lw.settings.mnemonicWidth +
                      lw.settings.commentWidth + 2;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->scrollProc = Scroll;
    w->destroyNotify = Destroyed;
    w->windowProc = WindowProc;
    w->infoPrinter = StatusLine;
    w->localMenu = kLocalMenu;
    w->buttonMenu = ButtonBar();
    WIN_ShowNewWindow();
    return 1;
}

CommandEntry kDataCommands[] = {
    {CMD_HEADER, nullptr, nullptr, "[ok]", 0, nullptr, nullptr},
    {CMD_COMMAND, "L", "LIST", "  List   ", 0, ListCommand, "emu:d.l"},
    {CMD_COMMAND, "LA", "LISTASM", " ListAsm ", LIST_ASM, ListCommand, "emu:d.la"},
    {CMD_COMMAND, "LM", "LISTMIX", " ListMix ", LIST_MIX, ListCommand, "emu:d.lm"},
    {CMD_COMMAND, "LH", "LISTHLL", " ListHll ", LIST_HLL, ListCommand, "emu:d.lh"},
    {CMD_COMMAND, "GREP", nullptr, "  GREP   ", 0, GREP_Command, "emu:d.grep"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

// The source lines of the line record that starts at the address (with the lines before it that
// belong to no other record) and the end of its address range; false when none starts there.
bool LIST_SourceLines(std::uint32_t address, std::vector<std::pair<int, std::string>>* lines, std::uint32_t* end) {
    if (!SYM_Hooks().autoLoadEntriesExist) return false;
    int count = 0;
    const LineRecord* l = SYM_FindLine(address, &count, 1);
    if (!l || l->start != address) return false;
    LineRecord* record = nullptr;
    int line = SYM_SourceSeekLine(address, nullptr, &record, 0, 0);
    if (line <= 0 || !record) return false;
    *end = l->end + 1;
    for (int guard = 0; line > 0 && guard < 255; ++guard) {
        char text[512] = {};
        const WinKeptOutput kept(text, 400);
        const int next = SYM_SourceReadLine(0, nullptr);
        lines->push_back({line, std::string(text, static_cast<std::size_t>(WIN_Output().column))});
        line = next;
    }
    WIN_SelectOutputArea(3);
    return true;
}


const CommandEntry* LIST_DataCommands() { return kDataCommands; }

const std::vector<ListRow>& LIST_Rows(const WindowRecord* w) {
    static const std::vector<ListRow> none;
    const ListWindow* lw = WindowOf(w);
    return lw ? lw->rows : none;
}
std::uint32_t LIST_BreakpointAttribute() { return kBreakAttribute; }
std::uint32_t LIST_StepAttribute(int age) { return kStepAttributes[std::clamp(age, 0, 4)]; }
std::uint32_t LIST_MarkedAttribute() { return kMarkedAttribute; }
const ListSelectionView LIST_Selection() {
    return ListSelectionView{g_sel.kind, g_sel.address, g_sel.hasThere, g_sel.there};
}
const LocalMenuEntry* LIST_LocalMenu() { return kLocalMenu; }

void LIST_ResetForTests() {
    g_sel = ListSelection{};
    g_list = ListState{};
}
