// Controller firmware files for the boot tests: a 256-byte header with the version record and the
// section offsets, then the first and second stage as records.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct FirmwareRecord {
    std::uint32_t address;
    std::vector<std::uint8_t> data;
};

inline void PutLe32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes the file; version is the date record ("03 07 11": year, month, day).
inline void WriteFirmware(const std::string& path, const std::vector<FirmwareRecord>& first,
                          const std::vector<FirmwareRecord>& second, const char* version = "03 07 11") {
    std::vector<std::uint8_t> f(256, 0);
    for (int i = 0; version[i] && i < 16; ++i) f[64 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version[i]);
    auto section = [&](const std::vector<FirmwareRecord>& records) {
        const std::size_t start = f.size();
        for (const FirmwareRecord& r : records) {
            const std::size_t at = f.size();
            f.resize(at + 12);
            std::uint32_t sum = 0;
            for (std::uint8_t b : r.data) sum += b;
            PutLe32(f, at, r.address);
            PutLe32(f, at + 4, static_cast<std::uint32_t>(r.data.size()));
            PutLe32(f, at + 8, sum);
            f.insert(f.end(), r.data.begin(), r.data.end());
        }
        f.resize(f.size() + 12, 0);
        return start;
    };
    PutLe32(f, 80, static_cast<std::uint32_t>(section(first)));
    const std::size_t secondAt = section(second);
    PutLe32(f, 96, static_cast<std::uint32_t>(secondAt));
    PutLe32(f, 100, static_cast<std::uint32_t>(f.size() - secondAt));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}
