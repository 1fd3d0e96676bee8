// The evaluator of prefix expression code: C semantics on target data in three modes (evaluate,
// skip, type only).
#include "hll/hll_eval.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "hll/hll_call.h"
#include "hll/hll_class.h"
#include "hll/hll_frame.h"
#include "hll/hll_parse.h"
#include "hll/hll_varnew.h"
#include "sym/sym_frame.h"

namespace {

const HllCell* Cells(const HllCode* c) { return c->cells; }
// Every opcode is fetched through here, so a counter that runs off either end of the code raises
// an error instead of reading past the cells. A counter equal to `count` is already outside.
// Operand cells are read directly and rely on the node's layout.
std::uint32_t Op(const HllCode* c, int pc) {
    if (pc < 0 || pc >= c->count) HLL_RaiseError("#hll_faterr");
    return c->cells[pc].w[0];
}
template <class T>
T* Ptr(const HllCode* c, int pc) {
    return static_cast<T*>(const_cast<void*>(Cells(c)[pc].p));
}
// The cells a text takes with its terminating zero, 16 characters to a cell: 15 characters give 31
// / 16 = 1, 16 characters give 32 / 16 = 2. The callers add the fixed cells of the node to step
// over it.
int TextCells(const char* text) { return (static_cast<int>(std::strlen(text)) + 16) / 16; }

// What a skipped node returns. The callers here that skip a tree ignore the value and want just
// the moved counter.
HllValue* Placeholder() { return HLL_NewIntValue(HLL_Builtin(6), 1); }
HllValue* Bool(int v) { return HLL_NewIntValue(HLL_Builtin(5), v ? 1 : 0); }

bool IsClass(const HllValue* v) { return HLL_IsClassOperand(v); }

// Type-only evaluation reads nothing: values stand for themselves by their zeroed caches.
struct NoReads {
    bool saved;
    // Reads are only ever turned off here, never on, so an evaluation nested in a type-only one
    // keeps them off. The former setting comes back when the scope ends.
    explicit NoReads(int mode) : saved(HLL_NoReads()) {
        if (mode == HLL_TYPE_ONLY) HLL_SetNoReads(true);
    }
    ~NoReads() { HLL_SetNoReads(saved); }
};

// Turns the escapes of a literal into bytes in scratch memory. `n` counts the decoded bytes
// without the added zero, so a zero byte written as an escape counts as text and does not end it.
void Decode(const char* text, int length, int* n, char** out) {
    // The source length plus one is room enough as long as each escape takes at least one source
    // character for the one byte it gives.
    char* d = static_cast<char*>(HLL_ScratchAlloc(static_cast<std::size_t>(length) + 1));
    int k = 0;
    for (const char* p = text; p < text + length;) {
        const int c = HLL_ReadEscape(&p);
        d[k++] = static_cast<char>(c);
    }
    d[k] = 0;
    *n = k;
    *out = d;
}

// Looks a name up with the PC and PP registers set to all ones, so that the current code location
// does not take part in the search.
HllValue* GlobalSymbol(const char* name) {
    SymRegisterBlock* regs = SYM_TargetAccess().currentRegisters();
    const std::uint32_t pc = regs->r[SYM_REG_PC], pp = regs->r[SYM_REG_PP];
    regs->r[SYM_REG_PC] = regs->r[SYM_REG_PP] = 0xFFFFFFFFu;
    SymbolItem* item = SYM_ResolvePath(name);
    // The registers go back before the result is tested, so the error for an unknown name also
    // leaves them as they were.
    regs->r[SYM_REG_PC] = pc;
    regs->r[SYM_REG_PP] = pp;
    if (!item) HLL_RaiseErrorWithText("#hll_noglobal", name);
    return HLL_SymbolValue(item);
}

// The storage a symbol's value would have, for the type-only mode, which must tell objects in
// memory from registers without building the value.
int SymbolStorage(const SymbolItem* item) {
    const std::uint8_t c = item->itemClass;
    if (c == 0) return HLL_STORE_NONE;
    if (c == 0x12 || c == 0x14 || c == 0x94) return HLL_STORE_REGISTER;
    return HLL_STORE_MEMORY;
}

// A string literal copied into a char array: its text and the terminating zero, cut at the
// array's end so that the bytes behind the array stay as they are.
void WriteIntoArray(const char* text, std::uint32_t address, std::uint32_t accessClass, std::uint32_t size) {
    int n = 0;
    char* decoded = nullptr;
    Decode(text, static_cast<int>(std::strlen(text)), &n, &decoded);
    // With an array of 8, a text of 3 characters writes 4 bytes with its zero, while a text of 8
    // writes 8 bytes and no zero, as C does for an initialised char array.
    const std::uint32_t length = static_cast<std::uint32_t>(n) + 1 < size ? static_cast<std::uint32_t>(n) + 1 : size;
    HLL_WriteTarget(address, accessClass, reinterpret_cast<const std::uint8_t*>(decoded), static_cast<int>(length));
}

// A string literal into an array in a host buffer: as much of it as fits before a zero.
void WriteIntoHostArray(const char* text, const HllValue* l, std::uint32_t size) {
    // An array without room is left alone; the cut below would otherwise come to index -1.
    if (size == 0) return;
    int n = 0;
    char* decoded = nullptr;
    Decode(text, static_cast<int>(std::strlen(text)), &n, &decoded);
    // Unlike the target array, the host one always ends in a zero: "abcdef" into 4 bytes stores
    // "abc" and the zero.
    const int k = std::min(n, static_cast<int>(size) - 1);
    decoded[k] = 0;
    if (!HLL_WriteDebuggerVariable(l->address, l->offset, reinterpret_cast<const std::uint8_t*>(decoded), k + 1))
        HLL_RaiseError("#hll_nolvalue");
}

// The number of elements of a comma list at pc (consecutive comma cells and one more).
int ListLength(const HllCode* code, int pc) {
    // A list a, b, c stands in prefix order as two comma cells followed by a, b and c, so two
    // commas count as 3 elements. The callers then add the count less one to the counter to stand
    // on the first element.
    int n = 1;
    while (Op(code, pc + n - 1) == HOP_COMMA) ++n;
    return n;
}

// Compares by the form of the right side: a string literal against target memory, a value list
// against the members of a struct, anything else as two values. `negate` turns the answer for !=.
HllValue* Equality(HllType* expected, const HllCode* code, int* pc, int mode, bool negate) {
    (void)expected;
    HllValue* l = HLL_EvalTree(nullptr, code, pc, mode);
    const std::uint32_t rop = Op(code, *pc);
    // The left value is taken as an address and the literal is compared with the bytes there, so p
    // == "abc" compares text and not pointers. In the type-only mode the literal goes through the
    // general path below.
    if (rop == HOP_STRING && mode == HLL_EVALUATE) {
        const char* text = Cells(code)[*pc + 1].text;
        const int n = static_cast<int>(std::strlen(text));
        *pc += TextCells(text) + 3;
        const std::uint32_t at = static_cast<std::uint32_t>(HLL_ValueObjectToInt64(l));
        // Operation 5 asks for "differs", 1 for "equal".
        return HLL_StringLiteral(text, n, at, negate ? 5 : 1);
    }
    HllType* lt = HLL_Resolve(l->type);
    if (rop == HOP_COMMA && lt->typeKind == HK_STRUCT) {
        const int m = ListLength(code, *pc);
        *pc += m - 1;
        const HllClassHeader* h = SYM_ClassHeader(lt);
        // The first entries of a class's member table are its bases, and the list has no values
        // for them. With 2 bases the first value belongs to entry 2.
        int index = h ? h->baseCount : 0;
        bool equal = true;
        for (int k = 0; k < m; ++k, ++index) {
            // More values than members is an error. Fewer are accepted, and then just the members
            // named by the list are compared.
            if (index >= static_cast<int>(lt->count & 0xFFFF)) HLL_RaiseError("#hll_tmvalues");
            const HllMember& mem = static_cast<const HllMember*>(lt->kindData)[index];
            // After the first difference the remaining values are not evaluated, so their side
            // effects do not happen, but the counter must still pass over them to reach the node
            // behind the list.
            if (!equal) {
                HLL_EvalTree(nullptr, code, pc, HLL_SKIP);
                continue;
            }
            HllValue* e = HLL_EvalTree(mem.type, code, pc, mode);
            // A static member does not lie in the object; its value comes from its own symbol. The
            // same choice is made when a list is assigned.
            HllValue* field = (mem.attributes & 0x08) && mem.staticItem ? HLL_SymbolValue(mem.staticItem) : HLL_MemberByIndex(l, index);
            if (mode == HLL_EVALUATE) equal = HLL_Equal(field, e);
        }
        return Bool(negate ? !equal : equal);
    }
    // The left type is handed down as the expected one, which lets a bare enumerator or TRUE on
    // the right find its meaning in Unresolved.
    HllValue* r = HLL_EvalTree(l->type, code, pc, mode);
    // The type-only mode answers before the class operators are looked at, so it reports a truth
    // value for class operands too.
    if (mode != HLL_EVALUATE) return Bool(0);
    int eq;
    if (lt->typeKind == HK_EXTRACT) eq = HLL_ExtractEqual(l, r);
    else if (IsClass(l) || IsClass(r)) return HLL_CallBinaryOperator(l, r, negate ? HOP_NE : HOP_EQ, 0, false);
    else eq = HLL_Equal(l, r);
    return Bool(negate ? !eq : eq);
}

// Tries the special right sides first (a string into a host array, a string into target memory, a
// value list) and falls back to a plain assignment. The special forms return the left object
// marked stale, so that its cached bytes are not taken for the new contents.
HllValue* Assignment(const HllCode* code, int* pc, int mode) {
    HllValue* l = HLL_EvalTree(nullptr, code, pc, mode);
    const std::uint32_t rop = Op(code, *pc);
    HllType* lt = HLL_Resolve(l->type);
    const bool array = lt->typeKind == HK_ARRAY && l->storage == HLL_STORE_MEMORY;
    if (rop == HOP_STRING && mode == HLL_EVALUATE && lt->typeKind == HK_ARRAY && l->storage == HLL_STORE_HOST) {
        const char* text = Cells(code)[*pc + 1].text;
        *pc += TextCells(text) + 3;
        // When writes are not allowed the string forms store nothing and raise no error; the left
        // object is still returned.
        if (HLL_WritesAllowed()) WriteIntoHostArray(text, l, lt->size);
        l->stale = 1;
        return l;
    }
    // A string assigned to a pointer goes to the memory the pointer points to; the pointer itself
    // keeps its value.
    if (rop == HOP_STRING && mode == HLL_EVALUATE && (lt->typeKind == HK_POINTER || array)) {
        const int start = *pc;
        const char* text = Cells(code)[*pc + 1].text;
        // An array is written at its own place, a pointer's text at the address it holds.
        const std::uint32_t at = array ? l->address + static_cast<std::uint32_t>(l->offset)
                                       : static_cast<std::uint32_t>(HLL_ValueObjectToInt64(l));
        // A null pointer has no memory to take the text, so the node is left unread and the plain
        // assignment below evaluates the literal as a value.
        if (at != 0) {
            *pc += TextCells(text) + 3;
            // The array form stops at the array's size. Through a pointer no size is known, so the
            // whole text and its zero are written.
            if (HLL_WritesAllowed() && array) WriteIntoArray(text, at, l->accessClass, lt->size);
            else if (HLL_WritesAllowed()) HLL_StringLiteral(text, static_cast<int>(std::strlen(text)), at, 0);
            l->stale = 1;
            return l;
        }
        *pc = start;
    }
    if (rop == HOP_COMMA && (lt->typeKind == HK_STRUCT || lt->typeKind == HK_EXTRACT)) {
        const int m = ListLength(code, *pc);
        *pc += m - 1;
        if (lt->typeKind == HK_STRUCT) {
            // Values are matched with members as in Equality, from the first entry behind the
            // bases.
            const HllClassHeader* h = SYM_ClassHeader(lt);
            int index = h ? h->baseCount : 0;
            for (int k = 0; k < m; ++k, ++index) {
                // The count is tested as the list is walked, so with 3 values for 2 members the
                // first two are already stored when the error is raised.
                if (index >= static_cast<int>(lt->count & 0xFFFF)) HLL_RaiseError("#hll_tmvalues");
                const HllMember& mem = static_cast<const HllMember*>(lt->kindData)[index];
                HllValue* e = HLL_EvalTree(mem.type, code, pc, mode);
                // The type-only mode still walks each value, since this moves the counter and
                // finds errors in the values' types.
                if (mode != HLL_EVALUATE) continue;
                HllValue* field = (mem.attributes & 0x08) && mem.staticItem ? HLL_SymbolValue(mem.staticItem) : HLL_MemberByIndex(l, index);
                HLL_Assign(field, e);
            }
        } else {
            const auto* x = static_cast<const HllExtractBounds*>(lt->kindData);
            HllType* et = HLL_Resolve(x->element);
            for (int k = 0; k < m; ++k) {
                HllValue* e = HLL_EvalTree(et, code, pc, mode);
                if (mode != HLL_EVALUATE) continue;
                HllValue* element = HLL_NewMemoryValue(et, l->address, l->accessClass);
                // The offset of a slice's object is that of the whole array, so the slice's start
                // is added here. With lower bound 0, a slice starting at 2 and 4-byte elements,
                // the values go to offsets 8, 12 and so on.
                element->offset = l->offset + (x->first - x->lower + k) * static_cast<int>(et->size);
                HLL_Assign(element, e);
            }
        }
        l->stale = 1;
        return l;
    }
    HllValue* r = HLL_EvalTree(l->type, code, pc, mode);
    // An assignment has the type of its left side, so no store is needed to know it.
    if (mode != HLL_EVALUATE) return l;
    if (lt->typeKind == HK_EXTRACT) return HLL_AssignExtract(l, r);
    // A class object of the same class is copied; any other class operand takes the operator.
    if (IsClass(l) && !(IsClass(r) && HLL_Resolve(r->type)->size == lt->size)) return HLL_CallBinaryOperator(l, r, HOP_ASSIGN, 0, false);
    // Two class operands reach this copy when their resolved types have equal sizes; the size is
    // what the test above compares.
    return HLL_Assign(l, r);
}

// A copy of an extract type with bounds of its own, for a slice built around or inside it.
HllType* CopyExtract(const HllType* t, const HllExtractBounds& bounds) {
    // The new bounds and type are scratch copies, because the given type may be in use by other
    // values and must keep its own bounds. They last as long as the expression's arena.
    auto* xb = static_cast<HllExtractBounds*>(HLL_ScratchAlloc(sizeof(HllExtractBounds)));
    *xb = bounds;
    auto* copy = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType)));
    *copy = *t;
    copy->kindData = xb;
    return copy;
}

