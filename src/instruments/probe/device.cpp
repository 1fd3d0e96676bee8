// The device shell of "ZB::": its descriptor, state line, hooks, expression functions, top
// command table, RESet and SELFTEST, the hand-over of the probe between this device and the
// debugger's probe trace method, and the STOre items.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/exprvalue.h"
#include "core/general_version.h"
#include "core/module.h"
#include "core/services.h"
#include "core/store.h"
#include "expr/expr.h"
#include "core/history.h"
#include "instruments/counter/counter.h"
#include "instruments/pattern/probe_pattern.h"
#include "instruments/probe/probe.h"
#include "instruments/pulse/probe_pulse.h"
#include "win/store_win.h"

namespace {

// Ties the probe device to the program's shell: the descriptor near the end joins the state line,
// the hooks, the command table and the expression functions. Two probe objects exist, and g_user
// picks the one that ZB(), the traits and the claims refer to, while code naming g_probe means the
// device whoever is current. Commands reach their handlers through the tables, whose number column
// becomes the handler's argument. ZB_Descriptor must run before the first three functions can
// answer, because it fills in their entries.
constexpr const char kBanner[] = "Zembrix ZB:: probe analyzer";

ZbProbe g_probe;           // the device's
ZbProbe g_methodProbe;     // the probe trace method's
int g_user = ZB_USER_DEVICE;
// One slot per user; ZB_OtherClaim finds the other slot as 1 - g_user, so this works only while
// the users are exactly 0 and 1.
std::uintptr_t g_claims[ZB_USERS] = {};
CommandEntry* DeviceTable() { return ZB_AnalyzerTable(); }
// Indexed by g_user. The second entry has neither a lock function nor a command table, so users of
// ZB_Traits must expect null there.
ZbUserTraits g_traits[ZB_USERS] = {{ZB_LockAnalyzerAndPulse, DeviceTable, "A.", nullptr, nullptr, nullptr, nullptr},
                                      {nullptr, nullptr, "P.", nullptr, nullptr, nullptr, nullptr}};

// The result slot is untyped, so the eight bytes are copied rather than assigned through a cast
// pointer.
void PutU64(void* r, std::uint64_t v) { std::memcpy(r, &v, sizeof v); }
void PutI64(void* r, std::int64_t v) { std::memcpy(r, &v, sizeof v); }

void FnRef(void* r, void* const*) { PutI64(r, *ZB_LiveSource()->ref); }
void FnSize(void* r, void* const*) { PutI64(r, g_probe.s.size); }
void FnRecords(void* r, void* const*) {
    if (!ZB_Available() || !CBF_ExecuteMode()) return PutI64(r, 0);
    ProbeSource* s = ZB_LiveSource();
    // Queried before the bounds are read, so that an update made by the query counts. The
    // subtraction is done in 64 bits and cannot overflow: first -99 and last 0 give 100, and an
    // empty recording with first 0 and last -1 gives 0.
    s->state(0);
    PutI64(r, static_cast<std::int64_t>(*s->last) - *s->first + 1);
}
void FnState(void* r, void* const*) {
    if (!ZB_Available() || !CBF_ExecuteMode()) return PutI64(r, 0);
    ZB_LiveSource()->state(0);
    PutI64(r, g_probe.id.state);
}
void FnTrack(void* r, void* const*) { PutI64(r, *ZB_LiveSource()->requested); }
void FnPattern(void* r, void* const*) { PutU64(r, g_probe.id.large ? 1 : 0); }
void FnAnalyzer(void* r, void* const*) { PutU64(r, g_probe.id.state != ZB_NO_PROBE ? 1 : 0); }
void FnBuild(void* r, void* const*) { PutI64(r, ZB_BUILD); }

constexpr std::uint32_t B = PAR_BOOLEAN, I = PAR_INTEGER, A = PAR_ADDRESS, S = PAR_STRING;
// The first three entries must keep their positions, since ZB_Descriptor completes them by index.
// The entry with the empty name closes the table.
FunctionEntry g_functions[] = {
    {0, "_SYMBOL", nullptr, nullptr, A, 1, 1, {S}},
    {0, "_ACCESS", nullptr, nullptr, 0, 0, 0, {}},
    {0, "_SEGMENT", nullptr, nullptr, A, 1, 1, {S}},
    {0, "A.REF", FnRef, nullptr, I, 0, 0, {}},
    {0, "A.SIZE", FnSize, nullptr, I, 0, 0, {}},
    {0, "A.RECORDS", FnRecords, nullptr, I, 0, 0, {}},
    {0, "A.STATE", FnState, nullptr, I, 0, 0, {}},
    {0, "TRACK.RECORD", FnTrack, nullptr, I, 0, 0, {}},
    {0, "PATTERN", FnPattern, nullptr, B, 0, 0, {}},
    {0, "ANALYZER", FnAnalyzer, nullptr, B, 0, 0, {}},
    {0, "VERSION.BUILD", FnBuild, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

// The analyzer is stored in two passes, 1 and 2, with the names between them, so the order of
// these calls is the order of the stored lines. The results of the single items are ignored.
int StoreDefault(CommandValue) {
    ZB_StoreAnalyzer(1);
    ZB_StoreNames(0);
    ZB_StoreAnalyzer(2);
    CNT_StoreProbe(0);
    ZB_StorePod(0);
    ZB_StorePattern(0);
    ZB_StorePulse(0);
    return 1;
}
int StoreAll(CommandValue) {
    StoreDefault(0);
    return COM_StoreWinItem(0);
}

constexpr std::uint32_t K = CMD_KEYWORD;
CommandEntry kStoreItems[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "", "DEFAULT", " default ", 0, StoreDefault, nullptr},
    {K, "ALL", nullptr, "   ALL   ", 0, StoreAll, nullptr},
    {K, "NAME", nullptr, "  NAME   ", 0, ZB_StoreNames, nullptr},
    {K, "POD", nullptr, "   POD   ", 0, ZB_StorePod, nullptr},
    {K, "A", "ANALYZER", "Analyzer ", 0, ZB_StoreAnalyzer, nullptr},
    {K, "C", "COUNT", "  Count  ", 0, CNT_StoreProbe, nullptr},
    {K, "P", "PATTERN", " Pattern ", 0, ZB_StorePattern, nullptr},
    {K, "PULS", "PULSE", "  PULSE  ", 0, ZB_StorePulse, nullptr},
    {K, "ND", "NODATE", " NoDate  ", 0, COM_StoreItemNoDate, nullptr},
    {K, "W", "WIN", "   Win   ", 0, COM_StoreWinItem, nullptr},
    {K, "WPAGE", "WINPAGE", " WinPAGE ", 0, COM_StoreWinPageItem, nullptr},
    {K, "HIST", "HISTORY", " HISTory ", 0, COM_StoreHistory, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int StoreCommand(CommandValue mode) { return COM_StoreModules(kStoreItems, static_cast<int>(mode)); }

// Serves RESet with mode 0 and SELFTEST with mode 2; StartupHook passes 1 to the same reset.
// Surplus arguments are refused even when the command is only being checked, and nothing is reset
// then.
int ResetCommand(CommandValue mode) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 1;
    ZB_Reset(static_cast<int>(mode));
    return 1;
}

constexpr std::uint32_t G = CMD_GROUP, C = CMD_COMMAND;
// The three store commands differ only in the number handed to StoreCommand. The short names "A",
// "P" and "PULS" are also the keys by which this file locks entries, so a renamed entry needs the
// same change in those calls.
CommandEntry kTopTable[] = {
    {G, "A", "ANALYZER", "Analyzer ", 0, ZB_AnalyzerGroup, "zb:a"},
    {G, "C", "COUNT", "  Count  ", 0, CNT_ProbeGroup, "zb:c"},
    {G, "P", "PATTERN", " Pattern ", 0, ZB_PatternGroup, "zb:p"},
    {G, "PULS", "PULSE", "  PULSE  ", 0, ZB_PulseGroup, "zb:puls"},
    {G, "NAME", nullptr, "  NAME   ", 0, ZB_NameGroup, "zb:name"},
    {G, "POD", nullptr, "   POD   ", 0, ZB_PodGroup, "zb:pod"},
    {C, "STO", "STORE", "  STOre  ", 0, StoreCommand, "zb:sto"},
    {C, "ASTO", "AUTOSTORE", "AutoSTOre", 1, StoreCommand, "zb:asto"},
    {C, "CSTO", "CLIPSTORE", "ClipSTOre", 2, StoreCommand, "zb:csto"},
    {C, "SELFTEST", nullptr, "SELFTEST ", 2, ResetCommand, "zb:res"},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, "zb:res"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// Each text is exactly ten characters wide, so a shorter state fully overwrites a longer one.
// "processing" replaces only the two stopped states, OFF and BREAK; without a probe the field is
// blank.
void StateText(char* buffer, int size) {
    const ZbProbe& p = g_probe;
    const char* text = "          ";
    switch (p.id.state) {
    case ZB_OFF: text = p.processing ? "processing" : "OFF       "; break;
    case ZB_ARM: text = "ARM       "; break;
    case ZB_TRIGGER: text = "TRIGGER   "; break;
    case ZB_BREAK: text = p.processing ? "processing" : "BREAK     "; break;
    default: break;
    }
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
}

int NoEvent(int) { return 0; }
int NoKey(int) { return 0; }
void NoExit() {}

void AfterCommand(int executed) {
    if (executed) {
        // Changes gather in pendingChange and are published for one executed command: if the next
        // one marks nothing, changeFlags becomes 0 again. A command that was not executed leaves
        // both fields as they are.
        g_probe.changeFlags = g_probe.pendingChange;
        g_probe.pendingChange = 0;
    }
    ZB_AnalyzerPoll();
}

// Returns 1 only when a version line was added. Codes -3 and -2 give the same line: a depth of
// 131072 on a large SOC probe adds " 128K LARGE SOC", while a depth not listed is left out.
int ModuleInfo(int code) {
    if (g_probe.id.state == ZB_NO_PROBE) return 0;
    if (code == -4) {
        COM_AddIndentedVersionLine(kBanner);
        return 1;
    }
    if (code != -3 && code != -2) return 0;
    std::string line = "Zembrix";
    switch (g_probe.id.depth) {
    case 65536: line += " 64K"; break;
    case 131072: line += " 128K"; break;
    case 262144: line += " 256K"; break;
    case 524288: line += " 512K"; break;
    default: break;
    }
    if (g_probe.id.large) {
        line += " LARGE";
        if (g_probe.id.soc) line += " SOC";
    }
    COM_AddVersionLine(line.c_str());
    return 1;
}

void StartupHook() { ZB_Reset(1); }

int SelectDevice(CommandValue value) {
    const int selected = HOST_SelectByPrefixValue(value);
    ZB_InstallBusHooks();
    return selected;
}

ModuleDescriptor g_device = {
    0, 0, 0, 0, "ZB::", "ZB::", "zb:", "ZB", "ZB", "   ZB    ",
    NoEvent, StateText, "_zb_stateline", NoKey,
    AfterCommand, ZB_CleanupPoll, StartupHook, NoExit, ModuleInfo,
    SelectDevice, kTopTable, g_functions, 0, kBanner,
};

}  // namespace

// Returned by reference so that the current user can be switched. A reference taken from ZB()
// earlier stays with the probe it was taken from.
int& ZB_User() { return g_user; }
ZbProbe& ZB() { return g_user == ZB_USER_METHOD ? g_methodProbe : g_probe; }
ZbUserTraits& ZB_Traits() { return g_traits[g_user]; }
std::uintptr_t& ZB_OwnClaim() { return g_claims[g_user]; }
std::uintptr_t& ZB_OtherClaim() { return g_claims[1 - g_user]; }

ModuleDescriptor* ZB_Descriptor() {
    // The device has no symbols: the general table's readers answer.
    const FunctionEntry* base = PAR_GeneralBaseTable();
    // The positions must agree in both tables. Entry 1 takes over the link field, the others the
    // handler; calling this again merely writes the same values.
    g_functions[0].handler = base[0].handler;
    g_functions[1].link = base[1].link;
    g_functions[2].handler = base[2].handler;
    return &g_device;
}

void ZB_LockAnalyzerAndPulse(int on) {
    CBF_LockCommand(kTopTable, "A", on);
    CBF_LockCommand(kTopTable, "PULS", on);
}

void ZB_Reset(int mode) {
    // Keeps the helpers that work through ZB() on the device, even if the reset is called while
    // the trace method is the current user.
    ZbUserScope device(ZB_USER_DEVICE);
    ZB_ResetNames();
    ZB_ResetPod();
    ZB_ResetStatSort();
    ZB_ResetDeviceSettings(mode);
    CNT_Reset(CNT_ProbeCounter());
    if (g_probe.id.state != ZB_NO_PROBE) CNT_MarkStartUp();
    ZB_ResetPulse();
    ZB_PatternReset();
    // Only the large probe has a pattern generator.
    CBF_LockCommand(kTopTable, "P", !g_probe.id.large);
    // Without a probe the descriptor offers no banner; each reset decides this anew from the state
    // left by the calls above.
    g_device.banner = g_probe.id.state == ZB_NO_PROBE ? nullptr : kBanner;
}

void ZB_ResetForTests() {
    // The files are closed first, once per user, because ZB_CloseFile works on the current user
    // and counts up that probe's generation; run after the probes are replaced below, it would
    // alter the fresh objects.
    for (int u = 0; u < ZB_USERS; ++u) {
        ZbUserScope user(u);
        ZB_CloseFile();
    }
    g_user = ZB_USER_DEVICE;
    ZB_ResetDisplaysForTests();
    ZB_ResetUploadForTests();
    ZB_ResetNamesForTests();
    ZB_ResetStatSort();
    g_probe = ZbProbe{};
    g_methodProbe = ZbProbe{};
    std::fill(std::begin(g_claims), std::end(g_claims), 0);
    ZB_ResetPatternForTests();
    ZB_LockAnalyzerAndPulse(0);
    CBF_LockCommand(ZB_AnalyzerTable(), "P", 0);
    CBF_LockCommand(ZB_AnalyzerTable(), "RP", 0);
    g_device.banner = kBanner;
}
