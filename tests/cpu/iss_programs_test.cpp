// Whole programs: C sources built for each H8 class run in the interpreter and must produce
// what the same sources compiled for the host produce.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/host_programs.h"
#include "cpu/iss_runner.h"

namespace {

using hostprog::kPrograms;
using hostprog::Program;
using hostprog::HostResults;

struct ClassInfo {
    const char* suffix;
    CpuClass cls;
};
const ClassInfo kClasses[] = {
    {"h8300", CpuClass::H8_300}, {"h8300h", CpuClass::H8_300H}, {"h8300s", CpuClass::H8S}};

class IssPrograms : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(IssPrograms, MatchTheHost) {
#ifndef ZQ7_H8PROG_DIR
    GTEST_SKIP() << "the H8 cross tools were not found";
#else
    const Program& p = kPrograms[std::get<0>(GetParam())];
    const ClassInfo& ci = kClasses[std::get<1>(GetParam())];
    const std::string path = std::string(ZQ7_H8PROG_DIR) + "/" + p.name + "-" + ci.suffix + ".bin";
    std::vector<std::uint8_t> image, mem;
    ASSERT_TRUE(issrun::ReadImage(path, image)) << path;
    issrun::Load(ci.cls, image, mem);
    const issrun::Outcome o = issrun::Run(200000000);
    ASSERT_TRUE(o.stopped) << "invalid " << o.invalid << " at PC 0x" << std::hex
                           << ISS_Context().reg[ISS_PC] << std::dec << " after " << o.steps;
    EXPECT_EQ(ISS_Context().flat_faults, 0u);
    const std::vector<std::uint32_t> want = HostResults(p);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(issrun::Results(mem), want);
    ISS_BindFlat(nullptr, 0);
    CPU_Select(CpuClass::H8S, true);  // back to the default selection for the other tests
#endif
}

INSTANTIATE_TEST_SUITE_P(
    All, IssPrograms, ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)),
    [](const auto& info) {
        return std::string(kPrograms[std::get<0>(info.param)].name) + "_" +
               kClasses[std::get<1>(info.param)].suffix;
    });

}  // namespace
