// The analyzer's setup windows: the state window (the state, the commands, the recorded share of
// SIZE, the rate, the modes and the clock line), the trigger window TView and the ASYNC window;
// each control runs the command it shows.
#include <cstdio>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/numformat.h"
#include "instruments/probe/probe.h"
#include "win/form.h"
#include "win/form_builder.h"

namespace {

std::vector<FormField> g_form;
std::int32_t g_recorded = 0;
std::int8_t g_state = 0;   // the state the radio buttons show

enum : std::int32_t { kUsed, kSize, kPeriod, kFrequency, kClockLine };

std::string Used() {
    const std::int32_t size = ZB().s.size;
    // The share in 200 steps: 199 until full, at least 1 once anything was recorded.
    int steps = size > 0 ? static_cast<int>(std::int64_t{g_recorded} * 200 / size) : 0;
    if (g_recorded > 0 && steps == 0) steps = 1;
    if (g_recorded < size && steps == 200) steps = 199;
    char text[48];
    std::snprintf(text, sizeof text, "%d. %3d.%d%%", g_recorded << ZB().d.shift, steps / 2, steps % 2 * 5);
    return text;
}

int Field(const FormField* f, char* buffer, std::uint8_t* state) {
    const ZbSettings& s = ZB().s;
    char text[64] = {};
    switch (f->parameter) {
    case kUsed: return WIN_FormFieldText(buffer, state, Used());
    case kSize: std::snprintf(text, sizeof text, "%d.", s.size << ZB().d.shift); break;
    case kPeriod: WIN_FormatTime(text, static_cast<std::int64_t>(s.period)); break;
    case kFrequency: std::snprintf(text, sizeof text, "%u.", s.rate); break;
    default: {
        static const char* const kClockWords[] = {"TRIGGER", "ASYNC", "BUSA", "CLOCK"};
        const std::string clock = s.clockLine >= ZB_CLOCK_TRIGGER ? kClockWords[(s.clockLine - ZB_CLOCK_TRIGGER) & 3]
                                  : s.clockLine >= 0             ? ZB_LineName(s.clockLine)
                                                                 : "";
        return WIN_FormFieldText(buffer, state, clock);
    }
    }
    std::string t = text;
    t.erase(0, t.find_first_not_of(' '));
    return WIN_FormFieldText(buffer, state, t);
}

// A SyncClock edge box (parameter: clock << 1 | falling): ticked while its edge is enabled; a click
// runs SyncClock with that edge toggled (the word keeps its value).
int EdgeBox(const FormField* f, char* buffer, std::uint8_t*) {
    const ZbSettings& s = ZB().s;
    const int clock = f->parameter >> 1, bit = (f->parameter & 1) ? 2 : 1;
    const int edges = s.syncEdges[static_cast<std::size_t>(clock)] & 3;
    if (!buffer) return (edges & bit) ? 1 : 0;
    static const char* const kEdges[] = {" NONE", " RISING", " FALLING", " BOTH"};
    const std::string which = clock < 4 ? "SCLK" + std::to_string(clock) : "WORD " + ZB_BitMaskText(s.syncWord, s.syncWordMask, 4);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "A.SC %s%s", which.c_str(), kEdges[edges ^ bit]);
    return 1;
}
int WordText(const FormField*, char* buffer, std::uint8_t* state) {
    return WIN_FormFieldText(buffer, state, ZB_BitMaskText(ZB().s.syncWord, ZB().s.syncWordMask, 4));
}

void SyncClockPane(FormBuilder& f, int column, int line) {
    f.Frame(column, line, column + 30, line + 6, " SyncClock");
    for (int clock = 0; clock < 5; ++clock) {
        static const char* const kNames[] = {"  SCLK0  ", "  SCLK1  ", "  SCLK2  ", "  SCLK3  ", "  WORD   "};
        f.Label(column + 1, line + 1 + clock, kNames[clock]);
        for (int falling = 0; falling < 2; ++falling) {
            f.Check(column + 11 + 9 * falling, line + 1 + clock, falling ? "Falling" : "Rising ", "", nullptr);
            f.out.back().procedure = EdgeBox;
            f.out.back().parameter = clock << 1 | falling;
        }
    }
    f.Text(column + 1, line + 6, column + 10, "A.SC WORD ", WordText, 0);
}

