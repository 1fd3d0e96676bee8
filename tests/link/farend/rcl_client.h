// A remote-control client as another program plays it: it connects to an RCL instance on
// 127.0.0.1, synchronises, sends remote requests as input events and reads the answers (and
// counts the stop notifications that come between them).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/farend/loopback_socket.h"

struct RclClient {
    using Bytes = std::vector<std::uint8_t>;
    struct Answer {
        int code = -1;     // the Host request: 34 an answer, others forwarded to an assisting display
        int status = -1;   // the status word of an answer: request id << 8 | status
        Bytes data;
    };
    LoopbackSocket socket;
    std::uint16_t server = 0;
    std::uint16_t sendSeq = 1;
    int notifications = 0;
    int packetLength = 1024;

    static void Put16(std::uint8_t* p, unsigned v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    static Bytes Control(std::uint8_t type, unsigned seq, unsigned a = 0, unsigned b = 0) {
        Bytes d(16, 0);
        d[0] = type;
        Put16(&d[2], seq);
        Put16(&d[4], a);
        Put16(&d[6], b);
        std::memcpy(&d[8], "QUARNEX", 8);
        return d;
    }
    // The next datagram of the given type (others are dropped); empty after a second of silence.
    Bytes TakeType(std::uint8_t type) {
        for (;;) {
            Bytes d = socket.Take();
            if (d.empty() || d[0] == type) return d;
            if (d[0] == 6) ++notifications;
        }
    }
    bool Connect(std::uint16_t port) {
        server = port;
        socket.SendTo(server, Control(3, 1, socket.port, socket.port));
        if (TakeType(0x13).empty()) return false;
        return Synchronise();
    }
    bool Synchronise() {
        socket.SendTo(server, Control(2, sendSeq));
        if (TakeType(0x12).size() != 16) return false;
        socket.SendTo(server, Control(0x22, sendSeq));
        return true;
    }
    // A message to the instance in fragments: a display status (nothing to redraw) and events.
    void SendEvents(const Bytes& events) {
        // Sized once, as every buffer here: growing one after its head trips GCC's -O3 bounds check.
        Bytes m(16 + events.size(), 0);
        Put16(&m[1], static_cast<unsigned>(16 + events.size()));
        Put16(&m[10], static_cast<unsigned>(4 + events.size()));
        std::memset(&m[12], 0xFF, 4);
        std::copy(events.begin(), events.end(), m.begin() + 16);
        SendMessage(m);
    }
    // A message as it stands, in fragments behind the numbered fragment heads.
    void SendMessage(const Bytes& m) {
        const std::size_t chunk = static_cast<std::size_t>(packetLength - 4);
        for (std::size_t at = 0; at < m.size(); at += chunk) {
            const std::size_t n = std::min(chunk, m.size() - at);
            Bytes d(4 + n, 0);
            d[0] = 0x11;
            d[1] = static_cast<std::uint8_t>(at + n < m.size() ? 1 : 0);
            Put16(&d[2], sendSeq++);
            std::copy(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n), d.begin() + 4);
            socket.SendTo(server, d);
        }
    }
    // A remote request event: the code, the id and the parameters.
    static Bytes Event(std::uint8_t code, std::uint8_t id, const Bytes& params = {}) {
        // Sized once, padded to whole words.
        const std::size_t size = 4 + params.size();
        Bytes e(size + (size & 1), 0);
        Put16(&e[0], 0x7400u | static_cast<unsigned>(2 + params.size()));
        e[2] = code;
        e[3] = id;
        std::copy(params.begin(), params.end(), e.begin() + 4);
        return e;
    }
    // The next answer: the fragments of one message, the host request inside it.
    Answer Read() {
        Bytes m;
        for (;;) {
            Bytes d = TakeType(1);
            if (d.size() < 4) return {};
            m.insert(m.end(), d.begin() + 4, d.end());
            if (!(d[1] & 1)) break;
        }
        // The message header, then {u16 length, slot, code, status word, data}.
        if (m.size() < 8 + 6) return {};
        Answer a;
        a.code = m[8 + 3];
        a.status = m[12] | m[13] << 8;
        a.data.assign(m.begin() + 14, m.end());
        return a;
    }
    Answer Request(std::uint8_t code, std::uint8_t id, const Bytes& params = {}) {
        SendEvents(Event(code, id, params));
        return Read();
    }
};
