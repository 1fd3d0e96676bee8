// The shell's file commands: DEL, REN, MKDIR, RMDIR, ComPare and COPY.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/shell/shell.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "win/msgline.h"

namespace {

// Implements the commands that delete, rename, create, compare and copy files. kFileCommands leads
// from a command's name to its handler, which reads its arguments first and touches files only in
// execute mode; otherwise it returns 0. File errors are raised at one of the name arguments.
// ComPare and COPY work in pieces of kPiece bytes and look for a user break between them.
constexpr unsigned kSaveArgument = 0x800;   // the browse opens a save dialog
constexpr int kPiece = 4096;

// One name argument, then the operation on it; every file error raised at the argument.
template <typename Op>
int OnName(Op op) {
    FileArgument arg;
    COM_ReadFileArgument(arg, CBF_FILE_REQUIRED);
    CBF_EndOfArguments();
    // The argument is read in either mode; the operation has to stay behind this test, or merely
    // parsing a DEL would delete the file.
    if (!CBF_ExecuteMode()) return 0;
    if (op(arg.name, 0u) < 0) COM_RaiseFileError(arg);
    return 1;
}

int Delete(CommandValue) { return OnName(FILE_Delete); }
int MakeDirectory(CommandValue) { return OnName(FILE_MakeDirectory); }
int RemoveDirectory(CommandValue) { return OnName(FILE_RemoveDirectory); }

int Rename(CommandValue) {
    FileArgument from, to;
    COM_ReadFileArgument(from, CBF_FILE_REQUIRED);
    COM_ReadFileArgument(to, CBF_FILE_REQUIRED | kSaveArgument);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // A failure is marked at the old name, whichever of the two names caused it.
    if (FILE_Rename(from.name, to.name, 0) < 0) COM_RaiseFileError(from);
    return 1;
}

void CheckBreak() {
    if (HOST_CheckBreak(0)) COM_StopInterrupted();
}

// ---- ComPare -------------------------------------------------------------------------------

bool g_exactCompare = false;
int CaseOption(CommandValue) {
    g_exactCompare = true;
    return 1;
}
const CommandEntry kCompareOptions[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_KEYWORD, "C", "CASE", "  Case   ", 0, CaseOption, ":cp"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Closes its file when the scope ends, also on Compare's early returns. Pass it by reference: a
// copy would close the same file twice.
struct OpenFile {
    FileObject* file = nullptr;
    ~OpenFile() { if (file) FILE_Close(file); }
};

void OpenForReading(OpenFile& f, const FileArgument& arg) {
    f.file = FILE_Open(arg.name, FILE_FLAG_READ);
    if (!f.file) COM_RaiseFileError(arg);
}

// The byte as two hex digits, 0x4A as "4A", or "EOF" when the position lies past the n bytes read.
std::string ByteText(const std::vector<std::uint8_t>& block, int n, int at) {
    if (at >= n) return "EOF";
    static const char kHex[] = "0123456789ABCDEF";
    return {kHex[block[static_cast<std::size_t>(at)] >> 4], kHex[block[static_cast<std::size_t>(at)] & 15]};
}

int Compare(CommandValue) {
    FileArgument a, b;
    COM_ReadFileArgument(a, CBF_FILE_REQUIRED);
    COM_ReadFileArgument(b, CBF_FILE_REQUIRED);
    // The flag outlives the command. Without this, CASE given once would hold for every later
    // compare.
    g_exactCompare = false;
    CBF_ReadOptions(kCompareOptions);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    OpenFile fa, fb;
    OpenForReading(fa, a);
    OpenForReading(fb, b);
    constexpr const char* kBusy = "Comparing...";
    HOST_ShowBusyMessage(0, kBusy);
    const std::uint64_t base = std::min(FILE_GetSize(fa.file), FILE_GetSize(fb.file));
    std::vector<std::uint8_t> ba(kPiece), bb(kPiece);
    std::uint64_t total = 0, line = 1, column = 1;
    const int lineEnd = FILE_GetLineEndChar(fa.file);
    for (;;) {
        const int na = FILE_Read(fa.file, ba.data(), kPiece);
        if (na < 0) COM_RaiseFileError(a);
        const int nb = FILE_Read(fb.file, bb.data(), kPiece);
        if (nb < 0) COM_RaiseFileError(b);
        const int n = std::min(na, nb);
        int at = 0;
        for (; at < n; ++at) {
            const std::uint8_t x = ba[static_cast<std::size_t>(at)], y = bb[static_cast<std::size_t>(at)];
            // The bytes are unsigned, so toupper gets a valid value above 127 too. A difference
            // stops the loop before line and column move past it.
            if (g_exactCompare ? x != y : std::toupper(x) != std::toupper(y)) break;
            if (x == lineEnd) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // Unequal counts mean that one file has ended: with na = 100, nb = 60 and equal bytes so
        // far, at is 60 and the second file's byte is shown as EOF.
        if (at == n && na == nb) {
            total += static_cast<std::uint64_t>(n);
            // A piece that is not full marks the end. Two equal files of exactly 4096 bytes take a
            // second read, which returns 0.
            if (na < kPiece) {
                WIN_PrintInfo("no difference found ");
                return 1;
            }
            // Progress runs up to 200 at the shorter file's size: 4096 of 40960 bytes give 20. A
            // size of 0 is replaced by 1 to avoid dividing by zero.
            HOST_ShowBusyMessage(static_cast<int>(total * 200 / (base ? base : 1)), kBusy);
            CheckBreak();
            continue;
        }
        const std::string text = "difference " + ByteText(ba, na, at) + "/" + ByteText(bb, nb, at) +
                                 " found  at offset " + std::to_string(total + static_cast<std::uint64_t>(at)) +
                                 ". line " + std::to_string(line) + ". column " + std::to_string(column) + ".";
        WIN_PrintInfo(text.c_str());
        return 1;
    }
}

// ---- COPY ----------------------------------------------------------------------------------

int Copy(CommandValue) {
    FileArgument from, to;
    COM_ReadFileArgument(from, CBF_FILE_REQUIRED);
    COM_ReadFileArgument(to, CBF_FILE_REQUIRED | kSaveArgument);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    OpenFile source;
    OpenForReading(source, from);
    // The destination is replaced only by a complete copy: a failure or a break leaves it as it
    // was, and a copy onto itself reads the whole source before the file is replaced.
    ReplacingOutput out;
    FileObject* dest = out.Open(to.name);
    if (!dest) COM_RaiseFileError(to);
    std::vector<std::uint8_t> piece(kPiece);
    for (;;) {
        const int n = FILE_Read(source.file, piece.data(), kPiece);
        if (n < 0) COM_RaiseFileError(from);
        // A short write counts as a failure. An empty source writes nothing and still reaches
        // Commit.
        if (n > 0 && FILE_Write(dest, piece.data(), n) != n) COM_RaiseFileError(to);
        // Tested before the loop can end, so a break during the last piece still stops the copy
        // ahead of Commit.
        CheckBreak();
        if (n < kPiece) break;
    }
    if (!out.Commit()) COM_RaiseFileError(to);
    return 1;
}

// DEL and RM share one handler, as do REN and MV. The row of zeros ends the table.
const CommandEntry kFileCommands[] = {
    {CMD_COMMAND, "DEL", nullptr, "   DEL   ", 0, Delete, ":del"},
    {CMD_COMMAND, "RM", nullptr, "   RM    ", 0, Delete, ":rm"},
    {CMD_COMMAND, "REN", nullptr, "   REN   ", 0, Rename, ":ren"},
    {CMD_COMMAND, "MV", nullptr, "   MV    ", 0, Rename, ":ren"},
    {CMD_COMMAND, "MKDIR", nullptr, "  MKDIR  ", 0, MakeDirectory, ":mkdir"},
    {CMD_COMMAND, "RMDIR", nullptr, "  RMDIR  ", 0, RemoveDirectory, ":rmdir"},
    {CMD_COMMAND, "CP", "COMPARE", " ComPare ", 0, Compare, ":cp"},
    {CMD_COMMAND, "COPY", nullptr, "  COPY   ", 0, Copy, ":copy"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

const CommandEntry* COM_FileCommandTable() { return kFileCommands; }
