#include "debug/scratchstep.h"

#include <cstring>

#include "cpu/dis.h"
#include "debug/access.h"
#include "debug/device.h"
#include "debug/java_hooks.h"
#include "link/emu_state.h"
#include "link/target.h"

namespace {

constexpr std::uint32_t kSlot = 16;
constexpr std::uint32_t kLongestInstruction = 10;

struct ScratchStep {
    std::uint32_t offset = 0;   // where the next slot starts in the area
    bool moved = false;
    AddressValue slot{0, 0};
    std::uint32_t end = 0, continuation = 0;
    std::uint8_t saved[kSlot] = {};
};
ScratchStep g_sc;

}  // namespace

int EMU_RelocateStepToScratch(AddressValue scratch, std::uint32_t scratchSize) {
    EMU_ReadRegistersNow();
    RegisterBlock& r = LINK_Registers(0);
    const AddressValue pc{r.w[REG_XPC], r.w[REG_PCLASS] ? r.w[REG_PCLASS] : ACCESS_P};
    std::uint8_t code[kSlot] = {};
    if (EMU_ReadMemoryAnyWidth(pc, code, kLongestInstruction) != 1) EMU_RaiseError();
    DisDecodeState& st = DIS_State();
    st = DisDecodeState{};
    st.code = code;
    st.caller_flags = 1;
    DIS_DecodeH8();
    std::uint32_t length = st.length ? st.length : 2;
    if (st.invalid || scratchSize < kSlot) return 0;
    std::uint32_t continuation = pc.offset + length;
    if (st.flow) {
        // A jump, call or return cannot run elsewhere: the host's interpreter runs it, and the
        // slot gets an instruction that does nothing, after which the PC goes where it led.
        if (!EMU_JavaVmHooks().stepOnHost(pc, code)) return 0;
        EMU_ReadRegistersNow();
        continuation = LINK_Registers(0).w[REG_XPC];
        std::memset(code, 0, sizeof code);
        length = 2;
    }
    if (g_sc.offset + kSlot >= scratchSize) g_sc.offset = 0;
    const AddressValue slot{scratch.offset + g_sc.offset, pc.access};
    if (EMU_ReadMemoryAligned(slot, g_sc.saved, kSlot) != 1) EMU_RaiseError();
    if (EMU_WriteMemoryBlock(slot, length, 0, code, 0) != 1) EMU_RaiseError();
    g_sc.moved = true;
    g_sc.slot = slot;
    g_sc.end = slot.offset + length;
    g_sc.continuation = continuation;
    g_sc.offset += length;
    LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, slot.offset, 0);
    return 1;
}

void EMU_UndoScratchStep() {
    if (!g_sc.moved) return;
    g_sc.moved = false;
    if (LINK_Registers(0).w[REG_XPC] == g_sc.end) LINK_WriteRegister(0, REG_XPC, 0xFFFFFFFFu, g_sc.continuation, 0);
    if (EMU_WriteMemoryBlock(g_sc.slot, kSlot, 0, g_sc.saved, 0) != 1) EMU_RaiseError();
}

void EMU_ResetScratchStepForTests() { g_sc = ScratchStep{}; }
