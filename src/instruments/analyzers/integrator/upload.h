// The bus integrator's record store and upload: the records of a recording are read block by
// block when first needed (the stamp and data streams, or raw records for the decompression
// diagnostics), then time-stamped from the newest record down to the oldest.
#pragma once
#include <cstdint>
#include <vector>

// Decompression diagnostics of the DIAG command.
enum : int { INTEG_DIAG_OFF = 0, INTEG_DIAG_COMPARE = 1, INTEG_DIAG_RAW = 2 };

struct IntegUpload {
    std::vector<std::uint8_t> records;   // 40 bytes each, index 0 the oldest
    std::vector<std::uint8_t> valid;     // per 256 records: bit 0 data, bit 1 stamps
    std::vector<std::uint64_t> times;
    std::uint32_t depth = 0;
    std::int32_t count = 0;
    std::uint32_t writePointer = 0;
    bool stack = false;
    std::uint64_t startTime = 0;
    std::int64_t cursor = -1;            // the next record the time pass stamps; -1 done
    std::uint64_t base = 0;              // the time pass's base, kept between its slices
    bool timed = false;                  // the records hold times
    bool compareFailed = false;          // the diagnostics found a difference this upload
    int diag = INTEG_DIAG_OFF;
};
IntegUpload& INTEG_Upload();

// The store for depth records, once.
void INTEG_AllocateStore(std::uint32_t depth);
// A new recording of count records with the trace memory's write pointer: nothing loaded yet.
void INTEG_BeginUpload(std::int32_t count, std::uint32_t writePointer, bool stack, std::uint64_t startTime);
// The host record at index (loaded when needed); null outside the recording or when the read fails.
const std::uint8_t* INTEG_HostRecord(std::int32_t index);
// The time pass: 1 done (times set, or none after a recording error), -1 a slice ended after
// sliceMs at a multiple of 4,096 records (0: no limit); the cursor then stays for the next call.
int INTEG_StampTimes(std::uint32_t sliceMs);
// The time of a record with the 24-bit stamp q on base b (0.4 of the base units).
std::uint64_t INTEG_StampTime(std::uint64_t base, std::uint32_t q);
// The base of a time record: its absolute value's window, moved where its stamp lies in the
// window beside it.
std::uint64_t INTEG_AbsoluteBase(const std::uint8_t* record);
// Trace-memory records for the bus analyzer, decoded into 38-byte records (compressed) or as
// the integrator keeps them (raw): false when a read fails.
bool INTEG_ReadTraceRecords(std::uint32_t first, std::uint32_t count, bool compressed, std::uint8_t* out);
// The bus analyzer's transfer of trace memory (direction 0 read, 1 write), addresses in bytes of
// 38-byte records (bit 31 set: read the compressed streams); 1 done, 0 failed or no integrator. The
// first write switches the self-test mode on; each write sends its bytes, one byte a record.
int INTEG_TransferTraceMemory(int direction, std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
void INTEG_EndTraceWrites();
