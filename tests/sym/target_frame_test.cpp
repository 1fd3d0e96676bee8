// Stack frames of a real program in target memory, read through the debugger core's access layer:
// the call-chain program (fixtures/calls.c, built by h8300-hms-gcc for each CPU class) runs on the
// built-in simulator to a breakpoint inside its innermost call; the frames unwound from there must
// be its call chain, with the registers the program has when each call returns. The same memory,
// put into the host-memory image behind the local back end, unwinds to the same frames.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/iss_runner.h"
#include "debug/debug_fixture.h"
#include "link/iss_backend.h"
#include "link/options.h"
#include "link/stepping_clock.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

struct ClassRow {
    const char* cpu;
    const char* suffix;
    bool wide;  // 32-bit registers and return addresses
};
const ClassRow kRows[] = {{"H8300", "h8300", false}, {"H83048", "h8300h", true}, {"H8S2377", "h8300s", true}};

constexpr std::uint32_t kStackTop = 0xEFF0;  // fixtures/calls.ld

struct Symbol {
    std::uint32_t address;
    std::string name;
};

// The text symbols of the program's list (nm -n): address order.
std::vector<Symbol> ReadSymbols(const std::string& path) {
    std::vector<Symbol> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string address, type, name;
        if (!(words >> address >> type >> name) || (type != "T" && type != "t") || name[0] == '.') continue;
        out.push_back({static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)), name});
    }
    return out;
}

std::uint32_t AddressOf(const std::vector<Symbol>& symbols, const std::string& name) {
    for (const Symbol& s : symbols)
        if (s.name == name) return s.address;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
}

// One unwound frame: the program counter in the caller and the stack and frame pointers there.
struct Frame {
    std::uint32_t pc, sp, fp;
};

class TargetFrames : public DebugFixture {
  protected:
    SteppingClock stepping;
    std::vector<FunctionFrameInfo*> infos;

    void SetUp() override {
        DebugFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
        PLAT_SetClock(&stepping);
        SYM_Init();
        SYM_Settings() = SymSettings{};
        SYM_UseDebuggerTarget();
        CBF_ResetErrorState();
    }
    void TearDown() override {
        SYM_Reset();
        SYM_ResetTargetAccess();
        for (FunctionFrameInfo* i : infos) delete i;
        LINK_ResetLinkOptionsForTests();
        DebugFixture::TearDown();
    }
    std::string Sys(const std::string& rest) { return DebugCommand("SYS." + rest); }
    static AddressValue D(std::uint32_t offset) { return AddressValue{offset, ACCESS_D}; }

    // The functions of the program as a loader enters them: each from its symbol to the next, its
    // frame described as gcc builds it (frame pointer R6 saved and set), the entry code to analyse.
    void EnterProgram(const std::vector<Symbol>& symbols, std::uint32_t end, bool wide) {
        SYM_NewProgram();
        SymbolProgram* p = SYM_CurrentProgram();
        std::strcpy(p->nameBuffer, "calls");
        p->nameLength = 5;
        p->start = symbols.front().address;
        p->end = end - 1;
        SymbolModule mt{};
        mt.kind = SYM_KIND_MODULE;
        mt.itemClass = 0x41;
        mt.start = p->start;
        mt.end = p->end;
        mt.location = SYM_PROGRAM_CLASS;
        mt.parent = p;
        SymbolModule* m = SYM_AddModule(&mt, "calls", 5);
        std::vector<Symbol> functions;
        for (const Symbol& s : symbols)
            if (s.name.size() < 5 || s.name.compare(s.name.size() - 5, 5, "_stop") != 0) functions.push_back(s);
        for (std::size_t i = 0; i < functions.size(); ++i) {
            const std::uint32_t start = functions[i].address;
            const std::uint32_t last = (i + 1 < functions.size() ? functions[i + 1].address : end) - 1;
            SymbolFunctionStatic ft{};
            ft.kind = SYM_KIND_FUNCTION;
            ft.itemClass = 0x41;
            ft.start = start;
            ft.end = last;
            ft.location = SYM_PROGRAM_CLASS;
            ft.parent = m;
            SymbolItem* st = SYM_AddStatic(&ft, functions[i].name.c_str(), static_cast<int>(functions[i].name.size()));
            FunctionRecord fr{};
            static_cast<SymbolItem&>(fr) = *st;
            fr.next = nullptr;
            // The start-up code has no frame of its own: the default description.
            if (functions[i].name != "_start") {
                auto* info = new FunctionFrameInfo{nullptr, 0, 0xFFFF, FRAME_R6 | (wide ? FRAME_FAR : 0), 0};
                infos.push_back(info);
                fr.frame = info;
            }
            SYM_AddFunction(&fr);
        }
        SYM_SortLines(0);
        SYM_FinishProgramArena();
        SYM_BuildProgramIndexes();
        SYM_SetCurrentProgram(nullptr);
    }

