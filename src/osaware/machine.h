// The machine of task-configuration programs: an accumulator, a byte frame given by the caller,
// the access class of target reads, and the output device of the caller (a window body, a text
// line or nothing). Programs are byte code inside a code area (the loaded configuration image);
// every fetch, frame access and subroutine frame stays inside its area, and a run that would leave
// one ends with an error instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opcodes and their sub-codes.
enum TaskOpcode : std::uint8_t {
    CMD_END = 0,
    CMD_CALLTARGET = 6,
    CMD_BRANCHES = 16,
    CMD_GOSUB = 17,
    CMD_ARG = 18,
    CMD_ENDARGS = 19,
    CMD_READMEM = 32,
    CMD_WRITEMEM = 33,
    CMD_TRACE = 34,
    CMD_SETBREAK = 35,
    CMD_CLASS = 36,
    CMD_LOADI = 48,
    CMD_LOADARG = 49,
    CMD_LOAD = 50,
    CMD_SAVE = 51,
    CMD_ALU = 52,
    CMD_ITEM = 62,
    CMD_RETURN = 63,
    CMD_PRINT = 64,
    CMD_TAB = 65,
    CMD_NEWLINE = 66,
    CMD_TEXT = 67,
    CMD_ATTR = 68,
    CMD_ERROR = 69,
    CMD_EVAL = 70,
    CMD_SYMBOL = 71,
    CMD_LISTITEM = 72,
    CMD_TASKNAME = 73,
};
enum TaskBranch : std::uint8_t {
    CMD_BRANCH = 0, CMD_BEQ = 1, CMD_BOUTER = 2, CMD_BNE = 3, CMD_BLT = 4, CMD_BGE = 5, CMD_BGT = 6,
    CMD_BLE = 7, CMD_BIN = 8, CMD_BOUT = 9,
};

inline constexpr int TASK_FRAME_SIZE = 1024;
inline constexpr int TASK_MAX_ITEMS = 1024;
inline constexpr std::uint32_t TASK_ITEM_TAG = 0x2000000;
inline constexpr std::uint32_t TASK_ITEM_TAG_STEP = 0x10000;
// Subroutine levels a program may nest; deeper, the run ends with an error.
inline constexpr int TASK_MAX_GOSUB_DEPTH = 64;
inline constexpr int TASK_TRACE_STEPS = 5000;

// The byte area a program works on.
struct TaskFrame {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
};

// What a window program adds per item: the value and class its address gives, and two texts (a
// command and a menu name; null when none) pointing into the code area.
struct TaskOutputItem {
    std::uint32_t value = 0, access = 0;
    const char* texts[2] = {nullptr, nullptr};
};
struct TaskOutputList {
    std::vector<TaskOutputItem> items;
};

// How a run ended.
enum class TaskRunEnd { Returned, Ended, Failed };

struct TaskRun {
    TaskRunEnd end = TaskRunEnd::Ended;
    std::size_t next = 0;        // the code offset after the RETURN that ended it (Returned)
    std::string error;           // why it failed (Failed)
};

// The code area of the runs that follow (the loaded image; tests give their own).
void TASK_SetCodeArea(const std::uint8_t* begin, std::size_t size);
const std::uint8_t* TASK_CodeArea();
// Runs from `entry` (a code offset) on the frame. With output the items are collected there and the
// printed cells carry their tags.
TaskRun TASK_RunProgram(std::size_t entry, TaskFrame frame, TaskOutputList* output = nullptr);
// Raises "#task_progerr" with the reason of a failed run.
[[noreturn]] void TASK_RaiseProgramError(const TaskRun& run);
// The same as the interface of the configuration: the offset after the RETURN, or 0.
std::size_t TASK_RunCmdProgram(std::size_t entry, TaskFrame frame);

std::int32_t TASK_Accumulator();
void TASK_SetAccumulator(std::int32_t value);
// The status of the last target access (1 ok).
int TASK_LastAccessStatus();
// The 20 configuration arguments (read by CMD_LOADARG).
std::uint32_t* TASK_ConfigArgs();
inline constexpr int TASK_CONFIG_ARGS = 20;
// The access class programs start with (TASK.ACCESS; 0: the debugger's data class).
std::uint32_t& TASK_ProgramAccessClass();

// The trace record that trace programs read (CMD_TRACE): its number and the trace's reader.
struct TraceRecord;
using TaskTraceReader = void (*)(std::int32_t record, TraceRecord* out);
void TASK_SetTraceRecord(std::int32_t record, TaskTraceReader reader);
std::int32_t TASK_TraceRecordNumber();
// A field of the selected record by the trace instruction's selectors (0 the cycle, 1 address,
// 2 width, 3 data, 4 and 5 a 32- or 16-bit value gathered from it and the records after it, 6 the
// record state byte, 7 the cycle-class bits): false without a reader or for another selector.
// Gathering moves past the records used or, with stayOnLast, onto the last of them.
bool TASK_TraceField(int selector, bool stayOnLast, std::int32_t* value);
void TASK_NextTraceRecord();
// The value of a record's data bytes (by its width, most significant first).
std::uint32_t TASK_RecordData(const TraceRecord& r);

// The ring of traced steps (MTXTRC): recording on or off, the steps oldest first.
struct TaskTraceStep {
    std::uint8_t code[8];
    std::int32_t accumulator;
};
void TASK_StartStepTrace();
bool TASK_StepTraceOn();
std::vector<TaskTraceStep> TASK_TracedSteps();
// One line of the MTXTRC window for a step (without the line number).
std::string TASK_FormatTracedStep(const TaskTraceStep& step);

void TASK_ResetMachine();
