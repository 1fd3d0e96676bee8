// Breakpoints set in numbers from the symbol database: guards around the sections, entry and exit
// marks of functions, a mark or an HLL breakpoint per source line (Break.SetSec, SetFunc, SetLine,
// SetHll), and Y.EXIT, a function's single return instruction.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "core/timing.h"
#include "cpu/dis.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "debug/setup.h"
#include "expr/access_h8.h"
#include "link/emu_state.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_frame.h"

namespace {

constexpr std::uint32_t kAlpha = 0x20, kBeta = 0x40, kCharly = 0x80;
constexpr std::uint32_t kGuard = BP_PROGRAM | BP_READ | BP_WRITE;
constexpr int kMaxExits = 1024;
constexpr int kKeepAliveEvery = 16;
// The debugger core's minimum distance between two marks.
constexpr std::uint32_t kMinimumDistance = 2;
constexpr std::uint32_t kDecodeForFlow = 0x1;  // the decoder's analysis mode

// Settings of one SetFunc or SetLine command. They stay in place afterwards, so ResetOptions must
// run before the next command reads its options.
struct MarkOptions {
    std::uint32_t prefetch = 2, alignment = 2;
    bool tags = false, allReturns = false, simple = false, onlyAB = false;
    int interrupts = 0;  // 0 default, 1 INTR, 2 NOINTR
    std::uint32_t lineType = kAlpha;
} g_opt;

// The masks need an alignment that is a power of two. With 2, 0x1001 goes up to 0x1002 and down to
// 0x1000; with 1, both functions leave the address alone.
std::uint32_t AlignUp(std::uint32_t a) { return (a + g_opt.alignment - 1) & ~(g_opt.alignment - 1); }
std::uint32_t AlignDown(std::uint32_t a) { return a & ~(g_opt.alignment - 1); }

void Mark(std::uint32_t address, std::uint32_t access, std::uint32_t types) {
    EMU_AddBreakpointSimple(AddressValue{address, access}, nullptr, types);
}

void KeepAlive(int n) {
    if (n % kKeepAliveEvery == 0) HOST_RefreshDisplay();
}

// A user break ends the work with "interrupted"; what was set stays.
void PollBreak() {
    if (HOST_CheckBreak(0)) {
        // The marks made so far are replanned here because the stop keeps the command from
        // reaching its own replan.
        EMU_ReplanBreakpoints();
        HOST_ReportInterrupted();
        CBF_StopQuietly();
    }
}

#define PROMPT(name, text)                                                                        \
    const CommandEntry name[] = {{CMD_REMEMBER, nullptr, nullptr, text, 0, nullptr, nullptr}, \
                                 {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}}
PROMPT(kFetchPrompt, " <fetch> ");
PROMPT(kAlignPrompt, " <align> ");
#undef PROMPT

int NoPrefetch(CommandValue) {
    g_opt.prefetch = 0;
    g_opt.alignment = 1;
    return 1;
}
// Both numbers are optional, and the alignment is read only after a fetch size. With 4 and 2, a
// function at 0x1000 gets its entry mark at 0x1004.
int Prefetch(CommandValue) {
    g_opt.prefetch = static_cast<std::uint32_t>(EMU_Setup().prefetch);
    g_opt.alignment = static_cast<std::uint32_t>(EMU_Setup().alignment);
    if (CBF_ReadNumberArg(kFetchPrompt) != PAR_BIT_EMPTY) {
        g_opt.prefetch = static_cast<std::uint32_t>(CBF_Result().value.u);
        if (CBF_ReadNumberArg(kAlignPrompt) != PAR_BIT_EMPTY) g_opt.alignment = static_cast<std::uint32_t>(CBF_Result().value.u);
    }
    // Rejects 0 and whatever is not a power of two: 6 & 5 leaves 4, while 4 & 3 leaves 0.
    if (g_opt.alignment == 0 || (g_opt.alignment & (g_opt.alignment - 1))) CBF_RaiseValueTooLarge();
    return 1;
}
enum MethodOption { kTags, kSimple, kOnlyAB, kAllReturns };
// The flags add up, but SetFuncCommand tests TAGS first and ALLRET second, so SIMPLE acts only
// without those two.
int Method(CommandValue which) {
    (which == kTags ? g_opt.tags : which == kSimple ? g_opt.simple : which == kOnlyAB ? g_opt.onlyAB : g_opt.allReturns) = true;
    return 1;
}
int Interrupts(CommandValue mode) {
    g_opt.interrupts = static_cast<int>(mode);
    return 1;
}
int LineType(CommandValue type) {
    g_opt.lineType = static_cast<std::uint32_t>(type);
    return 1;
}

const CommandEntry kFuncOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "TAGS", nullptr, "  TAGS   ", kTags, Method, nullptr},
    {CMD_KEYWORD, "ALLRET", nullptr, " ALLRET  ", kAllReturns, Method, nullptr},
    {CMD_KEYWORD, "SIMPLE", nullptr, " SIMPLE  ", kSimple, Method, nullptr},
    {CMD_KEYWORD, "ONLYAB", nullptr, " ONLYAB  ", kOnlyAB, Method, nullptr},
    {CMD_KEYWORD, "NPF", "NPREFETCH", "NPreFetch", 0, NoPrefetch, nullptr},
    {CMD_KEYWORD, "PF", "PREFETCH", "PreFetch ", 0, Prefetch, nullptr},
    {CMD_KEYWORD, "INTR", nullptr, "  INTR   ", 1, Interrupts, nullptr},
    {CMD_KEYWORD, "NOINTR", nullptr, " NOINTR  ", 2, Interrupts, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kLineOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "NPF", "NPREFETCH", "NPreFetch", 0, NoPrefetch, nullptr},
    {CMD_KEYWORD, "PF", "PREFETCH", "PreFetch ", 0, Prefetch, nullptr},
    {CMD_KEYWORD, "A", "ALPHA", "  Alpha  ", 0x20, LineType, nullptr},
    {CMD_KEYWORD, "B", "BETA", "  Beta   ", 0x40, LineType, nullptr},
    {CMD_KEYWORD, "C", "CHARLY", " Charly  ", 0x80, LineType, nullptr},
    {CMD_KEYWORD, "D", "DELTA", "  Delta  ", 0x100, LineType, nullptr},
    {CMD_KEYWORD, "E", "ECHO", "  Echo   ", 0x200, LineType, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

void ResetOptions() {
    g_opt = MarkOptions{};
    g_opt.prefetch = static_cast<std::uint32_t>(EMU_Setup().prefetch);
    g_opt.alignment = static_cast<std::uint32_t>(EMU_Setup().alignment);
}

// The exits of a function: all of its frame description's when it lists every one, else its
// final return instruction. "#emu_nogoret" beyond the limit.
std::vector<std::uint32_t> Exits(SymbolItem* function) {
    std::vector<std::uint32_t> out;
    const FunctionFrameInfo* frame = SYM_GetFrameInfo(function);
    if (frame && (frame->flags & FRAME_ALL_EXITS)) {
        for (const FrameExit* e = frame->exits; e; e = e->next) out.push_back(e->address);
        if (out.size() > static_cast<std::size_t>(kMaxExits)) CBF_RaiseError("#emu_nogoret");
    } else {
        // The end is inclusive and an H8 return takes two bytes, so 0x1000--0x1023 gives 0x1022.
        out.push_back(function->end - 1);
    }
    return out;
}

struct MarkTypes {
    std::uint32_t entry, exit;
};
// INTR gives the entry the same extra bit as the exit: Charly, or Beta under ONLYAB. Without
// ONLYAB, INTR yields 0xA0 for both, the default 0x20 and 0xA0, and NOINTR 0x20 for both.
MarkTypes Types() {
    if (g_opt.interrupts == 2) return {kAlpha, kAlpha};
    if (g_opt.interrupts == 1) return g_opt.onlyAB ? MarkTypes{kAlpha | kBeta, kAlpha | kBeta} : MarkTypes{kAlpha | kCharly, kAlpha | kCharly};
    return {kAlpha, g_opt.onlyAB ? kAlpha | kBeta : kAlpha | kCharly};
}

void MarkFunction(SymbolItem* f, const MarkTypes& t) {
    const std::uint32_t entry = AlignUp(f->start) + g_opt.prefetch;
    // The last aligned unit that lies wholly inside the function. With alignment 2, an end of
    // 0x1023 gives 0x1022 and an end of 0x1022 gives 0x1020.
    const std::uint32_t last = AlignUp(AlignDown(f->end - g_opt.alignment + 1));
    if (g_opt.simple) {
        if (entry >= last || entry > f->end) return;
        Mark(entry, f->location, t.entry);
        // Under ONLYAB, marks closer than two bytes cannot both stay, so the entry mark just set
        // is taken out again. With prefetch 0 and alignment 1, 0x1000--0x1001 gives entry 0x1000
        // and last 0x1001, and ends with neither mark.
        if (g_opt.onlyAB && last <= entry + kMinimumDistance - 1) {
            const AddressValue at{entry, f->location};
            EMU_DeleteBreakpoint(at, nullptr, t.exit);
        } else {
            Mark(last, f->location, kBeta);
        }
        return;
    }
    if (last < entry) return;
    std::vector<std::uint32_t> exits = Exits(f);
    // The exits are checked before the first mark is set, so one that comes too early leaves the
    // function unmarked rather than half marked.
    for (std::uint32_t& x : exits) {
        x = std::min(AlignDown(x), last);
        if (x < entry || (g_opt.onlyAB && x <= entry + kMinimumDistance - 1)) return;
    }
    Mark(entry, f->location, t.entry);
    for (std::uint32_t x : exits) Mark(x, f->location, kBeta);
}

// The code of a function read in blocks that start at an 8-byte boundary, each block after the
// first a little before the instruction that needs it, so that the decoder always sees enough bytes.
constexpr std::uint32_t kReadBlock = 4096, kBlockAlign = 8, kBlockLead = 32, kDecodeBytes = 16;

// The return instructions of a function's code, decoded instruction by instruction from its start.
std::vector<std::uint32_t> Returns(const SymbolItem* f) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint8_t> block;
    std::uint32_t from = 0;
    bool first = true;
    int n = 0;
    // The first test ends the loop if the address wraps past 0xFFFFFFFF.
    for (std::uint32_t pc = f->start; pc >= f->start && pc <= f->end;) {
        // A new block is read once fewer than 16 bytes are left from pc on. A start of 0x1006
        // reads from 0x1000; a full first block ends before 0x2000, so an instruction at 0x1FF2
        // causes another read, from 0x1FD0.
        if (first || pc + kDecodeBytes > from + block.size()) {
            from = (first ? pc : pc - kBlockLead) & ~(kBlockAlign - 1);
            first = false;
            // The 64-bit sum keeps an end near the top of the address space from wrapping. The
            // size reaches 16 bytes past the end, so the last instruction needs no further block.
            block.resize(std::min<std::uint64_t>(kReadBlock, std::uint64_t{f->end} + kDecodeBytes - from + 1));
            if (EMU_ReadMemoryAligned(AddressValue{from, f->location}, block.data(), static_cast<std::uint32_t>(block.size())) != 1)
                EMU_RaiseError();
        }
        DisDecodeState& st = DIS_State();
        // The decoder's state is shared, so it is cleared for each instruction to keep the flow
        // and length of the one before out of the tests below.
        st = DisDecodeState{};
        st.code = block.data() + (pc - from);
        st.caller_flags = kDecodeForFlow;
        DIS_DecodeH8();
        // The whole of DIS_FLOW_RETURN must be present; sharing some of its bits is not enough.
        if (!st.invalid && (st.flow & DIS_FLOW_RETURN) == DIS_FLOW_RETURN) out.push_back(pc);
        // A length of 0 still moves on by two bytes, or the loop would stay at this address.
        pc += st.length ? st.length : 2;
        if (++n % kKeepAliveEvery == 0) PollBreak();
    }
    return out;
}