    // The simulator up with the CPU, the image written through the access layer, PC at the start.
    void Boot(const ClassRow& row, const std::vector<std::uint8_t>& image) {
        ASSERT_EQ(Sys("Down"), "");
        ASSERT_EQ(Sys(std::string("CPU ") + row.cpu), "");
        // The 24/32-bit classes run the program's code in advanced mode (4-byte pointers).
        if (row.wide) {
            ASSERT_EQ(Sys("Option.Advanced ON"), "");
        }
        ASSERT_EQ(Sys("Up"), "");
        ASSERT_TRUE(LINK_SystemKind() & SK_SIMULATOR);
        for (std::size_t at = 0; at < image.size(); at += 1024) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1024, image.size() - at));
            ASSERT_NE(EMU_WriteMemory(D(issrun::kLoad + static_cast<std::uint32_t>(at)), n, 1, image.data() + at, 0, 0), nullptr);
        }
        // Where the start-up code's own return address would be: none (zero) ends the chain.
        const std::uint8_t none[4] = {};
        ASSERT_NE(EMU_WriteMemory(D(kStackTop), 4, 1, none, 0, 0), nullptr);
        LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, issrun::kLoad, 0);
        LINK_WriteRegister(0, REG_SP, 0xFFFFFFFFu, 0xFF00, 0);
    }

    // Runs to the next stop (a breakpoint or SLEEP); the program counter there. The simulator stops
    // on the break opcode with PC behind it: a stop right behind the breakpoint is put back on it,
    // where the replaced instruction has not run yet.
    std::uint32_t RunToStop(std::uint32_t breakpoint = 0) {
        EMU_StartTarget(0);
        int polls = 0;
        while (EMU_WaitForStop(5) != 0)
            if (++polls > 100000) {
                ADD_FAILURE() << "the program did not stop";
                return 0;
            }
        std::uint32_t pc = SYM_CurrentPC();
        if (breakpoint && pc == breakpoint + static_cast<std::uint32_t>(EMU_BreakOpcodeLength())) {
            LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, breakpoint, 0);
            pc = SYM_CurrentPC();
        }
        return pc;
    }

    static SymRegisterBlock Current() {
        SymRegisterBlock b = *SYM_TargetAccess().currentRegisters();
        b.validMask = 0xFFFFFFFFu;
        return b;
    }

    // The frames from the current registers outwards, as many as unwind.
    static std::vector<Frame> Unwind(int levels) {
        std::vector<Frame> out;
        SymRegisterBlock b = Current();
        for (int i = 0; i < levels; ++i) {
            SymbolItem* f = SYM_FindFrameFunction(b.r[SYM_REG_PP]);
            if (!f || SYM_UnwindStep(f, &b) != 1) break;
            out.push_back({b.r[SYM_REG_PP], b.r[SYM_REG_ER7], b.r[SYM_REG_ER6]});
        }
        return out;
    }

    static std::string NameAt(std::uint32_t pc) {
        FunctionRecord* f = SYM_FindFunction(pc);
        return f ? std::string(f->name, f->nameLength) : "?";
    }

    // The call instruction that ends right before the return address, and the function it calls.
    static std::uint32_t CalledFrom(std::uint32_t returnAddress) {
        std::uint8_t jsr[4] = {};
        if (EMU_ReadMemoryBlock(D(returnAddress - 4), 4, 1, jsr) != 1 || jsr[0] != 0x5E) return 0;
        return static_cast<std::uint32_t>(jsr[1]) << 16 | static_cast<std::uint32_t>(jsr[2]) << 8 | jsr[3];
    }
};

