// The symbol database: programs, modules, functions, variables, labels, types, sources and line
// records of the loaded target programs, their sorted indexes and every lookup over them.
//
// Records live in the symbol arena of their program and are never freed one by one. Loaders build
// through the SYM_Add... calls on the current program; nothing is sorted until SYM_SortLines and
// SYM_BuildProgramIndexes run after the load. Lookups never raise: they return null or 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/memory.h"

struct HllType;
struct FunctionFrameInfo;

// Item kinds.
inline constexpr std::uint8_t SYM_KIND_MODULE = 1;
inline constexpr std::uint8_t SYM_KIND_FUNCTION = 2;
inline constexpr std::uint8_t SYM_KIND_LOADER_LABEL = 3;  // stored as SYM_KIND_LABEL
inline constexpr std::uint8_t SYM_KIND_BLOCK = 4;
inline constexpr std::uint8_t SYM_KIND_INC_MODULE = 5;
inline constexpr std::uint8_t SYM_KIND_VARIABLE = 8;
inline constexpr std::uint8_t SYM_KIND_LABEL = 16;
inline constexpr std::uint8_t SYM_KIND_PROGRAM = 64;
inline constexpr std::uint8_t SYM_KIND_PLACEHOLDER = 128;

// Storage-class bits.
inline constexpr std::uint8_t SYM_CLASS_GLOBAL = 0x01;
inline constexpr std::uint8_t SYM_CLASS_MODULE_LOCAL = 0x02;  // on a BLOCK: inlined
inline constexpr std::uint8_t SYM_CLASS_BLOCK_LOCAL = 0x04;
inline constexpr std::uint8_t SYM_CLASS_REGISTER = 0x10;
inline constexpr std::uint8_t SYM_CLASS_FRAME = 0x20;
inline constexpr std::uint8_t SYM_CLASS_STATIC = 0x40;
inline constexpr std::uint8_t SYM_CLASS_PARAMETER = 0x80;

inline constexpr std::uint32_t SYM_PROGRAM_CLASS = 0x11000000u;  // "P:"
inline constexpr std::uint32_t SYM_DATA_CLASS = 0x21000000u;     // "D:"

// The common header of every item. Field order differs from the 32-bit record to avoid padding.
struct SymbolItem {
    std::uint32_t start;
    std::uint32_t end;  // end = start - 1: no extent (labels)
    std::uint32_t location;
    std::uint16_t nameLength;
    std::uint8_t kind;
    std::uint8_t itemClass;
    const char* name;
    SymbolItem* parent;
    SymbolItem* next;
};

// Statics and locals that carry a type (VARIABLE, FUNCTION, BLOCK).
struct SymbolTyped : SymbolItem {
    HllType* type;
};
struct SymbolFunctionStatic : SymbolTyped {
    std::uint32_t loaderWords[2];
};
// A local VARIABLE with its live range (valid for register and frame-relative variables).
struct SymbolLocal : SymbolTyped {
    std::uint32_t liveStart;
    std::uint32_t liveEnd;
};
// The entry of the functions list; shares the static's name.
struct FunctionRecord : SymbolTyped {
    FunctionFrameInfo* frame;
    SymbolItem* scope;  // first local of the function (its outermost BLOCK)
};
struct SourceRecord;
struct SymbolModule : SymbolItem {
    std::uint32_t compiler;
    std::uint32_t formatIndex;
    SourceRecord* source;  // the module's main source, when the loader names one
};

struct LineRecord;
// The records a source's reader is given; it may replace, add (SYM_LineListAppend with records of
// SYM_NewLineRecord) or detach (sourceId 0) them.
struct SymLineList {
    LineRecord** items;
    std::uint32_t count;
    std::uint32_t capacity;
};
void SYM_LineListAppend(SymLineList* list, LineRecord* record);
// A line record in the arena of the program being built or refreshed, in no list.
LineRecord* SYM_NewLineRecord(const LineRecord* templ);
// A source's line reader: answers -1 (failed), 2 (the records are final) or another value (the
// source's line array is rebuilt from them).
using SymLineReader = int (*)(SourceRecord* source, SymLineList* lines);

inline constexpr int SYM_SOURCE_PATH_SIZE = 256;
struct SourceRecord : SymbolItem {
    char path[SYM_SOURCE_PATH_SIZE];
    std::int32_t state;  // -1 text not read, -2 failed or no text, 1 read into the source cache
    SymLineReader reader;
    LineRecord** lines;  // ordered by line number
    std::uint32_t lineArrayCount;
    std::int32_t lineCount;  // -1 until known
    std::int32_t cacheOffset;  // loader source cache; -1: read from disk
    std::int32_t cacheLength;
    std::uint32_t id;  // what line records name it by
    std::int32_t maxLine;
};

// One line-number entry. The source is named by its id (SYM_LineSource) and the order of the
// records is the line index, so a record takes 24 bytes (32 in include-file line mode).
struct LineRecord {
    std::uint32_t start;
    std::uint32_t end;
    std::int32_t firstLine;
    std::int32_t lastLine;
    std::int32_t textOffset;  // -1 unknown
    std::uint32_t sourceId;   // 0: detached
};
struct LineRecordLong : LineRecord {
    std::uint32_t loaderWord;
    std::int16_t firstColumn;
    std::int16_t lastColumn;
};

