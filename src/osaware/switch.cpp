/*
 * Turns trace records into task switches, service values and the lines that show them. Apart from
 * TASK_CheckOrtiSwitch, the record functions ask their sources in one order: the configuration's
 * program, the extension, ORTI, then a plain fallback. The three preparation functions have to run
 * first, since they store in slotEntries 0 to 2 the entries that are later run on the records. The
 * caller's frame carries state from record to record, so one frame has to serve a whole pass.
 */
#include "osaware/switch.h"

#include <cstring>
#include <string>

#include "osaware/config.h"
#include "osaware/ext_services.h"
#include "osaware/orti.h"
#include "osaware/task.h"
#include "trace/source.h"
#include "win/output.h"

namespace {

constexpr std::uint32_t kClassMask = 0x70, kClassKernel = 0x40, kClassExit = 0x60, kClassTask = 0x70;

TraceRecord Read(std::int32_t record, TaskTraceReader reader) {
    TraceRecord r{};
    reader(record, &r);
    return r;
}

// A word outside the frame reads as 0 and, in SetWord, is not written; word 2 needs a frame of at
// least 12 bytes.
std::uint32_t Word(const TaskFrame& f, int k) {
    std::uint32_t v = 0;
    if (f.size >= static_cast<std::size_t>(4 * k + 4)) std::memcpy(&v, f.base + 4 * k, 4);
    return v;
}
void SetWord(TaskFrame& f, int k, std::uint32_t v) {
    if (f.size >= static_cast<std::size_t>(4 * k + 4)) std::memcpy(f.base + 4 * k, &v, 4);
}

// Runs a program on the trace record: the run, and the records it moved on.
TaskRun RunOnRecord(std::size_t program, std::int32_t record, TaskTraceReader reader, TaskFrame frame, int* used) {
    TASK_SetTraceRecord(record, reader);
    const TaskRun run = TASK_RunProgram(program, frame);
    // The position has to be read before the next line resets it; its distance from the start is
    // the number of records the program took.
    if (used) *used = TASK_TraceRecordNumber() - record;
    TASK_SetTraceRecord(0, nullptr);
    return run;
}

void RunSlot(int slot, TaskFrame frame) {
    TaskConfiguration& c = TASK_Config();
    // An empty slot stores 0, so that no entry from an earlier preparation is run on the records.
    c.slotEntries[slot] = c.slots[slot] ? TASK_RunProgram(c.slots[slot], frame).next : 0;
}

bool At(const OrtiOsVariable& v, const TraceRecord& r) { return v.present && r.address.offset == v.address.offset; }
bool IsWrite(const TraceRecord& r) { return (r.cycleClass & TRACE_CYCLE_WRITE) != 0; }
std::string Hex8(std::uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

}  // namespace

// Each preparation runs the configuration's program, else the extension's start routine.
void TASK_StatisticInit(TaskFrame frame) {
    RunSlot(0, frame);
    if (!TASK_Config().slots[0]) EXT_AnalyzerListStart();
}
void TASK_LoadSwitchInfo(TaskFrame frame) {
    std::uint32_t words[4] = {};
    RunSlot(1, frame);
    if (TASK_Config().slots[1]) {
        for (int k = 0; k < 4; ++k) words[k] = Word(frame, k);
    } else if (!EXT_StatisticsStart(words)) {
        return;
    }
    // Reached only when a program or the extension supplied the four words; without either, the
    // old parameters stay.
    TaskSwitchParameters& p = TASK_Config().switches;
    p.magicSize = words[0];
    p.magicAddress = words[1];
    p.switchAddress[0] = words[2];
    p.switchAddress[1] = words[3];
}
void TASK_RunStatisticStep(TaskFrame frame) {
    RunSlot(2, frame);
    if (!TASK_Config().slots[2]) EXT_TaskStateStart();
}

// Joins the bytes of successive records, the first as the highest, and returns how many records it
// used. With size 2, records holding 12 and then 34 give 0x1234 and a count of 2. It takes at most
// four bytes and four records. Only sizes below 4 are masked, because shifting a 32-bit value by
// 32 is undefined.
int ORTI_AssembleTraceValue(std::int32_t record, TaskTraceReader reader, std::uint32_t* value) {
    const std::uint32_t size = ORTI_RunningTask().size;
    std::uint32_t v = 0, have = 0;
    int used = 0;
    while (have < std::min<std::uint32_t>(size, 4) && used < 4) {
        const TraceRecord r = Read(record + used, reader);
        ++used;
        for (int k = 0; k < std::max<int>(1, r.width) && have < 4; ++k, ++have) v = (v << 8) | r.data[k];
    }
    *value = size >= 4 ? v : v & ((1u << (8 * size)) - 1);
    return used;
}

bool TASK_DetectSwitch(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* id,
                       std::size_t* display) {
    *display = 0;
    const TaskConfiguration& c = TASK_Config();
    if (c.slotEntries[0]) {
        // The program answers in the frame: word 0 is non-zero for a switch and word 1 is the id.
        // The entry it returns goes out through display, for TASK_FormatSwitchLine to run.
        const TaskRun run = RunOnRecord(c.slotEntries[0], record, reader, frame, nullptr);
        *id = Word(frame, 1);
        *display = run.end == TaskRunEnd::Returned ? run.next : 0;
        return Word(frame, 0) != 0;
    }
    // Once the extension handles the record its answer is final, even when it reports no switch.
    if (std::uint32_t first = 0; EXT_AnalyzerListRecord(record, reader, &first, id)) return first != 0;
    const TraceRecord r = Read(record, reader);
    if (ORTI_Loaded()) {
        if (!IsWrite(r)) return false;
        if (At(ORTI_RunningTask(), r)) {
            ORTI_AssembleTraceValue(record, reader, id);
            return true;
        }
        const OrtiOsVariable& service = ORTI_ServiceTrace().present ? ORTI_ServiceTrace() : ORTI_CurrentService();
        if (At(service, r)) {
            *id = TASK_RecordData(r);
            return true;
        }
        return false;
    }
    const std::uint32_t cls = r.status[0] & kClassMask;
    if (cls == kClassKernel) {
        *id = TASK_Kernel();
        return true;
    }
    if (cls == kClassTask) {
        *id = TASK_RecordData(r);
        return true;
    }
    return false;
}

int TASK_CheckSwitchRecord(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* id) {
    const TaskConfiguration& c = TASK_Config();
    const TraceRecord r = Read(record, reader);
    if (c.slotEntries[1] || EXT_StatisticsStarted()) {
        const TaskSwitchParameters& p = c.switches;
        if (!p.magicSize) return 0;
        const std::uint32_t a = r.address.offset;
        if (a == p.switchAddress[0] || a == p.switchAddress[1]) {
            int used = 0;
            if (c.slotEntries[1]) {
                RunOnRecord(c.slotEntries[1], record, reader, frame, &used);
                *id = Word(frame, 0);
            } else {
                EXT_StatisticsRecord(record, reader, id, &used);
            }
            // A result of 0 would tell the caller there was no switch, so a run that did not move
            // on still counts as one record.
            return std::max(used, 1);
        }
        // Subtracting after the first test avoids the overflow that magicAddress + magicSize could
        // have at the top of the address space.
        if (a >= p.magicAddress && a - p.magicAddress < p.magicSize) {
            *id = TASK_Other();
            return 1;
        }
        return 0;
    }
    if (ORTI_Loaded()) return At(ORTI_RunningTask(), r) ? ORTI_AssembleTraceValue(record, reader, id) : 0;
    // Without a source: kernel entries and exits and task ids by the records' cycle classes.
    const std::uint32_t cls = r.status[0] & kClassMask;
    // Byte 0 of the frame notes that the kernel was entered. A task id seen after that is put into
    // word 2 and reported as TASK_Other(), and the exit record brings it out: kernel entry, task
    // record 0x1000 and exit give TASK_Kernel(), TASK_Other() and 0x1000.
    const bool inKernel = frame.size && frame.base[0];
    if (cls == kClassKernel) {
        if (frame.size) frame.base[0] = 1;
        *id = TASK_Kernel();
        return 1;
    }
    if (cls == kClassExit && inKernel) {
        *id = Word(frame, 2);
        return 1;
    }
    if (cls == kClassTask) {
        *id = TASK_RecordData(r);
        if (inKernel) {
            SetWord(frame, 2, *id);
            *id = TASK_Other();
        }
        return 1;
    }
    return 0;
}

int TASK_CheckServiceRecord(std::int32_t record, TaskTraceReader reader, TaskFrame frame, std::uint32_t* value, int* kind) {
    const TaskConfiguration& c = TASK_Config();
    if (c.slotEntries[2]) {
        int used = 0;
        RunOnRecord(c.slotEntries[2], record, reader, frame, &used);
        *value = Word(frame, 0);
        *kind = static_cast<int>(Word(frame, 1));
        return used;
    }
    std::uint32_t kindWord = 0;
    if (int used = 0; EXT_TaskStateRecord(record, reader, value, &kindWord, &used)) {
        *kind = static_cast<int>(kindWord);
        return used;
    }
    const TraceRecord r = Read(record, reader);
    if (ORTI_Loaded()) {
        if (!IsWrite(r) || !At(ORTI_RunningTask(), r)) return 0;
        *kind = 1;
        return ORTI_AssembleTraceValue(record, reader, value);
    }
    // The class bits, moved down, become the kind: 0x40 gives 4, 0x60 gives 6 and 0x70 gives 7.
    // Class 0 is not reported.
    const std::uint32_t cls = (r.status[0] & kClassMask) >> 4;
    if (!cls) return 0;
    *value = r.address.offset;
    *kind = static_cast<int>(cls);
    return 1;
}

bool TASK_CheckOrtiSwitch(std::int32_t record, TaskTraceReader reader, std::uint32_t* value, int* kind) {
    if (!ORTI_Loaded()) return false;
    const TraceRecord r = Read(record, reader);
    if (!IsWrite(r)) return false;
    const std::uint32_t data = TASK_RecordData(r);
    // Bit 0 tells entry from exit: data 0x15 gives value 0x14 and kind 16, data 0x14 gives the
    // same value and kind 32.
    if (At(ORTI_ServiceTrace(), r)) {
        *value = data & ~1u;
        *kind = (data & 1) ? 16 : 32;
        return true;
    }
    if (At(ORTI_CurrentService(), r)) {
        *value = data;
        *kind = 0;
        return true;
    }
    return false;
}

int TASK_FormatSwitchLine(std::size_t display, std::int32_t record, TaskTraceReader reader, TaskFrame frame, int n,
                          std::uint32_t value) {
    if (n <= 0) return 0;
    if (display) {
        SetWord(frame, 0, static_cast<std::uint32_t>(n));
        SetWord(frame, 1, value);
        WIN_PutChar(TASK_SWITCH_MARK);
        RunOnRecord(display, record, reader, frame, nullptr);
        return 1;
    }
    if (std::uint32_t lines = 0; EXT_AnalyzerListEntry(record, reader, static_cast<std::uint32_t>(n), value, &lines)) {
        return static_cast<int>(lines);
    }
    std::string line;
    if (ORTI_Loaded()) {
        // The record is read again because its address, not the value, tells a service from a
        // task; it has to be the record the value came from.
        const TraceRecord r = Read(record, reader);
        if (ORTI_ServiceTrace().present && At(ORTI_ServiceTrace(), r))
            line = "--- SERVICE = " + ORTI_FormatServiceValue(value & ~1u) + ((value & 1) ? " entry ---" : " exit ---");
        else if (At(ORTI_CurrentService(), r))
            line = "--- SERVICE = " + ORTI_FormatServiceValue(value) + " ---";
        else
            line = "--- TASK = " + ORTI_FormatTaskValue(value) + " ---";
    } else {
        line = "--- TASK = " + Hex8(value) + " ---";
    }
    WIN_PutChar(TASK_SWITCH_MARK);
    WIN_PutText(line);
    return 1;
}