TEST_F(TargetFrames, TheCallChainOfAProgramStoppedInItsInnermostCall) {
    ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
    EMU_AttachHost(1);  // as the debugger device does when it starts
    for (const ClassRow& row : kRows) {
        SCOPED_TRACE(row.cpu);
        const std::string base = std::string(ZQ7_SYMFIX_DIR) + "/calls-" + row.suffix;
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(issrun::ReadImage(base + ".bin", image)) << base;
        const std::vector<Symbol> symbols = ReadSymbols(base + ".syms");
        ASSERT_GE(symbols.size(), 6u);
        SYM_Reset();
        EnterProgram(symbols, issrun::kLoad + static_cast<std::uint32_t>(image.size()), row.wide);
        Boot(row, image);
        if (HasFatalFailure()) return;

        // To the breakpoint in the innermost call.
        const std::uint32_t stop = AddressOf(symbols, "_inner_stop");
        ASSERT_EQ(DebugCommand("Break.Set " + std::to_string(stop) + "."), "");
        ASSERT_EQ(RunToStop(stop), stop);
        ASSERT_EQ(NameAt(stop), "_inner");

        // The chain: each frame returns into the function that called the one below it, right
        // behind its call of that function.
        const std::vector<Frame> frames = Unwind(4);
        ASSERT_EQ(frames.size(), 4u);
        const char* callers[] = {"_middle", "_outer", "_run", "_start"};
        const char* callees[] = {"_inner", "_middle", "_outer", "_run"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(NameAt(frames[i].pc), callers[i]) << i;
            EXPECT_EQ(CalledFrom(frames[i].pc), AddressOf(symbols, callees[i])) << i;
        }
        EXPECT_EQ(frames[3].pc, AddressOf(symbols, "_start_stop"));
        // The debugger's entries: the caller's address at a level, and the frame of a function.
        SymUnwindResult out{};
        for (int level = 1; level <= 4; ++level) {
            ASSERT_EQ(Raised([&] { SYM_UnwindFrames(level, 0, &out); }), "") << level;
            EXPECT_EQ(out.pc, frames[level - 1].pc) << level;
        }
        ASSERT_EQ(Raised([&] { SYM_UnwindFrames(0, AddressOf(symbols, "_outer"), &out); }), "");
        EXPECT_EQ(out.pc, frames[1].pc);

        // What the program has when each call returns: the unwound frame pointer. Each from the
        // start again, the return its only breakpoint (the program passes there once). (The stack
        // pointer is the step's ER7 + the frame's total size: the entry-code scan ends at the copy
        // of ER7 to ER6, so the locals that gcc's code reserves after it are not in the total.)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(callers[i]);
            ASSERT_EQ(DebugCommand("Break.Delete /ALL"), "");
            Boot(row, image);
            if (HasFatalFailure()) return;
            ASSERT_EQ(DebugCommand("Break.Set " + std::to_string(frames[i].pc) + "."), "");
            ASSERT_EQ(RunToStop(frames[i].pc), frames[i].pc);
            const SymRegisterBlock now = Current();
            const std::uint32_t mask = row.wide ? 0xFFFFFFFFu : 0xFFFFu;
            EXPECT_EQ(now.r[SYM_REG_ER6] & mask, frames[i].fp & mask);
        }
        ASSERT_EQ(DebugCommand("Break.Delete /ALL"), "");

        // The stopped program's memory and registers in the host-memory image behind the local
        // back end: the same frames.
        Boot(row, image);
        if (HasFatalFailure()) return;
        ASSERT_EQ(DebugCommand("Break.Set " + std::to_string(stop) + "."), "");
        ASSERT_EQ(RunToStop(stop), stop);
        ASSERT_EQ(DebugCommand("Break.Delete /ALL"), "");
        const std::uint32_t sp = Current().r[SYM_REG_ER7] & 0xFFFF;
        std::vector<std::uint8_t> code(image.size()), stack(kStackTop + 4 - sp);
        ASSERT_EQ(EMU_ReadMemoryBlock(D(issrun::kLoad), static_cast<std::uint32_t>(code.size()), 1, code.data()), 1);
        ASSERT_EQ(EMU_ReadMemoryBlock(D(sp), static_cast<std::uint32_t>(stack.size()), 1, stack.data()), 1);
        const RegisterBlock regs = LINK_Registers(0);
        ASSERT_EQ(Sys("Down"), "");
        LINK_ResetLinkOptionsForTests();
        LINK_ResetForTests();  // the local back end
        LINK_InitLinkState();
        EMU_State().systemState = 11;
        ASSERT_FALSE(LINK_SystemKind() & SK_SIMULATOR);
        LINK_FreeHostMemory();
        ASSERT_NE(EMU_WriteMemory(D(issrun::kLoad), static_cast<std::uint32_t>(code.size()), 1, code.data(), 0, 0), nullptr);
        ASSERT_NE(EMU_WriteMemory(D(sp), static_cast<std::uint32_t>(stack.size()), 1, stack.data(), 0, 0), nullptr);
        ASSERT_GT(LINK_HostMemoryPageCount(), 0);
        LINK_Registers(0) = regs;
        LINK_Registers(0).w[REG_VALID] = 1;
        ASSERT_EQ(SYM_CurrentPC(), stop);
        const std::vector<Frame> again = Unwind(4);
        ASSERT_EQ(again.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(again[i].pc, frames[i].pc) << i;
            EXPECT_EQ(again[i].sp, frames[i].sp) << i;
            EXPECT_EQ(again[i].fp, frames[i].fp) << i;
        }
        ASSERT_EQ(Sys("Down"), "");
        // The simulator again for the next class.
        ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
        EMU_AttachHost(1);
    }
}

}  // namespace
