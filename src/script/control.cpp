// Commands that load, end and steer scripts: DO, RUN, ENDDO, END, IF, ELSE, WHILE, RePeaT, GOTO,
// JUMPTO, JUMPTONE, GOSUB and RETURN.
#include <cstring>

#include "core/services.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/history.h"
#include "core/files/hostconv.h"
#include "core/module.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "script/vlq_internal.h"
#include "script/vlq_commands.h"

namespace {

bool Executing() { return CBF_ExecuteMode() != 0; }

constexpr VlqPrompt kCondPrompt = VLQ_Prompt(" <cond>  ");
constexpr VlqPrompt kCountPrompt = VLQ_Prompt(" <count> ");

bool ReadCondition() {
    CBF_PushArgument(kCondPrompt);
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_BOOLEAN | CBF_ARG_OWNCONTEXT);
    CBF_SetArgumentRecord(kCondPrompt);
    CBF_EndOfArguments();
    return type == PAR_BIT_BOOLEAN && PAR_Result().value.i != 0;
}

void ShowTruth(bool value) { HOST_Display().showMessageText(value ? "TRUE" : "FALSE"); }

// Ends every halted instance of `name` anywhere in the stack, innermost first.
void EndInstancesOf(const char* name) {
    for (;;) {
        int found = 0;
        for (int i = VLQ_FrameIndex(VLQ_CurrentFrame()); i > 0; --i) {
            ScriptFrame* f = VLQ_Frame(i);
            if (f->kind == VLQ_FRAME_FILE && FILE_CompareNames(f->fileName.c_str(), name) == 0) {
                found = i;
                break;
            }
        }
        if (!found) return;
        while (VLQ_FrameIndex(VLQ_CurrentFrame()) >= found) VLQ_PopFrame();
        if (!VLQ_ScriptLoaded()) VLQ_Reset();
    }
}

// Reads a label word that a rewritten line already resolved.
void SkipWord() {
    const char* p = CBF_Cursor();
    while (*p && *p != ' ' && *p != '\t') ++p;
    CBF_SetCursor(p);
    CBF_SkipBlanks();
}

}  // namespace

std::string VLQ_ReadRestOfLine() {
    CBF_PushArgument(CBF_StringPrompt);
    const char* p = CBF_Cursor();
    std::string text = VLQ_Bounded(p);
    CBF_SetCursor(p + std::strlen(p));
    // Script lines were expanded by the runner before they ran; typed and nested texts are
    // expanded here.
    if (Executing() && CBF_ExecuteMode() != 2 && text.find('&') != std::string::npos) {
        char buffer[VLQ_TEXT_SIZE];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        if (VLQ_ExpandMacros(buffer) < 0) CBF_RaiseError("#cbf_linetoolong");
        text = buffer;
    }
    return text;
}

int VLQ_CmdDoRun(CommandValue value) {
    CBF_SetHelpTopic(":velquist");
    bool loaded = VLQ_ScriptLoaded();
    CBF_SkipBlanks();
    bool bare = *CBF_Cursor() == 0;
    char name[FILE_PATH_MAX] = {};
    if (loaded && (bare || *CBF_Cursor() == ',')) {
        if (*CBF_Cursor() == ',') CBF_SetCursor(CBF_Cursor() + 1);
        CBF_SkipBlanks();
        std::snprintf(name, sizeof name, "%s", VLQ_CurrentFileName());
    } else {
        CBF_ReadFileArg(name, VLQ_FILE_KIND | CBF_FILE_REQUIRED);
    }
    std::string parameters = VLQ_ReadRestOfLine();
    if (!Executing()) return 0;
    bool fromScript = CBF_ExecuteMode() == 2;
    if (loaded && bare)
        VLQ_EndScript("");
    else if (value == 1)
        VLQ_Reset();
    else if (!VLQ_ScriptRunning() && !fromScript)
        EndInstancesOf(name);
    VLQ_ClearWait();
    COM_SetFileLabel(":velquist");   // a typed DO is a recent file of the File menu
    CBF_EndCommand(1);
    VLQ_LoadScriptFile(name, parameters.c_str(), fromScript ? 0 : 1);
    return 1;
}

