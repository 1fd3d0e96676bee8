// The assembler's own reader of operand expressions: numbers (hexadecimal by default, "0x" hex,
// "0y" binary, a trailing "." decimal), a character in single quotes, labels through the
// label-value hook, combined with "+", "-" and "*". It stands in for the debugger's expression
// evaluator, whose syntax it follows for these forms.
#include "cpu/asm_number.h"

#include <cctype>

namespace {

// Reads one operand expression by recursive descent. ASS_ReadExpression runs a Reader over the
// text: sum() calls product(), which calls term(), so "*" binds tighter than "+" and "-". The
// methods share the read position p and the result r, and pass false upward once fail() has noted
// where reading stopped. Reading ends at the first character that cannot continue the expression,
// and judging what follows is left to the caller. Blanks are not skipped, so one inside an
// expression ends it.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

struct Reader {
    const char* p;
    const AsmLabelLookup& lookup;
    AsmExpr r;

    bool fail(const char* at) {
        r.ok = false;
        r.error_at = at;
        return false;
    }

    bool number(std::int64_t& v) {
        const char* s = p;
        while (IsNameChar(*p)) ++p;
        std::string t(s, p);
        int base = 16;
        std::size_t i = 0;
        // A bare "0x" is too short for the prefix, so it is read as hexadecimal and fails on the
        // "x". The prefixes are tested before the trailing point.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            i = 2;
        } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'y' || t[1] == 'Y')) {
            base = 2;
            i = 2;
        } else if (t.size() > 1 && t.back() == '.') {
            // The point changes the base: "10." is 10, while "10" is 16.
            base = 10;
            t.pop_back();
        }
        if (i >= t.size()) return fail(s);
        std::uint64_t acc = 0;
        for (; i < t.size(); ++i) {
            const char c = char(std::tolower(static_cast<unsigned char>(t[i])));
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
            if (d >= base) return fail(s);
            acc = acc * std::uint64_t(base) + std::uint64_t(d);
            // Testing after each digit also keeps acc far from 64-bit overflow, as it is at most
            // 0xFFFFFFFF before the next multiplication.
            if (acc > 0xFFFFFFFFull) return fail(s);  // numbers are 32-bit
        }
        v = std::int64_t(acc);
        return true;
    }

    bool term(std::int64_t& v) {
        if (std::isdigit(static_cast<unsigned char>(*p))) return number(v);
        if (*p == '\'') {
            if (p[1] == 0 || p[2] != '\'') return fail(p);
            v = static_cast<unsigned char>(p[1]);
            p += 3;
            return true;
        }
        if (IsNameStart(*p)) {
            // A leading letter means a label, so a hexadecimal number must start with a digit:
            // "0FF" is 255, but "FF" goes to the lookup.
            const char* s = p;
            while (IsNameChar(*p)) ++p;
            std::uint32_t value = 0;
            const int found = lookup ? lookup(std::string(s, p), &value) : -1;
            if (found < 0) return fail(s);
            if (found == 0) {
                r.undefined = true;
                // Only the first undefined label is noted; reading goes on with the placeholder
                // value.
                if (!r.undefined_at) r.undefined_at = s;
            }
            v = std::int64_t(value);
            return true;
        }
        return fail(p);
    }

    bool product(std::int64_t& v) {
        if (!term(v)) return false;
        while (*p == '*') {
            ++p;
            std::int64_t w;
            if (!term(w)) return false;
            v = std::int64_t(std::uint64_t(v) * std::uint64_t(w));  // wraps like the target's words
        }
        return true;
    }

    bool sum(std::int64_t& v) {
        if (!product(v)) return false;
        while (*p == '+' || *p == '-') {
            const char op = *p++;
            std::int64_t w;
            if (!product(w)) return false;
            v = std::int64_t(op == '+' ? std::uint64_t(v) + std::uint64_t(w)
                                       : std::uint64_t(v) - std::uint64_t(w));
        }
        return true;
    }
};

}  // namespace

AsmExpr ASS_ReadExpression(const char* text, const AsmLabelLookup& lookup) {
    Reader rd{text, lookup, {}};
    std::int64_t v = 0;
    if (rd.sum(v)) {
        rd.r.ok = true;
        // Folds the result to a signed 32-bit word: 0xFFFFFFFF+1 becomes 0. The next line then
        // restores results that fit unsigned, so 0xFFFFFFFF stays 4294967295 and 0-1 stays -1.
        rd.r.value = std::int64_t(std::int32_t(std::uint32_t(v)));
        if (v >= 0 && v <= 0xFFFFFFFFll) rd.r.value = v;  // keep large unsigned values positive
    }
    rd.r.end = rd.p;
    return rd.r;
}

bool ASS_IsExpressionStart(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '\'' || IsNameStart(c);
}
