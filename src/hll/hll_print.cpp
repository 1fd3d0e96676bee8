// The value printer: the frame (clipping, reading, tree markers), the scalar kinds and their
// representations, pointers, strings, arrays and structures, the display tree's heights, and the
// change tracking of SpotLight.
#include "hll/hll_print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/softfloat.h"
#include "hll/hll_entries.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "platform/clock.h"
#include "sym/sym.h"
#include "sym/sym_addinfo.h"
#include "sym/sym_frame.h"
#include "win/numprint.h"
#include "win/output.h"

namespace {

// Prints a typed value as cells of the output device, on one line or as a tree of lines, as the
// current format's switches ask. A line is begun first, which fixes the first line, the indent and
// the slot word; PrintValueOf then reads the bytes, dispatches on the resolved kind and is entered
// again for the parts of pointers, references, arrays, structures and sets. Height walks the same
// types by the same open levels and line states without printing, and the printer uses it to step
// over values outside the visible rows. The printer state and the hit test are globals that the
// nested calls share, change and put back.
constexpr HllColourSet kWindowColours{{0x4000, 0x4200, 0x4400, 0x4600, 0x4800, 0x4A00, 0x4C00, 0x4E00},
                                      0x7E00, {0x4020, 0x401B, 0x4020}, 0x10000, 0};
constexpr HllColourSet kMessageColours{{0x8000, 0x8200, 0x8400, 0x8600, 0x8800, 0x8A00, 0x8C00, 0x8E00},
                                       0x8000, {0x8020, 0x801B, 0x8020}, 0, 0};

// These bits of the slot word number the values on a line. NewLine clears them, NextSlot adds the
// colour set's step, and Track shifts them down to index the change record.
constexpr std::uint32_t kSlotMask = 0x00FF0000u;
constexpr std::uint32_t kTrackable = 0x02000000u;
constexpr std::uint32_t kAfterTarget = 0x04000000u;
// Indexed by the change level that Track keeps: level 1 looks like no level at all, 2 to 5 are the
// marked ones, with 5 for a value that has just changed.
constexpr std::uint32_t kLevelAttributes[6] = {0x02000000u, 0x02000000u, 0x02005800u,
                                               0x02005A00u, 0x02005C00u, 0x02005E00u};
constexpr int kMaxDumpBytes = 32;
// Members and references each lower the open level by one. A closed structure at 0 whose member
// refers back to its type prints the target at -2 and reaches the next one at -4, where
// PrintAggregate writes "..." and the cycle ends.
constexpr int kReferenceCut = -4;

struct Printer {
    HllColourSet colours = kMessageColours;
    std::uint32_t flags = 0;        // attribute flags
    std::uint32_t slot = 0;         // slot word
    std::uint32_t levelAttribute = 0;
    int firstLine = 0;
    int indent = 0;
    int widest = 0;
    bool runChanged = false;
    // The "Base::" lead of inherited members. PrintAggregate extends it around a base part and
    // cuts it back afterwards.
    char path[256] = {};
    int pathLength = 0;
};
Printer g_pr;

// The armed hit test and the access-expression parts of the value being printed.
struct HitTest {
    bool armed = false, marker = false, pascal = false;
    int line = 0, column = 0;
    int nameLine = -1, nameColumn = -1;   // where the name of the member printed next starts
    std::vector<std::pair<std::string, std::string>> parts;   // prefix and suffix per level
    HllHit hit;
} g_hit;

// Runs `print` with one more access-expression part while a hit test is armed.
template <class P>
void WithPart(const char* prefix, const std::string& suffix, P&& print) {
    if (!g_hit.armed) {
        print();
        return;
    }
    // Pushed and popped around the printing, so that at any moment the list describes the way from
    // the outermost value to the one being printed.
    g_hit.parts.emplace_back(prefix, suffix);
    print();
    g_hit.parts.pop_back();
}

// The caller can put the selected expression between prefix and suffix. For the member v behind
// p's member next the parts give "(*((*(" and ")).next)).v", which makes (*((*(p)).next)).v around
// p.
void NoteHit(bool node, int lineIndex) {
    g_hit.hit.found = true;
    g_hit.hit.node = node;
    g_hit.hit.lineIndex = lineIndex;
    // The inner prefixes come first, the suffixes in their order.
    for (auto it = g_hit.parts.rbegin(); it != g_hit.parts.rend(); ++it) g_hit.hit.prefix += it->first;
    for (const auto& part : g_hit.parts) g_hit.hit.suffix += part.second;
}

const VarFormat& F() { return HLL_CurrentFormat(); }
int Sw(int s) { return F().sw[s]; }

// --- Output -------------------------------------------------------------------------------------

std::uint32_t Attribute() { return (g_pr.colours.byFlags[g_pr.flags & 7] | g_pr.slot | g_pr.levelAttribute); }
void Text(const char* text) {
    WIN_SetAttribute(Attribute());
    WIN_PutString(text);
}
void Chars(const char* text, int n) {
    WIN_SetAttribute(Attribute());
    WIN_PutChars(text, n);
}
void Char(char c) {
    WIN_SetAttribute(Attribute());
    WIN_PutChar(static_cast<unsigned char>(c));
}
void NoteText(const char* text) {
    WIN_SetAttribute(g_pr.colours.note | g_pr.slot);
    WIN_PutString(text);
}
void Separator() {
    for (std::uint32_t c : g_pr.colours.separator) WIN_PutCell(c | g_pr.slot);
}
void Arrow() {
    WIN_SetAttribute(Attribute());
    WIN_PutChar(' ');
    WIN_PutChar(HLL_CELL_ARROW1);
    WIN_PutChar(HLL_CELL_ARROW2);
    WIN_PutChar(' ');
}
int Line() { return WIN_Output().line; }
int Column() { return WIN_Output().column; }
int LineIndex() { return Line() - g_pr.firstLine; }
bool PastRight() { return Column() > WIN_Output().clipRight; }
bool PastBottom() { return Line() > WIN_Output().clipBottom; }
void NoteWidest() {
    // Counts only lines within the visible rows. It has to be called when a line is complete,
    // since the column is the line's width only then.
    if (Line() >= WIN_Output().clipTop && Line() <= WIN_Output().clipBottom && Column() > g_pr.widest)
        g_pr.widest = Column();
}
void NewLine(int column) {
    // Must come before the position moves, as it measures the line that ends here.
    NoteWidest();
    WIN_SetPosition(column, Line() + 1);
    g_pr.slot &= ~kSlotMask;
}
// One more value on the line: the slot counter moves on.
void NextSlot() { g_pr.slot += g_pr.colours.slotStep; }

// --- Line state ---------------------------------------------------------------------------------

std::uint8_t LineState(int index) {
    const VarFormat& f = F();
    // A line without a record reads as 0, the same as a line the user has never touched: its open
    // level alone decides.
    if (index < 0 || !f.lineStates || index >= f.lineCount) return 0;
    return f.lineStates[index];
}

// Whether the node on the line is open; an open byte raises the open level to at least 1.
bool NodeOpen(int index, int* open) {
    // A negative level is the one-line form, in which nothing can be opened.
    if (*open < 0) return false;
    if (!Sw(VF_TREE)) return *open > 0;
    const std::uint8_t st = LineState(index);
    if (st) {
        // A state byte wins over the level, in both directions: with bit 0 clear the node is
        // closed even at level 3, and with it set a node at level 0 is open at level 1, so its own
        // parts print closed.
        if (!(st & 1)) return false;
        if (*open < 1) *open = 1;
        return true;
    }
    return *open > 0;
}

bool Markers(int open) { return Sw(VF_TREE) && open >= 0; }

void DrawMarker(char first, std::uint32_t mode) {
    // A marked value shares the line of an outer node, and drawing here would overwrite that
    // node's marker.
    if (mode & HLL_MODE_MARKED) return;
    const int column = Column(), line = Line();
    // The marker goes two columns left of the indent, and the position is put back afterwards so
    // the value's text is not moved. The indent must therefore leave two free columns.
    WIN_SetPosition(g_pr.indent - 2, line);
    const std::uint32_t tag = static_cast<std::uint32_t>(HLL_TREE_TAG) << 24;
    WIN_PutCell(WIN_MakeCell(static_cast<std::uint8_t>(first), HLL_TREE_ATTRIBUTE | tag));
    WIN_PutCell(WIN_MakeCell(' ', HLL_TREE_ATTRIBUTE | tag));
    WIN_SetPosition(column, line);
}

// --- Change tracking ----------------------------------------------------------------------------

void Track(std::uint64_t value, int open, bool wide) {
    // Cleared before the early returns, or an untracked value would be drawn in the highlight of
    // the one before it.
    g_pr.levelAttribute = 0;
    if (!Sw(VF_SPOTLIGHT) || !Sw(VF_TREE) || !g_pr.colours.slotStep) return;
    const int slot = static_cast<int>((g_pr.slot & kSlotMask) >> 16);
    // Values further along the line than the record has slots are not tracked, nor are wide ones
    // in the one-line form.
    if (slot >= VAR_CHANGE_SLOTS || (wide && open < 0)) return;
    const int index = LineIndex();
    if (index < 0) return;
    // A line beyond the recorded ones makes the tables grow; if they cannot, the value is printed
    // untracked.
    if (index >= F().lineCount && !HLL_GrowLineState(index)) return;
    VarChange& c = F().changes[index];
    std::uint8_t& level = c.level[slot];
    // The first sight only records the value. A change sets level 5, and each later drawing with
    // an unchanged value steps down 5, 4, 3, 2, 1, but only if the target has run in between; a
    // mere redraw keeps the level.
    if (level == 0) level = 1;
    else if (c.previous[slot] != value) level = 5;
    else if (level > 1 && g_pr.runChanged) --level;
    c.previous[slot] = value;
    g_pr.levelAttribute = kLevelAttributes[level];
}

// --- Numbers ------------------------------------------------------------------------------------

int Put(char* b, const char* fmt, unsigned long long v, int width) {
    // The format must take the width before the value, as "%*llu" does. The buffer needs 24 bytes,
    // enough for the 20 digits of the largest 64-bit number.
    return std::snprintf(b, 24, fmt, width, v);
}

int HexDigits32(std::uint32_t v, int size, bool fixed) {
    if (fixed) return size == 1 ? 2 : size == 2 ? 4 : size == 3 ? 6 : 8;
    // Without the fixed form a single decimal digit stays alone and the rest is filled to whole
    // bytes: 7 gives one digit, 12 gives 0C, and 0x12345 gives eight digits, or six in a 3-byte
    // type.
    if (v < 10) return 1;
    if (v < 0x100) return 2;
    if (v < 0x10000) return 4;
    return size == 3 ? 6 : 8;
}

// The digits of the largest unsigned number of that size: 255 needs 3, 65535 needs 5, 4294967295
// needs 10. The signed formatters add one column for the minus sign.
int UnsignedWidth(int size, bool wide) {
    switch (size) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 8;
    case 4: return 10;
    case 6: return wide ? 15 : 10;
    default: return wide ? 20 : 10;
    }
}

