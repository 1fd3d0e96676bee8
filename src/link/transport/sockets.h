// Socket services shared by the UDP users of the link (the debug interface's transport, the
// NETASSIST instances, NETLINK): a user count, readable error suffixes, node-name resolution and
// the local address that reaches a peer.
#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <string>

// The AdapterOpenResult of a connect: the result word and its text.
struct LinkOpenResult {
    int result = 0;
    std::string text;
};

int LINK_NetStartup(LinkOpenResult* result);
void LINK_NetCloseSocket(int& fd);
int LINK_NetUsers();
// Appends the suffix of the last socket or resolver error (errno, or the resolver code given).
void LINK_AppendSocketError(std::string& text, int resolverCode = 0);
// The IPv4 address of a node name, most significant byte first: "a.b.c.d" not all zero is taken
// as it stands, anything else resolved; no name is this host. -1 with result 20 and "node name
// (...) unknown" when it cannot be.
std::uint32_t LINK_ResolveNodeAddress(const char* name, LinkOpenResult* result);
// The local address the system would send from to reach the peer (the bind address of client
// sockets, which then take datagrams only from their peer).
in_addr LINK_LocalAddressFor(const sockaddr_in& peer);
sockaddr_in LINK_SocketAddress(std::uint32_t address, std::uint16_t port);
// Raises a socket buffer (SO_RCVBUF or SO_SNDBUF) to at least bytes; false when it cannot.
bool LINK_RaiseSocketBuffer(int fd, int option, int bytes);
int LINK_SocketBufferSize(int fd, int option);
// Waits up to ms for a datagram and receives it with its sender; -1 on time-out or error.
int LINK_ReceiveDatagram(int fd, std::uint8_t* buffer, int room, int ms, sockaddr_in* from);
bool LINK_SameEndpoint(const sockaddr_in& a, const sockaddr_in& b);

void LINK_ResetSocketsForTests();
