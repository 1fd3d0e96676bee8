// The NETASSIST instances' DIAG trace: one stream for all of them (a file, or standard output),
// with every datagram sent and received, byte by byte, and the connects and merges.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <string>

// "" is standard output; false when the file cannot be opened.
bool LINK_AssistOpenTrace(const std::string& file);
void LINK_AssistCloseTrace();
void LINK_AssistTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A datagram sent: "purpose to: a.b.c.d:port len: n msg: xx ... o.k." (or failed).
void LINK_AssistTraceSent(const char* purpose, const sockaddr_in& to, const std::uint8_t* d, int n, bool ok);
// A receive: "purpose maxlen: m, from: a.b.c.d:port len: n msg: xx ...", or "failed" on silence.
void LINK_AssistTraceReceived(const char* purpose, int maxLength, const sockaddr_in& from, const std::uint8_t* d, int n);
