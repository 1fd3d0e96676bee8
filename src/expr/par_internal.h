// Parser state shared by the files of the expression module (scanner, both passes, operators,
// ranges, access classes, function calls). Nothing outside src/expr includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/expr.h"

// Token codes delivered by the scanner.
enum : std::uint32_t {
    TK_END = 1, TK_BLANK = 2, TK_COMMA = 3, TK_SEMI = 4, TK_EOL = 5,
    TK_FUNC = 14, TK_PROG = 15, TK_LINE = 33, TK_LINEPATH = 34, TK_SYMBOL = 38, TK_PATHPART = 39,
    TK_CLASS = 43, TK_QUESTION = 44,
    TK_BINARY = 45, TK_HEXNUM = 46, TK_DECIMAL = 47, TK_FLOAT = 48, TK_TIME = 49, TK_CHAR = 50,
    TK_STRING = 51,
    TK_LOR = 52, TK_LXOR = 53, TK_LAND = 54, TK_BOR = 55, TK_BXOR = 56, TK_BAND = 57,
    TK_LT = 58, TK_LE = 59, TK_EQ = 60, TK_NE = 61, TK_GE = 62, TK_GT = 63,
    TK_PLUS = 64, TK_MINUS = 65, TK_TIMES = 66, TK_DIVIDE = 67, TK_SHL = 68, TK_SHR = 69,
    TK_LNOT = 70, TK_BNOT = 71, TK_RANGELEN = 72, TK_RANGEBND = 73,
    TK_LPAREN = 74, TK_RPAREN = 75, TK_LBRACE = 76, TK_RBRACE = 77, TK_LBRACKET = 78,
    TK_RBRACKET = 79, TK_MASK = 80, TK_HEXMASK = 81, TK_PROGPATH = 82, TK_CLASSNAME = 83,
    TK_SEGNAME = 84, TK_SEGNUM = 85, TK_BITCLASS = 86, TK_BANKNUM = 87, TK_MODULO = 88, TK_AT = 89,
};

constexpr std::size_t PAR_STACK_BYTES = 13000;
constexpr std::size_t PAR_ARGAREA_BYTES = 13000;

// Thrown to the parser's own recovery point by an error that returns the Error result quietly.
struct ParQuietError {};

struct ParState {
    ExprValue result;
    ExprValue left;

    // Value stack: entries of header + value bytes, each on an 8-byte boundary.
    alignas(8) unsigned char stack[PAR_STACK_BYTES];
    std::size_t stack_top = 0;   // offset of the top entry
    std::size_t stack_end = 0;   // offset behind the top entry
    std::uint32_t stack_count = 0;

    // Scanner.
    const char* pos = nullptr;
    const char* tokstart = nullptr;
    std::uint32_t token = 0;
    char toktext[PAR_TEXT_MAX + 1];
    std::size_t toklen = 0;
    std::uint8_t raw = 0;
    std::uint8_t bankno = 0;
    bool syntax_pass = false;  // scanning for the syntax-check pass: no conversion, no pushes

    std::uint8_t radix_mode = 16;  // 0 Classic, 10 Decimal, other Hex
    std::uint32_t switches = 0;
    const char* input_start = nullptr;
    bool first_operand = false;
    bool segment_scanned = false;
    bool bankno_scanned = false;

    char sympath[PAR_TEXT_MAX + 1];
    std::size_t sympath_len = 0;
    char adrtext[PAR_TEXT_MAX + 1];
    std::size_t adrtext_len = 0;
    char msgparam[256];
    char routine_key[64];
    char errkey[64];
    ParAddress symaddr{};

    alignas(8) unsigned char argarea[PAR_ARGAREA_BYTES];
    std::size_t arg_used = 0;

    const FunctionEntry* device_table = nullptr;
    bool device_override = false;  // a table set through PAR_SetDeviceFunctionTable decides
    const FunctionEntry* general_table = nullptr;
};

extern ParState g_par;

