// The analyzer's data files: SAVE writes a recording (plain or packed with the program's LZW
// coder), LOAD makes one the device's file source, EXPORT writes the recorded levels as a VHDL
// testbench. Files are written through a temporary sibling, so that a break or a write error
// never leaves a partial file in place of a good one.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/files/packed.h"
#include "core/timing.h"
#include "instruments/files.h"
#include "instruments/probe/items.h"
#include "instruments/probe/probe.h"
#include "trace/display/disconfig.h"
#include "instruments/probe/probe_file.h"

namespace {

// Moves recordings between the probe, memory images and files. SAVE builds a header and fixed-size
// records in memory, packs them on request and writes the result; LOAD checks an image and keeps
// it whole as the current user's file, from which single records are then decoded on demand.
// EXPORT shares the range handling and the writer but produces text. Each user has its own loaded
// file, so a file source must be read while its own user is current.
constexpr std::size_t kMaxStored = std::size_t{1} << 21;   // records a file may hold
// A stored record holds the time in bytes 0-7, the data in 8-15 and the status in 16, so 12 is
// where the upper half of the data begins.
constexpr std::size_t kUpperLanesAt = 12, kFlagsAt = 16;    // in a file record

// The defaults describe an empty file: last lies below first and no time is known. g_fileSources
// keeps pointers to these fields, so an object is refilled in place and must not move.
struct FileSource {
    std::vector<std::uint8_t> bytes;   // the whole (unpacked) file
    bool loaded = false;
    ZbFileHeader header{};
    std::array<std::int32_t, ZB_LINES> map{};
    std::int32_t first = 0, last = -1, ref = 0, requested = 0, request = 0;
    std::uint64_t firstTime = ZB_NO_TIME, lastTime = ZB_NO_TIME, refTime = ZB_NO_TIME, origin = ZB_NO_TIME;
};
FileSource g_files[ZB_USERS];
FileSource& File() { return g_files[ZB_User()]; }

// The base-2 logarithm of the samples per stored record. Quad rate is tested first because
// ZB_BuildFile sets the double flag for it as well.
int FileShift() { return File().header.quadRate ? 2 : File().header.doubleRate ? 1 : 0; }

void ReadFileRecord(std::int32_t n, ProbeRecord* out) {
    const FileSource& f = File();
    // An unreadable record leaves *out untouched, so callers preset what they want to see then,
    // such as ZB_NO_TIME.
    if (!f.loaded || n < f.first || n > f.last) return;
    const int s = FileShift();
    const std::int64_t index = static_cast<std::int64_t>(n) - f.first;
    const std::int64_t stored = index >> s;
    // Sub-samples count down towards the newest, which is 0. At quad rate with first -7, record -2
    // has index 5: stored record 1, position 1 within it, hence sub-sample 3 - 1 = 2.
    const int sub = static_cast<int>(((1 << s) - 1) - (index & ((1 << s) - 1)));
    const std::size_t at = ZB_FILE_RECORDS + static_cast<std::size_t>(stored) * ZB_FILE_RECORD_BYTES;
    if (at + ZB_FILE_RECORD_BYTES > f.bytes.size()) return;
    // The file supplies only eight data bytes; the lanes beyond them stay zero unless the Mux
    // gathering below fills them.
    std::memset(out->data, 0, sizeof out->data);
    std::memcpy(&out->time, f.bytes.data() + at, 8);
    std::memcpy(out->data, f.bytes.data() + at + 8, 8);
    out->status = f.bytes[at + 16];
    out->flags = f.header.rateMode == ZB_RATE_MUX ? ZB_REC_FILE | ZB_REC_EXTENDED | ZB_REC_SAMPLE : ZB_REC_FILE | ZB_REC_SAMPLE;
    out->activity = 0;
    ZB_TakeSubSample(out, s, sub, f.header.soc != 0, 0);
    if (f.header.rateMode != ZB_RATE_MUX) return;
    // The file holds the oldest record first; the gathering counts from the newest.
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(
        (f.bytes.size() - ZB_FILE_RECORDS) / ZB_FILE_RECORD_BYTES, static_cast<std::size_t>(f.header.count >> s)));
    // Turns a position counted from the newest record into a byte offset: with 100 stored records,
    // position 0 is the last in the file and 99 the first.
    auto offset = [count](std::int32_t i) {
        return ZB_FILE_RECORDS + static_cast<std::size_t>(count - 1 - i) * ZB_FILE_RECORD_BYTES;
    };
    ZB_GatherMuxWords(
        count - 1 - static_cast<std::int32_t>(stored), count, [&](std::int32_t i) { return f.bytes[offset(i) + kFlagsAt]; },
        [&](std::int32_t i) {
            std::uint32_t w;
            std::memcpy(&w, f.bytes.data() + offset(i) + kUpperLanesAt, 4);
            return w;
        },
        out);
}

