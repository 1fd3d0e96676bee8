/*
 * Keeps a list of task stacks and draws a row for each entry in use, with its range, stack pointer
 * and coverage. VIEW fills the list, and ADD, ReMove and RESet work on it while the window is
 * open. Redraw drives the scan: it calls TASK_ScanStacks, which reads blocks through ScanBlock
 * until the time is spent and goes on from there at the next redraw. List, pattern, mode and
 * window pointer are shared in g_st, and PATtern clears the scan results because they depend on
 * the pattern and mode.
 */
#include "osaware/stack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/flagmem.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/target.h"
#include "osaware/config.h"
#include "osaware/ext_services.h"
#include "osaware/extension.h"
#include "osaware/machine.h"
#include "osaware/orti.h"
#include "osaware/task.h"
#include "osaware/windows.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t kScanBudgetMs = 100;
constexpr int kNameColumns = 32;
constexpr int kBarColumns = 50;
constexpr std::uint8_t kWrittenFlag = 0x2;
constexpr int kClearWriteFlags = 1;   // an odd kind: the written flags (coverage counts writes)
constexpr std::uint32_t kRunningDataClass = 0xA1000000u;
constexpr std::uint32_t kFlagSystems = 0x400 | SK_VOTH;
// The columns: name, range, stack pointer with its share, coverage (lowest used address, spare
// bytes, maximum share) and its bar under the scale.
constexpr int kRangeColumn = kNameColumns, kSpColumn = kRangeColumn + 18, kCoverageColumn = kSpColumn + 14,
              kBarColumn = kCoverageColumn + 23;
const char* const kHeaders[] = {"                            name", "low      high    ", "sp          %",
                                "low      spare    max ", "0   10   20   30   40   50   60   70   80   90  100"};
constexpr int kHeaderColumns[] = {0, kRangeColumn, kSpColumn, kCoverageColumn, kBarColumn};
constexpr int kWidth = kBarColumn + 51;

enum class Mode { Automatic, Pattern, Flag };

struct StackState {
    std::vector<TaskStackEntry> entries;
    bool extendedStacks = false;   // the extension's extended stack services started
    // Must not become empty, as ScanBlock takes a remainder by its length; each assignment is
    // guarded by an empty check.
    std::vector<std::uint8_t> pattern{0x00};
    Mode mode = Mode::Automatic;
    WindowRecord* window = nullptr;
    // Index of the entry the next scan starts with; it has to stay below entries.size() while the
    // list has entries.
    std::size_t nextScan = 0;
};
StackState g_st;

bool HasFlagMemory() { return (LINK_SystemKind() & kFlagSystems) != 0; }
bool FlagMode() { return g_st.mode == Mode::Flag || (g_st.mode == Mode::Automatic && HasFlagMemory()); }

// A non-zero class from TASK_ProgramAccessClass wins. Otherwise the run state decides, and it is
// asked for each block, so the class follows when the target starts or stops.
std::uint32_t DataClass() {
    if (const std::uint32_t c = TASK_ProgramAccessClass()) return c;
    return EMU_State().runState ? kRunningDataClass : ACCESS_D;
}

// The stack program's answer for a task: word 1 SP, 2 high, 3 low, 4 the next task.
struct StackAnswer {
    bool known = false;
    std::uint32_t id = 0, sp = 0, high = 0, low = 0, next = 0;
};
// Passes the id in word 0 and reads the answer from the same frame. known stays false without a
// program, after a failed run, or when word 0 comes back as TASK_Other(). Callers also compare
// a.id with the id they asked for, so an answer about another task is not used.
StackAnswer AskStack(std::uint32_t id) {
    StackAnswer a;
    const TaskProgram program = TASK_Config().stack;
    if (!program) return a;
    std::uint32_t frame[TASK_FRAME_SIZE / 4] = {};
    frame[0] = id;
    if (TASK_RunProgram(program, TaskFrame{reinterpret_cast<std::uint8_t*>(frame), sizeof frame}).end == TaskRunEnd::Failed)
        return a;
    a.known = frame[0] != TASK_Other();
    a.id = frame[0];
    a.sp = frame[1];
    a.high = frame[2];
    a.low = frame[3];
    a.next = frame[4];
    return a;
}

