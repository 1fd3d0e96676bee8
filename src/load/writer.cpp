// The target memory writer: loaders hand their decoded blocks here, and the writer applies the
// write options of the load (verify, partial verify, access width, byte split and swap, dual-port
// access, virtual memory) and writes through the debugger core's memory access layer; savers take
// target memory from it. Where the link works asynchronously a block's write is started and the
// loader goes on; a block that would have to wait for the link joins a queue, which the load
// driver drains between the loader's steps, in order. The first failure a completion reports
// stops the load.
#include <cstring>
#include <deque>
#include <vector>

#include "core/timing.h"
#include "debug/access.h"
#include "debug/device.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "load/flash/flash.h"
#include "load/load_internal.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

// A write waiting for the link: a block, or a piece smaller than its unit (read, patched, written).
struct QueuedWrite {
    enum Kind { kBlock = 1, kUnit = 3 };
    Kind kind;
    AddressValue address;
    std::uint32_t length;
    int width;
    int verify;   // as when it was queued; 1 goes as a write, then again as a compare (2)
    std::vector<std::uint8_t> data;
};

constexpr std::uint32_t kQueuedStepMs = 30, kStepMs = 1000;

struct WriterState {
    LoadWriterSettings settings{};
    std::deque<QueuedWrite> queue;
    int registerCount = 0;
    int registerIndex[16] = {};
    std::uint32_t registerValue[16] = {};
    bool warned = false;
};
WriterState g_w;

constexpr int kCpuAlignment = 2;

const char* EmulatorErrorKey(int status) {
    const char* key = EMU_ErrorInfo(status).key;
    return key ? key : "#emu_errfatal";
}

int Failed(const LinkMessage* m) {
    g_w.settings.writeError = 1;
    if (!g_w.warned) {
        g_w.warned = true;
        LOAD_Warning(EmulatorErrorKey(LINK_Status(m)));
    }
    return -1;
}

int Write(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    LinkMessage* m = EMU_WriteMemory(a, length, width, data, g_w.settings.verifyMode, 0);
    if (LINK_Status(m) != 1) return Failed(m);
    return 1;
}

void OnWriteDone(LinkMessage* m, std::uintptr_t) {
    if (LINK_Status(m) != 1) Failed(m);
}

// A block's write: started, its completion reports a failure, when writes go asynchronously.
int Send(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data, int verify) {
    if (!g_w.settings.asyncWrites) {
        LinkMessage* m = EMU_WriteMemory(a, length, width, data, verify, 0);
        return LINK_Status(m) != 1 ? Failed(m) : 1;
    }
    LINK_SetCompletion(EMU_WriteMemory(a, length, width, data, verify, 1), OnWriteDone, 0);
    return g_w.settings.writeError ? -1 : 1;
}

int SendBlock(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data, int verify) {
    if (HIPER_Active() ? HIPER_SendBlock(a.offset, length, data) < 0 : Send(a, length, width, data, verify) < 0)
        return -1;
    LOAD_Options().codeDone += length;
    return 1;
}

// A piece smaller than the access width: read the unit around it, patch, write the unit.
int SendPartialUnit(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data, int verify) {
    std::uint8_t unit[8];
    AddressValue base{a.offset & ~static_cast<std::uint32_t>(width - 1), a.access};
    LinkMessage* m = EMU_ReadMemory(base, static_cast<std::uint32_t>(width), width, 0);
    if (LINK_Status(m) != 1) return Failed(m);
    std::memcpy(unit, m->data(), static_cast<std::size_t>(width));
    std::memcpy(unit + (a.offset - base.offset), data, length);
    return Send(base, static_cast<std::uint32_t>(width), width, unit, verify);
}

void SetQueueEmpty() {
    g_w.queue.clear();
    LOAD_Context().stepBudget = kStepMs;
}

// Sends the queue's head: 1, or -1 after a failure.
int SendQueued() {
    if (g_w.settings.writeError) return -1;
    QueuedWrite& q = g_w.queue.front();
    const int verify = q.verify == 1 ? 0 : q.verify;
    const int r = q.kind == QueuedWrite::kUnit ? SendPartialUnit(q.address, q.length, q.width, q.data.data(), verify)
                                                : SendBlock(q.address, q.length, q.width, q.data.data(), verify);
    if (q.verify == 1) {
        q.verify = 2;   // the same data once more, compared
        return r;
    }
    g_w.queue.pop_front();
    if (g_w.queue.empty()) SetQueueEmpty();
    return r;
}

