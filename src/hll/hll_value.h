// Value objects of the evaluator: where an intermediate result lives (target memory, a register,
// a host buffer or nowhere), its type, and the window of its bytes read so far; the temporary
// types and the C operators on such values.
#pragma once
#include <cstdint>
#include <string>

#include "core/softfloat.h"
#include "sym/sym.h"

struct AddInfoEntry;

inline constexpr int HLL_CACHE_SIZE = 128;

// Display bits of a value that a sYmbol.AddInfo rule gives it, with the numbers of the value
// printer's mode bits: a character pointer or array shown as a string, a number followed by its
// physical value.
inline constexpr std::uint8_t HLL_VALUE_ZSTRING = 0x08, HLL_VALUE_SCALED = 0x20;
// The scaling the printer applies while its mode has the Scaled bit: the last Scaled rule taken.
struct HllScaledRule {
    SoftFloat factor = FLOAT_ONE, offset = FLOAT_ZERO;
    std::string format;  // the unit, or a text with a %width.precision number in it
};
const HllScaledRule& HLL_ScaledRule();
// The display bits of a rule (0 for none and for the rules that are no display bit); a Scaled
// rule becomes the scaled rule.
std::uint8_t HLL_AddInfoMode(const AddInfoEntry* rule);
// The rule of a variable, or of a member of a structure, union or class, found by the name as
// stored or as shown (without the compiler's prefix); null when none.
const AddInfoEntry* HLL_VariableRule(const char* name);
const AddInfoEntry* HLL_MemberRule(const HllType* aggregate, const char* member, int length);

enum HllStorage : std::int32_t { HLL_STORE_NONE = 0, HLL_STORE_MEMORY, HLL_STORE_REGISTER, HLL_STORE_HOST };

struct HllValue {
    std::int32_t storage;
    std::uint32_t address;
    std::uint32_t accessClass;
    std::int32_t size;
    std::int32_t cacheStart;
    std::int32_t cacheLength;
    std::int32_t offset;
    std::int32_t bitWidth;   // 0 none; the member's signed width word
    std::int32_t bitOffset;
    HllType* type;
    std::int32_t reg;        // -1 none
    std::uint8_t stale;
    std::uint8_t readStatus;
    std::uint8_t little;
    std::uint8_t flags;
    std::uint8_t cache[HLL_CACHE_SIZE];
};

// Bounds of an array extract: the array's bounds and the selected indexes.
struct HllExtractBounds : HllArrayBounds {
    std::int32_t first;
    std::int32_t last;
};

// The current language descriptor (null: none) and its built-in types.
ProgramFormat* HLL_Language();
// The type behind typedefs and modifiers.
HllType* HLL_Resolve(HllType* type);
HllType* HLL_Builtin(int slot);
bool HLL_TargetLittle();
int HLL_SideEffectMode();
void HLL_SetSideEffectMode(int mode);
bool HLL_WritesAllowed();

// Temporary types.
HllType* HLL_NewPointerType(HllType* target);
HllType* HLL_NewPointerType4(HllType* target);
HllType* HLL_NewPointerTypeSized(HllType* target, int size);
HllType* HLL_NewReferenceType(HllType* target);
HllType* HLL_NewFunctionType(HllType* result);
HllType* HLL_NewArrayType(HllType* element, int n);
HllType* HLL_NewExtractType(HllType* base, int first, int last);
HllType* HLL_NewRangeType(HllType* base);
HllType* HLL_NewStringType(const char* text, int n);

// Type lookup; names compare under the sYmbol.CASE setting.
bool HLL_NamesEqual(const char* a, int na, const char* b, int nb);
HllType* HLL_FindType(const char* name, bool nullAllowed);
HllType* HLL_FindPrefixedType(const char* prefix, const char* name);
HllType* HLL_FindBuiltinType(const char* name, int length);
const char* HLL_TypeBaseName(const HllType* type);
int HLL_FindMemberIndex(const HllType* type, const char* name, bool raise);
std::int32_t HLL_EnumConstantValue(const HllType* type, const char* name, int length);

