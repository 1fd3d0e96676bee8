/*
 * Saves the port analyzer's live records to a file and loads such a file as the module's file
 * source. Saving parses its arguments, brings the live range up to date, builds the whole image in
 * memory and writes it last. Loading fills g_file, the file source's cells and the AMOD_FILE line
 * table, and PORT_ReadFileRecord then rebuilds single records from g_file on request. Both
 * directions use the byte offsets kTimeAt, kLanesAt and kFlagsAt, so a change of layout touches
 * both.
 */
#include "instruments/analyzers/port/files.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/files/packed.h"
#include "core/timing.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/port/hardware.h"
#include "instruments/analyzers/port/settings.h"
#include "instruments/files.h"
#include "instruments/probe/probe_file.h"
#include "link/backend.h"
#include "trace/trace_file.h"
#include "trace/source.h"

namespace {

// The file's rate kinds, by the settings' PORT_RATE_FIX, PORT_RATE_MUX and PORT_RATE_TRANSIENT.
constexpr std::uint8_t kFileFix = 0, kFileTransient = 1, kFileMux = 2;
// Indexed by rateKind, whose order differs from the file's: index 1, Mux, is stored as 2.
constexpr std::uint8_t kFileRate[] = {kFileFix, kFileMux, kFileTransient};
constexpr std::uint8_t kOriginFile = 129, kOriginLatch = 16, kOriginMux = 0x20;
constexpr std::uint64_t kEarlierSample = 128;
constexpr int kTimeAt = 0, kLanesAt = 8, kFlagsAt = 16;
constexpr int kProgressStep = 1024;

struct PortFile {
    std::vector<std::uint8_t> bytes;
    ZbFileHeader header;
    std::array<std::int32_t, ZB_LINES> map{};
    bool loaded = false;
};
PortFile g_file;

AmodModule& M() { return PORT_Module(); }

const std::uint8_t* FileRecord(std::int64_t index) {
    return g_file.bytes.data() + ZB_FILE_RECORDS + static_cast<std::size_t>(index) * ZB_FILE_RECORD_BYTES;
}

// A user break raises an error here, which is before PORT_SaveCommand has written anything to
// disk.
void Progress(std::int64_t done, std::int64_t whole) {
    if (done % kProgressStep) return;
    HOST_ShowBusyMessage(COM_ProgressOf(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(whole)),
                         "Saving Port Analyzer Data...");
    if (HOST_CheckBreak(0)) CBF_RaiseError("!!interrupted");
}

// The map of the captured lines: a line's record bit, 0 for every entry without a table (the
// simulator's).
std::array<std::int32_t, ZB_LINES> CapturedMap() {
    std::array<std::int32_t, ZB_LINES> map{};
    if ((LINK_SystemKind() & SK_SIMULATOR) || M().tables.empty()) return map;
    std::memcpy(map.data(), AMOD_Table(M(), AMOD_CAPTURED), sizeof map);
    return map;
}

}  // namespace

int PORT_SaveCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    std::int32_t from = TRACE_NOT_GIVEN, to = TRACE_NOT_GIVEN;
    CBF_SkipBlanks();
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/') TRACE_ParseRecordRange(PAR_BIT_RANGE | PAR_BITS_INTCLASS, &from, &to);
    const bool pack = ZB_ReadSaveOptions();
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AmodModule& m = M();
    AMOD_CheckIdle(m);
    HOST_ShowBusy();
    // The query may renumber a recording that has just ended, so it has to come before the range
    // is defaulted and clamped.
    m.live.queryState(0);
    TRACE_DefaultRecordRange(&m.live, &from, &to);
    TRACE_ClampRecordRange(&m.live, &from, &to);
    const PortSettings& s = PORT_Settings();
    ZbFileHeader h{};
    h.origin = *m.live.zeroTime;
    h.period = m.period;
    h.rateMode = kFileRate[static_cast<std::size_t>(s.rateKind) % 3];
    h.doubleRate = s.mhz100;
    h.quadRate = s.latch;
    // A range with to below from counts as 0 records; the unsigned cast alone could wrap to a huge
    // count.
    h.count = to >= from ? static_cast<std::uint32_t>(to - from + 1) : 0;
    h.last = to;
    h.ref = *m.live.refRecord;
    std::vector<std::uint8_t> out(ZB_FILE_RECORDS, 0);
    ZB_PutFileHeader(h, CapturedMap(), out.data());
    // Each record with its own multiplexer word: no run gathered into a file record.
    const PortMuxPause ownLanes;
    // At double rate one stored record holds two samples, so the loop reads the later record of
    // each pair: from -10 to -1 it takes -9, -7, -5, -3 and -1. The header still counts 10, which
    // PORT_ReadFileRecord halves again.
    const std::int32_t step = s.mhz100 ? 2 : 1;
    TraceRecord r;
    for (std::int64_t n = static_cast<std::int64_t>(from) + step - 1; n <= to; n += step) {
        Progress(n - from, h.count);
        m.live.readRecord(static_cast<std::int32_t>(n), &r);
        std::uint8_t rec[ZB_FILE_RECORD_BYTES] = {};
        std::memcpy(rec + kTimeAt, &r.time, 8);
        std::memcpy(rec + kLanesAt, r.raw, 8);
        rec[kFlagsAt] = r.aux[0];
        out.insert(out.end(), rec, rec + ZB_FILE_RECORD_BYTES);
    }
    ZB_WriteThroughTemporary(name, pack ? ZB_PackedImage(out) : out);
    return 1;
}

