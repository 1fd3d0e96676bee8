// The frame every HLL expression runs in: the caller-owned expression record with its scratch arena,
// the private error channel that unwinds out of the parser and the evaluator, and the target access
// through which values reach memory and registers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"

struct HllExpression {
    Arena arena;
    void* codeMark;
    std::int32_t stamp;  // database generation of the last parse; -1 never parsed
    void* code;
    void* result;
    std::uint32_t spare;
    std::uint32_t varWords[14];
    char text[4096];
};

struct HllErrorState {
    const char* key;  // null: no error pending
    std::int32_t column;
    char text[40];
};

// What a raise throws; only the recovery points (HLL_RunCatching) catch it.
struct HllUnwind {};

void HLL_SetCurrent(HllExpression* expression);
HllExpression* HLL_Current();
const HllErrorState& HLL_ErrorState();
// The lexer position the column of a raise is counted from (set by the parsers).
void HLL_SetLexerPosition(const char* start, const char* read);

[[noreturn]] void HLL_RaiseError(const char* key);
[[noreturn]] void HLL_RaiseErrorAt(const char* key, int column);
[[noreturn]] void HLL_RaiseErrorWithText(const char* key, const char* text);
void HLL_ReportError();
void HLL_ShowError();
int HLL_CopyErrorText();
// Runs f under an HLL recovery point: 1 when it returned, 0 when an HLL error unwound it.
template <class F>
int HLL_RunCatching(F&& f) {
    try {
        f();
        return 1;
    } catch (const HllUnwind&) {
        return 0;
    }
}

int HLL_InitScratch();
void HLL_ResetScratch();
void HLL_ClearScratch();
void HLL_ReleaseToMark();
void* HLL_ScratchAlloc(std::size_t n);
void* HLL_ScratchRealloc(void* old, std::size_t newSize, std::size_t oldSize);
char* HLL_ScratchCopyText(const char* text, std::size_t n);

// Parse and evaluate entries; they answer "no HLL expression available" until the parser and the
// evaluator exist (their hooks).
struct HllEngineHooks {
    void* (*parse)(const char* text);          // expression code
    void* (*evaluate)(void* code, int mode);   // 0 object, 1 value, 2 type only
};
HllEngineHooks& HLL_EngineHooks();
void HLL_ResetEngineHooks();
void HLL_ParseAndEvaluateLvalue();
void HLL_ParseAndEvaluateValue();
void HLL_EvaluateCachedExpression();
void HLL_ParseAndEvaluateTypeOnly();
void HLL_CheckSyntax();

// Target memory; an address is {offset, access class}.
void HLL_SetFormatE(bool on);  // the %E switch: access while the target runs
std::uint32_t HLL_AccessMade();
void HLL_ClearAccessMade();
int HLL_ReadTargetChecked(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length);
// While a window draws, a target read that fails leaves its status as the pending emulator error
// and unwinds without a message: the window shows the error text in place of its values (a running
// target, for one, is no error of the command that started it).
class HllQuietTargetErrors {
public:
    HllQuietTargetErrors();
    ~HllQuietTargetErrors();
    HllQuietTargetErrors(const HllQuietTargetErrors&) = delete;
    HllQuietTargetErrors& operator=(const HllQuietTargetErrors&) = delete;

private:
    bool previous_;
};
void HLL_ReadTarget(std::uint32_t address, std::uint32_t accessClass, std::uint8_t* buffer, int length);
void HLL_WriteTarget(std::uint32_t address, std::uint32_t accessClass, const std::uint8_t* bytes, int length);
void HLL_CopyTargetMemory(std::uint32_t destination, std::uint32_t source, std::uint32_t accessClass, std::uint32_t length);

// Registers: a register set is the symbol database's register block.
void HLL_SetRegisterValidityTracking(bool on);
int HLL_ReadRegister(const SymRegisterBlock* set, const SymRegisterBlock* masks, int index, std::uint8_t* buffer, int width);
void HLL_RegisterBytes(const SymRegisterBlock* set, int index, std::uint8_t* buffer, int width);
void HLL_WriteRegister(int index, const std::uint8_t* bytes, int width);
void HLL_WriteRegisterWord(std::uint32_t value);

// Integers from the bytes of a value of the type.
std::int32_t HLL_ValueToInteger32(const HllType* type, const std::uint8_t* bytes, int littleEndian);
std::int64_t HLL_ValueToInteger64(const HllType* type, const std::uint8_t* bytes, int littleEndian);
HllType* HLL_SymbolType(const SymbolItem* item);

void HLL_ResetFrame();
