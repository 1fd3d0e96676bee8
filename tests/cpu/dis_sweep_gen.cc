// Writes the decoder sweep cases as one binary for the reference disassembler: each case in a
// 20-byte record (12 bytes, 8 zero bytes): no instruction is longer than 10 bytes, so whatever
// the bytes after the first instruction decode to ends inside the record.
#include <cstdio>

#include "dis_sweep_cases.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const std::uint8_t pad[8] = {};
    for (const auto& c : DisSweepCases()) {
        std::fwrite(c.data(), 1, c.size(), f);
        std::fwrite(pad, 1, sizeof pad, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
