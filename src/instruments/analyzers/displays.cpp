/*
 * Builds a member's table of display commands from one constant list and runs commands from such
 * tables. The constructor picks the rows that apply, stores their help keys, then copies the rows
 * with the member's own value or handler put in by slot. include() wraps the result as a single
 * entry for the group's table. AMOD_DispatchGroup() handles the group as a command,
 * AMOD_RunGroupCommand() a single keyword of it.
 */
#include "instruments/analyzers/displays.h"

#include "instruments/analyzers/module.h"
#include "trace/analysis/statistic.h"
#include "trace/coverage/coverage.h"
#include "trace/display/disconfig.h"
#include "trace/display/view.h"
#include "trace/list.h"
#include "trace/protocol/commands.h"
#include "trace/search/search.h"
#include "trace/sources/family.h"
#include "trace/timing/timing_window.h"

namespace {

// What a member changes of an entry.
enum Slot : int { kPlain, kGet, kCoverage, kDisConfig, kTiming, kChart };

struct Display {
    std::uint32_t flags;
    const char* keyword;
    const char* alias;
    const char* label;
    CommandHandler handler;
    const char* help;   // behind the group's help prefix
    Slot slot = kPlain;
};

constexpr std::uint32_t S = CMD_SUBCOMMAND, G = CMD_GROUP;
const Display kDisplays[] = {
    {S, "L", "LIST", "  List   ", TRACE_ListCommand, "l"},
    {S, "T", "TIMING", " Timing  ", TRACE_TimingCommand, "t", kTiming},
    {S, "V", "VIEW", "  View   ", TRACE_ViewCommand, "v"},
    {S, "G", "GET", "   Get   ", TRACE_GetCommand, "g", kGet},
    {G, "STAT", "STATISTIC", "STATistic", TRACE_StatisticGroup, "stat"},
    {G, "C", "CHART", "  Chart  ", TRACE_ChartCommand, "c", kChart},
    {G, "COV", "COVERAGE", "COVerage ", TRACE_CoverageGroup, "cov", kCoverage},
    {G, "DC", "DISCONFIG", "DisConfig", TRACE_DisConfigGroup, "dc", kDisConfig},
    {S, "REF", nullptr, "   REF   ", TRACE_RefCommand, "ref"},
    {S, "F", "FIND", "  Find   ", TRACE_FindCommand, "f"},
    {S, "FA", "FINDALL", " FindAll ", TRACE_FindAllCommand, "fa"},
    {S, "CP", "COMPARE", " ComPare ", TRACE_CompareCommand, "cp"},
    {S, "GOTO", nullptr, "  GOTO   ", TRACE_GotoCommand, "goto"},
    {G, "PROTO", "PROTOCOL", "PROTOcol ", PROTO_Group, "proto"},
};

}  // namespace

// With the prefix "emu:i." the List row gets the help key "emu:i.l". Without bus definition lines
// the COVerage and DisConfig rows drop out, which leaves 12 of the 14 rows.
AmodDisplayTable::AmodDisplayTable(const AmodDisplays& d) {
    std::vector<const Display*> chosen;
    for (const Display& e : kDisplays)
        if ((e.slot != kCoverage && e.slot != kDisConfig) || d.dcLines) chosen.push_back(&e);
    // The keys first: their texts stay where they are while the entries point at them.
    for (const Display* e : chosen) keys_.push_back(std::string(d.helpPrefix) + e->help);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const Display& e = *chosen[k];
        CommandEntry entry{e.flags, e.keyword, e.alias, e.label, 0, e.handler, keys_[k].c_str()};
        if (e.slot == kGet) entry.value = d.liveKind;
        // The pointer itself travels as the command's value, so the line source has to outlive
        // this table.
        if (e.slot == kDisConfig) entry.value = reinterpret_cast<CommandValue>(d.dcLines);
        if (e.slot == kTiming && d.timing) entry.handler = d.timing;
        if (e.slot == kChart && d.chart) entry.handler = d.chart;
        entries_.push_back(entry);
    }
    // entries() gives out a bare pointer without a length: this empty entry is what ends the
    // table.
    entries_.push_back(CommandEntry{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr});
}

// The value is the address of the entries_ buffer, so a group's table holding this entry depends
// on this object staying alive.
CommandEntry AmodDisplayTable::include() const {
    return CommandEntry{CMD_INCLUDE, nullptr, nullptr, " display ", CBF_TableValue(entries()), nullptr, nullptr};
}

int AMOD_DispatchGroup(AmodModule& m, const CommandEntry* table) {
    AMOD_EnterGroup(m);
    // Lives until the dispatch has returned, so the title covers the whole command.
    TraceTitleScope title(m.member->name);
    return CBF_DispatchGroup(CBF_TableValue(table));
}

// The displays are searched before the group's table: a keyword found in both runs the display
// command.
int AMOD_RunGroupCommand(const CommandEntry* table, const AmodDisplayTable& displays, const char* keyword) {
    if (const CommandEntry* e = CBF_FindCommandEntry(displays.entries(), keyword)) return e->handler(e->value);
    return TRACE_RunMethodCommand(table, keyword);
}
