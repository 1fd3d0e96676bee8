// The sYmbol.List windows over a program of the cross compiler, against the cross tools' own
// listings: line rows against the disassembly with lines, sections against the section headers,
// statics and functions against the symbol table.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../views/list_fixture.h"
#include "debug/address.h"
#include "debug/breakpoints.h"
#include "debug/popup.h"
#include "hll/hll_varcmds.h"
#include "win/form.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "support/tool_output.h"
#include "support/tool_rows.h"

namespace {

const std::string kProgram = std::string(ZQ7_SYMFIX_DIR) + "/calls-h8300h-g.coff";

// Joins the simulator's window fixture with the symbol database, which is global. Each test
// therefore starts and ends with an empty database and default settings, whatever ran before it.
class SymbolLists : public SimViews {
protected:
    void SetUp() override {
        SimViews::SetUp();
        SYM_ResetAll();
        SYM_Settings() = SymSettings{};
    }
    void TearDown() override {
        // The reverse of SetUp: the symbols go while the simulator fixture is still up.
        SYM_ResetAll();
        SimViews::TearDown();
    }
    // Loads the symbols without writing code to the simulator's memory. A failed ASSERT leaves
    // only this helper, so the calling test continues and fails at its own checks.
    void Load() { ASSERT_EQ(Run("Data.LOAD.COFF " + kProgram + " /NoCODE"), ""); }
    // The rows of a list window: the address column and the rest, trailing blanks cut.
    struct Row {
        std::string address, text;
    };
    // Opens the window and reads every content line, not just the visible ones. If the window does
    // not open the result is empty, which the callers' size checks or lookups then report.
    std::vector<Row> Rows(const std::string& command) {
        WindowRecord* w = Open(command, 60);
        std::vector<Row> rows;
        if (!w) return rows;
        for (int i = 0; i < w->contentHeight; ++i) {
            // The fixed part is cut at the window's own column limit and then loses its trailing
            // blanks and 0x10 column separators, so an address cell can be compared or parsed
            // alone.
            std::string fixed = Line(w, i, true).substr(0, static_cast<std::size_t>(w->maxFixedColumns));
            while (!fixed.empty() && (fixed.back() == ' ' || fixed.back() == '\x10')) fixed.pop_back();
            rows.push_back({fixed, Line(w, i)});
        }
        return rows;
    }
    // Parses the hex number after the access class. stoul stops at the first character that is no
    // hex digit, so a range such as P:0x1000--0x1003 gives its start, 0x1000. Text without a colon
    // is read from its beginning, and text without a number throws.
    static std::uint32_t StartOf(const std::string& address) {
        const std::size_t colon = address.find(':');
        return static_cast<std::uint32_t>(std::stoul(address.substr(colon == std::string::npos ? 0 : colon + 1), nullptr, 16));
    }
};

// Opening a list must work on an empty database: no content rows, but still a filled last header
// line.
TEST_F(SymbolLists, WithoutAProgramOnlyHeadersShow) {
    for (const char* list : {"Program", "Module", "LINE", "SECtion", "SOURCE", "Static", "Function", "Local"}) {
        WindowRecord* w = Open(std::string("sYmbol.List.") + list);
        ASSERT_NE(w, nullptr) << list;
        EXPECT_EQ(w->contentHeight, 0) << list;
        EXPECT_EQ(Line(w, 0, true), "") << list;
        EXPECT_NE(HeaderLine(w, w->maxHeaderLines - 1), "") << list;
    }
}

// Every line marker of the disassembly is a line row at the address of the instruction after it.
TEST_F(SymbolLists, LineRowsAreTheDisassemblysLines) {
    Load();
    std::map<std::uint32_t, int> expected;
    std::istringstream dis(TEST_ToolOutput(std::string(ZQ7_H8_OBJDUMP) + " -d -l " + kProgram));
    // The line number of a marker that still waits for its instruction; -1 means none is waiting.
    int pending = -1;
    for (std::string line; std::getline(dis, line);) {
        const std::size_t at = line.rfind("calls.c:");
        // A marker names the file and has no tab, while instruction rows are laid out with tabs.
        // The search runs from the right so that a directory of a similar name earlier in the path
        // does no harm.
        if (at != std::string::npos && line.find('\t') == std::string::npos) {
            pending = std::stoi(line.substr(at + 8));
        } else if (auto insn = TEST_ParseInsnRow(line); insn && pending >= 0) {
            // Only the first instruction after a marker is recorded. Clearing pending keeps the
            // rest of that line's instructions out, and of two markers in a row the later one
            // counts.
            expected[insn->address] = pending;
            pending = -1;
        }
    }
    // Keeps the test from passing on nothing when the tool gives no usable output.
    ASSERT_GT(expected.size(), 8u);
    std::map<std::uint32_t, int> shown;
    for (const Row& r : Rows("sYmbol.List.LINE")) {
        // The row text has the form calls.c\12: the file up to the backslash, then the line
        // number.
        const std::size_t slash = r.text.find('\\');
        ASSERT_NE(slash, std::string::npos) << r.text;
        EXPECT_EQ(r.text.substr(0, slash), "calls.c") << r.text;
        shown[StartOf(r.address)] = std::stoi(r.text.substr(slash + 1));
    }
    for (const auto& [address, line] : expected) {
        // The comparison goes one way: each marker needs a row, but further rows are allowed. The
        // count is checked first because the subscript would insert a 0 for a missing address.
        ASSERT_TRUE(shown.count(address)) << std::hex << address;
        EXPECT_EQ(shown[address], line) << std::hex << address;
    }
}

TEST_F(SymbolLists, SectionsAreTheSectionHeaders) {
    Load();
    std::set<std::pair<std::string, std::uint32_t>> expected;
    std::istringstream headers(TEST_ToolOutput(std::string(ZQ7_H8_OBJDUMP) + " -h " + kProgram));
    for (std::string line; std::getline(headers, line);) {
        std::istringstream in(line);
        std::string index, name, size, vma;
        // Section rows start with a numeric index. This skips the title lines and the flag line
        // below each section. The cast is needed because isdigit is undefined for negative char
        // values.
        if (!(in >> index >> name >> size >> vma) || index.empty() || !std::isdigit(static_cast<unsigned char>(index[0])))
            continue;
        // Sections of size zero are not demanded of the window.
        if (std::stoul(size, nullptr, 16) != 0) expected.insert({name, static_cast<std::uint32_t>(std::stoul(vma, nullptr, 16))});
    }
    ASSERT_FALSE(expected.empty());
    std::set<std::pair<std::string, std::uint32_t>> shown;
    for (const Row& r : Rows("sYmbol.List.SECtion")) {
        // The path ends at the first blank or column separator and the name is what follows its
        // last backslash. Without a backslash rfind gives npos, and npos + 1 is 0, so the whole
        // path is taken.
        const std::string path = r.text.substr(0, r.text.find_first_of(" \x10"));
        shown.insert({path.substr(path.rfind('\\') + 1), StartOf(r.address)});
    }
    for (const auto& s : expected) EXPECT_TRUE(shown.count(s)) << s.first << " " << std::hex << s.second;
}

TEST_F(SymbolLists, StaticsAndFunctionsAreTheSymbolTables) {
    Load();
    std::map<std::string, std::uint32_t> functions, data;
    std::istringstream nm(TEST_ToolOutput(std::string(ZQ7_H8_NM) + " " + kProgram));
    // Reads three words per symbol: address, kind and name. The loop depends on each row having
    // all three, since a shorter one would shift the fields of those after it.
    for (std::string a, kind, name; nm >> a >> kind >> name;) {
        // The compiler puts an underscore before C names and the windows list them without it, so
        // _inner is compared as inner. Names with a dot or without the underscore are left out.
        if (name.size() < 2 || name[0] != '_' || name.find('.') != std::string::npos) continue;
        // The start code and the two stop labels are text symbols too, but the function list is
        // not expected to hold them.
        if (kind == "T" && name != "_start_stop" && name != "_inner_stop" && name != "_start")
            functions[name.substr(1)] = static_cast<std::uint32_t>(std::stoul(a, nullptr, 16));
        if (kind == "B" || kind == "D") data[name.substr(1)] = static_cast<std::uint32_t>(std::stoul(a, nullptr, 16));
    }
    // Pins the number of functions, so a change in the tool's output cannot empty the comparison
    // below.
    ASSERT_EQ(functions.size(), 4u);
    std::map<std::string, std::uint32_t> listed;
    for (const Row& r : Rows("sYmbol.List.Function")) {
        const std::string path = r.text.substr(0, r.text.find_first_of(" \x10"));
        const std::string name = path.substr(path.rfind('\\') + 1);
        listed[name] = StartOf(r.address);
        // The scope column holds the function's type, the class column its storage class.
        EXPECT_NE(r.text.find(name == "run" ? "void ()" : "int ()"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("G  "), std::string::npos) << r.text;
    }
    // A function absent from the window gets address 0 from the subscript and so fails the
    // comparison.
    for (const auto& [name, address] : functions) EXPECT_EQ(listed[name], address) << name;
    std::map<std::string, std::string> statics;
    for (const Row& r : Rows("sYmbol.List.Static")) {
        const std::string path = r.text.substr(0, r.text.find_first_of(" \x10"));
        const std::string name = path.substr(path.rfind('\\') + 1);
        statics[name] = r.text;
        // The window also lists statics that the tool does not report as data, and the address
        // check passes over those.
        if (data.count(name)) {
            EXPECT_EQ(StartOf(r.address), data[name]) << r.text;
        }
    }
    ASSERT_TRUE(statics.count("sink"));
    EXPECT_NE(statics["sink"].find("G  "), std::string::npos) << statics["sink"];
}

// Activating a row runs its command as a typed one: a line opens the code list there.
TEST_F(SymbolLists, ActivatingALineListsItsCode) {
    Load();
    WindowRecord* w = Open("sYmbol.List.LINE");
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->contentHeight, 1);
    w->cursorLine = 1;
    // Message 2 is the press that selects the row under cursorLine and message 4 activates it.
    // cursorLine has to be set before either.
    ASSERT_EQ(w->windowProc(w, 2), 1);
    const int before = WIN_WindowCount();
    ASSERT_EQ(w->windowProc(w, 4), 1);
    EXPECT_EQ(WIN_WindowCount(), before + 1);
    // The title depends on how the code list is named, so any of three forms is accepted: a start
    // with Data.List, a start with List, or an address in hex.
    EXPECT_EQ(Newest()->title.rfind("Data.List", 0) == 0 || Newest()->title.rfind("List", 0) == 0 ||
                  Newest()->title.find("0x") != std::string::npos,
              true)
        << Newest()->title;
}

}  // namespace

