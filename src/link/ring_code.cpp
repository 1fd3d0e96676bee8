/*
 * Packs trace records into a byte stream and unpacks such a stream into 20-byte records. Both
 * directions carry the same state from record to record: a 64-entry table of triples, the last
 * triple, the last W and the base. The unpacker rebuilds that state from the bytes alone, so a
 * change to what the packer stores, or to the order in which it writes, has to be mirrored there.
 * A reset code clears the state on both sides.
 */
#include "link/ring_code.h"

#include <cstring>

namespace {

// A new triple has 3 in bits 0-1, which a table hit never has because W codes stop at 2. The value
// 15 would be a new triple with W code 3, which is not used either, so the first byte alone tells
// the three cases apart.
constexpr std::uint8_t kNewTriple = 3, kReset = 15;
// How much of W a record sends: its low byte, its low 16 bits or all of it (the code in bits 0-1
// of a table hit, bits 2-3 of a new triple).
constexpr std::uint8_t kWByte = 0, kWHalf = 1, kWWhole = 2;

using Reader = LinkByteReader;

// Finds the fewest low bytes that turn the last W into this one: after 0x12345678, 0x123456FF
// needs one byte, 0x12340001 two and 0x12350000 four.
std::uint8_t WCode(std::uint32_t w, std::uint32_t before) {
    if ((w & ~0xFFu) == (before & ~0xFFu)) return kWByte;
    if ((w & ~0xFFFFu) == (before & ~0xFFFFu)) return kWHalf;
    return kWWhole;
}
int WBytes(std::uint8_t code) { return code == kWByte ? 1 : code == kWHalf ? 2 : 4; }

// Replaces the bytes of W the code names; false when they are not there.
bool TakeW(Reader& in, std::uint8_t code, std::uint32_t* w) {
    const int n = WBytes(code);
    std::uint32_t v = 0;
    if (!in.Take(&v, n)) return false;
    // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined. For n
    // = 2 the mask is 0xFFFF0000.
    const std::uint32_t keep = n == 4 ? 0 : ~((1u << (8 * n)) - 1);
    *w = (*w & keep) | v;
    return true;
}

// The 20 bytes of a record: the triple, a zero byte, then the time in 20 ns steps (7 bytes).
void PutRecord(const LinkTriple& t, std::uint64_t steps, std::uint8_t* out) {
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) out[4 * w + i] = static_cast<std::uint8_t>(t[w] >> (8 * i));
    out[LINK_RING_TIME] = 0;
    for (int i = 0; i < 7; ++i) out[LINK_RING_TIME + 1 + i] = static_cast<std::uint8_t>(steps >> (8 * i));
}

// The time has 256 units to a step, so W is bits 8-39 and the base is bits 40-63, which leaves the
// base's top byte 0.
std::uint32_t WOf(const RingRecord& r) { return static_cast<std::uint32_t>(r.time >> 8); }
std::uint32_t BaseOf(const RingRecord& r) { return static_cast<std::uint32_t>(r.time >> 40); }

}  // namespace

bool LinkByteReader::Take(std::uint32_t* v, int bytes) {
    if (left < static_cast<std::size_t>(bytes)) return false;
    std::uint32_t x = 0;
    for (int i = 0; i < bytes; ++i) x |= std::uint32_t{p[i]} << (8 * i);
    p += bytes;
    left -= static_cast<std::size_t>(bytes);
    *v = x;
    return true;
}

void LINK_PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

unsigned LINK_TripleHash(const LinkTriple& t) {
    const std::uint32_t v = t[0] ^ t[1] ^ t[2];
    unsigned h = 0;
    // The sixth group has just bits 30-31. X = 0x41 with Y = Z = 0 gives 1 ^ 1 = 0, the slot of
    // the all-zero triple too, so the packer compares the whole triple before it calls a slot a
    // hit.
    for (int shift = 0; shift < 32; shift += 6) h ^= (v >> shift) & 0x3F;
    return h;
}

void LINK_PutTripleBytes(const LinkTriple& now, const LinkTriple& before, std::uint8_t* code, std::uint8_t* mask,
                         std::vector<std::uint8_t>* out) {
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(now[w] >> (8 * i));
            if (byte == static_cast<std::uint8_t>(before[w] >> (8 * i))) continue;
            if (w == 0) *code |= static_cast<std::uint8_t>(0x10 << i);
            else *mask |= static_cast<std::uint8_t>((w == 1 ? 0x01 : 0x10) << i);
            out->push_back(byte);
        }
}

