// State shared by the SYSROF loader's record stream and its debug symbol and type readers.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "load/sysrof/sysrof_format.h"
#include "sym/sym.h"

struct FunctionFrameInfo;

// The record just read: its type, the last-of-sequence bit and its bytes behind the header (the
// check byte last).
struct SrRecord {
    std::uint8_t type;
    bool last;
    std::uint32_t length;
    std::uint8_t data[256];
};

struct SrUnit {
    SymbolModule* module;
    std::vector<SectionRecord*> sections;
};

// A function of this load: its static item, frame description and first block.
struct SrFunction {
    SymbolTyped* item;
    FunctionFrameInfo* frame;
    SymbolItem* firstBlock;
};

inline constexpr int SR_SCOPE_DEPTH = 40;

struct SrState {
    // Options.
    bool cfront = false;
    std::uint32_t intSize = 4;
    // The file.
    std::uint32_t addressWidth = 4;
    std::uint32_t cpuCode = 0;
    std::uint32_t unitCount = 0;
    bool started = false;
    SrRecord record{};
    bool pending = false;  // the record was read ahead and is still to be dispatched
    // Units, the current module and its sections.
    std::vector<SrUnit> units;
    SymbolModule* module = nullptr;
    std::vector<SectionRecord*>* sections = nullptr;
    std::uint32_t nextSection = 0;
    AddressValue writeAddress{};
    // Scopes.
    std::deque<SrFunction> functions;  // stable: the current function is held by address
    SrFunction* function = nullptr;
    SymbolItem* block = nullptr;
    std::uint32_t blockStart = 0, blockEnd = 0;
    SymbolItem* scopes[SR_SCOPE_DEPTH] = {};
    int depth = 0;
    // Sources and types.
    std::vector<SourceRecord*> sourceTable;
    std::vector<HllType*> types;
    HllType* unknownType = nullptr;
    HllType* voidFunctionType = nullptr;
    HllType* builtin[SYM_BUILTIN_TYPES] = {};
    std::uint32_t pointerSize = 4;
    int nesting = 0;  // type descriptions being read inside each other
};
SrState& SR_State();

// ---- Records (sysrof_load.cpp) ---------------------------------------------------------------------
// The next record: the one read ahead, or the next of the file.
void SR_Next();
// Leaves the current record to the record loop.
void SR_PutBack();
// n bytes of the current record's data at `at`; a field past the record is a wrong item.
const std::uint8_t* SR_At(std::uint32_t at, std::uint32_t n);
std::uint32_t SR_U16(std::uint32_t at);
// An address field (2 or 4 bytes by the header) at `at`.
std::uint32_t SR_Address(std::uint32_t at);
// The section of the current unit by index; an index beyond the table or of no section yet is a
// wrong item.
SectionRecord* SR_Section(std::uint32_t index);
void SR_Push(SymbolItem* scope);

// ---- Debug symbols and types (sysrof_debug.cpp) ------------------------------------------------------
void SR_BuiltinTypes();
void SR_ClearTypes();
void SR_DebugSymbol();
void SR_FinishProgram();
