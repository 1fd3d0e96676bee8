// The assembler-listing loader. Each listing line that carries source is appended to the symbol
// database's source text; a listed address opens a line record there (or widens the record of
// the same address). Comments "ZQ7-OFF" and "ZQ7-ON" switch the records off and on, "ZQ7-ORG"
// leaves the current record open so that an address jump starts a new one.
#include "load/listing/listing.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/address.h"
#include "load/load_internal.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"

namespace {

constexpr int kLineChunk = 1000;       // the longest piece of a line read at once
constexpr int kTabWidth = 8;           // HPASM columns
constexpr int kHpAddressBelow = 8;     // HPASM: a first word left of this column is an address
constexpr int kHpFieldsBelow = 20;     // HPASM: words left of this column are address and code
constexpr int kIarNumberColumn = 4, kIarAddressFlag = 7, kIarAddressColumn = 11;
constexpr int kGhNumberColumn = 29, kGhAddressColumn = 4;
constexpr int kHpAddressDigits = 4, kGhAddressDigits = 8;
constexpr int kHp2AddressFlag = 8;
constexpr const char* kMarkerOff = "ZQ7-OFF";
constexpr const char* kMarkerOn = "ZQ7-ON";
constexpr const char* kMarkerOrg = "ZQ7-ORG";
constexpr const char* kFormatNames[] = {"HPASM", "HPASM2", "IAR", "GHILLS"};
constexpr int kArgAsm = 10;  // the file-name kind whose default extension is ".asm"

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

struct Reader {
    SymListingFormat format;
    FileObject* listing;
    FileObject* text;
    SourceRecord* source;
    std::uint32_t base;
    bool on = true;
    LineRecord* current = nullptr;  // none at the start and after "ZQ7-ORG"
    LineRecord* last = nullptr;     // the newest record made
    std::int32_t pendingOffset = -1;  // the first text written since the last record
    int pendingLine = 0;              // its line number
    int column = 0;                   // the source column (HPASM2, IAR, GHILLS), 0 until learned
    bool columnKnown = false;

    char CommentChar(int lineNumber) const {
        if (format == SYM_LISTING_IAR) return '*';
        return format == SYM_LISTING_GHILLS && lineNumber == 0 ? '#' : ';';
    }
};

// The next line of the listing without its line end; false at the end of the file.
bool ReadLine(FileObject* f, std::string* line) {
    line->clear();
    char buffer[kLineChunk];
    for (;;) {
        const int r = FILE_ReadText(f, buffer, kLineChunk);
        if (r < 0) LOAD_ErrFile();
        if (r == 0) return !line->empty();
        if (buffer[r - 1] == 0) {
            line->append(buffer, static_cast<std::size_t>(r - 1));
            return true;
        }
        line->append(buffer, static_cast<std::size_t>(r));
        if (r < kLineChunk) return true;  // the last line, without line end
    }
}

// A hexadecimal address of at most `digits` digits at `at`, ended by a blank.
std::uint32_t ReadAddress(const std::string& line, std::size_t at, int digits) {
    std::uint32_t value = 0;
    std::size_t i = at;
    while (i < line.size() && Hex(line[i]) && static_cast<int>(i - at) < digits) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
        value = value * 16 + static_cast<std::uint32_t>(Digit(c) ? c - '0' : c - 'A' + 10);
    }
    if (i == at || i >= line.size() || !Blank(line[i])) LOAD_ErrWrongItem();
    return value;
}

// The decimal number that covers the column, read from the blank before it.
int NumberCovering(const std::string& line, std::size_t column) {
    std::size_t i = column;
    while (i > 0 && Digit(line[i - 1])) --i;
    int n = 0;
    while (i < line.size() && Digit(line[i])) n = n * 10 + (line[i++] - '0');
    return n;
}

void WriteText(Reader& r, const std::string& line, std::size_t from, int lineNumber) {
    const std::int32_t at = FILE_Tell(r.text);
    if (r.pendingOffset < 0) {
        r.pendingOffset = at;
        r.pendingLine = lineNumber;
    }
    const std::size_t n = from < line.size() ? line.size() - from : 0;
    // Every text line ends with a line end, also the listing's last line when it has none.
    if ((n && FILE_Write(r.text, line.data() + from, static_cast<int>(n)) < 0) || FILE_WriteChar(r.text, '\n') < 0)
        LOAD_ErrFile();
}

// The marker comment at the first comment character from the column, if any.
void ApplyMarker(Reader& r, const std::string& line, std::size_t from, char comment) {
    const std::size_t at = line.find(comment, from);
    if (at == std::string::npos) return;
    const char* marker = line.c_str() + at + 1;
    if (std::strncmp(marker, kMarkerOff, std::strlen(kMarkerOff)) == 0) r.on = false;
    else if (std::strncmp(marker, kMarkerOn, std::strlen(kMarkerOn)) == 0) r.on = true;
    else if (std::strncmp(marker, kMarkerOrg, std::strlen(kMarkerOrg)) == 0) r.current = nullptr;
}

