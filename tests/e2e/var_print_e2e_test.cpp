// The value printer on real programs: Var.PRINT lines of the data of one C program, built as the
// H8S's COFF and as an m68k ELF with DWARF, loaded into the simulator's memory. The addresses the
// pointers hold come from the debugger's own V.VALUE of the same variables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
struct Row {
    const char* command;  // arguments of Var.PRINT (or a whole command line with a leading '!')
    const char* coff;     // the expected line ("-": none); {name} is the hex address held by name
    const char* elf;      // null: as coff; "" : not in this program
};
const Row kRows[] = {
    {"total", "14", nullptr},
    {"%Hex total", "0x0E", nullptr},
    {"%Hex minus", "0xFFFF", nullptr},
    {"%Hex %Decimal minus", "-1 = 0xFFFF", nullptr},
    {"seven", "7", nullptr},
    {"%Fixed seven", "  7", nullptr},
    {"%Fixed %Hex seven", "0x07", nullptr},
    {"%D %H %A %BIN ab", "16706 = 0x4142 = 'AB' = 0y01000001.01000010", nullptr},
    // The COFF build has no 8-byte long long; the ELF one shows neither Ascii nor BINary above 4 bytes.
    {"%Hex %Ascii %BINary wide", "", "0xFFFFFFFFFFFFFFFE"},
    {"%DUMP values[1]", "1 = <00 01>", "1 = <00 00 00 01>"},
    {"col", "BLUE = AZURE", nullptr},
    {"odd", "9", nullptr},
    {"half", "0.5", nullptr},
    {"fl", "(a = 5, b = -1)", nullptr},
    {"n1", "(val = 11, next = 0x{n2})", nullptr},
    {"%R.1 head", "0x{head} -> (val = 11, next = 0x{n2})", nullptr},
    {"%Recursive.2 head", "0x{head} -> (val = 11, next = 0x{n2} -> (val = 22, next = 0x0))", nullptr},
    {"%R.1 none", "0x0 -> NULL", nullptr},
    {"%R.1 me", "(id = 7, me = 0x{me} -> (id = 7, me = 0x{me}))", nullptr},
    {"values", "(3, 1, 4, 1, 5)", nullptr},
    // An index on an extract selects inside it, from its first element on.
    {"values[1..3][1]", "(4)", nullptr},
    {"values[1..3][0..1]", "(1, 4)", nullptr},
    {"%Index values", "([0] = 3, [1] = 1, [2] = 4, [3] = 1, [4] = 5)", nullptr},
    {"%Hex values[2] total", "0x40x0E", nullptr},
    {"%S name", "0x{name} -> \"zq7\"", nullptr},
    {"%S text", "\"hi you\"", nullptr},
    // A char is a character: quoted alone, its number and its quoted form as switched; arithmetic
    // takes it as a signed int.
    {"%Decimal text", "(104, 105, 32, 121, 111, 117, 0, 0)", nullptr},
    {"letter", "'A'", nullptr},
    {"schar", "'z'", nullptr},
    {"%D %A letter", "65 = 'A'", nullptr},
    {"%Hex minusc", "0xFF", nullptr},
    {"%Decimal minusc", "-1", nullptr},
    {"minusc+1", "0", nullptr},
    {"text[1]=='i'", "1", nullptr},
    {"seven", "7", nullptr},
    {"%R.1 pv", "0x{pv} -> 1", nullptr},
    // Debugger variables: zeroed, of the default int without a type, usable by their name until
    // the program is loaded again; a name without "\\" or too long for its macro is refused.
    {"!Var.NEW int \\n", "-", nullptr},
    {"!Var.Assign \\n=41", "-", nullptr},
    {"\\n+1", "42", nullptr},
    {"!Var.NEW \\zero", "-", nullptr},
    {"%Hex \\zero", "0x0", nullptr},
    {"!Var.NEW char * \\p", "-", nullptr},
    {"!Var.Assign \\p=name", "-", nullptr},
    {"%S \\p", "0x{name} -> \"zq7\"", nullptr},
    {"!Var.NEW int n", "syntax error", nullptr},
    {"!Var.NEW int \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "syntax error", nullptr},
    {"!Var.NEW struct node \\nd", "-", nullptr},
    {"!Var.Assign \\nd.next=&n2", "-", nullptr},
    {"%R.1 \\nd", "(val = 0, next = 0x{n2} -> (val = 22, next = 0x0))", nullptr},
    {"!Var.NEW int \\n", "-", nullptr},
    {"\\n", "0", nullptr},
    // Types with array declarators; a literal longer than a char array leaves its last byte zero.
    {"!Var.NEW int[4] \\ia", "-", nullptr},
    {"sizeof(\\ia)==4*sizeof(int)", "1", nullptr},
    {"!Var.NEW char [10] \\cc", "-", nullptr},
    {"sizeof(\\cc)", "10", nullptr},
    {"!Var.Assign \\cc=\"abcdefghijklmnopqrst\"", "-", nullptr},
    {"%Decimal \\cc", "(97, 98, 99, 100, 101, 102, 103, 104, 105, 0)", nullptr},
    {"!Var.NEW int *[3] \\ap", "-", nullptr},
    {"sizeof(\\ap)==3*sizeof(int*)", "1", nullptr},
    {"!Var.NEW int (*)[3] \\pa", "-", nullptr},
    {"sizeof(\\pa)==sizeof(int*)", "1", nullptr},
    {"!SETUP.VarPtr 0x6000--0x6FFF", nullptr, nullptr},
    {"%R.1 away", "0x7000 -> INVALID", nullptr},
    {"%R.1 edge", "0x6FFF -> 0", nullptr},
    {"!SETUP.VarPtr", nullptr, nullptr},
    {"%R.1 away", "0x7000 -> INVALID", nullptr},
    {"% ab", "16706 = 0x4142 = 'AB'", nullptr},
    {"%O.7 total", "unknown command", nullptr},
    {"!SETUP.VarPtr 1--2 3--4 5--6 7--8 9--10 11--12 13--14 15--16 17--18 19--20 21--22", "value too large", nullptr},
    {"%R.1 away", "0x7000 -> INVALID", nullptr},
    {"!Var.DRAW total", "not an array", nullptr},
    {"!Var.DRAW values text", "value is no number", nullptr},
    {"!Var.DRAW values many 0 100 /Steps", "-", nullptr},
    {"!Var.INFO total values", "no more arguments expected", nullptr},
    {"!Var.LOG total /ONTIME 5000000.s", "value too large", nullptr},  // its milliseconds need 32 bits
    {"!Var total=5", "total=5 = 5", nullptr},
    {"!Var.Assign total=6", "-", nullptr},
    {"!Var.SHADOW total=9", "-", nullptr},
    {"!Var.SHADOW nosuch", "symbol not found", nullptr},
    {"total", "6", nullptr},
    {"!PRINT V.STRING(text)", "hi you", nullptr},
    // The COFF loader keeps the compiler's names of the variables, and access paths name them so.
    {"!PRINT Y.VARNAME(V.ADDRESS(values)+5)", "_values[2]+0x1", "values[1]+0x1"},
    {"!PRINT Y.VARNAME(V.ADDRESS(n1)+2)", "_n1.next", "n1.val+0x2"},
    // A typedef and a union tag of the program name their types.
    {"((node_t *)head)->next->val", "22", nullptr},
    {"sizeof(union word)", "4", nullptr},
    {"((union word *)&word)->c[3]", "68", nullptr},
    {"typed->val", "11", nullptr},
    {"yes", "", "TRUE "},
    {"truth.b", "", "2"},
    // sYmbol.AddInfo rules: a variable's, a member's (the structure named without its compiler's
    // prefix or "struct"), an address range's, and a character pointer shown as its text.
    {"!sYmbol.AddInfo.Var total Scaled 2. 1. \"mV\"", "-", nullptr},
    {"total", "6 = 13.0mV", nullptr},
    {"%SCALED.OFF total", "6", nullptr},
    {"!sYmbol.AddInfo.Member node val Scaled 0.5", "-", nullptr},
    {"n1", "(val = 11 = 5.5, next = 0x{n2})", nullptr},
    {"!sYmbol.AddInfo.Address V.RANGE(values) Scaled 10. 0. \"%8.0 u\"", "-", nullptr},
    {"values[2]", "4 = 40 u", nullptr},
    {"!SETUP.VarPtr 0--0xFFFFFF", nullptr, nullptr},
    {"!sYmbol.AddInfo.Var name ZSTRING", "-", nullptr},
    {"name", "0x{name} -> \"zq7\"", nullptr},
    {"!sYmbol.AddInfo.RESet", "-", nullptr},
    {"total", "6", nullptr},
};

// The cells of the separator and the arrow as the listings write them.
std::string Plain(std::string s) {
    for (char& c : s) c = c == '\x1B' ? '=' : c == '\x05' ? '-' : c == '\x01' ? '>' : c;
    return s;
}

std::string Expand(std::string text, const std::map<std::string, std::string>& at) {
    for (const auto& [name, hex] : at) {
        const std::string key = "{" + name + "}";
        for (std::size_t p; (p = text.find(key)) != std::string::npos;) text.replace(p, key.size(), hex);
    }
    return text;
}

// The compact hex form of a pointer below 0x10000.
std::string Compact(const std::string& hex) {
    std::string h = hex;
    while (h.size() < 4) h = "0" + h;
    return h;
}

void CheckProgram(const std::string& load, bool elf) {
    const char* pointers[] = {"n2", "head", "me", "name", "pv"};
    std::string input = "SYStem.CPU H8S2377\nSYStem.Up\n" + load + "\n";
    for (const char* p : pointers) input += std::string("PRINT \"@") + p + "=\" V.VALUE(" + (std::string(p) == "n2" || std::string(p) == "me" ? "&" : "") + p + ")\n";
    int k = 0;
    for (const Row& r : kRows) {
        const std::string command = r.command[0] == '!' ? std::string(r.command + 1) : "Var.PRINT " + std::string(r.command);
        input += "PRINT \"#" + std::to_string(k++) + "\"\n" + command + "\n";
    }
    input += "Var.PRINT many\nQUIT\n";
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    Result res = RunZq7(dir, {"-c", "c.zq7"}, input);
    ASSERT_EQ(res.code, 0) << res.err;
    std::map<std::string, std::string> at;
    std::map<int, std::string> lines;
    std::istringstream out(Plain(res.out));
    std::string line, longest;
    int marker = -1;
    while (std::getline(out, line)) {
        if (line.rfind("@", 0) == 0 && line.find('=') != std::string::npos) {
            at[line.substr(1, line.find('=') - 1)] = Compact(line.substr(line.find('=') + 1));
        } else if (line.size() > 1 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1]))) {
            marker = std::stoi(line.substr(1));
        } else if (marker >= 0) {
            lines[marker] = line;
            marker = -1;
        }
        if (line.size() > longest.size()) longest = line;
    }
    ASSERT_EQ(at.size(), 5u) << res.out;
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
        const Row& r = kRows[i];
        const char* expected = elf && r.elf ? r.elf : r.coff;
        if (!expected || !*expected) continue;
        if (!std::strcmp(expected, "-")) {
            EXPECT_EQ(lines.count(i), 0u) << r.command << ": " << lines[i];
            continue;
        }
        EXPECT_EQ(lines[i], Expand(expected, at)) << (elf ? "elf " : "coff ") << r.command;
    }
    // 10,000 elements in one line end at the line's right edge, without the closing parenthesis.
    EXPECT_EQ(longest.rfind("(0, 0, 0, ", 0), 0u);
    EXPECT_LE(longest.size(), 4096u);
    EXPECT_GT(longest.size(), 4000u);
    EXPECT_NE(longest.back(), ')');
}

