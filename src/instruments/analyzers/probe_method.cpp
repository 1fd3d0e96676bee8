/*
 * Joins the probe's own routines to the common analyzer frame, so that the probe can be used as a
 * trace method. The frame's side lives in g_mod and the probe's side behind ZB(), which is reached
 * under a ZbUserScope for the method. A command copies state and flags to the probe, runs, and
 * copies the settings back when its MethodScope ends. Record reads go from a probe source through
 * a conversion to the trace layout, and then through the bus definitions. InitModule has to run
 * before g_mod is used as a module, and PROBE_Reset brings in the real state.
 */
#include "instruments/analyzers/probe_method.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/numformat.h"
#include "debug/commands.h"
#include "instruments/analyzers/displays.h"
#include "instruments/counter/counter.h"
#include "instruments/probe/items.h"
#include "instruments/probe/probe.h"
#include "instruments/probe/views.h"
#include "link/simmodules/probe/probe_wire.h"
#include "trace/display/disconfig.h"
#include "trace/display/view.h"
#include "trace/methods/pod.h"
#include "trace/state_window.h"
#include "trace/timing/timing_window.h"
#include "trace/timing/timing_options.h"
#include "trace/trace_group.h"
#include "trigger/timing.h"
#include "win/form_builder.h"

namespace {

constexpr std::uint64_t kUnread = ~0ull - 1;   // a record time no read leaves
constexpr int kLaneBytes = 8;
// Nine words of 4 bytes make the 36 bytes Convert copies into raw: 8 for the lanes and 28 for the
// multiplexer words.
constexpr int kRawWords = 9;                    // lanes 0-3, lanes 4-7, multiplexer words

// The one module of this method. Its member pointer doubles as the sign that InitModule has run.
AmodModule g_mod;

// The frame keeps the state, the automatic switches and the to-read flag; the probe's routines
// keep their copies, which are brought up to date before they run and read back after.
void Push() {
    // Writes into the settings of the user selected at the time, so a ZbUserScope for the method
    // has to be open.
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    p.s.autoArm = g_mod.autoArm;
    p.s.autoTest = g_mod.autoTest;
    p.s.autoInit = g_mod.autoInit;
    p.newRecording = g_mod.toRead;
}

// Copies what the probe's routines may have changed into the frame's fields. State, automatic
// switches and the to-read flag are left out, because g_mod is their owner; PullAll takes those
// too.
void PullSettings() {
    const ZbProbe& p = ZB();
    g_mod.size = p.s.size;
    g_mod.shift = p.d.shift;
    g_mod.stack = p.s.memoryMode == ZB_STACK ? 1 : 0;
    g_mod.period = p.s.period;
    g_mod.liveCells.capacity = p.id.depth;
    const ProbeSource* f = ZB_FileSource();
    // Both ends count, so records -999 to 0 give 1000. A last record below the first means an
    // empty file and gives 0, where the plain subtraction could wrap to a huge unsigned number.
    g_mod.fileCells.capacity = *f->last >= *f->first ? static_cast<std::uint32_t>(*f->last - *f->first + 1) : 0;
    std::memcpy(AMOD_Table(g_mod, AMOD_WORKING), p.d.lineMap.data(), sizeof p.d.lineMap);
    std::memcpy(AMOD_Table(g_mod, AMOD_CAPTURED), p.recordedMap.data(), sizeof p.recordedMap);
    // The length is that of the recorded map, so the file's map must be at least as large.
    std::memcpy(AMOD_Table(g_mod, AMOD_FILE), ZB_SourceMap(f).data(), sizeof p.recordedMap);
}

// The opposite of Push: here the probe's values win over the frame's. It suits the moment after a
// device reset; in the middle of a command it would discard a state the frame has just set.
void PullAll() {
    const ZbProbe& p = ZB();
    g_mod.state = p.id.state;
    g_mod.autoArm = p.s.autoArm;
    g_mod.autoTest = p.s.autoTest;
    g_mod.autoInit = p.s.autoInit;
    g_mod.toRead = p.newRecording;
    PullSettings();
}

// The method's view of the probe: its own settings, the module's state on them, the probe's items.
struct MethodScope {
    // Declared first so that the method's settings are selected before Push runs. Members are
    // destroyed after the destructor's body, so the read-back there still sees the same settings.
    ZbUserScope user{ZB_USER_METHOD};
    TraceItemSetScope items{ZB_ItemSet()};
    MethodScope() { Push(); }
    ~MethodScope() {
        g_mod.toRead = ZB().newRecording;
        PullSettings();
    }
    MethodScope(const MethodScope&) = delete;
    MethodScope& operator=(const MethodScope&) = delete;
};

// While the device holds the probe the method has none.
void TakeHeld() {
    // Only ever sets the held state. The way out is PROBE_Lock(0), which turns held into disabled.
    ZbUserScope user(ZB_USER_METHOD);
    if (ZB_OtherClaim() == 1) g_mod.state = ZB_HELD;
}

// ---- The member's hardware ---------------------------------------------------------------------

void Hardware(int command) {
    // Carries out a hardware step for the frame. State and flags are brought up to date before
    // ZB_Program, which gets the command number unchanged, so the AMOD_HW_ numbers have to agree
    // with those it takes.
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    // Arming starts a new recording, so activity gathered before it is dropped.
    if (command == AMOD_HW_ARM) p.activity = 0;
    if (command == AMOD_HW_ARM || command == AMOD_HW_INIT) ZB_ResetProcessing();
    // Set after a trigger or a break, the two steps that end with a recording to work on; arming
    // and init go through ZB_ResetProcessing instead.
    if (command == AMOD_HW_TRIGGER || command == AMOD_HW_BREAK) p.processing = true;
    p.newRecording = g_mod.toRead;
    ZB_Program(static_cast<std::uint8_t>(command));
}

std::int8_t ReadState(std::int32_t* fill) {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    const int state = ZB_PollStatus(fill);
    // The hits are handed to the frame and then zeroed, so that the next poll does not report them
    // a second time.
    AMOD_NoteActivity(g_mod, p.hits);
    p.hits = 0;
    return static_cast<std::int8_t>(state);
}

void BeforeArm() {
    // Done on every arm, ahead of the early return for a RAM test that is not pending.
    EMU_CounterStartOnUp();
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    if (!p.ramTestPending) return;
    // Cleared before the test starts, so one request leads to one test and the next arm goes
    // straight on.
    p.ramTestPending = false;
    ZB_TestTraceRam(false);
}

bool TsyncSelected() {
    ZbUserScope user(ZB_USER_METHOD);
    return ZB().d.tsyncCare != 0;
}

const AmodMember kMember = [] {
    AmodMember m{};
    m.name = "Probe";
    m.kind = TRACE_KIND_PROBE;
    // The order is that of the frame's list of states, with AMOD_NO_STATE filling the place the
    // probe has no state for. Fields not set below keep the zero from m{}.
    m.states = {ZB_DISABLED, ZB_OFF, ZB_ARM, ZB_TRIGGER, ZB_BREAK, AMOD_NO_STATE, ZB_NO_PROBE, ZB_HELD};
    // Masks with one bit per state: arming leaves out disabled, already armed and held, while
    // stopping names armed alone.
    m.armWhen = ~(AMOD_StateBit(ZB_DISABLED) | AMOD_StateBit(ZB_ARM) | AMOD_StateBit(ZB_HELD));
    m.stopWhen = AMOD_StateBit(ZB_ARM);
    m.triggeredText = "!!timing analyzer triggerd";
    m.stoppedText = "!!timing analyzer stopped";
    m.offClearsAutoTest = true;
    m.testWaits = true;
    m.hardware = Hardware;
    m.readState = ReadState;
    m.beforeArm = BeforeArm;
    m.tsyncSelected = TsyncSelected;
    return m;
}();

// The probe's routines call these for the method's transitions.
void TraitOff() {
    // A probe routine works on its own copy of the state, so that copy is taken over before the
    // frame decides on the transition. The two functions below do the same.
    g_mod.state = ZB().id.state;
    AMOD_Off(g_mod);
}
void TraitInit() {
    g_mod.state = ZB().id.state;
    AMOD_Init(g_mod);
}
void TraitArm() {
    g_mod.state = ZB().id.state;
    AMOD_Arm(g_mod);
}

// ---- Sources ------------------------------------------------------------------------------------

// A probe record into the trace layout (see the header); false when the read left it. The probe's
// record flags are the origin byte.
// The probe's record as the probe's items read it, with the trace layer's fields of the method.
bool Convert(const ProbeRecord& r, std::int32_t n, const ProbeSource* s, TraceRecord* out) {
    // The caller put kUnread into the time before reading; finding it still there means the source
    // had no such record.
    if (r.time == kUnread) return false;
    ZB_ToTraceRecord(r, n, s, out);
    // The assignments from here on come after ZB_ToTraceRecord so that the method's values stand
    // over whatever it put in the same fields.
    std::memcpy(out->data, r.data, kLaneBytes);
    std::memcpy(out->raw, r.data, kRawWords * 4);
    out->status[0] = PROBE_METHOD_KIND_BYTE;
    out->status[1] = r.flags;
    out->status[2] = r.status;
    out->cycleClass = PROBE_METHOD_CYCLE_CLASS;
    // Eight bits for the eight lanes, in step with the width of kLaneBytes.
    out->laneMask = 0xFF;
    out->width = kLaneBytes;
    out->time = r.time;
    return true;
}

bool ReadFrom(ProbeSource* s, std::int32_t n, TraceRecord* out) {
    ProbeRecord r{};
    // Has to be set before the read, since Convert tells a missing record by this value alone.
    r.time = kUnread;
    s->read(n, &r);
    return Convert(r, n, s, out);
}

bool ReadLiveSample(std::int32_t n, TraceRecord* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return ReadFrom(ZB_LiveSource(), n, out);
}

// A probe record as the bus definitions read its lines: every lane of its multiplexer words, the
// lines found through the map the recording was made with.
static_assert(ZB_LINES == DC_LINES && sizeof(ProbeRecord::data) >= DC_SAMPLE_BYTES);
bool SampleFrom(ProbeSource* s, std::int32_t n, DcSample* out) {
    ProbeRecord r{};
    r.time = kUnread;
    s->read(n, &r);
    if (r.time == kUnread) return false;
    out->time = r.time;
    // Only the map's address is stored, so the map has to stay in place and unchanged for as long
    // as the sample is in use.
    out->map = ZB_SourceMap(s).data();
    std::memcpy(out->bytes, r.data, DC_SAMPLE_BYTES);
    return true;
}
bool LiveDcSample(std::int32_t n, DcSample* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return SampleFrom(ZB_LiveSource(), n, out);
}
bool FileDcSample(std::int32_t n, DcSample* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return SampleFrom(ZB_FileSource(), n, out);
}

// A record of a source for the displays: its sample, then the bus definitions over the samples.
template <bool (*Sample)(std::int32_t, TraceRecord*), DcSampleReader Lines>
void ReadDecoded(std::int32_t n, TraceRecord* out) {
    *out = TraceRecord{};
    // Set before the read, so a record that could not be read comes back empty with all lanes
    // marked, and is not decoded.
    out->laneMask = -1;
    if (!Sample(n, out)) return;
    // Gets the reader and the record number, not just this record, so that definitions can fetch
    // line samples themselves; each fetch opens its own user scope.
    TRACE_DecodeDisConfig(out, n, Lines);
}

// Asks the live source for its state with the frame's state and to-read flag lent to the probe,
// and takes the flag back since the call may change it.
int LiveState(int limited) {
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    p.id.state = g_mod.state;
    p.newRecording = g_mod.toRead;
    const int result = ZB_LiveSource()->state(limited);
    g_mod.toRead = p.newRecording;
    // On this answer the generation goes up and the decode cache is emptied, so that nothing
    // decoded from the earlier contents is shown with the new ones; the maps and capacity are then
    // fetched afresh.
    if (result == 1) {
        ++g_mod.generation;
        TRACE_ClearDecodeCache();
        PullSettings();
    }
    return result;
}

bool ReadFileSample(std::int32_t n, TraceRecord* out) {
    ZbUserScope user(ZB_USER_METHOD);
    return ReadFrom(ZB_FileSource(), n, out);
}


int FileState(int limited) {
    ZbUserScope user(ZB_USER_METHOD);
    return ZB_FileSource()->state(limited);
}

// The argument can be ignored because InitModule installs this on the live source alone.
void RefreshLiveMarks(TraceSource*) {
    ZbUserScope user(ZB_USER_METHOD);
    ZB_RefreshLiveTimeMarks();
}

// The sources show the probe's record numbers and time marks.
void Bind(TraceSource& t, const ProbeSource* s) {
    // The probe's first, last and the other marks are pointers, so the trace source follows the
    // probe's own variables and needs no copying after each recording.
    t.firstRecord = s->first;
    t.lastRecord = s->last;
    t.refRecord = s->ref;
    t.zeroTime = s->origin;
    t.refTime = s->refTime;
    t.firstTime = s->firstTime;
    t.lastTime = s->lastTime;
}

void InitModule() {
    // Makes repeated calls harmless, which lets the public entries call this first without asking
    // who came before.
    if (g_mod.member) return;
    AMOD_InitModule(g_mod, &kMember, ReadDecoded<ReadLiveSample, LiveDcSample>, LiveState, ReadDecoded<ReadFileSample, FileDcSample>, FileState);
    ZbUserScope user(ZB_USER_METHOD);
    // Follows AMOD_InitModule, which sets up the sources, and runs under the method's scope so
    // that the pointers are those of the method's sources.
    Bind(g_mod.live, ZB_LiveSource());
    Bind(g_mod.file, ZB_FileSource());
    g_mod.live.refreshMarks = RefreshLiveMarks;
    // Stands until PROBE_Reset has looked at the device and pulled the real state.
    g_mod.state = ZB_NO_PROBE;
}

// ---- Commands -----------------------------------------------------------------------------------

// A set-up command of the probe's routines (of its group or its ASYNC sub-group), on the method's
// settings.
template <CommandEntry* (*Table)()>
int DeviceCommand(CommandValue keyword) {
    // The command value carries a keyword, not a number. It is looked up in the probe's own table
    // and that entry's handler runs with that entry's value, so a keyword passed here must be
    // present in the probe's table.
    const CommandEntry* e = CBF_FindCommandEntry(Table(), reinterpret_cast<const char*>(keyword));
    return e->handler(e->value);
}
constexpr auto Setup = DeviceCommand<ZB_AnalyzerTable>;
constexpr auto AsyncSetup = DeviceCommand<ZB_AsyncTable>;

// The SELect fields of the state window: the list field shows one entry of the SELect list, the
// add field a candidate from the names of the multiplexed lines not recorded; a text beginning
// with a comma takes the shown entry out, or puts the candidate in behind it.
struct SelectFields {
    // Both are bare names without a group suffix, so comparisons with keywords go through
    // FirstWord.
    std::string shown, candidate;
    std::vector<std::string> keywords;           // the add field's names, each with its group suffix
    char choices[WIN_FORM_TEXT_MAX + 1] = {};    // the same as the pop-up's list
};
SelectFields g_select;

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += " " + n;
    return out;
}
std::string FirstWord(std::string text) {
    // For blank text the search finds nothing and the erase empties the string, so the result is
    // empty. A name with its suffix, such as "CLK :.", gives "CLK".
    text.erase(0, text.find_first_not_of(' '));
    return text.substr(0, text.find(' '));
}
std::vector<std::string> SelectedNames() {
    ZbUserScope user(ZB_USER_METHOD);
    std::vector<std::string> names;
    // Negative entries are free slots and are skipped; the rest keep their order, which the add
    // and remove fields rely on.
    for (std::int32_t line : ZB().s.select)
        if (line >= 0) names.push_back(ZB_LineName(line));
    return names;
}
// A multiplexed line of group g lists as its name, a blank, (g + 1) / 2 colons and for an even g a
// period.
std::string GroupSuffix(int line) {
    // The line must be at least ZB_SELECT_SLOTS. Group 0 gives no colon and a period, group 1 ":",
    // group 2 ":." and group 3 "::", each after the blank.
    const int g = (line - ZB_SELECT_SLOTS) / ZB_SELECT_SLOTS;
    return " " + std::string(static_cast<std::size_t>((g + 1) / 2), ':') + (g % 2 == 0 ? "." : "");
}
// Rebuilds the candidates from the lines not selected, then repairs the two fields. Without a
// value in soc there are no candidates at all.
void RefreshSelectFields() {
    ZbUserScope user(ZB_USER_METHOD);
    const ZbProbe& p = ZB();
    SelectFields& f = g_select;
    f.keywords.clear();
    std::string list;
    for (std::int32_t line = ZB_SELECT_SLOTS; p.id.soc && line < ZB_LINES; ++line)
        if (std::find(p.s.select.begin(), p.s.select.end(), line) == p.s.select.end()) {
            f.keywords.push_back(ZB_LineName(line) + GroupSuffix(line));
            // The 1 is for the comma, and the strict comparison leaves room for the closing zero.
            // A name that does not fit is missing from the pop-up but stays in keywords.
            if (list.size() + f.keywords.back().size() + 1 < sizeof f.choices) list += "," + f.keywords.back();
        }
    std::snprintf(f.choices, sizeof f.choices, "%s", list.c_str());
    const std::vector<std::string> selected = SelectedNames();
    // An entry that has left the list, perhaps through a command typed elsewhere, gives way to the
    // first one. The candidate is treated the same way below.
    if (std::find(selected.begin(), selected.end(), f.shown) == selected.end()) f.shown = selected.empty() ? "" : selected.front();
    const bool listed = std::any_of(f.keywords.begin(), f.keywords.end(),
                                    [&](const std::string& k) { return FirstWord(k) == f.candidate; });
    if (!listed) f.candidate = f.keywords.empty() ? "" : FirstWord(f.keywords.front());
}
int Command(char* buffer, const std::vector<std::string>& names) {
    // The command names the complete list, not a change to it: A and B give "P.SEL A B". The field
    // handlers return its 1 when the buffer holds a command and 0 when only the shown text
    // changed.
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "P.SEL%s", Joined(names).c_str());
    return 1;
}
int SelectListField(const FormField*, char* buffer, std::uint8_t* state) {
    // Input is handled only with a buffer and a state of 1; otherwise the call just asks for the
    // text to show.
    if (!buffer || *state != 1) return WIN_FormFieldText(buffer, state, g_select.shown);
    const std::string text = buffer;
    std::vector<std::string> names = SelectedNames();
    if (!text.empty() && text[0] == ',') {
        const auto at = std::find(names.begin(), names.end(), g_select.shown);
        if (at != names.end()) {
            // The entry behind the removed one is shown next. With A B C and B shown, the command
            // is "P.SEL A C" and C is shown; after removing the last entry the text is empty until
            // the next refresh picks the first.
            const auto next = names.erase(at);
            g_select.shown = next == names.end() ? "" : *next;
        }
        return Command(buffer, names);
    }
    if (text.find(',') != std::string::npos) {
        names.clear();
        // Each piece between commas gives its first word, and empty pieces are dropped: "A, B,,C"
        // becomes A, B and C. The last piece ends at the text's size, and the step past it ends
        // the loop.
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t comma = std::min(text.find(',', from), text.size());
            if (const std::string name = FirstWord(text.substr(from, comma - from)); !name.empty()) names.push_back(name);
            from = comma + 1;
        }
        return Command(buffer, names);
    }
    // Plain text only chooses the entry to show. A name that is not in the list is replaced at the
    // next refresh.
    g_select.shown = FirstWord(text);
    return 0;
}
int SelectAddField(const FormField*, char* buffer, std::uint8_t* state) {
    if (!buffer || *state != 1) return WIN_FormFieldText(buffer, state, g_select.candidate);
    const std::string text = buffer;
    if (text.empty() || text[0] != ',') {
        g_select.candidate = FirstWord(text);
        return 0;
    }
    if (g_select.candidate.empty()) return 0;
    std::vector<std::string> names = SelectedNames();
    auto at = std::find(names.begin(), names.end(), g_select.shown);
    // With A C in the list, A shown and B as candidate, the command is "P.SEL A B C". If the shown
    // entry is not in the list, the candidate goes to the end.
    names.insert(at == names.end() ? names.end() : at + 1, g_select.candidate);
    // The next name of the list becomes the candidate.
    const auto k = std::find_if(g_select.keywords.begin(), g_select.keywords.end(),
                                [](const std::string& w) { return FirstWord(w) == g_select.candidate; });
    // The position k was found with the old candidate, and shown takes that candidate before the
    // next line overwrites it, so these steps cannot change places.
    g_select.shown = g_select.candidate;
    g_select.candidate = k != g_select.keywords.end() && k + 1 != g_select.keywords.end() ? FirstWord(*(k + 1)) : "";
    return Command(buffer, names);
}

