/*
 * Writes digits, bytes and lines for the save side, hands out the save range block by block, and
 * sends merged data to the target; failures end in the loader's abort or error calls.
 */
#include "load/hex/hexio.h"

#include "core/args.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/services.h"

char* HEX_Put(char* out, std::uint32_t v, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Higher nibbles are dropped: 0x12345 with four digits gives 2345.
    for (int i = digits - 1; i >= 0; --i) *out++ = kDigits[(v >> (4 * i)) & 15];
    return out;
}

void HEX_Write(const char* text, int n) {
    if (FILE_Write(LOAD_Context().file, text, n) != n) LOAD_ErrFile();
}

void HEX_WriteLine(const char* text) {
    if (FILE_WriteLine(LOAD_Context().file, text) < 0) LOAD_ErrFile();
}

int HEX_OptOffset(CommandValue scratchIndex) {
    std::uint32_t type = CBF_ReadValue();
    // An empty value leaves the word as the format's Reset set it.
    if (type != PAR_BIT_EMPTY) LOAD_Context().scratch[scratchIndex] = static_cast<std::uint32_t>(CBF_Result().value.u);
    return 0;
}

void HEX_WriteMerged(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    if (!length) return;
    LoadContext& c = LOAD_Context();
    if (c.memoryOnly) {
        if (c.writeBlock(1, address, data, length) < 0) LOAD_Abort();
        return;
    }
    AddressValue a{address, LOAD_Options().baseAddress.access};
    // A block that clipping rejects is passed over without an error.
    if (LOAD_ClipAddress(&a, &length, &data) && LOAD_WriteTarget(a, length, data) < 0) LOAD_Abort();
}

int HEX_NextSaveBlock(std::uint8_t* buffer, std::uint32_t room, std::uint32_t* address, std::uint32_t* length) {
    LoadContext& c = LOAD_Context();
    *address = 0;
    *length = c.blockSize < room ? c.blockSize : room;
    // length goes in as the room and comes back as the block's size.
    int result = c.readBlock(7, address, buffer, length);
    if (result < 0) LOAD_Abort();
    return result;
}

void HEX_ErrEnd() {
    if (!FILE_LastError()) LOAD_ErrEof();
    LOAD_ErrFile();
}
