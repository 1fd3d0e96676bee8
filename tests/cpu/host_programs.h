// The C test programs compiled for the host with fixed-width types, and what they compute there:
// the reference for the runs of the same sources on the H8 (each program in its own namespace, so
// that the shared header is taken again for each).
#pragma once
#include <cstdint>
#include <vector>

namespace prog_arith {
#include "cpu/programs/arith.c"
}
#undef PROG_H
#undef CRC_H
namespace prog_bits {
#include "cpu/programs/bits.c"
}
#undef PROG_H
#undef CRC_H
namespace prog_structs {
#include "cpu/programs/structs.c"
}
#undef PROG_H
#undef CRC_H
namespace prog_bench {
#include "cpu/programs/bench.c"
}

namespace hostprog {

struct Program {
    const char* name;
    void (*run)();
    std::uint32_t* results;
    std::uint16_t* count;
};

const Program kPrograms[] = {
    {"arith", prog_arith::run, prog_arith::results, &prog_arith::nres},
    {"bits", prog_bits::run, prog_bits::results, &prog_bits::nres},
    {"structs", prog_structs::run, prog_structs::results, &prog_structs::nres},
    {"bench", prog_bench::run, prog_bench::results, &prog_bench::nres},
};

inline std::vector<std::uint32_t> HostResults(const Program& p) {
    *p.count = 0;
    p.results[0] = 0;
    p.run();
    return std::vector<std::uint32_t>(p.results + 1, p.results + 1 + p.results[0]);
}

}  // namespace hostprog
