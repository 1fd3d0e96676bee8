// Extension files: the loader's checks and bounds, the EXTension group, the initialisation run and
// the services an extension built by the PowerPC compiler answers (modules, space ids,
// translations, tasks).
#include <gtest/gtest.h>

#include "osaware/ext_services.h"
#include "osaware/extension.h"

#include <cstring>
#include "osaware_fixture.h"
#include "ext_encoder.h"
#include "win/area.h"
#include "win/msgline.h"
#include "win/output.h"
#include "debug/popup.h"
#include "win/guievent.h"
#include "win/window.h"
#include "win/winmgr.h"
#include <fstream>

namespace {

class Extension : public TaskFixture {
protected:
    void SetUp() override {
        TaskFixture::SetUp();
        EXT_ResetForTests();
    }
    void TearDown() override {
        EXT_ResetForTests();
        TaskFixture::TearDown();
    }
    // EXTension.CONFIG of a file of these bytes: "" or the raised key.
    std::string Config(const extenc::File& f, const std::string& args = "") {
        return Run("EXTension.CONFIG " + WriteFile("e.zq7", f.Bytes()) + (args.empty() ? "" : " " + args));
    }
    // A file whose code is one blr: its initialisation registers nothing.
    static extenc::File Empty() {
        extenc::File f;
        f.text = {0x4E, 0x80, 0x00, 0x20};
        return f;
    }
    bool Printed(const std::string& text) { return AREA_Text().find(text) != std::string::npos; }
};

TEST_F(Extension, TheImageBoundsFollowTheVersionAndTheLengthFields) {
    extenc::File f = Empty();
    f.data.assign(0x100, 0x5A);
    ASSERT_EQ(Config(f), "");
    ASSERT_TRUE(EXT_Loaded());
    const PpcImage& m = EXT_Image();
    EXPECT_EQ(m.textEnd, 4u);
    EXPECT_EQ(m.dataStart, 0xF000u);
    EXPECT_EQ(m.dataEnd, 0x11000u);
    EXPECT_EQ(m.stackTop, 0x10000u);
    EXPECT_EQ(EXT_PersistentData()[0x1000], 0x5A);   // the data image at the data address
    EXPECT_EQ(EXT_PersistentData()[0x10FF], 0x5A);
    EXPECT_EQ(EXT_PersistentData()[0x1100], 0);       // then the zeroed heap

    // Version 3: long fields, its own data address and heap start.
    f.version = "003";
    f.longText = f.longData = f.longEntry = f.heap = true;
    f.dataAddress = 0x20000;
    f.heapStart = 0x24000;
    ASSERT_EQ(Run("EXTension.DEBUG 1"), "");
    ASSERT_EQ(Config(f), "");
    EXPECT_EQ(EXT_Image().dataStart, 0x1F000u);
    EXPECT_EQ(EXT_Image().dataEnd, 0x24000u);
    EXPECT_EQ(EXT_Version(), 3u);
    EXPECT_TRUE(Printed("Loaded Extension: test, Version: 003"));
    EXPECT_TRUE(Printed("Data Address: 00020000"));
    EXPECT_TRUE(Printed("Heap Start:   00024000"));
}

TEST_F(Extension, FormatErrorsNameTheFieldAndLoadNothing) {
    struct Case {
        const char* what;
        extenc::File file;
        const char* message;
    };
    std::vector<Case> cases;
    const auto with = [&](const char* what, const char* message, auto change) {
        extenc::File f = Empty();
        change(f);
        cases.push_back({what, f, message});
    };
    with("version 3 without a heap start", "wrong heap start magic", [](extenc::File& f) { f.version = "003"; });
    with("version 2 with a heap start", "wrong text start magic", [](extenc::File& f) {
        f.heap = true;
        f.heapStart = 0x11000;
    });
    with("data start below the text end", "data segment overlaps text segment", [](extenc::File& f) {
        f.text.resize(0x10);
        f.longData = true;
        f.dataAddress = 0x1000;
    });
    with("data address below the stack, which would wrap", "data segment overlaps text segment", [](extenc::File& f) {
        f.longData = true;
        f.dataAddress = 0x800;
    });
    with("version 004", "invalid extension file version", [](extenc::File& f) { f.version = "004"; });
    with("version 100", "invalid extension file version", [](extenc::File& f) { f.version = "100"; });
    with("data beyond the heap start", "data segment exceeds heap start", [](extenc::File& f) { f.data.resize(0x1001); });
    with("a heap start far away", "data segment exceeds heap start", [](extenc::File& f) {
        f.version = "003";
        f.heap = true;
        f.heapStart = 0xF0000000;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Config(Empty()), "");
        AREA_ResetForTests();
        EXPECT_EQ(Config(c.file), "#task_invmagic");
        EXPECT_TRUE(Printed(c.message)) << AREA_Text();
        EXPECT_FALSE(EXT_Loaded());
    }
    // A file cut anywhere is refused, never loaded from what a short read left.
    const std::vector<std::uint8_t> whole = Empty().Bytes();
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_EQ(Run("EXTension.CONFIG " + WriteFile("cut.zq7", cut)), "#task_invmagic") << n;
        EXPECT_FALSE(EXT_Loaded());
    }
    std::vector<std::uint8_t> wrongEnd = whole;
    wrongEnd.back() = 'X';
    EXPECT_EQ(Run("EXTension.CONFIG " + WriteFile("end.zq7", wrongEnd)), "#task_invmagic");
    EXPECT_TRUE(Printed("wrong file end magic"));
}

