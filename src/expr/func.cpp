// Expression-function calls: lookup in the device and general tables, reading and checking the
// arguments, calling the handler and taking its result over.
#include <cstdio>
#include <cstring>

#include "expr/access_h8.h"
#include "expr/par_internal.h"

namespace {

ParState& g = g_par;

// The general device's symbol and segment functions: no symbols without the symbol database.
void GeneralNoSymbol(void* result, void* const*) {
    PAR_SetRoutineKey("#sym_notavail");
    std::int64_t fail = -1;
    std::memcpy(result, &fail, sizeof fail);
}

const FunctionEntry kGeneralBase[] = {
    {0, "_SYMBOL", GeneralNoSymbol, nullptr, PAR_ADDRESS, 1, 1, {PAR_STRING}},
    {0, "_ACCESS", nullptr, &PAR_Empty_Descriptor, 0, 0, 0, {}},
    {0, "_SEGMENT", GeneralNoSymbol, nullptr, PAR_ADDRESS, 1, 1, {PAR_STRING}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

int SearchTable(const FunctionEntry* table, const char* name, const FunctionEntry** found) {
    // A table may continue in another, and that one in a further one (the debugger's own
    // functions, its register functions, the views' memory functions); a cycle ends the search.
    int continued = 0;
    for (const FunctionEntry* e = table; e;) {
        if (!e->name[0]) {
            if (continued == 8 || !e->link) return 2;
            ++continued;
            e = static_cast<const FunctionEntry*>(e->link);
            continue;
        }
        if (std::strncmp(e->name, name, sizeof e->name) == 0) {
            *found = e;
            return e->flags ? 1 : 0;
        }
        ++e;
    }
    return 2;
}

const char* TypeName(std::uint32_t t) {
    switch (t) {
        case PAR_BOOLEAN: return "BOOLEAN";
        case PAR_BINARY: case PAR_HEX: case PAR_INTEGER: case PAR_ASCII: return "INTNUMERIC";
        case PAR_FLOAT: return "FLOAT";
        case PAR_STRING: return "STRING";
        case PAR_RANGE: return "RANGE";
        case PAR_ADDRESS: return "ADDRESS";
        case PAR_ADDRRANGE: return "ADDRESSRANGE";
        case PAR_TIME: return "TIME";
        case PAR_TIMERANGE: return "TIMERANGE";
        default: return "BITMASK";
    }
}

bool IntClass(std::uint32_t t) {
    return t == PAR_BINARY || t == PAR_HEX || t == PAR_INTEGER || t == PAR_ASCII;
}

void* StoreArgument(std::uint32_t position, const char* pos) {
    const ExprValue& r = g.result;
    if (position >= 5) PAR_Error(382, pos);
    if (r.type < 1 || r.type > 13) PAR_Error(258, pos);
    std::size_t n = r.length > PAR_VALUE_SIZE ? PAR_VALUE_SIZE : r.length;
    std::size_t at = (g.arg_used + 7) & ~std::size_t{7};
    if (at + n > PAR_ARGAREA_BYTES) PAR_Error(257, pos);
    std::memcpy(g.argarea + at, &r.value, n);
    g.arg_used = at + (n ? n : 1);
    return g.argarea + at;
}

void CheckAddressResult(const ParAddress& a, const char* pos) {
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d) PAR_Error(358, pos);
    if (!PAR_AddrTypeKnown(a.type)) PAR_Error(224, pos);
    if (a.access & 0xFFFF) {
        ParAddrGroup grp = PAR_AddrGroup(a.type, a.access);
        bool allowed = (grp == ADRG_SEGMENT && d->segments) || grp == ADRG_REAL || grp == ADRG_64 ||
                       a.type == 5 || a.type == 7;
        if (!allowed) PAR_Error(256, pos);
    }
}

std::uint64_t AddrKey(const ParAddress& a) {
    if (PAR_AddrGroup(a.type, a.access) == ADRG_REAL)
        return ((a.address >> 16) & 0xFFFF) * 16 + (a.address & 0xFFFF);
    return a.address;
}

// A plain number where a function wants an address is an address without access class, and a
// range of numbers an address range, as the address arguments of commands take them.
void NumbersAsAddresses(std::uint32_t want) {
    ExprValue& r = g.result;
    const AddressDescriptor* d = PAR_CurrentDescriptor();
    if (!d) return;
    if (want == PAR_ADDRESS && IntClass(r.type)) {
        const std::uint64_t v = r.value.u;
        r.value.adr = ParAddress{d->type, 0, v, 0};
        r.type = PAR_ADDRESS;
        r.length = sizeof(ParAddress);
    } else if (want == PAR_ADDRRANGE && r.type == PAR_RANGE && r.value.r.elnumber <= PAR_ADDRRANGE_MAX) {
        ParAddrRange a{};
        a.elnumber = r.value.r.elnumber;
        for (std::uint32_t i = 0; i < a.elnumber; ++i) a.elemente[i] = ParAddress{d->type, 0, r.value.r.elemente[i], 0};
        std::memcpy(&r.value.adrr, &a, sizeof a);
        r.type = PAR_ADDRRANGE;
        PAR_SetAddrRangeLength(r);
    }
}

void TakeResult(const FunctionEntry* e, const char* pos) {
    ExprValue& r = g.result;
    const ParValueData& src = g.left.value;
    std::uint32_t t = e->result_type;
    r.type = t;
    if (t < 1 || t > 13) return;
    switch (t) {
        case PAR_BOOLEAN: case PAR_BINARY: case PAR_HEX: case PAR_INTEGER: case PAR_ASCII:
        case PAR_TIME:
            r.value.u = src.u;
            r.length = 8;
            break;
        case PAR_FLOAT: case PAR_BITMASK:
            std::memcpy(&r.value, &src, 16);
            r.length = 16;
            break;
        case PAR_STRING: {
            std::size_t n = strnlen(src.s, PAR_VALUE_SIZE);
            if (n > PAR_TEXT_MAX) PAR_Error(398, pos);
            std::memcpy(r.value.s, src.s, n + 1);
            r.length = static_cast<std::uint32_t>(n + 1);
            break;
        }
        case PAR_RANGE: {
            std::uint32_t n = src.r.elnumber;
            if (n < 2 || n > PAR_RANGE_MAX || (n & 1)) PAR_Error(256, pos);
            for (std::uint32_t i = 1; i < n; ++i)
                if (src.r.elemente[i] < src.r.elemente[i - 1]) PAR_Error(256, pos);
            std::memcpy(&r.value.r, &src.r, 8 + n * 8);
            PAR_SetRangeLength(r);
            break;
        }
        case PAR_ADDRESS:
            CheckAddressResult(src.adr, pos);
            r.value.adr = src.adr;
            r.length = sizeof(ParAddress);
            g.segment_scanned = true;
            break;
        case PAR_ADDRRANGE: {
            std::uint32_t n = src.adrr.elnumber;
            if (n < 2 || n > PAR_ADDRRANGE_MAX || (n & 1)) PAR_Error(256, pos);
            CheckAddressResult(src.adrr.elemente[0], pos);
            for (std::uint32_t i = 1; i < n; ++i) {
                const ParAddress& a = src.adrr.elemente[i];
                if (a.access != src.adrr.elemente[0].access) PAR_Error(256, pos);
                if (AddrKey(a) < AddrKey(src.adrr.elemente[i - 1])) PAR_Error(256, pos);
            }
            std::memcpy(&r.value.adrr, &src.adrr, 8 + n * sizeof(ParAddress));
            PAR_SetAddrRangeLength(r);
            g.segment_scanned = true;
            break;
        }
        case PAR_TIMERANGE:
            if (src.tr.start < 0 || src.tr.end < src.tr.start) PAR_Error(256, pos);
            r.value.tr = src.tr;
            r.length = 16;
            break;
        default:
            break;
    }
}

}  // namespace

const FunctionEntry* PAR_GeneralBaseTable() { return kGeneralBase; }

const FunctionEntry* PAR_GeneralFunctionTable() {
    return g.general_table ? g.general_table : kGeneralBase;
}

int PAR_Find_Function(const char* name, const FunctionEntry** found) {
    int rc = 2;
    const FunctionEntry* dev = PAR_DeviceTableInForce();
    if (dev) rc = SearchTable(dev, name, found);
    const FunctionEntry* general = PAR_GeneralFunctionTable();
    if (rc == 2 && general != dev) rc = SearchTable(general, name, found);
    if (rc != 0) return rc;
    if ((*found)->argcount > 5) return 3;
    if (!(*found)->handler) return 4;
    return 0;
}

void PAR_FunctionCallPrimary() {
    ExprValue& r = g.result;
    const char* namepos = g.tokstart;
    char name[256];
    PAR_CopyText(name, sizeof name, g.toktext);
    const FunctionEntry* e = nullptr;
    switch (PAR_Find_Function(name, &e)) {
        case 1: PAR_ErrorText(264, namepos, name);
        case 2: PAR_ErrorText(265, namepos, name);
        case 3: PAR_Error(260, namepos);
        case 4: PAR_Error(261, namepos);
        default: break;
    }
    r.value.frame = ParCallFrame{e, 0};
    std::uint8_t keep = g.raw;
    g.raw = (e->rawmask & 1) ? 1 : 0;
    PAR_Scan();
    std::uint32_t n = 0;
    if (g.token == TK_RPAREN) {
        if (e->argcount > 0) PAR_Error(276, g.tokstart);
    } else {
        if (e->argcount == 0) PAR_Error(272, g.tokstart);
        for (;;) {
            if (g.token == TK_BLANK) PAR_Error(268, g.tokstart);
            const char* argpos = g.tokstart;
            PAR_ParseLevel1();
            if (n >= e->argcount) PAR_Error(274, argpos);
            std::uint32_t want = e->argtypes[n];
            if (want < 1 || want > 13) {
                char num[12];
                std::snprintf(num, sizeof num, "%u", want);
                PAR_ErrorText(262, argpos, num);
            }
            NumbersAsAddresses(want);
            if (!(want == r.type || (IntClass(want) && IntClass(r.type))))
                PAR_ErrorText(273, argpos, TypeName(want));
            ++n;
            if (g.token != TK_COMMA) break;
            g.raw = ((e->rawmask >> n) & 1) ? 1 : 0;
            PAR_Scan();
        }
        g.raw = keep;
        if (g.token != TK_RPAREN) PAR_Error(246, g.tokstart);
        if (n < e->argcount) PAR_Error(275, g.tokstart);
    }
    g.raw = keep;
    void* args[5] = {};
    for (std::uint32_t k = n; k-- > 0;) {
        args[k] = StoreArgument(k, g.tokstart);
        PAR_Pop_Result();
    }
    if (r.type != PAR_CALLFRAME) PAR_Error(259, g.tokstart);
    std::uint32_t var = r.s_variable, adr = r.s_adr;
    std::memset(&g.left.value, 0, 16);
    e->handler(&g.left.value, args);
    g.arg_used = 0;
    TakeResult(e, namepos);
    r.s_variable = var;
    r.s_adr = adr;
}

std::uint32_t PAR_Syntax_FunctionCall() {
    ExprValue& r = g.result;
    g.raw = 1;
    PAR_Scan_Syntaxcheck();
    if (g.token != TK_RPAREN) {
        for (;;) {
            if (g.token != TK_STRING) PAR_Error(253, g.tokstart);
            PAR_Scan_Syntaxcheck();
            if (g.token != TK_COMMA) break;
            g.raw = 1;
            PAR_Scan_Syntaxcheck();
        }
        if (g.token != TK_RPAREN) PAR_Error(246, g.tokstart);
    }
    r.f_types = 0x4FFF;
    return 0x4FFF;
}
