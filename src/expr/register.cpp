// The expression layer's registrations: the parser services of the argument readers and its resets.
#include "expr/register.h"

#include "core/reset.h"
#include "core/services.h"
#include "expr/expr.h"
#include "expr/genfunc.h"
#include "expr/genfunc_internal.h"
#include "expr/par_host.h"

void PAR_Register() {
    HostParserServices& p = HOST_Parser();
    p.evaluate = PAR_Evaluate;
    p.result = PAR_Result;
    p.currentDescriptor = PAR_CurrentDescriptor;
    p.setRadixMode = PAR_SetRadixMode;
    for (HostResetFn fn : {PAR_Reset, PAR_HostReset, PAR_ResetGeneralFunctions, GENF_ResetNeighbours})
        HOST_RegisterReset(fn);
}
