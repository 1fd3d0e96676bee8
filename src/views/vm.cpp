#include "views/vm.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "cpu/iss.h"
#include "debug/access.h"
#include "debug/device.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "views/disasm.h"
#include "win/refresh.h"

namespace {

constexpr std::uint32_t kVmClass = 0x3F100000u;
constexpr int kMaxBreaks = 32;

struct VmState {
    std::uint32_t running = 0;
    std::uint32_t known[ISS_REGS] = {};
    AddressValue breaks[kMaxBreaks] = {};
    int count = 0;
    bool hostImage = true;   // VM routines (host image first) or the target's only (software step)
};
VmState g_vm;

void Fail(int status) {
    EMU_SetError(status);
    EMU_ShowError();
    g_vm.running = 0;
}

std::uint32_t BigEndian(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

// The interpreter's data accesses: the host image where it has the page, else the target with
// the current data class; a failure is shown, ends a VM go, and reads as 0.
void Read(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t, std::uint32_t* known) {
    std::uint8_t bytes[4] = {};
    *value = 0;
    *known = 0xFFFFFFFFu;
    if (g_vm.hostImage && LINK_IsHostMemoryPresent(address)) {
        LinkMessage* m = LINK_ReadHostMemory(address, kVmClass, static_cast<std::uint32_t>(width),
                                             static_cast<std::uint32_t>(width));
        const int status = m->bytes[LM_STATUS];
        std::memcpy(bytes, m->data(), static_cast<std::size_t>(width));
        LINK_Complete(m);
        if (status != 1) return Fail(status);
    } else {
        AddressValue a{address, kVmClass};
        EMU_ApplyDataClass(&a);
        if (LinkMessage* m = EMU_ReadMemoryRaw(a, static_cast<std::uint32_t>(width), width, bytes)) {
            const int status = m->bytes[LM_STATUS];
            LINK_Complete(m);
            return Fail(status ? status : 16);
        }
    }
    *value = BigEndian(bytes, width);
}

void Write(std::uint32_t address, int width, std::uint32_t value, std::uint32_t, std::uint32_t) {
    std::uint8_t bytes[4];
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
    if (g_vm.hostImage && LINK_IsHostMemoryPresent(address)) {
        LinkMessage* m = LINK_WriteHostMemory(address, kVmClass, static_cast<std::uint32_t>(width),
                                              static_cast<std::uint32_t>(width), bytes);
        const int status = m->bytes[LM_STATUS];
        LINK_Complete(m);
        if (status != 1) Fail(status);
        return;
    }
    AddressValue a{address, kVmClass};
    EMU_ApplyDataClass(&a);
    if (LinkMessage* m = EMU_WriteMemoryRaw(a, static_cast<std::uint32_t>(width), width, bytes)) {
        const int status = m->bytes[LM_STATUS];
        LINK_Complete(m);
        Fail(status ? status : 16);
    }
}

// Puts the register block into the interpreter with the VM's routines. The simulator back end
// shares the interpreter and puts its own routines back with every message, so each VM step
// binds again; its direct pages would bypass the host image and are taken away.
void Bind() {
    RegisterBlock& r = LINK_Registers(0);
    ISS_Bind(r.w, g_vm.known, Read, Write);
    ISS_LoadContext(r.w, g_vm.known, -1);
    IssContext& c = ISS_Context();
    c.pages = nullptr;
    c.flat = nullptr;
    c.flat_size = 0;
}

void SaveRegisters() {
    RegisterBlock& r = LINK_Registers(0);
    ISS_SaveContext(r.w, g_vm.known);
    r.w[REG_VALID] = 1;
    r.w[REG_LASTSTATUS] = 1;
    LINK_DeriveRegisterViews(r);
}

int OnCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) VM_On();
    return 1;
}
int OffCommand(CommandValue) {
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) VM_Leave();
    return 1;
}
int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    return 1;
}

CommandEntry kGroup[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, ViewCommand, "emu:vm."},
    {CMD_SUBCOMMAND, "ON", nullptr, "   ON    ", 0, OnCommand, "emu:vm.on"},
    {CMD_SUBCOMMAND, "OFF", nullptr, "   OFF   ", 0, OffCommand, "emu:vm.off"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int Group(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kGroup)); }

