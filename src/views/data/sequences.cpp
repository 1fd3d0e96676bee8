// The three access-sequence groups: their commands, the step and condition syntax, the host's run
// of a sequence and the timer's poll. GETS steps save values in a table that SETS steps of any
// group write back.
#include "views/data/sequences.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/address.h"
#include "debug/go.h"
#include "debug/regcmds.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/emu_state.h"
#include "link/backend.h"
#include "link/message.h"
#include "win/form_builder.h"

namespace {

// Parses the settings of three groups into steps, a condition and an optional target routine,
// keeps them in g_seq and runs them. Dispatch sets g_group for the command that follows; a command
// that alters a group ends in Changed, whose Load either hands the sequence to the controller or
// leaves it to the host. Host runs go through Run, which tests the condition, performs the steps
// in order and then calls the routine. The running flag keeps the accesses and starts of one run
// from setting off another.
enum StepKind : int { kSet = 1, kSetIncrement = 2, kSetSaved = 3, kGetSaved = 4 };
constexpr std::size_t kMostSteps = 256, kMostText = 256, kMostSaved = 32, kStepBytes = 8;
// Periods are kept in units of 12,800,000 to the millisecond, so the default of 12,800,000,000 is
// 1,000 ms.
constexpr std::uint64_t kTimeUnitsPerMs = 12800000ull, kDefaultPeriod = 12800000000ull, kMostPeriodMs = 10000;
// kStack bytes of the data area are set aside for the stack, and the trap that ends a called
// routine lies kTrapBack bytes before the end of its code area.
constexpr std::uint32_t kStack = 256, kTrapBack = 16;
constexpr std::uint32_t kCallWaitMs = 2000;
constexpr RunRequest kRoutineStart = EMU_RunRequest(RunKind::Routine);   // a routine the debugger calls
// A timer sequence whose first step carries this access bit may also run while the target is
// running.
constexpr std::uint32_t kRunTimeClass = 0x80000000u;
// The access bits that must agree before an outside write counts as a write to a step's address.
constexpr std::uint32_t kTrackMask = 0xC08FFFFFu;
constexpr int kSystemReady = 6;
const char* const kNames[] = {"TIMER", "PROLOG", "EPILOG"};

// The first length bytes of each array are used, in target order with the high byte first. Bits
// set in mask are kept from memory; the clear ones come from data.
struct Step {
    int kind = kSet;
    int length = 0;
    bool masked = false;
    AddressValue address{0, 0};
    std::uint8_t data[kStepBytes] = {}, mask[kStepBytes] = {}, increment[kStepBytes] = {};
};

struct Area {
    AddressValue start{0, 0};
    std::uint32_t size = 0;
};

// Any state other than 0 means that the controller has the sequence, and both Run and the timer's
// poll then leave it alone. The runs counter is also the factor for SETI increments.
struct Sequence {
    int state = 0;   // 0 run by the host
    std::uint32_t runs = 0;
    std::string text, display, conditionText;
    AddressValue conditionAddress{0, 0};
    std::uint32_t mask = 0, value = 0;
    int width = 0;   // 0: no condition
    int sense = 1;   // 1 run when equal
    Area code, data;
    std::vector<Step> steps;
};

// The switch and the period lie outside the sequence, so they can be set before one exists. A
// deadline of 0 means that the timer is not armed.
struct Group {
    std::unique_ptr<Sequence> sequence;
    bool on = false;
    std::uint64_t period = kDefaultPeriod;
    std::uint32_t deadline = 0;
};

// Address, access class and length together form the key, so a byte and a word saved at the same
// address are separate entries.
struct Saved {
    AddressValue address;
    int length;
    std::uint8_t data[kStepBytes];
};

struct SequencesState {
    Group groups[3];
    std::vector<Saved> saved;
    bool running = false;   // a sequence runs: the starts and stops it causes run nothing
} g_seq;

// Creates the record on first use. COND or TARGET given before SEQ thus makes a sequence without
// steps.
Sequence& Record(int group) {
    std::unique_ptr<Sequence>& s = g_seq.groups[group].sequence;
    if (!s) s = std::make_unique<Sequence>();
    return *s;
}

// ---- Steps and conditions ------------------------------------------------------------------

bool IsKeyword(const std::string& word) { return word == "SET" || word == "SETI" || word == "SETS" || word == "GETS"; }
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The text cut before each step keyword.
std::vector<std::string> Segments(const std::string& text) {
    // The first word of a segment is not checked here; ParseStep rejects it if it is no keyword.
    // For example, SET a 1 GETS b is cut into SET a 1 and GETS b.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        std::size_t end = at;
        // The search begins after the segment's first word, since that word is the segment's own
        // keyword and would otherwise end it at once.
        for (std::size_t p = text.find(' ', at); p != std::string::npos; p = text.find(' ', p + 1)) {
            std::size_t w = p + 1;
            while (w < text.size() && text[w] == ' ') ++w;
            // A failed find returns npos, the largest value, so the minimum turns it into the end
            // of the text.
            const std::size_t e = std::min(text.find(' ', w), text.size());
            if (IsKeyword(Upper(text.substr(w, e - w)))) {
                end = p;
                break;
            }
        }
        // With no further keyword, the segment takes the rest of the text.
        if (end == at) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// One step from its text; false for a SETI without increment, which ends the list.
bool ParseStep(const std::string& segment, Step* step) {
    const std::size_t blank = std::min(segment.find(' '), segment.size());
    const std::string keyword = Upper(segment.substr(0, blank));
    if (!IsKeyword(keyword)) CBF_RaiseError("##cbf_serror");
    step->kind = keyword == "SET" ? kSet : keyword == "SETI" ? kSetIncrement : keyword == "SETS" ? kSetSaved : kGetSaved;
    // The parser reads from its cursor, so the cursor is pointed at this copy, closed with a line
    // end. The copy has to live until parsing is over.
    const std::string rest = segment.substr(blank) + "\n";
    const char* saved = CBF_Cursor();
    CBF_SetCursor(rest.c_str());
    // Puts the command's own cursor back when the scope is left. Being declared after rest, it is
    // destroyed first, so the cursor has left the copy before the copy is freed.
    struct Restore {
        const char* at;
        ~Restore() { CBF_SetCursor(at); }
    } restore{saved};
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BITS_INTCLASS | CBF_ARG_FORMAT);
    const ExprValue& r = PAR_Result();
    // A plain number is accepted as an address with access class 0, which EMU_ApplyDataClass then
    // gets to work on.
    step->address = (type & PAR_BIT_ADDRESS) ? AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access}
                                             : AddressValue{static_cast<std::uint32_t>(r.value.u), 0};
    EMU_ApplyDataClass(&step->address);
    CBF_SkipBlanks();
    EMU_ParseDataList(0);
    const DataList& l = EMU_DataList();
    // An element width of the list comes first; otherwise bits 12 to 15 of the format give it, so
    // a format of 0x4000 means 4 bytes.
    const int width = l.elementWidth > 0 ? l.elementWidth : static_cast<int>((l.format >> 12) & 0xF);
    if (width < 1 || width > static_cast<int>(kStepBytes)) CBF_RaiseError("##cbf_serror");
    step->length = width;
    step->masked = l.masked != 0;
    // SETS and GETS take only an address and a width, as their data comes from the saved table or
    // from memory.
    if (step->kind == kSetSaved || step->kind == kGetSaved) {
        if (l.length != 0) CBF_RaiseError("##cbf_serror");
        return true;
    }
    // SET needs exactly one value. SETI allows two, the start value and the increment, both of the
    // same width.
    const int values = l.length / width;
    if (l.length % width != 0 || values < 1 || values > (step->kind == kSetIncrement ? 2 : 1)) CBF_RaiseError("##cbf_serror");
    // SequenceCommand stops at this result, so neither this step nor the ones after it are stored.
    if (step->kind == kSetIncrement && values < 2) return false;
    std::memcpy(step->data, l.data, static_cast<std::size_t>(width));
    if (step->masked) std::memcpy(step->mask, l.mask, static_cast<std::size_t>(width));
    if (values == 2) std::memcpy(step->increment, l.data + width, static_cast<std::size_t>(width));
    return true;
}

