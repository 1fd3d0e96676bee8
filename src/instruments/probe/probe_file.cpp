/*
 * Converts a recording's header and line map to and from the fixed block that starts a data file,
 * and renders records as VHDL text. The writer and the parser share the offsets below, so a change
 * to one needs the same change in the other. The text export works apart from them: it picks the
 * ports once, then reads the records in ascending order and emits an assignment where a port's
 * value differs from the one last written. Nothing here keeps state between calls.
 */
#include "instruments/probe/probe_file.h"

#include <cctype>
#include <cstring>

#include "instruments/probe/items.h"

namespace {

// The origin follows the 32-byte magic. Bytes 48-55 and 60-63 belong to no field and stay zero
// through the writer's memset. The last field ends at 80, where the line map begins.
constexpr std::size_t kOrigin = 32, kPeriod = 40, kRateMode = 56, kRecordSize = 64, kCount = 68, kLast = 72, kRef = 76;
constexpr std::uint32_t kDataBits = ZB_RECORD_WORDS * 32;

// The type of the argument sets how many bytes are written, so changing a header field's type
// changes the file layout. The bytes go out in host order, and memcpy lets the offset be
// unaligned.
template <class T>
void Put(std::uint8_t* out, std::size_t at, T v) { std::memcpy(out + at, &v, sizeof v); }
template <class T>
T Get(const std::uint8_t* in, std::size_t at) {
    T v;
    std::memcpy(&v, in + at, sizeof v);
    return v;
}

// An item's port: its name with '.' as '_', upper-cased; a word's width in bytes (0 a line).
struct ExportPort {
    // Points into the caller's vector, which must outlive the ports and not be resized meanwhile.
    const TraceItem* item;
    std::string name;
    int bytes;
};
std::vector<ExportPort> ExportPorts(const std::vector<TraceItem>& items) {
    std::vector<ExportPort> ports;
    for (const TraceItem& item : items) {
        if ((item.flags & TI_TIME) || !item.value) continue;
        std::string name = ZB_ItemTitle(item);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values. A title "a.b" becomes "A_B".
        for (char& c : name) c = c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ports.push_back({&item, name, (item.flags & TI_SINGLE_LINE) ? 0 : item.bytes});
    }
    return ports;
}
std::string PortValue(const ExportPort& p, std::uint32_t v) {
    if (p.bytes == 0) return v ? "'1'" : "'0'";
    std::string bits = "\"";
    // Highest bit first, to match the "downto 0" range of the port: one byte with value 5 gives
    // "00000101". The shift stays defined for widths up to four bytes.
    for (int b = 8 * p.bytes - 1; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
    return bits + "\"";
}

}  // namespace

void ZB_PutFileHeader(const ZbFileHeader& h, const std::array<std::int32_t, ZB_LINES>& map, std::uint8_t* out) {
    std::memset(out, 0, ZB_FILE_RECORDS);
    std::memcpy(out, ZB_FILE_MAGIC, sizeof ZB_FILE_MAGIC);
    Put(out, kOrigin, h.origin);
    Put(out, kPeriod, h.period);
    out[kRateMode] = h.rateMode;
    out[kRateMode + 1] = h.doubleRate;
    out[kRateMode + 2] = h.quadRate;
    out[kRateMode + 3] = h.soc;
    Put(out, kRecordSize, h.recordSize);
    Put(out, kCount, h.count);
    Put(out, kLast, h.last);
    Put(out, kRef, h.ref);
    for (int i = 0; i < ZB_LINES; ++i) {
        const std::int32_t e = map[static_cast<std::size_t>(i)];
        // The record bit of the line: its byte and the bit of its mask.
        int bit = 0;
        if (e >= 0)
            while (bit < 8 && !((e >> bit) & 1)) ++bit;
        // A map entry holds the bit's mask in its low byte and the record byte above it. Byte 2
        // with mask 0x08 is stored as 2 * 8 + 3 = 19; the parser turns 19 back into mask 0x08,
        // byte 2 and the number 19 in bits 16-23.
        const std::uint16_t v = e < 0 ? ZB_FILE_NO_LINE : static_cast<std::uint16_t>(((e >> 8) & 0xFF) * 8 + bit);
        Put(out, ZB_FILE_MAP + 2 * static_cast<std::size_t>(i), v);
    }
}

bool ZB_ParseFileHeader(const std::uint8_t* bytes, std::size_t size, ZbFileHeader* h,
                        std::array<std::int32_t, ZB_LINES>* map) {
    if (size < ZB_FILE_RECORDS) return false;
    if (std::strncmp(reinterpret_cast<const char*>(bytes), ZB_FILE_MAGIC, sizeof ZB_FILE_MAGIC) != 0) return false;
    // The results are filled in before the remaining checks, so after a false return the header
    // and map may be partly overwritten and must not be used.
    h->origin = Get<std::uint64_t>(bytes, kOrigin);
    h->period = Get<std::uint64_t>(bytes, kPeriod);
    h->rateMode = bytes[kRateMode];
    h->doubleRate = bytes[kRateMode + 1];
    h->quadRate = bytes[kRateMode + 2];
    h->soc = bytes[kRateMode + 3];
    h->recordSize = Get<std::uint32_t>(bytes, kRecordSize);
    h->count = Get<std::uint32_t>(bytes, kCount);
    h->last = Get<std::int32_t>(bytes, kLast);
    h->ref = Get<std::int32_t>(bytes, kRef);
    if (h->recordSize != ZB_FILE_RECORD_BYTES) return false;
    // The oldest record's number, last - count + 1, must fit 32 bits. With last 9 and count 10 it
    // is 0. The 64-bit arithmetic keeps the test itself from overflowing.
    if (static_cast<std::int64_t>(h->last) - h->count + 1 < INT32_MIN) return false;
    for (int i = 0; i < ZB_LINES; ++i) {
        const std::uint16_t b = Get<std::uint16_t>(bytes, ZB_FILE_MAP + 2 * static_cast<std::size_t>(i));
        if (b == ZB_FILE_NO_LINE) {
            (*map)[static_cast<std::size_t>(i)] = -1;
            continue;
        }
        if (b >= kDataBits) return false;
        (*map)[static_cast<std::size_t>(i)] = (1 << (b & 7)) | (b / 8) << 8 | (b & 0xFF) << 16;
    }
    return true;
}

std::string ZB_ExportText(ProbeSource* s, const std::vector<TraceItem>& items, std::int32_t first, std::int32_t last,
                          const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const std::vector<ExportPort> ports = ExportPorts(items);
    std::string t = "library ieee, std;\nuse std.textio.all;\nuse ieee.std_logic_1164.all;\n\nentity testbench is\n\tport(\n";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        t += "\t\t" + ports[i].name + " : out std_logic";
        if (ports[i].bytes) t += "_vector(" + std::to_string(8 * ports[i].bytes - 1) + " downto 0)";
        t += i + 1 < ports.size() ? ";\n" : "\n";
    }
    t += "\t    );\nend testbench;\n\narchitecture test of testbench is\nbegin\n\n\tprocess\n\tbegin\n";
    // Every item starts with a value no record gives, so that the first record writes them all.
    constexpr std::uint64_t kUnwritten = ~std::uint64_t{0};
    std::vector<std::uint64_t> written(ports.size(), kUnwritten);
    bool anyChange = false;
    std::uint64_t previousNs = 0;
    ProbeRecord r{};
    TraceRecord record{};
    // The 64-bit counter lets the loop end even when last is the largest 32-bit number. If first
    // is above last, the process body stays empty.
    for (std::int64_t n = first; n <= last; ++n) {
        progress(n - first, static_cast<std::int64_t>(last) - first + 1);
        s->read(static_cast<std::int32_t>(n), &r);
        ZB_ToTraceRecord(r, static_cast<std::int32_t>(n), s, &record);
        bool recordChanged = false;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            std::uint32_t v = ports[i].item->value(*ports[i].item, record);
            // Reduces a line to 0 or 1, so that two different nonzero values don't count as a
            // change.
            if (ports[i].bytes == 0) v = v ? 1 : 0;
            if (v == written[i]) continue;
            if (!recordChanged) {
                recordChanged = true;
                // 1280 time units are 100 ns, so time 2560 gives 200 ns. Waits are differences of
                // these absolute times, which keeps rounding from adding up. The first record
                // written gets no wait, so the testbench starts with its values at once.
                const std::uint64_t ns = r.time * 100 / 1280;
                if (anyChange) t += "\t\twait for " + std::to_string(ns - previousNs) + " ns;\n\n";
                anyChange = true;
                previousNs = ns;
            }
            t += "\t\t" + ports[i].name + " <= " + PortValue(ports[i], v) + ";\n";
            written[i] = v;
        }
    }
    t += "\tend process;\n\nend test;\n";
    return t;
}
