// General functions on texts, conversions between types, number formats and the float functions.
//
// Indexes and counts come in as signed 64-bit values. A negative index or count gives the empty
// answer (-1 or the empty string), so that no text is read outside its bounds.
#include <climits>
#include <cstring>

#include "expr/genfunc_internal.h"
#include "core/numformat.h"

using namespace genf;

namespace {

// Only ASCII letters change, by their fixed distance of 32 ('a' 97 to 'A' 65). Other bytes, those
// above 127 included, pass through, so a text keeps its length.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The case mapping is a template argument, so each handler gets its own loop. The result buffer
// must hold the text and its terminator, which is written last; an empty text writes just the
// terminator.
template <char (*Map)(char)>
void MapText(void* result, const void* arg) {
    const char* s = Text(arg);
    std::size_t n = TextLength(arg);
    char* out = static_cast<char*>(result);
    for (std::size_t i = 0; i < n; ++i) out[i] = Map(s[i]);
    out[n] = 0;
}

// A width argument: below 0 or above the field's digits counts as the whole field.
std::size_t Width(std::int64_t w, std::size_t field) {
    // With a field of 16, a width of 4 stays 4, while -1 and 99 both give 16. A width of 0 is kept
    // as 0.
    return (w < 0 || w > static_cast<std::int64_t>(field)) ? field : static_cast<std::size_t>(w);
}

// Drops leading pad characters of a formatted field until at most `width` characters remain.
void PutTrimmed(void* result, const char* field, std::size_t n, std::size_t width, char pad) {
    // Characters that are not padding are never cut, so a width too small for the value still
    // shows the whole value: "00001234" at width 2 gives "1234", at width 6 "001234". A field made
    // only of pad characters at width 0 ends up empty.
    std::size_t from = 0;
    while (n - from > width && field[from] == pad) ++from;
    PutText(result, field + from, n - from);
}

// Saturates where a plain cast would drop the upper bits: 4294967297 becomes INT_MAX and not 1.
int ClampInt(std::int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Time counts run at 12.8 units per nanosecond, so one unit is 78.125 ps. The three constants must
// stay in the ratio 1000 to 1 to each other.
constexpr std::int64_t kUnitsPerSecond = 12800000000LL;
constexpr std::int64_t kUnitsPerMs = 12800000LL;
constexpr std::int64_t kUnitsPerUs = 12800LL;

}  // namespace

// ---- STRING ----------------------------------------------------------------------------------

GENF_HANDLER(GENF_StringChar) {
    // An index equal to the length is already outside and gives -1. Going through unsigned char
    // keeps characters above 127 positive, so -1 cannot be mistaken for a character.
    std::int64_t i = Int(args[1]);
    std::size_t n = TextLength(args[0]);
    if (i < 0 || static_cast<std::uint64_t>(i) >= n) return PutInt(result, -1);
    PutInt(result, static_cast<unsigned char>(Text(args[0])[i]));
}

// A positive count drops characters from the front, a negative one from the back: "abcdef" with 2
// gives "cdef", with -2 "abcd". Zero takes the second path with nothing to drop and returns the
// whole text. A count that reaches the length gives the empty string.
GENF_HANDLER(GENF_StringCut) {
    const char* s = Text(args[0]);
    std::uint64_t len = TextLength(args[0]);
    std::int64_t n = Int(args[1]);
    if (n > 0) {
        std::uint64_t skip = static_cast<std::uint64_t>(n);
        if (skip >= len) return PutText(result, "", 0);
        return PutText(result, s + skip, len - skip);
    }
    // The magnitude of a negative count, INT64_MIN included, without overflow.
    std::uint64_t drop = 0 - static_cast<std::uint64_t>(n);
    if (drop >= len) return PutText(result, "", 0);
    PutText(result, s, len - drop);
}

// Looks for any single character of the second text, not for that text as a whole: "hello" with
// "xyzl" is true because of the "l". The search stops at the first hit; an empty set or an empty
// text gives false.
GENF_HANDLER(GENF_StringFind) {
    const char* s = Text(args[0]);
    const char* set = Text(args[1]);
    std::size_t n = TextLength(args[0]), m = TextLength(args[1]);
    bool found = false;
    for (std::size_t i = 0; i < m && !found; ++i) found = std::memchr(s, set[i], n) != nullptr;
    PutBool(result, found);
}

GENF_HANDLER(GENF_StringLen) { PutInt(result, static_cast<std::int64_t>(TextLength(args[0]))); }
GENF_HANDLER(GENF_StringLower) { MapText<Lower>(result, args[0]); }
GENF_HANDLER(GENF_StringUpper) { MapText<Upper>(result, args[0]); }

// The count is cut to what is left behind the start: "abcdef" from 4 with count 10 gives "ef".
// Comparing with the rest, not adding start and count, avoids an overflow for huge counts.
GENF_HANDLER(GENF_StringMid) {
    const char* s = Text(args[0]);
    std::uint64_t len = TextLength(args[0]);
    std::int64_t at = Int(args[1]), count = Int(args[2]);
    if (at < 0 || count < 0 || static_cast<std::uint64_t>(at) >= len) return PutText(result, "", 0);
    std::uint64_t rest = len - static_cast<std::uint64_t>(at);
    std::uint64_t take = static_cast<std::uint64_t>(count) < rest ? static_cast<std::uint64_t>(count) : rest;
    PutText(result, s + at, take);
}

// Returns the position counted from the start of the text, not from the start index: "abcabc",
// "bc", 2 gives 4. An empty search text gives -1.
GENF_HANDLER(GENF_StringScan) {
    const char* s = Text(args[0]);
    const char* sub = Text(args[1]);
    std::uint64_t len = TextLength(args[0]);
    std::size_t m = TextLength(args[1]);
    std::int64_t from = Int(args[2]);
    // A start equal to the length passes this check, but the loop then does not run and the answer
    // is -1. Bounding the start here also keeps i + m from overflowing.
    if (m == 0 || from < 0 || static_cast<std::uint64_t>(from) > len) return PutInt(result, -1);
    for (std::uint64_t i = static_cast<std::uint64_t>(from); i + m <= len; ++i)
        if (std::memcmp(s + i, sub, m) == 0) return PutInt(result, static_cast<std::int64_t>(i));
    PutInt(result, -1);
}

// ---- CONV ------------------------------------------------------------------------------------

GENF_HANDLER(GENF_ConvTimeS) { PutInt(result, Int(args[0]) / kUnitsPerSecond); }
// Integer division cuts toward zero: 19200000 units give 1 ms, and -19200000 give -1 ms.
GENF_HANDLER(GENF_ConvTimeMs) { PutInt(result, Int(args[0]) / kUnitsPerMs); }
GENF_HANDLER(GENF_ConvTimeUs) { PutInt(result, Int(args[0]) / kUnitsPerUs); }
// Just the low byte counts, and its top bit becomes the sign: 0x7F gives 127, 0x80 gives -128,
// 0x1FF gives -1.
GENF_HANDLER(GENF_ConvSignedByte) { PutInt(result, static_cast<std::int8_t>(Int(args[0]) & 0xFF)); }
// The same for the low 16 bits: 0x8000 gives -32768, and higher bits are ignored.
GENF_HANDLER(GENF_ConvSignedWord) { PutInt(result, static_cast<std::int16_t>(Int(args[0]) & 0xFFFF)); }
GENF_HANDLER(GENF_ConvSignedLong) {
    PutInt(result, static_cast<std::int32_t>(static_cast<std::uint32_t>(Int(args[0]))));
}
GENF_HANDLER(GENF_ConvSame) { PutInt(result, Int(args[0])); }
GENF_HANDLER(GENF_ConvMaskValue) { PutInt(result, static_cast<std::int64_t>(MaskValue(args[0]))); }
GENF_HANDLER(GENF_ConvMaskMask) { PutInt(result, static_cast<std::int64_t>(MaskMask(args[0]))); }
GENF_HANDLER(GENF_ConvIntToMask) {
    PutMask(result, static_cast<std::uint64_t>(Int(args[0])), static_cast<std::uint64_t>(Int(args[1])));
}
GENF_HANDLER(GENF_ConvFloatToInt) { PutInt(result, FLOAT_ToInt64(Float(args[0]))); }

// ---- Floats ----------------------------------------------------------------------------------

GENF_HANDLER(GENF_FloatSqrt) { PutFloat(result, FLOAT_Sqrt(Float(args[0]))); }
GENF_HANDLER(GENF_FloatLog) { PutFloat(result, FLOAT_Log(Float(args[0]))); }
GENF_HANDLER(GENF_FloatLog10) { PutFloat(result, FLOAT_Log10(Float(args[0]))); }
GENF_HANDLER(GENF_FloatExp) { PutFloat(result, FLOAT_Exp(Float(args[0]))); }
GENF_HANDLER(GENF_FloatExp10) { PutFloat(result, FLOAT_Exp10(Float(args[0]))); }

// ---- FORMAT ----------------------------------------------------------------------------------

namespace {

// FORMAT.*(width, value): the value in the printer's full field, its leading pad characters
// dropped down to the width.
void FormatField(void* result, void* const* args, int (*print)(char*, std::uint64_t),
                 std::size_t field, char pad) {
    // The buffer must hold the longest field in use, 64 binary digits, and a terminator. The field
    // argument has to match the width the printer really writes, because it is the upper limit for
    // the requested width.
    char text[72];
    int n = print(text, static_cast<std::uint64_t>(Int(args[1])));
    PutTrimmed(result, text, static_cast<std::size_t>(n), Width(Int(args[0]), field), pad);
}

// Adapter that gives the signed printer the unsigned parameter FormatField expects; the bits are
// unchanged.
int PrintSigned(char* buf, std::uint64_t v) {
    return WIN_FormatSigned64Right21(buf, static_cast<std::int64_t>(v));
}

}  // namespace

// The value 0x12 at width 4 gives "0012", and at width 1 "12".
GENF_HANDLER(GENF_FormatHex) { FormatField(result, args, WIN_FormatHex64, 16, '0'); }
// Blanks are the padding here, so they can be dropped without touching a minus sign: -5 at width 4
// gives two blanks and "-5".
GENF_HANDLER(GENF_FormatDecimal) { FormatField(result, args, PrintSigned, 21, ' '); }
// Reads the same 64 bits as unsigned, so -1 prints as 18446744073709551615, which fills all 20
// places.
GENF_HANDLER(GENF_FormatUDecimal) { FormatField(result, args, WIN_FormatDec20Blank, 20, ' '); }
GENF_HANDLER(GENF_FormatBinary) { FormatField(result, args, WIN_FormatBinary64, 64, '0'); }

// The Float is the third argument, behind the two integers. These are clamped first because the
// formatter takes int, and the returned count sets the length of the text.
GENF_HANDLER(GENF_FormatFloat) {
    char text[FLOAT_FORMAT_MAX + 1];
    int n = FLOAT_Format(text, Float(args[2]), ClampInt(Int(args[0])), ClampInt(Int(args[1])));
    PutText(result, text, static_cast<std::size_t>(n));
}