void PrintHex(std::uint64_t v, int size) {
    char b[24];
    HLL_FormatHex64(b, static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32), size, Sw(VF_FIXED) != 0);
    Text(b);
}

std::uint64_t CutToSize(std::uint64_t v, int size) {
    // Drops the sign extension, so that -1 in two bytes shows as FFFF and not as sixteen F. Size 8
    // is taken apart because a shift by 64 bits is undefined.
    return size >= 8 ? v : v & ((1ull << (8 * size)) - 1);
}

void PrintDump(const std::uint8_t* bytes, int size) {
    Char('<');
    char b[4];
    const int n = size < kMaxDumpBytes ? size : kMaxDumpBytes;
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        Text(b);
        // The last byte gets the closing bracket in place of the blank, so the dump needs no
        // trimming.
        Char(i + 1 < n ? ' ' : '>');
    }
    if (n == 0) Char('>');
}

void PrintQuotedChar(std::uint8_t c) {
    const std::uint32_t saved = g_pr.flags;
    Char('\'');
    // Only the character takes the string colour. The flags go back before the closing quote,
    // which keeps the colour of the opening one.
    g_pr.flags |= HLL_ATTR_STRING;
    WIN_SetAttribute(Attribute());
    WIN_PutChar(WIN_TranslateChar(c));
    g_pr.flags = saved;
    Char('\'');
}

// Decimal, hex, ascii and binary as switched (or as the line's radix override), then DUMP.
void PrintScaled(SoftFloat value, int size);
SoftFloat AsFloat(std::uint64_t v, bool isSigned);

void PrintRepresentations(std::uint64_t v, bool isSigned, int size, std::uint8_t radix, const std::uint8_t* bytes,
                          bool printedBefore, std::uint32_t mode = 0) {
    const bool fixed = Sw(VF_FIXED) != 0;
    // The separator stands only between forms, so the first one must know whether the caller has
    // already written something, as PrintEnum does with its names. For a one-byte 65 with decimal
    // and hex on, the line reads 65, separator, 0x41.
    bool any = printedBefore;
    auto sep = [&] {
        if (any) Separator();
        any = true;
    };
    char b[32];
    if (Sw(VF_DECIMAL) || radix == VL_DECIMAL) {
        sep();
        if (isSigned) {
            if (size <= 4) HLL_FormatSigned32(b, static_cast<std::int32_t>(v), size, fixed);
            else HLL_FormatSigned64(b, static_cast<std::int64_t>(v), size, fixed);
        } else if (size <= 4) {
            HLL_FormatUnsigned32(b, static_cast<std::uint32_t>(v), size, fixed);
        } else {
            HLL_FormatUnsigned64(b, v, size, fixed);
        }
        Text(b);
    }
    if (Sw(VF_HEX) || radix == VL_HEX) {
        sep();
        PrintHex(CutToSize(v, size), size);
    }
    // The bytes go out from the most significant down, whatever the byte order of the target:
    // 0x41424344 shows as 'ABCD'.
    if (size <= 4 && (Sw(VF_ASCII) || radix == VL_ASCII)) {
        sep();
        const std::uint32_t saved = g_pr.flags;
        Char('\'');
        g_pr.flags |= HLL_ATTR_STRING;
        for (int i = size - 1; i >= 0; --i) {
            WIN_SetAttribute(Attribute());
            WIN_PutChar(WIN_TranslateChar(static_cast<std::uint8_t>(v >> (8 * i))));
        }
        g_pr.flags = saved;
        Char('\'');
    }
    if (size <= 4 && Sw(VF_BINARY)) {
        sep();
        // Bytes are parted by points: the two-byte value 0x0105 gives 0y00000001.00000101.
        Text("0y");
        for (int i = size - 1; i >= 0; --i) {
            for (int k = 7; k >= 0; --k) Char((v >> (8 * i + k)) & 1 ? '1' : '0');
            if (i) Char('.');
        }
    }
    if (Sw(VF_SCALED) && (mode & HLL_MODE_SCALED)) {
        sep();
        PrintScaled(AsFloat(v, isSigned), size);
    }
    if (Sw(VF_DUMP) && bytes) {
        sep();
        PrintDump(bytes, size);
    }
}

void PrintSignedNatural(std::uint64_t v, int size) {
    char b[32];
    if (size <= 4) HLL_FormatSigned32(b, static_cast<std::int32_t>(v), size, Sw(VF_FIXED) != 0);
    else HLL_FormatSigned64(b, static_cast<std::int64_t>(v), size, Sw(VF_FIXED) != 0);
    Text(b);
}
void PrintUnsignedNatural(std::uint64_t v, int size) {
    char b[32];
    if (size <= 4) HLL_FormatUnsigned32(b, static_cast<std::uint32_t>(v), size, Sw(VF_FIXED) != 0);
    else HLL_FormatUnsigned64(b, v, size, Sw(VF_FIXED) != 0);
    Text(b);
}

// The physical value of a number under the scaled rule: value x factor + offset, in the rule's
// format text (a prefix, a % with the width and the precision, a suffix; a text without such a
// number is all suffix).
void PrintScaled(SoftFloat value, int size) {
    const HllScaledRule& rule = HLL_ScaledRule();
    const SoftFloat physical = FLOAT_Add(FLOAT_Multiply(value, rule.factor), rule.offset);
    const std::string& f = rule.format;
    std::size_t percent = std::string::npos;
    // A percent sign counts only with a digit right behind it; others stay part of the text.
    for (std::size_t i = 0; i + 1 < f.size() && percent == std::string::npos; ++i)
        if (f[i] == '%' && std::isdigit(static_cast<unsigned char>(f[i + 1]))) percent = i;
    std::string prefix, suffix = f;
    int width = -1, precision = -1;
    // "v=%6.2 km" splits into the prefix "v=", width 6, precision 2 and the suffix " km". A
    // missing precision stays at -1, which keeps it apart from a written 0.
    if (percent != std::string::npos) {
        prefix = f.substr(0, percent);
        std::size_t i = percent + 1;
        width = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) width = width * 10 + (f[i++] - '0');
        if (i < f.size() && f[i] == '.') {
            precision = 0;
            for (++i; i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]));) precision = precision * 10 + (f[i++] - '0');
        }
        suffix = f.substr(i);
    }
    const bool fixed = Sw(VF_FIXED) != 0;
    Text(prefix.c_str());
    char b[FLOAT_FORMAT_MAX + 24];
    int n = 0;
    // An explicit precision of 0 prints a 64-bit integer, in 21 columns when fixed. Without a
    // width in the format the float form takes three columns for each byte of the value.
    if (width >= 1 && precision == 0) {
        n = std::snprintf(b, sizeof b, "%*lld", fixed ? 21 : 0, static_cast<long long>(FLOAT_ToInt64Saturated(physical)));
    } else {
        n = FLOAT_Format(b, physical, width >= 1 ? width : 3 * size, precision > 0 ? precision : 0);
        b[n] = 0;
    }
    const char* shown = b;
    // The number comes padded to its width. The blanks are kept only in the fixed form, where
    // columns have to line up.
    if (!fixed)
        while (*shown == ' ') ++shown;
    Text(shown);
    Text(suffix.c_str());
}

// The physical value after a number when SCALED is on and a Scaled rule applies to it.
void PrintScaledIfRuled(SoftFloat value, int size, std::uint32_t mode) {
    if (!Sw(VF_SCALED) || !(mode & HLL_MODE_SCALED)) return;
    Separator();
    PrintScaled(value, size);
}
SoftFloat AsFloat(std::uint64_t v, bool isSigned) {
    return isSigned ? FLOAT_FromInt64(static_cast<std::int64_t>(v)) : FLOAT_FromUnsigned64(v);
}

