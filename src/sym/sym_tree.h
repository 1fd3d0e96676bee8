// The SymbolTree: a collapsible module, function and variable tree over the database, rebuilt when
// the database changes (which closes every open entry).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sym/sym.h"

struct SymTreeEntry {
    const void* item;  // a SymbolItem, or a LineRecord at level 3
    std::uint8_t level;  // 1 module, 2 function, 3 line, 4 variable or other static, 5 block or local
    std::uint8_t flags;  // SYM_TREE_OPEN, SYM_TREE_OPENABLE
};
inline constexpr std::uint8_t SYM_TREE_OPEN = 0x01, SYM_TREE_OPENABLE = 0x02;

struct SymbolTree {
    std::vector<SymTreeEntry> entries;
    int mode = 0;  // 0 modules, 1 functions under modules, 2 global variables under modules, 3 all statics
    std::uint32_t generation = 0;
    std::uint32_t low = 0, high = 0xFFFFFFFFu;
};

void SYM_TreeInit(SymbolTree* tree, int mode);
// Builds the top level when the tree is empty or the database changed; 1 rebuilt, 0 current.
int SYM_TreeBuild(SymbolTree* tree, std::uint32_t low = 0, std::uint32_t high = 0xFFFFFFFFu);
// Opens or closes the entry; 0 beyond the count.
int SYM_TreeToggle(SymbolTree* tree, int index);
// The entry's indentation, marker ("+ " closed, "- " open, blanks) and text in a column of the width;
// *markerColumn gets the marker's first column.
std::string SYM_TreePrefixText(const SymTreeEntry& entry, int width, int* markerColumn);
// The entry's SymbolItem (null for a line or beyond the count).
const SymbolItem* SYM_TreeItem(const SymbolTree* tree, int index);
// The entry's range and access class; false beyond the count.
bool SYM_TreeEntryRange(const SymbolTree* tree, int index, std::uint32_t* start, std::uint32_t* end, std::uint32_t* access);
void SYM_TreeFree(SymbolTree* tree);