// The extension's stack of a task: by the extended services once started (the index of the
// task in their list), else by the plain one; an answer for another id is none.
bool ExtensionStack(std::uint32_t id, std::uint32_t index, TaskStackEntry* e) {
    const ExtStack s = g_st.extendedStacks ? EXT_TaskStackEx(id, index) : EXT_TaskStack(id);
    if (s.id != id || s.id == TASK_Other()) return false;
    e->low = s.start;
    e->high = s.end;
    return true;
}

// The range comes from the caller's low and high, else from the stack program, else from the
// extension, else from ORTI. Where a stack program is configured but gives no answer for the task,
// the extension and ORTI are not asked and the entry stays without a range.
TaskStackEntry EntryOf(std::uint32_t id, const std::uint32_t* low, const std::uint32_t* high, std::uint32_t index = 0) {
    TaskStackEntry e;
    e.inUse = true;
    e.id = id;
    if (low && high) {
        e.low = *low;
        e.high = *high;
    } else if (const StackAnswer a = AskStack(id); a.known && a.id == id) {
        e.low = a.low;
        e.high = a.high;
    } else if (!TASK_Config().stack && !ExtensionStack(id, index, &e) && ORTI_Loaded()) {
        // ExtensionStack fills low and high while the condition is tested, so this branch is left
        // for tasks it has no stack for. A pattern found here replaces the one shared by all
        // entries.
        std::vector<std::uint8_t> pattern;
        ORTI_GetStack(static_cast<int>(id), &e.low, &e.high, &pattern);
        if (!pattern.empty()) g_st.pattern = pattern;
    }
    // Two bounds of 0 count as no range; such an entry is listed but not scanned.
    e.hasRange = e.low || e.high;
    e.scanPosition = e.low;
    return e;
}

void FillAllTasks() {
    g_st.extendedStacks = !TASK_Config().stack && EXT_TaskStackStart();
    if (g_st.extendedStacks) {
        const std::vector<ExtRange> listed = EXT_TaskStackList();
        if (!listed.empty()) {
            for (const ExtRange& t : listed)
                if (g_st.entries.size() < TASK_MAX_STACKS) g_st.entries.push_back(EntryOf(t.first, nullptr, nullptr, t.last));
            return;
        }
    }
    if (!TASK_Config().stack && ORTI_Loaded()) {
        for (int object : ORTI_GetStackObjects()) {
            if (g_st.entries.size() >= TASK_MAX_STACKS) break;
            g_st.entries.push_back(EntryOf(static_cast<std::uint32_t>(object), nullptr, nullptr));
        }
        return;
    }
    const std::vector<std::uint32_t> ids = TASK_TaskList();
    for (std::size_t k = 0; k < ids.size() && g_st.entries.size() < TASK_MAX_STACKS; ++k)
        g_st.entries.push_back(EntryOf(ids[k], nullptr, nullptr, static_cast<std::uint32_t>(k)));
}

// Scans one block of an entry from its position (finishing the scan where it finds a used byte or
// reaches high): false when the read failed, which leaves the scan for the next refresh.
bool ScanBlock(TaskStackEntry& e) {
    if (e.scanPosition >= e.high) {
        e.scanDone = true;
        return true;
    }
    // The scan treats high as exclusive and cuts the last block short: from 0x1000 to 0x1180 it
    // reads 256 and then 128 bytes.
    const std::uint32_t n = std::min(TASK_STACK_BLOCK, e.high - e.scanPosition);
    std::uint8_t block[TASK_STACK_BLOCK] = {};
    const std::uint32_t access = e.lowClass ? e.lowClass : DataClass();
    const bool flags = FlagMode();
    const int status = flags ? LINK_ReadFlagMemory(block, e.scanPosition, access, n)
                             : EMU_ReadMemoryAnyWidth(AddressValue{e.scanPosition, access}, block, n);
    if (status != 1) return false;
    const std::size_t length = g_st.pattern.size();
    // Going up from low, the first used byte is the deepest point the stack reached, so the search
    // ends there and everything above counts as used.
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t at = e.scanPosition + k;
        // The pattern is anchored at low, not at the block, so a length that does not divide 256
        // carries on across blocks: with 3 bytes, the block at offset 256 begins with pattern[1].
        const bool used = flags ? (block[k] & kWrittenFlag) != 0 : block[k] != g_st.pattern[(at - e.low) % length];
        if (!used) continue;
        // Pattern mode: the repetition of the pattern that holds the differing byte.
        e.scanPosition = flags ? at : e.low + static_cast<std::uint32_t>((at - e.low) / length * length);
        // With a 4-byte pattern, low 0x1000 and a difference at 0x1016, the position is now 0x1000
        // + 22 / 4 * 4 = 0x1014.
        e.used = e.scanDone = true;
        return true;
    }
    e.scanPosition += n;
    e.scanDone = e.scanPosition >= e.high;
    return true;
}