// Before each redraw: the state and the count of the records the probe holds.
void Follow() {
    ZbProbe& p = ZB();
    g_state = p.id.state;
    g_recorded = 0;
    if (ZB_Available()) ZB_PollStatus(&g_recorded);
}

void StatePane(FormBuilder& f) {
    f.Frame(0, 0, 11, 6, "  state");
    const struct {
        const char* label;
        const char* run;
        std::int8_t state;
    } kStates[] = {{" DISable ", "A.DIS", ZB_DISABLED}, {"   OFF   ", "A.OFF", ZB_OFF}, {"   Arm   ", "A.A", ZB_ARM},
                   {" TRIGGER ", "A.TRIGGER", ZB_TRIGGER}, {"  Break  ", "A.B", ZB_BREAK}};
    for (int i = 0; i < 5; ++i) f.Radio(1, 1 + i, kStates[i].label, kStates[i].run, &g_state, static_cast<std::uint8_t>(kStates[i].state));
}

FormField* StateForm() {
    g_form.clear();
    FormBuilder f{g_form};
    ZbSettings& s = ZB().s;
    StatePane(f);
    f.Frame(13, 0, 34, 6, " commands");
    f.Button(14, 1, "  RESet  ", "A.RES");
    f.Button(24, 1, "  Init   ", "A.I");
    f.Button(14, 2, "  TEST   ", "A.TEST");
    f.Button(24, 2, "  List   ", "A.L");
    f.Button(14, 3, " Timing  ", "A.T");
    f.Button(24, 3, "  TView  ", "A.TV");
    f.Check(14, 4, " AutoArm ", "A.AA", &s.autoArm);
    f.Check(14, 5, "AutoTEST ", "A.ATEST", &s.autoTest);
    f.Frame(36, 0, 60, 3, "   used");
    f.Text(37, 1, 59, nullptr, Field, kUsed);
    f.Label(37, 2, "  SIZE   ");
    f.Text(47, 2, 59, "A.SIZE ", Field, kSize);
    f.Frame(0, 7, 34, 12, "   Rate");
    f.Text(1, 8, 20, "A.R ", Field, kPeriod);
    f.Text(1, 9, 20, "A.R ", Field, kFrequency);
    f.Radio(22, 8, "   Fix   ", "A.R F", &s.rateMode, ZB_RATE_FIX);
    f.Radio(22, 9, "Transient", "A.R T", &s.rateMode, ZB_RATE_TRANSIENT);
    if (ZB().id.soc) f.Radio(22, 10, "   Mux   ", "A.R M", &s.rateMode, ZB_RATE_MUX);
    f.Frame(36, 4, 60, 12, "   Mode");
    f.Radio(37, 5, "  Fifo   ", "A.M F", &s.memoryMode, ZB_FIFO);
    f.Radio(37, 6, "  Stack  ", "A.M S", &s.memoryMode, ZB_STACK);
    const char* const kClocks[][2] = {{"  50MHZ  ", "A.M 50MHZ"}, {" 100MHZ  ", "A.M 100MHZ"}, {" 200MHZ  ", "A.M 200MHZ"},
                                      {" 400MHZ  ", "A.M 400MHZ"}};
    for (int i = 0; i < 4; ++i) f.Radio(48, 5 + i, kClocks[i][0], kClocks[i][1], &s.clockMode, static_cast<std::uint8_t>(i));
    SyncClockPane(f, 36, 13);
    f.Frame(0, 13, 34, 15, " CSELect");
    f.Text(1, 14, 22, "A.CSEL ", Field, kClockLine);
    f.Button(24, 14, "  Count  ", "C");
    return f.Done();
}

// ---- TView ------------------------------------------------------------------------------------
std::vector<FormField> g_triggerForm;
enum : std::int32_t { kPreDelay, kWidth, kCount, kDelay, kHistory = 16 };

