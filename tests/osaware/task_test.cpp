// Task names from each source in their order, the task argument, the current-task word, the name
// list commands, TASK.RESet and its STOre lines.
#include <gtest/gtest.h>

#include "core/error.h"
#include "debug/task_hooks.h"
#include "osaware/machine.h"
#include "osaware_fixture.h"
#include "task_encoder.h"
#include "win/output.h"

namespace {

using taskenc::Program;

class Tasks : public TaskFixture {};

// Name program 1 names ids below 0x100 "n" + the id in hex, and leaves others without a text;
// name program 0 gives the id divided by 16.
std::vector<std::uint8_t> NamingFile(bool textNames = true) {
    Program text;
    text.Load(0, 0);
    const std::size_t skip = text.Here();
    text.Branch(CMD_BGE, 0, 0x100);
    text.PrintText("n").Print(0, 2);
    text.Patch(skip, text.Here());
    text.Return();
    Program number;
    number.Load(0, 0).Alu(7, 0, 16).Save(0, 0).Return();
    taskenc::File f;
    if (textNames) f.Slot(TASK_REC_NAME1, text);
    f.Slot(TASK_REC_NAME0, number);
    return f.Bytes();
}

TEST_F(Tasks, NamesComeFromTheTypedListTheReservedIdsThePrograms) {
    // No source: 8 hexadecimal digits; both reserved ids are 0, so 0 is the other task.
    EXPECT_EQ(TASK_TaskName(0x1234), "00001234");
    EXPECT_EQ(TASK_TaskName(0), "(other)");
    ASSERT_EQ(Load(NamingFile()), "");
    EXPECT_EQ(TASK_TaskName(0x42), "n42");
    ASSERT_EQ(TASK_Names().size(), 1u);
    EXPECT_TRUE(TASK_Names()[0].automatic);
    EXPECT_EQ(TASK_TaskName(0x320), "50.");   // no text: the number program, with its '.'
    ASSERT_EQ(Run("TASK.NAME.Set 0x42 \"typed\""), "");
    EXPECT_EQ(TASK_TaskName(0x42), "typed");
    ASSERT_EQ(Load(NamingFile(false)), "");
    EXPECT_TRUE(TASK_Names().empty());   // a new configuration clears the list
    EXPECT_EQ(TASK_TaskName(0x42), "4.");
    TASK_SetReservedIds(0x80000000, 0x80000001);
    EXPECT_EQ(TASK_TaskName(0x80000001), "(kernel)");
    EXPECT_EQ(TASK_TaskName(0x80000000), "(other)");
}

// A name program that raises leaves the output where it was: printing goes on into no buffer of
// the naming that is gone.
TEST_F(Tasks, ANameProgramThatRaisesGivesTheOutputBack) {
    Program text;
    text.PrintText("half").Error("no names here");
    taskenc::File f;
    f.Slot(TASK_REC_NAME1, text);
    ASSERT_EQ(Load(f.Bytes()), "");
    const OutputDevice before = WIN_Output();
    EXPECT_EQ(CBF_RunCatching([] { TASK_TaskName(0x42); }), 0);
    EXPECT_EQ(CBF_LastRaisedKey(), std::string("#task_usrferr"));
    EXPECT_EQ(WIN_Output().textBuffer, before.textBuffer);
    EXPECT_EQ(WIN_Output().mode, before.mode);
    EXPECT_EQ(WIN_Output().cellBuffer, before.cellBuffer);
    // The naming is over: the next name asks the program again.
    CBF_ResetErrorState();
    EXPECT_EQ(CBF_RunCatching([] { TASK_TaskName(0x43); }), 0);
    EXPECT_EQ(CBF_LastRaisedKey(), std::string("#task_usrferr"));
}

TEST_F(Tasks, AnAutomaticNameIsAskedAgainEachTime) {
    ASSERT_EQ(Load(NamingFile()), "");
    EXPECT_EQ(TASK_TaskName(0x10), "n10");
    TASK_Names()[0].name = "stale";
    EXPECT_EQ(TASK_TaskName(0x10), "n10");
    EXPECT_EQ(TASK_Names().size(), 1u);
}

TEST_F(Tasks, TheNameListCommands) {
    ASSERT_EQ(Run("TASK.NAME.Set 0x100 \"first\""), "");
    ASSERT_EQ(Run("TASK.NAME.Set 0x200 \"other\""), "");
    ASSERT_EQ(Run("TASK.NAME.Set 0x100 \"second\""), "");
    ASSERT_EQ(TASK_Names().size(), 2u);
    EXPECT_EQ(TASK_Names()[0].name, "second");
    ASSERT_EQ(Run("TASK.NAME.Set 0x300 \"" + std::string(32, 'x') + "\""), "");
    EXPECT_EQ(WIN_MessageLineText(), "too long task name");
    EXPECT_EQ(TASK_Names().size(), 2u);
    ASSERT_EQ(Run("TASK.NAME.Set 0x300 \"" + std::string(31, 'y') + "\""), "");
    EXPECT_EQ(TASK_Names().size(), 3u);
    WindowRecord* w = Open("TASK.NAME");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 1), "   magic name                             flag");
    EXPECT_EQ(Line(w, 0), "00000100 second                           m");
    ASSERT_EQ(Run("TASK.NAME.DELete 0x100"), "");
    EXPECT_EQ(TASK_Names()[0].id, 0x200u);
    ASSERT_EQ(Run("TASK.NAME.RESet"), "");
    EXPECT_TRUE(TASK_Names().empty());
}

