// State shared by the IEEE-695 loader's container, debug-information and type readers, and the
// byte-level readers of its number and name encodings.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "debug/address.h"
#include "load/ieee695/ieee695_format.h"
#include "load/load.h"
#include "sym/sym.h"

struct FunctionFrameInfo;

struct IeeeOptions {
    bool noclr = false;
    bool puzzled = true;
    bool include = false;
    bool noinline = false;
    std::uint32_t lineSortFlags = 4;
    bool matching = true;
    bool msec = false;
    bool limited = false;
    bool cfront = false;
    bool constants = false;
    int pack = -1;  // -1 off, else the merge mode word
    char prefix = 0;
    std::uint32_t intSize = 2;
};

// One open BB block: its item, the locals insertion point saved by a function, its type.
struct IeeeBlock {
    SymbolItem* item;
    SymbolItem* insertion;
    int type;
};

// A function of this load with its frame description (its function record is made at its end).
struct IeeeFrame {
    SymbolItem* function;
    FunctionFrameInfo* frame;
};

// A procedure type that names its class: the class and the function whose type it is.
struct IeeeClassMember {
    std::string className;
    SymbolItem* function = nullptr;
};

enum IeeePass : int { IEEE_PASS_SECTIONS, IEEE_PASS_DATA, IEEE_PASS_SECOND, IEEE_PASS_SINGLE };

struct IeeeState {
    IeeeOptions options;
    // Container.
    std::int32_t headerState = -1;  // -1 header not read; then the compiler kind
    int pass = IEEE_PASS_SINGLE;
    std::uint32_t restart = 0, data = 0, debugStart = 0, debugEnd = 0, expected = 0;
    int saved = -1;
    AddressValue address{};
    std::uint32_t loaded = 0;
    SectionRecord* section = nullptr;
    // Fill runs of repeat records waiting to be written (merged while the value stays).
    std::uint32_t fillStart = 0, fillCount = 0;
    std::uint8_t fillValue = 0;
    // The name of the last NI, NN or NX record.
    std::uint32_t nameIndex = 0;
    char name[IEEE_NAME_MAX + 1] = {};
    int nameLength = 0;
    bool afterNi = false;

    // Debug pass.
    bool debugStarted = false;
    std::vector<IeeeBlock> blocks;
    SymbolModule* global = nullptr;
    SymbolModule* module = nullptr;
    SymbolTyped* function = nullptr;
    SymbolItem* insertion = nullptr;
    SymbolItem* lastLocal = nullptr;
    std::vector<SymbolLocal*> names;
    std::uint32_t nameBase = 0;
    bool nameBaseSet = false;
    SymbolLocal* holders[IEEE_REG_HOLDERS] = {};
    bool clearHolders = false;
    LineRecord* previousLine = nullptr;
    int lineMarker = 0;  // without a previous record: 0 none, 1 resume after an included file
    bool oldCompiler = false;
    bool languageSelected = false;
    std::vector<IeeeFrame> frames;
    std::vector<bool> sectionIsCode;  // per open BB11 block
    std::uint32_t moduleStartBackup = 0, moduleEndBackup = 0, codeSectionStart = 0;

    // Types.
    std::vector<HllType*> types;
    std::uint32_t highestType = 0, firstUnitType = 0;
    bool unitOpen = false;
    // C++: member-function types by type index, and the class named by the last 'x' type read.
    std::map<std::uint32_t, IeeeClassMember> classMembers;
    std::string procedureClass;
};
IeeeState& IEEE_State();

// ---- Byte-level readers (the load file through the framework's reader) ----------------------------
// The readers run once per byte of the file, so the common case stays inline.
inline int IEEE_Byte() {  // the next byte; the end of the file raises "#file_erreof"
    const int c = LOAD_GetChar();
    if (c < 0) LOAD_ErrEof();
    return c;
}
inline int IEEE_Peek() { return LOAD_PeekChar(); }  // the next byte without taking it; -1 at the end
std::uint32_t IEEE_LongNumber(int first);
inline std::uint32_t IEEE_NumberFrom(int first) {
    return first <= IEEE_NUMBER_SHORT_LAST ? static_cast<std::uint32_t>(first) : IEEE_LongNumber(first);
}
inline std::uint32_t IEEE_Number() { return IEEE_NumberFrom(IEEE_Byte()); }
// An optional number: false (nothing taken) when the next byte is above the number forms.
bool IEEE_OptionalNumber(std::uint32_t* value);
void IEEE_SkipOptionalNumbers(int most);
// A name into out (IEEE_NAME_MAX + 1 bytes, zero-terminated); its length. A name start is required.
int IEEE_NameFrom(int first, char* out);
int IEEE_Name(char* out);
bool IsIeeeNameStart(int c);
void IEEE_Expect(int byte);
// The ASN prefix of the fixed forms: E2 CE and a number.
void IEEE_AsnPrefix();

// ---- Debug pass (ieee695_debug.cpp) ----------------------------------------------------------------
void IEEE_StartDebug(std::uint32_t expected);
void IEEE_ReadNameRecord();
void IEEE_ReadAttribute();   // after F1
void IEEE_BlockBegin();
void IEEE_BlockEnd();
void IEEE_SelectLanguage();
void IEEE_FinishProgram();
// ---- C++ class records (ieee695_classes.cpp) ----------------------------------------------------------
// A miscellaneous record of code 80 (behind its code).
void IEEE_ClassRecord();
// At the end of a module: its member functions bound to their classes.
void IEEE_BindMemberFunctions();
void IEEE_FreeDebug();
// The symbol of the last NI record, with its ATI basic type, count and address.
void IEEE_PublicLabel(std::uint8_t typeByte, std::uint32_t count, std::uint32_t address);

// ---- Types (ieee695_types.cpp) ---------------------------------------------------------------------
HllType* IEEE_ResolveType(std::uint32_t index);
void IEEE_ReadType();   // after F2
void IEEE_ResetTypes(std::uint32_t capacity);
void IEEE_BeginUnitTypes();
void IEEE_EndGlobalTypes();
void IEEE_CommitUnitTypes();
void IEEE_FinishTypes();
void IEEE_SetLanguage(const char* name, std::uint32_t id);
void IEEE_FreeTypes();
