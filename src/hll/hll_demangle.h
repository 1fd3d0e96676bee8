// C++ names: the demangling of the forms of older compilers (g++ 2.x with '$' or '.' joiners, the
// ARM/cfront forms), the current Itanium form through libiberty, and the mangling of typed names
// for the symbol lookup.
#pragma once
#include <cstdint>

// Style bits of the demangling style word.
inline constexpr std::uint32_t HLL_DM_ARM = 0x0001;
inline constexpr std::uint32_t HLL_DM_TM = 0x0002;
inline constexpr std::uint32_t HLL_DM_T_ = 0x0004;
inline constexpr std::uint32_t HLL_DM_T = 0x0008;
inline constexpr std::uint32_t HLL_DM_GNU = 0x0010;
inline constexpr std::uint32_t HLL_DM_GNU_NODOLLAR = 0x0020;
inline constexpr std::uint32_t HLL_DM_GNU_DOT = 0x0040;
inline constexpr std::uint32_t HLL_DM_FULL_OPS = 0x0100;
inline constexpr std::uint32_t HLL_DM_ARM_TEMPLATES = 0x2000;
inline constexpr std::uint32_t HLL_DM_ITANIUM = 0x4000;

void HLL_DemanglerInit();
// The demangled text in the shared result area (copy it before the next call), or null when the
// name is not mangled in the style. An argument mode below 0 leaves out the parameter list.
const char* HLL_Demangle(const char* name, int argumentMode);  // the database's style word
const char* HLL_DemangleInStyle(const char* name, int argumentMode, std::uint32_t style);
const char* HLL_DemangleForDisplay(const char* name, int argumentMode);
// The special function name at the start of a stabs name (operators, conversion operators,
// constructors, destructors) decoded into the result area; its length, 0 when it is none.
int HLL_DemangleForLoader(const char* name);
const char* HLL_DemangledResult();

// Search patterns of a typed name; the result tells how they are compared (0 whole name,
// 2 prefix, 4 qualified prefix).
struct HllManglePattern {
    char text[256];
    int length;
    bool qualified;
    int argumentMode;
};
inline constexpr int HLL_MAX_PATTERNS = 11;
int HLL_MangleName(const char* typed, HllManglePattern* patterns);
// The code of an operator text ("+" gives "pl") in the operator table of "__xx" names, or null.
const char* HLL_AnsiOperatorCode(const char* text);
int HLL_MangleMemberName(char* out, const char* className, const char* member);
int HLL_MangleQualifiedType(char* out, const char* typed);

// The distinct search patterns of a typed name (at most `capacity`), as the symbol lookups take them.
int HLL_ManglePatterns(const char* typed, char (*patterns)[256], int capacity);