// A configuration command that reads a task argument and shows the id it got.
std::vector<std::uint8_t> TaskArgumentFile() {
    Program p;
    p.ArgTask().EndArgs().Return();
    const Program message = taskenc::Descriptor(5, {}, Program().Print(2).Return());
    p.bytes.insert(p.bytes.end(), message.bytes.begin(), message.bytes.end());
    taskenc::File f;
    f.Command("ID", p);
    return f.Bytes();
}

TEST_F(Tasks, TheTaskArgumentTakesHexAddressesAndNames) {
    ASSERT_EQ(Load(TaskArgumentFile()), "");
    ASSERT_EQ(Run("TASK.NAME.Set 0x1234 \"worker\""), "");
    struct Case {
        const char* argument;
        const char* shown;
    } const cases[] = {
        {"0x1234", "00001234"}, {"D:0x88", "00000088"}, {"\"worker\"", "00001234"}, {"12.", "00000000"}, {"", "00000000"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("TASK.ID ") + c.argument), "") << c.argument;
        EXPECT_EQ(WIN_MessageLineText(), c.shown) << c.argument;
    }
    EXPECT_EQ(Run("TASK.ID \"nobody\""), "##task_nstask");
}

TEST_F(Tasks, TheCurrentTaskWordFromTheConfigurationFunctionOrItsArgument) {
    AddressValue at{};
    EXPECT_EQ(TASK_GetMagic(&at), 0);
    ASSERT_EQ(Load(taskenc::File().Bytes(), "0x4000"), "");
    EXPECT_EQ(TASK_GetMagic(&at), 4);
    EXPECT_EQ(at.offset, 0x4000u);
    EXPECT_EQ(at.access, ACCESS_D);
    // A function named TASK.CONFIG answers "magic" and "magicsize" (the string at frame 8).
    Program magic;
    magic.LoadI(0x5000).Save(0, 0).Raw({CMD_ALU, 9, 8, 0, 0, 0, 0, 0}).Text("magic");
    const std::size_t done = magic.Here();
    magic.Branch(CMD_BEQ, 0, 0);
    magic.LoadI(2).Save(0, 0);
    magic.Patch(done, magic.Here());
    magic.Return();
    taskenc::File f;
    f.Function("TASK.CONFIG", 1, TASK_RESULT_STRING, 0, magic);
    ASSERT_EQ(Load(f.Bytes(), "0x4000"), "");
    EXPECT_EQ(TASK_GetMagic(&at), 2);
    EXPECT_EQ(at.offset, 0x5000u);
    EXPECT_EQ(Print("TASK.CONFIG(\"magic\")"), "5000");
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_EQ(TASK_GetMagic(&at), 0);
}