// The probe's boxes of the state window: the rate and its period, the modes, the multiplexer, the
// SELect list, and the live levels and the trigger view.
constexpr std::uint32_t kStateWindowId = 0x7A510A01u;
// Copies for the form, whose fields hold their addresses; they need static storage and are brought
// up to date by RefreshMemberFields.
std::uint8_t g_clockMode = 0;
std::int32_t g_rate = 0, g_groups = 0;
// Choices that belong together share one variable and differ in the value they stand for: 0 in
// g_mod.stack is Fifo and 1 is Stack, as PullSettings sets it. The two SELect fields have no
// variable, since their handlers supply the text.
std::vector<FormField> MemberFields(int column) {
    return {
        TRACE_FormGroup(column, 0, 26, 4, "Rate"),
        TRACE_FormSized(TRACE_FormField(column + 1, 1, TRACE_FORM_EDIT, "", "P.Rate ", &g_rate, 0, WIN_FieldDecimalText), 14),
        TRACE_FormSized(TRACE_FormField(column + 1, 2, TRACE_FORM_PLAIN, "", nullptr, &g_mod.period, 0, WIN_FieldTimeText), 14),
        TRACE_FormGroup(column, 4, 26, 7, "Mode"),
        TRACE_FormField(column + 1, 5, TRACE_FORM_CHOICE, "Fifo", "P.Mode Fifo", &g_mod.stack, 0),
        TRACE_FormField(column + 1, 6, TRACE_FORM_CHOICE, "Stack", "P.Mode Stack", &g_mod.stack, 1),
        TRACE_FormField(column + 13, 5, TRACE_FORM_CHOICE, "50MHZ", "P.Mode 50MHZ", &g_clockMode, ZB_CLOCK_50),
        TRACE_FormField(column + 13, 6, TRACE_FORM_CHOICE, "100MHZ", "P.Mode 100MHZ", &g_clockMode, ZB_CLOCK_100),
        TRACE_FormField(column + 13, 7, TRACE_FORM_CHOICE, "200MHZ", "P.Mode 200MHZ", &g_clockMode, ZB_CLOCK_200),
        TRACE_FormField(column + 13, 8, TRACE_FORM_CHOICE, "400MHZ", "P.Mode 400MHZ", &g_clockMode, ZB_CLOCK_400),
        TRACE_FormField(column + 1, 8, TRACE_FORM_PLAIN, "mux:"),
        TRACE_FormSized(TRACE_FormField(column + 6, 8, TRACE_FORM_PLAIN, "", nullptr, &g_groups, 0, WIN_FieldDecimalText), 4),
        TRACE_FormGroup(column, 11, 26, 4, "SELect"),
        TRACE_FormSized(TRACE_FormField(column + 1, 12, TRACE_FORM_EDIT, "", "", nullptr, 0, SelectListField), 24),
        TRACE_FormSized(TRACE_FormField(column + 1, 13, TRACE_FORM_EDIT_CHOICES, g_select.choices, "", nullptr,
                                        WIN_FORM_TEXT_MAX, SelectAddField),
                        24),
        TRACE_FormGroup(column, 15, 26, 3, "views"),
        TRACE_FormField(column + 1, 16, TRACE_FORM_BUTTON, "   Get   ", "P.G"),
        TRACE_FormField(column + 13, 16, TRACE_FORM_BUTTON, "  TView  ", "P.TV"),
    };
}
// The SELect part opens its own scope, so it can run before the one here.
void RefreshMemberFields() {
    RefreshSelectFields();
    ZbUserScope user(ZB_USER_METHOD);
    const ZbProbe& p = ZB();
    g_clockMode = static_cast<std::uint8_t>(p.s.clockMode);
    g_rate = static_cast<std::int32_t>(p.s.rate);
    g_groups = static_cast<std::int32_t>(p.d.slots.size());
}
const AmodWindow kStateWindow = {"Probe", kStateWindowId, "P.", MemberFields, RefreshMemberFields};

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    // Outside execute mode the line is only parsed, so nothing may be opened or changed.
    if (!CBF_ExecuteMode()) return 0;
    return AMOD_OpenStateWindow(g_mod, kStateWindow);
}