// "(D.B(class:address)&mask)==value", with D.W or D.L and != or <>.
void ParseCondition(const std::string& typed, Sequence& s) {
    // Matching works on an upper-case copy, while the text as typed is kept for display. The
    // fields of s are assigned after the last check, so a faulty text leaves them as they were.
    std::string t = Upper(typed);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    const char* p = t.c_str();
    // Compares character by character and skips no blanks itself.
    auto expect = [&](const char* text) {
        if (std::strncmp(p, text, std::strlen(text)) != 0) CBF_RaiseError("##cbf_serror");
        p += std::strlen(text);
    };
    auto number = [&] {
        int used = 0;
        const char* before = p;
        const std::uint64_t v = CBF_ParseNumberText(&p, 0, &used);
        // An unmoved pointer means that no digits were found.
        if (p == before) CBF_RaiseError("##cbf_serror");
        return v;
    };
    expect("(D.");
    const int width = *p == 'B' ? 1 : *p == 'W' ? 2 : *p == 'L' ? 4 : 0;
    if (!width) CBF_RaiseError("##cbf_serror");
    ++p;
    expect("(");
    if (const char* colon = std::strchr(p, ':')) p = colon + 1;
    AddressValue a{static_cast<std::uint32_t>(number()), 0};
    expect(")&");
    const std::uint32_t mask = static_cast<std::uint32_t>(number());
    expect(")");
    int sense = 1;
    if (!std::strncmp(p, "==", 2)) sense = 1;
    else if (!std::strncmp(p, "!=", 2) || !std::strncmp(p, "<>", 2)) sense = 0;
    else CBF_RaiseError("##cbf_serror");
    p += 2;
    const std::uint32_t value = static_cast<std::uint32_t>(number());
    // Anything left after the value is an error.
    if (*p) CBF_RaiseError("##cbf_serror");
    EMU_ApplyDataClass(&a);
    s.conditionAddress = a;
    s.width = width;
    s.mask = mask;
    s.value = value;
    s.sense = sense;
    s.conditionText = typed.substr(0, kMostText);
}

