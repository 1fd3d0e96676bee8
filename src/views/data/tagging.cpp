// The tagging of function entries and returns with trampolines in a patch area, their undo, and
// the ReRoute scan. The replaced bytes are kept for the undo; labels "@" + function name at the
// entry tags go into the "(tags)" symbol program.
#include "views/data/tagging.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "cpu/dis.h"
#include "debug/access.h"
#include "debug/breakpoints.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "hll/hll_value.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_target.h"
#include "views/data/pattern.h"
#include "views/data_args.h"
#include "views/disasm.h"
#include "win/msgline.h"

namespace {

constexpr char kTagProgram[] = "(tags)";
constexpr std::uint8_t kTagWrite[2] = {0x6A, 0x88};   // mov.b r0l,@aa:16
constexpr std::uint8_t kJump = 0x5A;                  // jmp @aa:24
constexpr std::uint8_t kRelativeCall = 0x55;          // bsr: may not move
constexpr std::uint32_t kPatchLength = 4;
constexpr std::size_t kMostTargets = 1000;
constexpr std::size_t kHistory = 8;
constexpr std::uint32_t kBlock = 4096;
constexpr std::uint32_t kEntryMark = 32, kExitMark = 64;
constexpr std::uint32_t kTagOneFunction = 100;   // Data.TAG's code and patch extent
constexpr std::uint32_t kLeastFunction = 32;

struct Patch {
    std::uint32_t address;
    std::vector<std::uint8_t> saved;
};
struct TaggingState {
    std::vector<Patch> patches;   // in the order of patching
    bool tagged = false;
} g_tags;

struct Instruction {
    std::uint32_t address, length, flow;
    bool hasTarget;
    std::uint32_t target;
};

AddressValue P(std::uint32_t a) { return AddressValue{a, ACCESS_P}; }

// A flow instruction may only be displaced when it is a call that can move (not the relative bsr).
bool Movable(const Instruction& i, std::uint8_t firstByte) {
    if (i.flow == 0) return true;
    return (i.flow & 0x40) && !(i.flow & DIS_FLOW_INDIRECT) && firstByte != kRelativeCall;
}

void Put24(std::vector<std::uint8_t>& out, std::uint32_t a) {
    out.push_back(static_cast<std::uint8_t>(a >> 16));
    out.push_back(static_cast<std::uint8_t>(a >> 8));
    out.push_back(static_cast<std::uint8_t>(a));
}
void TagWrite(std::vector<std::uint8_t>& out, std::uint32_t tag) {
    out.insert(out.end(), kTagWrite, kTagWrite + 2);
    out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(tag));
}
std::uint32_t Padded(std::uint32_t n) { return (n + 3) & ~3u; }

struct Site {
    std::uint32_t start, length, returnLength;
    bool entry;
};

int Write(std::uint32_t at, const std::vector<std::uint8_t>& bytes) {
    return EMU_WriteMemoryBlock(P(at), static_cast<std::uint32_t>(bytes.size()), 4, bytes.data(), 0);
}

void ShowNotTaggable(const std::string& name) {
    WIN_PrintWarning((WIN_MessageKeyText("#emu_dtagnots") + " " + name).c_str());
}

void Restore() {
    for (auto it = g_tags.patches.rbegin(); it != g_tags.patches.rend(); ++it)
        EMU_WriteMemoryBlock(P(it->address), static_cast<std::uint32_t>(it->saved.size()), 0, it->saved.data(), 0);
    g_tags.patches.clear();
    SYM_RemoveTagLabels(SYM_FindProgramByName(kTagProgram));
    g_tags.tagged = false;
}

struct Area {
    std::uint32_t start = 0, end = 0;
    bool given = false;
};
Area ReadArea() {
    const DataRange r = DATA_ReadRange();
    return Area{r.start.offset, r.end, r.given};
}
// A scope: an address range or a symbol path (a program, module or function).
Area ReadScope() {
    CBF_SkipBlanks();
    const char* before = CBF_Cursor();
    const SymScope scope = SYM_ReadScopeArg();
    return Area{scope.start, scope.end, CBF_Cursor() != before};
}

bool g_interrupts = false, g_parameters = false;
int SetIntr(CommandValue) {
    g_interrupts = true;
    return 1;
}
int SetParameter(CommandValue) {
    g_parameters = true;
    return 1;
}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kAddressPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<address>", 0, nullptr, nullptr}, kEnd};
const CommandEntry kTagOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "INTR", nullptr, "  INTR   ", 0, SetIntr, nullptr},
    {CMD_KEYWORD, "P", "PARAMETER", nullptr, 0, SetParameter, nullptr},   // not offered
    kEnd,
};

