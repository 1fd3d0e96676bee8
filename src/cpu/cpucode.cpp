#include "cpu/cpucode.h"

#include "cpu/asm.h"

namespace {
CpuCode g_cpu;
}

const CpuCode& CPU_Current() { return g_cpu; }

void CPU_Select(CpuClass cls, bool advanced_mode) {
    g_cpu.cls = cls;
    g_cpu.advanced = cls != CpuClass::H8_300;
    g_cpu.h8s = cls == CpuClass::H8S;
    const bool wide = g_cpu.advanced && advanced_mode;
    g_cpu.pointer_width = wide ? 4 : 2;
    g_cpu.address_mask = wide ? 0xFFFFFF : 0xFFFF;
    // the decoder reads the selection at each call; the assembler keeps its class mask
    ASS_SetCpuClass();
    ASS_ResetForCpu();
}
