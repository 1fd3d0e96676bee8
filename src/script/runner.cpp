// The runner the main loop calls while a script runs, the running and halting primitives, line
// execution and the jumps (GOTO, JUMPTO, GOSUB, RETURN) shared by the commands and the ON events.
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/cmdend.h"
#include "core/general.h"
#include "core/module.h"
#include "core/timing.h"
#include "script/vlq_internal.h"

namespace {

// The elapsed time is compared with this in unsigned arithmetic, so the poll spacing stays right
// when the tick counter wraps.
constexpr std::uint32_t kPollSpacingMs = 201;

// State that the runner shares with the commands it calls. A command cannot return a result to the
// loop, so it leaves its wishes here (halt, yield, control line) and VLQ_ExecuteStep reads them
// once the line is done.
struct RunnerState {
    int scriptRunning = 0;
    // 0 runs freely; any other value halts after the next line that is not empty. At the break
    // pointer, 1 still runs that one line, while 2 is cleared there so the script runs on through
    // it.
    int singleStep = 0;
    bool controlLine = false;
    bool yield = false;
    bool yielded = false;       // the last step returned for a waiting command
    std::uint32_t lastPoll = 0;
    ScriptLine* executing = nullptr;
    ScriptLine* labelTarget = nullptr;
    ScriptFrame* labelFrame = nullptr;
};
RunnerState g_run;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The executing line of a frame: the one before its `current`.
int ExecutingDepth(const ScriptFrame& f) {
    // On the first line nothing stands before `current`, so the outermost depth 1 is the answer
    // and `current - 1` is not touched.
    if (!f.lines || f.current == f.lines->lines.data()) return 1;
    return (f.current - 1)->depth;
}

// The frame at `index` itself stays: with frames 0 to 4, PopAbove(2) pops 4 and 3.
void PopAbove(int index) {
    while (VLQ_FrameIndex(VLQ_CurrentFrame()) > index) VLQ_PopFrame();
}

// The loop frames after a line: finished WHILE passes go back to their WHILE line, finished
// RePeaT passes start again, hand over to a WHILE behind the body, or end.
void FinishLoopFrames() {
    for (;;) {
        ScriptFrame* f = VLQ_CurrentFrame();
        int index = VLQ_FrameIndex(f);
        if (index == 0) return;
        ScriptFrame* parent = VLQ_Frame(index - 1);
        // A loop frame whose `current` still equals its parent's has not moved past its body, so
        // it is not finished. This also ends the climb when stepping an outer loop's frame back
        // puts it at the start of its own body again.
        if (f->kind == VLQ_FRAME_WHILE && f->current != parent->current) {
            VLQ_PopFrame();
            VLQ_CurrentFrame()->current -= 1;
            continue;
        }
        if (f->kind == VLQ_FRAME_REPEAT && f->current != parent->current) {
            // -1 repeats without end and is never decremented. A count of 3 gives three passes: it
            // drops to 2 and 1, which start the body again, then to 0, which ends the loop.
            if (f->repeatCount == -1 || --f->repeatCount > 0) {
                ScriptLine* next = f->current;
                // The kind is tested first because an end marker has no text to read. After the
                // change to REPEAT_WHILE this function leaves the frame alone, so the pass is not
                // counted twice and the runner takes the WHILE line next.
                if (next->kind == VLQ_LINE_COMMAND && VLQ_StartWord(next->text + next->commandOffset, "WHILE"))
                    f->kind = VLQ_FRAME_REPEAT_WHILE;
                else
                    f->current = parent->current;
                return;
            }
            // The position behind the body is kept before the pop, because it lives in the frame
            // that goes away. The parent would otherwise run the body once more.
            ScriptLine* next = f->current;
            VLQ_PopFrame();
            VLQ_CurrentFrame()->current = next;
            continue;
        }
        return;
    }
}

void LeaveBlock() {
    ScriptFrame* b = VLQ_CurrentFrame();
    if (b->kind != VLQ_FRAME_BLOCK) return;   // a ")" reached outside its block: nothing to leave
    ModuleDescriptor* device = b->device;
    ScriptLine* next = b->current;
    // The device noted when the "(" was run becomes current again if the block switched to another
    // one; with no change the module is not selected anew.
    if (device && device != HOST_CurrentDevice()) {
        HOST_SetCurrentDevice(device);
        CBF_UseModuleFunctions();
        CBF_SelectModule();
    }
    VLQ_PopFrame();
    // While the block ran, the parent stood right behind the "(", so without this it would enter
    // the body a second time.
    VLQ_CurrentFrame()->current = next;
}

// Marks the line whose command is running. The end of the scope sets null and does not restore an
// earlier line, so after a nested scope the outer one no longer has an executing line.
struct ExecutingScope {
    explicit ExecutingScope(ScriptLine* line) { g_run.executing = line; }
    ~ExecutingScope() { g_run.executing = nullptr; }
};

// Runs one line taken from the current frame; true when it was a plain command.
bool RunLine(ScriptLine* line) {
    switch (line->kind) {
        case VLQ_LINE_END:
            VLQ_EndScript("");
            return false;
        case VLQ_LINE_EMPTY:
            return false;
        case VLQ_LINE_GOTO:
            VLQ_GotoLine(line->blockEnd);
            return false;
        case VLQ_LINE_GOSUB:
            // The direct call works only while the script that holds the target is still on the
            // frame stack. If it is not, the line runs as ordinary command text below.
            if (ScriptFrame* f = VLQ_FrameOfLines(line->targetLines, VLQ_CurrentFrame())) {
                // VLQ_PushSubroutine derives the calling line number from the executing line, so
                // it has to be set before the call.
                ExecutingScope scope(line);
                VLQ_PushSubroutine(f, line->blockEnd, "", 0);
                return false;
            }
            break;
        case VLQ_LINE_RETURN:
            VLQ_Return("");
            return false;
        case VLQ_LINE_BEGIN: {
            ScriptFrame* f = VLQ_PushFrame(*VLQ_CurrentFrame());
            f->kind = VLQ_FRAME_BLOCK;
            f->device = HOST_CurrentDevice();
            return false;
        }
        case VLQ_LINE_CLOSE:
            LeaveBlock();
            return false;
        case VLQ_LINE_ELSE:
            VLQ_SkipNext();
            return false;
        default:
            break;
    }
    // The step loop set this flag to true before the line. It is cleared only here, so a command
    // counts as plain unless its handler sets the flag again through VLQ_SetControlLine.
    g_run.controlLine = false;
    {
        ExecutingScope scope(line);
        VLQ_ExecuteLine(line, line->text + line->commandOffset);
    }
    return !g_run.controlLine;
}

}  // namespace

