#include "instruments/analyzers/timing_lines.h"

#include <algorithm>
#include <span>
#include <string>

#include "instruments/analyzers/port/settings.h"
#include "instruments/probe/probe.h"
#include "trace/items.h"
#include "trace/names.h"
#include "trace/timing/timing_window.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

int Marker(std::span<const AmodTsyncLine> tsync, int line) {
    if (line < 0) return TIMING_MARK_NONE;
    for (const AmodTsyncLine& t : tsync)
        if (t.line == line) return t.condition;
    return TIMING_MARK_NONE;
}

// TSYNC.SIMPLE with the line and a condition; without a condition no line triggers.
void RunTrigger(const std::string& prefix, const std::string& name, int condition) {
    std::string text = prefix + "TSYNC.SIMPLE";
    if (condition >= TIMING_MARK_LOW && condition <= TIMING_MARK_RISING && !name.empty())
        text += " " + name + AMOD_ConditionWord(condition);
    WIN_RunWindowCommand(text.c_str());
}

// ---- The window's menu: the instrument's own commands and the time zoom --------------------------

// The group of the window's instrument: "A." the device's analyzer, "P." the probe trace method,
// "PORT." the port analyzer; its set-up window, the state window or the port's trigger view.
std::string Group() {
    const TimingView* v = TRACE_TimingViewOf(WIN_CurrentWindow());
    return v && v->lineHooks && v->lineHooks->commandPrefix ? v->lineHooks->commandPrefix : "";
}
std::string SetupCommand(const std::string& group) { return group == "PORT." ? "PORT.TView" : group + "STATE"; }

int MenuCommand(CommandValue which) {
    WindowRecord* w = WIN_CurrentWindow();
    const std::string group = Group();
    if (group.empty()) return 1;
    switch (which) {
    case 0: return WIN_RunWindowCommand(SetupCommand(group).c_str());
    case 1: return WIN_RunWindowCommand((group + "TView").c_str());
    case 2: return WIN_RunWindowCommand("NAME");
    // Goto and Find take their arguments on the command line.
    case 3: return WIN_EditCommandText("", (group + "GOTO ").c_str(), -1);
    case 4: return WIN_EditCommandText("", (group + "F ").c_str(), -1);
    case 5: TRACE_ZoomTimeIn(w); return 1;
    case 6: TRACE_ZoomTimeOut(w); return 1;
    case 7: TRACE_ZoomTimeFull(w); return 1;
    case 8: return WIN_RunWindowCommand((group + "OFF").c_str());
    case 9: return WIN_RunWindowCommand((group + "A").c_str());
    default: return WIN_RunWindowCommand((group + "TEST").c_str());
    }
}
constexpr std::uint32_t M = CMD_SOFTKEY;
#define ENTRY(label, value, text) {M, "", "", label, value, MenuCommand, text}
#define COMMON_ENTRIES                                                                                              \
    ENTRY("  Name   ", 2, "[:name]Name..."), ENTRY("  Goto   ", 3, "[:jumpto]Goto..."),                            \
        ENTRY("  Find   ", 4, "[:find]Find..."), ENTRY(" [z.tin] ", 5, "[:zoomin]In"),                             \
        ENTRY("[z.tout] ", 6, "[:zoomout]Out"), ENTRY("[z.tfull]", 7, "[:zoomfull]Full"),                           \
        ENTRY("   OFF   ", 8, "[:off]OFF"), ENTRY("   Arm   ", 9, "[:on]Arm"), ENTRY("  Test   ", 10, "[:init]Test")
