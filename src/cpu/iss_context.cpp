// The interpreter context, its calling interface and the flat memory binding.
#include <cstring>

#include "cpu/cpucode.h"
#include "cpu/iss_internal.h"

namespace iss {

// Sets up the interpreter context, moves registers in and out of it, and supplies code and data
// from a byte buffer or one flat memory. ISS_Reset clears everything, bindings included, so a
// binding has to follow it before code can run from memory. Each binding here drops the direct
// pages and the known_unused mode, so an owner that wants them must set them afterwards. The
// helpers for trace addresses, exception frames and routine accesses serve the instruction
// handlers and work on the same context fields.
IssRun g_run;

namespace {

// A failed fetch returns -1 and leaves PC where it was.
std::int32_t BufferFetchImpl() {
    IssContext& c = Ctx();
    // Offset of PC inside the code bytes; anything outside them is no code.
    const std::uint32_t off = (c.reg[ISS_PC] - c.code_base) & c.width_mask;
    // A PC below the base wraps to a large offset: with 16-bit registers, base 0x1000 and PC
    // 0x0FFE give 0xFFFE, past the end of a short buffer. Both bytes must fit, so offset 2 in 3
    // bytes fails.
    if (c.code == nullptr || std::size_t(off) + 2 > c.code_size) return -1;
    c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
    return (std::int32_t(c.code[off]) << 8) | c.code[off + 1];
}

// Two different things are called advanced: the context's flag means 4-byte pointers, while the
// CPU's flag goes to extended. Address width follows the first and register width the second, so a
// CPU can have 32-bit registers with 16-bit addresses.
void SetupFromCpu(IssContext& c) {
    const CpuCode& cpu = CPU_Current();
    c.advanced = cpu.pointer_width == 4;
    c.extended = cpu.advanced;
    c.h8s = cpu.h8s;
    c.address_mask = c.advanced ? 0xFFFFFF : 0xFFFF;
    c.width_mask = c.extended ? 0xFFFFFFFF : 0xFFFF;
    c.exr_frame = cpu.h8s;
}

}  // namespace

std::int32_t FlatFetch() {
    IssContext& c = Ctx();
    const std::uint32_t a = c.reg[ISS_PC] & c.address_mask;
    if (c.flat == nullptr || std::size_t(a) + 2 > c.flat_size) return -1;
    // PC wraps at the register width, not the address width, so bits above the address are kept.
    c.reg[ISS_PC] = (c.reg[ISS_PC] + 2) & c.width_mask;
    return (std::int32_t(c.flat[a]) << 8) | c.flat[a + 1];
}

void FlatRead(std::uint32_t address, int width, std::uint32_t* value, std::uint32_t,
              std::uint32_t* value_known) {
    IssContext& c = Ctx();
    *value_known = kAll;
    *value = 0;
    // An access that is only partly inside fails as a whole, counts one fault and reads as a known
    // 0.
    if (c.flat == nullptr || std::size_t(address) + std::size_t(width) > c.flat_size) {
        ++c.flat_faults;
        return;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | c.flat[address + i];
    *value = v;
}

void FlatWrite(std::uint32_t address, int width, std::uint32_t value, std::uint32_t,
               std::uint32_t) {
    IssContext& c = Ctx();
    if (c.flat == nullptr || std::size_t(address) + std::size_t(width) > c.flat_size) {
        ++c.flat_faults;
        return;
    }
    // Stores the lowest byte last in memory, the big-endian order FlatRead expects: 0x1234 puts
    // 0x12 at address and 0x34 after it.
    for (int i = width - 1; i >= 0; --i) {
        c.flat[address + i] = std::uint8_t(value);
        value >>= 8;
    }
}

// Aligns an address register with the address the trace recorded. An expected address of 0 means
// there is nothing to check. With expected 0x2010 and disp 0x10 the register should be 0x2000; if
// it held 0x1FFC, correction becomes 4. An unknown register is filled in silently, while a known
// one that disagrees is reported first and then overwritten too.
template <class C>
void TraceCheck(C& c, unsigned reg, std::uint32_t disp, bool store) {
    const std::uint32_t expected = store ? c.expected_store : c.expected_load;
    if (expected == 0) return;
    const std::uint32_t want = (expected - disp) & c.width_mask;
    const std::uint32_t old = c.reg[reg];
    if (RegKnown(c, reg)) {
        // Compared under the address mask, so differing bits above the address do not count as a
        // mismatch.
        if (((old + disp) & c.address_mask) == (expected & c.address_mask)) return;
        if (c.trace_error) {
            c.trace_error(store ? "unexpected store address" : "unexpected load address", want);
        }
    }
    c.correction = want - old;
    c.reg[reg] = want;
    c.known[reg] = kAll;
}

// Pushes only; PC is not moved to a handler. With 4-byte pointers, CCR 0x80 and PC 0x1234 form one
// long, 0x80001234. Otherwise PC goes first, then CCR in both bytes of a word, 0x8080. EXR is
// pushed last and so must be popped first. The known masks are packed like the values.
template <class C>
void PushExceptionFrame(C& c) {
    const std::uint32_t pc = c.reg[ISS_PC], pck = c.known[ISS_PC];
    const std::uint32_t ccr = Ccr(c) & 0xFF, ccrk = c.known[ISS_CCR] & 0xFF;
    if (c.advanced) {
        Push32(c, (ccr << 24) | (pc & 0xFFFFFF), (ccrk << 24) | (pck & 0xFFFFFF));
    } else {
        Push16(c, pc & 0xFFFF, pck & 0xFFFF);
        Push16(c, (ccr << 8) | ccr, (ccrk << 8) | ccrk);
    }
    if (c.exr_frame) {
        const std::uint32_t exr = c.reg[ISS_EXR] & 0xFF, exrk = c.known[ISS_EXR] & 0xFF;
        Push16(c, (exr << 8) | exr, (exrk << 8) | exrk);
    }
}

// Meant for widths 1 and 2: anything wider is cut to 16 bits. Without a read routine the result is
// 0, and the known mask the routine returns is dropped.
std::uint32_t RoutineRead(IssRun& c, std::uint32_t a, int width, std::uint32_t ak) {
    std::uint32_t v = 0, vk = 0;
    if (c.read) {
        const RoutineCall call(c);
        c.read(a, width, &v, ak, &vk);
    }
    return width == 1 ? v & 0xFF : v & 0xFFFF;
}

void RoutineWrite(IssRun& c, std::uint32_t a, int width, std::uint32_t v, std::uint32_t ak) {
    if (!c.write) return;
    const RoutineCall call(c);
    c.write(a, width, v, ak, width == 1 ? 0xFF : 0xFFFF);
}

// The template bodies are in this source file, so other files can link only against the two
// context types instantiated here.
template void TraceCheck<IssContext>(IssContext&, unsigned, std::uint32_t, bool);
template void TraceCheck<IssRun>(IssRun&, unsigned, std::uint32_t, bool);
template void PushExceptionFrame<IssContext>(IssContext&);
template void PushExceptionFrame<IssRun>(IssRun&);

}  // namespace iss

using namespace iss;

IssContext& ISS_Context() { return Ctx(); }

std::int32_t ISS_FetchFromBuffer() { return BufferFetchImpl(); }

void ISS_Reset() {
    // Clearing the context also clears its recorder pointer, so it is saved for the settling
    // before and the dropping of decodes after.
    IssRecorder* const recorder = Ctx().recorder;
    SettleRecords(recorder);
    Ctx() = IssContext{};
    SetupFromCpu(Ctx());
    ForgetDecodesFor(recorder);
}

// The instruction in progress still completes. The flag stays 0 until it is set again, which
// ISS_Reset does.
void ISS_EndSlice() { Ctx().keep_going = 0; }
void ISS_StopSimulation() {
    Ctx().run = 0;
    Ctx().keep_going = 0;
}
std::uint32_t ISS_RunFlag() { return Ctx().run; }
std::uint32_t ISS_KeepGoing() { return Ctx().keep_going; }

void ISS_SetFlags(std::uint32_t result, std::uint32_t result_known, std::uint32_t op1,
                  std::uint32_t op2, std::uint32_t flags, int kind) {
    // Knowledge is all or nothing here: a mask of 0xFFFF counts as unknown even for a word result,
    // so callers must pass all ones.
    SetFlags(Ctx(), result, result_known == kAll, op1, op2, flags, kind);
}

int ISS_ExecuteFromBuffer(std::uint32_t address, const std::uint8_t* code, std::size_t size) {
    IssContext& c = Ctx();
    if (code == nullptr) {
        // The address argument is ignored here; the frame holds the PC already in the context.
        PushExceptionFrame(c);
        return 0;
    }
    c.reg[ISS_PC] = address & c.width_mask;
    c.known[ISS_PC] = kAll;
    c.code = code;
    c.code_size = size;
    c.code_base = c.reg[ISS_PC];
    // The routine and the bytes are the caller's only for this one instruction: put the previous
    // fetch routine back so that nothing reads the buffer after it is gone.
    const IssFetchFn previous = c.fetch;
    const IssPages* const pages = c.pages;
    c.fetch = ISS_FetchFromBuffer;
    c.pages = nullptr;   // the code comes from the buffer, the data through the routines
    const int r = ISS_Execute();
    // If the buffer routine was already installed, it is removed rather than restored, since its
    // bytes are about to be detached.
    c.fetch = previous == ISS_FetchFromBuffer ? nullptr : previous;
    c.pages = pages;
    c.code = nullptr;
    c.code_size = 0;
    if (r != 0) return 1;
    if (c.trace_regs && c.known[ISS_SP] == kAll) return -1;
    return 0;
}

// Both arrays must hold ISS_REGS words and must not overlap the context's own. The fetch routine
// is left as it was. The returned pointer is to the live registers, so writes through it take
// effect at once.
std::uint32_t* ISS_Bind(const std::uint32_t* regs, const std::uint32_t* known, IssReadFn read,
                        IssWriteFn write) {
    std::memcpy(Ctx().reg, regs, sizeof Ctx().reg);
    std::memcpy(Ctx().known, known, sizeof Ctx().known);
    Ctx().read = read;
    Ctx().write = write;
    Ctx().pages = nullptr;
    Ctx().known_unused = false;
    return Ctx().reg;
}

void ISS_SaveContext(std::uint32_t* regs, std::uint32_t* known) {
    std::memcpy(regs, Ctx().reg, sizeof Ctx().reg);
    std::memcpy(known, Ctx().known, sizeof Ctx().known);
}

void ISS_LoadContext(const std::uint32_t*, const std::uint32_t*, int) {
    // The register reconciliation of the trace context (kinds 0-2) belongs to it; every kind
    // does this set-up.
    SetupFromCpu(Ctx());
    Ctx().trace_regs = false;
    Ctx().pages = nullptr;
    Ctx().known_unused = false;
}

// The memory stays the caller's and must outlive the binding. The fault count starts again at 0 on
// each call.
void ISS_BindFlat(std::uint8_t* base, std::size_t size) {
    IssContext& c = Ctx();
    c.flat = base;
    c.flat_size = base ? size : 0;
    c.flat_faults = 0;
    c.pages = nullptr;
    c.known_unused = false;
    if (base) {
        c.fetch = FlatFetch;
        c.read = FlatRead;
        c.write = FlatWrite;
    } else if (c.fetch == FlatFetch) {
        c.fetch = nullptr;
        c.read = nullptr;
        c.write = nullptr;
    }
}