// The number of an integer-like type from its bytes (signed kinds sign-extended).
std::uint64_t Number(const HllType* t, const std::uint8_t* bytes, int little) {
    if (t->size <= 4) {
        const std::int32_t v = HLL_ValueToInteger32(t, bytes, little);
        // A 32-bit unsigned value must pass through an unsigned 32-bit type first; otherwise
        // 0xFFFFFFFF would be widened as -1 and show as a huge number.
        return t->typeKind == HK_UNSIGNED ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
    return static_cast<std::uint64_t>(HLL_ValueToInteger64(t, bytes, little));
}

void PrintInteger(HllType* t, std::uint64_t v, int open, std::uint8_t radix, const std::uint8_t* bytes,
                  std::uint32_t mode = 0) {
    const int size = static_cast<int>(t->size);
    const bool isSigned = t->typeKind != HK_UNSIGNED;
    // Tracking comes before the text because it sets the level attribute that the text is drawn
    // with.
    Track(v, open, size > 4);
    // In the automatic form the kind picks the notation. A radix chosen for the line switches this
    // off and leaves the number to PrintRepresentations, so scaling and the dump are handled here
    // only for the automatic form.
    if (Sw(VF_AUTO) && !radix) {
        if (t->typeKind == HK_CHAR) PrintQuotedChar(static_cast<std::uint8_t>(v));
        else if (t->typeKind == HK_UNSIGNED) PrintUnsignedNatural(v, size);
        else PrintSignedNatural(v, size);
        PrintScaledIfRuled(AsFloat(v, isSigned), size, mode);
        if (Sw(VF_DUMP) && bytes) {
            Separator();
            PrintDump(bytes, size);
        }
        return;
    }
    PrintRepresentations(v, isSigned, size, radix, bytes, false, mode);
}

void PrintEnum(HllType* t, std::uint64_t v, int open, std::uint8_t radix, const std::uint8_t* bytes,
               std::uint32_t mode = 0) {
    const int size = static_cast<int>(t->size);
    Track(v, open, false);
    const HllEnumConstant* c = HLL_FindEnumConstant(t, static_cast<std::int32_t>(v));
    if (!c) {
        // A value without a constant is shown as a number in the error colour, followed by the
        // switched representations.
        g_pr.flags |= HLL_ATTR_ERROR;
        if (Sw(VF_AUTO) && !radix) PrintSignedNatural(v, size);
        PrintRepresentations(v, true, size, radix, bytes, Sw(VF_AUTO) && !radix, mode);
        return;
    }
    const auto* all = static_cast<const HllEnumConstant*>(t->kindData);
    // Only the low 16 bits hold the number of constants; the flag that they are sorted sits above
    // them.
    const HllEnumConstant* end = all + (t->count & 0xFFFF);
    // Names that share a value are all shown. HLL_FindEnumConstant keeps the list sorted and
    // returns the first match, so the others follow directly: with A = 1 and B = 1 both names
    // appear.
    for (const HllEnumConstant* k = c; k < end && k->value == c->value; ++k) {
        if (k != c) Separator();
        Chars(k->name, k->nameLength);
    }
    PrintRepresentations(v, true, size, radix, bytes, true, mode);
}

void PrintBool(std::uint64_t v, int size, int open) {
    Track(v, open, false);
    if (v == 0) Text("FALSE");
    else if (v == 1) Text("TRUE ");
    else {
        g_pr.flags |= HLL_ATTR_ERROR;
        PrintSignedNatural(v, size);
    }
}

void PrintReal(HllType* t, const std::uint8_t* bytes, int little, int open, std::uint8_t radix, std::uint32_t mode) {
    const SoftFloat f = HLL_BytesToFloat(t, bytes, little);
    // A real may be wider than the 64 bits a change record holds, so its bytes are folded into one
    // number. It serves only to tell that the value differs from the last one.
    std::uint64_t digest = 0;
    for (int i = 0; i < static_cast<int>(t->size) && i < 16; ++i) digest = digest * 131 + bytes[i];
    Track(digest, open, true);
    const int start = Column();
    WIN_SetAttribute(Attribute());
    WIN_PrintFloat(f);
    // The fixed form ends at the same column whatever the number: 17 columns for a 4-byte real, 29
    // for an 8-byte one.
    if (Sw(VF_FIXED)) WIN_SetPosition(start + 3 * static_cast<int>(t->size) + 5, Line());
    PrintScaledIfRuled(f, static_cast<int>(t->size), mode);
    if (Sw(VF_DUMP) || radix == VL_HEX) {
        Separator();
        PrintDump(bytes, static_cast<int>(t->size));
    }
}

// --- Strings ------------------------------------------------------------------------------------

// The characters at the address up to a zero or `count` of them (-1: no count), at most the
// columns left.
void PrintCharArray(std::uint32_t address, std::uint32_t accessClass, int elementSize, int count) {
    if (PastRight()) return;
    const std::uint32_t saved = g_pr.flags;
    Char('"');
    g_pr.flags |= HLL_ATTR_STRING;
    // No more characters are read than there are columns left, so a text without its final zero
    // costs at most one line of reads.
    int left = WIN_Output().clipRight - Column();
    if (count >= 0 && count < left) left = count;
    std::uint8_t buffer[512];
    bool ended = false;
    while (left > 0 && !ended) {
        const int k = left < 256 ? left : 256;
        // A block is read at once, at most 256 characters of two bytes, which fills the buffer. If
        // that fails, the loop reads each character by itself, so only those that cannot be read
        // show as '?'.
        const bool whole = HLL_ReadTargetChecked(address, accessClass, buffer, k * elementSize) == 0;
        for (int i = 0; i < k; ++i) {
            std::uint8_t* ch = buffer + i * elementSize;
            const bool readable = whole || HLL_ReadTargetChecked(address + static_cast<std::uint32_t>(i * elementSize),
                                                                 accessClass, ch, elementSize) == 0;
            const unsigned c = !readable ? 0 : elementSize == 2 ? (ch[0] << 8) | ch[1] : ch[0];
            // A character that could not be read also has code 0 here, so it must be told apart
            // from the zero that ends the text.
            if (readable && c == 0) {
                ended = true;
                break;
            }
            const std::uint32_t flags = g_pr.flags;
            if (!readable || c > 255) g_pr.flags = (g_pr.flags & ~HLL_ATTR_STRING) | HLL_ATTR_ERROR;
            WIN_SetAttribute(Attribute());
            WIN_PutChar(readable ? WIN_TranslateChar(static_cast<std::uint8_t>(c)) : '?');
            g_pr.flags = flags;
        }
        address += static_cast<std::uint32_t>(k * elementSize);
        left -= k;
    }
    g_pr.flags = saved;
    Char('"');
}

// --- Dead objects and unreadable values ---------------------------------------------------------

void PrintReadStatus(int status) {
    g_pr.flags |= HLL_ATTR_ERROR;
    switch (status) {
    case 16: Text("BUSERR"); break;
    case 17: Text("DTACKERR"); break;
    case 22: Text("NOMEM"); break;
    case 37: Text("???"); break;
    case 46: NoteText("?"); break;
    default: Text("OUTSIDE"); break;
    }
}

// Keeps the lines a value would have occupied: they are cleared and the position moves to the last.
void PrintDeadObject(HllType* type, int open, std::uint32_t mode) {
    // A closed or one-line value takes just the current line, which the caller has already written
    // to.
    if (open < 1) return;
    // The height follows from the type and not from the value. A pointer that turns null therefore
    // keeps its lines, and the values below it stay where they were.
    const int h = HLL_ValueHeight(type, LineIndex(), open, mode);
    WIN_FillToEndOfLine(WIN_BlankCell());
    for (int i = 1; i < h; ++i) {
        WIN_SetPosition(0, Line() + 1);
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
}

void PrintValueOf(HllValue* v, HllType* t, int offset, int open, int recursive, std::uint32_t mode);

// --- Pointers -----------------------------------------------------------------------------------

HllType* Target(const HllType* pointer) {
    return HLL_Resolve(static_cast<HllType*>(pointer->kindData));
}

bool StringTarget(const HllType* target, std::uint32_t mode, std::uint8_t view) {
    if (!target) return false;
    // A descriptor or zero-string mode, or the line's String view, makes a text of the target even
    // when the switches are off.
    const bool forced = (mode & (HLL_MODE_DESCRIPTOR | HLL_MODE_ZSTRING)) || view == VL_STRING;
    if (target->size == 1 && (Sw(VF_STRING) || forced)) return target->typeKind == HK_CHAR || target->typeKind == HK_SIGNED || target->typeKind == HK_UNSIGNED;
    // Two-byte targets need not be characters: anything but a structure or a pointer will do,
    // while one-byte targets must be characters or integers.
    if (target->size == 2 && (Sw(VF_WIDESTRING) || forced)) return target->typeKind != HK_STRUCT && target->typeKind != HK_POINTER;
    return false;
}

void PrintPointed(HllValue* target, int open, int recursive, std::uint32_t mode) {
    const int saved = g_pr.pathLength;
    // The members of the target are not members of the base part being printed, so its "Base::"
    // lead must not stand before their names.
    g_pr.pathLength = 0;
    WithPart(g_hit.pascal ? "(" : "(*(", g_hit.pascal ? ")^" : "))", [&] {
        // The target stands on the pointer's line, where the marker is already drawn, so it is
        // passed as marked. The reference mode ends here, because a pointer is bounded by the
        // recursion count instead.
        PrintValueOf(target, target->type, 0, open, recursive, (mode | HLL_MODE_MARKED) & ~HLL_MODE_REFERENCE);
    });
    g_pr.pathLength = saved;
    g_pr.slot = ((g_pr.slot & ~kSlotMask) + kAfterTarget) | (g_pr.slot & kTrackable);
}

// The arrow and what the pointer points to: "NULL", "INVALID" or the object.
void PrintTarget(std::uint32_t address, std::uint32_t accessClass, std::uint64_t raw, HllType* target, int open,
                 int recursive, std::uint32_t mode) {
    Arrow();
    // Null is judged by the stored bits, validity by the converted address. In both cases the
    // lines of the missing target are kept.
    if (raw == 0 || !HLL_IsPointerAllowed(address)) {
        Text(raw == 0 ? "NULL" : "INVALID");
        PrintDeadObject(target, open, mode);
        return;
    }
    // There is no value to show behind a pointer to void or to a function, so the arrow stands
    // alone.
    if (!target || target->typeKind == HK_VOID || target->typeKind == HK_VOID13 || target->typeKind == HK_FUNCTION) return;
    PrintPointed(HLL_NewMemoryValue(target, address, accessClass), open, recursive, mode);
}

void PrintStringForm(std::uint32_t address, std::uint32_t accessClass, std::uint64_t raw, int elementSize) {
    Arrow();
    if (raw == 0) Text("NULL");
    else if (!HLL_IsPointerAllowed(address)) Text("INVALID");
    else PrintCharArray(address, accessClass, elementSize, -1);
}

void PrintFirstN(std::uint32_t address, std::uint32_t accessClass, HllType* target, int n, int recursive, std::uint32_t mode) {
    Arrow();
    // A temporary array type over the target lets PrintArray do the work. The open level 1 puts
    // the elements on lines of their own while they themselves stay closed.
    HllValue* a = HLL_NewMemoryValue(HLL_NewArrayType(target, n), address, accessClass);
    PrintPointed(a, 1, recursive, mode);
}

int BaseCount(const HllType* s);

bool DerivedOffered(const HllType* target, std::uint32_t mode) {
    if (!target) return false;
    if (mode & HLL_MODE_DERIVED) return true;
    return (target->typeKind == HK_STRUCT || target->typeKind == HK_UNION) && BaseCount(target) > 0;
}

// The line's stored most derived type (null: none).
HllType* DerivedSlot(int index) {
    const VarFormat& f = F();
    return f.derived && index >= 0 && index < f.lineCount ? f.derived[index] : nullptr;
}

// The "Derived" view of a pointer or reference: the arrow, then the most derived type of the
// object, found again at every drawing and kept in the line's slot, whose name and "::" lead its
// object with its base parts; `target` and `address` become that object's.
void ShowDerived(HllType*& target, std::uint64_t raw, std::uint32_t* address, std::uint32_t accessClass, int index,
                 std::uint32_t* mode) {
    Arrow();
    HllType* derived = nullptr;
    std::uint32_t at = *address;
    // A pointer without its own class reads through the data class.
    const std::uint32_t cls = accessClass ? accessClass : SYM_TargetAccess().currentRegisters()->dataClass;
    if (raw && HLL_IsPointerAllowed(at) && target) derived = SYM_MostDerivedType(target, &at, cls);
    // The slot is also written when no type was found, so that the result of an earlier drawing
    // does not linger; Height reads it. The table is allocated only once there is something to
    // keep.
    if ((F().derived || (derived && HLL_AllocDerivedSlots())) && index < F().lineCount) F().derived[index] = derived;
    // Without a result the arguments stay as they are, and the caller goes on with the declared
    // target.
    if (!derived) return;
    NoteText((std::string(derived->name, derived->nameLength) + "::").c_str());
    target = derived;
    *address = at;
    *mode |= HLL_MODE_BASES;
}

void PrintPointer(HllValue* v, HllType* t, const std::uint8_t* bytes, int open, int recursive, std::uint32_t mode) {
    const std::uint64_t raw = CutToSize(HLL_ValueToInteger64(t, bytes, v->little), static_cast<int>(t->size));
    const std::uint64_t converted = HLL_ValueToInteger(t, bytes, v->little);
    // The converted pointer carries the address in its low 32 bits and the access class in the
    // high ones. The raw value keeps the bits as they are stored, for display and tracking.
    const std::uint32_t address = static_cast<std::uint32_t>(converted);
    const std::uint32_t accessClass = static_cast<std::uint32_t>(converted >> 32);
    Track(raw, open, false);
    PrintHex(raw, static_cast<int>(t->size));
    HllType* target = Target(t);
    if (Sw(VF_SYMBOL)) {
        char b[4096];
        // The translated address is shown only where it differs from the stored one; otherwise the
        // same number would stand there twice.
        if (address != raw) {
            Separator();
            PrintHex(address, 4);
        }
        if (SYM_FormatAddressSymbol(b, address) > 0) {
            Separator();
            NoteText(b);
        }
    }
    if (Sw(VF_DUMP)) {
        Separator();
        PrintDump(bytes, static_cast<int>(t->size));
    }
    const int index = LineIndex();
    const std::uint8_t view = static_cast<std::uint8_t>(LineState(index) & VL_VIEW_MASK);
    // The dump takes the place of the target: 16 bytes from the address, with nothing opened or
    // followed behind them.
    if (Sw(VF_PDUMP) || view == VL_DUMP) {
        Arrow();
        std::uint8_t dump[16];
        if (raw == 0) Text("NULL");
        else if (!HLL_IsPointerAllowed(address)) Text("INVALID");
        else if (HLL_ReadTargetChecked(address, accessClass, dump, 16) == 0) PrintDump(dump, 16);
        else PrintReadStatus(16);
        return;
    }
    // Without markers a budget decides how far pointers are followed. Each step passes on one
    // less, so with 2 a linked list shows two of its objects and then a bare address, and a ring
    // ends as well.
    if (!Markers(open)) {
        if (StringTarget(target, mode, 0)) {
            PrintStringForm(address, accessClass, raw, static_cast<int>(target->size));
        } else if (recursive >= 1) {
            PrintTarget(address, accessClass, raw, target, open, recursive - 1, mode);
        }
        return;
    }
    int level = open;
    const bool openNode = NodeOpen(index, &level) && target && target->typeKind != HK_VOID && target->typeKind != HK_VOID13;
    if (openNode) {
        DrawMarker('-', mode);
        std::uint32_t at = address;
        // A copy of the address is handed on, since the derived object may start before the part
        // the pointer points to.
        if (view == VL_DERIVED) ShowDerived(target, raw, &at, accessClass, index, &mode);
        // A node that is open passes the recursion budget on undiminished; the open level bounds
        // it.
        PrintTarget(at, accessClass, raw, target, level, recursive, mode);
        return;
    }
    // A null or forbidden pointer has no elements to show, so it keeps the marker of a closed node
    // even with one of these views.
    const bool firstN = (view == VL_FIRST5 || view == VL_FIRST100) && target && raw && HLL_IsPointerAllowed(address);
    DrawMarker(firstN ? '-' : '+', mode);
    // The level -1 forces the target into the one-line form behind the address.
    if (view == VL_CONTENT_LINE) PrintTarget(address, accessClass, raw, target, -1, recursive, mode);
    else if (firstN)
        PrintFirstN(address, accessClass, target, view == VL_FIRST5 ? 5 : 100, recursive, mode);
    else if (StringTarget(target, mode, view))
        PrintStringForm(address, accessClass, raw, static_cast<int>(target->size));
    else if (recursive >= 1)
        PrintTarget(address, accessClass, raw, target, -1, recursive - 1, mode);
}

// --- Arrays -------------------------------------------------------------------------------------

struct Bounds {
    int lower, upper;
    HllType* element;
    HllType* index;
};
Bounds ArrayBounds(const HllType* t, int* offset) {
    const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
    Bounds r{b->lower, b->upper, HLL_Resolve(b->element), b->index ? HLL_Resolve(b->index) : nullptr};
    // A slice starts inside the array, so the offset moves to its first element: for a declared
    // lower bound 0, a slice 3..5 and elements of 4 bytes it grows by 12, and the bounds become 3
    // and 5.
    if (t->typeKind == HK_EXTRACT) {
        const auto* x = static_cast<const HllExtractBounds*>(t->kindData);
        *offset += (x->first - x->lower) * static_cast<int>(r.element ? r.element->size : 0);
        r.lower = x->first;
        r.upper = x->last;
    }
    return r;
}

bool ArrayStringForm(const Bounds& b, std::uint32_t mode, std::uint8_t view, bool tree) {
    if (!b.element) return false;
    const int es = static_cast<int>(b.element->size);
    const bool forced = (mode & (HLL_MODE_DESCRIPTOR | HLL_MODE_ZSTRING)) || (tree && view == VL_STRING);
    return (es == 1 && (Sw(VF_STRING) || forced)) || (es == 2 && (Sw(VF_WIDESTRING) || forced));
}

void PrintIndex(int i) {
    Char('[');
    char t[24];
    if (Sw(VF_HEX) && !Sw(VF_DECIMAL)) {
        const int n = std::snprintf(t, sizeof t, "%X", static_cast<unsigned>(i));
        // A hex index that begins with a letter gets a leading zero so that it does not read as a
        // name: 10 shows as 0A, 16 as 10.
        if (t[0] > '9') Char('0');
        Chars(t, n);
    } else {
        std::snprintf(t, sizeof t, "%d", i);
        Text(t);
    }
    Text("] = ");
}

void PrintArray(HllValue* v, HllType* t, int offset, int open, int recursive, std::uint32_t mode) {
    Bounds b = ArrayBounds(t, &offset);
    if (!b.element) return;
    const int es = static_cast<int>(b.element->size);
    const int index = LineIndex();
    const std::uint8_t view = static_cast<std::uint8_t>(LineState(index) & VL_VIEW_MASK);
    const bool tree = Markers(open);
    int level = open;
    const bool openNode = NodeOpen(index, &level);
    // A character array reads as a text while it is closed or on one line; opening its node shows
    // the single elements. The characters are fetched straight from target memory, so this form
    // needs a value stored there.
    if ((!tree || !openNode) && ArrayStringForm(b, mode, view, tree)) {
        if (tree) DrawMarker('+', mode);
        if (v->storage == HLL_STORE_MEMORY)
            PrintCharArray(v->address + static_cast<std::uint32_t>(v->offset + offset), v->accessClass, es,
                           b.upper - b.lower + 1 < 0 ? 0 : b.upper - b.lower + 1);
        return;
    }
    if (tree) {
        if (!openNode && (view == VL_FIRST5 || view == VL_FIRST100)) {
            // The first elements as an open node of one level.
            b.upper = std::min(b.upper, b.lower + (view == VL_FIRST5 ? 4 : 99));
            level = 1;
            DrawMarker('-', mode);
        } else {
            DrawMarker(openNode ? '-' : '+', mode);
            // A closed node prints its elements on its own line, as the decrement below then makes
            // the level negative.
            if (!openNode) level = 0;
        }
    }
    Char('(');
    g_pr.indent += 2;
    // From here the level is that of the elements: 0 or more gives each a line of its own, below 0
    // all share one line.
    --level;
    const bool lines = level >= 0 && Sw(VF_COMPACT);
    if (lines) NewLine(g_pr.indent);
    const std::uint32_t started = PLAT_Clock().TickMs();
    bool complete = true;
    for (int i = b.lower; i <= b.upper; ++i) {
        if (i != b.lower) {
            Text(", ");
            if (level >= 0) NewLine(g_pr.indent);
        }
        if (level < 0) {
            if (PastRight()) {
                complete = false;
                break;
            }
            // Elements may need slow reads from the target, so the one-line form also has a time
            // limit; a cut by time is marked with "...".
            if (PLAT_Clock().TickMs() - started > HLL_ONE_LINE_DEADLINE_MS) {
                Text("...");
                complete = false;
                break;
            }
        } else if (PastBottom()) {
            complete = false;
            break;
        }
        if (level >= 0 && g_pr.firstLine + LineIndex() < WIN_Output().clipTop) {
            // Whole elements above the visible rows are stepped over by their height.
            const int h = HLL_ValueHeight(b.element, LineIndex(), level, mode);
            if (Line() + h - 1 < WIN_Output().clipTop) {
                WIN_SetPosition(g_pr.indent, Line() + h - 1);
                continue;
            }
        }
        if (Sw(VF_INDEX)) PrintIndex(i);
        // The access part uses the declared index, the offset counts from the lower bound: in an
        // array 1..10 of 4-byte elements, [3] lies at offset 8.
        WithPart("", "[" + std::to_string(i) + "]",
                 [&] { PrintValueOf(v, b.element, offset + (i - b.lower) * es, level, recursive, mode & ~HLL_MODE_MARKED); });
    }
    g_pr.indent -= 2;
    // Left out after a cut, so a missing parenthesis shows that there are more elements.
    if (complete) Char(')');
}

// --- Structures ---------------------------------------------------------------------------------

bool OwnType(const HllType* member, const HllType* s) {
    // In C++ a member of the class's own type can only be static. Printing it would lead back to
    // the same member without end, so PrintAggregate writes SELF and Height counts one line.
    const HllType* m = HLL_Resolve(const_cast<HllType*>(member));
    if (m == s) return true;
    if (m && m->typeKind == HK_ARRAY) return HLL_Resolve(static_cast<const HllArrayBounds*>(m->kindData)->element) == s;
    return false;
}

int BaseCount(const HllType* s) {
    // The class header is asked for only under the class flag. The count is also the index of the
    // first member that is not a base part, since the base parts lead the member table.
    if (!(s->typeFlags & 0x08)) return 0;
    const HllClassHeader* h = SYM_ClassHeader(s);
    return h ? h->baseCount : 0;
}

void PrintMemberNote(const HllMember& m) {
    char b[300];
    HllType* t = HLL_Resolve(m.type);
    // Type names carry their length, so it goes into the format; 7 is the length of "unknown",
    // which stands in for a type without a name.
    int n = std::snprintf(b, sizeof b, "(%.*s", t && t->name ? static_cast<int>(t->nameLength) : 7,
                          t && t->name ? t->name : "unknown");
    if (m.bitSize && !(m.attributes & 0x08))
        n += std::snprintf(b + n, sizeof b - static_cast<std::size_t>(n), ":%d", m.bitSize < 0 ? -m.bitSize & 31 : m.bitSize & 31);
    std::snprintf(b + n, sizeof b - static_cast<std::size_t>(n), ") ");
    NoteText(b);
}

// A method's name as the selection takes it: qualified by its class, without its parameters.
std::string MethodName(const HllType* s, const HllMethod& me) {
    // The method f(int) of class C becomes C::f; a name that is already qualified keeps its own
    // class.
    std::string name(me.name ? me.name : "", me.nameLength);
    if (const std::size_t paren = name.find('('); paren != std::string::npos) name.resize(paren);
    if (name.find("::") != std::string::npos || !s->name) return name;
    return std::string(s->name, s->nameLength) + "::" + name;
}

void PrintAggregate(HllValue* v, HllType* s, int offset, bool basePart, int open, int recursive, std::uint32_t mode) {
    // A base part prints its members inside the parentheses of the derived object, so it writes
    // none of its own and has no marker.
    if (!basePart) Char('(');
    g_pr.flags = 0;
    int level = open;
    if (!basePart && Markers(open)) {
        const bool openNode = NodeOpen(LineIndex(), &level);
        DrawMarker(openNode ? '-' : '+', mode);
        if (!openNode) level = 0;
    }
    if (Sw(VF_COMPACT) && level > 0 && !basePart) NewLine(g_pr.indent + 2);
    if ((mode & HLL_MODE_REFERENCE) && open <= kReferenceCut) {
        Text("...");
        if (!basePart) Char(')');
        return;
    }
    const auto* members = static_cast<const HllMember*>(s->kindData);
    const int count = static_cast<int>(s->count & 0xFFFF);
    const int bases = BaseCount(s);
    bool first = true;
    auto between = [&](int lvl) {
        if (!first) {
            Text(", ");
            if (lvl >= 0) NewLine(g_pr.indent);
        }
        // The first part gets no comma and no new line, so the opening parenthesis and the first
        // member stay together unless the line was already changed above.
        first = false;
    };
    g_pr.indent += 2;
    --level;
    for (int i = 0; i < count && members; ++i) {
        const HllMember& m = members[i];
        if (i < bases) {
            if (!(mode & HLL_MODE_BASES)) continue;
            HllType* bt = HLL_Resolve(m.type);
            if (!bt) continue;
            // Separates the base part as a whole. The nested call starts with its own first flag
            // and writes nothing before its first member.
            between(level);
            const int saved = g_pr.pathLength;
            const int n = std::snprintf(g_pr.path + saved, sizeof g_pr.path - static_cast<std::size_t>(saved), "%.*s::",
                                        static_cast<int>(bt->nameLength), bt->name ? bt->name : "");
            // snprintf returns the length the full text would have, so the new length is held
            // within the buffer: at 250 with 20 more characters it becomes 255, not 270.
            g_pr.pathLength = std::min<int>(saved + n, static_cast<int>(sizeof g_pr.path) - 1);
            // The nested call lowers the level once more, so one is added here to leave the
            // inherited members at the level of the object's own ones.
            PrintAggregate(v, bt, offset + static_cast<int>(m.bitOffset / 8), true, level + 1, recursive, mode);
            g_pr.pathLength = saved;
            g_pr.path[saved] = 0;
            continue;
        }
        if ((m.attributes & 0x10) && !Sw(VF_HIDDEN)) continue;
        // A member on a line of its own draws its own markers.
        const std::uint32_t memberMode = (level >= 0 && (!first || Sw(VF_COMPACT)) ? mode & ~HLL_MODE_MARKED : mode) |
                                         HLL_AddInfoMode(HLL_MemberRule(s, m.name, m.nameLength));
        between(level);
        // The one-line form ends at the right edge and the tree at the bottom row, so later
        // members cost no reads.
        if (PastBottom() || (level < 0 && PastRight())) break;
        if (Sw(VF_TYPE)) PrintMemberNote(m);
        if (Sw(VF_NAME)) {
            // A click on the member's name picks the member.
            g_hit.nameLine = Line();
            g_hit.nameColumn = Column();
            Chars(g_pr.path, g_pr.pathLength);
            Chars(m.name, m.nameLength);
            Text(" = ");
        }
        g_pr.flags = 0;
        if (!m.type) continue;
        if (OwnType(m.type, s)) {
            Text("SELF");
            continue;
        }
        // A static member has no place in the object; its value comes from its own symbol. Without
        // a symbol only the name is shown.
        if (m.attributes & 0x08) {
            if (m.staticItem) PrintValueOf(HLL_SymbolValue(m.staticItem), HLL_SymbolType(m.staticItem), 0, level, recursive, memberMode);
            continue;
        }
        const std::string member = "." + std::string(m.name ? m.name : "", m.nameLength);
        if (m.bitSize) {
            // A bit field does not start at a byte, so it is first made into a value of its own,
            // which is then printed from offset 0.
            HllValue* field = HLL_MemberValue(v, offset, i, s);
            WithPart("", member, [&] { PrintValueOf(field, field->type, 0, level, recursive, memberMode); });
            continue;
        }
        WithPart("", member, [&] {
            // Member offsets are kept in bits: 96 means byte 12 of this structure, added to the
            // structure's own offset within the value.
            PrintValueOf(v, HLL_Resolve(m.type), offset + static_cast<int>(m.bitOffset / 8), level, recursive, memberMode);
        });
        g_pr.flags = 0;
    }
    if (Sw(VF_METHODS) && (s->typeFlags & 0x08)) {
        if (const HllClassHeader* h = SYM_ClassHeader(s)) {
            for (int i = 0; i < h->methodCount && h->methods; ++i) {
                const HllMethod& me = h->methods[i];
                between(level);
                const int from = Column();
                Chars(me.name, me.nameLength);
                if (!me.nameLength || me.name[me.nameLength - 1] != ')') Text("()");
                // Methods never pass through PrintValueOf, so their hit is tested here, over the
                // columns the name has just taken. Noting it now also keeps the enclosing
                // structure from claiming the click on its way back.
                if (g_hit.armed && !g_hit.marker && !g_hit.hit.found && Line() == g_hit.line && g_hit.column >= from &&
                    g_hit.column < Column()) {
                    NoteHit(false, LineIndex());
                    g_hit.hit.method = MethodName(s, me);
                }
                if (me.flags & 4) {
                    char b[24];
                    std::snprintf(b, sizeof b, " = %d", me.vtableIndex);
                    Text(b);
                }
            }
        }
    }
    g_pr.indent -= 2;
    if (!basePart) Char(')');
}

// --- Dispatch -----------------------------------------------------------------------------------

// The views a node's line offers: a pointer its content, its first elements and a dump; an
// array its content and first elements; either a string of 1- or 2-byte elements; a pointer or
// reference to a class with bases (or under a MostDerived rule) its most derived object. A
// reference offers what the referenced type offers. A structure opens and closes by its marker
// alone; anything else is a leaf.
void NoteNodeViews(const HllType* t, std::uint32_t mode) {
    constexpr auto bit = [](int kind) { return 1u << kind; };
    const HllType* element = nullptr;
    std::uint32_t views = 0;
    std::uint32_t derived = 0;
    // Decided before a reference is replaced by its target below, as the offer belongs to the
    // pointer or reference itself.
    if ((t->typeKind == HK_POINTER || t->typeKind == HK_REFERENCE) && DerivedOffered(Target(t), mode)) derived = bit(VL_DERIVED);
    if (t->typeKind == HK_REFERENCE && Target(t)) t = Target(t);
    if (t->typeKind == HK_POINTER) {
        element = Target(t);
        views = bit(VL_CONTENT) | bit(VL_CONTENT_LINE) | bit(VL_FIRST5) | bit(VL_FIRST100) | bit(VL_DUMP);
    } else if (t->typeKind == HK_ARRAY || t->typeKind == HK_EXTRACT || t->typeKind == HK_PACKED) {
        element = HLL_Resolve(static_cast<const HllArrayBounds*>(t->kindData)->element);
        views = bit(VL_CONTENT) | bit(VL_CONTENT_LINE) | bit(VL_FIRST5) | bit(VL_FIRST100);
    }
    if (element && (element->size == 1 || element->size == 2)) views |= bit(VL_STRING);
    g_hit.hit.views = views | derived;
    g_hit.hit.leaf = t->typeKind != HK_POINTER && t->typeKind != HK_ARRAY && t->typeKind != HK_EXTRACT &&
                     t->typeKind != HK_PACKED && t->typeKind != HK_STRUCT && t->typeKind != HK_UNION;
}

// A set: its members in runs, "[1,3..5,9]", each member a value of the element type; a run
// that would start or go on beyond the right edge ends the line there. DUMP adds the set's bytes.
void PrintSet(HllType* t, const std::uint8_t* bytes, std::uint32_t mode) {
    HllType* element = t->kindData ? HLL_Resolve(static_cast<HllType*>(t->kindData)) : nullptr;
    const int bits = 8 * static_cast<int>(t->size);
    // Member b is bit b % 8 of byte b / 8, counted from the lowest bit. The bytes 3A 02 hold 1, 3,
    // 4, 5 and 9 and print as [1,3..5,9].
    auto member = [&](int b) { return (bytes[b / 8] >> (b % 8)) & 1; };
    auto print = [&](int b) {
        if (element) PrintValueOf(HLL_NewIntValue(element, b), element, 0, -1, 0, mode | HLL_MODE_MARKED);
        else PrintInteger(t, static_cast<std::uint64_t>(b), -1, 0, nullptr);
    };
    // Switched off while the members are printed, or each of them would add a dump of its own. It
    // has to be put back on every way out, as the format is shared.
    const std::int8_t dump = Sw(VF_DUMP);
    HLL_CurrentFormat().sw[VF_DUMP] = 0;
    Char('[');
    bool first = true;
    for (int b = 0; b < bits;) {
        // Empty bytes are stepped over whole, which keeps large sparse sets quick.
        if (b % 8 == 0 && bytes[b / 8] == 0) {
            b += 8;
            continue;
        }
        if (!member(b)) {
            ++b;
            continue;
        }
        int last = b;
        while (last + 1 < bits) {
            // A full byte extends the run in one step: from 7 to 15 when the second byte is FF.
            if ((last + 1) % 8 == 0 && bytes[(last + 1) / 8] == 0xFF) last += 8;
            else if (member(last + 1)) ++last;
            else break;
        }
        if (!first) Char(',');
        first = false;
        if (PastRight()) {
            HLL_CurrentFormat().sw[VF_DUMP] = dump;
            return;
        }
        print(b);
        if (last > b) {
            if (last + 1 < bits && PastRight()) {
                HLL_CurrentFormat().sw[VF_DUMP] = dump;
                return;
            }
            Text("..");
            print(last);
        }
        b = last + 1;
    }
    Char(']');
    HLL_CurrentFormat().sw[VF_DUMP] = dump;
    if (dump) {
        Separator();
        PrintDump(bytes, static_cast<int>(t->size));
    }
}

bool NeedsBytes(std::uint8_t k) {
    // These kinds fetch their parts later, or in the case of a string hold the text in the type,
    // so a large array is never read as a whole here.
    return k != HK_ARRAY && k != HK_EXTRACT && k != HK_PACKED && k != HK_STRUCT && k != HK_UNION && k != HK_STRING;
}

void PrintValueOf(HllValue* v, HllType* type, int offset, int open, int recursive, std::uint32_t mode) {
    HllType* t = HLL_Resolve(type);
    if (!t) return;
    const int line = Line();
    const int index = LineIndex();
    const int h = HLL_ValueHeight(t, index, open, mode);
    if (line > WIN_Output().clipBottom || line + h - 1 < WIN_Output().clipTop) {
        WIN_SetPosition(Column(), line + h - 1);
        return;
    }
    g_pr.levelAttribute = 0;
    const std::uint8_t k = t->typeKind;
    const std::uint8_t radix = Sw(VF_TREE) ? static_cast<std::uint8_t>(LineState(index) & VL_RADIX_MASK) : 0;
    // The marker of a leaf, with a square bracket where a radix is chosen for the line. Pointers,
    // arrays and structures draw + or - over it.
    if (Markers(open)) DrawMarker(radix ? '[' : '(', mode);
    const bool nodeKind = k == HK_POINTER || k == HK_ARRAY || k == HK_EXTRACT || k == HK_STRUCT || k == HK_UNION;
    // Tested before the parts are printed, so the marker belongs to the node that owns the line
    // and not to a value inside it.
    if (g_hit.armed && g_hit.marker && !g_hit.hit.found && line == g_hit.line && Markers(open) && !(mode & HLL_MODE_MARKED)) {
        NoteHit(nodeKind, index);
        NoteNodeViews(t, mode);
    }
    // A click on the member's name counts for its value, so the range starts at the name if that
    // stands on this line.
    const int startColumn = g_hit.nameLine == line && g_hit.nameColumn >= 0 ? g_hit.nameColumn : Column();
    // Used up at once, or the first value nested in this one would take over the name's column.
    g_hit.nameLine = g_hit.nameColumn = -1;
    const std::uint8_t* bytes = nullptr;
    if (NeedsBytes(k)) {
        bytes = HLL_ValueBytes(v, offset, static_cast<int>(t->size));
        // A type of size 0 has no bytes to read, which is no failure.
        if (!bytes && t->size) {
            PrintReadStatus(v->readStatus ? v->readStatus : 46);
            PrintDeadObject(t, open, mode);
            NextSlot();
            g_pr.flags = 0;
            return;
        }
    }
    // An address rule scales the number stored where it applies.
    std::uint32_t numberMode = mode;
    // The rule goes into a mode of its own, so it reaches only the number at this address and is
    // not handed down to the parts below.
    if (v->storage == HLL_STORE_MEMORY && NeedsBytes(k))
        if (const AddInfoEntry* rule = SYM_FindAddInfoAt(v->address + static_cast<std::uint32_t>(v->offset + offset));
            rule && SYM_AddInfoRuleOf(*rule) == SYM_AI_SCALED)
            numberMode |= HLL_AddInfoMode(rule);
    switch (k) {
    case HK_SIGNED: case HK_CHAR: case HK_UNSIGNED:
        PrintInteger(t, Number(t, bytes, v->little), open, radix, bytes, numberMode);
        break;
    case HK_ENUM:
        PrintEnum(t, Number(t, bytes, v->little), open, radix, bytes, numberMode);
        break;
    case HK_BOOL:
        PrintBool(Number(t, bytes, v->little), static_cast<int>(t->size), open);
        break;
    case HK_RANGE: {
        const auto* r = static_cast<const HllRangeBounds*>(t->kindData);
        HllType* base = r && r->base ? HLL_Resolve(r->base) : nullptr;
        const std::uint64_t n = Number(t, bytes, v->little);
        // With an unsigned base the bounds are compared as unsigned too: an upper bound held as -1
        // then means 4294967295 and 5 lies inside, while a signed comparison would flag it.
        const bool isUnsigned = base && base->typeKind == HK_UNSIGNED;
        const bool outside = isUnsigned ? (static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(r->lower) ||
                                           static_cast<std::uint32_t>(n) > static_cast<std::uint32_t>(r->upper))
                                        : (static_cast<std::int64_t>(n) < r->lower || static_cast<std::int64_t>(n) > r->upper);
        // Only the colour tells that the value is out of its range; it is still printed in the
        // form of its base type.
        if (outside) g_pr.flags |= HLL_ATTR_ERROR;
        if (base && base->typeKind == HK_ENUM) PrintEnum(base, n, open, radix, bytes, numberMode);
        else if (base && base->typeKind != HK_SIGNED && base->typeKind != HK_UNSIGNED && base->typeKind != HK_CHAR)
            PrintValueOf(v, base, offset, open, recursive, mode | HLL_MODE_MARKED);
        else PrintInteger(base ? base : t, n, open, radix, bytes, numberMode);
        break;
    }
    case HK_BIT: {
        HllType* base = t->kindData ? HLL_Resolve(static_cast<HllType*>(t->kindData)) : nullptr;
        const std::uint64_t n = Number(t, bytes, v->little);
        if (base && base->typeKind == HK_ENUM) PrintEnum(base, n, open, radix, bytes, numberMode);
        else PrintInteger(base ? base : t, n, open, radix, bytes, numberMode);
        break;
    }
    case HK_REAL:
        PrintReal(t, bytes, v->little, open, radix, numberMode);
        break;
    case HK_SET:
        PrintSet(t, bytes, mode);
        break;
    case HK_STRING:
        if (g_pr.colours.plainStrings) {
            Chars(static_cast<const char*>(t->kindData), static_cast<int>(t->size));
        } else {
            Char('"');
            g_pr.flags |= HLL_ATTR_STRING;
            Chars(static_cast<const char*>(t->kindData), static_cast<int>(t->size));
            g_pr.flags &= ~HLL_ATTR_STRING;
            Char('"');
        }
        break;
    case HK_POINTER:
        PrintPointer(v, t, bytes, open, recursive, mode);
        break;
    case HK_REFERENCE: {
        // Apart from the Derived view a reference shows its target in place, without address or
        // arrow. It uses up no recursion budget; the open level falls instead, and the reference
        // mode lets PrintAggregate end a cycle by it.
        const std::uint64_t converted = HLL_ValueToInteger(t, bytes, v->little);
        std::uint32_t address = static_cast<std::uint32_t>(converted);
        HllType* target = Target(t);
        if (Markers(open) && (LineState(index) & VL_VIEW_MASK) == VL_DERIVED)
            ShowDerived(target, address, &address, static_cast<std::uint32_t>(converted >> 32), index, &mode);
        if (address == 0) Text("NULL");
        else if (!HLL_IsPointerAllowed(address)) Text("INVALID");
        else if (target)
            PrintValueOf(HLL_NewMemoryValue(target, address, static_cast<std::uint32_t>(converted >> 32)), target, 0,
                         open - 1, recursive, mode | HLL_MODE_REFERENCE | HLL_MODE_MARKED);
        break;
    }
    case HK_ARRAY: case HK_EXTRACT:
        PrintArray(v, t, offset, open, recursive, mode);
        break;
    case HK_STRUCT: case HK_UNION:
        PrintAggregate(v, t, offset, false, open, recursive, mode);
        break;
    default:
        break;
    }
    // The innermost value covering the clicked cell is found first, on its way back up.
    if (g_hit.armed && !g_hit.marker && !g_hit.hit.found && line == g_hit.line && g_hit.column >= startColumn &&
        (Line() > line || g_hit.column < Column()))
        NoteHit(false, index);
    NextSlot();
    // Cleared after each value, so an error colour does not run on into the separator and the next
    // name.
    g_pr.flags = 0;
    g_pr.levelAttribute = 0;
}

}  // namespace

void HLL_ArmHitTest(int line, int column, bool marker, bool pascal) {
    // One test covers one printing: arm it, print the value, then take the result, which also
    // disarms it. Arming again drops a result that was not taken.
    g_hit = HitTest{};
    g_hit.armed = true;
    g_hit.line = line;
    g_hit.column = column;
    g_hit.marker = marker;
    g_hit.pascal = pascal;
}

HllHit HLL_TakeHitTest() {
    HllHit h = g_hit.armed ? g_hit.hit : HllHit{};
    g_hit = HitTest{};
    return h;
}

namespace {

// --- Heights ------------------------------------------------------------------------------------

int Height(HllType* type, int line, int open, std::uint32_t mode) {
    HllType* t = HLL_Resolve(type);
    // A height counts lines and never less than one; a negative level is the one-line form. The
    // line is an index from the first line of the value, the same one the printer uses for the
    // line states.
    if (!t || open < 0) return 1;
    switch (t->typeKind) {
    case HK_POINTER: {
        const std::uint8_t view = static_cast<std::uint8_t>(LineState(line) & VL_VIEW_MASK);
        HllType* target = Target(t);
        // These views stay on the pointer's own line, whatever the node's open state says.
        if (Sw(VF_PDUMP) || view == VL_DUMP || view == VL_CONTENT_LINE || !target ||
            target->typeKind == HK_VOID || target->typeKind == HK_VOID13) return 1;
        int level = open;
        if (!NodeOpen(line, &level)) {
            if (view == VL_FIRST5 || view == VL_FIRST100) return 1 + (view == VL_FIRST5 ? 5 : 100);
            return 1;
        }
        if (StringTarget(target, mode, 0) && !Markers(open)) return 1;
        // Heights are found without reading the target, so the derived type is the one stored at
        // the last drawing. Until then the declared target is counted.
        if (HllType* derived = view == VL_DERIVED ? DerivedSlot(line) : nullptr) return Height(derived, line, level, mode | HLL_MODE_BASES);
        return Height(target, line, level, mode);
    }
    case HK_REFERENCE: {
        HllType* derived = (LineState(line) & VL_VIEW_MASK) == VL_DERIVED ? DerivedSlot(line) : nullptr;
        return Height(derived ? derived : Target(t), line, open - 1, derived ? mode | HLL_MODE_BASES : mode);
    }
    case HK_ARRAY: case HK_EXTRACT: {
        int offset = 0;
        const Bounds b = ArrayBounds(t, &offset);
        int level = open;
        const std::uint8_t view = static_cast<std::uint8_t>(LineState(line) & VL_VIEW_MASK);
        const bool openNode = NodeOpen(line, &level);
        if (!openNode && (view == VL_FIRST5 || view == VL_FIRST100) && Sw(VF_TREE)) {
            // A short array has fewer lines than the view allows: with 3 elements the view of the
            // first five takes 1 + 3 = 4 lines.
            return 1 + std::min(b.upper - b.lower + 1, view == VL_FIRST5 ? 5 : 100);
        }
        if (!openNode || ArrayStringForm(b, mode, view, Sw(VF_TREE)) || !b.element) return 1;
        int lines = Sw(VF_COMPACT) ? 1 : 0;
        const std::int64_t n = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        int each = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const int at = line + lines;
            // Each element within the recorded lines may be open or closed on its own, so it is
            // measured by itself at the line where it will stand.
            if (F().lineStates && at < F().lineCount) each = Height(b.element, at, level - 1, mode);
            else if (each == 0) each = Height(b.element, at, level - 1, mode);
            // Past the recorded lines no element has a state of its own, so one height stands for
            // all that remain: 1000 elements of 4 lines behind a head line give 4001. The limit
            // keeps the sum within an int, with room for a line number added to it.
            if (!(F().lineStates && at < F().lineCount)) {
                const std::int64_t total = lines + (n - i) * each;
                return static_cast<int>(std::min<std::int64_t>(total, 0x7FFFFFF));
            }
            lines += each;
        }
        return std::max(lines, 1);
    }
    case HK_STRUCT: case HK_UNION: {
        int level = open;
        if (!NodeOpen(line, &level)) return 1;
        // With this switch the parts begin below the opening parenthesis, which takes a line for
        // itself: three plain members need 4 lines, and 3 without it.
        int lines = Sw(VF_COMPACT) ? 1 : 0;
        const auto* members = static_cast<const HllMember*>(t->kindData);
        const int count = static_cast<int>(t->count & 0xFFFF);
        const int bases = BaseCount(t);
        for (int i = bases; i < count && members; ++i) {
            const HllMember& m = members[i];
            if ((m.attributes & 0x10) && !Sw(VF_HIDDEN)) continue;
            // These members print no value that could be opened, so they take a single line.
            if (!m.type || OwnType(m.type, t) || ((m.attributes & 0x08) && m.bitSize)) lines += 1;
            else lines += Height(m.type, line + lines, level - 1, mode);
        }
        if (Sw(VF_METHODS) && (t->typeFlags & 0x08))
            if (const HllClassHeader* h = SYM_ClassHeader(t)) lines += h->methodCount;
        return std::max(lines, 1);
    }
    default:
        return 1;
    }
}

}  // namespace

