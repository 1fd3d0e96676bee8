/*
 * Keeps the trigger pod's settings, changes them by command and packs them into one message for
 * the pod. Commands that change a setting end in Send, which builds the complete message, rounds
 * the stored time on the way and passes the message on if a pod is present. The view reads the
 * same settings, but its pattern boxes produce command text instead of writing to them. FollowPod
 * gathers the live inputs and the trigger activity before the view opens and again at its redraws.
 */
#include "trace/methods/trpod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/services.h"
#include "core/store.h"
#include "core/timing.h"
#include "win/form_builder.h"
#include "win/msgline.h"

namespace {

// Time units run at 128 to 10 ns, so the long range starts at 100 us.
constexpr std::int64_t kStep10ns = 128, kStep100ns = 1280, kLongRange = 1280000;
// Integer division makes these steps 115 and 121 units.
constexpr std::int64_t kShortStepShorter = 12800 * 9 / 1000, kShortStep = 12800 * 9 / 950;
constexpr std::int64_t kMaxCount = 32767;

// These defaults let the link be called without null checks. NoStatus leaves its outputs
// untouched, so a caller has to initialize them.
bool NoPod() { return false; }
void NoSend(const std::uint8_t*, int) {}
bool NoStatus(std::uint8_t*, std::uint8_t*) { return false; }
TrPodLink g_link{NoPod, NoSend, NoStatus};
TrPodSettings g_settings;

// Indexed by the TRPOD_ mode values, so the order has to follow that enum.
constexpr const char* kModes[] = {"DATA", "CLOCK", "SYNC", "LONGER", "SHORTER", "GLITCH+", "GLITCH-", "GLITCH"};

void Send() {
    std::uint8_t message[TRPOD_MESSAGE_SIZE];
    // The message is built even without a pod, because building it also rounds the stored time.
    TRPOD_BuildMessage(g_settings, message);
    if (g_link.present()) g_link.configure(message, TRPOD_MESSAGE_SIZE);
}

int Done() {
    if (!CBF_ExecuteMode()) return 0;
    Send();
    return 1;
}

constexpr std::uint32_t K = CMD_KEYWORD;
const CommandEntry kModeTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "DATA", nullptr, "  DATA   ", TRPOD_DATA, nullptr, nullptr},
    {K, "CLOCK", nullptr, "  CLOCK  ", TRPOD_CLOCK, nullptr, nullptr},
    {K, "SYNC", nullptr, "  SYNC   ", TRPOD_SYNC, nullptr, nullptr},
    {K, "LONGER", nullptr, " LONGER  ", TRPOD_LONGER, nullptr, nullptr},
    {K, "SHORTER", nullptr, " SHORTER ", TRPOD_SHORTER, nullptr, nullptr},
    {K, "GLITCH+", nullptr, " GLITCH+ ", TRPOD_GLITCH_PLUS, nullptr, nullptr},
    {K, "GLITCH-", nullptr, " GLITCH- ", TRPOD_GLITCH_MINUS, nullptr, nullptr},
    {K, "GLITCH", nullptr, " GLITCH  ", TRPOD_GLITCH, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
const CommandEntry kPolarityTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {K, "+", nullptr, "    +    ", 0, nullptr, nullptr},
    {K, "-", nullptr, "    -    ", 1, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int ModeCommand(CommandValue) {
    const CommandEntry* e = CBF_ReadKeywordArg(kModeTable);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_settings.mode = static_cast<std::uint8_t>(e->value);
    Send();
    WIN_ShowMessageText((std::string("mode: ") + kModes[g_settings.mode]).c_str());
    return 1;
}

// A pattern: a value, or a bit mask whose x bits are don't care.
void ReadPattern(std::uint8_t* value, std::uint8_t* mask) {
    // A set mask bit means don't care, so a plain value gets mask 0 and must match in all eight
    // bits. Higher bits are cut off: 0x1FF is kept as 0xFF.
    CBF_ReadArgument(PAR_BITS_INTCLASS | PAR_BIT_BITMASK);
    const ExprValue& v = CBF_Result();
    const bool bitmask = v.type == PAR_BIT_BITMASK;
    *value = static_cast<std::uint8_t>(bitmask ? v.value.bitmask.value_bits : v.value.u);
    *mask = static_cast<std::uint8_t>(bitmask ? v.value.bitmask.mask_bits : 0);
}

// The command table's value picks the pattern: 1 for the clock, 0 for the data. PolarityCommand
// works the same way.
int PatternCommand(CommandValue clock) {
    std::uint8_t value = 0, mask = 0;
    ReadPattern(&value, &mask);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? g_settings.clock : g_settings.data) = value;
    (clock ? g_settings.clockMask : g_settings.dataMask) = mask;
    return Done();
}

int PolarityCommand(CommandValue clock) {
    const CommandEntry* e = CBF_ReadKeywordArg(kPolarityTable);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    (clock ? g_settings.clockPolarity : g_settings.dataPolarity) = static_cast<std::uint8_t>(e->value);
    return Done();
}

int TimeCommand(CommandValue) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BIT_TIME, nullptr);
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Without a time argument the setting becomes 0, which Send then rounds like any other time;
    // in SHORTER mode it ends up as 230 units.
    g_settings.time = type == PAR_BIT_TIME ? CBF_Result().value.t.time : 0;
    return Done();
}

