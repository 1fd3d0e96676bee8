// Operand printers of the H8 decoder: every operand goes into the plain text (numbers in hex)
// and the alternative text (symbols, decimal immediates) at once.
#include <cstdio>

#include "cpu/cpucode.h"
#include "cpu/dis.h"

namespace {

// Turns decoded H8 operands into two parallel texts: a plain one with numbers in hex or the chosen
// base, and an alternative one that prefers symbols, register-variable names and the other base.
// One module-wide state holds the decoder's slots, both texts, the lookup callbacks and the number
// format, so a caller installs lookups and format first and then asks for lines. DIS_LineH8 has
// the bytes decoded into the slots, saves the mnemonic and prints slot after slot. Printing sets
// alt_worth_keeping when the alternative text gains something, such as a symbol.
struct DisModule {
    DisDecodeState state;
    DisSymbolLookup symbols = nullptr;
    DisRegisterVariableLookup registerVariables = nullptr;
    bool decimalPrimary = false, isSigned = true;
};
DisModule g_dis;

using u32 = std::uint32_t;

// Operand character budget handed to the symbol lookup.
constexpr int kSymbolBudget = 40;

// The low three bits pick the register and bit 3 its upper half: 2 gives "r2", 10 gives "e2".
// Register 7 is "sp" only with 16-bit pointers; 15 remains "e7".
std::string regName16(u32 v) {
    v &= 15;
    if (v == 7 && CPU_Current().pointer_width == 2) return "sp";
    return std::string(v & 8 ? "e" : "r") + char('0' + (v & 7));
}
std::string regName32(u32 v) {
    v &= 7;
    if (v == 7) return "sp";
    return std::string("er") + char('0' + v);
}
// With 16-bit pointers the number is cut to three bits, so an address register can never print as
// an E half.
std::string addrReg(u32 v) {
    return CPU_Current().pointer_width == 4 ? regName32(v) : regName16(v & 7);
}

std::string decimal(std::int64_t v) { return std::to_string(v); }

struct Out {
    DisDecodeState& st;
    // Returns an empty string when no lookup is installed or it knows no name; the caller then
    // prints the register form.
    std::string registerVariable(std::uint32_t reg, std::int32_t displacement) {
        if (!g_dis.registerVariables) return {};
        std::string name = g_dis.registerVariables(int(reg & 7), displacement, kSymbolBudget);
        if (!name.empty()) st.alt_worth_keeping = true;
        return name;
    }
    void both(const std::string& s) {
        st.plain += s;
        st.alt += s;
    }
    // An address operand: hex in the plain text, the symbol (else the same hex) in the other.
    void address(const std::string& pre, std::int64_t hexValue, u32 symAddr, const char* post = "") {
        // hexValue and symAddr are separate because the hex is printed signed while the lookup
        // needs the unsigned address. For @aa:32 with 0xFFFFFF20 the text is "@-0E0", but the
        // symbol is sought at 0xFFFFFF20.
        const std::string hex = DIS_FormatSignedHex(hexValue);
        st.plain += pre + hex + post;
        std::string sym = g_dis.symbols ? g_dis.symbols(symAddr, kSymbolBudget) : std::string();
        if (!sym.empty()) {
            st.alt += pre + sym + post;
            st.alt_worth_keeping = true;
        } else {
            st.alt += pre + hex + post;
        }
    }
};

std::int32_t sext8(u32 v) { return std::int8_t(v & 0xFF); }
std::int32_t sext16(u32 v) { return std::int16_t(v & 0xFFFF); }

// The address an absolute memory operand names: @aa:8 in the last page, @aa:16 sign-extended
// where addresses are wider than 16 bits.
u32 AbsoluteAddress(DisOperandKind kind, u32 v, int pointerWidth) {
    switch (kind) {
    // Byte 0x20 names 0xFFFF20 with 32-bit pointers and 0xFF20 with 16-bit ones.
    case OPK_ABS8: return (pointerWidth == 4 ? 0xFFFF00u : 0xFF00u) + (v & 0xFF);
    // With 32-bit pointers 0x8000 becomes 0xFF8000, while 0x7FFF stays 0x007FFF.
    case OPK_ABS16: return pointerWidth == 4 ? u32(sext16(v)) & 0xFFFFFF : v & 0xFFFF;
    default: return v;
    }
}

}  // namespace

