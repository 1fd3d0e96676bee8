// Target function calls: a two-byte return stub and the arguments on the target stack (or in the
// argument registers) by the program's calling convention, the stack pointer and the PC set, a run
// to the stub, the result read while the registers still hold it, and the registers restored.
#include "hll/hll_call.h"

#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/module.h"
#include "core/timing.h"
#include "debug/device.h"
#include "debug/go.h"
#include "debug/regcmds.h"
#include "hll/hll_frame.h"
#include "sym/sym_frame.h"
#include "sym/sym_target.h"

namespace {

// bra to itself: where the called function returns to; the temporary breakpoint stops it there.
constexpr std::uint8_t kStub[2] = {0x40, 0xFE};
constexpr std::uint32_t kWaitMs = 1000;
constexpr int kWaits = 12;
constexpr int kArgumentWords = 3;  // R0-R2 (ER0-ER2) of the GNU register convention
constexpr int kPairBase = 56;      // register index of the pair Rn:Rn+1 is this plus n
constexpr int kResultByte = 40;    // register index of R0L
constexpr std::uint8_t kMethodKind = 23;

std::uint32_t Convention() {
    const ProgramFormat* f = HLL_Language();
    return f ? f->loaderWord : 0;
}

bool Integral(std::uint8_t k) {
    return k == HK_SIGNED || k == HK_UNSIGNED || k == HK_ENUM || k == HK_RANGE || k == HK_SET || k == HK_CHAR ||
           k == HK_BOOL || k == HK_BIT;
}

struct Callee {
    std::uint32_t address;
    std::uint32_t accessClass;
    HllType* result;
};

Callee CalleeAddress(HllValue* c) {
    HllType* t = HLL_Resolve(c->type);
    const SymRegisterBlock* regs = SYM_TargetAccess().currentRegisters();
    switch (t->typeKind) {
    case HK_FUNCTION:
        return {c->address + static_cast<std::uint32_t>(c->offset), c->accessClass ? c->accessClass : regs->programClass,
                static_cast<HllType*>(t->kindData)};
    case HK_POINTER: {
        HllType* target = t->kindData ? HLL_Resolve(static_cast<HllType*>(t->kindData)) : nullptr;
        // A method's type (of a pointer to a member function) gives its result like a function's.
        HllType* result = target && (target->typeKind == HK_FUNCTION || target->typeKind == kMethodKind)
                              ? static_cast<HllType*>(target->kindData)
                              : nullptr;
        return {static_cast<std::uint32_t>(HLL_ValueObjectToInt64(c)), regs->programClass, result ? result : HLL_Builtin(0)};
    }
    case HK_SIGNED: case HK_UNSIGNED:
        return {static_cast<std::uint32_t>(HLL_ValueObjectToInt64(c)), regs->programClass, HLL_Builtin(0)};
    case HK_VOID13: {
        HllValue* a = HLL_AddressOf(c);
        return {static_cast<std::uint32_t>(HLL_ValueObjectToInt64(a)), c->accessClass, HLL_Builtin(0)};
    }
    default: HLL_RaiseError("#hll_noftype");
    }
}

HllType* PromotedType(HllType* type, std::uint32_t cc) {
    if (cc & SYM_CALL_PROTOTYPES) return type;
    HllType* t = HLL_Resolve(type);
    if (Integral(t->typeKind)) {
        if ((cc & SYM_CALL_SHORT_PROMOTION) && t->size < HLL_Builtin(4)->size) return HLL_Builtin(4);
        return t->size < HLL_Builtin(5)->size ? HLL_Builtin(5) : type;
    }
    if (t->typeKind == HK_REAL && !(cc & SYM_CALL_KEEP_REALS) && t->size < HLL_Builtin(14)->size) return HLL_Builtin(14);
    return type;
}

// One argument as it is passed: its bytes, most significant first, in `slot` bytes (narrower
// values in the slot's low end, integers extended by their sign).
struct Passed {
    std::vector<std::uint8_t> bytes;
    bool aggregate;
};

Passed Bytes(HllValue* v, int slot) {
    HllType* t = HLL_Resolve(v->type);
    const int size = static_cast<int>(t->size);
    const int width = size > slot ? (size + slot - 1) / slot * slot : slot;
    Passed p{std::vector<std::uint8_t>(static_cast<std::size_t>(width), 0),
             t->typeKind == HK_STRUCT || t->typeKind == HK_UNION};
    if (Integral(t->typeKind) || t->typeKind == HK_POINTER) {
        const std::int64_t x = HLL_ValueObjectToInt64(v);
        for (int i = 0; i < width; ++i) p.bytes[static_cast<std::size_t>(width - 1 - i)] = static_cast<std::uint8_t>(i < 8 ? x >> (8 * i) : x < 0 ? -1 : 0);
        return p;
    }
    // Reals and aggregates go as their bytes, pushed in pieces of the value's cache.
    for (int q = 0; q < size; q += HLL_CACHE_SIZE) {
        const int n = size - q < HLL_CACHE_SIZE ? size - q : HLL_CACHE_SIZE;
        const std::uint8_t* b = HLL_ValueBytes(v, q, n);
        if (!b) HLL_RaiseError("#hll_faterr");
        std::memcpy(p.bytes.data() + (width - size) + q, b, static_cast<std::size_t>(n));
    }
    return p;
}

struct Frame {
    std::uint32_t sp;
    std::uint32_t dataClass;
    void Push(const std::vector<std::uint8_t>& bytes) {
        sp -= static_cast<std::uint32_t>(bytes.size());
        HLL_WriteTarget(sp, dataClass, bytes.data(), static_cast<int>(bytes.size()));
    }
};

void WriteRegisterWord(int index, std::uint32_t mask, std::uint32_t value) {
    const int r = SYM_TargetAccess().writeRegister(index, mask, value);
    if (r != 1) SYM_RaiseTargetStatus(r);
}

std::uint32_t Word(const std::uint8_t* b, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
}

// Register n of the argument registers gets the bytes: ERn on the 32-bit CPUs, Rn (a 4-byte value
// in Rn and Rn+1, the high half first) on the H8/300.
void ArgumentRegister(int n, const std::vector<std::uint8_t>& b, bool cpu32) {
    const int size = static_cast<int>(b.size());
    if (cpu32) {
        WriteRegisterWord(SYM_REG_ER0 + n, 0xFFFFFFFFu, Word(b.data() + (size > 4 ? size - 4 : 0), size > 4 ? 4 : size));
        return;
    }
    for (int k = 0; k < size / 2; ++k) WriteRegisterWord(SYM_REG_R0 + n + k, 0xFFFF, Word(b.data() + 2 * k, 2));
}

// The GNU layout: the return-area pointer (when there is one) and the arguments fill the words of
// R0-R2 in order while they fit, the rest is pushed, last first, in word slots.
void PlaceGnu(Frame& f, const std::vector<HllValue*>& values, std::uint32_t cc) {
    const bool cpu32 = SYM_CpuIs32Bit();
    const int word = cpu32 ? 4 : 2;
    std::vector<Passed> stack;
    int used = 0;
    for (HllValue* v : values) {
        Passed p = Bytes(v, word);
        const int size = static_cast<int>(p.bytes.size());
        if ((cc & SYM_CALL_REGISTERS) && !p.aggregate && used + size <= kArgumentWords * word) ArgumentRegister(used / word, p.bytes, cpu32);
        else stack.push_back(std::move(p));
        used += size;
    }
    for (std::size_t k = stack.size(); k-- > 0;) f.Push(stack[k].bytes);
}

// The general layout of the calling-convention word: promoted values pushed in source order or
// last first; with the register flag the first (and a second) argument taken back into registers.
void PlaceGeneral(Frame& f, const std::vector<HllValue*>& values, bool returnArea, std::uint32_t cc) {
    const int n = static_cast<int>(values.size()) - (returnArea ? 1 : 0);
    std::vector<std::uint32_t> before(values.size());
    std::vector<Passed> passed;
    for (HllValue* v : values) passed.push_back(Bytes(v, static_cast<int>(HLL_Resolve(v->type)->size)));
    auto push = [&](int k) {
        before[static_cast<std::size_t>(k)] = f.sp;
        f.Push(passed[static_cast<std::size_t>(k)].bytes);
    };
    if (cc & SYM_CALL_SOURCE_ORDER) for (int k = 0; k < n; ++k) push(k);
    else for (int k = n; k-- > 0;) push(k);
    if (returnArea) push(n);
    if (!(cc & SYM_CALL_REGISTERS) || n == 0) return;
    const std::vector<std::uint8_t>& first = passed[0].bytes;
    if (passed[0].aggregate || first.size() > 4) return;
    // The push made last is undone: the return-area pointer's, else the first argument's when the
    // arguments went last first.
    const int last = returnArea ? n : (cc & SYM_CALL_SOURCE_ORDER) ? n - 1 : 0;
    f.sp = before[static_cast<std::size_t>(last)];
    const bool model = SYM_CpuIs32Bit();
    const bool second = (cc & SYM_CALL_SECOND_NUMBERING) != 0;
    const bool wide = first.size() > 2;
    const int reg = model ? (second ? (wide ? 6 : 14) : (wide ? 0 : 8)) : (second ? (wide ? 13 : 14) : (wide ? 8 : 9));
    HLL_WriteRegister(reg, first.data(), static_cast<int>(first.size()));
    if (n >= 2 && !second && passed[1].bytes.size() <= 4 && !passed[1].aggregate) {
        f.sp += static_cast<std::uint32_t>(passed[1].bytes.size());
        HLL_WriteRegister(wide ? 1 : 9, passed[1].bytes.data(), static_cast<int>(passed[1].bytes.size()));
    }
}

// The function's "return" variable gives where the result is; 0 when it has none.
SymbolItem* ReturnItem(const FunctionRecord* function) {
    if (!function || !function->scope) return nullptr;
    for (SymbolItem* i = function->scope->next; i && i->kind != SYM_KIND_BLOCK; i = i->next)
        if (i->kind == SYM_KIND_VARIABLE && i->nameLength == 6 && std::memcmp(i->name, "return", 6) == 0) return i;
    return nullptr;
}

// The register the GNU compilers return a value of that size in: R0L, R0, ER0 (R0:R1 on the H8/300).
int GnuResultRegister(std::uint32_t size) {
    if (size == 1) return kResultByte;
    if (size == 2) return SYM_REG_R0;
    return SYM_CpuIs32Bit() ? SYM_REG_ER0 : kPairBase;
}

HllValue* ReadResult(const FunctionRecord* function, HllType* result, bool viaMemory, std::uint32_t area,
                     std::uint32_t dataClass, std::uint32_t cc) {
    HllType* r = HLL_Resolve(result);
    if (r->typeKind == HK_VOID || r->typeKind == HK_VOID13) return HLL_NewTypeOnlyValue(HLL_Builtin(0), HLL_STORE_NONE);
    SymbolItem* item = ReturnItem(function);
    // Without a "return" variable (stabs have none) the GNU convention says where the result is.
    const bool gnu = !item && (cc & SYM_CALL_GNU);
    if (!item && !gnu) return HLL_NewTypeOnlyValue(HLL_Builtin(0), HLL_STORE_NONE);
    HllValue* v;
    if (viaMemory) {
        v = HLL_NewMemoryValue(result, area, dataClass);
    } else if (gnu || (item->itemClass & SYM_CLASS_REGISTER)) {
        v = HLL_NewValue(result);
        v->storage = HLL_STORE_REGISTER;
        v->reg = gnu ? GnuResultRegister(r->size) : static_cast<std::int32_t>(item->start);
        // On the H8/300 a 4-byte result is a register pair.
        if (!gnu && !SYM_CpuIs32Bit() && r->size > 2 && v->reg < 8) v->reg += kPairBase;
    } else {
        auto* copy = static_cast<SymbolLocal*>(HLL_ScratchAlloc(sizeof(SymbolLocal)));
        std::memcpy(copy, item, sizeof(SymbolLocal));
        copy->liveStart = 0;
        copy->liveEnd = 0xFFFFFFFFu;
        v = HLL_SymbolValue(copy);
    }
    HLL_ReadValue(v, 0);
    return HLL_CopyValue(v);
}

}  // namespace

