// Lookups that depend on the scope or the C++ names: types through their mangled names, the
// "this" variable and the class of the current method, section paths, variables of a scope.
#include <cstring>
#include <string>
#include <vector>

#include "sym/sym_frame.h"
#include "sym/sym_internal.h"

namespace {

std::uint32_t CurrentWord() {
    const SymRegisterBlock* b = SYM_TargetAccess().currentRegisters();
    return b ? static_cast<std::uint32_t>(b->valid) : 0;
}

}  // namespace

HllType* SYM_FindTypeByName(const char* name, int demangleOptions) {
    SymState& s = SYM_State();
    if (HllType* t = SYM_LookupTypeName(name)) return t;
    SYM_SetPending("##sym_notfnd", 0);
    if (!SYM_Settings().demangle) return nullptr;
    char key[300];
    const int klen = SYM_Demangler().mangleQualifiedType(key, name);
    if (klen <= 0 || klen >= 255) return nullptr;
    if (HllType* t = SYM_LookupTypeName(key)) return t;
    const SymIndex& ix = s.index[SYM_IX_TYPES];
    std::uint32_t slot = s.typeCursor;
    const std::uint8_t* f = SYM_FoldRanks();
    const int n = static_cast<int>(std::strlen(name));
    for (int examined = 0; slot < s.namedTypes && examined < 200; ++slot, ++examined) {
        auto* t = static_cast<HllType*>(ix.items[slot]);
        bool begins = t->nameLength >= klen;
        for (int i = 0; begins && i < klen; ++i)
            begins = f[static_cast<std::uint8_t>(t->name[i])] == f[static_cast<std::uint8_t>(key[i])];
        if (!begins) break;
        std::string stored(t->name, t->nameLength);
        const char* d = SYM_Demangler().demangleType(stored.c_str(), demangleOptions);
        if (d && SYM_EqualUnderCase(d, static_cast<int>(std::strlen(d)), name, n)) return t;
    }
    return nullptr;
}

SymbolItem* SYM_ResolveVariableInScope(const char* name, SymbolItem* const* scopeHolder) {
    if (!scopeHolder || !*scopeHolder) return nullptr;
    SymbolItem* chosen = nullptr;
    if (SYM_ChooseInScope(name, 1, (*scopeHolder)->start, CurrentWord(), &chosen) < 0) return nullptr;
    return chosen && chosen->kind == SYM_KIND_VARIABLE ? chosen : nullptr;
}

SymbolItem* SYM_FindThis() {
    SymState& s = SYM_State();
    const std::uint32_t pc = SYM_CurrentPC();
    const std::uint32_t word = CurrentWord();
    if (s.thisKnown && s.thisItem) {
        auto* v = static_cast<SymbolLocal*>(s.thisItem);
        if (v->liveStart <= pc && pc <= v->liveEnd) return s.thisItem;
    }
    if (s.thisKnown && !s.thisItem && s.thisPC == pc && s.thisWord == word) return nullptr;
    // The resolver leaves its own pending error; "this" lookups do not.
    const char* key = s.pendingKey;
    const int column = s.pendingColumn;
    SymbolItem* it = SYM_ResolvePath("this");
    s.pendingKey = key;
    s.pendingColumn = column;
    s.thisKnown = true;
    s.thisPC = pc;
    s.thisWord = word;
    s.thisItem = it && it->kind == SYM_KIND_VARIABLE && (it->itemClass & SYM_CLASS_BLOCK_LOCAL) ? it : nullptr;
    return s.thisItem;
}

