// State shared by the DWARF 2 reader's files: the pass, the unit being read, the scope stack,
// the DIE table and the reader's side records of its modules.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "load/dwarf/dwarf2.h"
#include "load/load.h"
#include "sym/sym.h"

// The nesting of a recursive DIE reader, counted in `depth`: a damaged file that nests deeper than
// 256 is refused before it exhausts the stack.
class DwarfNesting {
public:
    explicit DwarfNesting(int& depth) : depth_(depth) {
        if (++depth_ > 256) {
            depth_ = 0;
            LOAD_ErrWrongItem();
        }
    }
    ~DwarfNesting() {
        if (depth_) --depth_;
    }
    DwarfNesting(const DwarfNesting&) = delete;
    DwarfNesting& operator=(const DwarfNesting&) = delete;

private:
    int& depth_;
};

// A bounded reader over a section: every read past its end is "#load_wrongitem".
struct Dw2Cursor {
    const std::uint8_t* p = nullptr;
    const std::uint8_t* end = nullptr;
    bool big = true;

    std::uint32_t U8();
    std::uint32_t U16();
    std::uint32_t U32();
    std::uint32_t ULEB();
    std::int32_t SLEB();
    void Skip(std::uint32_t n);
    void Need(std::uint32_t n) const;
    std::uint32_t Left() const { return static_cast<std::uint32_t>(end - p); }
};

// A function's declaration position (Green Hills): a line record at its body's start.
struct Dw2SourcePosition {
    std::uint32_t start, file, line;
};

// What the reader keeps beside each module it made from a compilation unit.
struct Dw2Module {
    std::uint32_t lineOffset = 0xFFFFFFFFu;
    std::uint32_t macroOffset = 0xFFFFFFFFu;
    std::string compDir;
    std::string path;
    SymbolModule* reused = nullptr;  // the earlier module of the same path
    std::uint32_t language = 0;
    bool noCode = false;
    bool dwarf1 = false;  // made by the DWARF 1 reader (its line tables are in .line)
    std::vector<Dw2SourcePosition> positions;
};

struct Dw2Level {
    SymbolItem* scope = nullptr;
    SymbolItem* function = nullptr;
    int kind = 0;
};

struct Dw2Attributes {
    char* name = nullptr;
    int nameLength = 0;
    char* linkage = nullptr;
    int linkageLength = 0;
    std::uint32_t byteSize = 0, bitOffset = 0, bitSize = 0, lowPc = 0, highPc = 0, language = 0;
    std::uint32_t inlineCode = 0, startScope = 0, declFile = 0, declLine = 0, encoding = 0, external = 0;
    std::uint32_t stmtList = 0xFFFFFFFFu, macroInfo = 0xFFFFFFFFu, specification = 0xFFFFFFFFu;
    std::int32_t lowerBound = 0, upperBound = -1;
    std::uint32_t count = 0;
    HllType* type = nullptr;
    HllType* abstractOrigin = nullptr;
    HllType* containingType = nullptr;
    std::uint8_t flags = 0;
    std::int32_t vtableIndex = -1;  // a virtual method's entry in the virtual-function table
    Dw2Location location;
    bool hasLocation = false;
    bool signedConstant = false;
    bool producerMetaWare = false;
    // Set by the caller: an undecodable location is only recorded (locationFailed) and the caller
    // decides about the warning.
    bool quietLocation = false;
    bool locationFailed = false;
    bool virtualBaseEntry = false;  // the location is the distance of a virtual base's table entry
    std::string* compDir = nullptr;  // provided only for a compilation unit
};

// What the last subprogram DIE read inside a class leaves for the class's method list.
struct Dw2MethodNote {
    bool made = false;
    const char* name = nullptr;
    const char* linkage = nullptr;
    int nameLength = 0, linkageLength = 0;
    HllType* type = nullptr;
    std::uint8_t flags = 0;  // the method entry's virtual and access bits
    std::int32_t vtableIndex = -1;
};

