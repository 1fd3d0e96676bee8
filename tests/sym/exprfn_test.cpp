// Symbol names in expressions become addresses through the debugger's _SYMBOL function.
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/module.h"
#include "debug/device.h"
#include "expr/expr.h"
#include "sym_fixture.h"

namespace {

// Fills the symbol database with one small program before each test, then evaluates names as
// expression text and compares the outcome as a string. Offset gives either the address in
// upper-case hex or the key that was raised, so one table can hold both successes and failures.
class SymbolReaders : public SymTest {
  protected:
    void SetUp() override {
        SymTest::SetUp();
        Program("demo");
        SymbolModule* m = Module("main", 0x100, 0x1FF);
        FunctionRecord* f = Function("main", 0x100, 0x13F, m);
        Static("counter", SYM_KIND_VARIABLE, 0x41, 0xFF00, 0xFF01, m);
        // This one lives in register 3 and not in memory, so its full path names a known symbol
        // that has no address: ##sym_nolvalue, where an unknown name gives ##sym_notfnd.
        Local("r", SYM_CLASS_REGISTER, 3, 3, f->scope, 0x100, 0x13F);
        Finish();
    }
    // The offset of an address expression evaluated with the debugger's functions, or the key raised.
    static std::string Offset(const char* text) {
        PAR_SetDeviceFunctionTable(static_cast<const FunctionEntry*>(EMU_DebuggerDescriptor()->functionTable));
        CBF_SetExecuteMode(1);
        CBF_SetStringExecution(0);
        std::strcpy(CBF_ExecutionBuffer(), text);
        // The evaluator reads from the cursor, so the text has to be in the execution buffer by
        // the time PAR_Evaluate runs.
        CBF_SetCursor(CBF_ExecutionBuffer());
        std::uint32_t type = 0;
        std::string key = Raised([&] { type = PAR_Evaluate(0xFFFF, PAR_SW_NOSYNTAX); });
        if (!key.empty()) return key;
        if (type != PAR_BIT_ADDRESS) return "not an address";
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(PAR_Result().value.adr.address));
        return hex;
    }
};

TEST_F(SymbolReaders, NamesAndPathsBecomeAddresses) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"main", "100"},
        {"main+0x10", "110"},
        {"counter", "FF00"},
        {"\\\\demo\\main\\main", "100"},
        {"nosuch", "##sym_notfnd"},
        {"\\\\demo\\main\\main\\r", "##sym_nolvalue"},
    };
    for (const auto& c : cases) EXPECT_EQ(Offset(c.text), c.expected) << c.text;
}

}  // namespace