#include "sym_fixture.h"

namespace {

// The database builders of the symbol tests, used here on the simulator's fixture.
struct Builder : SymTest {
    // The test base class leaves TestBody pure virtual, so without this override no Builder could
    // be created as a local object. The framework never runs such an object, so its SetUp and
    // TearDown are not called and cleaning up stays with SymbolLists.
    void TestBody() override {}
};

TEST_F(SymbolLists, RowsShowEmptyRangesMissingOffsetsAndSectionFlags) {
    Builder b;
    b.Program("edge");
    SymbolModule* m = b.Module("edge", 0x1000, 0x10FF);
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq7-lists-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A source file name with a blank: the EDIT command gets it quoted.
    const std::string file = (dir / "my file.c").string();
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the editor opens it.
    std::ofstream(file) << "int x;\n";
    SourceRecord* src = b.Source("my file.c", m, file.c_str());
    b.Line(0x1000, 0x1003, 1, 1, src);
    b.Line(0x1004, 0x10FF, 2, 2, src);
    b.Label("entry", 0x1010, m);   // a label has an empty range
    // An offset of 0xFFFFFFFF means that none is known. The row is still listed, but its text must
    // be empty.
    StackRecord missing{0x1000, 0xFFFFFFFFu, nullptr, 0};
    SYM_AddStackRecord(&missing);
    SectionRecord sec{};
    sec.kind = 0;
    sec.start = 0x1000;
    sec.end = 0x10FF;
    sec.location = SYM_PROGRAM_CLASS;
    sec.words[0] = 0x15;   // read, execute, zero-initialised
    SYM_AddSection(&sec, ".text", 5);
    b.Finish();
    const std::vector<Row> statics = Rows("sYmbol.List.Static");
    ASSERT_EQ(statics.size(), 1u);
    // For an empty range the address column shows only the start, without the -- that joins the
    // two ends of a range.
    EXPECT_EQ(statics[0].address.find("--"), std::string::npos) << statics[0].address;
    EXPECT_NE(statics[0].address.find("1010"), std::string::npos) << statics[0].address;
    // A label has no scope kind.
    EXPECT_NE(statics[0].text.find("entry" + std::string(29 - 5, ' ') + "\x10" + std::string(26, ' ') + "\x10"),
              std::string::npos) << statics[0].text;
    const std::vector<Row> stacks = Rows("sYmbol.List.STACK");
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].text, "");
    const std::vector<Row> sections = Rows("sYmbol.List.SECtion");
    ASSERT_EQ(sections.size(), 1u);
    // 0x15 has bits 0, 2 and 4 set. The rights column shows R-X, with a dash for the missing write
    // right, and the next column shows -0.
    EXPECT_NE(sections[0].text.find("\x10R-X\x10-0"), std::string::npos) << sections[0].text;
    // The source's activation opens the file of the odd name in the editor.
    WindowRecord* w = Open("sYmbol.List.SOURCE");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->contentHeight, 1);
    w->cursorLine = 0;
    const int before = WIN_WindowCount();
    w->windowProc(w, 4);
    ASSERT_EQ(WIN_WindowCount(), before + 1) << WIN_MessageLineText();
    // The title must hold the whole name. Passed without quotes, it would have been split at the
    // blank.
    EXPECT_NE(Newest()->title.find("my file.c"), std::string::npos) << Newest()->title;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A press on a row selects what it shows: the record's address, or the symbol's address and its
