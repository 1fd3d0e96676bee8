// The Ethernet debug interface on the far side of a UDP socket on 127.0.0.1: connect, the
// synchronisation handshake, fragmented requests and answers, its own commands (connect, firmware
// sections, start, version, loop-back) and, for plain messages, a handler the test gives. It can
// drop, repeat with stale numbers, interleave stream fragments, refuse or stay silent.
#pragma once
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/adapter.h"

class FarInterface {
public:
    using Bytes = std::vector<std::uint8_t>;
    // A plain message: its answer payload.
    std::function<Bytes(std::uint16_t address, std::uint8_t code, const Bytes& payload)> onMessage;

    std::atomic<int> connectType{0x53};        // the connect answer's type
    std::uint8_t refusal[4] = {0, 0, 0, 0};    // for type 0x23
    std::atomic<bool> firmwareRuns{false};     // the connect command answers 1 at once
    std::atomic<bool> silent{false}, silentAfterConnect{false};
    std::atomic<int> dropAnswers{0};           // answers to drop
    std::atomic<bool> staleFirst{false}, streamFirst{false};
    std::atomic<bool> noLoopback{false};
    std::atomic<bool> badWarpTrailer{false};   // warp blocks end with a wrong number
    int packetLength = 1024;
    // The network configuration it answers (command 6) and the ones written to it (command 7);
    // set and read while no request runs.
    Bytes configRecord = Bytes(48, 0);
    std::vector<Bytes> configWrites;
    // The firmware chunks it took (command 3), and the one (counted from 0) it refuses.
    std::vector<Bytes> flashChunks;
    int refuseFlashChunk = -1;

    FarInterface() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        // A discovery model may share the port (on any address, for the broadcasts).
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &self.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self);
        socklen_t size = sizeof self;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &size);
        port_ = ntohs(self.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FarInterface() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::uint16_t Port() const { return port_; }

    struct Fragment {
        std::uint8_t type, more;
        std::uint16_t seq;
        int length;
    };
    // Every datagram the host sent, in order, and the requests it made (kind, code, payload, flags).
    std::vector<Fragment> Fragments() {
        std::lock_guard<std::mutex> lock(mutex_);
        return fragments_;
    }
    struct Request {
        std::uint8_t flags, kind, code;
        Bytes payload;
    };
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<Bytes> Sections() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sections_;
    }
    // Sends a stream block (its data and the trailing number) in fragments of type 0x19.
    void SendStream(const Bytes& data, std::uint16_t firstSeq, std::uint16_t trailer) {
        Bytes block = data;
        block.push_back(static_cast<std::uint8_t>(trailer));
        block.push_back(static_cast<std::uint8_t>(trailer >> 8));
        SendFragments(0x19, block, firstSeq);
    }
    std::uint16_t AnswerSeq() const { return answerSeq_; }
    void SendRaw(const Bytes& d) { Send(d); }