// Creation.
HllValue* HLL_NewValue(HllType* type);
void HLL_InitValue(HllValue* v, HllType* type);
HllValue* HLL_NewIntValue(HllType* type, std::int32_t value);
HllValue* HLL_NewInt64Value(HllType* type, std::int64_t value);
HllValue* HLL_NewFloatValue(HllType* type, SoftFloat f);
HllValue* HLL_NewRangeValue(HllType* type, std::int32_t low, std::int32_t high);
HllValue* HLL_NewTypeOnlyValue(HllType* type, int storage);
HllValue* HLL_NewMemoryValue(HllType* type, std::uint32_t address, std::uint32_t accessClass);
HllValue* HLL_NewAddressValue(HllType* type, std::uint32_t address, std::uint32_t accessClass, std::int32_t offset);
HllValue* HLL_CopyValue(const HllValue* v);

// Symbols.
struct SymRegisterBlock;
HllValue* HLL_SymbolValue(SymbolItem* item);
// Symbols are located in this register block instead of the current one (null: the current one).
void HLL_SetFrameRegisters(const SymRegisterBlock* frame);
HllValue* HLL_SymbolAddress(SymbolItem* item);
HllValue* HLL_LineValue(const LineRecord* line);
HllValue* HLL_LineAddress(const LineRecord* line);

// Reading.
void HLL_ReadValue(HllValue* v, int position);
// The bytes [q, q + n) of the value from its cache, read again when needed (null: not readable).
const std::uint8_t* HLL_ValueBytes(HllValue* v, int q, int n);
std::uint64_t HLL_ValueToInteger(const HllType* type, const std::uint8_t* bytes, int little);
SoftFloat HLL_BytesToFloat(const HllType* type, const std::uint8_t* bytes, int little);
void HLL_StoreInt64(HllValue* v, std::int64_t value);

// Conversions of a value object (the value conversions first).
std::int64_t HLL_ValueObjectToInt64(HllValue* v);
std::int32_t HLL_ValueObjectToInt32(HllValue* v);
SoftFloat HLL_ValueObjectToFloat(HllValue* v);
void HLL_RangeBounds(HllValue* v, std::int32_t* low, std::int32_t* high);

// Derivation.
HllValue* HLL_MemberValue(HllValue* v, int extraOffset, int index, const HllType* structType);
HllValue* HLL_MemberByIndex(HllValue* v, int index);
HllValue* HLL_NewExtractValue(HllValue* array, HllType* extract);
HllValue* HLL_PointerTarget(HllType* type, HllValue* pointer);
HllValue* HLL_ArrayToPointer(HllValue* array);
HllValue* HLL_FunctionToPointer(HllValue* function);
HllValue* HLL_AddressOf(HllValue* v);
HllValue* HLL_Dereference(HllValue* v);
// The value conversions: references followed, arrays and functions to pointers (when `decay`),
// range, bit and enum values to unsigned int, characters to unsigned char.
HllValue* HLL_Convert(HllValue* v, bool decay);
HllValue* HLL_Cast(HllType* type, HllValue* v);

// Writing.
HllValue* HLL_Assign(HllValue* lvalue, HllValue* source);
HllValue* HLL_AssignExtract(HllValue* lvalue, HllValue* source);

// Operators.
HllValue* HLL_Add(HllValue* a, HllValue* b);
HllValue* HLL_Subtract(HllValue* a, HllValue* b);
HllValue* HLL_Arithmetic(HllValue* a, HllValue* b, int op);
HllValue* HLL_Index(HllValue* base, HllValue* index, const std::int32_t* lower);
int HLL_Equal(HllValue* a, HllValue* b);
int HLL_Less(HllValue* a, HllValue* b);
int HLL_ExtractEqual(HllValue* a, HllValue* b);
int HLL_IsZero(HllValue* v);
HllValue* HLL_Negate(HllValue* v);
HllValue* HLL_Complement(HllValue* v);

// Target float bytes (IEEE single, double, 12-byte extended; big-endian) to and from the float record.
SoftFloat HLL_FloatFromTarget(const std::uint8_t* bytes, int size);
void HLL_FloatToTarget(SoftFloat f, std::uint8_t* bytes, int size);

// While set (type-only evaluation) values are never read: their zeroed caches stand for them.
void HLL_SetNoReads(bool on);
bool HLL_NoReads();

void HLL_ResetValueState();
