// The Analyzer on an emulator whose trace memory lives in the controller: the configuration
// record the controller records by, the depth and record-count queries, and the upload cache that
// fetches the records on first access in blocks of 128, each a set of column-coded byte columns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/analyzer_wire.h"
#include "trace/source.h"

struct LinkMessage;

// Sends the message to the emulator and waits for its answer; a link error is recorded. The
// link status.
int ANA_ExchangeMessage(LinkMessage* message, std::uint32_t send, std::uint32_t answer);
// The controller's depth (the live source's capacity); 0 when the query failed.
std::uint32_t ANA_QueryTraceDepth();
// Fills the configuration record of the Analyzer's settings into the message; its length.
int ANA_FillConfigRecord(LinkMessage* message);
// Sends the configuration with the parameter (1 clears the trace counters); the link status.
int ANA_SendConfig(int parameter);
// The record count (0 when the request failed); returns the controller's trace state.
int ANA_ReadRecordCount(std::uint32_t* count);

// The Analyzer's status as the last status request left it: the trigger level, the second state
// byte, the trigger program's four counters and the record count.
struct AnalyzerStatus {
    std::uint8_t level = 0, state = 0;
    std::uint64_t counters[ANA_STATUS_COUNTERS] = {};
    std::uint32_t records = 0;
};
const AnalyzerStatus& ANA_Status();
// Sends the status request and keeps its reply (a failed one leaves the status as it was); out,
// when given, gets the record count. The link status.
int ANA_ReadAnalyzerStatus(std::uint32_t* out);
// The counter's value from the last status; its kind: 0 no such counter, 1 it counts events, 2
// it measures time.
int ANA_ReadCounter(int index, std::uint64_t* out);
// The trigger level the last status request read; -1 when the last request failed or none was
// sent since the reset.
int ANA_GetLastRecordCount();

// Uploads (and decodes) the test's records from index 0 on, block by block, as a recording's
// upload does; the milliseconds it took.
inline constexpr std::uint32_t ANA_UPLOAD_TEST_RECORDS = 0x100000;
std::uint32_t ANA_UploadTest();

// Decodes one uploaded block of 128 records of `stride` bytes into out: a column per byte of the
// record, each run-length coded, the last byte carried over. On malformed input out is left as
// it was and false is returned.
bool ANA_DecodeBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out, std::size_t stride);

// The upload-cache variant's read and state operations on the live source's cells.
void ANA_UploadReadRecord(TraceSource* live, std::int32_t n, TraceRecord* out);
int ANA_UploadQueryState(TraceSource* live, bool newData);
// The cache for the depth (allocated anew when it changes).
void ANA_SetUploadDepth(std::uint32_t depth);

void ANA_ResetUploadForTests();