TEST_F(Extension, DebugLevelAndReset) {
    ASSERT_EQ(Run("EXTension.DEBUG 2"), "");
    EXPECT_EQ(EXT_DebugLevel(), 2);
    ASSERT_EQ(Run("EXTension.DEBUG 3"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Allowed Debug Values: 0/1/2");
    EXPECT_EQ(EXT_DebugLevel(), 2);
    ASSERT_EQ(Run("EXTension.DEBUG"), "");
    EXPECT_EQ(EXT_DebugLevel(), 0);

    ASSERT_EQ(Config(Empty()), "");
    const std::uint32_t generation = EXT_Generation();
    ASSERT_EQ(Run("EXTension.RESet"), "");
    EXPECT_FALSE(EXT_Loaded());
    EXPECT_GT(EXT_Generation(), generation);
    EXPECT_EQ(TASK_Other(), 0u);
    EXPECT_EQ(TASK_Kernel(), 1u);
}

TEST_F(Extension, AnInitialisationThatFailsLeavesNothingLoaded) {
    extenc::File f = Empty();
    f.text = {0x7C, 0x6C, 0x42, 0xA6, 0x4E, 0x80, 0x00, 0x20};   // mfspr r3,268; blr
    EXPECT_EQ(Config(f), "");
    EXPECT_EQ(WIN_MessageLineText(), "PPCSIM: register invalid in cmd: 7C6C42A6");
    EXPECT_FALSE(EXT_Loaded());
}

#ifdef ZQ7_OSA_EXTENSIONS

class ModulesExtension : public Extension {
protected:
    extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/modules");
    std::string Load(const std::string& args = "") { return Config(built.AsFile("init"), args); }
};

TEST_F(ModulesExtension, TaskConfigLoadsItForTheTaskAwarenessAndItsResetUnloads) {
    ASSERT_EQ(Run("TASK.CONFIG " + WriteFile("m.zq7", built.AsFile("init").Bytes()) + " 2"), "");
    EXPECT_TRUE(EXT_Loaded());
    EXPECT_TRUE(TASK_Config().extensionLoaded);
    EXPECT_EQ(EXT_Parameter(0), 2u);
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_FALSE(EXT_Loaded());
    EXPECT_FALSE(TASK_Config().extensionLoaded);
}

TEST_F(ModulesExtension, ModuleListRecordsAndRefresh) {
    Write(0x1000, {0, 0, 0, 0});
    ASSERT_EQ(Load("0 0 0x1000"), "");
    const std::vector<ExtModuleId> ids = EXT_GetModuleIds(0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].id, 0x100u);
    EXPECT_EQ(ids[1].id, 0x101u);
    EXPECT_EQ(ids[1].flags, 3u);
    EXPECT_EQ(ids[2].id, 0u);   // the terminating pair is kept

    const ExtModule* m = EXT_GetModule(0x101);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->words[0], 0x101u);
    EXPECT_EQ(m->words[1], 3u);
    EXPECT_EQ(m->first.offset, 0x2100u);
    EXPECT_EQ(m->first.access, ACCESS_D);
    EXPECT_EQ(m->second.offset, 0x8040u);
    EXPECT_STREQ(m->name, "net");
    EXPECT_EQ(EXT_GetModule(0x103), nullptr);   // not in the list
    EXPECT_EQ(EXT_GetModule(0), nullptr);

    EXPECT_FALSE(EXT_RefreshModules());
    Write(0x1000, {0, 0, 0, 1});   // the target loaded one more
    EXPECT_TRUE(EXT_RefreshModules());
    EXPECT_FALSE(EXT_RefreshModules());
    EXPECT_EQ(EXT_GetModuleIds(1).size(), 5u);   // the argument reaches the list routine
    ASSERT_EQ(Run("EXTension.RESet"), "");
    EXPECT_TRUE(EXT_RefreshModules());
    const std::vector<ExtModuleId> none = EXT_GetModuleIds(0);
    ASSERT_FALSE(none.empty());
    for (const ExtModuleId& id : none) EXPECT_EQ(id.id, EXT_NONE);
}