// The trigger view and the ASYNC view over the method's settings.
const std::string& MethodHistory() {
    // The history is advanced first so that the view gets its latest text. The reference is to
    // g_mod's own string.
    AMOD_AdvanceHistory(g_mod);
    return g_mod.history;
}
std::int8_t MethodState() { return g_mod.state; }
// History and state are passed as functions, so a view that stays open can ask for the current
// values.
const ZbViewUser kViews{ZB_USER_METHOD, "P.", 16, "Probe TView", "Probe ASYNC", 0x7A510A02u, 0x7A510A03u,
                        MethodHistory, MethodState};

int TriggerViewCommand(CommandValue) { return ZB_OpenTriggerView(kViews); }

int AsyncViewCommand(CommandValue) { return ZB_OpenAsyncView(kViews); }

#define ASYNC(k) reinterpret_cast<CommandValue>(k)
// Apart from VIEW, the entries hand their short keyword to the probe's ASYNC table, so the string
// in the value has to match a keyword there.
CommandEntry kAsyncTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  VIEW   ", 0, AsyncViewCommand, "zb:a.async.view"},
    {CMD_SUBCOMMAND, "M", "MODE", "  Mode   ", ASYNC("M"), AsyncSetup, "zb:a.async.m"},
    {CMD_SUBCOMMAND, "D", "DATA", "  Data   ", ASYNC("D"), AsyncSetup, "zb:a.async.d"},
    {CMD_SUBCOMMAND, "DPOL", "DATAPOL", " DataPOL ", ASYNC("DPOL"), AsyncSetup, "zb:a.async.dpol"},
    {CMD_SUBCOMMAND, "C", "CLOCK", "  Clock  ", ASYNC("C"), AsyncSetup, "zb:a.async.c"},
    {CMD_SUBCOMMAND, "CPOL", "CLOCKPOL", "ClockPOL ", ASYNC("CPOL"), AsyncSetup, "zb:a.async.cpol"},
    {CMD_SUBCOMMAND, "T", "TIME", "  Time   ", ASYNC("T"), AsyncSetup, "zb:a.async.t"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef ASYNC
int AsyncGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kAsyncTable)); }

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    PROBE_Reset(0);
    // Follows the reset of the settings, so the init works with the new ones.
    AMOD_Init(g_mod);
    return 1;
}

