// Script macros: lookup down the frames, assignment, the expansion of a line, the target lists of
// ENTRY and the readers, LOCAL, GLOBAL, ENTRY, the assignment command and PMACRO.
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "expr/expr.h"
#include "script/vlq_commands.h"
#include "script/vlq_internal.h"
#include "core/numformat.h"

namespace {

constexpr int kMaxTargets = 19;
constexpr long kReferenceBudget = 1000000;
constexpr int kMaxPasses = 10;

bool Executing() { return CBF_ExecuteMode() != 0; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "&" followed by 1..62 name characters.
bool ValidName(const char* name) {
    if (name[0] != '&') return false;
    std::size_t n = std::strlen(name + 1);
    if (n < 1 || n > 62) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!VLQ_IsNameChar(*p)) return false;
    return true;
}

constexpr VlqPrompt kMacroPrompt = VLQ_Prompt(" <macro> ");

struct Target {
    char name[64];
    bool line;
};

// Reads up to 19 macro names, each optionally preceded by %LINE.
int ReadTargets(Target* targets, bool options) {
    int n = 0;
    while (n < kMaxTargets) {
        bool line = false;
        while (options && *CBF_Cursor() == '%') {
            const char* p = CBF_Cursor() + 1;
            char word[8] = {};
            int k = 0;
            while (*p && !IsBlank(*p) && k < 7) word[k++] = static_cast<char>(std::toupper(*p++));
            if (std::strcmp(word, "LINE") != 0 || (*p && !IsBlank(*p))) CBF_RaiseError("##cbf_invkeyw");
            line = true;
            CBF_SetCursor(p);
            CBF_SkipBlanks();
        }
        char word[64];
        if (!*CBF_Cursor()) break;
        CBF_ReadWordArg(63 | 0x8000, kMacroPrompt, word);
        if (!word[0]) break;
        if (word[0] != '&') CBF_RaiseAtArgument("##vlq_notmacro");
        if (!ValidName(word)) CBF_RaiseAtArgument("##vlq_invmacro");
        std::snprintf(targets[n].name, sizeof targets[n].name, "%s", word);
        targets[n].line = line;
        ++n;
    }
    CBF_EndOfArguments();
    return n;
}

void PrintOrdinary(ScriptMacro* m, std::string& out) {
    out += m->name;
    out += '=';
    out += m->value;
}

}  // namespace

bool VLQ_IsNameChar(char c) {
    return (c >= '0' && c <= '9') || c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_';
}

ScriptMacro* VLQ_FindMacroInFrame(ScriptFrame* frame, const char* name) {
    if (frame->macroLock) return nullptr;
    for (auto it = frame->macros.rbegin(); it != frame->macros.rend(); ++it)
        if (std::strcmp((*it)->name, name) == 0) return it->get();
    return nullptr;
}

ScriptMacro* VLQ_FindMacro(const char* name) {
    for (int i = VLQ_FrameIndex(VLQ_CurrentFrame()); i >= 0; --i) {
        ScriptFrame* f = VLQ_Frame(i);
        if (f->macroLock) return nullptr;
        if (ScriptMacro* m = VLQ_FindMacroInFrame(f, name)) return m;
    }
    return nullptr;
}

ScriptMacro* VLQ_NewMacro(ScriptFrame* frame, const char* name) {
    auto m = std::make_unique<ScriptMacro>();
    std::snprintf(m->name, sizeof m->name, "%s", name);
    m->print = PrintOrdinary;
    frame->macros.push_back(std::move(m));
    return frame->macros.back().get();
}

ScriptMacro* VLQ_AddCallbackMacro(const char* name) {
    ScriptMacro* m = VLQ_NewMacro(VLQ_CurrentFrame(), name);
    m->print = nullptr;
    return m;
}

void VLQ_AssignMacro(const char* name, const char* text) {
    ScriptMacro* m = VLQ_FindMacro(name);
    if (!m) m = VLQ_NewMacro(VLQ_CurrentFrame(), name);
    m->value = VLQ_Bounded(text);
}

void VLQ_ReleaseMacros(ScriptFrame* frame) {
    for (auto& m : frame->macros)
        if (m->release) m->release(m.get());
    frame->macros.clear();
}

int VLQ_ExpandMacro(const char* name, char* destination, int room, bool inString) {
    ScriptMacro* m = VLQ_FindMacro(name);
    if (!m) return -1;
    int n = 0;
    for (char c : m->value) {
        int need = (inString && c == '"') ? 2 : 1;
        if (n + need > room) return -2;
        destination[n++] = c;
        if (need == 2) destination[n++] = c;
    }
    return n;
}