std::string Hex8(std::uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
// A share of the stack in percent, "  - " where the range has no size or the address is outside.
std::string Percent(const TaskStackEntry& e, std::uint32_t at, int* value = nullptr) {
    if (e.high <= e.low || at < e.low || at > e.high) return "  - ";
    // The part above the address is the share: in 0x1000 to 0x2000, address 0x1C00 gives 1024 *
    // 100 / 4096 = 25 percent. The product is 64 bits wide because 32 bits would overflow for
    // distances above about 42 million bytes.
    const int p = static_cast<int>(static_cast<std::uint64_t>(e.high - at) * 100 / (e.high - e.low));
    if (value) *value = p;
    char b[8];
    std::snprintf(b, sizeof b, "%3d%%", p);
    return b;
}

void PutColumn(int column, const std::string& text) {
    WIN_SetPosition(column, WIN_Output().line);
    WIN_PutText(text);
}

// Draws the header, scans for a limited time and then writes the rows. Coverage stays blank until
// an entry's scan is done, while the stack pointer is fetched again at each redraw.
int Redraw(WindowRecord* w) {
    WIN_SelectOutputArea(1);
    WIN_SetPosition(0, w->maxHeaderLines - 1);
    for (int k = 0; k < 5; ++k) PutColumn(kHeaderColumns[k], kHeaders[k]);
    WIN_FillToEndOfLine(WIN_BlankCell());
    WIN_SelectOutputArea(3);
    WIN_SetAttribute(0);
    if (g_st.entries.empty()) {
        WIN_SetPosition(0, 0);
        WIN_PutText("no task information found");
        WIN_EndLine();
        WIN_ClearToBottom();
        w->contentHeight = 1;
        return 1;
    }
    TASK_ScanStacks(kScanBudgetMs);
    const bool stopped = !EMU_State().runState;
    const std::uint32_t cpuSp = LINK_Registers(0).w[REG_SP];
    const TaskStackEntry* running = nullptr;
    // Both bounds count as inside, so a pointer still at high belongs to its stack. Where two
    // stacks touch, as 0x1000 to 0x2000 and 0x2000 to 0x3000, a pointer of 0x2000 goes to the
    // first in the list.
    for (const TaskStackEntry& e : g_st.entries)
        if (e.inUse && e.hasRange && cpuSp >= e.low && cpuSp <= e.high) {
            running = &e;
            break;
        }
    int line = 0;
    for (const TaskStackEntry& e : g_st.entries) {
        if (!e.inUse) continue;
        WIN_SetPosition(0, line);
        WIN_FillToEndOfLine(WIN_BlankCell());   // the columns are placed, the gaps blank
        WIN_SetPosition(0, line);
        std::string name = (ORTI_Loaded() && !TASK_Config().stack && e.id < ORTI_Items().size()
                                ? ORTI_Items()[e.id].name
                                : TASK_TaskName(e.id))
                               .substr(0, kNameColumns);
        name.resize(kNameColumns, ' ');
        WIN_PutText(name);
        if (e.hasRange) PutColumn(kRangeColumn, Hex8(e.low) + " " + Hex8(e.high));
        std::uint32_t sp = 0;
        bool spKnown = false;
        // The CPU register stands for a task only while the target is stopped. Otherwise the stack
        // program is asked, and without its answer the column stays blank.
        if (stopped && running == &e) {
            sp = cpuSp;
            spKnown = true;
        } else if (const StackAnswer a = AskStack(e.id); a.known && a.id == e.id) {
            sp = a.sp;
            spKnown = true;
        }
        if (spKnown) PutColumn(kSpColumn, Hex8(sp) + " " + Percent(e, sp));
        if (e.scanDone && e.hasRange) {
            // Without a used byte the whole range is spare, so high serves as the mark and gives 0
            // percent. In 0x1000 to 0x2000 with the first used byte at 0x1C00, spare shows C00 in
            // hex and the share is 25 percent.
            const std::uint32_t used = e.used ? e.scanPosition : e.high;
            int max = 0;
            std::string text = (e.used ? Hex8(used) : std::string(8, ' ')) + " ";
            char spare[16];
            std::snprintf(spare, sizeof spare, "%8X", used - e.low);
            text += std::string(spare) + " " + Percent(e, used, &max);
            PutColumn(kCoverageColumn, text);
            WIN_SetPosition(kBarColumn, WIN_Output().line);
            const int cells = max >= 102 ? kBarColumns : max / 2;
            // A cell stands for 2 percent, rounded down, so 25 percent fills 12 cells. A share of
            // 1 percent fills none and gets the small glyph, which sets it apart from 0.
            if (cells > 0) WIN_PutText(std::string(static_cast<std::size_t>(cells), '#'));
            else if (max == 1) WIN_PutChar(WIN_GLYPH_MINIMAL_BAR);
        }
        WIN_FillToEndOfLine(WIN_BlankCell());
        ++line;
    }
    if (stopped && !running) {
        WIN_SetPosition(0, line++);
        std::string other = "(other)";
        other.resize(kNameColumns, ' ');
        WIN_PutText(other);
        PutColumn(kSpColumn, Hex8(cpuSp));
        WIN_FillToEndOfLine(WIN_BlankCell());
    }
    WIN_SetPosition(0, line);
    WIN_ClearToBottom();
    w->contentHeight = line;
    return 1;
}

// [task [range]]: the task and, when given, its range.
bool ReadTaskAndRange(std::uint32_t* id, std::uint32_t* low, std::uint32_t* high, bool* ranged) {
    CBF_SkipBlanks();
    if (!*CBF_Cursor()) return false;
    *id = TASK_ParseTaskArg();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_EMPTY);
    *ranged = type == PAR_BIT_ADDRRANGE;
    if (*ranged) {
        const ExprValue& v = PAR_Result();
        *low = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        *high = static_cast<std::uint32_t>(v.value.adrr.elemente[v.value.adrr.elnumber - 1].address);
    }
    return true;
}

