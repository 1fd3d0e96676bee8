#include "views/list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/later.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "sym/sym.h"
#include "views/disasm.h"
#include "views/grep.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/winmgr.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kFixedColumns = 22;   // 10 mark characters, a blank, the 10-character address, a separator
constexpr std::uint32_t kPlain = 0x2000000;
constexpr std::uint32_t kSourceAttribute = 0x2003000;
constexpr std::uint32_t kBreakAttribute = 0x2004400;
constexpr std::uint32_t kDisabledBreakAttribute = 0x2004600;
constexpr std::uint32_t kStepAttributes[5] = {0x2005000, 0x2005200, 0x2005400, 0x2005600, 0x2005800};
constexpr std::uint32_t kUnit = 2;   // H8 instructions are whole words

struct ListWindow {
    int mode = LIST_ASM;
    bool followPc = false;
    bool followTrack = false;   // follows the tracked program address other windows publish
    bool range = false;
    AddressValue start{};
    std::uint32_t rangeEnd = 0;
    int head = 20, bottom = 40;   // margins in percent
    DisSettings settings;
    std::vector<ListRow> rows;
    // What the last draw showed: while it is all the same, only the PC mark moves.
    std::vector<std::uint8_t> shown;
    bool cutShown = false;
};

struct ListState {
    std::map<const WindowRecord*, ListWindow> windows;
    int nextMode = LIST_ASM;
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

// The start address that shows `n` rows above `target`: walks forward from a point far enough
// before it until the walk lands on the target; a misaligned start moves up one unit at a time,
// and a window that follows the PC at last starts right at it.
std::uint32_t RowsBefore(std::uint32_t target, std::uint32_t access, int n, bool exactLast, int lines) {
    std::uint32_t back = ((static_cast<std::uint32_t>(n) * 8 + 40) / kUnit) * kUnit;
    back = (back + 3) & ~3u;
    std::uint32_t from = back > target ? 0 : target - back;
    for (int attempt = 0; attempt < 4; ++attempt, from += kUnit) {
        CodeBlock block;
        block.start.access = access;
        std::vector<std::uint32_t> walked;
        std::uint32_t at = from;
        for (int i = 0; i < 500 && at < target; ++i) {
            std::uint8_t ok[16];
            EnsureBlock(block, at, lines);
            walked.push_back(at);
            const std::uint32_t length = Decode(block, at, ok, 150).length;
            // A window that follows the PC cuts the instruction that covers it (a row of slashes).
            at = exactLast && at + length > target ? target : at + length;
        }
        if (at == target) {
            if (walked.size() <= static_cast<std::size_t>(n)) return walked.empty() ? target : walked.front();
            return walked[walked.size() - static_cast<std::size_t>(n)];
        }
        if (from >= target) break;
    }
    return target;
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

// The source lines of the line record that starts at the address (with the lines before it that
// belong to no other record) and the end of its address range; false when none starts there.
bool SourceLines(std::uint32_t address, std::vector<std::pair<int, std::string>>* lines, std::uint32_t* end) {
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
        WIN_OutputToText(text, 400);
        const int next = SYM_SourceReadLine(0, nullptr);
        lines->push_back({line, std::string(text, static_cast<std::size_t>(WIN_Output().column))});
        line = next;
    }
    WIN_SelectOutputArea(3);
    return true;
}

// Chooses where a window that follows the PC starts: it keeps its start while the PC stays inside
// the zone between the margins, scrolls one row when the PC starts the row just below it, and
// otherwise re-anchors so that the PC row lands on the head margin.
void Track(ListWindow& lw, AddressValue pc, int lines) {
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
        return;
    }
    lw.start = AddressValue{RowsBefore(pc.offset, pc.access, head, true, lines), pc.access};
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

void DrawFixed(int line, const ListRow& row, std::uint32_t access) {
    char mark[11] = {};
    std::uint32_t attribute = MarkOf(row.address, std::max<std::uint32_t>(row.length, 1), mark);
    WIN_SelectOutputArea(2);
    WIN_SetPosition(0, line);
    WIN_SetAttribute(attribute ? attribute : kPlain);
    WIN_PutChars(mark, 10);
    WIN_SetAttribute(kPlain);
    WIN_PutChar(' ');
    const int age = row.line == 0 ? StepAge(row.address) : -1;
    if (age >= 0) WIN_SetAttribute(kStepAttributes[age]);
    char text[16];
    if (row.line == 0) {
        EMU_FormatAddressFixed(text, AddressValue{row.address, access});
        text[10] = 0;
    } else {
        std::snprintf(text, sizeof text, "%10d", row.line);
    }
    WIN_PutChars(text, 10);
    WIN_SetAttribute(kPlain);
    WIN_PutChar('|');
    WIN_SelectOutputArea(3);
}

// One disassembly row: up to (code width - 1) / 2 bytes, the label, then mnemonic and operands
// with the symbolic text as a comment.
void DrawCodeRow(int line, std::uint32_t address, const DisResult& r, const std::uint8_t* code,
                 const std::uint8_t* okays, const DisSettings& s, bool cut) {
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
    (void)address;
    text.resize(text.size() + static_cast<std::size_t>(s.labelWidth), ' ');
    if (cut) {
        text += "////////////////";
    } else {
        text += r.text;
        if (!r.symbolic.empty()) {
            const std::size_t comment = static_cast<std::size_t>(codeWidth + s.labelWidth + s.mnemonicWidth);
            if (text.size() < comment) text.resize(comment, ' ');
            else text += ' ';
            text += "; " + r.symbolic;
        }
    }
    WIN_SetPosition(0, line);
    WIN_SetAttribute(kPlain);
    WIN_PutString(text.c_str());
    WIN_FillToEndOfLine(WIN_BlankCell());
}

// The PC row carries the window's line mark and is the cursor row; without one the mark goes.
void MarkPc(WindowRecord* w, int pcLine) {
    if (pcLine >= 0) {
        WIN_SetLineMark(-1, -1, pcLine, 1, 1);
        WIN_SetCursorRange(w, -1, 0x10001000, pcLine);
    } else {
        WIN_ClearLineMark();
        w->lineMark[0] = -1;
    }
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
    WIN_SetAttribute(kPlain);
    WIN_PutString("            addr/line|");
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
    if (lw->followPc && pcValid) Track(*lw, pc, lines);
    AddressValue tracked{};
    if (lw->followTrack && EMU_TrackProgramAddress(&tracked)) {
        tracked.offset &= ~(kUnit - 1);
        if (!tracked.access) tracked.access = lw->start.access;
        Track(*lw, tracked, lines);
    }
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(kPlain);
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
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) {
        add(r->start.offset), add(r->end.offset), add(r->types), add(r->options), add(r->state);
    }
    if (DIS_StepTraceOn())
        for (int i = 0; i < 5; ++i) add(DIS_StepTrace()[i].pc), add(static_cast<std::uint32_t>(DIS_StepTrace()[i].mode));
    if (lw->mode == LIST_ASM && !lw->cutShown && !(lw->followPc && RowCovers(lw->rows, pc.offset)) &&
        inputs == lw->shown && !lw->rows.empty()) {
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
    int pcLine = -1;
    bool ended = false;
    for (int line = 0; line < lines; ++line) {
        if (ended || (lw->range && at > lw->rangeEnd)) {
            ended = true;
            // Rows past the end of the listing stay empty.
            WIN_SetPosition(0, line);
            WIN_SetAttribute(kPlain);
            WIN_FillToEndOfLine(WIN_BlankCell());
            WIN_SelectOutputArea(2);
            WIN_SetPosition(0, line);
            WIN_FillToEndOfLine(WIN_BlankCell());
            WIN_SelectOutputArea(3);
            lw->rows.push_back(ListRow{at, kUnit, 0});
            at += kUnit;
            continue;
        }
        if (lw->mode == LIST_MIX) {
            std::vector<std::pair<int, std::string>> source;
            std::uint32_t end = 0;
            const bool fresh = lw->rows.empty() || lw->rows.back().line == 0 || lw->rows.back().address != at;
            if (fresh && SourceLines(at, &source, &end) && !source.empty()) {
                for (std::size_t i = 0; i < source.size() && line < lines; ++i, ++line) {
                    lw->rows.push_back(ListRow{at, end - at, source[i].first});
                    WIN_SetPosition(0, line);
                    WIN_SetAttribute(kSourceAttribute);
                    WIN_PutString(source[i].second.c_str());
                    WIN_FillToEndOfLine(WIN_BlankCell());
                    DrawFixed(line, lw->rows.back(), block.start.access);
                }
                --line;
                continue;
            }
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
        DrawCodeRow(line, at, r, code, okays, lw->settings, cut);
        lw->rows.push_back(ListRow{at, r.length, 0});
        DrawFixed(line, lw->rows.back(), block.start.access);
        if (pcValid && at == pc.offset && pcLine < 0) pcLine = line;
        const std::uint64_t next = static_cast<std::uint64_t>(at) + r.length;
        if (next > 0xFFFFFFFFull) ended = true;
        at = static_cast<std::uint32_t>(next);
    }
    MarkPc(w, pcLine);
    DIS_Settings() = saved;
    return 1;
}

int Check(WindowRecord* w) {
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Scroll(WindowRecord* w, int delta) {
    ListWindow* lw = WindowOf(w);
    if (!lw || lw->rows.empty()) return;
    lw->followPc = false;
    if (delta > 0) {
        const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(delta), lw->rows.size() - 1);
        lw->start.offset = lw->rows[i].address;
    } else if (delta < 0) {
        lw->start.offset = RowsBefore(lw->start.offset, lw->start.access, -delta, false, 40);
    }
    w->changeFlags |= WIN_CH_REDRAW;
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
#undef LIST_BUTTON

// Before the menu opens: the instruction at the selection decides which entries make sense.
void PrepareMenu() {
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

int RowAt(WindowRecord* w) {
    const ListWindow* lw = WindowOf(w);
    const int row = w->cursorLine - w->scrollLine;
    if (!lw || row < 0 || row >= static_cast<int>(lw->rows.size())) return -1;
    return row;
}

void Select(WindowRecord* w) {
    g_sel = ListSelection{};
    const int row = RowAt(w);
    if (row < 0) return;
    const ListWindow* lw = WindowOf(w);
    const ListRow& r = lw->rows[static_cast<std::size_t>(row)];
    g_sel.kind = r.line == 0 ? 1 : 2;
    g_sel.address = AddressValue{r.address, lw->start.access};
    WIN_SetCursorRange(w, -1, 0x10001000, w->cursorLine);
}

// A double click on a row sets a program breakpoint there, or deletes the one there.
void ToggleBreakpoint() {
    if (!g_sel.kind) return;
    const BreakpointRecord* b = EMU_FindBreakpointOfType(g_sel.address, BP_PROGRAM);
    const bool at = b && b->start.offset == g_sel.address.offset;
    RunText((at ? "Break.Delete " : "Break.Set ") + Compact(g_sel.address));
}

int WindowProc(WindowRecord* w, int message) {
    ListWindow* lw = WindowOf(w);
    if (!lw) return 0;
    switch (message) {
        case 1: PrepareMenu(); return 1;
        case 2: case 5: case 13: Select(w); return 1;
        case 4:
            Select(w);
            ToggleBreakpoint();
            return 1;
        case 100:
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
        case 107:
            if (g_sel.kind) std::snprintf(WIN_SharedText(), 8, ":A:");
            return 1;
        default: return 0;
    }
}

int ListCommand(CommandValue mode) {
    ListWindow lw;
    lw.mode = static_cast<int>(mode) ? static_cast<int>(mode)
                                     : (EMU_State().debugMode & 3) == 1 ? LIST_MIX
                                     : (EMU_State().debugMode & 3) == 2 ? LIST_HLL
                                                                        : LIST_ASM;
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
    if (!lw.start.access || lw.start.access == 0x3F100000u || lw.start.access == 0x80000000u) lw.start.access = ACCESS_P;
    lw.start.offset &= ~(kUnit - 1);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    lw.settings = DIS_Settings();
    lw.head = lw.settings.headMargin;
    lw.bottom = lw.settings.bottomMargin;
    WindowRecord* w = WIN_CreateWindow(WIN_CF_REUSE, kFixedColumns, 2, 0, 0, 0);
    if (!w) return 1;
    g_list.windows[w] = lw;
    w->kindNumber = 31;
    w->title = "List";
    w->contentWidth = 2 * lw.settings.codeBytes + 2 + lw.settings.labelWidth + lw.settings.mnemonicWidth +
                      lw.settings.commentWidth + 2;
    w->contentHeight = WIN_UNKNOWN_SIZE;
    w->redraw = Redraw;
    w->checkProc = Check;
    w->scrollProc = Scroll;
    w->destroyNotify = Destroyed;
    w->windowProc = WindowProc;
    w->localMenu = kLocalMenu;
    w->buttonMenu = EMU_VmActive() ? kVmButtons : kButtons;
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
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the loaders' commands
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* LIST_DataCommands(const CommandEntry* loaders) {
    if (loaders && CBF_Kind(loaders) == CMD_HEADER) ++loaders;
    kDataCommands[sizeof kDataCommands / sizeof kDataCommands[0] - 2].value = loaders ? CBF_TableValue(loaders) : 0;
    return kDataCommands;
}

const std::vector<ListRow>& LIST_Rows(const WindowRecord* w) {
    static const std::vector<ListRow> none;
    const ListWindow* lw = WindowOf(w);
    return lw ? lw->rows : none;
}
std::uint32_t LIST_BreakpointAttribute() { return kBreakAttribute; }
std::uint32_t LIST_StepAttribute(int age) { return kStepAttributes[std::clamp(age, 0, 4)]; }
const ListSelectionView LIST_Selection() {
    return ListSelectionView{g_sel.kind, g_sel.address, g_sel.hasThere, g_sel.there};
}
const LocalMenuEntry* LIST_LocalMenu() { return kLocalMenu; }

void LIST_ResetForTests() {
    g_sel = ListSelection{};
    g_list.windows.clear();
}
