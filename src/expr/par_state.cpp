// Parser state, the value stack, and the parse-error and warning routines.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "core/cmd.h"
#include "core/error.h"
#include "expr/par_host.h"
#include "expr/par_diag.h"
#include "expr/par_internal.h"

// Keeps one global parser state through which scanning, evaluation and error reporting exchange
// data. Operands wait on a byte stack as entries of varying length, written from g_par.result and
// popped back into result or left. PAR_Error turns a failure into an Error value in the result and
// then leaves by exception or through the host, so callers are written as if it does not come
// back. PAR_Init clears what one evaluation uses and needs g_par.switches set first;
// ParStateKeeper saves and restores the whole state around nested work.
ParState g_par;

namespace {

// Header of one value-stack entry; the value bytes follow on the next 8-byte boundary.
struct StackHeader {
    std::uint32_t type, s_variable, s_adr, s_tos, f_types, length;
    // The + 1 keeps an entry at offset 0 apart from "none": the second entry stores 1 when the
    // first starts at offset 0.
    std::uint32_t below;  // offset of the entry below + 1, 0 at the bottom
    std::uint32_t pad;
};
static_assert(sizeof(StackHeader) == 32);

// Indexed by type number, one distinct bit each, so several types can be joined in a mask; types 1
// to 12 use bit type - 1, for example type 4 gives 0x8.
constexpr std::uint32_t kTypeBits[14] = {0x8000, 0x1,  0x2,   0x4,   0x8,   0x10,  0x20,
                                          0x40,   0x80, 0x100, 0x200, 0x400, 0x800, 0x4000};

std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// The length may claim more than the value can hold; cutting it here bounds both the push and the
// pop copy, while the header keeps the full length.
std::uint32_t ValueBytes(const ExprValue& v) {
    return v.length > PAR_VALUE_SIZE ? static_cast<std::uint32_t>(PAR_VALUE_SIZE) : v.length;
}

// The length must be set before ValueBytes reads it. Members that the header does not hold, such
// as p_ib, keep their old contents in the target.
void CopyOut(const unsigned char* at, ExprValue& to) {
    StackHeader h;
    std::memcpy(&h, at, sizeof h);
    to.type = h.type;
    to.s_variable = h.s_variable;
    to.s_adr = h.s_adr;
    to.s_tos = h.s_tos;
    to.f_types = h.f_types;
    to.length = h.length;
    std::uint32_t n = ValueBytes(to);
    if (n) std::memcpy(&to.value, at + sizeof h, n);
}

// Character before the end of the text, looking past trailing blanks from position.
bool AtEndOfText(const char* position) {
    for (const char* p = position; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\v') return false;
    return true;
}

bool OneOf(std::uint32_t code, std::initializer_list<std::uint32_t> list) {
    for (std::uint32_t c : list)
        if (c == code) return true;
    return false;
}

// While the command line is only checked, errors caused by the unfinished end stay silent.
bool SilentWhileTyping(std::uint32_t code, const char* position) {
    if (!position) return false;
    if (AtEndOfText(position)) {
        char before = position > g_par.input_start ? position[-1] : 0;
        bool sep = before == ' ' || before == '\t' || before == '\v' || before == ';' || before == ',';
        if (!sep) return true;
        if (OneOf(code, {106, 116, 122, 123, 126, 127, 128, 129, 131, 132, 222, 260, 261, 262, 264,
                         265, 269, 272, 273, 274, 275, 276, 344, 381}))
            return true;
        if (code == 246) return before == ';' || before == ',';
        if (code == 253) {
            if (before == ',') return true;
            // a semicolon that follows a colon
            return before == ';' && position - 1 > g_par.input_start && position[-2] == ':';
        }
        return false;
    }
    if (code == 350 || code == 362) {
        char c = *position;
        if ((c == 'A' || c == 'a' || c == 'O' || c == 'o' || c == 'X' || c == 'x') && position[1] == 0)
            return true;
    }
    return code == 381;
}

}  // namespace

ExprValue& PAR_Result() { return g_par.result; }

std::uint32_t PAR_TypeBit(std::uint32_t type) { return type < 14 ? kTypeBits[type] : 0; }

void PAR_CopyText(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Message parameter, routine key, error key and function tables are left alone; PAR_Reset clears
// those, apart from the general table.
void PAR_Init() {
    ParState& g = g_par;
    g.result.type = 0;
    g.result.s_variable = g.result.s_adr = g.result.s_tos = 0;
    g.result.f_types = 0;
    g.result.length = 0;
    g.result.value.u = 0;
    g.stack_count = 0;
    g.stack_top = g.stack_end = 0;
    g.toklen = 0;
    g.toktext[0] = 0;
    g.sympath_len = 0;
    g.sympath[0] = 0;
    g.adrtext_len = 0;
    g.adrtext[0] = 0;
    g.token = 0;
    g.raw = 0;
    g.arg_used = 0;
    g.segment_scanned = g.bankno_scanned = false;
    g.bankno = (g.switches & PAR_SW_BANKNO) ? 1 : 0;
}

// Stores the entry at the first free offset: an 8-byte value at the bottom takes 32 header bytes
// plus 8 and ends at 40, where the next entry starts. Nothing is written before the space check,
// so error 270 leaves the stack as it was.
void PAR_Push_Result() {
    ParState& g = g_par;
    const ExprValue& r = g.result;
    if (g.stack_count == 0 && r.type == 0) return;  // the bottom slot stays empty
    std::size_t at = g.stack_count ? g.stack_end : 0;
    std::uint32_t n = ValueBytes(r);
    std::size_t end = at + sizeof(StackHeader) + Align8(n);
    if (end >= PAR_STACK_BYTES) PAR_Error(270, g.tokstart);
    StackHeader h{r.type,   r.s_variable, r.s_adr, r.s_tos, r.f_types,
                  r.length, g.stack_count ? static_cast<std::uint32_t>(g.stack_top + 1) : 0u, 0};
    std::memcpy(g.stack + at, &h, sizeof h);
    if (n) std::memcpy(g.stack + at + sizeof h, &r.value, n);
    g.stack_top = at;
    g.stack_end = end;
    ++g.stack_count;
}

static void PopInto(ExprValue& to) {
    ParState& g = g_par;
    if (g.stack_count == 0) PAR_Error(271, g.tokstart);
    const unsigned char* at = g.stack + g.stack_top;
    CopyOut(at, to);
    StackHeader h;
    std::memcpy(&h, at, sizeof h);
    g.stack_end = g.stack_top;
    --g.stack_count;
    // The bottom entry stores 0, which less 1 would wrap, so stack_top is left as it is once the
    // stack is empty; the next push then starts at offset 0 anyway.
    if (g.stack_count) g.stack_top = h.below - 1;
}

void PAR_Pop_Left() { PopInto(g_par.left); }
void PAR_Pop_Result() { PopInto(g_par.result); }
// Uses left as the target, so a left operand that is still needed must be read before this call.
void PAR_Pop_Discard() {
    ExprValue& scratch = g_par.left;
    PopInto(scratch);
}

void PAR_ErrorText(std::uint32_t code, const char* position, const char* param) {
    PAR_CopyText(g_par.msgparam, sizeof g_par.msgparam, param ? param : "");
    PAR_Error(code, position);
}

void PAR_InternalError(const char* label, std::uint32_t addrtype, const char* position) {
    std::snprintf(g_par.msgparam, sizeof g_par.msgparam, "%s %X", label, addrtype);
    PAR_Error(377, position);
}

void PAR_Error(std::uint32_t code, const char* position) {
    ParState& g = g_par;
    ExprValue& r = g.result;
    // Both fields are set because the syntax check reports through f_types and the evaluation
    // through type.
    r.type = r.f_types = PAR_BIT_ERROR;
    r.s_variable = 0;
    r.length = 4;
    r.value.error.no = code;
    r.value.error.p_position = position;
    r.p_ib = position;
    std::snprintf(r.value.error.search_item, sizeof r.value.error.search_item, "##PAR_%03u", code);
    if (code == 219 && g.routine_key[0])
        PAR_CopyText(r.value.error.search_item, sizeof r.value.error.search_item, g.routine_key);
    PAR_HostSetErrorPosition(position);
    // The quiet exits come before any host message; PAR_Interpret catches the exception and hands
    // back the Error value built above.
    if ((code == 219 && (g.switches & PAR_SW_QUIETSYMBOL)) || (g.switches & PAR_SW_QUIET))
        throw ParQuietError{};
    PAR_DiagIfOn(PAR_DIAG_INTERPRET, g.input_start, g.switches);
    if (PAR_HostExecuteMode() == 0 && SilentWhileTyping(code, position))
        PAR_HostRaise(nullptr, position);
    PAR_CopyText(g.errkey, sizeof g.errkey, r.value.error.search_item);
    PAR_HostRaise(g.errkey, position);
}

// The token that ended a whole expression must be one the caller allows.
void PAR_CheckEnd() {
    ParState& g = g_par;
    switch (g.token) {
        case TK_END:
            if (PAR_HostExecuteMode() == 0) CBF_Unwind();
            return;
        case TK_BLANK: case TK_COMMA: case TK_SEMI: case TK_EOL:
            return;
        case TK_LPAREN: if (!(g.switches & PAR_SW_OPENPAREN)) PAR_Error(346, g.tokstart); return;
        case TK_RPAREN: if (!(g.switches & PAR_SW_CLOSEPAREN)) PAR_Error(348, g.tokstart); return;
        case TK_LBRACKET: if (!(g.switches & PAR_SW_OPENBRACKET)) PAR_Error(347, g.tokstart); return;
        case TK_RBRACKET: if (!(g.switches & PAR_SW_CLOSEBRACKET)) PAR_Error(347, g.tokstart); return;
        case TK_AT: if (!(g.switches & PAR_SW_AT)) PAR_Error(387, g.tokstart); return;
        // Reached, for example, by 1<2<3: the comparison level takes one operator only, so the
        // second < is left over and gives error 200.
        default: PAR_Error(200, g.tokstart);
    }
}

void PAR_Warning(std::uint32_t code, const char* position) {
    if (code == 499 && PAR_HostExecuteMode() == 0) return;
    char key[16];
    std::snprintf(key, sizeof key, "##PAR_%03u", code);
    PAR_HostShowWarning(key, position);
}

// The flag is kept apart from the pointer so that a null table can mean "no device functions"
// instead of falling back to the module's table.
void PAR_SetDeviceFunctionTable(const FunctionEntry* table) {
    g_par.device_table = table;
    g_par.device_override = true;
}

const FunctionEntry* PAR_DeviceTableInForce() {
    if (g_par.device_override) return g_par.device_table;
    return static_cast<const FunctionEntry*>(CBF_ModuleFunctions());
}

const FunctionEntry* PAR_DeviceFunctionTable() { return PAR_DeviceTableInForce(); }

ParDeviceTableChoice PAR_DeviceTableChoice() { return {g_par.device_table, g_par.device_override}; }
void PAR_RestoreDeviceTableChoice(const ParDeviceTableChoice& choice) {
    g_par.device_table = choice.table;
    g_par.device_override = choice.set;
}
void PAR_SetGeneralFunctionTable(const FunctionEntry* table) { g_par.general_table = table; }

// An empty name counts as no record, so record 0 is tested before record 1 is looked at; callers
// must expect null when either is missing.
const AddressDescriptor* PAR_CurrentDescriptor() {
    const FunctionEntry* t = PAR_DeviceTableInForce();
    if (!t) return nullptr;
    // The second record (_ACCESS) carries the descriptor.
    if (!t[0].name[0] || !t[1].name[0]) return nullptr;
    return static_cast<const AddressDescriptor*>(t[1].link);
}

const char* PAR_MessageParameter() { return g_par.msgparam; }
void PAR_SetMessageParameter(const char* text) {
    PAR_CopyText(g_par.msgparam, sizeof g_par.msgparam, text ? text : "");
}
void PAR_SetRoutineKey(const char* key) {
    PAR_CopyText(g_par.routine_key, sizeof g_par.routine_key, key ? key : "");
}
const char* PAR_SymbolPath() { return g_par.sympath; }
void PAR_SetSymbolAddress(const ParAddress& adr) { g_par.symaddr = adr; }
const char* PAR_AddressText() { return g_par.adrtext; }

static_assert(std::is_trivially_copyable_v<ParState>);
ParStateKeeper::ParStateKeeper() : saved_(std::make_unique<ParState>(g_par)) {}
// Runs during exception unwinding too. The result is part of the state, so a nested value must be
// copied out before the keeper goes.
ParStateKeeper::~ParStateKeeper() { g_par = *saved_; }