// Applies one subscript. Slices and subscripts of slices come first in every mode, then the
// type-only answer, and only then the forms that may read the target or call an operator.
HllValue* IndexValue(HllValue* a, HllValue* i, int mode) {
    HllType* at = HLL_Resolve(a->type);
    if (i->type->typeKind == HK_RANGEVALUE || at->typeKind == HK_EXTRACT) {
        HllValue* b = HLL_PointerTarget(nullptr, a);
        std::int32_t low, high;
        if (i->type->typeKind == HK_RANGEVALUE) HLL_RangeBounds(i, &low, &high);
        else low = high = HLL_ValueObjectToInt32(i);
        HllType* bt = HLL_Resolve(b->type);
        // Extracts around the array are rebuilt around the new one, innermost last.
        HllType* chain[16];
        // Walks inward through nested slices and notes them, outermost first. Afterwards `bt` is
        // the type inside the last one noted.
        int depth = 0;
        while (bt->typeKind == HK_EXTRACT && depth < 16) {
            chain[depth++] = bt;
            bt = HLL_Resolve(static_cast<HllExtractBounds*>(bt->kindData)->element);
        }
        if (depth) {
            // Slicing inside an extract selects elements of its element array; an extract whose
            // elements are no array is sliced itself, counting from its first selected element.
            HllType* inner = nullptr;
            if (bt->typeKind == HK_ARRAY || bt->typeKind == HK_PACKED) {
                inner = HLL_NewExtractType(bt, low, high);
            } else {
                // The innermost slice leaves the chain, since it is replaced by `inner` and must
                // not be wrapped around it again.
                const auto* within = static_cast<const HllExtractBounds*>(chain[--depth]->kindData);
                inner = CopyExtract(chain[depth], *within);
                auto* xb = static_cast<HllExtractBounds*>(inner->kindData);
                // Subscripts count from the slice's first element: for a slice that starts at 2,
                // the subscript 1..3 selects 3..5.
                xb->first = within->first + low;
                // A high bound below the low one gives a slice of the one element at `low`.
                xb->last = within->first + std::max(low, high);
            }
            // Wraps from the inside out, because the size of each outer type depends on the one
            // just built within it.
            for (int k = depth; k-- > 0;) {
                HllType* outer = CopyExtract(chain[k], *static_cast<HllExtractBounds*>(chain[k]->kindData));
                auto* xb = static_cast<HllExtractBounds*>(outer->kindData);
                xb->element = inner;
                // The size covers the full bounds and not just the selected part: bounds 0..9
                // around an inner type of 4 bytes give 40.
                outer->size = static_cast<std::uint32_t>(xb->upper - xb->lower + 1) * inner->size;
                inner = outer;
            }
            return HLL_NewExtractValue(b, inner);
        }
        return HLL_NewExtractValue(b, HLL_NewExtractType(bt, low, high));
    }
    if (mode == HLL_TYPE_ONLY) {
        HllType* e = nullptr;
        // The element type is read from the type alone. This comes before the class test, so no
        // operator is called to learn a type.
        if (at->typeKind == HK_ARRAY || at->typeKind == HK_PACKED) e = static_cast<HllArrayBounds*>(at->kindData)->element;
        else if (at->typeKind == HK_POINTER) e = static_cast<HllType*>(at->kindData);
        else e = HLL_Builtin(3);
        // An element of a host object stays a host object; for the others memory is assumed, which
        // lets the address operator accept the element.
        return HLL_NewTypeOnlyValue(e, a->storage == HLL_STORE_HOST ? HLL_STORE_HOST : HLL_STORE_MEMORY);
    }
    if (IsClass(a)) return HLL_CallBinaryOperator(a, i, HOP_INDEX, 0, false);
    // A subscript on a union picks a member by its position. With 3 members, 0 to 2 select one,
    // and any other number gives the union itself.
    if (at->typeKind == HK_UNION) {
        const std::int64_t k = HLL_ValueObjectToInt64(i);
        if (k >= 0 && k < static_cast<std::int64_t>(at->count & 0xFFFF)) return HLL_MemberByIndex(a, static_cast<int>(k));
        return a;
    }
    return HLL_Index(a, i, nullptr);
}

