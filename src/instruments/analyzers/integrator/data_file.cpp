/*
 * Converts the head and the samples of a data file between structs and fixed byte offsets. The Put
 * functions fill buffers the caller has sized; INTEG_ParseFileHead() checks a file once, and
 * INTEG_FileSample() then decodes single samples on demand from the same bytes and the head parsed
 * from them.
 */
#include "instruments/analyzers/integrator/data_file.h"

#include <cstring>

namespace {

constexpr char kMagic[] = "quarnex calvenor data";
constexpr int kMagicText = 30, kMagicBytes = 32;
constexpr std::uint8_t kMagicEnd = 0x1A;
enum HeadOffset : int {
    FH_ZERO_TIME = 32, FH_PERIOD = 40, FH_RATE_KIND = 56, FH_DOUBLE = 57, FH_RECORD_SIZE = 64, FH_COUNT = 68,
    FH_LAST = 72, FH_REF = 76,
};
enum RecordOffset : int { FR_TIME = 0, FR_DATA = 8, FR_STATUS = 40, FR_FLAGS = 42 };
constexpr std::uint64_t kEarlierSample = 64;
constexpr std::uint8_t kSecondSampleFlag = 0x20;

// Low byte first, whatever the host's byte order: 0x1234 in two bytes is stored as 34 12. GetN()
// reverses it.
void PutN(std::uint8_t* p, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t GetN(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
// The 21 characters of the text are padded with blanks to 30, then come the end byte and a zero.
// Writer and parser share this, so the comparison covers the padding too.
void MagicBytes(std::uint8_t* out) {
    std::memset(out, ' ', kMagicText);
    std::memcpy(out, kMagic, sizeof kMagic - 1);
    out[kMagicText] = kMagicEnd;
    out[kMagicText + 1] = 0;
}

}  // namespace

void INTEG_PutFileHead(const IntegFileHead& h, std::uint8_t* out) {
    std::memset(out, 0, INTEG_FILE_HEAD);
    MagicBytes(out);
    PutN(out + FH_ZERO_TIME, h.zeroTime, 8);
    PutN(out + FH_PERIOD, h.period, 8);
    out[FH_RATE_KIND] = h.rateKind;
    out[FH_DOUBLE] = h.doubleFlag;
    PutN(out + FH_RECORD_SIZE, INTEG_FILE_RECORD, 4);
    PutN(out + FH_COUNT, h.count, 4);
    PutN(out + FH_LAST, static_cast<std::uint32_t>(h.last), 4);
    PutN(out + FH_REF, static_cast<std::uint32_t>(h.ref), 4);
}

void INTEG_PutFileRecord(const IntegSample& s, std::uint8_t* out) {
    PutN(out + FR_TIME, s.time, 8);
    std::memcpy(out + FR_DATA, s.data, sizeof s.data);
    PutN(out + FR_STATUS, s.status, 2);
    out[FR_FLAGS] = s.flags;
}

bool INTEG_ParseFileHead(const std::uint8_t* bytes, std::size_t size, IntegFileHead* out) {
    std::uint8_t magic[kMagicBytes];
    MagicBytes(magic);
    // The size is tested first, so the comparison and the reads below stay inside the bytes, and
    // the subtraction further down cannot wrap.
    if (size < INTEG_FILE_HEAD || std::memcmp(bytes, magic, kMagicBytes) != 0) return false;
    if (GetN(bytes + FH_RECORD_SIZE, 4) != INTEG_FILE_RECORD) return false;
    IntegFileHead h;
    h.zeroTime = GetN(bytes + FH_ZERO_TIME, 8);
    h.period = GetN(bytes + FH_PERIOD, 8);
    h.rateKind = bytes[FH_RATE_KIND];
    // Reduced to 0 or 1 because callers shift record counts by it.
    h.doubleFlag = bytes[FH_DOUBLE] != 0;
    h.count = static_cast<std::uint32_t>(GetN(bytes + FH_COUNT, 4));
    h.last = static_cast<std::int32_t>(GetN(bytes + FH_LAST, 4));
    h.ref = static_cast<std::int32_t>(GetN(bytes + FH_REF, 4));
    // Multiplied in 64 bits, since a large count would overflow 32. Ten records need 430 bytes
    // behind the head; surplus bytes at the end are accepted.
    if (std::uint64_t{h.count} * INTEG_FILE_RECORD > size - INTEG_FILE_HEAD) return false;
    *out = h;
    return true;
}

bool INTEG_FileSample(const std::vector<std::uint8_t>& bytes, const IntegFileHead& h, std::int64_t index,
                      IntegSample* out) {
    // With the double flag, index 5 lies in stored record 2, at byte 80 + 2 * 43 = 166, and being
    // odd it is the later sample of the pair.
    const std::int64_t stored = h.doubleFlag ? index >> 1 : index;
    if (index < 0 || stored >= static_cast<std::int64_t>(h.count)) return false;
    const std::size_t at = INTEG_FILE_HEAD + static_cast<std::size_t>(stored) * INTEG_FILE_RECORD;
    if (at + INTEG_FILE_RECORD > bytes.size()) return false;
    const std::uint8_t* r = bytes.data() + at;
    IntegSample s;
    s.time = GetN(r + FR_TIME, 8);
    std::memcpy(s.data, r + FR_DATA, sizeof s.data);
    s.status = static_cast<std::uint16_t>(GetN(r + FR_STATUS, 2));
    s.flags = r[FR_FLAGS];
    if (h.doubleFlag) {
        if (!(index & 1)) {
            std::memcpy(s.data, s.data + 4, 4);
            s.time -= kEarlierSample;
        } else {
            s.flags &= static_cast<std::uint8_t>(~kSecondSampleFlag);
        }
    }
    *out = s;
    return true;
}
