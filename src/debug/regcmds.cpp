/*
 * Implements the register command group, the register functions for expressions and the
 * bookkeeping of register sets around them. Set 0 is what the debugger shows and set -2 is the
 * spare. Showing a caller's frame, a moved PC or another task copies the real registers to the
 * spare and changes set 0; g_rc records that such a view is active, and EMU_SwapBackRegisterView
 * ends it. Commands therefore parse their arguments first, then make their state checks, then end
 * or open a view. The same keyword tables serve parsing, lookup, logging and storing, with
 * registers the CPU lacks locked beforehand.
 */
#include "debug/go.h"
#include "debug/regcmds.h"
#include "debug/trace_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/store.h"
#include "core/str.h"
#include "debug/access.h"
#include "debug/device.h"
#include "debug/line_hooks.h"
#include "debug/task_hooks.h"
#include "debug/view_hooks.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "win/area.h"
#include "win/refresh.h"

namespace {

constexpr int kSetWords = 40;

struct RegisterCommandState {
    // A ring of ten snapshots. undoIndex is the slot the next push fills, and stepping back from
    // it finds the latest one.
    std::uint32_t undo[10][kSetWords] = {};
    // The set as it was before the first of a run of undos. No push has saved it, so the last redo
    // would have nothing to return to without it.
    std::uint32_t beforeUndo[kSetWords] = {};
    int undoIndex = 0;
    // The number of undo steps that can be redone, 0 to 10; a new push sets it back to 0.
    int redoDepth = 0;
    int frameLevel = 0;   // 0 none, n frames up, -1 a moved PC
    // Nonzero while set 0 holds the registers of shownTask and the real ones wait in the spare
    // set.
    int taskView = 0;
    std::uint32_t shownTask = 0;
    char taskTitle[64] = {};   // the name of the shown task, for the window title
    // The registers as they were before a target-routine call. They are kept apart from the spare
    // set, so a call does not overwrite that.
    std::uint32_t callSaved[REG_WORDS] = {};
    TargetCall call{};
    std::uint32_t callStackTop = 0;
    std::uint32_t stackTop = 0;   // the stack limit the register window shows (0 none)
    bool logging = false;
    int logArea = 0;
};
RegisterCommandState g_rc;

void Refresh() { WIN_GatherRefreshBits(0x4); }

// ---- Keyword tables ------------------------------------------------------------------------------

#define REG(name, index) {CMD_SUBCOMMAND, name, nullptr, name, index, nullptr, nullptr}
// The values are word indices in a register set: ER0 to ER7 are 0 to 7, R0 to R7 are 8 to 15 and
// E0 to E7 are 16 to 23. The byte registers start at 0x28, beyond the 32 words that logging,
// storing and FnRegister accept.
CommandEntry kDataRegs[] = {
    REG("R0", 8), REG("R1", 9), REG("R2", 10), REG("R3", 11), REG("R4", 12), REG("R5", 13), REG("R6", 14),
    REG("R7", 15),
    REG("R0L", 0x28), REG("R0H", 0x29), REG("R1L", 0x2A), REG("R1H", 0x2B), REG("R2L", 0x2C), REG("R2H", 0x2D),
    REG("R3L", 0x2E), REG("R3H", 0x2F), REG("R4L", 0x30), REG("R4H", 0x31), REG("R5L", 0x32), REG("R5H", 0x33),
    REG("R6L", 0x34), REG("R6H", 0x35), REG("R7L", 0x36), REG("R7H", 0x37),
    REG("E0", 16), REG("E1", 17), REG("E2", 18), REG("E3", 19), REG("E4", 20), REG("E5", 21), REG("E6", 22),
    REG("E7", 23),
    REG("ER0", 0), REG("ER1", 1), REG("ER2", 2), REG("ER3", 3), REG("ER4", 4), REG("ER5", 5), REG("ER6", 6),
    REG("ER7", 7),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Eight word registers and sixteen byte registers come first, hence 24. An entry inserted before
// E0 has to move this number, or the wrong tail gets locked.
constexpr int kFirstExtended = 24;   // E0: the registers of the extended CPUs start here

CommandEntry kSpecialRegs[] = {
    REG("SP", 24), REG("PC", 25), REG("PP", 27), REG("CCR", 26), REG("BNK", 28), REG("EXR", 29),
    REG("MACH", 30), REG("MACL", 31),
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// The position of EXR in the table above. MACH and MACL follow it and are locked along with it.
constexpr int kFirstExr = 5;
#undef REG

// Register values are far below 0x10000, so this one bit tells a flag from a register while the
// low 16 bits carry the mask.
constexpr std::intptr_t kFlagBase = 0x10000;   // values of the flag table: kFlagBase | mask
CommandEntry kFlags[] = {
    {CMD_SUBCOMMAND, "C", "CY", "   Cy    ", kFlagBase | 0x1, nullptr, nullptr},
    {CMD_SUBCOMMAND, "V", "V", "    V    ", kFlagBase | 0x2, nullptr, nullptr},
    {CMD_SUBCOMMAND, "Z", "ZR", "   Zr    ", kFlagBase | 0x4, nullptr, nullptr},
    {CMD_SUBCOMMAND, "N", "NEG", "   Neg   ", kFlagBase | 0x8, nullptr, nullptr},
    {CMD_SUBCOMMAND, "U", "U", "    U    ", kFlagBase | 0x10, nullptr, nullptr},
    {CMD_SUBCOMMAND, "H", "H", "    H    ", kFlagBase | 0x20, nullptr, nullptr},
    {CMD_SUBCOMMAND, "UI", nullptr, "   UI    ", kFlagBase | 0x40, nullptr, nullptr},
    {CMD_SUBCOMMAND, "I", "I", "    I    ", kFlagBase | 0x80, nullptr, nullptr},
    {CMD_SUBCOMMAND, "IL", "IL", "   IL    ", kFlagBase | 0x700, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry kSetTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_INCLUDE, nullptr, nullptr, "  data   ", 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, " special ", 0, nullptr, nullptr},
    {CMD_INCLUDE, nullptr, nullptr, "  flags  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

CommandEntry* SetTable() {
    // The includes start with value 0 and are filled in here, so the set table must be obtained
    // through this function and not used directly.
    kSetTable[1].value = CBF_TableValue(kDataRegs);
    kSetTable[2].value = CBF_TableValue(kSpecialRegs);
    kSetTable[3].value = CBF_TableValue(kFlags);
    return kSetTable;
}

const CommandEntry* FindIn(const CommandEntry* table, const char* name) {
    for (const CommandEntry* r = table; r->flags; ++r) {
        if (r->flags & CMD_LOCKED) continue;
        // The comparison is exact and the typed name arrives in upper case, so keywords and
        // aliases have to be upper case too. Either may be null, as the alias of UI is.
        if ((r->keyword && !std::strcmp(r->keyword, name)) || (r->alias && !std::strcmp(r->alias, name))) return r;
    }
    return nullptr;
}

// The register keyword of a name (data, special, then flags), null when none or locked.
const CommandEntry* FindRegisterKeyword(const char* typed) {
    char name[16] = {};
    std::size_t n = 0;
    // At most 15 characters are kept, which leaves the terminating zero in place. A longer name is
    // cut, and no keyword is long enough to match what remains.
    for (; typed[n] && n < sizeof name - 1; ++n) name[n] = static_cast<char>(STR_ToUpper(static_cast<unsigned char>(typed[n])));
    // The locks are renewed before the search so that FindIn skips registers the present CPU
    // lacks, such as E0 without an extended CPU.
    EMU_LockMissingRegisters();
    for (const CommandEntry* table : {kDataRegs, kSpecialRegs, kFlags})
        if (const CommandEntry* r = FindIn(table, name)) return r;
    return nullptr;
}

bool IsFlag(const CommandEntry* r) { return (r->value & kFlagBase) != 0; }

// A flag's register and its mask within it.
void FlagTarget(const CommandEntry* r, int* index, std::uint32_t* mask) {
    std::uint32_t m = static_cast<std::uint32_t>(r->value & 0xFFFF);
    // A mask in the high byte belongs to EXR and is moved down: IL with 0x700 gives REG_EXR and
    // 0x7. The others stay as they are: Z with 0x4 gives REG_CCR and 0x4.
    if (m & 0xFF00) {
        *index = REG_EXR;
        *mask = m >> 8;
    } else {
        *index = REG_CCR;
        *mask = m;
    }
}

int LowestBit(std::uint32_t mask) {
    // Gives the shift that brings a field down to bit 0: 0x4 gives 2, and 0x7 gives 0. An empty
    // mask would give 32, which is no valid shift for a 32-bit word; the flag masks are never
    // empty.
    int n = 0;
    while (n < 32 && !(mask & (1u << n))) ++n;
    return n;
}

// The words of set 0, which are those of a view while one is active. Code that means the real
// registers ends the view first.
std::uint32_t* Current() { return LINK_Registers(0).w; }

void WriteSet(const std::uint32_t* set) {
    int status = LINK_WriteRegisterSet(0, set);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
}

// Called after the arguments are read and before a view is ended or opened, so a refused command
// leaves the registers alone.
void CommonChecks() {
    if (EMU_CtsActive()) EMU_RaiseCtsActive();
    if (EMU_VmActive()) EMU_RaiseVmActive();
}

// /Task: Fore 0, Back -1, System -2, else a task.
CommandEntry kContextTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "F", "FORE", "  Fore   ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "B", "BACK", "  Back   ", -1, nullptr, nullptr},
    {CMD_KEYWORD, "S", "SYSTEM", " System  ", -2, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int g_context = 0;
int ContextTask(CommandValue) {
    // The keywords are tried first; whatever is not one of them is parsed as a task.
    if (CBF_TryKeyword(kContextTable)) {
        g_context = static_cast<int>(CBF_LastKeyword()->value);
    } else {
        EMU_TaskHooks().parseTask();
        g_context = 1;
    }
    return 1;
}
CommandEntry kContextOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "TASK", nullptr, "  TASK   ", 0, ContextTask, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ReadContext() {
    // Cleared first, since the options are optional and the context of an earlier command would
    // otherwise remain.
    g_context = 0;
    CBF_ReadOptions(kContextOptions);
    return g_context == -2 ? -2 : 0;
}

// ---- Commands --------------------------------------------------------------------------------

int ViewCommand(CommandValue value) { return EMU_ViewHooks().registerWindow(value); }

int SetCommand(CommandValue) {
    char word[16] = {};
    CBF_ReadWordArg(9, SetTable(), word);
    const CommandEntry* r = FindRegisterKeyword(word);
    if (!r) CBF_RaiseAtArgument("##EMU_WRONGREG");
    int index = static_cast<int>(r->value);
    // A full mask stands for a whole register. FlagTarget replaces it for a flag, and the value
    // check below relies on the difference.
    std::uint32_t mask = 0xFFFFFFFFu;
    if (IsFlag(r)) FlagTarget(r, &index, &mask);
    std::uint32_t type = EMU_ParseArg(PAR_BITS_INTCLASS | PAR_BIT_ADDRESS | PAR_BIT_EMPTY | CBF_ARG_OPTIONS);
    bool given = type != PAR_BIT_EMPTY;
    std::uint32_t value = 0;
    if (given) {
        const ExprValue& v = PAR_Result();
        std::uint64_t raw = type == PAR_BIT_ADDRESS ? v.value.adr.address : v.value.u;
        if (mask != 0xFFFFFFFFu) {
            int shift = LowestBit(mask);
            // The value is checked against the width of the field and then moved into place: Z = 1
            // becomes 1 << 2 = 0x4, while IL = 9 exceeds 0x7 and is refused.
            if (raw > (mask >> shift)) CBF_RaiseValueTooLarge();
            value = static_cast<std::uint32_t>(raw << shift);
        } else {
            value = static_cast<std::uint32_t>(raw);
        }
    }
    int context = ReadContext();
    CBF_EndOfArguments();
    if (EMU_CtsActive()) EMU_RaiseCtsActive();
    // The view has to end before the undo snapshot and the write; otherwise the caller's or task's
    // values would be saved as the real registers. Without a value, ending the view is all the
    // command does.
    EMU_SwapBackRegisterView();
    if (!given) return 1;
    EMU_PushRegisterUndo();
    LINK_WriteRegister(context, index, mask, value, 0);
    Refresh();
    return 1;
}

int SwapCommand(CommandValue) {
    CBF_EndOfArguments();
    CommonChecks();
    EMU_SwapRegisterSets();
    return 1;
}

int CopyCommand(CommandValue) {
    CBF_EndOfArguments();
    CommonChecks();
    EMU_CopyRegistersToSpare();
    return 1;
}

// The status of a register set that no context gives (a task without a saved context, the
// background context).
constexpr std::uint32_t kNoContextStatus = 14;

// The registers a task saved, read through its context list into `set`: 1, or the status of the
// failure (kNoContextStatus when the task has no context).
int ReadTaskRegisters(RegisterBlock& set, std::uint32_t task) {
    // Starts from the shown registers, so those that the task's list does not name keep their
    // present values.
    set = LINK_Registers(0);
    const TaskRegister* list = EMU_TaskHooks().readTaskContext(task);
    if (!list) {
        set.w[REG_VALID] = 0;
        set.w[REG_LASTSTATUS] = kNoContextStatus;
        return kNoContextStatus;
    }
    EMU_LockMissingRegisters();
    for (const TaskRegister* e = list; e->name; ++e) {
        // Entries with a negative kind are skipped, before their name is looked up.
        if (e->kind < 0) continue;
        const int index = EMU_FindRegisterIndex(e->name);
        if (index < 0) {
            set.w[REG_VALID] = 0;
            set.w[REG_LASTSTATUS] = 255;
            return 255;
        }
        // Kinds 1, 2 and 4 give the data address where the register was saved, read as a byte,
        // word or long. Any other kind that is not negative holds the register value itself.
        std::uint32_t value = e->value;
        const AddressValue at{e->value, ACCESS_D};
        int status = 1;
        if (e->kind == 1) {
            std::uint8_t b = 0;
            status = EMU_ReadMemoryBlock(at, 1, 1, &b);
            value = b;
        } else if (e->kind == 2) {
            std::uint16_t w = 0;
            status = EMU_ReadWord(at, &w);
            value = w;
        } else if (e->kind == 4) {
            status = EMU_ReadLong(at, &value);
        }
        if (status != 1) return status;
        set.w[index] = value;
    }
    // The list may name a register in just one of its forms, so the other views are derived once
    // all values are in.
    LINK_DeriveRegisterViews(set);
    set.w[REG_VALID] = 1;
    set.w[REG_LASTSTATUS] = 0;
    return 1;
}

// The registers of another task as a temporary view (the real ones wait in the spare set).
int TaskCommand(CommandValue) {
    const std::uint32_t task = EMU_TaskHooks().parseTask();
    CBF_EndOfArguments();
    CommonChecks();
    EMU_SwapBackRegisterView();
    // The view was ended just above, so the real registers are already showing and the current
    // task needs no view of its own.
    if (task == EMU_TaskHooks().currentTask()) return 1;
    // Must precede the read, which writes straight into set 0.
    EMU_CopyRegistersToSpare();
    const int status = ReadTaskRegisters(LINK_Registers(0), task);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
    // Recorded after the read has succeeded, so that a failed one does not leave the task marked
    // as shown.
    g_rc.shownTask = task;
    g_rc.taskView = 1;
    EMU_TaskHooks().taskName(task, g_rc.taskTitle, sizeof g_rc.taskTitle);
    Refresh();
    return 1;
}

int UndoCommand(CommandValue redo) {
    CBF_EndOfArguments();
    CommonChecks();
    const std::uint32_t* slot;
    if (!redo) {
        if (g_rc.redoDepth == 10) return 1;
        ++g_rc.redoDepth;
        // Adding 9 modulo 10 steps one slot back in the ring: from 0 to 9, from 5 to 4.
        g_rc.undoIndex = (g_rc.undoIndex + 9) % 10;
        if (g_rc.redoDepth == 1) std::memcpy(g_rc.beforeUndo, Current(), sizeof g_rc.beforeUndo);
        slot = g_rc.undo[g_rc.undoIndex];
    } else {
        if (g_rc.redoDepth == 0) return 1;
        int depth = g_rc.redoDepth--;
        g_rc.undoIndex = (g_rc.undoIndex + 1) % 10;
        // After pushes into slots 0 and 1, two undos restore slot 1 and then slot 0. The first
        // redo finds depth 2 and restores slot 1; the second finds depth 1 and returns to
        // beforeUndo.
        slot = depth == 1 ? g_rc.beforeUndo : g_rc.undo[g_rc.undoIndex];
    }
    std::uint32_t set[kSetWords];
    std::memcpy(set, slot, sizeof set);
    WriteSet(set);
    g_rc.frameLevel = 0;
    EMU_ReadRegistersNow();
    Refresh();
    return 1;
}

int UpDownCommand(CommandValue down) {
    CBF_EndOfArguments();
    CommonChecks();
    // Must be read before the view is ended, because that sets frameLevel to 0.
    int level = g_rc.frameLevel;
    EMU_SwapBackRegisterView();
    Refresh();
    level += down ? -1 : 1;
    // Down from level 1 gives 0 and leaves the real registers showing. So does Up from a moved PC,
    // where -1 + 1 is 0.
    if (level < 1) return 1;
    // The view takes the caller's frame and stack pointers with its PC, so that the caller's
    // variables and the frames above it are read where they are.
    AddressValue ret{};
    std::uint32_t er6 = 0, er7 = 0;
    if (!EMU_LineHooks().unwindRegisters(level, &er6, &er7, &ret)) WIN_RaiseError("#emu_noframe");
    // Reached only once a frame was found, so with no such frame the real registers stay in place
    // and no view is open.
    EMU_CopyRegistersToSpare();
    g_rc.frameLevel = level;
    LINK_WriteRegister(0, REG_ER0 + 6, 0xFFFFFFFFu, er6, 0);
    LINK_WriteRegister(0, REG_ER0 + 7, 0xFFFFFFFFu, er7, 0);
    LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, ret.offset, 0);
    return 1;
}

int GotoCommand(CommandValue) {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY);
    std::uint32_t address = static_cast<std::uint32_t>(PAR_Result().value.adr.address);
    CBF_EndOfArguments();
    CommonChecks();
    Refresh();
    EMU_SwapBackRegisterView();
    // Without an address the command just ends the view that was active.
    if (type == PAR_BIT_EMPTY) return 1;
    EMU_CopyRegistersToSpare();
    LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, address, 0);
    // Marks the moved PC as a view, so that the next EMU_SwapBackRegisterView writes the real PC
    // back.
    g_rc.frameLevel = -1;
    return 1;
}

// SkipLine (0) and SkipFunc (1): the PC moves by lines (or past whole functions) as a view.
int SkipCommand(CommandValue func) {
    std::int64_t n = 0;
    char buffer[8] = {};
    if (CBF_ReadOptionalNumber(CBF_ValuePrompt, buffer) != PAR_BIT_EMPTY) n = PAR_Result().value.i;
    CBF_EndOfArguments();
    CommonChecks();
    Refresh();
    // The skip goes on from the PC shown, so that skips add up before the real set comes back.
    std::uint32_t position = Current()[REG_XPC], target = position;
    EMU_SwapBackRegisterView();
    // A missing or zero count ends the view without opening a new one.
    if (n == 0) return 1;
    EMU_CopyRegistersToSpare();
    AddressValue fs{}, fe{}, gs{}, ge{};
    bool inFunction = EMU_LineHooks().findFunction(AddressValue{position, ACCESS_P}, &fs, &fe) != 0;
    // Going back, the first boundary crossed merely leaves the current function, so one more
    // crossing is needed to reach the start of the one before.
    if (func && n < 0) --n;
    while (n != 0) {
        // Keeps the line before the step. If no further line exists, or the start lies in no
        // function, this is where the PC stays.
        target = position;
        if (!EMU_LineHooks().nextLineAddress(&position, n < 0)) break;
        if (!func) {
            n += n > 0 ? -1 : 1;
            target = position;
            continue;
        }
        if (!inFunction) break;
        // Functions are told apart by their start address; an address outside any function also
        // counts as having left.
        bool other = !EMU_LineHooks().findFunction(AddressValue{position, ACCESS_P}, &gs, &ge) || gs.offset != fs.offset;
        if (other) {
            // With a count of -1, n starts at -2: leaving the current function makes it -1, and
            // leaving the previous one makes it 0. The target is then the line before that last
            // step, the first line of the previous function. Forward, the target is the line just
            // entered.
            if (n < 0) {
                ++n;
            } else {
                --n;
                target = position;
            }
            if (EMU_LineHooks().findFunction(AddressValue{position, ACCESS_P}, &gs, &ge)) fs = gs;
        }
    }
    LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, target, 0);
    g_rc.frameLevel = -1;
    return 1;
}

int StackTopCommand(CommandValue) {
    std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY);
    // An empty argument removes the limit, since 0 stands for none.
    std::uint32_t limit = type == PAR_BIT_EMPTY ? 0 : static_cast<std::uint32_t>(PAR_Result().value.adr.address);
    CBF_EndOfArguments();
    g_rc.stackTop = limit;
    return 1;
}

// -1 means that no area option was given; LogCommand then uses area 0. It is reset for each
// command so that an earlier area does not persist.
int g_logArea = -1;
int LogAreaOption(CommandValue) {
    g_logArea = AREA_ReadAreaName();
    return 1;
}
CommandEntry kLogKeywords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "DEFAULT", nullptr, " DEFAULT ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "ALL", nullptr, "   ALL   ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
CommandEntry kLogOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "AREA", nullptr, "  AREA   ", 0, LogAreaOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int LogCommand(CommandValue) {
    EMU_LockMissingRegisters();
    int keywords = 0;
    while (*CBF_Cursor() && *CBF_Cursor() != '/' && *CBF_Cursor() != '\n') {
        CBF_ReadKeywordArg(kLogKeywords);
        ++keywords;
    }
    g_logArea = -1;
    CBF_ReadOptions(kLogOptions);
    CBF_EndOfArguments();
    // One keyword or more turns logging on; the bare command turns it off.
    g_rc.logging = keywords > 0;
    g_rc.logArea = g_logArea < 0 ? 0 : g_logArea;
    if (g_rc.logging) {
        AREA_Clear(g_rc.logArea);
        EMU_LogRegisters(2);
    }
    return 1;
}

int ResetCommand(CommandValue) {
    int context = ReadContext();
    CBF_EndOfArguments();
    // The snapshot is taken before the reset, so UNDO can bring the old registers back.
    EMU_PushRegisterUndo();
    if (EMU_ResetRegisters(context) != 1) EMU_RaiseError();
    Refresh();
    return 1;
}

// Commands that share a handler differ in the value column: 0 is Up, UNDO and SkipLine, while 1 is
// Down, REDO and SkipFunc.
CommandEntry kRegisterTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, ViewCommand, "emu:r."},
    {CMD_SUBCOMMAND, "S", "SET", "   Set   ", 0, SetCommand, "emu:r.s"},
    {CMD_SUBCOMMAND, "SWAP", nullptr, "  SWAP   ", 0, SwapCommand, "emu:r.swap"},
    {CMD_SUBCOMMAND, "COPY", nullptr, "  COPY   ", 0, CopyCommand, "emu:r.copy"},
    {CMD_SUBCOMMAND, "U", "UP", "   Up    ", 0, UpDownCommand, "emu:r.u"},
    {CMD_SUBCOMMAND, "D", "DOWN", "  Down   ", 1, UpDownCommand, "emu:r.d"},
    {CMD_SUBCOMMAND, "GOTO", nullptr, "  GOTO   ", 0, GotoCommand, "emu:r.goto"},
    {CMD_SUBCOMMAND, "SL", "SKIPLINE", "SkipLine ", 0, SkipCommand, "emu:r.sl"},
    {CMD_SUBCOMMAND, "SF", "SKIPFUNC", "SkipFunc ", 1, SkipCommand, "emu:r.sf"},
    {CMD_SUBCOMMAND, "ST", "STACKTOP", "StackTop ", 0, StackTopCommand, "emu:r.st"},
    {CMD_SUBCOMMAND, "UNDO", nullptr, "  UNDO   ", 0, UndoCommand, "emu:r.undo"},
    {CMD_SUBCOMMAND, "REDO", nullptr, "  REDO   ", 1, UndoCommand, "emu:r.redo"},
    {CMD_SUBCOMMAND, "LOG", nullptr, "   LOG   ", 0, LogCommand, "emu:r.log"},
    {CMD_SUBCOMMAND, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:r.res"},
    {CMD_SUBCOMMAND, "TASK", nullptr, "  TASK   ", 0, TaskCommand, "emu:r.task"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// ---- Functions -------------------------------------------------------------------------------

void FnRegister(void* result, void* const* args) {
    const char* name = static_cast<const char*>(args[0]);
    const CommandEntry* r = FindRegisterKeyword(name);
    if (!r) CBF_RaiseError("##EMU_WRONGREG");
    std::int64_t value;
    if (IsFlag(r)) {
        int index;
        std::uint32_t mask;
        FlagTarget(r, &index, &mask);
        int shift = LowestBit(mask);
        // Brings the field down to bit 0 and cuts off the rest: with CCR at 0x84, Z is (0x84 >> 2)
        // & 1 = 1.
        value = (Current()[index] >> shift) & (mask >> shift);
    } else {
        // Refuses the byte registers, whose indices start at 0x28.
        if (r->value > 31) CBF_RaiseError("##EMU_WRONGREG");
        value = Current()[r->value];
    }
    std::memcpy(result, &value, sizeof value);
}

// The current register context (0: the foreground) and the background task word.
void FnTaskFore(void* result, void* const*) {
    const std::int64_t value = 0;
    std::memcpy(result, &value, sizeof value);
}
void FnTaskBack(void* result, void* const*) {
    const std::int64_t value = EMU_TaskBackground();
    std::memcpy(result, &value, sizeof value);
}

// The empty record has to stay last: LinkFunctionTables hangs the other tables on it.
FunctionEntry g_regFunctions[] = {
    {0, "REGISTER", FnRegister, nullptr, PAR_HEX, 1, 1, {PAR_STRING}},
    {0, "R", FnRegister, nullptr, PAR_HEX, 1, 1, {PAR_STRING}},
    {0, "TASK.FORE", FnTaskFore, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "TASK.BACK", FnTaskBack, nullptr, PAR_INTEGER, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

void StoreLines(const std::uint32_t* set) {
    EMU_LockMissingRegisters();
    for (const CommandEntry* table : {kDataRegs, kSpecialRegs}) {
        for (const CommandEntry* r = table; r->flags; ++r) {
            // Leaves out registers the CPU lacks and the byte registers from 0x28 up. Each
            // remaining one becomes a REGISTER.SET line that SetCommand can read back.
            if ((r->flags & CMD_LOCKED) || r->value >= 32) continue;
            COM_StoreHexText((std::string("REGISTER.SET ") + r->keyword).c_str(), set[r->value], nullptr);
        }
    }
    COM_StoreBlankLine();
}

}  // namespace

// ---- Lookups ---------------------------------------------------------------------------------

void EMU_LockMissingRegisters() {
    const SystemSettings& s = EMU_Settings();
    // Everything is unlocked first because the tables keep their locks between calls and the CPU
    // setting can change; otherwise a register once locked would stay so.
    CBF_SetAllCommandsLocked(kDataRegs, 0);
    CBF_SetAllCommandsLocked(kSpecialRegs, 0);
    if (!s.extendedCpu) CBF_SetAllCommandsLocked(kDataRegs + kFirstExtended, 1);
    if (!EMU_CpuHasExr()) CBF_SetAllCommandsLocked(kSpecialRegs + kFirstExr, 1);
}

int EMU_ParseRegisterName(const CommandEntry* prompt) {
    char word[16] = {};
    CBF_ReadWordArg(9, prompt, word);
    // Nothing typed gives -1, while a wrong name or a flag raises an error, so callers can tell an
    // omitted register from a bad one.
    if (!word[0]) return -1;
    const CommandEntry* r = FindRegisterKeyword(word);
    if (!r || IsFlag(r)) CBF_RaiseAtArgument("##EMU_WRONGREG");
    return static_cast<int>(r->value);
}

int EMU_FindRegisterIndex(const char* name) {
    const CommandEntry* r = FindRegisterKeyword(name);
    // Unknown names, locked registers and flags all give -1.
    return r && !IsFlag(r) ? static_cast<int>(r->value) : -1;
}

const char* EMU_RegisterNameOf(int index) {
    for (const CommandEntry* table : {kDataRegs, kSpecialRegs})
        for (const CommandEntry* r = table; r->flags; ++r)
            if (r->value == index) return r->keyword;
    return "";
}

// ---- Sets and views --------------------------------------------------------------------------

void EMU_PushRegisterUndo() {
    std::memcpy(g_rc.undo[g_rc.undoIndex], Current(), sizeof g_rc.undo[0]);
    // A new change makes the undone steps unreachable, so there is nothing left to redo.
    g_rc.redoDepth = 0;
    // The ring wraps, so the eleventh push overwrites the oldest snapshot.
    g_rc.undoIndex = (g_rc.undoIndex + 1) % 10;
}

void EMU_CopyRegistersToSpare() {
    // Reads the registers first so that the spare gets present values. The commands that open a
    // view end any active one before this; otherwise the view's values would replace the real ones
    // in the spare.
    EMU_ReadRegistersNow();
    LINK_Registers(-2) = LINK_Registers(0);
}

void EMU_CopySpareToRegisters() { LINK_Registers(0) = LINK_Registers(-2); }

// A temporary view (frames up, a moved PC, a task) gives way to the real registers.
void EMU_SwapBackRegisterView() {
    // Without a view the spare may hold an older copy, and writing that back would overwrite good
    // registers.
    if (g_rc.frameLevel == 0 && g_rc.taskView == 0) return;
    g_rc.frameLevel = 0;
    g_rc.taskView = 0;
    WriteSet(LINK_Registers(-2).w);
    EMU_ReadRegistersNow();
}

void EMU_LogRegisters(int) {
    // Callers need not check whether logging is on; the argument is not used.
    if (!g_rc.logging) return;
    EMU_LockMissingRegisters();
    std::string line;
    char hex[16];
    for (const CommandEntry* table : {kDataRegs, kSpecialRegs}) {
        for (const CommandEntry* r = table; r->flags; ++r) {
            if ((r->flags & CMD_LOCKED) || r->value >= 32) continue;
            // Eight digits and the terminator fit the buffer. A register appears as "R0=00001234
            // ".
            std::snprintf(hex, sizeof hex, "%08X", Current()[r->value]);
            line += std::string(r->keyword) + "=" + hex + " ";
        }
    }
    AREA_PrintText(g_rc.logArea, line.c_str());
    AREA_NextLine(g_rc.logArea);
}

int EMU_RegisterFrameLevel() { return g_rc.frameLevel; }
const char* EMU_RegisterTaskTitle() { return g_rc.taskView ? g_rc.taskTitle : ""; }
int EMU_ReadTaskRegisters(RegisterBlock& set, std::uint32_t task) { return ReadTaskRegisters(set, task); }
bool EMU_RegisterTaskShown(std::uint32_t* task) {
    // The output is written only while a task is shown; otherwise it keeps what the caller put
    // there.
    if (g_rc.taskView && task) *task = g_rc.shownTask;
    return g_rc.taskView != 0;
}
std::uint32_t EMU_RegisterStackTop() { return g_rc.stackTop; }

RegisterBlock& EMU_RegistersOfFrame(int context, std::uint32_t task) {
    // One block serves all task contexts, so the reference returned for one task changes with the
    // next such call. Copy it to keep two tasks side by side.
    static RegisterBlock taskSet{};
    if (context == -2) return LINK_Registers(-2);
    if (context == 0) {
        RegisterBlock& block = LINK_Registers(0);
        // Set 0 is read just when it is not valid, so repeated calls do not read it again.
        if (!block.w[REG_VALID]) LINK_ReadRegisters(0, block, 0);
        return block;
    }
    std::uint32_t shown = 0;
    if (context == 1 && EMU_RegisterTaskShown(&shown) && shown == task) {
        // The task is already on view, so its values are copied from set 0 and not read again from
        // its saved context.
        taskSet = LINK_Registers(0);
        return taskSet;
    }
    if (context == 1) {
        EMU_ReadTaskRegisters(taskSet, task);
        return taskSet;
    }
    // Contexts other than -2, 0 and 1 have no registers: the block is cleared and marked invalid,
    // with the same status as a task without a context.
    taskSet = RegisterBlock{};
    taskSet.w[REG_VALID] = 0;
    taskSet.w[REG_LASTSTATUS] = kNoContextStatus;
    return taskSet;
}

void EMU_InitRegisterBlock(RegisterBlock& block) {
    std::memset(block.w, 0, kSetWords * sizeof(std::uint32_t));
    block.w[REG_PCLASS] = ACCESS_P;
    block.w[REG_DCLASS] = ACCESS_D;
    block.w[REG_CCR] = 0xC0;
    block.w[REG_EXR] = 0x7F;
    EMU_SetInterruptRestoreWord(0x700C0);
    // Comes last, since the derived views depend on the words set above.
    LINK_DeriveRegisterViews(block);
}

// The spare set goes to the target; the set it replaces becomes the spare. Any view ends.
void EMU_SwapRegisterSets() {
    std::uint32_t kept[kSetWords];
    // Set 0 is saved locally and reaches the spare only after the write has succeeded; if WriteSet
    // raises an error, the spare is still intact.
    std::memcpy(kept, Current(), sizeof kept);
    WriteSet(LINK_Registers(-2).w);
    std::memcpy(LINK_Registers(-2).w, kept, sizeof kept);
    g_rc.frameLevel = 0;
    g_rc.taskView = 0;
    EMU_ReadRegistersNow();
    Refresh();
}

int EMU_ResetRegisters(int context) {
    // The new values are prepared in a copy, so a failed memory read returns before any register
    // is written.
    RegisterBlock copy = LINK_Registers(0);
    g_rc.frameLevel = 0;
    g_rc.taskView = 0;
    EMU_InitRegisterBlock(copy);
    std::uint32_t pc = 0;
    // The start address is read from program address 0: a long cut to 24 bits with an address
    // width of 4, otherwise a 16-bit word.
    if (EMU_Settings().addressWidth == 4) {
        if (EMU_ReadLong(AddressValue{0, ACCESS_P}, &pc) != 1) return EMU_PendingError();
        pc &= 0xFFFFFF;
    } else {
        std::uint16_t w = 0;
        if (EMU_ReadWord(AddressValue{0, ACCESS_P}, &w) != 1) return EMU_PendingError();
        pc = w;
    }
    std::uint32_t first = 0, stack = 0;
    if (EMU_ReadLong(AddressValue{pc, ACCESS_P}, &first) != 1) return EMU_PendingError();
    // The stack pointer is taken from the code at the start address. A long of 0x7907FF00 gives
    // 0xFF00 directly; with 0x7A07 in the upper half, the 32-bit value is read two bytes further
    // on. Anything else leaves it 0.
    if ((first >> 16) == 0x7907) {
        stack = first & 0xFFFF;
    } else if ((first >> 16) == 0x7A07) {
        if (EMU_ReadLong(AddressValue{pc + 2, ACCESS_P}, &stack) != 1) return EMU_PendingError();
    }
    copy.w[REG_PC] = pc;
    // The stack pointer is set in SP, R7 and word 7 (ER7), so that the forms agree before the
    // views are derived.
    copy.w[REG_SP] = copy.w[REG_R0 + 7] = copy.w[7] = stack;
    LINK_DeriveRegisterViews(copy);
    int status = LINK_WriteRegisterSet(context, copy.w);
    if (status != 1) EMU_SetError(status);
    return status;
}

// ---- Target-routine calls ------------------------------------------------------------------

std::uint32_t EMU_BeginTargetCall(const TargetCall& call) {
    EMU_ReadRegistersNow();
    // Has to come before the first register write below, as EMU_EndTargetCall restores exactly
    // this copy.
    std::memcpy(g_rc.callSaved, Current(), sizeof g_rc.callSaved);
    g_rc.call = call;
    LINK_WriteRegister(0, REG_CCR, 0xFFFFFFFFu, Current()[REG_CCR] | 0xC0, 0);
    LINK_WriteRegister(0, REG_EXR, 0xFFFFFFFFu, Current()[REG_EXR] | 7, 0);
    // The last long of the stack area, which takes the return address. With argument 0x1000,
    // offset 0x10 and size 0x100 it is 0x110C.
    g_rc.callStackTop = call.argument + call.stackOffset + call.stackSize - 4;
    if (EMU_WriteLong(AddressValue{g_rc.callStackTop, ACCESS_D}, &call.returnAddress) != 1) EMU_RaiseError();
    LINK_WriteRegister(0, REG_CCR, 0xFFFFFFFFu, Current()[REG_CCR] | 0xC0, 0);
    LINK_WriteRegister(0, REG_EXR, 0xFFFFFFFFu, Current()[REG_EXR] | 7, 0);
    EMU_LoadCallRegisters();
    return call.stackSize;
}

void EMU_LoadCallRegisters() {
    // Uses only what EMU_BeginTargetCall stored, so the same call can be loaded again; without a
    // begin, the values would be those of an earlier call or zero.
    LINK_WriteRegister(0, REG_ER0 + 7, 0xFFFFFFFFu, g_rc.callStackTop, 0);
    LINK_WriteRegister(0, REG_ER0, 0xFFFFFFFFu, g_rc.call.argument, 0);
    LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, g_rc.call.routine, 0);
}

void EMU_EndTargetCall() {
    WriteSet(g_rc.callSaved);
    // The saved set is back in set 0, so no view is active any more, whatever was shown before.
    g_rc.frameLevel = 0;
    g_rc.taskView = 0;
    EMU_ReadRegistersNow();
}

// ---- Group, functions, STOre ---------------------------------------------------------------

int EMU_RegisterGroup(std::intptr_t) { return CBF_DispatchGroup(CBF_TableValue(kRegisterTable)); }
CommandEntry* EMU_RegisterTable() { return kRegisterTable; }
namespace {
// The views' table ends the chain and its own link is never written, so it alone can be const.
const FunctionEntry* g_viewsFunctions = nullptr;
FunctionEntry* g_hllFunctions = nullptr;
FunctionEntry* g_traceFunctions = nullptr;
FunctionEntry* g_extensionFunctions = nullptr;
FunctionEntry* g_channelFunctions = nullptr;
FunctionEntry* g_counterFunctions = nullptr;
// The register functions continue with the task functions, an extension's, the trace, the HLL and the terminal
// and FDX functions (when there are any), then the views'.
void LinkFunctionTables() {
    // The chain is built from its tail, so the list below runs opposite to the search order:
    // counter functions end up just before the views', and task functions directly behind the
    // register functions.
    const FunctionEntry* after = g_viewsFunctions;
    for (FunctionEntry* table :
         {g_counterFunctions, g_channelFunctions, g_hllFunctions, g_traceFunctions, g_extensionFunctions,
          EMU_TaskFunctions()}) {
        if (!table) continue;
        // The empty name marks a table's end record, whose link is overwritten each time. Linking
        // again is therefore harmless, but the same table must not be set in two places, as it
        // would then link to itself.
        FunctionEntry* end = table;
        while (end->name[0]) ++end;
        end->link = after;
        after = table;
    }
    g_regFunctions[sizeof g_regFunctions / sizeof g_regFunctions[0] - 1].link = after;
}
}  // namespace
const FunctionEntry* EMU_RegisterFunctions() {
    LinkFunctionTables();
    return g_regFunctions;
}
void EMU_SetExtensionFunctions(FunctionEntry* table) {
    // The pointer is kept and the table's end record written to, so the table must outlive its use
    // here. A null takes it out of the chain.
    g_extensionFunctions = table;
    LinkFunctionTables();
}
void EMU_SetViewsFunctions(const FunctionEntry* table) {
    g_viewsFunctions = table;
    LinkFunctionTables();
}
void EMU_SetHllFunctions(FunctionEntry* table) {
    g_hllFunctions = table;
    LinkFunctionTables();
}
void EMU_SetChannelFunctions(FunctionEntry* table) {
    g_channelFunctions = table;
    LinkFunctionTables();
}
void EMU_SetTraceFunctions(FunctionEntry* table) {
    g_traceFunctions = table;
    LinkFunctionTables();
}
void EMU_SetCounterFunctions(FunctionEntry* table) {
    g_counterFunctions = table;
    LinkFunctionTables();
}

int EMU_StoreRegisterGroup(std::intptr_t) {
    RegisterBlock copy = LINK_Registers(0);
    // Reads into the copy so that set 0 stays as it is. If the read fails or gives no valid set,
    // nothing is stored and the command still returns 1.
    if (LINK_ReadRegisters(0, copy, 0) != 1 || !copy.w[REG_VALID]) return 1;
    bool any = false;
    for (int i = 0; i < 32; ++i) any = any || copy.w[i] != 0;
    // A set whose first 32 words are all zero is not worth storing and is left out.
    if (any) StoreLines(copy.w);
    return 1;
}

int EMU_StoreRegisterSet(std::intptr_t) {
    // Unlike the group above, this stores set 0 as it stands, without reading it anew and even
    // when all values are zero.
    if (Current()[REG_VALID]) StoreLines(Current());
    return 1;
}

void EMU_ResetRegisterCommandsForTests() { g_rc = RegisterCommandState{}; }
