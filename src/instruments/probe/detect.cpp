// Finding the probe on the module bus, loading its PLD (a built-in image or an Intel HEX file),
// reading its kind and depth, and testing its trace RAM with a shift-register pattern.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/gzip.h"
#include "core/timing.h"
#include "instruments/files.h"
#include "instruments/probe/ram_pattern.h"
#include "instruments/probe/pld_images.h"
#include "instruments/probe/probe.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/probe/probe_wire.h"
#include "trace/names.h"
#include "win/msgline.h"

namespace {

// Both the size of one PLD piece and the fixed length of the block sent by ZB_PloadCommand.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kPldBuffer = 1048576;
// Records per test message. A write carries one byte per record, while a read brings back
// PROBE_RECORD_BYTES for each.
constexpr std::uint32_t kRamBlock = 256;
constexpr std::uint32_t kSettleMs = 10;
constexpr const char kSelftest[] = "Zembrix Selftest...";

// Takes the next 256 bytes of the pattern, one per record. The generator runs on from block to
// block, so CheckBlock must visit the blocks in the same order with a generator of its own that
// starts afresh.
bool WriteBlock(std::uint32_t record, InstrRamPattern& pattern) {
    LinkMessage* m = ZB_Message(PROBE_MSG_WRITE_RAM, 0);
    LINK_Put32(m, LM_ADDRESS, record);
    LINK_Put32(m, LM_LENGTH, kRamBlock);
    for (std::uint32_t i = 0; i < kRamBlock; ++i) m->data()[i] = pattern.Next();
    ZB_Send(m, LINK_HEADER_SIZE + static_cast<int>(kRamBlock));
    return LINK_Status(m) == PROBE_STATUS_OK;
}

// The byte written for a record must come back in each of its first 8 bytes; the bytes after those
// are not compared.
bool CheckBlock(std::uint32_t record, InstrRamPattern& pattern) {
    LinkMessage* m = ZB_Message(PROBE_MSG_READ_RAM, 0);
    LINK_Put32(m, LM_ADDRESS, record);
    LINK_Put32(m, LM_ACCESS, PROBE_LANES_ALL);
    LINK_Put32(m, LM_LENGTH, kRamBlock);
    ZB_Send(m, 28);
    if (LINK_Status(m) != PROBE_STATUS_OK) return false;
    for (std::uint32_t i = 0; i < kRamBlock; ++i) {
        const std::uint8_t want = pattern.Next();
        const std::uint8_t* r = m->data() + i * PROBE_RECORD_BYTES;
        for (int b = 0; b < 8; ++b)
            if (r[b] != want) return false;
    }
    return true;
}

// The addresses of the address pass: record 0 and each power of two from 256 below the depth.
std::vector<std::uint32_t> AddressPass(std::uint32_t depth) {
    // A depth of 65536 gives 0, 256, 512 and so on up to 32768, nine blocks that do not overlap.
    std::vector<std::uint32_t> at{0};
    for (std::uint32_t r = kRamBlock; r < depth; r *= 2) at.push_back(r);
    return at;
}

// Every way out of the RAM test passes through here, so that RAM access mode is switched off again
// after a failure too. Returns 1 for a pass and 0 for a failure.
int EndTest(bool failed) {
    if (failed) WIN_ShowMessage("!!Zembrix trace ram error");
    ZB_SetRamAccess(false);
    ZB_Configure(0);
    return failed ? 0 : 1;
}

}  // namespace

// The soc flag matters only for a large probe; a small one has a single image.
std::vector<std::uint8_t> ZB_BuiltInPld(bool large, bool soc) {
    const ZbPldImage& packed = large ? (soc ? ZB_PldLargeSoc() : ZB_PldLarge()) : ZB_PldSmall();
    std::vector<std::uint8_t> image(kPldBuffer);
    // The buffer starts at its full size and is then cut to the unpacked length, which ZB_SendPld
    // uses to find the last piece.
    image.resize(COM_GunzipToMemory(packed.data, packed.size, image.data(), image.size()));
    return image;
}

int ZB_SendPld(const std::uint8_t* image, std::size_t size) {
    for (std::size_t at = 0; at < size; at += kChunk) {
        const std::size_t n = std::min(kChunk, size - at);
        // An image of 10000 bytes goes out as FIRST at 0, MIDDLE at 4096 and LAST at 8192 with
        // 1808 bytes.
        const std::uint8_t sub = at == 0 ? PROBE_PLD_FIRST : at + n >= size ? PROBE_PLD_LAST : PROBE_PLD_MIDDLE;
        LinkMessage* m = ZB_Message(PROBE_MSG_PLD, sub);
        LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(at));
        LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(n));
        std::memcpy(m->data(), image + at, n);
        ZB_Send(m, LINK_HEADER_SIZE + static_cast<int>(n));
        if (LINK_Status(m) != PROBE_STATUS_OK) {
            WIN_ShowMessage("!!ZMBX PLD load error");
            return 0;
        }
    }
    return 1;
}