int VLQ_ExpandMacros(char* line) {
    // Commands whose macro names are targets (the pipe read of the general commands among them).
    static const char* const kNever[] = {"ENTRY", "INKEY", "LOCAL", "GLOBAL", "ENTER", "INTERCOM.PREAD", "INTERCOM.PIPEREAD"};
    // Most lines start with none of the words' letters: a word is compared only when its first
    // letter is the line's.
    const char* start = line;
    while (IsBlank(*start)) ++start;
    const char first = (*start >= 'a' && *start <= 'z') ? static_cast<char>(*start - 32) : *start;
    for (const char* word : kNever)
        if (word[0] == first && VLQ_StartWord(line, word)) return 0;
    long budget = kReferenceBudget;
    std::size_t readStart = 0;
    if (first == 'R' && VLQ_StartWord(line, "READ")) {
        const char* p = line;
        while (IsBlank(*p)) ++p;
        p += 4;
        while (IsBlank(*p)) ++p;
        if (*p != '&') return 0;
        budget = 1;
        readStart = static_cast<std::size_t>(p - line);
    }
    const bool repeated = line[0] == '&' && line[1] == '&';
    std::size_t length = std::strlen(line);
    for (int pass = 0; pass < kMaxPasses && budget > 0; ++pass) {
        std::size_t i = readStart;
        if (line[0] == '&') {
            std::size_t q = line[1] == '&' ? 2 : 1;
            while (VLQ_IsNameChar(line[q])) ++q;
            if (line[q] == '=') i = q;
        }
        bool replaced = false;
        bool inString = false;
        while (i < length && budget > 0) {
            char c = line[i];
            if (c == '"') {
                inString = !inString;
                ++i;
                continue;
            }
            if (c != '&' || !(VLQ_IsNameChar(line[i + 1]) || line[i + 1] == '(')) {
                ++i;
                continue;
            }
            char name[VLQ_TEXT_SIZE];
            std::size_t end;   // behind the reference
            if (line[i + 1] == '(') {
                const char* close = std::strchr(line + i + 2, ')');
                if (!close) {
                    ++i;
                    continue;
                }
                std::size_t n = static_cast<std::size_t>(close - (line + i + 2));
                name[0] = '&';
                std::memcpy(name + 1, line + i + 2, n);
                name[n + 1] = 0;
                end = static_cast<std::size_t>(close - line) + 1;
            } else {
                std::size_t q = i + 1;
                while (VLQ_IsNameChar(line[q])) ++q;
                name[0] = '&';
                std::memcpy(name + 1, line + i + 1, q - i - 1);
                name[q - i] = 0;
                end = q;
            }
            --budget;
            char value[VLQ_TEXT_SIZE];
            int n = VLQ_ExpandMacro(name, value, VLQ_TEXT_SIZE - 1, inString);
            if (n == -1) {
                i = end;
                continue;
            }
            std::size_t tail = length - end;
            if (n < 0 || i + static_cast<std::size_t>(n) + tail > VLQ_TEXT_SIZE - 1) return -1;
            std::memmove(line + i + n, line + end, tail + 1);
            std::memcpy(line + i, value, static_cast<std::size_t>(n));
            length = i + static_cast<std::size_t>(n) + tail;
            i += static_cast<std::size_t>(n);
            replaced = true;
        }
        if (!repeated || !replaced) break;
    }
    return 1;
}

void VLQ_ReadMacroTargets(const char* text) {
    Target targets[kMaxTargets];
    int n = ReadTargets(targets, true);
    if (!Executing()) return;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        std::string part;
        if (targets[i].line) {
            part = p;
            p += std::strlen(p);
        } else {
            while (IsBlank(*p)) ++p;
            const char* start = p;
            if (*p == '"') {
                ++p;
                while (*p && *p != '"') ++p;
                if (*p == '"') ++p;
            } else {
                while (*p && !IsBlank(*p)) ++p;
            }
            part.assign(start, static_cast<std::size_t>(p - start));
            while (IsBlank(*p)) ++p;
        }
        VLQ_AssignMacro(targets[i].name, part.c_str());
    }
}

void VLQ_AssignMacroExpression(const char* line) {
    VLQ_SetControlLine(true);
    const char* p = line + 1;
    if (*p == '&') ++p;
    const char* start = p;
    while (VLQ_IsNameChar(*p)) ++p;
    std::size_t n = static_cast<std::size_t>(p - start);
    if (n == 0 || n > 62 || *p != '=') CBF_RaiseError("##vlq_invmacro");
    char name[64];
    name[0] = '&';
    std::memcpy(name + 1, start, n);
    name[n + 1] = 0;
    CBF_SetCursor(p + 1);
    CBF_SkipBlanks();
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_BOOLEAN | PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER |
                                          PAR_BIT_FLOAT | PAR_BIT_ASCII | PAR_BIT_STRING | PAR_BIT_TIME |
                                          PAR_BIT_BITMASK | CBF_ARG_EMPTY);
    CBF_EndOfArguments();
    if (!Executing() || type == PAR_BIT_EMPTY) return;
    std::string text = VLQ_FormatResult(type, true);
    VLQ_AssignMacro(name, text.c_str());
}