struct StackRecord {
    std::uint32_t address;
    std::uint32_t value;
    StackRecord* next;
    std::uint32_t loaderWord;  // include-file line mode only
};

struct LoadedRange {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t order;  // 0: the marker of an incomplete list
    LoadedRange* next;
    std::uint32_t accessClass;
};

struct MacroRecord {
    const char* name;
    std::uint16_t nameLength;
    const char* value;
    std::uint32_t valueLength;
    MacroRecord* next;
};

struct ImportRecord {
    const char* name;
    std::uint16_t nameLength;
    std::uint8_t flag;
    ImportRecord* next;
};

struct SectionRecord : SymbolItem {
    std::uint32_t words[4];
    // A second range the loader may give the section (its class 0: none), for Y.SECPRANGE.
    std::uint32_t secondStart, secondEnd, secondClass;
};

struct SymList {
    void* head;
    void* tail;
    std::uint32_t count;
};

// Lists of a program, in the order of the record.
enum SymListIndex {
    SYM_LIST_TYPES, SYM_LIST_STATICS, SYM_LIST_FUNCTIONS, SYM_LIST_LOCALS, SYM_LIST_MODULES,
    SYM_LIST_SOURCES, SYM_LIST_LINES, SYM_LIST_STACKS, SYM_LIST_FRAMEOFFSETS, SYM_LIST_IMPORTS,
    SYM_LIST_RESERVED1, SYM_LIST_RESERVED2, SYM_LIST_RESERVED3, SYM_LIST_RANGES, SYM_LIST_MACROS,
    SYM_LIST_SECTIONS, SYM_LIST_COUNT
};

struct SymbolProgram : SymbolItem {
    Arena arena;
    SymList lists[SYM_LIST_COUNT];
    LineRecord** lineArray;  // the line list while the program is built (the index keeps them later)
    std::uint32_t lineArrayCapacity;
    // The stack list's records in list order while the program is built, so that the index takes
    // them without walking the list through records spread over the whole arena.
    StackRecord** stackArray;
    std::uint32_t stackArrayCapacity;
    std::uint32_t cleared;
    std::uint32_t codeBase;
    std::uint32_t magic;
    std::uint32_t dataBase;  // the load address the data symbols assume
    char nameBuffer[256];
    char format[16];
    char origin[257];
    char loadDirectory[258];
};

inline constexpr int SYM_BUILTIN_TYPES = 17;
// The calling-convention word of a program format (its loader word): how a target call passes
// the arguments.
inline constexpr std::uint32_t SYM_CALL_REGISTERS = 0x1;         // the first arguments in registers
inline constexpr std::uint32_t SYM_CALL_PROTOTYPES = 0x2;        // converted to the parameters' types
inline constexpr std::uint32_t SYM_CALL_SOURCE_ORDER = 0x4;      // pushed first argument first
inline constexpr std::uint32_t SYM_CALL_SHORT_PROMOTION = 0x8;   // narrow integers promoted to short only
inline constexpr std::uint32_t SYM_CALL_KEEP_REALS = 0x40;       // reals not promoted to double
// The GNU tools' layout: every argument in CPU-word slots (2 bytes on the H8/300, 4 on the 32-bit
// CPUs, narrower values in the slot's low end); with SYM_CALL_REGISTERS the first three words go
// to R0-R2 (ER0-ER2), a long taking a register pair on the H8/300.
inline constexpr std::uint32_t SYM_CALL_GNU = 0x100;
inline constexpr std::uint32_t SYM_CALL_SECOND_NUMBERING = 0x10000;

struct ProgramFormat {
    std::uint32_t languageFlags;
    std::uint32_t loaderWord;
    HllType* builtin[SYM_BUILTIN_TYPES];
    SymbolProgram* owner;
    char name[52];
};

// Types. The kind of a type (HllType::typeKind) says what its kind data and count hold; the loaders
// write the kinds and the HLL engine reads them, so a kind goes by its name everywhere. A
// placeholder stands for a type referred to before its definition; an offset type (stabs '@') is
// a member's type within a class, a method type (stabs '#') a member function's. No loader makes
// the two unused kinds: a type table holding one is damaged.
enum HllKind : std::uint8_t {
    HK_VOID = 0, HK_POINTER = 1, HK_SIGNED, HK_UNSIGNED, HK_ARRAY, HK_UNUSED5, HK_STRUCT = 6, HK_UNION, HK_REAL, HK_ENUM,
    HK_UNUSED10, HK_FUNCTION = 11, HK_TYPEDEF, HK_VOID13, HK_RANGE, HK_PLACEHOLDER, HK_FILE, HK_SET = 17, HK_CHAR,
    HK_BOOL, HK_REFERENCE,
    HK_EXTRACT, HK_OFFSET, HK_METHOD, HK_RANGEVALUE, HK_MEMBERPTR, HK_METHODPTR, HK_PACKED, HK_MODIFIER, HK_STRING,
    HK_BIT, HK_BITFIELD = 64
};
static_assert(HK_UNUSED10 == 10 && HK_FILE == 16 && HK_EXTRACT == 21 && HK_RANGEVALUE == 24 && HK_BIT == 30);