// An entry mark and a Beta mark on every return instruction the function's code holds.
void MarkReturns(SymbolItem* f, const MarkTypes& t) {
    // Alignment and prefetch shift only the entry mark; returns are marked where they were
    // decoded. A function too short for the entry mark can still get its return marks.
    const std::uint32_t entry = AlignUp(f->start) + g_opt.prefetch;
    if (entry <= f->end) Mark(entry, f->location, t.entry);
    for (std::uint32_t r : Returns(f))
        if (!(g_opt.onlyAB && r == f->start)) Mark(r, f->location, kBeta);
}

// The marks of the symbols that name their own places: the prefix character and "r_".
void MarkTags(const SymScope& scope, const MarkTypes& t) {
    const char prefix = SYM_Settings().prefix;
    if (!prefix) return;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const auto* s = static_cast<const SymbolItem*>(ix.items[i]);
        if (!SYM_ScopeHolds(scope, s->start) || s->nameLength < 3 || s->name[0] != prefix || s->name[1] != 'r' ||
            s->name[2] != '_')
            continue;
        const std::uint32_t access = s->location ? s->location : SYM_DATA_CLASS;
        // These addresses are used as they are, without alignment or prefetch: a symbol at 0x2000
        // gets the entry mark there and Beta at 0x2002.
        Mark(s->start, access, t.entry);
        Mark(s->start + 2, access, kBeta);
    }
}