void HLL_SaveRegistersForCall() { EMU_CopyRegistersToSpare(); }

HllValue* HLL_CallTargetFunc(HllValue* callee, int n, HllValue** args) {
    const int mode = HLL_SideEffectMode();
    if (mode >= 0 || mode == -3) HLL_RaiseError("#hll_fcnoni");
    const std::uint32_t cc = Convention();
    const Callee c = CalleeAddress(callee);
    const FunctionRecord* function = SYM_FindFunction(c.address);
    if (function) SYM_GetFrameInfo(const_cast<FunctionRecord*>(function));
    // The arguments against the parameters: references by address, conversions to the parameter types.
    std::vector<HllValue*> values;
    SymbolItem* param = function && function->scope ? function->scope->next : nullptr;
    for (int k = 0; k < n; ++k) {
        HllValue* a = args[k];
        HllType* at = HLL_Resolve(a->type);
        if (at->typeKind == HK_ARRAY || at->typeKind == HK_EXTRACT || at->typeKind == HK_PACKED) HLL_RaiseError("#hll_callipar");
        const bool isParam = param && (param->itemClass & SYM_CLASS_PARAMETER);
        HllType* pt = isParam ? HLL_SymbolType(param) : nullptr;
        HllType* rt = pt ? HLL_Resolve(pt) : nullptr;
        // A reference parameter gets the object's address, as wide as the program's references.
        if (rt && rt->typeKind == HK_REFERENCE && at->typeKind != HK_REFERENCE && a->storage == HLL_STORE_MEMORY)
            a = HLL_Cast(HLL_NewPointerTypeSized(static_cast<HllType*>(rt->kindData), static_cast<int>(rt->size)), HLL_AddressOf(a));
        else if (pt && (cc & SYM_CALL_PROTOTYPES) && HLL_Resolve(pt)->typeKind != HK_REFERENCE)
            a = HLL_Cast(pt, a);
        else
            a = HLL_Cast(PromotedType(a->type, cc), a);
        values.push_back(a);
        if (isParam) param = param->next;
    }
    HllType* r = HLL_Resolve(c.result);
    const bool viaMemory = r->typeKind == HK_ARRAY || r->typeKind == HK_STRUCT || r->typeKind == HK_UNION || r->size > 4;
    const SymRegisterBlock* regs = SYM_TargetAccess().currentRegisters();
    Frame f{regs->r[SYM_REG_SP], regs->dataClass};
    f.sp -= sizeof kStub;
    const std::uint32_t stub = f.sp;
    HLL_WriteTarget(stub, f.dataClass, kStub, sizeof kStub);
    std::uint32_t area = 0;
    if (viaMemory) {
        f.sp -= r->size;
        area = f.sp;
        HllValue* pointer = HLL_NewIntValue(HLL_Builtin(15), static_cast<std::int32_t>(area));
        if (cc & SYM_CALL_GNU) values.insert(values.begin(), pointer);
        else values.push_back(pointer);
    }
    if (cc & SYM_CALL_GNU) PlaceGnu(f, values, cc);
    else PlaceGeneral(f, values, viaMemory, cc);
    // The return address: as wide as the CPU's calls push it.
    const int width = SYM_TargetAccess().pointerSize();
    std::vector<std::uint8_t> ret(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) ret[static_cast<std::size_t>(width - 1 - i)] = static_cast<std::uint8_t>(stub >> (8 * i));
    f.Push(ret);
    WriteRegisterWord(SYM_REG_SP, 0xFFFFFFFFu, f.sp);
    WriteRegisterWord(SYM_REG_PC, 0xFFFFFFFFu, c.address);
    EMU_ReadRegistersNow();
    // Prepared only: the target stands at the function's entry, ready for stepping.
    if (mode == -2) HLL_RaiseError(nullptr);
    // A failing start is seen as the missing stop below.
    CBF_RunCatching([&] { EMU_GoTillAddress(stub, regs->programClass); });
    for (int waits = 0; EMU_WaitAndAfterStop(kWaitMs);) {
        if (HOST_CheckBreak(0)) {
            HOST_ReportInterrupted();
            HLL_RaiseError(nullptr);
        }
        if (++waits >= kWaits) HLL_RaiseError("#hll_timeout");
    }
    if (SYM_TargetAccess().currentRegisters()->r[SYM_REG_PC] != stub) HLL_RaiseError("#hll_callfail");
    HllValue* result = ReadResult(function, c.result, viaMemory, area, f.dataClass, cc);
    EMU_SwapRegisterSets();
    EMU_ReadRegistersNow();
    HOST_BroadcastCommandDone(1);
    return result;
}
