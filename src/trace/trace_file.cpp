#include "trace/trace_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/files/packed.h"
#include "trace/analyzer.h"
#include "trace/export_vhdl.h"
#include "trace/list.h"
#include "trace/packed_records.h"
#include "win/msgline.h"

namespace {

constexpr char kMagicText[] = "quarnex analyzer data";
constexpr char kExportMagicText[] = "quarnex analyzer export data";
constexpr std::uint8_t kMagicEnd = 0x1A;
// Header byte 1: the debugger's run-control byte, which its reset clears and nothing here sets.
// A file that carries another value was made in another mode; it loads after a message.
constexpr std::uint8_t kRunControlByte = 0;

constexpr int kTimeRawLayouts = 4;
// The layouts that keep a time and raw bytes (the decoders of their hardware read no more here):
// the raw byte spans behind the time, then whether the first two status bytes follow.
struct TimeRawLayout {
    std::uint8_t layout, size;
    struct {
        std::uint8_t from, count;
    } spans[2];
};
constexpr TimeRawLayout kTimeRaw[kTimeRawLayouts] = {
    {3, 25, {{0, 15}, {0, 0}}}, {4, 22, {{0, 12}, {0, 0}}}, {5, 34, {{0, 12}, {16, 12}}}, {7, 20, {{0, 12}, {0, 0}}}};
constexpr int kPackedLayout = 7;
constexpr std::size_t kCacheSlots = 256;   // unpacked blocks kept

struct CacheSlot {
    std::int64_t block = -1;
    std::vector<std::uint8_t> records;   // the records the block held, recordSize bytes each
};

struct LoadedFile {
    std::vector<std::uint8_t> bytes;   // unwrapped
    bool loaded = false;
    bool secondAddress = false;
    bool flow = false;         // saved from a flow view: a trailer ends the file
    std::uint8_t portData = 0;   // header byte 5: the records carry 8 port bytes when not 0
    std::vector<std::uint8_t> portLineMap;   // behind the header with port data: saved back as loaded
    bool timeStamps = true;
    std::uint8_t layout = ANA_SIM_LAYOUT;
    const TimeRawLayout* timeRaw = nullptr;   // null: the simulator's layout
    std::uint32_t recordSize = ANA_SIM_RECORD_SIZE;
    std::uint64_t dataOffset = ANA_DATA_OFFSET, dataEnd = 0;
    std::vector<std::uint32_t> blockIndex;    // packed: block offsets from the data, then the total
    std::vector<CacheSlot> cache;
    std::int32_t first = 1, last = 0, ref = 0, current = 0, currentSet = 0;
    std::uint64_t zeroTime = TRACE_NO_TIME, refTime = TRACE_NO_TIME, firstTime = TRACE_NO_TIME,
                  lastTime = TRACE_NO_TIME;
    std::uint32_t capacity = 0, prepFlags = 0, size = 0, marksUsers = 0;
};
LoadedFile g_file;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The status bytes in the order the layout keeps them.
constexpr int kStatusOrder[] = {0, 1, 5, 2, 4, 3};

// The records of a packed block, unpacked into its cache slot: what the index and the bytes
// hold of it, no more (a block whose index points outside the data holds none).
const CacheSlot& PackedBlock(std::int64_t block) {
    CacheSlot& slot = g_file.cache[static_cast<std::size_t>(block) % kCacheSlots];
    if (slot.block == block) return slot;
    slot.block = block;
    slot.records.clear();
    const std::size_t b = static_cast<std::size_t>(block);
    if (b + 1 >= g_file.blockIndex.size()) return slot;
    const std::uint64_t from = g_file.dataOffset + g_file.blockIndex[b];
    const std::uint64_t to = g_file.dataOffset + g_file.blockIndex[b + 1];
    if (from > to || to > g_file.dataEnd) return slot;
    const std::uint64_t left = g_file.capacity - block * TRACE_PACK_BLOCK;
    for (const PackedRecord& r : TRACE_UnpackBlock(g_file.bytes.data() + from, to - from,
                                                   std::min<std::uint64_t>(TRACE_PACK_BLOCK, left)))
        for (std::uint32_t w : r) Put32(slot.records, w);
    return slot;
}

// The bytes of record index of the data; null for an index outside it or a record the file
// does not hold.
const std::uint8_t* RecordBytes(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(g_file.capacity)) return nullptr;
    if (!g_file.blockIndex.empty()) {
        const CacheSlot& slot = PackedBlock(index / TRACE_PACK_BLOCK);
        const std::uint64_t at = static_cast<std::uint64_t>(index % TRACE_PACK_BLOCK) * g_file.recordSize;
        return at + g_file.recordSize <= slot.records.size() ? slot.records.data() + at : nullptr;
    }
    const std::uint64_t at = g_file.dataOffset + static_cast<std::uint64_t>(index) * g_file.recordSize;
    return at + g_file.recordSize <= g_file.dataEnd ? g_file.bytes.data() + at : nullptr;
}