int VLQ_CmdEndDo(CommandValue) {
    std::string text = VLQ_ReadRestOfLine();
    if (Executing() && VLQ_ScriptLoaded()) VLQ_EndScript(text.c_str());
    return 1;
}

int VLQ_CmdEnd(CommandValue) {
    CBF_EndOfArguments();
    if (Executing()) VLQ_Reset();
    return 1;
}

void VLQ_ExecuteIf(bool condition) {
    VLQ_SetControlLine(true);
    if (!VLQ_ScriptLoaded()) {
        ShowTruth(condition);
        return;
    }
    if (condition) return;
    VLQ_SkipNext();
    ScriptFrame* f = VLQ_CurrentFrame();
    ScriptLine* next = f->current;
    if (next->kind == VLQ_LINE_END) return;
    if (next->kind == VLQ_LINE_ELSE) {
        ++f->current;
        return;
    }
    if (next->kind != VLQ_LINE_COMMAND) return;
    const char* text = next->text + next->commandOffset;
    if (!VLQ_StartWord(text, "ELSE")) return;
    while (*text == ' ' || *text == '\t') ++text;
    const char* rest = text + 4;
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (VLQ_StartWord(rest, "IF") || VLQ_StartWord(rest, "V.IF") || VLQ_StartWord(rest, "VAR.IF")) {
        ++f->current;
        // An else-if: its condition runs at once, as the next link of the chain.
        std::string command(rest);
        if (next->commentOffset > 0) command.resize(static_cast<std::size_t>(next->text + next->commentOffset - rest));
        char buffer[VLQ_TEXT_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", command.c_str());
        if (next->hasAmpersand && VLQ_ExpandMacros(buffer) < 0) CBF_RaiseError("#cbf_linetoolong");
        CBF_ExecuteCommand(buffer);
        return;
    }
    if (!next->hasAmpersand) next->kind = VLQ_LINE_ELSE;
    ++f->current;
}

int VLQ_CmdIf(CommandValue) {
    VLQ_SetControlLine(true);
    bool condition = ReadCondition();
    if (Executing()) VLQ_ExecuteIf(condition);
    return 1;
}

int VLQ_CmdElse(CommandValue) {
    VLQ_SetControlLine(true);
    const char* p = CBF_Cursor();
    bool more = *p != 0;
    CBF_SetCursor(p + std::strlen(p));
    if (!Executing()) return 1;
    ScriptLine* line = VLQ_ExecutingLineFor("ELSE");
    if (line && !line->hasAmpersand && !more) line->kind = VLQ_LINE_ELSE;
    VLQ_SkipNext();
    return 1;
}

void VLQ_ExecuteWhile(bool condition) {
    VLQ_SetControlLine(true);
    if (!VLQ_ScriptLoaded()) {
        ShowTruth(condition);
        return;
    }
    ScriptFrame* f = VLQ_CurrentFrame();
    if (f->kind == VLQ_FRAME_REPEAT_WHILE) {
        ScriptFrame* parent = VLQ_Frame(VLQ_FrameIndex(f) - 1);
        if (condition) {
            f->current = parent->current;
            f->kind = VLQ_FRAME_REPEAT;
        } else {
            ScriptLine* next = f->current;
            VLQ_PopFrame();
            VLQ_CurrentFrame()->current = next;
        }
        return;
    }
    if (condition) {
        ScriptFrame* w = VLQ_PushFrame(*f);
        w->kind = VLQ_FRAME_WHILE;
    } else {
        VLQ_SkipNext();
    }
}

int VLQ_CmdWhile(CommandValue) {
    VLQ_SetControlLine(true);
    bool condition = ReadCondition();
    if (Executing()) VLQ_ExecuteWhile(condition);
    return 1;
}

int VLQ_CmdRepeat(CommandValue) {
    VLQ_SetControlLine(true);
    std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kCountPrompt);
    bool counted = type != PAR_BIT_EMPTY;
    std::int64_t count = counted ? PAR_Result().value.i : 1;
    if (counted && count < 0) CBF_RaiseValueTooSmall();
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    CBF_SkipBlanks();
    if (*CBF_Cursor()) {
        if (Executing() && CBF_RepeatCount() == 0) {
            CBF_SetRepeatCount(static_cast<int>(count));
            HOST_ShowBusy();
        } else if (CBF_RepeatCount() && HOST_CheckBreakSilent(0)) {
            CBF_SetRepeatCount(0);
            HOST_ReportInterrupted();
        }
        ModuleDescriptor* device = HOST_CurrentDevice();
        return CBF_DispatchCommand(device ? device->commandTable : nullptr);
    }
    CBF_EndOfArguments();
    if (!Executing() || !VLQ_ScriptLoaded()) return 1;
    ScriptFrame* f = VLQ_PushFrame(*VLQ_CurrentFrame());
    f->kind = VLQ_FRAME_REPEAT;
    f->repeatCount = !counted ? -1 : count == 0 ? 0x7FFFFFFF : static_cast<std::int32_t>(count);
    return 1;
}