int SetFuncCommand(CommandValue) {
    ResetOptions();
    const SymScope scope = SYM_ReadScopeArg();
    CBF_ReadSlashOptions(kFuncOptions);
    CBF_EndOfArguments();
    // Outside execute mode the command ends once its arguments are read, before any mark is set.
    if (!CBF_ExecuteMode()) return 1;
    const MarkTypes t = Types();
    if (g_opt.tags) {
        MarkTags(scope, t);
    } else {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_FUNCTIONS);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* f = static_cast<SymbolItem*>(ix.items[i]);
            KeepAlive(static_cast<int>(i));
            if (f->start == 0xFFFFFFFFu || !SYM_ScopeHolds(scope, f->start)) continue;
            if (g_opt.allReturns) MarkReturns(f, t);
            else MarkFunction(f, t);
        }
    }
    EMU_ReplanBreakpoints();
    return 1;
}

template <class Each>
void ForEachLine(const SymScope& scope, Each each) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const auto* l = static_cast<const LineRecord*>(ix.items[i]);
        // Lines outside the scope count too, so a user break is noticed even through a long run of
        // lines that do not match.
        if (i % kKeepAliveEvery == 0) PollBreak();
        if (SYM_ScopeHolds(scope, l->start)) each(l);
    }
}

int SetLineCommand(CommandValue) {
    ResetOptions();
    const SymScope scope = SYM_ReadScopeArg();
    CBF_ReadSlashOptions(kLineOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    ForEachLine(scope, [](const LineRecord* l) {
        const std::uint32_t a = AlignUp(l->start) + g_opt.prefetch;
        // A line too short for the shift gets no mark: a start of 0x1000, an end of 0x1002 and a
        // prefetch of 2 give 0x1002, which is not below the end.
        if (a < l->end) Mark(a, SYM_PROGRAM_CLASS, g_opt.lineType);
    });
    EMU_ReplanBreakpoints();
    return 1;
}

int SetHllCommand(CommandValue) {
    const SymScope scope = SYM_ReadScopeArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    // The breakpoint goes on the exact start of the line; prefetch and alignment play no part, so
    // this command does not call ResetOptions.
    ForEachLine(scope, [](const LineRecord* l) { Mark(l->start, SYM_PROGRAM_CLASS, BP_HLL); });
    EMU_ReplanBreakpoints();
    return 1;
}

// The types that forbid what a section's attributes (1 read, 2 write, 4 execute) do not allow.
constexpr std::uint32_t kSectionGuard[8] = {0x19, 0x11, 0x09, 0x01, 0x18, 0x10, 0x08, 0x00};

void Guard(std::uint32_t start, std::uint32_t end, std::uint32_t types, std::uint32_t access) {
    if (!types) return;
    const AddressValue to{end, access};
    EMU_AddBreakpointSimple(AddressValue{start, access}, &to, types);
}

int SetSecCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    const std::uint32_t access = SYM_DATA_CLASS;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SECTIONS);
    // The first address after the sections handled so far, which relies on the index giving them
    // in ascending order. With 0x0--0xFFF and 0x2000--0x2FFF, the gap 0x1000--0x1FFF and the space
    // from 0x3000 on get the full guard.
    std::uint32_t cursor = 0;
    bool wrapped = false;
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const auto* s = static_cast<const SectionRecord*>(ix.items[i]);
        // An empty section, such as start 0x1000 with end 0xFFF, has no range to guard.
        if (s->end + 1 == s->start) continue;
        if (s->start > cursor) Guard(cursor, s->start - 1, kGuard, access);
        // Attributes 5 (read and execute) pick 0x10; 7 picks 0, for which Guard sets nothing.
        Guard(s->start, s->end, kSectionGuard[s->words[0] & 7], access);
        cursor = s->end + 1;
        // A section ending at 0xFFFFFFFF brings the cursor back to 0. Without the flag that would
        // look like nothing covered, and the final guard would lie over the sections.
        wrapped = cursor == 0;
    }
    // With no sections at all, this guards 0--0xFFFFFFFE.
    if (!wrapped && cursor < 0xFFFFFFFFu) Guard(cursor, 0xFFFFFFFEu, kGuard, access);
    EMU_ReplanBreakpoints();
    return 1;
}

