// State shared by the COFF loader's header and download phases and its symbol and line phases.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "debug/address.h"
#include "load/coff/coff_format.h"
#include "load/dwarf/dwarf2.h"
#include "sym/sym.h"

struct FunctionFrameInfo;

enum CoffFlag : std::uint32_t {
    COFF_MCS2 = 1u << 0, COFF_ICC = 1u << 1, COFF_PUZZLED = 1u << 2, COFF_INT16 = 1u << 3,
    COFF_SHORT8 = 1u << 4, COFF_ALLLINE = 1u << 5, COFF_LOGLOAD = 1u << 6, COFF_FUNCLINE = 1u << 7,
    COFF_ER7 = 1u << 8, COFF_STABS = 1u << 9, COFF_MRIBUGFIX = 1u << 10, COFF_FPU = 1u << 11,
    COFF_STACKCALL = 1u << 12,
};

// What a line-number entry of line 0 names: a function's or a module's start.
struct CoffLineBase {
    std::int32_t lineBase;
    std::uint32_t firstLine;
    SourceRecord* source;
    SymbolModule* module;  // set for the records of .file entries
};

// One word of the symbol index table: the type of the entry (or of its tag) and, for functions,
// .bf and .file entries, their line-base record.
struct CoffSlot {
    HllType* type;
    CoffLineBase* lineBase;
};

struct CoffSection {
    SectionRecord* record;   // null for sections that make none
    bool text;
    std::uint32_t dataOffset;
    std::uint32_t lineCount;
    std::uint32_t lineOffset;
};

// A function symbol of this load with what its function record gets at the end.
struct CoffFunction {
    SymbolTyped* symbol;
    FunctionFrameInfo* frame;
    CoffLineBase* lineBase;
    SymbolTyped* block;  // outermost block
};

struct CoffScope {
    SymbolItem* item;
    int kind;  // 4 module, 3 function, 1 function block, 2 block
};

struct CoffState {
    int step = 0;
    bool little = false;
    std::uint32_t flags = COFF_PUZZLED;
    std::uint32_t pointerSize = 4;   // 2 for the CPU variants with 16-bit addresses
    std::uint32_t fileSize = 0;
    std::uint32_t sectionCount = 0, sectionIndex = 0;
    std::uint32_t headerPosition = 0;
    std::uint32_t symbolOffset = 0, symbolCount = 0, symbolIndex = 0;
    std::uint32_t stringOffset = 0, stringSize = 0, stringRead = 0;
    std::vector<char> strings;
    std::vector<CoffSection> sections;
    std::uint32_t downloadIndex = 0, downloadLeft = 0;
    AddressValue downloadAddress{};
    bool downloadStarted = false;
    std::uint32_t stabOffset = 0, stabSize = 0, stabstrOffset = 0, stabstrSize = 0;
    bool stabsPresent = false, stabsOpen = false;
    bool debugInfo = false, dwarfOpen = false;
    Dw2FileSections dwarf;  // the .debug_* sections by file offset, size and address
    std::uint32_t codeTotal = 0, symbolTotal = 0;

    // Symbol phase.
    std::vector<CoffSlot> slots;
    HllType* base[16] = {};
    HllType* pointer[16] = {};
    HllType* unknown = nullptr;
    std::vector<CoffScope> scopes;
    SymbolModule* global = nullptr;
    SymbolModule* module = nullptr;
    SourceRecord* source = nullptr;
    std::uint32_t lowestStart = 0xFFFFFFFFu, highestEnd = 0;
    bool moduleOpen = false;
    CoffFunction* pending = nullptr;   // the function the next .bf opens
    CoffFunction* current = nullptr;   // the function between .bf and .ef
    std::vector<CoffFunction*> functions;
    // The tag whose members are being collected.
    HllType* tag = nullptr;
    int tagKind = 0;
    std::vector<HllMember> members;
    std::vector<HllEnumConstant> enumerators;
    bool gnuC2 = false;
    // Line phase.
    std::uint32_t lineSection = 0;
    std::uint32_t lineLeft = 0;
    bool linePositioned = false;
    SourceRecord* lineSource = nullptr;
    std::int32_t lineOffset = 0;
    LineRecord* previousLine = nullptr;
    std::deque<CoffFunction> ownedFunctions;
    std::deque<CoffLineBase> ownedLineBases;
};
CoffState& COFF_State();

// Moves the load file to a position; one past its end is a malformed file.
void COFF_Seek(std::uint32_t position);
std::uint16_t COFF_U16(const std::uint8_t* p);
std::uint32_t COFF_U32(const std::uint8_t* p);
// A name of the symbol or section header form (eight bytes, or a string-table offset).
int COFF_Name(const std::uint8_t* field, const char** out);

void COFF_BeginSymbols(std::uint32_t count);
// One slice of the symbol table; true when it ended.
bool COFF_SymbolStep(std::uint32_t deadline);
// One slice of the line numbers; true when the line phase and the finishing are done.
bool COFF_LineStep(std::uint32_t deadline);
void COFF_FreeSymbolState();
bool COFF_TimeUp(std::uint32_t deadline);
