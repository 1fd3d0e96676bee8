// ORTI files: the grammar and its errors, the values of attributes and enumerations, the OS
// object's running task, stacks, and the windows of the declared types.
#include <gtest/gtest.h>

#include "../fuzz_support.h"
#include "core/help/help.h"
#include "osaware/orti.h"
#include "osaware/stack.h"
#include "osaware_fixture.h"

namespace {

#ifdef ZQ7_OSA_KERNELS
// A small system: the running task in a byte at 0x2000, task states at 0x2010 and 0x2011, a stack.
const char kOrti[] = R"(VERSION {
    KOIL = "2.1";
    OSSEMANTICS = "ORTI", "2.1";
};
IMPLEMENTATION demo_os {
    OS {
        ENUM UINT8 [ "idle" = 0, "pump" = 0x10, "valve" = "2*8+1" ] RUNNINGTASK, "Running Task";
    };
    TASK {
        UINT8 VALID;
        ENUM UINT16 [ "READY" = 0, "RUNNING" = 1 ] STATE, "Task State";
        STRING NOTE;   // a text of the file
    }, "tasks";
    /* the stacks,
       with their base and size,
       and the fill pattern */
    STACK {
        ADDRESS BASEADDRESS;
        UINT32 SIZE;
        UINT16 FILLPATTERN;
    };
};
OS demo { RUNNINGTASK = "*(unsigned char *)0x2000"; };
TASK pump { VALID = "1"; STATE = "*(unsigned char *)0x2010"; NOTE = "main pump"; };
TASK valve { VALID = "*(unsigned char *)0x2012"; STATE = "*(unsigned char *)0x2011"; NOTE = "relief"; };
STACK pumpstack { BASEADDRESS = "0x4000"; SIZE = "0x40"; FILLPATTERN = "0x55AA"; };
;
)";

// The formulas are C expressions: the HLL evaluator needs a program's language, the kernel's.
class Orti : public TaskFixture {
protected:
    // The base set-up has to come first: it starts the simulator views that Run works on and
    // clears any earlier task configuration. The kernel is loaded only after that, so each test
    // begins with a program present but no ORTI file.
    void SetUp() override {
        TaskFixture::SetUp();
        ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_OSA_KERNELS) + "/kernel-h8300s.coff"), "");
    }
    // Hands the text straight to ORTI_Parse, with no file or command involved. A caller that
    // doesn't care about the error argument may leave it out, and a local string then takes it. An
    // empty result means success.
    std::string Parse(const std::string& text, std::string* argument = nullptr) {
        std::string a;
        const std::string key = ORTI_Parse(text, argument ? argument : &a);
        return key;
    }
    // Takes the command path instead of Parse, so errors come back as the key the command raised.
    // The file lands in the fixture's own directory, which TearDown removes.
    std::string LoadOrti(const std::string& text) {
        const std::string path = WriteFile("t.orti", std::vector<std::uint8_t>(text.begin(), text.end()));
        return Run("TASK.ORTI " + path);
    }
};

TEST_F(Orti, TheGrammarWithItsOptionalPartsAndComments) {
    ASSERT_EQ(Parse(kOrti), "");
    EXPECT_TRUE(ORTI_Loaded());
    // No VERSION section is needed.
    const std::string noVersion = std::string(kOrti).substr(std::string(kOrti).find("IMPLEMENTATION"));
    // This second parse replaces the first, so the counts below belong to the text without VERSION
    // and would double if the earlier items were kept.
    EXPECT_EQ(Parse(noVersion), "");
    // The declarations: types, attributes with their base types, the elements before their ENUM.
    const std::vector<OrtiItem>& items = ORTI_Items();
    // The three types are OS, TASK and STACK; the four objects are demo, pump, valve and
    // pumpstack. Each comparison adds 0 or 1.
    int types = 0, objects = 0;
    for (const OrtiItem& i : items) {
        types += i.kind == ORTI_TYPE;
        objects += i.kind == ORTI_OBJECT;
    }
    EXPECT_EQ(types, 3);
    EXPECT_EQ(objects, 4);
    // The formula dereferences 0x2000, and what is kept is that address and its one-byte size, not
    // the value found there, so the running task can be read afresh later.
    EXPECT_EQ(ORTI_RunningTask().address.offset, 0x2000u);
    EXPECT_EQ(ORTI_RunningTask().size, 1u);
    EXPECT_TRUE(ORTI_HasOs());
}

