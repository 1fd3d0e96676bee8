// The type printer: the words that describe a type after its name, with the member list of
// structures and unions (access labels, bit-field widths), on one line or one member a line.
#include "hll/hll_typeprint.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "hll/hll_format.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "win/output.h"

namespace {

// The index is the type's count field, used as stored, so the order is part of the data format: an
// entry put in the middle would rename each format after it. HLL_PrintType sends an index past the
// end to entry 0.
constexpr const char* kRealFormats[] = {"unknown", "ieee", "ieee-double", "mffp", "ieee-ext", "ieee-rev", "dsp-16",
                                        "ieee-swapped", "ieee-double-swapped", "pdp11", "pdp11-double", "dsp-16-fix",
                                        "dsp-32-fix", "ieee-ext-10", "m56-dsp", "fractional-24", "fractional-48",
                                        "ieee-double-toggle", "fractional-16", "fractional-32", "m560-dsp",
                                        "m561-dsp", "rtosuh", "rtosuh-double", "dsp16-c"};
// The longest label sets the width. The padding is this width minus the label's length, so a
// longer label would make that count wrap to a huge one.
constexpr int kLabelWidth = 11;   // "protected: "

bool TypeSwitch() { return HLL_CurrentFormat().sw[VF_TYPE] != 0; }
void Put(const std::string& s) { WIN_PutString(s.c_str()); }
std::string Num(std::int64_t v) { return std::to_string(v); }

// Names are taken by their stored length and not up to a terminator.
std::string NameOf(const HllType* t) {
    if (!t || !t->name || !t->nameLength) return "unknown";
    return std::string(t->name, t->nameLength);
}

// The size is widened before the multiplication: 0x20000000 bytes are 2^32 bits, which would wrap
// to 0 in 32 bits.
std::string Bits(const HllType* t) { return Num(static_cast<std::int64_t>(t->size) * 8) + " bits"; }
std::string Tail(const HllType* t) { return Bits(t) + (t->count ? ",swapped)" : ")"); }

// The private bit is tested first, so it wins when both bits are set.
const char* Label(std::uint8_t access) {
    if (access & 0x02) return "private: ";
    if (access & 0x01) return "protected: ";
    return "public: ";
}

// Members are described by type name alone, without descending into their types, so a structure
// that points to itself ends normally.
void PrintMembers(const HllType* t, int limit, int depth) {
    Put("(");
    if (TypeSwitch()) Put(Num(t->size) + " bytes, ");
    // Taken after the bracket and the size, so in the one-per-line form each later member starts
    // under the first.
    const int listColumn = WIN_Output().column;
    const auto* members = static_cast<const HllMember*>(t->kindData);
    const int count = static_cast<int>(t->count & 0xFFFF);
    const bool isClass = (t->typeFlags & 0x08) != 0;
    // The first baseCount entries of the member array are base classes, the real members follow.
    const int bases = isClass && SYM_ClassHeader(t) ? SYM_ClassHeader(t)->baseCount : 0;
    std::uint8_t previous = 0;
    bool first = true;
    for (int i = 0; i < count && members; ++i) {
        const HllMember& m = members[i];
        // Skipped before the separator is written, so a hidden member leaves no stray comma and
        // does not use up the first position.
        if ((m.attributes & 0x10) && !HLL_CurrentFormat().sw[VF_HIDDEN]) continue;
        if (!first) {
            Put(", ");
            // The limit is looked at between members only, so the member that crosses it is still
            // written whole. The one-per-line form has no limit.
            if (depth - 1 >= 0) WIN_SetPosition(listColumn, WIN_Output().line + 1);
            else if (WIN_Output().column > limit) break;
        }
        if (i < bases) {
            Put(std::string(m.attributes & 0x02 ? "private " : "public ") + (m.attributes & 0x04 ? "virtual " : "") +
                NameOf(HLL_Resolve(m.type)) + "::");
            first = false;
            continue;
        }
        // The mask keeps the hidden bit 0x10 beside the two access bits, so going from a hidden
        // member to a shown one of the same access prints the label again.
        const std::uint8_t access = m.attributes & 0x13;
        // As previous starts at 0, a plain structure shows no label while its members are public.
        if ((first && isClass) || access != previous) {
            const char* label = Label(access);
            if (!first && depth - 1 >= 0) {
                // The label hangs to the left of the member column and is padded in front:
                // "private: " has 9 characters and gets 2 blanks, so the member names stay
                // aligned.
                const int at = WIN_Output().column - kLabelWidth;
                WIN_SetPosition(at < 0 ? 0 : at, WIN_Output().line);
                Put(std::string(kLabelWidth - std::char_traits<char>::length(label), ' '));
            }
            Put(label);
        }
        previous = access;
        first = false;
        if (m.attributes & 0x08) Put("static ");
        Put(NameOf(HLL_Resolve(m.type)) + " " + std::string(m.name, m.nameLength));
        // The sign is dropped and the low five bits are the width: 5 and -5 both print as ":5".
        if (m.bitSize) Put(":" + Num(m.bitSize < 0 ? -m.bitSize & 31 : m.bitSize & 31));
    }
    Put(")");
}

}  // namespace