bool VLQ_ScriptRunning() { return g_run.scriptRunning != 0; }

void VLQ_Halt() {
    // The frame window's flash request has no display operation in this build.
    g_run.scriptRunning = 0;
    VLQ_CurrentFrame()->running = 0;
}

int VLQ_SetRunning() {
    g_run.scriptRunning = 1;
    VLQ_CurrentFrame()->running = 1;
    return 1;
}

void VLQ_SetControlLine(bool on) { g_run.controlLine = on; }
bool VLQ_ControlLine() { return g_run.controlLine; }
int VLQ_SingleStepRequest() { return g_run.singleStep; }
void VLQ_SetSingleStepRequest(int value) { g_run.singleStep = value; }
void VLQ_RequestYield() { g_run.yield = true; }
ScriptLine* VLQ_ExecutingLine() { return g_run.executing; }

// Gives the executing line only when its command is `keyword`, which must be in capitals. The end
// marker is excluded because its text is null.
ScriptLine* VLQ_ExecutingLineFor(const char* keyword) {
    ScriptLine* line = g_run.executing;
    if (!line || !g_run.scriptRunning || line->kind == VLQ_LINE_END) return nullptr;
    return VLQ_StartWord(line->text + line->commandOffset, keyword) ? line : nullptr;
}

ScriptFrame* VLQ_LabelFrame() { return g_run.labelFrame; }

