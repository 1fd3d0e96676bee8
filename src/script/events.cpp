// ON events: registration, dispatch, the commands ON CMD adds; the break and error hooks the core
// calls; the script breakpoint and stepping (STOP, CONTinue, PSTEP, PBREAK, PLIST, PEDIT).
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/cmdend.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "script/vlq_commands.h"
#include "script/vlq_internal.h"
#include "script/vlq_io.h"

namespace {

// Divisor that turns a parsed time value into milliseconds: 25600000 units give 2 ms. The division
// is integral, so a remainder below one millisecond is dropped.
constexpr std::int64_t kUnitsPerMs = 12800000;

// A command added by ON CMD: its name and centred label.
struct DynamicText {
    // Holds up to 9 characters and the NUL; AddCommand cuts a longer name here, which keeps its
    // centring arithmetic from going below zero.
    char name[10];
    char label[10];
};

// Dispatch, command table and breakpoint state shared by the functions below. The records in
// commands point into the strings held by texts, so the two are cleared together; unique_ptr keeps
// those strings in place while the vector grows.
struct EventState {
    bool busy = false;
    int breakLine = 0;
    std::string breakFile;
    ScriptLine* breakPointer = nullptr;
    bool breakTemporary = false;
    bool stoppedOnError = false;          // a script stopped on an error no ON ERROR handled
    std::vector<std::unique_ptr<DynamicText>> texts;
    std::vector<CommandEntry> commands;   // ended by a zero record
};
EventState g_ev;

const CommandEntry kEmptyTable[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

bool Executing() { return CBF_ExecuteMode() != 0; }

// Folds the first character into one of 32 bits: 'E' is 69, so 68 % 32 selects bit 4. Names with
// the same first letter share a bit, so a set bit means only that a search is worthwhile, while a
// clear bit rules the name out.
std::uint32_t MaskBit(const char* name) {
    return 1u << ((static_cast<unsigned char>(name[0]) - 1u) % 32u);
}

int DynamicCommand(CommandValue value);

// Builds the whole table anew from texts. The index becomes the command value, by which
// DynamicCommand finds the name again, so the order of texts must not change while records exist.
// Flags start out enabled here; AddCommand puts the earlier ones back.
void RebuildCommandTable() {
    g_ev.commands.clear();
    for (std::size_t i = 0; i < g_ev.texts.size(); ++i) {
        DynamicText& t = *g_ev.texts[i];
        g_ev.commands.push_back({CMD_COMMAND, t.name, t.name, t.label, static_cast<CommandValue>(i),
                                 DynamicCommand, ":on"});
    }
    g_ev.commands.push_back({0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
}

void AddCommand(const char* name) {
    auto t = std::make_unique<DynamicText>();
    std::snprintf(t->name, sizeof t->name, "%s", name);
    std::size_t n = std::strlen(t->name);
    // Centres the name in nine columns: for "GO", (9 - 2) / 2 gives three blanks in front and
    // leaves four behind.
    std::size_t left = (9 - n) / 2;
    std::memset(t->label, ' ', 9);
    std::memcpy(t->label + left, t->name, n);
    t->label[9] = 0;
    // Disabled records of removed commands stay until the table is freed; a new one goes behind.
    std::vector<CommandEntry> old = g_ev.commands;
    g_ev.texts.push_back(std::move(t));
    RebuildCommandTable();
    // The rebuild enabled every record again, so the saved flags are copied back by index. The
    // bound i + 1 leaves out the old zero record, whose flags would otherwise end the table before
    // the new command.
    for (std::size_t i = 0; i + 1 < old.size() && i < g_ev.commands.size(); ++i)
        g_ev.commands[i].flags = old[i].flags;
    VLQ_RefreshCommandInclude();
}

// Marks the record as disabled instead of erasing it, because erasing would shift the indices that
// serve as command values. Once no enabled record is left, table and texts are both dropped.
void RemoveCommand(const char* name) {
    bool enabled = false;
    for (CommandEntry& e : g_ev.commands) {
        if (!e.flags) break;
        if (!(e.flags & CMD_DISABLED) && std::strcmp(e.keyword, name) == 0) e.flags |= CMD_DISABLED;
        if (!(e.flags & CMD_DISABLED)) enabled = true;
    }
    if (!enabled) {
        g_ev.commands.clear();
        g_ev.texts.clear();
    }
    VLQ_RefreshCommandInclude();
}

// What releasing an event undoes: its command, or the ON TIME deadline.
void ReleaseEvent(const ScriptEvent& e) {
    // The compare includes the blank, so a bare "CMD" event does not match and has no command to
    // take away. The offset 4 skips "CMD ".
    if (std::strncmp(e.name, "CMD ", 4) == 0) RemoveCommand(e.name + 4);
    if (std::strcmp(e.name, "TIME") == 0) HOST_SetOnTimeDeadline(0);
}

int DynamicCommand(CommandValue value) {
    std::string name = "CMD ";
    if (value >= 0 && static_cast<std::size_t>(value) < g_ev.texts.size()) name += g_ev.texts[value]->name;
    // The rest of the line is read even when nothing is executed, so that the parser gets past it;
    // the event itself is dispatched only in execute mode.
    std::string parameters = VLQ_ReadRestOfLine();
    if (Executing()) VLQ_DispatchEvent(name.c_str(), parameters.c_str());
    return 1;
}

}  // namespace

// The pointer refers to the vector's storage and is good until the next change of the table. For
// that reason each function that adds, removes or resets commands calls VLQ_RefreshCommandInclude
// afterwards.
const CommandEntry* VLQ_DynamicCommandTable() {
    return g_ev.commands.empty() ? kEmptyTable : g_ev.commands.data();
}

int VLQ_DynamicCommandCount() {
    int n = 0;
    for (const CommandEntry& e : g_ev.commands)
        if (e.flags && !(e.flags & CMD_DISABLED)) ++n;
    return n;
}

// VLQ_DispatchEvent resets the flag at its normal end. If a dispatch were left early, the flag
// would stay set and block every later event until this call.
void VLQ_ClearDispatchBusy() { g_ev.busy = false; }

// Searches from the current frame outwards to frame 0, so an inner script's entry hides an outer
// one of the same name. The frame keeps ownership of the returned event; frameOut is left
// untouched when nothing is found.
ScriptEvent* VLQ_FindOnEvent(const char* name, ScriptFrame** frameOut) {
    for (int i = VLQ_FrameIndex(VLQ_CurrentFrame()); i >= 0; --i) {
        ScriptFrame* f = VLQ_Frame(i);
        for (auto it = f->events.rbegin(); it != f->events.rend(); ++it) {
            if (std::strcmp((*it)->name, name) == 0) {
                if (frameOut) *frameOut = f;
                return it->get();
            }
        }
    }
    return nullptr;
}

// Returns 1 when control was moved to a handler, and 0 when the caller must apply its default, as
// VLQ_Break and VLQ_OnError do. The mask test is a quick refusal that works on the current frame
// alone, since VLQ_PushFrame copies the mask of the frame below.
int VLQ_DispatchEvent(const char* name, const char* parameters) {
    if (!name[0] || !(VLQ_CurrentFrame()->eventMask & MaskBit(name))) return 0;
    ScriptFrame* holder = nullptr;
    ScriptEvent* e = VLQ_FindOnEvent(name, &holder);
    // Action 0 is NOTHING. As the search stops at the innermost entry, such an entry also keeps an
    // outer handler from being used, and the event counts as not handled.
    if (!e || g_ev.busy || e->action == 0) return 0;
    ScriptFrame* target = VLQ_FrameOfLines(e->targetLines, VLQ_CurrentFrame());
    if (!target || !e->line) return 0;
    g_ev.busy = true;
    std::string params = VLQ_Bounded(parameters);
    ScriptLine* line = e->line;
    switch (e->action) {
        case 1:
            // A handler of an outer script runs in that script: the frames above it are left.
            while (VLQ_CurrentFrame() != holder && VLQ_FrameIndex(VLQ_CurrentFrame()) > VLQ_FrameIndex(holder))
                VLQ_PopFrame();
            VLQ_GotoLine(line);
            break;
        case 2:
            VLQ_JumpToLine(target, line);
            break;
        // GOSUB is the one action that hands the parameters to the handler; GOTO and JUMPTO drop
        // them.
        default:
            VLQ_PushSubroutine(target, line, params.c_str(), 1);
            break;
    }
    // A handler has to start at once, also when the script was waiting or halted, so the wait is
    // ended and the script set running.
    VLQ_ClearWait();
    VLQ_SetRunning();
    g_ev.busy = false;
    return 1;
}

int VLQ_TriggerEvent(const char* name) { return VLQ_DispatchEvent(name, ""); }

// A name the frame already holds gives back the existing event, which the caller then overwrites,
// so a repeated ON CMD in one script adds no second command. The returned pointer survives later
// additions because the vector holds unique_ptr.
ScriptEvent* VLQ_AddEvent(ScriptFrame* frame, const char* name) {
    for (auto& e : frame->events)
        if (std::strcmp(e->name, name) == 0) return e.get();
    auto e = std::make_unique<ScriptEvent>();
    std::snprintf(e->name, sizeof e->name, "%s", name);
    frame->eventMask |= MaskBit(name);
    if (std::strncmp(name, "CMD ", 4) == 0) AddCommand(name + 4);
    frame->events.push_back(std::move(e));
    return frame->events.back().get();
}

// Looks in the current frame only; an outer frame's event of the same name comes into effect again
// afterwards. The mask bit stays set, which costs no more than a search without result.
int VLQ_RemoveOnEvent(const char* name) {
    ScriptFrame* f = VLQ_CurrentFrame();
    for (auto it = f->events.begin(); it != f->events.end(); ++it) {
        if (std::strcmp((*it)->name, name) == 0) {
            // Must come before the erase, since it reads the name from the event that the erase
            // destroys.
            ReleaseEvent(**it);
            f->events.erase(it);
            return 1;
        }
    }
    return 0;
}

void VLQ_ReleaseEvents(ScriptFrame* frame) {
    for (auto& e : frame->events) ReleaseEvent(*e);
    frame->events.clear();
}

// Removes the innermost TIME event, whichever frame holds it. The deadline is one value for all
// frames and is cleared even when no event was found.
void VLQ_RemoveTimeEvent() {
    ScriptFrame* holder = nullptr;
    if (VLQ_FindOnEvent("TIME", &holder)) {
        for (auto it = holder->events.begin(); it != holder->events.end(); ++it) {
            if (std::strcmp((*it)->name, "TIME") == 0) {
                holder->events.erase(it);
                break;
            }
        }
    }
    HOST_SetOnTimeDeadline(0);
}

// Returns 0 when an ON STOP handler takes the break, and 1 when the script was halted.
int VLQ_Break() {
    if (VLQ_TriggerEvent("STOP")) return 0;
    CBF_SetRepeatCount(0);
    VLQ_ClearWait();   // a break ends a pending WAIT
    VLQ_Halt();
    // Puts an ALWAYS entry with action 0 into the current frame, where the search begins, so that
    // the handler does not go on firing after the break. If this frame holds the handler itself,
    // its own action is overwritten.
    if (VLQ_FindOnEvent("ALWAYS")) VLQ_AddEvent(VLQ_CurrentFrame(), "ALWAYS")->action = 0;
    return 1;
}

void VLQ_OnError() {
    if (!VLQ_ScriptRunning()) return;
    if (VLQ_TriggerEvent("ERROR")) return;
    g_ev.stoppedOnError = true;
    VLQ_Halt();
    // For input from the command line, the failed text is put back there without the prompt, so
    // the user can correct it.
    if (CBF_InputContextKind() == CBF_INPUT_COMMANDLINE) {
        std::string failed = VLQ_Bounded(CBF_ExecutionBuffer() + CBF_PromptEnd());
        CBF_SetCommandLine(failed.c_str(), static_cast<int>(failed.size()));
    }
    CBF_SetExecuteMode(0);
    CBF_SetStringExecution(0);
    CBF_HandOverArguments();
    HOST_Display().redrawPrompt();
    WIN_RaiseError(nullptr);
}

void VLQ_OnCommandFailed() { VLQ_OnError(); }

void VLQ_RequireScript() {
    if (!VLQ_ScriptLoaded()) CBF_RaiseError("#vlq_notrun");
}

void VLQ_Continue() {
    VLQ_RequireScript();
    VLQ_SetRunning();
}

void VLQ_SingleStep() {
    VLQ_RequireScript();
    VLQ_SetSingleStepRequest(1);
    VLQ_SetRunning();
}

void VLQ_UpdateBreakPointer() {
    g_ev.breakPointer = nullptr;
    ScriptFrame* f = VLQ_CurrentFrame();
    if (!g_ev.breakLine || !VLQ_ScriptLoaded() || !f->lines || g_ev.breakLine > f->lineCount) return;
    if (!g_ev.breakFile.empty() && FILE_CompareNames(g_ev.breakFile.c_str(), f->fileName.c_str()) != 0) return;
    g_ev.breakPointer = &f->lines->lines[static_cast<std::size_t>(g_ev.breakLine - 1)];
}

ScriptLine* VLQ_BreakPointer() { return g_ev.breakPointer; }
bool VLQ_BreakTemporary() { return g_ev.breakTemporary; }

void VLQ_ClearBreakpoint() {
    g_ev.breakLine = 0;
    g_ev.breakFile.clear();
    g_ev.breakTemporary = false;
    VLQ_UpdateBreakPointer();
}

bool VLQ_StoppedOnError() { return g_ev.stoppedOnError; }

void VLQ_ResetEvents() {
    g_ev.busy = false;
    g_ev.stoppedOnError = false;
    g_ev.commands.clear();
    g_ev.texts.clear();
    VLQ_RefreshCommandInclude();
    VLQ_ClearBreakpoint();
}

// ---- ON ------------------------------------------------------------------------------------------

namespace {

enum OnKeyword { ON_ERROR, ON_STOP, ON_ALWAYS, ON_KEY, ON_CMD, ON_TIME };

const CommandEntry kOnKeywords[] = {
    {CMD_KEYWORD, "ERROR", nullptr, "  ERROR  ", ON_ERROR, nullptr, ":on"},
    {CMD_KEYWORD, "STOP", nullptr, "  STOP   ", ON_STOP, nullptr, ":on"},
    {CMD_KEYWORD, "ALWAYS", nullptr, " ALWAYS  ", ON_ALWAYS, nullptr, ":on"},
    {CMD_KEYWORD, "KEY", nullptr, "   KEY   ", ON_KEY, nullptr, ":on"},
    {CMD_KEYWORD, "CMD", nullptr, "   CMD   ", ON_CMD, nullptr, ":on"},
    {CMD_KEYWORD, "TIME", nullptr, "  TIME   ", ON_TIME, nullptr, ":on"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// The values are stored as the event's action and select the case in VLQ_DispatchEvent, so both
// must change together.
const CommandEntry kActions[] = {
    {CMD_KEYWORD, "NOTHING", nullptr, " NOTHING ", 0, nullptr, ":on"},
    {CMD_KEYWORD, "GOTO", nullptr, "  GOTO   ", 1, nullptr, ":on"},
    {CMD_KEYWORD, "JUMPTO", nullptr, " JUMPTO  ", 2, nullptr, ":on"},
    {CMD_KEYWORD, "GOSUB", nullptr, "  GOSUB  ", 3, nullptr, ":on"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// True when the event name is followed by its own argument rather than by the action or the end.
bool EventArgumentFollows() {
    // Tells an event's argument from an action word by looking ahead without reading it: in "ON
    // KEY GOSUB" the next word is an action, so the event is the plain KEY.
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    for (const CommandEntry* a = kActions; a->flags; ++a)
        if (VLQ_StartWord(c, a->keyword)) return false;
    return *c != 0;
}

constexpr VlqPrompt kCodePrompt = VLQ_Prompt(" <code>  ");
constexpr VlqPrompt kNamePrompt = VLQ_Prompt(" <name>  ");
constexpr VlqPrompt kTimePrompt = VLQ_Prompt(" <time>  ");
constexpr VlqPrompt kLinePrompt = VLQ_Prompt(" <line>  ");

// Carries the event name from VLQ_OnKeywordEvent to RegisterPending, at most 19 characters. The
// longest built here, "CMD " and a nine-character word, takes 13.
char g_pending[20];

// Reads the action behind the event name in g_pending and registers, changes or removes it.
int RegisterPending() {
    CBF_SkipBlanks();
    // A name with nothing behind it removes the event from the current frame.
    if (!*CBF_Cursor()) {
        CBF_EndOfArguments();
        if (Executing()) VLQ_RemoveOnEvent(g_pending);
        return 1;
    }
    const CommandEntry* action = CBF_ReadKeywordArg(kActions);
    int kind = static_cast<int>(action->value);
    ScriptLine* target = nullptr;
    ScriptFrame* frame = nullptr;
    bool inlineHandler = false;
    if (kind != 0) {
        target = VLQ_ResolveTarget();
        frame = VLQ_LabelFrame();
        // An action without a label takes the script lines behind the ON command as its handler.
        // That needs a running script; without one nothing is registered.
        if (!target) {
            CBF_EndOfArguments();
            if (!Executing() || !VLQ_ScriptRunning()) return 1;
            frame = VLQ_CurrentFrame();
            target = frame->current;
            inlineHandler = true;
        }
    }
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    // GOTO stays within its script, so a label found in another frame is refused; JUMPTO and GOSUB
    // accept it.
    if (kind == 1 && frame != VLQ_CurrentFrame()) CBF_RaiseError("#vlq_labnloc");
    ScriptEvent* e = VLQ_AddEvent(VLQ_CurrentFrame(), g_pending);
    e->action = kind;
    // Dispatch finds the target frame again by this address, as the label may belong to a script
    // other than the one that set the event. It is null for NOTHING.
    e->targetLines = frame ? frame->lines.get() : nullptr;
    e->line = target;
    // Steps over the handler now, so that it runs when the event comes and not as the next
    // command.
    if (inlineHandler) VLQ_SkipNext();
    return 1;
}

}  // namespace

const CommandEntry* VLQ_OnKeywordTable() { return kOnKeywords; }

int VLQ_OnKeywordEvent(const char* name) {
    std::snprintf(g_pending, sizeof g_pending, "%s", name);
    return RegisterPending();
}

int VLQ_CmdOn(CommandValue) { return VLQ_ReadOnKeyword(nullptr); }

int VLQ_ReadOnKeyword(const CommandEntry* table) {
    // The caller's own keywords (the debugger's events) come first, then the script's.
    if (table) {
        CBF_PushArgument(table);
        if (CBF_TryKeyword(table)) {
            CBF_SetArgumentRecord(CBF_LastKeyword());
            return VLQ_OnKeywordEvent(CBF_LastKeyword()->keyword);
        }
    }
    const CommandEntry* k = CBF_ReadKeywordArg(kOnKeywords);
    char name[20];
    std::snprintf(name, sizeof name, "%s", k->keyword);
    switch (k->value) {
        case ON_KEY: {
            if (EventArgumentFollows()) {
                std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kCodePrompt);
                // The code becomes part of the name as four hex digits of its low 16 bits: 0x41
                // gives "KEY 0041". An empty argument leaves the plain "KEY".
                if (type != PAR_BIT_EMPTY)
                    std::snprintf(name, sizeof name, "KEY %04X", static_cast<unsigned>(PAR_Result().value.u & 0xFFFF));
            }
            break;
        }
        case ON_CMD: {
            if (EventArgumentFollows()) {
                char word[16];
                CBF_ReadWordArg(9 | 0x8000, kNamePrompt, word);
                // Event names are compared with regard to case, so the word is stored in capitals:
                // "go" becomes "CMD GO".
                for (char* p = word; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
                if (word[0]) std::snprintf(name, sizeof name, "CMD %s", word);
            }
            break;
        }
        case ON_TIME: {
            std::int64_t ms = -1;
            if (EventArgumentFollows()) {
                std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_TIME, kTimePrompt);
                if (type == PAR_BIT_TIME) ms = PAR_Result().value.t.time / kUnitsPerMs;
            }
            if (Executing()) {
                if (ms >= 0) {
                    std::uint32_t deadline = HOST_GetTickCount() + static_cast<std::uint32_t>(ms);
                    // Deadline 0 means none, so a sum that wraps to exactly 0 is moved to 1: tick
                    // 4294966296 plus 1000 ms gives 0 in 32 bits.
                    HOST_SetOnTimeDeadline(deadline ? deadline : 1);
                } else {
                    HOST_SetOnTimeDeadline(0);
                }
            }
            break;
        }
        default:
            break;
    }
    return VLQ_OnKeywordEvent(name);
}

// ---- STOP, CONTinue, PBREAK, PSTEP, PLIST, PEDIT ----------------------------------------------------

namespace {

// The breakpoint as a result (the message line and, typed, AREA 0) or, before PBREAK reads its
// arguments, as the message line's note of what it replaces. A result that a script, menu or window
// command gets is still shown on the message line.
void ShowBreakpoint(bool result) {
    char text[400];
    if (!g_ev.breakLine)
        std::snprintf(text, sizeof text, "no breakpoint");
    else if (g_ev.breakFile.empty())
        std::snprintf(text, sizeof text, "breakpoint at line %d. in all files", g_ev.breakLine);
    else
        std::snprintf(text, sizeof text, "breakpoint at line %d. in file %s", g_ev.breakLine, g_ev.breakFile.c_str());
    // A result goes to printStatus first and reaches the message line when that returns false; a
    // note goes straight to the message line.
    if (!result || !HOST_Display().printStatus(text)) HOST_Display().showMessageText(text);
}

}  // namespace

// Halts directly and raises no STOP event, unlike VLQ_Break.
int VLQ_CmdStop(CommandValue) {
    // Its values are shown as PRINT shows them.
    VLQ_FormatAndOutput(VLQ_OUT_STOP);
    if (!Executing()) return 1;
    VLQ_Halt();
    return 1;
}

int VLQ_CmdBreakCont(CommandValue value) {
    // While PBREAK is typed, the message line tells which breakpoint it replaces.
    if (value == 0) ShowBreakpoint(false);
    std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kLinePrompt);
    int line = 0;
    if (type != PAR_BIT_EMPTY) {
        std::int64_t v = PAR_Result().value.i;
        // The range 1 to 100000 is checked on the 64-bit value, before it is narrowed to int.
        if (v < 1) CBF_RaiseValueTooSmall();
        if (v > 100000) CBF_RaiseValueTooLarge();
        line = static_cast<int>(v);
    }
    char file[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(file, VLQ_FILE_KIND | CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (value == 0) {
        if (file[0]) {
            g_ev.breakFile = file;
            if (!line) line = 1;
        } else if (line) {
            g_ev.breakFile = VLQ_ScriptLoaded() ? VLQ_CurrentFileName() : "";
        } else {
            g_ev.breakFile.clear();
        }
        g_ev.breakLine = line;
        g_ev.breakTemporary = false;
        VLQ_UpdateBreakPointer();
        ShowBreakpoint(true);
        return 1;
    }
    VLQ_RequireScript();
    // Arguments to CONTinue replace the breakpoint with a temporary one; without them the present
    // breakpoint stays as it is.
    if (line || file[0]) {
        g_ev.breakFile = file[0] ? std::string(file) : std::string(VLQ_CurrentFileName());
        g_ev.breakLine = line ? line : 1;
        g_ev.breakTemporary = true;
        VLQ_UpdateBreakPointer();
        ShowBreakpoint(true);
    }
    CBF_EndCommand(1);
    int top = VLQ_FrameIndex(VLQ_CurrentFrame());
    // VLQ_PopFrame halts when the frame it returns to is not marked as running, so the frame below
    // is marked to let the script go on after the top one ends.
    if (VLQ_ScriptRunning() && top > 0 && !VLQ_Frame(top - 1)->running) VLQ_Frame(top - 1)->running = 1;
    VLQ_SetRunning();
    if (g_ev.breakPointer && VLQ_CurrentFrame()->current == g_ev.breakPointer) VLQ_SetSingleStepRequest(2);
    VLQ_Continue();
    return 1;
}

int VLQ_CmdPstep(CommandValue) {
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (!VLQ_ScriptLoaded()) {
        // Without a script the request is just toggled and kept; VLQ_SplitLines uses it up when
        // the next script is loaded, which then halts at its first line.
        VLQ_SetSingleStepRequest(VLQ_SingleStepRequest() ? 0 : 1);
        HOST_Display().showMessageText(VLQ_SingleStepRequest() ? "single step mode" : "run mode");
        return 1;
    }
    VLQ_SingleStep();
    return 1;
}

int VLQ_CmdPlist(CommandValue) {
    ScriptLine* target = *CBF_Cursor() ? VLQ_ResolveTarget() : nullptr;
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    int line = 0;
    if (target && VLQ_ScriptLoaded()) {
        const ScriptLines& lines = *VLQ_CurrentFrame()->lines;
        if (target >= lines.lines.data() && target < lines.lines.data() + lines.lines.size()) line = lines.Number(target);
    }
    HOST_Display().openPlistWindow(line);
    return 1;
}

int VLQ_CmdPedit(CommandValue) {
    // The script editor belongs to the window system's editor.
    if (!HOST_Display().openScriptEditor()) CBF_RaiseNotImplemented();
    return 1;
}