// A write that cannot go now (the link still works on one, or it must be verified) joins the
// queue: 1 queued, 0 the caller writes it itself, -1 a failure.
int Queue(QueuedWrite::Kind kind, AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    const bool queued = !g_w.queue.empty();
    if (!queued && !(g_w.settings.asyncWrites &&
                     (LINK_IsMessagePending() || g_w.settings.verifyMode != 0 || HIPER_Active())))
        return 0;
    if (LOAD_DrainQueue() < 0) return -1;
    if (queued && g_w.queue.empty()) return 0;
    g_w.queue.push_back(QueuedWrite{kind, a, length, width, g_w.settings.verifyMode,
                                    std::vector<std::uint8_t>(data, data + length)});
    LOAD_Context().stepBudget = kQueuedStepMs;
    return 1;
}

int WriteUnits(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    if (g_w.settings.writeError) return -1;
    if (const int q = Queue(QueuedWrite::kBlock, a, length, width, data)) return q;
    return SendBlock(a, length, width, data, g_w.settings.verifyMode);
}

int WritePartialUnit(AddressValue a, std::uint32_t length, int width, const std::uint8_t* data) {
    if (g_w.settings.writeError) return -1;
    if (const int q = Queue(QueuedWrite::kUnit, a, length, width, data)) return q;
    return SendPartialUnit(a, length, width, data, g_w.settings.verifyMode);
}

int WriteWithWidth(AddressValue a, std::uint32_t length, const std::uint8_t* data) {
    int w = g_w.settings.width;
    if (w == 1) return WriteUnits(a, length, 1, data);
    if (w > 1) {
        std::uint32_t uw = static_cast<std::uint32_t>(w);
        std::uint32_t head = (uw - (a.offset & (uw - 1))) & (uw - 1);
        if (head > length) head = length;
        if (head && WritePartialUnit(a, head, w, data) < 0) return -1;
        a.offset += head, data += head, length -= head;
        std::uint32_t middle = length & ~(uw - 1);
        if (middle && WriteUnits(a, middle, w, data) < 0) return -1;
        a.offset += middle, data += middle, length -= middle;
        if (length && WritePartialUnit(a, length, w, data) < 0) return -1;
        return 1;
    }
    w = !(a.offset & 3) && !(length & 3) ? 4 : !(a.offset & 1) && !(length & 1) ? 2 : 1;
    if (length > 32 && w < kCpuAlignment && !g_w.settings.dualPort) {
        std::uint32_t head = a.offset & (kCpuAlignment - 1);
        if (head) head = kCpuAlignment - head;
        std::uint32_t middle = (length - head) & ~static_cast<std::uint32_t>(kCpuAlignment - 1);
        std::uint32_t tail = length - head - middle;
        if (head && WriteUnits(a, head, w, data) < 0) return -1;
        AddressValue m{a.offset + head, a.access};
        if (WriteUnits(m, middle, kCpuAlignment, data + head) < 0) return -1;
        AddressValue t{m.offset + middle, a.access};
        if (tail && WriteUnits(t, tail, w, data + head + middle) < 0) return -1;
        return 1;
    }
    return WriteUnits(a, length, w, data);
}

}  // namespace

LoadWriterSettings& LOAD_Writer() { return g_w.settings; }

void LOAD_ResetWriter() {
    g_w.settings = LoadWriterSettings{};
    // Flash programming answers each write itself: its writes go one by one.
    g_w.settings.asyncWrites = LINK_AsyncMode() && FLASH_Mode() == 0;
    g_w.registerCount = 0;
    g_w.warned = false;
    SetQueueEmpty();
}

int LOAD_DrainQueue() {
    if (g_w.settings.writeError) return -1;
    while (!g_w.queue.empty()) {
        if (LINK_IsMessagePending()) return 1;
        if (SendQueued() < 0) return -1;
        HOST_RefreshDisplay();
    }
    return 1;
}

bool LOAD_WritesQueued() { return !g_w.queue.empty(); }

void LOAD_SetAsyncWrites(int on) { g_w.settings.asyncWrites = on; }

