// Var.NEW: a host-side variable under a script macro. Its type is taken from the type text once,
// when it is made; a type the evaluation builds for the moment (a pointer to a named type) is
// copied into the variable, so that the variable outlives the evaluation's arena.
#include "hll/hll_varnew.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "script/vlq.h"
#include "sym/sym.h"

namespace {

// The longest name the macro store keeps, and the longest type text.
constexpr std::size_t kNameMax = sizeof(ScriptMacro::name) - 1;
constexpr std::size_t kTypeTextMax = 255;
constexpr std::uint8_t kTemporaryType = 0x01;
constexpr int kCopiedLevels = 8;

struct DebugVar {
    ScriptMacro* macro = nullptr;
    std::string typeText;
    std::vector<std::unique_ptr<HllType>> ownTypes;   // the copied temporary types
    std::vector<std::unique_ptr<HllArrayBounds>> ownBounds;   // and the bounds of their arrays
    HllType* type = nullptr;
    std::vector<std::uint8_t> storage;
    std::uint32_t stamp = 0;
};

struct State {
    std::map<std::uint32_t, DebugVar> vars;
    std::uint32_t nextId = 1;
} g_new;

DebugVar* ById(std::uint32_t id) {
    auto it = g_new.vars.find(id);
    return it == g_new.vars.end() ? nullptr : &it->second;
}

std::uint32_t IdOf(const ScriptMacro* m) {
    for (const auto& [id, v] : g_new.vars)
        if (v.macro == m) return id;
    return 0;
}

void Release(ScriptMacro* m) {
    if (const std::uint32_t id = IdOf(m)) g_new.vars.erase(id);
}

void Show(ScriptMacro* m, std::string& out) {
    const DebugVar* v = ById(IdOf(m));
    if (!v) return;
    out += "(" + v->typeText + ") " + m->name;
    if (v->stamp != SYM_Generation()) out += " (out of date)";
}

// The type with every temporary type on its chain of targets and elements copied into the
// variable.
HllType* Keep(DebugVar& v, HllType* t) {
    HllType* first = nullptr;
    HllType** link = &first;
    for (int level = 0; t && level < kCopiedLevels; ++level) {
        if (!(t->typeFlags & kTemporaryType)) {
            *link = t;
            return first;
        }
        v.ownTypes.push_back(std::make_unique<HllType>(*t));
        HllType* copy = v.ownTypes.back().get();
        copy->typeFlags = static_cast<std::uint8_t>(copy->typeFlags & ~kTemporaryType);
        *link = copy;
        if (copy->typeKind == HK_ARRAY) {
            v.ownBounds.push_back(std::make_unique<HllArrayBounds>(*static_cast<HllArrayBounds*>(copy->kindData)));
            copy->kindData = v.ownBounds.back().get();
            link = &v.ownBounds.back()->element;
        } else if (copy->typeKind == HK_POINTER || copy->typeKind == HK_REFERENCE) {
            link = reinterpret_cast<HllType**>(&copy->kindData);
        } else {
            return first;
        }
        t = *link;
    }
    *link = t;
    return first;
}

std::string Trimmed(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string(begin, end);
}

}  // namespace

int HLL_CmdNew(CommandValue) {
    const char* start = CBF_Cursor();
    const char* end = start + std::strlen(start);
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const char* word = end;
    while (word > start && word[-1] != ' ' && word[-1] != '\t') --word;
    const std::string name(word, end), typeText = Trimmed(start, word);
    const char* typeStart = start;
    while (*typeStart == ' ' || *typeStart == '\t') ++typeStart;
    if (CBF_ExecuteMode() && (name.empty() || name[0] != '\\' || name.size() > kNameMax || typeText.size() > kTypeTextMax)) {
        CBF_SetCursor(word);
        CBF_RaiseError("##cbf_serror");
    }
    CBF_SetCursor(start + std::strlen(start));
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    DebugVar v;
    v.typeText = typeText;
    if (v.typeText.empty()) {
        const ProgramFormat* f = HLL_Language();
        v.typeText = f && f->builtin[5] && f->builtin[5]->name ? std::string(f->builtin[5]->name, f->builtin[5]->nameLength) : "int";
    }
    // The type text alone is an expression whose type-only value is an object of that type: any
    // type the language can name, with its declarators.
    const int r = HLL_RunExpression(v.typeText.c_str(), v.typeText.size(), -1, [&] {
        HLL_ParseAndEvaluateTypeOnly();
        v.type = Keep(v, HLL_Resolve(static_cast<HllValue*>(HLL_Current()->result)->type));
    });
    if (r == 0) HLL_ReportErrorAt(typeStart);
    if (r != 1 || !v.type) CBF_RaiseError("!out of memory");
    v.storage.assign(v.type->size + 4, 0);
    v.stamp = SYM_Generation();
    ScriptMacro* m = VLQ_FindMacro(name.c_str());
    if (m && m->release) m->release(m);
    if (!m) m = VLQ_AddCallbackMacro(name.c_str());
    m->value.clear();
    m->release = Release;
    m->print = Show;
    v.macro = m;
    g_new.vars[g_new.nextId++] = std::move(v);
    return 1;
}

std::uint32_t HLL_FindDebuggerVariable(const char* name, int length) {
    if (length <= 0 || name[0] != '\\' || static_cast<std::size_t>(length) > kNameMax) return 0;
    const std::string n(name, static_cast<std::size_t>(length));
    ScriptMacro* m = VLQ_FindMacro(n.c_str());
    if (!m || m->release != Release) return 0;
    const std::uint32_t id = IdOf(m);
    const DebugVar* v = ById(id);
    return v && v->stamp == SYM_Generation() ? id : 0;
}

HllType* HLL_DebuggerVariableType(std::uint32_t id) {
    const DebugVar* v = ById(id);
    return v ? v->type : nullptr;
}

HllValue* HLL_DebuggerVariableValue(std::uint32_t id) {
    DebugVar* v = ById(id);
    if (!v || v->stamp != SYM_Generation()) HLL_RaiseError("##sym_notfnd");
    HllValue* r = HLL_NewValue(v->type);
    r->storage = HLL_STORE_HOST;
    r->address = id;
    const std::size_t n = v->storage.size() - 4 < HLL_CACHE_SIZE ? v->storage.size() - 4 : HLL_CACHE_SIZE;
    std::memcpy(r->cache, v->storage.data(), n);
    r->cacheLength = static_cast<std::int32_t>(n);
    return r;
}

bool HLL_WriteDebuggerVariable(std::uint32_t id, std::int32_t offset, const std::uint8_t* bytes, int length) {
    DebugVar* v = ById(id);
    if (!v || offset < 0 || length < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > v->storage.size() - 4)
        return false;
    std::memcpy(v->storage.data() + offset, bytes, static_cast<std::size_t>(length));
    return true;
}

void HLL_ResetDebuggerVariables() {
    for (auto& [id, v] : g_new.vars)
        if (v.macro) v.macro->release = nullptr;
    g_new.vars.clear();
    g_new.nextId = 1;
}
