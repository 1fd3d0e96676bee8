/*
 * Decodes one instruction at a time into text or control-flow facts, and keeps the display
 * settings and a ring of the last five steps in g_ds. Both skip functions go through Skip, which
 * reads 16 bytes, decodes them and moves the caller's address on by the length. DIS_Disassemble
 * passes bytecode addresses on to DIS_DisassembleBytecode; for the rest it resets the state behind
 * DIS_State, lets the decoder fill it and copies the facts into a DisResult. That state is shared,
 * so it describes the latest decode alone.
 */
#include "views/disasm.h"

#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "cpu/bytecode.h"
#include "cpu/dis.h"
#include "debug/access.h"
#include "expr/expr.h"
#include "sym/sym.h"
#include "views/java.h"
#include "win/msgline.h"

namespace {

struct DisServiceState {
    DisSettings settings;
    StepTraceEntry trace[5];
    int traceIndex = 0;
    std::uint8_t traceOn = 0;
};
DisServiceState g_ds;

bool IsBytecode(AddressValue a) { return JAVA_IsBytecodeAddress(a); }

// Jumps and calls whose operands give no target become indirect ones.
void ResolveTarget(DisResult& r, AddressValue address, std::uint32_t (*target)(int, std::uint32_t)) {
    // The low two flow bits stand for direct transfers. When none of the three operands yields a
    // target they move up by two, so 0x1 becomes 0x4 and 0x2 becomes 0x8. A target of 0 counts as
    // no target.
    if (!(r.flow & 0x3)) return;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t t = target(i, address.offset);
        if (t) {
            r.target = AddressValue{t, address.access};
            r.hasTarget = true;
            return;
        }
    }
    r.flow = (r.flow & ~0x3u) | ((r.flow & 0x3u) << 2);
}

const CommandEntry* Prompt(const char* text) {
    // The returned entry lives in one of six static slots used in turn, enough for the six fields
    // of DIS_SetupCommand. A pointer stays valid until the sixth call after it reuses the slot.
    static CommandEntry prompts[6][2];
    static int next = 0;
    CommandEntry* p = prompts[next++ % 6];
    p[0] = CommandEntry{CMD_REMEMBER, nullptr, nullptr, text, 0, nullptr, nullptr};
    p[1] = CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    return p;
}