// quoted name as the HLL expression; the pop-up request opens the address pop-up on it, or the
// variable menu for a variable.
TEST_F(SymbolLists, APressSelectsTheRowAndThePopUpOpensOnIt) {
    Builder b;
    b.Program("pick");
    SymbolModule* m = b.Module("pick", 0x1000, 0x10FF);
    SourceRecord* src = b.Source("pick.c", m);
    b.Line(0x1000, 0x1007, 1, 1, src);
    b.Line(0x1008, 0x103F, 2, 2, src);
    b.Function("work", 0x1000, 0x103F, m);
    // The location is set through the returned record, because the press on this row is expected
    // to select a data address.
    b.Static("counter", SYM_KIND_VARIABLE, 0x41, 0x8000, 0x8001, m)->location = SYM_DATA_CLASS;
    b.Finish();
    // Searches the fixed columns, not the scrolling text, for the first row that contains the
    // string, and gives -1 if there is none. The callers check for that before using the result as
    // cursorLine.
    auto rowOf = [](WindowRecord* w, const std::string& text) {
        for (int i = 0; i < w->contentHeight; ++i)
            if (Line(w, i, true).find(text) != std::string::npos) return i;
        return -1;
    };
    const struct {
        const char* list;
        const char* row;        // text that finds the row
        std::uint32_t address;  // the selection a press makes
        std::uint32_t access;
        const char* expression; // the HLL selection it makes ("" none)
        bool variableMenu;
    } cases[] = {
        {"sYmbol.List.LINE", "pick.c\\2", 0x1008, ACCESS_P, "", false},
        {"sYmbol.List.Static", "work", 0x1000, ACCESS_P, "work", false},
        {"sYmbol.List.Static", "counter", 0x8000, ACCESS_D, "counter", true},
    };
    for (const auto& c : cases) {
        // Both selections are global. Clearing them makes sure that what the checks find comes
        // from this case's press.
        EMU_ClearPopupSelection();
        HLL_SelectExpression("");
        WindowRecord* w = Open(c.list);
        ASSERT_NE(w, nullptr) << c.list;
        const int row = rowOf(w, c.row);
        ASSERT_GE(row, 0) << c.list << " has no row " << c.row;
        WIN_SetCurrentWindow(w);
        w->cursorLine = static_cast<std::int16_t>(row);
        EXPECT_EQ(w->windowProc(w, 2), 1) << c.row;
        EXPECT_EQ(EMU_PopupSelection().state, 1) << c.row;
        EXPECT_EQ(EMU_PopupSelection().address.offset, c.address) << c.row;
        // Only the top four bits, the access class, are compared; the lower bits may differ.
        EXPECT_EQ(EMU_PopupSelection().address.access & 0xF0000000u, c.access & 0xF0000000u) << c.row;
        // Looks for the name inside the expression, because the selection holds it quoted. A line
        // row makes no expression, so there the cleared one must still be empty.
        if (*c.expression) {
            EXPECT_NE(HLL_SelectedExpression().find(c.expression), std::string::npos) << c.row;
        } else {
            EXPECT_EQ(HLL_SelectedExpression(), "") << c.row;
        }
        // The pop-up: the window system opens the menu the window procedure prepared.
        EMU_ClearPopupSelection();
        // Cleared so that a menu found after message 1 is known to come from that call.
        w->localMenu = nullptr;
        EXPECT_EQ(w->windowProc(w, 1), 0) << c.row;
        ASSERT_NE(w->localMenu, nullptr) << c.row;
        // The line and the function must get the shared address menu, the variable a different
        // one.
        EXPECT_EQ(w->localMenu == EMU_AddressPopupMenu(), !c.variableMenu) << c.row;
        EXPECT_EQ(EMU_PopupSelection().address.offset, c.address) << c.row << ": the menu acts on the row";
    }
}

}  // namespace

namespace {

struct MarkRow {
    std::uint32_t start, end, types;
};
// Copies the main breakpoint list in its sorted order. The copy stays valid when a later command
// deletes or adds marks, and tests that index it rely on the lower address coming first.
std::vector<MarkRow> Marks() {
    std::vector<MarkRow> out;
    for (const BreakpointRecord* r : EMU_MainBreakpointList().sorted) out.push_back({r->start.offset, r->end.offset, r->types});
    return out;
}

// Entry marks behind the prefetched bytes, exit marks at each function's final return (the last
// "rts" of the disassembly before the next function).
TEST_F(SymbolLists, FunctionMarksSitAtTheEntriesAndTheFinalReturns) {
    Load();
    // Each rts overwrites the one before it under the same function, so after the loop the last
    // one remains.
    std::map<std::uint32_t, std::uint32_t> lastReturn;   // function start -> its last rts
    std::uint32_t function = 0;
    std::istringstream dis(TEST_ToolOutput(std::string(ZQ7_H8_OBJDUMP) + " -d " + kProgram));
    for (std::string line; std::getline(dis, line);) {
        // Matches the heading of a function, such as 0000010e <_inner>:, and takes the address
        // before the name. The _stop labels lie inside functions and would otherwise split one in
        // two.
        const std::size_t open = line.find(" <_");
        if (open != std::string::npos && line.back() == ':' && line.find("_stop>") == std::string::npos)
            function = static_cast<std::uint32_t>(std::stoul(line.substr(0, open), nullptr, 16));
        else if (auto insn = TEST_ParseInsnRow(line); insn && insn->text.rfind("rts", 0) == 0)
            lastReturn[function] = insn->address;
    }
    ASSERT_EQ(Run("Break.SetFunc"), "");
    std::map<std::uint32_t, std::uint32_t> marks;
    // Marks that share an address are combined, so the exact comparisons below also fail if an
    // unexpected type sits on the same spot.
    for (const MarkRow& m : Marks()) marks[m.start] |= m.types;
    int checked = 0;
    for (const auto& [start, ret] : lastReturn) {
        // The disassembly has headings for code that the symbol database does not list as a
        // function, or not as one starting there. These are passed over.
        if (!SYM_FindFunction(start) || SYM_FindFunction(start)->start != start) continue;
        // The start is rounded up to an even address and moved on by 2: 0x10E gives 0x110. Entry
        // marks have type 0x20 and exit marks 0x40.
        EXPECT_EQ(marks[((start + 1) & ~1u) + 2], 0x20u) << std::hex << start;
        EXPECT_EQ(marks[ret], 0x40u) << std::hex << start;
        ++checked;
    }
    // Proves that the skip above did not pass over the functions the test is about.
    EXPECT_EQ(checked, 4);
    // Y.EXIT gives the same return; a variable has none.
    ASSERT_EQ(Run("PRINT ADDRESS.OFFSET(Y.EXIT(inner))"), "");
    EXPECT_NE(WIN_MessageLineText().find([&] {
        char t[16];
        std::snprintf(t, sizeof t, "%X", lastReturn[SYM_FindFunction(0x10E)->start]);
        return std::string(t);
    }()), std::string::npos) << WIN_MessageLineText();
    // Run returns the error's text, so a symbol without a return is checked by comparing the
    // result itself.
    EXPECT_EQ(Run("PRINT Y.EXIT(sink)"), "##sym_nolvalue");
}

// ALLRET finds the returns in the code: a Beta mark on every "rts" and "rte" of the disassembly.
TEST_F(SymbolLists, AllReturnsMarksEveryReturnOfTheCode) {
    // Unlike Load, this also writes the code to the simulator's memory, because /ALLRET has to
    // read the instructions there.
    ASSERT_EQ(Run("Data.LOAD.COFF " + kProgram), "");
    // Takes only returns inside the range of a known function, since the command scans functions
    // and not all the code.
    std::set<std::uint32_t> returns;
    std::istringstream dis(TEST_ToolOutput(std::string(ZQ7_H8_OBJDUMP) + " -d " + kProgram));
    for (std::string line; std::getline(dis, line);)
        if (auto insn = TEST_ParseInsnRow(line); insn && (insn->text.rfind("rts", 0) == 0 || insn->text.rfind("rte", 0) == 0))
            if (const FunctionRecord* f = SYM_FindFunction(insn->address); f && insn->address <= f->end) returns.insert(insn->address);
    ASSERT_GE(returns.size(), 4u);
    ASSERT_EQ(Run("Break.SetFunc /ALLRET"), "");
    std::set<std::uint32_t> betas, alphas;
    // Marks of exactly type 0x40 are exits and everything else goes with the entries. Comparing
    // the exits as a whole set makes a surplus mark fail as well as a missing one.
    for (const MarkRow& m : Marks()) (m.types == 0x40 ? betas : alphas).insert(m.start);
    EXPECT_EQ(betas, returns);
    const SymIndex& ix = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        const auto* f = static_cast<const SymbolItem*>(ix.items[i]);
        EXPECT_EQ(alphas.count(((f->start + 1) & ~1u) + 2), 1u) << std::hex << f->start;
    }
}

