// Demangling of the older C++ name forms, written for the symbol database's display and lookup.
#include "hll/hll_demangle.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sym/sym.h"

// libiberty declares basename() itself unless told that the C library does.
#define HAVE_DECL_BASENAME 1
#include <demangle.h>

namespace {

// A pair of a mangled operator code and the text shown for it. A text such as " delete" begins
// with a space so that it can be put straight after "operator".
struct Op {
    const char* code;
    const char* text;
};

// The 2- and 3-letter codes of "__xx" names.
const Op kAnsi[] = {
    {"aa", "&&"},  {"aad", "&="}, {"ad", "&"},   {"adv", "/="}, {"aer", "^="}, {"als", "<<="}, {"amd", "%="},
    {"ami", "-="}, {"aml", "*="}, {"amu", "*="}, {"aor", "|="}, {"apl", "+="}, {"ars", ">>="}, {"as", "="},
    {"cl", "()"},  {"cm", ","},   {"cn", "?:"},  {"co", "~"},   {"dl", " delete"}, {"dv", "/"}, {"eq", "=="},
    {"er", "^"},   {"ge", ">="},  {"gt", ">"},   {"le", "<="},  {"ls", "<<"},  {"lt", "<"},   {"md", "%"},
    {"mi", "-"},   {"ml", "*"},   {"mm", "--"},  {"mn", "<?"},  {"mx", ">?"},  {"ne", "!="},  {"nt", "!"},
    {"nw", " new"}, {"oo", "||"}, {"or", "|"},   {"pl", "+"},   {"pp", "++"},  {"rf", "->"},  {"rm", "->*"},
    {"rs", ">>"},  {"vc", "[]"},
};

// The word forms of g++ "op$" names.
const Op kGnuWords[] = {
    {"addr", "&"}, {"alshift", "<<"}, {"array", "[]"}, {"arshift", ">>"}, {"bit_and", "&"}, {"bit_ior", "|"},
    {"bit_not", "~"}, {"bit_xor", "^"}, {"call", "()"}, {"component", "->"}, {"compound", ","}, {"cond", "?:"},
    {"convert", "+"}, {"delete", " delete"}, {"indirect", "*"}, {"max", ">?"}, {"method_call", "->()"},
    {"min", "<?"}, {"minus", "-"}, {"mult", "*"}, {"negate", "-"}, {"new", " new"}, {"nop", ""}, {"plus", "+"},
    {"postdecrement", "--"}, {"postincrement", "++"}, {"predecrement", "--"}, {"preincrement", "++"},
    {"trunc_div", "/"}, {"trunc_mod", "%"}, {"truth_andif", "&&"}, {"truth_not", "!"}, {"truth_orif", "||"},
};

// Linear search for an exact match. The length is compared first, so "ad" does not match the entry
// "adv", and code need not end where len does.
const char* FindOp(const Op* table, std::size_t n, const char* code, std::size_t len, std::uint32_t style) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::strlen(table[i].code) == len && std::strncmp(table[i].code, code, len) == 0) {
            // Under this style "amu" and "as" are refused as operator codes, but only in the ANSI
            // table. FunctionName then leaves "__as" as a plain name.
            if ((style & HLL_DM_GNU_NODOLLAR) && table == kAnsi &&
                (std::strcmp(table[i].code, "amu") == 0 || std::strcmp(table[i].code, "as") == 0))
                return nullptr;
            return table[i].text;
        }
    return nullptr;
}

// Parameters past this number are still shown but get no entry, so a back reference to one fails
// the range check and the whole name is refused.
constexpr int kMaxRemembered = 30;
// The result area: a text that does not fit is no demangled name, so the work stops there.
constexpr std::size_t kResultSize = 4096;
// Types inside types (function types in parameter lists, template arguments, back references):
// deeper than any real name, and shallow enough for the stack.
constexpr int kMaxDepth = 64;