struct HllType {
    const char* name;
    std::uint16_t nameLength;
    std::uint8_t typeKind;
    std::uint8_t typeFlags;  // 0x01 temporary, 0x02 resolved reference, 0x04 own name, 0x08 class info, 0x10 completion pending
    void* kindData;
    std::uint32_t count;
    std::uint32_t size;
    std::uint32_t spare;
    HllType* next;  // after indexing: the owning program (as a SymbolProgram*)
    HllType* memberClass;  // HK_MEMBERPTR, HK_METHODPTR: the class it belongs to, or null
};
struct HllArrayBounds {
    std::int32_t lower;
    std::int32_t upper;
    HllType* element;
    HllType* index;
};
struct HllPackedBounds : HllArrayBounds {
    std::uint32_t loader[3];
    std::uint32_t bitsPerElement;
};
struct HllRangeBounds {
    std::int32_t lower;
    std::int32_t upper;
    HllType* base;
};
struct HllMember {
    std::uint32_t bitOffset;  // static member: its symbol or text (see attributes)
    const char* name;
    std::uint16_t nameLength;
    std::uint8_t attributes;  // 0x01 protected, 0x02 private, 0x04 virtual, 0x08 static, 0x10 artificial
    std::int8_t bitSize;
    HllType* type;
    SymbolItem* staticItem = nullptr;  // static member (attribute 0x08): the VARIABLE made for it
};
// A member function of a class.
struct HllMethod {
    const char* name;
    const char* linkageName;  // the mangled (physical) name
    std::uint16_t nameLength;
    std::uint16_t linkageLength;
    std::uint8_t kind;        // 2
    std::uint8_t flags;       // stabs: 1 protected, 2 private, 4 virtual, 8 static
    std::int16_t vtableIndex; // stabs: the virtual-table slot of a virtual method
    HllType* type;            // its function type (stabs: its return type after the load)
    HllType* owner;           // stabs: the class, set at the end of the unit
};
// The class header in front of the member array of a structure or class with bases or methods
// (type flag 0x08). The member array holds the members (the bases first) and behind them the
// spare entries that the debug pass's class-layout step fills for virtual bases.
struct HllClassHeader {
    std::uint16_t baseCount;
    std::uint16_t methodCount;
    std::int16_t virtualTableMember;  // -1: none
    std::uint8_t kind;                // 0; with CFRONT 8 or 4
    std::uint8_t spareCount;
    std::uint32_t countWord;          // 0; with CFRONT the members named P... (stabs doubles it)
    HllType* virtualTableHolder;      // stabs: the class that holds the virtual-table pointer
    HllMethod* methods;
};
void* SYM_Alloc(std::size_t size);
// A member array of `entries` zeroed members with a copy of the class header in front of it, from
// the allocator given (the symbol arena or the temporary type arena).
HllMember* SYM_AllocClassMembers(std::uint32_t entries, const HllClassHeader& header,
                                 void* (*alloc)(std::size_t) = SYM_Alloc);
// The class header of a structure or class type (type flag 0x08), null when it has none.
HllClassHeader* SYM_ClassHeader(const HllType* type);
// The byte offset of the named base class inside the class (searched through nested bases, from
// `offset` on); -1 when it is no base.
std::int32_t SYM_BaseClassOffset(const HllType* type, const char* name, int length, std::int32_t offset);
// The dynamic type of the class object at the address, by the symbol its virtual-table pointer
// points into; the address moves back to the start of that object. Null when none is found.
HllType* SYM_MostDerivedType(HllType* type, std::uint32_t* address, std::uint32_t accessClass);
// A copy of a structure's member array with its class header and spare entries (the members' names
// and types are the caller's to redirect).
HllMember* SYM_CopyClassMembers(const HllType* type, void* (*alloc)(std::size_t));
struct HllEnumConstant {
    std::int32_t value;
    const char* name;
    std::uint16_t nameLength;
};

// Location pieces of a register word.
struct SymLocationPiece {
    std::uint8_t size;  // 16, 0 empty, 255 end
    std::uint8_t reg;
    std::uint8_t spare[2];
    std::uint32_t registerSet;
    std::uint32_t word;
};

// --- Settings (the sYmbol command group's) -----------------------------------------------------
struct SymSettings {
    bool caseSensitive = true;       // CASE
    int match = 1;                   // MATCH: 0 Exact, 1 Best, 2 Choose
    bool colorCode = true;           // COLORCODE
    bool asmFrame = true;            // ASMFRAME
    int strip = 0;                   // STRIP (0 = full length)
    char prefix = 0;                 // PREFIX
    char prefix2 = 0;                // second prefix
    char postfix = 0;                // POSTFIX
    int cutLine = 0;                 // CUTLINE 0..100
    int pathWidth = 40;              // SETUP.sYmbol: the list windows' path column (5..250)
    int nameWidth = 25;              // SETUP.sYmbol: their name column (5 and up)
    bool leadingBackslash = true;    // SETUP.sYmbol
    bool demangle = false;           // DEMangle
    int demangleArguments = -1;      // 0 with arguments, -1 without
    std::uint32_t demangleStyle = 1; // style word
    int frameRegister = 15;          // POINTER
    int staticRegister = -1;
    int stackRegister = -1;          // x-stack mode: -1 none
    bool xStack = false;             // stack records give the frame base
    int loadedRangeLimit = 0;        // Data.LOAD /MAP: 0 at most 100, 2 none, other unlimited
    bool sorting = true;             // Data.LOAD without /MORE
};
SymSettings& SYM_Settings();
// Setters that also reset the lookup caches (and re-sort the name index where the order changes).
void SYM_SetCase(bool on);
void SYM_SetMatch(int mode);
void SYM_SetPrefix(char prefix, char prefix2);
void SYM_SetPostfix(char postfix);
void SYM_SetStrip(int length);
void SYM_SetCutLine(int limit);
void SYM_SetDemangle(bool on, int arguments);