// Returns in the middle of a function are marked too; with ONLYAB not one at the function's start.
TEST_F(SymbolLists, AllReturnsFindsReturnsInsideAFunction) {
    Builder b;
    b.Program("rets");
    SymbolModule* m = b.Module("rets", 0x1000, 0x10FF);
    b.Function("twice", 0x1000, 0x100B, m);
    b.Function("first", 0x1020, 0x1027, m);
    b.Finish();
    // nop, rts, nop, nop, rts, nop; rts, nop, rte, nop
    ASSERT_EQ(Run("Data.Set P:0x1000 %Word 0x0000 0x5470 0x0000 0x0000 0x5470 0x0000"), "");
    ASSERT_EQ(Run("Data.Set P:0x1020 %Word 0x5470 0x0000 0x5670 0x0000"), "");
    ASSERT_EQ(Run("Break.SetFunc /ALLRET"), "");
    std::set<std::uint32_t> betas;
    for (const MarkRow& m : Marks())
        if (m.types == 0x40) betas.insert(m.start);
    // In twice the second and fifth words are returns, 0x1000 + 2 and 0x1000 + 8. In first they
    // are words one and three, 0x1020 and 0x1024.
    EXPECT_EQ(betas, (std::set<std::uint32_t>{0x1002, 0x1008, 0x1020, 0x1024}));
    // Without this the marks of the first run would remain and the one at 0x1020 would still be
    // found.
    ASSERT_EQ(Run("Break.Delete /ALL"), "");
    ASSERT_EQ(Run("Break.SetFunc /ALLRET /ONLYAB"), "");
    betas.clear();
    for (const MarkRow& m : Marks())
        if (m.types == 0x40) betas.insert(m.start);
    // Only 0x1020 disappears, because it is the start of first. The return at 0x1002, one word
    // into twice, stays.
    EXPECT_EQ(betas, (std::set<std::uint32_t>{0x1002, 0x1008, 0x1024}));
}

// The scope is a function name and the option picks the type, so each mark must have type 0x200
// and lie inside inner. The earliest allowed address is two bytes behind its start, as for entry
// marks.
TEST_F(SymbolLists, LineMarksTakeTheChosenTypeInTheScope) {
    Load();
    ASSERT_EQ(Run("Break.SetLine inner /Echo"), "");
    const FunctionRecord* inner = SYM_FindFunction(0x10E);
    ASSERT_NE(inner, nullptr);
    const std::vector<MarkRow> marks = Marks();
    ASSERT_FALSE(marks.empty());
    for (const MarkRow& m : marks) {
        EXPECT_EQ(m.types, 0x200u);
        EXPECT_GE(m.start, inner->start + 2);
        EXPECT_LE(m.start, inner->end);
    }
}

TEST_F(SymbolLists, SectionGuardsCoverTheSpaceAroundTheSections) {
    // No program is loaded, so no section divides the address space and a single guard covers it.
    // Its end is 0xFFFFFFFE, one below the highest address.
    ASSERT_EQ(Run("Break.SetSec"), "");
    const std::vector<MarkRow> none = Marks();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].start, 0u);
    EXPECT_EQ(none[0].end, 0xFFFFFFFEu);
    EXPECT_EQ(none[0].types, 0x19u);
}

TEST_F(SymbolLists, ShortFunctionsAndNearReturnsGetNoMarks) {
    Builder b;
    b.Program("short");
    SymbolModule* m = b.Module("short", 0x1000, 0x10FF);
    b.Function("two", 0x1000, 0x1001, m);      // 2 bytes: the entry lies behind the last unit
    b.Function("near", 0x1010, 0x1013, m);     // its return within the minimum distance of the entry
    b.Function("long", 0x1020, 0x103F, m);
    b.Finish();
    ASSERT_EQ(Run("Break.SetFunc /ONLYAB"), "");
    const std::vector<MarkRow> marks = Marks();
    // two would get its entry mark at 0x1002, behind its end at 0x1001. near would get both marks
    // at 0x1012. Only long has room: entry at 0x1022, exit at 0x103E, the last two-byte unit
    // before its end at 0x103F.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].start, 0x1022u);
    EXPECT_EQ(marks[0].types, 0x20u);
    EXPECT_EQ(marks[1].start, 0x103Eu);
    EXPECT_EQ(marks[1].types, 0x40u);
}

}  // namespace

namespace {

// Two programs with a main each and a handful of interrupt routines and variables.
void TwoPrograms() {
    // The builder is local but the database it fills is global, so the programs remain after the
    // return. Each program is finished before the next begins. Both have a main, so a test can
    // tell whether a command keeps to the program it was given.
    Builder b;
    b.Program("app");
    SymbolModule* m = b.Module("app", 0x1000, 0x1FFF);
    b.Function("main", 0x1000, 0x103F, m);
    b.Function("isr_timer", 0x1040, 0x105F, m);
    b.Function("isr_uart", 0x1060, 0x107F, m);
    b.Static("isr_count", SYM_KIND_VARIABLE, 0x41, 0x8000, 0x8001, m);
    b.Static("sum", SYM_KIND_VARIABLE, 0x41, 0x8002, 0x8003, m);
    b.Finish();
    b.Program("boot");
    SymbolModule* n = b.Module("boot", 0x2000, 0x2FFF);
    b.Function("main", 0x2000, 0x203F, n);
    b.Finish();
}

TEST_F(SymbolLists, BrowsingAFunctionNameListsItInEveryProgram) {
    TwoPrograms();
    WindowRecord* w = Open("sYmbol.Browse.Function main");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->contentHeight, 2);
    EXPECT_NE(Line(w, 0, true).find("\\\\app\\app\\"), std::string::npos) << Line(w, 0, true);
    EXPECT_NE(Line(w, 1, true).find("\\\\boot\\boot\\"), std::string::npos) << Line(w, 1, true);
    EXPECT_EQ(Line(w, 0).rfind("main", 0), 0u) << Line(w, 0);
    // Type-ahead: a letter that fits no name keeps the selection.
    ASSERT_EQ(Run("sYmbol.Browse.sYmbol *"), "");
    w = Newest();
    Draw(w);
    const int rows = w->contentHeight;
    ASSERT_GE(rows, 5);
    // Typed characters arrive as WIN_MSG_CHAR plus the letter. sum is the only name that starts
    // with s, so the cursor must land on it.
    w->windowProc(w, WIN_MSG_CHAR + 's');
    const int atS = w->cursorLine;
    EXPECT_EQ(Line(w, atS).rfind("sum", 0), 0u) << Line(w, atS);
    w->windowProc(w, WIN_MSG_CHAR + 'q');
    EXPECT_EQ(w->cursorLine, atS);
}

