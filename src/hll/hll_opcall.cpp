// C++ operator functions: an operator with a class operand calls the class's operator function on
// the target instead of working on the bytes.
#include <string>

#include "hll/hll_call.h"
#include "hll/hll_class.h"
#include "hll/hll_code.h"
#include "hll/hll_frame.h"

namespace {

// The minimum and maximum operators of the GNU extension.
constexpr int kMinOp = 25, kMaxOp = 26;

const char* BinaryText(int op, int sub) {
    switch (op) {
    case HOP_ADD: return "+";
    case HOP_SUB: return "-";
    case HOP_MUL: return "*";
    case HOP_DIV: return "/";
    case HOP_MOD: return "%";
    case HOP_SHL: return "<<";
    case HOP_SHR: return ">>";
    case HOP_ANDAND: return "&&";
    case HOP_OROR: return "||";
    case HOP_AND: return "&";
    case HOP_OR: return "|";
    case HOP_XOR: return "^";
    case HOP_EQ: return "==";
    case HOP_NE: return "!=";
    case HOP_LT: return "<";
    case HOP_GT: return ">";
    case HOP_LE: return "<=";
    case HOP_GE: return ">=";
    case HOP_ASSIGN: return "=";
    case HOP_INDEX: return "[]";
    case kMinOp: return "<?";
    case kMaxOp: return ">?";
    case HOP_OPASSIGN:
        switch (sub) {
        case HOP_ADD: return "+=";
        case HOP_SUB: return "-=";
        case HOP_MUL: return "*=";
        case HOP_DIV: return "/=";
        case HOP_MOD: return "%=";
        case HOP_AND: return "&=";
        case HOP_OR: return "|=";
        case HOP_XOR: return "^=";
        default: return nullptr;
        }
    default: return nullptr;
    }
}

const char* UnaryText(int op) {
    switch (op) {
    case HOP_NEG: return "-";
    case HOP_NOT: return "!";
    case HOP_COMPL: return "~";
    case HOP_PREINC: case HOP_POSTINC: return "++";
    case HOP_PREDEC: case HOP_POSTDEC: return "--";
    default: return nullptr;
    }
}

// The operator function of the operand's class called with the argument (none for a unary
// operator): a method gets the object as this; any other member of the name (a pointer to a
// function) gets the object's address and the argument.
HllValue* CallOperator(HllValue* operand, const char* text, HllValue* argument, bool typeOnly) {
    if (!text) HLL_RaiseError("#hll_invop");
    HllValue* o = HLL_Convert(operand, false);
    HllType* t = HLL_Resolve(o->type);
    if (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) HLL_RaiseError("#hll_faterr");
    const std::string name = std::string("operator") + text;
    HllValue* args[2] = {nullptr, argument};
    const int n = argument ? 1 : 0;
    HllValue* self = nullptr;
    HllValue* f = HLL_FindMethod(o, name.c_str(), args + 1, n, typeOnly ? nullptr : &self);
    if (!f) {
        f = HLL_MemberOfObject(o, name.c_str(), "#hll_smnotstr");
        if (!typeOnly) self = HLL_AddressOf(o);
    }
    if (typeOnly) {
        HllType* ft = HLL_Resolve(f->type);
        if (ft->typeKind == HK_POINTER && ft->kindData) ft = HLL_Resolve(static_cast<HllType*>(ft->kindData));
        return HLL_NewTypeOnlyValue(ft->kindData ? static_cast<HllType*>(ft->kindData) : HLL_Builtin(0), HLL_STORE_NONE);
    }
    if (!HLL_WritesAllowed()) HLL_RaiseError("#hll_fcnoni");
    HLL_SaveRegistersForCall();
    if (!self) return HLL_CallTargetFunc(f, n, args + 1);
    args[0] = self;
    return HLL_CallTargetFunc(f, n + 1, args);
}

}  // namespace

bool HLL_IsClassOperand(const HllValue* v) {
    const ProgramFormat* language = HLL_Language();
    if (!language || !(language->languageFlags & 0x02)) return false;
    const HllType* t = HLL_Resolve(v->type);
    if (t && t->typeKind == HK_REFERENCE) t = HLL_Resolve(static_cast<HllType*>(t->kindData));
    return t && t->typeKind == HK_STRUCT;
}

HllValue* HLL_CallBinaryOperator(HllValue* left, HllValue* right, int op, int sub, bool typeOnly) {
    return CallOperator(left, BinaryText(op, sub), HLL_Convert(right, false), typeOnly);
}

HllValue* HLL_CallUnaryOperator(HllValue* operand, int op, bool typeOnly) {
    return CallOperator(operand, UnaryText(op), nullptr, typeOnly);
}
