// The expression parser of the command language: the result record every command handler reads,
// the type numbers and result-type bits, the switches a caller passes, and the entry points.
//
// One parser instance: evaluations do not nest except through function-call frames, and an
// evaluation started from a function handler overwrites the shared state.
#pragma once

#include <memory>

#include "core/exprvalue.h"

// The result record.
ExprValue& PAR_Result();
// Result-type bit of a type number 0..13 (Empty for 0), 0 for others.
std::uint32_t PAR_TypeBit(std::uint32_t type);

// Evaluates the expression at the command cursor; returns the result-type bit.
std::uint32_t PAR_Evaluate(std::uint32_t mask, std::uint32_t switches);
// Returns 0 within bounds, 1 below, 2 above (1 and 2 only with report set).
int PAR_Evaluate_Bounded(std::uint32_t lower, std::uint32_t upper, std::uint32_t mask, int report,
                         std::uint32_t switches);
// The evaluating pass alone; the result record is filled.
void PAR_Interpret(const char* input, std::uint32_t switches);
// The syntax-check pass alone; the possible types are left in f_types.
void PAR_Syntaxcheck(const char* input, std::uint32_t switches);

// Function tables: the current device's (searched first; its _ACCESS record gives the current
// AddressDescriptor) and the general one. Null device table: no descriptor.
void PAR_SetDeviceFunctionTable(const FunctionEntry* table);
const FunctionEntry* PAR_DeviceFunctionTable();
// Who decides the device table: a table set above, or (none set) the current device's. A caller
// that sets a table for a while puts this back, so that the current device decides again.
struct ParDeviceTableChoice {
    const FunctionEntry* table;
    bool set;
};
ParDeviceTableChoice PAR_DeviceTableChoice();
void PAR_RestoreDeviceTableChoice(const ParDeviceTableChoice& choice);
void PAR_SetGeneralFunctionTable(const FunctionEntry* table);
const FunctionEntry* PAR_GeneralFunctionTable();
const AddressDescriptor* PAR_CurrentDescriptor();
// The general table's base: _SYMBOL (no symbols), _ACCESS (the empty descriptor), _SEGMENT.
const FunctionEntry* PAR_GeneralBaseTable();
// Looks a name up (device table first): 0 found, 1 not available, 2 not found, 3 bad argument
// count, 4 no handler.
int PAR_Find_Function(const char* name, const FunctionEntry** found);

// The radix mode of the command language: 0 Classic, 10 Decimal, other Hex.
void PAR_SetRadixMode(std::uint8_t mode);
std::uint8_t PAR_RadixMode();

// The message parameter text and the routine's message key (left by _SYMBOL / _SEGMENT).
const char* PAR_MessageParameter();
void PAR_SetMessageParameter(const char* text);
void PAR_SetRoutineKey(const char* key);
// The symbol-path buffer and the symbol address slot that _SYMBOL reads and fills.
const char* PAR_SymbolPath();
void PAR_SetSymbolAddress(const ParAddress& adr);
// The address-text buffer (segment names) that _SEGMENT reads.
const char* PAR_AddressText();

// Access classes.
std::int64_t PAR_LookupAccessClass(const char* name);  // class word with low 16 bits cleared, or -1
int PAR_Bitaddress_AccessMode(std::uint32_t classword);
// Writes the class name ("empty:" below 0x10000) into out (at least 21 bytes).
void PAR_Convert_AccessMode_To_String(std::uint32_t addrtype, std::uint32_t classword, char* out);
int PAR_Unvalid_E_AccessMode(std::uint32_t addrtype, std::uint32_t classword);

// Resets every piece of parser state (tests).
void PAR_Reset();

// Keeps the whole parser state while it lives and puts it back at its end: for a command that
// runs inside an evaluation (the AutoLoad command of an address an expression function looks up),
// whose own expressions would otherwise overwrite the evaluation around it.
struct ParState;
class ParStateKeeper {
public:
    ParStateKeeper();
    ~ParStateKeeper();
    ParStateKeeper(const ParStateKeeper&) = delete;
    ParStateKeeper& operator=(const ParStateKeeper&) = delete;

private:
    std::unique_ptr<ParState> saved_;
};