// One call runs many lines: it returns when the script halts or ends, when a break or warning
// stops it, or when a waiting command asks for a yield.
void VLQ_ExecuteStep() {
    VLQ_ClearDispatchBusy();
    HOST_Display().takeWarningShown();   // only a warning of this step's lines stops the script
    HOST_Display().setBusy();
    // A step that follows a waiting command's return keeps the poll spacing of the steps before.
    if (!g_run.yielded) g_run.lastPoll = HOST_GetTickCount();
    g_run.yielded = false;
    std::uint32_t& lastPoll = g_run.lastPoll;
    if (!VLQ_CurrentFrame()->lines) {
        VLQ_EndScript("");
        VLQ_Halt();
        return;
    }
    while (g_run.scriptRunning) {
        if (HOST_GetTickCount() - lastPoll >= kPollSpacingMs) {
            lastPoll = HOST_GetTickCount();
            HOST_Display().displayPoll();
            // When VLQ_Break returns 0 the script goes on: the request is dropped and the loop
            // condition is tested again before the next line.
            if (HOST_BreakPending()) {
                if (VLQ_Break()) {
                    VLQ_Halt();
                    return;
                }
                HOST_SetBreakPending(false);
                continue;
            }
            HOST_CallPollCallbacks(0);
            HOST_Loop().serveInterComRequests();
        }
        // The warning mark is taken on every pass, even if warnings do not stop the script, so an
        // old one cannot count against a later line.
        if (HOST_Display().takeWarningShown() && COM_WarnStop()) {
            VLQ_Break();
            VLQ_Halt();
            return;
        }
        ScriptFrame* f = VLQ_CurrentFrame();
        if (!f->lines) {
            VLQ_EndScript("");
            break;
        }
        ScriptLine* bp = VLQ_BreakPointer();
        // The test comes before the line runs, so a halt here leaves `current` on the break line,
        // and a temporary breakpoint is removed as it is hit.
        if (bp && f->current == bp) {
            if (g_run.singleStep == 2) {
                g_run.singleStep = 0;
            } else if (g_run.singleStep != 1) {
                g_run.singleStep = 0;
                if (VLQ_BreakTemporary()) VLQ_ClearBreakpoint();
                VLQ_Halt();
                return;
            }
        }
        ScriptLine* line = f->current;
        g_run.controlLine = true;
        // `current` moves on before the line runs, so that jumps and pushed frames can replace it
        // and `current - 1` is the executing line for ExecutingDepth. The end marker is the last
        // record, so nothing may step past it.
        if (line->kind != VLQ_LINE_END) f->current = line + 1;
        // Read before RunLine, which may end the script and with it release the line records.
        bool empty = line->kind == VLQ_LINE_EMPTY;
        bool plain = RunLine(line);
        if (g_run.singleStep && !empty) {
            g_run.singleStep = 0;
            VLQ_Halt();
        }
        FinishLoopFrames();
        if (VLQ_ScreenMode() >= 2)
            HOST_FinishCommand(1);
        else if (plain)
            HOST_AbortCommandCleanup();
        if (g_run.yield) {
            // A waiting command repeats: the main loop serves input and events in between. A
            // target simulated here moves on only in those polls: they are the wait.
            g_run.yield = false;
            g_run.yielded = true;
            if (!HOST_Link().targetRunsHere()) HOST_Sleep(1);
            return;
        }
    }
    VLQ_Halt();
}

void VLQ_ExecuteLine(ScriptLine* line, const char* text) {
    while (IsBlank(*text)) ++text;
    // The cut is a position in the line's full text, while `text` may start further along, so the
    // two are compared before the difference is used.
    const char* cut = (line && line->commentOffset > 0) ? line->text + line->commentOffset : nullptr;
    if (line && line->hasAmpersand) {
        char buffer[VLQ_TEXT_SIZE];
        std::size_t n = cut && cut >= text ? static_cast<std::size_t>(cut - text) : std::strlen(text);
        if (n > VLQ_TEXT_SIZE - 1) n = VLQ_TEXT_SIZE - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
        int r = VLQ_ExpandMacros(buffer);
        if (r < 0) {
            // The expanded line does not fit its buffer: refused, not cut.
            CBF_ShowLineTooLong();
            VLQ_OnError();
            return;
        }
        // The line is of a kind that is never expanded; clearing the mark spares a loop the
        // attempt on each later pass.
        if (r == 0) line->hasAmpersand = 0;
        CBF_CheckCommandLine(buffer);
        return;
    }
    if (!cut || cut < text) {
        CBF_CheckCommandLine(text);
        return;
    }
    // The copy puts the terminating NUL where the comment starts: with `text` at offset 0 and a
    // comment at offset 8, the first 8 characters are handed over.
    std::string copy(text, static_cast<std::size_t>(cut - text));
    CBF_CheckCommandLine(copy.c_str());
}

// Matches a whole word after leading blanks. Only the text is raised to capitals, so `keyword`
// must already be: "while x" matches "WHILE", but "WHILEX" and "WHILE(" do not.
bool VLQ_StartWord(const char* text, const char* keyword) {
    while (IsBlank(*text)) ++text;
    std::size_t n = std::strlen(keyword);
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(text[i]) != keyword[i]) return false;
    char end = text[n];
    return end == 0 || IsBlank(end);
}