CommandEntry kBreakCommands[] = {
    {CMD_SUBCOMMAND, "SS", "SETSEC", " SetSec  ", 0, SetSecCommand, "emu:b.ss"},
    {CMD_SUBCOMMAND, "SF", "SETFUNC", " SetFunc ", 0, SetFuncCommand, "emu:b.sf"},
    {CMD_SUBCOMMAND, "SL", "SETLINE", " SetLine ", 0, SetLineCommand, "emu:b.sl"},
    {CMD_SUBCOMMAND, "SH", "SETHLL", " SetHll  ", 0, SetHllCommand, "emu:b.sh"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

CommandEntry* SYM_BreakCommands() { return kBreakCommands; }

void SYM_FnExit(void* result, void* const* args) {
    SymbolItem* item = SYM_ResolvePath(static_cast<const char*>(args[0]));
    if (!item) CBF_RaiseError(SYM_PendingErrorKey() ? SYM_PendingErrorKey() : "##sym_notfnd");
    if (item->kind != SYM_KIND_FUNCTION) CBF_RaiseError("##sym_nolvalue");
    const std::vector<std::uint32_t> exits = Exits(item);
    // No exit fails just as several do. When the frame description does not list every exit, Exits
    // returns one address, so the function still gets a value.
    if (exits.size() != 1) CBF_RaiseError("##sym_nolvalue");
    const ParAddress a{PAR_H8_Descriptor.type, item->location, exits[0], 0};
    std::memcpy(result, &a, sizeof a);
}