// --- Database state ---------------------------------------------------------------------------
void SYM_Init();
void SYM_ResetAll();
void SYM_Reset();
void SYM_DeleteProgram(SymbolProgram* program);
void SYM_DropLoadingProgram();
void SYM_FreeProgram(SymbolProgram* program);
void SYM_ClearProgramFormats(SymbolProgram* program);
void SYM_CloseSourceFiles();

int SYM_ProgramCount();
SymbolProgram* SYM_Program(int i);
SymbolProgram* SYM_CurrentProgram();
void SYM_SetCurrentProgram(SymbolProgram* program);
std::uint32_t SYM_Generation();
ProgramFormat* SYM_Format(int index);
int SYM_FormatCount();
int SYM_CurrentFormatIndex();
// Makes the language record the current one: its identifier the current language.
void SYM_SetCurrentFormat(int index);
std::uint32_t SYM_CurrentLanguageFlags();
void SYM_SetCurrentLanguageFlags(std::uint32_t flags);
int SYM_LineMode();
std::uint32_t SYM_LoadOptions();
bool SYM_LinesSorted();
SymbolItem* SYM_Placeholder();
SourceRecord* SYM_LineSource(const LineRecord* line);
SymbolProgram* SYM_ProgramOf(const SymbolItem* item);

int SYM_DecodeRegisterLocation(std::uint32_t word, SymLocationPiece* out, int capacity);
void SYM_GrowLocationTable(int n);
SymLocationPiece* SYM_LocationTable();
int SYM_LocationTableCapacity();

// Hooks into units of the symbol database built later; each answers what an absent unit answers.
struct SymHooks {
    void (*listWindowsReset)();          // the symbol list windows
    void (*addInfoReset)();              // add-info rules
    void (*autoLoadReset)();             // auto-load ranges
    int (*autoLoadForAddress)(std::uint32_t address);  // 1 when a command ran
    bool (*autoLoadEntriesExist)();
    void (*typeCompletionReset)();
    void (*endVarLog)();
    void (*selectDefaultLanguage)();
    // Completes a type whose definition is looked up by name (type flag 0x10).
    void (*completeType)(HllType* type);
    // The loader's overlap warning: a loaded range at the address overlaps an earlier one.
    void (*warnOverlap)(std::uint32_t address, const char* programName);
    // The symbol browser offered with an ambiguous name (MATCH Choose): SYM_BROWSE_TAKEN when it
    // took over, SYM_BROWSE_CANCELLED when the user cancelled.
    int (*browseWildcard)(const char* name);
};
inline constexpr int SYM_BROWSE_NOT_TAKEN = 0;
inline constexpr int SYM_BROWSE_TAKEN = 1;
inline constexpr int SYM_BROWSE_CANCELLED = -1;
SymHooks& SYM_Hooks();

// The C++ demangler and manglers of the HLL layer; without it no name is mangled.
struct SymDemangler {
    // The demangled text, or null when the name is not mangled.
    const char* (*demangle)(const char* name, int argumentMode);
    // Its form for type and qualified names, and the manglers the lookups search with: the search
    // patterns of a typed name (returns their count) and the mangled key of a qualified type name
    // (returns its length, 0 when there is none).
    const char* (*demangleType)(const char* name, int argumentMode);
    int (*mangleName)(const char* typed, char (*patterns)[256], int capacity);
    int (*mangleQualifiedType)(char* out, const char* typed);
};
SymDemangler& SYM_Demangler();
// Both records back to their absent answers.
void SYM_ResetHooks();

// --- Builder (the current program) --------------------------------------------------------------
inline constexpr int SYM_MAX_PROGRAMS = 255;
void SYM_NewProgram();
bool SYM_SelectFormat(const ProgramFormat* format);
void SYM_RaiseLineMode(int mode);
void SYM_AddLoadOption(std::uint32_t bits);
void* SYM_Alloc(std::size_t size);
int SYM_AllocCopy(void** out, const void* bytes, int length);
void SYM_SetName(SymbolItem* item, const char* text, int length);
struct FileObject;
// Reads a name of `length` bytes from the loader's file into the temporary type arena (flag set)
// or the build arena, with a zero behind it; a read error ends the load with the file error.
char* SYM_ReadName(FileObject* file, int length, int temporary);
void SYM_CreateLoaderArena();
void SYM_FreeLoaderArena();
SymbolItem* SYM_ArenaCopyRecord(const SymbolItem* item, const char* name, int length);
SymbolItem* SYM_PendingItems();
int SYM_PendingItemCount();

HllType* SYM_AddNamedType(const HllType* templ, const char* name, int length);
HllType* SYM_AddType(const HllType* templ);
HllType* SYM_AddEmptyType();
HllType* SYM_AddReferenceType(const char* name, int length);
SymbolItem* SYM_AddStatic(const SymbolItem* templ, const char* name, int length);
FunctionRecord* SYM_AddFunction(const FunctionRecord* templ);
SymbolItem* SYM_AddLocal(const SymbolItem* templ, const char* name, int length);
SymbolItem* SYM_InsertLocal(const SymbolLocal* templ, const char* name, int length, SymbolItem* predecessor);
// The unnamed BLOCK local over [start, end] of the location class given, inside parent: appended
// to the locals, or linked after predecessor when there is one.
SymbolTyped* SYM_OpenBlock(std::uint32_t start, std::uint32_t end, std::uint32_t location, SymbolItem* parent,
                           SymbolItem* predecessor = nullptr);
