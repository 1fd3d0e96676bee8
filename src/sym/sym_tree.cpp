// The SymbolTree over modules, functions, lines, variables and locals.
#include "sym/sym_tree.h"

#include <algorithm>

namespace {

bool InRange(const SymbolTree* t, const SymbolItem* it) {
    return (it->start >= t->low && it->start <= t->high) || (it->end >= t->low && it->end <= t->high);
}

const SymbolItem* ModuleOf(const SymbolItem* it) {
    for (const SymbolItem* p = it->parent; p; p = p->parent)
        if (p->kind == SYM_KIND_MODULE) return p;
    return nullptr;
}

std::vector<const SymbolItem*> IndexItems(SymIndexKind kind) {
    const SymIndex& ix = SYM_GetIndex(kind);
    return std::vector<const SymbolItem*>(reinterpret_cast<SymbolItem* const*>(ix.items),
                                          reinterpret_cast<SymbolItem* const*>(ix.items) + ix.count);
}

// The children a closed entry gets, by the tree's mode.
std::vector<SymTreeEntry> Children(const SymbolTree* t, const SymTreeEntry& e) {
    std::vector<SymTreeEntry> out;
    const auto* item = static_cast<const SymbolItem*>(e.item);
    if (e.level == 1) {
        if (t->mode == 3) {
            for (const SymbolItem* s : IndexItems(SYM_IX_STATICS))
                if (s->parent == item)
                    out.push_back(s->kind == SYM_KIND_FUNCTION ? SymTreeEntry{s, 2, SYM_TREE_OPENABLE} : SymTreeEntry{s, 4, 0});
        } else if (t->mode == 2) {
            for (const SymbolItem* s : IndexItems(SYM_IX_STATICS))
                if (s->kind == SYM_KIND_VARIABLE && ModuleOf(s) == item) out.push_back({s, 4, 0});
        } else {
            for (const SymbolItem* f : IndexItems(SYM_IX_FUNCTIONS))
                if (ModuleOf(f) == item) out.push_back({f, 2, SYM_TREE_OPENABLE});
        }
    } else if (e.level == 2) {
        if (t->mode == 3) {
            // The function's blocks and locals: the local chain while it stays inside the function.
            const FunctionRecord* f = SYM_FindFunction(item->start);
            for (const SymbolItem* l = f && f->start == item->start ? f->scope : nullptr; l; l = l->next) {
                const SymbolItem* p = l;
                while (p && p != item && p->kind != SYM_KIND_FUNCTION) p = p->parent;
                if (p != item) break;
                out.push_back({l, 5, 0});
            }
        } else {
            const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
            for (std::uint32_t i = 0; i < ix.count; ++i) {
                const auto* l = static_cast<const LineRecord*>(ix.items[i]);
                if (l->start >= item->start && l->start <= item->end) out.push_back({l, 3, 0});
            }
        }
    }
    return out;
}

}  // namespace

void SYM_TreeInit(SymbolTree* tree, int mode) {
    *tree = SymbolTree{};
    tree->mode = mode;
}

int SYM_TreeBuild(SymbolTree* tree, std::uint32_t low, std::uint32_t high) {
    if (!tree->entries.empty() && tree->generation == SYM_Generation() && tree->low == low && tree->high == high) return 0;
    tree->entries.clear();
    tree->generation = SYM_Generation();
    tree->low = low;
    tree->high = high;
    if (tree->mode == 0 || tree->mode == 3) {
        for (const SymbolItem* m : IndexItems(SYM_IX_MODULES))
            if (m->kind == SYM_KIND_MODULE && InRange(tree, m)) tree->entries.push_back({m, 1, SYM_TREE_OPENABLE});
        return 1;
    }
    // Functions (or global variables) under their modules, the modules by address.
    std::vector<const SymbolItem*> items;
    for (const SymbolItem* s : IndexItems(tree->mode == 1 ? SYM_IX_FUNCTIONS : SYM_IX_STATICS))
        if ((tree->mode == 1 || s->kind == SYM_KIND_VARIABLE) && InRange(tree, s) && ModuleOf(s)) items.push_back(s);
    std::stable_sort(items.begin(), items.end(), [](const SymbolItem* a, const SymbolItem* b) {
        const SymbolItem *ma = ModuleOf(a), *mb = ModuleOf(b);
        if (ma->start != mb->start) return ma->start < mb->start;
        return a->start < b->start;
    });
    const SymbolItem* module = nullptr;
    for (const SymbolItem* s : items) {
        if (ModuleOf(s) != module) {
            module = ModuleOf(s);
            tree->entries.push_back({module, 1, SYM_TREE_OPEN | SYM_TREE_OPENABLE});
        }
        tree->entries.push_back(tree->mode == 1 ? SymTreeEntry{s, 2, SYM_TREE_OPENABLE} : SymTreeEntry{s, 4, 0});
    }
    return 1;
}