// The functions of the symbol tables that start inside [start, end], with the room their
// parameters take.
struct Function {
    std::uint32_t start, end;
    std::string name;
    std::uint32_t parameterBytes;   // its parameters and return value, each a multiple of 4
};

// The bytes a value of the type takes in the parameter area: a pointer 4, anything else its size
// made a multiple of 4; nothing for no type or void.
std::uint32_t ParameterBytes(HllType* type) {
    const HllType* t = HLL_Resolve(type);
    if (!t || t->typeKind == HK_VOID || t->typeKind == HK_VOID13) return 0;
    if (t->typeKind == HK_POINTER || t->typeKind == HK_REFERENCE) return 4;
    return Padded(t->size);
}
std::uint32_t ParametersOf(const FunctionRecord* f) {
    std::uint32_t n = 0;
    if (const HllType* t = HLL_Resolve(f->type); t && t->typeKind == HK_FUNCTION)
        n += ParameterBytes(static_cast<HllType*>(t->kindData));
    for (const SymbolItem* p = f->scope ? f->scope->next : nullptr;
         p && p->kind != SYM_KIND_BLOCK && (p->itemClass & SYM_CLASS_PARAMETER); p = p->next)
        n += ParameterBytes(static_cast<const SymbolTyped*>(p)->type);
    return n;
}

std::vector<Function> FunctionsIn(std::uint32_t start, std::uint32_t end) {
    std::vector<Function> out;
    for (std::uint64_t a = start; a <= end;) {
        const FunctionRecord* f = SYM_FindFunction(static_cast<std::uint32_t>(a));
        if (f && f->start >= a && f->end >= f->start) {
            out.push_back({f->start, f->end, std::string(f->name, f->nameLength), ParametersOf(f)});
            a = static_cast<std::uint64_t>(f->end) + 1;
        } else {
            a += 2;
        }
    }
    return out;
}

}  // namespace

int DATA_TagFunction(std::uint32_t codeStart, std::uint32_t codeEnd, std::uint32_t* patch, std::uint32_t patchEnd,
                     std::uint32_t entryTag, std::uint32_t exitTag, bool returns, int* locations) {
    if (!SYM_CpuIs32Bit() && *patch >= 0x10000) return 0;
    // The code, read whole (with room for the decoder behind the last instruction).
    const std::uint32_t size = codeEnd - codeStart + 1;
    std::vector<std::uint8_t> code(size + 16, 0);
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t n = std::min(kBlock, size - done);
        if (EMU_ReadMemoryAligned(P(codeStart + done), code.data() + done, n) != 1) return -1;
        done += n;
    }
    std::vector<Instruction> all;
    std::vector<std::uint32_t> targets;
    for (std::uint32_t at = 0; at < size;) {
        const DisResult r = DIS_Disassemble(P(codeStart + at), code.data() + at, 0, DIS_ANALYSIS);
        Instruction i{codeStart + at, std::max<std::uint32_t>(r.length, 2), r.flow, r.hasTarget, r.target.offset};
        if ((i.flow & (DIS_FLOW_BRA | DIS_FLOW_BCC)) && i.hasTarget) {
            targets.push_back(i.target);
            if (targets.size() > kMostTargets) return 0;
        }
        all.push_back(i);
        at += i.length;
    }
    auto byteAt = [&](std::uint32_t a) { return code[a - codeStart]; };
    // The entry: the first instructions up to 4 bytes.
    std::vector<Site> sites;
    std::uint32_t length = 0;
    for (std::size_t k = 0; k < all.size() && length < kPatchLength; ++k) {
        if (!Movable(all[k], byteAt(all[k].address))) return 0;
        length += all[k].length;
    }
    if (length < kPatchLength) return 0;
    sites.push_back({codeStart, length, 0, true});
    const std::uint32_t entryEnd = codeStart + length;
    // Each return with the instructions before it, up to 4 bytes together.
    for (std::size_t k = 0; returns && k < all.size(); ++k) {
        if ((all[k].flow & DIS_FLOW_RETURN) != DIS_FLOW_RETURN) continue;
        std::uint32_t n = all[k].length;
        std::size_t first = k;
        while (n < kPatchLength && first > 0 && k - first < kHistory) {
            --first;
            if (!Movable(all[first], byteAt(all[first].address))) return 0;
            n += all[first].length;
        }
        if (n < kPatchLength || all[first].address < entryEnd) return 0;
        sites.push_back({all[first].address, n, all[k].length, false});
    }
    std::uint32_t need = 0;
    for (const Site& s : sites) need += Padded(s.length + (s.entry ? 8 : 4));
    if (static_cast<std::uint64_t>(*patch) + need > static_cast<std::uint64_t>(patchEnd) + 1) return -2;
    for (const Site& s : sites)
        for (std::uint32_t t : targets)
            if (t > s.start && t < s.start + s.length) return 0;
    for (const Site& s : sites) {
        const std::uint8_t* displaced = code.data() + (s.start - codeStart);
        std::vector<std::uint8_t> tramp;
        if (s.entry) {
            TagWrite(tramp, entryTag);
            tramp.insert(tramp.end(), displaced, displaced + s.length);
            tramp.push_back(kJump);
            Put24(tramp, s.start + s.length);
        } else {
            tramp.insert(tramp.end(), displaced, displaced + s.length - s.returnLength);
            TagWrite(tramp, exitTag);
            tramp.insert(tramp.end(), displaced + s.length - s.returnLength, displaced + s.length);
        }
        tramp.resize(Padded(static_cast<std::uint32_t>(tramp.size())), 0);
        g_tags.patches.push_back({s.start, std::vector<std::uint8_t>(displaced, displaced + s.length)});
        if (Write(*patch, tramp) != 1) return -1;
        std::vector<std::uint8_t> jump{kJump};
        Put24(jump, *patch);
        jump.resize(s.length, 0);
        if (EMU_WriteMemoryBlock(P(s.start), s.length, 0, jump.data(), 0) != 1) return -1;
        *patch += static_cast<std::uint32_t>(tramp.size());
        ++*locations;
    }
    return 1;
}

