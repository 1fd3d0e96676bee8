// The trace display commands every analyzer-type group offers over its own sources (List,
// Timing, View, Get, STATistic, Chart, COVerage, DisConfig, REF, Find, FindAll, ComPare, GOTO and
// PROTOcol): one table of entries, made for each member with its help keys and what differs.
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"

struct AmodModule;
struct DcLineSource;

struct AmodDisplays {
    const char* helpPrefix;                // "emu:p."
    CommandValue liveKind;                 // Get's live-input kind (TRACE_LIVE_*)
    const DcLineSource* dcLines;           // the bus definitions' lines; null: no COVerage, no DisConfig
    CommandHandler timing = nullptr;       // the member's own Timing and Chart; null: the trace's
    CommandHandler chart = nullptr;
};

class AmodDisplayTable {
public:
    explicit AmodDisplayTable(const AmodDisplays& d);
    // The entries point at the table's own help keys.
    AmodDisplayTable(const AmodDisplayTable&) = delete;
    AmodDisplayTable& operator=(const AmodDisplayTable&) = delete;
    const CommandEntry* entries() const { return entries_.data(); }
    // The entry that includes them in the group's table.
    CommandEntry include() const;

private:
    std::vector<std::string> keys_;
    std::vector<CommandEntry> entries_;
};

// A group's top handler after its own preparations: the module current, its sources the
// current and listed ones, and the windows it opens titled with the group's name.
int AMOD_DispatchGroup(AmodModule& m, const CommandEntry* table);
// A keyword of the group run for the Trace group: its own table, its displays, the trace family's.
int AMOD_RunGroupCommand(const CommandEntry* table, const AmodDisplayTable& displays, const char* keyword);
