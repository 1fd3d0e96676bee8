// The performance program: one address range or symbol per line, compiled in two passes into the
// ranges of Program mode; PERF.ReProgram compiles a file, PERF.ToProgram the ranges shown now.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "sym/sym.h"
#include "trace/perf/perf.h"

namespace {

constexpr std::size_t kMaxLines = 1024;
constexpr std::size_t kNameLimit = 255;
constexpr std::uint32_t kNoStart = 0xFFFFFFFFu;

std::string g_stored;     // the text last compiled without an error
std::string g_fileName;   // the file it came from
bool g_compiling = false;

struct Compiling {
    Compiling() { g_compiling = true; }
    ~Compiling() { g_compiling = false; }
};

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
    const char* saved = CBF_Cursor();
    CBF_SetCursor(out->name.c_str());
    const std::uint32_t type = HOST_Parser().evaluate(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | PAR_BITS_INTCLASS, 0);
    CBF_SetCursor(saved);
    const ExprValue& v = CBF_Result();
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
    if (!item || item->start == kNoStart || item->end + 1 <= item->start) CBF_RaiseError("##PERF_ADR_FAT");
    out->start = item->start;
    out->end = item->end;
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

void PERF_CompileProgram(const std::string& text, const std::string& file) {
    const Compiling compiling;
    // Pass 1 checks every line before the table is touched.
    std::vector<ProgramRange> ranges;
    std::size_t nonEmpty = 0;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].find_first_not_of(" \t\r") == std::string::npos) continue;
        if (++nonEmpty > kMaxLines) CBF_RaiseError("##PERF_OVFL");
        ProgramRange r;
        if (!ParseLine(lines[n], &r)) continue;
        r.line = n + 1;
        for (const ProgramRange& e : ranges)
            if (r.start <= e.end && e.start <= r.end) CBF_RaiseError("##PERF_OVL_AR");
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
    char file[4096] = {};
    if (!toProgram) CBF_ReadFileArg(file, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    if (toProgram) {
        PERF_CompileProgram(PERF_RangesAsProgram(), "");
        return 1;
    }
    if (!*file) {
        PERF_CompileProgram(g_stored, g_fileName);
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) CBF_RaiseError("#perf_faterr");
    std::ostringstream text;
    text << in.rdbuf();
    PERF_CompileProgram(text.str(), file);
    return 1;
}
