// A target monitor's side of the H8 simulator: memory and registers as a monitor hands them over
// (the CPU-state block of 36 bytes, the 12 of ER7, MACH and MACL, the run messages' register data),
// runs that go on in slices, and a stop before a break code (TRAPA #0, the one the debugger writes
// for a monitor) with PC at its address, as a monitor's break handler reports it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/iss.h"
#include "link/iss_backend.h"
#include "link/message.h"
#include "sim/memmap.h"

class SimMonitorTarget {
public:
    static constexpr int kCpuStateBytes = 36, kRegisterBytes = 12, kRunDataBytes = 36;

    // Out of reset, stopped.
    void Attach() {
        LinkMessage m{};
        m.bytes[LM_COMMAND] = LINK_CMD_SET_MODE;
        m.bytes[LM_SUBCODE] = 1;
        ISS_HandleMessage(&m, 16, -1);
    }
    void Read(std::uint32_t address, std::uint8_t* out, std::uint32_t n) const { SIM_IssRead(out, 0, address, n, 1); }
    void Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t n) { SIM_IssWrite(bytes, 0, address, n, 1); }

    // The CPU-state block (ER6 to ER1, ER0, EXR at 30, CCR at 32, PC in 33-35) or the other
    // registers (ER7, MACH, MACL), by the length asked for.
    std::vector<std::uint8_t> Registers(int count) const {
        const IssContext& c = ISS_Context();
        std::vector<std::uint8_t> d(static_cast<std::size_t>(count));
        if (count == kCpuStateBytes) {
            for (int i = 0; i < 6; ++i) LINK_PutBE32(&d[4 * static_cast<std::size_t>(i)], c.reg[6 - i]);
            LINK_PutBE32(&d[24], c.reg[0]);
            d[30] = static_cast<std::uint8_t>(c.reg[ISS_EXR]);
            LINK_PutBE32(&d[32], c.reg[ISS_PC] & 0xFFFFFF);
            d[32] = static_cast<std::uint8_t>(c.reg[ISS_CCR]);
        } else if (count == kRegisterBytes) {
            LINK_PutBE32(&d[0], c.reg[ISS_SP]);
            LINK_PutBE32(&d[4], c.reg[ISS_MACH]);
            LINK_PutBE32(&d[8], c.reg[ISS_MACL]);
        }
        return d;
    }
    // A register write: ER7 at 0, MACH at 1, MACL at 2, 4 bytes each; the others go with a run.
    void WriteRegister(std::uint32_t address, const std::uint8_t* bytes, int n) {
        static const int kWords[3] = {ISS_SP, ISS_MACH, ISS_MACL};
        if (n != 4 || address > 2) return;
        Set(kWords[address], LINK_GetBE32(bytes));
    }
    // Go or step, with the run data (CCR and PC, EXR, ER0-ER6) when there are any.
    void Run(const std::uint8_t* data, int n, bool step) {
        if (n >= kRunDataBytes) {
            Set(ISS_CCR, data[0]);
            Set(ISS_PC, LINK_GetBE32(data) & 0xFFFFFF);
            if (data[4] != 0xFF) Set(ISS_EXR, data[6]);
            for (int r = 0; r < 7; ++r) Set(r, LINK_GetBE32(data + 8 + 4 * r));
        }
        IssContext& c = ISS_Context();
        c.run = step ? 0 : 1;
        if (step) ISS_StepOne();
    }
    void Stop() { ISS_Context().run = 0; }
    // A slice of the run; true while it goes on.
    bool Slice() {
        IssContext& c = ISS_Context();
        for (int i = 0; i < kSliceInstructions && c.run; ++i) {
            std::uint8_t code[2] = {};
            Read(c.reg[ISS_PC] & c.address_mask, code, 2);
            if (code[0] == kBreakCode[0] && code[1] == kBreakCode[1]) c.run = 0;
            else ISS_StepOne();
        }
        return c.run != 0;
    }

private:
    static constexpr std::uint8_t kBreakCode[2] = {0x57, 0x00};
    static constexpr int kSliceInstructions = 20000;
    static void Set(int word, std::uint32_t value) {
        ISS_Context().reg[word] = value;
        ISS_Context().known[word] = 0xFFFFFFFFu;
    }
};