SymbolItem* SYM_CloneLocal(SymbolItem* local);
// A copy of a local with another name, counted in the locals list but linked by the caller.
SymbolItem* SYM_CopyLocalRenamed(const SymbolItem* local, const char* name, int length);
SymbolModule* SYM_AddModule(const SymbolModule* templ, const char* name, int length);
SymbolModule* SYM_AddGlobalModule();
SymbolModule* SYM_FindModuleByName(const char* name, int length);
SourceRecord* SYM_AddSource(const SourceRecord* templ, const char* name, int length);
SectionRecord* SYM_AddSection(const SectionRecord* templ, const char* name, int length);
LineRecord* SYM_AddLine(const LineRecord* templ);  // a LineRecordLong in include-file line mode
// The line record of lines [firstLine, lastLine] of a source from address on: no extent until the
// next record closes it, the text offset given (-1 unknown) and, in include-file line mode, no
// column and no loader word.
LineRecord* SYM_AppendLine(const SourceRecord* source, std::uint32_t address, std::int32_t firstLine,
                           std::int32_t lastLine, std::int32_t textOffset = -1);
StackRecord* SYM_AddStackRecord(const StackRecord* templ);
StackRecord* SYM_AddFrameOffsetRecord(const StackRecord* templ);
ImportRecord* SYM_AddImport(const char* name, int length);
MacroRecord* SYM_AddMacro(const char* name, int length, const char* value, int valueLength);
void SYM_AddLoadedRange(std::uint32_t address, std::uint32_t accessClass, std::uint32_t length);
// Ends the build: the build arena becomes the program's.
void SYM_FinishProgramArena();

// Further modules, sources and lines for an indexed program (an assembler listing's): it becomes the
// current program with empty module, source and line lists, its arena the build arena. Finish
// indexes what was added (the earlier items stay where they are) and counts it in; Cancel gives the
// arena back as it was, with nothing indexed.
void SYM_BeginProgramExtension(SymbolProgram* program);
void SYM_FinishProgramExtension();
void SYM_CancelProgramExtension();

// User-defined symbols (sYmbol.CREATE and friends).
void SYM_FindOrCreateProgram(const char* name);
void SYM_OpenUserProgram(const char* name);
void SYM_AddUserLabel(std::uint32_t address, std::uint32_t accessClass, const char* name);
void SYM_AddUserLabelRange(std::uint32_t address, std::uint32_t end, std::uint32_t accessClass, const char* name);
void SYM_AddUserFunction(std::uint32_t address, std::uint32_t end, const char* name);
void SYM_AddUserModule(std::uint32_t address, std::uint32_t end, const char* name);
void SYM_AddUserMacro(const char* name, const char* value);
void SYM_FinishUserSymbols();
void SYM_CancelUserSymbols();
// A user program out of every index, freed, the caches invalidated; by name: the "(none)" program of
// that name (none: nothing), under the load recovery point.
void SYM_DeleteUserProgram(SymbolProgram* program);
void SYM_DeleteUserProgramByName(const char* name);
// The code-tagging labels ("@" + function name) out of every index, and their program freed.
void SYM_RemoveTagLabels(SymbolProgram* program);

// --- Type merging while a loader runs -----------------------------------------------------------
void SYM_TypeHashOpen(int expected, int probeLimit, int mode);
void SYM_TypeHashClose();
HllType* SYM_TypeHashFindOrAdd(HllType* temporary);
HllType* SYM_TypeHashFind(const HllType* type);
std::uint32_t SYM_TypeHash(const HllType* type, int depth);
int SYM_TypeEqual(const HllType* a, const HllType* b, int depth);  // 0 = equal
int SYM_TypeHashOverflow();
void SYM_TypeTableOpen(int capacity = 10000);
void SYM_TypeTableClose();
void SYM_TypeTableReset();
void* SYM_TypeTableAlloc(std::size_t size);
// A copy of the bytes in the temporary type arena; returns the length.
int SYM_TypeTableAllocCopy(void** out, const void* bytes, int length);
HllType* SYM_TypeTableAdd(const HllType* templ, const char* name, int length);
HllType* SYM_TypeTableAddReference(const char* name, int length);
HllType* SYM_TypeTableRecord(int i);
int SYM_TypeTableCount();
HllType* SYM_TypeTableResult(int i);
HllType* SYM_TypeTableLinkAll();
void SYM_ResolveTypeReferences();
using SymCommitCallback = int (*)(HllType* records, HllType** results, int count);
int SYM_TypeTableCommit(SymCommitCallback callback);
void SYM_RedirectMergedTypes(SymbolItem* list);
void SYM_NameAndSizeTypes(int pascalStyle);
int SYM_TypeCanonicalText(HllType* type, char* buffer);
void SYM_CreateNameHash(int expected, int probeLimit);
void SYM_FreeNameHash();
SymbolItem* SYM_HashFindOrAddStatic(const SymbolItem* templ, const char* name, int length);
void SYM_CreateItemHash(int expected, int probeLimit);
void SYM_FreeItemHash();
SymbolItem* SYM_HashFindOrCopyItem(const SymbolItem* item, const char* name, int length);
void SYM_BindGlobalsToTypes();
void SYM_BindDeclarationsToDefinitions();