// The device's menu also opens its trigger view.
const CommandEntry kDeviceMenu[] = {
    ENTRY(" Setup   ", 0, "[:aconfig]Setup..."), ENTRY(" Trigger ", 1, "[:atrigger]Trigger..."), COMMON_ENTRIES,
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kModuleMenu[] = {
    ENTRY(" Setup   ", 0, "[:aconfig]Setup..."), COMMON_ENTRIES,
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef COMMON_ENTRIES
#undef ENTRY

// ---- The probe, as the device and as the trace method ------------------------------------------

// The probe's own lines; the pattern generator's lines in the same lists have no settings here.
int ProbeLine(const TimingLine& l) {
    if (l.item && (l.item->flags & TI_PORT_LINE)) return -1;
    return TRACE_TimingLineNumber(l);
}

template <int User>
int ProbeMarker(const TimingLine& l) {
    ZbUserScope user(User);
    return Marker(ZB().s.tsync, ProbeLine(l));
}
int DeviceClockLine(const TimingLine& l) {
    ZbUserScope user(ZB_USER_DEVICE);
    const std::int32_t clock = ZB().s.clockLine;
    return clock >= 0 && clock < ZB_CLOCK_TRIGGER && clock == ProbeLine(l) ? 1 : 0;
}
template <int User>
void ProbeTrigger(const TimingLine& l, int condition) {
    ZbUserScope user(User);
    const int line = ProbeLine(l);
    RunTrigger(ZB_Traits().storePrefix, line < 0 ? "" : ZB_LineName(line), condition);
}

// The device also selects lines and its clock from the popup: a direct line is always recorded,
// a SOC line while SELect names it.
int DeviceLineState(const TimingLine& l) {
    ZbUserScope user(ZB_USER_DEVICE);
    const int line = ProbeLine(l);
    const ZbDerived& d = ZB().d;
    if (line < 0 || line >= ZB_LINES) return 0;
    if (line < d.directLines) return 2;
    return d.lineMap[static_cast<std::size_t>(line)] >= 0 ? 1 : 0;
}
void DeviceSelect(const TimingLine& l) {
    ZbUserScope user(ZB_USER_DEVICE);
    const int line = ProbeLine(l);
    if (line < 0) return;
    std::string text = "A.SEL";
    for (std::int32_t s : ZB().s.select)
        if (s >= 0) text += " " + ZB_LineName(s);
    WIN_RunWindowCommand((text + " " + ZB_LineName(line)).c_str());
}
void DeviceClock(const TimingLine& l) {
    ZbUserScope user(ZB_USER_DEVICE);
    if (const int line = ProbeLine(l); line >= 0) WIN_RunWindowCommand(("A.CSEL " + ZB_LineName(line)).c_str());
}

std::vector<TimingLine> DeviceDefaultLines() {
    ZbUserScope user(ZB_USER_DEVICE);
    return ZB_DefaultTimingLines();
}

const TimingLineHooks kDevice{ProbeMarker<ZB_USER_DEVICE>, DeviceLineState, DeviceSelect, DeviceClockLine,
                              DeviceClock, ProbeTrigger<ZB_USER_DEVICE>, "A.", kDeviceMenu, DeviceDefaultLines, true};

// ---- The port analyzer: its lines are the debugger's port lines ----------------------------------

// "P." is the probe method's group in the debugger: the port's commands take the group's name.
constexpr const char* kPort = "PORT.";

int PortLine(const TimingLine& l) { return l.kind == TL_PORT ? TRACE_TimingLineNumber(l) : -1; }

int PortMarker(const TimingLine& l) { return Marker(PORT_Settings().tsync, PortLine(l)); }
int PortLineState(const TimingLine& l) {
    const PortSettings& s = PORT_Settings();
    const int line = PortLine(l);
    if (line < 0) return 0;
    if (line < PORT_DIRECT_LINES) return 2;
    return std::find(s.select.begin(), s.select.end(), line) != s.select.end() ? 1 : 0;
}
void PortSelect(const TimingLine& l) {
    const int line = PortLine(l);
    if (line < PORT_DIRECT_LINES) return;
    std::string text = std::string(kPort) + "SEL";
    for (std::int32_t s : PORT_Settings().select) text += " " + NAME_LineName(s);
    WIN_RunWindowCommand((text + " " + NAME_LineName(line)).c_str());
}
int PortClockLine(const TimingLine& l) {
    const int line = PortLine(l);
    return line >= 0 && line == PORT_Settings().clockLine ? 1 : 0;
}
void PortClock(const TimingLine& l) {
    if (const int line = PortLine(l); line >= 0) WIN_RunWindowCommand((std::string(kPort) + "CSEL " + NAME_LineName(line)).c_str());
}
void PortTrigger(const TimingLine& l, int condition) {
    const int line = PortLine(l);
    RunTrigger(kPort, line < 0 ? "" : NAME_LineName(line), condition);
}

}  // namespace

const TimingLineHooks* ZB_DeviceTimingLines() { return &kDevice; }

void AMOD_RegisterTimingLines() {
    TRACE_SetTimingLineHooks({ProbeMarker<ZB_USER_METHOD>, nullptr, nullptr, nullptr, nullptr, ProbeTrigger<ZB_USER_METHOD>,
                              "P.", kModuleMenu, nullptr, false},
                             TRACE_KIND_PROBE);
    TRACE_SetTimingLineHooks(
        {PortMarker, PortLineState, PortSelect, PortClockLine, PortClock, PortTrigger, kPort, kModuleMenu, nullptr, false},
        TRACE_KIND_PORT);
}
