// The performance program: one address range or symbol per line, compiled in two passes into the
// ranges of Program mode. PERF.Program edits it in the program editor, whose Compile button and
// line checks come here; PERF.ReProgram compiles a file (its edit buffer first), PERF.ToProgram
// the ranges shown now, written into an internal edit buffer.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/help/help.h"
#include "core/services.h"
#include "sym/sym.h"
#include "trace/perf/perf.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"

namespace {

constexpr std::size_t kMaxLines = 1024;
constexpr std::size_t kNameLimit = 255;
constexpr std::uint32_t kNoStart = 0xFFFFFFFFu;
// The editor's file kind: the default extension, and whether the last name is offered.
constexpr std::uint32_t kFileKind = 0x50B, kNamedFileKind = 0x70B;
constexpr char kRangesBuffer[] = "(perf).ps";

std::string g_stored;     // the text last compiled without an error
std::string g_fileName;   // the file it came from
bool g_compiling = false;

int g_line = 0;   // the line compiled or checked, from 0: where an error is reported

struct Compiling {
    Compiling() { g_compiling = true; }
    ~Compiling() { g_compiling = false; }
};

// Errors stand on their line: the editor puts the caret there, a command shows the key.
[[noreturn]] void Raise(const char* key) { EDIT_RaiseAtLine(key, g_line); }

struct ProgramRange {
    std::uint32_t start = 0, end = 0;
    std::string name;
    std::size_t line = 0;
};

// The range a line defines; false for an empty line or a comment.
bool ParseLine(const std::string& raw, ProgramRange* out) {
    const std::size_t at = raw.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    std::string text = raw.substr(at);
    if (text[0] == ';' || text.compare(0, 2, "//") == 0) return false;
    const std::size_t comment = std::min(text.find(';'), text.find("//"));
    if (comment != std::string::npos) text.resize(comment);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
    out->name = text.substr(0, kNameLimit);
    // Evaluated as a command's argument would be, in the editor's checks too.
    struct Evaluation {
        std::uint32_t type = 0;
        ExprValue value;
    } e;
    const int ok = CBF_RunOverText(out->name.c_str(), [](void* p) {
        auto& e = *static_cast<Evaluation*>(p);
        e.type = HOST_Parser().evaluate(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS, 0);
        e.value = CBF_Result();
    }, &e);
    if (!ok) Raise(CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "#perf_faterr");
    const std::uint32_t type = e.type;
    const ExprValue& v = e.value;
    if (type == PAR_BIT_ADDRRANGE && v.value.adrr.elnumber >= 1) {
        out->start = static_cast<std::uint32_t>(v.value.adrr.elemente[0].address);
        out->end = static_cast<std::uint32_t>(v.value.adrr.elemente[v.value.adrr.elnumber > 1 ? 1 : 0].address);
        return true;
    }
    if (type == PAR_BIT_RANGE && v.value.r.elnumber >= 2) {
        out->start = static_cast<std::uint32_t>(v.value.r.elemente[0]);
        out->end = static_cast<std::uint32_t>(v.value.r.elemente[1]);
        return true;
    }
    // A single address stands for the symbol it names: a function, a variable or a line.
    const SymbolItem* item = SYM_ResolvePath(out->name.c_str());
    if (const LineRecord* line = item ? nullptr : SYM_PathLineResult(); line && line->end + 1 > line->start) {
        out->start = line->start;
        out->end = line->end;
        return true;
    }
    if (!item || item->start == kNoStart || item->end + 1 <= item->start) Raise("##PERF_ADR_FAT");
    out->start = item->start;
    out->end = item->end;
    return true;
}

// The editor's checks of a line as it is typed and once Enter ended it: the syntax alone.
void CheckLine(const char* line) {
    g_line = 0;
    ProgramRange r;
    ParseLine(line, &r);
}
void CheckFinishedLine(const char* line) { CheckLine((std::string(line) + " \n").c_str()); }

// The editor's Compile: the program measured is the editor's file only once it compiled.
void CompileHook(const char* fileName, const char* text) {
    g_fileName.clear();
    PERF_CompileProgram(text, fileName);
}

const CommandEntry kSyntax[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_REMEMBER, nullptr, nullptr, " <func>  ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, "<adrange>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

EditorDescriptor g_editor{.name = "PERF", .fileKind = kFileKind, .compile = CompileHook, .language = kSyntax,
                          .checkTyped = CheckLine, .checkFinished = CheckFinishedLine};

// Compiles a source's text (its edit buffer first, else the file).
void CompileSource(std::string name) {
    std::string text;
    if (!EDIT_ReadSource(name.c_str(), true, false, &text)) CBF_RaiseError(FILE_LastErrorKey());
    PERF_CompileProgram(text, name);
}

}  // namespace

void PERF_CompileProgram(const std::string& text, std::string file) {
    const Compiling compiling;
    EDIT_ClearCompileError();
    // Pass 1 checks every line before the table is touched.
    std::vector<ProgramRange> ranges;
    std::size_t nonEmpty = 0;
    const std::vector<std::string> lines = EDIT_SplitLines(text.c_str());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        g_line = static_cast<int>(n);
        if (lines[n].find_first_not_of(" \t\r") == std::string::npos) continue;
        if (++nonEmpty > kMaxLines) Raise("##PERF_OVFL");
        ProgramRange r;
        if (!ParseLine(lines[n], &r)) continue;
        r.line = n + 1;
        for (const ProgramRange& e : ranges) {
            if (r.start > e.end || e.start > r.end) continue;
            char line[8];
            std::snprintf(line, sizeof line, "%3zu", e.line);
            HELP_SetInsertedString(HELP_PARAMETER_STRING, r.name.substr(0, kNameLimit - 1).c_str());
            HELP_SetInsertedString(HELP_PARAMETER_STRING + 1, line);
            Raise("##PERF_OVL_AR");
        }
        ranges.push_back(r);
    }
    g_fileName.clear();
    PERF_SetMode(PERF_PROGRAM, PERF_Settings().method);
    PerfTable& t = *PERF_Table();
    for (const ProgramRange& r : ranges) {
        if (t.count >= t.capacity && !PERF_GrowTable(t, t.count)) break;
        PERF_AddRange(t, t.count++, r.start, r.end, r.name, r.name);
    }
    for (int i = 0; i < t.count; ++i) t.order[static_cast<std::size_t>(i)] = i;
    PERF_BuildLookup(t);
    g_fileName = file;
    g_stored = text;
    PERF_ResetMeasurement();
}

