// Task configuration files: the loader's records and its errors, the extension files it hands on,
// the task functions a configuration defines, and its commands with their windows and messages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "debug/popup.h"
#include "win/guievent.h"

#include "core/error.h"
#include "core/help/help.h"
#include "core/help/help_build.h"
#include "debug/device.h"
#include "debug/task_hooks.h"
#include "win/refresh.h"
#include "osaware/machine.h"
#include "osaware/extension.h"
#include "win/area.h"
#include "osaware/windows.h"
#include "osaware_fixture.h"
#include "task_encoder.h"

namespace {

using taskenc::Program;

class TaskConfig : public TaskFixture {};

TEST_F(TaskConfig, AHeaderAndAnEndRecordLoadAnEmptyCommandGroup) {
    const std::uint32_t before = TASK_Generation();
    ASSERT_EQ(Load(taskenc::File().Bytes()), "");
    EXPECT_EQ(TASK_OtherGroup().flags & CMD_DISABLED, 0u);
    EXPECT_EQ(CBF_ValueTable(TASK_OtherGroup().value)->flags, 0u);
    EXPECT_GT(TASK_Generation(), before);
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_NE(TASK_OtherGroup().flags & CMD_DISABLED, 0u);
}

TEST_F(TaskConfig, RecordErrorsLeaveTheConfigurationCleared) {
    const Program ret = Program().Return();
    std::vector<std::vector<std::uint8_t>> bad;
    taskenc::File two;
    two.maxCommands = 1;
    two.Command("A", ret).Command("B", ret);
    bad.push_back(two.Bytes());
    bad.push_back(taskenc::File().Slot(TASK_REC_NAME1, ret).Bytes(false));   // no end record
    bad.push_back(taskenc::File().Record(4, {}, ret.bytes).Bytes());          // a type not accepted
    taskenc::File five;
    for (int k = 0; k < 5; ++k) five.Function("F", 1, 0, 0, ret);
    bad.push_back(five.Bytes());
    std::vector<std::uint8_t> beyond = taskenc::File().Slot(TASK_REC_NAME0, ret).Bytes();
    beyond[TASK_CONFIG_HEADER + 2] = 0xFF;   // a record longer than the data
    bad.push_back(beyond);
    for (const auto& bytes : bad) {
        ASSERT_EQ(Load(taskenc::File().Slot(TASK_REC_NAME1, ret).Bytes()), "");
        EXPECT_EQ(Load(bytes), "#task_taskder");
        EXPECT_TRUE(TASK_Config().image.empty());
        EXPECT_EQ(TASK_Config().names[1], 0u);
        EXPECT_NE(TASK_OtherGroup().flags & CMD_DISABLED, 0u);
    }
}

TEST_F(TaskConfig, ExtensionFilesGoToTheExtensionLoaderAndOtherMagicsAreRefused) {
    // A file that starts like an extension is the extension loader's, which refuses this one.
    std::vector<std::uint8_t> ext = {'Z', 'Q', '7', 'M', 0, 1, 2, 3};
    EXPECT_EQ(Load(ext, "0x100 7"), "#task_invmagic");
    EXPECT_NE(AREA_Text().find("wrong file magic"), std::string::npos);
    EXPECT_FALSE(EXT_Loaded());
    EXPECT_EQ(TASK_Other(), 0u);
    EXPECT_EQ(TASK_Kernel(), 1u);
    ext[4] = 'X';
    EXPECT_EQ(Load(ext), "#task_invmagic");
    EXPECT_EQ(Load({1, 2, 3}), "#task_invmagic");
}

TEST_F(TaskConfig, FunctionsTakeTheirArgumentsInTheFrameAndReturnTextOrWord) {
    // TASK.TEN: ten characters at frame 0 over the string argument; TASK.SUM: the two numbers.
    Program copy;
    copy.LoadI(0x33323130).Save(0, 0).LoadI(0x37363534).Save(0, 4).LoadI(0x3938).Save(0, 8).Return();
    Program sum;
    sum.Load(0, 0).Alu(0, 4).Save(0, 0).Return();
    taskenc::File f;
    f.Function("TASK.TEN", TASK_RESULT_STRING, TASK_RESULT_STRING, 0, copy);
    f.Function("TASK.SUM", 1, 1, 1, sum);
    ASSERT_EQ(Load(f.Bytes()), "");
    EXPECT_EQ(EMU_TaskFunctions()[0].argcount, 1u);
    EXPECT_EQ(EMU_TaskFunctions()[0].argtypes[0], PAR_STRING);
    EXPECT_EQ(EMU_TaskFunctions()[1].argcount, 2u);
    EXPECT_EQ(Print("TASK.TEN(\"abc\")"), "0123456789");
    EXPECT_EQ(Print("TASK.SUM(0x30,0x12)"), "42");
    EXPECT_EQ(Run("PRINT TASK.F3()"), "#task_fndef");
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_STREQ(EMU_TaskFunctions()[0].name, "TASK.F1");
    EXPECT_EQ(Run("PRINT TASK.F1()"), "#task_fndef");
}

TEST_F(TaskConfig, AMessageCommandShowsItsLineAndArgumentErrorsStopIt) {
    // MODE [SLOW|FAST]: the keyword's value stays in the accumulator, which the message prints.
    Program mode;
    mode.ArgKeyword({{"SLOW", 1}, {"FAST", 2}}).EndArgs().Return();
    const Program message = taskenc::Descriptor(5, {}, Program().PrintText("mode ").Print(2).Return());
    mode.bytes.insert(mode.bytes.end(), message.bytes.begin(), message.bytes.end());
    // RANGE <from> <to>: the two numbers are kept in the command's frame, which the message reads.
    Program range;
    range.ArgNumber("from").Save(0, 0).ArgNumber("to").Save(0, 4).EndArgs().Return();
    const Program both = taskenc::Descriptor(5, {}, Program().Load(0, 0).Print(2).Load(0, 4).Print(2).Return());
    range.bytes.insert(range.bytes.end(), both.bytes.begin(), both.bytes.end());
    Program fail;
    fail.EndArgs().Error("no kernel here");
    taskenc::File f;
    f.Command("MODE", mode).Command("FAIL", fail).Command("RANGE", range);
    ASSERT_EQ(Load(f.Bytes()), "");
    ASSERT_EQ(Run("TASK.RANGE 0x1234 0x5678"), "");
    EXPECT_EQ(WIN_MessageLineText(), "00001234 00005678");
    ASSERT_EQ(Run("TASK.MODE FAST"), "");
    EXPECT_EQ(WIN_MessageLineText(), "mode 00000002");
    ASSERT_EQ(Run("TASK.MODE"), "");   // no word: the first entry
    EXPECT_EQ(WIN_MessageLineText(), "mode 00000001");
    EXPECT_EQ(Run("TASK.MODE MEDIUM"), "##task_unenum");
    EXPECT_EQ(Run("TASK.FAIL"), "#task_usrferr");
    EXPECT_STREQ(HELP_InsertedString(HELP_PARAMETER_STRING), "no kernel here");
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_EQ(Run("TASK.MODE"), "##cbf_invcomm");   // gone with the configuration
}

// A window program that raises shows its message in the window once: the refreshes run it again
// only when the target has changed (or the configuration, which ends the window's program).
TEST_F(TaskConfig, AWindowWhoseProgramRaisesShowsItsErrorOnce) {
    std::ifstream in(std::string(ZQ7_SOURCE_DIR) + "/src/core/help/messages.txt");
    std::vector<std::uint8_t> db;
    std::string error;
    ASSERT_TRUE(HELP_BuildDatabase(std::string(std::istreambuf_iterator<char>(in), {}), &db, &error)) << error;
    HELP_Reset();
    ASSERT_EQ(HELP_OpenManualFile(WriteFile("man.zq7", db).c_str()), 1);
    Program body;
    body.PrintText("partly").NewLine().Error("no kernel here");
    Program command;
    command.EndArgs().Return();
    const Program d = taskenc::Descriptor(4, {"head"}, body);
    command.bytes.insert(command.bytes.end(), d.bytes.begin(), d.bytes.end());
    taskenc::File f;
    f.Command("BAD", command);
    ASSERT_EQ(Load(f.Bytes()), "");
    WindowRecord* w = Open("TASK.BAD");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), "no kernel here");
    EXPECT_EQ(Line(w, 1), "");
    EXPECT_EQ(CBF_LastRaisedKey(), std::string("#task_usrferr"));
    CBF_ResetErrorState();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(CBF_RunCatching([] { WIN_RefreshWindows(1); }), 1);
    EXPECT_EQ(CBF_LastRaisedKey(), nullptr);   // not run again
    EXPECT_EQ(Line(w, 0), "no kernel here");
    EMU_MarkTargetChanged();
    EXPECT_EQ(CBF_RunCatching([] { WIN_RefreshWindows(1); }), 1);
    EXPECT_EQ(CBF_LastRaisedKey(), std::string("#task_usrferr"));
    CBF_ResetErrorState();
    EXPECT_EQ(CBF_RunCatching([] { WIN_RefreshWindows(1); }), 1);
    EXPECT_EQ(CBF_LastRaisedKey(), nullptr);
    ASSERT_EQ(Load(f.Bytes()), "");
    EXPECT_EQ(CBF_RunCatching([] { WIN_RefreshWindows(1); }), 1);
    EXPECT_EQ(Line(w, 0), "task configuration changed");
    HELP_Reset();
}