int DATA_TagCommand(std::intptr_t) {
    CBF_SkipBlanks();
    std::uint32_t args[3] = {};
    for (std::uint32_t& a : args) {
        CBF_ReadNumberArg(kAddressPrompt);
        a = static_cast<std::uint32_t>(PAR_Result().value.u);
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::uint32_t patch = args[1];
    int locations = 0;
    const int r = DATA_TagFunction(args[0], args[0] + kTagOneFunction, &patch, args[1] + kTagOneFunction, args[2],
                                   args[2] + 1, false, &locations);
    if (r == -1) EMU_RaiseError();
    if (r == 0) ShowNotTaggable("");
    if (r == -2) CBF_RaiseError("#emu_dtagover");
    if (r == 1) EMU_AddBreakpointSimple(AddressValue{args[2], ACCESS_D}, nullptr, kEntryMark);
    return 1;
}

int DATA_TagFuncCommand(std::intptr_t) {
    g_interrupts = g_parameters = false;
    const Area scope = ReadScope();
    const Area first = ReadArea();
    const Area second = ReadArea();
    const Area exits = ReadArea();
    const Area parameters = ReadArea();
    CBF_SkipBlanks();
    CBF_ReadOptions(kTagOptions);
    CBF_EndOfArguments();
    if (!scope.given || !first.given) CBF_RaiseError("##cbf_morearg");
    if (!CBF_ExecuteMode()) return 0;
    HOST_ShowBusy();
    if (g_tags.tagged || !g_tags.patches.empty()) Restore();
    const std::vector<Function> functions = FunctionsIn(scope.start, scope.end);
    const std::uint32_t count = static_cast<std::uint32_t>(functions.size());
    // With PARAMETER the end of the tag range (or a range of its own) keeps room for every
    // function's parameters and return value.
    std::uint32_t h = 0;
    if (g_parameters) {
        for (const Function& f : functions) h += f.parameterBytes;
        h = Padded(h + 4);
    }
    // The tags interleave, entry and exit, two bytes per function.
    Area patch = first, tags = first;
    if (second.given) tags = second;
    Area kept{0, 0, g_parameters};
    if (g_parameters && parameters.given) {
        kept = parameters;
    } else if (g_parameters) {
        kept.start = static_cast<std::uint32_t>((static_cast<std::int64_t>(tags.end) - h + 1) & ~3ll);
        kept.end = tags.end;
        if (kept.start <= tags.start) CBF_RaiseError("#emu_dtagover");
        tags.end = kept.start - 1;
    }
    if (!second.given) {
        const std::int64_t g = (static_cast<std::int64_t>(tags.end) - 2 * count - 8) & ~3ll;
        if (g <= static_cast<std::int64_t>(first.start)) CBF_RaiseError("#emu_dtagover");
        tags.start = static_cast<std::uint32_t>(g);
        patch.end = tags.start - 1;
    }
    tags.start = (tags.start + 3) & ~3u;
    patch.start = (patch.start + 3) & ~3u;
    kept.start = (kept.start + 3) & ~3u;
    if (static_cast<std::uint64_t>(tags.start) + 2ull * count > static_cast<std::uint64_t>(tags.end) + 1)
        CBF_RaiseError("#emu_dtagover");
    if (g_parameters && static_cast<std::uint64_t>(kept.start) + h > static_cast<std::uint64_t>(kept.end) + 1)
        CBF_RaiseError("#emu_dtagover");
    const std::uint32_t entryMark = g_interrupts ? 160 : kEntryMark;
    int locations = 0, failed = 0;
    std::uint32_t at = patch.start, entryTag = tags.start;
    std::uint32_t exitTag = exits.given ? (exits.start + 3) & ~3u : tags.start + 1;
    const std::uint32_t exitStep = exits.given ? 1 : 2;
    try {
        SYM_OpenUserProgram(kTagProgram);
        for (const Function& f : functions) {
            if (f.start + kLeastFunction > scope.end) continue;
            const int r = DATA_TagFunction(f.start, f.end, &at, patch.end, entryTag, exitTag, true, &locations);
            if (r == -1) EMU_RaiseError();
            if (r == -2) CBF_RaiseError("#emu_dtagover");
            if (r == 0) {
                ShowNotTaggable(f.name);
                ++failed;
            } else {
                SYM_AddUserLabel(entryTag, ACCESS_D, ("@" + f.name).c_str());
                EMU_AddBreakpointSimple(AddressValue{entryTag, ACCESS_D}, nullptr, entryMark);
                EMU_AddBreakpointSimple(AddressValue{exitTag, ACCESS_D}, nullptr, kExitMark);
            }
            entryTag += 2;
            exitTag += exitStep;
            if (HOST_CheckBreak(0)) DATA_Interrupted();
        }
        SYM_FinishUserSymbols();
        if (g_parameters) {
            const AddressValue end{kept.end, ACCESS_D};
            EMU_AddBreakpointSimple(AddressValue{kept.start, ACCESS_D}, &end, kEntryMark);
        }
    } catch (const CbfUnwind&) {
        // The patched code goes back before the labels and their program are dropped.
        SYM_CancelUserSymbols();
        Restore();
        throw;
    }
    g_tags.tagged = true;
    WIN_PrintInfo(("program patched at " + std::to_string(locations) + " locations, failed for " +
                   std::to_string(failed) + " functions.")
                      .c_str());
    return 1;
}

int DATA_UntagFuncCommand(std::intptr_t) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Restore();
    return 1;
}