int VLQ_CmdGoto(CommandValue) {
    ScriptLine* target = VLQ_ResolveTarget();
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (!target) CBF_RaiseError("##cbf_morearg");
    ScriptFrame* cur = VLQ_CurrentFrame();
    if (VLQ_LabelFrame() != cur) CBF_RaiseError("#vlq_labnloc");
    ScriptLine* line = VLQ_ExecutingLineFor("GOTO");
    const ScriptLines* lines = cur->lines.get();
    VLQ_GotoLine(target);
    // Rewritten once it worked, so later passes skip parsing and the label search.
    if (line && !line->hasAmpersand) {
        line->kind = VLQ_LINE_GOTO;
        line->blockEnd = target;
        line->targetLines = lines;
    }
    if (!VLQ_ScriptRunning()) VLQ_SetRunning();
    return 1;
}

int VLQ_CmdJumpTo(CommandValue value) {
    ScriptLine* target = VLQ_ResolveTarget();
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (!target) CBF_RaiseError("##cbf_morearg");
    VLQ_JumpToLine(VLQ_LabelFrame(), target);
    if (value == 0 && !VLQ_ScriptRunning()) VLQ_SetRunning();
    return 1;
}

int VLQ_CmdGosub(CommandValue) {
    ScriptLine* line = VLQ_ExecutingLineFor("GOSUB");
    ScriptLine* target = nullptr;
    ScriptFrame* frame = nullptr;
    if (line && line->kind == VLQ_LINE_GOSUB_ARGS) {
        frame = VLQ_FrameOfLines(line->targetLines, VLQ_CurrentFrame());
        if (frame) {
            target = line->blockEnd;
            SkipWord();
        }
    }
    if (!target) {
        target = VLQ_ResolveTarget();
        frame = VLQ_LabelFrame();
    }
    std::string parameters = VLQ_ReadRestOfLine();
    if (!Executing()) return 1;
    if (!target) CBF_RaiseError("##cbf_morearg");
    bool fromScript = CBF_ExecuteMode() == 2;
    const ScriptLines* lines = frame->lines.get();
    VLQ_PushSubroutine(frame, target, parameters.c_str(), fromScript ? 0 : 1);
    if (line && line->kind == VLQ_LINE_COMMAND && !line->hasAmpersand) {
        line->kind = parameters.empty() ? VLQ_LINE_GOSUB : VLQ_LINE_GOSUB_ARGS;
        line->blockEnd = target;
        line->targetLines = lines;
    }
    if (!VLQ_ScriptRunning()) VLQ_SetRunning();
    return 1;
}

int VLQ_CmdReturn(CommandValue) {
    std::string text = VLQ_ReadRestOfLine();
    if (!Executing()) return 1;
    ScriptLine* line = VLQ_ExecutingLineFor("RETURN");
    VLQ_Return(text.c_str());
    if (line && !line->hasAmpersand && text.empty()) line->kind = VLQ_LINE_RETURN;
    return 1;
}