TEST_F(Tasks, ResetAndItsStoreLines) {
    EMU_SetTaskBackground(0);
    EXPECT_EQ(Print("TASK.BACK()"), "0");
    ASSERT_EQ(Run("TASK.NAME.Set 0x10 \"a\""), "");
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_TRUE(TASK_Names().empty());
    EXPECT_EQ(Print("TASK.BACK()"), "1");
    ASSERT_EQ(Run("CSTO"), "");
    std::string text = COM_StoreClipboardText();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::size_t at = text.find("TASK.RESET\n");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t next = at + 11, end = text.find('\n', next);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(next, end - next).find_first_not_of(' '), std::string::npos);   // and an empty line
}

TEST_F(Tasks, TaskNamesForAChoiceListAreQuotedTextsSeparatedByByteOne) {
    // A stack program that lists the tasks 0x10 and 0x20, and names for them.
    Program stack;
    stack.Load(0, 0);
    const std::size_t notFirst = stack.Here();
    stack.Branch(CMD_BNE, 0, 0);
    stack.LoadI(0x10).Save(0, 16).Return();
    stack.Patch(notFirst, stack.Here());
    const std::size_t notSecond = stack.Here();
    stack.Branch(CMD_BNE, 0, 0x10);
    stack.LoadI(0x20).Save(0, 16).Return();
    stack.Patch(notSecond, stack.Here());
    stack.LoadI(0).Save(0, 16).Return();
    taskenc::File f;
    f.Slot(TASK_REC_STACK, stack);
    ASSERT_EQ(Load(f.Bytes()), "");
    EXPECT_EQ(TASK_TaskList(), (std::vector<std::uint32_t>{0x10, 0x20}));
    ASSERT_EQ(Run("TASK.NAME.Set 0x10 \"alpha\""), "");
    char buffer[64];
    TASK_ListTaskNames(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "\"alpha\"\x01" "00000020");
    ASSERT_EQ(Run("TASK.NAME.Set 0x20 \"beta\""), "");
    TASK_ListTaskNames(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "\"alpha\"\x01\"beta\"");
    TASK_ListTaskNames(buffer, 12);   // the second does not fit with 3 bytes to spare
    EXPECT_EQ(std::string(buffer), "\"alpha\"");
}

}  // namespace

namespace {

// Break.SetTask: a write breakpoint on the current-task word that stops only when the task's id is
// written into it; without such a word there is no way to see the switch.
TEST_F(Tasks, BreakSetTaskWatchesTheCurrentTaskWordForTheTask) {
    EXPECT_EQ(Run("Break.SetTask 0x1234"), "#task_noway");
    EXPECT_TRUE(Breakpoints().empty());
    ASSERT_EQ(Load(taskenc::File().Bytes(), "0x4000"), "");
    ASSERT_EQ(Run("Break.SetTask 0x1234"), "");
    ASSERT_EQ(Breakpoints().size(), 1u);
    const BreakpointRecord* b = Breakpoints()[0];
    EXPECT_EQ(b->start.offset, 0x4000u);
    EXPECT_EQ(b->types, BP_WRITE);
    ASSERT_NE(b->options & BPO_DATA, 0u);
    const BreakData* d = EMU_BreakDataEntry(b->data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 1u);
    EXPECT_EQ(d->width, 4u);
    EXPECT_EQ(d->entries[0][1], 0x1234u);
    ASSERT_EQ(Run("Break.Delete"), "");
}

}  // namespace
