// Context help while an assembler line is typed: at each step of the parse the softkeys offer what
// may come next (the parts of a line, the operand forms the mnemonic's rows still accept).
#include "cpu/asm_help.h"

#include <cstring>

#include "core/argstack.h"
#include "core/args.h"
#include "core/cmd.h"
#include "cpu/asm.h"

namespace {

// Borrowed pointer into the interpreter's line, set through ASS_SetHelpLineStart. While it is
// null, Push leaves the command cursor where it is. It has to follow the line in use, because Push
// adds the parse offset to it.
const char* g_lineStart = nullptr;   // where the assembled text starts in the interpreter's line

// Pushed for event 1 without looking at the keyword or the CPU class. The all-zero row ends the
// table, as in the other menus here.
CommandEntry kStartMenu[] = {
    {CMD_KEYWORD, "", nullptr, "  [ok]   ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <label> ", 0, nullptr, nullptr},
    {CMD_REMEMBER, nullptr, nullptr, " <mnemo> ", 0, nullptr, nullptr},
    {CMD_SOFTKEY, "NOP", nullptr, "   NOP   ", 0, nullptr, nullptr},
    {CMD_SOFTKEY, ";", nullptr, " comment ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
// Takes the place of the operand menu when no operand form is left to offer.
CommandEntry kOkMenu[] = {
    {CMD_KEYWORD, "", nullptr, "  [ok]   ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// One softkey of the operand menu: the text shown, the text it enters (empty where there is no
// fixed prefix) and the test that decides whether it applies to a set of kind bits and a class.
struct OperandItem {
    const char* label;
    const char* enters;
    bool (*enabled)(std::uint32_t k, int cls);
};

bool Has(std::uint32_t k, std::uint32_t bits) { return (k & bits) != 0; }
// Needed for the combined kinds, which reuse single bits: ASK_EXR is 0x2000040, so ASK_REG32 or
// ASK_COUNT1 alone must not pass for it.
bool All(std::uint32_t k, std::uint32_t bits) { return (k & bits) == bits; }
bool HS(int cls) { return cls != ASM_CLASS_300; }

// The exclusions keep combined kinds from matching the plain forms whose bits they share. With
// ASK_EXR (0x2000040), ER0..ER7 is off because 0x40 lies in 0x7C0, #1 is off because 0x2000000 is
// set, and EXR is on for the H8S class only. The array needs all ASM_HELP_OPERANDS rows: a missing
// one would leave a null test that OperandMenu calls.
const OperandItem kOperands[ASM_HELP_OPERANDS] = {
    {" #data32 ", "#", [](std::uint32_t k, int) { return Has(k, 0x1000) && !Has(k, 0x10); }},
    {"@address ", "@", [](std::uint32_t k, int) { return Has(k, 0x1A000); }},
    {"@@address", "@@", [](std::uint32_t k, int) { return Has(k, 0x4000); }},
    {" offset  ", "", [](std::uint32_t k, int) { return Has(k, 0x18060000); }},
    {"  reg    ", "", [](std::uint32_t k, int) { return Has(k, 0x1000000) || Has(k, 0x20) || (Has(k, 0x2000000) && !Has(k, 0x80)); }},
    {"  @reg+  ", "@", [](std::uint32_t k, int) { return Has(k, 0x2) || Has(k, 0x4) || (Has(k, 0x2000000) && Has(k, 0x400)); }},
    {"  @-reg  ", "@-", [](std::uint32_t k, int) { return Has(k, 0x8) || Has(k, 0x10); }},
    {"@(disp,R)", "@(", [](std::uint32_t k, int) { return Has(k, 0xE0000000); }},
    {"R0H..R7L ", "R", [](std::uint32_t k, int) { return Has(k, 0x100000); }},
    {" R0..R7  ", "R", [](std::uint32_t k, int) { return Has(k, 0x400000); }},
    {"ER0..ER7 ", "ER", [](std::uint32_t k, int) { return Has(k, 0x2000000) && !Has(k, 0x7C0); }},
    {"   CCR   ", "CCR", [](std::uint32_t k, int) { return Has(k, 0x20); }},
    {"    PC   ", "PC", [](std::uint32_t k, int) { return Has(k, 0x1000000); }},
    {"    #1   ", "#1", [](std::uint32_t k, int) { return Has(k, 0x40) && !Has(k, 0x2000000); }},
    {"    #2   ", "#2", [](std::uint32_t k, int) { return Has(k, 0x80) && !Has(k, 0x6000000); }},
    {" #data:3 ", "#", [](std::uint32_t k, int) { return Has(k, 0x100) && !Has(k, 0x2000000); }},
    {" #data:8 ", "#", [](std::uint32_t k, int) { return Has(k, 0x400) && !Has(k, 0x2000000); }},
    {"#data:16 ", "#", [](std::uint32_t k, int) { return Has(k, 0x800) && !Has(k, 0x4); }},
    {"  @reg   ", "@", [](std::uint32_t k, int) { return Has(k, 0x200000) || Has(k, 0x800000) || (Has(k, 0x4000000) && !Has(k, 0x80)); }},
    {"@R0H..R7L", "@R", [](std::uint32_t k, int) { return Has(k, 0x200000); }},
    {" @R0..R7 ", "@R", [](std::uint32_t k, int) { return Has(k, 0x800000); }},
    {"@ER0..ER7", "@ER", [](std::uint32_t k, int) { return Has(k, 0x4000000) || (Has(k, 0x4) && !Has(k, 0x800)); }},
    {" *offset ", "*", [](std::uint32_t k, int) { return Has(k, 0x60000); }},
    {"    #4   ", "#4", [](std::uint32_t k, int) { return Has(k, 0x200) && !Has(k, 0x2000000); }},
    {" @E0..E7 ", "@E", [](std::uint32_t k, int cls) { return Has(k, 0x800000) && HS(cls); }},
    {" E0..E7  ", "E", [](std::uint32_t k, int cls) { return Has(k, 0x400000) && HS(cls); }},
    {"reg-list ", "(ER0-ER1)", [](std::uint32_t k, int) { return All(k, 0x2000080) && !Has(k, 0x4000740); }},
    {"   EXR   ", "EXR", [](std::uint32_t k, int cls) { return All(k, 0x2000040) && cls == ASM_CLASS_S; }},
    {"   MACH  ", "MACH", [](std::uint32_t k, int) { return All(k, 0x2000100); }},
    {"   MACL  ", "MACL", [](std::uint32_t k, int) { return All(k, 0x2000200); }},
    {"   @SP+  ", "@SP+", [](std::uint32_t k, int) { return All(k, 0x804); }},
    {"   @-SP  ", "@-SP", [](std::uint32_t k, int) { return All(k, 0x1010); }},
};

// Shared buffer, rewritten by each OperandMenu call, with one extra row for the terminator.
CommandEntry g_operandMenu[ASM_HELP_OPERANDS + 1];

// The operand menu with the entries that K does not allow disabled.
const CommandEntry* OperandMenu(std::uint32_t k) {
    const int cls = ASS_Context().class_mask;
    for (int i = 0; i < ASM_HELP_OPERANDS; ++i) {
        const OperandItem& item = kOperands[i];
        std::uint32_t flags = CMD_SOFTKEY;
        // An entry that does not apply stays in the table, so every form keeps its position
        // whatever the kinds are.
        if (!item.enabled(k, cls)) flags |= CMD_DISABLED;
        g_operandMenu[i] = CommandEntry{flags, item.enters, nullptr, item.label, 0, nullptr, nullptr};
    }
    g_operandMenu[ASM_HELP_OPERANDS] = CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    return g_operandMenu;
}

// The union of operand `n`'s kinds over the keyword's rows from `from` on that the class has.
std::uint32_t OperandKinds(int keyword, int from, int n) {
    // Stays 0 when no row from the start position on fits the class; a row without operand n
    // contributes ASK_NONE, which is 1.
    std::uint32_t k = 0;
    const std::vector<std::int16_t>& rows = ASS_Candidates(keyword);
    const std::uint8_t cls = ASS_Context().class_mask;
    for (std::size_t i = from < 0 ? 0 : static_cast<std::size_t>(from); i < rows.size(); ++i) {
        const AsmOpcode& row = ASS_Opcodes()[static_cast<std::size_t>(rows[i])];
        // The class is itself a mask: ASM_CLASS_300 (1) skips rows marked ASM_CPU_H (0x0E), while
        // ASM_CLASS_S (15) meets every nonzero row mask.
        if (row.cpu_mask & cls) k |= row.kinds[n];
    }
    return k;
}

// Carries the parse position over as an offset: a token 4 characters into the assembled text puts
// the cursor at g_lineStart + 4. The cursor has to move before the push.
void Push(const CommandEntry* menu) {
    // The argument starts where the parse stands in the interpreter's line.
    if (g_lineStart && ASS_Context().token && ASS_Context().text_start)
        CBF_SetCursor(g_lineStart + (ASS_Context().token - ASS_Context().text_start));
    CBF_PushArgument(menu);
}

}  // namespace

void ASS_SetHelpLineStart(const char* lineStart) { g_lineStart = lineStart; }

void ASS_AssistHookHelp(int event, int keyword, int candidate) {
    if (event == 1) {
        Push(kStartMenu);
        return;
    }
    // Runs before any operand menu is built, so a mnemonic the class lacks raises its error here
    // and nothing is pushed.
    ASS_AssistHookPlain(event, keyword, candidate);
    if (keyword < 0) return;
    if (event == 2) {
        const std::uint32_t k = OperandKinds(keyword, 0, 0);
        // The test is for equality: if some rows take no operand and others do, further bits are
        // set and the operand menu appears.
        Push(k == ASK_NONE ? kOkMenu : OperandMenu(k));
        return;
    }
    if (event >= 4 && event % 2 == 0) {
        // Behind the comma after operand n: the next operand's forms of the rows still usable.
        const int next = event / 2 - 1;
        // Event 4 gives operand index 1, event 6 gives 2 and event 8 gives 3, the last index of a
        // row's kinds array; from event 10 on there is nothing to offer.
        if (next > 3) return;
        const std::uint32_t k = OperandKinds(keyword, candidate, next);
        Push(k == ASK_NONE || k == 0 ? kOkMenu : OperandMenu(k));
    }
}

// Depends on the class in the current context as well as on the kinds. The result is the shared
// menu, so a later call or help event changes what an earlier pointer shows.
const CommandEntry* ASS_OperandMenuFor(std::uint32_t kinds) { return OperandMenu(kinds); }
