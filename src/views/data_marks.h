// Memory mark sources: what a memory window shows beside its lines and on single bytes (the
// breakpoints at the bytes, flag-memory access, coverage, a quick memory test). A window keeps a
// pointer to its source and asks it for one 32-bit mark word per byte.
#pragma once
#include <cstdint>

#include "debug/address.h"

struct MarkCounters {
    std::uint32_t total = 0, counts[4] = {}, unmapped = 0, errors = 0;
};

struct MarkSource {
    // One mark word per byte; mode 2 and -2 merge the breakpoint marks, -1 is the display mode.
    // Returns non-zero when any word is set.
    int (*query)(AddressValue address, int n, std::uint32_t* words, int mode);
    // The 10-character text of n bytes into the current output.
    void (*format)(AddressValue address, int n, const std::uint32_t* words, std::uint32_t mask);
    const char* caption;   // 10 characters above the mark column
    int hasColumn;         // 0: the source only colours bytes
    void (*statCount)(AddressValue address, int n, MarkCounters* counters);
    void (*statPrint)(int header, int unused, const MarkCounters* counters);
    int reserved;
    const char* name;
    int testSource;
};

// The coverage column rates the trace layer's coverage map, which sits above this layer: its
// rating of n bytes (10 characters and a terminating zero) and whether it is the good one.
struct DataCoverageHooks {
    void (*rating)(AddressValue address, int n, char* text, bool* ok) = nullptr;
};
void DATA_SetCoverageHooks(const DataCoverageHooks& hooks);

const MarkSource* DATA_BreakpointMarkSource();
const MarkSource* DATA_FlagMarkSource();
const MarkSource* DATA_CoverageMarkSource();
const MarkSource* DATA_TestMarkSource();

// The mark source and mask the options of the command being read selected.
struct MarkSelection {
    const MarkSource* source = nullptr;
    std::uint32_t mask = 0;
};
MarkSelection& DATA_MarkSelection();

// Option handlers that memory windows share (MARK, FLAG, COVERAGE).
int DATA_OptionMark(std::intptr_t);
int DATA_OptionFlag(std::intptr_t);
int DATA_OptionCoverage(std::intptr_t);
void DATA_SelectTestSource();

std::uint32_t DATA_OrWords(const std::uint32_t* words, int n);
int DATA_GetBreakpointFlags(AddressValue address, int n, std::uint32_t* words, int mode);
// Mark kind 0-4 of an address range for the HLL views.
int DATA_RangeBreakpointMark(AddressValue address, std::uint32_t length, std::uint32_t limit);
// A byte is coloured when this is non-zero.
inline bool DATA_MarkColoured(std::uint32_t mask, std::uint32_t word) { return (mask & (word ^ (mask >> 16))) != 0; }

// The breakpoint source's 10 characters for the OR of a line's words and of its disabled words.
void DATA_FormatBreakpointMarks(char* text, std::uint32_t marks, std::uint32_t disabled, bool* dim);

// The test source's per-byte class of the 4 KB page of an address (for the tests).
std::uint32_t DATA_TestPageClass(AddressValue address);

void DATA_ResetMarksForTests();
