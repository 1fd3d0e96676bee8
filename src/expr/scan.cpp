// The expression scanner: one token per call, driven by the class and transition tables.
// Value tokens are converted at once into the result record (after pushing its previous
// contents); the syntax-check variant only records the type.
#include <cstring>

#include "expr/par_internal.h"
#include "expr/scan_tables.h"

namespace {

// The scanner keeps no state of its own: position, token text, token code and result record all
// live in the parser's record, so the next scan overwrites whatever the caller has not yet taken
// from it.
ParState& g = g_par;

void Append(char c) {
    // The check comes before the write, so the terminator lands at index PAR_TEXT_MAX at the
    // latest and the buffer needs one byte more than that limit.
    if (g.toklen >= PAR_TEXT_MAX) PAR_Error(329, g.pos);
    g.toktext[g.toklen++] = c;
    g.toktext[g.toklen] = 0;
}

// Returns -1 for a character that is no hex digit; ConvertNumber turns that into 0, while
// ConvertMask relies on the transition table to let only hex digits and X through.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Converts the digits of [b, e) (a point inside is skipped) as binary, hex or decimal.
std::uint64_t ConvertNumber(const char* b, const char* e, int radix) {
    while (b < e && (*b == '0' || *b == '.')) ++b;  // leading zeros
    // With leading zeros already skipped, the digit limits below count significant digits only, so
    // a long run of zeros never overflows. An empty or all-zero range gives 0.
    std::uint64_t v = 0;
    int digits = 0;
    for (const char* p = b; p < e; ++p) {
        char c = *p;
        if (c == '.') continue;
        if (radix == 10) {
            if (c < '0' || c > '9') continue;
            std::uint64_t d = static_cast<std::uint64_t>(c - '0');
            // Tests before multiplying, so v * 10 + d cannot pass the signed 64-bit maximum. With
            // v = 922337203685477580 a next digit of 7 is accepted and 8 is refused. Binary and
            // hex numbers may fill all 64 bits instead.
            if (v > (0x7FFFFFFFFFFFFFFFull - d) / 10) PAR_Error(298, p);
            v = v * 10 + d;
            continue;
        }
        ++digits;
        if (radix == 2) {
            if (digits > 64) PAR_Error(298, p - 1);
            v = (v << 1) | (c == '1' ? 1u : 0u);
        } else {
            if (digits > 16) PAR_Error(298, p - 1);
            // Each hex digit shifts the value by four bits: 1F gives 1, then 1 * 16 + 15 = 31.
            int d = DigitValue(c);
            v = (v << 4) | static_cast<std::uint64_t>(d < 0 ? 0 : d);
        }
    }
    return v;
}

// Bit masks: binary digits one bit each, hex digits four bits each; X is "does not matter".
void ConvertMask(const char* b, const char* e, bool hex, bool prefixed) {
    while (b < e && *b == '0') ++b;
    // An X puts zeros into the value and ones into the mask, so a value bit is never set where the
    // mask is. Hex 1X3 gives value 0x103 and mask 0x0F0.
    std::uint64_t value = 0, mask = 0;
    int count = 0, xs = 0;
    for (const char* p = b; p < e; ++p) {
        char c = *p;
        ++count;
        // Only leading zeros were skipped; a leading X counts as a digit because it sets mask
        // bits.
        if (count > (hex ? 16 : 64)) PAR_Error(298, p - 1);
        bool x = c == 'x' || c == 'X';
        if (x) ++xs;
        if (hex) {
            value = (value << 4) | (x ? 0u : static_cast<std::uint64_t>(DigitValue(c)));
            mask = (mask << 4) | (x ? 0xFu : 0u);
        } else {
            value = (value << 1) | (c == '1' ? 1u : 0u);
            mask = (mask << 1) | (x ? 1u : 0u);
        }
    }
    g.result.value.bitmask.value_bits = value;
    g.result.value.bitmask.mask_bits = mask;
    // Warns when a hex mask written with its prefix has an odd number of X digits: 0x1X warns,
    // 0x1XX does not. The mask is stored either way.
    if (hex && prefixed && (xs & 1)) PAR_Warning(499, g.tokstart);
}

// Time text: digits, an optional point and fraction digits, then the unit.
void ConvertTime() {
    // Works on the collected text, not the source range. The caller must have appended the final
    // S, because the scanner stops on that letter before storing it.
    const char* t = g.toktext;
    const char* s = g.tokstart;
    std::uint64_t m = 0;
    int fraction = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < g.toklen; ++i) {
        char c = t[i];
        if (c == '.') {
            if (point) PAR_Error(245, s);
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Leaves room for any next digit: after this test m * 10 + 9 still fits in 64 unsigned
        // bits.
        if (m > (0xFFFFFFFFFFFFFFFFull - 9) / 10) PAR_Error(298, s);
        m = m * 10 + static_cast<std::uint64_t>(c - '0');
        if (point) ++fraction;
    }
    // The unit is accepted in either case, as the class table gives both cases of a letter the
    // same class.
    auto up = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    int e;
    std::size_t left = g.toklen - i;
    if (left == 1 && up(t[i]) == 'S') e = 0;
    else if (left == 2 && up(t[i + 1]) == 'S') {
        switch (up(t[i])) {
            case 'K': e = 3; break;
            case 'M': e = -3; break;
            case 'U': e = -6; break;
            case 'N': e = -9; break;
            default: PAR_Error(245, s);
        }
    } else {
        PAR_Error(245, s);
    }
    // The digits were gathered as one integer, so the fraction length is taken off the unit's
    // exponent. 1.5MS gives m = 15, e = -3, fraction = 1 and n = -4, meaning 15 * 10^-4 s.
    int n = e - fraction;
    // Anything finer than a whole nanosecond is refused: 1.5NS gives n = -10.
    if (n < -9) PAR_Error(245, s);
    // 1 s = 12,800,000,000 units = 128 x 10^8; overflowing values are refused, not wrapped.
    const std::uint64_t kMax = 0x7FFFFFFFFFFFFFFFull;
    std::uint64_t v;
    if (n == -9) {
        // One nanosecond is 12.8 units, so this case has to divide, and the remainder is dropped:
        // 1NS becomes 12, 10NS becomes 128. The test keeps m * 128 in the signed range.
        if (m > kMax / 128) PAR_Error(298, s);
        v = m * 128 / 10;
    } else {
        // Units per step of 10^n seconds are 128 * 10^(n + 8). For 1.5MS, n = -4 gives a factor of
        // 1,280,000 and a time of 19,200,000.
        std::uint64_t factor = 128;
        for (int k = 0; k < n + 8; ++k) {
            if (m != 0 && factor > kMax / 10) PAR_Error(298, s);
            factor *= 10;
        }
        if (m != 0 && m > kMax / factor) PAR_Error(298, s);
        v = m * factor;
    }
    g.result.value.t.time = static_cast<std::int64_t>(v);
}

// Parses the collected text, which matches the source character for character from the token
// start; that is why a fault offset in the text can be added to tokstart. The parser must use up
// the whole text, or the first unused character is reported.
void ConvertFloat() {
    SoftFloat f;
    const char* end = nullptr;
    const char* fault = FLOAT_Parse(g.toktext, &f, &end);
    if (fault) PAR_Error(111, g.tokstart + (fault - g.toktext));
    if (end != g.toktext + g.toklen) PAR_Error(111, g.tokstart + (end - g.toktext));
    g.result.value.f = f;
}

// Starts a value token: pushes the previous result (evaluating pass) and sets the type.
// Returns true when the value is to be converted.
bool Value(std::uint32_t token, std::uint32_t type, std::uint32_t length) {
    g.token = token;
    // The syntax check leaves the result stack and the stored value alone and skips conversion, so
    // errors raised while converting, such as 298 for a number too large, appear only in the
    // evaluating pass.
    if (g.syntax_pass) {
        g.result.type = type;
        g.result.f_types = PAR_TypeBit(type);
        return false;
    }
    // Must come before any field is set, since the record still holds the previous operand.
    PAR_Push_Result();
    ExprValue& r = g.result;
    r.type = type;
    r.s_variable = r.s_adr = r.s_tos = 0;
    r.length = length;
    return true;
}

std::uint32_t RadixToken() { return PAR_IsDecimal() ? TK_DECIMAL : TK_HEXNUM; }
std::uint32_t RadixType() { return PAR_IsDecimal() ? PAR_INTEGER : PAR_HEX; }

// Converts the source range [b, e), not the collected text, because several hex and prefixed
// states consume digits without storing them. Callers choose b and e to leave out prefixes, points
// and suffixes.
void Number(std::uint32_t token, std::uint32_t type, const char* b, const char* e, int radix) {
    if (Value(token, type, 8)) g.result.value.u = ConvertNumber(b, e, radix);
    // Set in both passes, outside the conversion test.
    if (token == TK_BANKNUM) g.bankno_scanned = true;
}
void RadixNumber(const char* b, const char* e) {
    Number(RadixToken(), RadixType(), b, e, PAR_IsDecimal() ? 10 : 16);
}
// Same default radix as RadixNumber, but the caller names the token, for segment and bank numbers.
void RadixTyped(std::uint32_t token, const char* b, const char* e) {
    Number(token, RadixType(), b, e, PAR_IsDecimal() ? 10 : 16);
}
void FloatValue(std::uint32_t token) {
    if (Value(token, PAR_FLOAT, 16)) ConvertFloat();
}
void Mask(std::uint32_t token, const char* b, const char* e, bool hex, bool prefixed) {
    if (Value(token, PAR_BITMASK, 16)) ConvertMask(b, e, hex, prefixed);
}
// Nothing is converted: the name stays in the token text for the parser. The flags are set after
// Value, which clears them in the evaluating pass.
void Symbol(std::uint32_t token, std::uint32_t variable) {
    Value(token, PAR_ADDRESS, 24);
    g.result.s_variable = g.result.s_adr = variable;
}

// Raises error 385 unless Classic syntax is active, so it guards the forms that only Classic
// accepts.
void NotClassic(const char* at) {
    if (!PAR_IsClassic()) PAR_Error(385, at);
}
// Guards forms that read bare digits as hex, which the decimal radix setting does not allow.
void InDecimal(const char* at) {
    if (PAR_IsDecimal()) PAR_Error(385, at);
}

// Performs action a; p is the (unconsumed) triggering character. May change the state.
void Action(int a, int& state) {
    // The next state is already stored when this runs. Where it is 2, that state consumes the
    // triggering character, so the action leaves the position alone; otherwise an action that
    // wants the character consumed must advance by itself. An action may also move back to return
    // characters to the next token.
    const char* p = g.pos;
    const char* s = g.tokstart;
    const std::uint32_t sw = g.switches;
    switch (a) {
        // Operators and separators.
        case 2: g.token = TK_RANGELEN; break;
        case 3: g.token = TK_PLUS; break;
        case 4: g.token = TK_RANGEBND; break;
        case 5: g.token = TK_MINUS; break;
        case 6: g.token = TK_LAND; ++g.pos; break;
        case 7: g.token = TK_LOR; ++g.pos; break;
        case 8: g.token = TK_LXOR; ++g.pos; break;
        case 9: g.token = TK_BAND; ++g.pos; break;
        case 10: g.token = TK_BOR; ++g.pos; break;
        case 11: g.token = TK_BXOR; ++g.pos; break;
        case 12: g.token = TK_EQ; break;
        // Reached from both <= and =<. The second character tells them apart, and only =< needs
        // Classic syntax; the next case does the same for >= and =>.
        case 13: if (*p == '<') NotClassic(s); g.token = TK_LE; break;
        case 14: if (*p == '>') NotClassic(s); g.token = TK_GE; break;
        case 15: NotClassic(s); g.token = TK_NE; break;
        case 16: g.token = TK_SHR; break;
        case 17: g.token = TK_GT; break;
        case 18: g.token = TK_SHL; break;
        case 19: g.token = TK_LT; break;
        case 20: g.token = TK_TIMES; break;
        case 21: g.token = TK_DIVIDE; break;
        case 22: case 23: case 24: case 25: case 26: case 27:
            // Relies on the six bracket tokens having consecutive values in the order ( ) { } [ ],
            // matching actions 22 to 27.
            g.token = TK_LPAREN + static_cast<std::uint32_t>(a - 22);
            break;
        case 36: g.token = TK_EOL; ++g.pos; break;
        case 37: NotClassic(s); g.token = TK_LNOT; break;
        case 42: NotClassic(s); g.token = TK_BNOT; break;
        // The position stays on the terminating NUL, so scanning again gives the end token again.
        case 52: g.token = TK_END; break;
        case 53: g.token = TK_BLANK; break;
        case 56: g.token = TK_SEMI; break;
        // Ends a run of blanks without touching the token, so a comma followed by blanks stays a
        // comma and blanks alone stay a blank.
        case 54: break;
        case 55: g.token = TK_COMMA; ++g.pos; break;
        case 81: g.token = TK_MODULO; break;
        case 82: g.token = TK_LAND; break;
        case 83: g.token = TK_BAND; break;
        case 84: g.token = TK_LOR; break;
        case 85: g.token = TK_BOR; break;
        case 86: g.token = TK_LXOR; break;
        case 87: g.token = TK_BXOR; break;
        case 88: g.token = TK_NE; break;
        case 89: g.token = TK_LNOT; break;
        case 90: g.token = TK_BNOT; break;
        case 91: NotClassic(p); ++g.pos; break;
        case 599: break;

        // Values.
        case 28:
            // The trigger is the closing quote, so the character lies just before it. Three quotes
            // in a row give the quote itself, while two give 0 through the next case.
            if (Value(TK_CHAR, PAR_ASCII, 8)) g.result.value.u = static_cast<unsigned char>(p[-1]);
            break;
        case 29:
            if (Value(TK_CHAR, PAR_ASCII, 8)) g.result.value.u = 0;
            break;
        case 30:
            // The text has no outer quotes, and each doubled quote inside was stored once. The
            // length counts the terminator, so "ab" has length 3.
            if (Value(TK_STRING, PAR_STRING, static_cast<std::uint32_t>(g.toklen + 1)))
                std::memcpy(g.result.value.s, g.toktext, g.toklen + 1);
            break;
        case 31: NotClassic(p - 1); Number(TK_BINARY, PAR_BINARY, s, p - 1, 2); break;
        case 32: RadixNumber(s, p); break;
        // A trailing point makes the digits decimal whatever the default radix; p - 1 leaves the
        // point out.
        case 33: Number(TK_DECIMAL, PAR_INTEGER, s, p - 1, 10); break;
        case 34: FloatValue(TK_FLOAT); break;
        case 43: NotClassic(p); Mask(TK_MASK, s, p, false, false); break;
        case 44: NotClassic(p); Mask(TK_MASK, s, p, true, false); break;
        // For 101!:A: the trigger is the last colon, so p - 3 is the exclamation mark and p - 2
        // the first colon, where scanning resumes to read :A: as an operator.
        case 48: NotClassic(s); Number(TK_BINARY, PAR_BINARY, s, p - 3, 2); g.pos = p - 2; break;
        // Here no second colon followed: 101!:A is segment number 101 and the A starts the next
        // token. The other pairs of number actions that resume at p - 2 and p - 1 after a colon
        // follow the same pattern.
        case 49: NotClassic(s); Number(TK_SEGNUM, PAR_BINARY, s, p - 3, 2); g.pos = p - 1; break;
        case 57:
            Append('S');
            if (Value(TK_TIME, PAR_TIME, 8)) ConvertTime();
            break;
        case 62: NotClassic(s); Number(TK_SEGNUM, PAR_BINARY, s, p - 2, 2); break;
        // Both cases hand two characters back: the colon that opens an operator such as :A:, or
        // the != after the number.
        case 63: case 514: RadixNumber(s, p - 2); g.pos = p - 2; break;
        case 64: RadixTyped(TK_SEGNUM, s, p - 2); g.pos = p - 1; break;
        case 65: RadixTyped(TK_SEGNUM, s, p - 1); break;
        // A number directly before an opening parenthesis is valid only while this switch is on.
        // The parenthesis is left for the next token.
        case 66: if (!(sw & PAR_SW_OPENPAREN)) PAR_Error(108, p); RadixNumber(s, p); break;
        case 67:
            if (!(sw & PAR_SW_OPENPAREN)) PAR_Error(109, p);
            InDecimal(s);
            Number(TK_HEXNUM, PAR_HEX, s, p, 16);
            break;
        case 68:
            if (!(sw & PAR_SW_OPENPAREN)) PAR_Error(110, p);
            Number(TK_DECIMAL, PAR_INTEGER, s, p - 1, 10);
            break;
        case 69: case 70:
            if (!(sw & PAR_SW_OPENPAREN)) PAR_Error(a == 69 ? 111 : 114, p);
            FloatValue(TK_FLOAT);
            break;
        case 71: Number(TK_DECIMAL, PAR_INTEGER, s, p - 2, 10); g.pos = p - 2; break;
        case 72: Number(TK_SEGNUM, PAR_INTEGER, s, p - 2, 10); g.pos = p - 1; break;
        case 73: Number(TK_SEGNUM, PAR_INTEGER, s, p - 1, 10); break;
        case 74: FloatValue(TK_FLOAT); g.pos = p - 2; break;
        case 75: FloatValue(TK_SEGNUM); g.pos = p - 1; break;
        case 76: FloatValue(TK_SEGNUM); break;
        // When a bank number is allowed, the digits before the point are that number and scanning
        // stops here, overriding the table's state 21. Otherwise the point joins the text and a
        // decimal number, fraction or time may follow.
        case 77:
            Append('.');
            ++g.pos;
            if (g.bankno) {
                RadixTyped(TK_BANKNUM, s, p);
                state = 0;
            }
            break;
        case 78:
            if (!g.bankno) PAR_Error(109, p - 1);
            InDecimal(s);
            Number(TK_BANKNUM, PAR_HEX, s, p - 1, 16);
            break;
        case 92: Mask(TK_MASK, s + 2, p - 1, false, true); g.pos = p - 1; break;
        case 93: Mask(TK_MASK, s + 2, p, false, true); break;
        case 94: Number(TK_BINARY, PAR_BINARY, s + 2, p - 2, 2); g.pos = p - 2; break;
        case 95: Number(TK_SEGNUM, PAR_BINARY, s + 2, p - 2, 2); g.pos = p - 1; break;
        case 96: Number(TK_SEGNUM, PAR_BINARY, s + 2, p - 1, 2); break;
        case 97: Number(TK_BINARY, PAR_BINARY, s + 2, p - 1, 2); g.pos = p - 1; break;
        case 98: Number(TK_BINARY, PAR_BINARY, s + 2, p, 2); break;
        case 500: Mask(TK_HEXMASK, s + 2, p - 1, true, true); g.pos = p - 1; break;
        case 501: Mask(TK_HEXMASK, s + 2, p, true, true); break;
        case 502: Number(TK_HEXNUM, PAR_HEX, s + 2, p - 2, 16); g.pos = p - 2; break;
        case 503: Number(TK_SEGNUM, PAR_HEX, s + 2, p - 2, 16); g.pos = p - 1; break;
        case 504: Number(TK_SEGNUM, PAR_HEX, s + 2, p - 1, 16); break;
        case 505: Number(TK_HEXNUM, PAR_HEX, s + 2, p - 1, 16); g.pos = p - 1; break;
        case 506:
            if (!(sw & PAR_SW_OPENPAREN)) PAR_Error(108, p);
            Number(TK_HEXNUM, PAR_HEX, s + 2, p, 16);
            break;
        case 507:
            if (!g.bankno) PAR_Error(109, p - 1);
            Number(TK_BANKNUM, PAR_HEX, s + 2, p - 1, 16);
            break;
        case 508: Number(TK_HEXNUM, PAR_HEX, s + 2, p, 16); break;
        case 509: InDecimal(s); Number(TK_HEXNUM, PAR_HEX, s, p - 2, 16); g.pos = p - 2; break;
        case 510: InDecimal(s); Number(TK_SEGNUM, PAR_HEX, s, p - 2, 16); g.pos = p - 1; break;
        case 511: InDecimal(s); Number(TK_SEGNUM, PAR_HEX, s, p - 1, 16); break;
        case 512: InDecimal(s); Number(TK_HEXNUM, PAR_HEX, s, p, 16); break;
        // For 10!==5 the exclamation mark is the binary suffix and scanning resumes at the first
        // equals sign, giving 10! and ==. With a single equals sign, action 514 reads 10 and !=
        // instead.
        case 513: NotClassic(s); Number(TK_BINARY, PAR_BINARY, s, p - 2, 2); g.pos = p - 1; break;
        case 515: InDecimal(s); Number(TK_HEXNUM, PAR_HEX, s, p - 1, 16); g.pos = p - 1; break;
        // Digits beyond 0 and 1 cannot take the binary suffix. There is no break because PAR_Error
        // is relied on not to return.
        case 516:
            if (PAR_IsClassic()) PAR_Error(121, p - 2);
            PAR_Error(104, p - 1);
        case 517: RadixNumber(s, p - 1); g.pos = p - 1; break;
        case 518: FloatValue(TK_FLOAT); g.pos = p - 1; break;
        case 519: PAR_Error(111, p - 1);
        case 520: PAR_Error(114, p - 1);
        // Three points after hex digits: the first ends the bank number and the other two are
        // returned as the range operator.
        case 521:
            if (!g.bankno) PAR_Error(109, p - 2);
            InDecimal(s);
            Number(TK_BANKNUM, PAR_HEX, s, p - 2, 16);
            g.pos = p - 1;
            break;
        case 522: InDecimal(s); Number(TK_HEXNUM, PAR_HEX, s, p - 2, 16); g.pos = p - 2; break;
        // With three points, 12... is the decimal 12. and then the range operator; with two,
        // action 524 reads 12 in the default radix and returns both points.
        case 523: Number(TK_DECIMAL, PAR_INTEGER, s, p - 2, 10); g.pos = p - 1; break;
        case 524: RadixNumber(s, p - 2); g.pos = p - 2; break;
        case 525:
            if (g.bankno) PAR_Error(375, p);
            Number(TK_HEXNUM, PAR_HEX, s + 2, p - 1, 16);
            g.pos = p - 1;
            break;
        case 531:
            if (!(sw & PAR_SW_AT)) PAR_Error(109, p);
            Number(TK_HEXNUM, PAR_HEX, s + 2, p, 16);
            break;
        case 532: if (!(sw & PAR_SW_AT)) PAR_Error(130, p); RadixNumber(s, p); break;
        case 533:
            if (!(sw & PAR_SW_AT)) PAR_Error(110, p);
            Number(TK_DECIMAL, PAR_INTEGER, s, p - 1, 10);
            break;
        case 534: case 535:
            if (!(sw & PAR_SW_AT)) PAR_Error(a == 534 ? 111 : 114, p);
            FloatValue(TK_FLOAT);
            break;
        case 536:
            if (!(sw & PAR_SW_AT)) PAR_Error(109, p);
            InDecimal(s);
            Number(TK_HEXNUM, PAR_HEX, s, p, 16);
            break;

        // Names and paths.
        case 35: g.token = TK_PROGPATH; break;
        case 38: case 59: Symbol(TK_PATHPART, 1); break;
        case 39: Symbol(TK_PROG, 1); break;
        case 40: case 58: Symbol(TK_SYMBOL, 1); break;
        case 41:
            // The table's next state 2 would consume the parenthesis. With the switch on it must
            // stay for the parser, so the state is forced to 0; otherwise the name becomes an
            // upper-cased function name and the parenthesis is swallowed.
            if (sw & PAR_SW_OPENPAREN) {
                Symbol(TK_SYMBOL, 1);
                state = 0;  // the parenthesis stays
            } else {
                for (std::size_t i = 0; i < g.toklen; ++i)
                    if (g.toktext[i] >= 'a' && g.toktext[i] <= 'z') g.toktext[i] -= 32;
                Value(TK_FUNC, PAR_CALLFRAME, 12);
                g.result.s_variable = g.result.s_adr = 1;
                if (g.syntax_pass) g.result.f_types = 0x4FFF;
            }
            break;
        // In name:A: both colons belong to an operator, so the scan goes back to the first. In
        // name:Abc, action 46 takes the name as a class name and resumes at the A.
        case 45: Symbol(TK_SYMBOL, 1); g.pos = p - 2; break;
        case 46: g.token = TK_CLASSNAME; g.pos = p - 1; break;
        case 47: g.token = TK_CLASSNAME; break;
        case 50: {
            // Read before Value, which overwrites the length in the evaluating pass; the question
            // mark takes over the length of the previous result.
            std::uint32_t keep = g.result.length;
            Value(TK_QUESTION, PAR_HEX, keep);
            g.result.s_variable = g.result.s_adr = 1;
            g.toktext[0] = '?';
            g.toktext[1] = 0;
            g.toklen = 1;
            break;
        }
        case 51: Symbol(TK_LINE, 0); break;
        case 61: g.token = TK_LINEPATH; break;
        case 79:
            // The first colon was consumed without being stored, so both are appended here; room
            // for two is checked first.
            if (g.toklen >= PAR_TEXT_MAX - 1) PAR_Error(329, p);
            Append(':');
            Append(':');
            ++g.pos;
            break;
        case 80: Symbol(TK_SYMBOL, 1); g.pos = p - 1; break;
        case 526: case 527: case 528: case 529:
            // With the switch on, an at sign ends the token. Otherwise it is an ordinary name
            // character, and scanning goes on in the state for the kind of name: 30 for a program
            // name, 46 for a path part, 36 for any other.
            if (sw & PAR_SW_AT) {
                if (a == 526) g.token = TK_AT;
                else if (a == 527) Symbol(TK_SYMBOL, 1);
                else if (a == 528) Symbol(TK_PROG, 1);
                else Symbol(TK_SYMBOL, 1);
            } else {
                Append('@');
                ++g.pos;
                state = a == 528 ? 30 : a == 529 ? 46 : 36;
            }
            break;
        case 530:
            if (!(sw & PAR_SW_AT)) PAR_Error(119, p);
            Symbol(TK_LINE, 0);
            break;
        default:
            PAR_Error(377, p);
    }
}

// A function argument read as raw text.
void ScanRaw() {
    // The request covers one token only, so it is cleared before anything can fail.
    g.raw = 0;
    g.tokstart = g.pos;
    g.toklen = 0;
    g.toktext[0] = 0;
    bool blanks = true, quoted = false;
    int depth = 0;
    for (;;) {
        char c = *g.pos;
        if (c == 0) PAR_Error(quoted ? 383 : depth > 0 ? 384 : 381, g.pos);
        if (!quoted) {
            // Commas and closing parentheses end the argument only outside quotes and nested
            // parentheses, so f(a,b),c yields f(a,b). An unquoted newline ends it at any depth.
            if (c == ')' && depth == 0) break;
            if ((c == ',' && depth == 0) || c == '\n') break;
            if (c == '(') ++depth;
            if (c == ')') --depth;
        }
        if (c == '"') quoted = !quoted;
        if (c != ' ' && c != '\t' && c != '\v') blanks = false;
        Append(c);
        ++g.pos;
    }
    char end = *g.pos;
    if (blanks) {
        // An empty argument gives no string: its terminator is consumed and becomes the token.
        // After real text the terminator stays for the next scan.
        ++g.pos;
        g.token = end == ')' ? TK_RPAREN : end == ',' ? TK_COMMA : TK_EOL;
        return;
    }
    const char* text = g.toktext;
    std::size_t n = g.toklen;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        ++text;
        n -= 2;
    }
    g.token = TK_STRING;
    if (g.syntax_pass) {
        g.result.type = PAR_STRING;
        g.result.f_types = PAR_BIT_STRING;
        return;
    }
    PAR_Push_Result();
    ExprValue& r = g.result;
    r.type = PAR_STRING;
    r.s_variable = r.s_adr = r.s_tos = 0;
    std::memmove(r.value.s, text, n);
    // Needed because, once the outer quotes are dropped, the copied text is followed by the
    // closing quote rather than a terminator.
    r.value.s[n] = 0;
    r.length = static_cast<std::uint32_t>(n + 1);
}