HllValue* Indexing(const HllCode* code, int* pc, int mode) {
    // HLL_EvalOperand turns an array symbol into a pointer to its element type, so the array's
    // contents are not fetched to reach one element.
    HllValue* a = HLL_EvalOperand(nullptr, code, pc, mode);
    HllValue* i = HLL_EvalOperand(nullptr, code, pc, mode);
    return IndexValue(a, i, mode);
}

// a[i, j] (also a(i, j) in PL/M): each subscript indexes what the one before selected.
HllValue* MultiIndexing(const HllCode* code, int* pc, int mode) {
    // The head takes three cells with the number of subscripts in the second; the object and the
    // subscripts follow. For a[1, 2] the count is 2: first a is indexed by 1, then that result by
    // 2.
    const int n = static_cast<int>(Cells(code)[*pc + 1].w[0]);
    *pc += 3;
    HllValue* a = HLL_EvalOperand(nullptr, code, pc, mode);
    for (int k = 0; k < n; ++k) a = IndexValue(a, HLL_EvalOperand(nullptr, code, pc, mode), mode);
    return a;
}

HllValue* Call(const HllCode* code, int* pc, int mode);

constexpr std::uint32_t kSetBytes = 32;   // a set holds the members 0 to 255

// The set of the values of a type, for a constructor on the right of IN.
HllType* SetOf(HllType* element) {
    // Scratch memory is cleared before use, so that the fields not set here are zero. The element
    // type becomes the expected type of the constructor's members.
    auto* t = static_cast<HllType*>(HLL_ScratchAlloc(sizeof(HllType)));
    std::memset(t, 0, sizeof *t);
    t->typeKind = HK_SET;
    t->size = kSetBytes;
    t->kindData = element;
    return t;
}

// [e0, e1..e2, ...]: the set of the expected set type with the bits of every element or range.
HllValue* SetConstructor(HllType* expected, const HllCode* code, int* pc, int mode) {
    // The cell holds the number of elements behind the first, so a stored 2 means 3 elements.
    const int n = static_cast<int>(Cells(code)[*pc + 1].w[0]) + 1;
    *pc += 3;
    HllType* t = expected ? HLL_Resolve(expected) : nullptr;
    // A constructor has no type of its own and needs a set type from its surroundings, such as the
    // left side of an assignment or the one Membership supplies.
    if (!t || t->typeKind != HK_SET) HLL_RaiseError("#hll_notset");
    // The loop only sets bits, so the members not named depend on the new value's cache starting
    // out as zeros.
    HllValue* set = mode == HLL_EVALUATE ? HLL_NewValue(t) : HLL_NewTypeOnlyValue(t, HLL_STORE_NONE);
    // The bits are kept in the value's cache, so a set type larger than the cache is cut to it. A
    // set of 32 bytes has room for 256 members.
    const int capacity = 8 * static_cast<int>(std::min<std::uint32_t>(t->size, HLL_CACHE_SIZE));
    for (int k = 0; k < n; ++k) {
        HllValue* e = HLL_EvalTree(static_cast<HllType*>(t->kindData), code, pc, mode);
        if (mode != HLL_EVALUATE) continue;
        std::int32_t low = 0, high = 0;
        if (HLL_Resolve(e->type)->typeKind == HK_RANGEVALUE) HLL_RangeBounds(e, &low, &high);
        else low = high = HLL_ValueObjectToInt32(e);
        // Members outside the set are dropped without an error: -3..5 sets bits 0 to 5, and in a
        // set of 256 members 250..300 sets 250 to 255. Member 10 is bit 2 of byte 1.
        for (std::int32_t b = std::max(low, 0); b <= high && b < capacity; ++b)
            set->cache[b / 8] = static_cast<std::uint8_t>(set->cache[b / 8] | (1u << (b % 8)));
    }
    return set;
}

