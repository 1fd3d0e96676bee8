// A pattern generator instance: its operations, the control, load and poll messages, the
// setting commands, the stored settings, the state window and the Program / ReProgram commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/numformat.h"
#include "core/store.h"
#include "core/timing.h"
#include "instruments/pattern/generator.h"
#include "link/message.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/form_builder.h"
#include "win/guievent.h"
#include "win/msgline.h"

namespace {

constexpr int kControlBytes = LM_ADDRESS + 4, kPollBytes = LM_ADDRESS;
constexpr int kStepBytes = 9, kHeadBytes = 9, kStepsPerMessage = 682;
constexpr std::uint8_t kPollStopped = 0x02, kPollNotTriggered = 0x04, kPollWait = 0x01, kPollActive = 0x10;
constexpr std::uint32_t kStripInterval = 500;
constexpr char kActivity = '\x05';
constexpr int kBarScale = 200;

PatternGenerator* g_current = nullptr;
PatternGenerator& G() { return *g_current; }

bool Present() { return G().kind->present && G().kind->present(); }
void Changed() {
    if (G().kind->changed) G().kind->changed();
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;

// ---- Settings ---------------------------------------------------------------------------------
void Apply(std::uint8_t* field, CommandValue value, const char* text, const CommandEntry* table) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return;
    *field = static_cast<std::uint8_t>(value);
    if (G().kind->offBeforeSettings) PAT_Off();
    PAT_SendControl(PAT_ACT_SETTINGS);
    WIN_PrintSettingKeyword(text, table, *field);
}

extern const CommandEntry kTModeWords[], kCEnableWords[];
constexpr char kTModeText[] = "trigger mode: ", kTSelectText[] = "trigger select: ", kCModeText[] = "clock mode: ",
               kCEnableText[] = "clock enable: ";

int TModeWord(CommandValue v) {
    Apply(&G().tmode, v, kTModeText, kTModeWords);
    return 1;
}
int CEnableWord(CommandValue v) {
    Apply(&G().cenable, v, kCEnableText, kCEnableWords);
    return 1;
}

const CommandEntry kTModeWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "H", "HIGH", "  High   ", PAT_TMODE_HIGH, TModeWord, nullptr},
    {S, "L", "LOW", "   Low   ", PAT_TMODE_LOW, TModeWord, nullptr},
    {S, "R", "RISING", " Rising  ", PAT_TMODE_RISING, TModeWord, nullptr},
    {S, "F", "FALLING", " Falling ", PAT_TMODE_FALLING, TModeWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kCEnableWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "H", "HIGH", "  High   ", PAT_CENABLE_HIGH, CEnableWord, nullptr},
    {S, "L", "LOW", "   Low   ", PAT_CENABLE_LOW, CEnableWord, nullptr},
    {S, "AL", "ALWAYS", " ALways  ", PAT_CENABLE_ALWAYS, CEnableWord, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Without an argument the setting is shown; with a keyword the old and then the new value.
int Setting(const char* text, const CommandEntry* table, std::uint8_t value) {
    WIN_PrintSettingKeyword(text, table, value);
    if (CBF_AtArgumentEnd() && (*CBF_Cursor() == 0 || *CBF_Cursor() == '\n')) return 1;
    return CBF_ReadKeywordAndRun(table);
}
int TModeCommand(CommandValue) { return Setting(kTModeText, kTModeWords, G().tmode); }
int TSelectCommand(CommandValue) { return Setting(kTSelectText, G().kind->tselectWords, G().tselect); }
int CModeCommand(CommandValue) { return Setting(kCModeText, G().kind->cmodeWords, G().cmode); }
int CEnableCommand(CommandValue) { return Setting(kCEnableText, kCEnableWords, G().cenable); }

int TLatchCommand(CommandValue) {
    std::uint8_t on = G().tlatch;
    CBF_ReadLastOnOff(&on);
    if (!CBF_ExecuteMode()) return 0;
    G().tlatch = on;
    if (G().kind->offBeforeSettings) PAT_Off();
    PAT_SendControl(PAT_ACT_SETTINGS);
    return 1;
}

// ---- Commands without arguments ------------------------------------------------------------------
template <void (*Op)()>
int Plain(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Op();
    return 1;
}
void Test() {
    PAT_Init();
    PAT_Arm();
}

// ---- State window -------------------------------------------------------------------------------
std::vector<FormField> g_form;
std::deque<std::string> g_runs;   // the commands of the choices built from keyword tables
PatternGenerator* g_shown = nullptr;

enum UsedField : std::int32_t { kBar, kSteps, kClocks, kTime, kStrip, kName };
int UsedText(const FormField* f, char* buffer, std::uint8_t* state) {
    const PatternGenerator& g = *g_shown;
    const int n = g.last + 1;
    const std::int64_t span = g.last >= 0 ? g.steps[static_cast<std::size_t>(g.last)].time : 0;
    char b[64] = {};
    switch (f->parameter) {
    case kBar: std::snprintf(b, sizeof b, "%d", PAT_FillBar(n, g.kind->capacity)); break;
    case kSteps: WIN_FormatDecimalDot(b, n); break;
    case kClocks: WIN_FormatCount10(b, g.clockPeriod ? span / g.clockPeriod : 0); break;
    case kTime: WIN_FormatTime(b, span); break;
    case kStrip: return WIN_FormFieldText(buffer, state, g.strip);
    default: return WIN_FormFieldText(buffer, state, g.programName);
    }
    return WIN_FormFieldText(buffer, state, b);
}

void StateCheck() {
    PAT_On(*g_shown, [] { return PAT_PollState(); });
}

FormField* StateForm(PatternGenerator& g) {
    g_form.clear();
    g_runs.clear();
    FormBuilder f{g_form};
    f.Frame(0, 0, 10, 6, "   state");
    static const char* const kLabels[] = {"   OFF   ", "   Arm   ", "  wait   ", "triggered", " stopped "};
    static const char* const kRuns[] = {"P.OFF", "P.A", nullptr, nullptr, nullptr};
    for (int i = 0; i < 5; ++i) f.Radio(1, 1 + i, kLabels[i], kRuns[i], &g.state, static_cast<std::uint32_t>(i));
    f.Frame(12, 0, 26, 6, " commands");
    f.Button(13, 1, "  RESet  ", "P.RES");
    f.Button(13, 2, "[:init]Init  ", "P.I");
    f.Button(13, 3, "[:init]TEST  ", "P.TEST");
    f.Button(13, 4, "[:step]Step  ", "P.S");
    int line = 0;
    f.Frame(28, 0, 40, 10, "  TSelect");
    for (const CommandEntry* r = g.kind->tselectWords + 1; r->flags; ++r, ++line) {
        g_runs.push_back(std::string("P.TS ") + r->keyword);
        f.Radio(29, 1 + line, r->label, g_runs.back().c_str(), &g.tselect, static_cast<std::uint32_t>(r->value));
    }
    f.Frame(42, 0, 52, 5, "   TMode");
    static const char* const kTm[] = {"P.TM H", "P.TM L", "P.TM R", "P.TM F"};
    for (int i = 0; i < 4; ++i) f.Radio(43, 1 + i, kTModeWords[1 + i].label, kTm[i], &g.tmode, static_cast<std::uint32_t>(i));
    f.Frame(42, 6, 52, 8, "  TLatch");
    f.Check(43, 7, "  TLatch ", "P.TL", &g.tlatch);
    f.Frame(54, 0, 64, 6, "   CMode");
    line = 0;
    for (const CommandEntry* r = g.kind->cmodeWords + 1; r->flags; ++r, ++line) {
        g_runs.push_back(std::string("P.CM ") + r->keyword);
        f.Radio(55, 1 + line, r->label, g_runs.back().c_str(), &g.cmode, static_cast<std::uint32_t>(r->value));
    }
    f.Frame(66, 0, 76, 4, "  CEnable");
    static const char* const kCe[] = {"P.CE H", "P.CE L", "P.CE AL"};
    for (int i = 0; i < 3; ++i) f.Radio(67, 1 + i, kCEnableWords[1 + i].label, kCe[i], &g.cenable, static_cast<std::uint32_t>(i));
    f.Frame(66, 5, 78, 7, "  clock");
    f.Text(67, 6, 77, nullptr, UsedText, kStrip);
    f.Frame(0, 11, 78, 13, "   used");
    f.Text(1, 12, 5, nullptr, UsedText, kBar);
    f.Text(7, 12, 17, nullptr, UsedText, kSteps);
    f.Text(19, 12, 35, nullptr, UsedText, kClocks);
    f.Text(37, 12, 49, nullptr, UsedText, kTime);
    f.Frame(0, 14, 78, 16, "pattern program file");
    f.Text(1, 15, 60, "P.RP ", UsedText, kName);
    f.Button(62, 15, " edit ", "P.P");
    f.Button(70, 15, "browse", "P.P *");
    return f.Done();
}

// ---- Editor ---------------------------------------------------------------------------------
constexpr std::uint32_t kPatFileKind = 16;   // ".pat"
constexpr std::uint32_t kOfferLastName = 0x700, kDefaultName = 0x500;
constexpr char kDefaultFile[] = "zq7.pat";

// The line being typed is checked after every change (nothing is written); a blank line waits.
void CheckTyped(const char* line) {
    const std::string text = line;
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    PAT_CheckLine((text + " \n").c_str());
}

// The generator whose program the editor was opened on: its test buttons compile into it.
PatternGenerator* g_editing = nullptr;

// Save+Test and Test: the editor's compile and close, then the program starts from its first step.
int TestButton(CommandValue save) {
    PatternGenerator* g = g_editing ? g_editing : PAT_Current();
    if (!g) return 1;
    PAT_On(*g, [save] {
        if (!(save ? EDIT_SaveCompileAndClose() : EDIT_CompileAndClose())) return;
        PAT_Init();
        PAT_Arm();
    });
    return 1;
}

const LocalMenuEntry kButtons[] = {
    {CMD_SOFTKEY, "", "", " Save    ", EDIT_BUTTON_SAVE, EDIT_EditorButton, "Save"},
    {CMD_SOFTKEY, "", "", "Save As  ", EDIT_BUTTON_SAVE_AS, EDIT_EditorButton, "Save As..."},
    {CMD_SOFTKEY, "", "", "SaveClose", EDIT_BUTTON_SAVE_CLOSE, EDIT_EditorButton, "Save+Close"},
    {CMD_SOFTKEY, "", "", "QuitClose", EDIT_BUTTON_QUIT_CLOSE, EDIT_EditorButton, "Quit+Close"},
    {CMD_SOFTKEY, "", "", "Save+Comp", EDIT_BUTTON_SAVE_COMPILE, EDIT_EditorButton, "Save+Comp"},
    {CMD_SOFTKEY, "", "", " Compile ", EDIT_BUTTON_COMPILE, EDIT_EditorButton, "Compile"},
    {CMD_SOFTKEY, "", "", "Save+Test", 1, TestButton, "Save+Test"},
    {CMD_SOFTKEY, "", "", "  Test   ", 0, TestButton, "Test"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

EditorDescriptor g_editor{.name = "PAT", .fileKind = kDefaultName, .compile = PAT_CompileFile, .buttons = kButtons,
                          .checkTyped = CheckTyped, .checkFinished = CheckTyped};

const CommandEntry kCommon[] = {
    {S, "P", "PROGRAM", " Program ", 0, PAT_ProgramCommand, "zb:p.p"},
    {S, "RP", "REPROGRAM", "ReProgram", 0, PAT_ReProgramCommand, "zb:p.rp"},
    {S, "TM", "TMODE", "  TMode  ", 0, TModeCommand, "zb:p.tm"},
    {S, "TS", "TSELECT", " TSelect ", 0, TSelectCommand, "zb:p.ts"},
    {S, "TL", "TLATCH", " TLatch  ", 0, TLatchCommand, "zb:p.tl"},
    {S, "CM", "CMODE", "  CMode  ", 0, CModeCommand, "zb:p.cm"},
    {S, "CE", "CENABLE", " CEnable ", 0, CEnableCommand, "zb:p.ce"},
    {S, "OFF", nullptr, "   OFF   ", 0, Plain<PAT_Off>, "zb:p.off"},
    {S, "A", "ARM", "   Arm   ", 0, Plain<PAT_Arm>, "zb:p.a"},
    {S, "I", "INIT", "  Init   ", 0, Plain<PAT_Init>, "zb:p.i"},
    {S, "TEST", nullptr, "  TEST   ", 0, Plain<Test>, "zb:p.test"},
    {S, "S", "STEP", "  Step   ", 0, Plain<PAT_StepOnce>, "zb:p.s"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kReset[] = {
    {S, "RES", "RESET", "  RESet  ", 0, Plain<PAT_Reset>, "zb:p.res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

PatternGenerator*& PAT_Current() { return g_current; }

std::uint8_t PAT_TriggerByte() {
    const PatternGenerator& g = G();
    return static_cast<std::uint8_t>((g.state == PAT_ARM ? 0x80 : 0) | ((g.tselect >> 4 & 1) << 6) |
                                     ((g.tlatch & 1) << 5) | ((g.tmode & 3) << 3) | (g.tselect & 7));
}

std::uint8_t PAT_ClockByte() {
    const PatternGenerator& g = G();
    return static_cast<std::uint8_t>(((g.cmode >> 3 & 1) << 7) | 0x20 | ((g.cenable & 3) << 3) | (g.cmode & 7) |
                                     (g.state == PAT_OFF ? 4 : 0));
}

void PAT_SendControl(std::uint8_t action) {
    if (!Present()) return;
    LinkMessage* m = G().kind->message(PAT_MSG_CONTROL, action);
    m->bytes[LM_ADDRESS] = PAT_TriggerByte();
    m->bytes[LM_ADDRESS + 1] = PAT_ClockByte();
    m->bytes[LM_ADDRESS + 2] = m->bytes[LM_ADDRESS + 3] = 0;
    G().kind->send(m, kControlBytes);
    Changed();
}

void PAT_Off() {
    if (G().state == PAT_OFF) return;
    G().state = PAT_OFF;
    PAT_SendControl(PAT_ACT_OFF);
}

void PAT_Init() {
    PAT_Off();
    G().strip.assign(PAT_STRIP, ' ');
    PAT_SendControl(PAT_ACT_INIT);
    G().initPending = 1;
}

void PAT_Arm() {
    PatternGenerator& g = G();
    if (g.state == PAT_ARM) return;
    if (g.last < 0) CBF_RaiseError("#pat_nodata");
    if (g.initPending) {
        g.initPending = 0;
        PAT_SendControl(PAT_ACT_RESTART);
    }
    g.state = PAT_ARM;
    PAT_SendControl(PAT_ACT_ARM);
}

void PAT_StepOnce() {
    if (G().state == PAT_OFF) PAT_Arm();
    PAT_SendControl(PAT_ACT_STEP);
}

void PAT_EnsureBuffer() {
    PatternGenerator& g = G();
    if (g.steps.empty()) g.steps.resize(static_cast<std::size_t>(g.kind->capacity));
}

void PAT_LoadSteps(int count) {
    PatternGenerator& g = G();
    g.first = 0;
    g.last = count - 1;
    if (g.kind->loaded) g.kind->loaded();
    Changed();
    if (!Present()) return;
    for (int at = 0; at < count; at += kStepsPerMessage) {
        const int n = std::min(kStepsPerMessage, count - at);
        LinkMessage* m = g.kind->message(PAT_MSG_LOAD, 0);
        LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(at));
        LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(n));
        std::uint8_t* d = m->data();
        if (at == 0) {
            *d++ = 0;
            for (int i = 0; i < 8; ++i) *d++ = static_cast<std::uint8_t>(g.standby >> (8 * i));
        }
        for (int k = 0; k < n; ++k) {
            const PatternStep& s = g.steps[static_cast<std::size_t>(at + k)];
            const std::uint64_t word = (s.flags & PAT_STEP_DELAY) ? s.counter : s.value;
            *d++ = s.flags;
            for (int i = 0; i < 8; ++i) *d++ = static_cast<std::uint8_t>(word >> (8 * i));
        }
        g.kind->send(m, LINK_HEADER_SIZE + (at == 0 ? kHeadBytes : 0) + kStepBytes * n);
    }
}

int PAT_PollState() {
    PatternGenerator& g = G();
    const int result = g.last < 0 ? -1 : 0;
    if (!Present()) return result;
    LinkMessage* m = g.kind->message(PAT_MSG_POLL, 0);
    g.kind->send(m, kPollBytes);
    const std::uint8_t bits = m->data()[0];
    if (g.state == PAT_OFF) {
        g.strip.assign(PAT_STRIP, ' ');
        return result;
    }
    const std::uint8_t state = (bits & kPollStopped)         ? PAT_STOPPED
                               : !(bits & kPollNotTriggered) ? PAT_TRIGGERED
                               : (bits & kPollWait)          ? PAT_WAIT
                                                             : PAT_ARM;
    if (state != g.state) {
        g.state = state;
        Changed();
    }
    const std::uint32_t now = HOST_GetTickCount();
    if (static_cast<std::int32_t>(now - g.nextStripTime) > 0) {
        g.nextStripTime = now + kStripInterval;
        g.strip = g.strip.substr(1) + ((bits & kPollActive) ? kActivity : ' ');
    }
    return result;
}

void PAT_Reset() {
    PatternGenerator& g = G();
    g.programName.clear();
    g.clockPeriod = 256;
    g.tmode = PAT_TMODE_HIGH;
    g.tselect = 0;
    g.tlatch = 0;
    g.cmode = PAT_CMODE_INTERN;
    g.cenable = PAT_CENABLE_ALWAYS;
    g.state = PAT_OFF;
    PAT_SendControl(PAT_ACT_OFF);
    PAT_LoadSteps(0);
    PAT_Init();
}

int PAT_FillBar(int n, int c) {
    if (c <= 0) return 0;
    int bar = n * kBarScale / c;
    if (bar == 0 && n > 0) bar = 1;
    if (bar >= kBarScale && n < c) bar = kBarScale - 1;
    return bar;
}

int PAT_StoreSettings(CommandValue) {
    PatternGenerator& g = G();
    const bool bracket = g.kind->bracketStore;
    if (bracket) {
        COM_StoreLine("IF PATTERN()");
        COM_StoreLine("(");
    }
    COM_StoreLine("PATTERN.RESET");
    COM_StoreOption("PATTERN.CMODE ", g.kind->cmodeWords, g.cmode);
    COM_StoreOption("PATTERN.CENABLE ", kCEnableWords, g.cenable);
    COM_StoreOption("PATTERN.TSELECT ", g.kind->tselectWords, g.tselect);
    COM_StoreOption("PATTERN.TMODE ", kTModeWords, g.tmode);
    COM_StoreOnOff("PATTERN.TLATCH", g.tlatch);
    COM_StoreBlankLine();
    if (bracket) COM_StoreLine(")");
    return 1;
}

int PAT_TSelectWord(CommandValue v) {
    Apply(&G().tselect, v, kTSelectText, G().kind->tselectWords);
    return 1;
}
int PAT_CModeWord(CommandValue v) {
    Apply(&G().cmode, v, kCModeText, G().kind->cmodeWords);
    return 1;
}

int PAT_StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_shown = g_current;
    WIN_OpenFormWindow(StateForm(*g_current), "Pattern", -1, StateCheck);
    return 1;
}

const CommandEntry* PAT_CommonCommands() { return kCommon; }
const CommandEntry* PAT_ResetCommand() { return kReset; }
const EditorDescriptor* PAT_Editor() { return &g_editor; }

int PAT_ProgramCommand(CommandValue) {
    PatternGenerator& g = G();
    PAT_EnsureBuffer();
    const bool known = !g.programName.empty();
    g_editor.fileKind = (known ? kOfferLastName : kDefaultName) | kPatFileKind;
    if (known) CBF_SetLastFileName(g.programName.c_str());
    g_editing = &g;
    return EDIT_OpenEditorWindow(&g_editor) ? 1 : 0;
}

int PAT_ReProgramCommand(CommandValue) {
    g_editor.fileKind = kDefaultName | kPatFileKind;
    return EDIT_ProgramCommand(0, kDefaultFile, &g_editor, PAT_CompileFile, 1) == 4 ? 0 : 1;
}
