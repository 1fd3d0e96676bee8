// Symbol text files: symbols with addresses, optionally grouped into modules with address ranges,
// and per module a line file (".loc") with the module's line-to-address table. Nothing goes to
// target memory; everything goes into the current program of the symbol database.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "hll/hll_value.h"
#include "load/hex/hexio.h"
#include "load/hex/srec.h"
#include "load/load_internal.h"
#include "sym/sym.h"

namespace {

// By default line files are read only if the text contained '[' or ']' range markers. LOC also
// asks for them without markers and derives the modules from specially named symbols; NOLOC
// suppresses them even when markers were seen.
enum Mode { kDefault, kLoc, kNoLoc };
// A line file's text lines begin behind ';' and one more character, until a line of ';' alone.
constexpr int kTextColumn = 2;

// Progress kept between steps. state is 0 before the first step, 1 in the symbol text, 2 while
// line files are read and 3 in the BEGIN section. next is the module whose line file comes next.
// dataAddress holds the base for line file addresses that end in a double quote.
struct SymFileState {
    int state = 0;
    int mode = kDefault;
    bool rangesSeen = false;
    SymbolModule* next = nullptr;
    std::map<const SymbolModule*, std::uint32_t> dataAddress;
};
SymFileState g_y;

int OptMode(CommandValue v) {
    g_y.mode = static_cast<int>(v);
    return 0;
}

CommandEntry g_options[] = {
    {CMD_KEYWORD, "LOC", nullptr, "   LOC   ", kLoc, OptMode, "emu:d.load.y.loc"},
    {CMD_KEYWORD, "NOLOC", nullptr, "  NOLOC  ", kNoLoc, OptMode, "emu:d.load.y.noloc"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Assigning a fresh state also empties dataAddress, whose keys are module pointers from the
// previous load.
int Reset() {
    g_y = SymFileState{};
    return SREC_Reset();
}

int Options() {
    LOAD_ParseAddressArg(7);
    // Index 2 is the CMD_INCLUDE entry, so the number has to follow if options are inserted before
    // it.
    LOAD_LinkOptionTable(&g_options[2], LOAD_Context().loadOptionTable);
    CBF_ReadOptions(g_options);
    return 0;
}

// The signed difference keeps the test right when the tick counter wraps: with deadline 0xFFFFFFF0
// and a count of 0x10 the difference is 0x20, so time is up. A plain comparison would say the
// opposite.
bool TimeUp(std::uint32_t deadline) { return static_cast<std::int32_t>(HOST_GetTickCount() - deadline) > 0; }

// ---- Built-in types --------------------------------------------------------------------------

void InitTypes() {
    ProgramFormat f{};
    f.languageFlags = 1;
    std::strcpy(f.name, "C");
    // The type table is filled only when SYM_SelectFormat returns nonzero; the global module below
    // is added in either case.
    if (SYM_SelectFormat(&f)) {
        struct Row {
            const char* name;
            std::uint8_t kind;
            std::uint32_t size;
        } rows[] = {{"void", HK_VOID13, 0},          {"char", HK_CHAR, 1},           {"short", HK_SIGNED, 2},
                    {"int", HK_SIGNED, 2},            {"long", HK_SIGNED, 4},         {"unsigned char", HK_UNSIGNED, 1},
                    {"unsigned short", HK_UNSIGNED, 2}, {"unsigned int", HK_UNSIGNED, 2}, {"unsigned long", HK_UNSIGNED, 4},
                    {"float", HK_REAL, 4},            {"double", HK_REAL, 4},         {"void *", HK_POINTER, 2}};
        HllType* made[12];
        for (int i = 0; i < 12; ++i) {
            HllType t{};
            t.typeKind = rows[i].kind;
            t.size = rows[i].size;
            if (rows[i].kind == HK_REAL) t.count = 1;
            // The pointer row refers to made[0], so "void" has to stay the first row and be
            // created before it.
            if (rows[i].kind == HK_POINTER) t.kindData = made[0];
            made[i] = SYM_AddNamedType(&t, rows[i].name, static_cast<int>(std::strlen(rows[i].name)));
        }
        // Maps each built-in slot to a row above; several slots may share a row, as slots 1 to 3
        // all use "char". The numbers are row indexes, so reordering the rows means changing them
        // too.
        static const int kSlot[SYM_BUILTIN_TYPES] = {0, 1, 1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11, 11};
        ProgramFormat* current = SYM_Format(SYM_CurrentFormatIndex());
        for (int i = 0; i < SYM_BUILTIN_TYPES; ++i) current->builtin[i] = made[kSlot[i]];
    }
    // AddLabel uses this module as the parent of its labels, so it must exist before any text is
    // read.
    SREC_GlobalModule() = SYM_AddGlobalModule();
}

// ---- Fields ----------------------------------------------------------------------------------

// A value of at most 9 characters (either case, an optional leading '$'); the ending character
// (one of `ends`) is consumed and returned.
int ReadValue(std::uint32_t* value, const char* ends, bool dollar) {
    char text[10];
    int n = 0, c;
    for (;;) {
        c = SREC_Need();
        if (std::strchr(ends, c)) break;
        // The ending character is tested first, so nine characters still fit: a '$' and eight
        // digits.
        if (n == 9) LOAD_ErrWrongChar(c);
        text[n++] = static_cast<char>(c);
    }
    // With dollar set, "$1F" starts at index 1 and gives 1 * 16 + 15 = 31. An empty field gives 0.
    int i = dollar && n && text[0] == '$' ? 1 : 0;
    std::uint32_t v = 0;
    for (; i < n; ++i) {
        int d = HEX_DigitAnyCase(static_cast<unsigned char>(text[i]));
        if (d < 0) LOAD_ErrWrongChar(static_cast<unsigned char>(text[i]));
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    *value = v;
    return c;
}

// Reads name and value pairs; SymbolText has already consumed the line's first blank. A second
// blank means the name is still to come, otherwise the character just read is the name's first.
void SymbolLine() {
    static char word[4096];
    int c = SREC_Need();
    int end;
    if (c == ' ') {
        end = SREC_ReadWord(word, 4096);
    } else {
        word[0] = static_cast<char>(c);
        end = SREC_ReadWord(word + 1, 4095);
        if (end != ' ') LOAD_ErrWrongChar(end);
    }
    // A first character stored by hand is not in the reader's count. For "AB" after a single
    // blank, 'A' is stored here, the reader counts 1 for "B", and the length becomes 2.
    int length = SREC_WordLength() + (c == ' ' ? 0 : 1);
    for (;;) {
        // A line may end only where a name would start. A name with no value behind it is an
        // error, and so is a blank where a name is expected.
        if (end != ' ') {
            if (length) LOAD_ErrWrongChar(end);
            return;
        }
        if (!length) LOAD_ErrWrongChar(end);
        std::uint32_t value;
        int ending = ReadValue(&value, " \tH\r\n", true);
        SREC_AddSymbol(word, length, value, LOAD_Options().defaultClass, true, false);
        // A value that ends the line ends it; the next name follows on this line only.
        if (ending == '\n') return;
        // When CR ended the value, this reads an empty word ended by LF, and the loop returns
        // through the check at its top.
        end = SREC_ReadWord(word, 4096);
        length = SREC_WordLength();
    }
}

// Tries the current module before searching by name. start and end apply only to a module created
// here; one that exists keeps its range and its data address.
SymbolModule* FindOrAddModule(const char* name, int length, std::uint32_t start, std::uint32_t end) {
    SymbolModule* m = SREC_CurrentModule();
    if (!(m && m->nameLength == length && std::memcmp(m->name, name, static_cast<std::size_t>(length)) == 0))
        m = SYM_FindModuleByName(name, length);
    if (m) return m;
    SymbolModule t{};
    t.start = start;
    t.end = end;
    t.location = LOAD_Options().programClass;
    t.kind = SYM_KIND_MODULE;
    t.itemClass = 'A';
    t.parent = SYM_CurrentProgram();
    m = SYM_AddModule(&t, name, length);
    g_y.dataAddress[m] = 0;
    return m;
}

// Handles '[' (start) and ']' (first address behind the end), each optionally followed by a single
// quote for program or a double quote for data. ']' at 0x2000 therefore gives end 0x1FFF. A data
// end changes no address, but still counts as a range seen.
void RangeMarker(const char* name, int length, std::uint32_t value) {
    const char marker = name[0];
    ++name, --length;
    bool data = false;
    if (length && name[0] == '\'') ++name, --length;
    else if (length && name[0] == '"') ++name, --length, data = true;
    // A new module starts with an impossible range, start above end, so that either marker may
    // come first and Relocate can recognize a module that got neither.
    SymbolModule* m = FindOrAddModule(name, length, 0xFFFFFFFFu, 0);
    if (marker == '[' && !data) {
        m->start = value;
        // An end of 0 means no ']' yet. The module is made empty for now, for example 0x1000 to
        // 0xFFF, until ']' supplies the real end; an end that came earlier is kept.
        if (m->end == 0) m->end = value - 1;
    } else if (marker == ']' && !data) {
        m->end = value - 1;
    } else if (marker == '[') {
        g_y.dataAddress[m] = value;
    }
    g_y.rangesSeen = true;
}

void AddLabel(const char* name, int length, std::uint32_t value, std::uint32_t access) {
    SymbolTyped t{};
    t.start = value;
    // An end one below the start gives the label a range of zero length.
    t.end = value - 1;
    t.location = access;
    t.kind = SYM_KIND_LOADER_LABEL;
    t.itemClass = 'A';
    t.parent = SREC_GlobalModule();
    SYM_AddStatic(&t, name, length);
}

// An address-name line from its first character; returns 1 when it switched to the BEGIN section.
int AddressNameLine(int first) {
    static char name[4097];
    int c = first;
    for (;;) {
        // counted stays -1 until the address is complete. If a line end comes before the blank, it
        // freezes the length there, so "1000", a line end, a blank and "NAME" still form one pair,
        // with counted at 4.
        char word[10];
        int n = 0, counted = -1;
        for (;;) {
            if (c == ' ' || c == '\t') break;
            if (c == '\r' || c == '\n') {
                word[n] = 0;
                if (counted < 0 && std::strcmp(word, "BEGIN") == 0) return 1;
                if (n == 0 && counted < 0) return 0;   // an empty line
                if (counted < 0) counted = n;
            } else {
                if (n == 9) LOAD_ErrWrongChar(c);
                word[n++] = static_cast<char>(c);
            }
            c = SREC_Need();
        }
        if (counted < 0) counted = n;
        const LoadOptions& o = LOAD_Options();
        std::uint32_t access = o.programClass;
        int i = 0;
        // "D:1000" selects the data class; another character before the colon leaves the program
        // class. The prefix uses up two of the nine characters.
        if (counted >= 2 && word[1] == ':') {
            if (word[0] == 'D' || word[0] == 'd') access = o.dataClass;
            i = 2;
        }
        std::uint32_t value = 0;
        for (; i < counted; ++i) {
            int d = HEX_DigitAnyCase(static_cast<unsigned char>(word[i]));
            if (d < 0) LOAD_ErrWrongChar(static_cast<unsigned char>(word[i]));
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        int length = 0;
        for (;;) {
            c = LOAD_GetChar();
            // This also catches the negative end-of-file result, so the last name needs no line
            // end.
            if (c <= ' ') break;
            if (length == 4096) LOAD_ErrWrongChar(c);
            name[length++] = static_cast<char>(c);
        }
        if (length && (name[0] == '[' || name[0] == ']')) RangeMarker(name, length, value);
        else if (length) AddLabel(name, length, value, access);
        while (c == ' ' || c == '\t') c = LOAD_GetChar();
        // Otherwise c is already the first character of the next address, and the loop goes on
        // with it without reading again.
        if (c < 0 || c == '\r' || c == '\n') return 0;
    }
}

// ---- Modules and line files -----------------------------------------------------------------

SymbolModule* FirstModule() {
    SymbolProgram* p = SYM_CurrentProgram();
    return p ? static_cast<SymbolModule*>(p->lists[SYM_LIST_MODULES].head) : nullptr;
}

// Builds modules from symbols named "_P", "_Q" or "_D" plus a module name: start, first address
// behind the end, and data address. "_QMAIN" at 0x2000 sets the end of MAIN to 0x1FFF. With
// nothing behind the prefix, the program's own name is used.
void ModulesFromSymbols() {
    SymbolProgram* p = SYM_CurrentProgram();
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next) {
        if (s->nameLength < 2 || s->name[0] != '_') continue;
        char k = s->name[1];
        if (k != 'P' && k != 'Q' && k != 'D') continue;
        const char* name = s->name + 2;
        int length = s->nameLength - 2;
        if (!length) name = p->name, length = p->nameLength;
        // A new module covers the whole address space, so a missing "_P" or "_Q" leaves that side
        // open.
        SymbolModule* m = FindOrAddModule(name, length, 0, 0xFFFFFFFFu);
        if (k == 'P') m->start = s->start;
        else if (k == 'Q') m->end = s->start - 1;
        else g_y.dataAddress[m] = s->start;
    }
}

// Adds the base address once, as the last act of a load. Line file addresses may be relative to
// module->start, so moving the modules before those files are read would shift such lines twice.
void Relocate() {
    const std::uint32_t base = LOAD_Options().baseAddress.offset;
    SymbolProgram* p = SYM_CurrentProgram();
    if (!p || !base) return;
    auto move = [base](SymbolItem* i) {
        // A module without a range must stay recognizable. With base 0x1000 it would otherwise
        // turn into 0xFFF to 0x1000, which looks like a real range.
        if (i->start == 0xFFFFFFFFu && i->end == 0) return;
        i->start += base;
        i->end += base;
    };
    // Only statics with bit 0x40 in itemClass move. The labels made in this file carry 'A' (0x41)
    // or 'B' (0x42) and so have it.
    for (auto* s = static_cast<SymbolItem*>(p->lists[SYM_LIST_STATICS].head); s; s = s->next)
        if (s->itemClass & 0x40) move(s);
    for (auto* m = static_cast<SymbolItem*>(p->lists[SYM_LIST_MODULES].head); m; m = m->next) move(m);
    for (std::uint32_t i = 0; i < p->lists[SYM_LIST_LINES].count; ++i) {
        p->lineArray[i]->start += base;
        p->lineArray[i]->end += base;
    }
}

// Ends the text phase. Returning 1 with state 2 continues with the line files, one module for each
// step; 0 means the load is complete, and only then are the addresses relocated.
int EndOfText() {
    SREC_WidenProgram();
    if (g_y.rangesSeen && g_y.mode != kNoLoc) {
        g_y.state = 2;
        g_y.next = FirstModule();
        return 1;
    }
    if (g_y.mode == kLoc) {
        ModulesFromSymbols();
        g_y.state = 2;
        g_y.next = FirstModule();
        return 1;
    }
    Relocate();
    return 0;
}

// Replaces the extension of the name part (or appends one).
void ReplaceExtension(char* name, const char* extension) {
    char* part = std::strrchr(name, '/');
    part = part ? part + 1 : name;
    if (char* dot = std::strrchr(part, '.')) *dot = 0;
    std::strcat(name, extension);
}

// Reads one line of the open line file (CR LF or LF ends it); -1 at the end.
int ReadLine(char* buffer, int room) {
    int n = 0, c;
    while ((c = LOAD_GetChar()) >= 0 && c != '\n') {
        if (c == '\r') continue;
        if (n < room - 1) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = 0;
    return c < 0 && n == 0 ? -1 : n;
}

// Handles one module per call: renames it, opens its ".loc" file and turns the contents into a
// source, line records and labels. When no module is left it relocates and finishes.
int ReadLineFile() {
    SymbolModule* module = g_y.next;
    if (!module) {
        Relocate();
        return 0;
    }
    // Advanced before the file is opened, so a module without a line file is simply passed over in
    // the next step.
    g_y.next = static_cast<SymbolModule*>(module->next);
    SymbolProgram* program = SYM_CurrentProgram();
    // Skips modules whose range is empty or was never set; their start lies above their end and
    // would spoil the program's range.
    if (module->start <= module->end) {
        if (module->start < program->start) program->start = module->start;
        if (module->end > program->end) program->end = module->end;
    }
    char path[SYM_SOURCE_PATH_SIZE], base[SYM_SOURCE_PATH_SIZE];
    char name[SYM_SOURCE_PATH_SIZE];
    // The path is built from the full module name before SYM_SetName below shortens that name to
    // the file part, up to its first dot.
    std::snprintf(name, sizeof name, "%.*s", module->nameLength, module->name);
    SYM_NormalizeSourcePath(path, name);
    SYM_FileNamePart(base, path);
    if (char* dot = std::strchr(base, '.')) *dot = 0;
    SYM_SetName(module, base, static_cast<int>(std::strlen(base)));
    char locName[SYM_SOURCE_PATH_SIZE + 8];
    std::snprintf(locName, sizeof locName, "%s", path);
    ReplaceExtension(locName, ".loc");
    FileObject* f = SYM_OpenSourceFromPaths(locName, FILE_FLAG_READ);
    if (!f) {
        if (FILE_LastError() & FILE_ERR_NOT_FOUND) return 1;
        LOAD_ErrFile();
    }
    LoadContext& c = LOAD_Context();
    if (c.file) FILE_Close(c.file);
    // From here on LOAD_GetChar reads the line file, so the symbol text must be finished before
    // state 2 begins.
    c.file = f;
    LOAD_ResetReader();
    static char line[4000];
    // The first line has to be ':' and the source's extension, up to the next ':'. For module
    // "main", ":c:" gives the source name "main.c".
    if (ReadLine(line, 201) < 0 || line[0] != ':') LOAD_ErrWrongChar(line[0]);
    char extension[200] = {};
    std::sscanf(line + 1, "%199[^:]", extension);
    SourceRecord t{};
    t.kind = 'A';
    t.itemClass = 'A';
    t.parent = module;
    char sourceName[SYM_SOURCE_PATH_SIZE * 2];
    std::snprintf(sourceName, sizeof sourceName, "%s.%s", base, extension);
    std::snprintf(t.path, sizeof t.path, "%s", path);
    t.state = -2;
    SourceRecord* source = SYM_AddSource(&t, sourceName, static_cast<int>(std::strlen(sourceName)));
    module->source = source;
    // The text lines go into the source text cache, where the line records point at them.
    FileObject* text = SYM_OpenSourceTemp();
    // New text is appended at the end of the cache, so the offsets held by earlier line records
    // stay valid.
    if (!text || FILE_Seek(text, FILE_GetSize(text)) < 0) LOAD_ErrFile();
    SYM_SelectSourceStyle(source);
    LineRecord* previous = nullptr;
    int textLines = 0;
    // -1 means that no text is waiting for a line record.
    std::int32_t textOffset = -1;
    int column = kTextColumn;
    for (;;) {
        int n = ReadLine(line, sizeof line);
        if (n < 0) break;
        if (n == 0) continue;
        if (line[0] == ';') {
            if (n == 1) {
                column = 1;
                continue;
            }
            if (textOffset < 0) textOffset = FILE_Tell(text);
            static char shown[8200];
            // A text line with nothing behind the column is stored as an empty line, so the count
            // of lines stays right.
            const int length = SYM_ColorizeSourceLine(shown, n > column ? line + column : "");
            if (FILE_Write(text, shown, length) < 0 || FILE_WriteChar(text, '\n') < 0) LOAD_ErrFile();
            ++textLines;
            continue;
        }
        std::uint32_t address = 0;
        int i = 0;
        for (; HEX_Digit(static_cast<unsigned char>(line[i])) >= 0; ++i)
            address = address * 16 + static_cast<std::uint32_t>(HEX_Digit(static_cast<unsigned char>(line[i])));
        // The character behind the digits selects the base: a double quote the module's data
        // address, a single quote its start, a blank none. With start 0x1000, 0010 and a single
        // quote give 0x1010.
        if (line[i] == '"') address += g_y.dataAddress[module];
        else if (line[i] == '\'') address += module->start;
        else if (line[i] != ' ') LOAD_ErrWrongChar(static_cast<unsigned char>(line[i]));
        ++i;
        while (line[i] == ' ') ++i;
        if (line[i] >= '0' && line[i] <= '9') {
            int number = std::atoi(line + i);
            // A second line at the same address gets no record. Its waiting text is not reset and
            // goes to the next record.
            if (previous && previous->start == address) continue;
            if (previous) previous->end = address - 1;
            previous = SYM_AppendLine(source, address, number, number + (textLines ? textLines - 1 : 0), textOffset);
            // Provisional end of one address, replaced when the next record arrives; the last
            // record keeps it.
            previous->end = address;
            textLines = 0;
            textOffset = -1;
        } else if (line[i]) {
            SymbolItem label{};
            label.start = address;
            label.end = address - 1;
            label.location = LOAD_Options().defaultClass;
            label.kind = SYM_KIND_LABEL;
            label.itemClass = 'B';
            label.parent = module;
            SYM_AddStatic(&label, line + i, static_cast<int>(std::strlen(line + i)));
        }
    }
    source->state = 1;
    return 1;
}

int SymbolText() {
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    for (;;) {
        int c = LOAD_GetChar();
        if (c == '\t' || c == '\r' || c == '\n') continue;
        // 0x1A is the old DOS end-of-text character and ends the text like the end of the file.
        if (c < 0 || c == 0x1A) return EndOfText();
        if (c == '$') SREC_ModuleLine();
        else if (c == ' ') SymbolLine();
        else if (AddressNameLine(c)) {
            g_y.state = 3;
            return 1;
        }
        // Time is checked between lines only, so a step never stops inside one; state is unchanged
        // and the next step resumes here.
        if (TimeUp(deadline)) return 1;
    }
}

int BeginSection() {
    const std::uint32_t deadline = HOST_GetTickCount() + LOAD_Context().stepBudget;
    static char name[4097];
    for (;;) {
        int c = LOAD_GetChar();
        while (c >= 0 && c <= ' ') c = LOAD_GetChar();
        if (c < 0) return EndOfText();
        int length = 0;
        // Line ends inside a name are skipped, so a name broken over two lines is joined: "LONG"
        // and "NAME" become "LONGNAME". Only a blank or another control character ends it.
        for (; c > ' ' || c == '\r' || c == '\n'; c = LOAD_GetChar()) {
            if (c == '\r' || c == '\n') continue;
            if (length == 4096) LOAD_ErrWrongChar(c);
            name[length++] = static_cast<char>(c);
        }
        while (c >= 0 && c <= ' ' && c != '\n') c = LOAD_GetChar();
        if (c < 0) return EndOfText();
        // Steps the reader back one character, because ReadValue fetches the first digit itself.
        --LOAD_Reader().p;
        std::uint32_t value;
        ReadValue(&value, " \t\r\n", false);
        AddLabel(name, length, value, LOAD_Options().programClass);
        if (TimeUp(deadline)) return 1;
    }
}

int LoadStep() {
    switch (g_y.state) {
        case 0:
            InitTypes();
            // Set before the call, since SymbolText may itself move the state on to 2 or 3.
            g_y.state = 1;
            return SymbolText();
        case 1: return SymbolText();
        case 2: return ReadLineFile();
        default: return BeginSection();
    }
}

}  // namespace

const LoaderDescriptor LOAD_SymDescriptor = {
    Reset, Options, LOAD_DefaultPreCheck, LoadStep, LOAD_DefaultCleanup,
    LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
    LOAD_NotImplementedSlot, "SYM"};
