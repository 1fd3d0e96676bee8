// The frame that the analyzer-type instrument modules share (the probe trace method, the bus
// integrator and the port analyzer): each keeps one module record with its state machine in its
// own state numbers, the automatic arming around a program run, the AutoTEST rule, the trigger
// activity history, the record numbering of its live data, the three line tables and the pair of
// trace sources (live data and a loaded file). A member describes itself once in an AmodMember:
// its state numbers, when it arms and stops by itself, its texts and the operations that talk to
// its hardware; the common commands and hooks below work on any member through it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "trace/source.h"
#include "trace/sources/family.h"

// What the frame tells a member's hardware.
enum AmodHardware : int { AMOD_HW_OFF = 0, AMOD_HW_ARM = 1, AMOD_HW_TRIGGER = 2, AMOD_HW_BREAK = 3, AMOD_HW_INIT = 4 };

inline constexpr std::int8_t AMOD_NO_STATE = -1;   // a state the member does not have
inline constexpr int AMOD_LINES = 1056;             // entries of a line table
inline constexpr int AMOD_DIRECT_TABLE_LINES = 32;  // entries before the multiplexed lines
inline constexpr int AMOD_HISTORY_COLUMNS = 80;
inline constexpr int AMOD_HISTORY_GROUP = 10;
inline constexpr std::uint32_t AMOD_HISTORY_MS = 500;
inline constexpr std::uint32_t AMOD_TEST_MS = 1000;
inline constexpr char AMOD_HISTORY_MARK = '\x05';

// A member's state numbers; AMOD_NO_STATE where it has none.
struct AmodStates {
    std::int8_t disabled, off, armed, triggered, stopped, slave, absent, held;
};

// Bit s of a condition word: state s.
constexpr std::uint64_t AMOD_StateBit(std::int8_t s) { return s < 0 || s > 63 ? 0 : std::uint64_t{1} << s; }

struct AmodModule;
struct AmodMember {
    const char* name;          // the group's name, for messages
    std::uint32_t kind;        // the trace sources' kind
    AmodStates states;
    std::uint64_t armWhen;     // states in which AutoArm arms at a program start
    std::uint64_t stopWhen;    // states in which AutoArm switches off at a program stop
    const char* triggeredText; // the warnings of a state change ("!!..." keys of the message line)
    const char* stoppedText;   // null: nothing shown
    bool quietOff;             // a change to off shows no text (integrator)
    bool offClearsAutoTest;    // OFF, Init and TEST end AutoTEST (probe, integrator)
    bool forcesAutoInit;       // AutoArm, AutoInit and AutoTEST leave AutoInit ON (integrator)
    bool initOnAutoTest;       // the AutoTEST rule runs Init first when AutoInit is ON (integrator)
    bool testWaits;            // TEST polls the hardware until SIZE records are filled
    // Tells the hardware; the module's state is already the new one.
    void (*hardware)(int command);
    // The hardware's state in the member's numbering, and the fill level (records); null fill
    // allowed. Returns the current state when the hardware cannot be asked.
    std::int8_t (*readState)(std::int32_t* fill);
    // Member work of Arm before the state changes (the counter's run hook, a pending self test);
    // null: none.
    void (*beforeArm)();
    // Pending line-name changes applied; null: none.
    void (*applyNames)();
    // Member work of Init after the hardware was told; null: none.
    void (*afterInit)();
    // A state change reported by the poll, after the module took it; null: none.
    void (*stateChanged)(std::int8_t from, std::int8_t to);
    // The history groups the activity byte sets (bit k: group k marked); null: group k is bit k,
    // bit 0 only while a TSYNC line is selected (tsyncSelected).
    std::uint8_t (*historyGroups)(std::uint8_t activity);
    bool (*tsyncSelected)();
};

struct AmodModule {
    const AmodMember* member = nullptr;
    std::int8_t state = 0;
    std::uint8_t autoArm = 0, autoInit = 0, autoTest = 0;
    std::int32_t size = 0;       // records (the probe and integrator: samples >> shift)
    int shift = 0;               // log2 of the samples in one stored record
    std::uint8_t stack = 0;      // 0 FIFO, 1 Stack
    std::int32_t triggerIndex = -1;
    bool toRead = false;         // the hardware holds data not uploaded since the recording
    bool changed = false;        // trace data changed: state window and displays redraw
    std::uint64_t period = 0;    // the sample period shown and saved
    std::uint32_t generation = 0;   // counts uploads and loaded files
    std::uint8_t activity = 0;
    std::string history = std::string(AMOD_HISTORY_COLUMNS, ' ');
    std::uint32_t historyTick = 0;
    std::vector<std::int32_t> tables;   // working, captured and file line tables
    // The sources' cells; a member may point its live source at cells of its own instead (the
    // frame reads and writes the record numbers through the source).
    SourceCells liveCells, fileCells;
    TraceSource live{}, file{};
};

enum AmodTable : int { AMOD_WORKING = 0, AMOD_CAPTURED = 1, AMOD_FILE = 2 };