int LOAD_WriteTarget(AddressValue a, std::uint32_t length, const std::uint8_t* data) {
    LoadWriterSettings& s = g_w.settings;
    LoadOptions& o = LOAD_Options();
    if (s.writeError) return -1;
    if (s.dualPort) a.access |= 0x80000000u;
    SYM_AddLoadedRange(a.offset, a.access, length);
    if (s.virtualMemory) {
        AddressValue v{a.offset, (a.access & 0xFFFFu) | ACCESS_HOST};
        LinkMessage* m = EMU_WriteMemory(v, length, 1, data, s.verifyMode, 0);
        if (LINK_Status(m) != 1) return Failed(m);
        if (s.virtualMemory == 1) {
            o.codeDone += length;
            return 1;
        }
    }
    if (!o.loadCode) return 1;
    const int savedVerify = s.verifyMode;
    if (s.partialVerify) {
        ++s.partialVerify;
        s.verifyMode = (s.partialVerify & 15) == 0 ? 1 : 0;
    }
    int result = 1;
    if (s.splitStride) {
        o.codeDone += length;
        if (s.swap) {
            std::uint8_t piece[256];
            for (std::uint32_t done = 0; done < length && result > 0;) {
                std::uint32_t n = length - done < 256 ? length - done : 256;
                for (std::uint32_t i = 0; i < n; ++i) piece[i] = data[done + (i ^ 1u)];
                // A last byte without partner stays where it is.
                if ((n & 1) && done + n == length) piece[n - 1] = data[done + n - 1];
                result = Write(AddressValue{a.offset + done, a.access}, n, 0, piece);
                done += n;
            }
        } else {
            for (std::uint32_t i = 0; i < length && result > 0; ++i)
                result = Write(AddressValue{(a.offset + i) * s.splitStride + s.splitOffset, a.access}, 1, 1, data + i);
        }
    } else if (DIFF_Mode()) {
        if (DIFF_RecordBlock(a.offset, length, data) < 0) result = -1;
        else if (DIFF_Mode() == 2) o.codeDone += length;
        else result = WriteWithWidth(a, length, data);
    } else {
        result = WriteWithWidth(a, length, data);
    }
    if (s.partialVerify) s.verifyMode = savedVerify;
    return result < 0 ? -1 : 1;
}

int LOAD_FillTarget(AddressValue a, std::uint32_t count, const std::uint8_t* fill) {
    std::vector<std::uint8_t> bytes(count < 4096 ? count : 4096, *fill);
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t n = count - done < 4096 ? count - done : 4096;
        if (LOAD_WriteTarget(AddressValue{a.offset + done, a.access}, n, bytes.data()) < 0) return -1;
        done += n;
    }
    return 1;
}

int LOAD_ClipAddress(AddressValue* a, std::uint32_t* length, const std::uint8_t** data) {
    const LoadOptions& o = LOAD_Options();
    if (!o.rangeGiven) {
        a->offset += o.baseAddress.offset;
        return *length > 0;
    }
    std::uint64_t start = a->offset, end = start + *length;   // end exclusive
    if (end <= o.baseAddress.offset) return 0;
    if (start > o.rangeEnd) return 0;
    if (start < o.baseAddress.offset) {
        std::uint32_t cut = static_cast<std::uint32_t>(o.baseAddress.offset - start);
        if (data) *data += cut;
        start = o.baseAddress.offset;
    }
    if (end > static_cast<std::uint64_t>(o.rangeEnd) + 1) end = static_cast<std::uint64_t>(o.rangeEnd) + 1;
    a->offset = static_cast<std::uint32_t>(start);
    *length = static_cast<std::uint32_t>(end - start);
    return *length > 0;
}

int LOAD_WriteCallback(std::uint32_t kind, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
    EMU_MarkTargetChanged();
    if (kind & 0xFF00u) {
        if (kind == LOAD_KIND_START && offset == 1) {
            std::uint32_t v;
            std::memcpy(&v, data, 4);
            return LOAD_QueueRegister(REG_PC, v);
        }
        return 0;
    }
    const LoadOptions& o = LOAD_Options();
    std::uint64_t address = static_cast<std::uint64_t>(o.baseAddress.offset) + offset;
    if (address > o.rangeEnd) return 0;
    int result = 1;
    if (address + length - 1 > o.rangeEnd && length) {
        length = static_cast<std::uint32_t>(o.rangeEnd - address + 1);
        result = 0;
    }
    AddressValue a{static_cast<std::uint32_t>(address), o.baseAddress.access};
    if (length && LOAD_WriteTarget(a, length, data) < 0) return -1;
    if (SymbolProgram* p = SYM_CurrentProgram(); p && length) {
        if (a.offset < p->start) p->start = a.offset;
        if (a.offset + length - 1 > p->end || p->end == 0) p->end = a.offset + length - 1;
    }
    return result;
}

