// Code tagging on the test program's functions (h8300-hms-gcc code and an assembler function that
// starts with bsr), run on the simulator: the trampolines, the patched program's result, the undo
// and ReRoute's count of call sites against objdump.
#include <regex>

#include "data_fixture.h"
#include "debug/breakpoints.h"
#include "data_prog.h"
#include "debug/go.h"
#include "link/emu_state.h"
#include "views/data/tagging.h"

#ifdef ZQ7_DATAPROG
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kSleep = 0x1000, kPatch = 0x30000;

class Tagging : public DataViews {
protected:
    dataprog::Program program;
    void SetUp() override {
        DataViews::SetUp();
        DATA_ResetTaggingForTests();
        program = dataprog::Load("h8300s");
        ASSERT_FALSE(program.image.empty());
        Write(0x100, program.image);
        Write(kSleep, {0x01, 0x80});
        dataprog::AddSymbols(program, "data_prog");
    }
    std::uint32_t At(const char* s) { return program.symbols.at(s); }
    static std::string Hex(std::uint32_t v) {
        char t[16];
        std::snprintf(t, sizeof t, "0x%X", v);
        return t;
    }
    // tag_main run to its return: the result it stores.
    std::uint32_t RunMain() {
        Write(0xEFF0, {0, 0, static_cast<std::uint8_t>(kSleep >> 8), 0});
        EXPECT_EQ(Run("Register.Set SP 0xEFF0"), "");
        EXPECT_EQ(Run("Register.Set PC " + Hex(At("tag_main"))), "");
        EXPECT_EQ(Run("Go"), "");
        for (int i = 0; i < 100 && EMU_WaitAndAfterStop(10) != 0; ++i) {
        }
        const Bytes r = Read(At("tag_result"), 4);
        return (std::uint32_t{r[0]} << 24) | (std::uint32_t{r[1]} << 16) | (std::uint32_t{r[2]} << 8) | r[3];
    }
    std::string Scope(const char* first, const char* last) { return Hex(At(first)) + "--" + Hex(At(last) - 1); }
};

TEST_F(Tagging, TrampolinesKeepTheResultAndTheUndoRestoresEveryByte) {
    const Bytes before = Read(0x100, static_cast<std::uint32_t>(program.image.size()));
    const std::uint32_t plain = RunMain();
    EXPECT_EQ(plain, 7u * 7 + 3 * 3 + 3);
    // square and add: their entries and returns, tags at the end of the patch range.
    ASSERT_EQ(Run("Data.TAGFunc " + Scope("square", "bsr_first") + " " + Hex(kPatch) + "--" + Hex(kPatch + 0xFFF)), "");
    EXPECT_EQ(Message().rfind("program patched at ", 0), 0u) << Message();
    EXPECT_NE(Message().find("failed for 0 functions."), std::string::npos) << Message();
    // The entry of square jumps to the first trampoline, which writes the entry tag first.
    const Bytes entry = Read(At("square"), 4);
    EXPECT_EQ(entry, (Bytes{0x5A, 0x03, 0x00, 0x00}));
    // The trampoline as the cross tools read it: the tag write, the displaced push, the jump back.
    const Bytes tramp = Read(kPatch, 12);
    const std::string file = "/tmp/zq7tramp.bin";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(tramp.data(), 1, tramp.size(), f);
        std::fclose(f);
    }
    std::string listing;
    if (FILE* p = popen(("h8300-hms-objdump -D -b binary -m h8300s " + file).c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) listing += line;
        pclose(p);
    }
    std::remove(file.c_str());
    EXPECT_NE(listing.find("mov.b\tr0l,@0x"), std::string::npos) << listing;
    EXPECT_NE(listing.find("mov.l\ter6,@-er7"), std::string::npos) << listing;
    char back[32];
    std::snprintf(back, sizeof back, "jmp\t@0x%x:24", At("square") + 4);
    EXPECT_NE(listing.find(back), std::string::npos) << listing;
    EXPECT_EQ(RunMain(), plain);
    ASSERT_EQ(Run("Data.UNTAGFunc"), "");
    EXPECT_EQ(Read(0x100, static_cast<std::uint32_t>(program.image.size())), before);
    EXPECT_EQ(RunMain(), plain);
}

