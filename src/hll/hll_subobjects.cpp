// The sub-objects of a variable for sYmbol.ForEach, from its type: the members of a structure or
// union (its bases and the members the compiler made left out), the target of a pointer and the
// elements of an array within its known bounds.
#include "hll/hll_subobjects.h"

#include "hll/hll_value.h"
#include "sym/sym.h"
#include "sym/sym_commands.h"

namespace {

constexpr std::uint8_t kArtificial = 0x10, kStatic = 0x08;

}  // namespace

void HLL_ListSubObjects(const SymbolItem* variable, const std::string& expression, int kinds, std::vector<std::string>* out) {
    if (variable->kind != SYM_KIND_VARIABLE) return;
    const HllType* t = HLL_Resolve(static_cast<const SymbolTyped*>(variable)->type);
    if (!t) return;
    if ((kinds & SYM_SUBOBJECT_MEMBERS) && (t->typeKind == HK_STRUCT || t->typeKind == HK_UNION)) {
        const auto* members = static_cast<const HllMember*>(t->kindData);
        const HllClassHeader* header = (t->typeFlags & 0x08) ? SYM_ClassHeader(t) : nullptr;
        const int bases = header ? header->baseCount : 0;
        const int count = static_cast<int>(t->count & 0xFFFF);
        for (int i = bases; members && i < count; ++i) {
            const HllMember& m = members[i];
            if (!m.name || !m.nameLength || (m.attributes & (kArtificial | kStatic))) continue;
            out->push_back(expression + "." + std::string(m.name, m.nameLength));
        }
    }
    if ((kinds & SYM_SUBOBJECT_POINTERS) && t->typeKind == HK_POINTER) out->push_back("*" + expression);
    if ((kinds & SYM_SUBOBJECT_ARRAYS) && t->typeKind == HK_ARRAY && t->kindData) {
        const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
        for (std::int64_t i = b->lower; i <= b->upper; ++i) out->push_back(expression + "[" + std::to_string(i) + "]");
    }
}
