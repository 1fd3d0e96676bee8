// The icd analyser's instance of the trigger compiler and its front end.
#include "trigger/icd.h"

#include <cstring>

#include "core/error.h"
#include "core/files/file.h"
#include "expr/par_diag.h"
#include "trace/analyzer.h"
#include "trace/trigger_ram.h"
#include "trigger/frontend.h"
#include "trigger/marks.h"

namespace {

// Compiles trigger programs for the icd analyser and loads the result into the hardware. The
// tables adapt the shared parser to this unit and reach the single IcdCompiler through kIcd and
// kTables. A text runs through Compile, which builds the image, and then Finish, which places the
// marks, keeps a copy in g_state and writes block and counter settings. The editor, ReProgram and
// reset entries run this under a recovery point, and a text that fails is replaced by the default
// program. defaultLoad must be set before a compile, because Finish derives the bank from it.
constexpr Kw KM = Kw::MARKER;
// Searched from the top until the null spelling. M, O, S and F map straight to their instruction,
// but B, C and T keep keywords of their own because they also serve as suffixes (OUT.B, OUT.C,
// FLAG.T); kInstrs resolves them as short forms. The last column is the marker index, 0 to 4,
// which Term uses to index markerUsed_, and -1 for other words.
const TrigKeyword kKeywords[] = {
    {"A", 260, Kw::A, -1}, {"ADDR", 261, Kw::ADDR, -1}, {"AB", 262, KM, 0}, {"ALPHABREAK", 262, KM, 0},
    {"B", 270, Kw::B, -1}, {"BB", 271, KM, 1}, {"BETABREAK", 271, KM, 1}, {"BREAK", 272, Kw::BREAK, -1},
    {"BUS", 273, Kw::BUS, -1}, {"C", 280, Kw::C, -1}, {"CB", 281, KM, 2}, {"CHARLYBREAK", 281, KM, 2},
    {"CONT", 282, Kw::CONT, -1}, {"CONTINUE", 282, Kw::CONT, -1}, {"COUNT", 283, Kw::COUNT, -1},
    {"COUNTER", 284, Kw::COUNT, -1}, {"D", 290, Kw::D, -1}, {"DB", 291, KM, 3}, {"DELTABREAK", 291, KM, 3},
    {"E", 300, Kw::E, -1}, {"EB", 301, KM, 4}, {"ECHOBREAK", 301, KM, 4}, {"ENABLE", 302, Kw::ENABLE, -1},
    {"EVENT", 303, Kw::EVENT, -1}, {"EVENTCOUNTER", 304, Kw::EVENT, -1}, {"F", 310, Kw::FLAG, -1},
    {"FLAG", 311, Kw::FLAG, -1}, {"FLAGS", 312, Kw::FLAGS, -1}, {"GOTO", 320, Kw::GOTO, -1}, {"I", 330, Kw::I, -1},
    {"IF", 331, Kw::IF, -1}, {"INCREMENT", 332, Kw::INCREMENT, -1}, {"M", 340, Kw::MARK, -1},
    {"MARK", 341, Kw::MARK, -1}, {"O", 350, Kw::OUT, -1}, {"OFF", 351, Kw::OFF, -1}, {"ON", 352, Kw::ON, -1},
    {"OUT", 353, Kw::OUT, -1}, {"P", 360, Kw::P, -1}, {"PATTERN", 361, Kw::PATTERN, -1},
    {"KORVEL", 362, Kw::KORVEL, -1}, {"PROGRAM", 363, Kw::PROGRAM, -1}, {"PULS", 364, Kw::PULSE, -1},
    {"PULSE", 365, Kw::PULSE, -1}, {"R", 370, Kw::R, -1}, {"RESTART", 371, Kw::RESTART, -1},
    {"S", 380, Kw::SAMPLE, -1}, {"SAMPLE", 381, Kw::SAMPLE, -1}, {"START", 382, Kw::START, -1},
    {"T", 390, Kw::T, -1}, {"TIME", 393, Kw::TIME, -1}, {"TIMECOUNTER", 394, Kw::TIME, -1},
    {"TOGGLE", 395, Kw::TOGGLE, -1}, {"TRCNT", 396, Kw::TRCNT, -1}, {"TRACE", 397, Kw::TRACE, -1},
    {"TRIGGER", 398, Kw::TRIGGER, -1}, {nullptr, 0, Kw::None, -1},
};

// The position in this list is the number that the token carries to NoteLine, so the order
// matters. These words are recognised only inside a replacement text: __SEL0 in a program expands
// to _SEL0, which is found here at position 1.
const char* const kSignals[] = {
    "_DUMMY_0", "_SEL0", "_SEL1", "_SEL2", "_SEL3", "_SEL4", "_SEL5", "_SEL6", "_SEL7", "_FLAG0", "_FLAG1", "_BUSA",
    "_DUMMY_C", "_DUMMY_D", "_DUMMY_E", "_DUMMY_F", "_ZEROCNT0", "_ZEROCNT1", "_ZEROCNT2", "_MUX0", "_MUX1", "_MUX2",
    "_MUX3", "_LEVEL0", "_LEVEL1", "_LEVEL2", nullptr,
};

// Each row holds the spelling, the condition text that replaces it and the softkey label; a null
// label makes the key greyed. The replacement is parsed like program text, so TRUE becomes a
// signal ORed with its own negation. Two spellings may share a replacement, as __SEL0 and __DSEL0
// do.
const TrigSymbol kSymbols[] = {
    {"BUSA", "_BUSA", "BUSA"}, {"FALSE", "_ZEROCNT0&&!_ZEROCNT0", "FALSE"}, {"TRUE", "_ZEROCNT0||!_ZEROCNT0", "TRUE"},
    {"__DUMMY_0", "_DUMMY_0", "_DUMMY_0"}, {"__SEL0", "_SEL0", "_SEL0"}, {"__SEL1", "_SEL1", "_SEL1"},
    {"__SEL2", "_SEL2", "_SEL2"}, {"__SEL3", "_SEL3", "_SEL3"}, {"__SEL4", "_SEL4", "_SEL4"},
    {"__SEL5", "_SEL5", "_SEL5"}, {"__SEL6", "_SEL6", "_SEL6"}, {"__SEL7", "_SEL7", "_SEL7"},
    {"__FLAG0", "_FLAG0", "_FLAG0"}, {"__FLAG1", "_FLAG1", "_FLAG1"}, {"__BUSA", "_BUSA", "_BUSA"},
    {"__DUMMY_C", "_DUMMY_C", "_DUMMY_C"}, {"__DUMMY_D", "_DUMMY_D", "_DUMMY_D"}, {"__DUMMY_E", "_DUMMY_E", "_DUMMY_E"},
    {"__DUMMY_F", "_DUMMY_F", "_DUMMY_F"}, {"__ZEROCNT0", "_ZEROCNT0", "_ZEROCNT0"},
    {"__ZEROCNT1", "_ZEROCNT1", "_ZEROCNT1"}, {"__ZEROCNT2", "_ZEROCNT2", "_ZEROCNT2"}, {"__MUX0", "_MUX0", "_MUX0"},
    {"__MUX1", "_MUX1", "_MUX1"}, {"__MUX2", "_MUX2", "_MUX2"}, {"__MUX3", "_MUX3", "_MUX3"},
    {"__LEVEL0", "_LEVEL0", "_LEVEL0"}, {"__LEVEL1", "_LEVEL1", "_LEVEL1"}, {"__LEVEL2", "_LEVEL2", "_LEVEL2"},
    {"__DSEL0", "_SEL0", "_DSEL0"}, {"__DSEL1", "_SEL1", "_DSEL1"}, {"__DSEL2", "_SEL2", "_DSEL2"},
    {"__DSEL3", "_SEL3", "_DSEL3"}, {"__DSELX0", "_SEL4", "_DSELX0"}, {"__DSELX1", "_SEL5", "_DSELX1"},
    {"__DSELX2", "_SEL6", "_DSELX2"}, {"__DSELX3", "_SEL7", "_DSELX3"}, {"AB", "_AB", nullptr},
    {"ALPHABREAK", "_AB", "AlphaBreak"}, {"BB", "_BB", nullptr}, {"BETABREAK", "_BB", "BetaBreak"},
    {"CB", "_CB", nullptr}, {"CHARLYBREAK", "_CB", "CharlyBreak"}, {"DB", "_DB", nullptr},
    {"DELTABREAK", "_DB", "DeltaBreak"}, {"EB", "_EB", nullptr}, {"ECHOBREAK", "_EB", "EchoBreak"},
    {nullptr, nullptr, nullptr},
};

// The 64-bit one lets n run from 0 to 63; a plain int would overflow for the higher action bits.
constexpr std::uint64_t Bit(int n) { return 1ull << n; }
// A row gives the keyword, the operation, the usage flag and the action bits, up to the None row.
// The position counts: kInstrs names position 1 as the default, so BREAK without a suffix means
// BREAK.TRACE.
const TrigSuffix kBreakS[] = {{Kw::PROGRAM, TA_BITS, TU_BREAK_PROGRAM, Bit(25)},
                              {Kw::TRACE, TA_BITS, TU_BREAK_TRACE, Bit(16)}, {Kw::None, 0, 0, 0}};
// Position 0 is the default, so BUS and BUS.A give the same action.
const TrigSuffix kBusS[] = {{Kw::A, TA_BITS, 0, Bit(17)}, {Kw::None, 0, 0, 0}};
// These rows have no action bits; their operation is handed to CountName and EmitCount for each
// counter named. The first four are synonyms, and position 3 is the default, so a COUNT without a
// suffix increments.
const TrigSuffix kCountS[] = {{Kw::E, TA_COUNT_ENABLE, 0, 0},     {Kw::ENABLE, TA_COUNT_ENABLE, 0, 0},
                              {Kw::I, TA_COUNT_ENABLE, 0, 0},     {Kw::INCREMENT, TA_COUNT_ENABLE, 0, 0},
                              {Kw::OFF, TA_COUNT_OFF, 0, 0},      {Kw::ON, TA_COUNT_ON, 0, 0},
                              {Kw::R, TA_COUNT_RESTART, 0, 0},    {Kw::RESTART, TA_COUNT_RESTART, 0, 0},
                              {Kw::None, 0, 0, 0}};
// FLAG has no default suffix, so one must be written. Only EmitFlag in pass 2 receives the
// operation; pass 1 just registers the flag name.
const TrigSuffix kFlagS[] = {{Kw::ON, TA_FLAG_ON, 0, 0}, {Kw::OFF, TA_FLAG_OFF, 0, 0}, {Kw::TOGGLE, TA_FLAG_TOGGLE, 0, 0},
                             {Kw::T, TA_FLAG_TOGGLE, 0, 0}, {Kw::None, 0, 0, 0}};
const TrigSuffix kMarkS[] = {{Kw::A, TA_BITS, TU_MARK, Bit(18)}, {Kw::B, TA_BITS, TU_MARK, Bit(20)}, {Kw::None, 0, 0, 0}};
const TrigSuffix kOutS[] = {{Kw::A, TA_BITS, 0, Bit(22)}, {Kw::B, TA_BITS, 0, Bit(23)}, {Kw::C, TA_BITS, 0, Bit(24)},
                            {Kw::D, TA_BITS, 0, Bit(25)}, {Kw::None, 0, 0, 0}};
// The default is position 1, so SAMPLE alone equals SAMPLE.ENABLE and sets bit 12, the same as the
// short S.E of the default program.
const TrigSuffix kSampleS[] = {{Kw::E, TA_BITS, TU_SAMPLE_ENABLE, Bit(12)}, {Kw::ENABLE, TA_BITS, TU_SAMPLE_ENABLE, Bit(12)},
                               {Kw::OFF, TA_BITS, 0, Bit(14)}, {Kw::ON, TA_BITS, TU_SAMPLE_ON, Bit(13)},
                               {Kw::None, 0, 0, 0}};
// Long and short spellings share a bit: P and PATTERN set bit 18, A and TRACE bit 16.
const TrigSuffix kTriggerS[] = {{Kw::A, TA_BITS, 0, Bit(16)},      {Kw::P, TA_BITS, 0, Bit(18)},
                                {Kw::PATTERN, TA_BITS, 0, Bit(18)}, {Kw::KORVEL, TA_BITS, 0, Bit(17)},
                                {Kw::PULSE, TA_BITS, 0, Bit(19)},   {Kw::TRCNT, TA_BITS, 0, Bit(20)},
                                {Kw::TRACE, TA_BITS, 0, Bit(16)},   {Kw::None, 0, 0, 0}};
// For GOTO and CONT, which Instruction finishes before it looks at suffixes.
const TrigSuffix kNoSuffix[] = {{Kw::None, 0, 0, 0}};

#define IK(r) "##ANAICD_" r
#define PATTERN4(r) {IK(r ".1"), IK(r ".2"), IK(r ".3"), IK(r ".4"), nullptr, nullptr, nullptr}
#define OPTIONAL2(r) {nullptr, nullptr, IK(r ".1"), IK(r ".2"), nullptr, nullptr, nullptr}
// The columns are keyword, short form, kind, suffix required, default suffix, suffix table and
// error keys. The default is a position in the suffix table, so inserting a row there can silently
// change what the bare instruction does. -1 means no default: Instruction then raises the noDot
// key when the dot is absent.
const TrigInstr kInstrs[] = {
    {Kw::BREAK, Kw::None, InstrKind::Plain, false, 1, kBreakS, OPTIONAL2("CmdBrk")},
    {Kw::BUS, Kw::B, InstrKind::Plain, false, 0, kBusS, OPTIONAL2("CmdBus")},
    {Kw::CONT, Kw::None, InstrKind::Cont, false, -1, kNoSuffix, {}},
    {Kw::COUNT, Kw::C, InstrKind::Count, false, 3, kCountS,
     {nullptr, nullptr, IK("CmdCnt.1"), IK("CmdCnt.2"), IK("CmdCnt.3"), IK("CmdCnt.4"), IK("CmdCnt.5")}},
    {Kw::FLAG, Kw::None, InstrKind::Flag, true, -1, kFlagS,
     {IK("CmdFlag.1"), IK("CmdFlag.2"), IK("CmdFlag.3"), IK("CmdFlag.4"), IK("CmdFlag.5"), IK("CmdFlag.6"),
      IK("CmdFlag.7")}},
    {Kw::GOTO, Kw::None, InstrKind::Goto, false, -1, kNoSuffix,
     {nullptr, nullptr, nullptr, nullptr, IK("CmdGoto.1"), IK("CmdGoto.2"), IK("CmdGoto.3")}},
    {Kw::MARK, Kw::None, InstrKind::Plain, true, -1, kMarkS, PATTERN4("CmdMark")},
    {Kw::OUT, Kw::None, InstrKind::Plain, true, -1, kOutS, PATTERN4("CmdOut")},
    {Kw::SAMPLE, Kw::None, InstrKind::Plain, false, 1, kSampleS, OPTIONAL2("CmdSamp")},
    {Kw::TRIGGER, Kw::T, InstrKind::Plain, true, -1, kTriggerS, PATTERN4("CmdTrig")},
    {Kw::None, Kw::None, InstrKind::Plain, false, -1, nullptr, {}},
};

// Filled by position, so adding or dropping one entry shifts all that follow. A null is not just
// an absent message: for keys such as progKeywordLabel, t3Qualified and t3EolTerm the parser tests
// the pointer first and skips the special check.
const TrigKeys kKeys = {
    nullptr, IK("GetSymbo.2"), IK("GetSymbo.3"), IK("GetSymbo.4"), IK("GetSymbo.5"), IK("GetSymbo.6"),
    IK("GetSymbo.7"), IK("GetSymbo.9"), nullptr,
    IK("NameNr.1"), IK("NameNr.2"),
    IK("Mod_TrP.1"), nullptr, IK("Mod_TrP.4"), IK("Mod_TrP.2"),
    IK("Mod_Dec.1"), IK("Mod_Dec.2"), nullptr, nullptr,
    IK("Mod_Lab.2"), IK("Mod_Lab.1"),
    IK("Mod_Ins.1"), IK("Mod_LocZ.1"),
    IK("ModClst.3"), IK("ModClst.2"), IK("ModClst.1"),
    IK("Mod_Cmd.1"), IK("CmdCont.1"),
    IK("Mod_T3.2"), IK("Mod_T3.8"), IK("Mod_T3.1"), IK("Mod_T3.7"), nullptr, nullptr, nullptr,
    IK("Mod_AdrD.8"), IK("Mod_AdrD.7"), IK("Mod_AdrD.1"), IK("Mod_AdrD.9"), IK("Mod_AdrD.6"), IK("Mod_AdrD.2"),
    IK("Mod_AdrD.0"),
    IK("Mod_Eve.1"), IK("Mod_Eve.2"), IK("Mod_Eve.3"), IK("Mod_Eve.4"), IK("Mod_Eve.5"),
    IK("Mod_Tim.1"), IK("Mod_Tim.2"), IK("Mod_Tim.3"), IK("Mod_Tim.4"), IK("Mod_Tim.5"),
    IK("Mod_Flg.1"), IK("Mod_Flg.2"), IK("Mod_Flg.3"), IK("Mod_Flg.4"), IK("Mod_Flg.5"),
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    IK("IsDeclT.1"), IK("IsDeclT.4"), IK("IsDeclT.2"), IK("IsDeclT.3"), nullptr, nullptr, nullptr,
    IK("3P1.1"), nullptr, IK("4P1.1"), IK("4P1.2"), IK("5P1.1"), IK("5P1.1"), IK("9P1.1"), IK("9P1.4"),
    IK("13P1.1"), IK("13P1.2"), IK("18P1.1"), IK("18P1.2"), nullptr,
    nullptr, "#ANAICD_2P1.8", "#ANAICD_2P1.7", "#ANAICD_2P1.6", "#ANAICD_2P1.5", "#ANAICD_2P1.4", "#ANAICD_2P1.3",
    "#ANAICD_2P1.11", "#ANAICD_2P1.10", "#ANAICD_2P1.9", "#ANAICD_2P1.1", nullptr, nullptr, "#ANAICD_2P1.12",
    IK("INTERN_ER"),
};
#undef OPTIONAL2
#undef PATTERN4

// The editor's softkeys.
#define SOFTKEY(word, label) {CMD_SOFTKEY, word, nullptr, label, 0, nullptr, nullptr}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kDeclKeys[] = {SOFTKEY("ADDR", "  ADDR   "),        SOFTKEY("EVENT", "  EVENT  "),
                                  SOFTKEY("FLAGS", "  FLAGS  "),       SOFTKEY("TIME", "  TIME   "),
                                  SOFTKEY("EVENTCOUNTER", "EVENTCNT "), SOFTKEY("TIMECOUNTER", " TIMECNT "), kEnd};