// --- Sorting and the line table ------------------------------------------------------------------
using SymTieBreak = int (*)(const void* a, const void* b);
using SymCompare = int (*)(const void* a, const void* b);
struct SymRun {
    std::uint32_t first;
    std::uint32_t count;
};
// A linked list of items sorted by address (relinked; head and tail updated).
void SYM_SortByAddress(std::uint32_t count, SymbolItem** head, SymbolItem** tail, SymTieBreak tie);
int SYM_FindSortedRuns(void** array, std::uint32_t count, SymRun* runs, int maxRuns, SymTieBreak tie);
int SYM_MergeSortedRuns(void** array, std::uint32_t count, SymRun* runs, int nRuns, SymTieBreak tie);
void SYM_SortArrayByAddress(void** array, std::uint32_t count, SymTieBreak tie);
int SYM_IsUnsortedByAddress(void** array, std::uint32_t count, SymTieBreak tie);
void SYM_QuickSort(void** array, std::uint32_t count, SymCompare compare);
int SYM_IsUnsorted(void** array, std::uint32_t count, SymCompare compare);
// Address sort with the method choice: runs (at most maxRuns), merge, else quicksort.
void SYM_SortAddressArray(void** array, std::uint32_t count, SymTieBreak tie, int maxRunsCap);
int SYM_LineTieBreak(const void* a, const void* b);
// The load-option bit that keeps a line's further address ranges (/MultiLine) instead of folding
// them into its first one.
inline constexpr std::uint32_t SYM_LOAD_MULTILINE = 0x02;
void SYM_SortLines(std::uint32_t optionBits);
std::uint32_t SYM_RepairLines(LineRecord** array, std::uint32_t count);
void SYM_SortLinesByNumber(LineRecord** array, std::uint32_t count);
int SYM_RefreshSourceLines(SourceRecord* source, std::uint32_t firstIndex, std::uint32_t count);
void SYM_UpdateMaxLine();
// The source's records from the line index in line order (a heap array for the caller to free).
std::uint32_t SYM_CollectSourceLines(SourceRecord* source, LineRecord*** out);
int SYM_ReloadSourceLines(SourceRecord* source);
void SYM_GenerateLines();

// --- Sorted indexes -----------------------------------------------------------------------------
struct SymIndex {
    void** items;          // null-terminated
    std::uint32_t count;
    std::uint32_t* keys;   // start addresses beside address-ordered indexes (null otherwise)
    std::uint32_t* top;    // every 16th key (one cache line of keys per block)
    std::uint32_t topCount;
    // Line index only: per entry, SYM_LINE_UNTIL_NEXT when the record ends right before the next
    // start, SYM_LINE_READY when its source exists and needs no reading: lookups then decide
    // without touching the record.
    std::uint8_t* lineFlags;
    // Address-ordered indexes of many entries: the first slot of each bucket of 2^radixShift
    // addresses from radixBase (the first key) on, radixCount buckets and the count behind them, so
    // that a lookup starts within a few keys of its slot (null for small indexes).
    std::uint32_t* radix = nullptr;
    std::uint32_t radixBase = 0;
    std::uint32_t radixShift = 0;
    std::uint32_t radixCount = 0;
};
inline constexpr std::uint8_t SYM_LINE_UNTIL_NEXT = 1;
inline constexpr std::uint8_t SYM_LINE_READY = 2;
enum SymIndexKind {
    SYM_IX_TYPES, SYM_IX_MACROS, SYM_IX_SOURCES, SYM_IX_SECTIONS, SYM_IX_MODULES, SYM_IX_LINES,
    SYM_IX_STACKS, SYM_IX_FRAMEOFFSETS, SYM_IX_IMPORTS, SYM_IX_RANGES, SYM_IX_STATICS,
    SYM_IX_FUNCTIONS, SYM_IX_NAMES, SYM_IX_COUNT
};
const SymIndex& SYM_GetIndex(SymIndexKind kind);
// The bytes an index takes: its entries and every array kept beside them (keys, sampled keys,
// bucket table, line flags; for the name index its hash).
std::size_t SYM_IndexBytes(SymIndexKind kind);
std::uint32_t SYM_NamedTypeCount();
SymbolItem* SYM_FirstLocal();
bool SYM_IndexNotReady();
void SYM_BuildProgramIndexes();
// Joins the current program's new sources, sections, modules and lines to their indexes (its other
// lists stay as they are).
void SYM_IndexProgramAdditions();
void SYM_BuildNameIndex();
void SYM_SortSections();
void SYM_SortModules();
void SYM_SortLineIndex();
void SYM_SortStatics();
void SYM_LinkStatics();
void SYM_SortFunctions();
void SYM_LinkPrograms();
// sYmbol.CLEANUP: incomplete and repeated types, modules loaded twice with what they own.
void SYM_CleanupTypes();
void SYM_CleanupModules();
void SYM_SortNameIndex();
// The length of a compiler's numeric prefix of a local's name: one or two '_' and digits, and then
// optionally '_' and digits followed by up to `trailing` further '_' (0: no such prefix).
int SYM_NumericPrefixLength(const char* name, int length, int trailing);
// Strips that prefix from the current program's local variables (`trailing` as above).
void SYM_StripLocalPrefixes(int trailing = 1);
void SYM_TrimEnumNames();
// Name order: folding and exact rank tables, and the comparisons of the indexes.
const std::uint8_t* SYM_FoldRanks();
const std::uint8_t* SYM_ExactRanks();
int SYM_CompareNames(const char* a, int na, const char* b, int nb, bool* identical);
int SYM_NameIndexCompare(const void* a, const void* b);
int SYM_StaticAddressTieBreak(const void* a, const void* b);