// ---- Running -------------------------------------------------------------------------------

std::uint64_t BigEndian(const std::uint8_t* b, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}
// Bits beyond n bytes are dropped, so a sum that overflows its width wraps around.
void PutBigEndian(std::uint8_t* b, int n, std::uint64_t v) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = static_cast<std::uint8_t>(v);
}

// A failed access ends the run with its error shown.
bool Failed(LinkMessage* m) {
    // A null message stands for success. Otherwise the error is shown but not raised, and it is up
    // to the caller to stop.
    if (!m) return false;
    EMU_SetError(LINK_Complete(m));
    EMU_ShowError();
    return true;
}

// A failed read counts as a condition that does not hold. The mask is applied to the memory value
// alone: a word of 0x3412 with mask 0xFF is compared as 0x12, so the value should have no bits
// outside the mask.
bool ConditionHolds(const Sequence& s) {
    if (!s.width) return true;
    std::uint8_t b[4] = {};
    if (Failed(EMU_ReadMemoryRaw(s.conditionAddress, static_cast<std::uint32_t>(s.width), s.width, b))) return false;
    const bool equal = (static_cast<std::uint32_t>(BigEndian(b, s.width)) & s.mask) == s.value;
    return equal == (s.sense == 1);
}

Saved* FindSaved(const Step& st) {
    for (Saved& v : g_seq.saved)
        if (v.address.offset == st.address.offset && v.address.access == st.address.access && v.length == st.length) return &v;
    return nullptr;
}

// False means a failed access and ends the sequence. The count is the number of runs before this
// one.
bool RunStep(const Step& st, std::uint32_t count) {
    std::uint8_t bytes[kStepBytes] = {};
    const auto n = static_cast<std::uint32_t>(st.length);
    // A repeated GETS replaces the earlier value under its key. Once the table holds 32 entries,
    // new keys are not saved, yet the step still succeeds.
    if (st.kind == kGetSaved) {
        if (Failed(EMU_ReadMemoryRaw(st.address, n, st.length, bytes))) return false;
        if (Saved* v = FindSaved(st)) std::memcpy(v->data, bytes, n);
        else if (g_seq.saved.size() < kMostSaved) {
            Saved v{st.address, st.length, {}};
            std::memcpy(v.data, bytes, n);
            g_seq.saved.push_back(v);
        }
        return true;
    }
    if (st.kind == kSetSaved) {
        const Saved* v = FindSaved(st);
        // Without a saved value there is nothing to write back; the step is passed over and the
        // sequence goes on.
        if (!v) return true;
        std::memcpy(bytes, v->data, n);
    } else {
        std::memcpy(bytes, st.data, n);
        if (st.kind == kSetIncrement) {
            // 2 to 4 bytes as one number; 8 bytes on their last four; others on the first byte.
            const int from = st.length == 8 ? 4 : 0;
            const int width = (st.length >= 2 && st.length <= 4) || st.length == 8 ? (st.length == 8 ? 4 : st.length) : 1;
            // The first run has count 0 and writes the start value itself: with start 10 and
            // increment 2, the third run writes 14. The sum is computed anew from the start value,
            // so nothing is added up between runs.
            const std::uint64_t v = BigEndian(st.data + from, width) + BigEndian(st.increment + from, width) * count;
            PutBigEndian(bytes + from, width, v);
        }
    }
    if (st.masked) {
        // The current memory is needed for the bits to keep: memory 0xAB, mask 0xF0 and data 0x05
        // give 0xA5.
        std::uint8_t now[kStepBytes] = {};
        if (Failed(EMU_ReadMemoryRaw(st.address, n, st.length, now))) return false;
        for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((now[i] & st.mask[i]) | (bytes[i] & ~st.mask[i]));
    }
    return !Failed(EMU_WriteMemoryRaw(st.address, n, st.length, bytes));
}