// A recursive descent parser over one mangled text. Params reads a list of types, Type reads one,
// and Class reads the names inside them; each appends to or fills a string and moves s past what
// it took. After a false return s stands wherever the parse stopped, so callers drop the attempt
// instead of reading on. The object owns no text: the mangled string must outlive it and its
// remembered spans.
struct Demangler {
    const char* s;
    std::uint32_t style;
    // Const and volatile are shown only when this is above zero; at zero or below they are parsed
    // and dropped. DemangleOld also leaves out the parameter list when it is negative.
    int mode;
    bool gnu;
    std::vector<std::pair<const char*, const char*>> remembered;  // spans of the mangled text
    bool failed = false;
    int nesting = 0;  // parameter lists inside types remember nothing
    int depth = 0;    // of Type, carried into the demanglers of parts of the name

    bool Digit(char c) const { return c >= '0' && c <= '9'; }
    static bool Fits(const std::string& text) { return text.size() < kResultSize; }

    // The digits at the position, all consumed; a number too big for a length or a count reads as
    // none.
    bool Number(int& n) {
        if (!Digit(*s)) return false;
        long long v = 0;
        bool fits = true;
        for (; Digit(*s); ++s) {
            v = v * 10 + (*s - '0');
            // Capping at INT_MAX keeps the sum small enough for long long however many digits
            // follow, while the loop still steps over all of them.
            if (v > INT_MAX) {
                fits = false;
                v = INT_MAX;
            }
        }
        n = static_cast<int>(v);
        return fits;
    }

    // A demangler of another text (a part of this name) that goes on counting this one's depth.
    Demangler Part(const char* text, int partMode, std::vector<std::pair<const char*, const char*>> kept = {}) const {
        Demangler d{text, style, partMode, gnu, std::move(kept)};
        // Without the carried depth, each nested text would start from zero and a chain of back
        // references could recurse without limit.
        d.depth = depth;
        return d;
    }

    // A single digit, or several digits followed by '_'.
    bool Index(int& n) {
        // "12_" reads as 12 and takes the underscore. "12" without one reads as 1 and leaves the 2
        // for the next item, which is how a repeat "N21" splits into a count of 2 and an index of
        // 1.
        if (!Digit(*s)) return false;
        if (Digit(s[1])) {
            const char* save = s;
            const bool fits = Number(n);
            if (*s == '_') {
                ++s;
                return fits;
            }
            s = save;
        }
        n = *s++ - '0';
        return true;
    }

    // Entries are numbered by the order of these calls, so what is remembered, and when, decides
    // what every later T or N code refers to.
    void Remember(const char* from, const char* to) {
        if (nesting == 0 && remembered.size() < kMaxRemembered) remembered.push_back({from, to});
    }

    // <n><name>, with the template schemes of class names.
    bool SimpleClass(std::string& out) {
        int n;
        // The memchr test refuses a length that runs past the end of the text, so the string built
        // next stays inside it. "3Foo" gives Foo, while "9Foo" is refused.
        if (!Number(n) || n <= 0 || std::memchr(s, 0, static_cast<std::size_t>(n))) return false;
        std::string name(s, static_cast<std::size_t>(n));
        s += n;
        out += TemplateName(name);
        return true;
    }

    // Template instances in class names ("__pt__<n>_<args>" in cfront, or the marker of the style)
    // are shown with their argument text in brackets.
    std::string TemplateName(const std::string& name) {
        // One marker is used per name, the first whose style bit is set, with "__pt__" when none
        // is. A name that starts with the marker has no class name before it and is left alone.
        const char* marker = (style & HLL_DM_TM) ? "__tm__" : (style & HLL_DM_T_) ? "__t_" : (style & HLL_DM_T) ? "__t" : "__pt__";
        const std::size_t at = name.find(marker);
        if (at == std::string::npos || at == 0 || !(style & HLL_DM_ARM)) return name;
        std::size_t i = at + std::strlen(marker);
        while (i < name.size() && Digit(name[i])) ++i;
        // In "Vec__pt__2_i" the marker is found at 3, the digits start at 9 and the argument text
        // at 11, which gives "Vec<int>". The number is skipped and not checked against the
        // argument length.
        if (i < name.size() && name[i] == '_') ++i;
        Demangler sub = Part(name.c_str() + i, 1);
        std::string args;
        bool first = true;
        while (*sub.s && !sub.failed) {
            std::string t;
            // An argument that does not parse means the marker was just part of an ordinary name,
            // so the name is returned unchanged and the caller sees no failure.
            if (!sub.Type(t)) return name;
            if (!first) args += ",";
            args += t;
            first = false;
            if (!Fits(args)) return name;
        }
        return name.substr(0, at) + "<" + args + ">";
    }

