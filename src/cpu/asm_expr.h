// Operand expressions of the assembler, read by the debugger's expression evaluator.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// A label lookup: 1 and the value when known, 0 when it is a label not yet defined (the value is
// then a placeholder), -1 when the name is no label here.
using AsmLabelLookup = std::function<int(const std::string& name, std::uint32_t* value)>;

struct AsmExpr {
    std::int64_t value = 0;
    const char* end = nullptr;  // first character after the expression
    bool address = false;       // the result was an address (a label, or written with a class)
    std::uint32_t access = 0;   // its access-class word
    bool undefined = false;     // a label not yet defined took its placeholder
};

// Evaluates the expression that starts at text and ends at the latest at limit, in the Hex radix
// mode (plain numbers hexadecimal, "0x", "0y", a trailing "."), with names resolved through
// lookup before the symbols of the device; a label is an address with the access-class word
// label_access. Accepts integer and address results. Raises the evaluator's key at the failing
// position, like any other error of the assembler.
AsmExpr ASS_ReadExpression(const char* text, const char* limit, const AsmLabelLookup& lookup,
                           std::uint32_t label_access);
