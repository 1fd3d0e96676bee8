// A target monitor on the far side of a UDP socket or a pty: it speaks the monitor's byte
// protocol from its own thread over a memory and a register file, or over the H8 simulator, and
// can be told to misbehave.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/farend/sim_monitor_target.h"

class FarMonitor {
public:
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x10000);
    // The register file: its first 256 bytes by request address (a piece may run 255 bytes on).
    std::vector<std::uint8_t> registers = std::vector<std::uint8_t>(512);
    // Faults: the next answers carry a zero checksum, one wrong checksum, this status, or none.
    std::atomic<bool> zeroChecksum{false}, badChecksumOnce{false}, silent{false};
    std::atomic<int> answerStatus{0};
    // The simulator behind it instead of the memory and the register file (set before the link
    // opens): a run goes on while the monitor idles, and its end is announced.
    std::atomic<SimMonitorTarget*> target{nullptr};

    // UDP at address:port, answering the link at 127.0.0.1 on the same port (port 0: one the
    // system picks, so that tests running at once never meet).
    FarMonitor(const char* address, std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_port = htons(port);
        inet_pton(AF_INET, address, &self.sin_addr);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0;
        socklen_t size = sizeof self;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &size);
        port_ = ntohs(self.sin_port);
        peer_.sin_family = AF_INET;
        peer_.sin_port = self.sin_port;
        inet_pton(AF_INET, "127.0.0.1", &peer_.sin_addr);
        udp_ = true;
        thread_ = std::thread([this] { Serve(); });
    }
    // The master side of a pty.
    explicit FarMonitor(int masterFd) : fd_(masterFd), ok_(true) { thread_ = std::thread([this] { Serve(); }); }
    ~FarMonitor() {
        stop_ = true;
        const std::uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        thread_.join();
        close(wake_);
        if (udp_) close(fd_);
    }
    bool Ok() const { return ok_; }
    std::uint16_t Port() const { return port_; }

    // The requests taken, in order.
    std::vector<std::vector<std::uint8_t>> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Announces that the target stopped (status 0x10) at the next idle moment.
    void AnnounceStop() { announce_ = true; }

private:
    // How long the monitor waits for the next byte of an exchange the link began. The link keeps
    // its own short deadlines; these only have to outlast a link process that a loaded machine
    // (or a sanitizer) holds up, since a late byte the monitor gave up on throws the exchange
    // away and makes the link retry. A stop wakes the wait at once.
    static constexpr int kPatienceMs = 5000;
    // The idle poll between exchanges.
    static constexpr int kIdleMs = 20;
    int fd_;
    int wake_ = eventfd(0, EFD_CLOEXEC);
    bool ok_ = false, udp_ = false;
    std::uint16_t port_ = 0;
    sockaddr_in peer_{};
    std::atomic<bool> stop_{false}, announce_{false};
    bool running_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::deque<std::uint8_t> in_;

    int Next(int ms) {
        while (in_.empty()) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (stop_ || poll(p, 2, ms) <= 0 || stop_ || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return -1;
            std::uint8_t buffer[2048];
            const ssize_t n = udp_ ? recv(fd_, buffer, sizeof buffer, 0) : read(fd_, buffer, sizeof buffer);
            if (n <= 0) return -1;
            in_.insert(in_.end(), buffer, buffer + n);
        }
        const int b = in_.front();
        in_.pop_front();
        return b;
    }
    void Put(const std::vector<std::uint8_t>& bytes) {
        if (udp_) sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
        else (void)!write(fd_, bytes.data(), bytes.size());
    }
    void Frame(int status, const std::vector<std::uint8_t>& data) {
        unsigned sum = static_cast<unsigned>(data.size()) + static_cast<unsigned>(status);
        for (std::uint8_t b : data) sum += b;
        if (zeroChecksum) sum = 0;
        if (badChecksumOnce.exchange(false)) sum ^= 0x5A;
        std::vector<std::uint8_t> out{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(status)};
        out.insert(out.end(), data.begin(), data.end());
        out.push_back(static_cast<std::uint8_t>(sum >> 8));
        out.push_back(static_cast<std::uint8_t>(sum));
        Put(out);
    }
    std::vector<std::uint8_t> Simulate(SimMonitorTarget& t, const std::vector<std::uint8_t>& r) {
        const std::uint32_t address = r.size() < 9 ? 0 : LINK_GetBE32(&r[3]);
        const int count = r.size() < 9 ? 0 : r[7];
        const std::uint8_t* data = r.size() > 9 ? &r[9] : nullptr;
        switch (r[0]) {
        case 1: {
            std::vector<std::uint8_t> d(static_cast<std::size_t>(count));
            t.Read(address, d.data(), static_cast<std::uint32_t>(count));
            return d;
        }
        case 2: if (data) t.Write(address, data, static_cast<std::uint32_t>(count)); return {};
        case 3: return t.Registers(count);
        case 4: if (data) t.WriteRegister(address, data, count); return {};
        case 5: case 6:
            t.Run(data, data ? count : 0, r[0] == 6);
            running_ = true;
            return {};
        default: return {};
        }
    }
    std::vector<std::uint8_t> Perform(const std::vector<std::uint8_t>& r) {
        if (SimMonitorTarget* t = target.load(); t && !r.empty()) return Simulate(*t, r);
        if (r.size() < 9) return {};
        const std::uint32_t address = std::uint32_t{r[3]} << 24 | r[4] << 16 | r[5] << 8 | r[6];
        const int count = r[7];
        std::vector<std::uint8_t>& store = (r[0] == 3 || r[0] == 4) ? registers : memory;
        const std::uint32_t at = address % (store.size() - 256);
        switch (r[0]) {
        case 1: case 3: return {store.begin() + at, store.begin() + at + count};
        case 2: case 4: std::copy(r.begin() + 9, r.end(), store.begin() + at); return {};
        default: return {};
        }
    }
    void Serve() {
        while (!stop_) {
            if (SimMonitorTarget* t = target.load(); t && running_ && !t->Slice()) {
                running_ = false;
                announce_ = true;
            }
            if (announce_.exchange(false)) {
                Put({' '});
                if (Next(kPatienceMs) == '?') Put({0, 0x10, 0x00, 0x10});
                continue;
            }
            const int b = Next(running_ ? 0 : kIdleMs);
            if (b != 0 || silent) continue;
            if (Next(kPatienceMs) != ' ') continue;
            Put({'?'});
            const int n = Next(kPatienceMs);
            if (n < 0 || Next(kPatienceMs) != 0) continue;
            std::vector<std::uint8_t> request;
            for (int i = 0; i < n; ++i) request.push_back(static_cast<std::uint8_t>(Next(kPatienceMs)));
            Next(kPatienceMs);
            Next(kPatienceMs);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            Put({' '});
            if (Next(kPatienceMs) != '?') continue;
            Frame(answerStatus, Perform(request));
        }
    }
};