// Overwrites trace records, and needs id.depth to be set already. Without full, only the first 256
// records get the data pass, but the address pass still spans the whole depth.
int ZB_TestTraceRam(bool full) {
    const std::uint32_t depth = ZB().id.depth;
    ZB_SetRamAccess(true);
    ZB_Configure(0);
    const std::uint32_t n = full ? depth : kRamBlock;
    InstrRamPattern write;
    for (std::uint32_t r = 0; r < n; r += kRamBlock) {
        // Writing counts from 0 towards 100 and reading from 100 towards 200: with n = 65536,
        // record 32768 shows 50, then 150.
        HOST_ShowBusyMessage(static_cast<int>(100ull * r / n), kSelftest);
        if (!WriteBlock(r, write)) return EndTest(true);
    }
    InstrRamPattern read;
    for (std::uint32_t r = 0; r < n; r += kRamBlock) {
        HOST_ShowBusyMessage(static_cast<int>(100 + 100ull * r / n), kSelftest);
        if (!CheckBlock(r, read)) return EndTest(true);
    }
    const std::vector<std::uint32_t> at = AddressPass(depth);
    InstrRamPattern addressWrite, addressRead;
    // All blocks are written before the first is read back. If two addresses reached the same
    // cells, the later write would replace the earlier pattern and the check would fail.
    for (std::uint32_t r : at)
        if (!WriteBlock(r, addressWrite)) return EndTest(true);
    for (std::uint32_t r : at)
        if (!CheckBlock(r, addressRead)) return EndTest(true);
    return EndTest(false);
}

namespace {

// Mode 0 neither loads the built-in PLD nor tests the RAM; mode 2 tests the full RAM, and other
// values run the short test.
int DetectProbe(int mode) {
    ZbProbe& p = ZB();
    // The address is cleared here and in the link layer first, so a search that finds nothing
    // leaves no old address behind.
    p.id.address = -1;
    LINK_SetProbeAddress(-1);
    p.id.address = LINK_AdapterModuleAddress(PROBE_MODULE_TYPE);
    if (p.id.address == -1) return 0;
    LINK_SetProbeAddress(p.id.address);
    p.id.state = ZB_DISABLED;
    LinkMessage* m = ZB_Message(PROBE_MSG_KIND, 0);
    ZB_Send(m, 16);
    // These two flags choose the built-in image, so they are read before the load.
    p.id.soc = (m->data()[0] & PROBE_KIND_SOC) != 0;
    p.id.large = (m->data()[0] & PROBE_KIND_LARGE) != 0;
    if (p.builtInPld && mode != 0) {
        HOST_ShowBusyMessage(0, kSelftest);
        const std::vector<std::uint8_t> image = ZB_BuiltInPld(p.id.large, p.id.soc);
        if (!ZB_SendPld(image.data(), image.size())) {
            p.id.address = -1;
            LINK_SetProbeAddress(-1);
            return 0;
        }
    }
    HOST_Sleep(kSettleMs);
    m = ZB_Message(PROBE_MSG_INFO, 0);
    ZB_Send(m, 16);
    const std::uint8_t code = m->data()[0];
    // Any code other than the two known ones counts as 65536 records.
    p.id.depth = code == PROBE_DEPTH_128K ? 131072 : code == PROBE_DEPTH_256K ? 262144 : 65536;
    // Replaces the earlier kind bit: SOC now also needs a large probe with at least 262144
    // records.
    p.id.soc = (m->data()[1] & 0x80) && p.id.large && p.id.depth >= 262144;
    HOST_Sleep(kSettleMs);
    ZB_SetRamAccess(false);
    ZB_UpdateDeviceSettings();
    HOST_Sleep(kSettleMs);
    ZB_Configure(0);
    if (mode == 0) return 1;
    HOST_Sleep(kSettleMs);
    // For a SOC probe, mode 1 only marks the test as pending.
    if (p.id.soc && mode == 1) {
        p.ramTestPending = true;
        return 1;
    }
    // A failed test shows its message, but the probe still counts as found.
    ZB_TestTraceRam(mode == 2);
    return 1;
}

}  // namespace

int ZB_DetectProbe(int mode) {
    const int found = DetectProbe(mode);
    // The SOC lines have names (classes s and x) while a SOC probe answers.
    NameInstruments lines = NAME_InstrumentsPresent();
    // Only this flag changes; the other instruments keep what NAME_InstrumentsPresent returned.
    lines.socLines = found && ZB().id.address != -1 && ZB().id.soc;
    NAME_SetInstruments(lines);
    return found;
}

int ZB_LoadPldCommand(CommandValue) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    const std::vector<std::uint8_t> image = INSTR_ReadIntelHexFile(name);
    ZbProbe& p = ZB();
    // Keeps later detections from loading the built-in image over the one from the file.
    p.builtInPld = false;
    if (!ZB_SendPld(image.data(), image.size())) {
        p.id.address = -1;
        LINK_SetProbeAddress(-1);
        p.id.state = ZB_NO_PROBE;
        return 1;
    }
    // The new PLD may report another depth or kind, so both are read again.
    ZB_DetectProbe(0);
    ZB_UpdateDeviceSettings();
    ZB_Init();
    return 1;
}

int ZB_PloadCommand(CommandValue) {
    char name[4096];
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    std::vector<std::uint8_t> bytes = INSTR_ReadWholeFile(name);
    // A short file fills the rest of the block with zeros.
    bytes.resize(kChunk, 0);
    // The block is exactly 4096 bytes by now, as the resize also cuts a longer file.
    LinkMessage* m = ZB_Message(PROBE_MSG_TRIGGER_PROGRAM, 0);
    LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(kChunk));
    std::memcpy(m->data(), bytes.data(), kChunk);
    ZB_Send(m, LINK_HEADER_SIZE + static_cast<int>(kChunk));
    return 1;
}
