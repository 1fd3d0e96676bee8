// The USB debug interface as a model behind the two-pipe layer: it takes the host's packets and
// raw control bytes from the write pipe and answers on the read pipe, in the same thread.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "link/transport/usb_pipes.h"

class FarUsb : public UsbPipes {
public:
    using Bytes = std::vector<std::uint8_t>;
    std::function<Bytes(std::uint16_t address, std::uint8_t code, const Bytes& payload)> onMessage;

    Bytes status{8, 0, 0, 0, 0, 0, 0, 0};   // what the interface says when it is first read
    bool present = true;
    bool firmwareRuns = false;
    int inUseAnswers = 0;                   // connects answered "in use by another host"
    bool busyFirst = false, noLoopback = false;
    int dropAnswers = 0;
    std::uint8_t connectFlags = 0;          // the high nibble of the connect answer
    int refuseFlashChunk = -1;              // the firmware chunk (counted from 0) answered 0
    int flashChunks = 0;

    struct Packet {
        std::uint8_t code, kind, command, sequence;
        int total;
        Bytes payload;
    };
    std::vector<Packet> packets;            // every packet written
    std::vector<Bytes> raw;                 // every write that was no packet
    std::vector<Bytes> sections;

    bool Open(int, bool) override {
        opened_ = present;
        fresh_ = true;
        return present;
    }
    void Close() override { opened_ = false; }
    int Write(const std::uint8_t* b, int n, int) override {
        if (!opened_) return -1;
        fresh_ = false;   // a sharing instance writes first: the status is not for it
        if ((b[0] == 5 || b[0] == 6) && n >= 8 && (b[1] | b[2] << 8) == n) {
            const int end = b[0] == 6 ? n - 1 : n;
            packets.push_back({b[0], b[3], b[6], b[7], n, Bytes(b + 8, b + end)});
            Answer(packets.back(), static_cast<std::uint16_t>(b[4] | b[5] << 8));
        } else {
            raw.emplace_back(b, b + n);
            if (b[0] == 0x0D) draining_ = false;
            if (b[0] == 0xBB) fresh_ = true;   // a reset interface tells its status again
        }
        return n;
    }
    int Read(std::uint8_t* buffer, int room, int) override {
        if (!opened_) return -1;
        if (fresh_) {
            fresh_ = false;
            queue_.push_front(status);
        }
        if (queue_.empty()) return draining_ ? 0 : -1;
        Bytes p = queue_.front();
        queue_.pop_front();
        const int n = static_cast<int>(p.size()) < room ? static_cast<int>(p.size()) : room;
        std::memcpy(buffer, p.data(), static_cast<std::size_t>(n));
        return n;
    }
    void Cancel() override { draining_ = true; }
    bool Version(std::string*, std::string*) override { return false; }

private:
    bool opened_ = false, fresh_ = false, draining_ = false;
    std::deque<Bytes> queue_;

    void Put(const Bytes& payload) {
        Bytes p{3, 0, 0, 0, 0, 0, 0, 0};
        p.insert(p.end(), payload.begin(), payload.end());
        p[1] = static_cast<std::uint8_t>(p.size());
        p[2] = static_cast<std::uint8_t>(p.size() >> 8);
        if (busyFirst) queue_.push_back({1, 8, 0, 0, 0, 0, 0, 0});
        if (dropAnswers > 0) {
            --dropAnswers;
            return;
        }
        queue_.push_back(p);
    }
    void Answer(const Packet& p, std::uint16_t address) {
        if (p.kind == 1) {
            switch (p.command) {
            case 0:
                if (inUseAnswers > 0) {
                    --inUseAnswers;
                    return Put({2});
                }
                return Put({static_cast<std::uint8_t>(connectFlags | (firmwareRuns || p.payload.size() > 8 ? 1 : 0))});
            case 1: sections.push_back(p.payload); return Put({1});
            case 2: firmwareRuns = true; return Put({1});
            case 3: return Put({static_cast<std::uint8_t>(flashChunks++ == refuseFlashChunk ? 0 : 1)});
            case 4: {
                Bytes v(64, 0);
                std::memcpy(&v[52], "3.05", 5);
                return Put(v);
            }
            case 8: return Put(noLoopback ? Bytes{} : (p.payload.size() == 1 ? Bytes{0} : p.payload));
            default: return Put({1});
            }
        }
        if (p.command == 255) {
            const char texts[] = "fcc.zq7\0usb far end";
            return Put(Bytes(texts, texts + sizeof texts));
        }
        Put(onMessage ? onMessage(address, p.command, p.payload) : Bytes{});
    }
};