TEST_F(Tagging, WhatCannotBeTaggedAndTooSmallAreas) {
    ASSERT_EQ(Run("Data.TAGFunc " + Hex(At("bsr_first")) + "++0x3F " + Hex(kPatch) + "--" + Hex(kPatch + 0xFFF)), "");
    EXPECT_NE(Message().find("failed for 1 functions."), std::string::npos) << Message();
    EXPECT_EQ(Run("Data.TAGFunc " + Scope("square", "bsr_first") + " " + Hex(kPatch) + "--" + Hex(kPatch + 0xB)),
              "#emu_dtagover");
    // The failed command put the code back.
    EXPECT_EQ(Read(At("square"), 1)[0] == 0x5A, false);
}

// A symbol path names the scope as its address range does.
TEST_F(Tagging, AProgramPathIsTheScopeOfItsRange) {
    const std::string tags = Hex(kPatch) + "--" + Hex(kPatch + 0xFFF);
    ASSERT_EQ(Run("Data.TAGFunc 0x100++" + Hex(static_cast<std::uint32_t>(program.image.size()) - 1) + " " + tags), "");
    const std::string byRange = Message();
    EXPECT_EQ(byRange.rfind("program patched at ", 0), 0u) << byRange;
    EXPECT_EQ(byRange.find("program patched at 0 "), std::string::npos) << byRange;
    ASSERT_EQ(Run("Data.UNTAGFunc"), "");
    ASSERT_EQ(Run("Data.TAGFunc \\\\data_prog " + tags), "");
    EXPECT_EQ(Message(), byRange);
}

// PARAMETER keeps room at the end of the tag range for every function's parameters and return
// value (the compiler's debug information gives their types), marked as written to, the tags
// before it.
TEST_F(Tagging, ParameterKeepsRoomForTheParametersAndResults) {
    ASSERT_EQ(Run(std::string("Data.LOAD.COFF ") + ZQ7_DATAPROG + "-h8300s.coff"), "");
    const std::uint32_t end = kPatch + 0xFFF;
    ASSERT_EQ(Run("Data.TAGFunc " + Scope("square", "bsr_first") + " " + Hex(kPatch) + "--" + Hex(end) + " /PARAMETER"), "");
    // square(long) -> long and add(long, long) -> long: 8 and 12 bytes, tag_main none; 4 more.
    const std::uint32_t kept = (end - 24 + 1) & ~3u;
    auto marked = [](std::uint32_t a) { return (EMU_BreakpointTypesAt(AddressValue{a, ACCESS_D}, 1) & 32) != 0; };
    EXPECT_TRUE(marked(kept));
    EXPECT_TRUE(marked(end));
    EXPECT_FALSE(marked(kept - 1));
    // The exit tags lie below the room.
    bool exitTag = false;
    for (std::uint32_t a = kPatch; a < kept; ++a) exitTag |= (EMU_BreakpointTypesAt(AddressValue{a, ACCESS_D}, 1) & 64) != 0;
    EXPECT_TRUE(exitTag);
    for (std::uint32_t a = kept; a <= end; ++a) EXPECT_EQ(EMU_BreakpointTypesAt(AddressValue{a, ACCESS_D}, 1) & 64, 0u);
    EXPECT_EQ(RunMain(), 7u * 7 + 3 * 3 + 3);
}

TEST_F(Tagging, ReRouteCountsTheCallSitesObjdumpLists) {
    char target[64];
    std::snprintf(target, sizeof target, "(jsr\\s+@0x%x:24|bsr\\s+\\S+ \\(0x%x\\))", At("square"), At("square"));
    const std::regex call(target);
    const auto count = static_cast<int>(std::distance(
        std::sregex_iterator(program.disassembly.begin(), program.disassembly.end(), call), std::sregex_iterator()));
    ASSERT_GT(count, 0);
    const Bytes before = Read(0x100, static_cast<std::uint32_t>(program.image.size()));
    ASSERT_EQ(Run("Data.ReRoute 0x100++" + Hex(static_cast<std::uint32_t>(program.image.size()) - 1) + " " +
                  Hex(At("square")) + " " + Hex(At("add"))),
              "");
    EXPECT_EQ(Message(), "program patched at 0 locations, failed for " + std::to_string(count) + " locations");
    EXPECT_EQ(Read(0x100, static_cast<std::uint32_t>(program.image.size())), before);
}

}  // namespace
#endif