// The form line: the path, one level up and down, the type filter, the kind and the source switch.
TEST_F(SymbolLists, TheBrowsersFormLineNarrowsTheSearch) {
    TwoPrograms();
    WindowRecord* w = Open("sYmbol.Browse.sYmbol \\\\app\\*\\*");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->form, nullptr);
    const auto* form = static_cast<const FormField*>(w->form);
    // Finds a field by its kind and its text; an entry with a null mask ends the table. The kind
    // is tested first, so the text is only read as a string for fields of the wanted kind.
    const auto field = [&](const char* text, int kind) -> const FormField* {
        for (const FormField* f = form; f->mask; ++f)
            if (f->kind == kind && std::string(static_cast<const char*>(f->text)) == text) return f;
        return nullptr;
    };
    const FormField* path = field("", 16);
    const FormField* kinds = field("Symbols,Variables,Functions,Modules", 20);
    const FormField* source = field("Source", 12);
    ASSERT_TRUE(path && kinds && source && field("[:BACKTREE]", 14) && field("[:DOWNTREE]", 14) && field("Type:", 0));
    // The form procedures get no window as an argument and work on the current one, so it has to
    // be set before they are called.
    WIN_SetCurrentWindow(w);
    // Calls the procedure with state 0, which asks for the field's present text.
    const auto shown = [&](const FormField* f) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::uint8_t state = 0;
        f->procedure(f, buffer, &state);
        return std::string(buffer);
    };
    // Calls the procedure with state 1, which enters the text as if typed. It goes through a
    // buffer because the procedure wants writable memory. The redraw makes contentHeight follow
    // the new search.
    const auto enter = [&](const FormField* f, const char* text) {
        char buffer[WIN_FORM_TEXT_MAX + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", text);
        std::uint8_t state = 1;
        f->procedure(f, buffer, &state);
        Draw(w);
    };
    EXPECT_EQ(shown(path), "\\\\app\\*\\*");
    EXPECT_EQ(shown(kinds), "Symbols");
    // For the source switch a call without buffer and state asks for its setting: 0 is off, 1 is
    // on.
    EXPECT_EQ(source->procedure(source, nullptr, nullptr), 0);
    const int all = w->contentHeight;
    enter(path, "\\\\app\\*\\isr_*");
    EXPECT_EQ(w->contentHeight, 3);  // isr_timer, isr_uart, isr_count
    enter(kinds, "Functions");
    EXPECT_EQ(shown(kinds), "Functions");
    // The kind narrows the path entered before it, so of the three isr_ names only the two
    // functions remain.
    EXPECT_EQ(w->contentHeight, 2);
    // A pattern that does not parse leaves the search as it was.
    enter(path, "\\\\app\\\\x");
    EXPECT_EQ(shown(path), "\\\\app\\*\\isr_*");
    enter(kinds, "Symbols");
    enter(path, "\\\\app\\*\\*");
    // Going back to the first path and kind must give the first count again, which shows that no
    // filter is left over.
    EXPECT_EQ(w->contentHeight, all);
    // Entering the switch flips it, so the second call turns it off again.
    enter(source, "");
    EXPECT_EQ(source->procedure(source, nullptr, nullptr), 1);
    enter(source, "");
    EXPECT_EQ(source->procedure(source, nullptr, nullptr), 0);
    // Another window's form procedures answer nothing for this one.
    WindowRecord* other = Open("sYmbol.List.Function");
    WIN_SetCurrentWindow(other);
    EXPECT_EQ(shown(path), "");
}

// The pop-up's "View Details" opens the detailed Var view of the selected variable only; the
// window has no bar, so its menu is there only once the pop-up opens.
TEST_F(SymbolLists, TheBrowsersMenuViewsTheSelectedVariable) {
    TwoPrograms();
    WindowRecord* w = Open("sYmbol.Browse.sYmbol \\\\app\\*\\*");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->localMenu, nullptr);
    EXPECT_EQ(w->buttonMenu, nullptr);
    // Message 1 prepares the menu and returns 0, after which the window system would open it. The
    // test reads the menu directly instead.
    EXPECT_EQ(w->windowProc(w, 1), 0);
    ASSERT_NE(w->localMenu, nullptr);
    const LocalMenuEntry& details = w->localMenu[0];
    EXPECT_EQ(std::string(details.help), "[:symbols]View Details");
    // Finds the row whose text begins with the name and presses it. The press is needed because
    // the menu handler works on the selection, and moving the cursor alone does not make one.
    const auto select = [&](const char* name) {
        for (int i = 0; i < w->contentHeight; ++i)
            if (Line(w, i).rfind(name, 0) == 0) {
                w->cursorLine = static_cast<std::int16_t>(i);
                w->windowProc(w, 2);
                return true;
            }
        return false;
    };
    const int windows = WIN_WindowCount();
    ASSERT_TRUE(select("main"));
    details.handler(details.value);
    // main is a function, so the handler must not open a window for it.
    EXPECT_EQ(WIN_WindowCount(), windows);
    ASSERT_TRUE(select("isr_count"));
    details.handler(details.value);
    ASSERT_EQ(WIN_WindowCount(), windows + 1);
    EXPECT_NE(Newest()->title.find("Var.View"), std::string::npos) << Newest()->title;
    EXPECT_NE(Newest()->title.find("isr_count"), std::string::npos) << Newest()->title;
}

TEST_F(SymbolLists, ForEachRunsTheTemplateForEveryMatchOfItsKind) {
    TwoPrograms();
    // The * in the template stands for the name of each match. /Function leaves out the variable
    // isr_count, so only two marks are set.
    ASSERT_EQ(Run("sYmbol.ForEach \"b.s *\" isr_* /Function"), "");
    std::set<std::uint32_t> starts;
    for (const MarkRow& m : Marks()) starts.insert(m.start);
    EXPECT_EQ(starts, (std::set<std::uint32_t>{0x1040, 0x1060}));
    ASSERT_EQ(Run("Break.Delete"), "");
    // This template has no *, yet each of the three matches must get its own mark.
    ASSERT_EQ(Run("sYmbol.ForEach \"Break.Set\" isr_*"), "");
    EXPECT_EQ(Marks().size(), 3u);
    EXPECT_EQ(Run("sYmbol.ForEach \"b.s *\" nothing_*"), "##sym_notfnd");
    // A path that ends in a number names a source line, which has its own error apart from that
    // for a name without a match.
    EXPECT_EQ(Run("sYmbol.ForEach \"b.s *\" \\\\app\\app\\9"), "##sym_isline");
}

// A symbol argument ending in '*' opens the browser; choosing a name runs the command with it.
TEST_F(SymbolLists, AWildcardArgumentIsCompletedInTheBrowser) {
    TwoPrograms();
    const int before = WIN_WindowCount();
    // The result is not checked, because the command is not carried out yet: it waits for the
    // choice in the browser, and until then there must be no mark.
    Run("Break.Set su*");
    ASSERT_EQ(WIN_WindowCount(), before + 1);
    WindowRecord* w = Newest();
    Draw(w);
    ASSERT_EQ(w->contentHeight, 1);
    EXPECT_TRUE(Marks().empty());
    w->cursorLine = 0;
    // The press selects the name and the activation completes the waiting command, which then sets
    // its mark at the start of sum.
    w->windowProc(w, 2);
    w->windowProc(w, 4);
    ASSERT_EQ(Marks().size(), 1u);
    EXPECT_EQ(Marks()[0].start, 0x8002u);
}

}  // namespace

namespace {

TEST_F(SymbolLists, InfoOfAFrameLocalShowsItsFrameRegister) {
    Load();
    WindowRecord* w = Open("sYmbol.INFO inner\\x");
    ASSERT_NE(w, nullptr);
    std::string text;
    // Joins the rows with line breaks, so the checks can also require that a text fills a row by
    // itself, as the type int does.
    for (int i = 0; i < w->contentHeight; ++i) text += Line(w, i) + "\n";
    EXPECT_EQ(text.rfind("\\\\calls-h8300h-g\\Global\\inner\\x\n", 0), 0u) << text;
    // Where it lives, the register its frame offsets count from, and where it is alive.
    EXPECT_NE(text.find("frame-relative ER6 parameter alive: P:0x10E--0x150"), std::string::npos) << text;
    EXPECT_NE(text.find("\nint\n"), std::string::npos) << text;
}

// With /Track the window follows the address another window selects; while it is active, not.
TEST_F(SymbolLists, InfoTracksTheSelectedAddress) {
    Load();
    // Starts from address 0, so the later change to inner is a new address for the window.
    EMU_SetTrackProgramAddress(AddressValue{0, SYM_PROGRAM_CLASS});
    WindowRecord* info = Open("sYmbol.INFO /Track");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->requestedHeight, 12);
    const FunctionRecord* inner = SYM_FindFunction(0x10E);
    ASSERT_NE(inner, nullptr);
    EMU_SetTrackProgramAddress(AddressValue{inner->start, SYM_PROGRAM_CLASS});
    // While the INFO window is the active one its check must not follow the address, and the first
    // line stays empty.
    WIN_SetActiveWindow(info);
    info->checkProc(info);
    Draw(info);
    EXPECT_EQ(Line(info, 0), "");
    WindowRecord* other = Open("sYmbol.List.Function");
    ASSERT_NE(other, nullptr);
    WIN_SetActiveWindow(other);
    info->checkProc(info);
    Draw(info);
    // It shows what an INFO of the address shows.
    EXPECT_EQ(info->title, "sYmbol.INFO P:0x10E");
    // Taken before the second INFO window opens, so the comparison is with what tracking produced.
    const int height = info->contentHeight;
    const std::string first = Line(info, 0);
    WindowRecord* direct = Open("sYmbol.INFO P:0x10E");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(height, direct->contentHeight);
    EXPECT_EQ(first, Line(direct, 0));
    EXPECT_NE(Lines(direct, direct->contentHeight).find("\\Global\\inner\n"), std::string::npos);
    // Without /Track it keeps its symbol.
    WindowRecord* fixed = Open("sYmbol.INFO sink");
    ASSERT_NE(fixed, nullptr);
    // With another window active, only the missing /Track option keeps this one on its symbol.
    WIN_SetActiveWindow(other);
    EMU_SetTrackProgramAddress(AddressValue{inner->start + 2, SYM_PROGRAM_CLASS});
    fixed->checkProc(fixed);
    Draw(fixed);
    EXPECT_EQ(Line(fixed, 0), "\\\\calls-h8300h-g\\Global\\sink");
}

}  // namespace