    // Reads a plain, qualified or template class name and appends it to out. A qualified name is
    // Q, a count and that many names from the outermost inwards: "Q23Foo3Bar" becomes "Foo::Bar".
    bool Class(std::string& out) {
        if (*s == 'G') ++s;
        if (*s == 'Q') {
            ++s;
            int count;
            // Counts of more than one digit are written between underscores, as in "Q_12_". The
            // short form is a single digit with an optional underscore after it, so that the
            // length digits of the first name are not taken into the count.
            if (*s == '_') {
                ++s;
                if (!Number(count) || *s != '_') return false;
                ++s;
            } else {
                if (!Digit(*s)) return false;
                count = *s++ - '0';
                if (*s == '_') ++s;
            }
            for (int i = 0; i < count; ++i) {
                if (i) out += "::";
                if (*s == 't') {
                    if (!Template(out)) return false;
                } else if (!SimpleClass(out)) {
                    return false;
                }
                if (!Fits(out)) return false;
            }
            return true;
        }
        if (*s == 't' && gnu) return Template(out);
        if (*s == 't' && (style & HLL_DM_ARM_TEMPLATES)) {
            // ARM form: 't', the argument types, '_', then the class name.
            ++s;
            // The arguments come before the name here, so they are collected first and placed
            // after it: "ti_3Vec" becomes "Vec<int>".
            std::string args;
            while (*s && *s != '_') {
                std::string t;
                if (!Type(t)) return false;
                args += (args.empty() ? "" : ",") + t;
                if (!Fits(args)) return false;
            }
            if (*s != '_') return false;
            ++s;
            std::string name;
            if (!SimpleClass(name)) return false;
            out += name + "<" + args + ">";
            return true;
        }
        return SimpleClass(out);
    }

    // g++ template class: t<n><name><argument count> then per argument 'Z' and a type, or a type and a value.
    bool Template(std::string& out) {
        // Steps over the 't', which the caller must already have seen. "t3Buf2Zci16" reads as the
        // name Buf, two arguments, the type char and the int value 16, giving "Buf<char,16>".
        ++s;
        std::string name;
        if (!SimpleClass(name)) return false;
        int count;
        if (!Index(count)) return false;
        out += name + "<";
        for (int i = 0; i < count; ++i) {
            if (i) out += ",";
            if (*s == 'Z') {
                ++s;
                std::string t;
                if (!Type(t)) return false;
                out += t;
            } else {
                // The type of a value argument is parsed only to move past it; just the value is
                // shown. A leading 'm' is the minus sign, so "im5" prints -5.
                std::string t;
                if (!Type(t)) return false;
                const bool neg = *s == 'm';
                if (neg) ++s;
                int v;
                if (!Number(v)) return false;
                out += (neg ? "-" : "") + std::to_string(v);
            }
            if (!Fits(out)) return false;
        }
        out += ">";
        return true;
    }

    static bool IsPointer(const std::string& mods) { return !mods.empty() && mods[0] == '*'; }

    // Each qualifier in quals carries its own trailing space, so "const ", "char" and "*" join to
    // "const char *".
    std::string Compose(const std::string& quals, const std::string& base, const std::string& mods) {
        std::string t = quals + base;
        if (!mods.empty()) t += " " + mods;
        return t;
    }

    // A type: its text, which fits the result area, within the depth.
    bool Type(std::string& out) {
        // The depth goes back down on success and failure alike because TypeText has a single exit
        // through here. Recursive uses must call Type, not TypeText, or the limit would not count
        // them.
        if (depth >= kMaxDepth) return false;
        ++depth;
        const bool ok = TypeText(out) && Fits(out);
        --depth;
        return ok;
    }

