// The calls the trace context found, for the function statistics: the trace processed once,
// then its function entries and exits handed out as records with their marks.
#pragma once
#include <cstdint>

#include "trace/source.h"

// Processes the whole of the source (the current trace) so that its calls are known: 1 done,
// 0 not done (interrupted, the target running, or a run of the context under way). The shown
// context stays as it was.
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