namespace {

// A click on a module's marker opens exactly its statics; a second one closes them again.
TEST_F(SymbolLists, TreeMarkersOpenAndCloseAModule) {
    Builder b;
    b.Program("tree");
    SymbolModule* first = b.Module("first", 0x1000, 0x1FFF);
    SymbolModule* second = b.Module("second", 0x2000, 0x2FFF);
    b.Function("f1", 0x1000, 0x10FF, first);
    b.Static("v1", SYM_KIND_VARIABLE, 0x41, 0x1800, 0x1801, first);
    b.Function("f2", 0x2000, 0x20FF, second);
    b.Finish();
    WindowRecord* w = Open("sYmbol.List.TREE");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->contentHeight, 2);
    EXPECT_EQ(Line(w, 0).rfind("+ first", 0), 0u) << Line(w, 0);
    // The column decides what a press does, so both cursor fields are set before the message. The
    // redraw then brings the changed rows into contentHeight.
    const auto click = [&](int line, int column) {
        w->cursorLine = static_cast<std::int16_t>(line);
        w->cursorColumn = static_cast<std::int16_t>(column);
        w->windowProc(w, 2);
        Draw(w);
    };
    click(0, 5);   // beside the marker: only selects
    EXPECT_EQ(w->contentHeight, 2);
    click(0, 0);
    // Opening first adds its function and its variable: first, f1, v1, second. f1 has a marker of
    // its own, v1 only the indentation, and second stays closed.
    ASSERT_EQ(w->contentHeight, 4);
    EXPECT_EQ(Line(w, 0).rfind("- first", 0), 0u) << Line(w, 0);
    EXPECT_EQ(Line(w, 1).rfind("  + f1", 0), 0u) << Line(w, 1);
    EXPECT_EQ(Line(w, 2).rfind("    v1", 0), 0u) << Line(w, 2);
    EXPECT_EQ(Line(w, 3).rfind("+ second", 0), 0u) << Line(w, 3);
    // Column 1, the blank behind the marker, still counts as the marker, while column 5 did not.
    click(0, 1);
    ASSERT_EQ(w->contentHeight, 2);
    EXPECT_EQ(Line(w, 1).rfind("+ second", 0), 0u) << Line(w, 1);
}

}  // namespace

namespace {

TEST_F(SymbolLists, RelocatingAProgramMovesOnlyItsItems) {
    TwoPrograms();
    // The address is an offset added to the items of app: isr_timer goes from 0x1040 to 0x2040.
    ASSERT_EQ(Run("sYmbol.RELOCate P:0x1000 \\\\app"), "");
    const FunctionRecord* timer = SYM_FindFunction(0x2040);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(std::string(timer->name, timer->nameLength), "isr_timer");
    EXPECT_EQ(timer->start, 0x2040u);
    // The other program's main stays; its code base does not move.
    const FunctionRecord* bootMain = SYM_FindFunction(0x2000);
    // The main of app has moved to 0x2000 as well, where the one of boot already starts. The
    // lookup at that address is expected to give the function of boot.
    ASSERT_NE(bootMain, nullptr);
    EXPECT_EQ(SYM_ProgramOf(bootMain), SYM_FindProgramByName("boot"));
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x2000u);
    EXPECT_EQ(SYM_FindProgramByName("boot")->codeBase, 0x2000u);
    WindowRecord* w = Open("sYmbol.RELOCate.List");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0).rfind("00002000 00000000", 0), 0u) << Line(w, 0);
    EXPECT_NE(Line(w, 0).find("app"), std::string::npos) << Line(w, 0);
}

TEST_F(SymbolLists, ModifyMovesAndCutsFunctions) {
    TwoPrograms();
    // isr_uart covers 0x1060 to 0x107F, which is 0x20 bytes, so it ends at 0x181F after the move
    // and nothing may remain at its old place.
    ASSERT_EQ(Run("sYmbol.Modify.ADDRess isr_uart P:0x1800"), "");
    const FunctionRecord* uart = SYM_FindFunction(0x1810);
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(uart->start, 0x1800u);
    EXPECT_EQ(uart->end, 0x181Fu);   // the length kept
    EXPECT_EQ(SYM_FindFunction(0x1060), nullptr);
    // Cutting removes the function from the address lookup, so an address inside its former range
    // finds none.
    ASSERT_EQ(Run("sYmbol.Modify.CutFunction isr_timer"), "");
    EXPECT_EQ(SYM_FindFunction(0x1050), nullptr);
    EXPECT_EQ(Run("sYmbol.Modify.ADDRess nothing P:0x1800"), "##sym_notfnd");
    // The source belongs to a module, so a path that leads to a function is refused with an error
    // of its own.
    EXPECT_EQ(Run("sYmbol.Modify.SOURCE \\\\app\\app\\main x.c"), "##sym_notmodul");
}

TEST_F(SymbolLists, CreatedSymbolsAppearAfterDone) {
    ASSERT_EQ(Run("sYmbol.CREATE.Function handler P:0x3000--0x30FF"), "");
    // A created symbol is not visible to lookups until sYmbol.CREATE.Done puts it into the
    // indexes.
    EXPECT_EQ(SYM_FindFunction(0x3010), nullptr);
    ASSERT_EQ(Run("sYmbol.CREATE.Label marker D:0x4000"), "");
    ASSERT_EQ(Run("sYmbol.CREATE.Done"), "");
    const FunctionRecord* f = SYM_FindFunction(0x3010);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->name, f->nameLength), "handler");
    // The module, unlike the symbols above, can be found at once without a Done. The reset that
    // follows removes the created function too.
    ASSERT_EQ(Run("sYmbol.NEW.Module boot P:0x5000--0x5FFF"), "");
    EXPECT_NE(SYM_FindModuleAt(0x5100), nullptr);
    ASSERT_EQ(Run("sYmbol.NEW.RESet"), "");
    EXPECT_EQ(SYM_FindFunction(0x3010), nullptr);
}

}  // namespace

