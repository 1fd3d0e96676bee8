// Breakpoints on variables: Var.Break.Set, Var.Break.Delete and the direct Var.Break and Var.Go,
// on the address range of the object an expression names, with the breakpoint options of the
// debugger read as for a data range.
#include "hll/hll_varbreak.h"

#include <cstdio>
#include <memory>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/address.h"
#include "debug/breakopts.h"
#include "debug/breakpoints.h"
#include "debug/go.h"
#include "debug/view_hooks.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_varcmds.h"

namespace {

// Turns an expression into a breakpoint request on the bytes of the object it names. HLL_CmdBreak
// evaluates the expression for its address range, lets the option parser read the rest of the line
// with that range in view, and then sets or deletes according to the kind. The kinds equal the
// value numbers in the Var command tables, so both must change together.
enum : int { VB_SET = 0, VB_DELETE = 1, VB_GO = 2, VB_BREAK = 3 };
constexpr std::uint32_t kVariableOption = 0x100;
constexpr std::uint32_t kTemporaryOption = 0x10000;

}  // namespace

int HLL_CmdBreak(CommandValue kind) {
    HLL_ResetFormat();
    const std::vector<VarArgument> args = HLL_ReadVarArguments(1);
    BreakRequest q;
    if (CBF_ExecuteMode() && !args.empty()) {
        const VarArgument& a = args[0];
        AddressValue start{};
        std::uint32_t size = 0;
        HLL_CurrentFormat() = a.format;
        const int r = HLL_RunExpression(a.text.c_str(), a.text.size(), VAR_OPEN_EFFECT, [&] {
            HLL_ParseAndEvaluateLvalue();
            size = HLL_GetLvalueRange(&start);
        });
        if (r == -1) CBF_RaiseError("!out of memory");
        if (r == 0) HLL_ReportErrorAt(a.at);
        EMU_ApplyDataClass(&start);
        q.hasAddress = true;
        q.isRange = true;
        q.start = start;
        // The end is inclusive: 4 bytes at 0x1000 give 0x1000 to 0x1003. A size of 0 is taken as
        // one byte, which keeps size - 1 from wrapping to 0xFFFFFFFF.
        q.end = AddressValue{start.offset + (size ? size - 1 : 0), start.access};
        std::snprintf(q.text, sizeof q.text, "%s", a.text.c_str());
    }
    // The options see the variable's range, so that the defaults of data ranges apply.
    auto range = std::make_unique<ExprValue>();
    range->type = PAR_BIT_ADDRRANGE;
    range->value.adrr.elnumber = 2;
    range->value.adrr.elemente[0] = ParAddress{0, q.start.access, q.start.offset, 0};
    range->value.adrr.elemente[1] = ParAddress{0, q.end.access, q.end.offset, 0};
    // Parsed outside execute mode too, so that the options are consumed before CBF_EndOfArguments
    // looks at the line.
    q.types = EMU_ParseBreakOptions(q.hasAddress ? range.get() : nullptr, kind == VB_DELETE ? 2 : 3, &q.options, &q.data,
                                    &q.condition, &q.command, &q.accessStart, &q.accessEnd, &q.accessRange, &q.task,
                                    &q.count);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without an expression Set opens the dialog with the parsed types and options; the other
    // kinds do nothing.
    if (!q.hasAddress) {
        if (kind == VB_SET) EMU_ViewHooks().openBreakDialog("", q.start, q.types, q.options);
        return 1;
    }
    switch (kind) {
    case VB_SET: EMU_AddRequestedBreakpoint(q, kVariableOption); break;
    case VB_DELETE: EMU_DeleteBreakpoint(q.start, &q.end, q.types); break;
    case VB_GO:
        // The breakpoint goes in before the start, or the target could run past the access meant
        // to stop it.
        EMU_AddRequestedBreakpoint(q, kVariableOption | kTemporaryOption);
        EMU_StartTarget(0);
        break;
    default: EMU_AddRequestedBreakpoint(q, kVariableOption | kTemporaryOption); break;
    }
    return 1;
}