    // Prefix codes are gathered in a loop until a base type ends it. The function, member and back
    // reference codes read the rest of the type themselves and return from inside the loop.
    bool TypeText(std::string& out) {
        std::string quals, mods;
        for (;;) {
            const char c = *s;
            switch (c) {
            // The outermost modifier comes first in the mangled text but last in C++, so each new
            // one goes in front: "RPi" collects "&", then "*&", and gives "int *&".
            case 'P': ++s; mods = "*" + mods; continue;
            case 'R': ++s; mods = "&" + mods; continue;
            case 'C': ++s; if (mode > 0) quals += "const "; continue;
            case 'V': ++s; if (mode > 0) quals += "volatile "; continue;
            case 'U': ++s; quals += "unsigned "; continue;
            case 'S': ++s; quals += "signed "; continue;
            case 'A': {
                ++s;
                int n;
                if (!Number(n) || *s != '_') return false;
                ++s;
                // Dimensions are appended, not put in front, because C++ writes them in the
                // mangled order: "A2_A3_i" becomes "int [2][3]".
                mods += "[" + std::to_string(n) + "]";
                continue;
            }
            case 'F': {
                ++s;
                std::string params;
                // Parameters of an inner function type must not take numbers, or the back
                // references of the outer list would shift.
                ++nesting;
                const bool ok = Params(params, '_');
                --nesting;
                if (!ok) return false;
                if (*s != '_') return false;
                ++s;
                std::string ret;
                if (!Type(ret)) return false;
                // A pointer to the function type stands in parentheses before the parameters.
                const char* gap = !ret.empty() && (ret.back() == '*' || ret.back() == '&') ? "" : " ";
                // "PFi_v" arrives with mods "*", params "int" and ret "void", and gives "void
                // (*)(int)". Without the P the inner parentheses are left out: "void (int)".
                out = ret + gap + (mods.empty() ? "" : "(" + mods + ")") + "(" + params + ")";
                return true;
            }
            // Pointer to member function: "PM3FooFi_v" becomes "void (Foo::*)(int)". The star
            // comes from the P before the M; the const and volatile marks after the class are
            // skipped.
            case 'M': {
                ++s;
                std::string cls;
                if (!Class(cls)) return false;
                while (*s == 'C' || *s == 'V') ++s;
                if (*s != 'F') return false;
                ++s;
                std::string params;
                ++nesting;
                const bool ok = Params(params, '_');
                --nesting;
                if (!ok || *s != '_') return false;
                ++s;
                std::string ret;
                if (!Type(ret)) return false;
                out = ret + " (" + cls + "::" + mods + ")(" + params + ")";
                return true;
            }
            // Pointer to data member. The code itself implies the star, so "O3Foo_i" becomes "int
            // (Foo::*)".
            case 'O': {
                ++s;
                std::string cls;
                if (!Class(cls) || *s != '_') return false;
                ++s;
                std::string t;
                if (!Type(t)) return false;
                out = t + " (" + cls + "::*" + mods + ")";
                return true;
            }
            // Back reference to a remembered type. Qualifiers and modifiers read before the T
            // apply on top of it, so "PT1" is a pointer to the first remembered type in the ARM
            // forms.
            case 'T': {
                ++s;
                int n;
                if (!Index(n)) return false;
                if (!gnu) --n;  // the ARM forms count from 1
                if (n < 0 || n >= static_cast<int>(remembered.size())) return false;
                std::string t;
                if (!Reparse(remembered[static_cast<std::size_t>(n)], t)) return false;
                out = Compose(quals, t, mods);
                return true;
            }
            default: break;
            }
            break;
        }
        std::string base;
        switch (*s) {
        case 'v': base = "void"; ++s; break;
        case 'c': base = "char"; ++s; break;
        case 's': base = "short"; ++s; break;
        case 'i': base = "int"; ++s; break;
        case 'l': base = "long"; ++s; break;
        case 'x': base = "long long"; ++s; break;
        case 'w': base = "wchar"; ++s; break;
        case 'b': base = "bool"; ++s; break;
        case 'f': base = "float"; ++s; break;
        case 'd': base = "double"; ++s; break;
        case 'r': base = "long double"; ++s; break;
        case 'e': base = "..."; ++s; break;
        default:
            // A class name has no code letter of its own: a length digit, Q, t or G shows that one
            // starts here.
            if (Digit(*s) || *s == 'Q' || *s == 't' || *s == 'G') {
                if (!Class(base)) return false;
            } else {
                return false;
            }
        }
        out = Compose(quals, base, mods);
        return true;
    }