std::string PERF_RangesAsProgram() {
    std::string text;
    const PerfTable* t = PERF_Table();
    if (!t) return text;
    for (int k = 0; k < t->count; ++k) {
        const int i = t->order[static_cast<std::size_t>(k)];
        const PerfRange& r = t->ranges[static_cast<std::size_t>(i)];
        if (i == 0 || !r.measured) continue;
        text += (r.path.empty() ? r.name : r.path) + "\n";
    }
    return text;
}

const std::string& PERF_ProgramFile() { return g_fileName; }

void PERF_RecompileStored() {
    if (g_compiling || g_stored.empty()) return;
    const std::string text = g_stored, file = g_fileName;
    PERF_CompileProgram(text, file);
}

void PERF_ForgetProgram() {
    g_fileName.clear();
    g_stored.clear();
}

int PERF_CompileCommand(CommandValue toProgram) {
    char file[FILE_PATH_MAX] = {};
    if (!toProgram) CBF_ReadFileArg(file, (kFileKind & 0xFF) | CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (toProgram) {
        // The ranges become a program of their own, which the editor shows as it was compiled.
        EditBuffer* b = EDIT_FindOrLoadBuffer(kRangesBuffer, &g_editor);
        EDIT_ClearBuffer(b);
        const std::vector<std::string> lines = EDIT_SplitLines(PERF_RangesAsProgram().c_str());
        for (const std::string& l : lines) EDIT_AppendLine(b, l.c_str());
        PERF_CompileProgram(b->text, kRangesBuffer);
        return 1;
    }
    if (*file) CompileSource(file);
    else if (!g_fileName.empty()) CompileSource(g_fileName);
    else PERF_CompileProgram(g_stored, g_fileName);
    return 1;
}

int PERF_OpenProgram(CommandValue) {
    // The program measured now is offered by its name.
    const bool named = PERF_Settings().mode == PERF_PROGRAM && !g_fileName.empty();
    g_editor.fileKind = named ? kNamedFileKind : kFileKind;
    if (named) CBF_SetLastFileName(g_fileName.c_str());
    return EDIT_OpenEditorWindow(&g_editor) ? 1 : 0;
}

const EditorDescriptor* PERF_ProgramEditor() { return &g_editor; }
