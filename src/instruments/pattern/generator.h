// The pattern generators: one module built once per instrument that carries one (the logic probe
// "ZB::" and the stimuli generator "STG::"). Each instance keeps its settings, its compiled steps
// and its program name; the compiler turns a pattern program into those steps; the three messages
// 60-62 control the hardware, load the steps and poll its state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"

struct LinkMessage;
struct EditorDescriptor;

// ---- Steps ----------------------------------------------------------------------------------
enum : std::uint8_t {
    PAT_STEP_WAIT = 0x01, PAT_STEP_STOP = 0x02, PAT_STEP_RESTART = 0x04, PAT_STEP_DELAY = 0x08, PAT_STEP_BUSA = 0x10,
};
// A delay step lasts 2^24 - counter clocks (counter 0: 2^24).
inline constexpr std::uint32_t PAT_DELAY_SPAN = 1u << 24;

struct PatternStep {
    std::uint64_t value = 0;
    std::uint32_t counter = 0;
    std::uint8_t flags = 0;
    std::int64_t time = 0;
};

// ---- Instances --------------------------------------------------------------------------------
enum : std::uint8_t { PAT_OFF = 0, PAT_ARM = 1, PAT_WAIT = 2, PAT_TRIGGERED = 3, PAT_STOPPED = 4 };
enum : std::uint8_t { PAT_TMODE_HIGH = 0, PAT_TMODE_LOW = 1, PAT_TMODE_RISING = 2, PAT_TMODE_FALLING = 3 };
enum : std::uint8_t { PAT_CMODE_INTERN = 0, PAT_CMODE_RISING = 2, PAT_CMODE_FALLING = 3, PAT_CMODE_SINGLE = 4,
                      PAT_CMODE_SYNCH = 8 };
enum : std::uint8_t { PAT_CENABLE_HIGH = 0, PAT_CENABLE_LOW = 1, PAT_CENABLE_ALWAYS = 2 };
enum : std::uint8_t { PAT_MSG_CONTROL = 60, PAT_MSG_POLL = 61, PAT_MSG_LOAD = 62 };
// Actions of the control message.
enum : std::uint8_t { PAT_ACT_OFF = 0, PAT_ACT_ARM = 1, PAT_ACT_STEP = 2, PAT_ACT_RESTART = 3, PAT_ACT_INIT = 4,
                      PAT_ACT_SETTINGS = 255 };
inline constexpr int PAT_STRIP = 10;

// What differs between the instances; the operations the instance's device gives.
struct PatternKind {
    const char* name;              // for messages and tests: "ZB" or "STG"
    int capacity;                  // steps
    std::uint64_t valueMask;       // the bits of the output word
    std::uint64_t wholeMask;       // what a bare Set value covers
    std::uint64_t standbyMask;     // what the standby value keeps
    bool offBeforeSettings;        // a setting command switches the generator off first
    bool bracketStore;             // the stored lines sit inside IF PATTERN()
    // A channel name: its bit position and width mask; false when it names none.
    bool (*channel)(const std::string& name, int* position, std::uint64_t* mask);
    // Called before a compile and before a line check (name tables to refresh); may be null.
    void (*prepareNames)();
    bool (*present)();
    LinkMessage* (*message)(std::uint8_t code, std::uint8_t subcode);
    int (*send)(LinkMessage* m, int length);
    // After a change of state, load or control (the probe marks its displays changed); may be null.
    void (*changed)();
    // After the steps were loaded (the probe recomputes its time marks); may be null.
    void (*loaded)();
    const CommandEntry* tselectWords;
    const CommandEntry* cmodeWords;
};

struct PatternGenerator {
    const PatternKind* kind = nullptr;
    std::uint8_t state = PAT_OFF;
    std::uint8_t tmode = PAT_TMODE_HIGH, tselect = 0, tlatch = 0;
    std::uint8_t cmode = PAT_CMODE_INTERN, cenable = PAT_CENABLE_ALWAYS;
    std::uint8_t initPending = 0;
    std::int64_t clockPeriod = 256;
    std::vector<PatternStep> steps;   // the buffer: capacity steps once used
    std::int32_t first = 0, last = -1;
    std::uint64_t standby = 0;
    std::string programName;
    std::string strip = std::string(PAT_STRIP, ' ');
    std::uint32_t nextStripTime = 0;
};

// The instance the commands and the compiler work on: the group handler of each device sets it.
PatternGenerator*& PAT_Current();
// Runs fn on an instance, the current one put back afterwards.
template <class F>
auto PAT_On(PatternGenerator& g, F fn) {
    struct Back {
        PatternGenerator* outer = PAT_Current();
        ~Back() { PAT_Current() = outer; }
    } back;
    PAT_Current() = &g;
    return fn();
}

// ---- Operations (on the current instance) ------------------------------------------------------
void PAT_SendControl(std::uint8_t action);
void PAT_Off();
void PAT_Init();
void PAT_Arm();
void PAT_StepOnce();
void PAT_LoadSteps(int count);
int PAT_PollState();
void PAT_Reset();
void PAT_EnsureBuffer();
int PAT_StoreSettings(CommandValue);
std::uint8_t PAT_TriggerByte();
std::uint8_t PAT_ClockByte();
// The fill bar of the state window (0..200) for n steps of a capacity c.
int PAT_FillBar(int n, int c);

// ---- Commands -------------------------------------------------------------------------------
// The sub-commands both instances have; an instance's table includes them behind its own.
const CommandEntry* PAT_CommonCommands();
// The sub-commands that come after the probe's display commands (RESet).
const CommandEntry* PAT_ResetCommand();
int PAT_StateCommand(CommandValue);
// The keyword handlers of the instances' own TSelect and CMode tables.
int PAT_TSelectWord(CommandValue);
int PAT_CModeWord(CommandValue);

// ---- Compiler -------------------------------------------------------------------------------
// Compiles a program into the current instance: on success the steps are loaded, the program name
// set and the generator initialised; an error is raised with the previous program kept.
void PAT_CompileFile(const char* name, const char* text);
// The editor's check of one line (nothing is written).
void PAT_CheckLine(const char* line);
const EditorDescriptor* PAT_Editor();
int PAT_ProgramCommand(CommandValue);
int PAT_ReProgramCommand(CommandValue);
const CommandEntry* PAT_LanguageTable();
