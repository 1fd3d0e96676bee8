// Data.TABle (arrays of records) and Data.BDTAB (rings of buffer descriptors), printed by the value
// views' line printer; the table header form.
#include "views/data/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "views/data/values.h"
#include "views/data_marks.h"
#include "win/form.h"
#include "win/output.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// Shows memory in a window either as an array of equal records or as a ring of descriptors with
// the buffers they point to. The command parses the address, record size and format list into a
// ValueView and opens the window with one of two redraw functions. Both share the routine that
// prints the entries at a base address, and both map scroll lines to memory: the table computes
// its first record, while the ring is walked from its start. The header form works on the same
// view and window, changing the scroll line or track state and then requesting a redraw.
constexpr int kKindTable = 3, kKindDescriptors = 4;
constexpr std::uint32_t kDescriptorAttribute = 0xCE;
constexpr std::uint8_t kWrapBit = 0x20;   // in the descriptor's first byte

constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kSizePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <size> ", 0, nullptr, nullptr}, kEnd};

// The 1 is the record's own header line, which also keeps the result usable as a divisor in
// TableRedraw. Entries of 2 and 3 lines give 6.
int LinesPerRecord(const ValueView& v) {
    int n = 1;
    for (const ValueFormat& e : v.entries) n += e.count;
    return n;
}

std::uint32_t BigEndian(const std::uint8_t* b, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}

// The entries of one record or buffer from `line`; lines above `first` are only counted.
int PrintEntries(WindowRecord* w, ValueView& v, std::uint32_t base, int line, int first, int last) {
    for (const ValueFormat& e : v.entries) {
        if (line > last) return line;
        const int from = std::max(0, first - line);
        if (from < e.count) {
            const int to = std::min(last, line + e.count - 1);
            if (DATA_PrintValueLines(w, v, e, base, from, line + from, to) < 0) return -1;
        }
        line += e.count;
    }
    return line;
}

void MoveToCursor(WindowRecord* w, ValueView& v, int lines) {
    if (!v.moveToCursor) return;
    // The request is used up here, so later redraws leave the user's scrolling alone.
    v.moveToCursor = false;
    const std::int64_t record = (static_cast<std::int64_t>(v.cursor.offset) - v.first.offset) / v.recordSize;
    std::int64_t top = record * v.linesPerRecord - DATA_VisibleRows(w) / 2;
    top = std::clamp<std::int64_t>(top, 0, std::max(0, lines - 1));
    w->scrollLine = static_cast<std::int32_t>(top);
}

int TableRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp) return 0;
    ValueView& v = *vp;
    const int lpr = v.linesPerRecord;
    MoveToCursor(w, v, w->contentHeight);
    const int first = w->scrollLine, last = first + DATA_VisibleRows(w) - 1;
    v.lines.clear();
    std::int64_t record = first / lpr;
    v.headerIndex = static_cast<std::int32_t>(record);
    for (int line = static_cast<int>(record * lpr); line <= last; ++record) {
        const std::uint64_t at = v.first.offset + static_cast<std::uint64_t>(record) * v.recordSize;
        // `at` is computed in 64 bits so that a table without an end stops at the top of the
        // 32-bit address space instead of wrapping to 0.
        if (at > 0xFFFFFFFFull || (v.tableEnded && at > v.tableEnd)) break;
        if (line >= first) DATA_PrintIndexHeader(v, line, static_cast<std::uint32_t>(record));
        line = PrintEntries(w, v, static_cast<std::uint32_t>(at), line + 1, first, last);
        if (line < 0) return -1;
    }
    return 2;
}