TEST_F(Orti, ErrorsOfTheFile) {
    struct Case {
        std::string text, key, argument;
    } const cases[] = {
        {"", "!!ORTI file contains no statements", ""},
        {"// only a comment\n/* and\nanother */\n", "!!ORTI file contains no statements", ""},
        {"OS x { };", "!!First ORTI statement is not IMPLEMENTATION", ""},
        {"IMPLEMENTATION a { OS { UINT8 X; };", "#emu_ortiend", ""},
        {"IMPLEMENTATION a { OS { UINT8 X; }; };\nOS o { X = \"1\"; };\nTASK t { };", "#emu_ortisynt", "3"},
        {"IMPLEMENTATION a { OS { NUMBER X; }; };", "#emu_ortisynt", "1"},
        {"IMPLEMENTATION a { OS { UINT32 RUNNINGTASK; }; };\nOS o { RUNNINGTASK = \"nosuchsymbol\"; };",
         "#emu_ortiesynt", "RUNNINGTASK"},
    };
    for (const Case& c : cases) {
        std::string argument;
        EXPECT_EQ(Parse(c.text, &argument), c.key) << c.text;
        EXPECT_EQ(argument, c.argument) << c.text;
        EXPECT_FALSE(ORTI_Loaded()) << c.text;   // a failed load leaves nothing loaded
    }
    // The same kind of error through the command: the line number, here 2, reaches the user as the
    // string parameter inserted into the help text.
    EXPECT_EQ(LoadOrti("IMPLEMENTATION a { OS { UINT8 X; }; };\nTASK t { };"), "#emu_ortisynt");
    EXPECT_STREQ(HELP_InsertedString(HELP_PARAMETER_STRING), "2");
}

TEST_F(Orti, ValuesByEnumerationOrByTypeAndTheRunningTask) {
    ASSERT_EQ(LoadOrti(kOrti), "");
    Write(0x2000, {0x11});
    // The element valve is written as the formula "2*8+1", which gives 17, or 0x11, so names are
    // found by evaluated value.
    EXPECT_EQ(TASK_TaskName(0x11), "valve");
    EXPECT_EQ(TASK_TaskName(0x10), "pump");
    EXPECT_EQ(TASK_TaskName(0x33), "0x33");   // no element: the enumeration's base type
    EXPECT_EQ(TASK_TaskName(0x80000001), "(kernel)");
    // The ids come from the elements of the RUNNINGTASK enumeration, so idle (0) is listed
    // although no TASK object has that name.
    EXPECT_EQ(TASK_TaskList(), (std::vector<std::uint32_t>{0, 0x10, 0x11}));
    EXPECT_EQ(TASK_CurrentTask(), 0x11u);
    EXPECT_EQ(Print("TASK.CONFIG(magic)"), "2000");
    EXPECT_EQ(Print("TASK.CONFIG(magicsize)"), "1");
    EXPECT_EQ(Print("TASK.CONFIG(other)"), "0");
    EXPECT_TRUE(TASK_IsConfigured());
    // An enumeration value written as a number is known without evaluation.
    const std::vector<OrtiItem>& items = ORTI_Items();
    // The kind must be checked too, because pump names both an enumeration element and a TASK
    // object.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].name == "pump" && items[k].kind == ORTI_ELEMENT) {
            std::int64_t v = 0;
            ASSERT_EQ(ORTI_EvaluateItem(static_cast<int>(k), &v), 1);
            EXPECT_EQ(v, 0x10);
            EXPECT_TRUE(items[k].known);
        }
    ASSERT_EQ(Run("TASK.RESet"), "");
    EXPECT_FALSE(ORTI_Loaded());
    AddressValue at{};
    EXPECT_EQ(TASK_GetMagic(&at), 0);
}