    // The text of a span is parsed again each time it is referred to, with a copy of the
    // remembered list because the span may itself hold back references. The whole span must be
    // used up.
    bool Reparse(const std::pair<const char*, const char*>& span, std::string& out) {
        const std::string text(span.first, span.second);
        Demangler sub = Part(text.c_str(), mode, remembered);
        // Text is a local copy, so nothing in it may be remembered; the nonzero nesting prevents
        // that and keeps the copied numbering as it was.
        sub.nesting = 1;
        return sub.Type(out) && *sub.s == 0;
    }

    // Parameters up to the end of the text or the stop character; "v" alone is the empty list.
    bool Params(std::string& out, char stop) {
        if (*s == 'v' && (s[1] == 0 || s[1] == stop)) {
            ++s;
            return true;
        }
        bool first = true;
        while (*s && *s != stop) {
            // Repeat code: a count, then the number of a remembered type. In the ARM forms "iN21"
            // means int and two more of parameter 1, giving "int,int,int".
            if (*s == 'N') {
                ++s;
                int count, index;
                if (!Index(count) || !Index(index)) return false;
                if (!gnu) --index;
                if (index < 0 || index >= static_cast<int>(remembered.size())) return false;
                std::string t;
                if (!Reparse(remembered[static_cast<std::size_t>(index)], t)) return false;
                // A repeat count beyond what the area holds stops at the area's end.
                for (int i = 0; i < count; ++i) {
                    if (!first) out += ",";
                    out += t;
                    first = false;
                    if (!Fits(out)) return false;
                    // Each repeat takes a number of its own, as if written out, so after "iN21"
                    // the code T3 is valid. Remember takes the two pointers by value, so growth of
                    // the vector cannot disturb them.
                    Remember(remembered[static_cast<std::size_t>(index)].first,
                             remembered[static_cast<std::size_t>(index)].second);
                }
                continue;
            }
            const char* from = s;
            std::string t;
            if (!Type(t)) return false;
            // This comes after Type, so a parameter cannot refer to itself.
            Remember(from, s);
            if (!first) out += ",";
            out += t;
            first = false;
            if (!Fits(out)) return false;
        }
        return true;
    }
};

// Shared by every demangling function here: the pointer they return is valid until the next
// success overwrites the area. A failed call leaves the earlier text in place. Callers that keep a
// name must copy it.
char g_result[kResultSize];

// The text in the result area; one that does not fit whole is no demangled name (a cut text would
// read as another name).
const char* Result(const std::string& text) {
    // Fits demands a size below 4096, so the longest text is 4095 characters and the terminator
    // copied with it still has room.
    if (!Demangler::Fits(text)) return nullptr;
    std::memcpy(g_result, text.c_str(), text.size() + 1);
    return g_result;
}

const char* Itanium(const char* name, int mode) {
    // COFF targets put an underscore in front of the name.
    if (name[0] == '_' && name[1] == '_' && name[2] == 'Z') ++name;
    // A negative mode leaves out DMGL_PARAMS, so only the name comes back, without its parameter
    // list. The string is allocated by libiberty and belongs to this function.
    char* d = cplus_demangle(name, (mode < 0 ? 0 : DMGL_PARAMS) | DMGL_ANSI | DMGL_GNU_V3);
    if (!d) return nullptr;
    // The copy must be made before the free, and the free is needed even when the text does not
    // fit.
    const char* r = Result(d);
    std::free(d);
    return r;
}