DisDecodeState& DIS_State() { return g_dis.state; }
// Also drops both lookups and returns the format to signed with hex first, so callbacks must be
// installed again afterwards. References from DIS_State stay valid, as the module is overwritten
// in place.
void DIS_ResetState() { g_dis = DisModule{}; }
void DIS_SetSymbolLookup(DisSymbolLookup fn) { g_dis.symbols = fn; }
void DIS_SetRegisterVariableLookup(DisRegisterVariableLookup fn) { g_dis.registerVariables = fn; }
void DIS_SetNumberFormat(bool decimalPrimary, bool isSigned) {
    g_dis.decimalPrimary = decimalPrimary;
    g_dis.isSigned = isSigned;
}

std::string DIS_FormatSignedHex(std::int64_t v) {
    std::string sign;
    // Only the low 32 bits count, read as signed. Keeping them in 64 bits lets 0x80000000 be
    // negated without overflow, giving "-80000000".
    const std::int64_t s = std::int32_t(std::uint32_t(v));
    std::uint64_t mag;
    if (s < 0) {
        sign = "-";
        mag = std::uint64_t(-s);
    } else {
        mag = std::uint64_t(s);
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(mag));
    std::string digits = buf;
    // A number never starts with a letter: 0xFF prints as "0FF", and -255 as "-0FF".
    if (digits[0] >= 'A') digits = "0" + digits;
    return sign + digits;
}