TEST_F(Orti, TheTypeWindowsFollowTheTarget) {
    ASSERT_EQ(LoadOrti(kOrti), "");
    // STATE is declared as UINT16, but its formulas read through unsigned char pointers, so one
    // byte per task is enough: 0x2010 for pump, 0x2011 for valve, then valve's VALID at 0x2012.
    Write(0x2010, {1, 7, 0});   // pump RUNNING, valve in a state no element names, and not valid
    WindowRecord* w = Open("TASK.DTASK");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "TASK.DTASK");
    EXPECT_EQ(HeaderLine(w, w->maxHeaderLines - 1).substr(0, 5), "task ");
    EXPECT_NE(HeaderLine(w, w->maxHeaderLines - 1).find("task state"), std::string::npos);
    const std::string pump = Line(w, 0);
    EXPECT_EQ(pump.substr(0, 4), "pump");
    EXPECT_NE(pump.find("0x01"), std::string::npos);
    EXPECT_NE(pump.find("RUNNING"), std::string::npos);
    EXPECT_NE(pump.find("main pump"), std::string::npos);
    // VALID 0: the columns after it stay empty.
    const std::string valve = Line(w, 1);
    EXPECT_EQ(valve.substr(0, 5), "valve");
    EXPECT_EQ(valve.find("relief"), std::string::npos);
    Write(0x2012, {1});
    Draw(w);
    EXPECT_NE(Line(w, 1).find("0x0007"), std::string::npos);   // no element: hexadecimal by UINT16
    EXPECT_NE(Line(w, 1).find("relief"), std::string::npos);
    Write(0x2011, {0});
    Draw(w);
    EXPECT_NE(Line(w, 1).find("READY"), std::string::npos);
    for (const char* command : {"TASK.DOS", "TASK.DSTACK"}) EXPECT_NE(Open(command), nullptr) << command;
    // The open window outlives the declarations it was built from, so drawing it must cope with
    // their absence; the command named after the type disappears with them.
    ASSERT_EQ(Run("TASK.RESet"), "");
    Draw(w);
    EXPECT_EQ(Line(w, 0), "ORTI file changed");
    EXPECT_EQ(Line(w, 1), "");
    EXPECT_EQ(Run("TASK.DTASK"), "##cbf_invcomm");
}

TEST_F(Orti, StacksOfTheStackObjectsWithTheirFillPattern) {
    ASSERT_EQ(LoadOrti(kOrti), "");
    std::vector<std::uint8_t> stack;
    // The lower 0x30 bytes hold the untouched pattern 55 AA and the upper 0x10 are zeros, standing
    // for used stack.
    for (int k = 0; k < 0x30; ++k) stack.push_back(k % 2 ? 0xAA : 0x55);
    for (int k = 0x30; k < 0x40; ++k) stack.push_back(0);
    Write(0x4000, stack);
    WindowRecord* w = Open("TASK.STacK");
    ASSERT_NE(w, nullptr);
    // The fill pattern 0x55AA becomes two bytes, high byte first, replacing the fixture's single
    // 0x00, under which the zeros above would pass for unused stack.
    EXPECT_EQ(TASK_StackPattern(), (std::vector<std::uint8_t>{0x55, 0xAA}));
    const std::string row = Line(w, 0);
    EXPECT_EQ(row.substr(0, 9), "pumpstack");
    // The end is base plus size, 0x4000 + 0x40 = 0x4040. The later column shows 0x4030, the first
    // address where the pattern is broken.
    EXPECT_EQ(row.substr(32, 17), "00004000 00004040");
    EXPECT_EQ(row.substr(64, 8), "00004030");
}

TEST_F(Orti, MutatedFilesLoadOrAreRefused) {
    const std::vector<std::string> seeds = {kOrti};
    const std::vector<std::string> dictionary = {"IMPLEMENTATION", "ENUM", "\"", "{", "}", ";", "[", "]", "=", ",",
                                                 "/*", "//", "VALID", "RUNNINGTASK", "STACK", "0x"};
    // Covers 0x2000 to 0x201F, so the seed's formulas read known bytes.
    Write(0x2000, std::vector<std::uint8_t>(0x20, 1));
    fuzz::Mutator mutator(0x5EED0871u, seeds, dictionary);
    const int ran = fuzz::Run(mutator, seeds, {1500, std::chrono::seconds(6)}, [&](const std::string& text) {
        std::string argument;
        const std::string key = ORTI_Parse(text, &argument);
        // Either outcome is acceptable for a mutated text, but a refusal must carry a proper
        // message key.
        EXPECT_TRUE(key.empty() || key[0] == '#' || key[0] == '!') << key;
        if (!key.empty()) return;
        for (std::size_t k = ORTI_FIRST_ITEM; k < ORTI_Items().size(); ++k) {
            // Evaluation may fail on a mutated formula and its result is ignored; starting from
            // zero gives the formatter a defined value even then.
            std::int64_t v = 0;
            ORTI_EvaluateItem(static_cast<int>(k), &v);
            ORTI_FormatValue(ORTI_Items()[k].link, v);
        }
        ORTI_GetTaskIds();
        for (int s : ORTI_GetStackObjects()) {
            std::uint32_t low = 0, high = 0;
            std::vector<std::uint8_t> pattern;
            ORTI_GetStack(s, &low, &high, &pattern);
        }
    });
    // Guards against a run that ends early and passes having tried almost nothing.
    EXPECT_GT(ran, 200);
    // The last mutated text may have loaded successfully, so its items are released here.
    ORTI_Free();
}
#endif

}  // namespace
