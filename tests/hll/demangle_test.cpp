// Demangling against the H8 binutils' c++filt: the older forms by our own demangler, the current
// form through libiberty.
#include <gtest/gtest.h>

#include <fstream>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "hll/hll_demangle.h"
#include "sym/sym.h"

namespace {

// Compares demangler output with stored name lists and with literal expectations. Lines loads a
// list of mangled names and the parallel list of c++filt answers, paired by line number, and
// CompareWithCxxfilt brings both sides to one spelling before comparing them. The later tests pin
// what each style accepts, the remembered-type and result-area limits, and the reverse direction
// from names to mangled patterns. Tests that change the shared symbol settings put the defaults
// back at their end, since later tests in the same process would otherwise inherit the style.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// c++filt writes "(void)" for an empty list, ", " between parameters and a qualifier after the
// type it qualifies ("Foo const &"); we write "()", "," and the qualifier first ("const Foo &").
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Blanks, commas, parentheses, * and & end a type name, while "::" and template brackets belong to
// it. The cast is needed because isalnum is undefined for negative char values.
bool TypeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '<' || c == '>'; }

// Applied to both sides of a comparison, so a text already in our spelling has to come through
// unchanged in meaning.
std::string Normalized(std::string s) {
    s = ReplaceAll(s, "(void)", "()");
    s = ReplaceAll(s, ", ", ",");
    for (const std::string q : {"const", "volatile"}) {
        // "T q" becomes "q T" where q stands after a type name (not after a parameter list).
        for (std::size_t at = s.find(" " + q); at != std::string::npos; at = s.find(" " + q, at + 1)) {
            const std::size_t end = at + 1 + q.size();
            // The match is only the start of a longer word, such as " constant".
            if (end < s.size() && TypeChar(s[end])) continue;
            std::size_t from = at;
            while (from > 0 && TypeChar(s[from - 1])) --from;
            // No type name stands directly before the blank, as after the ")" of a const method,
            // so the qualifier stays where it is.
            if (from == at) continue;
            const std::string type = s.substr(from, at - from);
            // In "f(Foo const &)" the blank is at 5, from is 2 and end is 11: the nine characters
            // "Foo const" become "const Foo". The length does not change, so the outer search can
            // go on from at + 1.
            s.replace(from, end - from, q + " " + type);
        }
    }
    return s;
}

// The ASSERT macros return from this helper only, which is why it must return void; the calling
// test would carry on after a failure.
void CompareWithCxxfilt(const char* style, std::uint32_t styleWord) {
    const std::vector<std::string> names = Lines(std::string(ZQ7_HLLSRC_DIR) + "/names_" + style + ".txt");
    const std::vector<std::string> filt = Lines(std::string(ZQ7_HLLFIX_DIR) + "/names_" + style + ".filt");
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names.size(), filt.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // c++filt echoes a name it cannot read, so an unchanged line would be no reference to
        // compare with.
        ASSERT_NE(filt[i], names[i]) << "c++filt does not read " << names[i];
        const char* ours = HLL_DemangleInStyle(names[i].c_str(), 0, styleWord);
        // Must stop here on null: building a std::string from a null pointer is undefined.
        ASSERT_NE(ours, nullptr) << names[i];
        EXPECT_EQ(Normalized(ours), Normalized(filt[i])) << names[i];
    }
}

TEST(Demangle, GnuFormsAgreeWithCxxfilt) { CompareWithCxxfilt("gnu", HLL_DM_GNU); }

TEST(Demangle, ArmFormsAgreeWithCxxfilt) { CompareWithCxxfilt("arm", HLL_DM_ARM); }

TEST(Demangle, ItaniumNamesGoThroughLibiberty) {
    const std::vector<std::string> names = Lines(std::string(ZQ7_HLLFIX_DIR) + "/names_v3.txt");
    const std::vector<std::string> filt = Lines(std::string(ZQ7_HLLFIX_DIR) + "/names_v3.filt");
    ASSERT_GE(names.size(), 5u);
    ASSERT_EQ(names.size(), filt.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(names[i].rfind("__Z", 0), 0u) << names[i];  // the COFF underscore in front
        const char* ours = HLL_DemangleInStyle(names[i].c_str(), 0, HLL_DM_ITANIUM);
        ASSERT_NE(ours, nullptr) << names[i];
        // Compared without Normalized, so blanks and qualifier order must match c++filt exactly.
        EXPECT_EQ(std::string(ours), filt[i]) << names[i];
    }
    EXPECT_STREQ(HLL_DemangleInStyle("_ZN1A1fEi", 0, HLL_DM_ITANIUM), "A::f(int)");
    // Mode -1 leaves out the parameter list that mode 0 writes.
    EXPECT_STREQ(HLL_DemangleInStyle("_ZN1A1fEi", -1, HLL_DM_ITANIUM), "A::f");
    EXPECT_EQ(HLL_DemangleInStyle("plain", 0, HLL_DM_ITANIUM), nullptr);
}

