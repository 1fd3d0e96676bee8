// State shared by the stabs reader's entry dispatch and its type-string parser.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "load/stabs/stab_types.h"
#include "sym/sym.h"

struct FileObject;
struct FunctionFrameInfo;

// The types of one source file (a module's main file or an include file) by type number.
struct StabsTypeTable {
    std::vector<HllType*> slots;
    bool hashed = false;  // entered in the include hash: it outlives its module
};

struct StabsScope {
    SymbolItem* item;
    int kind;  // 0 "Global", 4 module, 3 function, 1 outermost block, 2 block
    SymbolItem* savedBlock;
};

struct StabsIncludeSlot {
    std::uint32_t checksum = 0, nameSum = 0;
    StabsTypeTable* table = nullptr;
};

struct StabsAlias {
    SymbolItem* item = nullptr;
    std::uint32_t address = 0;
};

struct StabsFunction {
    SymbolTyped* symbol;
    FunctionRecord* record;
};

struct StabsState {
    int loadState = 0;
    bool fromSection = false;
    bool bigEndian = true;
    std::uint32_t tableSize = 0, consumed = 0;
    std::uint32_t stringBase = 0, nextString = 0, stringOffset = 0;
    std::uint32_t stringLimit = 0;  // bytes of the string table, 0: up to the end of the file
    bool emptyString = false;
    std::uint32_t entryNumber = 0;
    FileObject* strings = nullptr;
    FileObject* dump = nullptr;
    std::uint32_t (*valueHook)(std::uint32_t, int) = nullptr;

    SymbolModule* global = nullptr;
    bool globalHandedIn = false;
    std::vector<StabsScope> scopes;
    SymbolModule* module = nullptr;
    SymbolTyped* function = nullptr;
    SymbolItem* block = nullptr;
    SymbolItem* blockPredecessor = nullptr;  // the locals' tail before the outermost block
    std::uint32_t blockCountBefore = 0;
    LineRecord* lastLine = nullptr;
    std::uint32_t highestEnd = 0;
    int functionSizes = 0;
    std::uint32_t previousEnd = 0;
    bool fileRegisters = false;
    std::vector<SourceRecord*> sources;
    SourceRecord* source = nullptr;
    bool sourceOff = false;  // an include file without INCLUDE: no lines until the main file
    std::string directory;
    int includeIndex = 0;
    std::vector<StabsTypeTable*> files;   // by include-file index
    std::vector<std::unique_ptr<StabsTypeTable>> owned;
    std::size_t totalSlots = 0;
    std::vector<StabsIncludeSlot> includeHash;
    std::uint32_t generated = 0;
    bool forwardSeen = false;
    std::vector<StabsFunction> functions;
    FunctionFrameInfo* frame = nullptr;  // of the current function
    FunctionFrameInfo* sharedFrame = nullptr;  // of every function under LIMITED
    bool compbugShown = false;
    std::vector<StabsAlias> aliases;   // of the live-range stabs
    SymbolItem* lastLocal = nullptr;   // the local the last symbol stab made
    std::vector<HllType*> classes;     // the classes with methods, for the passes after the load
    std::unordered_map<const HllType*, HllType*> methodClasses;  // method type -> its class

    // Built-in types of the current language descriptor.
    HllType* voidType = nullptr;
    HllType* intType = nullptr;
    HllType* unsignedIntType = nullptr;
    HllType* pointerType = nullptr;
    HllType* floatType = nullptr;
    HllType* doubleType = nullptr;
    HllType* functionType = nullptr;
};
StabsState& STABS_State();

// One stab entry as read from the table.
struct StabEntry {
    std::uint32_t stringIndex;
    std::uint8_t type;
    std::uint16_t desc;
    std::uint32_t value;
};

// Nesting of scopes and sources above the bottom entry.
inline constexpr int STABS_MAX_DEPTH = 199;

// The reader's services for the symbol stabs.
void STABS_Push(SymbolItem* item, int kind, SymbolItem* saved = nullptr);
void STABS_EndFunction(std::uint32_t end);
void STABS_PlainSymbol(const char* name, int length, const StabEntry& e, std::uint32_t access);
std::uint32_t STABS_Hooked(std::uint32_t value, int type);
void STABS_FollowContinuation(std::string& text);
// A symbol stab: its string split into name and descriptor and the item it makes.
void STABS_SymbolStab(const StabEntry& e, std::string text);
void STABS_LiveRange(const StabEntry& e, const std::string& text);

// The text of one stab string and the parser's position in it.
struct StabsCursor {
    const char* p;
    const char* end;
    bool failed = false;  // a malformed definition cut the string
    char Peek() const { return p < end ? *p : 0; }
    char Take() { return p < end ? *p++ : 0; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++p;
        return true;
    }
};

// Type numbers: (file << 16) | number; -1 when the text holds none.
std::int32_t STABS_ReadTypeNumber(StabsCursor& c);
HllType** STABS_Slot(std::int32_t number);
// A type reference with an optional definition behind '='.
HllType* STABS_ReadType(StabsCursor& c);
// A definition from its descriptor character, stored in the slot of `number`.
HllType* STABS_ParseType(StabsCursor& c, std::int32_t number, const char* name, int nameLength, bool typedefName);
HllType* STABS_NewType(const HllType& templ, const char* name, int length);
const char* STABS_KeepName(const char* name, int length, int* outLength);
void STABS_MergeTypeDeclarations();
// At the end of a unit, before its types are merged: its classes' methods take their class and
// return type from their method types.
void STABS_ResolveMethods();
// After the load: aliases take over what their chain ends in.
void STABS_ResolveAliases();
void STABS_ResetTypeTables();