// The files: SAVE and EXPORT only while off or stopped.
int FileCommand(CommandValue which) {
    // The order is tied to the values 0, 1 and 2 of the SAVE, LOAD and EXPORT entries in kTable.
    const CommandHandler handlers[] = {ZB_SaveCommand, ZB_LoadCommand, ZB_ExportCommand};
    const int result = handlers[which](0);
    // A line that is only parsed leaves the module unmarked.
    if (CBF_ExecuteMode()) g_mod.changed = true;
    return result;
}

// Timing and the charts draw the probe's lines, and stop the method's automatic test.
bool TimingPresent() { return PROBE_Present() != 0; }
const TimingInstrument kTiming = {ZB_ReadTimingArgs, TimingPresent, PROBE_SuspendAutoTest, nullptr, nullptr};
template <int (*Command)(CommandValue)>
int WithProbeLines(CommandValue v) {
    // Holds for the length of the command only, so timing and chart commands of other instruments
    // are not affected.
    TimingInstrumentScope timing(&kTiming);
    return Command(v);
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
#define DEVICE(k) reinterpret_cast<CommandValue>(k)
// The bus definitions name the probe's recorded lines, its SOC lines and their words and groups.
int ReadDcLines(std::vector<std::int32_t>* out) { return ZB_ReadLineList(1, out); }
const DcLineSource kDcLines{DC_LINES_PROBE, ReadDcLines};
const AmodDisplayTable kDisplays{AmodDisplays{"zb:a.", TRACE_LIVE_PROBE, &kDcLines, WithProbeLines<TRACE_TimingCommand>,
                                              WithProbeLines<TRACE_ChartCommand>}};

// Entries with Setup pass their keyword on to the probe's table, while the state and switch
// commands go to the frame. New commands belong above the CMD_INCLUDE entry, because Table() finds
// that one by its place before the terminator.
CommandEntry kTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "DEFAULT", nullptr, 0, AMOD_NothingCommand, nullptr},
    {S, "STATE", nullptr, "  STATE  ", 0, StateCommand, "zb:a.state"},
    {S, "TV", "TVIEW", "  TView  ", 0, TriggerViewCommand, "zb:a.tview"},
    kDisplays.include(),
    {S, "SIZE", nullptr, "  SIZE   ", DEVICE("SIZE"), Setup, "zb:a.size"},
    {S, "M", "MODE", "  Mode   ", DEVICE("M"), Setup, "zb:a.m"},
    {S, "SEL", "SELECT", " SELect  ", DEVICE("SEL"), Setup, "zb:a.sel"},
    {S, "R", "RATE", "  Rate   ", DEVICE("R"), Setup, "zb:a.r"},
    {S, "SC", "SYNCCLOCK", "SyncClock", DEVICE("SC"), Setup, "zb:a.sc"},
    {S, "CSEL", "CSELECT", " CSELect ", DEVICE("CSEL"), Setup, "zb:a.cs"},
    {CMD_GROUP, "ASYNC", nullptr, "  ASYNC  ", 0, AsyncGroup, "zb:a.async"},
    {CMD_GROUP, "TSYNC", nullptr, "  TSYNC  ", DEVICE("TSYNC"), Setup, "zb:a.tsync"},
    {S, "TS", "TSELECT", " TSelect ", DEVICE("TS"), Setup, "zb:a.ts"},
    {S, "TW", "TWIDTH", " TWidth  ", DEVICE("TW"), Setup, "zb:a.tw"},
    {S, "TC", "TCOUNT", " TCount  ", DEVICE("TC"), Setup, "zb:a.tc"},
    {S, "TD", "TDELAY", " TDelay  ", DEVICE("TD"), Setup, "zb:a.td"},
    {S, "TPD", "TPREDELAY", "TPreDelay", DEVICE("TPD"), Setup, "zb:a.tpd"},
    {S, "TO", "TOUT", "  TOut   ", DEVICE("TO"), Setup, "zb:a.to"},
    {S, "P", "PROGRAM", " Program ", DEVICE("P"), Setup, "zb:a.p"},
    {S, "RP", "REPROGRAM", "ReProgram", DEVICE("RP"), Setup, "zb:a.rp"},
    {S, "XT", "XTRACK", " XTrack  ", DEVICE("XT"), Setup, "zb:a.xt"},
    {S, "DIS", "DISABLE", " DISable ", AMOD_CMD_DISABLE, AMOD_StateCommand, "zb:a.dis"},
    {S, "OFF", nullptr, "   OFF   ", AMOD_CMD_OFF, AMOD_StateCommand, "zb:a.off"},
    {S, "A", "ARM", "   Arm   ", AMOD_CMD_ARM, AMOD_StateCommand, "zb:a.a"},
    {S, "TRIGGER", nullptr, " TRIGGER ", AMOD_CMD_TRIGGER, AMOD_StateCommand, "zb:a.trigger"},
    {S, "B", "BREAK", "  Break  ", AMOD_CMD_BREAK, AMOD_StateCommand, "zb:a.b"},
    {S, "I", "INIT", "  Init   ", AMOD_CMD_INIT, AMOD_StateCommand, "zb:a.i"},
    {S, "TEST", nullptr, "  TEST   ", AMOD_CMD_TEST, AMOD_StateCommand, "zb:a.test"},
    {S, "AA", "AUTOARM", " AutoArm ", AMOD_AUTOARM, AMOD_SwitchCommand, "zb:a.aa"},
    {S, "AI", "AUTOINIT", "AutoInit ", AMOD_AUTOINIT, AMOD_SwitchCommand, "zb:a.ai"},
    {S, "ATEST", "AUTOTEST", "AutoTEST ", AMOD_AUTOTEST, AMOD_SwitchCommand, "zb:a.atest"},
    {S, "SAVE", nullptr, "  SAVE   ", 0, FileCommand, "zb:a.save"},
    {S, "LOAD", nullptr, "  LOAD   ", 1, FileCommand, "zb:a.load"},
    {S, "EXPORT", nullptr, " EXPORT  ", 2, FileCommand, "zb:a.export"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "zb:a.res"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, 0, nullptr, "timectrl"},   // the timing analyser's settings
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
#undef DEVICE