const CommandEntry kInstrKeys[] = {SOFTKEY("BREAK", "  BREAK  "), SOFTKEY("BUS", "   Bus   "),
                                   SOFTKEY("CONTINUE", "CONTinue "), SOFTKEY("COUNT", "  Count  "),
                                   SOFTKEY("FLAG", "  Flag   "), SOFTKEY("GOTO", "  GOTO   "),
                                   SOFTKEY("MARK", "  Mark   "), SOFTKEY("OUT", "   Out   "),
                                   SOFTKEY("SAMPLE", " Sample  "), SOFTKEY("TRIGGER", " Trigger "), kEnd};
// The instruction keys are included instead of repeated, so a change to kInstrKeys shows in the
// global and the local menu alike.
const CommandEntry kLocalKeys[] = {SOFTKEY(nullptr, " <label> "), SOFTKEY(nullptr, " <name:> "), SOFTKEY("START:", " START:  "),
                                   {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(kInstrKeys), nullptr, nullptr},
                                   kEnd};
// The groups follow the order in which Program accepts a text: declarations, global instructions,
// then labelled levels.
const CommandEntry kTopKeys[] = {
    {CMD_GROUP, nullptr, nullptr, "  decl   ", CBF_TableValue(kDeclKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "glob inst", CBF_TableValue(kInstrKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "loc instr", CBF_TableValue(kLocalKeys), nullptr, nullptr}, kEnd};
const CommandEntry kBreakKeys[] = {SOFTKEY("PROGRAM", " PROGRAM "), SOFTKEY("TRACE", "  TRACE  "), kEnd};
const CommandEntry kBusKeys[] = {SOFTKEY("A", "    A    "), kEnd};
const CommandEntry kCountKeys[] = {SOFTKEY("INCREMENT", "Increment"), SOFTKEY("ON", "   ON    "), SOFTKEY("OFF", "   OFF   "),
                                   SOFTKEY("RESTART", " Restart "), kEnd};
const CommandEntry kFlagKeys[] = {SOFTKEY("ON", "   ON    "), SOFTKEY("OFF", "   OFF   "), SOFTKEY("TOGGLE", " Toggle  "), kEnd};
const CommandEntry kMarkKeys[] = {SOFTKEY("A", "    A    "), SOFTKEY("B", "    B    "), kEnd};
const CommandEntry kOutKeys[] = {SOFTKEY("A", "    A    "), SOFTKEY("B", "    B    "), SOFTKEY("C", "    C    "),
                                 SOFTKEY("D", "    D    "), kEnd};
const CommandEntry kSampleKeys[] = {SOFTKEY("ENABLE", " Enable  "), SOFTKEY("ON", "   ON    "), SOFTKEY("OFF", "   OFF   "), kEnd};
const CommandEntry kTriggerKeys[] = {SOFTKEY("A", "    A    "), SOFTKEY("PATTERN", " Pattern "), SOFTKEY("KORVEL", " KORVEL  "),
                                     SOFTKEY("PULSE", "  Pulse  "), SOFTKEY("TRCNT", "  TRCNT  "), SOFTKEY("TRACE", "  TRACE  "),
                                     kEnd};
#undef SOFTKEY
// Rows are matched on the exact keyword. Instruction passes the long form, but Next passes the
// keyword as typed when a word ends at the caret, so B, C and T need rows beside BUS, COUNT and
// TRIGGER.
const TrigInstrSoftkeys kInstrSoftkeys[] = {
    {Kw::BREAK, kBreakKeys, nullptr}, {Kw::BUS, kBusKeys, nullptr},     {Kw::B, kBusKeys, nullptr},
    {Kw::COUNT, kCountKeys, nullptr}, {Kw::C, kCountKeys, nullptr},     {Kw::FLAG, kFlagKeys, nullptr},
    {Kw::MARK, kMarkKeys, nullptr},   {Kw::OUT, kOutKeys, nullptr},     {Kw::SAMPLE, kSampleKeys, nullptr},
    {Kw::TRIGGER, kTriggerKeys, nullptr}, {Kw::T, kTriggerKeys, nullptr}, {Kw::None, nullptr, nullptr}};
// Counts entries from the start of kSymbols, so it must grow with that table or the last symbols
// drop out of the general menu.
constexpr int kGeneralSymbols = 47;   // every predefined symbol
// The signals of the other trigger units (the bus analyzer's line and the breakpoint marks), and
// the constant conditions.
const char* const kIntertrigger[] = {"BUSA",        "ALPHABREAK", "BETABREAK", "CHARLYBREAK",
                                     "DELTABREAK",  "ECHOBREAK",  nullptr};
const char* const kMiscellaneous[] = {"TRUE", "FALSE", nullptr};
// The group without a symbol list is filled by BuildConditionMenus with the names declared in the
// text being edited.
const TrigMenuGroup kGroups[] = {
    {"intertrigger", kIntertrigger}, {"miscellaneous", kMiscellaneous}, {"usernames", nullptr}, {nullptr, nullptr}};
const TrigSoftkeyTables kSoftkeys = {kTopKeys, kInstrSoftkeys, nullptr, nullptr, nullptr, kGroups, kGeneralSymbols};

// Filled by position, including the row of flags, so a new field has to be entered at its exact
// place. The prefix goes into internal error keys, such as "##ANAICD_Mod_T3.i0".
const TrigLanguage kIcd = {
    "ANAICD", kKeywords, kSignals, 512, kSymbols, kInstrs, TRIG_MarkerNames, TRIG_MarkerTypes, 5,
    true, false, false, true, true, true, false, true, true, true, &kKeys, &kSoftkeys,
};

// Time presets are held in units this many times finer than the ones sent: Finish divides by it
// and drops the remainder, so 2600 is sent as 10.
constexpr std::uint64_t kTimeTicks = 256;
const SmallTables kTables = {
    &kIcd,
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0, 0, 0, 0},
     true, 0xFFFFC000000ull, "ANAICD"},
    IK("12P2.1"), IK("12P2.2"), IK("12P2.3"), IK("21P1.1"), nullptr, IK("3P1.13"), IK("2P1.13"), "#ANAICD_2P1.14",
    "#ANAICD_2P1.15", "#ANAICD_2P1.16", IK("7P2.1"), "#ANAICD_MakeForm.1", IK("IsDeclT.2"), IK("IsDeclT.3"),
    IK("IsDeclT.4"), "#ANAICD_WtTM_Hold.i0",
    0x1FFFFFFFFFFFull, kTimeTicks * ((1ull << 45) - 2), 0x1FFFFFFFFFFEull, false, false,
};
#undef IK