int FileState(int) { return File().loaded ? 1 : -1; }

// The source points into f, so a load or close shows through it at once. Its two callbacks use
// File() instead of f, which is why the matching user has to be current.
ProbeSource SourceOf(FileSource& f) {
    return ProbeSource{0, 0, &f.requested, &f.request, &f.first, &f.last, &f.ref, &f.firstTime, &f.lastTime,
                       &f.refTime, &f.origin, ReadFileRecord, FileState, {0, 0, 0}, nullptr};
}
ProbeSource g_fileSources[ZB_USERS] = {SourceOf(g_files[0]), SourceOf(g_files[1])};

void RefreshFileTimeMarks() {
    FileSource& f = File();
    // The reference may lie outside the file, since saving part of a recording keeps the original
    // reference number: with records -500 to -100 and reference 0 no reference time is known.
    f.refTime = ZB_NO_TIME;
    if (f.last < f.first) return;
    ProbeRecord r{};
    ReadFileRecord(f.first, &r);
    f.firstTime = r.time;
    ReadFileRecord(f.last, &r);
    f.lastTime = r.time;
    if (f.ref >= f.first && f.ref <= f.last) {
        ReadFileRecord(f.ref, &r);
        f.refTime = r.time;
    }
}

}  // namespace

// Writes the bytes through a temporary sibling that replaces the file only when all was written.
void ZB_WriteThroughTemporary(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string temp = std::string(name) + ".tmp";
    FileObject* f = FILE_Open(temp.c_str(), FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    bool failed = false;
    // Raised errors are caught here so that the temporary can be closed and deleted before the
    // error is passed on. Closing belongs to the guarded part because a failure there also means
    // incomplete data.
    const int ok = CBF_RunCatching([&] {
        for (std::size_t at = 0; at < bytes.size() && !failed; at += COM_LZW_PIECE) {
            const int n = static_cast<int>(std::min<std::size_t>(COM_LZW_PIECE, bytes.size() - at));
            if (FILE_Write(f, bytes.data() + at, n) != n) failed = true;
        }
        if (FILE_Close(f) < 0) failed = true;
    });
    if (!ok || failed) {
        if (FILE_IsOpen(f)) CBF_RunCatching([&] { FILE_Close(f); });
        FILE_Delete(temp.c_str(), 0);
        CBF_RaiseError(FILE_LastErrorKey() ? FILE_LastErrorKey() : "#FILE_ERRPHYSICAL");
    }
    // There may be no old file to delete, so that error is cleared before the rename, which does
    // raise its errors.
    FILE_Delete(name, 0);
    FILE_ClearError();
    FILE_Rename(temp.c_str(), name, FILE_RAISE_MASK);
}

// The image is the magic, the plain size in four bytes at offset 4, then the LZW stream. The input
// must not be empty: its first byte starts the coder, which is why the loop begins at 1.
std::vector<std::uint8_t> ZB_PackedImage(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> out(COM_PACKED_HEADER);
    std::memcpy(out.data(), COM_PACKED_MAGIC, 4);
    const std::uint32_t size = static_cast<std::uint32_t>(plain.size());
    std::memcpy(out.data() + 4, &size, 4);
    if (!COM_LzwBegin(plain[0])) CBF_RaiseError("!!memory overflow");
    std::vector<std::uint8_t> piece(COM_LzwCompressBound(COM_LZW_PIECE));
    for (std::size_t at = 1; at < plain.size(); at += COM_LZW_PIECE) {
        const int n = static_cast<int>(std::min<std::size_t>(COM_LZW_PIECE, plain.size() - at));
        const int written = COM_LzwCompress(plain.data() + at, piece.data(), n);
        out.insert(out.end(), piece.begin(), piece.begin() + written);
    }
    const int written = COM_LzwEnd(piece.data());
    out.insert(out.end(), piece.begin(), piece.begin() + written);
    return out;
}

namespace {

// Raises an error in every state but OFF and BREAK, so records are not read out while the probe is
// armed or triggered.
void RequireStopped() {
    const std::int8_t state = ZB().id.state;
    if (state != ZB_OFF && state != ZB_BREAK) CBF_RaiseError("#ana_isarmed");
}

constexpr std::uint32_t K = CMD_KEYWORD;
// Set by the option handler; cleared before each reading of the options, so that PACK does not
// carry over to the next command.
bool g_pack = false;
int PackOption(CommandValue) {
    g_pack = true;
    return 1;
}
const CommandEntry kSaveOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "PACK", nullptr, "  PACK   ", 0, PackOption, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Does nothing unless done is a multiple of 1024. A break raises an error, and since both callers
// are still building their data in memory, no file has been touched by then.
void Progress(std::int64_t done, std::int64_t whole, const char* text) {
    if (done % 1024) return;
    HOST_ShowBusyMessage(COM_ProgressOf(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(whole)), text);
    if (HOST_CheckBreak(0)) CBF_RaiseError("!!interrupted");
}

}  // namespace

ProbeSource* ZB_FileSource() { return &g_fileSources[ZB_User()]; }

// A source's own map comes first. The result refers to live state, so a later load or close
// changes what it shows.
const std::array<std::int32_t, ZB_LINES>& ZB_SourceMap(const ProbeSource* s) {
    if (s->map) return *s->map;
    return s == ZB_FileSource() ? File().map : ZB().recordedMap;
}

void ZB_CloseFile() {
    // Assigning keeps the object's address, on which the file source's pointers depend.
    File() = FileSource{};
    ++ZB().generation;
    TRACE_ClearDecodeCache();   // its samples are gone with the old data
}

std::vector<std::uint8_t> ZB_BuildFile(ProbeSource* s, std::int32_t first, std::int32_t last) {
    const ZbProbe& p = ZB();
    const int shift = p.recordedShift;
    ZbFileHeader h{};
    h.origin = *s->origin;
    h.period = p.s.period;
    h.rateMode = p.recordedRateMode;
    h.doubleRate = shift >= 1;
    h.quadRate = shift == 2;
    h.soc = p.id.soc;
    h.recordSize = ZB_FILE_RECORD_BYTES;
    // Counts samples, not stored records; readers shift it right by the rate to get the records.
    // An empty range yields a file with only the header area.
    h.count = last >= first ? static_cast<std::uint32_t>(last - first + 1) : 0;
    h.last = last;
    h.ref = *s->ref;
    std::vector<std::uint8_t> out(ZB_FILE_RECORDS, 0);
    ZB_PutFileHeader(h, ZB_SourceMap(s), out.data());
    const std::int32_t step = 1 << shift;
    // Has to last through the loop. The file takes each record's own eight data bytes, and
    // ReadFileRecord gathers the Mux words again.
    const ZbMuxPause ownLanes;
    ProbeRecord r{};
    // Reads only the newest sample of each stored record: at quad rate the range -7 to 0 reads -4
    // and 0, two records for a count of 8. The 64-bit counter cannot overflow when last is near
    // the 32-bit limit.
    for (std::int64_t n = static_cast<std::int64_t>(first) + step - 1; n <= last; n += step) {
        Progress(n - first, static_cast<std::int64_t>(h.count), "Saving Analyzer Data...");
        s->read(static_cast<std::int32_t>(n), &r);
        std::uint8_t rec[ZB_FILE_RECORD_BYTES];
        std::memcpy(rec, &r.time, 8);
        std::memcpy(rec + 8, r.data, 8);
        rec[16] = r.status;
        out.insert(out.end(), rec, rec + ZB_FILE_RECORD_BYTES);
    }
    return out;
}

void ZB_ReadFileImage(std::vector<std::uint8_t>& bytes, ZbFileHeader* h, std::array<std::int32_t, ZB_LINES>* map) {
    if (bytes.size() >= COM_PACKED_HEADER && std::memcmp(bytes.data(), COM_PACKED_MAGIC, 4) == 0) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + 4, 4);
        // The size comes from the file, so it is limited before memory is allocated for it.
        if (size > ZB_FILE_RECORDS + kMaxStored * ZB_FILE_RECORD_BYTES) CBF_RaiseError("#com_unpackf");
        LzwExpander* x = COM_LzwCreateExpander();
        if (!x) CBF_RaiseError("!!memory overflow");
        // The extra room lets the expander finish a string that runs past the expected size; the
        // buffer is trimmed once the length has proved exact.
        std::vector<std::uint8_t> plain(std::size_t{size} + COM_LZW_MAX_STRING);
        const int n = COM_LzwExpand(x, bytes.data() + COM_PACKED_HEADER, static_cast<int>(bytes.size() - COM_PACKED_HEADER),
                                    plain.data(), static_cast<int>(size), static_cast<int>(plain.size()));
        COM_LzwFreeExpander(x);
        if (n != static_cast<int>(size)) CBF_RaiseError("#com_unpackf");
        plain.resize(size);
        bytes.swap(plain);
    }
    if (!ZB_ParseFileHeader(bytes.data(), bytes.size(), h, map)) CBF_RaiseError("#ana_invmagic");
    const int shift = h->quadRate ? 2 : h->doubleRate ? 1 : 0;
    const std::size_t stored = h->count >> shift;
    // The record limit is tested before the size is multiplied out, and a header claiming more
    // records than the bytes hold is refused. A quad-rate count of 8 needs room for two.
    if (stored > kMaxStored || ZB_FILE_RECORDS + stored * ZB_FILE_RECORD_BYTES > bytes.size()) CBF_RaiseError("#ana_invmagic");
}

