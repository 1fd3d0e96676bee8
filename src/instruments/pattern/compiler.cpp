// The pattern-program compiler: each line's commands read through the command interpreter's
// argument readers, the steps assembled from the flags and the value a line gives, delays split
// into delay steps, repeats unrolled. The steps are written into a scratch buffer and handed to
// the generator only when the whole program compiled, so that an error keeps the program before.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"
#include "instruments/pattern/generator.h"
#include "win/compile_entry.h"

namespace {

// Host-only marks of the step being assembled, above the flags the hardware gets.
constexpr std::uint32_t kSetGiven = 0x100, kDelayGiven = 0x200;
constexpr std::uint32_t kHardwareFlags = 0xFF;
constexpr int kMaxDepth = 10;
constexpr std::int64_t kMaxRepeat = 8192;

struct RepeatEntry {
    std::int32_t count = 0;
    std::size_t start = 0;
};

struct Compiler {
    PatternGenerator* g = nullptr;
    bool emit = false;
    std::vector<PatternStep> out;
    std::size_t capacity = 0;
    std::uint64_t value = 0;
    std::uint32_t counter = 0, pending = 0;
    std::int64_t time = 0;
    bool stopSeen = false, defaultMode = false;
    std::int64_t delayValue = 0;
    std::uint32_t defaultFlags = 0;
    std::int64_t defaultDelay = 0;
    RepeatEntry stack[kMaxDepth + 1];
    int depth = 0;
    std::uint64_t standby = 0;
};
Compiler* g_c = nullptr;

Compiler& C() { return *g_c; }

void WriteStep() {
    Compiler& c = C();
    if (!c.emit) return;
    if (c.out.size() >= c.capacity) CBF_RaiseError("##pat_bufovfl");
    if (c.defaultFlags & ~std::uint32_t{PAT_STEP_DELAY}) c.pending |= c.defaultFlags;
    PatternStep s;
    s.value = c.value;
    s.counter = (c.pending & PAT_STEP_DELAY) ? c.counter : 0;
    s.flags = static_cast<std::uint8_t>(c.pending & kHardwareFlags);
    s.time = c.time;
    c.out.push_back(s);
    c.pending = 0;
    c.time += c.g->clockPeriod;
}

void EmitDelay(std::int64_t n) {
    Compiler& c = C();
    if (n == 0) {
        c.pending &= ~(std::uint32_t{PAT_STEP_DELAY} | kDelayGiven);
        return;
    }
    while (n > 0) {
        const std::int64_t k = std::min<std::int64_t>(n, PAT_DELAY_SPAN);
        c.counter = static_cast<std::uint32_t>(PAT_DELAY_SPAN - k) & (PAT_DELAY_SPAN - 1);
        c.pending |= PAT_STEP_DELAY;
        WriteStep();
        c.time += (k - 1) * c.g->clockPeriod;
        n -= k;
    }
}

void EmitStep() {
    WriteStep();
    if (C().defaultFlags & kDelayGiven) EmitDelay(C().defaultDelay);
}

void Replicate(const RepeatEntry& e) {
    Compiler& c = C();
    const std::size_t n = c.out.size() - e.start;
    const std::int64_t span = c.time - c.out[e.start].time;
    if (c.out.size() + n * static_cast<std::size_t>(e.count - 1) > c.capacity) CBF_RaiseError("##pat_bufovfl");
    for (std::int32_t k = 1; k < e.count; ++k)
        for (std::size_t i = 0; i < n; ++i) {
            PatternStep s = c.out[e.start + i];
            s.time += k * span;
            c.out.push_back(s);
        }
    c.time += (e.count - 1) * span;
}

// Every command but Set and STANDBY ends at a ",", the line end or the text end.
void EndOfCommand() {
    CBF_SkipBlanks();
    const char ch = *CBF_Cursor();
    if (ch && ch != '\n' && ch != ',') CBF_RaiseError("##cbf_nomorearg");
}

void NotAfterSet() {
    if (C().emit && !C().defaultMode && (C().pending & kSetGiven)) CBF_RaiseError("##pat_overwrite");
}
void NothingPending() {
    if (C().emit && C().pending) CBF_RaiseError("##pat_overwrite");
}

bool AtLineEnd() {
    CBF_SkipBlanks();
    return *CBF_Cursor() == 0 || *CBF_Cursor() == '\n';
}

// The bits up to the highest one set.
std::uint64_t WidthOf(std::uint64_t v) {
    std::uint64_t m = 0;
    while (m < v) m = m << 1 | 1;
    return m;
}

// A number's bits at a channel. A bit mask replaces the bits of its own width but those marked x,
// which keep their level.
void Apply(std::uint32_t type, int position, std::uint64_t mask) {
    Compiler& c = C();
    const ExprValue& v = PAR_Result();
    const std::uint64_t field = position < 64 ? mask << position : 0;
    if (type == PAR_BIT_BITMASK) {
        const std::uint64_t keep = v.value.bitmask.mask_bits, bits = v.value.bitmask.value_bits & ~keep;
        const std::uint64_t replaced = position < 64 ? (WidthOf(bits | keep) & ~keep) << position : 0;
        c.value = (c.value & ~replaced) | (position < 64 ? bits << position : 0);
    } else {
        c.value = (c.value & ~field) | ((v.value.u << position) & field);
    }
    c.value &= c.g->kind->valueMask;
}

bool AtItemsEnd() { return AtLineEnd() || *CBF_Cursor() == ','; }

// The items of Set (set) and STANDBY: channel and value pairs, or a bare value as the last item.
// They end at the line end or at a ",", behind which only the step's flags could follow, and
// those must come before the Set.
void ReadItems(bool set) {
    Compiler& c = C();
    const std::uint32_t types = PAR_BITS_INTCLASS | PAR_BIT_BITMASK | (set ? PAR_BIT_STRING : 0) | CBF_ARG_KEEPEND;
    while (!AtItemsEnd()) {
        const char* start = CBF_Cursor();
        const char* end = start;
        while (*end && *end != ' ' && *end != '\t' && *end != ':' && *end != '\n' && *end != ',') ++end;
        const char* after = end;
        while (*after == ' ' || *after == '\t') ++after;
        const bool named = *end == ':' || (after != end && *after && *after != '\n' && *after != ',');
        int position = 0;
        std::uint64_t mask = c.g->kind->wholeMask;
        if (named) {
            std::string name(start, end);
            if (!c.g->kind->channel(name, &position, &mask)) CBF_RaiseError("##pat_nosuchch");
            CBF_SetCursor(*end == ':' ? end + 1 : end);
            CBF_SkipBlanks();
        }
        const std::uint32_t type = CBF_ReadArgument(types);
        if (type == PAR_BIT_STRING) {
            // Each character is a step of its own.
            const ExprValue& v = PAR_Result();
            const std::string text(v.value.s);
            for (const char ch : text) {
                c.value = static_cast<unsigned char>(ch) & c.g->kind->valueMask;
                if (c.emit) EmitStep();
            }
            return;
        }
        Apply(type, position, mask);
        if (!named) break;
    }
    if (!AtItemsEnd()) CBF_RaiseError("##cbf_nomorearg");
    if (!c.emit) return;
    if (set) c.pending |= kSetGiven;
    else c.standby = c.value & c.g->kind->standbyMask;
}

int SetCommand(CommandValue) {
    ReadItems(true);
    return 1;
}
int StandbyCommand(CommandValue) {
    ReadItems(false);
    return 1;
}

int DelayCommand(CommandValue) {
    Compiler& c = C();
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_INTEGER | PAR_BIT_HEX | PAR_BIT_TIME | CBF_ARG_KEEPEND);
    const ExprValue& v = PAR_Result();
    std::int64_t n = type == PAR_BIT_TIME ? v.value.t.time / c.g->clockPeriod : v.value.i;
    if (n < 0 || n > static_cast<std::int64_t>(UINT32_MAX)) CBF_RaiseError("##cbf_valtoolarge");
    EndOfCommand();
    if (c.defaultMode) {
        c.delayValue = n;
        c.pending |= kDelayGiven;
        return 1;
    }
    if (!c.emit) return 1;
    NotAfterSet();
    EmitDelay(n);
    return 1;
}