// --- Name lookup ------------------------------------------------------------------------------
SymbolItem* SYM_FirstByName(const char* name, int applyRules);
SymbolItem* SYM_NextByName(const char* name, int applyRules);
int SYM_ChooseInScope(const char* name, int applyRules, std::uint32_t pc, std::uint32_t frameWord,
                      SymbolItem** holder);
SymbolItem* SYM_ResolvePath(const char* text);
SymbolItem* SYM_ResolveVariable(const char* name);
const char* SYM_PendingErrorKey();
int SYM_PendingErrorColumn();
LineRecord* SYM_PathLineResult();
bool SYM_PathChoiceFlag();
HllType* SYM_LookupTypeName(const char* name);
HllType* SYM_NextTypeByName();
HllType* SYM_FindTypeByName(const char* name, int demangleOptions);
SymbolItem* SYM_ResolveVariableInScope(const char* name, SymbolItem* const* scopeHolder);
SymbolItem* SYM_ResolveSectionPath(const char* text);  // a section, or the program a path names
SymbolItem* SYM_FindThis();
HllType* SYM_CurrentMethodClass();
MacroRecord* SYM_FindMacro(const char* name, int length);
LineRecord* SYM_LineInSource(int line, int column, SourceRecord* source);
LineRecord* SYM_LineInModule(int line, int column, SymbolModule* module);
// The program counter the scope rules use (the debugger core's current registers).
std::uint32_t SYM_CurrentPC();

// --- Lookups by address -----------------------------------------------------------------------
std::uint32_t SYM_NormalizeAccessClass(std::uint32_t classWord);
std::uint32_t SYM_CanonicalAccess(std::uint32_t classWord);
FunctionRecord* SYM_FindFunction(std::uint32_t address);
SymbolModule* SYM_FindModuleAt(std::uint32_t address);
SymbolProgram* SYM_FindProgramAt(std::uint32_t address);
SymbolProgram* SYM_FindProgramByName(const char* name);
SymbolItem* SYM_FindSymbolBelow(std::uint32_t address);
SymbolItem* SYM_FindDataSymbolBelow(std::uint32_t address);
SymbolItem* SYM_StaticAt(std::uint32_t address);
SymbolItem* SYM_FindVariableAt(std::uint32_t pc, std::uint32_t value, int locationKind);
LineRecord* SYM_FindLine(std::uint32_t address, int* count, int limit);
LineRecord* SYM_FindLastLineAt(std::uint32_t address, int* count, int limit);
LineRecord* SYM_FindLineStart(std::uint32_t address, int* count, int limit);
std::uint32_t SYM_LineCursorSlot();
inline constexpr int SYM_LINE_FIRST = static_cast<int>(0xEFFFF000u);
inline constexpr int SYM_LINE_LAST = 0x10001000;
int SYM_MoveLineCursor(LineRecord* line, int* slot, int delta, int useSourceTable, LineRecord** out, int* outSlot);
int SYM_NextLineAddress(std::uint32_t* address, int backwards);
// From the record in the slot of its source's line array to the next record of that source.
int SYM_StepLineCursor(int* slot, LineRecord** out, int useSourceTable);
StackRecord* SYM_FindStackRecord(std::uint32_t address);
StackRecord* SYM_FindFrameOffsetRecord(std::uint32_t address);
void SYM_InvalidateCaches();

// --- Symbol text ------------------------------------------------------------------------------
inline constexpr char SYM_CUT_MARKER = 29;
int SYM_CopyName256(char* buffer, const char* name);
int SYM_DisplayName(char* buffer, const char* name);
int SYM_DemangledName(char* buffer, const char* name, int length);
int SYM_ItemPath(const SymbolItem* item, char* buffer);
int SYM_FormatItemPathDemangled(const SymbolItem* item, char* buffer);
int SYM_FormatSourcePath(const SymbolItem* item, char* buffer);
int SYM_FormatQualifiedPath(char* buffer, const SymbolItem* item);
int SYM_QuotedName(char* buffer, const SymbolItem* item);
int SYM_QuoteNameIfNeeded(char* buffer, const char* name);
int SYM_FormatAddressSymbol(char* buffer, std::uint32_t address);
int SYM_FormatAddressQuoted(char* buffer, std::uint32_t address);
int SYM_FormatAddressFunction(char* buffer, std::uint32_t address);
int SYM_FormatAccessSymbol(char* buffer, std::uint32_t address, int width, int fullPath);
int SYM_FormatRangeEndSymbol(char* buffer, std::uint32_t address, int width);
int SYM_FormatAddressLine(char* buffer, std::uint32_t address);
int SYM_FormatLineReference(char* buffer, std::uint32_t address);
int SYM_NamePartLength();
int SYM_PrintAddressSymbolPadded(std::uint32_t address, int width);
int SYM_PrintAddressFunctionWidth(std::uint32_t address, int width);
int SYM_PrintAddressSymbol(std::uint32_t address, int width);
int SYM_PrintLabelAt(std::uint32_t address, int width);
SymbolItem* SYM_LabelAt(std::uint32_t address);
int SYM_VariableNameAt(char* buffer, std::uint32_t pc, std::uint32_t value, int kind, int maximum);
int SYM_StorageNote(char* buffer, const SymbolItem* item);
int SYM_PrintItemStorageNoteWidth(const SymbolItem* item, int width);
void SYM_PrintSymbolName(const char* name, int length);
void SYM_PrintNameDemangled(const char* name, int length);
void SYM_PrintItemName(const SymbolItem* item);
void SYM_PrintRecordName(const HllType* type);
void SYM_PrintItemPath(const SymbolItem* item);
int SYM_PrintItemPathWidth(const SymbolItem* item, int width);
int SYM_PrintAddressSymbolWidth(std::uint32_t address, int width, int accessWidth, int fullPath);
int SYM_PrintVariableNameAt(std::uint32_t pc, std::uint32_t value, int kind, int maximum);
int SYM_PrintVariableAt(std::uint32_t pc, std::uint32_t value, int kind);
void SYM_PrintItemStorageNote(const SymbolItem* item);
// Prints text into a field of the width: cut at the front with the cut marker, or padded.
int SYM_PrintFieldTail(const char* text, int n, int width);

