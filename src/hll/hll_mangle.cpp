// Mangling of typed C++ names into the search patterns of the symbol lookup, and the hooks that
// give the symbol database this layer's demangler.
#include <cstring>
#include <string>
#include <vector>

#include "hll/hll_demangle.h"
#include "sym/sym.h"

// --- Mangling of typed names -----------------------------------------------------------------------

namespace {

std::string StripTemplate(const std::string& s, bool& had) {
    const std::size_t lt = s.find('<');
    had = lt != std::string::npos;
    return had ? s.substr(0, lt) : s;
}

std::vector<std::string> SplitQualified(const std::string& t) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && c == ':' && i + 1 < t.size() && t[i + 1] == ':') {
            parts.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        cur += c;
    }
    parts.push_back(cur);
    return parts;
}

std::string Qualifier(const std::vector<std::string>& classes, bool& prefix) {
    std::string q;
    if (classes.size() > 1) q = "Q" + std::to_string(classes.size());
    for (const std::string& c : classes) {
        bool had;
        const std::string n = StripTemplate(c, had);
        if (had) prefix = true;
        q += std::to_string(n.size()) + n;
    }
    return q;
}

void Put(HllManglePattern& p, const std::string& text, bool qualified, int mode) {
    const std::size_t n = text.size() < sizeof p.text - 1 ? text.size() : sizeof p.text - 1;
    std::memcpy(p.text, text.c_str(), n);
    p.text[n] = 0;
    p.length = static_cast<int>(n);
    p.qualified = qualified;
    p.argumentMode = mode;
}

}  // namespace

int HLL_MangleName(const char* typed, HllManglePattern* patterns) {
    const std::uint32_t style = SYM_Settings().demangleStyle;
    const std::vector<std::string> parts = SplitQualified(typed);
    std::string last = parts.back();
    const std::vector<std::string> classes(parts.begin(), parts.end() - 1);
    for (int i = 0; i < HLL_MAX_PATTERNS; ++i) patterns[i] = HllManglePattern{};
    const bool qualified = !classes.empty();
    bool prefix = false;
    std::string fn = last;
    if (last.rfind("operator", 0) == 0 && last.size() > 8) {
        std::string op = last.substr(8);
        while (!op.empty() && op[0] == ' ') op.erase(0, 1);
        const char* code = HLL_AnsiOperatorCode(op.c_str());
        fn = code ? std::string("__") + code : std::string();
        if (fn.empty()) {
            Put(patterns[0], typed, qualified, 0);
            return 0;
        }
    }
    const std::string q = qualified ? Qualifier(classes, prefix) : "";
    const bool structor = qualified && (last == StripTemplate(classes.back(), prefix) || last[0] == '~');
    // The beginnings of the name's mangled forms: a const member function and a static data member
    // begin otherwise than a plain member function.
    std::vector<std::string> forms;
    if (style & HLL_DM_ITANIUM) {
        std::string nested;
        for (const std::string& c : classes) {
            bool had;
            const std::string n = StripTemplate(c, had);
            nested += std::to_string(n.size()) + n;
        }
        const std::string member = !structor ? std::to_string(last.size()) + last : last[0] == '~' ? "D" : "C";
        if (qualified) forms = {"_ZN" + nested + member, "_ZNK" + nested + member};
        else forms = {"_Z" + member};
    } else if (structor) {
        const bool dtor = last[0] == '~';
        const char joiner = (style & HLL_DM_GNU_DOT) ? '.' : '$';
        if (style & HLL_DM_GNU) forms = {(dtor ? std::string("_") + joiner + "_" : std::string("__")) + q};
        else forms = {std::string(dtor ? "__dt__" : "__ct__") + q};
    } else {
        forms = {fn + "__" + q};
        if (qualified && (style & HLL_DM_GNU)) {
            const char joiner = (style & HLL_DM_GNU_DOT) ? '.' : '$';
            forms.push_back(fn + "__C" + q);
            forms.push_back("_" + q + joiner + last);
            if (style & HLL_DM_GNU_DOT) forms.push_back(q + "." + last);
        }
    }
    // Each also with the underscore that COFF targets put in front of a name.
    int n = 0;
    for (const std::string& f : forms) {
        Put(patterns[n++], f, qualified, 1);
        Put(patterns[n++], "_" + f, qualified, 1);
    }
    return qualified ? 4 : 2;
}

int HLL_MangleMemberName(char* out, const char* className, const char* member) {
    const std::uint32_t style = SYM_Settings().demangleStyle;
    const std::size_t n = std::strlen(className);
    std::string s;
    if (style & HLL_DM_GNU) {
        const char joiner = (style & HLL_DM_GNU_DOT) ? '.' : '$';
        s = "_" + std::to_string(n) + className + joiner + member;
    } else {
        s = std::string(member) + "__" + std::to_string(n) + className;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

int HLL_MangleQualifiedType(char* out, const char* typed) {
    const std::vector<std::string> parts = SplitQualified(typed);
    std::string s;
    if (parts.size() > 1) {
        s = "__Q" + std::to_string(parts.size());
        for (const std::string& p : parts) s += std::to_string(p.size()) + p;
    } else {
        bool had;
        const std::string base = StripTemplate(parts[0], had);
        s = had ? base + "__pt__" : base;
    }
    if (s.size() >= 255) return 0;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

int HLL_ManglePatterns(const char* typed, char (*patterns)[256], int capacity) {
    HllManglePattern p[HLL_MAX_PATTERNS];
    HLL_MangleName(typed, p);
    int n = 0;
    for (int i = 0; i < HLL_MAX_PATTERNS && i < capacity && p[i].length > 0; ++i) {
        // The same text twice is searched once.
        bool seen = false;
        for (int k = 0; k < n; ++k) seen = seen || std::strcmp(patterns[k], p[i].text) == 0;
        if (!seen) std::memcpy(patterns[n++], p[i].text, static_cast<std::size_t>(p[i].length) + 1);
    }
    return n;
}