int LOAD_ReadCallback(std::uint32_t kind, std::uint32_t* address, std::uint8_t* data, std::uint32_t* length) {
    if (kind & 0xFF00u) return 0;
    LoadOptions& o = LOAD_Options();
    LoadWriterSettings& s = g_w.settings;
    std::uint32_t position = o.baseAddress.offset;
    if (o.rangeEnd != 0xFFFFFFFFu && position == o.rangeEnd + 1) return 0;
    if (position > o.rangeEnd) return 0;
    std::uint64_t room = static_cast<std::uint64_t>(o.rangeEnd) - position + 1;
    std::uint32_t n = *length;
    if (n > room) n = static_cast<std::uint32_t>(room);
    if (n == 0) return 0;
    *address = position;
    o.baseAddress.offset = position + n;
    if (position + n == 0) o.rangeEnd = 0;   // the top of the address space was read
    *length = n;
    AddressValue a{position, o.baseAddress.access};
    auto check = [](int status) {
        if (status != 1) LOAD_Error(EmulatorErrorKey(status));
    };
    if (s.splitStride) {
        for (std::uint32_t i = 0; i < n; ++i)
            check(EMU_ReadMemoryBlock(AddressValue{(position + i) * s.splitStride + s.splitOffset, a.access}, 1, 1,
                                      data + i));
        return 1;
    }
    int w = s.width ? s.width : !(position & 3) && !(n & 3) ? 4 : !(position & 1) && !(n & 1) ? 2 : 1;
    if (w == 1 || (!(position % static_cast<std::uint32_t>(w)) && !(n % static_cast<std::uint32_t>(w)))) {
        check(EMU_ReadMemoryBlock(a, n, w, data));
        return 1;
    }
    // Whole units around the range, then the bytes asked for.
    std::uint32_t uw = static_cast<std::uint32_t>(w);
    std::uint32_t first = position & ~(uw - 1);
    std::uint64_t last = (static_cast<std::uint64_t>(position) + n + uw - 1) & ~static_cast<std::uint64_t>(uw - 1);
    std::vector<std::uint8_t> units(static_cast<std::size_t>(last - first));
    check(EMU_ReadMemoryBlock(AddressValue{first, a.access}, static_cast<std::uint32_t>(units.size()), w, units.data()));
    std::memcpy(data, units.data() + (position - first), n);
    return 1;
}

int LOAD_QueueRegister(int index, std::uint32_t value) {
    const LoadOptions& o = LOAD_Options();
    if (!o.loadCode || !o.setRegisters) return 1;
    if (g_w.settings.writeError) return -1;
    if (g_w.registerCount < 16) {
        g_w.registerIndex[g_w.registerCount] = index;
        g_w.registerValue[g_w.registerCount++] = value;
    }
    return 1;
}

void LOAD_WriteRegisters() {
    for (int i = 0; i < g_w.registerCount; ++i) {
        int status = LINK_WriteRegisterValue(0, g_w.registerIndex[i], 0xFFFFFFFFu, g_w.registerValue[i]);
        if (status != 1) {
            LOAD_Warning(EmulatorErrorKey(status));
            break;
        }
    }
    g_w.registerCount = 0;
}

int LOAD_FinishWrites(int interrupted) {
    if (interrupted) SetQueueEmpty();
    while (!g_w.queue.empty() && SendQueued() > 0) {
        LOAD_UpdateProgress();
        if (HOST_CheckBreak(1)) {
            SetQueueEmpty();
            LINK_DrainCompletions();
            DIFF_EndLoad();
            return 1;
        }
    }
    SetQueueEmpty();
    LINK_DrainCompletions();
    int result = 0;
    if (!interrupted && DIFF_Mode() == 2) result = DIFF_Transfer();
    DIFF_EndLoad();
    return result;
}

void LOAD_FlushWrites() {
    if (LOAD_FinishWrites(0)) HOST_ReportInterrupted();
}

LoadDisassemblerHooks& LOAD_DisassemblerHooks() {
    static LoadDisassemblerHooks hooks{};
    return hooks;
}
