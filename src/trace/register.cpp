/*
 * Connects the trace modules to the rest of the debugger. TRACE_Register fills hook tables that
 * other parts own and reach through accessor functions, and adds the trace commands, functions and
 * data commands. From then on control comes in through the hooks: starting, polling and stopping
 * the target fan out to the analyzer, logger, on-chip and snoop sources, and a reset runs through
 * the modules in a fixed sequence. A second, wider reset is registered for tests. Hardly any state
 * is kept here apart from the message buffers of the TrPod link.
 */
#include "trace/register.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/reset.h"
#include "debug/device.h"
#include "debug/setup.h"
#include "debug/trace_hooks.h"
#include "link/adapter.h"
#include "link/emu_state.h"
#include "link/hostcalls.h"
#include "link/message.h"
#include "trace/access_class.h"
#include "trace/analysis/duration.h"
#include "trace/analysis/stat_context.h"
#include "trace/analysis/statistic.h"
#include "trace/analyzer.h"
#include "trace/sources/ring.h"
#include "trace/coverage/coverage.h"
#include "trace/cts/cts.h"
#include "trace/display/view.h"
#include "trace/trace_file.h"
#include "trace/items.h"
#include "trace/list.h"
#include "trace/methods/pod.h"
#include "trace/methods/trpod.h"
#include "trace/module_hooks.h"
#include "trace/names.h"
#include "trace/perf/perf.h"
#include "trace/profile/profile.h"
#include "trace/search/search.h"
#include "trace/source.h"
#include "trace/sources/logger.h"
#include "trace/sources/module_bus.h"
#include "trace/sources/onchip.h"
#include "trace/sources/snoop.h"
#include "trace/timing/timing_window.h"
#include "trace/trace_group.h"
#include "trace/trigger_ram.h"
#include "views/data_marks.h"
#include "views/term/term.h"

namespace {

// Installed below as the reset hook. It resets settings and recorders but, unlike ResetForTests,
// doesn't call the resets for lists, searches, coverage or views.
void ResetSequence() {
    CTS_Reset();
    LOGGER_Reset();
    ONCHIP_Reset();
    SNOOP_Reset();
    TRACE_SelectDefaultMethod();
    ANA_DetectModuleBusTrace();
    ANA_ResetAnalyzer();
    NAME_Reset();
    PERF_ResetSettings();
    POD_ResetLevels();
    TRPOD_Reset();
}

// Fits TRACE_CoverageRating to the hook's signature. Only the offset of the address is passed on.
void CoverageRating(AddressValue a, int n, char* text, bool* ok) {
    const std::string r = TRACE_CoverageRating(a.offset, static_cast<std::uint32_t>(n), ok);
    // Writes at most 10 characters and the terminator, so text must have room for 11 bytes; a
    // longer rating is cut off.
    std::snprintf(text, 11, "%s", r.c_str());
}

void ResetForTests() {
    CTS_Reset();
    LOGGER_Reset();
    LOGGER_ResetFileForTests();
    ONCHIP_Reset();
    SNOOP_Reset();
    TRACE_ResetListsForTests();
    TRACE_ResetItemsForTests();
    TRACE_ResetStatisticsForTests();
    TRACE_ResetHistogramsForTests();
    TRACE_ResetSearchForTests();
    TRACE_ResetCoverage();
    TRACE_ResetViewsForTests();
    TRACE_ResetBitmapsForTests();
    NAME_ResetForTests();
    ANA_ResetForTests();
    ANA_ResetFileForTests();
    TRACE_ResetMethodForTests();
    TRACE_ResetSourcesForTests();
    // The accessor returns a reference, so this sets the shared counter itself to zero.
    TRACE_DisplayReads() = 0;
    TRACE_ResetTimingForTests();
    PERF_ResetForTests();
    POD_ResetForTests();
    TRPOD_ResetForTests();
    PROF_ResetForTests();
}

}  // namespace