void VLQ_SkipNext() {
    ScriptFrame* f = VLQ_CurrentFrame();
    if (!f->lines) return;
    ScriptLine* next = f->current;
    if (next->kind == VLQ_LINE_END) return;
    f->current = (next->kind == VLQ_LINE_BEGIN && next->blockEnd) ? next->blockEnd + 1 : next + 1;
}

ScriptFrame* VLQ_FrameOfLines(const ScriptLines* lines, ScriptFrame* from) {
    if (!lines) return nullptr;
    for (int i = VLQ_FrameIndex(from); i > 0; --i)
        if (VLQ_Frame(i)->lines.get() == lines) return VLQ_Frame(i);
    return nullptr;
}

namespace {

// Searches one script's lines for "word:"; a second match is "#vlq_labdbl".
ScriptLine* FindLabel(ScriptLines& lines, const char* word, std::size_t n) {
    ScriptLine* hit = nullptr;
    for (ScriptLine& ln : lines.lines) {
        // A label needs at least one character and its colon, so a command that starts at offset 0
        // or 1 has none before it.
        if (!ln.text || ln.commandOffset <= 1) continue;
        // The label must start the line and match in case. The colon test rejects longer names:
        // "lo" does not find "loop:".
        if (std::strncmp(ln.text, word, n) != 0 || ln.text[n] != ':') continue;
        if (hit) CBF_RaiseError("#vlq_labdbl");
        hit = &ln;
    }
    return hit;
}

constexpr VlqPrompt kLabelPrompt = VLQ_Prompt(" <label> ");

}  // namespace

