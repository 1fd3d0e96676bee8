// Canonical names and sizes of the unnamed types after a load.
#include <cstdio>
#include <cstring>

#include "sym/sym_internal.h"

// --- Canonical names --------------------------------------------------------------------------

namespace {

int g_dataPointer = 4, g_codePointer = 4;

int Text(HllType* t, char* buf, int depth);

// The text of a referred type, naming it first when it has no name yet.
int Referred(HllType* t, char* buf, int depth) {
    if (!t) return std::sprintf(buf, "?");
    if (t->nameLength == 0) {
        char tmp[4096];
        int n = depth < 100 ? Text(t, tmp, depth + 1) : 0;
        if (n == 0) {
            std::strcpy(tmp, "?");
            n = 1;
        }
        if (depth < 100) {
            t->name = SYM_ArenaText(tmp, n);
            t->nameLength = static_cast<std::uint16_t>(n);
        }
        std::memcpy(buf, tmp, static_cast<std::size_t>(n) + 1);
        return n;
    }
    std::memcpy(buf, t->name, t->nameLength);
    buf[t->nameLength] = 0;
    return t->nameLength;
}

int ArrayPart(HllType* t, char* buf, int n) {
    auto* b = static_cast<HllArrayBounds*>(t->kindData);
    if (!b) return n + std::sprintf(buf + n, " []");
    const std::uint32_t es = b->element ? b->element->size : 0;
    int upper = b->upper;
    if (upper == -1 && b->lower == 0 && t->size && es) upper = static_cast<int>(t->size / es) - 1;
    if (SYM_CurrentLanguageFlags() & 0x1ac) n += std::sprintf(buf + n, " [%d..%d]", b->lower, upper);
    else n += std::sprintf(buf + n, " [%d]", upper + 1);
    return n;
}

// A function type's text moves its parentheses to the end: int (*)() for a pointer to it.
int Text(HllType* t, char* buf, int depth) {
    const int k = t->typeKind;
    int n = 0;
    auto target = [&](HllType* x) { return Referred(x, buf, depth); };
    switch (k) {
    case HK_POINTER: {
        auto* x = static_cast<HllType*>(t->kindData);
        n = target(x);
        const bool fn = x && x->typeKind == HK_FUNCTION;
        bool moved = false;
        if (n > 3 && buf[n - 1] == ')') {
            n -= 3;
            buf[n] = 0;
            moved = true;
        }
        buf[n++] = ' ';
        const int def = fn ? g_codePointer : g_dataPointer;
        if (static_cast<int>(t->size) != def && t->size != 0)
            n += std::sprintf(buf + n, "%s", t->size == 1 ? "tiny " : t->size == 2 ? "near " : "far ");
        if (fn || moved) buf[n++] = '(';
        buf[n++] = '*';
        if (fn || moved) n += std::sprintf(buf + n, ")()");
        buf[n] = 0;
        return n;
    }
    case HK_ARRAY:
    case HK_PACKED: {
        auto* b = static_cast<HllArrayBounds*>(t->kindData);
        n = target(b ? b->element : nullptr);
        n = ArrayPart(t, buf, n);
        if (k == HK_PACKED && b) n += std::sprintf(buf + n, ":%u", static_cast<HllPackedBounds*>(b)->bitsPerElement);
        return n;
    }
    case HK_FUNCTION: n = target(static_cast<HllType*>(t->kindData)); return n + std::sprintf(buf + n, " ()");
    case HK_FILE: n = target(static_cast<HllType*>(t->kindData)); return n + std::sprintf(buf + n, " file");
    case HK_SET: n = target(static_cast<HllType*>(t->kindData)); return n + std::sprintf(buf + n, " set");
    case HK_REFERENCE: n = target(static_cast<HllType*>(t->kindData)); return n + std::sprintf(buf + n, " &");
    case HK_STRUCT: return std::sprintf(buf, "struct_@%u", SYM_State().typeTextCounter++);
    case HK_UNION: return std::sprintf(buf, "union_@%u", SYM_State().typeTextCounter++);
    case HK_ENUM: return std::sprintf(buf, "enum_@%u", SYM_State().typeTextCounter++);
    case HK_RANGE: case HK_RANGEVALUE: return std::sprintf(buf, "range");
    case HK_STRING: return std::sprintf(buf, "string");
    case HK_BIT: return std::sprintf(buf, "bit");
    case HK_EXTRACT: return std::sprintf(buf, "xtract");
    case HK_TYPEDEF: case HK_MODIFIER: case HK_BITFIELD:
        if (t->kindData) return target(static_cast<HllType*>(t->kindData));
        return std::sprintf(buf, "?");
    default: return std::sprintf(buf, "?");
    }
}

}  // namespace

int SYM_TypeCanonicalText(HllType* type, char* buffer) { return Text(type, buffer, 0); }

void SYM_NameAndSizeTypes(int pascalStyle) {
    SymState& s = SYM_State();
    SymbolProgram* p = s.current;
    if (!p || !p->lists[SYM_LIST_TYPES].head) return;
    ProgramFormat* f = SYM_Format(s.currentFormat);
    g_dataPointer = f && f->builtin[15] ? static_cast<int>(f->builtin[15]->size) : 4;
    g_codePointer = f && f->builtin[16] ? static_cast<int>(f->builtin[16]->size) : 4;
    const std::uint32_t saved = s.languageFlags;
    s.languageFlags = pascalStyle ? 8 : 1;
    for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
        if (t->nameLength) continue;
        char buf[4096];
        int n = Text(t, buf, 0);
        if (n <= 0) {
            std::strcpy(buf, "?");
            n = 1;
        }
        if (t->nameLength == 0) {
            t->name = SYM_ArenaText(buf, n);
            t->nameLength = static_cast<std::uint16_t>(n);
        }
    }
    for (int pass = 0; pass < 2; ++pass)
        for (auto* t = static_cast<HllType*>(p->lists[SYM_LIST_TYPES].head); t; t = t->next) {
            if (t->size) continue;
            if ((t->typeKind == HK_ARRAY) && t->kindData) {
                auto* b = static_cast<HllArrayBounds*>(t->kindData);
                if (b->element) t->size = static_cast<std::uint32_t>(b->upper - b->lower + 1) * b->element->size;
            } else if (t->typeKind == HK_RANGE && t->kindData) {
                auto* r = static_cast<HllRangeBounds*>(t->kindData);
                if (r->base) t->size = r->base->size;
            }
        }
    s.languageFlags = saved;
}