int ZB_LoadFileBytes(std::vector<std::uint8_t> bytes) {
    ZbFileHeader h{};
    std::array<std::int32_t, ZB_LINES> map{};
    // Raises on a bad image before the current file is changed, so a failed call keeps the one
    // already loaded.
    ZB_ReadFileImage(bytes, &h, &map);
    FileSource& f = File();
    f.bytes.swap(bytes);
    f.header = h;
    f.map = map;
    f.loaded = true;
    f.last = h.last;
    // With last 0 and count 100 the first record is -99; a count of 0 puts first just above last,
    // which is the empty range.
    f.first = static_cast<std::int32_t>(static_cast<std::int64_t>(h.last) - h.count + 1);
    f.ref = h.ref;
    f.origin = h.origin;
    ++ZB().generation;
    TRACE_ClearDecodeCache();   // its samples are gone with the old data
    // Has to follow the assignments above, because it reads records through the new range, header
    // and bytes.
    RefreshFileTimeMarks();
    return 1;
}

int ZB_SaveCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    std::int32_t from = ZB_NOT_GIVEN, to = ZB_NOT_GIVEN;
    if (!CBF_AtArgumentEnd() && *CBF_Cursor() != '/')
        ZB_ReadRangeArg(PAR_BIT_RANGE | PAR_BITS_INTCLASS | CBF_ARG_OPTIONS, &from, &to);
    g_pack = false;
    CBF_ReadOptions(kSaveOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    RequireStopped();
    HOST_ShowBusy();
    ProbeSource* s = ZB_LiveSource();
    s->state(0);
    // A single record number means just that record; with neither bound given, ZB_DefaultRange
    // chooses them.
    if (from != ZB_NOT_GIVEN && to == ZB_NOT_GIVEN) to = from;
    ZB_DefaultRange(s, &from, &to);
    ZB_ClampRange(s, &from, &to);
    const std::vector<std::uint8_t> plain = ZB_BuildFile(s, from, to);
    ZB_WriteThroughTemporary(name, g_pack ? ZB_PackedImage(plain) : plain);
    return 1;
}