// State, value stack and errors.
void PAR_Init();
void PAR_Push_Result();
void PAR_Pop_Left();
void PAR_Pop_Result();
void PAR_Pop_Discard();
[[noreturn]] void PAR_Error(std::uint32_t code, const char* position);
// Raises with a message parameter text.
[[noreturn]] void PAR_ErrorText(std::uint32_t code, const char* position, const char* param);
void PAR_Warning(std::uint32_t code, const char* position);
// Checks the token that ended a whole expression (both passes).
void PAR_CheckEnd();
// Internal error 377 with a routine label and the address type in hex.
[[noreturn]] void PAR_InternalError(const char* label, std::uint32_t addrtype, const char* position);

// Scanner.
void PAR_Scan();
void PAR_Scan_Syntaxcheck();
inline bool PAR_IsClassic() { return g_par.radix_mode == 0; }
inline bool PAR_IsDecimal() { return g_par.radix_mode == 10; }

// Operators of the evaluating pass: left operand in g_par.left, right in g_par.result.
void PAR_Binary(std::uint32_t op, const char* oppos, const char* rightpos);
void PAR_Unary(std::uint32_t op, const char* oppos);

// Range constructors and address composition (ranges.cpp, access.cpp).
void PAR_RangeConstruct(std::uint32_t op, const char* oppos);
// Address type groups.
enum ParAddrGroup { ADRG_NONE = 0, ADRG_FLAT, ADRG_SEGMENT, ADRG_REAL, ADRG_64 };
ParAddrGroup PAR_AddrGroup(std::uint32_t type, std::uint32_t access);
bool PAR_AddrTypeKnown(std::uint32_t type);
constexpr std::uint32_t PAR_CLASS_MASK = 0xCFFFFFFF;

// Set routines on ExprValue records: return 0 or a failure code.
int PAR_sort_Range(ExprValue& v);
int PAR_komp_Range(ExprValue& v);
int PAR_Range_Union(const ExprValue& a, ExprValue& r);
int PAR_Range_Intersect(const ExprValue& a, ExprValue& r);
int PAR_Range_Complement(ExprValue& r);
int PAR_Range_Exclusive(const ExprValue& a, ExprValue& r);
int PAR_AdrR_Union(const ExprValue& a, ExprValue& r);
int PAR_AdrR_Intersect(const ExprValue& a, ExprValue& r);
int PAR_AdrR_Exclusive(const ExprValue& a, ExprValue& r);
int PAR_AdrR_Complement(ExprValue& r);
int PAR_Address_Complement(ExprValue& r);
int PAR_Adr_Compute_Int(std::uint32_t op, ParAddress& a, std::uint64_t n);
int PAR_Int_Compute_Adr(std::uint32_t op, std::uint64_t n, ParAddress& a);
int PAR_Adr_Compute_Adr(std::uint32_t op, const ParAddress& a, ParAddress& b, bool* hexresult);
void PAR_SetRange1(ExprValue& v, std::uint64_t lo, std::uint64_t hi);
void PAR_SetAddrRangeLength(ExprValue& v);
void PAR_SetRangeLength(ExprValue& v);

// Primaries that live elsewhere.
void PAR_AccessClassPrimary();     // token 83, 85, 87 in the evaluating pass
void PAR_SymbolPathPrimary();      // tokens 15, 33, 34, 38, 39, 82
void PAR_FunctionCallPrimary();    // token 14
std::uint32_t PAR_Syntax_AccessClass();  // returns the set
std::uint32_t PAR_Syntax_SymbolPath();
std::uint32_t PAR_Syntax_FunctionCall();
void PAR_ParseLevel1();            // evaluating pass, one full expression
void PAR_ParsePrimary();
std::uint32_t PAR_Syntax_Level1();
std::uint32_t PAR_Syntax_PrimaryForClass();  // one primary of the syntax-check pass

// Access-class lookup on the current descriptor: 1 found (word stored), 0 not found.
int PAR_Get_AccessClass(std::uint32_t* word);
// Applies class word to the result record (an operand of type number t).
void PAR_ApplyAccessClass(std::uint32_t classword, const char* pos);

// The current device's function table: the one set explicitly, else the interpreter's.
const FunctionEntry* PAR_DeviceTableInForce();

// Copies a C string into a fixed buffer, cut to fit.
void PAR_CopyText(char* dst, std::size_t size, const char* src);