const HllColourSet& HLL_WindowColours() { return kWindowColours; }
const HllColourSet& HLL_MessageColours() { return kMessageColours; }
// Must be set before a line is begun, because beginning it reads the slot step to decide whether
// the line's values can be tracked.
void HLL_SetColours(const HllColourSet& colours) { g_pr.colours = colours; }

void HLL_PrintValue(HllValue* value, int offset, int open, int recursive, std::uint32_t mode) {
    PrintValueOf(value, value->type, offset, open, recursive, mode);
}

// Has to precede a value that is printed without an entry line. The line states and change records
// are indexed from the line noted here, and the indent is taken from the column where the value
// starts.
void HLL_BeginValueLine() {
    g_pr.firstLine = Line();
    g_pr.slot = g_pr.colours.slotStep ? kTrackable : 0;
    g_pr.flags = 0;
    g_pr.pathLength = 0;
    g_pr.indent = Column();
}

void HLL_PrintFormattedValue(HllValue* value) {
    HLL_PrintValue(value, 0, Sw(VF_OPEN), Sw(VF_RECURSIVE), (Sw(VF_INHERITED) ? HLL_MODE_BASES : 0u) | value->flags);
    // No NewLine follows the last line, so its width is noted here.
    NoteWidest();
}

void HLL_PrintEntryLine(const char* text, HllValue* value) {
    g_pr.firstLine = Line();
    // Makes room for the marker, which stands two columns left of the indent; the indent must
    // therefore be taken after this move.
    if (Sw(VF_TREE) && Sw(VF_OPEN) >= 0) WIN_SetPosition(Column() + 2, Line());
    g_pr.indent = Column();
    g_pr.slot = g_pr.colours.slotStep ? kTrackable : 0;
    g_pr.flags = 0;
    g_pr.pathLength = 0;
    if (Sw(VF_LOCATION) && value->storage == HLL_STORE_MEMORY) {
        char b[24];
        std::snprintf(b, sizeof b, "%08X ", value->address + static_cast<std::uint32_t>(value->offset));
        NoteText(b);
    }
    Text(text);
    Text(" = ");
    HLL_PrintFormattedValue(value);
}

