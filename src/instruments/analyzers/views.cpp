/*
 * Builds the field lists of the trigger, ASYNC and SyncClock windows and supplies the procedures
 * behind their boxes. A box procedure serves two calls: without a buffer it reports whether the
 * box is ticked, and with one it writes the text a click stands for and returns 1, or returns 0
 * and leaves the buffer alone. The condition is fetched afresh through the view's callback each
 * time, so a click changes nothing here and shows only once its command has changed the condition.
 * The trigger fields instead point straight into the view's own texts and numbers, which a refresh
 * overwrites in place.
 */
#include "instruments/analyzers/views.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "trace/state_window.h"
#include "win/form_builder.h"

namespace {

// A choice's parameter packs three things: the bit number in the low byte, the CLOCK row in bit 8
// and the choice of 1 in bit 9. So 0x303 is the 1 box of CLOCK bit 3.
constexpr std::int32_t kClockBit = 0x100;   // the CLOCK row's fields
constexpr std::int32_t kOneBit = 0x200;     // the choice of 1 (else of 0)
constexpr std::int32_t kBitMask = 0xFF;

// A bit's choice of 0 or of 1 (bit 9 of the parameter) in a value with a don't-care mask: chosen
// while the bit is that value and not masked; a click chooses it, or on the chosen one masks the
// bit. `Choose` gives the value the click makes.
bool Chosen(const AmodValueMask& v, std::int32_t parameter) {
    // The shift holds for bit numbers below 32 only, so a view may not show more than 32 bits a
    // row.
    const std::uint32_t one = 1u << (parameter & kBitMask);
    return !(v.mask & one) && (v.value & one) == ((parameter & kOneBit) ? one : 0);
}
AmodValueMask Choose(AmodValueMask v, std::int32_t parameter) {
    const std::uint32_t one = 1u << (parameter & kBitMask);
    // With value 0100 and mask 0000, a click on the 1 of bit 2 finds it chosen and gives mask
    // 0100, the value staying as it was. A click on the 0 of bit 2 then clears both the mask bit
    // and the value bit.
    if (Chosen(v, parameter)) v.mask |= one;
    else v.mask &= ~one, v.value = (v.value & ~one) | ((parameter & kOneBit) ? one : 0);
    return v;
}
// The choices of 1 above those of 0, the highest bit first, from the column given.
void AddBitChoices(std::vector<FormField>* fields, int column, int line, int bits, std::int32_t row, const char* command,
                   void* variable, FormFieldProc procedure) {
    constexpr int kStep = 3;
    for (int one = 1; one >= 0; --one)
        for (int bit = 0; bit < bits; ++bit) {
            // With four bits, bit 3 stands at the given column and bit 0 nine columns to its
            // right. The pass with `one` set lands on the given line, the other on the line below.
            FormField b = TRACE_FormField(column + kStep * (bits - 1 - bit), line + 1 - one, TRACE_FORM_CHOICE, "", command,
                                          variable, 0, procedure);
            b.parameter = bit | row | (one ? kOneBit : 0);
            fields->push_back(b);
        }
}

// The ASYNC rows run their own command with the changed bit mask.
int AsyncBit(const FormField* f, char* buffer, std::uint8_t* state) {
    const auto* view = static_cast<const AmodAsyncView*>(f->variable);
    const AmodValueMask v = view->setting((f->parameter & kClockBit) != 0);
    if (!buffer) return Chosen(v, f->parameter) ? 1 : 0;
    // Only state 1 makes a command; in other states the buffer stays untouched.
    if (*state != 1) return 0;
    const AmodValueMask chosen = Choose(v, f->parameter);
    const std::string command = std::string(f->command) + " " + AMOD_BitMask(chosen.value, chosen.mask, view->bits);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

// Clocks 0 to 3 are the SCLK lines, and the index after them, kSyncLines itself, is the WORD.
constexpr int kSyncLines = 4, kWordBits = 4;
constexpr int kEdgeShift = 4;               // an edge box's parameter: clock | edge bit << 4
constexpr std::uint8_t kRising = 1, kFalling = 2;

const AmodSyncView& View(const FormField* f) { return *static_cast<const AmodSyncView*>(f->variable); }

// The clock's keyword, and for the WORD its value and mask before the edge.
std::string ClockArgument(const AmodSyncClockState& s, int clock) {
    if (clock < kSyncLines) return "SCLK" + std::to_string(clock);
    return "WORD " + AMOD_BitMask(s.word, s.mask, kWordBits);
}

// An edge box: ticked while the clock syncs on that edge; a click switches that edge alone.
int SyncEdge(const FormField* f, char* buffer, std::uint8_t* state) {
    const AmodSyncClockState s = View(f).state();
    // The low four bits are the clock and the rest the edge bit: 0x24 is clock 4, the WORD, with
    // the falling edge.
    const int clock = f->parameter & ((1 << kEdgeShift) - 1);
    const auto bit = static_cast<std::uint8_t>(f->parameter >> kEdgeShift);
    const std::uint8_t edge = s.edges[static_cast<std::size_t>(clock)];
    if (!buffer) return (edge & bit) ? 1 : 0;
    if (*state != 1) return 0;
    // The XOR flips just the clicked edge: on a clock that syncs on rising (1), a click on the
    // fall box gives 3, both edges, and a second click on it gives 1 again.
    const std::string command = std::string(View(f).command) + " " + ClockArgument(s, clock) + " " +
                                AMOD_EdgeWord(edge ^ bit);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

// A WORD bit's choice: the WORD's edge stays.
int SyncWordBit(const FormField* f, char* buffer, std::uint8_t* state) {
    const AmodSyncClockState s = View(f).state();
    const AmodValueMask v{s.word, s.mask};
    if (!buffer) return Chosen(v, f->parameter) ? 1 : 0;
    if (*state != 1) return 0;
    // The whole WORD is sent back with one bit changed, since the command takes value, mask and
    // edge together.
    const AmodValueMask chosen = Choose(v, f->parameter);
    const std::string command = std::string(View(f).command) + " WORD " + AMOD_BitMask(chosen.value, chosen.mask, kWordBits) +
                                " " + AMOD_EdgeWord(s.edges[AMOD_SYNC_WORD]);
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", command.c_str());
    return 1;
}

// The WORD typed as a value or bit mask keeps its edge.
int SyncWordValue(const FormField* f, char* buffer, std::uint8_t* state) {
    const AmodSyncClockState s = View(f).state();
    // Unless a typed text is being taken over, the field shows the WORD as it is now.
    if (!buffer || *state != 1) return WIN_FormFieldText(buffer, state, AMOD_BitMask(s.word, s.mask, kWordBits));
    // The typed text is copied out first because the buffer is both the source and the target of
    // the print, and snprintf must not read from where it writes.
    const std::string typed = buffer;
    std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s %s", typed.c_str(), AMOD_EdgeWord(s.edges[AMOD_SYNC_WORD]));
    return 1;
}

}  // namespace

// Appends to the caller's list and adds no closing empty field, so the caller can put more fields
// after these. Each box keeps a pointer to `view`, which must therefore outlive the form.
void AMOD_AddSyncClockFields(std::vector<FormField>* fields, const AmodSyncView& view, int column, int line) {
    auto* v = const_cast<AmodSyncView*>(&view);
    constexpr int kBoxes = 5, kStep = 4;
    // The captions stand four characters apart to match kStep, so each is above its column of
    // boxes; changing one means changing the other.
    fields->push_back(TRACE_FormField(column + kBoxes, line, TRACE_FORM_PLAIN, "0   1   2   3   W"));
    const std::pair<const char*, std::uint8_t> rows[] = {{"rise", kRising}, {"fall", kFalling}};
    for (int r = 0; r < 2; ++r) {
        fields->push_back(TRACE_FormField(column, line + 1 + r, TRACE_FORM_PLAIN, rows[r].first));
        for (int clock = 0; clock <= kSyncLines; ++clock) {
            FormField b = TRACE_FormField(column + kBoxes + kStep * clock, line + 1 + r, TRACE_FORM_FLAG, "", "", v, 0, SyncEdge);
            // The shift binds tighter than the OR, so the edge bit lands above the four clock
            // bits, as SyncEdge takes them apart.
            b.parameter = clock | rows[r].second << kEdgeShift;
            fields->push_back(b);
        }
    }
    fields->push_back(TRACE_FormField(column, line + 3, TRACE_FORM_PLAIN, "WORD 1"));
    fields->push_back(TRACE_FormField(column, line + 4, TRACE_FORM_PLAIN, "     0"));
    AddBitChoices(fields, column + kBoxes + 2, line + 3, kWordBits, 0, "", v, SyncWordBit);
    FormField value = TRACE_FormField(column + kBoxes + kStep * kWordBits, line + 4, TRACE_FORM_EDIT, "", "", v, 0,
                                      SyncWordValue);
    // The field carries the command up to the WORD, so SyncWordValue writes only the value and the
    // edge.
    value.command = view.wordCommand;
    fields->push_back(TRACE_FormSized(value, 8));
}

const FormField* AMOD_TriggerViewForm(AmodTriggerView& view) {
    // A form once built is returned as it is, so sources changed later would not show.
    if (!view.form.empty()) return view.form.data();
    const int rows = static_cast<int>(view.sources.size());
    // Each row gets its full width of blanks before its address goes into a field. The strings
    // must not be resized or moved afterwards, or the fields would point at stale text.
    view.history.assign(view.sources.size(), std::string(AMOD_HISTORY_GROUP, ' '));
    std::vector<FormField>& f = view.form;
    f = {
        TRACE_FormGroup(0, 0, 36, 6, "trigger"),
        TRACE_FormField(1, 1, TRACE_FORM_PLAIN, "TPreDelay"),
        TRACE_FormSized(TRACE_FormField(12, 1, TRACE_FORM_PLAIN, "", nullptr, view.preDelay, 0, WIN_FieldStringText), 11),
        TRACE_FormSized(TRACE_FormField(24, 1, TRACE_FORM_PLAIN, "", nullptr, view.preDelayDone, 0, WIN_FieldStringText), 11),
        TRACE_FormField(1, 2, TRACE_FORM_PLAIN, "TDelay"),
        TRACE_FormSized(TRACE_FormField(12, 2, TRACE_FORM_PLAIN, "", nullptr, view.delay, 0, WIN_FieldStringText), 11),
        TRACE_FormSized(TRACE_FormField(24, 2, TRACE_FORM_PLAIN, "", nullptr, view.delayDone, 0, WIN_FieldStringText), 11),
        TRACE_FormField(1, 3, TRACE_FORM_PLAIN, "TCount"),
        TRACE_FormSized(TRACE_FormField(12, 3, TRACE_FORM_PLAIN, "", nullptr, &view.count, 0, WIN_FieldDecimalText), 11),
        TRACE_FormField(1, 4, TRACE_FORM_PLAIN, "TWidth"),
        TRACE_FormSized(TRACE_FormField(12, 4, TRACE_FORM_PLAIN, "", nullptr, &view.width, 0, WIN_FieldTimeText), 11),
        TRACE_FormGroup(37, 0, 24, rows + 2, "activity"),
    };
    for (int k = 0; k < rows; ++k) {
        const auto row = static_cast<std::size_t>(k);
        f.push_back(TRACE_FormField(38, 1 + k, TRACE_FORM_PLAIN, view.sources[row]));
        f.push_back(TRACE_FormSized(
            TRACE_FormField(48, 1 + k, TRACE_FORM_PLAIN, "", nullptr, view.history[row].data(), 0, WIN_FieldStringText),
            AMOD_HISTORY_GROUP));
    }
    // The list is handed out as a bare pointer without a count, so an empty field marks its end.
    f.push_back(FormField{});
    return f.data();
}

void AMOD_RefreshTriggerView(AmodTriggerView& view, const std::string& history, const AmodTriggerState& s) {
    // Texts longer than 31 characters are cut to fit the view's arrays.
    auto put = [](char* out, const std::string& text) { std::snprintf(out, AmodTriggerView::kText, "%s", text.c_str()); };
    put(view.preDelay, AMOD_DelayText(s.preDelay));
    put(view.delay, AMOD_DelayText(s.delay));
    put(view.preDelayDone, s.preDelayDone);
    put(view.delayDone, s.delayDone);
    view.count = s.count;
    view.width = static_cast<std::int64_t>(s.width);
    // Only whole groups are copied, into the existing strings so that their addresses hold. If the
    // history is short, the rows it does not reach keep their former content.
    for (std::size_t k = 0; k < view.history.size() && (k + 1) * AMOD_HISTORY_GROUP <= history.size(); ++k)
        std::memcpy(view.history[k].data(), history.data() + k * AMOD_HISTORY_GROUP, AMOD_HISTORY_GROUP);
}

const FormField* AMOD_AsyncViewForm(AmodAsyncView& view) {
    if (!view.form.empty()) return view.form.data();
    const int width = 3 * view.bits + 4;
    view.form = {TRACE_FormGroup(0, 0, width, 4, "DATA"), TRACE_FormGroup(0, 4, width, 4, "CLOCK")};
    for (int row = 0; row < 2; ++row) {
        view.form.push_back(TRACE_FormField(1, 1 + 4 * row, TRACE_FORM_PLAIN, "1"));
        view.form.push_back(TRACE_FormField(1, 2 + 4 * row, TRACE_FORM_PLAIN, "0"));
        // The fields keep the view's address for AsyncBit, so the view must not move once its form
        // exists.
        AddBitChoices(&view.form, 3, 1 + 4 * row, view.bits, row ? kClockBit : 0, row ? view.clockCommand : view.dataCommand,
                      &view, AsyncBit);
    }
    view.form.push_back(FormField{});
    return view.form.data();
}
