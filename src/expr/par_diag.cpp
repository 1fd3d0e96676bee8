// The parser's diagnostic dump. The texts are the system's own output and stay as they are.
#include "expr/par_diag.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "core/diag.h"
#include "core/numformat.h"
#include "core/services.h"
#include "expr/par_internal.h"

namespace {

void Line(const std::string& text) { HOST_Display().printInfo(text.c_str()); }

// Runs a formatter that writes into a local buffer and returns its character count. The text is
// built from that count, so no terminator is needed, and a count of zero or less gives an empty
// string. The formatter is not told the buffer size, so pass only ones whose longest output fits
// in 40 characters.
template <class Fn, class... A>
std::string Fmt(Fn fn, A... a) {
    char buf[40];
    const int n = fn(buf, a...);
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string Hex8(std::uint32_t v) { return Fmt(WIN_FormatHex8, v); }
std::string Hex(std::uint32_t v) { return Fmt(WIN_FormatHexCompact, v); }
// The trailing point tells decimal from hex in the dump: sixteen is "16." here but "10" from Hex.
std::string Dec(std::uint32_t v) { return Fmt(WIN_FormatDecimal, v) + "."; }
std::string Flag(std::uint32_t v) { return v ? "TRUE" : "FALSE"; }
// A 64-bit value: the high word in hex then the low word in eight digits, or the low word alone.
std::string Hex16(std::uint64_t v) {
    const std::uint32_t high = static_cast<std::uint32_t>(v >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(v);
    // The low word keeps its leading zeros once a high word precedes it: 0x100000002 must read
    // 100000002, not 12.
    return high ? Hex(high) + Hex8(low) : Hex(low);
}
// Prints all sixteen digits even when the high word is zero, so the value and mask lines of a
// bitmask align digit for digit.
std::string Hex8Pair(std::uint64_t v) {
    return Hex8(static_cast<std::uint32_t>(v >> 32)) + Hex8(static_cast<std::uint32_t>(v));
}

// Elements joined by ":O:", a new line whenever the line grows past the width.
void ListLines(std::string line, const std::vector<std::string>& items, std::size_t width) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes in front of an item, so a line started after a flush begins with
        // ":O:", which marks it as a continuation.
        if (i) line += ":O:";
        line += items[i];
        // Tested after the item is appended: items are never split, and a line may pass the width
        // by up to one separator and one item.
        if (line.size() > width) {
            Line(line);
            line.clear();
        }
    }
    // Nothing is left over when the last item itself caused a flush; the test avoids a blank line.
    if (!line.empty()) Line(line);
}

constexpr std::uint32_t kAddress64 = 154;

void StringLines(const char* s) {
    const std::size_t n = std::strlen(s);
    if (n < 2) return;
    std::string head = "Result.value.s    : \"";
    std::size_t at = 0;
    bool first = true;
    while (at < n || first) {
        // Eighteen blanks plus the three characters of the plus sign and quote match the 21
        // characters of the first heading, so the text starts in the same column on each line.
        std::string line = first ? head : std::string(18, ' ') + "+ \"";
        // With a 21-character prefix 233 characters fit, so a string of 300 is printed as 233 and
        // then 67. The fallback of 1 keeps the loop advancing should a prefix ever reach 254.
        const std::size_t room = line.size() < 254 ? 254 - line.size() : 1;
        const std::size_t take = std::min(room, n - at);
        line.append(s + at, take);
        at += take;
        // Only the last piece gets a closing quote; an open quote means the string continues
        // below.
        if (at >= n) line += '"';
        Line(line);
        first = false;
    }
}

// Switches on the type twice, first for its name and then for the lines of its value. A new type
// needs a case in both: without the first it is reported as not implemented, without the second no
// value is shown.
void ValueLines(const ExprValue& r, const char* input) {
    const ParValueData& v = r.value;
    const char* name = nullptr;
    switch (r.type) {
        case PAR_BIT_BOOLEAN: name = "Boolean"; break;
        case PAR_BIT_BINARY: name = "Binary"; break;
        case PAR_BIT_HEX: name = "Hex"; break;
        case PAR_BIT_INTEGER: name = "Integer"; break;
        case PAR_BIT_FLOAT: name = "Float"; break;
        case PAR_BIT_ASCII: name = "Ascii"; break;
        case PAR_BIT_STRING: name = "String"; break;
        case PAR_BIT_RANGE: name = "Range"; break;
        case PAR_BIT_ADDRESS:
            name = v.adr.type == kAddress64 ? "Address (STD64 ausgewertet)" : "Address (immer STD ausgewertet)";
            break;
        case PAR_BIT_ADDRRANGE:
            // The count is tested first, so element 0 decides the label only when the set has
            // elements.
            name = v.adrr.elnumber && v.adrr.elemente[0].type == kAddress64 ? "Address (STD64 ausgewertet)"
                                                                             : "Addressrange (immer STD ausgewertet)";
            break;
        case PAR_BIT_TIME: name = "Time"; break;
        case PAR_BIT_TIMERANGE: name = "Timerange"; break;
        case PAR_BIT_BITMASK: name = "Bitmask"; break;
        case PAR_BIT_EMPTY: name = "Empty"; break;
        case PAR_BIT_ERROR: name = "Error"; break;
        default: name = "PAR_DIAG: not implemented Result.type !!!"; break;
    }
    Line("Result.type       :  " + Hex(r.type) + " : " + name);
    switch (r.type) {
        case PAR_BIT_BOOLEAN: Line("Result.value.i    : " + Flag(v.i != 0)); break;
        case PAR_BIT_BINARY: {
            std::string bits;
            // Runs from bit 63 down, so there are 64 digits with the highest first; the value 5
            // ends in 101.
            for (int b = 63; b >= 0; --b) bits += ((v.u >> b) & 1) ? '1' : '0';
            Line("Result.value.i    : " + Hex16(v.u) + " : " + bits + "!");
            break;
        }
        case PAR_BIT_HEX: Line("Result.value.i    : " + Hex16(v.u)); break;
        case PAR_BIT_INTEGER:
            Line("Result.value.i    : " + Hex16(v.u) + " : " + Fmt(WIN_FormatDecimal64, v.u) + ".");
            break;
        case PAR_BIT_FLOAT:
            Line("Result.value.f.m : " + Hex8Pair(v.f.mantissa));
            // The cast keeps the low 16 bits, so an exponent of -1 shows as FFFF and not as
            // FFFFFFFF.
            Line("Result.value.f.e : " + Hex(static_cast<std::uint16_t>(v.f.exponent)));
            Line("Result.value.f.s : " + Hex(v.f.sign));
            Line("Result.value.f.p : " + Hex(v.f.cls));
            break;
        case PAR_BIT_ASCII: {
            const std::uint8_t c = static_cast<std::uint8_t>(v.u);
            Line("Result.value.i    : " + std::string(WIN_HexPair(c), 2) + " : '" + std::string(1, static_cast<char>(c)) + "'");
            break;
        }
        case PAR_BIT_STRING: StringLines(v.s); break;
        case PAR_BIT_RANGE: {
            // The count is limited before use, and the limited count is also the one printed.
            const std::uint32_t n = std::min(v.r.elnumber, PAR_RANGE_MAX);
            Line("Result.value.r.elnumber : " + Dec(n));
            std::vector<std::string> items;
            for (std::uint32_t i = 0; i + 1 < n; i += 2)   // two bounds a range
                items.push_back(Hex16(v.r.elemente[i]) + "--" + Hex16(v.r.elemente[i + 1]));
            // Also reached with a count of 1, since a single bound makes no pair.
            if (items.empty()) Line("Result.value.r.elemente : Leerrange");
            else ListLines("Result.value.r.elemente : ", items, 235);
            break;
        }
        case PAR_BIT_ADDRESS:
            if (v.adr.type == kAddress64) {
                Line("Result.value.adr.type                : " + Hex8(v.adr.type));
                Line("Result.value.adr.value.STD64.access  : " + Hex8(v.adr.access));
                Line("Result.value.adr.value.STD64.address : " + Hex16(v.adr.address));
            } else {
                Line("Result.value.adr.type              : " + Hex8(v.adr.type));
                Line("Result.value.adr.value.STD.access  : " + Hex8(v.adr.access));
                Line("Result.value.adr.value.STD.address : " + Hex8(static_cast<std::uint32_t>(v.adr.address)));
            }
            break;
        case PAR_BIT_ADDRRANGE: {
            const std::uint32_t n = std::min(v.adrr.elnumber, PAR_ADDRRANGE_MAX);
            // Element 0 speaks for the whole set: its type selects the address width for all
            // pairs, and its type and access are the ones printed.
            const bool wide = n && v.adrr.elemente[0].type == kAddress64;
            Line("Result.value.adrr.elnumber : " + Dec(n));
            Line("Result.value.adrr...type   : " + Hex8(n ? v.adrr.elemente[0].type : 0));
            Line("Result.value.adrr...access : " + Hex8(n ? v.adrr.elemente[0].access : 0));
            std::vector<std::string> items;
            // Writing the test as i + 1 < n avoids n - 1, which would wrap round to a huge number
            // for an empty set; an odd last bound is left out.
            for (std::uint32_t i = 0; i + 1 < n; i += 2) {
                const std::uint64_t a = v.adrr.elemente[i].address, b = v.adrr.elemente[i + 1].address;
                items.push_back(wide ? Hex16(a) + "--" + Hex16(b)
                                     : Hex(static_cast<std::uint32_t>(a)) + "--" + Hex(static_cast<std::uint32_t>(b)));
            }
            // The widths keep lines within 256 characters: a 64-bit pair takes up to 34 characters
            // and a 32-bit pair up to 18, so 219 + 3 + 34 and 235 + 3 + 18 both give 256.
            if (items.empty()) Line("Result.value.adrr.elemente : Leerrange");
            else ListLines("Result.value.adrr.elemente : ", items, wide ? 219 : 235);
            break;
        }
        case PAR_BIT_TIME:
            // Made unsigned before the shift so that the high word is plain bits.
            Line("Result.value.t.time : " + Hex8(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.t.time) >> 32)) + " " +
                 Hex8(static_cast<std::uint32_t>(v.t.time)));
            Line("output in time format not implemented yet");
            break;
        case PAR_BIT_TIMERANGE: {
            auto pair = [](std::int64_t t) {
                const std::uint64_t u = static_cast<std::uint64_t>(t);
                return Hex8(static_cast<std::uint32_t>(u >> 32)) + " " + Hex8(static_cast<std::uint32_t>(u));
            };
            Line("Result.value.tr : " + pair(v.tr.start) + "--" + pair(v.tr.end));
            Line("output in time format not implemented yet");
            break;
        }
        case PAR_BIT_BITMASK:
            Line("Result.value.bitmask.value_bits : " + Hex8Pair(v.bitmask.value_bits));
            Line("Result.value.bitmask.mask_bits  : " + Hex8Pair(v.bitmask.mask_bits));
            break;
        case PAR_BIT_EMPTY:
            Line("Result.value.adr.type               : " + Dec(v.adr.type));
            if (v.adr.type == kAddress64) Line("Result.value.adr.value.STD64.access : " + Hex(v.adr.access));
            else Line("Result.value.adr.value.STD.access   : " + Hex(v.adr.access));
            break;
        case PAR_BIT_ERROR: {
            Line("Result.value.error.no          : " + Dec(v.error.no));
            const char* at = v.error.p_position;
            // The offset counts from the start of the input. Zero stands for the first character,
            // but also for a missing position or one before the input.
            const std::uint32_t rel = at && input && at >= input ? static_cast<std::uint32_t>(at - input) : 0;
            // Only the low 32 bits of the pointer are printed; the relative offset is the figure
            // to use for finding the place in the input.
            Line("Result.value.error.p_position  : " + Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at))) +
                 " : relativ " + Dec(rel));
            Line("Result.value.error.search_item : \"" + std::string(v.error.search_item) + "\"");
            break;
        }
        default: break;
    }
}

}  // namespace

