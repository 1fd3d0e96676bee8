// The assembler commands of the Data group: the bytes in target memory, compared with the cross
// assembler's for the same lines where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/module.h"
#include "debug/asm_commands.h"
#include "core/files/file.h"
#include "core/files/filedriver.h"
#include "core/files/files_fixture.h"
#include "core/files/hostconv.h"
#include "debug_fixture.h"
#include "sym/sym.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/window.h"
#include "win/compile_entry.h"
#include "win/msgline.h"

namespace {

// The assembler commands and the link keep their state outside the fixture, so SetUp resets both
// once the base fixture is ready. System state 11 selects the local back end as the holder of the
// program, which is where Memory then reads the code.
class AsmCommands : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        EMU_ResetAssemblerCommands();
        LINK_InitLinkState();
        EMU_State().systemState = 11;
    }
    // Executes one command line and turns its outcome into a string: empty for success, the raised
    // key for an error, and "(quiet)" when the command failed without a key. Comparing with ""
    // therefore also catches a silent failure.
    std::string Run(const std::string& text) {
        // The static flag makes the interpreter, module and device setup happen once per process,
        // in whichever test calls Run first.
        static bool numbered = false;
        if (!numbered) {
            CBF_ResetInterpreter();
            CBF_ResetArgumentStacks();
            HOST_ResetModules();
            HOST_NumberDevices();
            numbered = true;
        }
        // These calls come before each command so that nothing carries over from the one before:
        // the device and module are selected again, an old key cannot be taken for this command's,
        // and the radix is back at 16.
        HOST_SetCurrentDevice(EMU_DebuggerDescriptor());
        CBF_SelectModule();
        CBF_ResetErrorState();
        PAR_SetRadixMode(16);
        if (CBF_ExecuteCommand(text.c_str())) return "";
        const char* key = CBF_LastRaisedKey();
        return key ? key : "(quiet)";
    }
    std::vector<std::uint8_t> Memory(std::uint32_t at, std::uint32_t n) {
        std::vector<std::uint8_t> out(n);
        // A failed read marks the test as failed but does not end it, and the caller still gets n
        // bytes, which are zero unless the read filled them.
        EXPECT_EQ(EMU_ReadMemoryBlock(P(at), n, 0, out.data()), 1);
        return out;
    }
};