int ViewCommand(CommandValue) {
    std::uint32_t id = 0, low = 0, high = 0;
    bool ranged = false;
    const bool one = ReadTaskAndRange(&id, &low, &high, &ranged);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_st.entries.clear();
    // nextScan indexes the list just cleared; an old value could lie past the end of a shorter new
    // one.
    g_st.nextScan = 0;
    if (one) g_st.entries.push_back(EntryOf(id, ranged ? &low : nullptr, ranged ? &high : nullptr));
    else FillAllTasks();
    WindowRecord* w = TASK_CreateListWindow("TASK.STacK", Redraw, kWidth);
    if (!w) return 1;
    // Compares before clearing, so that closing an older window does not drop the pointer to a
    // newer one.
    w->destroyNotify = [](WindowRecord* r) {
        if (g_st.window == r) g_st.window = nullptr;
    };
    g_st.window = w;
    WIN_ShowNewWindow();
    return 1;
}

// Looks for the stored pointer among the open windows without dereferencing it, and forgets it
// when it is not there. Callers give up on false; the message is already shown.
bool NeedsWindow() {
    for (int k = 0; k < WIN_WindowCount(); ++k)
        if (WIN_WindowAt(k) == g_st.window) return true;
    g_st.window = nullptr;
    WIN_ShowMessageText("no task.stack window found");
    return false;
}

// The tasks the extension's or the ORTI file's task list gives; "no task information found"
// (and nothing) without such a list.
std::optional<std::vector<std::uint32_t>> TaskSourceList() {
    if (EXT_Definition(EXT_DEF_TASK_LIST)) {
        std::vector<std::uint32_t> ids = EXT_GetTaskList();
        ids.pop_back();
        return ids;
    }
    if (ORTI_Loaded()) return ORTI_GetTaskIds();
    return std::nullopt;
}

