// Symbol paths: "\\program\module\function\local", "\module\name", "\line\column", plain names
// and back-quoted names, resolved against the name index and the scope of the program counter.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sym/sym_internal.h"

namespace {

struct Component {
    std::string text;
    int column;
};

bool AllDigits(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// A line or column number of digits; false when it does not fit an int (no such line exists).
bool Number(const std::string& t, int* out) {
    std::int64_t v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return false;
    }
    *out = static_cast<int>(v);
    return true;
}

SymbolItem* Fail(const char* key, int column) {
    SYM_SetPending(key, column);
    return nullptr;
}

FunctionRecord* FunctionOf(const SymbolItem* x) {
    const SymIndex& ix = SYM_GetIndex(SYM_IX_FUNCTIONS);
    std::uint32_t slot = SYM_SearchIndex(ix, x->start);
    if (slot >= ix.count || ix.keys[slot] != x->start) return nullptr;
    for (slot = SYM_FirstOfEqualStarts(ix.keys, slot); slot < ix.count && ix.keys[slot] == x->start; ++slot) {
        auto* f = static_cast<FunctionRecord*>(ix.items[slot]);
        if (f->name == x->name || (f->nameLength == x->nameLength && std::memcmp(f->name, x->name, x->nameLength) == 0))
            return f;
    }
    return nullptr;
}

bool ReachesScope(const SymbolItem* it, const SymbolItem* scope, const SymbolItem* function) {
    if (it->parent == scope || it->parent == function) return true;
    if (!(it->itemClass & (SYM_CLASS_REGISTER | SYM_CLASS_FRAME | SYM_CLASS_BLOCK_LOCAL))) return false;
    for (const SymbolItem* p = it->parent; p && p->kind == SYM_KIND_BLOCK; p = p->parent)
        if (p == scope) return true;
    return false;
}

// The line number of component i and the column number that may follow it (kept only in the
// include-file line mode); false with the pending error for anything else after them, a non-digit
// or a number beyond an int.
bool LineAndColumn(const std::vector<Component>& c, std::size_t i, int* line, int* column) {
    *column = -1;
    if (!AllDigits(c[i].text) || !Number(c[i].text, line)) {
        Fail("##sym_syntax", c[i].column);
        return false;
    }
    if (i + 1 < c.size()) {
        int n = 0;
        if (!AllDigits(c[i + 1].text) || i + 2 < c.size() || !Number(c[i + 1].text, &n)) {
            Fail("##sym_syntax", c[i + 1].column);
            return false;
        }
        if (SYM_LineMode()) *column = n;
    }
    return true;
}

SymbolItem* LineResult(LineRecord* found, int column) {
    SYM_State().lineResult = found;
    return Fail(found ? "##sym_isline" : "##sym_lnotfnd", column);
}

// A line relative to item x: N lines after the last line of the record at x's start.
SymbolItem* RelativeLine(const SymbolItem* x, const std::vector<Component>& c, std::size_t i) {
    int n = 0, column = -1;
    if (!LineAndColumn(c, i, &n, &column)) return nullptr;
    LineRecord* at = SYM_FindLine(x->start, nullptr, 0);
    LineRecord* found = nullptr;
    const std::int64_t line = static_cast<std::int64_t>(n) + (at ? at->lastLine : 0);
    if (at && line <= INT_MAX) found = SYM_LineInSource(static_cast<int>(line), column, SYM_LineSource(at));
    return LineResult(found, c[i].column);
}

std::string StripComponent(std::string t) {
    const SymSettings& st = SYM_Settings();
    if (SYM_CurrentLanguageFlags() & 0x10) {
        std::string u;
        for (char ch : t)
            if (ch != '$') u += ch;
        t = u;
    }
    if (st.strip > 0 && static_cast<int>(t.size()) > st.strip) t.resize(static_cast<std::size_t>(st.strip));
    return t;
}

}  // namespace

void SYM_SetPending(const char* key, int column) {
    SymState& s = SYM_State();
    s.pendingKey = key;
    s.pendingColumn = column;
}

const char* SYM_PendingErrorKey() { return SYM_State().pendingKey; }
int SYM_PendingErrorColumn() { return SYM_State().pendingColumn; }
LineRecord* SYM_PathLineResult() { return SYM_State().lineResult; }
bool SYM_PathChoiceFlag() { return SYM_State().choiceFlag; }