// Declared before the compiler because its constructor takes references to holds and info from
// here.
IcdState g_state;

// Adds to the shared compiler the step that brings a finished program into the hardware. Finish
// relies on the result of a Compile that has just succeeded.
class IcdCompiler : public SmallCompiler {
public:
    IcdCompiler() : SmallCompiler(kTables, g_state.holds, g_state.info) {}
    void Finish() {
        // The marks of the address declarations, the block and the counter settings.
        TRIG_PlaceMarks(decls_, L);
        // The copy is made before the write and is what is sent, so g_state.image matches the last
        // block handed over.
        std::memcpy(g_state.image, result.image, SMALL_IMAGE_SIZE);
        // Bank 1 is used just while ANAICD_Compile loads the default program; a user's text clears
        // defaultLoad first and goes to bank 0.
        g_state.bank = g_state.defaultLoad ? 1 : 0;
        ++g_state.writes;
        ANA_WriteTriggerBlock(g_state.image, g_state.bank);
        std::uint8_t events[3];
        std::uint64_t values[3];
        for (int k = 0; k < 3; ++k) {
            events[k] = result.kinds[k] == Kw::EVENT;
            // Only a time preset is scaled. An event count is passed as it stands, as is the
            // preset of a counter of neither kind, whose event byte is 0.
            values[k] = result.kinds[k] == Kw::TIME ? result.presets[k] / kTimeTicks : result.presets[k];
        }
        ANA_SendTriggerSettings(events, values, g_state.info.onUsage, g_state.settings);
    }
};

