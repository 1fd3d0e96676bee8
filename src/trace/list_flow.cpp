#include "trace/list_flow.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "debug/access.h"
#include "debug/address.h"
#include "sym/sym.h"
#include "trace/list.h"
#include "trace/source.h"
#include "views/disasm.h"
#include "views/list.h"

namespace {

constexpr int kWalkBack = 256;        // records searched back for a branch target to decode from
constexpr int kMaxInstruction = 10;   // bytes of the longest instruction
constexpr int kCodeRead = 16;         // what the disassembler needs readable
constexpr int kLineNumberWidth = 7;   // a source line's number, at the right of the record column
constexpr const char* kArrow = "  > ";

TraceRecord Read(std::int32_t n) {
    TraceRecord r;
    TRACE_CurrentSource()->readRecord(n, &r);
    return r;
}

bool Fetch(const TraceRecord& r) { return TRACE_IsFetch(r); }

// Where decoding may begin for a range starting at `first`: a branch target (a fetch that does
// not follow the fetch before it) not far before it, or the oldest record.
std::int32_t DecodeStart(std::int32_t first) {
    const TraceSource* s = TRACE_CurrentSource();
    std::int32_t from = first;
    for (std::int32_t n = first, left = kWalkBack; n > *s->firstRecord && left > 0; --n, --left) {
        const TraceRecord r = Read(n);
        if (!Fetch(r)) continue;
        std::int32_t m = n - 1;
        TraceRecord before{};
        while (m >= *s->firstRecord && !Fetch(before = Read(m))) --m;
        from = n;
        if (m < *s->firstRecord || before.address.offset + 2 != r.address.offset) break;
    }
    return from;
}

struct Instruction {
    std::int32_t record = TRACE_NOT_GIVEN;   // its first fetch
    std::uint32_t address = 0, end = 0, next = 0;   // its bytes, and the next fetch expected in it
    std::uint8_t code[kCodeRead] = {};
    DisResult dis;
    DisResult analysis;   // with DIAG: the flow word and a direct transfer's target
};

Instruction Decode(std::int32_t n, const TraceRecord& r, std::uint32_t modes) {
    Instruction i;
    i.record = n;
    i.address = r.address.offset;
    AddressValue at = r.address;
    at.access = TRACE_ACCESS_P;
    EMU_ReadMemoryAnyWidth(at, i.code, sizeof i.code);
    if (modes & TLM_DIAG) i.analysis = DIS_Disassemble(at, i.code, kMaxInstruction, DIS_ANALYSIS);
    i.dis = DIS_Disassemble(at, i.code, kMaxInstruction, 0);
    i.next = i.address + 2;
    i.end = i.address + std::max<std::uint32_t>(i.dis.length, 2);
    return i;
}

std::string Padded(std::string s, int width) {
    if (static_cast<int>(s.size()) < width) s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

// What the disassembler's analysis tells of an instruction: each data access ("RD-", "WR-" or
// both, and its byte count), the address an absolute operand names, and its flow word with the
// target of a direct transfer.
std::string AccessAnalysis(const Instruction& i) {
    const DisResult& a = i.analysis;
    std::string t = " --> ";
    char buf[32];
    for (const DisAccess& x : i.dis.accesses) {
        if (!x.flags) break;
        if (!x.bytes) continue;
        if (x.flags & DIS_READ) t += "RD-";
        if (x.flags & DIS_WRITE) t += "WR-";
        std::snprintf(buf, sizeof buf, "%02X ", x.bytes);
        t += buf;
    }
    if (i.dis.accesses[0].flags & DIS_ADDRESS_KNOWN) {
        std::snprintf(buf, sizeof buf, "(%08X) ", i.dis.accessAddress);
        t += buf;
    }
    if (a.flow) {
        std::snprintf(buf, sizeof buf, "| %X", a.flow);
        t += buf;
        if ((a.flow & 0x3) && a.hasTarget) {
            std::snprintf(buf, sizeof buf, ", %08X", a.target.offset);
            t += buf;
        }
    }
    return t;
}

// The instruction's line: the arrow cell, then by the modes its address, its code bytes and its
// label, the disassembly, its symbolic comment and its access analysis.
std::string InstructionText(const Instruction& i, std::uint32_t modes) {
    const DisSettings& s = DIS_Settings();
    std::string t = std::string(TRACE_RECORD_COLUMNS, ' ') + kArrow;
    if (modes & TLM_ADDRESS) {
        char buf[16] = {};
        EMU_FormatAddressFixed(buf, AddressValue{i.address, TRACE_ACCESS_P});
        buf[10] = 0;
        t += std::string(buf) + " ";
    }
    if (modes & TLM_CODE) {
        const int width = 2 * s.codeBytes + 2;
        const int shown = std::min<int>(static_cast<int>(i.dis.length), (width - 1) / 2);
        std::string code;
        for (int k = 0; k < shown; ++k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", i.code[k]);
            code += hex;
        }
        t += Padded(code, width);
    }
    if (modes & TLM_LABEL) {
        const SymbolItem* l = SYM_StaticAt(i.address);
        std::string label = l && l->start == i.address ? std::string(l->name, l->nameLength) : "";
        if (static_cast<int>(label.size()) >= s.labelWidth) label.resize(static_cast<std::size_t>(std::max(0, s.labelWidth - 1)));
        t += Padded(label, s.labelWidth);
    }
    const std::size_t asmAt = t.size();
    t += i.dis.text;
    if ((modes & TLM_COMMENT) && !i.dis.symbolic.empty()) {
        t = Padded(t, static_cast<int>(asmAt) + s.mnemonicWidth);
        t += " ; " + i.dis.symbolic;
    }
    if (modes & TLM_DIAG) t += AccessAnalysis(i);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The lines of a finished instruction: the source lines it begins, then the instruction.
void Emit(const Instruction& i, std::uint32_t modes, std::vector<FlowLine>& out) {
    if (modes & (TLM_HLL | TLM_HLLONLY)) {
        std::vector<std::pair<int, std::string>> lines;
        std::uint32_t lineEnd = 0;
        if (LIST_SourceLines(i.address, &lines, &lineEnd))
            for (const auto& [number, text] : lines) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%*d", kLineNumberWidth, number);
                std::string row = std::string(TRACE_RECORD_COLUMNS - kLineNumberWidth, ' ') + buf + " " + text;
                while (!row.empty() && row.back() == ' ') row.pop_back();
                out.push_back(FlowLine{row, TRACE_NOT_GIVEN, i.address});
            }
        if (!out.empty() && (modes & TLM_TIME)) out.back().timeRecord = i.record;
    }
    if ((modes & TLM_ASM) && !(modes & TLM_HLLONLY))
        out.push_back(FlowLine{InstructionText(i, modes), (modes & TLM_TIME) ? i.record : TRACE_NOT_GIVEN, i.address, true});
}

}  // namespace

std::string TRACE_InstructionLine(std::int32_t record, std::uint32_t modes) {
    return InstructionText(Decode(record, Read(record), modes), modes).substr(TRACE_RECORD_COLUMNS);
}

std::size_t TRACE_FlowTextStart() { return TRACE_RECORD_COLUMNS + std::char_traits<char>::length(kArrow); }

std::uint32_t TRACE_ListModes(const std::vector<TraceItem>& items) {
    std::uint32_t modes = 0;
    for (const TraceItem& i : items)
        if (i.flags & TI_LIST_MODE) modes |= i.parameter[0] == TRACE_MODE_MIX ? TLM_ASM | TLM_HLL : 1u << i.parameter[0];
    return modes;
}

bool TRACE_ListShowsFlow(std::uint32_t modes) { return (modes & (TLM_ASM | TLM_HLL | TLM_HLLONLY)) != 0; }

FlowLines TRACE_FlowLines(std::uint32_t modes, std::int32_t first, std::int32_t last) {
    FlowLines out;
    out.before.resize(static_cast<std::size_t>(std::max(0, last - first + 1)));
    if (!TRACE_ListShowsFlow(modes) || last < first) return out;
    const TraceSource* s = TRACE_CurrentSource();
    Instruction open;   // the instruction whose fetches are still coming
    bool pending = false;
    for (std::int32_t n = DecodeStart(first); n <= last; ++n) {
        const TraceRecord r = Read(n);
        const std::uint32_t a = r.address.offset;
        if (pending && Fetch(r) && a == open.next && a < open.end) {
            open.next = a + 2;
            continue;
        }
        // Any other record follows the open instruction's fetches: its line goes in front.
        if (pending && n >= first) Emit(open, modes, out.before[static_cast<std::size_t>(n - first)]);
        pending = false;
        if (Fetch(r) && (a & 1) == 0) {
            open = Decode(n, r, modes);
            pending = true;
        }
    }
    if (pending && last == *s->lastRecord) Emit(open, modes, out.after);
    return out;
}