// e IN s: whether bit e of the set is set.
HllValue* Membership(const HllCode* code, int* pc, int mode) {
    ++*pc;
    // The element is evaluated first because its type becomes the member type of a constructor on
    // the right.
    HllValue* e = HLL_EvalTree(nullptr, code, pc, mode);
    HllValue* s = HLL_EvalTree(SetOf(e->type), code, pc, mode);
    if (mode == HLL_SKIP) return Placeholder();
    HllType* t = HLL_Resolve(s->type);
    if (!t || t->typeKind != HK_SET) HLL_RaiseError("#hll_notset");
    if (mode == HLL_TYPE_ONLY) return HLL_NewTypeOnlyValue(HLL_Builtin(1), e->storage);
    const std::int64_t k = HLL_ValueObjectToInt64(e);
    const int size = static_cast<int>(std::min<std::uint32_t>(t->size, HLL_CACHE_SIZE));
    const std::uint8_t* bytes = HLL_ValueBytes(s, 0, size);
    // The range is tested before the byte is read. A number below 0 or past the last bit is simply
    // no member.
    const bool member = bytes && k >= 0 && k < 8 * size && (bytes[k / 8] >> (k % 8)) & 1;
    return HLL_NewIntValue(HLL_Builtin(1), member ? 1 : 0);
}

// PL/M's f(a) calls f, or indexes it when it is an array.
HllValue* CallOrIndex(const HllCode* code, int* pc, int mode) {
    // A counter of its own looks at the operand behind the three head cells, in the type-only mode
    // so that nothing is called. The caller's counter stays on the head, which both MultiIndexing
    // and Call read for their count.
    int at = *pc + 3;
    HllType* t = HLL_Resolve(HLL_EvalTree(nullptr, code, &at, HLL_TYPE_ONLY)->type);
    const bool array = t && (t->typeKind == HK_ARRAY || t->typeKind == HK_PACKED || t->typeKind == HK_EXTRACT);
    return array ? MultiIndexing(code, pc, mode) : Call(code, pc, mode);
}

// The object of a member access at pc (a DOT or ARROW node): moved to the qualifier's base when
// there is one; its member's name goes to `name`.
HllValue* MemberObject(const HllCode* code, int* pc, int mode, const char** name) {
    // The operator is kept before the counter moves, since the cells after it are the name, an
    // optional qualifier node of three cells and then the object.
    const std::uint32_t op = Op(code, *pc);
    *name = Cells(code)[*pc + 1].text;
    *pc += TextCells(*name) + 3;
    const HllType* qualifier = nullptr;
    if (Op(code, *pc) == HOP_QUALIFIER) {
        qualifier = Ptr<HllType>(code, *pc + 1);
        *pc += 3;
    }
    HllValue* object = HLL_EvalTree(nullptr, code, pc, mode);
    if (op == HOP_ARROW) {
        // The pointer is converted first, so that an operand which is not a plain pointer can
        // still become one. If none results, the error names the member.
        HllValue* p = HLL_Convert(object, true);
        if (p->type->typeKind != HK_POINTER) HLL_RaiseErrorWithText("#hll_smnotstrp", *name);
        object = mode == HLL_TYPE_ONLY ? HLL_NewTypeOnlyValue(static_cast<HllType*>(p->type->kindData), HLL_STORE_MEMORY) : HLL_Dereference(p);
    } else if (object->type->typeKind == HK_REFERENCE) {
        // A dot works on the object itself, so a reference is followed before the member is looked
        // for.
        object = HLL_Convert(object, false);
    }
    // With a qualifier the object is narrowed to that base, so the name is then searched from
    // there and not from the full class.
    return qualifier ? HLL_CastToBase(object, qualifier) : object;
}

// The function a call names; for a method of an object, `self` gets the pointer passed as this
// (null for a static method). The arguments' types choose among overloaded methods.
HllValue* Callee(const HllCode* code, int* pc, int mode, HllValue* const* types, int n, HllValue** self) {
    *self = nullptr;
    const std::uint32_t op = Op(code, *pc);
    if (op == HOP_DOTSTAR || op == HOP_ARROWSTAR) {
        ++*pc;
        // HLL_ResolveMethodPointer takes the object by its address: .* has to form it, while the
        // left side of ->* already is one.
        HllValue* object = op == HOP_DOTSTAR ? HLL_EvalAddressOperand(code, pc, mode) : HLL_EvalTree(nullptr, code, pc, mode);
        HllValue* w = HLL_EvalTree(nullptr, code, pc, mode);
        return HLL_ResolveMethodPointer(w, object, self, mode == HLL_TYPE_ONLY);
    }
    // `types` is non-null for a symbol only when Call found its name mangled; other symbols are
    // taken as they stand further down.
    if (op == HOP_SYMBOL && types) {
        // A C++ function among overloads of its name: the one whose parameters fit.
        SymbolItem* item = HLL_ChooseOverload(Ptr<SymbolItem>(code, *pc + 1), types, n);
        *pc += 3;
        return mode == HLL_TYPE_ONLY ? HLL_NewTypeOnlyValue(HLL_SymbolType(item), HLL_STORE_MEMORY) : HLL_SymbolValue(item);
    }
    if (op != HOP_DOT && op != HOP_ARROW) return HLL_EvalOperand(nullptr, code, pc, mode);
    const char* name = nullptr;
    HllValue* object = MemberObject(code, pc, mode, &name);
    // In the type-only mode no this pointer is asked for, since nothing will be called.
    if (HllValue* f = HLL_FindMethod(object, name, types, n, mode == HLL_TYPE_ONLY ? nullptr : self)) return f;
    // When no method fits, the name may be a data member, for example one that holds a function
    // pointer.
    return HLL_MemberOfObject(object, name, "#hll_smnotstr");
}

// A function whose name is mangled may have overloads.
bool IsCppFunction(const SymbolItem* item) {
    const char* name = item->name;
    return item->kind == SYM_KIND_FUNCTION && (std::strncmp(name, "_Z", 2) == 0 || std::strncmp(name, "__Z", 3) == 0);
}

// The types of a call's arguments, from a type-only pass over them; the counter stays.
HllValue** ArgumentTypes(const HllCode* code, int at, int n) {
    // One slot more than needed, so that a call without arguments still asks for some memory.
    HllValue** types = static_cast<HllValue**>(HLL_ScratchAlloc(sizeof(HllValue*) * static_cast<std::size_t>(n + 1)));
    int pc = at;
    // `at` is the position of the function, which stands before the arguments. It is stepped over
    // unevaluated, so its side effects do not happen a second time.
    HLL_EvalTree(nullptr, code, &pc, HLL_SKIP);
    for (int k = 0; k < n; ++k) types[k] = HLL_EvalOperand(nullptr, code, &pc, HLL_TYPE_ONLY);
    return types;
}

