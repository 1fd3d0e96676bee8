// What the symbol layer's windows share.
#pragma once

struct WindowRecord;
struct CommandEntry;

// The HLL layer's shared selection, which a click on a symbol in a list window sets to the item's
// quoted name, and the variable pop-up menu on it (evaluated for its entries). Until the HLL layer
// fills it a click selects no expression and every item opens the address pop-up.
struct SymHllSelection {
    void (*select)(const char* expression);
    const CommandEntry* (*variableMenu)();   // null when there is none
};
SymHllSelection& SYM_HllSelection();

// The check procedure of a window that shows the symbol database: redrawn when it changed.
int SYM_RedrawOnSymbolChange(WindowRecord* window);
