#include "views/data_args.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/exprvalue.h"
#include "expr/expr.h"

std::uint32_t DATA_ClassOnlyArgument(std::uint32_t type, const char* from) {
    if (!(type & PAR_BIT_EMPTY)) return 0;
    for (const char* p = from; p < CBF_Cursor(); ++p)
        if (*p != ' ' && *p != '\t' && *p != ',') return PAR_Result().value.adr.access;
    return 0;
}

DataRange DATA_ReadRange() {
    DataRange out;
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | PAR_BIT_RANGE | CBF_ARG_SIMPLE | CBF_ARG_EMPTY | CBF_ARG_OPTIONS);
    const ExprValue& r = PAR_Result();
    if (type & PAR_BIT_ADDRRANGE) {
        out.start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        out.end = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address);
        out.given = true;
    } else if (type & PAR_BIT_RANGE) {
        out.start = AddressValue{static_cast<std::uint32_t>(r.value.r.elemente[0]), 0};
        out.end = static_cast<std::uint32_t>(r.value.r.elemente[1]);
        out.given = true;
    }
    if (out.given) EMU_ApplyDataClass(&out.start);
    return out;
}
