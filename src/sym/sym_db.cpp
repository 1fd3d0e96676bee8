// Database state, start-up, reset and program deletion.
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "sym/sym_internal.h"
#include "win/refresh.h"
#include "win/window.h"
#include "sym/sym_target.h"

namespace {

SymState g_sym;
SymSettings g_settings;
SymHooks g_hooks;
SymDemangler g_demangler;
SymbolItem g_placeholder;
bool g_initialised = false;

void NoOp() {}
int NoAutoLoad(std::uint32_t) { return 0; }
bool NoEntries() { return false; }
const char* NoDemangler(const char*, int) { return nullptr; }
int NoPatterns(const char*, char (*)[256], int) { return 0; }
int NoTypeKey(char*, const char*) { return 0; }
void NoCompletion(HllType*) {}
void NoOverlapWarning(std::uint32_t, const char*) {}
int NoBrowser(const char*) { return SYM_BROWSE_NOT_TAKEN; }

void ClearFormats() {
    SymState& s = g_sym;
    if (!s.formats) {
        s.formatCapacity = 128;
        s.formats = static_cast<ProgramFormat*>(std::calloc(static_cast<std::size_t>(s.formatCapacity), sizeof(ProgramFormat)));
    } else {
        std::memset(s.formats, 0, sizeof(ProgramFormat) * static_cast<std::size_t>(s.formatCapacity));
    }
    std::strcpy(s.formats[0].name, "UNKNOWN");
    s.formatCount = 1;
    s.currentFormat = 0;
    s.languageFlags = 0;
}

}  // namespace

SymState& SYM_State() { return g_sym; }
SymSettings& SYM_Settings() { return g_settings; }
SymHooks& SYM_Hooks() { return g_hooks; }
SymDemangler& SYM_Demangler() { return g_demangler; }

void SYM_ResetHooks() {
    g_hooks.listWindowsReset = NoOp;
    g_hooks.addInfoReset = NoOp;
    g_hooks.autoLoadReset = NoOp;
    g_hooks.autoLoadForAddress = NoAutoLoad;
    g_hooks.autoLoadEntriesExist = NoEntries;
    g_hooks.typeCompletionReset = NoOp;
    g_hooks.endVarLog = NoOp;
    g_hooks.selectDefaultLanguage = NoOp;
    g_demangler.demangle = NoDemangler;
    g_demangler.demangleType = NoDemangler;
    g_demangler.mangleName = NoPatterns;
    g_demangler.mangleQualifiedType = NoTypeKey;
    g_hooks.completeType = NoCompletion;
    g_hooks.warnOverlap = NoOverlapWarning;
    g_hooks.browseWildcard = NoBrowser;
}

void SYM_Init() {
    SYM_ResetHooks();
    g_settings = SymSettings{};
    ClearFormats();
    g_placeholder = SymbolItem{};
    g_placeholder.start = 0xFFFFFFFFu;
    g_placeholder.end = 0xFFFFFFFFu;
    g_placeholder.kind = SYM_KIND_PLACEHOLDER;
    g_placeholder.name = "";
    SYM_IndexReset();
    SYM_ResetSourcePaths();
    SYM_InitSourceKeywords();
    g_initialised = true;
    g_sym.generation = 0;
    SYM_ResetAll();
}

void SYM_ResetAll() {
    SYM_Reset();
    SYM_ResetSourcePaths();
    g_hooks.endVarLog();
}

void SYM_Reset() {
    SymState& s = g_sym;
    if (!g_initialised) {
        SYM_ResetHooks();
        ClearFormats();
        SYM_IndexReset();
        g_initialised = true;
    }
    // 1. Settings restored on reset (CASE, MATCH and the other sYmbol settings are kept).
    g_settings.demangle = false;
    g_settings.demangleArguments = -1;
    g_settings.demangleStyle = 1;
    g_settings.frameRegister = SYM_CpuIs32Bit() ? 7 : 15;
    g_settings.staticRegister = -1;
    g_settings.stackRegister = -1;
    g_settings.xStack = false;
    s.typeTextCounter = 0;
    // 2.
    SYM_InvalidateCaches();
    ++s.generation;
    // 3.
    g_hooks.listWindowsReset();
    SYM_CloseSourceFiles();
    // 4. The build arena holds the record of the program being built: it goes last.
    Arena building = s.buildArena;
    s.buildArena = nullptr;
    while (s.programCount > 0) {
        s.current = s.programs[0];
        SYM_FreeProgram(s.programs[0]);
    }
    s.current = nullptr;
    if (building) MEM_DestroyArena(&building);
    SYM_FreeLoaderArena();
    // 5.
    SYM_IndexReset();
    g_hooks.addInfoReset();
    g_hooks.autoLoadReset();
    // 6.
    ClearFormats();
    // 7.
    s.editOpen = false;
    s.editModule = nullptr;
    s.editReplace = nullptr;
    s.lineMode = 0;
    s.loadOptions = 0;
    s.linesSorted = false;
    s.maxLine = 0;
    // 8.
    SYM_ResetLoadPaths();
    s.rangeOrder = 0;
    std::free(s.locations);
    s.locations = nullptr;
    s.locationCapacity = 0;
    s.sources.assign(1, nullptr);
    s.typeTail = nullptr;
    SYM_ResetLineTableState();
    SYM_ResetTypeState();
    SYM_ResetSourceState();
}