void DecodeTimeRaw(const std::uint8_t* p, TraceRecord* r) {
    r->time = static_cast<std::uint64_t>(Get32(p)) | static_cast<std::uint64_t>(Get32(p + 4)) << 32;
    const std::uint8_t* q = p + 8;
    for (const auto& span : g_file.timeRaw->spans) {
        std::memcpy(r->raw + span.from, q, span.count);
        q += span.count;
    }
    if (g_file.layout != kPackedLayout) {
        r->status[0] = q[0];
        r->status[1] = q[1];
    }
    r->secondAddress = AddressValue{0, 0xFFFFFFFFu};
    r->altAddress = AddressValue{0, 0xFFFFFFFFu};
    r->laneMask = -1;
}

// Layouts 1 and 2: address, the two data words, time, status bytes.
void DecodeSimFields(const std::uint8_t* p, TraceRecord* r) {
    r->rawAddress = Get32(p);
    std::memcpy(r->rawData, p + 4, 8);
    r->time = static_cast<std::uint64_t>(Get32(p + 12)) | static_cast<std::uint64_t>(Get32(p + 16)) << 32;
    for (int i = 0; i < 6; ++i) r->status[kStatusOrder[i]] = p[20 + i];
}

constexpr int kBusLayout = 1;        // the VOTH emulator's: the simulator's record, decoded as bus cycles
constexpr int kOldLayout = 0;        // an older emulator's (read and saved back only)
constexpr std::uint32_t kOldRecordSize = 15;
constexpr std::uint32_t kPortBytes = 8;
constexpr std::uint32_t kOldTimeBytes = 7;
// The status bytes a layout-0 record keeps behind its data lanes.
constexpr int kOldStatusOrder[] = {2, 3, 4, 6, 7, 5};
// Record-kind markers of records with port data: 18 for the port analyzer's mode 3, else 2.
constexpr std::uint8_t kPortMarker = 2, kPortModeMarker = 18, kPortMode = 3;
// The bus-cycle records keep the cycle bits, record byte, record status and strobes in status
// bytes 0 to 3 (byte 5 holds the marks).
constexpr int kStrobes = 3;

// The size of a record of the file's layout with its optional parts.
std::uint32_t RecordSizeOf(std::uint8_t layout, const TimeRawLayout* timeRaw, bool port, bool time, bool second) {
    if (timeRaw) return timeRaw->size;
    const std::uint32_t base = layout == kOldLayout ? kOldRecordSize + (time ? kOldTimeBytes : 0) : ANA_SIM_RECORD_SIZE;
    return base + (port ? kPortBytes : 0) + (second ? ANA_SECOND_ADDRESS_SIZE : 0);
}

// The optional parts behind a record: port bytes (into the first raw bytes), then the second address.
const std::uint8_t* DecodePortBytes(const std::uint8_t* q, TraceRecord* r) {
    if (!g_file.portData) return q;
    std::memcpy(r->raw, q, kPortBytes);
    r->recordState[2] = g_file.portData == kPortMode ? kPortModeMarker : kPortMarker;
    return q + kPortBytes;
}
void DecodeSecondAddress(const std::uint8_t* q, TraceRecord* r) {
    r->secondAddress = g_file.secondAddress ? AddressValue{Get32(q), Get32(q + 4)} : AddressValue{0, 0xFFFFFFFFu};
}

