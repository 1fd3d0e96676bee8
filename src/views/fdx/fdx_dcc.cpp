// Mode 2 of the FDX channels: the target writes its messages, each behind the length code of the
// buffer framing, into the debug communication channel; the host reassembles them from the
// stream. Codes come in requests of four bytes, a message's body in one request for its rest.
#include <cstring>

#include "link/emu_state.h"
#include "link/services.h"
#include "views/fdx/fdx_internal.h"

namespace {

constexpr int kCodeRequest = 4;
// A whole message: the longest body behind the escape code and its 16-bit length.
constexpr int kReassembly = FDX_MAX_MESSAGE + 3;

void Stop(FdxChannel& c) {
    c.state = 0;
    c.changed = 1;
}

// More of the stream behind what is held: false when the transfer failed (the channel stops).
bool Fetch(FdxChannel& c, int want, int* got) {
    std::uint32_t n = 0, word = 0;
    const int s = LINK_ChannelTransfer(c.dcc.data() + c.dccHeld, static_cast<std::uint32_t>(want), &n, nullptr, 0,
                                       &word, static_cast<std::uint8_t>(c.emulatorChannel), c.protocol);
    if (s != 1) {
        Stop(c);
        if (s > 1) EMU_ShowError();
        return false;
    }
    *got = static_cast<int>(n < static_cast<std::uint32_t>(want) ? n : static_cast<std::uint32_t>(want));
    c.dccHeld += *got;
    return true;
}

void Drop(FdxChannel& c, int n) {
    std::memmove(c.dcc.data(), c.dcc.data() + n, static_cast<std::size_t>(c.dccHeld - n));
    c.dccHeld -= n;
}

// The length of the message the held bytes begin: 0 when more bytes are needed, -1 on a code the
// framing does not know.
int MessageLength(FdxChannel& c) {
    const std::uint8_t code = c.dcc[0];
    if (code >= 1 && code <= FDX_SHORT_MAX) return 1 + code;
    if (code != FDX_CODE_ESCAPE) return -1;
    if (c.dccHeld < 3) return 0;
    const int length = c.dcc[1] | (c.dcc[2] << 8);
    return length > FDX_MAX_MESSAGE ? -1 : 3 + length;
}

}  // namespace

int FDX_ReadDccOut(FdxChannel& c) {
    if (!c.state) return 0;
    c.dcc.resize(kReassembly + kCodeRequest);
    int result = 1;
    for (;;) {
        if (c.dccLength < 0) {
            if (c.dccHeld == 0) {
                int got = 0;
                if (!Fetch(c, kCodeRequest, &got)) return 0;
                if (got == 0) return result;
            }
            if (c.dcc[0] == FDX_CODE_END) {   // nothing more for now
                Drop(c, 1);
                return result;
            }
            if (c.dcc[0] == FDX_CODE_SPECIAL) {
                c.full = 1;
                Drop(c, 1);
                continue;
            }
            const int length = MessageLength(c);
            if (length < 0) {
                Stop(c);
                FDX_ShowBufferError(c);
                return 0;
            }
            if (length == 0) {
                int got = 0;
                if (!Fetch(c, kCodeRequest, &got)) return 0;
                if (got == 0) return result;
                continue;
            }
            c.dccLength = length;
        }
        if (c.dccHeld < c.dccLength) {
            int got = 0;
            if (!Fetch(c, c.dccLength - c.dccHeld, &got)) return 0;
            if (got == 0) return result;
            continue;
        }
        const int header = c.dcc[0] == FDX_CODE_ESCAPE ? 3 : 1;
        const int length = c.dccLength - header;
        if (!FDX_QueueFits(c, length)) {
            c.overflow = 1;
            return result;
        }
        FDX_QueuePut(c, c.dcc.data() + header, length);
        c.targetTotalBytes += static_cast<std::uint32_t>(length);
        ++c.targetTotalMessages;
        c.targetActivity = 1;
        c.changed = 1;
        Drop(c, c.dccLength);
        c.dccLength = -1;
        result = 2;
    }
}
