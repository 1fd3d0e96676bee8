// Operand values read by the expression evaluator: arithmetic, character constants, function
// calls, access classes and size suffixes in operands, the evaluator's keys at the column of the
// failing character, and labels and program symbols reaching the evaluator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/error.h"
#include "cpu/asm.h"
#include "cpu/cpucode.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "expr/par_host.h"
#include "support/symbol_table.h"

namespace {

using B = std::vector<std::uint8_t>;

struct Outcome {
    B code;
    std::string key;  // empty when nothing was raised
    std::size_t column = 0;
    int line = 0;
};

class AsmExpr : public ::testing::Test {
protected:
    void SetUp() override {
        PAR_Reset();
        PAR_HostReset();
        PAR_InstallGeneralFunctions();
        TEST_ClearSymbols();
        CBF_ClearFailed();
        CPU_Select(CpuClass::H8S);
        ASS_ResetForCpu();
    }
    void TearDown() override {
        ASS_ResetContext();
        TEST_ClearSymbols();
        PAR_Reset();
        PAR_HostReset();
        CBF_ClearFailed();
    }
    // The debugger device's table: the H8 access classes and program symbols.
    void UseDebuggerDevice() { PAR_SetDeviceFunctionTable(TEST_DebuggerFunctionTable()); }

    Outcome Run(const std::string& text, std::uint32_t address, bool source = false) {
        text_ = text;
        Outcome o;
        const int ok = CBF_RunCatching([&] {
            o.code = source ? ASS_AssembleSource(text_, address) : ASS_AssembleLine(text_, address);
        });
        if (!ok) {
            o.key = CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "";
            o.column = ASS_Context().error_offset;
            o.line = ASS_Context().error_line;
        }
        CBF_ClearFailed();
        return o;
    }