void DecodeOld(const std::uint8_t* p, TraceRecord* r) {
    r->status[0] = p[0];
    r->status[1] = p[1];
    r->rawAddress = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 8 | p[4];
    r->data[0] = r->rawData[0] = p[5];
    r->data[1] = r->rawData[1] = p[6];
    for (int i = 0; i < 6; ++i) r->status[kOldStatusOrder[i]] = p[7 + i];
    r->aux[1] = p[13];   // the extension word, high byte first
    r->aux[0] = p[14];
    const std::uint8_t* q = DecodePortBytes(p + kOldRecordSize, r);
    r->time = TRACE_NO_TIME;
    if (g_file.timeStamps) {
        r->time = 0;
        for (std::uint32_t i = 0; i < kOldTimeBytes; ++i) r->time |= static_cast<std::uint64_t>(q[i]) << (8 * i);
        q += kOldTimeBytes;
    }
    DecodeSecondAddress(q, r);
    // The older emulator keeps the bus status in its cycle byte and records no strobes.
    TRACE_FillBusCycleFields(r, r->rawAddress, r->status[2], 0);
}

void ReadFileRecord(std::int32_t n, TraceRecord* r) {
    std::memset(r, 0, sizeof *r);
    const std::uint8_t* p = RecordBytes(static_cast<std::int64_t>(n) - g_file.first);
    // Numbers outside the file, and records it does not hold, read as zeroed records.
    if (!p) {
        DecodeSimFields(std::vector<std::uint8_t>(ANA_SIM_RECORD_SIZE).data(), r);
        ANA_DecodeSimRecord(r);
        r->secondAddress = AddressValue{0, 0xFFFFFFFFu};
        r->time = TRACE_NO_TIME;
        r->laneMask = -1;
        r->cycleClass = 0;
    } else if (g_file.timeRaw) {
        DecodeTimeRaw(p, r);
    } else if (g_file.layout == kOldLayout) {
        DecodeOld(p, r);
    } else {
        DecodeSimFields(p, r);
        const std::uint8_t* q = DecodePortBytes(p + ANA_SIM_RECORD_SIZE, r);
        DecodeSecondAddress(q, r);
        if (g_file.layout == kBusLayout) {
            std::memcpy(r->data, r->rawData, sizeof r->data);
            // The emulator keeps the address's low two bits in its top byte.
            TRACE_FillBusCycleFields(r, (r->rawAddress & 0xFFFFFCu) | ((r->rawAddress >> 24) & 3u), r->data[2], r->status[kStrobes]);
        } else {
            ANA_DecodeSimRecord(r);
        }
    }
}

int QueryFile(int) { return g_file.loaded ? 1 : -1; }

TraceSource g_source = {0, TRACE_KIND_ANALYZER, 0, &g_file.first, &g_file.last, &g_file.ref, ReadFileRecord,
                        QueryFile, &g_file.current, &g_file.currentSet, nullptr, &g_file.zeroTime,
                        &g_file.refTime, &g_file.firstTime, &g_file.lastTime, nullptr, nullptr,
                        &g_file.marksUsers, &g_file.capacity, &g_file.prepFlags, &g_file.size};

