// Encoders of the protocols the decoders read: each drives port lines of a Wave as the bus would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "proto_wave.h"

namespace proto {

// An asynchronous serial line: idle high, start bit, data least significant bit first, optional
// parity, stop bits.
struct Uart {
    Wave& w;
    int line;
    std::int64_t bit;   // units a bit
    int dataBits = 8, parity = 0 /* 0 none, 1 odd, 2 even */, stopBits = 1;
    void Send(std::uint32_t ch, bool badStop = false, bool badParity = false) {
        auto put = [&](int v) {
            w.Put(line, v);
            w.Advance(bit);
        };
        put(0);
        int ones = 0;
        for (int i = 0; i < dataBits; ++i) {
            put(static_cast<int>(ch >> i & 1));
            ones += static_cast<int>(ch >> i & 1);
        }
        if (parity) put(((ones & 1) ^ (parity == 1 ? 1 : 0) ^ (badParity ? 1 : 0)));
        for (int s = 0; s < stopBits; ++s) put(badStop ? 0 : 1);
        w.Put(line, 1);
    }
    void Text(const std::string& s) {
        for (char ch : s) Send(static_cast<unsigned char>(ch));
    }
    void Idle(int bits) {
        w.Put(line, 1);
        w.Advance(bit * bits);
        w.Mark();
    }
};

// An I2C bus: the data line sda and the clock line scl, both pulled up.
struct I2c {
    Wave& w;
    int sda, scl;
    std::int64_t half;
    void Start() {   // also a repeated start (from a clock low phase)
        w.Put(sda, 1);
        w.Advance(half);
        w.Put(scl, 1);
        w.Advance(half);
        w.Put(sda, 0);
        w.Advance(half);
        w.Put(scl, 0);
        w.Advance(half);
    }
    void Bit(int v) {
        w.Put(sda, v);
        w.Advance(half);
        w.Put(scl, 1);
        w.Advance(half);
        w.Put(scl, 0);
        w.Advance(half);
    }
    void Byte(std::uint8_t b, int ack) {
        for (int i = 7; i >= 0; --i) Bit(b >> i & 1);
        Bit(ack);
    }
    void Stop() {
        w.Put(sda, 0);
        w.Advance(half);
        w.Put(scl, 1);
        w.Advance(half);
        w.Put(sda, 1);
        w.Advance(4 * half);
        w.Mark();
    }
};

// A CAN bus line (dominant 0): frames with their CRC-15, stuffed from the start of frame to the
// end of the CRC.
struct Can {
    Wave& w;
    int line;
    std::int64_t bit;
    static std::uint16_t Crc15(const std::vector<int>& bits) {
        std::uint16_t crc = 0;
        for (int b : bits) {
            const int next = b ^ (crc >> 14 & 1);
            crc = static_cast<std::uint16_t>((crc << 1) & 0x7FFF);
            if (next) crc ^= 0x4599;
        }
        return crc;
    }
    static void Push(std::vector<int>& bits, std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back(static_cast<int>(v >> i & 1));
    }
    struct Frame {
        std::uint32_t id = 0;
        bool extended = false, remote = false, acked = true;
        int dlc = -1;   // -1: the data's length
        std::vector<std::uint8_t> data;
    };
    void Send(const Frame& f) {
        std::vector<int> bits{0};
        if (f.extended) {
            Push(bits, f.id >> 18, 11);
            Push(bits, 3, 2);   // SRR, IDE
            Push(bits, f.id & 0x3FFFF, 18);
            Push(bits, f.remote, 1);
            Push(bits, 0, 2);   // r1, r0
        } else {
            Push(bits, f.id, 11);
            Push(bits, f.remote, 1);
            Push(bits, 0, 2);   // IDE, r0
        }
        Push(bits, static_cast<std::uint32_t>(f.dlc < 0 ? static_cast<int>(f.data.size()) : f.dlc), 4);
        if (!f.remote)
            for (std::uint8_t b : f.data) Push(bits, b, 8);
        Push(bits, Crc15(bits), 15);
        std::vector<int> stuffed;
        int run = 0, last = -1;
        for (int b : bits) {
            stuffed.push_back(b);
            run = b == last ? run + 1 : 1;
            last = b;
            if (run == 5) {
                stuffed.push_back(!b);
                last = !b;
                run = 1;
            }
        }
        stuffed.push_back(1);               // CRC delimiter
        stuffed.push_back(f.acked ? 0 : 1);  // acknowledge slot
        for (int i = 0; i < 11; ++i) stuffed.push_back(1);   // delimiter, end of frame, interframe
        for (int b : stuffed) {
            w.Put(line, b);
            w.Advance(bit);
        }
    }
    void Idle(int bits) {
        w.Put(line, 1);
        w.Advance(bit * bits);
        w.Mark();
    }
};

// A JTAG port: TCK, TMS, TDI, TDO on lines tck.. tck+3; the tests know the TAP state they drive.
struct Jtag {
    Wave& w;
    int tck;
    std::int64_t half;
    void Clock(int tms, int tdi, int tdo = 0) {
        w.Set(tck + 1, tms);
        w.Set(tck + 2, tdi);
        w.Set(tck + 3, tdo);
        w.Put(tck, 0);
        w.Advance(half);
        w.Put(tck, 1);
        w.Advance(half);
    }
    void Reset() {
        for (int i = 0; i < 5; ++i) Clock(1, 0);
        Clock(0, 0);   // Run-Test/Idle
    }
    // From Run-Test/Idle: a scan of the bits (first shifted first) back to Run-Test/Idle.
    void Scan(bool ir, const std::vector<int>& tdi, const std::vector<int>& tdo = {}) {
        Clock(1, 0);                  // Select-DR-Scan
        if (ir) Clock(1, 0);          // Select-IR-Scan
        Clock(0, 0);                  // Capture
        Clock(0, 0);                  // Shift
        for (std::size_t i = 0; i < tdi.size(); ++i)
            Clock(i + 1 == tdi.size() ? 1 : 0, tdi[i], i < tdo.size() ? tdo[i] : 0);   // the last into Exit1
        Clock(1, 0);                  // Update
        Clock(0, 0);                  // Run-Test/Idle
    }
};

// A full-speed USB bus: D+ and D- lines; packets NRZI-coded and bit-stuffed, ended by SE0 for two
// bits.
struct Usb {
    Wave& w;
    int dp, dm;
    static constexpr std::int64_t kBit = kUnitsPerSecond / 12000000;
    int state = 1;   // J
    void Drive(int s) {
        w.Set(dp, s == 1);
        w.Set(dm, s == 2);
        w.Mark();
    }
    void Idle(int bits) {
        state = 1;
        Drive(1);
        w.Advance(kBit * bits);
        w.Mark();
    }
    static std::uint8_t Crc5(std::uint32_t v, int n) {
        std::uint8_t crc = 0x1F;
        for (int i = 0; i < n; ++i) {
            const int b = static_cast<int>(v >> i & 1) ^ (crc & 1);
            crc >>= 1;
            if (b) crc ^= 0x14;
        }
        return static_cast<std::uint8_t>(~crc & 0x1F);
    }
    static std::uint16_t Crc16(const std::vector<std::uint8_t>& data) {
        std::uint16_t crc = 0xFFFF;
        for (std::uint8_t byte : data)
            for (int i = 0; i < 8; ++i) {
                const int b = (byte >> i & 1) ^ (crc & 1);
                crc = static_cast<std::uint16_t>(crc >> 1);
                if (b) crc ^= 0xA001;
            }
        return static_cast<std::uint16_t>(~crc);
    }
    // The bytes after the sync byte, least significant bit first; a bad sync when asked.
    void Packet(const std::vector<std::uint8_t>& bytes, std::uint8_t sync = 0x80, int eopBits = 2,
                bool breakStuffing = false) {
        std::vector<int> bits;
        for (int i = 0; i < 8; ++i) bits.push_back(sync >> i & 1);
        for (std::uint8_t b : bytes)
            for (int i = 0; i < 8; ++i) bits.push_back(b >> i & 1);
        int ones = 0;
        for (int b : bits) {
            if (!b) state = 3 - state;
            Drive(state);
            w.Advance(kBit);
            ones = b ? ones + 1 : 0;
            if (ones == 6) {
                ones = 0;
                if (breakStuffing) continue;   // no stuff bit: a seventh one may follow
                state = 3 - state;
                Drive(state);
                w.Advance(kBit);
            }
        }
        Drive(0);
        w.Advance(kBit * eopBits);
        Idle(3);
    }
    void Token(std::uint8_t pid, std::uint32_t address, std::uint32_t endpoint) {
        const std::uint32_t v = address | endpoint << 7;
        const std::uint32_t field = v | static_cast<std::uint32_t>(Crc5(v, 11)) << 11;
        Packet({pid, static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(field >> 8)});
    }
    void Data(std::uint8_t pid, std::vector<std::uint8_t> data) {
        const std::uint16_t crc = Crc16(data);
        data.insert(data.begin(), pid);
        data.push_back(static_cast<std::uint8_t>(crc));
        data.push_back(static_cast<std::uint8_t>(crc >> 8));
        Packet(data);
    }
    void Reset(int bits) {
        Drive(0);
        w.Advance(kBit * bits);
        Idle(10);
    }
};

}  // namespace proto
