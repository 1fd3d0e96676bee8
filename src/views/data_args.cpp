#include "views/data_args.h"

#include "core/cmd.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

std::uint32_t DATA_ClassOnlyArgument(std::uint32_t type, const char* from) {
    if (!(type & PAR_BIT_EMPTY)) return 0;
    for (const char* p = from; p < CBF_Cursor(); ++p)
        if (*p != ' ' && *p != '\t' && *p != ',') return PAR_Result().value.adr.access;
    return 0;
}