std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& in) {
    z_stream z{};
    if (deflateInit2(&z, ANA_GZIP_LEVEL, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        CBF_RaiseError("!!FATAL ERROR: out of memory");
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool Gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    std::uint8_t chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

// A PackedFile made from a plain one, and the plain bytes of one; both through the file layer.
bool PackFile(const std::string& plain, const std::string& packed) {
    FileObject* in = FILE_Open(plain.c_str(), FILE_FLAG_READ);
    FileObject* out = in ? FILE_Open(packed.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE) : nullptr;
    const bool ok = out && COM_PackFile(in, out) == 1;
    if (out && FILE_Close(out) != 0) return false;
    if (in) FILE_Close(in);
    return ok;
}

bool UnpackFile(const std::string& packed, std::vector<std::uint8_t>& plain) {
    const std::string temporary = packed + ".unpacked.tmp";
    FileObject* in = FILE_Open(packed.c_str(), FILE_FLAG_READ);
    FileObject* out = in ? FILE_Open(temporary.c_str(), FILE_FLAG_WRITE | FILE_FLAG_CREATE) : nullptr;
    const bool ok = out && COM_UnpackFile(in, out) == 1;
    if (out) FILE_Close(out);
    if (in) FILE_Close(in);
    if (ok) {
        std::ifstream t(temporary, std::ios::binary);
        plain.assign(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
    }
    std::remove(temporary.c_str());
    return ok;
}

AnaFileOptions g_options;
const CommandEntry kSaveOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, ANA_FileOption, nullptr},
    {CMD_KEYWORD, "BT", "BUSTRACE", "BusTrace ", 0, nullptr, nullptr},
    {CMD_KEYWORD, "ZIP", nullptr, "   ZIP   ", ANA_ZIP, ANA_WrapperOption, nullptr},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", ANA_PACK, ANA_WrapperOption, nullptr},
    {CMD_KEYWORD, "NC", "NOCOMPRESS", "NoCompress", ANA_PLAIN, ANA_WrapperOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

bool g_allFields = false;
int AllOption(CommandValue) {
    g_allFields = true;
    return 1;
}
const CommandEntry kExportOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, ANA_FileOption, nullptr},
    {CMD_KEYWORD, "ALL", nullptr, "   ALL   ", 0, AllOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::vector<std::uint8_t> Magic(const char* text, std::size_t length) {
    std::vector<std::uint8_t> m(ANA_MAGIC_SIZE, ' ');
    std::memcpy(m.data(), text, length);
    m[30] = kMagicEnd;
    m[31] = 0;
    return m;
}

// The magic and the header of records start..end of the source (n = 0 for an empty range).
// The layout records of the source are saved in: a loaded file's own (so that it saves back
// unchanged), else the simulator's.
struct SavedLayout {
    std::uint8_t layout = ANA_SIM_LAYOUT;
    const TimeRawLayout* timeRaw = nullptr;
    bool packed = false, second = false, flow = false, timeStamps = true;
    std::uint8_t portData = 0;
    std::uint32_t size = ANA_SIM_RECORD_SIZE;
};
SavedLayout LayoutOf(const TraceSource* s) {
    SavedLayout l;
    l.flow = (s->viewFlags & (TRACE_VIEW_FLOW | TRACE_VIEW_FLOW_FILE)) != 0;
    if (s == &g_source && g_file.loaded) {
        l.layout = g_file.layout;
        l.timeRaw = g_file.timeRaw;
        l.packed = !g_file.blockIndex.empty();
        l.second = g_file.secondAddress;
        l.timeStamps = g_file.timeStamps;
        l.portData = g_file.portData;
    } else {
        l.second = ANA_Settings().poststore != 0;
    }
    l.size = RecordSizeOf(l.layout, l.timeRaw, l.portData != 0, l.timeStamps, l.second);
    return l;
}

std::vector<std::uint8_t> Head(const char* magic, std::size_t length, const TraceSource* s, std::int32_t start,
                               std::int32_t end) {
    std::vector<std::uint8_t> out = Magic(magic, length);
    const SavedLayout l = LayoutOf(s);
    const std::uint32_t n = end >= start ? static_cast<std::uint32_t>(end - start + 1) : 0;
    const std::uint8_t head[8] = {static_cast<std::uint8_t>((l.flow ? 1 : 0) | (l.packed ? 2 : 0)), kRunControlByte,
                                  static_cast<std::uint8_t>(l.timeStamps), static_cast<std::uint8_t>(l.second), 0,
                                  l.portData, l.layout, 0};
    out.insert(out.end(), head, head + 8);
    Put32(out, l.size | *s->prepFlags << 8);
    Put32(out, n);
    Put32(out, static_cast<std::uint32_t>(n ? end : start - 1));
    Put32(out, static_cast<std::uint32_t>(*s->refRecord));
    TRACE_DecodeMask() = 15;
    return out;
}

}  // namespace

std::vector<std::uint8_t> ANA_FileMagic() { return Magic(kMagicText, sizeof kMagicText - 1); }
std::vector<std::uint8_t> ANA_MagicOf(const char* text) { return Magic(text, std::strlen(text)); }

TraceSource* ANA_FileSource() { return &g_source; }

namespace {

// A record of a time-and-raw layout: the inverse of its decoding.
void EncodeTimeRaw(const TraceRecord& r, const TimeRawLayout& l, std::vector<std::uint8_t>& out) {
    Put32(out, static_cast<std::uint32_t>(r.time));
    Put32(out, static_cast<std::uint32_t>(r.time >> 32));
    for (const auto& span : l.spans) out.insert(out.end(), r.raw + span.from, r.raw + span.from + span.count);
    if (l.layout != kPackedLayout) out.insert(out.end(), r.status, r.status + 2);
}

// Records of the layout in packed blocks of 512 (its bytes are the coding's five words), the block
// index behind them.
void PackRecords(TraceSource* s, std::int32_t start, std::int32_t end, const TimeRawLayout& l,
                 std::vector<std::uint8_t>& out) {
    std::vector<std::uint32_t> index;
    const std::size_t data = out.size();
    for (std::int64_t at = start; at <= end; at += TRACE_PACK_BLOCK) {
        index.push_back(static_cast<std::uint32_t>(out.size() - data));
        std::vector<PackedRecord> block;
        for (std::int64_t k = at; k <= end && k < at + TRACE_PACK_BLOCK; ++k) {
            TraceRecord r;
            s->readRecord(static_cast<std::int32_t>(k), &r);
            std::vector<std::uint8_t> raw;
            EncodeTimeRaw(r, l, raw);
            PackedRecord p;
            for (std::size_t w = 0; w < p.size(); ++w) p[w] = Get32(raw.data() + 4 * w);
            block.push_back(p);
        }
        const std::vector<std::uint8_t> coded = TRACE_PackBlock(block);
        out.insert(out.end(), coded.begin(), coded.end());
    }
    index.push_back(static_cast<std::uint32_t>(out.size() - data));
    for (std::uint32_t v : index) Put32(out, v);
}

}  // namespace

namespace {

void EncodeOptional(const TraceRecord& r, const SavedLayout& l, std::vector<std::uint8_t>& out) {
    if (l.portData) out.insert(out.end(), r.raw, r.raw + kPortBytes);
}

void EncodeSecond(const TraceRecord& r, const SavedLayout& l, std::vector<std::uint8_t>& out) {
    if (!l.second) return;
    Put32(out, r.secondAddress.offset);
    Put32(out, r.secondAddress.access);
}

// A record of layouts 0, 1 and 2: the inverse of its decoding.
void EncodeRecord(const TraceRecord& r, const SavedLayout& l, std::vector<std::uint8_t>& out) {
    if (l.layout == kOldLayout) {
        out.push_back(r.status[0]);
        out.push_back(r.status[1]);
        for (int shift : {16, 8, 0}) out.push_back(static_cast<std::uint8_t>(r.rawAddress >> shift));
        out.push_back(r.rawData[0]);
        out.push_back(r.rawData[1]);
        for (int i : kOldStatusOrder) out.push_back(r.status[i]);
        out.push_back(r.aux[1]);
        out.push_back(r.aux[0]);
        EncodeOptional(r, l, out);
        if (l.timeStamps)
            for (std::uint32_t i = 0; i < kOldTimeBytes; ++i) out.push_back(static_cast<std::uint8_t>(r.time >> (8 * i)));
        EncodeSecond(r, l, out);
        return;
    }
    Put32(out, r.rawAddress);
    out.insert(out.end(), r.rawData, r.rawData + 8);
    Put32(out, static_cast<std::uint32_t>(r.time));
    Put32(out, static_cast<std::uint32_t>(r.time >> 32));
    for (int i : kStatusOrder) out.push_back(r.status[i]);
    EncodeOptional(r, l, out);
    EncodeSecond(r, l, out);
}

// The trailer of a file saved from a flow view: where the flow data begin behind the records
// (right there), no flow index and no flow table, then the magic again.
constexpr std::size_t kTrailerSize = 48, kTrailerMagicAt = 16;
constexpr std::size_t kFlowIndexEnd = 36;   // the flow index ends this far before the file's end
void AppendTrailer(std::vector<std::uint8_t>& out) {
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    const std::vector<std::uint8_t> magic = ANA_FileMagic();
    out.insert(out.end(), magic.begin(), magic.end());
}

}  // namespace

std::vector<std::uint8_t> ANA_FileImage(TraceSource* s, std::int32_t start, std::int32_t end) {
    std::vector<std::uint8_t> out = Head(kMagicText, sizeof kMagicText - 1, s, start, end);
    const SavedLayout l = LayoutOf(s);
    if (l.portData) {
        std::vector<std::uint8_t> map = g_file.portLineMap;
        map.resize(ANA_LINE_MAP_SIZE, 0);
        out.insert(out.end(), map.begin(), map.end());
    }
    if (l.packed) {
        PackRecords(s, start, end, *l.timeRaw, out);
    } else {
        for (std::int32_t k = start; k <= end; ++k) {
            TraceRecord r;
            s->readRecord(k, &r);
            if (l.timeRaw) EncodeTimeRaw(r, *l.timeRaw, out);
            else EncodeRecord(r, l, out);
        }
    }
    // What SAVE writes must load: a flow view's file gets the trailer its reader needs.
    if (l.flow) AppendTrailer(out);
    return out;
}

void ANA_WriteFile(const std::string& name, const std::vector<std::uint8_t>& image, AnaWrapper wrapper) {
    const std::vector<std::uint8_t> bytes = wrapper == ANA_ZIP ? Gzip(image) : image;
    const std::string temporary = name + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            out.close();
            std::remove(temporary.c_str());
            CBF_RaiseError("#FILE_ERRACCESS");
        }
    }
    if (wrapper == ANA_PACK) {
        const std::string packed = name + ".packed.tmp";
        const bool ok = PackFile(temporary, packed);
        std::remove(temporary.c_str());
        if (!ok || std::rename(packed.c_str(), temporary.c_str()) != 0) {
            std::remove(packed.c_str());
            CBF_RaiseError("#FILE_ERRACCESS");
        }
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        CBF_RaiseError("#FILE_ERRACCESS");
    }
}

namespace {

// The trailer of a flow file: its magic again, and the flow index or table in front of it, which
// end the data; the flow data begin where its first word says.
void ReadTrailer(const std::vector<std::uint8_t>& bytes, LoadedFile& f) {
    const std::vector<std::uint8_t> magic = ANA_FileMagic();
    const std::uint64_t end = bytes.size();
    if (end < f.dataOffset + kTrailerSize ||
        !std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end - kTrailerSize + kTrailerMagicAt)))
        CBF_RaiseError("#ana_invmagic");
    const std::uint8_t* t = bytes.data() + end - kTrailerSize;
    const std::uint64_t indexWords = Get32(t + 12), tableWords = Get32(t + 4);
    const std::uint64_t tables = indexWords ? kFlowIndexEnd + 4 * indexWords : kTrailerSize + 4 * tableWords;
    if (tables > end - f.dataOffset) CBF_RaiseError("#ana_invmagic");
    f.dataEnd = end - std::max<std::uint64_t>(tables, kTrailerSize);
    f.dataOffset += Get32(t);
    if (f.dataOffset > f.dataEnd) CBF_RaiseError("#ana_invmagic");
}

}  // namespace