int SYM_TreeToggle(SymbolTree* tree, int index) {
    if (index < 0 || index >= static_cast<int>(tree->entries.size())) return 0;
    SymTreeEntry& e = tree->entries[static_cast<std::size_t>(index)];
    if (!(e.flags & SYM_TREE_OPENABLE) || (e.level != 1 && e.level != 2)) return 1;
    const auto first = tree->entries.begin() + index + 1;
    if (e.flags & SYM_TREE_OPEN) {
        const std::uint8_t level = e.level;
        auto last = first;
        while (last != tree->entries.end() && last->level > level) ++last;
        e.flags &= static_cast<std::uint8_t>(~SYM_TREE_OPEN);
        tree->entries.erase(first, last);
    } else {
        const std::vector<SymTreeEntry> children = Children(tree, e);
        e.flags |= SYM_TREE_OPEN;
        tree->entries.insert(first, children.begin(), children.end());
    }
    return 1;
}

std::string SYM_TreePrefixText(const SymTreeEntry& e, int width, int* markerColumn) {
    const int indent = e.level == 2 || e.level == 4 ? 2 : e.level == 3 || e.level == 5 ? 4 : 0;
    std::string text(static_cast<std::size_t>(indent), ' ');
    if (markerColumn) *markerColumn = indent;
    text += !(e.flags & SYM_TREE_OPENABLE) ? "  " : (e.flags & SYM_TREE_OPEN) ? "- " : "+ ";
    if (e.level == 3) {
        const auto* l = static_cast<const LineRecord*>(e.item);
        const SourceRecord* s = SYM_LineSource(l);
        text += (s ? std::string(s->name, s->nameLength) : std::string()) + "\\" + std::to_string(l->firstLine) + "--" +
                std::to_string(l->lastLine);
    } else {
        const auto* it = static_cast<const SymbolItem*>(e.item);
        const SymbolItem* p = it->parent;
        if (e.level == 4 && p && p->kind != SYM_KIND_MODULE) text += std::string(p->name, p->nameLength) + "\\";
        text += std::string(it->name, it->nameLength);
    }
    if (static_cast<int>(text.size()) > width) {
        text.resize(static_cast<std::size_t>(width));
        text.back() = SYM_CUT_MARKER;
    }
    text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return text;
}

const SymbolItem* SYM_TreeItem(const SymbolTree* tree, int index) {
    if (index < 0 || index >= static_cast<int>(tree->entries.size())) return nullptr;
    const SymTreeEntry& e = tree->entries[static_cast<std::size_t>(index)];
    return e.level == 3 ? nullptr : static_cast<const SymbolItem*>(e.item);
}

bool SYM_TreeEntryRange(const SymbolTree* tree, int index, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access) {
    if (index < 0 || index >= static_cast<int>(tree->entries.size())) return false;
    const SymTreeEntry& e = tree->entries[static_cast<std::size_t>(index)];
    if (e.level == 3) {
        const auto* l = static_cast<const LineRecord*>(e.item);
        *start = l->start;
        *end = l->end;
        *access = SYM_PROGRAM_CLASS;
    } else {
        const auto* it = static_cast<const SymbolItem*>(e.item);
        *start = it->start;
        *end = it->end;
        *access = it->location;
    }
    return true;
}

void SYM_TreeFree(SymbolTree* tree) { tree->entries = {}; }