struct Dw2State {
    Dw2Sections s;
    SymbolModule* global = nullptr;
    std::uint32_t cursor = 0;  // bytes of .debug_info consumed
    std::uint32_t unitStart = 0, unitEnd = 0, dieBase = 0;
    std::uint32_t align = 0;
    // Abbreviations.
    std::vector<const std::uint8_t*> abbrevs;
    std::int64_t loadedAbbrev = -1;
    std::uint32_t nextAbbrev = 0;
    // DIE index -> type record.
    std::vector<HllType*> dies;
    std::uint32_t lastDie = 0;
    bool anyDie = false;
    // Scope stack.
    Dw2Level levels[256];
    int depth = 0;
    SymbolItem* function = nullptr;
    SymbolModule* module = nullptr;
    std::uint32_t unitLanguage = 0;
    int frameRegister = 32;
    // Modules.
    std::unordered_map<const SymbolModule*, Dw2Module> modules;
    std::unordered_map<std::string, SymbolModule*> modulesByPath;
    std::unordered_map<const SymbolItem*, SymbolItem*> bodies;  // function -> its body block
    std::unordered_map<std::string, SourceRecord*> sources;     // owner and normalised path -> source
    bool cppSeen = false, adaSeen = false, modulesReused = false, aliasSeen = false;
    // C++ classes: the method a subprogram DIE made, and the labels static members are found by
    // (built on first use, from the program's labels).
    Dw2MethodNote method;
    std::unordered_map<std::string, SymbolItem*> staticLabels;
    bool staticLabelsBuilt = false;
    // Built-in types.
    HllType* fundamental[32] = {};
    HllType* voidType = nullptr;
    HllType* unknown = nullptr;
    HllType* functionVoid = nullptr;
    std::uint32_t pointerSize = 4;
    // Line programs and macros: the next module.
    SymbolItem* lineModule = nullptr;
    bool open = false;
    std::vector<std::uint8_t> ownSections[6];  // the copies of DW2_OpenFileSections
};
Dw2State& DW2_State();

// Type records (dwarf2_types.cpp).
HllType* DW2_TypeOfDie(std::int64_t index);
HllType* DW2_MakeReferenceType(HllType* type);
// Puts a type record into the DIE table slot of `index` (filling a placeholder left there).
HllType* DW2_RegisterType(std::uint32_t index, const HllType& templ, const char* name, int length);
// Reads the DIE of a type tag whose attributes start at `c` (and its children where it owns them).
void DW2_ReadTypeDie(Dw2Cursor& c, const std::uint8_t* spec, std::uint32_t tag, bool children, std::uint32_t index);
bool DW2_IsTypeTag(std::uint32_t tag);

// Attributes and DIEs (dwarf2_info.cpp).
void DW2_ReadAttributes(Dw2Cursor& c, const std::uint8_t* spec, Dw2Attributes& a);
// The attribute specifications of an abbreviation entry (behind its tag and children byte).
const std::uint8_t* DW2_AbbrevSpec(const std::uint8_t* entry, std::uint32_t* tag, bool* children);
// Reads one DIE whose code was read; for the tags whose children are ordinary DIEs it opens a
// scope level, which the caller's DIE loop closes at the terminating 0.
void DW2_ReadDie(Dw2Cursor& c, const std::uint8_t* entry, std::uint32_t index);
// Reads one DIE and, when it opened a level, its children up to the level's end.
void DW2_ReadDieTree(Dw2Cursor& c, const std::uint8_t* entry, std::uint32_t index);
// The abbreviation entry of a code read at the cursor (null for code 0).
const std::uint8_t* DW2_ReadCode(Dw2Cursor& c, std::uint32_t* index);
void DW2_PushLevel(SymbolItem* scope, SymbolItem* function, int kind);
// A FUNCTION static over [lowPc, highPc) with its body block; it becomes the current function and
// widens the current module.
SymbolItem* DW2_AddFunction(const Dw2Attributes& a, const char* name, int length, HllType* type, SymbolItem* parent);
// The function type returning `type` (void when there is none).
HllType* DW2_FunctionType(HllType* type);
void DW2_PopLevel();

// Location lists and frame bases (dwarf2_loc.cpp).
void DW2_ReadFrameBase(const Dw2Attributes& a, bool isBlock, const std::uint8_t* block, std::uint32_t length,
                       std::uint32_t number);

// The debug pass (dwarf2_pass.cpp).
void DW2_BeginPass();
void DW2_SelectLanguage(int id, const char* producer);
void DW2_FinishFunctions();
