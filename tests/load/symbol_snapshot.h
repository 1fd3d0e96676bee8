// The symbol database of the current program as rows of text by kind (functions, variables,
// locals, modules, lines), for comparing the load of one program in two object formats.
#pragma once
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sym/sym.h"

namespace snapshot {

inline std::string Text(const SymbolItem* i) { return std::string(i->name, i->nameLength); }

inline std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// The symbol database as rows of text, by kind: functions, variables, locals, modules and lines.
struct Snapshot {
    std::map<std::string, std::string> functions, statics, modules;
    std::map<std::string, std::vector<std::string>> locals;
    std::set<std::string> lines;
};

// A type by kind, size and count, with its members, constants, bounds or target one level down.
inline std::string TypeRow(const HllType* t, int depth = 2) {
    if (!t) return "-";
    std::string row = std::to_string(t->typeKind) + "/" + std::to_string(t->size) + "/" + std::to_string(t->count & 0xFFFFFF);
    if (!depth || !t->kindData) return row;
    switch (t->typeKind) {
        case 1: row += " to " + TypeRow(static_cast<const HllType*>(t->kindData), depth - 1); break;
        case 4: {
            const auto* b = static_cast<const HllArrayBounds*>(t->kindData);
            row += " [" + std::to_string(b->lower) + ".." + std::to_string(b->upper) + "] of " + TypeRow(b->element, depth - 1);
            break;
        }
        case 6: case 7: {
            const auto* m = static_cast<const HllMember*>(t->kindData);
            for (std::uint32_t i = 0; i < t->count; ++i)
                row += " {" + std::string(m[i].name, m[i].nameLength) + "@" + std::to_string(m[i].bitOffset) + ":" +
                       std::to_string(m[i].bitSize) + " " + TypeRow(m[i].type, depth - 1) + "}";
            break;
        }
        case 9: {
            const auto* c = static_cast<const HllEnumConstant*>(t->kindData);
            for (std::uint32_t i = 0; i < (t->count & 0xFFFFFF); ++i)
                row += " " + std::string(c[i].name, c[i].nameLength) + "=" + std::to_string(c[i].value);
            break;
        }
        default: break;
    }
    return row;
}

inline Snapshot Take() {
    Snapshot s;
    const SymIndex& fx = SYM_GetIndex(SYM_IX_FUNCTIONS);
    for (std::uint32_t i = 0; i < fx.count; ++i) {
        const auto* f = static_cast<const FunctionRecord*>(fx.items[i]);
        s.functions[Text(f)] = Hex(f->start) + "-" + Hex(f->end);
        std::vector<std::string>& rows = s.locals[Text(f)];
        for (const SymbolItem* l = f->scope ? f->scope->next : nullptr; l && !(l->kind == SYM_KIND_BLOCK && l->parent && l->parent->kind == SYM_KIND_FUNCTION);
             l = l->next) {
            if (l->kind != SYM_KIND_VARIABLE) continue;
            rows.push_back(Text(l) + " " + Hex(l->start) + "-" + Hex(l->end) + " class " + Hex(l->itemClass) + " " +
                           TypeRow(static_cast<const SymbolTyped*>(l)->type));
        }
    }
    const SymIndex& sx = SYM_GetIndex(SYM_IX_STATICS);
    for (std::uint32_t i = 0; i < sx.count; ++i) {
        const auto* v = static_cast<const SymbolTyped*>(sx.items[i]);
        if (v->kind != SYM_KIND_VARIABLE) continue;
        s.statics[Text(v)] = Hex(v->start) + "-" + Hex(v->end) + " " + TypeRow(v->type);
    }
    const SymIndex& mx = SYM_GetIndex(SYM_IX_MODULES);
    for (std::uint32_t i = 0; i < mx.count; ++i) {
        const auto* m = static_cast<const SymbolItem*>(mx.items[i]);
        if (Text(m) != "Global") s.modules[Text(m)] = Hex(m->start) + "-" + Hex(m->end);
    }
    const SymIndex& lx = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < lx.count; ++i) {
        const auto* r = static_cast<const LineRecord*>(lx.items[i]);
        const SourceRecord* src = SYM_LineSource(r);
        s.lines.insert(Hex(r->start) + " " + std::to_string(r->firstLine) + "-" + std::to_string(r->lastLine) + " " +
                       (src ? Text(src) : "?"));
    }
    return s;
}

// What the formats describe differently: the format gives the returned value a register code of
// its size where the COFF loader has none, and a pointer to a tag the COFF entry does not name
// points to the format's unknown type where the COFF loader makes an empty alias.
inline std::string Normalised(std::string row) {
    const std::string ret = "return ";
    if (row.rfind(ret, 0) == 0) row = "return <register>" + row.substr(row.find(' ', ret.size()));
    for (const char* unknown : {"to 12/0/0", "to 0/0/0"})
        for (std::size_t at; (at = row.find(unknown)) != std::string::npos;) row.replace(at, std::strlen(unknown), "to <unknown>");
    return row;
}
inline std::map<std::string, std::string> Normalised(std::map<std::string, std::string> rows) {
    for (auto& [name, row] : rows) row = Normalised(row);
    return rows;
}


// The snapshot with the prefix character taken off the names of functions and statics, for a
// format whose compiler names them without it.
inline Snapshot Unprefixed(const Snapshot& s) {
    auto strip = [](const std::string& n) { return n.size() > 1 && n[0] == '_' && n[1] != '_' ? n.substr(1) : n; };
    Snapshot out = s;
    out.functions.clear();
    out.statics.clear();
    out.locals.clear();
    for (const auto& [n, row] : s.functions) out.functions[strip(n)] = row;
    for (const auto& [n, row] : s.statics) out.statics[strip(n)] = row;
    for (const auto& [n, rows] : s.locals) out.locals[strip(n)] = rows;
    return out;
}

}  // namespace snapshot