ScriptLine* VLQ_ResolveTarget() {
    CBF_PushArgument(kLabelPrompt);
    const char* c = CBF_Cursor();
    ScriptFrame* cur = VLQ_CurrentFrame();
    // Both results are cleared first, so a failed search does not leave the target of an earlier
    // one behind.
    g_run.labelTarget = nullptr;
    g_run.labelFrame = nullptr;
    if (*c >= '0' && *c <= '9') {
        long long n = 0;
        const char* p = c;
        while (*p >= '0' && *p <= '9') {
            // Digits stop counting once the value has nine of them, so a long number cannot
            // overflow and n stays at or below 999999999.
            if (n < 100000000) n = n * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') ++p;
        if (*p && !IsBlank(*p)) CBF_RaiseError("##cbf_serror");
        CBF_SetCursor(p);
        CBF_SkipBlanks();
        CBF_SetArgumentRecord(kLabelPrompt);
        // Line numbers start at 1 and must stay below lineCount: with a count of 10, the numbers 1
        // to 9 are accepted.
        if (n <= 0 || !cur->lines || n >= cur->lineCount) CBF_RaiseAtArgument("##vlq_nosline");
        g_run.labelTarget = &cur->lines->lines[static_cast<std::size_t>(n - 1)];
        g_run.labelFrame = cur;
        return g_run.labelTarget;
    }
    char word[256];
    const char* p = c;
    std::size_t n = 0;
    while (*p && !IsBlank(*p)) {
        if (n >= 255) CBF_RaiseError("##cbf_toolongspec");
        word[n++] = *p++;
    }
    word[n] = 0;
    // No target word is not an error here; the caller gets null and decides.
    if (n == 0) return nullptr;
    CBF_SetCursor(p);
    CBF_SkipBlanks();
    CBF_SetArgumentRecord(kLabelPrompt);
    const ScriptLines* searched = nullptr;
    for (int i = VLQ_FrameIndex(cur); i > 0; --i) {
        ScriptFrame* f = VLQ_Frame(i);
        if (!f->lines || f->lines.get() == searched) continue;
        // Outside the current frame only file frames are searched, so a label is looked up in the
        // running script first and then in the scripts that enclose it.
        if (i != VLQ_FrameIndex(cur) && f->kind != VLQ_FRAME_FILE) continue;
        searched = f->lines.get();
        if (ScriptLine* hit = FindLabel(*f->lines, word, n)) {
            g_run.labelTarget = hit;
            g_run.labelFrame = f;
            return hit;
        }
    }
    CBF_RaiseError("#vlq_labnotfnd");
}

// A jump can stay on its level or leave loops and blocks, but not enter a block. Loop frames are
// dropped, then frames deeper than the target, until a frame of the target's depth is found.
void VLQ_GotoLine(ScriptLine* target) {
    int i = VLQ_FrameIndex(VLQ_CurrentFrame());
    for (;;) {
        if (i <= 0) CBF_RaiseError("#vlq_nest");
        ScriptFrame& f = *VLQ_Frame(i);
        if (f.kind > VLQ_FRAME_BLOCK) {
            --i;
            continue;
        }
        if (target->depth < ExecutingDepth(f)) {
            if (f.kind <= VLQ_FRAME_FILE) CBF_RaiseError("#vlq_nest");
            --i;
            continue;
        }
        break;
    }
    ScriptFrame& f = *VLQ_Frame(i);
    if (target->depth != ExecutingDepth(f)) CBF_RaiseError("#vlq_nest");
    if (f.kind == VLQ_FRAME_BLOCK) {
        ScriptFrame& parent = *VLQ_Frame(i - 1);
        ScriptLine* open = parent.current - 1;
        if (open->kind != VLQ_LINE_BEGIN || target <= open || target >= open->blockEnd)
            CBF_RaiseError("#vlq_nest");
    }
    // Frames are popped only after all checks have passed, so a refused jump leaves the stack as
    // it was.
    PopAbove(i);
    f.current = target;
}

// Unlike VLQ_GotoLine this leaves subroutines as well: it unwinds to the file frame at or below
// `frame`, and the target must lie outside all blocks.
void VLQ_JumpToLine(ScriptFrame* frame, ScriptLine* line) {
    int i = VLQ_FrameIndex(frame);
    while (VLQ_Frame(i) && VLQ_Frame(i)->kind != VLQ_FRAME_FILE) {
        if (i <= 0) CBF_RaiseError("#vlq_nest");
        --i;
    }
    if (i <= 0) CBF_RaiseError("#vlq_nest");
    if (line->depth != 1) CBF_RaiseError("#vlq_nest");
    PopAbove(i);
    VLQ_Frame(i)->current = line;
}

void VLQ_PushSubroutine(ScriptFrame* frame, ScriptLine* line, const char* parameters, int noReturn) {
    int callingLine = 0;
    ScriptFrame* cur = VLQ_CurrentFrame();
    // Taken before the push, while the current frame is still the caller. The number stays 0 when
    // no line is executing.
    if (g_run.executing && cur->lines) callingLine = cur->lines->Number(g_run.executing);
    // The template is the frame that holds the target, which need not be the current one, so that
    // `lines` and `current` belong to the same script.
    ScriptFrame* f = VLQ_PushFrame(*frame);
    f->kind = VLQ_FRAME_SUB;
    f->current = line;
    f->noReturn = noReturn;
    f->callingLine = callingLine;
    f->parameters = std::make_shared<std::string>(VLQ_Bounded(parameters));
    VLQ_UpdateBreakPointer();
}

void VLQ_Return(const char* text) {
    // Copied first because the text may belong to a frame that is popped below.
    std::string copy = VLQ_Bounded(text);
    int i = VLQ_FrameIndex(VLQ_CurrentFrame());
    while (i > 0 && VLQ_Frame(i)->kind > VLQ_FRAME_SUB) --i;
    if (i <= 0 || VLQ_Frame(i)->kind != VLQ_FRAME_SUB) CBF_RaiseError("#vlq_stackun");
    // The subroutine's own flag decides: a block inside it has no say about its caller.
    int noReturn = VLQ_Frame(i)->noReturn;
    // The subroutine frame goes too, together with the blocks and loops inside it. The caller's
    // `current` already stands behind its GOSUB, and the return text is set only now so that it
    // reaches the caller.
    PopAbove(i - 1);
    if (!noReturn) VLQ_SetEntryText(copy.c_str());
    VLQ_UpdateBreakPointer();
}

bool VLQ_CopyInlineProgram(bool expand, std::string& text) {
    ScriptFrame* f = VLQ_CurrentFrame();
    if (!g_run.scriptRunning || !f->lines) return false;
    ScriptLine* open = f->current;
    if (open->kind != VLQ_LINE_BEGIN || !open->blockEnd) return false;
    const char* p = open->text;
    while (IsBlank(*p)) ++p;
    bool expandLines = expand || p[1] == '&';
    text.clear();
    for (ScriptLine* ln = open + 1; ln < open->blockEnd; ++ln) {
        char buffer[VLQ_TEXT_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", ln->text);
        if (expandLines && ln->hasAmpersand && VLQ_ExpandMacros(buffer) < 0) CBF_RaiseError("#cbf_linetoolong");
        text += buffer;
        text += '\n';
    }
    // The script moves on only when the whole text is built, so an expansion error leaves it
    // standing on the "(".
    f->current = open->blockEnd + 1;
    return true;
}