private:
    int fd_;
    std::uint16_t port_ = 0;
    sockaddr_in host_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Fragment> fragments_;
    std::vector<Request> requests_;
    std::vector<Bytes> sections_;
    std::atomic<std::uint16_t> answerSeq_{0x300};
    std::uint16_t expect_ = 0;
    Bytes message_;
    std::uint8_t lastFlags_ = 0;

    static void Put16(std::uint8_t* p, unsigned v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    void Send(const Bytes& d) { sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&host_), sizeof host_); }
    Bytes Control(std::uint8_t type, unsigned seq) {
        Bytes d(16, 0);
        d[0] = type;
        Put16(&d[2], seq);
        std::memcpy(&d[8], "QUARNEX", 8);
        return d;
    }
    void SendFragments(std::uint8_t type, const Bytes& message, std::uint16_t seq) {
        const std::size_t piece = static_cast<std::size_t>(packetLength - 4);
        for (std::size_t at = 0; at < message.size() || at == 0; at += piece) {
            const std::size_t n = std::min(piece, message.size() - at);
            Bytes d{type, static_cast<std::uint8_t>(at + n < message.size()), 0, 0};
            Put16(&d[2], seq++);
            d.insert(d.end(), message.begin() + static_cast<long>(at), message.begin() + static_cast<long>(at + n));
            Send(d);
            if (at + n >= message.size()) break;
        }
    }
    void Answer(const Bytes& payload) {
        // Sized once: growing it after its head trips GCC's -O3 bounds check.
        Bytes message(8 + payload.size(), 0);
        message[0] = lastFlags_ & 0x10;
        Put16(&message[1], static_cast<unsigned>(payload.size() + 8));
        std::copy(payload.begin(), payload.end(), message.begin() + 8);
        if (dropAnswers > 0) {
            --dropAnswers;
            return;
        }
        if (staleFirst.exchange(false)) SendFragments(0x18, Bytes(20, 0xEE), static_cast<std::uint16_t>(answerSeq_ - 5));
        if (streamFirst.exchange(false)) SendFragments(0x19, Bytes(20, 0xDD), 0x7777);
        const std::uint16_t first = answerSeq_;
        answerSeq_ = static_cast<std::uint16_t>(answerSeq_ + (message.size() + static_cast<std::size_t>(packetLength) - 5) / static_cast<std::size_t>(packetLength - 4));
        SendFragments(0x18, message, first);
    }
    Bytes Command(std::uint8_t code, const Bytes& p) {
        switch (code) {
        case 0: return {static_cast<std::uint8_t>(firmwareRuns ? 1 : (p.size() > 8 ? 1 : 0))};
        case 1: {
            std::lock_guard<std::mutex> lock(mutex_);
            sections_.push_back(p);
            return {1};
        }
        case 2: firmwareRuns = true; return {1};
        case 3: {
            std::lock_guard<std::mutex> lock(mutex_);
            flashChunks.push_back(p);
            return {static_cast<std::uint8_t>(static_cast<int>(flashChunks.size()) - 1 == refuseFlashChunk ? 0 : 1)};
        }
        case 4: {
            Bytes v(64, 0);
            std::memcpy(&v[52], "2.17", 5);
            return v;
        }
        case 5: {
            // Its counters: resyncs 1, retries 2, errors 3, sent 4, received 5, collisions 6, bytes 7 KB.
            Bytes v(28, 0);
            for (int i = 0; i < 7; ++i) v[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(i + 1);
            v[24] = 0;
            v[25] = 7 * 4;   // 7,168 bytes
            return v;
        }
        case 6: {
            std::lock_guard<std::mutex> lock(mutex_);
            return configRecord;
        }
        case 7: {
            std::lock_guard<std::mutex> lock(mutex_);
            configWrites.push_back(p);
            return {1};
        }
        case 8: return noLoopback ? Bytes{} : (p.size() == 1 ? Bytes{0} : p);
        default: return {1};
        }
    }
    void Request_(const Bytes& m) {
        if (m.size() < 8) return;
        lastFlags_ = m[0];
        const Bytes payload(m.begin() + 8, m.end());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({m[0], m[3], m[6], payload});
        }
        const std::uint16_t address = static_cast<std::uint16_t>(m[4] | m[5] << 8);
        if (m[3] == 1) return Answer(Command(m[6], payload));
        if (m[6] == 255) {
            const char texts[] = "fcc.zq7\0" "far end 1.0";
            return Answer(Bytes(texts, texts + sizeof texts));
        }
        // IFTEST's warp message (command byte 23): status 1, then the number of stream blocks its
        // byte 9 asks for, each the interface's 3,968 bytes.
        if (payload.size() >= 16 && payload[8] == 23) {
            Bytes a(payload.begin(), payload.begin() + 16);
            a[12] = 1;
            Answer(a);
            std::uint16_t seq = static_cast<std::uint16_t>(answerSeq_ * 256);
            for (int i = 0; i < payload[9]; ++i) {
                const std::uint16_t first = seq;
                SendStream(Bytes(3968, static_cast<std::uint8_t>(i)), first, badWarpTrailer ? static_cast<std::uint16_t>(first + 1) : first);
                seq = static_cast<std::uint16_t>(seq + (3968 + 2 + packetLength - 5) / (packetLength - 4));
            }
            return;
        }
        if (m[3] == 2) return Answer(Coded(address, m[6], payload));
        Answer(onMessage ? onMessage(address, m[6], payload) : Bytes{});
    }
    // A message in coded words: the handler sees it expanded, and its answer goes back coded.
    Bytes Coded(std::uint16_t address, std::uint8_t code, const Bytes& payload) {
        std::vector<std::uint32_t> words(payload.size() / 4 + 1), plain(20000);
        if (!payload.empty()) std::memcpy(words.data(), payload.data(), payload.size());
        const int n = LINK_ExpandWords(words.data(), static_cast<int>(payload.size()), plain.data(), static_cast<int>(plain.size()));
        const Bytes answer = onMessage ? onMessage(address, code, Bytes(reinterpret_cast<std::uint8_t*>(plain.data()),
                                                                        reinterpret_cast<std::uint8_t*>(plain.data()) + n))
                                       : Bytes{};
        std::vector<std::uint32_t> in((answer.size() + 3) / 4), out(2 * in.size() + 1);
        if (!answer.empty()) std::memcpy(in.data(), answer.data(), answer.size());
        const int coded = LINK_CompressWords(in.data(), static_cast<int>(in.size()), out.data());
        return Bytes(reinterpret_cast<std::uint8_t*>(out.data()), reinterpret_cast<std::uint8_t*>(out.data()) + coded);
    }
    void Serve() {
        std::uint8_t d[20000];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(fd_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 4) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                fragments_.push_back({d[0], d[1], static_cast<std::uint16_t>(d[2] | d[3] << 8), static_cast<int>(n)});
            }
            if (silent) continue;
            host_ = from;
            switch (d[0]) {
            case 3: {
                Bytes a(d, d + n);
                a[0] = static_cast<std::uint8_t>(connectType.load());
                Put16(&a[2], answerSeq_);
                if (connectType == 0x23) std::memcpy(&a[4], refusal, 4);
                a.resize(static_cast<std::size_t>(packetLength));
                Send(a);
                if (silentAfterConnect) silent = true;
                break;
            }
            case 2:
                expect_ = static_cast<std::uint16_t>(d[2] | d[3] << 8);
                message_.clear();
                Send(Control(0x12, answerSeq_));
                break;
            case 8: {
                const std::uint16_t seq = static_cast<std::uint16_t>(d[2] | d[3] << 8);
                if (seq != expect_) break;
                ++expect_;
                message_.insert(message_.end(), d + 4, d + n);
                if (!d[1]) {
                    Request_(message_);
                    message_.clear();
                }
                break;
            }
            default:
                break;
            }
        }
    }
};

// The interfaces' answer to the host's discovery broadcasts on the interface port: to a request by
// the name it goes by (or by Ethernet address, when it has one) it answers with its IPv4 address
// 127.0.0.1. Every request it saw is kept.
class FarDiscovery {
public:
    using Bytes = std::vector<std::uint8_t>;
    std::string name = "box7";
    std::atomic<bool> answersEther{true};

    explicit FarDiscovery(std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~FarDiscovery() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    bool Ok() const { return ok_; }
    std::vector<Bytes> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            std::uint8_t b[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(fd_, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 17 || b[0] != 0xAA) continue;
            const Bytes request(b, b + n);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const bool byEther = b[4] == 1;
            if (byEther ? !answersEther : std::string(reinterpret_cast<const char*>(b + 16), strnlen(reinterpret_cast<const char*>(b + 16), static_cast<std::size_t>(n - 16))) != name) continue;
            std::uint8_t a[16] = {0xBB, 0, 0, 0, 127, 0, 0, 1};
            std::memcpy(a + 8, "QUARNEX", 8);
            sendto(fd_, a, sizeof a, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Bytes> requests_;
};