CommandEntry* Table() {
    // Fills the include entry, second from the end, with the timing command table. Users of kTable
    // therefore get it through this function; doing so again only writes the entry anew.
    kTable[sizeof kTable / sizeof kTable[0] - 2].value = CBF_TableValue(ZBTA_TimingCommands());
    return kTable;
}

// The debugger's POD group keeps the method's pod thresholds.
std::uint8_t PodLowMask() {
    std::uint8_t mask = 0;
    for (int pod = 0; pod < POD_PROBE_PODS; ++pod)
        if (POD_Levels().probe[pod] == POD_PROBE_LOW) mask = static_cast<std::uint8_t>(mask | 1 << pod);
    return mask;
}

void InstallTraits() {
    // The traits belong to the selected user, so the scope decides whose are replaced.
    ZbUserScope user(ZB_USER_METHOD);
    ZB_Traits() = ZbUserTraits{PROBE_Lock, Table, "P.", TraitOff, TraitInit, TraitArm, PodLowMask};
}

}  // namespace

AmodModule& PROBE_Module() {
    InitModule();
    return g_mod;
}

void PROBE_SelectSources() {
    InitModule();
    AMOD_EnterGroup(g_mod);
}

int PROBE_Group(CommandValue) {
    InitModule();
    MethodScope scope;
    TakeHeld();
    // The scope has already pushed the state once, but TakeHeld may have changed it since; the
    // second push gives the probe's copy the held state before the command runs.
    Push();
    return AMOD_DispatchGroup(g_mod, Table());
}