// The node holds the argument count, the function and then the arguments. The function is settled
// first, the arguments are evaluated from left to right, and the call itself is left to
// HLL_CallTargetFunc.
HllValue* Call(const HllCode* code, int* pc, int mode) {
    const int n = static_cast<int>(Cells(code)[*pc + 1].w[0]);
    *pc += 3;
    HllValue* self = nullptr;
    const std::uint32_t op = Op(code, *pc);
    // Just the forms that choose among overloads pay for the extra pass over the arguments. A null
    // array tells Callee to take the function as named.
    HllValue** types = op == HOP_DOT || op == HOP_ARROW || (op == HOP_SYMBOL && IsCppFunction(Ptr<SymbolItem>(code, *pc + 1)))
                           ? ArgumentTypes(code, *pc, n)
                           : nullptr;
    if (mode == HLL_TYPE_ONLY) {
        HllValue* callee = Callee(code, pc, mode, types, n, &self);
        // The arguments are walked although their types are not used, because the counter has to
        // end behind the call.
        for (int k = 0; k < n; ++k) HLL_EvalOperand(nullptr, code, pc, HLL_TYPE_ONLY);
        HllType* t = HLL_Resolve(callee->type);
        // A call through a pointer takes the pointed-to function type, whose kindData is the type
        // of the result. Without one the call has no type and an error is raised.
        if (t->typeKind == HK_POINTER) t = HLL_Resolve(static_cast<HllType*>(t->kindData));
        if (!t->kindData) HLL_RaiseError("#hll_noftype");
        return HLL_NewTypeOnlyValue(static_cast<HllType*>(t->kindData), HLL_STORE_NONE);
    }
    // A call can change the target, so it is refused where writes are. The type-only branch has
    // returned by now, so sizeof of a call works without this permission.
    if (!HLL_WritesAllowed()) HLL_RaiseError("#hll_fcnoni");
    HllValue* callee = Callee(code, pc, mode, types, n, &self);
    // The registers of before the call are kept before the arguments can change them.
    HLL_SaveRegistersForCall();
    HllValue** args = static_cast<HllValue**>(HLL_ScratchAlloc(sizeof(HllValue*) * static_cast<std::size_t>(n + 1)));
    // A this pointer takes the first place: a method with 2 arguments passes 3, the object in
    // args[0] and the written arguments in args[1] and args[2].
    const int first = self ? 1 : 0;
    if (self) args[0] = self;
    for (int k = 0; k < n; ++k) args[first + k] = HLL_EvalOperand(nullptr, code, pc, mode);
    return HLL_CallTargetFunc(callee, n + first, args);
}

// Gives a name the parser could not resolve its last chance, using the type the surroundings
// expect. Otherwise the stored error is raised now. A skipped branch does not come here, so an
// unknown name in it causes no error.
HllValue* Unresolved(HllType* expected, const HllCode* code, int* pc) {
    const int at = *pc;
    const char* key = Cells(code)[at + 1].text;
    const int k1 = TextCells(key);
    // Key, column and name are stored one after the other. If key and name take one cell each, the
    // column is in cell 3 of the node, the name in cell 4, and the next node starts at cell 7.
    const int column = static_cast<int>(Cells(code)[at + 1 + k1 + 1].w[0]);
    const char* name = Cells(code)[at + 1 + k1 + 2].text;
    *pc = at + k1 + TextCells(name) + 5;
    HllType* e = expected ? HLL_Resolve(expected) : nullptr;
    const int n = static_cast<int>(std::strlen(name));
    // The enumerator is a value of the enum that asked for it, so that it converts as the enum's
    // values do: a negative constant then equals a variable that holds it.
    if (e && e->typeKind == HK_ENUM) return HLL_NewIntValue(e, HLL_EnumConstantValue(e, name, n));
    if (e && e->typeKind == HK_BOOL) {
        // The case setting of the symbol lookup also applies here: `true` is taken for TRUE only
        // when names are not case sensitive.
        auto same = [&](const char* w) { return SYM_Settings().caseSensitive ? std::strcmp(name, w) == 0 : strcasecmp(name, w) == 0; };
        if (same("TRUE")) return HLL_NewIntValue(HLL_Builtin(1), 1);
        if (same("FALSE")) return HLL_NewIntValue(HLL_Builtin(1), 0);
    }
    HLL_RaiseErrorAt(key, column);
}

// The operand is evaluated once and serves as both source and destination, so side effects inside
// it, as in a[i++]++, happen a single time.
HllValue* IncDec(std::uint32_t op, const HllCode* code, int* pc, int mode, HllType* expected) {
    HllValue* v = HLL_EvalTree(expected, code, pc, mode);
    if (IsClass(v)) return HLL_CallUnaryOperator(v, static_cast<int>(op), mode == HLL_TYPE_ONLY);
    if (mode != HLL_EVALUATE) return v;
    HllValue* one = HLL_NewIntValue(HLL_Builtin(3), 1);
    const bool up = op == HOP_PREINC || op == HOP_POSTINC;
    HllValue* next = up ? HLL_Add(v, one) : HLL_Subtract(v, one);
    HllValue* r = HLL_Assign(v, next);
    if (op == HOP_PREINC || op == HOP_PREDEC) return r;
    // The operand's own object: its cache still holds the old value.
    HllValue* old = HLL_Convert(v, false);
    // Makes sure the old bytes are in the cache before the copy is made, at most as many as the
    // cache holds.
    HLL_ValueBytes(old, 0, old->size < HLL_CACHE_SIZE ? old->size : HLL_CACHE_SIZE);
    HllValue* copy = HLL_CopyValue(old);
    // A stale copy would be read again from the target and show the new value. After x++ on 5 the
    // target holds 6 and the copy stays 5.
    copy->stale = 0;
    return copy;
}

}  // namespace

// Operation 0 makes a literal: at address 0 a value kept in its cache, elsewhere a write to the
// target. The other operations compare the literal with target memory at the address, 5 for
// "differs" and the rest for "equal".
HllValue* HLL_StringLiteral(const char* text, int length, std::uint32_t address, int operation) {
    int n = 0;
    char* decoded = nullptr;
    Decode(text, length, &n, &decoded);
    // Target memory is reached with the access class of the current data accesses, not one of the
    // left operand.
    const std::uint32_t cls = SYM_TargetAccess().currentRegisters()->dataClass;
    if (operation == 0) {
        HllValue* v = HLL_NewAddressValue(HLL_Builtin(3), address, cls, 0);
        if (address == 0) {
            v->type = HLL_NewStringType(decoded, n);
            // The type and size describe the whole text, while the cache takes no more than its
            // own size of it.
            v->size = n;
            std::memcpy(v->cache, decoded, static_cast<std::size_t>(n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE));
            v->cacheLength = n < HLL_CACHE_SIZE ? n : HLL_CACHE_SIZE;
        } else {
            // The terminating zero goes along. Write permission is not asked for here; the caller
            // must have done so, as Assignment does.
            HLL_WriteTarget(address, cls, reinterpret_cast<const std::uint8_t*>(decoded), n + 1);
        }
        return v;
    }
    std::uint8_t* bytes = static_cast<std::uint8_t*>(HLL_ScratchAlloc(static_cast<std::size_t>(n) + 1));
    HLL_ReadTarget(address, cls, bytes, n + 1);
    // The zero is compared as well, so "abc" does not match a target text "abcd".
    const bool equal = std::memcmp(bytes, decoded, static_cast<std::size_t>(n) + 1) == 0;
    return Bool(operation == 5 ? !equal : equal);
}

