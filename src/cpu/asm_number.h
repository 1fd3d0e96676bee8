// Operand expressions of the assembler (see asm_number.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// A label lookup: 1 and the value when known, 0 when it is a label not yet defined (the value
// is a placeholder), -1 when the name cannot be a label here.
using AsmLabelLookup = std::function<int(const std::string& name, std::uint32_t* value)>;

struct AsmExpr {
    bool ok = false;
    std::int64_t value = 0;
    const char* end = nullptr;       // first character after the expression
    const char* error_at = nullptr;  // when !ok
    bool undefined = false;          // a label was not yet defined
    const char* undefined_at = nullptr;
};

AsmExpr ASS_ReadExpression(const char* text, const AsmLabelLookup& lookup);
bool ASS_IsExpressionStart(char c);