// Built on first use, after the tables and g_state exist. Compiles and the editor's context parse
// share this one object, so its names and lines belong to whichever ran last.
IcdCompiler& Compiler() {
    static IcdCompiler c;
    return c;
}

// A global instruction, as no label precedes it. The line end is needed: a word that touches the
// end of the text is an error in a compile.
constexpr char kDefaultProgram[] = "s.e\n\n\n";

// Writes the image to one file and a description of levels, flags and counters to a second, when
// the diagnostic option asks for it. The second file has no headers or counts, so a reader depends
// on the order of the writes.
void Dump() {
    if (!(PAR_DiagOption() & TRIG_DIAG_ICD_DUMP)) return;
    FileObject* a = FILE_Open("ANAICD", FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    FileObject* b = FILE_Open("ANAICD2", FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (a) FILE_Write(a, g_state.image, static_cast<int>(SMALL_IMAGE_SIZE));
    if (b) {
        // Names take fixed fields of 16 bytes, padded with zeros. A name of 16 or more characters
        // is cut to 16 and has no terminating zero.
        auto field = [&](const std::string& text) {
            char buf[16] = {};
            std::memcpy(buf, text.data(), std::min<std::size_t>(text.size(), 16));
            FILE_Write(b, buf, 16);
        };
        const SmallProgramInfo& info = g_state.info;
        for (const std::string& l : info.levels) field(l);
        for (const auto& f : info.flags) field(f.name);
        for (const auto& c : info.counters) {
            field(c.name);
            // A counter record is 28 bytes: 16 for the name, 8 for the preset, 4 for the kind,
            // with the numbers in the host's byte order.
            FILE_Write(b, &c.preset, 8);
            const std::uint32_t kind = c.keyword == Kw::EVENT ? 1 : c.keyword == Kw::TIME ? 2 : 0;
            FILE_Write(b, &kind, 4);
        }
        FILE_Write(b, &info.onUsage, 1);
    }
    if (a) FILE_Close(a);
    if (b) FILE_Close(b);
    // Raised after both closes, so a file that did open is not left open when the other failed.
    if (!a || !b) CBF_RaiseError(FILE_LastErrorKey());
}

// The icd variant of the compile with analyzer handling: the recording is always stopped, a
// failed program leaves the default one.
void CompileWithAnalyzer(const char* name, const char* text, bool nonEditor) {
    // Read before the stop, which ends the armed state this has to remember.
    const bool rearm = ANA_Settings().state == ANA_ARM;
    ANA_StopRecording(0);
    ANA_TriggerFileName().clear();
    g_state.defaultLoad = false;
    // The default program is compiled first and the failure flag set afterwards, so the command
    // still counts as failed although a valid program is now loaded. The return also skips the
    // rearming.
    if (!CBF_RunCatching([&] { ANAICD_CompileText(text, nonEditor); })) {
        ANAICD_Compile();
        CBF_SetFailed(true);
        return;
    }
    // Assigned after success only; until then the name is empty, which stands for a built-in
    // program.
    ANA_TriggerFileName() = name;
    ANA_RecordingOff();
    if (rearm) ANA_Arm(0, 1);
}

}  // namespace

IcdState& ANAICD_State() { return g_state; }

// Has no recovery point of its own: an error in Compile leaves through the caller's and skips
// Finish, so the hardware keeps its block. nonEditor is set first because Warn reads it during the
// compile.
void ANAICD_CompileText(const char* text, bool nonEditor) {
    Compiler().nonEditor = nonEditor;
    Compiler().Compile(text);
    Compiler().Finish();
    Dump();
}

// The list is cleared at the start of the next compile. After a failed text it therefore holds the
// warnings of the default program that replaced it.
const std::vector<TriggerCompiler::Warning>& ANAICD_Warnings() { return Compiler().Warnings(); }

const CommandEntry* ANAICD_TopSoftkeys() { return kTopKeys; }

// The returned table may point into menus owned by the compiler, which the next context parse can
// rebuild.
TriggerCompiler::Context ANAICD_ContextParse(const std::string& textToCursor) {
    return Compiler().ContextParse(textToCursor);
}

// Restores the hold lengths before compiling, so the default image does not depend on earlier
// tuning commands.
void ANAICD_Compile() {
    g_state.holds = SmallHolds{};
    g_state.defaultLoad = true;
    ANA_TriggerFileName().clear();
    const bool ok = CBF_RunCatching([] { ANAICD_CompileText(kDefaultProgram, true); }) != 0;
    // Cleared on success and failure alike, before an error can leave the function, so that a
    // later compile does not pick bank 1.
    g_state.defaultLoad = false;
    if (!ok) CBF_RaiseError(nullptr);
}

// The two entries differ in the flag alone: from the editor warnings are also shown as messages,
// for ReProgram they are just collected.
void ANAICD_CompileFromEditor(const char* name, const char* text) { CompileWithAnalyzer(name, text, false); }
void ANAICD_CompileForReProgram(const char* name, const char* text) { CompileWithAnalyzer(name, text, true); }

// Serves all five tuning commands; the table passes 1 to 4 for a single hold and 5 for the
// defaults.
int ANAICD_SetDtCmd(CommandValue variable) {
    static const char* const kLabels[4] = {"current value set_dt_cr    : ", "current value set_dt_f     : ",
                                           "current value set_dt_lv    : ", "current value set_dt_muxlv : "};
    const int r = SMALL_HoldsCommand(g_state.holds, static_cast<int>(variable), kLabels, "##COMEMU_ANAICD_SDead");
    // Happens in execute mode only, so merely checking the command leaves the flag as it was.
    if (variable == 5 && CBF_ExecuteMode()) g_state.defaultLoad = false;
    return r;
}

const CommandEntry* ANAICD_TuningCommands() {
    static const CommandEntry kCommands[] = {
        {CMD_SUBCOMMAND, "SET_DT_CR", nullptr, nullptr, 1, ANAICD_SetDtCmd, nullptr},
        {CMD_SUBCOMMAND, "SET_DT_F", nullptr, nullptr, 2, ANAICD_SetDtCmd, nullptr},
        {CMD_SUBCOMMAND, "SET_DT_LV", nullptr, nullptr, 3, ANAICD_SetDtCmd, nullptr},
        {CMD_SUBCOMMAND, "SET_DT_MUXLV", nullptr, nullptr, 4, ANAICD_SetDtCmd, nullptr},
        {CMD_SUBCOMMAND, "SET_DT_DEFAULTS", nullptr, nullptr, 5, ANAICD_SetDtCmd, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return kCommands;
}

// Assigns into the existing object, so references to its members stay valid. The compiler's own
// names and warnings are not touched.
void ANAICD_ResetForTests() { g_state = IcdState{}; }