void ANA_LoadImage(std::vector<std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        std::vector<std::uint8_t> plain;
        if (!Gunzip(bytes, plain)) CBF_RaiseError("#ana_invmagic");
        bytes.swap(plain);
    }
    const std::vector<std::uint8_t> magic = ANA_FileMagic();
    if (bytes.size() < ANA_DATA_OFFSET || !std::equal(magic.begin(), magic.end(), bytes.begin()))
        CBF_RaiseError("#ana_invmagic");
    const std::uint8_t* h = bytes.data() + ANA_MAGIC_SIZE;
    if (h[1] != kRunControlByte) WIN_ShowMessageKey("#ana_invmagic");
    LoadedFile f;
    f.layout = h[6];
    for (const TimeRawLayout& l : kTimeRaw)
        if (l.layout == f.layout) f.timeRaw = &l;
    if (!f.timeRaw && f.layout != kOldLayout && f.layout != kBusLayout && f.layout != ANA_SIM_LAYOUT)
        CBF_RaiseError("#ana_invmagic");
    f.flow = (h[0] & 1) != 0;
    f.secondAddress = !f.timeRaw && h[3] != 0;
    f.timeStamps = h[2] != 0;
    f.portData = f.timeRaw ? 0 : h[5];
    f.recordSize = RecordSizeOf(f.layout, f.timeRaw, f.portData != 0, f.timeStamps, f.secondAddress);
    f.prepFlags = Get32(h + 8) >> 8;
    const std::uint32_t n = Get32(h + 12);
    f.last = static_cast<std::int32_t>(Get32(h + 16));
    f.first = static_cast<std::int32_t>(static_cast<std::int64_t>(f.last) - n + 1);
    f.capacity = f.size = n;
    // The line map stands behind the header whenever the records carry port data (so that what
    // SAVE writes loads).
    if (h[5]) {
        if (bytes.size() < f.dataOffset + ANA_LINE_MAP_SIZE) CBF_RaiseError("#ana_invmagic");
        f.portLineMap.assign(bytes.begin() + static_cast<std::ptrdiff_t>(f.dataOffset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(f.dataOffset + ANA_LINE_MAP_SIZE));
        f.dataOffset += ANA_LINE_MAP_SIZE;
    }
    f.dataEnd = bytes.size();
    if (f.flow) ReadTrailer(bytes, f);
    // Packed blocks (of the layout the coding's five words make): their index ends the file.
    if ((h[0] & 2) && f.layout == kPackedLayout) {
        const std::uint64_t entries = (static_cast<std::uint64_t>(n) + TRACE_PACK_BLOCK - 1) / TRACE_PACK_BLOCK + 1;
        const std::uint64_t indexAt = f.dataEnd >= entries * 4 ? f.dataEnd - entries * 4 : 0;
        if (indexAt < f.dataOffset) CBF_RaiseError("#ana_invmagic");
        for (std::uint64_t k = 0; k < entries; ++k) f.blockIndex.push_back(Get32(bytes.data() + indexAt + 4 * k));
        f.dataEnd = indexAt;
        f.cache.resize(kCacheSlots);
    }
    f.bytes = std::move(bytes);
    f.loaded = true;
    g_file = std::move(f);
    g_source.viewFlags = g_file.flow ? TRACE_VIEW_FLOW_FILE : 0;
    TRACE_ResetTimeMarks(&g_source);
}

