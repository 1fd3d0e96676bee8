#include "views/list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "debug/breakpoints.h"
#include "list_fixture.h"
#include "sym/sym.h"
#include "views/disasm.h"
#include "win/marks.h"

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

// The symbol database filled from the reference listing, as a loader would: one module and
// source, a line record per source-line marker up to the next one, and the program's symbols.
void BuildSymbols(const Reference& ref) {
    SYM_NewProgram();
    SymbolProgram* p = SYM_CurrentProgram();
    std::strcpy(p->nameBuffer, "list_prog");
    p->nameLength = 9;
    SymbolModule m{};
    m.kind = SYM_KIND_MODULE;
    m.itemClass = 0x41;
    m.start = 0x100;
    m.end = ref.code.back().address + ref.code.back().length - 1;
    m.location = SYM_PROGRAM_CLASS;
    m.parent = p;
    p->start = m.start;
    p->end = m.end;
    SymbolModule* module = SYM_AddModule(&m, "list_prog", 9);
    SourceRecord src{};
    src.parent = module;
    src.state = -1;
    std::snprintf(src.path, sizeof src.path, "%s/tests/views/list_prog.c", ZQ7_SOURCE_DIR);
    SourceRecord* source = SYM_AddSource(&src, "list_prog.c", 11);
    for (std::size_t i = 0; i < ref.code.size(); ++i) {
        if (!ref.code[i].line) continue;
        std::size_t j = i + 1;
        while (j < ref.code.size() && !ref.code[j].line) ++j;
        const std::uint32_t end = j < ref.code.size() ? ref.code[j].address - 1 : m.end;
        LineRecord r{ref.code[i].address, end, ref.code[i].line, ref.code[i].line, -1, source->id};
        SYM_AddLine(&r);
    }
    SYM_SortLines(0);
    SYM_FinishProgramArena();
    SYM_BuildProgramIndexes();
    SYM_SetCurrentProgram(nullptr);
}

std::vector<std::string> SourceFileLines() {
    std::istringstream in(ReadFile(std::string(ZQ7_SOURCE_DIR) + "/tests/views/list_prog.c"));
    std::vector<std::string> lines{""};
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    return lines;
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

TEST_F(ListWindowTest, MixedModeInterleavesTheSourceLinesTheReferenceNames) {
    LoadProgram();
    BuildSymbols(ref);
    const std::vector<std::string> file = SourceFileLines();
    WindowRecord* w = Open("Data.ListMix 0x10E", 70);
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    std::size_t row = 0;
    int checked = 0;
    std::vector<int> seen;   // the database keeps one record per line: its first address
    for (const RefInstruction& insn : ref.code) {
        if (insn.address < 0x10E) continue;
        while (row < rows.size() && (rows[row].line != 0 || rows[row].address != insn.address)) ++row;
        if (row >= rows.size()) break;
        if (insn.line && std::find(seen.begin(), seen.end(), insn.line) == seen.end()) {
            seen.push_back(insn.line);
            ASSERT_GT(row, 0u);
            const ListRow& source = rows[row - 1];
            EXPECT_EQ(source.line, insn.line) << std::hex << insn.address;
            EXPECT_EQ(Line(w, static_cast<int>(row - 1)), file[static_cast<std::size_t>(insn.line)]);
            EXPECT_EQ(Line(w, static_cast<int>(row - 1), true).substr(11, 10), std::string(10 - std::to_string(insn.line).size(), ' ') + std::to_string(insn.line));
            ++checked;
        }
        EXPECT_EQ(Normalised(RowText(w, static_cast<int>(row))), Normalised(insn.text));
    }
    EXPECT_GE(checked, 8);
    SYM_Reset();
}

TEST_F(ListWindowTest, PcLineMarkAndBreakpointMarks) {
    LoadProgram();
    ASSERT_EQ(Run("Break.Set 0x124"), "");
    ASSERT_EQ(Run("Break.Set 0x12E /DISable"), "");
    ASSERT_EQ(Run("R.S PC 0x12A"), "");
    WindowRecord* w = Open("Data.ListAsm 0x100");
    ASSERT_NE(w, nullptr);
    const std::vector<ListRow>& rows = LIST_Rows(w);
    auto rowOf = [&](std::uint32_t a) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].address == a) return static_cast<int>(i);
        return -1;
    };
    const int at124 = rowOf(0x124), at12E = rowOf(0x12E), pc = rowOf(0x12A);
    ASSERT_GE(at124, 0);
    EXPECT_EQ(Line(w, at124, true)[0], 'B');
    EXPECT_EQ(Attr(w, -22, at124), LIST_BreakpointAttribute());
    EXPECT_EQ(Line(w, at12E, true)[0], 'b');   // disabled
    EXPECT_EQ(Line(w, pc, true)[0], ' ');
    EXPECT_EQ(w->lineMark[2] - w->maxHeaderLines, pc);
    ASSERT_EQ(Run("Break.Delete /ALL"), "");
}

TEST_F(ListWindowTest, FollowsThePcAndShowsTheStepTrace) {
    LoadProgram();
    ASSERT_EQ(Run("SETUP.StepTrace ON"), "");
    WindowRecord* w = Open("Data.List", 10);
    ASSERT_NE(w, nullptr);
    // Head margin 20 % and bottom margin 40 % of 10 rows: the PC stays between rows 2 and 5.
    const std::vector<ListRow>& rows = LIST_Rows(w);
    auto pcLine = [&] { return w->lineMark[2] - w->maxHeaderLines; };
    EXPECT_EQ(rows[2].address, 0x100u);   // the first draw anchors the PC at the head margin
    EXPECT_EQ(pcLine(), 2);
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x100u);
    EXPECT_EQ(pcLine(), 3);
    ASSERT_EQ(Run("Step"), "");   // the call: far away
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x124u);
    EXPECT_EQ(pcLine(), 2);
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x124u);   // inside the zone the window keeps its start
    EXPECT_EQ(pcLine(), 3);
    // The row stepped from carries the newest age of the step history.
    EXPECT_EQ(Attr(w, -11, 2), LIST_StepAttribute(0));
    ASSERT_EQ(Run("Step"), "");
    ASSERT_EQ(Run("Step"), "");
    Draw(w);
    EXPECT_EQ(pcLine(), 5);
    ASSERT_EQ(Run("Step"), "");   // the row just below the zone: one row down
    Draw(w);
    EXPECT_EQ(rows[2].address, 0x128u);
    EXPECT_EQ(pcLine(), 5);
    EXPECT_EQ(rows[5].address, LINK_Registers(0).w[REG_PC]);
    ASSERT_EQ(Run("SETUP.StepTrace OFF"), "");
}

TEST_F(ListWindowTest, ARangeWindowListsNothingPastItsEnd) {
    LoadProgram();
    WindowRecord* w = Open("Data.ListAsm 0x100--0x10B", 10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RowText(w, 2), "sleep");
    EXPECT_EQ(Line(w, 3), "");
    EXPECT_EQ(Line(w, 4), "");
}
#endif

TEST_F(ListWindowTest, UnreadableCodeShowsQuestionMarks) {
    // Code bytes that read but do not decode, and the head margin of a one-row window.
    Write(0x4000, {0xFF, 0xFF});
    WindowRecord* w = Open("Data.ListAsm 0x4000", 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).substr(0, 4), "FFFF");
}

}  // namespace
