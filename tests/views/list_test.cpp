#include "views/list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "debug/breakpoints.h"
#include "list_fixture.h"
#include "views/disasm.h"

namespace {

#ifdef ZQ7_LISTPROG
// One instruction of the reference listing, with the source line objdump -l put before it (0
// none).
struct RefInstruction {
    std::uint32_t address, length;
    std::string text;
    int line;
};
struct Reference {
    std::vector<RefInstruction> code;
    std::map<std::string, std::uint32_t> symbols;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Reference LoadReference() {
    Reference ref;
    std::istringstream dis(ReadFile(std::string(ZQ7_LISTPROG) + ".dis"));
    const std::regex insn(R"(^ *([0-9a-f]+):\t([0-9a-f ]+?) *\t(.*)$)"), more(R"(^ *([0-9a-f]+):\t([0-9a-f ]+?) *$)"),
        source(R"(^list_prog\.c:(\d+)$)");
    std::smatch m;
    int line = 0;
    for (std::string s; std::getline(dis, s);) {
        if (std::regex_match(s, m, source)) {
            line = std::stoi(m[1]);
        } else if (std::regex_match(s, m, insn)) {
            const std::string bytes = m[2];
            ref.code.push_back({static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)),
                                static_cast<std::uint32_t>((bytes.size() + 1) / 3), m[3], line});
            line = 0;
        } else if (std::regex_match(s, m, more) && !ref.code.empty()) {
            ref.code.back().length += static_cast<std::uint32_t>((m[2].str().size() + 1) / 3);
        }
    }
    std::istringstream nm(ReadFile(std::string(ZQ7_LISTPROG) + ".nm"));
    for (std::string s; std::getline(nm, s);) {
        std::istringstream f(s);
        std::string value, kind, name;
        f >> value >> kind >> name;
        if (!name.empty()) ref.symbols[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    }
    return ref;
}

// Numbers of the operands as "0x" and lower-case hex, whether written with or without the prefix;
// a word that only starts with hex letters (er2, ccr) is no number.
std::string CanonicalNumbers(const std::string& ops) {
    std::string out;
    for (std::size_t i = 0; i < ops.size();) {
        const bool start = i == 0 || !std::isalnum(static_cast<unsigned char>(ops[i - 1]));
        std::size_t j = i;
        if (start && ops.compare(i, 2, "0x") == 0) j += 2;
        std::size_t k = j;
        while (k < ops.size() && std::isxdigit(static_cast<unsigned char>(ops[k]))) ++k;
        if (start && k > j && (k == ops.size() || !std::isalnum(static_cast<unsigned char>(ops[k])))) {
            char hex[24];
            std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(ops.substr(j, k - j), nullptr, 16));
            out += hex;
            i = k;
        } else {
            out += ops[i++];
        }
    }
    return out;
}

// Mnemonic and operands in one spelling for both listings, as the decoder tests compare them:
// lower case, no size suffix, one tab after the mnemonic, push and pop as the moves they are, sp
// as er7, no address-size suffixes, branch targets as the address the reference puts in brackets,
// numbers in one form.
std::string Normalised(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    const std::size_t gap = t.find_first_of(" \t");
    std::string m = t.substr(0, gap);
    if (m.size() > 2 && m[m.size() - 2] == '.') m.resize(m.size() - 2);
    if (gap == std::string::npos) return m;
    std::string ops = t.substr(t.find_first_not_of(" \t", gap));
    static const std::regex relative(R"(^\.[-+]\d+ \((0x[0-9a-f]+)\)$)"), size(R"(:(8|16|24|32))"), sp(R"(\bsp\b)");
    std::smatch r;
    if (std::regex_match(ops, r, relative)) ops = r[1];
    ops = std::regex_replace(std::regex_replace(ops, size, ""), sp, "er7");
    if (m == "push") m = "mov", ops += ",@-er7";
    if (m == "pop") m = "mov", ops = "@er7+," + ops;
    return m + "\t" + CanonicalNumbers(ops);
}
#endif

class ListWindowTest : public SimViews {
protected:
    WindowRecord* Open(const std::string& line, int height = 40) {
        WIN_NextWindowPos().height = height;
        WIN_NextWindowPos().width = 100;
        EXPECT_EQ(Run(line), "");
        WindowRecord* w = Newest();
        if (w) Draw(w);
        return w;
    }
    // The mnemonic and operands of a drawn disassembly row.
    static std::string RowText(const WindowRecord* w, int line) {
        const DisSettings& s = DIS_Settings();
        std::string text = Line(w, line);
        const std::size_t from = static_cast<std::size_t>(2 * s.codeBytes + 2 + s.labelWidth);
        text = text.size() > from ? text.substr(from) : "";
        const std::size_t comment = text.find("; ");
        if (comment != std::string::npos) text = text.substr(0, comment);
        return text;
    }
#ifdef ZQ7_LISTPROG
    Reference ref = LoadReference();
    void LoadProgram() {
        std::vector<std::uint8_t> image;
        std::ifstream in(std::string(ZQ7_LISTPROG) + ".bin", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(image.empty());
        Write(0x100, image);
        ASSERT_EQ(Run("R.S PC 0x100"), "");
        ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    }
#endif
};

#ifdef ZQ7_LISTPROG
TEST_F(ListWindowTest, DisassemblyRowsEqualTheReference) {
    LoadProgram();
    ASSERT_GT(ref.code.size(), 20u);
    WindowRecord* w = Open("Data.ListAsm 0x100");
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    ASSERT_GE(rows.size(), ref.code.size());
    for (std::size_t i = 0; i < ref.code.size(); ++i) {
        SCOPED_TRACE(Line(w, static_cast<int>(i), true));
        EXPECT_EQ(rows[i].address, ref.code[i].address);
        EXPECT_EQ(rows[i].length, ref.code[i].length);
        EXPECT_EQ(Normalised(RowText(w, static_cast<int>(i))), Normalised(ref.code[i].text));
    }
}
#endif

}  // namespace
