// Bus definitions over the raw samples of a logic analyzer: which line pattern marks a bus cycle,
// which lines carry its address and data and what kind of cycle it is, so that the readers of
// such sources turn samples into bus cycles. A sample is the levels of the source's lines (the
// probe's 1,056, its direct lines and its SOC lines, are the most) and a time stamp.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/items.h"
#include "trace/source.h"

inline constexpr int DC_LINES = 1056, DC_SAMPLE_BYTES = DC_LINES / 8, DC_MAX_LIST = 64, DC_SEARCH = 1024;
inline constexpr std::size_t DC_NAME_MAX = 15, DC_NAME_HEAD = 8, DC_NAME_PAD = 7, DC_MERGE_MEMBERS = 8;
enum DcCondition : std::int32_t { DC_NONE = -1, DC_LOW = 0, DC_HIGH = 1, DC_FALLING = 2, DC_RISING = 3 };
enum DcKind : std::int32_t {
    DC_KIND_NONE = -1, DC_READ = 0, DC_WRITE = 1, DC_READ_OR_FETCH = 2, DC_READ_SPECIAL = 4, DC_WRITE_SPECIAL = 5, DC_FETCH = 16,
};

struct DcLineList {
    std::vector<int> lines;
    std::vector<std::int32_t> conditions;   // per line, DC_NONE in address and data lists
    bool edges = false;
};

// Which sample an item is read from: the strobe sample itself, the sample a count or a time after
// it, or the last or next sample on which the conditions hold.
struct DcSelector {
    int step = 0;                 // -1 Last, +1 Next, 0 AT
    std::int32_t offset = 0;
    bool byTime = false;
    std::uint64_t time = 0;
    DcLineList pattern;
};

// A cycle that a MERGE joins with its neighbours: the member definition by name (its index once
// resolved, -1 while missing), the value its address holds under the merge mask, and where its
// data go in the merged value.
struct DcMergeMember {
    std::string name;
    int index = -1;
    std::uint32_t position = 0;
    int dataShift = 0;
};

// The five selectors of a definition, in the order of its fields below.
inline constexpr std::size_t DC_SELECTORS = 5;

struct DcDefinition {
    std::string name;
    std::int32_t kind = DC_KIND_NONE;
    // A MERGE: its members in order and the address bits that tell them apart; an ordinary
    // definition has no members and is marked merged when a MERGE uses it.
    std::vector<DcMergeMember> members;
    std::uint32_t mergeMask = 0;
    bool merged = false;
    DcLineList strobe, transient, strobe2, address, address2, data, data2;
    std::uint64_t transientTime = 0;
    DcSelector strobe2Sample, addressSample, address2Sample, dataSample, data2Sample;
    int addressShift = 0, address2Shift = 0, dataByte = 0, data2Byte = 0;
    std::uint32_t addressBase = 0;
    bool dataWidthUnknown = false;
    // Where the selectors stand in the table that equal selectors of all definitions share (-1:
    // the strobe sample itself); set when the definition is stored.
    std::array<int, DC_SELECTORS> selectorIndex{-1, -1, -1, -1, -1};
};

// A raw sample as the bus definitions read it: its time and the bytes its lines lie in. Without a
// map line k is bit k mod 8 of byte k / 8; an analyzer-type module's lines are found through the
// line table its recording was made with (DC_LINES entries: the bit mask in bits 0-7, the byte in
// bits 8-15; negative: not recorded, the line reads low).
struct DcSample {
    std::uint64_t time = 0;
    const std::int32_t* map = nullptr;
    std::uint8_t bytes[DC_SAMPLE_BYTES] = {};
};
// The raw sample i of the source being decoded; false when there is none.
using DcSampleReader = bool (*)(std::int32_t i, DcSample* out);

// The lines of the source that hosts the group: its line-list kind (DC_LINES_PROBE for the
// probe trace method, DC_LINES_OTHER otherwise) and the reader of one of its line names, which
// appends the sample lines it names and returns their count. The group's entry value points at
// it; without one, lines are named "p." and their number.
inline constexpr int DC_LINES_PROBE = 33, DC_LINES_OTHER = 17;
struct DcLineSource {
    int kind;
    int (*read)(std::vector<std::int32_t>* out);
};
int TRACE_DisConfigGroup(CommandValue source);
// A definition with a kind or members replaces the one of its name or is added; one without
// deletes it. The merges are resolved anew against the definitions then.
void TRACE_StoreDisConfig(const DcDefinition& d);
// The decoded cycle's number (its definition's index + 1, 0 for none) in a record's work bytes:
// the last of them, past those the readers keep for their own items (the probe's record number).
inline constexpr std::size_t DC_CYCLE_BYTE = sizeof(TraceRecord::work) - 1;
// Fills the record of sample n from the definitions (the first that matches).
void TRACE_DecodeDisConfig(TraceRecord* r, std::int32_t n, DcSampleReader read);
// Each selector keeps the sample it found for the last record of a reader; the readers empty
// these when new samples arrive, as every change of the definitions does.
void TRACE_ClearDecodeCache();
// Seven characters: blanks for no cycle, "undef  " for an unknown one, else the definition's name.
std::string TRACE_ProtocolCycleText(const TraceRecord& r);
const std::vector<DcDefinition>& TRACE_DisConfigDefinitions();
// The columns of a decoded cycle for the item sets of the sources the definitions decode:
// "Address", "DATA" and "CYcle" (the definition's name), blank on a record without a cycle; their
// values and search operands serve Find, STATistic and Timing. Ended by an empty item.
const TraceItem* TRACE_DisConfigItems();
void TRACE_ResetDisConfig();