// A pick list of tasks whose double click runs the command with the task.
int PickTask(const char* command, const std::optional<std::vector<std::uint32_t>>& ids) {
    // No list and an empty list are told apart: a null optional means there was no source to ask,
    // an empty vector that it holds no tasks.
    if (!ids) {
        WIN_ShowMessageText("no task information found");
        return 1;
    }
    if (ids->empty()) {
        WIN_ShowMessageText("no tasks found");
        return 1;
    }
    std::vector<std::string> rows, commands;
    for (const std::uint32_t id : *ids) {
        char number[16] = "";
        if (EXT_Definition(EXT_DEF_TASK_ID)) std::snprintf(number, sizeof number, "%u", EXT_TaskNumber(id));
        char row[80], line[48];
        std::snprintf(row, sizeof row, "%08X %3s     %s", id, number, TASK_TaskName(id).c_str());
        std::snprintf(line, sizeof line, "%s 0x%X", command, id);
        rows.emplace_back(row);
        commands.emplace_back(line);
    }
    TASK_OpenPickList(command, "magic     id     name", std::move(rows), std::move(commands));
    return 1;
}

int AddCommand(CommandValue) {
    std::uint32_t id = 0, low = 0, high = 0;
    bool ranged = false;
    const bool given = ReadTaskAndRange(&id, &low, &high, &ranged);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !NeedsWindow()) return 1;
    if (!given) return PickTask("TASK.STacK.ADD", TaskSourceList());
    TaskStackEntry e = EntryOf(id, ranged ? &low : nullptr, ranged ? &high : nullptr);
    // Removed entries leave their slot behind, and these are filled first, so a list at its limit
    // can still take a task when one slot is free.
    for (TaskStackEntry& slot : g_st.entries)
        if (!slot.inUse) {
            slot = e;
            return 1;
        }
    if (g_st.entries.size() >= TASK_MAX_STACKS) {
        WIN_ShowMessageText("maximum task stacks exceeded");
        return 1;
    }
    g_st.entries.push_back(e);
    return 1;
}

// The first match wins. If an id is listed twice, ReMove takes out one entry per call, while RESet
// handles both.
TaskStackEntry* Find(std::uint32_t id) {
    for (TaskStackEntry& e : g_st.entries)
        if (e.inUse && e.id == id) return &e;
    return nullptr;
}

int RemoveCommand(CommandValue) {
    CBF_SkipBlanks();
    const bool given = *CBF_Cursor() != 0;
    const std::uint32_t id = given ? TASK_ParseTaskArg() : 0;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !NeedsWindow()) return 1;
    if (!given) {
        std::vector<std::uint32_t> ids;
        for (const TaskStackEntry& e : g_st.entries)
            if (e.inUse) ids.push_back(e.id);
        return PickTask("TASK.STacK.ReMove", ids);
    }
    // The slot stays in the vector, so the other entries keep their index and nextScan stays
    // valid.
    if (TaskStackEntry* e = Find(id)) e->inUse = false;
    else WIN_ShowMessageText("magic not found");
    return 1;
}

// Makes the chosen entry, or without an argument every entry in use, scan again from low. In
// pattern mode nothing is written to the target, so the scan finds the same bytes used until the
// stack is filled with the pattern again.
int ResetCommand(CommandValue) {
    std::uint32_t id = 0;
    CBF_SkipBlanks();
    const bool one = *CBF_Cursor() != 0;
    if (one) id = TASK_ParseTaskArg();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode() || !NeedsWindow()) return 1;
    if (one && !Find(id)) {
        WIN_ShowMessageText("magic not found");
        return 1;
    }
    for (TaskStackEntry& e : g_st.entries) {
        if (!e.inUse || (one && e.id != id)) continue;
        // In flag mode the flags of earlier writes have to go first, or the new scan would stop at
        // the same byte as before.
        if (FlagMode() && e.hasRange) {
            ParAddrRange range{};
            range.elnumber = 2;
            range.elemente[0] = ParAddress{PAR_ADDRESS, e.lowClass ? e.lowClass : ACCESS_D, e.low, 0};
            range.elemente[1] = ParAddress{PAR_ADDRESS, e.lowClass ? e.lowClass : ACCESS_D, e.high, 0};
            EMU_FlagSetRanges(kClearWriteFlags, PAR_BIT_ADDRRANGE, &range);
        }
        e.scanDone = e.used = false;
        e.scanPosition = e.low;
    }
    return 1;
}

