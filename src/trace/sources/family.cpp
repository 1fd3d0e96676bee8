/*
 * Builds trace sources over a method's shared cells and supplies the commands, argument readers
 * and function results that the trace methods have in common. A source holds pointers into
 * SourceCells, so a method's query callback updates the record range and readers see it through
 * the source at once. Keyword lookup tries the method's own table before the shared one, and the
 * shared commands work on whichever source was selected beforehand.
 */
#include "trace/sources/family.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/services.h"
#include "trace/analysis/statistic.h"
#include "trace/display/view.h"
#include "trace/search/search.h"

// The initialiser is positional and must follow the member order of TraceSource. The source keeps
// the addresses of the cells and of size, so both must outlive it.
TraceSource TRACE_MakeSource(std::uint32_t origin, std::uint32_t kind, SourceCells& c, TraceReadRecord read,
                             TraceQueryState query, std::uint32_t* size) {
    return TraceSource{origin,      kind,          0,          &c.first,       &c.last,       &c.ref,
                       read,        query,         &c.current, &c.currentSet,  nullptr,       &c.zeroTime,
                       &c.refTime,  &c.firstTime,  &c.lastTime, &c.marks,      &c.marksFlag,  &c.marksUsers,
                       &c.capacity, &c.prepFlags,  size};
}

namespace {
const CommandEntry kSizePrompt[] = {
    {CMD_REMEMBER, nullptr, nullptr, "<records>", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
}  // namespace

std::uint32_t TRACE_ReadSizeArg(std::uint32_t max) {
    CBF_ReadNumberArg(kSizePrompt);
    const std::int64_t v = CBF_Result().value.i;
    if (v < 0) CBF_RaiseError("##cbf_valtoosmall");
    // max is widened to signed 64 bits so that the comparison stays signed and a large argument is
    // not cut before the check.
    if (v > static_cast<std::int64_t>(max)) CBF_RaiseError("##cbf_valtoolarge");
    return static_cast<std::uint32_t>(v);
}

std::uint32_t TRACE_ReadRateArg() {
    std::uint64_t rate = 0;
    const int kind = CBF_ReadFrequencyArg(&rate);
    if (kind == 0 || rate == 0) CBF_RaiseError("##cbf_serror");
    if (rate > 0xFFFFFFFFull) CBF_RaiseError("##cbf_valtoolarge");
    return static_cast<std::uint32_t>(rate);
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
const CommandEntry TRACE_FamilyCommands[] = {
    {CMD_GROUP, "STAT", "STATISTIC", "STATistic", 0, TRACE_StatisticGroup, "emu:t.stat"},
    {S, "REF", nullptr, "   REF   ", 0, TRACE_RefCommand, "emu:t.ref"},
    {S, "V", "VIEW", "  View   ", 0, TRACE_ViewCommand, "emu:t.v"},
    {S, "GOTO", nullptr, "  GOTO   ", 0, TRACE_GotoCommand, "emu:t.goto"},
    {S, "F", "FIND", "  Find   ", 0, TRACE_FindCommand, "emu:t.f"},
    {S, "FA", "FINDALL", " FindAll ", 0, TRACE_FindAllCommand, "emu:t.fa"},
    {S, "CP", "COMPARE", " ComPare ", 0, TRACE_CompareCommand, "emu:t.cp"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const CommandEntry* TRACE_FindMethodCommand(const CommandEntry* table, const char* keyword) {
    const CommandEntry* e = CBF_FindCommandEntry(table, keyword);
    return e ? e : CBF_FindCommandEntry(TRACE_FamilyCommands, keyword);
}

void TRACE_PutU64(void* result, std::uint64_t v) { std::memcpy(result, &v, sizeof v); }

void TRACE_SelectMethodSources(TraceSource* live, TraceSource* file) {
    TRACE_ListedSource() = TRACE_CurrentSource() = live;
    TRACE_MethodFileSource() = file;
}

int TRACE_RunMethodCommand(const CommandEntry* table, const char* keyword) {
    if (const CommandEntry* e = TRACE_FindMethodCommand(table, keyword)) return e->handler(e->value);
    CBF_EndOfArguments();
    return 1;
}

int TRACE_SwitchFlag(std::uint8_t& flag) {
    // The argument is parsed into a copy, so check mode validates the syntax and leaves the flag
    // alone.
    std::uint8_t value = flag;
    CBF_ReadOnOff(&value);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    flag = value;
    return 1;
}

void TRACE_PutRecords(void* result, TraceSource* live) {
    if (CBF_ExecuteMode()) live->queryState(0);
    // An empty range is first 0 and last -1, which gives 0 records; -700 to -1 gives 700.
    TRACE_PutU64(result, static_cast<std::uint64_t>(static_cast<std::int64_t>(*live->lastRecord - *live->firstRecord + 1)));
}

void TRACE_PutRef(void* result, TraceSource* live) {
    if (CBF_ExecuteMode()) live->queryState(0);
    // The sign is extended first, so record -5 is stored as the 64-bit pattern of -5.
    TRACE_PutU64(result, static_cast<std::uint64_t>(static_cast<std::int64_t>(*live->refRecord)));
}