void Record(Reader& r, std::uint32_t address, int lineNumber) {
    const std::uint32_t a = address + r.base;
    if (r.current && r.current->start == a) {
        if (lineNumber > r.current->lastLine) r.current->lastLine = lineNumber;
        r.pendingOffset = -1;
        return;
    }
    if (r.current && r.current->start < a) r.current->end = a - 1;
    // The record's lines are the ones its text holds: from the first line written since the record
    // before (lines skipped while off, or before "ZQ7-ORG", are not its own).
    r.current = r.last = SYM_AppendLine(r.source, a, r.pendingLine, lineNumber, r.pendingOffset);
    r.pendingOffset = -1;
}

// The visual column of a character, tabs advancing to the next multiple of eight.
int VisualColumn(const std::string& line, std::size_t at) {
    int col = 0;
    for (std::size_t i = 0; i < at; ++i) col = line[i] == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
    return col;
}

void ReadHpasm(Reader& r, const std::string& line) {
    if (line.empty() || !Blank(line[0])) return;
    std::size_t i = 0;
    while (i < line.size() && Blank(line[i])) ++i;
    if (i == line.size()) return;
    const int first = VisualColumn(line, i);
    const bool hasAddress = first < kHpAddressBelow;
    const std::uint32_t address = hasAddress ? ReadAddress(line, i, kHpAddressDigits) : 0;
    if (first < kHpFieldsBelow) {
        // The address and code words: a word, and more while a single blank parts them.
        for (;;) {
            while (i < line.size() && !Blank(line[i])) ++i;
            if (i + 1 < line.size() && line[i] == ' ' && !Blank(line[i + 1])) {
                ++i;
                continue;
            }
            break;
        }
        while (i < line.size() && Blank(line[i])) ++i;
    }
    if (i < line.size() && line[i] == '+') return;  // a macro expansion
    int n = 0;
    const std::size_t digits = i;
    while (i < line.size() && Digit(line[i])) n = n * 10 + (line[i++] - '0');
    if (i == digits || i >= line.size() || !Blank(line[i])) LOAD_ErrWrongItem();
    const std::size_t from = i + 1;
    ApplyMarker(r, line, from, ';');
    if (!r.on) return;
    WriteText(r, line, from, n);
    if (hasAddress) Record(r, address, n);
}

void ReadHpasm2(Reader& r, const std::string& line) {
    if (!r.columnKnown) {
        const std::size_t at = line.find(';');
        if (at != std::string::npos) r.column = static_cast<int>(at), r.columnKnown = true;
    }
    if (line.empty() || !Digit(line[0])) return;
    std::size_t i = 0;
    int n = 0;
    while (i < line.size() && Digit(line[i])) n = n * 10 + (line[i++] - '0');
    if (i >= line.size() || !Blank(line[i])) LOAD_ErrWrongItem();
    const bool hasAddress = line.size() > kHp2AddressFlag && !Blank(line[kHp2AddressFlag]);
    std::uint32_t address = 0;
    if (hasAddress) {
        while (i < line.size() && Blank(line[i])) ++i;
        address = ReadAddress(line, i, kHpAddressDigits);
    }
    const std::size_t from = static_cast<std::size_t>(r.column);
    ApplyMarker(r, line, from, ';');
    if (!r.on) return;
    WriteText(r, line, from, n);
    if (hasAddress) Record(r, address, n);
}

// IAR and GHILLS: the text is written also while the records are off.
void ReadNumbered(Reader& r, const std::string& line) {
    const bool iar = r.format == SYM_LISTING_IAR;
    if (iar && !r.columnKnown) {
        const std::size_t at = line.find('*');
        if (at != std::string::npos) r.column = static_cast<int>(at), r.columnKnown = true;
    }
    const std::size_t numberColumn = iar ? kIarNumberColumn : kGhNumberColumn;
    if (line.empty() || !(line[0] == ' ' || (!iar && line[0] == '0'))) return;
    if (line.size() <= numberColumn || !Digit(line[numberColumn]) || line.size() < static_cast<std::size_t>(r.column))
        return;
    const int n = NumberCovering(line, numberColumn);
    if (!iar && n == 0) {
        // A line without a source line number: its '#' shows where the source column is.
        if (!r.columnKnown) {
            const std::size_t at = line.find('#');
            if (at != std::string::npos) r.column = static_cast<int>(at), r.columnKnown = true;
        }
        return;
    }
    if (!r.columnKnown) {
        const std::size_t at = line.find(';');
        if (at != std::string::npos) r.column = static_cast<int>(at), r.columnKnown = true;
    }
    const bool hasAddress = iar ? line.size() > kIarAddressFlag && !Blank(line[kIarAddressFlag]) : line[0] != ' ';
    const std::uint32_t address = !hasAddress ? 0
                                  : iar       ? ReadAddress(line, kIarAddressColumn, kHpAddressDigits)
                                              : ReadAddress(line, kGhAddressColumn, kGhAddressDigits);
    const std::size_t from = static_cast<std::size_t>(r.column);
    WriteText(r, line, from, n);
    ApplyMarker(r, line, from, r.CommentChar(n));
    if (r.on && hasAddress) Record(r, address, n);
}