int DATA_ReRouteCommand(std::intptr_t) {
    const Area scope = ReadScope();
    CBF_ReadNumberArg(kAddressPrompt);
    const std::uint32_t from = static_cast<std::uint32_t>(PAR_Result().value.u);
    CBF_ReadNumberArg(kAddressPrompt);
    const Area excluded = ReadScope();
    CBF_EndOfArguments();
    if (!scope.given) CBF_RaiseError("##cbf_morearg");
    if (!CBF_ExecuteMode()) return 0;
    HOST_ShowBusyMessage(0, "Patching code...");
    int failed = 0;
    const std::uint32_t size = scope.end - scope.start + 1;
    std::vector<std::uint8_t> code(size + 16, 0);
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t n = std::min(kBlock, size - done);
        if (EMU_ReadMemoryAligned(P(scope.start + done), code.data() + done, n) != 1) EMU_RaiseError();
        done += n;
    }
    for (std::uint32_t at = 0; at < size;) {
        const std::uint32_t address = scope.start + at;
        const DisResult r = DIS_Disassemble(P(address), code.data() + at, 0, DIS_ANALYSIS);
        const bool skipped = excluded.given && address >= excluded.start && address <= excluded.end;
        if (!skipped && r.hasTarget && (r.flow & (DIS_FLOW_BRA | DIS_FLOW_BCC | 0x40)) && r.target.offset == from) {
            char text[40];
            EMU_FormatAddress(text, P(address));
            WIN_PrintWarning((WIN_MessageKeyText("#emu_dredirnots") + " " + text).c_str());
            ++failed;
        }
        at += std::max<std::uint32_t>(r.length, 2);
        if (HOST_CheckBreak(0)) DATA_Interrupted();
    }
    std::string report = "program patched at 0 locations";
    if (failed) report += ", failed for " + std::to_string(failed) + " locations";
    WIN_PrintInfo(report.c_str());
    return 1;
}

void DATA_ResetTaggingForTests() { g_tags = TaggingState{}; }
