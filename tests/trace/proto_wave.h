// Waveforms of port lines for the protocol decoders: the levels at each change, written as an
// analyzer data file (port lines in the raw bytes of its records) that the Analyzer loads, and
// as a VCD file for sigrok-cli.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "trace/trace_file.h"

namespace proto {

constexpr std::int64_t kUnitsPerSecond = 12800000000;

// A waveform: the levels of port lines 0..95 at each change, one record per change.
class Wave {
public:
    explicit Wave(std::uint64_t idleLines = 0) : levels_(idleLines) {}
    std::int64_t now = 1000;
    void Set(int line, int level) {
        if (level) levels_ |= std::uint64_t{1} << line;
        else levels_ &= ~(std::uint64_t{1} << line);
    }
    // The levels as they are now, recorded at the current time.
    void Mark() { records_.push_back({now, levels_}); }
    void Put(int line, int level) {
        Set(line, level);
        Mark();
    }
    void Advance(std::int64_t units) { now += units; }
    struct Record {
        std::int64_t time;
        std::uint64_t levels;
    };
    const std::vector<Record>& records() const { return records_; }

    // The analyzer data file of the time-and-raw layout: time, 12 raw bytes, two status bytes.
    std::vector<std::uint8_t> DataFile() const {
        std::vector<std::uint8_t> out = ANA_FileMagic();
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        constexpr std::uint8_t kLayout = 4, kRecordSize = 22;
        const std::uint8_t head[8] = {0, 0, 1, 0, 0, 0, kLayout, 0};
        out.insert(out.end(), head, head + 8);
        put32(kRecordSize);
        put32(static_cast<std::uint32_t>(records_.size()));
        put32(static_cast<std::uint32_t>(records_.size()));   // last record number: records 1..n
        put32(0);
        for (const Record& r : records_) {
            put32(static_cast<std::uint32_t>(r.time));
            put32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.time) >> 32));
            // Lines 0..63 of the 96 the record keeps.
            for (int b = 0; b < 12; ++b) out.push_back(b < 8 ? static_cast<std::uint8_t>(r.levels >> (8 * b) & 0xFF) : 0);
            out.push_back(1);
            out.push_back(0x6F);
        }
        return out;
    }
    void WriteDataFile(const std::string& path) const {
        const std::vector<std::uint8_t> bytes = DataFile();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The same waveform as VCD for lines given by name, at a time scale of ns nanoseconds.
    void WriteVcd(const std::string& path, const std::map<std::string, int>& lines, int ns) const {
        std::ofstream out(path);
        out << "$timescale " << ns << " ns $end\n$scope module top $end\n";
        char id = '!';
        std::map<int, char> ids;
        for (const auto& [name, line] : lines) {
            ids[line] = id;
            out << "$var wire 1 " << id++ << " " << name << " $end\n";
        }
        out << "$upscope $end\n$enddefinitions $end\n";
        std::uint64_t last = ~records_.front().levels;
        std::int64_t t = 0;
        for (const Record& r : records_) {
            t = (r.time * 10 + 64 * ns) / (128 * ns);
            bool stamped = false;
            for (const auto& [line, c] : ids) {
                const std::uint64_t bit = std::uint64_t{1} << line;
                if (((r.levels ^ last) & bit) == 0) continue;
                if (!stamped) out << "#" << t << "\n", stamped = true;
                out << ((r.levels & bit) ? 1 : 0) << c << "\n";
            }
            last = r.levels;
        }
        out << "#" << t + 10 << "\n";
    }

private:
    std::uint64_t levels_;
    std::vector<Record> records_;
};

}  // namespace proto