namespace {

TEST_F(SymbolLists, LoadReadsAModulesSourceFromAnotherFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq7-reload-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "new.c") << "int a;\nint b;\n";
    Builder b;
    b.Program("prog");
    SymbolModule* m = b.Module("mod", 0x1000, 0x10FF);
    SourceRecord* src = b.Source("old.c", m, (dir / "missing.c").c_str());
    // Links the module to its source record. LOAD is given only the module's path, and it is this
    // record that must receive the new file.
    m->source = src;
    b.Line(0x1000, 0x1003, 1, 1, src);
    b.Line(0x1004, 0x10FF, 2, 2, src);
    b.Function("fn", 0x1000, 0x10FF, m);
    b.Finish();
    ASSERT_EQ(Run("sYmbol.LOAD \\\\prog\\mod " + (dir / "new.c").string()), "");
    EXPECT_EQ(std::string(src->path), (dir / "new.c").string());
    // The record was made with the path of a file that was never written. After the load it must
    // hold the new path, be in state 1 and count the two lines of new.c.
    EXPECT_EQ(src->state, 1);
    EXPECT_EQ(src->lineCount, 2);
    EXPECT_EQ(Run("sYmbol.LOAD \\\\prog\\mod\\fn x.c"), "##sym_notmodul");
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(SymbolLists, TypeListHidesUnnamedTypesUnlessAsked) {
    Builder b;
    b.Program("types");
    b.Module("types", 0x1000, 0x10FF);
    HllType word{};
    word.typeKind = 3;
    word.size = 2;
    word.typeFlags = 0x04;   // a name of its own
    HllType* named = SYM_AddNamedType(&word, "counter_t", 9);
    HllType pointer{};
    pointer.typeKind = 1;
    pointer.size = 4;
    // The pointer refers to the record the database returned for the named type, not to the local
    // word used to describe it.
    pointer.kindData = named;
    SYM_AddType(&pointer);
    b.Finish();
    // The physical column is the type printer's description (here one naming the pointed type).
    SYM_SetTypeDescriber([](HllType* t) {
        // Follows kindData only for pointers, kind 1, and gives other types an empty description.
        const auto* target = t->typeKind == 1 ? static_cast<const HllType*>(t->kindData) : nullptr;
        return target ? " -> " + std::string(target->name, target->nameLength) : std::string();
    });
    const std::vector<Row> shown = Rows("sYmbol.List.Type");
    const std::vector<Row> all = Rows("sYmbol.List.Type /Unnamed");
    // The describer is a global hook, so it is removed before the checks, since a failing ASSERT
    // would leave the test with it still set.
    SYM_SetTypeDescriber(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("counter_t", 0), 0u) << shown[0].text;
    ASSERT_EQ(all.size(), 2u);
    // An unnamed type has an empty name column, so its row starts with a blank and is told apart
    // by its description.
    EXPECT_EQ(all[1].text.front(), ' ') << all[1].text;
    EXPECT_NE(all[1].text.find(" -> counter_t"), std::string::npos) << all[1].text;
}

}  // namespace

#include "debug/device.h"
#include "debug/task_hooks.h"
#include "link/emu_state.h"
#include "sym/sym_commands.h"

namespace {

// The relocation list that task awareness's program reports (empty: there is no program): magic,
// code base, data base, as the words of its frame.
std::vector<std::array<std::uint32_t, 3>> g_relocList;
int g_relocQueries = 0;
// Returns 0 when there is no relocation program, otherwise 1 with one 12-byte entry per program:
// magic, code base, data base. The buffer is zeroed first and the loop stops before an entry that
// would not fit completely.
int ReportRelocList(std::uint8_t* list, std::size_t size) {
    if (g_relocList.empty()) return 0;
    std::memset(list, 0, size);
    for (std::size_t i = 0; i < g_relocList.size() && 12 * i + 12 <= size; ++i) std::memcpy(list + 12 * i, g_relocList[i].data(), 12);
    return 1;
}

TEST_F(SymbolLists, AutomaticRelocationFollowsTheTaskList) {
    EMU_TaskHooks().runRelocProgram = ReportRelocList;
    // Counts the calls and reports success, so the test can tell a full query from a mere check of
    // the list.
    EMU_TaskHooks().runRelocQuery = [](std::uint8_t*, std::size_t) { return ++g_relocQueries, 1; };
    g_relocQueries = 0;
    TwoPrograms();
    // No relocation program: nothing moves.
    g_relocList = {};
    // Turning it on makes the one query this test expects. With an empty list the programs keep
    // their addresses.
    ASSERT_EQ(Run("sYmbol.RELOCate.Auto ON"), "");
    EXPECT_EQ(g_relocQueries, 1);
    EXPECT_NE(SYM_FindFunction(0x1000), nullptr);
    // The program of magic 0x77 runs at 0x3000.
    ASSERT_EQ(Run("sYmbol.RELOCate.Magic 0x77 \\\\app"), "");
    // The magic 0x77 was given to app just before, and that links this entry to the program: its
    // code base changes from 0x1000 to 0x3000.
    g_relocList = {{0x77, 0x3000, 0xFFFFFFFFu}};
    ASSERT_EQ(Run("sYmbol.RELOCate.Auto"), "");
    EXPECT_EQ(g_relocQueries, 1) << "while on, only the check runs";
    const FunctionRecord* main = SYM_FindFunction(0x3000);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(SYM_ProgramOf(main), SYM_FindProgramByName("app"));
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x3000u);
    EXPECT_EQ(SYM_FindFunction(0x2000)->start, 0x2000u);   // boot stays
    WindowRecord* w = Open("sYmbol.RELOCate.List");
    // The character 0x1F marks the row of the program whose magic is in the reported list. boot
    // has no such entry and no mark.
    EXPECT_NE(Line(w, 0).find("\x1F"), std::string::npos) << Line(w, 0);
    EXPECT_EQ(Line(w, 1).find("\x1F"), std::string::npos) << Line(w, 1);
    // An unchanged list does no work unless forced.
    ASSERT_EQ(Run("sYmbol.RELOCate.Base P:0x3800 \\\\app"), "");
    // The base was moved by hand to 0x3800 but the reported list is the same as before, so the
    // plain check leaves it there. The forced one applies the list again and brings back 0x3000.
    SYM_CheckAutoRelocation(false);
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x3800u);
    SYM_CheckAutoRelocation(true);
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x3000u);
    // While the target runs the debugger's poll follows a changed list, while automatic
    // relocation is on.
    g_relocList = {{0x77, 0x5000, 0xFFFFFFFFu}};
    // The target counts as running only during the poll. The state is put back at once, so the
    // commands that follow find it stopped.
    const auto pollRunning = [] {
        EMU_State().runState = 1;
        EMU_PollWhileRunning(0);
        EMU_State().runState = 0;
    };
    pollRunning();
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x5000u);
    ASSERT_EQ(Run("sYmbol.RELOCate.Auto OFF"), "");
    g_relocList = {{0x77, 0x6000, 0xFFFFFFFFu}};
    // The list has changed again, but with automatic relocation off the poll must leave the base
    // at 0x5000.
    pollRunning();
    EXPECT_EQ(SYM_FindProgramByName("app")->codeBase, 0x5000u);
    g_relocList = {};
    // The hooks and the list are global and would otherwise still answer in the tests that follow.
    EMU_ResetTaskHooks();
}

}  // namespace

namespace {

TEST_F(SymbolLists, ModifyAccessGivesTheScopeItsClass) {
    TwoPrograms();
    ASSERT_EQ(Run("sYmbol.Modify.Access D:0 \\\\boot"), "");
    // A data class reaches the statics only; the other program keeps its classes.
    EXPECT_EQ(SYM_ResolvePath("\\\\boot\\boot\\main")->location & 0xF0000000u, 0x20000000u);
    // The path lookup and the address lookup find two different records of the same main. The
    // static took the data class, while the function keeps the program class.
    EXPECT_EQ(SYM_FindFunction(0x2000)->location, SYM_PROGRAM_CLASS);
    EXPECT_EQ(SYM_ResolvePath("\\\\app\\app\\main")->location, SYM_PROGRAM_CLASS);
}

}  // namespace