int OnOffCommand(CommandValue on) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    g_settings.on = on != 0;
    return Done();
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    TRPOD_Reset();
    return 1;
}

std::string Pattern(std::uint8_t value, std::uint8_t mask) {
    char text[32];
    const int n = WIN_FormatBitmask(text, value, mask);
    return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The window: the live inputs, the trigger activity of the last seconds and the two patterns,
// with a box per pattern bit.
constexpr std::uint32_t kHistoryMs = 500;
// Ten steps of 500 ms cover about five seconds.
constexpr int kHistoryLength = 10;
constexpr char kHistoryMark = '\x05';
constexpr int kPatternBits = 8;
// The flag lies above the bit numbers 0 to 7, so one form parameter holds both: 0x103 is bit 3 of
// the clock pattern.
constexpr std::int32_t kClockBit = 0x100;   // a bit box of the clock pattern (else of the data)

struct TrPodView {
    std::string inputs = "not available";
    std::string history = std::string(kHistoryLength, ' ');
    bool seen = false;            // the pod saw a trigger since the history's last step
    std::uint32_t lastStep = 0;
    std::vector<FormField> form;
};
TrPodView g_view;

enum : std::int32_t { kInputs, kHistory, kDataPattern, kClockPattern };

// The patterns are formatted from the settings at each call, so a change by command shows without
// touching the form.
int ViewText(const FormField* f, char* buffer, std::uint8_t* state) {
    switch (f->parameter) {
        case kInputs: return WIN_FormFieldText(buffer, state, g_view.inputs);
        case kHistory: return WIN_FormFieldText(buffer, state, g_view.history);
        case kDataPattern: return WIN_FormFieldText(buffer, state, Pattern(g_settings.data, g_settings.dataMask));
        default: return WIN_FormFieldText(buffer, state, Pattern(g_settings.clock, g_settings.clockMask));
    }
}

// A pattern bit: ticked while 1; a click makes a 0 a 1, a 1 don't care and a don't care a 0.
int PatternBit(const FormField* f, char* buffer, std::uint8_t* state) {
    const bool clock = (f->parameter & kClockBit) != 0;
    const auto bit = static_cast<std::uint8_t>(1u << (f->parameter & (kPatternBits - 1)));
    std::uint8_t value = clock ? g_settings.clock : g_settings.data, mask = clock ? g_settings.clockMask : g_settings.dataMask;
    // The mask is tested first, as a don't care bit may still have its value bit set.
    const int now = (mask & bit) ? 2 : (value & bit) ? 1 : 0;
    // Without a buffer the call just asks for the box's state: 0, 1 or 2 for don't care.
    if (!buffer) return now;
    if (*state != 1) return 0;
    // Value and mask are local copies; the click changes them and writes them out as a TP.D or
    // TP.C command. With data 0x01 and mask 0, clicking box 0 sets the mask bit and keeps the
    // value bit. The next click clears both, so the bit is a true 0 again and the cycle can
    // restart.
    if (now == 0) value |= bit;
    else if (now == 1) mask |= bit;
    else mask &= static_cast<std::uint8_t>(~bit), value &= static_cast<std::uint8_t>(~bit);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s%s", clock ? "TP.C " : "TP.D ", Pattern(value, mask).c_str());
    return 1;
}

// Before each redraw: the pod's inputs, and at most every 500 ms a step of the history, which
// marks whether the pod triggered since the step before.
void FollowPod() {
    std::uint8_t inputs = 0, triggered = 0;
    if (g_link.status(&inputs, &triggered)) {
        g_view.inputs.clear();
        for (int b = kPatternBits - 1; b >= 0; --b) g_view.inputs += (inputs >> b & 1) ? '1' : '0';
    } else {
        g_view.inputs = "not available";
    }
    // Triggers are collected between steps, since redraws may come faster than the history
    // advances.
    if (triggered) g_view.seen = true;
    const std::uint32_t now = HOST_GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 100 it is
    // 356 ms. After a long pause the history still moves by one step, not by the number missed.
    if (now - g_view.lastStep < kHistoryMs) return;
    g_view.lastStep = now;
    // One character leaves in front and one joins at the end, which keeps the history at
    // kHistoryLength.
    g_view.history.erase(0, 1);
    g_view.history.push_back(g_view.seen ? kHistoryMark : ' ');
    g_view.seen = false;
}

FormField* ViewForm() {
    // The form is built once and then reused. The returned pointer leads into the vector, so
    // adding fields later could move them away from under an open window.
    if (!g_view.form.empty()) return g_view.form.data();
    FormBuilder b{g_view.form};
    constexpr std::intptr_t kPlain = 17;
    b.Frame(0, 0, 37, 3, "  inputs");
    b.Text(1, 1, 16, nullptr, ViewText, kInputs, FORM_ALWAYS, kPlain);
    b.Label(18, 1, "activity");
    b.Text(27, 1, 36, nullptr, ViewText, kHistory, FORM_ALWAYS, kPlain);
    const struct {
        const char* title;
        std::int32_t pattern, bits;
    } kPatterns[] = {{"   Data", kDataPattern, 0}, {"  Clock", kClockPattern, kClockBit}};
    static const char* const kBitLabels[kPatternBits] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (int p = 0; p < 2; ++p) {
        const int top = 4 + 4 * p;
        b.Frame(0, top, 37, top + 3, kPatterns[p].title);
        b.Text(1, top + 1, 16, nullptr, ViewText, kPatterns[p].pattern, FORM_ALWAYS, kPlain);
        for (int bit = kPatternBits - 1; bit >= 0; --bit) {
            // Bit 7 stands leftmost at column 1 and bit 0 at column 29, matching the order of the
            // digits in the pattern text.
            b.Check(1 + 4 * (kPatternBits - 1 - bit), top + 2, kBitLabels[bit], "", nullptr);
            // This has to follow Check directly, because back() must be the box just added.
            g_view.form.back().procedure = PatternBit;
            g_view.form.back().parameter = bit | kPatterns[p].bits;
        }
    }
    return b.Done();
}

int ViewCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Polled once up front, so the window has current inputs when it opens.
    FollowPod();
    WIN_OpenFormWindow(ViewForm(), "TrPod", -1, FollowPod);
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry kTrPodTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "", "VIEW", "  view   ", 0, ViewCommand, "emu:tp"},
    {S, "M", "MODE", "  Mode   ", 0, ModeCommand, "emu:tp.mode"},
    {S, "D", "DATA", "  Data   ", 0, PatternCommand, "emu:tp.data"},
    {S, "C", "CLOCK", "  Clock  ", 1, PatternCommand, "emu:tp.clock"},
    {S, "DPOL", "DATAPOL", " DataPOL ", 0, PolarityCommand, "emu:tp.datapol"},
    {S, "CPOL", "CLOCKPOL", "ClockPOL ", 1, PolarityCommand, "emu:tp.clockpol"},
    {S, "T", "TIME", "  Time   ", 0, TimeCommand, "emu:tp.time"},
    {S, "ON", nullptr, "   ON    ", 1, OnOffCommand, "emu:tp.on"},
    {S, "OFF", nullptr, "   OFF   ", 0, OnOffCommand, "emu:tp.off"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:tp.reset"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

}  // namespace

