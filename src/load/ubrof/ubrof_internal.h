// State shared by the UBROF loader's record stream and its symbol, type and line readers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "load/ubrof/ubrof_format.h"
#include "sym/sym.h"

struct FunctionFrameInfo;

struct UbScope {
    SymbolItem* item;
    int kind;  // 0 program, 4 module, 3 function, 1 function body, 2 block
};
enum : int { UB_SCOPE_PROGRAM = 0, UB_SCOPE_BODY = 1, UB_SCOPE_BLOCK = 2, UB_SCOPE_FUNCTION = 3, UB_SCOPE_MODULE = 4 };

// A function of this load: its static item, its function record, frame description and body.
struct UbFunction {
    SymbolTyped* item;
    FunctionRecord* record;
    FunctionFrameInfo* frame;
    SymbolItem* firstBlock;
};

// A type whose target is still a type index, resolved at the end of the load.
struct UbPendingType {
    HllType* type;
    std::uint32_t index;
    bool viaAttribute;  // pointers: the index named an attribute record
};
struct UbPendingMember {
    HllMember* member;
    std::uint32_t index;
};

// A name-table entry: a text, or (text null) the index of the entry that holds it; the item made.
struct UbName {
    std::uint32_t lengthOrAlias;
    const char* text;
    SymbolItem* item;
};

struct UbState {
    // Options.
    std::uint32_t pointerSize = 2;
    bool puzzled = true, extendedStack = false, fixLifetimes = false, altReturnRegisters = false;
    char extPath[16] = {};
    std::uint32_t dataPointerSizes[32] = {};
    std::uint32_t codePointerSizes[32] = {};
    std::uint32_t functionFlags = 0x8029;
    // The load.
    bool started = false;
    std::uint32_t version = 0;
    std::uint8_t* skipTable = nullptr;
    std::uint32_t locationCounter = 0, segmentType = UB_SEG_CODE;
    SymbolModule* module = nullptr;
    UbFunction* function = nullptr;
    SourceRecord* source = nullptr;
    std::uint32_t moduleLanguage = 0;
    std::vector<UbScope> scopes;
    LineRecord* lastLine = nullptr;
    LineRecord* savedLine = nullptr;
    std::vector<std::uint8_t> code;
    std::uint32_t codeStart = 0;
    std::map<std::uint32_t, std::uint32_t> loadedCode;   // the code written: first -> last address
    // Tables.
    std::vector<HllType*> types;
    std::vector<SourceRecord*> sources;
    std::vector<UbFunction*> functions;
    std::map<std::pair<std::string, const SymbolItem*>, UbFunction*> functionHash;
    std::vector<UbPendingType> pendingTypes;
    std::vector<UbPendingMember> pendingMembers;
    std::vector<UbName> names;
    std::vector<std::uint32_t> registerMap;
    bool exitLines = false, banked = false, clones = false;
};
UbState& UB_State();

// ---- Readers ----------------------------------------------------------------------------------------
int UB_Byte();
void UB_Read(std::uint8_t* out, std::uint32_t n);
std::uint16_t UB_U16(const std::uint8_t* p);
std::uint32_t UB_U32(const std::uint8_t* p);
std::uint32_t UB_Vnum();
// A one-byte length and that many characters into out (at least 256 bytes); the length.
int UB_Name(char* out);
// A count of entries of at least `bytesEach` bytes each that the rest of the file cannot hold is
// a malformed record (not an allocation of its size).
void UB_CheckCount(std::uint32_t count, std::uint32_t bytesEach);
SymbolItem* UB_Top();

// ---- Symbols and types (ubrof_symbols.cpp) -------------------------------------------------------------
void UB_BuiltinTypes();
HllType* UB_Type(std::uint32_t index);
void UB_GlobalSymbols(std::uint8_t tag);
void UB_BlockStart(std::uint8_t tag);
void UB_BlockEnd();
void UB_FunctionBody(std::uint8_t tag);
void UB_TypeRecords();
void UB_SizeRecord();
void UB_MemoryModel();
void UB_Macro();
void UB_NameEntry();
void UB_NamedSymbol();
void UB_ScopeStart();
void UB_RegisterDescription();
void UB_ResolveTypes();
void UB_FinishProgram();
void UB_WidenModule(std::uint32_t start, std::uint32_t end);

// ---- Line maps, line programs and call frames (ubrof_programs.cpp) -------------------------------------
void UB_LineMap();
void UB_LineProgramRecord();
void UB_FrameRecord();
void UB_ResetPrograms();
// With XSP: the stack-offset records of every function from its code, its stack variables moved
// down by its frame size.
void UB_AnalyseStack();
// Notes code the load writes to the target: the stack analysis walks only code that the file holds.
void UB_NoteLoadedCode(std::uint32_t address, std::uint32_t length);

// ---- Lines (ubrof_symbols.cpp) -------------------------------------------------------------------------
void UB_LineRecord();
SourceRecord* UB_ImplicitSource();