// The cross assembler's code for H8S lines at address 0; empty when it is not installed.
std::vector<std::uint8_t> Reference(const std::vector<std::string>& lines) {
    if (std::system("h8300-hms-as --version > /dev/null 2>&1") != 0) return {};
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // string literal.
    char dir[] = "/tmp/zq7-asmref-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string d = dir;
    {
        // The inner block closes the source stream before the tools run; otherwise the assembler
        // could read a file whose last lines are still in the buffer.
        std::ofstream s(d + "/x.s");
        s << "\t.h8300s\n\t.text\n";
        for (const std::string& l : lines) s << "\t" << l << "\n";
        std::ofstream(d + "/x.ld") << "SECTIONS { .text 0 : { *(.text) } }\n";
    }
    // The subshell lets one redirection silence all three tools, and && ends the chain at the
    // first failure. objcopy then leaves only the raw bytes of .text, without headers.
    const std::string cmd = "(cd " + d + " && h8300-hms-as -o x.o x.s && h8300-hms-ld -T x.ld -o x.x x.o" +
                            " && h8300-hms-objcopy -O binary -j .text x.x x.bin) > /dev/null 2>&1";
    std::vector<std::uint8_t> bytes;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(d + "/x.bin", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // If the directory cannot be removed the bytes are dropped too, so the caller treats the
    // reference as unavailable.
    if (std::system(("rm -rf " + d).c_str()) != 0) bytes.clear();
    return bytes;
}

// Only the first line names an address; the others continue where the last code ended. The lengths
// are 4, 2, 2 and 4 bytes, so the next address moves from 0x1000 to 0x100C and the length is 12.
TEST_F(AsmCommands, LinesGoToMemoryAndContinueBehindTheCode) {
    const std::vector<std::string> lines = {"mov.w #0x1234,r0", "nop", "add.b #0x12,r1l", "mov.l @er2,er3"};
    ASSERT_EQ(Run("Data.Assemble 0x1000 " + lines[0]), "");
    EXPECT_EQ(Memory(0x1000, 4), (std::vector<std::uint8_t>{0x79, 0x00, 0x12, 0x34}));
    EXPECT_EQ(EMU_AssemblerNextAddress().offset, 0x1004u);
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(Run("Data.Assemble " + lines[i]), "") << lines[i];
    const std::uint32_t length = EMU_AssemblerNextAddress().offset - 0x1000;
    EXPECT_EQ(length, 12u);
    // The reference is linked at address 0 and the code under test lies at 0x1000. They can still
    // be compared because none of these lines holds a branch or an absolute address.
    const std::vector<std::uint8_t> reference = Reference(lines);
    if (reference.empty()) GTEST_SKIP() << "no cross assembler";
    EXPECT_EQ(Memory(0x1000, length), reference);
}

TEST_F(AsmCommands, RangesAreFilledWithWholeCopies) {
    ASSERT_EQ(Run("Data.Assemble 0x2000--0x2009 nop"), "");
    // The range end is inclusive: 0x2000--0x2009 is ten bytes, five nops of two zero bytes each,
    // and the next address is 0x200A.
    EXPECT_EQ(Memory(0x2000, 10), std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(EMU_AssemblerNextAddress().offset, 0x200Au);
    // The marker is nonzero because a nop is all zeros, so even half a nop written here would
    // show. One byte cannot hold a whole copy, so the command leaves it alone and reports on the
    // message line, while Run still returns "".
    const std::uint8_t marker[] = {0xAA};
    EMU_WriteMemoryChecked(P(0x3000), 1, 0, marker, 0);
    ASSERT_EQ(Run("Data.Assemble 0x3000--0x3000 nop"), "");
    EXPECT_EQ(WIN_MessageLineText(), "range fault");
    EXPECT_EQ(Memory(0x3000, 1), std::vector<std::uint8_t>{0xAA});
}

TEST_F(AsmCommands, ErrorsOfALine) {
    EXPECT_EQ(Run("Data.Assemble 0x1000 mov.w #0x1234"), "##ASS_WaitFor_Comma");
    EXPECT_EQ(Run("Data.Assemble 0x1000 frob r0"), "##ASS_Syntax_Error");
}

// Adds what compiling from a file needs: all four directories of the file layer point to the
// test's own temporary directory, and buffers, editors and symbols start empty. TearDown takes the
// driver override away again, since it would otherwise stay for later tests in the same process.
class AsmSources : public AsmCommands {
protected:
    TempDir dir;
    void SetUp() override {
        AsmCommands::SetUp();
        FILE_ResetLayer();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(), dir.path().c_str());
        EDIT_ResetBuffers();
        EDIT_ResetEditors();
        SYM_Reset();   // the labels of a compiled source go to its user symbols
    }
    void TearDown() override {
        SYM_Reset();
        WIN_ResetWindowRecords();
        EDIT_ResetEditors();
        EDIT_ResetBuffers();
        FILE_SetDriverOverride(nullptr);
        FILE_ResetLayer();
        AsmCommands::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when a command opens it. Binary mode keeps the line ends as given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

TEST_F(AsmSources, EditorCompileWritesTheCodeOrMarksTheError) {
    const std::string file = Write("prog.asm", "start: nop\n  bra start\n");
    ASSERT_EQ(Run("Data.PROGRAM 0x3000 " + file), "");
    WindowRecord* w = WIN_CurrentWindow();
    EditBuffer* b = EDIT_WindowBuffer(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(EDIT_CompileBuffer(), 1);
    EXPECT_EQ(EDIT_WindowMessage(w), "compiled successfully.");
    // The branch lies at 0x3002 and counts from the address behind it, 0x3004; going back to start
    // at 0x3000 is -4, hence 0xFC.
    EXPECT_EQ(Memory(0x3000, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x40, 0xFC}));
    EDIT_SetBufferText(b, "  nop\n  nop\n  frob r0\n");
    WIN_SetCurrentWindow(w);   // the window whose Compile button is pressed
    EXPECT_EQ(EDIT_CompileBuffer(), 0);
    EXPECT_STREQ(EDIT_LastCompileError().key, "##ASS_Syntax_Error");
    EXPECT_EQ(w->cursorLine, 2);
    EXPECT_EQ(w->cursorColumn, 2);   // at the unknown mnemonic
}

TEST_F(AsmSources, LabelsBecomeUserSymbols) {
    SYM_Reset();
    Write("zq7.asm", "  nop\nloop: bra loop\n");
    ASSERT_EQ(Run("Data.ReProgram 0x5000"), "");
    // The label is at 0x5002 and the branch jumps to itself, so the displacement from 0x5004 is
    // -2, or 0xFE.
    EXPECT_EQ(Memory(0x5000, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x40, 0xFE}));
    const SymbolItem* item = SYM_FindSymbolBelow(0x5002);
    ASSERT_NE(item, nullptr);
    // The name is taken with its stored length and not up to a terminator.
    EXPECT_EQ(std::string(item->name, item->nameLength), "loop");
    SYM_Reset();
}

TEST_F(AsmSources, ReProgramStopsWithTheErrorsKey) {
    Write("zq7.asm", "  mov.w #0x1234,r0\n");
    ASSERT_EQ(Run("Data.ReProgram 0x4000"), "");
    EXPECT_EQ(Memory(0x4000, 4), (std::vector<std::uint8_t>{0x79, 0x00, 0x12, 0x34}));
    // Writing the same name again replaces the source, so the second run compiles the faulty text.
    // The error line counts from 0, which makes the second line number 1.
    Write("zq7.asm", "  nop\n  frob r0\n");
    Run("Data.ReProgram 0x4100");
    EXPECT_STREQ(EDIT_LastCompileError().key, "##ASS_Syntax_Error");
    EXPECT_EQ(EDIT_LastCompileError().line, 1);
}

}  // namespace

namespace {

// The keywords of a command table with its includes expanded, in the order a command line meets them.
void Keywords(const CommandEntry* table, std::vector<std::string>& out) {
    // An entry with flags 0 ends the table. Includes are followed recursively at their own
    // position, which keeps the order of a lookup; headers and entries without a keyword add
    // nothing.
    for (const CommandEntry* e = table; e->flags; ++e) {
        if (CBF_Kind(e) == CMD_INCLUDE) {
            if (e->value) Keywords(CBF_ValueTable(e->value), out);
        } else if (CBF_Kind(e) != CMD_HEADER && e->keyword) {
            out.push_back(e->keyword);
        }
    }
}

std::size_t Place(const std::vector<std::string>& words, const char* keyword) {
    // A word that is missing gives words.size(), a place behind all the others, so the test for
    // LOAD being below the size is a test that it is there at all.
    return static_cast<std::size_t>(std::find(words.begin(), words.end(), keyword) - words.begin());
}

// The group holds the debugger's own commands, then the memory views', the list windows', the
// loaders' and the trace layer's parts, whichever layer registers its part first.
TEST(DataGroup, EachLayersPartHasItsOwnPlaceWhateverTheOrder) {
    std::vector<std::string> wired;
    Keywords(EMU_DataGroupTable(), wired);
    ASSERT_LT(Place(wired, "LOAD"), wired.size());
    EXPECT_LT(Place(wired, "PROGRAM"), Place(wired, "S"));   // the assembler's commands first
    EXPECT_LT(Place(wired, "S"), Place(wired, "L"));
    EXPECT_LT(Place(wired, "GREP"), Place(wired, "LOAD"));
    EXPECT_LT(Place(wired, "LOAD"), Place(wired, "PRO"));
    // The included tables are collected in their present order: memory views, lists, loaders,
    // trace. Registering them again from last to first must then give the same keyword order,
    // because the place depends on the part's identifier and not on the time of the call.
    std::vector<const CommandEntry*> parts;
    for (const CommandEntry* e = EMU_DataGroupTable(); e->flags; ++e)
        if (CBF_Kind(e) == CMD_INCLUDE) parts.push_back(CBF_ValueTable(e->value));
    ASSERT_EQ(parts.size(), 4u);
    EMU_AddDataCommands(EMU_DATA_TRACE, parts[3]);
    EMU_AddDataCommands(EMU_DATA_LOADERS, parts[2]);
    EMU_AddDataCommands(EMU_DATA_LIST, parts[1]);
    EMU_AddDataCommands(EMU_DATA_MEMORY, parts[0]);
    std::vector<std::string> again;
    Keywords(EMU_DataGroupTable(), again);
    EXPECT_EQ(again, wired);
}

}  // namespace