int PROBE_RunCommand(const char* keyword) {
    InitModule();
    MethodScope scope;
    TakeHeld();
    Push();
    // No group dispatch comes before a command run by keyword, so the group is entered here.
    AMOD_EnterGroup(g_mod);
    return AMOD_RunGroupCommand(Table(), kDisplays, keyword);
}

int PROBE_Present() {
    InitModule();
    // The claim is looked up first so that the answer fits who holds the probe now.
    TakeHeld();
    return (g_mod.state & ZB_UNAVAILABLE) ? 0 : 1;
}

// Brings the method in line with the device: the probe's settings are reset, the frame takes over
// the outcome, and the menus and trace method are then switched to fit.
void PROBE_Reset(int kind) {
    InitModule();
    InstallTraits();
    {
        ZbUserScope user(ZB_USER_METHOD);
        ZB().id.state = g_mod.state;
        ZB_ResetDeviceSettings(kind);
        PullAll();
        AMOD_AllocateTables(g_mod);
        // A second time, so that the line maps are in the tables as just allocated.
        PullSettings();
        AMOD_ClearHistory(g_mod);
    }
    // Has to follow PullAll, which overwrites the state and with it any held mark.
    TakeHeld();
    const bool present = !(g_mod.state & ZB_UNAVAILABLE);
    // Tests for no probe at all instead of availability, so a probe that is merely held still
    // counts as fitted here and in the two switches below.
    POD_Units().probe = g_mod.state != ZB_NO_PROBE;
    if (g_mod.state != ZB_NO_PROBE) {
        // The POD group shows the pods of the probe found.
        ZbUserScope user(ZB_USER_METHOD);
        POD_Units().probeKind = 0;
        POD_Units().socLayout = ZB().id.soc;
    }
    TRACE_EnableMethod(TRACE_METHOD_PROBE, g_mod.state != ZB_NO_PROBE);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PROBE", g_mod.state == ZB_NO_PROBE ? 1 : 0);
    // Unlocking would turn held into disabled and free the commands, so it is left out for an
    // unavailable probe.
    if (present) PROBE_Lock(0);
}

