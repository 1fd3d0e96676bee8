// The entries of the Var windows and the drawing of the table and chain windows, shared by the
// window module.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/address.h"
#include "hll/hll_format.h"
#include "sym/sym_frame.h"

struct FormField;
struct WindowRecord;

struct VarEntry {
    std::string text;
    VarFormat format{};
    int lines = 1;
    bool added = false;
    ~VarEntry() { HLL_FreeFormatArrays(&format); }
};

// Memory a key reads at once: the reads it joins are drawnReads[firstRead] on, `reads` of them.
struct VarReadSpan {
    SymTargetRead memory;
    std::size_t firstRead = 0, reads = 0;
};

struct VarWindow {
    int kind = 0;
    std::vector<std::unique_ptr<VarEntry>> slots;   // display order; `count` in use
    int count = 0;
    std::uint32_t runChanges = 0;                   // the target's change count at the last redraw
    // Var.Ref: the format of the names it finds, whether it follows the tracked data address, and
    // the address its names were last scanned from.
    VarFormat refFormat{};
    bool track = false;
    bool scanned = false;
    std::uint32_t scanAddress = 0;
    // Var.FixedTABle and Var.FixedCHAIN: the start column of each member column in the body and
    // its title, measured on the first row of each drawing.
    bool fixed = false;
    std::string input;                              // the watch header's input field
    // Var.TABle with Compress: the runs of equal elements found so far (first and last index
    // from 0), where the search goes on at the next drawing, and the target change it belongs to.
    bool compress = false;
    std::vector<std::pair<int, int>> runs;
    int runsNext = 0;
    std::uint32_t runsChanges = 0;
    // Var.CHAIN: 0 Auto, 1 Partial, 2 Full.
    int scanMode = 0;
    // Var.TABle: the array's memory (the find dialog's range); Var.CHAIN: the head element and the
    // link's offset in it (the chain search's arguments).
    AddressValue rangeStart{};
    std::uint32_t rangeBytes = 0, linkOffset = 0;
    // Var.CHAIN: the element an interrupted walk reached (index 0: none), where the walks go on
    // while the target does not change; the element a Partial scan starts at; the addresses of the
    // rows the last drawing showed, from its top row on.
    int resumeIndex = 0;
    std::uint32_t resumeAddress = 0, resumeChanges = 0;
    int partialIndex = 0;
    std::uint32_t partialAddress = 0;
    int shownTop = 0;
    std::vector<std::uint32_t> shownRows;
    int tableLower = 0;                             // Var.TABle: the index of the first element
    int tableCount = 0;                             // and the number of elements
    bool runOpen = false;                           // the last run may go on
    bool hexIndex = false;                          // the index field's last input was hexadecimal
    int selectedSlot = -1;                          // the entry the last press selected
    std::vector<int> columnStart;
    std::vector<std::string> columnTitle;
    // Var.View and Var.Watch: the target reads the last drawing made (each once, in the order of
    // their addresses), the spans of memory they cover (adjacent and overlapping reads of a class
    // joined into one read), and whether what it showed follows from them with the registers, the
    // symbols and the entries (it wrote nothing, did not run the target and read no more than a key
    // reads again). The key of the registers at the last key.
    std::vector<SymTargetRead> drawnReads;
    std::vector<VarReadSpan> drawnSpans;
    bool drawnFromReads = false;
    std::uint64_t registersKey = 0;
};

// The Var window record of a window, null for other windows.
VarWindow* HLL_VarWindowOf(WindowRecord* window);
// The expression of the chain element at a row the last drawing showed (empty: none).
std::string HLL_ChainElementText(const VarWindow& v, int row);
// The header forms of Var.TABle and Var.CHAIN (and their fixed variants).
const FormField* HLL_TableHeaderForm();
const FormField* HLL_ChainHeaderForm();
// The redraw procedures of Var.TABle and Var.CHAIN.
int HLL_DrawTableWindow(WindowRecord* window, VarWindow& v);
int HLL_DrawChainWindow(WindowRecord* window, VarWindow& v);
