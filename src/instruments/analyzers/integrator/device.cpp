/*
 * Drives the integrator through link messages: configuration, state commands, PLD load and memory
 * test. INTEG_Device() holds the shared state from which the senders build the configuration
 * record, so callers bring its SIZE, Stack and double flag up to date before sending.
 * INTEG_Detect() comes before INTEG_SelfTest(), as it finds the module's address and loads its
 * logic. The self test borrows the device record for its test modes and puts the normal mode back
 * through EndTest() on success and failure alike.
 */
#include "instruments/analyzers/integrator/device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/diag.h"
#include "core/error.h"
#include "core/files/gzip.h"
#include "core/timing.h"
#include "instruments/analyzers/integrator/hardware.h"
#include "instruments/analyzers/integrator/upload.h"
#include "instruments/files.h"
#include "instruments/probe/ram_pattern.h"
#include "instruments/probe/pld_images.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kSettleMs = 10;
constexpr std::size_t kPldBuffer = 1048576;
constexpr std::uint32_t kBlock = 256;
constexpr const char kSelftest[] = "Calvenor Selftest...";
// The bytes of a raw record that the test pattern reaches.
constexpr int kCheckedSpans[2][2] = {{6, 18}, {22, 34}};
constexpr std::uint32_t kDiagOff = 0, kDiagList = 1, kDiagCompare = 0x1120, kDiagRaw = 0x1121;

// One pattern byte is sent for each of the 256 records, not a full record. The pattern object
// carries on from block to block.
bool WriteBlock(std::uint32_t record, InstrRamPattern& pattern) {
    LinkMessage* m = INTEG_Message(INTEG_MSG_WRITE, 0);
    LINK_Put32(m, LM_ADDRESS, record);
    LINK_Put32(m, LM_LENGTH, kBlock);
    for (std::uint32_t i = 0; i < kBlock; ++i) m->data()[i] = pattern.Next();
    return INTEG_Send(m, LINK_HEADER_SIZE + static_cast<int>(kBlock)) == INTEG_STATUS_OK;
}

// Takes one pattern byte per raw record and expects it in bytes 6-17 and 22-33. Blocks must be
// checked in the order they were written, with a pattern object started afresh, or the two
// sequences run out of step. A mismatch returns at once, with the pattern left in mid-block.
bool CheckBlock(std::uint32_t record, InstrRamPattern& pattern) {
    LinkMessage* m = INTEG_Message(INTEG_MSG_READ, INTEG_READ_RAW);
    LINK_Put32(m, LM_ADDRESS, record);
    LINK_Put32(m, LM_LENGTH, kBlock);
    if (INTEG_Send(m, INTEG_RAW_READ_SENT) != INTEG_STATUS_OK) return false;
    for (std::uint32_t i = 0; i < kBlock; ++i) {
        const std::uint8_t want = pattern.Next();
        const std::uint8_t* r = m->data() + i * INTEG_HW_RECORD;
        for (const auto& span : kCheckedSpans)
            for (int b = span[0]; b < span[1]; ++b)
                if (r[b] != want) return false;
    }
    return true;
}

bool SetTestMode(bool selfTest, bool doubleFlag) {
    IntegRecordState& r = INTEG_Device().record;
    r.selfTest = selfTest;
    r.doubleFlag = doubleFlag;
    return INTEG_SendConfig();
}

bool EndTest(bool failed) {
    if (failed) WIN_ShowMessage("!!Calvenor trace ram error");
    // The double flag is taken from the sampling setting again, as the test has overwritten it.
    SetTestMode(false, INTEG_Shift(INTEG_Settings()) != 0);
    return !failed;
}

void Diagnostics(std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t) {
    IntegUpload& u = INTEG_Upload();
    switch (value) {
    case kDiagList:
        if (INTEG_Address() == -1) return;
        COM_DiagPrint("0x1120 Integrator decompression diagnostics ON");
        COM_DiagPrint("0x1121 Integrator decompression OFF");
        return;
    case kDiagOff: u.diag = INTEG_DIAG_OFF; break;
    case kDiagCompare: u.diag = INTEG_DIAG_COMPARE; break;
    case kDiagRaw: u.diag = INTEG_DIAG_RAW; break;
    default: return;
    }
    // Starts the same recording's upload over with its present count, write pointer and start
    // time, so that records already held are read again in the new mode.
    INTEG_BeginUpload(u.count, u.writePointer, u.stack, u.startTime);
}

}  // namespace

IntegDevice& INTEG_Device() {
    static IntegDevice device;
    return device;
}

bool INTEG_SendConfig(std::uint8_t parameter) {
    const IntegDevice& d = INTEG_Device();
    LinkMessage* m = INTEG_Message(INTEG_MSG_CONFIGURE, d.idleState ? 1 : 0);
    // Set before the configuration is built into the data part; the header and that part go out as
    // one message.
    m->bytes[LM_PARAM1] = parameter;
    INTEG_BuildConfig(INTEG_Settings(), d.record, m->data());
    INTEG_Send(m, LINK_HEADER_SIZE + INTEG_CONFIG_BYTES);
    return INTEG_CheckStatus(m);
}

