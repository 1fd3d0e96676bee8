// The HLL engine's registrations: the symbol database's demangler and manglers, the expression
// engine, and its resets.
#include "hll/register.h"

#include "core/reset.h"
#include "hll/hll_demangle.h"
#include "hll/hll_entries.h"
#include "hll/hll_format.h"
#include "hll/hll_frame.h"
#include "hll/hll_popup.h"
#include "hll/hll_print.h"
#include "hll/hll_runcond.h"
#include "hll/hll_subobjects.h"
#include "hll/hll_typeprint.h"
#include "hll/hll_value.h"
#include "hll/hll_varcmds.h"
#include "hll/hll_varlog.h"
#include "hll/hll_varnew.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"
#include "sym/sym_windows.h"

namespace {
// Callback for the host's reset, handed over in HLL_Register. It installs the engine and the run
// conditions again among the resets, but leaves out the symbol hooks and the Var setup.
void ResetEngine() {
    HLL_ResetFrame();
    HLL_ResetValueState();
    HLL_InstallEngine();
    HLL_ResetFormats();
    HLL_ResetPrinter();
    HLL_ResetVarCommands();
    HLL_ResetRunConditions();
    HLL_StopVariableLog();
    HLL_ResetDebuggerVariables();
    // Has to follow HLL_ResetRunConditions, so that the conditions are installed on the state that
    // call leaves.
    HLL_InstallRunConditions();
}
}  // namespace

void HLL_InstallSymbolHooks() {
    // Bound by reference: the assignments below change the symbol layer's own hook table, not a
    // copy.
    SymDemangler& h = SYM_Demangler();
    h.demangle = HLL_Demangle;
    h.demangleType = HLL_DemangleForDisplay;
    h.mangleName = HLL_ManglePatterns;
    h.mangleQualifiedType = HLL_MangleQualifiedType;
    SYM_SetSubObjectLister(HLL_ListSubObjects);
    SYM_SetTypeDescriber(HLL_TypeDescription);
    SymHllSelection& selection = SYM_HllSelection();
    // The lambda discards any result of HLL_SelectExpression, so the two signatures need not
    // match.
    selection.select = [](const char* expression) { HLL_SelectExpression(expression); };
    selection.variableMenu = HLL_PrepareVariableMenu;
}

// State that must also return to its start on a reset needs a call in ResetEngine too.
void HLL_Register() {
    HLL_InstallSymbolHooks();
    HLL_InstallEngine();
    HLL_InstallVarSetup();
    HLL_InstallRunConditions();
    HLL_ResetFormats();
    HOST_RegisterReset(ResetEngine);
}
