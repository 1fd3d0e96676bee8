// The PROfile commands of the analyzer, PERF and Data: their channels, the sampling range and
// the initial value scale, then the chart window.
#include <array>
#include <cctype>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/address.h"
#include "trace/profile/profile.h"
#include "trace/trigger_ram.h"
#include "views/data/values.h"
#include "win/plot.h"
#include "win/window.h"

namespace {

// Parses the arguments of the profile commands into a local ProfileChart and, once the whole line
// is accepted and the command is really executed, opens the chart window. The three entry points
// differ only in the source and the callbacks they pass to OpenChart. OpenChart picks a channel
// reader by source, then lets ReadRangeAndScale take the optional time and scale. Each channel
// reader stops at an argument that is not its own and leaves it unread, so the order of channels,
// time and scale matters. The settings move into the window's chart, and the fields that depend on
// the window are filled in afterwards.
constexpr std::int64_t kUnitsPerMs = 12800000;   // time values
constexpr std::int64_t kTimeLimit = std::int64_t{0xFFFFFFFF} * 10;   // in ms
// The sampling period for multiplier 1. A range of 10 s gives multiplier 10 and so a period of
// 1,000,000 us.
constexpr std::uint32_t kSampleUnitUs = 100000;
constexpr int kMaxName = 9;
// Carries the event kind bit like a named counter, but its index 5 lies outside the 0..3 a name
// can give.
constexpr int kDefaultCounter = 0x105;
// Kind bits sit above the counter index, so one int holds both, and OR-ing the channels' kinds
// shows whether they were mixed.
constexpr int kEventKind = 0x100, kRatioKind = 0x200, kKinds = kEventKind | kRatioKind;
constexpr int kMaxScale = 19;
constexpr int kContentPixels = 101;
constexpr int kFixedColumns = 10;   // the unit text and the value ruler
constexpr int kHeaderLines = 2;     // the time ruler's labels and marks
constexpr std::uint32_t kOneChannelCells = 0xF800, kChannelCells = 0xFC00;
constexpr int kIconCounter = 66, kIconOthers = 67;

const CommandEntry kCounterPrompt[] = {{CMD_REMEMBER, nullptr, nullptr, "<counter>", 0, nullptr, nullptr},
                                       {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const CommandEntry kScalePrompt[] = {{CMD_REMEMBER, nullptr, nullptr, " <scale> ", 0, nullptr, nullptr},
                                     {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};

// The analyzer's counter of a name with its kind: the default counter for an empty name, 0 for
// a name the trigger program does not have. The program's counters count events.
int CounterIndex(const char* name) {
    // An omitted name is no error: it selects the default counter.
    if (!name[0]) return kDefaultCounter;
    std::uint64_t v = 0;
    const auto find = ANA_ProgramInfoReaders().findCounter;
    const int i = find ? find(name, &v) : -1;
    // The kind bit keeps counter 0 apart from the failure value: index 0 becomes 0x100, while an
    // index outside 0..3 or a missing lookup routine gives 0.
    return i >= 0 && i <= 3 ? i | kEventKind : 0;
}

// Collects up to three counter names, folded to upper case before the lookup. All channels of a
// chart must be of one kind, because a single ratio flag covers them.
void ReadCounters(ProfileChart& p) {
    p.channels = 0;
    int kinds = 0;
    while (p.channels < PROF_CHANNELS) {
        CBF_SkipBlanks();
        // A digit starts the time or the scale, so it is left for ReadRangeAndScale.
        if (std::isdigit(static_cast<unsigned char>(*CBF_Cursor()))) break;
        char name[kMaxName + 8] = {};
        // While no channel has been read, the loop goes on even without a word, so that an empty
        // name can stand for the default counter. After the first channel a missing word just ends
        // the list.
        if (!CBF_ReadWordArg(kMaxName, kCounterPrompt, name) && p.channels > 0) break;
        for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        const int index = CounterIndex(name);
        if (!index) CBF_RaiseAtArgument("##ana_prowc");
        kinds |= index & kKinds;
        if (kinds == kKinds) CBF_RaiseAtArgument("##ana_prowc");
        p.counters[static_cast<std::size_t>(p.channels)] = index;
        p.names[static_cast<std::size_t>(p.channels++)] = name;
        // The default counter ends the list, since an empty name means no further names follow.
        if (!name[0]) break;
    }
    p.ratio = (kinds & kRatioKind) != 0;
}

// Addresses (each after a format for Data) up to the first argument that is none.
void ReadAddresses(ProfileChart& p, bool formats) {
    p.channels = 0;
    bool formatted = false;
    while (p.channels < PROF_CHANNELS) {
        CBF_SkipBlanks();
        // The format word is shared, not kept per channel: with several formats, the width taken
        // below comes from the word as the last one left it.
        if (formats && DATA_ParseFormatOption(true)) formatted = true;
        // Saved after the format and before the parse, so that a time or scale read here by
        // mistake can be read again from its start.
        const char* before = CBF_Cursor();
        // Times, integers and an empty argument are accepted as well, so that they reach the
        // branch that puts the cursor back and ends the list.
        const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | PAR_BIT_TIME | PAR_BITS_INTCLASS | CBF_ARG_EMPTY);
        const ExprValue& r = CBF_Result();
        AddressValue a{};
        if (type & PAR_BIT_ADDRESS) {
            a = AddressValue{static_cast<std::uint32_t>(r.value.adr.address), r.value.adr.access};
        } else if (type & PAR_BIT_ADDRRANGE) {
            // A range contributes only its first address.
            a = AddressValue{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        } else {
            CBF_SetCursor(before);
            break;
        }
        if (formats) EMU_ApplyDataClass(&a);
        p.addresses[static_cast<std::size_t>(p.channels++)] = a;
    }
    if (p.channels == 0) CBF_RaiseAtArgument("##cbf_morearg");
    if (formats) {
        const int width = formatted ? DATA_FormatWidth(DATA_FormatWord()) : 1;
        // Without a format the width is 1 byte. A format of another width than 1, 2 or 4 is stored
        // as 0, for example 8 becomes 0.
        p.width = width == 1 || width == 2 || width == 4 ? width : 0;
    }
}

// The named inputs, up to the first argument that names none (a time or a scale starts with a
// digit).
void ReadInputs(ProfileChart& p) {
    p.channels = 0;
    while (p.channels < PROF_CHANNELS) {
        CBF_SkipBlanks();
        if (std::isdigit(static_cast<unsigned char>(*CBF_Cursor()))) break;
        // Called without a null check, so an input chart has to come through PROF_InputCommand
        // with its routines set.
        const int input = p.inputs.readInput();
        // Key 0 is a valid input; only a negative key ends the list.
        if (input < 0) break;
        p.counters[static_cast<std::size_t>(p.channels++)] = input;
    }
    if (p.channels == 0) CBF_RaiseAtArgument("##cbf_morearg");
}

// The value scale 2^i, i = 0..19.
void ApplyScale(ProfileChart& p, std::int64_t scale) {
    // Searches for the exact power of two: 1024 gives exponent 10, while 1000, 0 or a negative
    // number runs past 19 and is rejected.
    int i = 0;
    while (i <= kMaxScale && (std::int64_t{1} << i) != scale) ++i;
    if (i > kMaxScale) CBF_RaiseAtArgument("##cbf_serror");
    p.valueExponent = i;
    // A scale typed by the user switches off autoscaling, which is on by default.
    p.autoscale = PROF_AUTO_OFF;
}

// Takes a time followed by a scale, either one alone, or neither. Whatever is omitted keeps the
// value the chart already has.
void ReadRangeAndScale(ProfileChart& p) {
    const std::uint32_t type = CBF_ReadArgument(PAR_BIT_TIME | PAR_BITS_INTCLASS | PAR_BIT_EMPTY | CBF_ARG_EMPTY);
    if (type == PAR_BIT_TIME) {
        // The division drops fractions of a millisecond: 12,800,000,000 units give 1000, and so
        // does a time up to one unit short of 1001 ms.
        const std::int64_t ms = CBF_Result().value.t.time / kUnitsPerMs;
        if (ms >= kTimeLimit) CBF_RaiseAtArgument("##cbf_valtoolarge");
        // Only 1, 10, 100 and 1000 s are accepted, and each sets the period to a tenth of a second
        // times its multiplier.
        switch (ms) {
            case 1000: p.multiplier = 1; break;
            case 10000: p.multiplier = 10; break;
            case 100000: p.multiplier = 100; break;
            case 1000000: p.multiplier = 1000; break;
            default: CBF_RaiseAtArgument("##cbf_invval");
        }
    } else if (type & PAR_BITS_INTCLASS) {
        // An integer in first place is already the scale, so no second one is read.
        ApplyScale(p, CBF_Result().value.i);
        return;
    }
    if (CBF_ReadOptionalValue(PAR_BITS_INTCLASS, kScalePrompt) != PAR_BIT_EMPTY) ApplyScale(p, CBF_Result().value.i);
}

// The button bar: Setup runs the source's own setting command; Data has none, an input chart no
// menu at all.
const LocalMenuEntry* Menu(int source) {
    using Entries = std::array<LocalMenuEntry, 8>;
    static const auto make = [](const char* setup) {
        return Entries{{
            {CMD_SOFTKEY, "", "", setup, PROF_MENU_SETUP, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:off]Hold", PROF_MENU_HOLD, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:zoomin]In", PROF_MENU_TIME_IN, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:zoomout]Out", PROF_MENU_TIME_OUT, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:zoominx]In", PROF_MENU_VALUE_IN, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:zoomoutx]Out", PROF_MENU_VALUE_OUT, PROF_MenuAction, nullptr},
            {CMD_SOFTKEY, "", "", "[:zoomfullx]Auto", PROF_MENU_AUTO, PROF_MenuAction, nullptr},
            {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
        }};
    };
    // Static, because the window keeps a pointer into the table after this function has returned.
    static const Entries counter = make("[:compound]Setup..."), analyzer = make("[:aconfig]Setup..."),
                         perf = make("[:pconfig]Setup...");
    if (source == PROF_COUNTER) return counter.data();
    if (source == PROF_PERF) return perf.data();
    if (source == PROF_INPUT) return nullptr;
    // Data shares the analyzer's table but starts one entry later, which leaves out Setup.
    return source == PROF_DATA ? analyzer.data() + 1 : analyzer.data();
}

// Cells needed for a number of pixels, rounded up: 101 pixels at 16 per cell give 7. The max keeps
// a cell size of 0 from dividing by zero.
int Pixels(int pixels, int perCell) { return (pixels + perCell - 1) / std::max(1, perCell); }

// Reads the source's arguments and opens its chart.
int OpenChart(int source, const ProfileCounter& counter, const ProfileInputs& inputs) {
    ProfileChart args;
    args.source = source;
    args.counter = counter;
    args.inputs = inputs;
    // Set before the arguments are read, so that a typed time replaces it; without one, PERF
    // samples once a second.
    if (args.source == PROF_PERF) args.multiplier = 10;
    // Resets the shared format word, so that a format left by an earlier command does not set this
    // chart's width.
    DATA_FormatWord() = DATA_FORMAT_DEFAULT;
    switch (args.source) {
        case PROF_COUNTER: break;
        case PROF_ANALYZER: ReadCounters(args); break;
        case PROF_INPUT: ReadInputs(args); break;
        case PROF_PERF:
            ReadAddresses(args, false);
            args.ratio = true;
            break;
        default: ReadAddresses(args, true); break;
    }
    ReadRangeAndScale(args);
    CBF_EndOfArguments();
    // Without execute mode the command ends here, with its arguments checked but no window
    // created.
    if (!CBF_ExecuteMode()) return 0;
    const std::uint32_t flags = WIN_CF_GRAPHIC28 | WIN_CF_REUSE | (args.channels > 1 ? WIN_CF_GRAPHIC60 : 0u);
    WindowRecord* w = WIN_CreateWindow(flags, kFixedColumns, kHeaderLines, 0, 0, 0);
    if (!w) return 1;
    // The settings are moved from here on; only p may be used below.
    ProfileChart& p = PROF_NewChart(w, std::move(args));
    p.period = static_cast<std::uint32_t>(p.multiplier) * kSampleUnitUs;
    p.cellWord = static_cast<std::uint32_t>(w->slotId) + (p.channels > 1 ? kChannelCells : kOneChannelCells);
    p.nextSample = static_cast<std::uint32_t>(HOST_GetMicroseconds());
    // Placed one period back, so that the first sample, due at once, already has a full period
    // behind it. The 32-bit subtraction may wrap.
    p.lastSample = p.nextSample - p.period;
    w->kindNumber = p.source == PROF_COUNTER ? kIconCounter : kIconOthers;
    w->title = "PROfile";
    w->contentWidth = Pixels(PROF_RING, WIN_PixelsPerByte(w));
    w->contentHeight = Pixels(kContentPixels, WIN_RowsPerCell(w));
    // Indexed by source; the two empty strings fill the unused values 3 and 4 of ProfileSource.
    static const char* const kHelp[] = {"emu:c.pro", "emu:a.pro", "emu:perf.pro", "", "", "emu:d.pro", "stg:in.pro"};
    w->helpKey = kHelp[p.source];
    w->buttonMenu = Menu(p.source);
    WIN_ShowNewWindow();
    return 1;
}

}  // namespace

// The value of the command table entry is the source itself, as PROF_DATA is in PROF_DataCommands.
int PROF_Command(CommandValue source) { return OpenChart(static_cast<int>(source), ProfileCounter{}, ProfileInputs{}); }
int PROF_CounterCommand(const ProfileCounter& counter) { return OpenChart(PROF_COUNTER, counter, ProfileInputs{}); }
int PROF_InputCommand(const ProfileInputs& inputs) { return OpenChart(PROF_INPUT, ProfileCounter{}, inputs); }

const CommandEntry* PROF_DataCommands() {
    static const CommandEntry kTable[] = {
        {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
        {CMD_COMMAND, "PRO", "PROFILE", " PROfile ", PROF_DATA, PROF_Command, "emu:d.pro"},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return kTable;
}