int HLL_ValueHeight(HllType* type, int line, int open, std::uint32_t mode) { return Height(type, line, open, mode); }
int HLL_ValueLineCount(HllType* type, int line) {
    // Uses the same open level and base-part mode as HLL_PrintFormattedValue, so the count fits
    // what that prints.
    return std::max(1, Height(type, line, Sw(VF_OPEN), Sw(VF_INHERITED) ? HLL_MODE_BASES : 0u));
}
int HLL_WidestColumn() { return g_pr.widest; }
// The widest column grows over all values printed since the last reset, so it must be cleared
// before a new measurement.
void HLL_ResetWidestColumn() { g_pr.widest = 0; }
// Lets the change highlights fade by one step at the next drawing. Without it a redraw, for
// instance after scrolling, would use them up although the target has not moved.
void HLL_SetRunStateChanged(bool changed) { g_pr.runChanged = changed; }

// --- Formatters ---------------------------------------------------------------------------------

int HLL_FormatHex32(char* b, std::uint32_t v, int size, bool fixed) {
    // The digits are a minimum and not a cut, so the number must already be limited to its size:
    // an uncut -1 of a two-byte type would show eight digits.
    return std::snprintf(b, 16, "0x%0*X", HexDigits32(v, size, fixed), v);
}

int HLL_FormatHex64(char* b, std::uint32_t low, std::uint32_t high, int size, bool fixed) {
    if (fixed) {
        if (size <= 4) return HLL_FormatHex32(b, low, size, true);
        if (size == 6) return std::snprintf(b, 24, "0x%04X%08X", high & 0xFFFF, low);
        return std::snprintf(b, 24, "0x%08X%08X", high, low);
    }
    // A number that fits into 32 bits takes the short form whatever its type's size: 18 in eight
    // bytes shows as 0x12.
    if (high == 0) return HLL_FormatHex32(b, low, size, false);
    if (size == 6) return std::snprintf(b, 24, "0x%04X%08X", high & 0xFFFF, low);
    return std::snprintf(b, 24, "0x%08X%08X", high, low);
}