TEST_F(ModulesExtension, SpaceIdsAndTranslations) {
    EXPECT_EQ(EXT_GetSpaceIdRange().size(), 1u);   // nothing loaded: the end alone
    EXPECT_EQ(EXT_GetTranslationList().front().first, EXT_NONE);
    ASSERT_EQ(Load(), "");
    const std::vector<ExtSpaceId> ids = EXT_GetSpaceIdRange();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].id, 3u);
    EXPECT_EQ(ids[0].value, 0x30000u);
    EXPECT_EQ(ids[1].id, 9u);
    EXPECT_EQ(ids[2].id, EXT_NONE);
    const std::vector<ExtRange> t = EXT_GetTranslationList();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].first, 0x1000u);
    EXPECT_EQ(t[0].last, 0x1FFFu);
    EXPECT_EQ(t[1].first, 0x4000u);
    EXPECT_EQ(t[2].first, EXT_NONE);
}

TEST_F(ModulesExtension, TheMmuScansTheSpaceIdsOfTheExtension) {
    ASSERT_EQ(Run("MMU.CreateID 5 0x55"), "");
    ASSERT_EQ(Load(), "");
    ASSERT_EQ(Run("MMU.ScanID"), "");
    WindowRecord* w = Open("MMU.ListID");
    ASSERT_NE(w, nullptr);
    const std::string shown = Lines(w, 3, true);
    EXPECT_NE(shown.find("00030000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("00090000"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("00000055"), std::string::npos) << shown;   // the table was replaced
    EXPECT_LT(shown.find("00030000"), shown.find("00090000"));
}

TEST_F(ModulesExtension, AStackPickListNeedsTasks) {
    ASSERT_EQ(Load("0"), "");   // a task list without tasks
    ASSERT_EQ(Run("TASK.STacK"), "");
    ASSERT_EQ(Run("TASK.STacK.ADD"), "");
    EXPECT_EQ(WIN_MessageLineText(), "no tasks found");
    ASSERT_EQ(Run("EXTension.RESet"), "");
    ASSERT_EQ(Run("TASK.STacK.ADD"), "");
    EXPECT_EQ(WIN_MessageLineText(), "no task information found");
}

TEST_F(ModulesExtension, TaskListKeeps256AndNamesAreCut) {
    ASSERT_EQ(Load("300"), "");
    const std::vector<std::uint32_t> list = EXT_GetTaskList();
    ASSERT_EQ(list.size(), 257u);
    EXPECT_EQ(list[0], 0x10u);
    EXPECT_EQ(list[255], 0x10u + 255);
    EXPECT_EQ(list[256], TASK_Other());
    EXPECT_EQ(EXT_TaskNameOf(0x12), "task-2");
    EXPECT_EQ(EXT_TaskNameOf(0x11).size(), 32u);
    EXPECT_EQ(EXT_TaskNameOf(0x11), std::string("a-task-name-of-forty-characters-0123456").substr(0, 32));
    EXPECT_EQ(EXT_TaskNameOf(1), "");   // no answer
}

TEST(ExtensionOutput, TheDisplayFormatTakesWidthsAndRegisterPairs) {
    std::vector<std::uint8_t> text(8), data(0x2000);
    std::memcpy(data.data() + 0x1000, "abcdef\0", 7);
    const std::uint8_t wide[] = {0, 'h', 0, 'i', 0, 0};
    std::memcpy(data.data() + 0x1010, wide, sizeof wide);
    PpcRegisterRecord c;
    PPCSIM_InitRecord(&c, PpcImage{0, 8, 0xF000, 0x11000, 0x10000, text.data(), data.data()});
    const auto format = [&](const char* f, std::initializer_list<std::uint32_t> args) {
        unsigned k = 4;
        for (const std::uint32_t a : args) c.r[k++] = a;
        return EXT_FormatOutput(c, f, 4);
    };
    EXPECT_EQ(format("%5d|", {123456}), "12345|");   // a number wider than its field is cut
    EXPECT_EQ(format("%5d|%d", {42, 0xFFFFFFFF}), "   42|-1");
    EXPECT_EQ(format("%8x %x %2x", {0x2A, 0x2A, 0x1234}), "0000002A 2A 34");   // the low digits
    EXPECT_EQ(format("%16x", {0, 0x11223344, 0x55667788}), "1122334455667788");   // r5/r6, r4 skipped
    EXPECT_EQ(format("%c%c%%%q", {'o', 'k'}), "ok%q");
    EXPECT_EQ(format("[%3s][%8s][%S]", {0x10000, 0x10000, 0x10010}), "[abc][abcdef  ][hi]");
}

TEST_F(Extension, ItsCommandsJoinTheGroupShowTheirTextAndGoAtTheReset) {
    const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/cmds");
    ASSERT_EQ(Config(built.AsFile("init")), "");
    ASSERT_EQ(Run("EXTension.CNT 42."), "");
    EXPECT_EQ(WIN_MessageLineText(), "   42|0000002A|1122334455667788|abc|");
    ASSERT_EQ(Run("EXTension.COUNT 123456."), "");   // the long form, a decimal value
    EXPECT_EQ(WIN_MessageLineText(), "12345|0001E240|1122334455667788|abc|");
    ASSERT_EQ(Run("EXTension.HEL"), "");
    EXPECT_EQ(WIN_MessageLineText(), "hello from the extension");
    ASSERT_EQ(Run("EXTension.MIS"), "");
    EXPECT_EQ(WIN_MessageLineText(), "Warning: missing initialization routine.");
    ASSERT_EQ(Run("EXTension.ODD"), "");
    EXPECT_EQ(WIN_MessageLineText(), "PPCSIM: Unknown display type 00000007");
    EXPECT_NE(Run("EXTension.HEL 1"), "");   // no arguments left for it
    ASSERT_EQ(Run("EXTension.RESet"), "");
    EXPECT_NE(Run("EXTension.CNT 42."), "");
    EXPECT_NE(Run("EXTension.HEL"), "");
    EXPECT_EQ(Run("EXTension.DEBUG 0"), "");   // the group's own commands stay
}

TEST_F(Extension, ItsFunctionsTakeTheirArgumentsAndGoAtTheReset) {
    const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/cmds");
    ASSERT_EQ(Config(built.AsFile("init")), "");
    ASSERT_EQ(Run("PRINT EXT.TWICE(0x21)"), "");
    EXPECT_EQ(WIN_MessageLineText(), Print("0x42"));
    EXPECT_EQ(Print("EXT.TAIL(\"abcdef\",2)"), "cdef");   // a text and a number
    // Declared with two numbers, the routine gets the first and 0.
    EXPECT_EQ(Print("EXT.SECOND(1,7)"), Print("0x5EC0"));
    ASSERT_EQ(Run("EXTension.RESet"), "");
    EXPECT_NE(Run("PRINT EXT.TWICE(1)"), "");
}

// A window's tree node opens on a double click and shows a marked item; the items run their
// commands; the set-up's check, local-menu and destroy routines run in the window's own data.
TEST_F(Extension, ItsWindowsOpenTreeNodesRunItemsAndTheirOwnRoutines) {
    const extenc::Built built = extenc::Load(std::string(ZQ7_OSA_EXTENSIONS) + "/windows");
    ASSERT_EQ(Run("Data.Set 0x2000 \"hi\" 0"), "");
    ASSERT_EQ(Config(built.AsFile("init"), "0x2000"), "");   // parameter 0: a readable address
    WindowRecord* w = Open("EXTension.TREE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Line(w, 0), "+ root");   // a new key starts closed
    EXPECT_EQ(Line(w, 1), "plain");
    EXPECT_EQ(Line(w, 3), "hi  |abcABn=5");
    const ScreenCell* row = w->bodyOrigin + 3 * w->bufferColumns;
    EXPECT_EQ(row[8] & 0xFF00u, 0x1200u);   // the attribute holds for one output
    EXPECT_EQ(row[9] & 0xFF00u, 0u);
    EXPECT_FALSE(EXT_WindowFailed(w));
    WIN_SetCurrentWindow(w);
    const auto at = [&](int column, int line, int message) {
        w->cursorColumn = column;
        w->cursorLine = line;
        return w->windowProc(w, message);
    };
    EXPECT_EQ(at(0, 0, WIN_MSG_CLICKED), 0);   // nothing selected: no address for the followers
    EXPECT_EQ(at(0, 0, WIN_MSG_DOUBLE), 1);
    Draw(w);
    EXPECT_EQ(Line(w, 0), "- root");
    EXPECT_EQ(Line(w, 1), "[marked]");
    EXPECT_EQ(Line(w, 2), "plain");
    EXPECT_EQ(at(3, 2, WIN_MSG_DOUBLE), 1);
    EXPECT_EQ(WIN_MessageLineText(), Print("66."));
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x42u);   // a double click selects the item's address
    EXPECT_EQ(at(0, 1, WIN_MSG_DOUBLE), 1);   // the marker cells belong to the item
    EXPECT_EQ(WIN_MessageLineText(), Print("0x100"));
    EXPECT_EQ(EMU_PopupSelection().state, 1);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x100u);
    EXPECT_EQ(EMU_PopupSelection().address.access, EXT_DataAccessClass());

    // The window's own entry is its bar; the marked item's pop-up is its menu "EMU:TCB", without
    // it the address pop-up.
    ASSERT_NE(w->buttonMenu, nullptr);
    EXPECT_STREQ(w->buttonMenu[0].help, "count");
    const LocalMenuEntry* const before = w->localMenu;
    ASSERT_EQ(at(2, 2, WIN_MSG_PRESS), 1);
    EXPECT_EQ(w->localMenu, before);   // a press picks the item; only the pop-up request sets the menu
    ASSERT_EQ(at(2, 2, WIN_MSG_CONTEXT), 0);
    ASSERT_NE(w->localMenu, nullptr);
    EXPECT_NE(w->localMenu, w->buttonMenu);
    EXPECT_EQ(EMU_PopupSelection().address.offset, 0x42u);
    // The completed click sends the views that follow the selected address to the item's.
    EMU_SetTrackProgramAddress(AddressValue{0x9000, ACCESS_P});
    EMU_SetTrackDataAddress(AddressValue{0x9000, ACCESS_D});
    ASSERT_EQ(at(2, 2, WIN_MSG_CLICKED), 1);
    AddressValue followed{};
    ASSERT_TRUE(EMU_TrackDataAddress(&followed));
    EXPECT_EQ(followed.offset, 0x42u);
    EXPECT_EQ(followed.access, EXT_DataAccessClass());
    ASSERT_TRUE(EMU_TrackProgramAddress(&followed));
    EXPECT_EQ(followed.offset, 0x42u);
    char info[81] = {};
    std::memset(info, ' ', 80);
    const OutputDevice saved = WIN_Output();
    WIN_OutputToText(info, 80);
    w->infoPrinter(w);   // the selected item's address and its symbol
    WIN_Output() = saved;
    EXPECT_EQ(std::string(info).rfind("D:0x42  ", 0), 0u) << info;
    const std::filesystem::path menu = dir / "m.men";
    std::ofstream(menu) << "MENU \"EMU:TCB\"\n(\n  MENUITEM \"show\" \"PRINT 33\"\n)\n";
    ASSERT_EQ(Run("MENU.ReProgram " + menu.string()), "");
    // A right click leaves the pop-up to the window system, which opens it only on a 0.
    ASSERT_EQ(at(2, 1, WIN_MSG_CONTEXT), 0);
    EXPECT_STREQ(w->localMenu[0].help, "show");
    EXPECT_EQ(w->localMenu[1].flags, 0u);

    // Two checks counted in the window's data, shown by its local menu and its next redraw.
    w->checkProc(w);
    w->checkProc(w);
    w->buttonMenu[0].handler(w->buttonMenu[0].value);
    EXPECT_EQ(WIN_MessageLineText(), "checks 2");
    Draw(w);
    EXPECT_EQ(Line(w, 3), "checks 2");
    WIN_DestroyWindow(w);
    EXPECT_EQ(WIN_MessageLineText(), "gone");
}

#endif

}  // namespace