CommandEntry kDisKeywords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "H", "HEX", "   Hex   ", 1, nullptr, nullptr},
    {CMD_KEYWORD, "D", "DECIMAL", " Decimal ", 2, nullptr, nullptr},
    {CMD_KEYWORD, "S", "SIGNED", " Signed  ", 3, nullptr, nullptr},
    {CMD_KEYWORD, "U", "UNSIGNED", "Unsigned ", 4, nullptr, nullptr},
    {CMD_KEYWORD, "A", "ABSOLUT", " Absolut ", 5, nullptr, nullptr},
    {CMD_KEYWORD, "Y", "SYMBOL", " sYmbol  ", 6, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace


DisResult DIS_DisassembleBytecode(AddressValue address, const std::uint8_t* code, std::uint32_t flags) {
    BytecodeResult b = DIS_DecodeBytecode(address.offset, code, flags, JAVA_VmType());
    DisResult r;
    r.length = b.length;
    r.flow = b.flow;
    // The target address is filled in either way, but it counts as known in analysis mode alone.
    r.hasTarget = b.hasTarget && (flags & DIS_ANALYSIS);
    r.target = AddressValue{b.target, address.access};
    r.text = b.text;
    r.symbolic = b.alt;
    return r;
}

DisResult DIS_Disassemble(AddressValue address, const std::uint8_t* code, int budget, std::uint32_t flags) {
    if (IsBytecode(address)) return DIS_DisassembleBytecode(address, code, flags);
    DisResult r;
    DisDecodeState& st = DIS_State();
    // The decoder works on shared state, so leftovers of the previous instruction must go before
    // the new code pointer and flags are set.
    st = DisDecodeState{};
    st.code = code;
    st.caller_flags = flags;
    DIS_DecodeH8();
    // A decode without a length counts as 2 bytes, so a caller stepping through memory still moves
    // forward.
    r.length = st.length ? st.length : 2;
    r.flow = st.flow;
    // Clearing the first access makes the copy loop below stop at once, so an invalid instruction
    // reports no data accesses.
    if (st.invalid) {
        r.flow |= 0x80;
        st.access[0] = DisDataAccess{};
    }
    static_assert(sizeof(DisDecodeState::access) / sizeof(DisDataAccess) == DIS_ACCESSES);
    for (std::size_t k = 0; k < DIS_ACCESSES && st.access[k].direction; ++k)
        r.accesses[k] = DisAccess{st.access[k].direction, st.access[k].size};
    // The first operand slot that gives a data address wins, and it is noted on the first access
    // alone.
    for (int slot = 0; slot < 3 && r.accesses[0].flags; ++slot)
        if (DIS_OperandDataAddress(slot, &r.accessAddress)) {
            r.accesses[0].flags |= DIS_ADDRESS_KNOWN;
            break;
        }
    if (flags & DIS_ANALYSIS) {
        r.stackChange = st.stack_delta;
        ResolveTarget(r, address, DIS_OperandTarget);
        return r;
    }
    DIS_SetNumberFormat(!g_ds.settings.hexPrimary, g_ds.settings.isSigned != 0);
    r.text = DIS_LineH8(code, address.offset, &r.symbolic);
    std::size_t tab = r.text.find('\t');
    if (tab != std::string::npos) {
        std::string mnemonic = r.text.substr(0, tab);
        // The operands start at column 8, or one blank after a longer mnemonic: 5 characters are
        // padded to 8, and 8 become 9.
        mnemonic.resize(mnemonic.size() < 8 ? 8 : mnemonic.size() + 1, ' ');
        r.text = mnemonic + r.text.substr(tab + 1);
    }
    // The alternative line repeats the mnemonic; the result keeps its operands only.
    if (std::size_t at = r.symbolic.find('\t'); at != std::string::npos) r.symbolic.erase(0, at + 1);
    else r.symbolic.clear();
    if (!st.alt_worth_keeping) r.symbolic.clear();
    (void)budget;
    return r;
}

namespace {

int Skip(AddressValue* address, std::uint32_t flags, std::uint8_t* copy, DisResult* result, bool bytecode) {
    std::uint8_t code[16] = {};
    int status = EMU_ReadMemoryAligned(*address, code, 16);
    if (status != 1) return status;
    // The bytecode path doesn't reset the decoder state, so an access left by an earlier H8 decode
    // is cleared here.
    DIS_State().access[0].direction = 0;
    DisResult r = bytecode ? DIS_DisassembleBytecode(*address, code, flags) : DIS_Disassemble(*address, code, 1, flags);
    if (copy) std::memcpy(copy, code, r.length < 16 ? r.length : 16);
    address->offset += r.length;
    if (result) *result = r;
    return 1;
}

}  // namespace

int DIS_SkipInstruction(AddressValue* address, std::uint32_t flags, std::uint8_t* copy, DisResult* result) {
    return Skip(address, flags, copy, result, false);
}

int DIS_SkipBytecodeInstruction(AddressValue* address, std::uint32_t flags, std::uint8_t* copy, DisResult* result) {
    return Skip(address, flags, copy, result, true);
}

std::string DIS_SymbolText(std::uint32_t address, int budget) {
    // Only a symbol that starts at the address or whose extent holds it names an operand: the
    // nearest symbol below an arbitrary number would turn every immediate into a symbol.
    SymbolItem* s = SYM_FindFunction(address);
    if (!s) s = SYM_FindSymbolBelow(address);
    // An end below the start means the symbol has no usable extent; it then matches at its exact
    // start and nowhere else.
    if (!s || (address != s->start && (s->end < s->start || address > s->end))) return {};
    char text[700];
    const int n = SYM_FormatAccessSymbol(text, address, 1, 0);
    if (n <= 0) return {};
    std::string name(text, static_cast<std::size_t>(n));
    // The marker takes the place of the last character: a 12-character name with a budget of 8
    // keeps 7 and the marker. Budgets below 2 don't cut.
    if (budget >= 2 && name.size() > static_cast<std::size_t>(budget)) {
        name.resize(static_cast<std::size_t>(budget - 1));
        name += SYM_CUT_MARKER;
    }
    return name;
}

DisSettings& DIS_Settings() { return g_ds.settings; }

void DIS_ClearStepTrace() {
    for (StepTraceEntry& e : g_ds.trace) e = StepTraceEntry{};
    g_ds.traceIndex = 0;
}

void DIS_RecordStepTrace(std::uint32_t pc, std::uint32_t access, int mode) {
    // After the write the index names the next slot, which is the oldest entry once five steps are
    // recorded. From slot 4 it returns to 0.
    g_ds.trace[g_ds.traceIndex] = StepTraceEntry{pc, access, mode};
    g_ds.traceIndex = (g_ds.traceIndex + 1) % 5;
}

const StepTraceEntry* DIS_StepTrace() { return g_ds.trace; }
int DIS_StepTraceIndex() { return g_ds.traceIndex; }
bool DIS_StepTraceOn() { return g_ds.traceOn != 0; }

int DIS_SetupCommand(std::intptr_t) {
    DisSettings& s = g_ds.settings;
    struct Field {
        int* value;
        const char* prompt;
        int lower, upper;
    } fields[] = {{&s.codeBytes, " <code>  ", 0, 16},     {&s.labelWidth, " <label> ", 0, 32},
                  {&s.mnemonicWidth, " <mnemo> ", 5, 50}, {&s.commentWidth, "<comment>", 10, 100},
                  {&s.headMargin, " <head>  ", 0, 50},    {&s.bottomMargin, "<bottom> ", 0, 50}};
    // The fields are read in this order and an omitted one keeps its value. Both limits are
    // inclusive, so the second and third fields accept 0 to 32 and 5 to 50.
    for (const Field& f : fields) {
        char buffer[8] = {};
        if (CBF_ReadOptionalNumber(Prompt(f.prompt), buffer) == PAR_BIT_EMPTY) continue;
        std::int64_t v = PAR_Result().value.i;
        if (v < f.lower) CBF_RaiseAtArgument("##cbf_valtoosmall");
        if (v > f.upper) CBF_RaiseAtArgument("##cbf_valtoolarge");
        *f.value = static_cast<int>(v);
    }
    // Up to three keywords follow, one for each pair of choices; within a pair the later one wins.
    for (int i = 0; i < 3 && *CBF_Cursor() && *CBF_Cursor() != '\n'; ++i) {
        switch (CBF_ReadKeywordArg(kDisKeywords)->value) {
            case 1: s.hexPrimary = 1; break;
            case 2: s.hexPrimary = 0; break;
            case 3: s.isSigned = 1; break;
            case 4: s.isSigned = 0; break;
            case 5: s.absolute = 1; break;
            case 6: s.absolute = 0; break;
            default: break;
        }
    }
    CBF_EndOfArguments();
    return 1;
}

int DIS_StepTraceCommand(std::intptr_t) {
    auto show = [] { WIN_PrintStatus(g_ds.traceOn ? "show stepping trace in list window ON" : "show stepping trace in list window OFF"); };
    show();
    CBF_ReadLastOnOff(&g_ds.traceOn);
    show();
    return 1;
}

void DIS_ResetForTests() { g_ds = DisServiceState{}; }