CommandEntry kCommands[] = {
    {CMD_GROUP, "VM", nullptr, "   VM    ", 0, Group, "emu:vm"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, nullptr},   // the other groups of the views layer
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

int VM_On() {
    EmulatorState& st = EMU_State();
    if (st.vmOn) return 1;
    LINK_FreeHostMemory();
    RegisterBlock& r = LINK_Registers(0);
    if (!r.w[REG_VALID]) LINK_ReadRegisters(0, r, 0);
    std::memset(g_vm.known, 0xFF, sizeof g_vm.known);
    g_vm.hostImage = true;
    Bind();
    st.vmOn = 1;
    VM_UpdateRegisterBlock();
    WIN_GatherRefreshBits(0x7);   // the state line and the windows
    return 1;
}

void VM_Leave() {
    EmulatorState& st = EMU_State();
    if (!st.vmOn) return;
    DIS_ClearStepTrace();
    st.vmOn = 0;
    g_vm.running = 0;
    VM_StoreRegisters();
    WIN_GatherRefreshBits(0x7);
}

void VM_ResetFlags() {
    EMU_State().vmOn = 0;
    g_vm.running = 0;
}

void VM_StepOnce() {
    EMU_MarkTargetChanged();
    DIS_ClearStepTrace();
    g_vm.running = 1;
    VM_Step();
}

int VM_Step() {
    RegisterBlock& r = LINK_Registers(0);
    AddressValue pc{r.w[REG_PC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    std::uint32_t length = 16;
    LinkMessage* m = VM_ReadMemoryCached(pc, &length, 2);
    if (!m) return 0;
    if (m->bytes[LM_STATUS] != 1) {
        const int status = m->bytes[LM_STATUS];
        LINK_Complete(m);
        Fail(status);
        return status;
    }
    std::uint8_t code[16] = {};
    std::memcpy(code, m->data(), length);
    LINK_Complete(m);
    g_vm.hostImage = true;
    Bind();
    ISS_ExecuteFromBuffer(pc.offset, code, length);
    VM_UpdateRegisterBlock();
    return 0;
}

void VM_GoUntil(const AddressValue* breaks, int count) {
    if (count > kMaxBreaks || count < 0) return;
    for (int i = 0; i < count; ++i) g_vm.breaks[i] = breaks[i];
    g_vm.count = count;
    EMU_MarkTargetChanged();
    DIS_ClearStepTrace();
    g_vm.running = 1;
    for (;;) {
        const RegisterBlock& r = LINK_Registers(0);
        // A PC outside the host image executes nothing: without this the loop would spin with
        // VM-running set until a user break. It stops with the failed host read instead.
        if (!LINK_IsHostMemoryPresent(r.w[REG_PC])) {
            Fail(37);
            break;
        }
        VM_Step();
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            break;
        }
        const std::uint32_t pc = LINK_Registers(0).w[REG_PC];
        bool hit = false;
        for (int i = 0; i < g_vm.count && !hit; ++i) hit = g_vm.breaks[i].offset == pc;
        if (hit || !g_vm.running) break;
    }
    g_vm.running = 0;
}

void VM_StepInstruction(AddressValue address, const std::uint8_t* bytes) {
    EMU_ReadRegistersNow();
    std::memset(g_vm.known, 0xFF, sizeof g_vm.known);
    g_vm.hostImage = false;
    Bind();
    ISS_ExecuteFromBuffer(address.offset, bytes, 16);
    SaveRegisters();
    g_vm.hostImage = true;
    RegisterBlock& r = LINK_Registers(0);
    if (LINK_WriteRegisterSet(0, r.w) != 1) EMU_ShowError();
    EMU_ReadRegistersNow();
}

LinkMessage* VM_ReadMemoryCached(AddressValue address, std::uint32_t* length, int width) {
    if (!LINK_IsHostMemoryPresent(address.offset)) return nullptr;
    return LINK_ReadHostMemory(address.offset, address.access, *length, static_cast<std::uint32_t>(width));
}

void VM_RegisterChanged() {
    Bind();
    VM_UpdateRegisterBlock();
}

void VM_UpdateRegisterBlock() {
    SaveRegisters();
    LINK_Registers(0).w[REG_PCLASS] = ACCESS_HOST;
}

void VM_StoreRegisters() {
    RegisterBlock& r = LINK_Registers(0);
    r.w[REG_PCLASS] = ACCESS_P;
    if (LINK_WriteRegisterSet(0, r.w) != 1) EMU_ShowError();
}

void VM_StateLineText(char* text) { std::snprintf(text, 22, "%-21s", "VM"); }
bool VM_Running() { return g_vm.running != 0; }

CommandEntry* VM_CommandTable(const CommandEntry* next) {
    kCommands[1].value = next ? CBF_TableValue(next) : 0;
    return kCommands;
}

void VM_ResetForTests() {
    g_vm = VmState{};
    EMU_State().vmOn = 0;
}