TEST_F(TaskConfig, AWindowCommandDrawsItsItemsAndRunsTheirCommand) {
    Program body;
    body.LoadI(0x2000).ListItem("Data.dump").PrintText("first").NewLine();
    body.LoadI(0x3000).ListItem("Data.List").PrintText("second").NewLine();
    body.LoadI(0x4000).ListItem("Data.dump", "TCB").PrintText("third").NewLine().Return();
    Program command;
    command.EndArgs().Return();
    const Program d = taskenc::Descriptor(4, {"head one", "head two"}, body);
    command.bytes.insert(command.bytes.end(), d.bytes.begin(), d.bytes.end());
    taskenc::File f;
    f.Command("LIST", command);
    ASSERT_EQ(Load(f.Bytes()), "");
    WindowRecord* w = Open("TASK.LIST");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 2), "head one");
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 1), "head two");
    EXPECT_EQ(w->cells[(w->maxHeaderLines - 2) * w->bufferColumns] & 0xFFFFFF00u, 0xC400u);
    EXPECT_EQ(w->cells[(w->maxHeaderLines - 1) * w->bufferColumns] & 0xFFFFFF00u, 0xC800u);
    EXPECT_EQ(Line(w, 0), "first");
    EXPECT_EQ(Line(w, 1), "second");
    EXPECT_EQ(TASK_ItemAtCell(w, 2, 1), 1);
    EXPECT_EQ(TASK_ItemCommand(w, TASK_ItemAtCell(w, 0, 0)), "Data.dump D:0x2000");
    EXPECT_EQ(TASK_ItemAtCell(w, 30, 0), -1);   // the rest of the line belongs to no item

    // A click selects an item and its address for the address pop-up; the window gets the item's
    // menu (the address pop-up, or the menu the item names) only from the right button, so that
    // no button bar stands for it.
    const std::filesystem::path menu = dir / "m.men";
    std::ofstream(menu) << "MENU \"EMU:TCB\"\n(\n  MENUITEM \"show\" \"PRINT 33\"\n)\n";
    ASSERT_EQ(Run("MENU.ReProgram " + menu.string()), "");
    const auto click = [&](int line, int message) {
        w->cursorColumn = 1;
        w->cursorLine = line;
        return w->windowProc(w, message);
    };
    ASSERT_EQ(click(0, WIN_MSG_PRESS), 1);
    EXPECT_EQ(w->localMenu, nullptr);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x2000u);
    // A right click leaves the pop-up to the window system, which opens it only on a 0.
    EXPECT_EQ(click(0, WIN_MSG_CONTEXT), 0);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_STREQ(w->localMenu[0].help, EMU_AddressPopupMenu()[0].help);
    ASSERT_EQ(click(2, WIN_MSG_PRESS), 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x4000u);
    EXPECT_EQ(click(2, WIN_MSG_CONTEXT), 0);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_STREQ(w->localMenu[0].help, "show");
    EXPECT_EQ(w->localMenu[1].flags, 0u);
    w->localMenu[0].handler(w->localMenu[0].value);
    EXPECT_EQ(WIN_MessageLineText(), "33");
    // A new configuration generation leaves the window empty with a mark.
    ASSERT_EQ(Run("TASK.RESet"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0), "task configuration changed");
    EXPECT_EQ(Line(w, 1), "");
    EXPECT_EQ(TASK_ItemAtCell(w, 2, 0), -1);
}

}  // namespace