int FlagCommand(CommandValue flag) {
    Compiler& c = C();
    EndOfCommand();
    NotAfterSet();
    c.pending |= static_cast<std::uint32_t>(flag);
    if (!c.defaultMode && (flag & (PAT_STEP_STOP | PAT_STEP_RESTART)) && c.emit) c.stopSeen = true;
    return 1;
}

int NoneCommand(CommandValue) {
    EndOfCommand();
    return 1;
}

void Push(std::int32_t count) {
    Compiler& c = C();
    if (!c.emit) return;
    NothingPending();
    if (c.depth == kMaxDepth) CBF_RaiseError("##pat_repovfl");
    c.stack[++c.depth] = RepeatEntry{count, c.out.size()};
}

int RepeatCommand(CommandValue) {
    CBF_ReadArgument(PAR_BITS_INTCLASS | CBF_ARG_KEEPEND);
    const std::int64_t n = PAR_Result().value.i;
    if (n < 1) CBF_RaiseError("##cbf_valtoosmall");
    if (n > kMaxRepeat) CBF_RaiseError("##cbf_valtoolarge");
    EndOfCommand();
    Push(static_cast<std::int32_t>(n));
    return 1;
}

int OpenCommand(CommandValue) {
    EndOfCommand();
    Push(0);
    return 1;
}