// Evaluates an operand where C lets an array decay: a symbol of array type becomes a pointer to
// its element type, built from the address without reading the array. Other nodes, members among
// them, go on to HLL_EvalTree.
HllValue* HLL_EvalOperand(HllType* expected, const HllCode* code, int* pc, int mode) {
    if (mode != HLL_SKIP && Op(code, *pc) == HOP_SYMBOL) {
        SymbolItem* item = Ptr<SymbolItem>(code, *pc + 1);
        HllType* t = HLL_Resolve(HLL_SymbolType(item));
        if (t && t->typeKind == HK_ARRAY) {
            *pc += 3;
            HllValue* p = HLL_SymbolAddress(item);
            return HLL_Cast(HLL_NewPointerType(HLL_Resolve(static_cast<HllArrayBounds*>(t->kindData)->element)), p);
        }
    }
    return HLL_EvalTree(expected, code, pc, mode);
}

// Gives the address of the operand at the counter. Symbols and lines are handled from their
// records, so their contents are not evaluated first.
HllValue* HLL_EvalAddressOperand(const HllCode* code, int* pc, int mode) {
    const std::uint32_t op = Op(code, *pc);
    if (op == HOP_SYMBOL || op == HOP_UNTYPED) {
        SymbolItem* item = Ptr<SymbolItem>(code, *pc + 1);
        *pc += 3;
        if (mode == HLL_TYPE_ONLY) {
            // Without evaluation the symbol's class is what tells whether it has an address.
            if (!(item->itemClass & 0x60)) HLL_RaiseError("#hll_nolvalue");
            return HLL_NewTypeOnlyValue(HLL_NewPointerType(op == HOP_SYMBOL ? HLL_SymbolType(item) : HLL_Builtin(0)), HLL_STORE_NONE);
        }
        return HLL_SymbolAddress(item);
    }
    if (op == HOP_LINE) {
        const LineRecord* line = Ptr<LineRecord>(code, *pc + 1);
        *pc += 3;
        if (mode == HLL_TYPE_ONLY) return HLL_NewTypeOnlyValue(HLL_NewPointerType(HLL_Builtin(0)), HLL_STORE_NONE);
        return HLL_LineAddress(line);
    }
    if (op == HOP_DEREF) {
        // &*p is p itself, so the pointer is evaluated and nothing is dereferenced.
        ++*pc;
        return HLL_EvalTree(nullptr, code, pc, mode);
    }
    HllValue* v = HLL_EvalTree(nullptr, code, pc, mode);
    if (mode == HLL_TYPE_ONLY) {
        // The type-only mode makes the same demand as a real address: a register or a bare value
        // has none.
        if (v->storage != HLL_STORE_MEMORY) HLL_RaiseError("#hll_nolvalue");
        return HLL_NewTypeOnlyValue(HLL_NewPointerType(v->type), HLL_STORE_NONE);
    }
    return HLL_AddressOf(v);
}

// The operand is never evaluated beyond its type, so sizeof(x++) leaves x alone and sizeof of a
// null pointer's target is no read.
HllValue* HLL_EvalSizeof(const HllCode* code, int* pc) {
    const std::uint32_t op = Op(code, *pc);
    std::uint32_t size;
    if (op == HOP_SYMBOL) {
        // The type is taken straight from the symbol and not through HLL_EvalOperand, so an array
        // gives its full size and not that of a pointer.
        size = HLL_Resolve(HLL_SymbolType(Ptr<SymbolItem>(code, *pc + 1)))->size;
        *pc += 3;
    } else if (op == HOP_UNTYPED) {
        size = 0;
        *pc += 3;
    } else if (op == HOP_LINE) {
        const LineRecord* line = Ptr<LineRecord>(code, *pc + 1);
        // Both ends belong to the line: from 0x100 to 0x105 there are 6 bytes.
        size = line->end - line->start + 1;
        *pc += 3;
    } else if (op == HOP_DEREF) {
        ++*pc;
        HllValue* e = HLL_EvalTree(nullptr, code, pc, HLL_TYPE_ONLY);
        HllType* t = HLL_Resolve(e->type);
        // The size of *p comes from the pointer's target type; an operand that is no typed pointer
        // counts as 1.
        size = t->typeKind == HK_POINTER && t->kindData ? HLL_Resolve(static_cast<HllType*>(t->kindData))->size : 1;
    } else {
        size = HLL_Resolve(HLL_EvalTree(nullptr, code, pc, HLL_TYPE_ONLY)->type)->size;
    }
    return HLL_NewIntValue(HLL_Builtin(5), static_cast<std::int32_t>(size));
}

