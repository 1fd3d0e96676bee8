// The entries of the Var windows and the drawing of the table and chain windows, shared by the
// window module.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "hll/hll_format.h"

struct WindowRecord;

struct VarEntry {
    std::string text;
    VarFormat format{};
    int lines = 1;
    bool added = false;
    ~VarEntry() { HLL_FreeFormatArrays(&format); }
};

struct VarWindow {
    int kind = 0;
    std::vector<std::unique_ptr<VarEntry>> slots;   // display order; `count` in use
    int count = 0;
    std::uint32_t runChanges = 0;                   // the target's change count at the last redraw
};

// The redraw procedures of Var.TABle and Var.CHAIN.
int HLL_DrawTableWindow(WindowRecord* window, VarWindow& v);
int HLL_DrawChainWindow(WindowRecord* window, VarWindow& v);