void SYM_FreeProgram(SymbolProgram* program) {
    SymState& s = g_sym;
    int at = -1;
    for (int i = 0; i < s.programCount; ++i)
        if (s.programs[i] == program) at = i;
    if (at < 0) return;
    // Sources of the program are no longer reachable by their id.
    for (auto* src = static_cast<SourceRecord*>(program->lists[SYM_LIST_SOURCES].head); src;
         src = static_cast<SourceRecord*>(src->next)) {
        if (src->id < s.sources.size()) s.sources[src->id] = nullptr;
        std::free(src->lines);
        src->lines = nullptr;
    }
    std::free(program->lineArray);
    std::free(program->stackArray);
    Arena arena = program->arena;
    if (s.current == program) s.current = nullptr;
    for (int i = at; i < s.programCount; ++i) s.programs[i] = s.programs[i + 1];
    --s.programCount;
    s.programs[s.programCount] = nullptr;
    // The record itself lives in its arena.
    if (arena) MEM_DestroyArena(&arena);
}

void SYM_ClearProgramFormats(SymbolProgram* program) {
    SymState& s = g_sym;
    for (int i = 1; i < s.formatCount; ++i)
        if (s.formats[i].owner == program) std::memset(&s.formats[i], 0, sizeof(ProgramFormat));
    if (s.currentFormat > 0 && s.formats[s.currentFormat].name[0] == 0) {
        s.currentFormat = 0;
        s.languageFlags = 0;
    }
}

void SYM_DropLoadingProgram() {
    SymState& s = g_sym;
    SymbolProgram* p = s.current;
    if (!p) return;
    SYM_ClearProgramFormats(p);
    if (!p->arena) p->arena = s.buildArena;
    s.buildArena = nullptr;
    SYM_FreeProgram(p);
    s.current = nullptr;
}

void SYM_DeleteProgram(SymbolProgram* program) {
    SymState& s = g_sym;
    SYM_InvalidateCaches();
    s.completeIndex = true;
    ++s.generation;
    SYM_IndexRemoveProgram(program);
    SYM_ClearProgramFormats(program);
    SYM_FreeProgram(program);
    SYM_InvalidateCaches();
    g_hooks.selectDefaultLanguage();
}

void SYM_CloseSourceFiles() { SYM_ResetSourceState(); }

int SYM_ProgramCount() { return g_sym.programCount; }
SymbolProgram* SYM_Program(int i) { return i >= 0 && i < g_sym.programCount ? g_sym.programs[i] : nullptr; }
SymbolProgram* SYM_CurrentProgram() { return g_sym.current; }
void SYM_SetCurrentProgram(SymbolProgram* program) { g_sym.current = program; }
std::uint32_t SYM_Generation() { return g_sym.generation; }
ProgramFormat* SYM_Format(int index) {
    return index >= 0 && index < g_sym.formatCount ? &g_sym.formats[index] : nullptr;
}
int SYM_FormatCount() { return g_sym.formatCount; }
int SYM_CurrentFormatIndex() { return g_sym.currentFormat; }
void SYM_SetCurrentFormat(int index) {
    if (index < 0 || index >= g_sym.formatCount) return;
    g_sym.currentFormat = index;
    g_sym.languageFlags = g_sym.formats[index].languageFlags;
}
std::uint32_t SYM_CurrentLanguageFlags() { return g_sym.languageFlags; }
void SYM_SetCurrentLanguageFlags(std::uint32_t flags) { g_sym.languageFlags = flags; }
int SYM_LineMode() { return g_sym.lineMode; }
std::uint32_t SYM_LoadOptions() { return g_sym.loadOptions; }
bool SYM_LinesSorted() { return g_sym.linesSorted; }
SymbolItem* SYM_Placeholder() { return &g_placeholder; }

SourceRecord* SYM_LineSource(const LineRecord* line) {
    const SymState& s = g_sym;
    return line && line->sourceId < s.sources.size() ? s.sources[line->sourceId] : nullptr;
}

std::uint32_t SYM_RegisterSource(SourceRecord* source) {
    SymState& s = g_sym;
    if (s.sources.empty()) s.sources.push_back(nullptr);
    s.sources.push_back(source);
    return static_cast<std::uint32_t>(s.sources.size() - 1);
}

SymbolProgram* SYM_ProgramOf(const SymbolItem* item) {
    int guard = 0;
    while (item && item->kind != SYM_KIND_PROGRAM && guard++ < 10000) item = item->parent;
    return item && item->kind == SYM_KIND_PROGRAM ? static_cast<SymbolProgram*>(const_cast<SymbolItem*>(item))
                                                  : nullptr;
}

SymbolModule* SYM_ModuleOf(const SymbolItem* item) {
    int guard = 0;
    while (item && item->kind != SYM_KIND_MODULE && item->kind != SYM_KIND_INC_MODULE && guard++ < 10000)
        item = item->parent;
    return item && (item->kind == SYM_KIND_MODULE || item->kind == SYM_KIND_INC_MODULE)
               ? static_cast<SymbolModule*>(const_cast<SymbolItem*>(item))
               : nullptr;
}