int CloseCommand(CommandValue) {
    Compiler& c = C();
    EndOfCommand();
    if (!c.emit) return 1;
    NothingPending();
    if (c.depth == 0) CBF_RaiseError("##pat_repunfl");
    --c.depth;
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kDefaultWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "D", "DELAY", "  Delay  ", 0, DelayCommand, nullptr},
    {K, "W", "WAIT", "  Wait   ", PAT_STEP_WAIT, FlagCommand, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", PAT_STEP_BUSA, FlagCommand, nullptr},
    {K, "NONE", nullptr, "  NONE   ", 0, NoneCommand, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// One word of the language at the cursor, run; false when the cursor holds none.
bool RunWord(const CommandEntry* table) {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    const char* end = start;
    if (*end == '(' || *end == ')') {
        ++end;
    } else {
        while (std::isalnum(static_cast<unsigned char>(*end)) || *end == '_') ++end;
    }
    std::string word(start, end);
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const CommandEntry* r = word.empty() ? nullptr : CBF_FindCommandEntry(table, word.c_str());
    if (!r || !r->handler) CBF_RaiseError("##cbf_invkeyw");
    CBF_SetCursor(end);
    CBF_SkipBlanks();
    r->handler(r->value);
    return true;
}

int DefaultCommand(CommandValue) {
    Compiler& c = C();
    NothingPending();
    c.delayValue = 0;
    c.defaultMode = true;
    const std::uint32_t before = c.pending;
    c.pending = 0;
    while (!AtLineEnd()) {
        RunWord(kDefaultWords);
        CBF_SkipBlanks();
        if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
    }
    c.defaultMode = false;
    const std::uint32_t given = c.pending;
    c.pending = before;
    if (!c.emit) return 1;
    c.defaultFlags = given & (PAT_STEP_WAIT | PAT_STEP_BUSA | kDelayGiven);
    if (given & kDelayGiven) c.defaultDelay = c.delayValue;
    c.pending = 0;
    return 1;
}

const CommandEntry kLanguage[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "S", "SET", "   Set   ", 0, SetCommand, nullptr},
    {K, "STANDBY", nullptr, " STANDBY ", 0, StandbyCommand, nullptr},
    {K, "D", "DELAY", "  Delay  ", 0, DelayCommand, nullptr},
    {K, "W", "WAIT", "  Wait   ", PAT_STEP_WAIT, FlagCommand, nullptr},
    {K, "R", "RESTART", " Restart ", PAT_STEP_RESTART, FlagCommand, nullptr},
    {K, "STOP", nullptr, "  STOP   ", PAT_STEP_STOP, FlagCommand, nullptr},
    {K, "BUSA", nullptr, "  BUSA   ", PAT_STEP_BUSA, FlagCommand, nullptr},
    {K, "DEFAULT", nullptr, " DEFAULT ", 0, DefaultCommand, nullptr},
    {K, "RPT", "REPEAT", " RePeaT  ", 0, RepeatCommand, nullptr},
    {K, "(", nullptr, "    (    ", 0, OpenCommand, nullptr},
    {K, ")", nullptr, "    )    ", 0, CloseCommand, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The commands of one line, "," separated; a ";" where a command would start ends the line.
void CompileLine(void*) {
    Compiler& c = C();
    for (;;) {
        CBF_SkipBlanks();
        if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
        if (AtLineEnd() || *CBF_Cursor() == ';') return;
        RunWord(kLanguage);
        CBF_SkipBlanks();
        if (*CBF_Cursor() != ',' && (c.pending & ~kDelayGiven) && c.emit) EmitStep();
        while (c.emit && c.stack[c.depth].count && c.out.size() > c.stack[c.depth].start) {
            Replicate(c.stack[c.depth]);
            --c.depth;
        }
    }
}

void Begin(Compiler& c, PatternGenerator* g, bool emit) {
    c.g = g;
    c.emit = emit;
    c.capacity = static_cast<std::size_t>(g->kind->capacity);
    c.time = g->clockPeriod;
    c.standby = g->standby;
    c.out.reserve(c.capacity);
}

}  // namespace

void PAT_CompileFile(const char* name, const char* text) {
    PatternGenerator* g = PAT_Current();
    PAT_Off();
    PAT_EnsureBuffer();
    g->programName.clear();
    if (g->kind->prepareNames) g->kind->prepareNames();
    Compiler c;
    Begin(c, g, true);
    Compiler* outer = g_c;
    g_c = &c;
    struct Restore {
        Compiler* outer;
        ~Restore() { g_c = outer; }
    } restore{outer};
    EDIT_ClearCompileError();
    const std::vector<std::string> lines = EDIT_SplitLines(text);
    int number = 0;
    // Each line keeps its line end, behind which the expression reader finds the value's end.
    for (; number < static_cast<int>(lines.size()) && !c.stopSeen; ++number)
        EDIT_RunStatement((lines[static_cast<std::size_t>(number)] + "\n").c_str(), number, 0, CompileLine, nullptr);
    if (!c.stopSeen) {
        c.pending = PAT_STEP_STOP;
        if (c.out.size() >= c.capacity) EDIT_RaiseAtLine("##pat_bufovfl", std::max(number - 1, 0));
        WriteStep();
    }
    std::copy(c.out.begin(), c.out.end(), g->steps.begin());
    g->standby = c.standby;
    PAT_LoadSteps(static_cast<int>(c.out.size()));
    g->programName = name;
    PAT_Init();
}

void PAT_CheckLine(const char* line) {
    PatternGenerator* g = PAT_Current();
    if (!g || *line == ';') return;
    if (g->kind->prepareNames) g->kind->prepareNames();
    Compiler c;
    Begin(c, g, false);
    Compiler* outer = g_c;
    g_c = &c;
    CBF_RunOverText((std::string(line) + "\n").c_str(), CompileLine, nullptr);
    g_c = outer;
}

const CommandEntry* PAT_LanguageTable() { return kLanguage; }
