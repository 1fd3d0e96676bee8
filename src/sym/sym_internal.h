// State shared by the files of the symbol database (one record; nothing outside src/sym reads it).
#pragma once
#include <functional>
#include <vector>

#include "sym/sym.h"

struct SymState {
    SymbolProgram* programs[SYM_MAX_PROGRAMS + 1] = {};
    int programCount = 0;
    SymbolProgram* current = nullptr;
    Arena buildArena = nullptr;
    std::uint32_t generation = 0;
    bool completeIndex = false;
    int lineMode = 0;
    std::uint32_t loadOptions = 0;
    bool linesSorted = false;
    ProgramFormat* formats = nullptr;
    int formatCapacity = 0;
    int formatCount = 0;
    int currentFormat = 0;
    std::uint32_t languageFlags = 0;
    std::uint32_t typeTextCounter = 0;
    std::uint32_t rangeOrder = 0;
    SymbolModule* editModule = nullptr;
    SymbolProgram* editReplace = nullptr;
    bool editOpen = false;
    bool editReopened = false;  // the edit extends a program that is already indexed
    SymLocationPiece* locations = nullptr;
    int locationCapacity = 0;
    int maxLine = 0;
    // Tails of the current program's lists kept outside the record.
    HllType* typeTail = nullptr;
    // Loader arena and its pending items.
    Arena loaderArena = nullptr;
    SymbolItem* pendingHead = nullptr;
    SymbolItem* pendingTail = nullptr;
    int pendingCount = 0;
    // Sources by id (0 unused).
    std::vector<SourceRecord*> sources;
    // Indexes.
    SymIndex index[SYM_IX_COUNT];
    std::uint32_t namedTypes = 0;
    SymbolItem* firstLocal = nullptr;
    SymbolItem* lastLocal = nullptr;
    bool indexNotReady = false;
    // Beside the name index: a hash of the folded names in index order (SYM_NameHash), one entry per
    // run of equal folded names, open addressing. An entry holds the run's first slot + 1 in its low
    // nameSlotBits bits and a tag of the hash above them; 0 marks a free entry.
    std::uint32_t* nameHash = nullptr;
    std::uint32_t nameHashSize = 0;
    std::uint32_t nameSlotBits = 0;
    // Lookup caches.
    FunctionRecord* lastFunction = nullptr;
    std::uint32_t lineCursor = 0;
    bool lineCursorValid = false;
    std::uint32_t moduleCursor = 0;
    std::uint32_t stackCursor = 0;
    bool stackCursorValid = false;
    std::uint32_t frameCursor = 0;
    bool frameCursorValid = false;
    // Name search.
    std::uint32_t nameCursor = 0;
    bool nameCursorValid = false;
    int attempt = -1;
    // Path resolver results.
    const char* pendingKey = nullptr;
    int pendingColumn = 0;
    LineRecord* lineResult = nullptr;
    bool choiceFlag = false;
    std::uint32_t typeCursor = 0;
    // "this" and the class of the current method, per program counter and register-block word.
    bool thisKnown = false;
    SymbolItem* thisItem = nullptr;
    std::uint32_t thisPC = 0;
    std::uint32_t thisWord = 0;
    bool methodKnown = false;
    FunctionRecord* methodFunction = nullptr;
    HllType* methodClass = nullptr;
    std::uint32_t methodPC = 0;
    std::uint32_t methodWord = 0;
    // The demangled search: pattern being scanned, its slot and the names left to examine.
    int demanglePattern = -1;
    int demangleCount = 0;
    char demanglePatterns[11][256] = {};
    std::uint32_t demangleSlot = 0;
    int demangleLeft = 0;
    int namePartLength = 0;
};

SymState& SYM_State();

// Helpers of the index files.
void SYM_IndexReset();            // every index back to the empty array
void SYM_IndexSetArray(SymIndexKind kind, void** items, std::uint32_t count);
void SYM_IndexRebuildKeys(SymIndexKind kind);
void SYM_IndexRemoveProgram(SymbolProgram* program);
// Takes the locals for which drop answers true out of the local chain.
void SYM_DropLocals(const std::function<bool(const SymbolItem*)>& drop);
// Of a program being extended: the indexed statics, functions and macros whose names its new lists
// define again.
void SYM_IndexRemoveRedefined(SymbolProgram* program);
std::uint32_t SYM_FoldKeyWord(const char* name, int length, int from);
// The hash of a name's folded characters (the caller strips what the index order strips).
std::uint64_t SYM_FoldedNameHash(const char* name, int length);
// Equal folded characters.
bool SYM_FoldedEqual(const char* a, int na, const char* b, int nb);
// The name hash's entries come in groups of eight (half a cache line), searched a group at a time;
// a name's first place is the start of the group its hash picks, its tag the hash's high bits.
inline constexpr std::uint32_t SYM_NAME_HASH_GROUP = 8;
inline std::uint32_t SYM_NameHashHome(std::uint64_t hash, std::uint32_t size) {
    const std::uint64_t groups = size / SYM_NAME_HASH_GROUP;
    return static_cast<std::uint32_t>((static_cast<std::uint32_t>(hash) * groups) >> 32) * SYM_NAME_HASH_GROUP;
}
inline std::uint32_t SYM_NameHashTag(std::uint64_t hash, std::uint32_t slotBits) {
    return static_cast<std::uint32_t>(hash >> (32 + slotBits)) << slotBits;
}
// Last slot whose key is not above the address; count when none.
std::uint32_t SYM_SearchKeys(const std::uint32_t* keys, std::uint32_t count, std::uint32_t address);
std::uint32_t SYM_SearchIndex(const SymIndex& ix, std::uint32_t address);
inline constexpr std::uint32_t SYM_TOP_STRIDE = 16;
inline constexpr std::uint32_t SYM_NAME_TOP_STRIDE = 16;
// Address indexes from this many entries on get a bucket table, one bucket per this many keys.
inline constexpr std::uint32_t SYM_RADIX_MINIMUM = 512;
inline constexpr std::uint32_t SYM_RADIX_SPREAD = 8;
std::uint32_t SYM_FirstOfEqualStarts(const std::uint32_t* keys, std::uint32_t slot);
void SYM_SetPending(const char* key, int column);
void SYM_EffectiveName(const char*& name, int& length, int& rank);
// Equal names under the CASE setting (folding ranks when it is off).
bool SYM_EqualUnderCase(const char* a, int na, const char* b, int nb);
std::uint32_t SYM_RegisterSource(SourceRecord* source);
SymbolModule* SYM_ModuleOf(const SymbolItem* item);
// Growable pointer array helpers (heap).
void** SYM_GrowArray(void** old, std::uint32_t oldCount, std::uint32_t newCapacity);
void SYM_ResetLineTableState();
void SYM_ResetTypeState();
bool SYM_SourceStyleActive();
// Shared by the type and name hashes of the loaders.
inline constexpr std::uint32_t SYM_HASH_STEP = 9337;
std::uint32_t SYM_NameHashKey(const char* name, int length);
void SYM_CountHashOverflow();
// A copy of the text with a zero behind it in the build arena.
const char* SYM_ArenaText(const char* text, int length);
