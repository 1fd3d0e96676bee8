// PackedFile reading and writing through FileObjects, and the set-bit counter.
#include <cstring>
#include <memory>
#include <vector>

#include "core/services.h"
#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/packed.h"
#include "core/memory.h"
#include "core/timing.h"

namespace {

constexpr const char* kUnpackFailed = "#com_unpackf";

struct ExpanderDeleter {
    void operator()(LzwExpander* s) const { COM_LzwFreeExpander(s); }
};

int Fail(const char* key) {
    HOST_Display().showMessageKey(2, key);
    return -1;
}

int FailFile() {
    const char* key = FILE_LastErrorKey();
    return Fail(key && *key ? key : "#FILE_ERRPHYSICAL");
}

}  // namespace

int COM_UnpackFile(FileObject* packed, FileObject* output) {
    std::uint8_t header[COM_PACKED_HEADER];
    int got = FILE_Read(packed, header, COM_PACKED_HEADER);
    if (got < 0) return FailFile();
    if (got != COM_PACKED_HEADER || std::memcmp(header, COM_PACKED_MAGIC, 4) != 0)
        return Fail(kUnpackFailed);
    const std::uint32_t size = HOST_GetU32(header + 4);

    std::unique_ptr<LzwExpander, ExpanderDeleter> state(COM_LzwCreateExpander());
    if (!state) return Fail(kUnpackFailed);
    HOST_ShowBusyMessage(0, "Unpacking...");

    std::vector<std::uint8_t> in(COM_LZW_PIECE);
    std::vector<std::uint8_t> out(COM_LZW_PIECE + COM_LZW_MAX_STRING);
    std::uint64_t total = 0;
    for (;;) {
        int n = FILE_Read(packed, in.data(), COM_LZW_PIECE);
        if (n < 0) return FailFile();
        const std::uint8_t* piece = in.data();
        int pieceLength = n;
        do {
            int r = COM_LzwExpand(state.get(), piece, pieceLength, out.data(), COM_LZW_PIECE,
                                  static_cast<int>(out.size()));
            piece = nullptr;
            pieceLength = 0;
            if (r < 0) return Fail(kUnpackFailed);
            // More data than the header announced: the file is not what it claims to be.
            if (total + static_cast<std::uint64_t>(r) > size) return Fail(kUnpackFailed);
            if (r > 0 && FILE_Write(output, out.data(), r) != r) return FailFile();
            total += static_cast<std::uint64_t>(r);
        } while (COM_LzwPendingInput(state.get()) > 0);
        HOST_ShowBusyMessage(COM_ProgressOf(total, size), "Unpacking...");
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return -1;
        }
        if (n < COM_LZW_PIECE) break;
    }
    if (total != size) return Fail(kUnpackFailed);
    return 1;
}

int COM_PackFile(FileObject* source, FileObject* output) {
    std::uint32_t size = FILE_GetSize(source);
    std::int32_t start = FILE_Tell(source);
    if (start > 0) size = size > static_cast<std::uint32_t>(start) ? size - static_cast<std::uint32_t>(start) : 0;
    std::uint8_t header[COM_PACKED_HEADER];
    std::memcpy(header, COM_PACKED_MAGIC, 4);
    HOST_PutU32(header + 4, size);
    if (FILE_Write(output, header, COM_PACKED_HEADER) != COM_PACKED_HEADER) return FailFile();
    if (size == 0) return 1;
    int first = FILE_ReadByte(source);
    if (first < 0) return FailFile();
    if (!COM_LzwBegin(static_cast<std::uint8_t>(first))) {
        MEM_ShowOutOfMemory();
        return -1;
    }
    // The coder's tables are static: end the stream on every way out.
    struct EndStream {
        ~EndStream() { COM_LzwReset(); }
    } endStream;
    std::vector<std::uint8_t> in(COM_LZW_PIECE);
    std::vector<std::uint8_t> out(COM_LzwCompressBound(COM_LZW_PIECE));
    constexpr const char* kBusy = "Packing...";
    const std::uint32_t percent = size / 100 ? size / 100 : 1;
    std::uint64_t done = 1;
    HOST_ShowBusyMessage(0, kBusy);
    for (;;) {
        int n = FILE_Read(source, in.data(), COM_LZW_PIECE);
        if (n < 0) return FailFile();
        int k = COM_LzwCompress(in.data(), out.data(), n);
        if (k > 0 && FILE_Write(output, out.data(), k) != k) return FailFile();
        done += static_cast<std::uint64_t>(n);
        HOST_ShowBusyMessage(static_cast<int>(done / percent), kBusy);
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            return -1;
        }
        if (n < COM_LZW_PIECE) break;
    }
    int k = COM_LzwEnd(out.data());
    if (FILE_Write(output, out.data(), k) != k) return FailFile();
    return 1;
}

int COM_CountBits(std::uint32_t value) {
    static const auto kTable = [] {
        struct Table {
            std::uint8_t bits[256];
        } t {};
        for (int i = 0; i < 256; ++i) t.bits[i] = static_cast<std::uint8_t>((i & 1) + t.bits[i / 2]);
        return t;
    }();
    return kTable.bits[value & 0xFF] + kTable.bits[(value >> 8) & 0xFF] +
           kTable.bits[(value >> 16) & 0xFF] + kTable.bits[value >> 24];
}
