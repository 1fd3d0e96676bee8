// Source text for the instruction the decoder last decoded: in our assembler's syntax, and in
// the reference assembler's. Shared by the corpus round trip and the random-line generator.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/dis.h"

// The text of a register operand slot, the same in both syntaxes (empty for other kinds);
// areg is the address register's name.
inline std::string DecodedRegisterOperand(const DisOperandSlot& s, const std::string& areg) {
    const std::uint32_t v = s.value;
    switch (s.kind) {
    case OPK_REG8: return std::string("r") + char('0' + (v & 7)) + (v & 8 ? "l" : "h");
    case OPK_REG16: return std::string(v & 8 ? "e" : "r") + char('0' + (v & 7));
    case OPK_REG32: return std::string("er") + char('0' + (v & 7));
    case OPK_IND: return "@" + areg;
    case OPK_POSTINC: return "@" + areg + "+";
    case OPK_PREDEC: return "@-" + areg;
    case OPK_CCR: return "ccr";
    case OPK_EXR: return "exr";
    case OPK_MACH: return "mach";
    case OPK_MACL: return "macl";
    default: return "";
    }
}

// Our source text for a decoded instruction, in the class it was decoded for.
inline std::string SourceFromDecode(char cls, std::uint32_t address) {
    const DisDecodeState& st = DIS_State();
    const bool h300 = cls == '0', h8s = cls == 'S';
    std::string m = st.plain;
    // keywords that exist only in some classes, or not at all
    if (m == "bf") m = "brn";
    if (m == "subs.l") m = "subs";
    if (!h8s && (m == "ldc.b" || m == "ldc.w")) m = "ldc";
    if (!h8s && (m == "stc.w")) m = "stc";
    if (!h8s && m == "mulxu.b") m = "mulxu";
    char buf[64];
    auto areg = [&](std::uint32_t v) {
        if (!h300 && (v & 7) == 7) return std::string("sp");
        return std::string(h300 ? "r" : "er") + char('0' + (v & 7));
    };
    if (h300 && (m == "push" || m == "pop")) {
        const std::string r = DecodedRegisterOperand(st.slot[0], "");
        return m == "push" ? "mov.w " + r + ",@-r7" : "mov.w @r7+," + r;
    }
    std::string ops;
    for (int i = 0; i < 3 && st.slot[i].kind != OPK_NONE; ++i) {
        const DisOperandSlot& s = st.slot[i];
        const std::uint32_t v = s.value;
        std::string o = DecodedRegisterOperand(s, areg(v));
        switch (s.kind) {
        case OPK_DISP: {
            const bool wide = v & DIS_DISP32;
            std::int64_t d = wide ? std::int32_t(s.extra) : h300 ? std::int64_t(s.extra & 0xFFFF)
                                                                 : std::int16_t(s.extra & 0xFFFF);
            if (d < 0)
                std::snprintf(buf, sizeof buf, "@(0-0x%llX,%s)", static_cast<unsigned long long>(-d),
                              areg(v).c_str());
            else
                std::snprintf(buf, sizeof buf, "@(0x%llX,%s)", static_cast<unsigned long long>(d),
                              areg(v).c_str());
            o = buf;
            break;
        }
        case OPK_ABS8: std::snprintf(buf, sizeof buf, "@0x%X:8", v & 0xFF); o = buf; break;
        case OPK_ABS16:
            std::snprintf(buf, sizeof buf, (v & 0xFFFF) <= 0xFF ? "@0x%X:16" : "@0x%X", v & 0xFFFF);
            o = buf;
            break;
        case OPK_ABS24: std::snprintf(buf, sizeof buf, "@0x%X", v); o = buf; break;
        case OPK_ABS32:
            // a signed number, as the decoder shows it
            if (v >= 0x80000000u)
                std::snprintf(buf, sizeof buf, "@0-0x%X", 0u - v);
            else
                std::snprintf(buf, sizeof buf, v <= 0xFFFF ? "@0x%X:24" : "@0x%X", v);
            o = buf;
            break;
        case OPK_MEMIND: std::snprintf(buf, sizeof buf, "@@0x%X", v); o = buf; break;
        case OPK_IMM:
        case OPK_IMM16:
        case OPK_IMM32: std::snprintf(buf, sizeof buf, "#0x%X", v); o = buf; break;
        case OPK_IMMBIT:
            // trapa takes its vector from bits 5-4 of the byte; the decoder shows the nibble
            o = "#" + std::to_string(m == "trapa" ? v & 3 : v);
            break;
        case OPK_IMMCOUNT: o = "#" + std::to_string(v); break;
        case OPK_BRANCH8:
        case OPK_BRANCH16: {
            const std::int64_t off = s.kind == OPK_BRANCH8 ? std::int8_t(v & 0xFF) + 2
                                                           : std::int16_t(v & 0xFFFF) + 4;
            if (std::int64_t(address) + off < 0)  // below address 0: relative to the instruction
                std::snprintf(buf, sizeof buf, "*-0x%llX", static_cast<unsigned long long>(-off));
            else
                std::snprintf(buf, sizeof buf, "0x%X", DIS_OperandTarget(i, address));
            o = buf;
            if (s.kind == OPK_BRANCH16) o += ":16";  // the long form even for a near target
            break;
        }
        case OPK_REGLIST: o = "(er" + std::to_string(v) + "-er" + std::to_string(s.extra) + ")"; break;
        default: if (o.empty()) o = "?"; break;
        }
        ops += (i ? "," : " ") + o;
    }
    return m + ops;
}