std::vector<std::uint8_t> ANA_ExportImage(TraceSource* s, std::int32_t start, std::int32_t end, bool all) {
    std::vector<std::uint8_t> out = Head(kExportMagicText, sizeof kExportMagicText - 1, s, start, end);
    out.resize(ANA_EXPORT_HEAD_SIZE, 0);
    TRACE_UpdateTimeMarks(s);
    const std::uint64_t zero = *s->zeroTime;
    for (std::int32_t k = start; k <= end; ++k) {
        TraceRecord r;
        s->readRecord(k, &r);
        Put32(out, r.cycleClass);
        out.push_back(static_cast<std::uint8_t>(r.laneMask));
        out.insert(out.end(), 3, 0);
        Put32(out, r.logicalAddress.offset);
        Put32(out, r.logicalAddress.offset);
        out.insert(out.end(), r.data, r.data + 8);
        // Nanoseconds from the zero mark, 64 time units to 5 ns; records before the mark (all but
        // the newest of a Fifo trace) are negative, so the difference is shifted with its sign.
        const std::int64_t ns = (static_cast<std::int64_t>(r.time - zero) >> 6) * 5;
        Put32(out, static_cast<std::uint32_t>(ns));
        Put32(out, static_cast<std::uint32_t>(ns >> 32));
        if (!all) continue;
        for (int i : kStatusOrder) out.push_back(r.status[i]);
        for (int i = 0; i < 4; ++i) Put32(out, Get32(r.aux + 4 * i));
        Put32(out, r.secondAddress.offset);
        Put32(out, r.secondAddress.access);
    }
    return out;
}