// One descriptor line: its address and the decoded words.
void DescriptorLine(ValueView& v, int line, std::uint32_t address, const std::uint8_t* d, int size) {
    char text[16];
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SetPosition(11, line);
    std::snprintf(text, sizeof text, "%08X", address);
    WIN_SetAttribute(kDescriptorAttribute << 8);
    WIN_PutString(text);
    WIN_SelectOutputArea(3);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(0);
    auto field = [](const char* format, std::uint32_t value) {
        char t[16];
        std::snprintf(t, sizeof t, format, value);
        WIN_PutChar(' ');
        WIN_PutString(t);
        WIN_PutCell(0xC400u | 0x10u);
    };
    if (size == 16) {
        for (int k = 0; k < 4; ++k) field("%08X", BigEndian(d + 4 * k, 4));
    } else {
        field("%04X", BigEndian(d, 2));
        field("%04X", BigEndian(d + 2, 2));
        field("%08X", BigEndian(d + 4, 4));
    }
    WIN_FillToEndOfLine(WIN_BlankCell());
    (void)v;
}

int DescriptorRedraw(WindowRecord* w) {
    ValueView* vp = DATA_ValueViewOf(w);
    if (!vp) return 0;
    ValueView& v = *vp;
    // Only two layouts exist: any record size other than 16 is treated as 8, for the step as well
    // as for decoding.
    const int size = v.recordSize == 16 ? 16 : 8;
    const int first = w->scrollLine, last = first + DATA_VisibleRows(w) - 1;
    v.lines.clear();
    std::uint32_t at = v.first.offset;
    int line = 0;
    // The walk begins at the ring's start even when scrolled down, because each descriptor must be
    // read to find the wrap bit. Those above the window are read and counted but not printed.
    for (std::uint32_t index = 0; line <= last; ++index, at += static_cast<std::uint32_t>(size)) {
        if (v.tableEnded && at > v.tableEnd) break;
        std::uint8_t d[16] = {};
        if (EMU_ReadMemoryAnyWidth(AddressValue{at, v.first.access}, d, static_cast<std::uint32_t>(size)) != 1) {
            WIN_SelectOutputArea(3);
            // A failing descriptor may lie above the window; the error text then goes to the first
            // visible line.
            WIN_SetPosition(0, std::max(line, first));
            EMU_PrintErrorText();
            return -1;
        }
        if (line >= first) DescriptorLine(v, line, at, d, size);
        ++line;
        // Big-endian buffer addresses: at bytes 8 and 12 of a 16-byte descriptor, at byte 4 of an
        // 8-byte one. The second element is used for 16 bytes only; `d` is always 16 bytes long,
        // so reading it stays within bounds.
        const std::uint32_t buffers[2] = {BigEndian(d + (size == 16 ? 8 : 4), 4), BigEndian(d + 12, 4)};
        for (int b = 0; b < (size == 16 ? 2 : 1); ++b) {
            line = PrintEntries(w, v, buffers[b], line, first, last);
            if (line < 0) return -1;
        }
        // The wrap bit marks the ring's last descriptor, so only here does the walk learn the
        // content height.
        if (d[0] & kWrapBit) {
            w->contentHeight = line;
            return 1;
        }
    }
    return 2;
}

// ---- Header form ---------------------------------------------------------------------------

enum Role : std::int32_t { kIndex = 1, kFirst, kLast, kFind, kTrack };

// Serves all header items in three ways. A null buffer asks whether the item is switched on, a
// `*state` other than 1 asks for its text, and 1 carries out the input or click. The null test
// must come first, since the other two paths use the buffer.
int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    ValueView* v = DATA_ValueViewOf(w);
    if (!v) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    if (!buffer) return f->parameter == kTrack && v->track ? 1 : 0;
    if (*state != 1) {
        *state = 0;   // editable: the plain state greys a GUI control
        if (f->parameter == kIndex) return DATA_FieldText(buffer, std::to_string(std::max(0, v->headerIndex)) + ".");
        return DATA_FieldText(buffer, static_cast<const char*>(f->text));
    }
    switch (f->parameter) {
    case kIndex: {
        const std::uint32_t type = EMU_ParseValueString(buffer, PAR_BITS_INTCLASS);
        // Input that isn't an integer leaves the scroll position as it was.
        if (!(type & PAR_BITS_INTCLASS)) break;
        const std::int64_t top = static_cast<std::int64_t>(PAR_Result().value.u) * v->linesPerRecord;
        w->scrollLine = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, 0, std::max(0, w->contentHeight - 1)));
        break;
    }
    case kFirst: w->scrollLine = 0; break;
    case kLast:
        if (w->contentHeight != WIN_UNKNOWN_SIZE) w->scrollLine = std::max(0, w->contentHeight - v->linesPerRecord);
        break;
    case kFind: {
        char range[80];
        EMU_FormatRange(range, v->first, AddressValue{v->tableEnded ? v->tableEnd : v->first.offset, v->first.access});
        WIN_RunWindowCommand((std::string("Data.Find ") + range + " ").c_str());
        break;
    }
    case kTrack:
        v->track = v->track ? 0 : 3;
        // Switching tracking on also asks the next TableRedraw to scroll to the cursor.
        if (v->track) v->moveToCursor = true;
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
    Item(31, -1, 12, kTrack, 0, "Track"),
    FormField{},
};

}  // namespace