// Runs the routine in the code area until it reaches a trap placed near the end of that area. If
// the trap cannot be written, the routine is not started.
void CallTarget(const Sequence& s) {
    std::uint8_t trap[4] = {};
    // Two bytes come from the processor's break opcode; the other two stay zero, as four are
    // written.
    std::memcpy(trap, EMU_CpuProperties().breakOpcode, 2);
    // For code at 0x1000 with size 0x200, the trap goes to 0x11F0, so the routine itself has to
    // end below that address.
    const std::uint32_t at = s.code.start.offset + s.code.size - kTrapBack;
    if (Failed(EMU_WriteMemoryRaw(AddressValue{at, s.code.start.access}, 4, 4, trap))) return;
    // The last kStack bytes of the data area are passed as the stack. TargetCommand insists on at
    // least that size, so the subtraction cannot go below zero.
    EMU_BeginTargetCall(TargetCall{s.code.start.offset, at, s.data.start.offset, s.data.size - kStack, kStack});
    EMU_StartTarget(kRoutineStart);
    if (EMU_WaitForStop(kCallWaitMs) != 0) {
        EMU_SetError(EMU_ERR_RUN);
        EMU_RaiseError();
    }
    EMU_EndTargetCall();
}

void Run(int group) {
    Sequence* s = g_seq.groups[group].sequence.get();
    // Leaves at once if there is no sequence, if the controller holds it, or if another run is in
    // progress.
    if (!s || s->state != 0 || g_seq.running) return;
    g_seq.running = true;
    // The destructor clears the flag on each way out, including the early returns below. A flag
    // left set would block all later host runs.
    struct Done {
        ~Done() { g_seq.running = false; }
    } done;
    // Counted before the condition is tested, so a run that the condition holds back also advances
    // the SETI values.
    const std::uint32_t count = s->runs++;
    if (!ConditionHolds(*s)) return;
    for (const Step& st : s->steps)
        if (!RunStep(st, count)) return;
    // An offset and class that are both 0 stand for no routine. The call comes last and is reached
    // only if each step succeeded.
    if (s->code.start.offset || s->code.start.access) CallTarget(*s);
}

// ---- Loading into the controller ------------------------------------------------------------

constexpr std::uint32_t kTimerByteKind = 0x400;
// A step record has 16 bytes for kind, length, mask flag and address, followed by three arrays of
// 8 bytes, which makes 40.
constexpr std::uint32_t kSequenceHeader = 32, kStepRecord = 40;
enum State : int { kHost = 0, kLoaded = 1, kTimerByte = 2 };

void PutBe32(std::uint8_t* b, std::uint32_t v) { PutBigEndian(b, 4, v); }