namespace {

// The file name, the record range and the options of SAVE and EXPORT; the source checked and
// the range defaulted and clamped. False in check mode.
bool ReadFileRange(const CommandEntry* options, char* name, TraceSource** source, std::int32_t* start,
                   std::int32_t* end, std::vector<VhdlItem>* items = nullptr, TraceSource* live = nullptr) {
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/' && !(items && ANA_AtVhdlItem()))
        TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, start, end);
    g_options = AnaFileOptions{};
    g_allFields = false;
    CBF_SkipBlanks();
    // Items make the testbench export, which only EXPORT offers.
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') {
        if (!items) CBF_RaiseError("!!not available");
        *items = ANA_ReadVhdlItems();
    }
    CBF_ReadOptions(options);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return false;
    *source = g_options.fromFile ? &g_source : live ? live : ANA_LiveSource();
    TRACE_CheckReadable(*source);
    (*source)->queryState(0);
    TRACE_DefaultRecordRange(*source, start, end);
    TRACE_ClampRecordRange(*source, start, end);
    return true;
}

}  // namespace

int ANA_ExportCommand(CommandValue) { return ANA_ExportFrom(nullptr); }

int ANA_ExportFrom(TraceSource* live) {
    char name[4096] = {};
    TraceSource* s = nullptr;
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    std::vector<VhdlItem> items;
    if (!ReadFileRange(kExportOptions, name, &s, &start, &end, &items, live)) return 0;
    if (!items.empty()) ANA_WriteTextFile(name, ANA_VhdlText(s, start, end, items));
    else ANA_WriteFile(name, ANA_ExportImage(s, start, end, g_allFields), ANA_PLAIN);
    return 1;
}

