/*
 * Drives a sampler inside the emulator through link messages. Each request fills a message and
 * passes through Send, which waits for the reply, so the calls block. Samples are fetched on
 * demand: SNOOP_HwSample looks in g_blocks and loads the surrounding blocks when the wanted one is
 * absent. The cache knows nothing of new samples, so SNOOP_HwForgetBlocks has to be called before
 * reading samples that have changed.
 */
#include "trace/sources/snoop_hardware.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/snoop_upload.h"

namespace {

// The loaded blocks by their first index, each 128 decoded records.
std::map<std::uint32_t, std::vector<std::uint8_t>> g_blocks;
// An upload loads the aligned 1,024 records around the one asked for.
constexpr std::uint32_t kBlocksPerLoad = 8;

// A transmit status of 0 means there is a result to wait for, and a final status of 1 is success.
// Other values are recorded as the emulator error and returned.
int Send(LinkMessage* m, std::uint32_t length, std::uint32_t answer) {
    int status = LINK_Transmit(m, LINK_Lengths(length, answer), 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) EMU_SetError(status);
    return status;
}

// Little-endian bytes to a number, taken from the top byte down: 34 12 gives 0x1234.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool Load(std::uint32_t first) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SNOOP_UPLOAD;
    m->bytes[LM_SUBCODE] = 1;
    LINK_Put32(m, LM_ADDRESS, first);
    LINK_Put32(m, LM_LENGTH, LINK_SNOOP_BLOCK);
    if (Send(m, LM_DATA, LINK_HEADER_SIZE + LINK_DATA_SIZE) != 1) return false;
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    std::vector<std::uint8_t> records(LINK_SNOOP_BLOCK * LINK_SNOOP_RECORD);
    // A code that does not make its 128 records leaves them unread: they list empty.
    if (!LINK_SnoopDecode(m->data(), length, records.data(), LINK_SNOOP_BLOCK)) return false;
    // Stored only after a full decode, so a failed load leaves no entry and a later read asks
    // again.
    g_blocks[first] = std::move(records);
    return true;
}

}  // namespace

bool SNOOP_HardwareSampling() { return (LINK_SystemKind() & SK_RING) != 0; }

bool SNOOP_HwProgram(std::uint8_t request, const SnoopHwSettings* s) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SNOOP_PROGRAM;
    m->bytes[LM_SUBCODE] = request;
    std::uint32_t length = LM_DATA;
    if (request == LINK_SNOOP_CONFIGURE && s) {
        std::uint8_t* d = m->data();
        const std::size_t n = std::min<std::size_t>(s->objects.size(), LINK_SNOOP_OBJECTS);
        // Clears the header and the n entries first, so that bytes not set below, such as d[3] and
        // entry bytes 12 to 19, go out as zero.
        std::memset(d, 0, LINK_SNOOP_HEADER + n * LINK_SNOOP_ENTRY);
        d[0] = static_cast<std::uint8_t>(n);
        d[1] = s->tout;
        d[2] = s->mode;
        std::memcpy(d + 4, &s->tdelay, 4);
        std::memcpy(d + 8, &s->size, 4);
        std::memcpy(d + 12, &s->rate, 4);
        for (std::size_t i = 0; i < n; ++i) {
            const SnoopHwObject& o = s->objects[i];
            std::uint8_t* e = d + LINK_SNOOP_HEADER + i * LINK_SNOOP_ENTRY;
            e[0] = o.width;
            e[1] = o.trigger ? 1 : 0;
            std::memcpy(e + 4, &o.address.offset, 4);
            std::memcpy(e + 8, &o.address.access, 4);
            std::memcpy(e + 20, &o.value, 8);
            std::memcpy(e + 28, &o.mask, 8);
        }
        length = static_cast<std::uint32_t>(LM_DATA + LINK_SNOOP_HEADER + LINK_SNOOP_ENTRY * n);
    }
    return Send(m, length, 16) == 1;
}

// On failure the caller's status keeps its former contents.
bool SNOOP_HwStatus(SnoopHwStatus* out) {
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_SNOOP_STATUS;
    if (Send(m, LM_DATA, LM_DATA + LINK_SNOOP_STATUS_SIZE) != 1) return false;
    const std::uint8_t* d = m->data();
    std::memcpy(&out->count, d + LINK_SNOOP_COUNT, 4);
    out->state = d[LINK_SNOOP_STATE];
    std::memcpy(&out->trigger, d + LINK_SNOOP_TRIGGER, 4);
    std::memcpy(&out->maxGap, d + LINK_SNOOP_MAXGAP, 8);
    return true;
}

bool SNOOP_HwSample(std::uint32_t index, SnoopHwSample* out) {
    // With blocks of 128, index 1500 lies in block 1408 at record 92. The span is 1,024, so blocks
    // 1024 to 1920 are loaded together, except those already held.
    const std::uint32_t block = index / LINK_SNOOP_BLOCK * LINK_SNOOP_BLOCK;
    if (!g_blocks.count(block)) {
        const std::uint32_t span = LINK_SNOOP_BLOCK * kBlocksPerLoad, first = index / span * span;
        for (std::uint32_t b = first; b < first + span; b += LINK_SNOOP_BLOCK)
            if (!g_blocks.count(b) && !Load(b)) return false;
    }
    const std::uint8_t* r = g_blocks[block].data() + (index - block) * LINK_SNOOP_RECORD;
    out->value = Le(r, 8);
    // The time has only seven bytes, because the record's last byte is the object number.
    out->time = Le(r + 8, 7);
    out->object = r[15];
    return true;
}

void SNOOP_HwForgetBlocks() { g_blocks.clear(); }