// The function name before the signature: operators, constructors, destructors.
bool FunctionName(const std::string& fn, std::uint32_t style, std::string& out, int& special, int mode) {
    // For a constructor or destructor only special is set and out stays empty, because the shown
    // name depends on the class, which the caller has not parsed yet.
    special = 0;  // 1 constructor, 2 destructor
    const bool gnu = (style & HLL_DM_GNU) != 0;
    if (gnu && fn.rfind("op$", 0) == 0) {
        std::string w = fn.substr(3);
        bool assign = false;
        // "op$assign_plus" looks up "plus" and adds "=", giving "operator+=". The empty text of
        // "nop" makes "op$assign_nop" come out as "operator=".
        if (w.rfind("assign_", 0) == 0) {
            assign = true;
            w = w.substr(7);
        }
        // The word table is tried first and the short ANSI codes second; an "op$" name found in
        // neither is refused rather than shown as a plain name.
        const char* t = FindOp(kGnuWords, sizeof kGnuWords / sizeof *kGnuWords, w.c_str(), w.size(), style);
        if (!t) t = FindOp(kAnsi, sizeof kAnsi / sizeof *kAnsi, w.c_str(), w.size(), style);
        if (!t) return false;
        out = std::string("operator") + t + (assign ? "=" : "");
        return true;
    }
    // Conversion operator: the rest must be exactly one type, so "type$i" becomes "operator int".
    if (gnu && fn.rfind("type$", 0) == 0) {
        Demangler d{fn.c_str() + 5, style, mode, gnu, {}};
        std::string t;
        if (!d.Type(t) || *d.s) return false;
        out = "operator " + t;
        return true;
    }
    if (fn.rfind("__", 0) == 0) {
        const std::string code = fn.substr(2);
        if (code == "ct") {
            special = 1;
            return true;
        }
        if (code == "dt") {
            special = 2;
            return true;
        }
        if (code == "vtbl") {
            out = "vtbl";
            return true;
        }
        // The ANSI spelling of a conversion, "__opi" for "operator int". Unlike the "type$" form,
        // a rest that is not a type is no failure; the code goes on to the table and then to the
        // plain name.
        if (code.rfind("op", 0) == 0 && code.size() > 2) {
            Demangler d{code.c_str() + 2, style, mode, gnu, {}};
            std::string t;
            if (d.Type(t) && *d.s == 0) {
                out = "operator " + t;
                return true;
            }
        }
        if (const char* t = FindOp(kAnsi, sizeof kAnsi / sizeof *kAnsi, code.c_str(), code.size(), style)) {
            out = std::string("operator") + t;
            return true;
        }
    }
    // An ordinary name, or a "__" name with an unknown code, is passed through as it is.
    out = fn;
    return true;
}

