// The interpreter executes exactly the encodings that the decoder accepts, class by class, over
// the decoder sweep's byte sequences. The few deliberate differences are listed below.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpu/cpucode.h"
#include "cpu/dis.h"
#include "cpu/iss.h"
#include "cpu/iss_fixture.h"
#include "dis_sweep_cases.h"
#include "hex_bytes.h"

namespace {

// Encodings the decoder shows but the interpreter refuses, or the reverse, on purpose.
bool DeliberateDifference(CpuClass cls, const DisSweepCase& c) {
    // movfpe / movtpe (6A 4x, 6A Cx): the E-clock transfers are shown but not simulated
    if (c[0] == 0x6A && (c[1] & 0x70) == 0x40) return true;
    // tas is shown as an H8S instruction; the interpreter runs it, like every other 01 prefix,
    // on the H8/300H too
    if (cls == CpuClass::H8_300H && c[0] == 0x01 && c[1] == 0xE0) return true;
    return false;
}

class IssValidity : public ::testing::TestWithParam<CpuClass> {};

TEST_P(IssValidity, InterpreterTakesWhatTheDecoderTakes) {
    const CpuClass cls = GetParam();
    IssMachine m(cls);
    int differences = 0;
    for (const DisSweepCase& c : DisSweepCases()) {
        CPU_Select(cls);
        DisDecodeState& st = DIS_State();
        st.code = c.data();
        DIS_DecodeH8();
        const bool decoded = !st.invalid;

        ISS_BindFlat(m.mem.data(), m.mem.size());
        std::memcpy(&m.mem[IssMachine::kCode], c.data(), c.size());
        for (int r = 0; r < 7; ++r) m.R(r) = 0x2000 + 0x100 * std::uint32_t(r);
        m.R(ISS_SP) = 0x8000;
        m.R(ISS_PC) = IssMachine::kCode;
        for (auto& k : m.ctx().known) k = 0xFFFFFFFF;
        const bool executed = m.Step() == 0;

        if (decoded == executed || DeliberateDifference(cls, c)) continue;
        if (++differences <= 20)
            ADD_FAILURE() << HexBytes(c.data(), c.size()) << (decoded ? "decodes as " + st.plain + " but is refused"
                                                  : "is executed but decodes as invalid");
    }
    EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, IssValidity,
                         ::testing::Values(CpuClass::H8_300, CpuClass::H8_300H, CpuClass::H8S),
                         [](const auto& info) {
                             return std::string(info.param == CpuClass::H8_300    ? "H8_300"
                                                : info.param == CpuClass::H8_300H ? "H8_300H"
                                                                                  : "H8S");
                         });

}  // namespace