TEST(VarPrintE2e, ValuesOfTheH8CoffProgram) {
    CheckProgram(std::string("Data.LOAD.COFF ") + ZQ7_E2E_PROGRAMS + "/varprint.coff /INT16", false);
}

#ifdef ZQ7_E2E_M68K
TEST(VarPrintE2e, ValuesOfTheM68kElfProgram) {
    CheckProgram(std::string("Data.LOAD.Elf ") + ZQ7_E2E_PROGRAMS + "/varprint.elf", true);
}

// Var.IF and Var.WHILE in a script take the low 32 bits of the value; Var.WRITE writes the plain
// characters.
TEST(VarPrintE2e, ConditionsAndWrittenLines) {
    Dir dir;
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
    dir.Write("t.cmm",
              "OPEN #1 out.txt /Create\n"
              "Var.WRITE #1 %Hex %Decimal minus %R.1 head\n"
              "CLOSE #1\n"
              "Var.IF total==14\n  PRINT \"if=yes\"\nELSE\n  PRINT \"if=no\"\n"
              "Var.IF wide+2+0x100000000\n  PRINT \"low=yes\"\nELSE\n  PRINT \"low=no\"\n"
              "Var.WHILE total<17\n(\n  Var.Assign total++\n)\nPRINT \"while=\" V.VALUE(total)\n"
              "ENDDO\n");
    Result r = RunZq7(dir, {"-c", "c.zq7"},
                      std::string("SYStem.CPU H8S2377\nSYStem.Up\nData.LOAD.Elf ") + ZQ7_E2E_PROGRAMS +
                          "/varprint.elf\nDO t.cmm\nQUIT\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("if=yes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("low=no"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("while=11"), std::string::npos) << r.out;  // 14 counted up to 17 (hex)
    const std::string written = Read(dir.path / "out.txt");
    // The switches hold for the later expression too; n1 lies at 0x2008, n2 at 0x2000.
    EXPECT_EQ(written.substr(0, written.find('\n')), "-1 = 0xFFFF0x2008 -> (val = 11 = 0x0B, next = 0x2000)") << written;
}
#endif
#endif

}  // namespace