    std::string text_;
};

struct Case {
    const char* line;
    B code;
    const char* key = nullptr;
    int column = 0;
};

void Check(const Case& c, const Outcome& o) {
    if (c.key) {
        EXPECT_EQ(o.key, c.key);
        EXPECT_EQ(o.column, std::size_t(c.column));
    } else {
        EXPECT_EQ(o.key, "");
        EXPECT_EQ(o.code, c.code);
    }
}

TEST_F(AsmExpr, ExpressionOperands) {
    const Case cases[] = {
        {"mov.w #0x1000+4*2,r0", {0x79, 0x00, 0x10, 0x08}},
        {"mov.b #'a'+1,r0l", {0xF8, 0x62}},
        {"mov.b #10.+0y11,r0l", {0xF8, 0x0D}},
        {"mov.b #2*(1+2),r0l", {0xF8, 0x06}},
        {"mov.b #STRING.LEN(\"abc\"),r0l", {0xF8, 0x03}},
        {"mov.w #STRING.CHAR(\"abc\",1)*0x100,r0", {0x79, 0x00, 0x62, 0x00}},
        // the value picks the form, so an expression can select the 8-bit immediate
        {"mov.w #0x100-0xFF,r0", {0x79, 0x00, 0x00, 0x01}},
        {"mov.b @0x10+2,r0l", {0x28, 0x12}},
        {"mov.b @0x10+2:16,r0l", {0x6A, 0x08, 0x00, 0x12}},
        {"mov.l @(0x8+8,er1),er2", {0x01, 0x00, 0x6F, 0x12, 0x00, 0x10}},
        {"mov.b #';',r0l ; a comment", {0xF8, 0x3B}},
        // an expression may not begin with "(" or "-"
        {"mov.b #(1+2),r0l", {}, "##ASS_Syntax_Error", 7},
        {"mov.b # 1,r0l", {}, "##ASS_Syntax_Error", 7},
        // the evaluator's keys at the failing character of the operand
        {"mov.b #1+,r0l", {}, "##PAR_253", 9},
        {"mov.b #\"ab\",r0l", {}, "##STDPAR_101", 7},
        {"mov.b #1==1,r0l", {}, "##STDPAR_101", 7},
        {"mov.l @(0x10+,er1),er2", {}, "##PAR_253", 13},
        {"mov.b #1 2,r0l", {}, "##ASS_Syntax_Error", 9},
        {"mov.l #1:32,er0", {}, "##ASS_Syntax_Error", 8},
        {"mov.l #0x100000000-1,er0", {0x7A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"mov.l #0x100000000,er0", {}, "##ASS_Const_to_larg", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Check(c, Run(c.line, 0));
    }
}

TEST_F(AsmExpr, StarOffsetKeepsItsSign) {
    // *-2+4 is two bytes after the instruction, not six before it
    const Case cases[] = {
        {"bra *-2+4", {0x40, 0x00}},
        {"bra *+2*3", {0x40, 0x04}},
        {"bra *-0x10:16", {0x58, 0x00, 0xFF, 0xEC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Check(c, Run(c.line, 0x1000));
    }
}

TEST_F(AsmExpr, AccessClassesWhereAnAddressIsWritten) {
    UseDebuggerDevice();
    const Case cases[] = {
        {"jmp @P:0x1234", {0x5A, 0x00, 0x12, 0x34}},
        {"jmp @P:0x12:16", {0x5A, 0x00, 0x00, 0x12}},
        {"bra P:0x1010", {0x40, 0x0E}},
        // an immediate is no address
        {"mov.w #P:0x10,r0", {}, "##ASS_Unkn_Adr_Art", 6},
        {"mov.b @(D:2,er1),r0l", {}, "##ASS_Unkn_Adr_Art", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Check(c, Run(c.line, 0x1000));
    }
}

TEST_F(AsmExpr, PlainNumbersStayHexadecimalInEveryRadixMode) {
    for (std::uint8_t mode : {0, 10}) {
        SCOPED_TRACE(int(mode));
        PAR_SetRadixMode(mode);
        Check({"mov.b #10,r0l", {0xF8, 0x10}}, Run("mov.b #10,r0l", 0));
        EXPECT_EQ(PAR_RadixMode(), mode);
        Check({"mov.b #1+,r0l", {}, "##PAR_253", 9}, Run("mov.b #1+,r0l", 0));
        EXPECT_EQ(PAR_RadixMode(), mode);
    }
}

TEST_F(AsmExpr, EvaluationLeavesTheCommandStateAlone) {
    const char* line = "  data.assemble";
    CBF_SetCursor(line + 2);
    PAR_HostSetExecuteMode(0);  // a line being checked as it is typed
    // the operand's end is not the end of typed text: the line still assembles
    Check({"bra 0x10", {0x40, 0x0E}}, Run("bra 0x10", 0));
    EXPECT_EQ(CBF_Cursor(), line + 2);
    EXPECT_EQ(PAR_HostExecuteMode(), 0);
    Run("mov.b #1+,r0l", 0);
    EXPECT_EQ(CBF_Cursor(), line + 2);
    EXPECT_EQ(PAR_HostExecuteMode(), 0);
}

TEST_F(AsmExpr, LabelsInExpressions) {
    // end is a forward label: its placeholder in the first pass, its address in the second
    const std::string text = "start: mov.w #end-start,r0\n bra start+2\nend:\n";
    Outcome o = Run(text, 0x1000, true);
    EXPECT_EQ(o.key, "");
    EXPECT_EQ(o.code, (B{0x79, 0x00, 0x00, 0x06, 0x40, 0xFC}));
    // labels are names of the assembler: keywords are none
    o = Run("r1: nop\n", 0, true);
    EXPECT_EQ(o.key, "##ASS_Syntax_Error");
}

TEST_F(AsmExpr, ProgramSymbolsBehindLabels) {
    UseDebuggerDevice();
    TEST_DefineSymbol("ext", ParAddress{11, 0, 0x2000, 0});
    TEST_DefineSymbol("here", ParAddress{11, 0, 0x3000, 0});
    // a label of the text comes before a symbol of the same name
    Outcome o = Run(" jmp @ext+4\nhere: jmp @here\n", 0x100, true);
    EXPECT_EQ(o.key, "");
    EXPECT_EQ(o.code, (B{0x5A, 0x00, 0x20, 0x04, 0x5A, 0x00, 0x01, 0x04}));
    o = Run(" nop\n jmp @nosuch\n", 0, true);
    EXPECT_EQ(o.key, "##sym_notfnd");
    EXPECT_EQ(o.column, 11u);  // the name
    EXPECT_EQ(o.line, 2);
}

TEST_F(AsmExpr, ErrorInAnExpressionOfALaterLine) {
    const std::string text = " nop\n mov.b #'a'+,r0l\n nop\n";
    const Outcome o = Run(text, 0, true);
    EXPECT_EQ(o.key, "##PAR_253");
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(o.column, text.find("+,") + 1);
    EXPECT_EQ(ASS_Context().input, text_.c_str() + o.column);
}

}  // namespace