int ZB_LoadCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_OPTIONAL);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ZB_MarkChanged();
    // The old file goes before the new one is read, so LOAD without a name just unloads, and a
    // failed load leaves no file source.
    ZB_CloseFile();
    if (!name[0]) return 1;
    return ZB_LoadFileBytes(INSTR_ReadWholeFile(name));
}

int ZB_ExportCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED);
    // Without items the default items.
    const ZbItemArgs args = ZB_ReadItemList(1, TIP_VALUE);
    std::int32_t from = args.first, to = args.last;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    RequireStopped();
    HOST_ShowBusy();
    ProbeSource* s = ZB_LiveSource();
    // Set before the text is made, because the item code consults the current source.
    ZB_CurrentSource() = s;
    s->state(0);
    if (from != ZB_NOT_GIVEN && to == ZB_NOT_GIVEN) to = from;
    ZB_DefaultRange(s, &from, &to);
    ZB_ClampRange(s, &from, &to);
    const std::string text = ZB_ExportText(s, args.items, from, to, [&](std::int64_t done, std::int64_t whole) {
        Progress(done, whole, "Exporting Analyzer Data...");
    });
    ZB_WriteThroughTemporary(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    return 1;
}

// Lets other commands accept the same options as SAVE; the result tells whether PACK was given.
bool ZB_ReadSaveOptions() {
    g_pack = false;
    CBF_ReadOptions(kSaveOptions);
    return g_pack;
}
