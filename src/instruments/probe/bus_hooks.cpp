// The probe's routines behind the hidden BUS diagnostic commands while "ZB::" is the current
// device: module memory (of the probe, or of the module whose address is in the upper half of
// the address), the trace RAM in 12-byte records, and the probe's registers.
#include <algorithm>
#include <cstring>

#include "core/bus_access.h"
#include "instruments/probe/probe.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"

namespace {

constexpr std::uint32_t kRequest = 32;   // the header up to the length word
constexpr std::uint8_t kFailedFill = 0xDE;
constexpr int kFailed = static_cast<int>(0xDEDEDEDEu);
constexpr std::uint32_t kRecordsPerMessage = std::min<std::uint32_t>(PROBE_BLOCK_RECORDS, LINK_DATA_SIZE / PROBE_RECORD_BYTES);

int SendTo(LinkMessage* m, std::uint32_t sent, std::uint32_t module) {
    if (!module) return ZB_Send(m, static_cast<int>(sent));
    return LINK_SendModuleMessage(m, LINK_Lengths(sent, LINK_HEADER_SIZE + LINK_DATA_SIZE), static_cast<std::int32_t>(module));
}

LinkMessage* Request(std::uint8_t code, std::uint32_t address, std::uint32_t length) {
    LinkMessage* m = ZB_Message(code, 0);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, length);
    return m;
}

// Module memory in pieces of one message each; the upper 16 bits of the address pick the module.
int ModuleAccess(bool write, std::uint32_t address, std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t module = address >> 16;
    int status = PROBE_STATUS_OK;
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min<std::uint32_t>(length - done, LINK_DATA_SIZE);
        LinkMessage* m = Request(write ? PROBE_MSG_MODULE_WRITE : PROBE_MSG_MODULE_READ, (address & 0xFFFF) + done, n);
        // A module that sends no data back leaves nothing of an earlier message to read.
        if (write) std::memcpy(m->data(), buffer + done, n);
        else std::memset(m->data(), 0, n);
        status = SendTo(m, write ? LINK_HEADER_SIZE + n : kRequest, module);
        if (!write) std::memcpy(buffer + done, m->data(), n);
        done += n;
    }
    return status;
}
int ModuleRead(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    return ModuleAccess(false, address, buffer, length);
}
int ModuleWrite(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    return ModuleAccess(true, address, buffer, length);
}

// The trace RAM by bytes of its 12-byte records: whole records are read, in RAM access mode.
int TraceRead(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    if (!ZB_RamAccess()) {
        ZB_SetRamAccess(true);
        ZB_Configure(0);
    }
    const std::uint32_t bytes = PROBE_RECORD_BYTES;
    std::uint32_t record = address / bytes, skip = address % bytes;
    const std::uint32_t records = (skip + length + bytes - 1) / bytes;
    int status = PROBE_STATUS_OK;
    for (std::uint32_t done = 0, k = 0; k < records;) {
        const std::uint32_t n = std::min(records - k, kRecordsPerMessage);
        LinkMessage* m = Request(PROBE_MSG_READ_RAM, record + k, n);
        LINK_Put32(m, LM_ACCESS, PROBE_LANES_ALL);
        status = ZB_Send(m, static_cast<int>(kRequest));
        const std::uint32_t take = std::min(n * bytes - skip, length - done);
        std::memcpy(buffer + done, m->data() + skip, take);
        done += take;
        skip = 0;
        k += n;
    }
    return status;
}
// One byte of each record's 12 is written: the RAM takes a record's level from it.
int TraceWrite(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    const std::uint32_t bytes = PROBE_RECORD_BYTES, first = address / bytes, records = (length + bytes - 1) / bytes;
    int status = PROBE_STATUS_OK;
    for (std::uint32_t k = 0; k < records;) {
        const std::uint32_t n = std::min<std::uint32_t>(records - k, LINK_DATA_SIZE);
        LinkMessage* m = Request(PROBE_MSG_WRITE_RAM, first + k, n);
        for (std::uint32_t i = 0; i < n; ++i) m->data()[i] = buffer[(k + i) * bytes];
        status = ZB_Send(m, static_cast<int>(LINK_HEADER_SIZE + n));
        k += n;
    }
    return status;
}

int RegisterRead(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    length = std::min<std::uint32_t>(length, LINK_DATA_SIZE);
    LinkMessage* m = Request(PROBE_MSG_REG_READ, address, length);
    if (ZB_Send(m, static_cast<int>(kRequest)) != PROBE_STATUS_OK) {
        std::memset(buffer, kFailedFill, length);
        return kFailed;
    }
    std::memcpy(buffer, m->data(), length);
    return PROBE_STATUS_OK;
}
int RegisterWrite(std::uint32_t address, std::uint32_t, std::uint8_t* buffer, std::uint32_t length, std::uint32_t) {
    length = std::min<std::uint32_t>(length, LINK_DATA_SIZE);
    LinkMessage* m = Request(PROBE_MSG_REG_WRITE, address, length);
    std::memcpy(m->data(), buffer, length);
    return ZB_Send(m, static_cast<int>(LINK_HEADER_SIZE + length));
}

const BusProbeHooks kHooks = {ModuleRead, ModuleWrite, TraceRead, TraceWrite, RegisterRead, RegisterWrite};

}  // namespace

void ZB_InstallBusHooks() { BUS_SetProbeHooks(kHooks); }