// The hook tables are written in place through references, so calling this puts the hooks into
// effect at once. Where a hook is a lambda around an accessor, the value is looked up on each call
// and not frozen at registration.
void TRACE_Register() {
    TRACE_AnalyzerQueries() = TraceAnalyzerQueries{
        .present = ANA_Present,
        .liveSource = ANA_LiveSource,
        .resolutionText = ANA_ResolutionText,
        .breakAutoTest = ANA_BreakAutoTest,
        .levelName = [](int level) { return ANA_ProgramInfoReaders().levelName(level); },
        .findLevel = ANA_FindLevel,
        .performanceInUse = [] { return PERF_Settings().traceInUse; },
    };
    EmuTraceHooks& h = EMU_TraceHooks();
    h.beforeGo = ANA_AutoInitBeforeGo;
    // One hook slot serves several sources, so each of these lambdas calls them in turn. A new
    // source that records along with the program needs an entry here and in targetStopped, and in
    // pollWhileRunning if it must be polled.
    h.programStarts = [] {
        ANA_AutoArmOnGo();
        LOGGER_AutoArmOnGo();
        ONCHIP_AutoArmOnGo();
        SNOOP_StartWithGo();
    };
    h.pollWhileRunning = [] {
        ANA_PollWhileRunning();
        LOGGER_PollWhileRunning();
        SNOOP_PollWhileRunning();
    };
    h.targetStopped = [] {
        ANA_AutoStopOnBreak();
        LOGGER_StopRecording();
        ONCHIP_AutoStopOnBreak();
        SNOOP_StopWithBreak();
    };
    h.reset = ResetSequence;
    h.storeAnalyzer = ANA_StoreSettings;
    h.storeNames = NAME_StoreSettings;
    h.storePerf = PERF_StoreSettings;
    h.storeSnoop = SNOOP_StoreSettings;
    h.storePod = POD_StoreSettings;
    h.storeTrPod = TRPOD_StoreSettings;
    // Each state poll starts a new count of display reads before the analyzer follows the polled
    // state.
    h.statePolled = [] {
        TRACE_DisplayReads() = 0;
        ANA_FollowPolledState(EMU_State().analyzerPolled);
    };
    h.applyAccessClass = ANA_ApplyAccessClass;
    // Gives 0 without touching pc when sampling is switched off or no analyzer is present.
    h.samplePc = [](AddressValue* pc) { return ANA_Settings().pcSampling && ANA_Present() ? ANA_SampleCurrentPC(pc) : 0; };
    // -1 stands for no ring hardware. traceHardwareFound also accepts a module bus trace, so it
    // can be true while this code is -1.
    h.traceHardwareCode = [] { return ANA_RingKind() ? ANA_RingHardware().hardwareCode : -1; };
    h.traceHardwareFound = [] { return ANA_RingKind() || ANA_ModuleBusPresent(); };
    LinkUnitHooks& units = LINK_UnitHooks();
    units.anaConfigureTrace = ANA_ConfigureTrace;
    units.anaStartHeadReprogramCfg = ANA_RingStartHeadReprogram;
    units.anaSendHeadJtagData = ANA_RingSendHeadJtag;
    units.traceModuleAddress = [] { return ANA_ModuleBus().select[0]; };
    units.termStateFlag = TERM_StateFlag;
    CTS_Register();
    EMU_SetSetupCommand("ALIST", TRACE_SetupAlist);
    EMU_SetTraceCommands(TRACE_CommandTable());
    EMU_AddDataCommands(EMU_DATA_TRACE, PROF_DataCommands());
    EMU_SetTraceFunctions(TRACE_Functions());
    DATA_SetCoverageHooks(DataCoverageHooks{CoverageRating});
    TRACE_FillGraphValueAxis();
    // The initialisers are positional: presence test, configure and status must stay in the order
    // of the TrPodLink fields.
    TRPOD_Link() = TrPodLink{
        [] { return LINK_AdapterModuleAddress(TRPOD_MODULE_TYPE) != -1; },
        [](const std::uint8_t* message, int length) {
            static LinkMessage m;
            // The buffer is static and keeps the previous message, so the header is cleared first.
            // The copy starts at the header too, which is why the command byte is set only after
            // it. length must not exceed the size of m.bytes.
            std::memset(m.bytes, 0, LM_DATA);
            std::memcpy(m.bytes, message, static_cast<std::size_t>(length));
            m.bytes[LM_COMMAND] = TRPOD_CONFIGURE;
            LINK_SendTrPodMessage(&m, static_cast<std::uint32_t>(length));
        },
        [](std::uint8_t* inputs, std::uint8_t* triggered) {
            static LinkMessage m;
            std::memset(m.bytes, 0, LM_DATA);
            m.bytes[LM_COMMAND] = TRPOD_STATUS;
            // The second argument packs two sizes: TRPOD_STATUS_SIZE in the low half and, from bit
            // 16 up, the header plus the two data bytes read below. On any result other than 1 the
            // outputs are left unchanged.
            if (LINK_SendTrPodMessage(&m, TRPOD_STATUS_SIZE | (LM_DATA + 2u) << 16) != 1) return false;
            *inputs = m.data()[0];
            *triggered = m.data()[1];
            return true;
        }};
    HOST_RegisterReset(ResetForTests);
}