// Cuts the name at "__" into a function part and a signature, reads the function part with
// FunctionName and the signature with a Demangler, then joins class, name and parameters. Names
// without that split are handled first and apart. Returns null as soon as a part does not parse.
const char* DemangleOld(const char* name, int mode, std::uint32_t style) {
    const bool gnu = (style & HLL_DM_GNU) != 0;
    const char joiner = (style & HLL_DM_GNU_DOT) ? '.' : '$';
    std::string lead;
    // This prefix is no part of the mangled name; it is taken off for the parse and put back in
    // front of the result.
    if (std::strncmp(name, "return of ", 10) == 0) {
        lead = "return of ";
        name += 10;
    }
    const char* dd = std::strstr(name, "__");
    // The second test keeps g++ destructors out of the split when their class name itself holds
    // "__", as in "_$_7my__Foo".
    if (!dd || (gnu && dd != name && name[0] == '_' && name[1] == joiner)) {
        if (!gnu) return nullptr;
        if (std::strcmp(name, (std::string(1, joiner) + "t").c_str()) == 0) return Result(lead + "this");
        const std::string dtor = std::string("_") + joiner + "_";
        // "_$_3Foo" has its class after the three-character mark and becomes "Foo::~Foo()". For a
        // qualified class the name after the tilde is the last part only.
        if (std::strncmp(name, dtor.c_str(), 3) == 0) {
            Demangler d{name + 3, style, mode, gnu, {}};
            std::string cls;
            if (!d.Class(cls)) return nullptr;
            std::string params;
            if (*d.s && mode >= 0 && !d.Params(params, 0)) return nullptr;
            const std::size_t colon = cls.rfind("::");
            const std::string last = colon == std::string::npos ? cls : cls.substr(colon + 2);
            return Result(lead + cls + "::~" + last + (mode >= 0 ? "(" + params + ")" : ""));
        }
        // "_<class>$<member>": a static member. The variant without '$' members keeps this form:
        // it begins with '_'.
        if (name[0] == '_' && ((name[1] >= '0' && name[1] <= '9') || name[1] == 'Q' || name[1] == 't')) {
            // "_3Foo$count" becomes "Foo::count". The class must be followed by the joiner and at
            // least one more character.
            Demangler d{name + 1, style, mode, gnu, {}};
            std::string cls;
            if (d.Class(cls) && *d.s == joiner && d.s[1]) return Result(lead + cls + "::" + (d.s + 1));
        }
        // The style with dots also accepts the form without the leading underscore: "3Foo.count".
        if ((style & HLL_DM_GNU_DOT) && name[0] >= '0' && name[0] <= '9') {
            Demangler d{name, style, mode, gnu, {}};
            std::string cls;
            if (d.Class(cls) && *d.s == '.' && d.s[1]) return Result(lead + cls + "::" + (d.s + 1));
        }
        return nullptr;
    }
    std::string fn;
    const char* sig;
    int special = 0;
    if (dd == name) {
        const char* after = name + 2;
        // A g++ constructor has no function name, only the class after the underscores: "__3Fooi"
        // becomes "Foo::Foo(int)". One extra underscore is allowed.
        if (gnu && *after == '_') ++after;
        if (gnu && (*after == 'Q' || *after == 't' || (*after >= '0' && *after <= '9'))) {
            special = 1;
            sig = after;
        } else {
            // The name starts with its own "__", so the separator is searched from the third
            // character on: "__pl__3FooFi" splits into "__pl" and "3FooFi".
            const char* next = std::strstr(name + 2, "__");
            if (!next) return nullptr;
            fn.assign(name, static_cast<std::size_t>(next - name));
            sig = next + 2;
        }
    } else {
        fn.assign(name, static_cast<std::size_t>(dd - name));
        sig = dd + 2;
    }
    std::string fname;
    if (special == 0 && !FunctionName(fn, style, fname, special, mode)) return nullptr;
    Demangler d{sig, style, mode, gnu, {}};
    std::string cls;
    bool isConst = false;
    // A const mark may stand before the class, as in "bar__C3Fooi". The ARM forms also have it
    // after the class, just before the F, and that is read further down.
    if (*d.s == 'C') {
        isConst = true;
        ++d.s;
    }
    if (*d.s == 'Q' || *d.s == 't' || (*d.s >= '0' && *d.s <= '9') || *d.s == 'G') {
        const char* from = d.s;
        if (!d.Class(cls)) return nullptr;
        // In g++ numbering the class is entry 0 and the first parameter entry 1, so
        // "foo__3BarPcT1" becomes "Bar::foo(char *,char *)". The ARM forms do not count the class.
        if (gnu) d.Remember(from, d.s);
    }
    if (!gnu) {
        if (*d.s == 'C' && !isConst) {
            isConst = true;
            ++d.s;
        }
        while (*d.s == 'S' || *d.s == 'V') ++d.s;
        // ARM signatures must have the F before the parameters. In g++ names it may be absent when
        // a class was read, but a name with neither is refused, since "__" also occurs in ordinary
        // C names.
        if (*d.s != 'F') return nullptr;
        ++d.s;
    } else if (*d.s == 'F') {
        ++d.s;
    } else if (cls.empty()) {
        return nullptr;
    }
    std::string params;
    // An empty rest is an empty parameter list. The signature is parsed even when the parameters
    // will not be shown, so a name that only happens to contain "__" is still refused.
    if (*d.s && !d.Params(params, 0)) return nullptr;
    if (*d.s) return nullptr;
    std::string text = lead;
    if (!cls.empty()) {
        const std::size_t colon = cls.rfind("::");
        std::string last = colon == std::string::npos ? cls : cls.substr(colon + 2);
        // A constructor or destructor is shown without the template arguments, as in
        // "Vec<int>::Vec".
        const std::size_t lt = last.find('<');
        if (lt != std::string::npos) last = last.substr(0, lt);
        if (special == 1) fname = last;
        else if (special == 2) fname = "~" + last;
        text += cls + "::";
    } else if (special) {
        // A constructor or destructor without a class has no name to show.
        return nullptr;
    }
    text += fname;
    // A const member function's mark belongs to its parameter list.
    if (mode >= 0) text += "(" + params + ")" + (isConst ? " const" : "");
    return Result(text);
}

}  // namespace

// The areas and operator tables are fixed, so all there is to do is to tell the symbol database
// that it holds mangled names: displays and the name search use the demangled forms from now on.
void HLL_DemanglerInit() { SYM_SetDemangle(true, SYM_Settings().demangleArguments); }

