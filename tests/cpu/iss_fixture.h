// A small machine for interpreter tests: flat memory, code placed at 0x100, CPU class chosen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/cpucode.h"
#include "cpu/iss.h"

// Selects a CPU class, resets the interpreter and binds a flat memory to it for the life of the
// object. Registers and known masks belong to the interpreter's one shared context, so only the
// machine built last may be used. Register bits start out as known.
struct IssMachine {
    static constexpr std::uint32_t kCode = 0x100;
    std::vector<std::uint8_t> mem;

    explicit IssMachine(CpuClass cls, bool advanced = true, std::size_t size = 0x10000) : mem(size) {
        CPU_Select(cls, advanced);
        ISS_Reset();
        ISS_BindFlat(mem.data(), mem.size());
        ctx().reg[ISS_PC] = kCode;
        for (auto& k : ctx().known) k = 0xFFFFFFFF;
    }
    // Unbinds before the vector is freed and selects the H8S again, as the selection outlives the
    // object.
    ~IssMachine() {
        ISS_BindFlat(nullptr, 0);
        CPU_Select(CpuClass::H8S, true);
    }
    static IssContext& ctx() { return ISS_Context(); }
    // Places instruction words at the code address.
    void Code(std::initializer_list<std::uint16_t> words, std::uint32_t at = kCode) {
        for (std::uint16_t w : words) {
            mem[at] = std::uint8_t(w >> 8);
            mem[at + 1] = std::uint8_t(w);
            at += 2;
        }
    }
    int Step() { return ISS_Execute(); }
    // Writes at kCode but steps from the current PC; set PC back before a second call.
    int Run(std::initializer_list<std::uint16_t> words) {
        Code(words);
        return Step();
    }
    std::uint32_t W(std::uint32_t a) const { return (std::uint32_t(mem[a]) << 8) | mem[a + 1]; }
    void PutW(std::uint32_t a, std::uint32_t v) {
        mem[a] = std::uint8_t(v >> 8);
        mem[a + 1] = std::uint8_t(v);
    }
    std::uint32_t& R(int i) { return ctx().reg[i]; }
    std::uint32_t& K(int i) { return ctx().known[i]; }
    std::uint32_t Ccr() { return ctx().reg[ISS_CCR] & 0xFF; }
};