// The reference assembler's source text for a decoded instruction: every absolute address and
// displacement with its field width written out, branch targets relative to ".", register lists
// without parentheses, negative numbers with a sign.
inline std::string ReferenceSourceFromDecode(char cls) {
    const DisDecodeState& st = DIS_State();
    const bool h300 = cls == '0';
    std::string m = st.plain;
    if (m == "bf") m = "brn";
    if (m == "adds.l" || m == "subs.l") m.resize(4);
    char buf[64];
    auto areg = [&](std::uint32_t v) {
        return std::string(h300 ? "r" : "er") + char('0' + (v & 7));
    };
    std::string ops;
    for (int i = 0; i < 3 && st.slot[i].kind != OPK_NONE; ++i) {
        const DisOperandSlot& s = st.slot[i];
        const std::uint32_t v = s.value;
        std::string o = DecodedRegisterOperand(s, areg(v));
        switch (s.kind) {
        case OPK_DISP:
            if (v & DIS_DISP32)
                std::snprintf(buf, sizeof buf, "@(0x%X:32,%s)", s.extra, areg(v).c_str());
            else
                std::snprintf(buf, sizeof buf, "@(0x%X:16,%s)", s.extra & 0xFFFF, areg(v).c_str());
            o = buf;
            break;
        case OPK_ABS8: std::snprintf(buf, sizeof buf, "@0x%X:8", v & 0xFF); o = buf; break;
        case OPK_ABS16: std::snprintf(buf, sizeof buf, "@0x%X:16", v & 0xFFFF); o = buf; break;
        case OPK_ABS24: std::snprintf(buf, sizeof buf, "@0x%X:24", v); o = buf; break;
        case OPK_ABS32: std::snprintf(buf, sizeof buf, "@0x%X:32", v); o = buf; break;
        case OPK_MEMIND: std::snprintf(buf, sizeof buf, "@@0x%X", v); o = buf; break;
        case OPK_IMM:
        case OPK_IMM16:
        case OPK_IMM32: std::snprintf(buf, sizeof buf, "#0x%X", v); o = buf; break;
        case OPK_IMMBIT: o = "#" + std::to_string(m == "trapa" ? v & 3 : v); break;
        case OPK_IMMCOUNT: o = "#" + std::to_string(v); break;
        case OPK_BRANCH8:
        case OPK_BRANCH16: {
            const std::int64_t d = s.kind == OPK_BRANCH8 ? std::int8_t(v & 0xFF) + 2
                                                         : std::int16_t(v & 0xFFFF) + 4;
            o = d < 0 ? ".-" + std::to_string(-d) : ".+" + std::to_string(d);
            if (s.kind == OPK_BRANCH16) o += ":16";
            break;
        }
        case OPK_REGLIST: o = "er" + std::to_string(v) + "-er" + std::to_string(s.extra); break;
        default: if (o.empty()) o = "?"; break;
        }
        ops += (i ? "," : "\t") + o;
    }
    if ((m == "stm.l" || m == "ldm.l") && !ops.empty())
        for (const char* from : {"@-er7", "@er7+"}) {
            const auto at = ops.find(from);
            if (at != std::string::npos) ops.replace(at, 5, from[1] == '-' ? "@-sp" : "@sp+");
        }
    return m + ops;
}