// Turns a special function name into its display form, leaves it in the result area and returns
// its length; HLL_DemangledResult then gives the text. Zero means that the name is ordinary or
// cannot be shown, and the area then holds no answer to this call.
int HLL_DemangleForLoader(const char* name) {
    // The special name runs to the stabs separator ':' or to the signature's "__".
    std::size_t end = 0;
    while (name[end] && name[end] != ':' && !(end > 0 && name[end] == '_' && name[end + 1] == '_')) ++end;
    const std::string fn(name, end);
    // The g++ bit is forced on so that "op$" and "type$" names are recognised whatever style is
    // set.
    const std::uint32_t style = SYM_Settings().demangleStyle | HLL_DM_GNU;
    std::string text;
    int special = 0;
    if (fn.rfind("_$_", 0) == 0 || fn.rfind("_._", 0) == 0) {
        text = "~" + fn.substr(3);
    } else if (!FunctionName(fn, style, text, special, 1)) {
        return 0;
    }
    // No class is known at this point, so a fixed word stands in: "__ct" leaves "constructor" and
    // returns 11.
    if (special == 1) text = "constructor";
    if (special == 2) text = "destructor";
    // Text equal to the input means nothing was translated. The call to Result is also what stores
    // the text.
    if (text == fn || !Result(text)) return 0;
    return static_cast<int>(text.size());
}

const char* HLL_DemangledResult() { return g_result; }

const char* HLL_DemangleInStyle(const char* name, int argumentMode, std::uint32_t style) {
    if (!name) return nullptr;
    // The Itanium bit wins over the older styles when both are set; with none of the three, no
    // name is demangled.
    if (style & HLL_DM_ITANIUM) return Itanium(name, argumentMode);
    if (!(style & (HLL_DM_ARM | HLL_DM_GNU))) return nullptr;
    // Zero is raised to 1 because the type parser drops const and volatile at zero. Any negative
    // value becomes -1, which hides the parameters.
    return DemangleOld(name, argumentMode < 0 ? -1 : (argumentMode == 0 ? 1 : argumentMode), style);
}

const char* HLL_Demangle(const char* name, int argumentMode) {
    return HLL_DemangleInStyle(name, argumentMode, SYM_Settings().demangleStyle);
}

// Rewrites only class names, qualified ones and ARM template instances, inside a text for display.
// Null means that there is nothing to change, so the caller keeps its own text. The argument mode
// goes to the parser as given, so at zero const and volatile are not shown.
const char* HLL_DemangleForDisplay(const char* name, int argumentMode) {
    const std::uint32_t style = SYM_Settings().demangleStyle;
    if ((style & HLL_DM_ITANIUM) || !(style & HLL_DM_ARM)) return nullptr;
    if (std::strncmp(name, "__Q", 3) == 0) {
        // Starting at the Q makes the class parser take the qualified name; whatever follows it is
        // added unchanged.
        Demangler d{name + 2, style, argumentMode, false, {}};
        std::string cls;
        if (!d.Class(cls)) return nullptr;
        return Result(cls + d.s);
    }
    // Every template marker begins with "__", so a text without it cannot change.
    if (!std::strstr(name, "__")) return nullptr;
    std::size_t word = 0;
    while (name[word] && static_cast<unsigned char>(name[word]) > ' ') ++word;
    // Only TemplateName is used here, and that reads the style alone, so the parser gets an empty
    // text.
    Demangler d{"", style, argumentMode, false, {}};
    const std::string first(name, word);
    const std::string shown = d.TemplateName(first);
    if (shown == first) return nullptr;
    // Only the first word is rewritten and the rest follows as it was: "Vec__pt__2_i *" becomes
    // "Vec<int> *". With the rest included, the blank would fail as a type and nothing would be
    // rewritten.
    return Result(shown + (name + word));
}

// The reverse lookup, from the bare operator text to its code without the leading "__": "+" gives
// "pl". Both "new" and " new" are accepted. The first entry wins where a text occurs twice, so
// "*=" gives "aml" and not "amu", and reordering the table would change the answer.
const char* HLL_AnsiOperatorCode(const char* text) {
    for (const Op& o : kAnsi)
        if (std::strcmp(text, o.text) == 0 || (o.text[0] == ' ' && std::strcmp(text, o.text + 1) == 0)) return o.code;
    return nullptr;
}