int HLL_FormatUnsigned32(char* b, std::uint32_t v, int size, bool fixed) {
    return Put(b, "%*llu", v, fixed ? UnsignedWidth(size, false) : 0);
}
int HLL_FormatUnsigned64(char* b, std::uint64_t v, int size, bool fixed) {
    return Put(b, "%*llu", v, fixed ? UnsignedWidth(size, true) : 0);
}
int HLL_FormatSigned32(char* b, std::int32_t v, int size, bool fixed) {
    return std::snprintf(b, 24, "%*d", fixed ? UnsignedWidth(size, false) + 1 : 0, v);
}
int HLL_FormatSigned64(char* b, std::int64_t v, int size, bool fixed) {
    return std::snprintf(b, 24, "%*lld", fixed ? UnsignedWidth(size, true) + 1 : 0, static_cast<long long>(v));
}

const HllEnumConstant* HLL_FindEnumConstant(HllType* t, std::int32_t value) {
    // The first lookup sorts the type's own table in place, so a pointer to a constant taken
    // before it may name another constant afterwards.
    auto* c = static_cast<HllEnumConstant*>(t->kindData);
    const std::uint32_t n = t->count & 0xFFFF;
    if (!c || n == 0) return nullptr;
    constexpr std::uint32_t kSorted = 1u << 24;
    if (!(t->count & kSorted)) {
        // The sort is stable, so names that share a value keep the order in which they were
        // declared.
        std::stable_sort(c, c + n, [](const HllEnumConstant& a, const HllEnumConstant& b) { return a.value < b.value; });
        t->count |= kSorted;
    }
    // The lower bound is the first of several equal values, which PrintEnum relies on to list them
    // all.
    const HllEnumConstant* at = std::lower_bound(c, c + n, value, [](const HllEnumConstant& a, std::int32_t v) { return a.value < v; });
    return at != c + n && at->value == value ? at : nullptr;
}

