// The bus conventions every host-side flash algorithm shares: command and mask patterns in device
// lanes, W-byte bus values most significant byte first, and the direct accesses that bypass the
// FLASH hooks (a program operation returns a failed reply, the others raise it).
#pragma once
#include <cstdint>

#include "core/timing.h"
#include "debug/access.h"
#include "link/emu_state.h"
#include "load/flash/flash.h"

namespace flashbus {

// A W-byte bus value, most significant byte first.
using Bus = std::uint64_t;

inline Bus Pattern(std::uint8_t command, int deviceWidth) {
    Bus v = 0;
    int d = deviceWidth == 2 || deviceWidth == 4 ? deviceWidth : 1;
    for (int i = 0; i < 8; ++i) v = (v << 8) | ((i % d) == d - 1 ? command : 0);
    return v;
}
inline Bus Take(Bus pattern, int w) { return w >= 8 ? pattern : pattern >> (8 * (8 - w)); }

inline void ToBytes(Bus v, int w, std::uint8_t* out) {
    for (int i = w - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}
inline Bus FromBytes(const std::uint8_t* in, int w) {
    Bus v = 0;
    for (int i = 0; i < w; ++i) v = (v << 8) | in[i];
    return v;
}

// Direct accesses; null on success, else the failed reply.
inline LinkMessage* Put(AddressValue a, Bus v, int w) {
    std::uint8_t b[8] = {};   // (GCC cannot see that ToBytes fills the w bytes written)
    ToBytes(v, w, b);
    return EMU_WriteMemoryRaw(a, static_cast<std::uint32_t>(w), w, b);
}
inline LinkMessage* Get(AddressValue a, int w, Bus* out) {
    std::uint8_t b[8];
    LinkMessage* m = EMU_ReadMemoryRaw(a, static_cast<std::uint32_t>(w), w, b);
    if (!m) *out = FromBytes(b, w);
    return m;
}
// In erase, begin and end a failed access raises its link error.
inline void PutOrRaise(AddressValue a, Bus v, int w) {
    if (LinkMessage* m = Put(a, v, w)) EMU_CompleteOrRaise(m);
}
inline Bus GetOrRaise(AddressValue a, int w) {
    Bus v = 0;
    if (LinkMessage* m = Get(a, w, &v)) EMU_CompleteOrRaise(m);
    return v;
}

inline AddressValue At(const FlashSector* s, std::uint32_t offset) { return AddressValue{offset, s->start.access}; }
inline AddressValue ResetAddress(const FlashSector* s) {
    AddressValue a{s->start.offset + FLASH_AddressOffset(), s->start.access};
    EMU_ApplyDataClass(&a);
    return a;
}
inline int Width(const FlashSector* s) { return static_cast<int>(s->busWidth > 8 ? 8 : s->busWidth); }

inline void Progress(std::uint32_t remaining) {
    if ((remaining & 15) == 0) HOST_RefreshDisplay();
}

}  // namespace flashbus