// Runs the table until state 0. For >= the first character leads to state 10, the equals sign sets
// the token and leads to state 2, and that state consumes it and stops.
void ScanToken() {
    if (g.raw) {
        ScanRaw();
        return;
    }
    g.tokstart = g.pos;
    g.toklen = 0;
    g.toktext[0] = 0;
    g.token = 0;
    const ScanTables& t = g_scan_tables;
    int state = 1;
    // The position and text length live in registers while characters are only consumed or
    // appended; actions see them in the state record.
    const char* pos = g.pos;
    std::size_t len = 0;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*pos);
        ScanCell cell = t.cell[state][t.cls[c]];
        // Assigned before the action runs, so Action can replace it through its reference.
        state = cell.next;
        int a = cell.action;
        if (a == 0) {
            ++pos;
        } else if (a == 1) {
            if (len >= PAR_TEXT_MAX) {
                g.pos = pos;
                PAR_Error(329, pos);
            }
            g.toktext[len++] = static_cast<char>(c);
            ++pos;
        } else {
            // Position and text are written back before the action or error reads them, and
            // reloaded afterwards because an action may step back or append.
            g.pos = pos;
            g.toklen = len;
            g.toktext[len] = 0;
            // Action numbers from 100 to 499 are themselves the error numbers to report.
            if (a >= 100 && a < 500) PAR_Error(static_cast<std::uint32_t>(a), pos);
            Action(a, state);
            pos = g.pos;
            len = g.toklen;
        }
        if (state == 0) break;
    }
    // Still needed after the loop, since a token that ends by plain consumption has moved only the
    // local position.
    g.pos = pos;
    g.toklen = len;
    g.toktext[len] = 0;
}

}  // namespace

void PAR_Scan() {
    g.syntax_pass = false;
    ScanToken();
}

// Follows the same table as PAR_Scan, so both passes split the text alike as long as the switches
// and modes are the same.
void PAR_Scan_Syntaxcheck() {
    g.syntax_pass = true;
    ScanToken();
}
