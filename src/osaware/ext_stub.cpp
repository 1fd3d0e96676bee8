// The extension debug stub's side of the InterCom link: requests from another instance, answers
// back to it. Only a debugger on this host is obeyed (extension code can run commands), and once
// one attached, only that one until the stub detaches.
#include <cstring>
#include <vector>

#include "core/services.h"
#include "osaware/extension.h"
#include "osaware/ppcsim/ppcsim.h"

namespace {

constexpr int kTargetSize = 8;                  // IPv4 address, sub-port, port
constexpr std::uint8_t kLoopbackNet = 127;
constexpr int kBufferSize = 32 + 0x10000;       // a memory write's header and the largest count

std::uint8_t g_peer[kTargetSize] = {};
bool g_hasPeer = false;

bool Allowed(const std::uint8_t* sender) {
    if (!sender || sender[0] != kLoopbackNet) return false;
    if (PPCSIM_StubState() == PPC_STUB_DETACHED) g_hasPeer = false;
    return !g_hasPeer || !std::memcmp(g_peer, sender, kTargetSize);
}

}  // namespace

void EXT_PpcDebugStub(const std::uint8_t* request, int length, const std::uint8_t* sender) {
    if (length <= 0 || length > kBufferSize || !Allowed(sender)) return;
    static std::vector<std::uint8_t> buffer(kBufferSize);
    std::memcpy(buffer.data(), request, static_cast<std::size_t>(length));
    const int reply = PPCSIM_StubRequest(buffer.data(), length, kBufferSize);
    if (reply <= 0) return;
    if (PPCSIM_StubState() != PPC_STUB_DETACHED && !g_hasPeer) {
        std::memcpy(g_peer, sender, kTargetSize);
        g_hasPeer = true;
    }
    if (HOST_Link().interComSend) HOST_Link().interComSend(buffer.data(), reply, sender);
}