bool INTEG_SendProgram(std::uint8_t command) {
    const IntegDevice& d = INTEG_Device();
    LinkMessage* m = INTEG_Message(INTEG_MSG_PROGRAM, command);
    INTEG_BuildConfig(INTEG_Settings(), d.record, m->data());
    // The address field carries the Stack pre-fill here, worked out from the depth, SIZE and
    // Stack.
    LINK_Put32(m, LM_ADDRESS, INTEG_StackPrefill(INTEG_DEPTH, d.record.size, d.record.stack));
    INTEG_Send(m, LINK_HEADER_SIZE + INTEG_CONFIG_BYTES);
    return INTEG_CheckStatus(m);
}

bool INTEG_Detect() {
    INTEG_Address() = LINK_AdapterModuleAddress(INTEG_MODULE_TYPE);
    if (INTEG_Address() == -1) return false;
    HOST_ShowBusyMessage(0, kSelftest);
    INTEG_Send(INTEG_Message(INTEG_MSG_IDENTIFY, 0), INTEG_BARE_SENT);
    // Off once a PLD file was loaded, so that a later detection does not replace the user's image.
    if (INTEG_Device().builtInPld) {
        for (std::uint8_t variant : {std::uint8_t{1}, std::uint8_t{0}}) {
            const ZbPldImage& packed = INSTR_IntegratorPld(variant);
            std::vector<std::uint8_t> image(kPldBuffer);
            // Unpacked into a 1 MiB buffer, which is then cut to the unpacked length: that length
            // is what gets sent.
            image.resize(COM_GunzipToMemory(packed.data, packed.size, image.data(), image.size()));
            if (!INTEG_SendPld(image.data(), image.size(), variant)) {
                // The address goes back to -1 because INTEG_Reset() tells a missing module from a
                // failed memory test by it.
                INTEG_Address() = -1;
                return false;
            }
        }
    }
    HOST_Sleep(kSettleMs);
    INTEG_Send(INTEG_Message(INTEG_MSG_ATTACH, 0), INTEG_BARE_SENT);
    HOST_Sleep(kSettleMs);
    return true;
}

bool INTEG_SelfTest(int level) {
    // The first block is tested with double sampling on; the remaining passes run with it off.
    SetTestMode(true, true);
    HOST_Sleep(kSettleMs);
    INTEG_SendConfig();
    InstrRamPattern first, firstCheck;
    if (!WriteBlock(0, first) || !CheckBlock(0, firstCheck)) return EndTest(true);
    SetTestMode(true, false);
    const std::uint32_t n = level > 0 ? INTEG_DEPTH : kBlock;
    InstrRamPattern write, read;
    // The whole range is written before it is read back, so a block overwritten by a later one
    // shows up. The busy figure runs from 0 to 100 here and from 100 to 200 while reading.
    for (std::uint32_t r = 0; r < n; r += kBlock) {
        HOST_ShowBusyMessage(static_cast<int>(100ull * r / n), kSelftest);
        if (!WriteBlock(r, write)) return EndTest(true);
    }
    for (std::uint32_t r = 0; r < n; r += kBlock) {
        HOST_ShowBusyMessage(static_cast<int>(100 + 100ull * r / n), kSelftest);
        if (!CheckBlock(r, read)) return EndTest(true);
    }
    // Blocks at 0, 256, 512, 1024 and so on below the depth, at both levels. If an address line is
    // stuck, two of them share memory and the later write spoils the earlier block.
    std::vector<std::uint32_t> at{0};
    for (std::uint32_t r = kBlock; r < INTEG_DEPTH; r *= 2) at.push_back(r);
    InstrRamPattern addressWrite, addressRead;
    for (std::uint32_t r : at)
        if (!WriteBlock(r, addressWrite)) return EndTest(true);
    for (std::uint32_t r : at)
        if (!CheckBlock(r, addressRead)) return EndTest(true);
    return EndTest(false);
}

bool INTEG_LoadPldFile(const char* name, std::uint8_t variant) {
    // Read before the flag changes: an error raised for the file leaves the built-in images in
    // use.
    const std::vector<std::uint8_t> image = INSTR_ReadIntelHexFile(name);
    INTEG_Device().builtInPld = false;
    return INTEG_SendPld(image.data(), image.size(), variant);
}

void INTEG_AddDiagHook() {
    IntegDevice& d = INTEG_Device();
    if (d.diagHookAdded) return;
    // A refused hook leaves the flag false, so the next INTEG_Reset() tries again.
    d.diagHookAdded = COM_AddDiagHook(Diagnostics) == 0;
}

void INTEG_ResetDeviceForTests() { INTEG_Device() = IntegDevice{}; }
