// The calls the trace context found, for the function statistics: the trace processed once,
// then its function entries and exits handed out as records with their marks.
#pragma once
#include <cstdint>

#include "trace/source.h"

// Processes the source (the current trace) so that its calls are known, one slice of about
// 100 ms a call: 1 done, 0 not yet (call again), -1 not now: the target runs and the context
// would take its registers or memory, or the context is shown on another trace. The shown
// context stays as it was (hidden meanwhile when its record lies beyond what the slices have
// reached).
int CTS_ProcessTrace(const TraceSource* source);
// A run of the trace context is under way: the displays go on without it meanwhile.
bool CTS_Busy();
// Up to maximum records from first to last: a copy of the record for every entry or exit found
// there, mark A for an entry (with C for an exception's) and B for an exit and the function's
// address in its address; other
// records only with all, without marks. Their numbers go to records, the record to go on at to
// next; the result is the count.
int CTS_WalkCalls(TraceRecord* buffer, std::int32_t* records, std::int32_t* next, std::int32_t first,
                  std::int32_t last, int maximum, bool all);
// Marks the record for the CPU-state list with a value of the statistics (a task switch: the
// task's id), in the record's node, made when the record has none; it lasts as long as the
// processed trace does.
void CTS_GetNestingNode(std::int32_t record, std::uint32_t value);