int ANA_SaveCommand(CommandValue) {
    char name[4096] = {};
    TraceSource* s = nullptr;
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    if (!ReadFileRange(kSaveOptions, name, &s, &start, &end)) return 0;
    ANA_WriteFile(name, ANA_FileImage(s, start, end), g_options.wrapper);
    return 1;
}

int ANA_LoadCommand(CommandValue) {
    char name[4096] = {};
    const int named = CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_file = LoadedFile{};
    g_source.viewFlags = 0;
    TRACE_MarkListsForUpdate();
    if (!named || !name[0]) return 1;
    ANA_LoadImage(ANA_ReadDataFile(name));
    return 1;
}

bool ANA_UnpackFile(const std::string& packed, std::vector<std::uint8_t>& plain) { return UnpackFile(packed, plain); }

std::vector<std::uint8_t> ANA_ReadDataFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) CBF_RaiseError("#FILE_ERRNFD");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= COM_PACKED_HEADER && std::memcmp(bytes.data(), COM_PACKED_MAGIC, 4) == 0) {
        std::vector<std::uint8_t> plain;
        if (!UnpackFile(name, plain)) CBF_RaiseError("#ana_invmagic");
        bytes.swap(plain);
    }
    return bytes;
}

AnaFileOptions& ANA_FileOptions() { return g_options; }
int ANA_FileOption(CommandValue) {
    g_options.fromFile = true;
    return 1;
}
int ANA_WrapperOption(CommandValue value) {
    g_options.wrapper = static_cast<AnaWrapper>(value);
    return 1;
}

void ANA_ResetFileForTests() {
    g_file = LoadedFile{};
    g_source.viewFlags = 0;
}