void** SYM_GrowArray(void** old, std::uint32_t oldCount, std::uint32_t newCapacity) {
    void** fresh = static_cast<void**>(std::malloc(sizeof(void*) * newCapacity));
    if (!fresh) MEM_FailOutOfMemory();
    if (old && oldCount) std::memcpy(fresh, old, sizeof(void*) * oldCount);
    std::free(old);
    return fresh;
}

// --- Register locations --------------------------------------------------------------------------

int SYM_DecodeRegisterLocation(std::uint32_t word, SymLocationPiece* out, int capacity) {
    const SymState& s = g_sym;
    int n = 0;
    auto put = [&](std::uint32_t reg, std::uint32_t emptyValue) {
        if (n >= capacity - 1) return;
        SymLocationPiece& p = out[n++];
        p = SymLocationPiece{};
        p.reg = static_cast<std::uint8_t>(reg);
        p.size = reg == emptyValue ? 0 : 16;
        p.word = reg;
    };
    if ((word >> 16) == 0x8000u) {
        int i = static_cast<int>(word & 0xFFFF);
        while (s.locations && i < s.locationCapacity && n < capacity - 1) {
            out[n] = s.locations[i];
            if (out[n].size == 255) break;
            ++n;
            ++i;
        }
    } else if (word & 0x80000000u) {
        put(word & 0xFF, 255);
        put((word >> 8) & 0xFF, 255);
        put((word >> 16) & 0x7F, 127);
        put((word >> 24) & 0x7F, 127);
    } else if (word & 0x40000000u) {
        put(word & 0xFF, 255);
        put((word >> 8) & 0xFF, 255);
        put((word >> 16) & 0xFF, 255);
    } else if (word & 0x20000000u) {
        put(word & 0xFF, 255);
        put((word >> 8) & 0xFF, 255);
    } else {
        if (n < capacity - 1) {
            out[n] = SymLocationPiece{};
            out[n].size = 16;
            out[n].reg = static_cast<std::uint8_t>(word);
            out[n].word = word;
            ++n;
        }
    }
    if (capacity > 0) {
        out[n] = SymLocationPiece{};
        out[n].size = 255;
    }
    return n;
}

void SYM_GrowLocationTable(int n) {
    SymState& s = g_sym;
    const int wanted = 2 * n + 100;
    if (wanted <= s.locationCapacity) return;
    auto* fresh = static_cast<SymLocationPiece*>(std::calloc(static_cast<std::size_t>(wanted), sizeof(SymLocationPiece)));
    if (!fresh) MEM_FailOutOfMemory();
    if (s.locations) std::memcpy(fresh, s.locations, sizeof(SymLocationPiece) * static_cast<std::size_t>(s.locationCapacity));
    std::free(s.locations);
    s.locations = fresh;
    s.locationCapacity = wanted;
}

SymLocationPiece* SYM_LocationTable() { return g_sym.locations; }
int SYM_LocationTableCapacity() { return g_sym.locationCapacity; }

// --- Settings ----------------------------------------------------------------------------------

void SYM_SetCase(bool on) {
    g_settings.caseSensitive = on;
    SYM_SortNameIndex();
    SYM_InvalidateCaches();
}
void SYM_SetMatch(int mode) { g_settings.match = mode; }
void SYM_SetPrefix(char prefix, char prefix2) {
    g_settings.prefix = prefix;
    g_settings.prefix2 = prefix ? prefix2 : 0;
    if (prefix) g_settings.postfix = 0;
    SYM_SortNameIndex();
    SYM_InvalidateCaches();
}
void SYM_SetPostfix(char postfix) {
    g_settings.postfix = postfix;
    if (postfix) g_settings.prefix = g_settings.prefix2 = 0;
    SYM_SortNameIndex();
    SYM_InvalidateCaches();
}
void SYM_SetStrip(int length) {
    g_settings.strip = length;
    SYM_InvalidateCaches();
}
void SYM_SetCutLine(int limit) {
    g_settings.cutLine = limit < 0 ? 0 : (limit > 100 ? 100 : limit);
    SYM_InvalidateCaches();
}
void SYM_SetDemangle(bool on, int arguments) {
    g_settings.demangle = on;
    g_settings.demangleArguments = arguments;
    SYM_InvalidateCaches();
}

void SYM_InvalidateCaches() {
    SymState& s = g_sym;
    WIN_GatherRefreshBits(WIN_CH_SYMBOLS);
    s.lastFunction = nullptr;
    s.lineCursorValid = false;
    s.lineCursor = 0;
    s.moduleCursor = 0;
    s.stackCursorValid = false;
    s.frameCursorValid = false;
    s.thisKnown = false;
    s.thisItem = nullptr;
    s.methodKnown = false;
    s.methodFunction = nullptr;
    s.methodClass = nullptr;
    if (g_hooks.typeCompletionReset) g_hooks.typeCompletionReset();
}