int PORT_LoadCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    M().changed = true;
    PORT_CloseFile();
    if (!name[0]) return 1;
    // The previous file is closed by now, so a failure from here on does not bring it back. The
    // image is parsed into a local PortFile, and g_file takes it over once that is done.
    std::vector<std::uint8_t> bytes = INSTR_ReadWholeFile(name);
    PortFile f;
    ZB_ReadFileImage(bytes, &f.header, &f.map);
    f.bytes.swap(bytes);
    f.loaded = true;
    SourceCells& c = M().fileCells;
    c.last = f.header.last;
    // The header keeps the last number and the count, so the first follows: last -1 with count 10
    // gives -10. A count of 0 gives first = last + 1, an empty range.
    c.first = static_cast<std::int32_t>(static_cast<std::int64_t>(f.header.last) - f.header.count + 1);
    c.ref = f.header.ref;
    c.zeroTime = f.header.origin;
    c.capacity = f.header.count;
    // The file's line table: direct lines by their bits, multiplexed lines on lanes 4-7.
    if (!M().tables.empty()) {
        std::int32_t* table = AMOD_Table(M(), AMOD_FILE);
        for (int i = 0; i < ZB_LINES; ++i) {
            const std::int32_t v = f.map[static_cast<std::size_t>(i)];
            // A map value is a bit number, split into a bit within a byte and a lane. Value 10
            // becomes mask 4 on lane 1 for a direct line and mask 4 on lane 5 for a multiplexed
            // one; a negative value marks the line as not in the file.
            table[i] = v < 0 ? -1 : AMOD_Entry(1 << (v % 8), v / 8 + (i < AMOD_DIRECT_TABLE_LINES ? 0 : 4), v);
        }
    }
    g_file = std::move(f);
    ++M().generation;
    TRACE_ResetTimeMarks(&M().file);
    return 1;
}

void PORT_CloseFile() {
    g_file = PortFile{};
    SourceCells& c = M().fileCells;
    // A last record below the first makes the file source's range empty.
    c.first = 0;
    c.last = -1;
    c.ref = 0;
    c.capacity = 0;
}

int PORT_FileState(int) { return g_file.loaded ? 1 : -1; }

// Rebuilds record n from the loaded image, counting from the oldest record. A number outside the
// file, or no file at all, returns the cleared record with status[0] set to 255.
void PORT_ReadFileRecord(std::int32_t n, TraceRecord* out) {
    std::memset(out, 0, sizeof *out);
    out->laneMask = -1;
    out->time = TRACE_NO_TIME;
    const ZbFileHeader& h = g_file.header;
    const std::int64_t index = static_cast<std::int64_t>(n) - *M().file.firstRecord;
    const std::int64_t stored = h.doubleRate ? index >> 1 : index;
    if (!g_file.loaded || index < 0 || stored >= static_cast<std::int64_t>(h.count >> (h.doubleRate ? 1 : 0))) {
        out->status[0] = 255;
        return;
    }
    const std::uint8_t* r = FileRecord(stored);
    std::memcpy(&out->time, r + kTimeAt, 8);
    std::memcpy(out->raw, r + kLanesAt, 8);
    // Records come in pairs at double rate: index 6 and 7 both read stored record 3. The even one
    // is the earlier sample, whose lanes sit in bytes 2 and 3 and whose time lies kEarlierSample
    // before the stored time.
    if (h.doubleRate && (index & 1) == 0) {
        std::memcpy(out->raw, out->raw + 2, 2);
        out->time -= kEarlierSample;
    }
    out->aux[0] = r[kFlagsAt];
    out->recordState[2] = static_cast<std::uint8_t>(kOriginFile | (h.quadRate ? kOriginLatch : 0) |
                                                    (h.rateMode == kFileMux ? kOriginMux : 0));
    out->cycleClass = TRACE_CYCLE_NO_BUS;
    if (h.rateMode != kFileMux) return;
    // Newest first, as the run gathering counts.
    const std::int32_t records = static_cast<std::int32_t>(h.count);
    std::uint32_t words[AMOD_MUX_WORDS] = {};
    // The gathering numbers records from the newest while the file starts with the oldest, hence
    // the reversal: with records = 100, i = 0 reads file record 99.
    AMOD_GatherMuxWords(
        records - 1 - static_cast<std::int32_t>(stored), records,
        [&](std::int32_t i) { return FileRecord(records - 1 - i)[kFlagsAt]; },
        [&](std::int32_t i) {
            std::uint32_t w;
            std::memcpy(&w, FileRecord(records - 1 - i) + kLanesAt + 4, 4);
            return w;
        },
        words);
    std::memcpy(out->raw + 4, words, sizeof words);
}

int PORT_ExportCommand(CommandValue) { return ANA_ExportFrom(&M().live); }