std::string DelayText(const ZbDelay& d) {
    if (d.share == ZB_DELAY_DEFAULT) return "DEFAULT";
    if (d.share != ZB_DELAY_TIME) return std::to_string(d.share) + "%";
    char text[64] = {};
    WIN_FormatTime(text, static_cast<std::int64_t>(d.time));
    std::string t = text;
    return t.erase(0, t.find_first_not_of(' '));
}
// The progress the status reports while the delay runs (-1: none).
std::string Progress(std::int32_t progress) { return progress < 0 ? "" : "  (" + std::to_string(progress) + ".)"; }

int TriggerField(const FormField* f, char* buffer, std::uint8_t* state) {
    const ZbProbe& p = ZB();
    std::string text;
    switch (f->parameter) {
    case kPreDelay: text = DelayText(p.s.preDelay) + Progress(p.preDelayProgress); break;
    case kWidth: {
        char t[64] = {};
        WIN_FormatTime(t, static_cast<std::int64_t>(p.s.width));
        text = t;
        text.erase(0, text.find_first_not_of(' '));
        break;
    }
    case kCount: text = std::to_string(p.s.count) + "."; break;
    case kDelay: text = DelayText(p.s.delay) + Progress(p.delayProgress); break;
    default: text = p.history.substr(static_cast<std::size_t>(f->parameter - kHistory) * 10, 10); break;
    }
    return WIN_FormFieldText(buffer, state, text);
}

FormField* TriggerForm() {
    g_triggerForm.clear();
    FormBuilder f{g_triggerForm};
    ZbSettings& s = ZB().s;
    StatePane(f);
    f.Frame(13, 0, 66, 2, " history");
    for (int i = 0; i < 5; ++i) f.Text(14 + 10 * i, 1, 23 + 10 * i, nullptr, TriggerField, kHistory + i);
    f.Frame(13, 3, 34, 9, " TSelect");
    const char* const kSources[][2] = {{"  TSYNC  ", "A.TS TSYNC"}, {"  ASYNC  ", "A.TS ASYNC"}, {"  BusA   ", "A.TS BA"},
                                       {" Program ", "A.TS P"},      {" PATTERN ", "A.TS PATTERN"}};
    for (int i = 0; i < ZB_SOURCES; ++i) f.Check(14, 4 + i, kSources[i][0], kSources[i][1], &s.sources[static_cast<std::size_t>(i)]);
    f.Button(24, 4, " SIMPLE  ", "A.TSYNC.SIMPLE");
    f.Button(24, 5, "  Init   ", "A.I");
    f.Button(24, 6, "  TEST   ", "A.TEST");
    f.Button(24, 7, "  ASYNC  ", "A.ASYNC");
    f.Button(24, 8, " Program ", "A.P");
    f.Frame(36, 3, 66, 9, " trigger");
    const struct {
        const char* label;
        const char* run;
        std::int32_t field;
    } kTimes[] = {{"TPreDelay", "A.TPD ", kPreDelay}, {" TWidth  ", "A.TW ", kWidth}, {" TCount  ", "A.TC ", kCount},
                  {" TDelay  ", "A.TD ", kDelay}};
    for (int i = 0; i < 4; ++i) {
        f.Label(37, 4 + i, kTimes[i].label);
        f.Text(47, 4 + i, 65, kTimes[i].run, TriggerField, kTimes[i].field);
    }
    f.Check(37, 8, " TOut BA ", "A.TO BA", &s.outputs[ZB_OUT_BUSA]);
    return f.Done();
}

void FollowTrigger() {
    g_state = ZB().id.state;
    if (ZB_Available()) ZB_PollStatus(nullptr);
}

// ---- ASYNC ------------------------------------------------------------------------------------
std::vector<FormField> g_asyncForm;
std::vector<std::string> g_asyncTexts;
enum : std::int32_t { kAsyncTime, kAsyncData, kAsyncClock };

ZbValueMask& AsyncValue(bool clock) { return clock ? ZB().s.asyncClock : ZB().s.asyncData; }