SymbolItem* SYM_ResolvePath(const char* text) {
    SymState& s = SYM_State();
    const SymSettings& st = SYM_Settings();
    s.lineResult = nullptr;
    s.choiceFlag = false;
    s.pendingKey = nullptr;
    s.pendingColumn = 0;
    const std::uint32_t pc = SYM_CurrentPC();
    int pos = 0;
    int applyRules = 1;
    bool asStoredFirst = false;
    if (text[pos] == '`') {
        ++pos;
        if (text[pos] == '\\' && text[pos + 1] == '\\') asStoredFirst = true;
    }
    int leading = 0;
    while (text[pos] == '\\' && leading < 2) {
        ++pos;
        ++leading;
    }
    // Components up to the next backslash; a back quote ends one and is dropped.
    std::vector<Component> comps;
    {
        int i = pos;
        std::string cur;
        int start = i;
        for (;; ++i) {
            const char ch = text[i];
            if (ch == '`') continue;
            if (ch == '\\' || ch == 0) {
                comps.push_back({StripComponent(cur), start});
                cur.clear();
                start = i + 1;
                if (ch == 0) break;
                continue;
            }
            cur += ch;
        }
    }
    for (const Component& c : comps)
        if (c.text.empty()) return Fail("##sym_syntax", c.column);
    if (asStoredFirst) applyRules = 0;

    bool ambiguous = false;
    SymbolItem* x = nullptr;
    std::size_t next = 1;
    auto noItems = [&](const Component& c) {
        return SYM_FirstByName(c.text.c_str(), applyRules) ? "##sym_notcfnd" : "##sym_notfnd";
    };
    auto findModule = [&](const Component& c, SymbolProgram* program) -> SymbolItem* {
        std::vector<SymbolItem*> mods;
        for (SymbolItem* it = SYM_FirstByName(c.text.c_str(), applyRules); it; it = SYM_NextByName(c.text.c_str(), applyRules))
            if (it->kind == SYM_KIND_MODULE) mods.push_back(it);
        if (program) {
            for (SymbolItem* m : mods)
                if (m->parent == program) return m;
        } else if (!mods.empty()) {
            std::vector<SymbolItem*> qual;
            for (SymbolItem* m : mods) {
                SymbolProgram* p = SYM_ProgramOf(m);
                if (SYM_ProgramCount() == 1 || (p && p->start <= pc && pc <= p->end)) qual.push_back(m);
            }
            if (qual.size() == 1) return qual[0];
            if (mods.size() == 1) return mods[0];
            if (st.match == 2) s.choiceFlag = true;
            return Fail("##sym_notidy", c.column);
        }
        return Fail(mods.empty() ? noItems(c) : "##sym_notcfnd", c.column);
    };
    auto belowModule = [&](const Component& c, SymbolItem* module) -> SymbolItem* {
        std::vector<SymbolItem*> found;
        auto collect = [&](int rules) {
            for (SymbolItem* it = SYM_FirstByName(c.text.c_str(), rules); it; it = SYM_NextByName(c.text.c_str(), rules))
                if (it->kind != SYM_KIND_MODULE && it->kind != SYM_KIND_PROGRAM &&
                    (it->itemClass & (SYM_CLASS_GLOBAL | SYM_CLASS_MODULE_LOCAL)) && it->parent == module)
                    found.push_back(it);
        };
        collect(applyRules);
        if (found.empty() && asStoredFirst) collect(1);
        if (found.empty()) return Fail(noItems(c), c.column);
        SymbolItem* pick = found[0];
        bool differ = false;
        for (SymbolItem* it : found)
            if (it->start != pick->start) differ = true;
        if (differ) {
            SymbolItem* preferred = nullptr;
            if (st.prefix && found.size() == 2) {
                auto isPre = [&](const SymbolItem* it, int at) {
                    return it->nameLength > at && (it->name[at] == st.prefix || (st.prefix2 && it->name[at] == st.prefix2));
                };
                const int at = (!c.text.empty() && (c.text[0] == st.prefix || (st.prefix2 && c.text[0] == st.prefix2))) ? 1 : 0;
                if (isPre(found[0], at) != isPre(found[1], at)) preferred = isPre(found[0], at) ? found[1] : found[0];
            }
            if (!preferred) {
                if (st.match == 2) s.choiceFlag = true;
                return Fail("##sym_notidy", c.column);
            }
            pick = preferred;
            ambiguous = true;
        }
        return pick;
    };

    if (leading == 2) {
        SymbolProgram* program = nullptr;
        for (SymbolItem* it = SYM_FirstByName(comps[0].text.c_str(), applyRules); it;
             it = SYM_NextByName(comps[0].text.c_str(), applyRules))
            if (it->kind == SYM_KIND_PROGRAM) {
                program = static_cast<SymbolProgram*>(it);
                break;
            }
        if (!program) return Fail(noItems(comps[0]), comps[0].column);
        if (comps.size() == 1) return program;
        if (AllDigits(comps[1].text)) return Fail("##sym_syntax", comps[1].column);
        SymbolItem* m = findModule(comps[1], program);
        if (!m) return nullptr;
        if (comps.size() == 2) return m;
        // A line number after an explicit module is a line of the module's source, as in the
        // one-backslash form (not one relative to the module's first line).
        if (AllDigits(comps[2].text)) {
            int line = 0, column = -1;
            if (!LineAndColumn(comps, 2, &line, &column)) return nullptr;
            return LineResult(SYM_LineInModule(line, column, static_cast<SymbolModule*>(m)), comps[2].column);
        }
        x = belowModule(comps[2], m);
        if (!x) return nullptr;
        next = 3;
    } else if (leading == 1) {
        if (AllDigits(comps[0].text)) {
            SymbolModule* m = SYM_FindModuleAt(pc);
            if (!m) {
                const SymIndex& mods = SYM_GetIndex(SYM_IX_MODULES);
                m = mods.count ? static_cast<SymbolModule*>(mods.items[0]) : nullptr;
            }
            if (!m) return Fail("##sym_notfnd", comps[0].column);
            int line = 0, column = -1;
            if (!LineAndColumn(comps, 0, &line, &column)) return nullptr;
            return LineResult(SYM_LineInModule(line, column, m), comps[0].column);
        }
        SymbolItem* m = findModule(comps[0], nullptr);
        if (!m) return nullptr;
        if (comps.size() == 1) return m;
        if (AllDigits(comps[1].text)) {
            int line = 0;
            if (!Number(comps[1].text, &line)) return Fail("##sym_syntax", comps[1].column);
            return LineResult(SYM_LineInModule(line, -1, static_cast<SymbolModule*>(m)), comps[1].column);
        }
        x = belowModule(comps[1], m);
        if (!x) return nullptr;
        next = 2;
    } else {
        SymbolItem* chosen = nullptr;
        const int r = SYM_ChooseInScope(comps[0].text.c_str(), 1, pc, 0, &chosen);
        if (r == -1) return Fail("##sym_notfnd", comps[0].column);
        if (r == -2) return Fail("##sym_notcfnd", comps[0].column);
        if (r == -3) {
            if (st.match == 2) s.choiceFlag = true;
            return Fail("##sym_notidy", comps[0].column);
        }
        ambiguous = r == 1;
        x = chosen;
    }
    // Further components below a function.
    for (std::size_t i = next; i < comps.size(); ++i) {
        if (comps[i].text[0] >= '0' && comps[i].text[0] <= '9') return RelativeLine(x, comps, i);
        if (x->kind != SYM_KIND_FUNCTION) return Fail("##sym_notfunc", comps[i].column);
        FunctionRecord* f = FunctionOf(x);
        if (!f || !f->scope) return Fail("##sym_fatal", comps[i].column);
        SymbolItem* found = nullptr;
        for (SymbolItem* it = SYM_FirstByName(comps[i].text.c_str(), applyRules); it && !found;
             it = SYM_NextByName(comps[i].text.c_str(), applyRules))
            if (ReachesScope(it, f->scope, x)) found = it;
        if (!found) return Fail("##sym_notfnd", comps[i].column);
        x = found;
    }
    if (ambiguous) {
        if (st.match == 0) return Fail("##sym_notidy", comps[0].column);
        if (st.match == 2) s.choiceFlag = true;
    }
    return x;
}