// Controllers that run sequences themselves get each group's settings after every change.
void Load(int group) {
    // Chooses between a short form for a timer that writes a single byte, the full form for
    // controllers with SK_RING, and the host. The choice is made anew on each call and recorded in
    // state.
    Group& g = g_seq.groups[group];
    Sequence* s = g.sequence.get();
    if (!s) return;
    const std::uint32_t kind = LINK_SystemKind();
    const bool call = s->code.start.offset || s->code.start.access;
    LinkMessage* m = nullptr;
    std::uint32_t length = 0;
    // The short form has room for one unconditional byte step only, and only the TIMER group can
    // use it.
    if (group == SEQ_TIMER && (kind & kTimerByteKind) && !s->width && s->steps.size() == 1 && s->steps[0].length == 1) {
        const Step& st = s->steps[0];
        s->state = kTimerByte;
        m = LINK_GetMessage();
        m->bytes[LM_SUBCODE] = g.on ? 1 : 0;
        LINK_Put32(m, LM_ADDRESS, st.address.offset);
        LINK_Put32(m, LM_ACCESS, st.address.access);
        std::uint8_t* d = m->data();
        PutBe32(d, st.increment[0]);
        // This form takes the period in whole milliseconds, unlike the full form, which sends the
        // raw units.
        PutBe32(d + 4, static_cast<std::uint32_t>(g.period / kTimeUnitsPerMs));
        PutBe32(d + 8, st.data[0]);
        length = 12;
    } else if ((kind & SK_RING) && !call) {
        s->state = kLoaded;
        s->runs = 0;
        m = LINK_GetMessage();
        // A group that is off is sent with no steps, so only the header goes out.
        const std::uint32_t steps = g.on ? static_cast<std::uint32_t>(s->steps.size()) : 0;
        m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(group + 1);
        LINK_Put32(m, LM_ADDRESS, steps);
        // Each group's message carries the TIMER's period, its low half in the length field and
        // its high half in the width field.
        const std::uint64_t period = g_seq.groups[SEQ_TIMER].period;
        LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(period));
        LINK_Put32(m, LM_WIDTH, static_cast<std::uint32_t>(period >> 32));
        std::uint8_t* d = m->data();
        // Two steps, for example, take 32 + 80 = 112 bytes. The block is cleared next, so the
        // bytes not filled in below go out as zero.
        length = kSequenceHeader + kStepRecord * steps;
        std::memset(d, 0, length);
        d[0] = static_cast<std::uint8_t>(s->width);
        d[1] = static_cast<std::uint8_t>(s->sense);
        PutBe32(d + 4, s->conditionAddress.access);
        PutBe32(d + 8, s->conditionAddress.offset);
        PutBe32(d + 16, s->mask);
        PutBe32(d + 24, s->value);
        for (std::uint32_t i = 0; i < steps; ++i) {
            const Step& st = s->steps[i];
            std::uint8_t* r = d + kSequenceHeader + kStepRecord * i;
            r[0] = static_cast<std::uint8_t>(st.kind);
            r[1] = static_cast<std::uint8_t>(st.length);
            r[2] = st.masked ? 1 : 0;
            PutBe32(r + 4, st.address.access);
            PutBe32(r + 8, st.address.offset);
            std::memcpy(r + 16, st.data, kStepBytes);
            std::memcpy(r + 24, st.mask, kStepBytes);
            std::memcpy(r + 32, st.increment, kStepBytes);
        }
    } else {
        // Nothing is sent in this case; Run and the timer's poll do the work.
        s->state = kHost;
        return;
    }
    m->bytes[LM_COMMAND] = LINK_CMD_SEQUENCE;
    const int status = LINK_Transmit(m, LINK_Lengths(length, 16), 16);
    if (status != 1) {
        EMU_SetError(status);
        EMU_RaiseError();
    }
}

// ---- Commands ------------------------------------------------------------------------------

int g_group = SEQ_TIMER;

// Clearing the deadline makes the next poll arm the timer afresh, so a changed period counts from
// its start. A changed PROLOG also empties the saved table.
void Changed(int group) {
    if (group == SEQ_PROLOG) g_seq.saved.clear();
    g_seq.groups[group].deadline = 0;
    Load(group);
}

int SequenceCommand(CommandValue) {
    CBF_SkipBlanks();
    std::string text = CBF_Cursor();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.size() > kMostText) CBF_RaiseError("##cbf_serror");
    // The steps are gathered in a local list and stored after all have been parsed, so an error
    // leaves the group's old sequence in place.
    std::vector<Step> steps;
    for (const std::string& segment : Segments(text)) {
        Step st;
        if (!ParseStep(segment, &st)) break;
        if (steps.size() >= kMostSteps) CBF_RaiseError("##cbf_serror");
        steps.push_back(st);
    }
    // ParseStep puts the cursor back after each step, so the text just parsed has to be skipped
    // here.
    CBF_SetCursor(CBF_Cursor() + std::strlen(CBF_Cursor()));
    if (!CBF_ExecuteMode()) return 0;
    Sequence& s = Record(g_group);
    // SETI steps start again from their start values.
    s.runs = 0;
    s.steps = std::move(steps);
    s.text = text;
    // The copy the state window shows: one step per line.
    s.display.clear();
    for (const std::string& segment : Segments(text)) s.display += (s.display.empty() ? "" : "\n") + segment;
    Changed(g_group);
    return 1;
}

int ConditionCommand(CommandValue) {
    CBF_SkipBlanks();
    std::string text = CBF_Cursor();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    CBF_SetCursor(CBF_Cursor() + std::strlen(CBF_Cursor()));
    if (text.empty()) return 1;   // the condition stays
    // Parsing into a probe checks the text even when the command is not executed. Copying only the
    // condition fields then keeps the group's steps, run count and target ranges.
    Sequence probe;
    ParseCondition(text, probe);
    if (!CBF_ExecuteMode()) return 0;
    Sequence& s = Record(g_group);
    s.conditionAddress = probe.conditionAddress;
    s.width = probe.width;
    s.mask = probe.mask;
    s.value = probe.value;
    s.sense = probe.sense;
    s.conditionText = probe.conditionText;
    Changed(g_group);
    return 1;
}