int PatternCommand(CommandValue) {
    static const CommandEntry kOnOff[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_KEYWORD, "ON", nullptr, "   ON    ", 1, nullptr, nullptr},
        {CMD_KEYWORD, "OFF", nullptr, "   OFF   ", 2, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    int keyword = 0;
    std::uint32_t type = PAR_BIT_EMPTY;
    std::vector<std::uint8_t> pattern;
    if (HasFlagMemory() && CBF_TryKeyword(kOnOff)) {
        keyword = static_cast<int>(CBF_LastKeyword()->value);
    } else {
        type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS | PAR_BIT_STRING, CBF_ValuePrompt);
        const ExprValue& v = PAR_Result();
        // A string gives one pattern byte per character, while an integer gives only its lowest
        // byte: 0x1AA becomes AA.
        if (type == PAR_BIT_STRING) pattern.assign(v.value.s, v.value.s + std::strlen(v.value.s));
        else if (type != PAR_BIT_EMPTY) pattern.push_back(static_cast<std::uint8_t>(v.value.u));
    }
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (keyword) g_st.mode = keyword == 1 ? Mode::Pattern : Mode::Flag;
    if (!pattern.empty()) {
        // A new pattern also selects pattern mode, since flag mode would not look at it.
        g_st.pattern = pattern;
        g_st.mode = Mode::Pattern;
    }
    // Positions found by the old rule do not hold under the new one, so the scans start over.
    // Without an argument the command just shows the current setting.
    if (keyword || !pattern.empty())
        for (TaskStackEntry& e : g_st.entries) {
            e.scanDone = e.used = false;
            e.scanPosition = e.low;
        }
    WIN_ShowMessageText(TASK_StackPatternText().c_str());
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kStackTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, "emu:task.stk."},
    {S, "ADD", nullptr, "   ADD   ", 0, AddCommand, "emu:task.stk.add"},
    {S, "RM", "REMOVE", " ReMove  ", 0, RemoveCommand, "emu:task.stk.rm"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:task.stk.res"},
    {S, "PAT", "PATTERN", " PATtern ", 0, PatternCommand, "emu:task.stk.pat"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

std::vector<TaskStackEntry>& TASK_StackEntries() { return g_st.entries; }

// Visits each entry at most once per call, beginning at nextScan. A failed read leaves the entry
// for a later call and moves on to the next; running out of time keeps nextScan, so the same entry
// continues first. An empty list skips the loop, and with it the remainder by 0, and counts as
// finished.
bool TASK_ScanStacks(std::uint32_t budgetMs) {
    const std::uint32_t start = HOST_GetTickCount();
    const std::size_t n = g_st.entries.size();
    for (std::size_t visited = 0; visited < n; ++visited) {
        TaskStackEntry& e = g_st.entries[g_st.nextScan];
        while (e.inUse && e.hasRange && !e.scanDone) {
            if (!ScanBlock(e)) break;
            // The time is checked after a block, so even a budget of 0 makes progress. The
            // unsigned difference also holds when the tick counter wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            if (HOST_GetTickCount() - start >= budgetMs) return false;   // this entry goes on next time
        }
        g_st.nextScan = (g_st.nextScan + 1) % n;
    }
    return std::all_of(g_st.entries.begin(), g_st.entries.end(),
                       [](const TaskStackEntry& e) { return !e.inUse || !e.hasRange || e.scanDone; });
}

const std::vector<std::uint8_t>& TASK_StackPattern() { return g_st.pattern; }
void TASK_SetStackPattern(std::vector<std::uint8_t> pattern) {
    if (!pattern.empty()) g_st.pattern = std::move(pattern);
}
std::string TASK_StackPatternText() {
    std::string text = "Task Stack Coverage Pattern is ";
    if (FlagMode()) return text + "OFF";
    for (std::size_t k = 0; k < g_st.pattern.size(); ++k) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", k ? " " : "", g_st.pattern[k]);
        text += b;
    }
    return text;
}

int TASK_StackGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kStackTable)); }
// Drops the entries and the window pointer and goes back to pattern 00 and automatic mode; it
// closes no window.
void TASK_ResetStacks() { g_st = StackState{}; }