// The core holds the option as a signed word; the casts here and in the getter carry all 32 bits
// through, including the top one.
void PAR_SetDiagOption(std::uint32_t option) { COM_SetDiagOption(static_cast<std::int32_t>(option)); }
std::uint32_t PAR_DiagOption() { return static_cast<std::uint32_t>(COM_DiagOption()); }

void PAR_DIAG(int kind, const char* input, std::uint32_t switches) {
    const ExprValue& r = g_par.result;
    switch (kind) {
        case PAR_DIAG_SYNTAX: Line("----- PAR-Diagnose : Syntaxcheck-Version -----"); break;
        case PAR_DIAG_INTERPRET: Line("----- PAR-Diagnose : Interpreter-Version -----"); break;
        case PAR_DIAG_COMPILER: Line("----- PAR-Diagnose : Compiler-Version    -----"); break;
        // An unknown kind ends the dump here, before the input or the record is touched.
        default: Line("internal Error: PAR_DIAG_1 !!!"); return;
    }
    // Must come before strlen, which cannot take a null pointer.
    if (!input) input = "";
    const std::size_t len = std::strlen(input);
    Line("\"" + std::string(input, std::min<std::size_t>(len, 255)) + "\"");
    const char* ib = r.p_ib;
    // A position equal to the input's end is accepted, since the pass may stop on the terminator.
    // A null pointer or one outside the input gives column 0.
    const std::size_t column = ib && ib >= input && ib <= input + len ? static_cast<std::size_t>(ib - input) : 0;
    // The extra blank makes up for the opening quote: column 3 gives four blanks and a marker
    // under the fourth character. The echoed input is cut at 255 characters, so from column 256 on
    // a ">" at the right edge says the position lies further on.
    if (column >= 256) Line(std::string(256, ' ') + ">");
    else Line(std::string(column + 1, ' ') + "^");
    if (kind == PAR_DIAG_SYNTAX) {
        Line("moegliche Resulttypen :  f_types : " + Hex(r.f_types));
        // Names come out in table order, not bit order: Float (0x10) follows Timerange. A set bit
        // with no entry here shows only in the hex word above.
        static const struct {
            std::uint32_t bit;
            const char* name;
        } kBits[] = {{0x1, "Boolean"}, {0x2, "Binary"}, {0x4, "Hex"}, {0x8, "Integer"}, {0x20, "Ascii"},
                     {0x40, "String"}, {0x80, "Range"}, {0x100, "Address"}, {0x200, "Addressrange"},
                     {0x400, "Time"}, {0x800, "Timerange"}, {0x10, "Float"}, {0x4000, "Bitmask"},
                     {0x8000, "Empty"}, {0x20000000, "Error"}};
        for (const auto& b : kBits)
            if (r.f_types & b.bit) Line(b.name);
    } else if (kind == PAR_DIAG_INTERPRET) {
        ValueLines(r, input);
    } else {
        Line("momentan noch nicht implementiert !!!");
    }
    // From here on the lines are printed for all three kinds.
    Line("Result.length     : " + Hex(r.length));
    Line("Result.s_variable : " + Flag(r.s_variable));
    Line("Result.s_adr      : " + Flag(r.s_adr));
    Line("Result.s_tos      : " + Flag(r.s_tos));
    Line("Result.p_ib       : " + Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ib))));
    // This is the caller's argument, not the switches field of g_par.
    Line("s_switches        : " + Hex(switches));
    Line("Result.scaninfo.last_symbol      : " + Dec(r.scaninfo.last_symbol));
    Line("Result.scaninfo.skipped_LF       : " + Dec(r.scaninfo.skipped_LF));
    Line("Result.scaninfo.s_segment_scanned: " + Flag(r.scaninfo.s_segment_scanned));
    Line("Result.scaninfo.s_bankno_scanned : " + Flag(r.scaninfo.s_bankno_scanned));
}
