// The relocation programs of a task configuration: program slot 3 is the query, the entry its run
// returns is the program that fills automatic relocation's list, and sYmbol.RELOCate.Auto moves the
// symbols of a loaded program by what it reports.
#include <gtest/gtest.h>

#include <cstring>

#include "debug/task_hooks.h"
#include "osaware/relocation.h"
#include "osaware_fixture.h"
#include "sym/sym.h"
#include "task_encoder.h"

namespace {

using taskenc::Program;

constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// The program that reports one entry {magic, code base, unknown data base} and ends the list.
Program Reports(std::uint32_t magic, std::uint32_t codeBase) {
    Program p;
    p.LoadI(static_cast<std::int32_t>(magic)).Save(0, 0).LoadI(static_cast<std::int32_t>(codeBase)).Save(0, 4);
    p.LoadI(-1).Save(0, 8).LoadI(0).Save(0, 12);
    return p.End();
}

using Relocation = TaskFixture;

TEST_F(Relocation, SlotThreeNamesTheProgramThatFillsTheList) {
    const Program returns = Program().Return();
    Program full = returns;
    const Program body = Reports(0x77, 0x3000);
    full.bytes.insert(full.bytes.end(), body.bytes.begin(), body.bytes.end());
    const struct {
        const char* what;
        bool slot;
        Program query;
        int queryResult, programResult;
    } cases[] = {
        {"no relocation query", false, {}, 0, 0},
        {"a query that names no program", true, Reports(0x55, 0x1000), 1, 0},
        {"a query that returns the program", true, full, 1, 1},
    };
    for (const auto& c : cases) {
        taskenc::File f;
        if (c.slot) f.Slot(TASK_REC_SLOT0 + 3, c.query);
        ASSERT_EQ(Load(f.Bytes()), "") << c.what;
        std::uint32_t list[84 * 3];
        std::fill(std::begin(list), std::end(list), 0xABABABABu);
        auto* bytes = reinterpret_cast<std::uint8_t*>(list);
        EXPECT_EQ(EMU_TaskHooks().runRelocQuery(bytes, sizeof list), c.queryResult) << c.what;
        std::fill(std::begin(list), std::end(list), 0xABABABABu);
        EXPECT_EQ(EMU_TaskHooks().runRelocProgram(bytes, sizeof list), c.programResult) << c.what;
        if (c.programResult) {
            EXPECT_EQ(list[0], 0x77u);
            EXPECT_EQ(list[1], 0x3000u);
            EXPECT_EQ(list[2], kUnknown);
            EXPECT_EQ(list[3], 0u) << "the list ends";
        } else {
            EXPECT_EQ(list[0], 0xABABABABu) << c.what << ": nothing ran on the list";
        }
    }
    // A reset forgets the program the query named.
    ASSERT_EQ(Run("TASK.RESet"), "");
    std::uint32_t list[84 * 3] = {};
    EXPECT_EQ(EMU_TaskHooks().runRelocProgram(reinterpret_cast<std::uint8_t*>(list), sizeof list), 0);
}

#ifdef ZQ7_OSA_KERNELS
TEST_F(Relocation, AutomaticRelocationMovesTheProgramTheConfigurationReports) {
    ASSERT_EQ(Run("Data.LOAD.COFF " + std::string(ZQ7_OSA_KERNELS) + "/kernel-h8300s.coff"), "");
    ASSERT_EQ(SYM_ProgramCount(), 1);
    const std::uint32_t main = KernelSymbol("_main");
    ASSERT_NE(SYM_FindFunction(main), nullptr);
    const std::uint32_t base = SYM_Program(0)->codeBase;
    // The program is named by an address inside it.
    Program query = Program().Return();
    const Program body = Reports(main, base + 0x1000);
    query.bytes.insert(query.bytes.end(), body.bytes.begin(), body.bytes.end());
    taskenc::File f;
    f.Slot(TASK_REC_SLOT0 + 3, query);
    ASSERT_EQ(Load(f.Bytes()), "");
    ASSERT_EQ(Run("sYmbol.RELOCate.Auto ON"), "");
    EXPECT_EQ(SYM_Program(0)->codeBase, base + 0x1000);
    const FunctionRecord* moved = SYM_FindFunction(main + 0x1000);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::string(moved->name, moved->nameLength), "_main");
    ASSERT_EQ(Run("sYmbol.RELOCate.Auto OFF"), "");
}
#endif

}  // namespace