int HLL_CellsToText(const std::uint32_t* cells, int count, char* text, int size) {
    int n = 0;
    // One place is kept for the terminating zero, so the text buffer needs one character more than
    // there are cells to convert.
    for (int i = 0; i < count && n < size - 1; ++i) {
        const std::uint8_t c = WIN_CellChar(cells[i]);
        // The drawn separator and arrow are special cells without a letter; in plain text they
        // become =, - and >.
        text[n++] = c == HLL_CELL_SEPARATOR ? '=' : c == HLL_CELL_ARROW1 ? '-' : c == HLL_CELL_ARROW2 ? '>' : WIN_CellTextChar(cells[i]);
    }
    text[n] = 0;
    return n;
}

int HLL_FormatVariableValue(std::string* text, HllType* type, const std::uint8_t* bytes, int size) {
    text->clear();
    const HllType* t = HLL_Resolve(type);
    if (!t || t->size == 0 || size <= 0) return HLL_TEXT_NONE;
    constexpr int kCells = 80;
    ScreenCell cells[kCells];
    std::fill(std::begin(cells), std::end(cells), WIN_MakeCell(' ', 0));
    // The value goes through the normal printer, so the output device and the format are borrowed
    // and put back below. The printer's own line state is not saved, so this must not be called
    // while another value is being printed.
    const OutputDevice output = WIN_Output();
    const VarFormat format = HLL_CurrentFormat();
    WIN_OutputToCells(cells, kCells);
    HLL_CurrentFormat() = HLL_SwitchesOf(HLL_StandardFormat());
    HLL_RunExpression("", 0, VAR_OPEN_EFFECT, [&] {
        HllValue* v = HLL_NewValue(type);
        // The bytes are the value's last ones: a shorter value is the type's low part.
        const int n = std::min({size, v->size, HLL_CACHE_SIZE});
        // The given bytes run from the most significant down. For 12 34 in a 4-byte type,
        // big-endian fills the cache at 2 and 3, little-endian puts 34 at 0 and 12 at 1. If more
        // bytes come than the type holds, the leading ones are dropped.
        for (int i = 0; i < n; ++i) v->cache[v->little ? n - 1 - i : v->size - n + i] = bytes[size - n + i];
        HLL_BeginValueLine();
        HLL_PrintFormattedValue(v);
    });
    // Must be read before the old device comes back, since the column belongs to the cells just
    // written.
    const int columns = std::min(WIN_Output().column, kCells);
    WIN_Output() = output;
    HLL_CurrentFormat() = format;
    char out[kCells + 1];
    HLL_CellsToText(cells, columns, out, sizeof out);
    *text = out;
    while (!text->empty() && text->back() == ' ') text->pop_back();
    if (text->empty()) return HLL_TEXT_NONE;
    // A character type counts as a character only if its text is in quotes; one that printed as a
    // number is plain text.
    return t->typeKind == HK_CHAR && text->size() >= 3 && text->front() == '\'' ? HLL_TEXT_CHAR : HLL_TEXT_PLAIN;
}

void HLL_ResetPrinter() {
    // Also brings back the message colours, the default of a new state, so a window has to set its
    // own again.
    g_pr = Printer{};
    g_hit = HitTest{};
}