TrPodLink& TRPOD_Link() { return g_link; }
TrPodSettings& TRPOD_Settings() { return g_settings; }

// The rounded time replaces the setting, so a second call with the same mode changes nothing, but
// a mode change rounds the already rounded value anew: 363 units become 345 on going to SHORTER.
void TRPOD_BuildMessage(TrPodSettings& s, std::uint8_t* m) {
    std::int64_t counter, range;
    if (s.time >= kStep100ns) {
        // 500 ns is 6400 units, or 50 steps of 10 ns, and the counter becomes 65535 - 50 = 0xFFCD.
        // From 100 us on the coarser step applies, and times beyond 32767 of its steps are cut to
        // that count.
        const std::int64_t step = s.time >= kLongRange ? kStep100ns : kStep10ns;
        range = step == kStep100ns ? 1 : 0;
        const std::int64_t count = std::min(s.time / step, kMaxCount);
        s.time = count * step;
        counter = 65535 - count;
    } else {
        range = 2;
        std::int64_t n;
        if (s.mode == TRPOD_SHORTER) {
            // SHORTER has a minimum of two steps, so n counts from there: 345 units give n = 1,
            // and anything below gives n = 0 and a time of 230.
            n = std::max<std::int64_t>(s.time / kShortStepShorter - 2, 0);
            s.time = (n + 2) * kShortStepShorter;
        } else {
            n = std::max<std::int64_t>(s.time / kShortStep, 0);
            s.time = n * kShortStep;
        }
        // Below 100 ns the count is expressed by shifting: 400 units outside SHORTER give n = 3, a
        // time of 363 and the counter 0x0FFF.
        counter = n < 16 ? 0x7FFF >> n : 0;
    }
    std::memset(m, 0, TRPOD_MESSAGE_SIZE);
    // The bytes ahead of the payload stay zero here.
    std::uint8_t* p = m + TRPOD_PAYLOAD;
    p[0] = s.dataMask;
    // Patterns go out inverted, while the masks go out as they are.
    p[1] = static_cast<std::uint8_t>(~s.data);
    p[2] = s.clockMask;
    p[3] = static_cast<std::uint8_t>(~s.clock);
    // Mode takes bits 0 to 2, range bits 3 to 5, clock polarity bit 6 and data polarity bit 7. The
    // default settings have range 2 and clock polarity 1, which gives 0x50.
    p[4] = static_cast<std::uint8_t>((s.mode & 7) | (range & 7) << 3 | (s.clockPolarity & 1) << 6 | (s.dataPolarity & 1) << 7);
    p[5] = static_cast<std::uint8_t>(counter);
    p[6] = static_cast<std::uint8_t>(counter >> 8);
    p[7] = s.on ? 0xFF : 0;
    p[8] = 0xFF;
}