namespace {

TEST_F(SymbolLists, ClassShowsTheBasesAndWithNestedTheMemberClasses) {
    Builder b;
    b.Program("cls");
    b.Module("cls", 0x1000, 0x10FF);
    HllType base{};
    base.typeKind = 6;
    base.size = 4;
    base.typeFlags = 0x04;
    HllType* baseType = SYM_AddNamedType(&base, "Base", 4);
    // Reuses the same description under a second name, so the two classes differ in nothing but
    // their names.
    HllType* other = SYM_AddNamedType(&base, "Other", 5);
    HllClassHeader header{};
    // The first baseCount members are base classes and the rest are data. With a value of 1,
    // members[0] is the base and members[1] the member part, which starts at bit 32, behind the
    // four bytes of Base.
    header.baseCount = 1;
    header.virtualTableMember = -1;
    HllMember* members = SYM_AllocClassMembers(2, header);
    members[0].type = baseType;
    members[0].name = "Base";
    members[0].nameLength = 4;
    members[1].type = other;
    members[1].name = "part";
    members[1].nameLength = 4;
    members[1].bitOffset = 32;
    HllType derived{};
    derived.typeKind = 6;
    derived.size = 8;
    // Has to match the number of members allocated above.
    derived.count = 2;
    derived.typeFlags = 0x04 | 0x08;
    derived.kindData = members;
    SYM_AddNamedType(&derived, "Derived", 7);
    b.Finish();
    WindowRecord* w = Open("sYmbol.Class Derived");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->contentHeight, 2);
    EXPECT_EQ(Line(w, 0), "Derived");
    // The literal is in two parts because B and a are hex digits and would be read as part of the
    // escape before them.
    EXPECT_EQ(Line(w, 1), "\x09\x05\x05" "Base");
    w = Open("sYmbol.Class Derived /Nested");
    ASSERT_EQ(w->contentHeight, 3);
    EXPECT_EQ(Line(w, 1), "\x0B\x05\x05" "Base");
    // The nested row shows the name of the member's class, not the member's own name. Its branch
    // starts with 0x09 as the last row, and that of Base has changed to 0x0B because a row
    // follows.
    EXPECT_EQ(Line(w, 2), "\x09\x05\x05" "Other");
    EXPECT_EQ(Run("sYmbol.Class Missing"), "##sym_notfnd");
}

}  // namespace

#include "hll/hll_framewin.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// Stack reads that fail end the frame list with the failure's text; the form bar's Args box takes
// the locals with it.
int g_failStatus = 0;
std::uint32_t g_stackFrom = 0;
// Holds the reader that was in place before the failing one, which passes other addresses on to
// it.
int (*g_realRead)(std::uint32_t, std::uint32_t, std::uint8_t*, int) = nullptr;
// Gives the chosen status for addresses from g_stackFrom up to but not including 0xF000 and passes
// every other read on, so code and other data stay readable while the stack fails.
int FailingStackRead(std::uint32_t address, std::uint32_t access, std::uint8_t* buffer, int length) {
    if (address >= g_stackFrom && address < 0xF000) return g_failStatus;
    return g_realRead(address, access, buffer, length);
}

TEST_F(SymbolLists, FramesEndWithTheStackReadsFailureAndArgsTakeTheLocals) {
    SYM_UseDebuggerTarget();  // the database tests before may have left their own seam
    Cpu("H83048");
    ASSERT_EQ(Run("Data.LOAD.COFF " + kProgram), "");
    ASSERT_EQ(Run("R.S PC 0x100"), "");
    ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    ASSERT_EQ(Run("Break.Set inner_stop"), "");
    EMU_StartTarget(0);
    // EMU_WaitForStop gives 0 once the target has stopped. The limit on the polls turns a program
    // that never stops into a failure instead of a hang.
    for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000) << "the program did not stop";
    WindowRecord* w = Open("Var.Frame /Locals /Caller");
    ASSERT_NE(w, nullptr);
    const std::string whole = Lines(w, 12);
    ASSERT_NE(whole.find("inner(x=6)"), std::string::npos) << whole;
    ASSERT_NE(whole.find("middle(x=5)"), std::string::npos) << whole;
    // The first frame's return address is on the stack: every read there fails.
    g_stackFrom = SYM_TargetAccess().currentRegisters()->r[7];
    // Must be saved before the replacement is installed, otherwise the failing reader would call
    // itself for each address it passes on.
    g_realRead = SYM_TargetAccess().readMemory;
    SYM_TargetAccess().readMemory = FailingStackRead;
    // The same window is redrawn under each status. It must show the failure's text and no longer
    // show middle, the caller that can only be found through the stack.
    for (const auto& [status, text] : {std::pair<int, std::string>{16, "BUSERR"}, {17, "DTACKERR"}, {37, "data not available"}}) {
        g_failStatus = status;
        Draw(w);
        const std::string shown = Lines(w, 12);
        EXPECT_NE(shown.find(text), std::string::npos) << status << "\n" << shown;
        EXPECT_EQ(shown.find("middle"), std::string::npos) << status << "\n" << shown;
    }
    // The real reader has to be back before the last redraw, which needs the stack again.
    SYM_TargetAccess().readMemory = g_realRead;
    // Unchecking Args drops the locals as well.
    const auto* form = static_cast<const FormField*>(w->form);
    ASSERT_NE(form, nullptr);
    const FormField* args = nullptr;
    for (const FormField* f = form; f->mask; ++f)
        if (f->text && std::string(static_cast<const char*>(f->text)) == "Args") args = f;
    ASSERT_NE(args, nullptr);
    // Both bits must be set first, or their absence after the call would prove nothing.
    EXPECT_EQ(HLL_FrameOptions(w) & (HLL_FRAME_ARGS | HLL_FRAME_LOCALS), HLL_FRAME_ARGS | HLL_FRAME_LOCALS);
    WIN_SetCurrentWindow(w);
    char buffer[WIN_FORM_TEXT_MAX + 1] = {};
    std::uint8_t state = 1;
    // State 1 enters the field, which switches the box off. Both option bits must go, and the
    // frame is then written as inner() without its argument.
    args->procedure(args, buffer, &state);
    EXPECT_EQ(HLL_FrameOptions(w) & (HLL_FRAME_ARGS | HLL_FRAME_LOCALS), 0);
    Draw(w);
    EXPECT_NE(Lines(w, 12).find("inner()"), std::string::npos) << Lines(w, 12);
}

}  // namespace

namespace {

#ifdef ZQ7_LISTINGFIX_DIR
// The assembled program stepped on the simulator by the line records of its listing: each HLL step
// ends at the next listed address.
TEST_F(SymbolLists, HllStepsFollowTheLinesOfAnAssemblerListing) {
    SYM_UseDebuggerTarget();
    Cpu("H83048");
    const std::string dir = ZQ7_LISTINGFIX_DIR;
    ASSERT_EQ(Run("Data.LOAD.COFF " + dir + "/listing.o"), "");
    // The listing is loaded into a module, so the module has to exist first. It covers 0x0 to
    // 0x4F, and the path in the next command shows that it belongs to the program User.
    ASSERT_EQ(Run("sYmbol.NEW.Module listing 0x0--0x4F"), "");
    ASSERT_EQ(Run("sYmbol.LOAD.IAR \\\\User\\listing " + dir + "/listing.iar.lst"), "");
    ASSERT_EQ(Run("R.S PC 0"), "");
    ASSERT_EQ(Run("R.S SP 0xEFF0"), "");
    std::vector<std::uint32_t> stops;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Run("Step.Hll"), "");
        // The step only starts the target, so the program counter is read after the stop. The
        // limit again guards against a step that never ends.
        for (int polls = 0; EMU_WaitForStop(5) != 0; ++polls) ASSERT_LT(polls, 100000);
        stops.push_back(SYM_CurrentPC());
    }
    // mov.w r0,r1 (line 11), then loop: inc.w (lines 12-13), then the macro's first expansion (line 14).
    EXPECT_EQ(stops, (std::vector<std::uint32_t>{0x4, 0x6, 0x8}));
}
#endif

}  // namespace
