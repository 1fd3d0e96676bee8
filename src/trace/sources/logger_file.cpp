// The Logger's data files: SAVE keeps the decoded records so that LOAD lists them again, EXPORT
// gives other tools the data with times in nanoseconds. Every number is little-endian.
// GCC 12 reports false bounds on the image vector once its inliner has seen the magic's constant
// size (in the optimised builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "trace/trace_file.h"
#include "trace/list.h"
#include "trace/sources/family.h"
#include "trace/sources/logger.h"

namespace {

// The magic texts of SAVE and EXPORT by file source: the on-chip trace writes the Logger's.
constexpr const char* kSaveMagic[] = {"quarnex logger data", "quarnex logger data", "quarnex snoop data"};
constexpr const char* kExportMagic[] = {"quarnex logger export data", "quarnex logger export data",
                                        "quarnex snoop export data"};
// The information block after the magic holds the fixed head (8 bytes), record size, record count,
// last record number and reference record (4 bytes each) and 8 zero bytes, 32 in all.
// LOGGER_LoadCommand reads it at the same offsets, so a change to Image has to be made there too.
constexpr std::size_t kInfoSize = 32, kDataOffset = ANA_MAGIC_SIZE + kInfoSize;
constexpr std::uint32_t kRecordSize = 32;
constexpr std::uint8_t kInfoHead[8] = {0, 0, 1, 0, 0, 0, 6, 0};

// Shifting the bytes out makes the file the same on any host: 32 becomes 20 00 00 00 in
// hexadecimal.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Builds the whole file in memory from the records start to end, both included. An empty range
// (end below start) gives a count of 0 and a file of magic and information block alone.
std::vector<std::uint8_t> Image(TraceSource* s, std::int32_t start, std::int32_t end, bool exportFile, int which) {
    std::vector<std::uint8_t> out = ANA_MagicOf(exportFile ? kExportMagic[which] : kSaveMagic[which]);
    const std::uint32_t count = end >= start ? static_cast<std::uint32_t>(end - start + 1) : 0;
    out.insert(out.end(), kInfoHead, kInfoHead + sizeof kInfoHead);
    Put32(out, kRecordSize);
    Put32(out, count);
    Put32(out, static_cast<std::uint32_t>(end));
    Put32(out, static_cast<std::uint32_t>(*s->refRecord));
    out.insert(out.end(), 8, 0);
    // Without a zero time, EXPORT counts from the start of the time scale.
    const std::uint64_t zero = TRACE_HasTime(*s->zeroTime) ? *s->zeroTime : 0;
    TraceRecord r;
    for (std::int32_t n = start; count && n <= end; ++n) {
        s->readRecord(n, &r);
        // A file byte can't hold the negative mask of a record without lanes, so it is written as
        // 0 and ReadFile turns 0 back into -1.
        const std::uint8_t lanes = static_cast<std::uint8_t>(r.laneMask < 0 ? 0 : r.laneMask);
        // Both layouts fill 32 bytes but place the fields differently: data is at offset 16 in
        // SAVE and 12 in EXPORT, time at 24 and 20.
        if (exportFile) {
            out.push_back(0);
            out.push_back(lanes);
            out.insert(out.end(), 2, 0);
            Put32(out, r.address.offset);
            Put32(out, 0);
        } else {
            Put32(out, r.address.offset);
            Put32(out, 0);
            Put32(out, r.address.access);
            out.push_back(lanes);
            out.push_back(r.width);
            out.insert(out.end(), 2, 0);
        }
        out.insert(out.end(), r.data, r.data + 8);
        if (exportFile) {
            // 64 time units are 5 ns, so 12800000 units give 1000000 ns. Dividing first keeps the
            // product small and rounds down to steps of 5 ns. A record without a time keeps its
            // marker unconverted.
            Put64(out, TRACE_HasTime(r.time) ? (r.time - zero) / 64 * 5 : r.time);
            out.insert(out.end(), 4, 0);
        } else {
            Put64(out, r.time);
        }
    }
    return out;
}

// A loaded file and the source that serves it: the Logger's and the on-chip trace's.
struct LoadedFile {
    std::vector<std::uint8_t> bytes;
    bool loaded = false;
    SourceCells cells{.capacity = LOG_MAX_SIZE};
    std::uint32_t size = 0;
};
// Has to stand before g_sources, whose initialisers use these cells and sizes: objects of one
// source file are set up in the order of their definition.
LoadedFile g_files[3];

// The source takes plain function pointers, which carry no context, so the file's index is a
// template argument.
template <int F>
void ReadFile(std::int32_t n, TraceRecord* out) {
    const LoadedFile& file = g_files[F];
    std::memset(out, 0, sizeof *out);
    out->time = TRACE_NO_TIME;
    out->laneMask = -1;
    // Outside the loaded range the caller gets the cleared record with no time and no lanes. The
    // test also keeps the offset below from going negative, as records are counted from
    // cells.first.
    if (!file.loaded || n < file.cells.first || n > file.cells.last) return;
    const std::uint8_t* p = file.bytes.data() + kDataOffset + static_cast<std::size_t>(n - file.cells.first) * kRecordSize;
    out->status[0] = 1;
    out->status[1] = 111;
    constexpr std::uint32_t kKinds[] = {TRACE_KIND_LOGGER, TRACE_KIND_ONCHIP, TRACE_KIND_DORORUR};
    out->status[2] = static_cast<std::uint8_t>(0x80 | kKinds[F]);
    out->rawAddress = Get32(p);
    // The SAVE layout: address at 0, access class at 8, lanes at 12, width at 13, data at 16, time
    // at 24.
    out->address = out->logicalAddress = AddressValue{Get32(p), Get32(p + 8)};
    out->secondAddress = out->altAddress = AddressValue{0, 0xFFFFFFFFu};
    out->laneMask = p[12] ? p[12] : -1;
    out->width = p[13];
    std::memcpy(out->data, p + 16, 8);
    std::memcpy(out->rawData, p + 16, 8);
    out->time = static_cast<std::uint64_t>(Get32(p + 24)) | static_cast<std::uint64_t>(Get32(p + 28)) << 32;
    out->cycleClass = TRACE_CYCLE_DATA | TRACE_CYCLE_WRITE;
}
template <int F>
int QueryFile(int) { return g_files[F].loaded ? 1 : -1; }

template <int F>
TraceSource FileSource(std::uint32_t kind) {
    return TRACE_MakeSource(0, kind, g_files[F].cells, ReadFile<F>, QueryFile<F>, &g_files[F].size);
}
TraceSource g_sources[3] = {FileSource<LOG_FILE_LOGGER>(TRACE_KIND_LOGGER), FileSource<LOG_FILE_ONCHIP>(TRACE_KIND_ONCHIP),
                            FileSource<LOG_FILE_SNOOP>(TRACE_KIND_DORORUR)};

const CommandEntry kOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "FILE", nullptr, "  FILE   ", 0, ANA_FileOption, nullptr},
    {CMD_KEYWORD, "PACK", nullptr, "  PACK   ", ANA_PACK, ANA_WrapperOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

TraceSource* LOGGER_FileSource(int which) { return &g_sources[which]; }

// Serves SAVE and EXPORT for the three sources; the bits in how choose the format and the magic,
// the snoop bit going before the on-chip bit. The arguments are parsed in full before the execute
// test, so outside execute mode they are still checked but no file is written.
int LOGGER_SaveCommand(CommandValue how) {
    const bool exportFile = (how & LOG_FILE_EXPORT) != 0;
    const int which = (how & LOG_FILE_SNOOP_BIT) ? LOG_FILE_SNOOP : (how & LOG_FILE_ONCHIP_BIT) ? LOG_FILE_ONCHIP : LOG_FILE_LOGGER;
    char name[4096] = {};
    std::int32_t start = TRACE_NOT_GIVEN, end = TRACE_NOT_GIVEN;
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    CBF_SkipBlanks();
    // A slash starts the options, so it must not be taken for a record range.
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &start, &end);
    // The options are shared between commands; resetting them keeps a FILE or PACK of an earlier
    // command from acting here.
    ANA_FileOptions() = AnaFileOptions{};
    CBF_ReadOptions(kOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TraceSource* s = ANA_FileOptions().fromFile ? &g_sources[which] : TRACE_CurrentSource();
    TRACE_CheckReadable(s);
    // The query comes before the range is completed and clamped, because a source may set its
    // first and last record numbers only then.
    s->queryState(0);
    TRACE_DefaultRecordRange(s, &start, &end);
    TRACE_ClampRecordRange(s, &start, &end);
    ANA_WriteFile(name, Image(s, start, end, exportFile, which), ANA_FileOptions().wrapper);
    return 1;
}

// Without a name the command unloads the file. With one, the new contents are checked in a local
// buffer before the old file is replaced.
int LOGGER_LoadCommand(CommandValue which) {
    LoadedFile& file = g_files[which];
    char name[4096] = {};
    const int named = CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TRACE_MarkListsForUpdate();
    if (!named || !name[0]) {
        // Assigned in place: g_sources holds the address of this element's size.
        file = LoadedFile{};
        return 1;
    }
    std::vector<std::uint8_t> bytes = ANA_ReadDataFile(name);
    const std::vector<std::uint8_t> magic = ANA_MagicOf(kSaveMagic[which]);
    // The length is tested first, so that neither the comparison nor the reads of the information
    // block run past a short file. An EXPORT file has another magic and is refused.
    if (bytes.size() < kDataOffset || !std::equal(magic.begin(), magic.end(), bytes.begin())) CBF_RaiseError("#ana_invmagic");
    const std::uint8_t* info = bytes.data() + ANA_MAGIC_SIZE;
    const std::uint32_t count = Get32(info + 12);
    // The count is widened before the multiplication so that a large one can't wrap to a small
    // size. Three records need 96 bytes after kDataOffset; extra bytes at the end are accepted.
    if (Get32(info + 8) != kRecordSize || bytes.size() < kDataOffset + static_cast<std::size_t>(count) * kRecordSize)
        CBF_RaiseError("#ana_invmagic");
    file = LoadedFile{};
    file.cells.last = static_cast<std::int32_t>(Get32(info + 16));
    // Only the last number and the count are stored: last -1 with 100 records gives first -100. A
    // count of 0 puts first above last, and each read then finds nothing.
    file.cells.first = file.cells.last - static_cast<std::int32_t>(count) + 1;
    file.cells.ref = static_cast<std::int32_t>(Get32(info + 20));
    file.size = count;
    file.bytes = std::move(bytes);
    file.loaded = true;
    TRACE_ResetTimeMarks(&g_sources[which]);
    return 1;
}

void LOGGER_ResetFileForTests() {
    for (LoadedFile& f : g_files) f = LoadedFile{};
}
