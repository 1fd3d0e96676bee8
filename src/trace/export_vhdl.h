// Analyzer.EXPORT with trace items: the recorded values of the items as a VHDL testbench whose
// process drives one output port per item with the recorded values and time gaps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "trace/source.h"

// An exported item: its name, width in bytes (0: one line) and what it reads of a record.
struct VhdlItem {
    std::string name;
    int width;
    std::uint32_t (*value)(const TraceRecord& r, int argument);
    int argument;
};

// Whether the word at the cursor names an item (and so is no record range).
bool ANA_AtVhdlItem();
// The items at the cursor, up to the options; "##cbf_serror" for a word that names none.
std::vector<VhdlItem> ANA_ReadVhdlItems();
// The testbench of records start..end of the source.
std::string ANA_VhdlText(TraceSource* source, std::int32_t start, std::int32_t end, const std::vector<VhdlItem>& items);
// Writes the text through a temporary renamed over the file once complete.
void ANA_WriteTextFile(const std::string& name, const std::string& text);