int VLQ_CmdLocal(CommandValue value) {
    VLQ_SetControlLine(true);
    Target targets[kMaxTargets];
    int n = ReadTargets(targets, false);
    if (!Executing()) return 1;
    ScriptFrame* frame = value == 0 ? VLQ_CurrentFrame() : VLQ_Frame(0);
    for (int i = 0; i < n; ++i)
        if (!VLQ_FindMacroInFrame(frame, targets[i].name)) VLQ_NewMacro(frame, targets[i].name);
    return 1;
}

int VLQ_CmdEntry(CommandValue) {
    VLQ_SetControlLine(true);
    if (!VLQ_ScriptLoaded()) {
        Target targets[kMaxTargets];
        ReadTargets(targets, true);
        return 1;
    }
    ScriptFrame* f = VLQ_CurrentFrame();
    std::string text = f->parameters ? *f->parameters : std::string();
    VLQ_ReadMacroTargets(text.c_str());
    return 1;
}

namespace {

const char* KindHeading(const ScriptFrame& f, int index, int outermost) {
    static std::string heading;
    char buf[300];
    heading.clear();
    const ScriptFrame* parent = VLQ_Frame(index - 1);
    int at = parent && parent->lines && parent->current ? parent->lines->Number(parent->current) - 1 : 0;
    switch (f.kind) {
        case VLQ_FRAME_FILE:
            heading = "do " + f.fileName;
            if (!f.noReturn && index != outermost) heading += " from line " + std::to_string(f.callingLine);
            break;
        case VLQ_FRAME_SUB:
            heading = "gosub " + f.fileName;
            if (!f.noReturn) heading += " from line " + std::to_string(f.callingLine);
            break;
        case VLQ_FRAME_BLOCK: {
            const ScriptLine* open = parent->current - 1;
            std::snprintf(buf, sizeof buf, "block from line %d to %d", f.lines->Number(open),
                          open->blockEnd ? f.lines->Number(open->blockEnd) : 0);
            heading = buf;
            break;
        }
        case VLQ_FRAME_WHILE:
            heading = "while at line " + std::to_string(at);
            break;
        case VLQ_FRAME_REPEAT:
        case VLQ_FRAME_REPEAT_WHILE:
            heading = "repeat at line " + std::to_string(at);
            if (f.repeatCount != -1) heading += ", " + std::to_string(f.repeatCount) + " iterations";
            break;
        default:
            break;
    }
    return heading.c_str();
}

}  // namespace

std::string VLQ_MacroListing() {
    std::string out;
    int top = VLQ_FrameIndex(VLQ_CurrentFrame());
    int outermost = 1;
    bool locked = false;
    for (int i = top; i >= 0; --i) {
        const ScriptFrame& f = *VLQ_Frame(i);
        std::string indent(static_cast<std::size_t>(i), ' ');
        if (f.macroLock) locked = true;
        if (i > 0) out += indent + KindHeading(f, i, outermost) + "\n";
        for (auto it = f.macros.rbegin(); it != f.macros.rend(); ++it) {
            std::string line;
            if ((*it)->print) (*it)->print(it->get(), line);
            out += indent + (locked ? "(" + line + ")" : line) + "\n";
        }
        for (auto it = f.events.rbegin(); it != f.events.rend(); ++it) {
            static const char* const kActions[] = {"NOTHING", "GOTO", "JUMPTO", "GOSUB"};
            const ScriptEvent& e = **it;
            out += indent + "ON " + e.name + " " + kActions[e.action & 3];
            if (e.action && e.targetLines && e.line) {
                const ScriptFrame* tf = VLQ_FrameOfLines(e.targetLines, VLQ_CurrentFrame());
                out += " " + (tf ? tf->fileName : std::string()) + " " +
                       std::to_string(e.targetLines->Number(e.line)) + ".";
            }
            out += "\n";
        }
    }
    for (int n = 0; n < VLQ_FILE_NUMBERS; ++n)
        if (VLQ_FileNumberOpen(n)) out += "FILE #" + std::to_string(n) + " " + VLQ_FileNumberName(n) + "\n";
    return out;
}

int VLQ_CmdPmacro(CommandValue value) {
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    ScriptFrame* f = VLQ_CurrentFrame();
    switch (value) {
        case 0:
            HOST_Display().openMacroWindow();
            break;
        case 1:
            f->macroLock = 0;
            VLQ_ReleaseMacros(f);
            if (VLQ_FrameIndex(f) == 0) VLQ_ReleaseEvents(f);
            break;
        case 2:
            ++f->macroLock;
            break;
        case 3:
            if (f->macroLock > 0) --f->macroLock;
            break;
        default:
            break;
    }
    return 1;
}