HllType* SYM_CurrentMethodClass() {
    SymState& s = SYM_State();
    const std::uint32_t pc = SYM_CurrentPC();
    const std::uint32_t word = CurrentWord();
    if (s.methodKnown && s.methodFunction && s.methodFunction->start <= pc && pc <= s.methodFunction->end)
        return s.methodClass;
    if (s.methodKnown && !s.methodFunction && s.methodPC == pc && s.methodWord == word) return nullptr;
    s.methodKnown = true;
    s.methodPC = pc;
    s.methodWord = word;
    s.methodClass = nullptr;
    s.methodFunction = SYM_FindFunction(pc);
    if (!s.methodFunction) return nullptr;
    char buf[4096];
    SYM_DemangledName(buf, s.methodFunction->name, s.methodFunction->nameLength);
    if (!std::strchr(buf, ':')) return nullptr;
    char text[258];
    int n = 0;
    while (buf[n] && buf[n] != '(' && n < 257) {
        text[n] = buf[n];
        ++n;
    }
    text[n] = 0;
    const char* last = nullptr;
    for (const char* p = std::strstr(text, "::"); p; p = std::strstr(p + 1, "::")) last = p;
    if (!last || last - text >= 257) return nullptr;
    const std::string cls(text, static_cast<std::size_t>(last - text));
    for (HllType* t = SYM_LookupTypeName(cls.c_str()); t; t = SYM_NextTypeByName()) {
        if (t->typeFlags & 0x10) SYM_Hooks().completeType(t);
        if (t->typeKind == HK_STRUCT) {
            s.methodClass = t;
            break;
        }
    }
    return s.methodClass;
}

SymbolItem* SYM_ResolveSectionPath(const char* text) {
    SymState& s = SYM_State();
    s.pendingKey = nullptr;
    s.pendingColumn = 0;
    auto fail = [&](const char* key, int column) -> SymbolItem* {
        SYM_SetPending(key, column);
        return nullptr;
    };
    int pos = 0, leading = 0;
    while (text[pos] == '\\' && leading < 2) {
        ++pos;
        ++leading;
    }
    std::vector<std::pair<std::string, int>> comps;
    for (int start = pos, i = pos;; ++i) {
        if (text[i] == '\\' || text[i] == 0) {
            comps.push_back({std::string(text + start, static_cast<std::size_t>(i - start)), start});
            if (text[i] == 0) break;
            start = i + 1;
        }
    }
    for (const auto& c : comps)
        if (c.first.empty()) return fail("##sym_syntax", c.second);
    SymbolItem* owner = nullptr;
    std::size_t next = 0;
    SymbolProgram* program = nullptr;
    if (leading == 2) {
        for (int i = 0; i < SYM_ProgramCount() && !program; ++i)
            if (std::strcmp(SYM_Program(i)->nameBuffer, comps[0].first.c_str()) == 0) program = SYM_Program(i);
        if (!program) return fail("##sym_notfnd", comps[0].second);
        if (comps.size() == 1) return program;
        next = 1;
    } else if (leading == 1) {
        program = SYM_FindProgramAt(SYM_CurrentPC());
        if (!program) program = SYM_Program(0);
    }
    owner = program;
    if (leading && program && next < comps.size()) {
        // A module of the program, when one has that name; otherwise the component is the section.
        const SymIndex& mods = SYM_GetIndex(SYM_IX_MODULES);
        for (std::uint32_t i = 0; i < mods.count; ++i) {
            auto* m = static_cast<SymbolItem*>(mods.items[i]);
            if (m->parent == program && m->kind == SYM_KIND_MODULE &&
                SYM_EqualUnderCase(m->name, m->nameLength, comps[next].first.c_str(), static_cast<int>(comps[next].first.size()))) {
                owner = m;
                break;
            }
        }
        if (owner != program) {
            if (next + 1 >= comps.size()) return fail("##sym_syntax", comps[next].second);
            ++next;
        }
    }
    if (next + 1 != comps.size()) return fail("##sym_syntax", comps.back().second);
    const std::string& name = comps[next].first;
    SectionRecord* found = nullptr;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_SECTIONS);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* sec = static_cast<SectionRecord*>(ix.items[i]);
        if (!SYM_EqualUnderCase(sec->name, sec->nameLength, name.c_str(), static_cast<int>(name.size()))) continue;
        if (owner && sec->parent != owner) continue;
        if (found) return fail("##sym_notidy", comps[next].second);
        found = sec;
    }
    if (!found) return fail("##sym_notfnd", comps[next].second);
    return found;
}
