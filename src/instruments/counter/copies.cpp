// The counter's copies: the EPROM simulator's, the probe's, the stimuli generator's and the
// debugger's, each with its Select, its group record, its settings and its functions; and the
// debugger's inputs and the operations the debugger calls.
#include <cstring>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/module.h"
#include "core/store.h"
#include "debug/voth.h"
#include "instruments/counter/counter.h"
#include "instruments/probe/probe.h"
#include "instruments/stimuli/stimuli.h"
#include "link/backend.h"
#include "link/services.h"
#include "win/msgline.h"

namespace {

// The result comes as an untyped pointer, so the bytes are copied without assuming alignment.
void PutI64(void* r, std::int64_t v) { std::memcpy(r, &v, sizeof v); }

// ---- The stimuli generator's line ----------------------------------------------------------------

// A generator line routed to the counter is a new input.
int StgSelect(CommandValue v) {
    // The line is read in every mode so that its arguments are parsed, but the counter is
    // restarted only on execution.
    STG_ReadCounterLine();
    if (!CBF_ExecuteMode()) return 0;
    CNT_Reconfigure(*reinterpret_cast<CounterInstance*>(v));
    return 1;
}
void StoreStgSelect() {
    // With no line routed, neither the setting nor its blank line is written.
    if (STG_CounterLineLabel().empty()) return;
    STG_StoreCounterLine();
    COM_StoreBlankLine();
}

// ---- The probe's line --------------------------------------------------------------------------

// The probe's counter input is the analyzer's clock line: its CSELect.
int ProbeSelect(CommandValue v) {
    // The handler receives this copy's value word, not the one stored in the analyzer's own
    // record.
    const CommandEntry* cselect = CBF_FindCommandEntry(ZB_AnalyzerTable(), "CSEL");
    return cselect->handler(v);
}

// ---- The debugger's inputs -----------------------------------------------------------------------

struct Input {
    const char* keyword;
    std::uint32_t prescale;
};
// By index; the owner's value is the input's prescale, its label the input's.
const Input kInputs[] = {{"KORVEL", 1}, {"CC", 16}, {"BC", 16}, {"CY", 16}, {"T", 1},
                         {"EA", 1},     {"EB", 1},  {"P", 1},   {"VCO", 16}};
constexpr std::uint32_t K = CMD_KEYWORD;
// Not const, because DebuggerSelect switches the hidden flag of its records. The order is free, as
// records are looked up by value; the record for index 0 stands last.
CommandEntry g_inputWords[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "CC", "CPUCLOCK", "CpuClock ", 1, nullptr, nullptr},
    {K, "BC", "CLOCK", "BusClock ", 2, nullptr, nullptr},
    {K, "CY", "CYCLE", "  CYcle  ", 3, nullptr, nullptr},
    {K, "T", "TRIGGER", " Trigger ", 4, nullptr, nullptr},
    {K, "EA", "EXTA", "  ExtA   ", 5, nullptr, nullptr},
    {K, "EB", "EXTB", "  ExtB   ", 6, nullptr, nullptr},
    {K, "P", "PULSE", "  Pulse  ", 7, nullptr, nullptr},
    {K, "VCO", nullptr, "   VCO   ", 8, nullptr, nullptr},
    {K, "KORVEL", nullptr, " KORVEL  ", 0, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const char* InputLabel(int index) {
    for (const CommandEntry* e = g_inputWords + 1; e->flags; ++e)
        if (e->value == index) return e->label;
    // An index without a record gets the same label as index 0.
    return " KORVEL  ";
}

bool Voth() { return (LINK_SystemKind() & SK_VOTH) != 0; }

// Declared ahead because the release routines need the debugger's instance, whose description in
// turn needs DebuggerSelect further down.
CounterInstance& Debugger();

// Handed over with the bus claim, this puts the input back to index 0 with that entry's prescale
// of 1. It does not restart the counter.
int ReleaseVothInput(std::uint32_t) {
    Debugger().input = 0;
    EMU_SendCounterSelect(0, 1);
    return 1;
}
int ReleaseInput(std::uint32_t) {
    Debugger().input = 0;
    LINK_SendInterfaceOptions();
    return 1;
}

void SelectInput(CounterInstance& c, int index) {
    // Choosing the present input again claims nothing, sends nothing and leaves a running count
    // alone.
    if (index == c.input) return;
    const std::uint32_t prescale = kInputs[index].prescale;
    if (Voth()) {
        // The claim precedes storing the index: both release routines set the input to 0, so one
        // running during the claim must not wipe the new choice. The prescale goes along as the
        // bus value, by which CNT_Factor corrects readings: with VCO a frequency is multiplied by
        // 16.
        HOST_ClaimModuleBus(ReleaseVothInput, prescale, InputLabel(index));
        c.input = static_cast<std::uint8_t>(index);
        EMU_SendCounterSelect(index, static_cast<int>(prescale));
    } else {
        // Here the claim has prescale 1 and the label of index 0, whatever index is chosen.
        HOST_ClaimModuleBus(ReleaseInput, 1, InputLabel(0));
        c.input = static_cast<std::uint8_t>(index);
        LINK_SendInterfaceOptions();
    }
    // Counts taken on the old input mean nothing on the new one, so the configuration is made
    // anew.
    CNT_Reconfigure(c);
}

void ShowInput(const CounterInstance& c) {
    WIN_PrintInfo((std::string("select: ") + kInputs[c.input].keyword).c_str());
}

int DebuggerSelect(CommandValue v) {
    // Only the VOTH emulator routes its clocks and lines to the counter.
    for (CommandEntry* e = g_inputWords + 1; e->flags; ++e) {
        // The record with value 0 is skipped, so that input is offered on every system.
        if (e->value == 0) continue;
        e->flags = Voth() ? (e->flags & ~CMD_HIDDEN) : (e->flags | CMD_HIDDEN);
    }
    // Read only after the flags are set, so that the keyword is matched against the choice that
    // fits the present system.
    const CommandEntry* input = CBF_AtArgumentEnd() ? nullptr : CBF_ReadKeywordArg(g_inputWords);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    CounterInstance& c = *reinterpret_cast<CounterInstance*>(v);
    ShowInput(c);
    if (input) {
        SelectInput(c, static_cast<int>(input->value));
        ShowInput(c);
    }
    return 1;
}

// Straight after a reset the input is 0, so on a VOTH system this selects CC and sends it, while
// elsewhere it finds nothing to change.
void DefaultInput(CounterInstance& c) { SelectInput(c, Voth() ? 1 : 0); }

// ---- The copies -----------------------------------------------------------------------------------

const CounterCopy kEsi{"esi:c", CNT_SelectNothing, false, false, nullptr, nullptr};
const CounterCopy kProbe{"zb:c", ProbeSelect, true, false, nullptr, nullptr};
const CounterCopy kStg{"stg:c", StgSelect, true, false, StoreStgSelect, nullptr};
const CounterCopy kDebugger{"emu:c", DebuggerSelect, true, true, nullptr, DefaultInput};

CounterInstance g_esi{&kEsi};
CounterInstance g_probe{&kProbe};
CounterInstance g_stg{&kStg};
CounterInstance g_debugger{&kDebugger};
CounterInstance& Debugger() { return g_debugger; }

// The copy is a template argument because a function record's routine gets no instance pointer;
// each copy thus has its own plain function.
template <CounterInstance* C>
void FnValue(void* r, void* const*) {
    // Outside execution the result is 0 without asking the counter, since CNT_Value may advance a
    // measurement and talk to the adapter.
    PutI64(r, CBF_ExecuteMode() ? CNT_Value(*C) : 0);
}
template <CounterInstance* C>
void FnLevel(void* r, void* const*) {
    // Needs no such test: the level comes from the last snapshot and sends nothing.
    PutI64(r, CNT_Level(*C));
}

constexpr std::uint32_t I = PAR_INTEGER;
FunctionEntry g_esiFunctions[] = {
    {0, "COUNT.VALUE", FnValue<&g_esi>, nullptr, I, 0, 0, {}},
    {0, "COUNT.LEVEL", FnLevel<&g_esi>, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};
FunctionEntry g_debuggerFunctions[] = {
    {0, "COUNT.VALUE", FnValue<&g_debugger>, nullptr, I, 0, 0, {}},
    {0, "COUNT.LEVEL", FnLevel<&g_debugger>, nullptr, I, 0, 0, {}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

CounterInstance& CNT_ProbeCounter() { return g_probe; }
CounterInstance& CNT_EsiCounter() { return g_esi; }
CounterInstance& CNT_StgCounter() { return g_stg; }
CounterInstance& CNT_DebuggerCounter() { return g_debugger; }

int CNT_ProbeGroup(CommandValue) { return CNT_DispatchGroup(g_probe); }
int CNT_EsiGroup(CommandValue) { return CNT_DispatchGroup(g_esi); }
int CNT_StgGroup(CommandValue) { return CNT_DispatchGroup(g_stg); }
int CNT_StoreProbe(CommandValue) { return CNT_StoreSettings(g_probe); }
int CNT_StoreStg(CommandValue) { return CNT_StoreSettings(g_stg); }
void CNT_ResetEsi() { CNT_Reset(g_esi); }
void CNT_ResetStg() { CNT_Reset(g_stg); }
void CNT_StgValue(void* r, void* const* a) { FnValue<&g_stg>(r, a); }
void CNT_StgLevel(void* r, void* const* a) { FnLevel<&g_stg>(r, a); }
void CNT_JoinEsiFunctions(ModuleDescriptor* device) {
    // The device's table is a writable array of its own (its second record carries the address
    // descriptor, so the copy's functions follow its end record rather than lead).
    auto* end = const_cast<FunctionEntry*>(static_cast<const FunctionEntry*>(device->functionTable));
    while (end->name[0]) ++end;
    // Joining twice would link the copy's end record back to its own first record, and a search
    // for an unknown name would never end.
    if (end->link == g_esiFunctions) return;
    // Whatever followed the device's table is moved behind the copy's functions, so the chain
    // stays whole. Index 2 is the end record and must follow the count of functions above it.
    g_esiFunctions[2].link = end->link;
    end->link = g_esiFunctions;
}

int EMU_CounterIsActive() { return CNT_IsContinuous(g_debugger); }
std::int64_t EMU_CounterReadForProfile(std::uint32_t* stamp) { return CNT_ReadForProfile(g_debugger, stamp); }
void EMU_CounterUpdateIfActive() {
    // A measurement that is not continuous is left alone, as is every one while AUTOINIT is off.
    if (g_debugger.continuous && g_debugger.s.autoInit) CNT_Reconfigure(g_debugger);
}
void EMU_CounterStartOnUp() { CNT_MarkStartUp(); }
void EMU_CounterCheckAdapter() {
    // The reset comes first because it sets the input to 0; the default input would be lost the
    // other way round.
    CNT_Reset(g_debugger);
    DefaultInput(g_debugger);
}
int EMU_CounterDispatch() { return CNT_DispatchGroup(g_debugger); }
int EMU_CounterStore(std::intptr_t) { return CNT_StoreSettings(g_debugger); }
int EMU_CounterOut() { return CNT_OutCommand(reinterpret_cast<CommandValue>(&g_debugger)); }
FunctionEntry* EMU_CounterFunctions() { return g_debuggerFunctions; }

void CNT_ResetForTests() {
    // Each instance is rebuilt in place with only its description kept, so its command table is
    // filled again at next use. The hidden flags of the input words and the joined function tables
    // stay as they are.
    for (CounterInstance* c : {&g_esi, &g_probe, &g_stg, &g_debugger}) {
        const CounterCopy* copy = c->copy;
        *c = CounterInstance{copy};
    }
    CNT_ResetShared();
}