// Reads the listing to its end: 1, or -1 after a user break.
int ReadListing(Reader& r) {
    std::string line;
    for (;;) {
        if (HOST_CheckBreak(1)) return -1;
        if (!ReadLine(r.listing, &line)) break;
        switch (r.format) {
            case SYM_LISTING_HPASM: ReadHpasm(r, line); break;
            case SYM_LISTING_HPASM2: ReadHpasm2(r, line); break;
            default: ReadNumbered(r, line); break;
        }
    }
    return 1;
}

// The listing's path with everything from its last '.' replaced by the extension.
std::string WithExtension(const char* path, const char* extension) {
    std::string s = path;
    const std::size_t slash = s.find_last_of("/\\");
    const std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
    return s + extension;
}

// The listing's file name without its directory, cut at its first '.'.
std::string ModuleName(const char* path) {
    std::string s = path;
    const std::size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

bool EmptyRange(const SymbolItem* i) { return i->end + 1 == i->start || (i->start == 0xFFFFFFFFu && i->end == 0); }

}  // namespace

int LISTING_LoadCommand(CommandValue value) {
    const auto format = static_cast<SymListingFormat>(value);
    LOAD_ResetContext(false);
    SymbolItem* item = SYM_ReadModuleArg();
    LOAD_ParseFileName(false, kArgAsm);
    LoadContext& c = LOAD_Context();
    if (!c.fileName[0]) CBF_RaiseError("##cbf_morearg");
    const bool given = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_EMPTY) == PAR_BIT_ADDRESS;
    const ParAddress address = CBF_Result().value.adr;
    CBF_EndOfArguments();
    if (item->kind != SYM_KIND_MODULE && item->kind != SYM_KIND_PROGRAM) CBF_RaiseError("##sym_notmodul");
    if (!CBF_ExecuteMode()) return 1;
    std::snprintf(c.formatName, sizeof c.formatName, "%s", kFormatNames[format]);
    const std::uint32_t base = given ? static_cast<std::uint32_t>(address.address) : item->start;
    const std::uint32_t accessClass = given && address.access ? address.access : item->location;
    FileObject* text = SYM_OpenSourceTemp();
    if (!text) LOAD_ErrFile();
    c.textMode = 1;
    LOAD_OpenFile();
    SymbolProgram* program = SYM_ProgramOf(item);
    SymbolModule* module = item->kind == SYM_KIND_MODULE ? static_cast<SymbolModule*>(item) : nullptr;
    SourceRecord* const earlierSource = module ? module->source : nullptr;
    SYM_BeginProgramExtension(program);
    Reader r{format, c.file, text, nullptr, base};
    int result = 1;
    try {
        if (!module) {
            SymbolModule templ{};
            templ.kind = SYM_KIND_MODULE;
            templ.itemClass = 0x41;
            templ.start = base;
            templ.end = base - 1;
            templ.location = accessClass;
            templ.parent = program;
            const std::string name = ModuleName(c.fileName);
            module = SYM_AddModule(&templ, name.c_str(), static_cast<int>(name.size()));
        }
        if (!module->source) {
            SourceRecord templ{};
            templ.kind = SYM_KIND_MODULE;
            templ.location = module->location;
            templ.parent = module;
            const std::string path =
                WithExtension(c.fileName, format == SYM_LISTING_IAR || format == SYM_LISTING_GHILLS ? ".src" : ".s");
            std::snprintf(templ.path, sizeof templ.path, "%s", path.c_str());
            module->source = SYM_AddSource(&templ, path.c_str(), static_cast<int>(path.size()));
        }
        r.source = module->source;
        // Not found until the text is all there: a failed load leaves the source so.
        r.source->state = -2;
        FILE_Seek(text, FILE_GetSize(text));
        result = ReadListing(r);
        if (result > 0) r.source->state = 1;
    } catch (CbfUnwind&) {
        FILE_Close(c.file);
        c.file = nullptr;
        if (module && item->kind == SYM_KIND_MODULE) module->source = earlierSource;
        SYM_CancelProgramExtension();
        throw;
    }
    FILE_Close(c.file);
    c.file = nullptr;
    if (r.last && EmptyRange(module)) {
        module->start = base;
        module->end = r.last->end;
    }
    SYM_FinishProgramExtension();
    SYM_Hooks().selectDefaultLanguage();
    if (result < 0) {
        HOST_ReportInterrupted();
        return 0;
    }
    LOAD_ReportResult(false);
    return 1;
}

void LISTING_Register() { SYM_SetListingLoader(LISTING_LoadCommand); }