// The defaults have the pod off, so a reset also switches off a pod that is present.
void TRPOD_Reset() {
    g_settings = TrPodSettings{};
    Send();
}

// Without a pod on the module bus the group has no commands to offer.
int TRPOD_Group(CommandValue) {
    // Presence is asked at each call, so the commands follow a pod that appears or goes away
    // later.
    const bool present = g_link.present();
    for (CommandEntry* e = kTrPodTable + 1; e->flags; ++e)
        e->flags = present ? (e->flags & ~(CMD_HIDDEN | CMD_LOCKED)) : (e->flags | CMD_HIDDEN | CMD_LOCKED);
    return CBF_DispatchGroup(CBF_TableValue(kTrPodTable));
}

int TRPOD_StoreSettings(CommandValue) {
    if (!g_link.present()) return 1;
    const TrPodSettings& s = g_settings;
    char time[32];
    const int n = WIN_FormatTimeTrimmed(time, s.time);
    // The reset comes first because the lines after it build on the defaults; it is also why OFF
    // needs no line.
    COM_StoreLine("TRPOD.RESET");
    // Mode must precede time, since it selects the rounding. Replayed the other way, 345 units
    // would become 242 under DATA and then 230 under SHORTER.
    COM_StoreLine((std::string("TRPOD.MODE ") + kModes[s.mode & 7]).c_str());
    COM_StoreLine(("TRPOD.DATA " + Pattern(s.data, s.dataMask)).c_str());
    COM_StoreLine(s.dataPolarity ? "TRPOD.DATAPOL - " : "TRPOD.DATAPOL + ");
    COM_StoreLine(("TRPOD.CLOCK " + Pattern(s.clock, s.clockMask)).c_str());
    COM_StoreLine(s.clockPolarity ? "TRPOD.CLOCKPOL - " : "TRPOD.CLOCKPOL + ");
    COM_StoreLine(("TRPOD.TIME " + std::string(time, static_cast<std::size_t>(n > 0 ? n : 0))).c_str());
    // Switching on comes last, so the pod stays off while its settings are replayed.
    if (s.on) COM_StoreLine("TRPOD.ON");
    COM_StoreLine("");
    return 1;
}

void TRPOD_ResetForTests() {
    g_link = TrPodLink{NoPod, NoSend, NoStatus};
    g_settings = TrPodSettings{};
    // This also empties the form, so ViewForm builds it again. Unlike TRPOD_Reset, nothing is
    // sent.
    g_view = TrPodView{};
}