int AsyncField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (f->parameter == kAsyncTime) {
        char text[64] = {};
        WIN_FormatTime(text, static_cast<std::int64_t>(ZB().s.asyncTime));
        std::string t = text;
        return WIN_FormFieldText(buffer, state, t.erase(0, t.find_first_not_of(' ')));
    }
    const ZbValueMask& v = AsyncValue(f->parameter == kAsyncClock);
    return WIN_FormFieldText(buffer, state, ZB_BitMaskText(v.value, v.mask, 8));
}

// A line's 0 or 1 choice (parameter: clock << 8 | line << 1 | level): marked while the line must be
// at that level; choosing the marked level again makes the line a don't-care.
int LineChoice(const FormField* f, char* buffer, std::uint8_t*) {
    const bool clock = (f->parameter >> 8) != 0;
    const int line = (f->parameter >> 1) & 7;
    const std::uint32_t bit = 1u << line, level = static_cast<std::uint32_t>(f->parameter & 1);
    const ZbValueMask& v = AsyncValue(clock);
    const bool marked = !(v.mask & bit) && ((v.value >> line & 1) == level);
    if (!buffer) return marked ? 1 : 0;
    ZbValueMask next = v;
    if (marked) {
        next.mask |= bit;
    } else {
        next.mask &= ~bit;
        next.value = (next.value & ~bit) | (level << line);
    }
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "A.ASYNC.%s %s", clock ? "C" : "D", ZB_BitMaskText(next.value, next.mask, 8).c_str());
    return 1;
}

void LinePane(FormBuilder& f, int top, bool clock) {
    f.Frame(0, top, 60, top + 4, clock ? "   Clock" : "   Data");
    f.Text(1, top + 1, 12, clock ? "A.ASYNC.C " : "A.ASYNC.D ", AsyncField, clock ? kAsyncClock : kAsyncData);
    for (int line = 0; line < 8; ++line)
        for (int level = 0; level < 2; ++level) {
            f.Radio(14 + (7 - line) * 4, top + 1 + level, level ? "1" : "0", "", nullptr, 0);
            FormField& choice = f.out.back();
            choice.procedure = LineChoice;
            choice.parameter = (clock ? 0x100 : 0) | line << 1 | level;
        }
    std::uint8_t* pol = clock ? &ZB().s.asyncClockPol : &ZB().s.asyncDataPol;
    f.Radio(48, top + 1, "    +    ", clock ? "A.ASYNC.CPOL +" : "A.ASYNC.DPOL +", pol, 0);
    f.Radio(48, top + 2, "    -    ", clock ? "A.ASYNC.CPOL -" : "A.ASYNC.DPOL -", pol, 1);
}

FormField* AsyncForm() {
    g_asyncForm.clear();
    g_asyncTexts.clear();
    FormBuilder f{g_asyncForm};
    f.Frame(0, 0, 22, 2, "   Time");
    f.Text(1, 1, 21, "A.ASYNC.T ", AsyncField, kAsyncTime);
    f.Frame(24, 0, 60, 5, "   Mode");
    static const char* const kModes[] = {"DATA", "CLOCK", "SYNC", "LONGER", "SHORTER", "GLITCH+", "GLITCH-", "GLITCH"};
    for (const char* m : kModes) g_asyncTexts.push_back(std::string("A.ASYNC.M ") + m);
    for (int i = 0; i < 8; ++i)
        f.Radio(25 + (i % 4) * 9, 1 + i / 4, kModes[i], g_asyncTexts[static_cast<std::size_t>(i)].c_str(), &ZB().s.asyncMode,
                static_cast<std::uint8_t>(i));
    LinePane(f, 6, false);
    LinePane(f, 11, true);
    return f.Done();
}

void FollowAsync() {
    if (ZB_Available()) ZB_PollStatus(nullptr);
}

}  // namespace

int ZB_TriggerWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    FollowTrigger();
    WIN_OpenFormWindow(TriggerForm(), "ZB::Analyzer.TView", -1, FollowTrigger);
    return 1;
}

int ZB_AsyncWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_OpenFormWindow(AsyncForm(), "ZB::Analyzer.ASYNC", -1, FollowAsync);
    return 1;
}

int ZB_StateWindowCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Follow();
    WIN_OpenFormWindow(StateForm(), "ZB::Analyzer", -1, Follow);
    return 1;
}