bool LINK_TakeTripleBytes(std::uint8_t code, std::uint8_t mask, LinkByteReader* in, LinkTriple* t) {
    const unsigned masks[3] = {unsigned{code} >> 4, unsigned{mask} & 0xFu, unsigned{mask} >> 4};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) {
            if (!((masks[w] >> i) & 1)) continue;
            std::uint32_t byte = 0;
            if (!in->Take(&byte, 1)) return false;
            (*t)[w] = ((*t)[w] & ~(0xFFu << (8 * i))) | byte << (8 * i);
        }
    return true;
}

void LINK_RingRawRecord(const RingRecord& r, std::uint8_t* out) { PutRecord({r.x, r.y, r.z}, r.time >> 8, out); }

std::vector<std::uint8_t> LINK_RingPackBlock(const RingRecord* records, std::size_t n) {
    std::vector<std::uint8_t> out;
    LinkTriple table[LINK_TRIPLE_TABLE] = {};
    LinkTriple previous = {};
    std::uint32_t w = 0, base = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const RingRecord& r = records[k];
        // W cannot express a change in the time bits above it, so such a record first gets a reset
        // with its own base. The first record always does.
        if (k == 0 || BaseOf(r) != base) {
            base = BaseOf(r);
            out.push_back(kReset);
            LINK_PutLe(out, base, 4);
            for (LinkTriple& e : table) e = {};
            previous = {};
            w = 0;
        }
        const LinkTriple t = {r.x, r.y, r.z};
        const unsigned h = LINK_TripleHash(t);
        const std::uint8_t wc = WCode(WOf(r), w);
        // For example {0x10, 0, 0} at step 5 opens a block as 0F 00 00 00 00 13 00 10 05; the same
        // triple at step 6 then hits slot 16 and takes two bytes, 40 06.
        if (table[h] == t) {
            out.push_back(static_cast<std::uint8_t>(h << 2 | wc));
        } else {
            table[h] = t;
            std::uint8_t code = static_cast<std::uint8_t>(kNewTriple | wc << 2), mask = 0;
            std::vector<std::uint8_t> changed;
            LINK_PutTripleBytes(t, previous, &code, &mask, &changed);
            out.push_back(code);
            out.push_back(mask);
            out.insert(out.end(), changed.begin(), changed.end());
        }
        LINK_PutLe(out, WOf(r), WBytes(wc));
        // A hit moves this on as well, because the unpacker's t also becomes the entry it hit.
        previous = t;
        w = WOf(r);
    }
    return out;
}

RingUnpacked LINK_RingUnpackBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                  std::size_t expected) {
    RingUnpacked result;
    LinkTriple table[LINK_TRIPLE_TABLE] = {};
    LinkTriple t = {};
    std::uint32_t w = 0, base = 0;
    Reader rd{in, length};
    while (result.records < expected && rd.left > 0) {
        std::uint32_t c = 0;
        rd.Take(&c, 1);
        // This test has to come first, since 15 also has 3 in its low two bits. A reset yields no
        // record.
        if (c == kReset) {
            if (!rd.Take(&base, 4)) return result;
            for (LinkTriple& e : table) e = {};
            t = {};
            w = 0;
            continue;
        }
        if ((c & 3) == kNewTriple) {
            std::uint32_t mask = 0;
            const std::uint8_t wc = static_cast<std::uint8_t>((c >> 2) & 3);
            if (wc > kWWhole || !rd.Take(&mask, 1) ||
                !LINK_TakeTripleBytes(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(mask), &rd, &t) ||
                !TakeW(rd, wc, &w))
                return result;
            // The slot is not in the stream; both sides get it from the same hash.
            table[LINK_TripleHash(t)] = t;
        } else {
            t = table[c >> 2];
            if (!TakeW(rd, static_cast<std::uint8_t>(c & 3), &w)) return result;
        }
        // A record carries the base's low three bytes.
        PutRecord(t, w | std::uint64_t{base & 0xFFFFFFu} << 32, out + result.records * LINK_RING_RECORD);
        ++result.records;
    }
    // Bytes left over, even a lone reset code, make the block inexact.
    result.exact = result.records == expected && rd.left == 0;
    return result;
}