std::string DIS_FormatHex0x(u32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Answers only for the absolute data operands. For any other kind it returns false and leaves
// *address untouched. The index is not range-checked.
bool DIS_OperandDataAddress(int index, std::uint32_t* address) {
    const DisOperandSlot& sl = g_dis.state.slot[index];
    if (sl.kind != OPK_ABS8 && sl.kind != OPK_ABS16 && sl.kind != OPK_ABS32) return false;
    *address = AbsoluteAddress(sl.kind, sl.value, CPU_Current().pointer_width);
    return true;
}

// Displacements count from the end of the instruction, 2 or 4 bytes on. At 0x100 a byte
// displacement of 0xFE is -2, so the target is 0x100 itself. Other kinds give 0, which a caller
// can't tell from a real target of 0.
std::uint32_t DIS_OperandTarget(int index, std::uint32_t address) {
    const DisOperandSlot& sl = g_dis.state.slot[index];
    const u32 mask = CPU_Current().address_mask;
    switch (sl.kind) {
    case OPK_BRANCH8: return (address + sext8(sl.value) + 2) & mask;
    case OPK_BRANCH16: return (address + sext16(sl.value) + 4) & mask;
    case OPK_ABS24: return sl.value;
    default: return 0;
    }
}

void DIS_PrintOperand(int index, std::uint32_t address) {
    DisDecodeState& st = g_dis.state;
    const DisOperandSlot& sl = st.slot[index];
    Out o{st};
    const int pw = CPU_Current().pointer_width;
    const u32 v = sl.value;
    // An immediate in both bases, the plain text in the chosen one; a symbol, when one is given,
    // takes the alternative text's place.
    auto imm = [&](u32 value, std::int64_t signedValue, bool keep, const std::string& sym = {}) {
        const std::string hex = DIS_FormatHex0x(value);
        // Signedness affects only the decimal form: byte 0xF0 is "0xF0" in hex and "-16" or "240"
        // in decimal.
        const std::string dec = decimal(g_dis.isSigned ? signedValue : std::int64_t(value));
        // Appended in steps: "#" + std::string trips a false -Wrestrict of g++ 12 at -O3.
        st.plain += '#';
        st.plain += g_dis.decimalPrimary ? dec : hex;
        st.alt += '#';
        st.alt += !sym.empty() ? sym : g_dis.decimalPrimary ? hex : dec;
        if (keep) st.alt_worth_keeping = true;
    };
    switch (sl.kind) {
    case OPK_NONE: break;
    // Bit 3 selects the low byte: 2 is "r2h" and 10 is "r2l".
    case OPK_REG8: o.both(std::string("r") + char('0' + (v & 7)) + (v & 8 ? "l" : "h")); break;
    case OPK_REG16: o.both(regName16(v)); break;
    case OPK_REG32: o.both(regName32(v)); break;
    // A register variable at displacement 0 replaces the whole operand, "@" included.
    case OPK_IND: {
        const std::string r = addrReg(v);
        st.plain += '@';
        st.plain += r;
        const std::string var = o.registerVariable(v, 0);
        st.alt += var.empty() ? "@" + r : var;
        break;
    }
    case OPK_POSTINC: o.both("@" + addrReg(v) + "+"); break;
    case OPK_PREDEC: o.both("@-" + addrReg(v)); break;
    case OPK_DISP: {
        const bool wide = v & DIS_DISP32;
        const std::int32_t d = wide ? std::int32_t(sl.extra) : sext16(sl.extra);
        // A 16-bit displacement prints unsigned, but the lookup gets it sign-extended: 0xFFFE
        // shows as "0FFFE" and is looked up as -2. A 32-bit one prints signed.
        const std::string hex =
            wide ? DIS_FormatSignedHex(d) : DIS_FormatSignedHex(sl.extra & 0xFFFF);
        const std::string reg = addrReg(v & 7);
        const std::string var = o.registerVariable(v & 7, d);
        st.plain += "@(" + hex + "," + reg + ")";
        st.alt += "@(" + (var.empty() ? hex : var) + "," + reg + ")";
        break;
    }
    case OPK_ABS8: {
        const u32 a = AbsoluteAddress(sl.kind, v, pw);
        o.address("@", a, a, ":8");
        break;
    }
    case OPK_ABS16: {
        const u32 a = AbsoluteAddress(sl.kind, v, pw);
        o.address("@", a, a);
        break;
    }
    case OPK_ABS24: o.address("@", v & 0xFFFFFF, v & 0xFFFFFF); break;
    case OPK_ABS32: o.address("@", std::int32_t(v), v); break;
    // Shows the address of the table entry, not the target stored there.
    case OPK_MEMIND: o.address("@@", v & 0xFF, v & 0xFF, ":8"); break;
    case OPK_IMM: imm(v & 0xFF, std::int8_t(v & 0xFF), true); break;
    case OPK_IMMBIT: imm(v, v, true); break;
    // A count alone does not make the alternative text worth keeping; a mark set by another
    // operand stands.
    case OPK_IMMCOUNT: imm(v, v, false); break;
    case OPK_IMM16:
    case OPK_IMM32: {
        const bool w16 = sl.kind == OPK_IMM16;
        const u32 value = w16 ? v & 0xFFFF : v;
        // The symbol is sought under the zero-extended value, so a 16-bit 0xFFFE is looked up as
        // 0xFFFE although its signed decimal is -2.
        imm(value, w16 ? sext16(v) : std::int32_t(v), true, g_dis.symbols ? g_dis.symbols(value, kSymbolBudget) : std::string());
        break;
    }
    case OPK_BRANCH8:
    case OPK_BRANCH16: {
        // Both texts show the computed target, not the displacement, so address must be that of
        // the instruction itself.
        const u32 t = DIS_OperandTarget(index, address);
        o.address("", t, t);
        break;
    }
    case OPK_REGLIST:
        o.both("(" + regName32(v) + "-" + regName32(sl.extra) + ")");
        break;
    case OPK_CCR: o.both("ccr"); break;
    case OPK_EXR: o.both("exr"); break;
    case OPK_MACH: o.both("mach"); break;
    case OPK_MACL: o.both("macl"); break;
    case OPK_DATAWORD: o.both(DIS_FormatHex0x(v & 0xFFFF)); break;
    }
}

std::string DIS_LineH8(const std::uint8_t* code, std::uint32_t address, std::string* alt) {
    DisDecodeState& st = g_dis.state;
    st.code = code;
    DIS_DecodeH8();
    // The decoder leaves the mnemonic in plain, so it must be copied before the operands reuse
    // that buffer.
    const std::string mnemonic = st.invalid ? "undef" : st.plain;
    st.plain.clear();
    st.alt.clear();
    // The first empty slot ends the list, so operands must fill the slots from 0 without gaps.
    for (int i = 0; i < 3 && st.slot[i].kind != OPK_NONE; ++i) {
        if (i) {
            st.plain += ",";
            st.alt += ",";
        }
        DIS_PrintOperand(i, address);
    }
    // Every operand adds to both texts, so testing the plain one decides the tab for both.
    const std::string sep = st.plain.empty() ? "" : "\t";
    if (alt) *alt = mnemonic + sep + st.alt;
    return mnemonic + sep + st.plain;
}
