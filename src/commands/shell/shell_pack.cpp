// PACK, UNPACK, ZIP and UNZIP: the system's packed files and gzip files, converted into a
// destination or in place.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/gzip.h"
#include "core/files/packed.h"
#include "core/memory.h"
#include "core/timing.h"
#include "win/msgline.h"

namespace {

constexpr unsigned kSaveArgument = 0x800;
constexpr const char* kUnpackFailed = "#com_unpackf";

// The gzip member header of a deflate stream without name or time, written on a Unix host.
constexpr std::uint8_t kGzipHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
constexpr int kZipLevel = 6;
constexpr int kZipPiece = 65536;

struct Conversion {
    FileArgument source, destination;
    FileObject* input = nullptr;
    FileObject* output = nullptr;
    ReplacingOutput out;
    ~Conversion() { if (input) FILE_Close(input); }
    // The argument a file error of the output points at.
    const FileArgument& OutputArgument() const { return destination.name[0] ? destination : source; }
};

// Reads source and optional destination; false in check mode. Opens both: `raise` raises a file
// error, otherwise it is shown and false returned. Without a destination the output is a
// temporary beside the source, kept when the conversion does not complete.
bool Begin(Conversion& c, bool raise) {
    COM_ReadFileArgument(c.source, CBF_FILE_REQUIRED);
    COM_ReadFileArgument(c.destination, CBF_FILE_OPTIONAL | kSaveArgument);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return false;
    FILE_ClearError();
    auto fail = [&](const FileArgument& arg) {
        if (raise) COM_RaiseFileError(arg);
        WIN_ShowMessageKey(FILE_LastErrorKey());
        return false;
    };
    c.input = FILE_Open(c.source.name, FILE_FLAG_READ);
    if (!c.input) return fail(c.source);
    const bool inPlace = !c.destination.name[0];
    c.output = c.out.Open(inPlace ? c.source.name : c.destination.name, inPlace);
    if (!c.output) return fail(c.OutputArgument());
    // Looking for a destination that is not there yet leaves a file error behind: the conversion's
    // own failures must not be taken for it.
    FILE_ClearError();
    return true;
}

// Closes the input and puts the output in place.
bool Finish(Conversion& c) {
    FILE_Close(c.input);
    c.input = nullptr;
    return c.out.Commit();
}

int Pack(CommandValue) {
    Conversion c;
    if (!Begin(c, true)) return 0;
    if (COM_PackFile(c.input, c.output) < 0) {
        if (FILE_LastError()) COM_RaiseFileError(c.OutputArgument());
        CBF_Unwind();   // interrupted or out of memory: already shown
    }
    if (!Finish(c)) COM_RaiseFileError(c.OutputArgument());
    return 1;
}

int Unpack(CommandValue) {
    Conversion c;
    if (!Begin(c, false)) return 1;
    if (COM_UnpackFile(c.input, c.output) < 0) return 1;
    if (!Finish(c)) WIN_ShowMessageKey(FILE_LastErrorKey());
    return 1;
}

int Unzip(CommandValue) {
    Conversion c;
    if (!Begin(c, false)) return 1;
    if (COM_GunzipFile(c.input, c.output) < 0) {
        WIN_ShowMessageKey(FILE_LastError() ? FILE_LastErrorKey() : kUnpackFailed);
        return 1;
    }
    if (!Finish(c)) WIN_ShowMessageKey(FILE_LastErrorKey());
    return 1;
}

struct Deflater {
    z_stream z{};
    bool open = false;
    ~Deflater() { if (open) deflateEnd(&z); }
};

int Zip(CommandValue) {
    Conversion c;
    if (!Begin(c, true)) return 0;
    const FileArgument& outArg = c.OutputArgument();
    Deflater d;
    if (deflateInit2(&d.z, kZipLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        WIN_RaiseMemoryOverflow();
    d.open = true;
    if (FILE_Write(c.output, kGzipHeader, sizeof kGzipHeader) != sizeof kGzipHeader) COM_RaiseFileError(outArg);
    const std::uint32_t size = FILE_GetSize(c.input);
    std::vector<std::uint8_t> in(kZipPiece), out(kZipPiece);
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t done = 0;
    constexpr const char* kBusy = "Zipping...";
    HOST_ShowBusyMessage(0, kBusy);
    for (bool last = false; !last;) {
        const int n = FILE_Read(c.input, in.data(), kZipPiece);
        if (n < 0) COM_RaiseFileError(c.source);
        last = n < kZipPiece;
        crc = crc32(crc, in.data(), static_cast<uInt>(n));
        d.z.next_in = in.data();
        d.z.avail_in = static_cast<uInt>(n);
        do {
            d.z.next_out = out.data();
            d.z.avail_out = static_cast<uInt>(out.size());
            deflate(&d.z, last ? Z_FINISH : Z_NO_FLUSH);
            const int k = static_cast<int>(out.size() - d.z.avail_out);
            if (k > 0 && FILE_Write(c.output, out.data(), k) != k) COM_RaiseFileError(outArg);
        } while (d.z.avail_out == 0);
        done += static_cast<std::uint64_t>(n);
        HOST_ShowBusyMessage(COM_ProgressOf(done, size), kBusy);
        if (HOST_CheckBreak(0)) COM_StopInterrupted();
    }
    std::uint8_t trailer[8];
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<std::uint8_t>(crc >> (8 * i));
        trailer[4 + i] = static_cast<std::uint8_t>(done >> (8 * i));
    }
    if (FILE_Write(c.output, trailer, 8) != 8) COM_RaiseFileError(outArg);
    if (!Finish(c)) COM_RaiseFileError(outArg);
    return 1;
}

const CommandEntry kPackCommands[] = {
    {CMD_COMMAND, "PACK", nullptr, "  PACK   ", 0, Pack, ":pack"},
    {CMD_COMMAND, "UNPACK", nullptr, " UNPACK  ", 0, Unpack, ":unpack"},
    {CMD_COMMAND, "ZIP", nullptr, "   ZIP   ", 0, Zip, ":zip"},
    {CMD_COMMAND, "UNZIP", nullptr, "  UNZIP  ", 0, Unzip, ":unzip"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_PackCommandTable() { return kPackCommands; }
