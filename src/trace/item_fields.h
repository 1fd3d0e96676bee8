// The operations of the trace items over the fields of an H8 bus record beyond its address and
// data word: the run state, the bus master and memory area of the status lane, the raw data
// lanes, the second and the alternate addresses, the variable an access touches, the trigger
// level by name, the record dump, and the statistic's ignore mark.
#pragma once
#include <string>

#include "trace/items.h"

// The status lane that carries the bus master (high nibble), the memory area (bits 3-1) and the
// direction (bit 0) on the hardware that records them.
inline constexpr int TRACE_STATE_LANE = 2;

std::string TRACE_PrintRunState(const TraceItem& item, const ItemRow& row);
std::string TRACE_PrintMaster(const TraceItem& item, const ItemRow& row);
std::string TRACE_PrintArea(const TraceItem& item, const ItemRow& row);
void TRACE_ParseMaster(const TraceItem& item, ItemPattern* p);
int TRACE_MatchMaster(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);
int TRACE_CompareMaster(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);

// The raw data lanes as recorded (the lanes the lane mask leaves out included).
std::string TRACE_PrintRawData(const TraceItem& item, const ItemRow& row);
std::uint32_t TRACE_RawDataValue(const TraceItem& item, const TraceRecord& r);
int TRACE_MatchRawData(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);
int TRACE_CompareRawData(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);

// Several lanes together (d.W0 .. d.T1): parameter byte 0 the first lane's record byte, byte 2
// the lane mask the record must have exactly.
std::uint32_t TRACE_LanesValue(const TraceItem& item, const TraceRecord& r);
int TRACE_MatchLanes(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);

// The data value as a symbol and offset.
std::string TRACE_PrintDataSymbol(const TraceItem& item, const ItemRow& row);

std::string TRACE_PrintAddressOnly(const TraceItem& item, const ItemRow& row);   // aaddress.
std::uint32_t TRACE_AddressValue(const TraceItem& item, const TraceRecord& r);
int TRACE_MatchAnyAddress(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);
int TRACE_CompareAddress(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);
std::string TRACE_PrintSecondAddress(const TraceItem& item, const ItemRow& row);  // PAddress
int TRACE_CompareSecondAddress(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);
std::string TRACE_PrintSecondSymbol(const TraceItem& item, const ItemRow& row);   // PsYmbol
std::string TRACE_PrintBranchAddress(const TraceItem& item, const ItemRow& row);  // BAddress
std::uint32_t TRACE_BranchAddressValue(const TraceItem& item, const TraceRecord& r);
int TRACE_MatchBranchAddress(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);
int TRACE_CompareBranchAddress(const TraceItem& item, const TraceRecord& a, const TraceRecord& b);

std::string TRACE_PrintVariable(const TraceItem& item, const ItemRow& row);

std::uint32_t TRACE_TriggerLevel(const TraceItem& item, const TraceRecord& r);
void TRACE_ParseTriggerLevel(const TraceItem& item, ItemPattern* p);
int TRACE_MatchTriggerLevel(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);

std::string TRACE_PrintTimeZero(const TraceItem& item, const ItemRow& row);   // against the ZERO point
// A time stamp against the ZERO point in a time column of the width.
std::string TRACE_TimeAgainstZero(std::uint64_t t, int width);

// The record as its source's file layout keeps it.
std::string TRACE_PrintRecordDump(const TraceItem& item, const ItemRow& row);
std::string TRACE_RecordDump(const TraceRecord& r);

std::string TRACE_PrintIgnored(const TraceItem& item, const ItemRow& row);
// As a search item IGNORE takes no operand and matches the ignored records of the source whose
// record is being matched; none outside a match that names its record.
void TRACE_ParseNoOperand(const TraceItem& item, ItemPattern* p);
int TRACE_MatchIgnored(const TraceItem& item, const ItemPattern& p, const TraceRecord& r);