bool ReadArea(Area* a) {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_SIMPLE);
    if (!(type & PAR_BIT_ADDRRANGE)) return false;
    const ExprValue& r = PAR_Result();
    a->start = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
    // The end address is inclusive, hence the + 1, and the size is rounded down to a multiple of
    // 8: 0x1000 to 0x10FD is 0xFE bytes and becomes 0xF8.
    a->size = (static_cast<std::uint32_t>(r.value.adrr.elemente[1].address) - a->start.offset + 1) & ~7u;
    return true;
}

int TargetCommand(CommandValue) {
    Area code, data;
    const bool given = ReadArea(&code);
    const bool withData = given && ReadArea(&data);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    Sequence& s = Record(g_group);
    // TARGET without a range removes the routine and leaves the steps and the condition as they
    // are.
    if (!given) {
        s.code = s.data = Area{};
        Changed(g_group);
        return 1;
    }
    EMU_ApplyProgramClass(&code.start);
    if (!withData) {
        // The last 256 bytes of the code range become the data area.
        if (code.size < 2 * kStack) CBF_RaiseError("##cbf_valtoosmall");
        // Code from 0x1000 to 0x1FFF shrinks to 0xF00 bytes, and the data area becomes 0x1F00 with
        // 0x100 bytes, all of which serves as stack.
        code.size -= kStack;
        data = Area{AddressValue{code.start.offset + code.size, code.start.access}, kStack};
    }
    EMU_ApplyDataClass(&data.start);
    // CallTarget subtracts the stack from this size, so a smaller area must be refused before it
    // is stored.
    if (data.size < kStack) CBF_RaiseError("##cbf_valtoosmall");
    s.code = code;
    s.data = data;
    Changed(g_group);
    return 1;
}

// The switch is stored even if the group has no sequence yet; it takes effect once there is one.
int OnOff(CommandValue v) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_seq.groups[g_group].on = v != 0;
    Changed(g_group);
    return 1;
}

const CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

int TimeCommand(CommandValue) {
    CBF_SkipBlanks();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_TIME | PAR_BITS_INTCLASS);
    const std::uint64_t value = PAR_Result().value.u;
    (void)type;
    CBF_EndOfArguments();
    // The limits are tested on whole milliseconds, from 1 to 10,000, but the period is stored
    // unrounded.
    const std::uint64_t ms = value / kTimeUnitsPerMs;
    if (ms == 0) CBF_RaiseError("##cbf_valtoosmall");
    if (ms > kMostPeriodMs) CBF_RaiseError("##cbf_valtoolarge");
    if (!CBF_ExecuteMode()) return 0;
    g_seq.groups[SEQ_TIMER].period = value;
    Changed(SEQ_TIMER);
    return 1;
}

void ResetGroup(int group) {
    g_seq.groups[group].sequence.reset();
    g_seq.groups[group].on = false;
    g_seq.groups[group].deadline = 0;
    // The other groups make no use of their period, so it is restored for the TIMER alone.
    if (group == SEQ_TIMER) g_seq.groups[group].period = kDefaultPeriod;
    if (group == SEQ_PROLOG) g_seq.saved.clear();
}
int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    ResetGroup(g_group);
    return 1;
}

// The state form of a group: OFF and ON, the TIMER's period, the run counter, and the condition,
// sequence and target ranges, which take a new text for the group's commands. The fields of a
// group without a sequence are greyed.
enum Field : std::int32_t { kPeriod, kCount, kCondition, kSteps, kTarget };
// BuildForm passes pointers to these strings and to onByte on to the form's fields. As g_forms is
// static, they stay valid while a window is open.
struct StateForm {
    std::vector<FormField> fields;
    std::string off, on, commands[3];   // the commands the fields run
    std::uint8_t onByte = 0;
};
StateForm g_forms[3];

// The group is the field's parameter in its high byte.
int FieldOf(const FormField* f) { return f->parameter & 0xFF; }
// A parameter of 0x203 means group 2 and field 3.
int GroupOf(const FormField* f) { return f->parameter >> 8; }

std::string Range(const Area& a) {
    // Without this test, the inclusive end computed below would lie before the start.
    if (!a.size) return {};
    char text[80];
    EMU_FormatRange(text, a.start, AddressValue{a.start.offset + a.size - 1, a.start.access});
    return text;
}