// --- Source files, search paths and the source reader -------------------------------------------
inline constexpr int SYM_MAX_SOURCE_PATHS = 1000;
struct SymSourcePath {
    void* directoryCache;
    std::uint32_t mode;   // 0x01 dir, 0x02 base, 0x04 dyn, 0x08 rec, 0x20 cach
    std::uint32_t state;  // 0x10 hit
    char directory[4];    // zero-terminated, extends behind the entry
};
struct SymPathOptions {
    bool lowerPath = false;
    bool stripPath = false;
    int stripPartCount = 0;
    char stripPartText[32] = {};
    bool cutPath = false;
};
SymPathOptions& SYM_PathOptions();
const char* SYM_NormalizeSourcePath(char* destination, const char* path);
int SYM_FileNamePart(char* destination, const char* path);
int SYM_AddSourcePath(const char* directory);
int SYM_SetSourcePath(const char* directory, std::uint32_t mode);
void SYM_DeleteSourcePath(const char* directory);
void SYM_ResetLoadPaths();
void SYM_ResetSourcePaths();
int SYM_SourcePathCount();
int SYM_UserSourcePathCount();
const SymSourcePath* SYM_SourcePathEntry(int i);
struct FileObject;
FileObject* SYM_OpenSourceFromPaths(const char* name, std::uint32_t flags);
// The full path under which the source search paths find the file; empty when none does.
std::string SYM_SearchSourceFile(const char* name);
FileObject* SYM_OpenSourceFile(SourceRecord* source);
int SYM_ShortenFileName(char* path);
void SYM_SetAlternativeExtension(const char* extension);
int SYM_LoadSourceText(SourceRecord* source);
FileObject* SYM_SourceCacheFile();
// The source text cache, opened (a new temporary file) on first use: the listing loader's name for it.
FileObject* SYM_OpenSourceTemp();
void SYM_ClearFailedSources();
int SYM_IsIdentifierChar(int c);

void SYM_MoveSourcePath(const char* directory, int down);
FileObject* SYM_OpenLoaderSourceTemp();
int SYM_LoadProgramSources(SourceRecord* first);
void SYM_LoadAllSources();
void SYM_ReloadAllSources();
int SYM_SourcePathIsUser(const char* directory);  // Y.SOURCEPATH
// Source colouring: the style of the current source and the constructs open at the line end.
void SYM_SelectSourceStyle(const SymbolItem* item);
void SYM_SetSourceStyle(std::uint32_t style);
int SYM_ColorizeSourceLine(char* destination, const char* line);
struct SymSourceHit {
    LineRecord* record;
    int line;  // line number within the record, -1 for the entry that opens a source
};
std::int32_t SYM_SearchSourceText(std::uint32_t index, const char* moduleFilter, const char* text, int flags,
                                  SymSourceHit* hits, int* used, int capacity, int* hitCount);
void SYM_ShareSources();
// From the line index position: reads the next source not read yet (wildcard filter on its name);
// the index after its records, -1 at the end.
std::int32_t SYM_LocateNextModuleSource(std::uint32_t index, const char* filter);
// The next occurrence of text after the column of the line (offset in the record) at the position in
// its source's line array, wrapping around once; updates column and line offset; null when none.
LineRecord** SYM_SearchSourceFromPosition(LineRecord** position, const char* text, int* column, int* lineOffset);

int SYM_SourceSeekLine(std::uint32_t address, int* slot, LineRecord** out, int followSlot, int limit);
void SYM_SourceNextRecord();
int SYM_SourceReadLine(int flags, int* lastLine);
int SYM_SourceReadLineAt(int wanted, char* buffer, int length);
int SYM_SourceSkipLines(int count);
int SYM_SourceCodeFlag();
void SYM_InitSourceKeywords();
void SYM_AddSourceKeyword(const char* word, int value);
int SYM_SourceKeywordClass(std::uint32_t hash, const char* start, const char* end);

// Module resets for tests (the reset registry will call them).
void SYM_ResetSourceState();