int PROBE_Store(CommandValue part) {
    InitModule();
    // Makes the stored lines those of the method's settings, with the frame's automatic switches
    // pushed beforehand.
    MethodScope scope;
    return ZB_StoreAnalyzer(part);
}

void PROBE_Lock(int on) {
    CBF_LockCommand(TRACE_CommandTable(), "PROBE", on);
    CBF_LockCommand(TRACE_CommandTable(), "POD", on);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PROBE", on);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PULSEP", on);
    // The state before the lock is not kept: release leads to disabled, whatever it was. Releasing
    // a probe that is not held leaves its state alone.
    if (on) g_mod.state = ZB_HELD;
    else if (g_mod.state == ZB_HELD) g_mod.state = ZB_DISABLED;
}

int PROBE_ReadLiveInputs(TraceRecord* out) {
    InitModule();
    ZbUserScope user(ZB_USER_METHOD);
    ZbProbe& p = ZB();
    // Returns before anything is written, so the caller's record is untouched when the answer is
    // 0.
    if (p.s.rateMode == ZB_RATE_MUX || AMOD_Unavailable(g_mod)) return 0;
    p.id.state = g_mod.state;
    ZB_PollStatus(nullptr);
    *out = TraceRecord{};
    std::memcpy(out->data, &p.levels, kLaneBytes);
    std::memcpy(out->raw, &p.levels, kLaneBytes);
    // Levels fill raw bytes 0 to 7 and activity bytes 8 to 15. Activity is then cleared, so a
    // later call shows only what has gathered since.
    std::memcpy(out->raw + kLaneBytes, &p.activity, kLaneBytes);
    p.activity = 0;
    out->time = TRACE_NO_TIME;
    out->status[0] = PROBE_METHOD_KIND_BYTE;
    // Takes the place of the record flags Convert puts here, so a reader can tell live inputs from
    // a recorded sample.
    out->status[1] = PROBE_LIVE_INPUTS_ORIGIN;
    out->laneMask = 0xFF;
    out->width = kLaneBytes;
    return 1;
}

void PROBE_AutoArmOnGo() {
    InitModule();
    // A probe claimed by the device is marked held first, a state that armWhen leaves out.
    TakeHeld();
    AMOD_AutoArmOnGo(g_mod);
}
void PROBE_AutoStopOnBreak() {
    InitModule();
    AMOD_AutoStopOnBreak(g_mod);
}
void PROBE_PollWhileRunning() {
    InitModule();
    AMOD_PollWhileRunning(g_mod);
}
void PROBE_StatePolled() {
    InitModule();
    AMOD_ReportStateChange(g_mod);
}
void PROBE_SuspendAutoTest() {
    InitModule();
    AMOD_SuspendAutoTest(g_mod);
}

void PROBE_ResetForTests() {
    // Also clears the member pointer; otherwise InitModule would return at once and leave the
    // sources unbound.
    g_mod = AmodModule{};
    InitModule();
    InstallTraits();
    // Enables the PROBE store item and may change the state, so setting no probe and disabling
    // that item come after it.
    PROBE_Lock(0);
    g_mod.state = ZB_NO_PROBE;
    TRACE_EnableMethod(TRACE_METHOD_PROBE, false);
    CBF_DisableCommand(EMU_DebuggerStoreItems(), "PROBE", 1);
}
