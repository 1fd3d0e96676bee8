/*
 * Carries out the integrator's message exchanges over the link. INTEG_Message hands out a message
 * with a fresh header, the caller fills in parameters and data, INTEG_Send passes it to the
 * address kept in INTEG_Address, and the reply is then read from the same buffer. State, PLD and
 * module memory transfers are built on that sequence, the larger ones by repeating it block by
 * block.
 */
#include "instruments/analyzers/integrator/hardware.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/integrator/integrator_wire.h"
#include "win/msgline.h"

namespace {

constexpr std::size_t kPldChunk = 16384;
constexpr std::uint8_t kFilledOnFailure = 0xDE;
constexpr int kMemorySent = 32;

// Lowest byte first: 0x10, 0x27, 0x00 gives 10,000.
std::uint32_t Get24(const std::uint8_t* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }

}  // namespace

std::int32_t& INTEG_Address() {
    static std::int32_t address = -1;
    return address;
}

// Clears the header but not the data area, so header fields are set after this call and a sender
// fills the data bytes it sends.
LinkMessage* INTEG_Message(std::uint8_t code, std::uint8_t subcode) {
    LinkMessage* m = LINK_GetIntegratorMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = code;
    m->bytes[LM_SUBCODE] = subcode;
    return m;
}

int INTEG_Send(LinkMessage* m, int length) {
    return LINK_SendIntegratorMessage(
        m, LINK_Lengths(static_cast<std::uint32_t>(length), LINK_HEADER_SIZE + LINK_DATA_SIZE), INTEG_Address());
}

bool INTEG_CheckStatus(const LinkMessage* m) {
    const std::uint8_t status = LINK_Status(m);
    if (status == INTEG_STATUS_OK) return true;
    // A status other than the two named ones is shown as the fatal error.
    WIN_ShowMessage(status == INTEG_STATUS_NOSYNC    ? "#zmbx_nosync"
                    : status == INTEG_STATUS_MUXFAIL ? "#zmbx_muxfail"
                                                     : "#zmbx_faterr");
    return false;
}

bool INTEG_ReadState(IntegStateReply* out) {
    LinkMessage* m = INTEG_Message(INTEG_MSG_STATE, 0);
    // On a failed send the caller's structure is left untouched.
    if (INTEG_Send(m, INTEG_BARE_SENT) != INTEG_STATUS_OK) return false;
    const std::uint8_t* b = m->bytes;
    IntegStateReply r;
    // Several flags may be set at once and the furthest state wins: triggered and armed together
    // report INTEG_HW_TRIGGERED.
    r.state = b[IST_STOPPED] ? INTEG_HW_STOPPED : b[IST_TRIGGERED] ? INTEG_HW_TRIGGERED : b[IST_ARMED] ? INTEG_HW_ARMED
                                                                                                : INTEG_HW_NONE;
    r.count = Get24(b + IST_COUNT);
    r.wrapped = b[IST_WRAPPED] != 0;
    r.activity = b[IST_ACTIVITY];
    std::uint64_t start = 0;
    // Five bytes, highest first into the accumulator, make a 40-bit value; the shift by 7 then
    // turns a raw 1 into 128 base units and still fits 64 bits.
    for (int i = 4; i >= 0; --i) start = start << 8 | b[IST_START_TIME + i];
    r.startTime = start << INTEG_START_TIME_SHIFT;
    r.triggerCounter = Get24(b + IST_TRIGGER_COUNTER);
    std::memcpy(&r.preDelayProgress, b + IST_TPREDELAY, 4);
    std::memcpy(&r.delayProgress, b + IST_TDELAY, 4);
    std::memcpy(r.levels, b + IST_LEVELS, INTEG_LEVEL_BYTES);
    *out = r;
    return true;
}

bool INTEG_SendPld(const std::uint8_t* image, std::size_t size, std::uint8_t variant) {
    for (std::size_t at = 0; at < size; at += kPldChunk) {
        const std::size_t n = std::min(kPldChunk, size - at);
        // An image of 40,000 bytes goes as 16,384 at 0 (first), 16,384 at 16,384 (middle) and
        // 7,232 at 32,768 (last).
        const std::uint8_t sub = at == 0 ? INTEG_PLD_FIRST : at + n >= size ? INTEG_PLD_LAST : INTEG_PLD_MIDDLE;
        LinkMessage* m = INTEG_Message(INTEG_MSG_PLD, sub);
        m->bytes[LM_PARAM1] = variant;
        LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(at));
        LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(n));
        std::memcpy(m->data(), image + at, n);
        // The first refused chunk ends the load; the chunks after it are not sent.
        if (INTEG_Send(m, LINK_HEADER_SIZE + static_cast<int>(n)) != INTEG_STATUS_OK) {
            WIN_ShowMessage("!!ULDA PLD load error");
            return false;
        }
    }
    return true;
}

void INTEG_ReadModuleMemory(std::uint32_t address, std::uint8_t* destination, std::uint32_t length) {
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min<std::uint32_t>(length - done, LINK_DATA_SIZE);
        LinkMessage* m = INTEG_Message(INTEG_MSG_MEMORY_READ, 0);
        LINK_Put32(m, LM_ADDRESS, address + done);
        LINK_Put32(m, LM_LENGTH, n);
        // A failure marks just its own block with the fill byte and the loop goes on, so the other
        // blocks still hold what was read.
        if (INTEG_Send(m, kMemorySent) == INTEG_STATUS_OK) std::memcpy(destination + done, m->data(), n);
        else std::memset(destination + done, kFilledOnFailure, n);
        done += n;
    }
}

void INTEG_WriteModuleMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min<std::uint32_t>(length - done, LINK_DATA_SIZE);
        LinkMessage* m = INTEG_Message(INTEG_MSG_MEMORY_WRITE, 0);
        LINK_Put32(m, LM_ADDRESS, address + done);
        LINK_Put32(m, LM_LENGTH, n);
        std::memcpy(m->data(), data + done, n);
        // The length grows with the block because the data travel in the request; a read sends a
        // fixed 32 bytes and gets its data in the reply.
        INTEG_Send(m, LINK_HEADER_SIZE + static_cast<int>(n));
        done += n;
    }
}
