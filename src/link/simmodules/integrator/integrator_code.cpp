/*
 * Codes trace records as differences to the record before and rebuilds them, the stamps in one
 * stream and the status, data and upper flag bits in the other. Encoder and decoder keep the same
 * running state, both beginning at zero, so a stream can only be read from its first record on.
 * Both decoders work on the same records, and the stamps must go first: INTEG_DecodeStamps assigns
 * the flags byte into which INTEG_DecodeData then ORs its bits.
 */
#include "link/simmodules/integrator/integrator_code.h"

#include <cstring>

#include "link/simmodules/integrator/integrator_wire.h"

namespace {

constexpr std::uint8_t kStatusLow = 0x10, kStatusHigh = 0x20, kFlagsByte = 0x40;
constexpr int kGroups = 4, kGroupBytes = 8;

std::uint32_t Stamp(const std::uint8_t* r) {
    return r[IREC_STAMP] | r[IREC_STAMP + 1] << 8 | static_cast<std::uint32_t>(r[IREC_STAMP + 2]) << 16;
}

}  // namespace

void INTEG_EncodeStamps(const std::uint8_t* records, std::size_t stride, std::size_t count,
                        std::vector<std::uint8_t>* out) {
    std::uint32_t running = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* r = records + k * stride;
        // The low 4 bits travel in the control byte in any case, so only a change above them costs
        // further bytes. From running 0 to q 0x012345, changed is 0x1234 and extra is 2, so a
        // record of kind 1 becomes 0x65, 0x34, 0x12.
        const std::uint32_t q = Stamp(r), changed = (q ^ running) >> 4;
        const int extra = changed == 0 ? 0 : changed < 0x100 ? 1 : changed < 0x10000 ? 2 : 3;
        out->push_back(static_cast<std::uint8_t>((r[IREC_FLAGS] & IREC_KIND_MASK) << 6 | extra << 4 | (q & 0x0F)));
        for (int b = 0; b < extra; ++b) out->push_back(static_cast<std::uint8_t>(q >> (4 + 8 * b)));
        running = q;
    }
}

void INTEG_EncodeData(const std::uint8_t* records, std::size_t stride, std::size_t count,
                      std::vector<std::uint8_t>* out) {
    std::uint8_t previous[INTEG_HW_RECORD] = {};
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* r = records + k * stride;
        std::uint8_t f = 0, masks[kGroups] = {};
        for (int g = 0; g < kGroups; ++g) {
            for (int b = 0; b < kGroupBytes; ++b) {
                const int at = IREC_DATA + g * kGroupBytes + b;
                if (r[at] != previous[at]) masks[g] = static_cast<std::uint8_t>(masks[g] | 1u << b);
            }
            if (masks[g]) f = static_cast<std::uint8_t>(f | 1u << g);
        }
        if (r[IREC_STATUS] != previous[IREC_STATUS]) f |= kStatusLow;
        if (r[IREC_STATUS + 1] != previous[IREC_STATUS + 1]) f |= kStatusHigh;
        // Bits 0-1 travel in the stamp stream. The others are sent whole whenever one is set and
        // are not compared with the record before, so a missing flags byte means zero, not
        // unchanged.
        const std::uint8_t flags = r[IREC_FLAGS] & static_cast<std::uint8_t>(~IREC_KIND_MASK);
        if (flags) f |= kFlagsByte;
        out->push_back(f);
        // INTEG_DecodeData reads in just this order (masks, low status, high status, flags, data),
        // so a change of order has to be made in both.
        for (int g = 0; g < kGroups; ++g)
            if (masks[g]) out->push_back(masks[g]);
        if (f & kStatusLow) out->push_back(r[IREC_STATUS]);
        if (f & kStatusHigh) out->push_back(r[IREC_STATUS + 1]);
        if (flags) out->push_back(flags);
        for (int g = 0; g < kGroups; ++g)
            for (int b = 0; b < kGroupBytes; ++b)
                if (masks[g] >> b & 1) out->push_back(r[IREC_DATA + g * kGroupBytes + b]);
        std::memcpy(previous, r, INTEG_HW_RECORD);
    }
}

long INTEG_DecodeStamps(const std::uint8_t* in, std::size_t length, std::uint8_t* records, std::size_t stride,
                        std::size_t count) {
    std::size_t at = 0;
    std::uint32_t running = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (at >= length) return -1;
        const std::uint8_t c = in[at++];
        const int extra = c >> 4 & 3;
        // at is at most length here, so the unsigned difference cannot wrap.
        if (length - at < static_cast<std::size_t>(extra)) return -1;
        std::uint32_t high = 0;
        for (int b = 0; b < extra; ++b) high |= static_cast<std::uint32_t>(in[at++]) << (8 * b);
        // The bits of the old stamp that survive 0, 1, 2 or 3 extra bytes. With two bytes 0x34,
        // 0x12 the top 4 bits stay, bits 4-19 become 0x1234 and the control byte gives the lowest
        // 4. The mask 0xFFFFF0 drops what a third byte holds beyond 24 bits.
        static constexpr std::uint32_t kKeep[4] = {0xFFFFF0, 0xFFF000, 0xF00000, 0};
        running = (running & kKeep[extra]) | (high << 4 & 0xFFFFF0 & ~kKeep[extra]) | (c & 0x0F);
        std::uint8_t* r = records + k * stride;
        r[IREC_FLAGS] = static_cast<std::uint8_t>(c >> 6);
        r[IREC_STAMP] = static_cast<std::uint8_t>(running);
        r[IREC_STAMP + 1] = static_cast<std::uint8_t>(running >> 8);
        r[IREC_STAMP + 2] = static_cast<std::uint8_t>(running >> 16);
    }
    return static_cast<long>(at);
}

long INTEG_DecodeData(const std::uint8_t* in, std::size_t length, std::uint8_t* records, std::size_t stride,
                      std::size_t count) {
    std::size_t at = 0;
    std::uint8_t current[INTEG_HW_RECORD] = {};
    // Moves on only when a byte is left. On a short input the records before the current one are
    // already written, the current one is not.
    auto next = [&](std::uint8_t* v) {
        if (at >= length) return false;
        *v = in[at++];
        return true;
    };
    for (std::size_t k = 0; k < count; ++k) {
        std::uint8_t f = 0, masks[kGroups] = {}, flags = 0;
        if (!next(&f)) return -1;
        for (int g = 0; g < kGroups; ++g)
            if ((f >> g & 1) && !next(&masks[g])) return -1;
        if ((f & kStatusLow) && !next(&current[IREC_STATUS])) return -1;
        if ((f & kStatusHigh) && !next(&current[IREC_STATUS + 1])) return -1;
        if ((f & kFlagsByte) && !next(&flags)) return -1;
        for (int g = 0; g < kGroups; ++g)
            for (int b = 0; b < kGroupBytes; ++b)
                if ((masks[g] >> b & 1) && !next(&current[IREC_DATA + g * kGroupBytes + b])) return -1;
        std::uint8_t* r = records + k * stride;
        r[IREC_FLAGS] |= flags;
        std::memcpy(r + IREC_STATUS, current + IREC_STATUS, INTEG_HW_RECORD - IREC_STATUS);
    }
    return static_cast<long>(at);
}