// Serves both directions: state 1 with a buffer is input being taken over, anything else asks for
// the text to show.
int StateField(const FormField* f, char* buffer, std::uint8_t* state) {
    const Group& g = g_seq.groups[GroupOf(f)];
    const Sequence* s = g.sequence.get();
    if (buffer && *state == 1) {
        // The shown steps stand one a line; the command takes them on one.
        if (FieldOf(f) == kSteps) std::replace(buffer, buffer + std::strlen(buffer), '\n', ' ');
        return 1;
    }
    std::string text;
    switch (FieldOf(f)) {
    case kPeriod: text = std::to_string(g.period / kTimeUnitsPerMs) + "ms"; break;
    case kCount: text = s ? std::to_string(s->runs) : ""; break;
    case kCondition: text = s ? s->conditionText : ""; break;
    case kSteps: text = s ? s->display : ""; break;
    // Written as two ranges with a blank between them, the form in which TARGET reads them back.
    case kTarget: text = s && s->code.size ? Range(s->code) + " " + Range(s->data) : ""; break;
    default: break;
    }
    const int n = WIN_FormFieldText(buffer, state, text);
    // Only the period of a group without a sequence takes input; the count only shows.
    if (buffer && ((!s && FieldOf(f) != kPeriod) || FieldOf(f) == kCount)) *state = 3;
    return n;
}

// Before each drawing the ON choice follows the group.
void CheckForms() {
    // The radio buttons look at onByte, not at the group, so a change made by command shows only
    // after this copy.
    for (int group = 0; group < 3; ++group) g_forms[group].onByte = g_seq.groups[group].on ? 1 : 0;
}

FormField* BuildForm(int group) {
    StateForm& form = g_forms[group];
    // A form is built once and then reused; its texts are fetched through StateField and so stay
    // current.
    if (!form.fields.empty()) return form.fields.data();
    const std::string prefix = std::string("D.") + kNames[group] + ".";
    form.off = prefix + "OFF";
    form.on = prefix + "ON";
    // The commands end in a blank so that the text of the field can follow directly.
    form.commands[0] = prefix + "COND ";
    form.commands[1] = prefix + "SEQ ";
    form.commands[2] = prefix + "TARGET ";
    const char* const labels[] = {"  timer", "  prolog", "  epilog"};
    FormBuilder b{form.fields};
    auto text = [&](int column, int line, int right, const char* command, Field field) {
        b.Text(column, line, right, command, StateField, (group << 8) | field);
    };
    b.Radio(0, 0, "   OFF   ", form.off.c_str(), &form.onByte, 0);
    b.Radio(10, 0, "   ON    ", form.on.c_str(), &form.onByte, 1);
    b.Label(20, 0, labels[group]);
    if (group == SEQ_TIMER) text(30, 0, 45, "D.TIMER.Time ", kPeriod);
    b.Label(0, 1, "  count");
    text(14, 1, 30, nullptr, kCount);
    b.Label(0, 2, "   CONDition");
    text(14, 2, 79, form.commands[0].c_str(), kCondition);
    b.Label(0, 3, "   SEQuence");
    text(14, 3, 79, form.commands[1].c_str(), kSteps);
    b.Label(0, 4, "   TARGET");
    text(14, 4, 79, form.commands[2].c_str(), kTarget);
    return b.Done();
}

int StateCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    WIN_OpenFormWindow(BuildForm(g_group), (std::string("Data.") + kNames[g_group]).c_str(), -1, CheckForms);
    return 1;
}

constexpr std::uint32_t C = CMD_COMMAND;
const CommandEntry kCommon[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, StateCommand, "_cbf_entryok"},
    {C, "STATE", nullptr, "  state  ", 0, StateCommand, nullptr},
    {C, "SEQ", "SEQUENCE", "SEQuence ", 0, SequenceCommand, nullptr},
    {C, "COND", "CONDITION", "CONDition", 0, ConditionCommand, nullptr},
    {C, "TARGET", nullptr, " TARGET  ", 0, TargetCommand, nullptr},
    {C, "ON", nullptr, "   ON    ", 1, OnOff, nullptr},
    {C, "OFF", nullptr, "   OFF   ", 0, OnOff, nullptr},
    {C, "RES", "RESET", "  RESet  ", 0, ResetCommand, nullptr},
    kEnd,
};
// Takes in the commands shared by all groups and adds Time, which only the TIMER has.
const CommandEntry kTimer[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, StateCommand, "_cbf_entryok"},
    {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(kCommon), nullptr, nullptr},
    {C, "T", "TIME", "  Time   ", 0, TimeCommand, nullptr},
    kEnd,
};

