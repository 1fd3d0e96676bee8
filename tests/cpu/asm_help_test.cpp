// The assembler's context help: the operand forms offered after a mnemonic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argstack.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/reset.h"
#include "cpu/asm.h"
#include "cpu/asm_help.h"

namespace {

// The enabled labels of the menu the hook pushes after the mnemonic and a blank.
std::vector<std::string> Offered(const char* mnemonic, std::uint8_t cls) {
    HOST_ResetAll();
    ASS_ResetContext();
    ASS_Context().class_mask = cls;
    CBF_SetExecuteMode(1);
    static char line[] = "                ";
    CBF_SetCursor(line);
    const AsmKeyword* k = ASS_FindKeyword(mnemonic, std::char_traits<char>::length(mnemonic));
    EXPECT_NE(k, nullptr) << mnemonic;
    if (!k) return {};
    ASS_AssistHookHelp(2, k->number, 0);
    std::vector<std::string> labels;
    for (const CommandEntry* e = CBF_TopArgument()->description; e && e->flags; ++e)
        if (!(e->flags & CMD_DISABLED)) labels.push_back(e->label);
    CBF_SetExecuteMode(0);
    return labels;
}

// The enabled labels of the menu pushed last while a line is parsed.
std::vector<std::string> OfferedIn(const std::string& text) {
    HOST_ResetAll();
    ASS_ResetContext();
    ASS_Context().assist = ASS_AssistHookHelp;
    CBF_SetExecuteMode(1);
    static std::string line;
    line = text;
    CBF_SetCursor(line.c_str());
    ASS_SetHelpLineStart(line.c_str());
    CBF_RunCatching([] { ASS_AssembleLine(line, 0); });
    std::vector<std::string> labels;
    for (const CommandEntry* e = CBF_TopArgument()->description; e && e->flags; ++e)
        if (!(e->flags & CMD_DISABLED)) labels.push_back(e->label);
    CBF_SetExecuteMode(0);
    ASS_SetHelpLineStart(nullptr);
    return labels;
}

TEST(AsmHelp, OperandFormsBehindAComma) {
    using V = std::vector<std::string>;
    EXPECT_EQ(OfferedIn("mov.b r1l,"), (V{"@address ", "  @-reg  ", "@(disp,R)", "R0H..R7L ", "  @reg   ", " @R0..R7 ",
                                          "@ER0..ER7", " @E0..E7 "}));
    EXPECT_EQ(OfferedIn("stm.l (er0-er1),"), (V{"  @-reg  ", "   @-SP  "}));
    HOST_ResetAll();
}

TEST(AsmHelp, OperandFormsAfterTheMnemonic) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Offered("MOV.B", ASM_CLASS_S), (V{"@address ", "  @reg+  ", "@(disp,R)", "R0H..R7L ", " #data:8 ",
                                               "  @reg   ", " @R0..R7 ", "@ER0..ER7", " @E0..E7 "}));
    EXPECT_EQ(Offered("MOV.B", ASM_CLASS_300), (V{"@address ", "  @reg+  ", "@(disp,R)", "R0H..R7L ", " #data:8 ",
                                                 "  @reg   ", " @R0..R7 "}));
    EXPECT_EQ(Offered("JSR", ASM_CLASS_S), (V{"@address ", "@@address", "  @reg   ", " @R0..R7 ", "@ER0..ER7", " @E0..E7 "}));
    EXPECT_EQ(Offered("BRA", ASM_CLASS_S), (V{" offset  ", " *offset "}));
    EXPECT_EQ(Offered("STM.L", ASM_CLASS_S), (V{"reg-list "}));
    EXPECT_EQ(Offered("LDM.L", ASM_CLASS_S), (V{"  @reg+  ", "   @SP+  "}));
    EXPECT_EQ(Offered("NOP", ASM_CLASS_S), (V{"  [ok]   "}));
    HOST_ResetAll();
}

}  // namespace
