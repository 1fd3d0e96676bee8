// The controller firmware file: a 256-byte header with the version record and the section offsets,
// then the first stage (the boot loader) and the second stage (the firmware) as records, each
// section ended by a record of length 0. The boot reads it; the build writes the files the
// modelled controller boots, and the tests write their own.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline constexpr std::size_t FW_HEADER = 256;
inline constexpr std::size_t FW_VERSION_AT = 64, FW_VERSION_SIZE = 16;   // "YY MM DD"
inline constexpr std::size_t FW_FIRST_STAGE_AT = 80;                     // file offset of the section
inline constexpr std::size_t FW_SECOND_STAGE_AT = 96, FW_SECOND_STAGE_BYTES_AT = 100;
inline constexpr std::size_t FW_INTERFACE_IMAGE_AT = 112, FW_INTERFACE_IMAGE_BYTES_AT = 116;
inline constexpr std::size_t FW_RECORD_HEADER = 12;                      // load address, length, byte sum
inline constexpr std::uint32_t FW_RECORD_LIMIT = 4096;                   // longer: the file is corrupted
// The files by controller: the VOTH emulator's, and every other controller's.
inline constexpr const char* FW_VOTH_FILE = "fcch8s.zq7";
inline constexpr const char* FW_CONTROLLER_FILE = "fcch8sa.zq7";

struct FirmwareRecord {
    std::uint32_t address;
    std::vector<std::uint8_t> data;
};

inline void PutLe32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file's bytes; version is the date record ("03 07 11": year, month, day).
inline std::vector<std::uint8_t> FirmwareBytes(const std::vector<FirmwareRecord>& first,
                                               const std::vector<FirmwareRecord>& second,
                                               const char* version = "03 07 11") {
    std::vector<std::uint8_t> f(FW_HEADER, 0);
    for (std::size_t i = 0; version[i] && i < FW_VERSION_SIZE; ++i) f[FW_VERSION_AT + i] = static_cast<std::uint8_t>(version[i]);
    auto section = [&](const std::vector<FirmwareRecord>& records) {
        const std::size_t start = f.size();
        for (const FirmwareRecord& r : records) {
            const std::size_t at = f.size();
            f.resize(at + FW_RECORD_HEADER);
            std::uint32_t sum = 0;
            for (std::uint8_t b : r.data) sum += b;
            PutLe32(f, at, r.address);
            PutLe32(f, at + 4, static_cast<std::uint32_t>(r.data.size()));
            PutLe32(f, at + 8, sum);
            f.insert(f.end(), r.data.begin(), r.data.end());
        }
        f.resize(f.size() + FW_RECORD_HEADER, 0);
        return start;
    };
    PutLe32(f, FW_FIRST_STAGE_AT, static_cast<std::uint32_t>(section(first)));
    const std::size_t secondAt = section(second);
    PutLe32(f, FW_SECOND_STAGE_AT, static_cast<std::uint32_t>(secondAt));
    PutLe32(f, FW_SECOND_STAGE_BYTES_AT, static_cast<std::uint32_t>(f.size() - secondAt));
    return f;
}

// Writes the file; false when it cannot be written.
inline bool WriteFirmware(const std::string& path, const std::vector<FirmwareRecord>& first,
                          const std::vector<FirmwareRecord>& second, const char* version = "03 07 11") {
    const std::vector<std::uint8_t> f = FirmwareBytes(first, second, version);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return static_cast<bool>(out.flush());
}