const FormField* DATA_TableHeaderForm() { return kHeaderForm; }

// A nonzero argument selects the descriptor ring, zero the table. The shared track option and
// format word are set to their defaults before the parts that read them are parsed, so nothing
// carries over from an earlier command.
int DATA_TableCommand(std::intptr_t descriptors) {
    DATA_TrackOption() = 0;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_SIMPLE | CBF_ARG_EMPTY);
    const ExprValue r = PAR_Result();
    ValueView v;
    if (type & PAR_BIT_ADDRRANGE) {
        v.first = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        v.tableEnd = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        v.tableEnded = true;
    } else if (type & PAR_BIT_ADDRESS) {
        v.first = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
    } else {
        CBF_RaiseError("##cbf_morearg");
    }
    EMU_ApplyDataClass(&v.first);
    CBF_ReadNumberArg(kSizePrompt);
    const std::int64_t size = PAR_Result().value.i;
    // TableRedraw and MoveToCursor divide by the record size or step by it, so 0 and negative
    // sizes must not get through.
    if (size < 1) CBF_RaiseError("##cbf_valtoosmall");
    DATA_FormatWord() = DATA_FORMAT_DEFAULT;
    v.entries = DATA_ParseFormatList(nullptr, true);
    CBF_ReadOptions(DATA_ViewOptions());
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without a format list each record is shown as a dump of its offsets 0 to 15. This must
    // precede LinesPerRecord, which counts the entries.
    if (v.entries.empty()) {
        ValueFormat e;
        e.start = AddressValue{0, 0};
        e.end = 15;
        e.format = DATA_FMT_DUMP;
        e.width = 16;
        v.entries.push_back(e);
    }
    const MarkSelection marks = DATA_MarkSelection();
    v.kind = descriptors ? kKindDescriptors : kKindTable;
    v.marks = marks.source;
    v.markMask = marks.mask;
    v.track = DATA_TrackOption() ? 3 : 0;
    v.recordSize = static_cast<std::uint32_t>(std::min<std::int64_t>(size, 0xFFFFFFFF));
    v.linesPerRecord = LinesPerRecord(v);
    // Stays unknown for a table without an end, for a total too large for 32 signed bits, and for
    // a ring, whose height DescriptorRedraw sets at the wrap bit.
    std::int32_t lines = WIN_UNKNOWN_SIZE;
    if (v.tableEnded && !descriptors) {
        const std::uint64_t records = (static_cast<std::uint64_t>(v.tableEnd - v.first.offset) + v.recordSize - 1) / v.recordSize;
        const std::uint64_t total = records * static_cast<std::uint64_t>(v.linesPerRecord);
        if (total < 0x7FFFFFFFull) lines = static_cast<std::int32_t>(total);
    }
    WindowRecord* w = DATA_OpenValueView(std::move(v), descriptors ? "Data.BDTAB" : "Data.TABle",
                                         descriptors ? DescriptorRedraw : TableRedraw, kHeaderForm);
    if (w) w->contentHeight = lines;
    return 1;
}