TEST(Demangle, StyleDecidesWhatIsMangled) {
    // A name without "__" is not mangled without the g++ forms.
    EXPECT_EQ(HLL_DemangleInStyle("_$_3Foo", 0, HLL_DM_ARM), nullptr);
    EXPECT_EQ(HLL_DemangleInStyle("foo__3Fooi", 0, 0), nullptr);
    EXPECT_STREQ(HLL_DemangleInStyle("$t", 0, HLL_DM_GNU), "this");
    EXPECT_STREQ(HLL_DemangleInStyle("_._3Foo", 0, HLL_DM_GNU | HLL_DM_GNU_DOT), "Foo::~Foo()");
    EXPECT_STREQ(HLL_DemangleInStyle("3Foo.bar", 0, HLL_DM_GNU | HLL_DM_GNU_DOT), "Foo::bar");
    EXPECT_STREQ(HLL_DemangleInStyle("foo__3Fooi", -1, HLL_DM_GNU), "Foo::foo");
    // N20 repeats remembered type 0 twice: one int written out and two repeated give three.
    EXPECT_STREQ(HLL_DemangleInStyle("f__FiN20", 0, HLL_DM_GNU), "f(int,int,int)");
    EXPECT_EQ(HLL_DemangleInStyle("f__FiT5", 0, HLL_DM_GNU), nullptr);  // no such remembered type
    EXPECT_EQ(HLL_DemangleInStyle("f__Fi!", 0, HLL_DM_GNU), nullptr);
}

TEST(Demangle, TemplateInstancesInClassNames) {
    // The 12 counts all of "Vec__pt__2_i", and the inner 2 counts "_i", the underscore included.
    EXPECT_STREQ(HLL_DemangleInStyle("f__12Vec__pt__2_iFv", 0, HLL_DM_ARM), "Vec<int>::f()");
    EXPECT_STREQ(HLL_DemangleInStyle("f__12Vec__tm__2_iFv", 0, HLL_DM_ARM | HLL_DM_TM), "Vec<int>::f()");
    EXPECT_STREQ(HLL_DemangleInStyle("f__ti_3VecFv", 0, HLL_DM_ARM | HLL_DM_ARM_TEMPLATES), "Vec<int>::f()");
    // The display call takes no style argument and reads it from the settings.
    SYM_Settings().demangleStyle = HLL_DM_ARM;
    EXPECT_STREQ(HLL_DemangleForDisplay("Vec__pt__2_c *", 0), "Vec<char> *");
    SYM_Settings() = SymSettings{};
}

TEST(Demangle, SpecialNamesOfStabsMethods) {
    struct Case {
        const char* stabs;
        const char* text;
    } cases[] = {{"op$assign_plus:", "operator+="}, {"op$eq", "operator=="}, {"type$i", "operator int"},
                 {"__ml__3Foo", "operator*"}, {"__ct", "constructor"}, {"_$_Foo", "~Foo"}};
    for (const Case& c : cases) {
        // The loader call answers the length of the text, 0 for a name that is not mangled, and
        // the text itself is fetched afterwards with HLL_DemangledResult.
        EXPECT_EQ(HLL_DemangleForLoader(c.stabs), static_cast<int>(std::strlen(c.text))) << c.stabs;
        EXPECT_STREQ(HLL_DemangledResult(), c.text) << c.stabs;
    }
    EXPECT_EQ(HLL_DemangleForLoader("plain:F1"), 0);
}

// The 31 distinct classes C0 to C30 are all in the list. Indexes count from 0, so T29_ names the
// thirtieth and is read, while T30_ names a class that is present but no longer remembered.
TEST(Demangle, BackReferencesStopAfterThirtyTypes) {
    std::string name = "f__F";
    for (int i = 0; i < 31; ++i) {
        const std::string cls = "C" + std::to_string(i);
        name += std::to_string(cls.size()) + cls;
    }
    ASSERT_NE(HLL_DemangleInStyle((name + "T29_").c_str(), 0, HLL_DM_GNU), nullptr);
    EXPECT_EQ(HLL_DemangleInStyle((name + "T30_").c_str(), 0, HLL_DM_GNU), nullptr);
}