// Evaluates the node at the counter and leaves the counter behind it, in all modes. Operands
// follow their operator, so a case that returns early must still step over the operands it did not
// use, or the next node would be read from the wrong cell.
HllValue* HLL_EvalTree(HllType* expected, const HllCode* code, int* pc, int mode) {
    const int start = *pc;
    const std::uint32_t op = Op(code, start);
    // Skipping uses the node's length alone: no symbol is looked up, no call made and no error of
    // the skipped part raised.
    if (mode == HLL_SKIP) {
        *pc = start + HLL_PrefixNodeLength(code, start);
        return Placeholder();
    }
    // Lives until the function returns, so it covers the operands evaluated below as well.
    NoReads guard(mode);
    const HllCell* c = Cells(code);
    switch (op) {
    case HOP_ADD: case HOP_SUB: {
        ++*pc;
        // Operands of + and - decay like arrays in C, so an array symbol plus a number is pointer
        // arithmetic.
        HllValue* a = HLL_EvalOperand(nullptr, code, pc, mode);
        HllValue* b = HLL_EvalOperand(nullptr, code, pc, mode);
        if (IsClass(a) || IsClass(b)) return HLL_CallBinaryOperator(a, b, static_cast<int>(op), 0, mode == HLL_TYPE_ONLY);
        return op == HOP_ADD ? HLL_Add(a, b) : HLL_Subtract(a, b);
    }
    case HOP_MUL: case HOP_DIV: case HOP_MOD: case HOP_SHL: case HOP_SHR: case HOP_AND: case HOP_OR: case HOP_XOR: {
        ++*pc;
        HllValue* a = HLL_EvalTree(nullptr, code, pc, mode);
        HllValue* b = HLL_EvalTree(nullptr, code, pc, mode);
        if (IsClass(a) || IsClass(b)) return HLL_CallBinaryOperator(a, b, static_cast<int>(op), 0, mode == HLL_TYPE_ONLY);
        // No division by zero can occur when only the type is wanted.
        if (mode == HLL_TYPE_ONLY && (op == HOP_DIV || op == HOP_MOD)) return HLL_NewTypeOnlyValue(a->type, HLL_STORE_NONE);
        return HLL_Arithmetic(a, b, static_cast<int>(op));
    }
    case HOP_DIVKW: {
        // Pascal's DIV: the integer quotient, for integers only.
        ++*pc;
        HllValue* a = HLL_EvalTree(nullptr, code, pc, mode);
        HllValue* b = HLL_EvalTree(nullptr, code, pc, mode);
        // Returned before the test for reals, which needs converted operands and therefore applies
        // to evaluation alone.
        if (mode == HLL_TYPE_ONLY) return HLL_NewTypeOnlyValue(a->type, HLL_STORE_NONE);
        if (HLL_Resolve(HLL_Convert(a, true)->type)->typeKind == HK_REAL || HLL_Resolve(HLL_Convert(b, true)->type)->typeKind == HK_REAL)
            HLL_RaiseError("#hll_invop");
        return HLL_Arithmetic(a, b, HOP_DIV);
    }
    case HOP_UPLUS: {
        // A unary plus gives its operand's value.
        ++*pc;
        HllValue* v = HLL_EvalTree(expected, code, pc, mode);
        return mode == HLL_EVALUATE ? HLL_Convert(v, true) : v;
    }
    case HOP_ANDAND: case HOP_OROR: case HOP_LXOR: {
        ++*pc;
        HllValue* a = HLL_EvalTree(nullptr, code, pc, mode);
        // A class operand's operator takes both operands, without a short circuit.
        if (IsClass(a)) return HLL_CallBinaryOperator(a, HLL_EvalTree(nullptr, code, pc, mode), static_cast<int>(op), 0, mode == HLL_TYPE_ONLY);
        // In the type-only mode the left side decides nothing, so both operands are walked and
        // checked.
        const bool left = mode == HLL_EVALUATE ? !HLL_IsZero(a) : false;
        if (op == HOP_ANDAND && mode == HLL_EVALUATE && !left) {
            HLL_EvalTree(nullptr, code, pc, HLL_SKIP);
            return Bool(0);
        }
        if (op == HOP_OROR && mode == HLL_EVALUATE && left) {
            HLL_EvalTree(nullptr, code, pc, HLL_SKIP);
            return Bool(1);
        }
        HllValue* b = HLL_EvalTree(nullptr, code, pc, mode);
        if (mode != HLL_EVALUATE) return Bool(0);
        const bool right = !HLL_IsZero(b);
        // The logical exclusive or compares truth and not bits: 2 and 5 are both true, so the
        // result is 0.
        return Bool(op == HOP_LXOR ? left != right : op == HOP_ANDAND ? left && right : left || right);
    }
    case HOP_EQ: case HOP_NE: ++*pc; return Equality(expected, code, pc, mode, op == HOP_NE);
    case HOP_LT: case HOP_GT: case HOP_LE: case HOP_GE: {
        ++*pc;
        HllValue* a = HLL_EvalTree(nullptr, code, pc, mode);
        // The type of the left operand helps to resolve a bare enumerator on the right.
        HllValue* b = HLL_EvalTree(a->type, code, pc, mode);
        if (mode != HLL_EVALUATE) return Bool(0);
        if (IsClass(a) || IsClass(b)) return HLL_CallBinaryOperator(a, b, static_cast<int>(op), 0, false);
        // All four orders rest on HLL_Less: a > b is b < a, and a <= b is "not b < a", so 3 <= 3
        // gives 1.
        switch (op) {
        case HOP_LT: return Bool(HLL_Less(a, b));
        case HOP_GT: return Bool(HLL_Less(b, a));
        case HOP_LE: return Bool(!HLL_Less(b, a));
        default: return Bool(!HLL_Less(a, b));
        }
    }
    case HOP_ASSIGN: ++*pc; return Assignment(code, pc, mode);
    case HOP_COMMA:
        ++*pc;
        // The value is dropped and the operand evaluated for its effects. Lists behind = and == do
        // not come here, as Assignment and Equality take their commas themselves.
        HLL_EvalTree(nullptr, code, pc, mode);
        return HLL_EvalTree(expected, code, pc, mode);
    case HOP_INDEX: ++*pc; return Indexing(code, pc, mode);
    case HOP_MINDEX: return MultiIndexing(code, pc, mode);
    case HOP_SET: return SetConstructor(expected, code, pc, mode);
    case HOP_IN: return Membership(code, pc, mode);
    case HOP_CALLINDEX: return CallOrIndex(code, pc, mode);
    case HOP_OPASSIGN: {
        // The second cell holds the operator to combine with: 1 adds, 2 subtracts, and the others
        // are passed on to HLL_Arithmetic.
        const int sub = static_cast<int>(c[start + 1].w[0]);
        *pc += 3;
        // The left side is evaluated once for both reading and storing, so a[i++] += 1 moves i by
        // one.
        HllValue* a = HLL_EvalTree(nullptr, code, pc, mode);
        HllValue* b = HLL_EvalTree(a->type, code, pc, mode);
        if (mode != HLL_EVALUATE) return a;
        if (IsClass(a)) return HLL_CallBinaryOperator(a, b, HOP_OPASSIGN, sub, false);
        HllValue* r = sub == 1 ? HLL_Add(a, b) : sub == 2 ? HLL_Subtract(a, b) : HLL_Arithmetic(a, b, sub);
        return HLL_Assign(a, r);
    }
    case HOP_RANGE: {
        ++*pc;
        HllValue* a = HLL_EvalTree(expected, code, pc, mode);
        HllValue* b = HLL_EvalTree(expected, code, pc, mode);
        // Without an expected type, as in a plain subscript, the bounds take the default type.
        HllType* base = expected ? expected : HLL_Builtin(5);
        return HLL_NewRangeValue(HLL_NewRangeType(base), HLL_ValueObjectToInt32(a), HLL_ValueObjectToInt32(b));
    }
    case HOP_COND: {
        ++*pc;
        HllValue* cond = HLL_EvalTree(nullptr, code, pc, mode);
        // Just one branch is evaluated and the other is stepped over. This test runs in the
        // type-only mode too, so the type is that of the chosen branch and not a common type of
        // both.
        if (HLL_IsZero(cond)) {
            HLL_EvalTree(nullptr, code, pc, HLL_SKIP);
            return HLL_EvalTree(expected, code, pc, mode);
        }
        HllValue* v = HLL_EvalTree(expected, code, pc, mode);
        HLL_EvalTree(nullptr, code, pc, HLL_SKIP);
        return v;
    }
    case HOP_INT:
        *pc += 4;
        return HLL_NewIntValue(Ptr<HllType>(code, start + 1), static_cast<std::int32_t>(c[start + 2].w[0]));
    case HOP_INT64:
        *pc += 4;
        // The low word comes first: words 1 and 1 give 0x100000001. The high word is widened
        // before the shift, since shifting a 32-bit value by 32 is undefined.
        return HLL_NewInt64Value(Ptr<HllType>(code, start + 1),
                                 static_cast<std::int64_t>((static_cast<std::uint64_t>(c[start + 2].w[1]) << 32) | c[start + 2].w[0]));
    case HOP_FLOAT: {
        *pc += 4;
        SoftFloat f;
        std::memcpy(&f, c[start + 2].w, sizeof f);
        return HLL_NewFloatValue(Ptr<HllType>(code, start + 1), f);
    }
    case HOP_SYMBOL: case HOP_UNTYPED: {
        *pc += 3;
        SymbolItem* item = Ptr<SymbolItem>(code, start + 1);
        if (mode == HLL_TYPE_ONLY) return HLL_NewTypeOnlyValue(op == HOP_SYMBOL ? HLL_SymbolType(item) : HLL_Builtin(0), SymbolStorage(item));
        HllValue* v = HLL_SymbolValue(item);
        if (op == HOP_UNTYPED) v->type = HLL_Builtin(0);
        return v;
    }
    case HOP_DEBUGVAR: {
        *pc += 3;
        // The variable's number is stored in the pointer field of the cell and is not an address
        // to follow.
        const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Ptr<void>(code, start + 1)));
        // A variable whose type is not known in advance has its value formed even here, to get the
        // type from it.
        if (mode == HLL_TYPE_ONLY && HLL_DebuggerVariableType(id)) return HLL_NewTypeOnlyValue(HLL_DebuggerVariableType(id), HLL_STORE_HOST);
        return HLL_DebuggerVariableValue(id);
    }
    case HOP_LINE: {
        *pc += 3;
        if (mode == HLL_TYPE_ONLY) return HLL_NewTypeOnlyValue(HLL_Builtin(0), HLL_STORE_MEMORY);
        return HLL_LineValue(Ptr<LineRecord>(code, start + 1));
    }
    case HOP_CALL: return Call(code, pc, mode);
    case HOP_STRING: {
        const char* text = c[start + 1].text;
        *pc += TextCells(text) + 3;
        // Address 0 keeps the literal in the debugger, so a string in an expression writes nothing
        // to the target.
        return HLL_StringLiteral(text, static_cast<int>(std::strlen(text)), 0, 0);
    }
    case HOP_UNRESOLVED: return Unresolved(expected, code, pc);
    case HOP_CAST: {
        HllType* t = Ptr<HllType>(code, start + 1);
        *pc += 3;
        // The cast's type is also the expected one, so a bare enumerator or a set constructor can
        // stand behind a cast that names its type.
        HllValue* v = HLL_EvalTree(t, code, pc, mode);
        return HLL_Cast(t, v);
    }
    case HOP_NEG: case HOP_NOT: case HOP_COMPL: {
        ++*pc;
        if (op == HOP_COMPL && Op(code, *pc) == HOP_QUALNAME) HLL_RaiseError("#hll_nolvalue");
        HllValue* v = HLL_EvalTree(nullptr, code, pc, mode);
        if (IsClass(v)) return HLL_CallUnaryOperator(v, static_cast<int>(op), mode == HLL_TYPE_ONLY);
        return op == HOP_NEG ? HLL_Negate(v) : op == HOP_NOT ? Bool(HLL_IsZero(v)) : HLL_Complement(v);
    }
    case HOP_DEREF: {
        ++*pc;
        HllType* e = expected ? HLL_Resolve(expected) : nullptr;
        // If a pointer is expected of the result's operand, its target type is passed on, so that
        // names further inside can be resolved by it.
        HllType* want = e && e->typeKind == HK_POINTER ? static_cast<HllType*>(e->kindData) : nullptr;
        HllValue* v = HLL_EvalTree(want, code, pc, mode);
        if (mode == HLL_TYPE_ONLY) {
            HllType* t = HLL_Resolve(v->type);
            switch (t->typeKind) {
            case HK_POINTER: case HK_REFERENCE: return HLL_NewTypeOnlyValue(static_cast<HllType*>(t->kindData), HLL_STORE_MEMORY);
            // An integer may be dereferenced as an address; the object found there then has the
            // default integer type.
            case HK_SIGNED: case HK_UNSIGNED: case HK_VOID: return HLL_NewTypeOnlyValue(HLL_Builtin(3), HLL_STORE_MEMORY);
            case HK_ARRAY: return HLL_NewTypeOnlyValue(static_cast<HllArrayBounds*>(t->kindData)->element, HLL_STORE_MEMORY);
            default: HLL_RaiseError("#hll_noptr");
            }
        }
        return HLL_Dereference(v);
    }
    case HOP_ADDR:
        ++*pc;
        // The address of a qualified name is a member pointer, made from the class and the name
        // without an object. It has to be caught before HLL_EvalAddressOperand, which would
        // evaluate the name as an object.
        if (Op(code, *pc) == HOP_QUALNAME) {
            const int at = *pc;
            *pc = at + HLL_PrefixNodeLength(code, at);
            HllValue* v = HLL_MemberPointerConstant(Ptr<HllType>(code, at + 1), c[at + 2].text, expected);
            return mode == HLL_TYPE_ONLY ? HLL_NewTypeOnlyValue(v->type, HLL_STORE_NONE) : v;
        }
        return HLL_EvalAddressOperand(code, pc, mode);
    case HOP_PREINC: case HOP_POSTINC: case HOP_PREDEC: case HOP_POSTDEC:
        ++*pc;
        return IncDec(op, code, pc, mode, expected);
    case HOP_SIZEOF: ++*pc; return HLL_EvalSizeof(code, pc);
    case HOP_DOT: case HOP_ARROW: {
        const char* name = nullptr;
        HllValue* object = MemberObject(code, pc, mode, &name);
        return HLL_MemberOfObject(object, name, "#hll_smnotstr");
    }
    case HOP_GLOBAL: {
        const char* name = c[start + 1].text;
        *pc += TextCells(name) + 3;
        if (mode == HLL_TYPE_ONLY) {
            // The lookup is done in this mode as well, so an unknown global name is reported; just
            // the type and the storage are kept.
            HllValue* v = GlobalSymbol(name);
            return HLL_NewTypeOnlyValue(v->type, v->storage);
        }
        return GlobalSymbol(name);
    }
    case HOP_TYPE:
        *pc += 3;
        // A type has no value, so even full evaluation gives a type-only result, as sizeof and
        // similar uses need.
        return HLL_NewTypeOnlyValue(Ptr<HllType>(code, start + 1), HLL_STORE_NONE);
    case HOP_THIS:
        *pc += 2;
        return HLL_ThisValue();
    case HOP_QUALNAME: {
        *pc = start + HLL_PrefixNodeLength(code, start);
        HllValue* v = HLL_QualifiedName(Ptr<HllType>(code, start + 1), c[start + 2].text);
        return mode == HLL_TYPE_ONLY ? HLL_NewTypeOnlyValue(v->type, v->storage) : v;
    }
    case HOP_DYNDEREF: case HOP_DYNOBJ: {
        ++*pc;
        // Both forms hand over a pointer: one operand already is a pointer, the other is an object
        // whose address is taken.
        HllValue* p = op == HOP_DYNDEREF ? HLL_EvalTree(nullptr, code, pc, mode) : HLL_EvalAddressOperand(code, pc, mode);
        return HLL_MostDerivedObject(p, mode == HLL_TYPE_ONLY);
    }
    case HOP_DOTSTAR: case HOP_ARROWSTAR: {
        ++*pc;
        HllValue* object = op == HOP_DOTSTAR ? HLL_EvalAddressOperand(code, pc, mode) : HLL_EvalTree(nullptr, code, pc, mode);
        HllValue* w = HLL_EvalTree(nullptr, code, pc, mode);
        return HLL_ApplyMemberPointer(object, w, mode == HLL_TYPE_ONLY);
    }
    default: HLL_RaiseError("#hll_faterr");
    }
}

// Gives the object itself, with its storage, for callers that need its address or want to assign
// to it.
HllValue* HLL_EvalCode(const HllCode* code) {
    int pc = 0;
    return HLL_EvalTree(nullptr, code, &pc, HLL_EVALUATE);
}

HllValue* HLL_EvalCodeToValue(const HllCode* code) {
    int pc = 0;
    // An array symbol at the top decays to a pointer first, and the conversion then gives a plain
    // value instead of an object.
    return HLL_Convert(HLL_EvalOperand(nullptr, code, &pc, HLL_EVALUATE), true);
}

HllValue* HLL_EvalCodeTypeOnly(const HllCode* code) {
    int pc = 0;
    return HLL_EvalTree(nullptr, code, &pc, HLL_TYPE_ONLY);
}