LineRecord* SYM_LineInSource(int line, int column, SourceRecord* source) {
    if (!source) return nullptr;
    if (source->reader && SYM_RefreshSourceLines(source, 0, 0xFFFFFFFFu) == -1) return nullptr;
    if (source->lines && source->lineArrayCount) {
        std::uint32_t lo = 0, hi = source->lineArrayCount;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (source->lines[mid]->lastLine < line) lo = mid + 1; else hi = mid;
        }
        for (std::uint32_t i = lo; i < source->lineArrayCount; ++i) {
            LineRecord* r = source->lines[i];
            if (r->firstLine > line) break;
            if (r->lastLine < line) continue;
            if (column >= 0 && SYM_LineMode()) {
                auto* l = static_cast<LineRecordLong*>(r);
                if ((l->firstColumn >= 0 && column < l->firstColumn) || (l->lastColumn >= 0 && column > l->lastColumn)) continue;
            }
            return r;
        }
        return nullptr;
    }
    SymbolModule* m = SYM_ModuleOf(source);
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    std::uint32_t from = 0, to = ix.count;
    if (m && !(m->start == 0xFFFFFFFFu && m->end == 0)) {
        from = SYM_SearchIndex(ix, m->start);
        if (from >= ix.count) from = 0;
        to = SYM_SearchIndex(ix, m->end);
        to = to >= ix.count ? ix.count : to + 1;
    }
    for (std::uint32_t i = from; i < to; ++i) {
        auto* r = static_cast<LineRecord*>(ix.items[i]);
        if (r->sourceId == source->id && r->firstLine <= line && line <= r->lastLine) return r;
    }
    return nullptr;
}

LineRecord* SYM_LineInModule(int line, int column, SymbolModule* module) {
    if (!module) return nullptr;
    SourceRecord* src = module->source;
    if (!src) {
        // The first source whose owner is the module.
        const SymIndex& ix = SYM_GetIndex(SYM_IX_SOURCES);
        for (std::uint32_t i = 0; i < ix.count && !src; ++i)
            if (static_cast<SymbolItem*>(ix.items[i])->parent == module) src = static_cast<SourceRecord*>(ix.items[i]);
    }
    return SYM_LineInSource(line, column, src);
}
