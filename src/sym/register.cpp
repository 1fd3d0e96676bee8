// The symbol database's registrations: the database set up, the debugger core as its target, the
// assembler's source labels as user symbols, and its reset.
#include "sym/register.h"

#include "core/reset.h"
#include "debug/asm_commands.h"
#include "debug/device.h"
#include "sym/sym.h"
#include "sym/sym_function.h"
#include "sym/sym_target.h"

void SYM_Register() {
    SYM_Init();
    SYM_UseDebuggerTarget();
    EMU_SetSymbolFunctions(SYM_SymbolFunction, SYM_SegmentFunction);
    AsmLabelSink labels;
    labels.add = SYM_AddUserLabel;
    labels.finish = SYM_FinishUserSymbols;
    EMU_SetAssemblerLabelSink(labels);
    HOST_RegisterReset(SYM_ResetAll);
}