// The type is taken as it is, not resolved: a typedef prints as the word alone. Each text brings
// its own leading blank, since it follows a name.
int HLL_PrintType(HllType* type, int limit, int depth) {
    HllType* t = type;
    if (!t) {
        Put(" unknown");
        return WIN_Output().column;
    }
    const bool T = TypeSwitch();
    switch (t->typeKind) {
    case HK_VOID: Put(" unknown"); break;
    case HK_POINTER:
        if (T) Put(" (pointer to " + NameOf(static_cast<HllType*>(t->kindData)) + ", " + Bits(t) +
                   (t->size == 1 ? ", tiny)" : t->size == 2 ? ", near)" : ", far)"));
        break;
    case HK_SIGNED: if (T) Put(" (signed " + Tail(t)); break;
    case HK_UNSIGNED: if (T) Put(" (unsigned " + Tail(t)); break;
    case HK_CHAR: if (T) Put(" (character " + Tail(t)); break;
    case HK_BOOL: if (T) Put(" (boolean " + Tail(t)); break;
    case HK_ARRAY: {
        const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        if (T && b)
            Put(" (array of " + NameOf(b->element) + ", " + Num(t->size) + " bytes, " +
                (b->index ? "indexed by " + NameOf(b->index) + ", " : "") + Num(b->lower) + ".." + Num(b->upper) + ")");
        break;
    }
    case HK_STRUCT: case HK_UNION:
        Put((t->typeFlags & 0x08) ? " class" : t->typeKind == HK_STRUCT ? " struct" : " union");
        PrintMembers(t, limit, depth);
        break;
    case HK_REAL: {
        // For a real type, count holds the format number.
        const std::uint32_t f = t->count < std::size(kRealFormats) ? t->count : 0;
        if (T) Put(" (real " + Num(static_cast<std::int64_t>(t->size) * 8) + " bits," + kRealFormats[f] + ")");
        break;
    }
    case HK_ENUM: {
        Put(" enum(");
        // Bit 25 of count marks an unsigned enumeration, the low 16 bits count its constants. A
        // stored -1 then prints as 4294967295.
        if (T) Put(Bits(t) + ", " + ((t->count & (1u << 25)) ? "unsigned, " : "signed, "));
        const auto* c = static_cast<const HllEnumConstant*>(t->kindData);
        for (std::uint32_t i = 0; c && i < (t->count & 0xFFFF); ++i) {
            if (i) Put(", ");
            Put(std::string(c[i].name, c[i].nameLength) + " = " +
                ((t->count & (1u << 25)) ? Num(static_cast<std::uint32_t>(c[i].value)) : Num(c[i].value)));
        }
        Put(")");
        break;
    }
    case HK_FUNCTION: if (T) Put(" (function returns " + NameOf(static_cast<HllType*>(t->kindData)) + ")"); break;
    case HK_TYPEDEF: Put(" typedef"); break;
    case HK_VOID13: Put(" void"); break;
    case HK_EXTRACT: {
        const auto* x = static_cast<const HllExtractBounds*>(t->kindData);
        if (T && x) Put(" (array extract " + Num(x->first) + ".." + Num(x->last) + ")");
        break;
    }
    case HK_MODIFIER: Put(" modifier"); break;
    case HK_STRING:
        if (T) Put(" (string \"" + std::string(static_cast<const char*>(t->kindData), t->size) + "\")");
        break;
    case HK_BITFIELD: Put(" bitfield"); break;
    default: Put(Num(t->typeKind) + "?"); break;
    }
    return WIN_Output().column;
}

// The text is built in a static buffer and copied on return, so a nested call would overwrite it.
// The output device and the format are global, hence saved first and put back last.
std::string HLL_TypeDescription(HllType* type) {
    constexpr int kWidth = 4096;
    static char text[kWidth + 1];
    const OutputDevice saved = WIN_Output();
    const VarFormat format = HLL_SwitchesOf(HLL_CurrentFormat());
    HLL_ResetFormat();
    WIN_OutputToText(text, kWidth);
    HLL_PrintType(type, kWidth - 1, 0);
    // The column is clamped to 0..4096 and the buffer has 4097 bytes, so the terminator stays
    // inside it.
    text[std::min(std::max(WIN_Output().column, 0), kWidth)] = 0;
    WIN_Output() = saved;
    HLL_CurrentFormat() = format;
    return text;
}
