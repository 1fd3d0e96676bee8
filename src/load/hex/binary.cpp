// Raw binary images: the file's bytes go to consecutive target memory from the load address on,
// and a save writes a memory range densely (gaps become zero bytes).
#include <cstring>

#include "core/args.h"
#include "core/files/file.h"
#include "load/hex/hexio.h"

namespace {

enum { kSkip, kWritten, kStarted };

int OptSkip(CommandValue v) {
    HEX_OptOffset(v);
    LOAD_SetAsyncWrites(0);
    return 0;
}

CommandEntry g_options[] = {
    {CMD_KEYWORD, "OFFSET", "SKIP", "  SKIP   ", kSkip, OptSkip, "emu:d.load.b.skip"},
    {CMD_INCLUDE, nullptr, nullptr, "  other  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Reset() {
    LoadContext& c = LOAD_Context();
    std::memset(c.scratch, 0, sizeof c.scratch);
    c.position = 0;
    return 0;
}

int ReadLoadOptions() {
    LoadContext& c = LOAD_Context();
    c.parseAddressArg(7);
    // The shared options are linked in before the parser runs, as the include entry starts with no
    // table.
    LOAD_LinkOptionTable(&g_options[1], c.loadOptionTable);
    CBF_ReadOption(g_options);
    return 0;
}

int LoadStep() {
    LoadContext& c = LOAD_Context();
    // The seek happens in the first step alone. The total is taken after it and so leaves out the
    // skipped bytes: 1000 bytes with a skip of 100 count as 900.
    if (!c.scratch[kStarted]) {
        c.scratch[kStarted] = 1;
        if (c.scratch[kSkip]) LOAD_SeekFile(c.scratch[kSkip]);
        LOAD_SetCodeTotal(FILE_GetSize(c.file) - LOAD_FilePosition());
    }
    const std::uint8_t* data = nullptr;
    int n = LOAD_TakeInPlace(&data, static_cast<int>(c.blockSize));
    if (n <= 0) return 0;
    // kWritten starts at 0 and is the distance from the start of the load, not a file position, so
    // skipped bytes leave no hole in memory.
    int result = c.writeBlock(7, c.scratch[kWritten], data, static_cast<std::uint32_t>(n));
    if (result < 0) LOAD_Abort();
    c.scratch[kWritten] += static_cast<std::uint32_t>(n);
    return result;
}

int SaveOptions() {
    LOAD_Context().parseAddressArg(7);
    return 0;
}

int SaveStep() {
    LoadContext& c = LOAD_Context();
    static std::uint8_t buffer[16384];
    std::uint32_t address, length;
    if (!HEX_NextSaveBlock(buffer, sizeof buffer, &address, &length)) return 0;
    // An empty block leaves position alone, so its gap is filled when a block with data follows; a
    // gap at the end of the range gets no zeros.
    if (length == 0) return 1;
    static const char zeros[4096] = {};
    // position runs from 0, so a first block at 0x10 is preceded by 16 zeros; a gap of 5000 goes
    // out as 4096 and 904.
    while (c.position < address) {
        std::uint32_t n = address - c.position < 4096 ? address - c.position : 4096;
        HEX_Write(zeros, static_cast<int>(n));
        c.position += n;
    }
    HEX_Write(reinterpret_cast<const char*>(buffer), static_cast<int>(length));
    c.position = address + length;
    return 1;
}

}  // namespace

const LoaderDescriptor LOAD_BinaryDescriptor = {
    Reset, ReadLoadOptions, LOAD_DefaultPreCheck, LoadStep, LOAD_DefaultCleanup,
    Reset, SaveOptions, LOAD_DefaultPreCheck, SaveStep, LOAD_DefaultCleanup, "Binary"};
