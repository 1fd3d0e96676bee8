/*
 * Writes the shared diagnostic trace to one stream, which is null while tracing is off. The public
 * trace calls test for that and return, so callers may trace unconditionally, while the two
 * helpers rely on the test having been made. Each entry is flushed as soon as it is complete.
 */
#include "link/drivers/assist_trace.h"

#include <arpa/inet.h>
#include <cstdarg>
#include <cstdio>

namespace {

std::FILE* g_trace = nullptr;

void Address(const char* label, const sockaddr_in& a) {
    // In host order the first part of the address is the top byte, so shifts by 24, 16 and 8 print
    // it left to right.
    const std::uint32_t ip = ntohl(a.sin_addr.s_addr);
    std::fprintf(g_trace, "%s: %u.%u.%u.%u:%u", label, ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF, ntohs(a.sin_port));
}

void Bytes(const std::uint8_t* d, int n) {
    std::fprintf(g_trace, " len: %d msg:", n);
    for (int i = 0; i < n; ++i) std::fprintf(g_trace, " %02x", d[i]);
}

}  // namespace

bool LINK_AssistOpenTrace(const std::string& file) {
    // An open trace is closed first; if the new file then fails to open, tracing stays off.
    LINK_AssistCloseTrace();
    g_trace = file.empty() ? stdout : std::fopen(file.c_str(), "w");
    return g_trace != nullptr;
}

void LINK_AssistCloseTrace() {
    // Standard output belongs to the whole program and is only let go, not closed.
    if (g_trace && g_trace != stdout) std::fclose(g_trace);
    g_trace = nullptr;
}

void LINK_AssistTrace(const char* format, ...) {
    if (!g_trace) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_trace, format, args);
    va_end(args);
    std::fflush(g_trace);
}

void LINK_AssistTraceSent(const char* purpose, const sockaddr_in& to, const std::uint8_t* d, int n, bool ok) {
    if (!g_trace) return;
    std::fprintf(g_trace, "%s ", purpose);
    Address("to", to);
    Bytes(d, n);
    std::fprintf(g_trace, ok ? " o.k.\n" : " failed\n");
    std::fflush(g_trace);
}

void LINK_AssistTraceReceived(const char* purpose, int maxLength, const sockaddr_in& from, const std::uint8_t* d, int n) {
    if (!g_trace) return;
    std::fprintf(g_trace, "%s maxlen: %d, ", purpose, maxLength);
    if (n < 0) {
        std::fprintf(g_trace, "failed\n");
    } else {
        Address("from", from);
        Bytes(d, n);
        std::fprintf(g_trace, "\n");
    }
    std::fflush(g_trace);
}
