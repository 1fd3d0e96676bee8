// The symbol services of extension code: a symbol's address, its extent and location word, the size
// of its type, the size and member offset of a type path, and the browser that calls a routine
// of the extension for every symbol a pattern finds. Leading '*'s follow a pointer or an
// array type once each; a type path that begins with '.' goes on from the type trap 0x206 reached.
#include <cstring>
#include <string>
#include <vector>

#include "hll/hll_value.h"
#include "osaware/extension.h"
#include "sym/sym.h"
#include "sym/sym_pattern.h"

namespace {

constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
constexpr std::uint8_t kNoStaticAddress = SYM_CLASS_REGISTER | SYM_CLASS_FRAME;
constexpr int kBrowsedMax = 65536;   // symbols one browse hands to the routine
constexpr std::size_t kShownNameMax = 4097;

HllType* g_lastType = nullptr;   // the type a path of trap 0x206 reached
std::uint32_t g_lastTypeGeneration = 0;

// The type a pointer or an array leads to; null for any other.
HllType* Follow(HllType* t) {
    t = HLL_Resolve(t);
    if (!t) return nullptr;
    if (t->typeKind == HK_POINTER) return static_cast<HllType*>(t->kindData);
    if (t->typeKind == HK_ARRAY && t->kindData) return static_cast<const HllArrayBounds*>(t->kindData)->element;
    return nullptr;
}

// Strips the leading '*'s of a name: their number.
int Stars(const char** name) {
    int n = 0;
    for (; **name == '*'; ++*name) ++n;
    return n;
}

HllType* TypeOf(const SymbolItem* item) {
    const bool typed = item->kind == SYM_KIND_VARIABLE || item->kind == SYM_KIND_FUNCTION || item->kind == SYM_KIND_BLOCK;
    return typed ? static_cast<const SymbolTyped*>(item)->type : nullptr;
}

// A type by its name: as written, or a C tag ("struct tcb") under its bare name or with the
// compiler's symbol prefix, as object formats keep tags.
HllType* NamedType(const std::string& name) {
    if (HllType* t = HLL_FindType(name.c_str(), true)) return t;
    std::string tag = name;
    for (const char* keyword : {"struct ", "union ", "enum "})
        if (tag.rfind(keyword, 0) == 0) tag.erase(0, std::strlen(keyword));
    if (tag != name)
        if (HllType* t = HLL_FindType(tag.c_str(), true)) return t;
    const char prefix = SYM_Settings().prefix;
    return prefix ? HLL_FindType((prefix + tag).c_str(), true) : nullptr;
}

// Walks the members of a '.'-separated path from a type: the type reached and the bits passed;
// null when a member is missing.
HllType* Members(HllType* t, const char* path, std::uint64_t* bits) {
    std::string rest(path);
    for (std::size_t at = 0; t && at < rest.size();) {
        if (rest[at] != '.') return nullptr;
        const std::size_t end = rest.find('.', at + 1);
        const std::string member = rest.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        t = HLL_Resolve(t);
        if (!t || (t->typeKind != HK_STRUCT && t->typeKind != HK_UNION) || member.empty()) return nullptr;
        const int k = HLL_FindMemberIndex(t, member.c_str(), false);
        if (k < 0) return nullptr;
        const HllMember& m = static_cast<const HllMember*>(t->kindData)[k];
        *bits += m.bitOffset;
        t = m.type;
        at = end == std::string::npos ? rest.size() : end;
    }
    return t;
}

// A type path: a type name (or the last type reached when the path begins with '.'), then
// members; the stars follow the type reached.
HllType* TypePath(const char* text, std::uint64_t* bits) {
    const int stars = Stars(&text);
    HllType* t = nullptr;
    std::size_t cut = 0;
    if (*text == '.') {
        t = g_lastTypeGeneration == SYM_Generation() ? g_lastType : nullptr;
    } else {
        // The longest part before a '.' that names a type: "struct tcb.next" names "struct tcb".
        const std::string name(text);
        for (cut = name.size(); cut && !(t = NamedType(name.substr(0, cut)));)
            cut = name.rfind('.', cut - 1) == std::string::npos ? 0 : name.rfind('.', cut - 1);
    }
    t = t ? Members(t, text + cut, bits) : nullptr;
    for (int k = 0; t && k < stars; ++k) t = Follow(t);
    return t;
}

std::uint32_t SizeOf(HllType* t) {
    t = HLL_Resolve(t);
    return t ? t->size : kFailed;
}

// 0x205: r3 the pattern (0 empty), r4 a type pattern or 0, r5 the routine, r6 a name buffer or 0,
// r7 its size; r3 the number of calls. The caller's registers come back after every call.
void Browse(PpcRegisterRecord& c) {
    const char* texts[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        const std::uint32_t at = c.r[3 + k];
        texts[k] = at ? EXT_NameArgument(c, at) : "";
        if (!texts[k]) {
            c.r[3] = 0;
            return;
        }
    }
    const std::uint32_t routine = c.r[5], buffer = c.r[6], size = c.r[7];
    SymPatternPath path;
    std::vector<SymbolItem*> found(kBrowsedMax);
    const int n = SYM_SplitPatternPath(*texts[0] ? texts[0] : "*", &path) < 0
                      ? 0
                      : SYM_FindByPattern(path, found.data(), *texts[1] ? texts[1] : nullptr, 0, kBrowsedMax);
    std::uint32_t calls = 0;
    for (int k = 0; k < n; ++k) {
        const SymbolItem* item = found[static_cast<std::size_t>(k)];
        if (item->itemClass & kNoStaticAddress) continue;
        if (buffer) {
            // The name as the debugger shows it.
            char shown[kShownNameMax];
            const std::uint32_t n = static_cast<std::uint32_t>(SYM_DisplayName(shown, std::string(item->name, item->nameLength).c_str()));
            if (n >= size) continue;
            std::uint8_t* p = PPCSIM_HostPointer(&c, buffer, n + 1);
            if (!p) break;
            std::memcpy(p, shown, n + 1);
        }
        const PpcRegisterRecord saved = c;
        PPCSIM_Call(&c, routine, "ii", item->start, buffer);
        const int failed = c.runResult;
        c = saved;
        ++calls;
        if (failed) break;
    }
    c.r[3] = calls;
}

}  // namespace

void EXT_SymbolService(PpcRegisterRecord& c, std::uint32_t trap) {
    if (trap == 0x205) return Browse(c);
    const char* name = EXT_NameArgument(c, c.r[3]);
    c.r[3] = kFailed;
    if (!name) return;
    if (trap == 0x203 || trap == 0x204 || trap == 0x206) {
        std::uint64_t bits = 0;
        HllType* t = TypePath(name, &bits);
        if (!t) return;
        if (trap == 0x206) {
            g_lastType = t;
            g_lastTypeGeneration = SYM_Generation();
        }
        c.r[3] = trap == 0x204 ? static_cast<std::uint32_t>(bits / 8) : SizeOf(t);
        return;
    }
    const int stars = Stars(&name);
    const SymbolItem* item = SYM_ResolvePath(name);
    if (!item || (trap <= 0x202 && (item->itemClass & kNoStaticAddress))) return;
    if (trap == 0x202) {
        HllType* t = TypeOf(item);
        for (int k = 0; t && k < stars; ++k) t = Follow(t);
        if (t) c.r[3] = SizeOf(t);
        return;
    }
    c.r[3] = trap == 0x208 ? (item->location & 0xFFFF) : item->start;
}
