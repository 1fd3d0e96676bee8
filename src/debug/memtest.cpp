/*
 * Turns the option words of the memory test into numbers in one shared settings record. Table rows
 * that store a constant carry a packed byte offset and value, so one handler serves them. Repeat
 * and NoBreak have handlers of their own, because they need an argument, a negative number or a
 * look at another field. The record keeps its contents until a handler or a holder of the returned
 * reference changes it.
 */
#include "debug/memtest.h"

#include <cstddef>

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

namespace {

MemoryTestOptions g_options;

std::int32_t& Field(CommandValue offset) {
    return *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(&g_options) + (offset >> 8));
}
// The value in the low byte, the field's offset above it.
int SetField(CommandValue v) {
    // For LONG the packed value is 0x1404: the shift gives byte offset 20, which is testWidth, and
    // the mask gives 4.
    Field(v) = static_cast<std::int32_t>(v & 0xFF);
    return 1;
}
const CommandEntry kRepeatPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<repeat> ", 0, nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
int Repeat(CommandValue) {
    char buffer[16] = {};
    // Set before the argument is read, so a plain REPEAT means endless and a given number replaces
    // it.
    g_options.testRepeat = -1;
    if (CBF_ReadOptionalNumber(kRepeatPrompt, buffer) != PAR_BIT_EMPTY)
        g_options.testRepeat = static_cast<std::int32_t>(PAR_Result().value.i);
    return 1;
}
// Without a pass count the test would stop at the first error anyway: going on means endless.
int NoBreak(CommandValue) {
    g_options.testNoBreak = 1;
    // A count other than 1 given earlier stays, and a REPEAT that follows sets its own count.
    if (g_options.testRepeat == 1) g_options.testRepeat = -1;
    return 1;
}

// The value has to fit in one byte and the field has to be a 32-bit integer, since Field writes
// four bytes.
#define MT(field, value) static_cast<CommandValue>(offsetof(MemoryTestOptions, field) << 8 | (value))
constexpr std::uint32_t O = CMD_KEYWORD;
const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {O, "T", "TOGGLE", " Toggle  ", MT(testPattern, 0), SetField, nullptr},
    {O, "P", "PRIME", "  Prime  ", MT(testPattern, 1), SetField, nullptr},
    {O, "RANDOM", nullptr, " RANDOM  ", MT(testPattern, 2), SetField, nullptr},
    {O, "PRANDOM", nullptr, " PRANDOM ", MT(testPattern, 3), SetField, nullptr},
    {O, "R", "REPEAT", " Repeat  ", 0, Repeat, nullptr},
    {O, "RO", "READONLY", "ReadOnly ", MT(testReadOnly, 1), SetField, nullptr},
    {O, "WO", "WRITEONLY", "WriteOnly", MT(testWriteOnly, 1), SetField, nullptr},
    {O, "NB", "NOBREAK", " NoBreak ", 1, NoBreak, nullptr},
    {O, "B", "BYTE", "  Byte   ", MT(testWidth, 1), SetField, nullptr},
    {O, "W", "WORD", "  Word   ", MT(testWidth, 2), SetField, nullptr},
    {O, "L", "LONG", "  Long   ", MT(testWidth, 4), SetField, nullptr},
    {O, "Q", "QUAD", "  Quad   ", MT(testWidth, 8), SetField, nullptr},
    {O, "TB", "TBYTE", "  TByte  ", MT(testWidth, 3), SetField, nullptr},
    {O, "TW", "TWORD", "  TWord  ", MT(testWidth, 6), SetField, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef MT

}  // namespace

MemoryTestOptions& EMU_MemoryTestOptions() { return g_options; }
const CommandEntry* EMU_MemoryTestOptionTable() { return kOptions; }