// Fills the record's sources; the capacities are the cells' (the members keep them up to date).
void AMOD_InitModule(AmodModule& m, const AmodMember* member, TraceReadRecord liveRead, TraceQueryState liveState,
                     TraceReadRecord fileRead, TraceQueryState fileState);
// The three line tables, made once at the first reset (every entry -1 until a member sets it).
void AMOD_AllocateTables(AmodModule& m);
std::int32_t* AMOD_Table(AmodModule& m, int which);
// A line-table entry: -1 not recorded, else mask | lane << 8 | sample bit << 16.
constexpr std::int32_t AMOD_Entry(int mask, int lane, int bit) { return mask | lane << 8 | bit << 16; }
// The entry of direct line (or multiplexer slot at lane offset 4) i.
constexpr std::int32_t AMOD_LineEntry(int i, int laneOffset = 0) { return AMOD_Entry(1 << (i % 8), i / 8 + laneOffset, i); }

// No hardware operation in the absent states and while another user holds the instrument.
bool AMOD_Unavailable(const AmodModule& m);
bool AMOD_IsIdle(const AmodModule& m);   // off or stopped
// SAVE and EXPORT: "#ana_isarmed" unless the module is off or stopped.
void AMOD_CheckIdle(const AmodModule& m);

// The state transitions, each telling the hardware; nothing while unavailable.
void AMOD_Disable(AmodModule& m);
void AMOD_Off(AmodModule& m);
void AMOD_Arm(AmodModule& m);
void AMOD_Trigger(AmodModule& m);
void AMOD_Break(AmodModule& m);
void AMOD_Init(AmodModule& m);
void AMOD_Test(AmodModule& m);
void AMOD_ResetReadPointers(AmodModule& m);

// Record numbers of count uploaded records with the trigger at index t from the newest (-1: not
// found), written into the live source's cells; the fill level of armed or triggered hardware.
struct AmodRange {
    std::int32_t first, last;
};
AmodRange AMOD_RecordNumbers(std::int32_t count, std::int32_t t, int shift, bool stack);
void AMOD_NumberRecords(AmodModule& m, std::int32_t count, std::int32_t t);
void AMOD_ShowFill(AmodModule& m, std::int32_t filled);

// Mux rate: the multiplexer words of the run that stored record b (of count, 0 the newest) belongs
// to, from the run's start (flags bits 0-4: the position in the run, 0 its start) onwards, into
// up to `most` words (8 of a trace record); a run cut by the recording's start takes the next run's.
inline constexpr int AMOD_MUX_WORDS = 8;
void AMOD_GatherMuxWords(std::int32_t b, std::int32_t count, const std::function<std::uint8_t(std::int32_t)>& flags,
                         const std::function<std::uint32_t(std::int32_t)>& word, std::uint32_t* words,
                         int most = AMOD_MUX_WORDS);

// The debugger's hooks.
void AMOD_AutoArmOnGo(AmodModule& m);
void AMOD_AutoStopOnBreak(AmodModule& m);
void AMOD_PollWhileRunning(AmodModule& m);
void AMOD_ReportStateChange(AmodModule& m);
void AMOD_SuspendAutoTest(AmodModule& m);

// The trigger activity history: the activity bits of a state reply, the line's advance (at most
// every 500 ms) and its clearing by a change of a trigger setting.
void AMOD_NoteActivity(AmodModule& m, std::uint8_t bits);
void AMOD_AdvanceHistory(AmodModule& m);
void AMOD_ClearHistory(AmodModule& m);

// The state window's fill bar (0..200) for used records of SIZE.
int AMOD_FillBar(std::int64_t used, std::int64_t size);

// The state window: the common boxes (state, commands and switches, used records and SIZE) and
// the member's own beside them. Its fields run the group's commands behind the prefix ("P.").
struct FormField;
struct AmodWindow {
    const char* title;
    std::uint32_t id;
    const char* prefix;
    std::vector<FormField> (*memberFields)(int column);   // null: none
    void (*refresh)();                                     // the member's shown values; null: none
    bool autoInit = true;                                  // the member has the AutoInit switch
};
int AMOD_OpenStateWindow(AmodModule& m, const AmodWindow& window);

// The common commands, on the module of the group running (AMOD_EnterGroup). Their values:
// a state number of the member's AmodStates order for AMOD_StateCommand, a flag for
// AMOD_SwitchCommand.
enum AmodStateCommand : int { AMOD_CMD_DISABLE, AMOD_CMD_OFF, AMOD_CMD_ARM, AMOD_CMD_TRIGGER, AMOD_CMD_BREAK,
                              AMOD_CMD_INIT, AMOD_CMD_TEST };
enum AmodSwitch : int { AMOD_AUTOARM, AMOD_AUTOINIT, AMOD_AUTOTEST };
AmodModule*& AMOD_Current();
// A group's top handler: the module current, its live source current and listed, its file
// source the method's.
void AMOD_EnterGroup(AmodModule& m);
int AMOD_StateCommand(CommandValue which);
int AMOD_SwitchCommand(CommandValue which);
int AMOD_NothingCommand(CommandValue);