int Dispatch(int group, const CommandEntry* table) {
    // Set before anything else, since the commands, StateCommand included, take their group from
    // here.
    g_group = group;
    // The group alone opens its state window.
    CBF_SkipBlanks();
    const char* c = CBF_Cursor();
    if (*c == 0 || *c == '\n') return StateCommand(0);
    return CBF_DispatchGroup(CBF_TableValue(table));
}

}  // namespace

int DATA_TimerCommand(std::intptr_t) { return Dispatch(SEQ_TIMER, kTimer); }
int DATA_PrologCommand(std::intptr_t) { return Dispatch(SEQ_PROLOG, kCommon); }
int DATA_EpilogCommand(std::intptr_t) { return Dispatch(SEQ_EPILOG, kCommon); }

// Meant to be called repeatedly: one call arms the timer, and a later one that finds the deadline
// reached runs the sequence and sets the next deadline.
void DATA_TimerPoll() {
    Group& g = g_seq.groups[SEQ_TIMER];
    const Sequence* s = g.sequence.get();
    if (!g.on || !s || s->state != 0 || g_seq.running) return;
    const EmulatorState& st = EMU_State();
    // The first step alone decides this for the whole sequence.
    const bool runTime = !s->steps.empty() && (s->steps.front().address.access & kRunTimeClass);
    if ((st.runState != 0 && !runTime) || st.systemState < kSystemReady) {
        // Disarming here means that a full period passes after the target stops or the system is
        // ready again, not an immediate run.
        g.deadline = 0;
        return;
    }
    const std::uint32_t now = HOST_GetTickCount();
    // The signed difference stays right when the tick counter wraps: a deadline of 0xFFFFFFF0 and
    // a tick of 0x10 give 32, so the time has come.
    if (g.deadline != 0 && static_cast<std::int32_t>(now - g.deadline) < 0) return;
    const bool armed = g.deadline != 0;
    // Counted from now and not from the old deadline, so periods missed between polls are not made
    // up for.
    g.deadline = now + static_cast<std::uint32_t>(g.period / kTimeUnitsPerMs);
    // 0 is reserved for a timer that is not armed, so a deadline that falls on it moves by one
    // millisecond.
    if (g.deadline == 0) g.deadline = 1;
    if (armed) Run(SEQ_TIMER);
}

void DATA_RunProlog(std::uint32_t) {
    if (!g_seq.groups[SEQ_PROLOG].on || g_seq.running) return;
    Run(SEQ_PROLOG);
    // SETS steps of the prolog can still use values saved before it; afterwards the table is
    // emptied, even if the condition held the steps back.
    g_seq.saved.clear();
}

// The saved table is left alone, so values fetched by GETS here remain for a later SETS step.
void DATA_RunEpilog() {
    if (g_seq.groups[SEQ_EPILOG].on) Run(SEQ_EPILOG);
}

// Takes a memory write made elsewhere over into the timer's SET and SETI steps, so that the next
// run does not put the old value back. Writes made during a run are ignored.
void DATA_TimerTrackWrite(std::uint32_t offset, std::uint32_t access, std::uint32_t length, const std::uint8_t* data) {
    Sequence* s = g_seq.groups[SEQ_TIMER].sequence.get();
    if (!s || g_seq.running) return;
    for (Step& st : s->steps) {
        if (st.kind != kSet && st.kind != kSetIncrement) continue;
        if ((st.address.access & kTrackMask) != (access & kTrackMask)) continue;
        // The write must cover the whole step. Four bytes written at 0x100 update a two-byte step
        // at 0x102 from the third byte on, but not one at 0x103.
        if (st.address.offset < offset || st.address.offset + static_cast<std::uint32_t>(st.length) > offset + length) continue;
        std::memcpy(st.data, data + (st.address.offset - offset), static_cast<std::size_t>(st.length));
    }
}

// SETI steps run by the host begin again at their start values, as their increment is multiplied
// by this count.
void DATA_ResetSequenceCounts() {
    for (Group& g : g_seq.groups)
        if (g.sequence) g.sequence->runs = 0;
}
void DATA_TimerReset() { ResetGroup(SEQ_TIMER); }
void DATA_PrologReset() { ResetGroup(SEQ_PROLOG); }
void DATA_EpilogReset() { ResetGroup(SEQ_EPILOG); }

std::uint32_t DATA_SequenceRuns(int group) {
    const Sequence* s = g_seq.groups[group].sequence.get();
    return s ? s->runs : 0;
}
void DATA_ResetSequencesForTests() {
    // Resetting the groups also restores the timer's default period, so tests begin from the same
    // settings.
    for (int g = 0; g < 3; ++g) ResetGroup(g);
    g_seq.saved.clear();
    g_seq.running = false;
}