// Names whose reading would overrun the stack, the time or the result area, or whose numbers do not
// fit an int: each answers "not mangled", at once.
TEST(Demangle, NamesBeyondTheLimitsAreNotMangled) {
    // Each parameter a pointer to a function of two copies of the parameter before it.
    std::string doubling = "f__Fi";
    for (int i = 0; i < 28; ++i) {
        // An index of two digits needs a closing underscore; a single digit stands alone.
        const std::string t = "T" + std::to_string(i) + (i < 10 ? "" : "_");
        // Each round names the previous parameter twice, so the last one would hold 2^28 copies of
        // int from a mangled name of a few hundred characters.
        doubling += "PF" + t + t + "_v";
    }
    const std::string deepTemplate = "Vec__pt__5_" + std::string(20000, 'F') + "i";
    struct Case {
        std::string name;
        std::uint32_t style;
        const char* what;
    } cases[] = {
        {"f__F" + std::string(20000, 'F') + "v", HLL_DM_GNU, "function types nested 20,000 deep"},
        {"f__F" + std::string(5000, 'P') + std::string(5000, 'F') + "i", HLL_DM_GNU, "pointers to nested function types"},
        {"f__" + std::to_string(deepTemplate.size()) + deepTemplate + "Fv", HLL_DM_ARM, "a template argument 20,000 deep"},
        {"f__FiN99999999_0", HLL_DM_GNU, "a repeat count far beyond the area"},
        {doubling, HLL_DM_GNU, "back references doubling 28 times"},
        {"f__F" + std::string(1024, 'i'), HLL_DM_GNU, "4,098 characters"},
        {"f__FiN99999999999_0", HLL_DM_GNU, "a repeat count of 11 digits"},
        {"f__FA99999999999_i", HLL_DM_GNU, "an array bound of 11 digits"},
        {"f__F4294967299Fooi", HLL_DM_GNU, "a class name length of 10 digits"},
        {"f__FiT99999999999_", HLL_DM_GNU, "a back reference of 11 digits"},
        {"_Z1f" + std::string(1000, 'i'), HLL_DM_ITANIUM, "a current-form name of 4,996 characters"},
    };
    // The class name length 4294967299 is 2^32 + 3: cut to 32 bits it would become 3 and "Foo"
    // would pass as a valid class.
    for (const Case& c : cases) EXPECT_EQ(HLL_DemangleInStyle(c.name.c_str(), 0, c.style), nullptr) << c.what;
    // The longest text that fits the area is given whole: f( 1023 ints ), 4,094 characters.
    const char* fits = HLL_DemangleInStyle(("f__F" + std::string(1023, 'i')).c_str(), 0, HLL_DM_GNU);
    ASSERT_NE(fits, nullptr);
    // "f(" and ")" take 3 characters, 1023 ints 3069 and the commas between them 1022. One more
    // int adds 4 and gives the 4,098 refused above.
    EXPECT_EQ(std::strlen(fits), 4094u);
    EXPECT_EQ(fits[4093], ')');
    EXPECT_STREQ(HLL_DemangleInStyle("f__FiN99_0", 0, HLL_DM_GNU), ("f(" + [] {
                     std::string s = "int";
                     for (int i = 0; i < 99; ++i) s += ",int";
                     return s;
                 }() + ")").c_str());
    // The largest 32-bit int is still accepted as a bound.
    EXPECT_STREQ(HLL_DemangleInStyle("f__FA2147483647_i", 0, HLL_DM_GNU), "f(int [2147483647])");
}

TEST(Demangle, MangledPatternsForLookup) {
    SYM_Settings().demangleStyle = HLL_DM_GNU;
    HllManglePattern p[HLL_MAX_PATTERNS];
    // The return value is the number of patterns filled in; the second is the first with a leading
    // underscore.
    EXPECT_EQ(HLL_MangleName("A::f", p), 4);
    EXPECT_STREQ(p[0].text, "f__1A");
    EXPECT_STREQ(p[1].text, "_f__1A");
    EXPECT_EQ(HLL_MangleName("A::~A", p), 4);
    EXPECT_STREQ(p[0].text, "_$_1A");
    HLL_MangleName("B::C::operator+", p);
    // pl stands for operator+, and Q2 announces two nested names, each with its length in front.
    EXPECT_STREQ(p[0].text, "__pl__Q21B1C");
    char out[256];
    HLL_MangleMemberName(out, "Foo", "x");
    EXPECT_STREQ(out, "_3Foo$x");
    EXPECT_STREQ(HLL_DemangleInStyle(out, 0, HLL_DM_GNU), "Foo::x");
    HLL_MangleQualifiedType(out, "A::B");
    EXPECT_STREQ(out, "__Q21A1B");
    SYM_Settings().demangleStyle = HLL_DM_ITANIUM;
    HLL_MangleName("ns::g", p);
    // The pattern stops before the E that would close the nested name, so no parameter codes are
    // part of it.
    EXPECT_STREQ(p[0].text, "_ZN2ns1g");
    SYM_Settings() = SymSettings{};
}

}  // namespace
