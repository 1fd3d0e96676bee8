// What the trace methods of the family share: the cells their sources point to, the commands
// that work on whichever source is current, and the size argument.
#pragma once
#include <cstdint>

#include "core/cmd.h"
#include "trace/source.h"

struct SourceCells {
    std::int32_t first = 0, last = -1, ref = 0, current = 0, currentSet = 0;
    std::uint64_t zeroTime = TRACE_NO_TIME, refTime = TRACE_NO_TIME, firstTime = TRACE_NO_TIME,
                  lastTime = TRACE_NO_TIME;
    std::uint8_t* marks = nullptr;
    std::uint8_t marksFlag = 0;
    std::uint32_t marksUsers = 0, prepFlags = 0, capacity = 0;
};

// A source over the cells, with its size setting.
TraceSource TRACE_MakeSource(std::uint32_t origin, std::uint32_t kind, SourceCells& cells, TraceReadRecord read,
                             TraceQueryState query, std::uint32_t* size);
// The record-count argument of SIZE, checked against 0..max.
std::uint32_t TRACE_ReadSizeArg(std::uint32_t max);
// A sampling rate argument (a frequency): "##cbf_serror" when none or zero is given,
// "##cbf_valtoolarge" above 32 bits.
std::uint32_t TRACE_ReadRateArg();
// REF, View, GOTO, Find, FindAll, ComPare and STATistic, included in each method's group.
extern const CommandEntry TRACE_FamilyCommands[];
// A method's command of the keyword (its own table first, then the shared ones); null when none.
const CommandEntry* TRACE_FindMethodCommand(const CommandEntry* table, const char* keyword);
void TRACE_PutU64(void* result, std::uint64_t v);
// The method's sources become the current, the listed and the method's file source.
void TRACE_SelectMethodSources(TraceSource* live, TraceSource* file);
// The Trace group's command of the keyword on the method's table (nothing when it has none).
int TRACE_RunMethodCommand(const CommandEntry* table, const char* keyword);
// An ON/OFF argument into the flag; 0 in check mode.
int TRACE_SwitchFlag(std::uint8_t& flag);
// A method's record count and reference record for its functions, on the range taken over first.
void TRACE_PutRecords(void* result, TraceSource* live);
void TRACE_PutRef(void* result, TraceSource* live);
