// The flow analyser's instance of the trigger compiler: its words and keys, the multiplexer
// windows, counters and comparators, and the RAM image with its control block.
#include "trigger/flow.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/timing.h"
#include "debug/breakmem.h"
#include "debug/breakpoints.h"
#include "expr/par_diag.h"
#include "link/boot.h"
#include "trace/trigger_ram.h"
#include "trigger/machine.h"
#include "trigger/marks.h"

namespace {

// Describes the flow analyser's trigger language in tables and turns a parsed program into its RAM
// image. TriggerCompiler drives the work and calls FlowCompiler's overrides: pass 1 ends in
// AssignResources, which hands out counters and comparators, and the operand methods then take
// multiplexers while they push each condition in postfix order. BuildImage fills one RAM block per
// level, publishes the program's description and writes the image and control block to the
// emulator. One compiler object and one g_state serve all calls, so each compile depends on the
// resources being reset first.
constexpr Kw KM = Kw::MARKER;
// The spellings of one word share a number, as CONT and CONTINUE do. The last column numbers the
// breakpoint markers from 0 to 7 and is -1 for other words. The row with the null name ends the
// table.
const TrigKeyword kKeywords[] = {
    {"A", 260, Kw::A, -1}, {"ADDR", 261, Kw::ADDR, -1}, {"AB", 262, KM, 0}, {"ALPHAB", 262, KM, 0},
    {"ALPHABREAK", 262, KM, 0}, {"B", 270, Kw::B, -1}, {"B0", 271, Kw::B0, -1}, {"B1", 272, Kw::B1, -1},
    {"B2", 273, Kw::RESERVED, -1}, {"B3", 274, Kw::RESERVED, -1}, {"BB", 275, KM, 1}, {"BETAB", 275, KM, 1},
    {"BETABREAK", 275, KM, 1}, {"BREAK", 276, Kw::BREAK, -1}, {"BUS", 277, Kw::BUS, -1}, {"C", 280, Kw::C, -1},
    {"CB", 281, KM, 2}, {"CHARLYB", 281, KM, 2}, {"CHARLYBREAK", 281, KM, 2}, {"CONT", 282, Kw::CONT, -1},
    {"CONTINUE", 282, Kw::CONT, -1}, {"COUNT", 283, Kw::COUNT, -1}, {"D", 290, Kw::D, -1},
    {"DATA", 291, Kw::DATA, -1}, {"DB", 292, KM, 3}, {"DELTAB", 292, KM, 3}, {"DELTABREAK", 292, KM, 3},
    {"E", 300, Kw::E, -1}, {"EB", 301, KM, 4}, {"ECHOB", 301, KM, 4}, {"ECHOBREAK", 301, KM, 4},
    {"ENABLE", 302, Kw::ENABLE, -1}, {"EVENT", 303, Kw::EVENT, -1}, {"FSTOP", 310, Kw::FSTOP, -1},
    {"GOTO", 315, Kw::GOTO, -1}, {"HARD", 317, Kw::RESERVED, -1}, {"IF", 320, Kw::IF, -1},
    {"L", 325, Kw::RESERVED, -1}, {"L0", 326, Kw::RESERVED, -1}, {"M", 330, Kw::MARK, -1},
    {"MARK", 331, Kw::MARK, -1}, {"O", 335, Kw::OUT, -1}, {"ONCHIP", 336, Kw::RESERVED, -1},
    {"OUT", 337, Kw::OUT, -1}, {"P", 340, Kw::P, -1}, {"PROGRAM", 341, Kw::PROGRAM, -1},
    {"PULS", 342, Kw::PULSE, -1}, {"PULSE", 342, Kw::PULSE, -1}, {"PULSEHIGH", 343, Kw::PULSEHIGH, -1},
    {"PULSHIGH", 343, Kw::PULSEHIGH, -1}, {"R", 350, Kw::R, -1}, {"RB", 351, KM, 5}, {"READBREAK", 351, KM, 5},
    {"RESTART", 352, Kw::RESTART, -1}, {"S", 360, Kw::SAMPLE, -1}, {"SAMPLE", 361, Kw::SAMPLE, -1},
    {"SOFT", 362, Kw::RESERVED, -1}, {"SB", 363, KM, 6}, {"SPOTBREAK", 363, KM, 6}, {"START", 364, Kw::START, -1},
    {"T", 370, Kw::TRIGGER, -1}, {"T0", 371, Kw::RESERVED, -1}, {"T1", 372, Kw::RESERVED, -1},
    {"TETRIG", 373, Kw::TETRIG, -1}, {"TIME", 374, Kw::TIME, -1}, {"TRACE", 375, Kw::TRACE, -1},
    {"TRCNT", 376, Kw::TRCNT, -1}, {"TRIGGER", 377, Kw::TRIGGER, -1}, {"VDATA", 379, Kw::VDATA, -1},
    {"W", 380, Kw::RESERVED, -1}, {"W0", 381, Kw::W0, -1}, {"W1", 382, Kw::RESERVED, -1},
    {"W2", 383, Kw::RESERVED, -1}, {"WB", 384, KM, 7}, {"WRITEBREAK", 384, KM, 7}, {nullptr, 0, Kw::None, -1},
};
// A signal's position here is its input line number, and the constants and window tables below are
// written in these numbers. Inserting a name would shift every line after it.
const char* const kSignals[] = {
    "_ST4", "_XT0", "_XT1", "_ST5", "_XT2", "_XT3", "_ST6", "_XT4", "_XT5", "_ST7", "_TRIGINPUT0", "_TRIGINPUT1",
    "_FMUX0", "_ZERO0", "_BREAK0", "_FMUX1", "_DSEL", "_TR", "_RUNFOR", "_FMUX2", "_BREAK1", "_TRIGGER", "_FMUX3",
    "_ZERO1", "_TREXT", "_DSEL2", "_FMUX4", "_BREAK2", "_ZERO2", "_FMUX5", "_SWTRIGGER", "_ZERO3", "_TVALID",
    "_BREAK3", "_ST0", "_ST1", "_ST2", "_ST3", nullptr,
};
// Positions of _RUNFOR and _ST0 in kSignals. _ST0 to _ST3 are the last four lines, so one
// comparison with kSt0 recognises them.
constexpr int kRunFor = 18, kSt0 = 34;

// Each symbol is replaced by a text that may contain further symbols: WRITE becomes W, which
// becomes !_ST0. BUSA to BUSD share the one line _TR.
const TrigSymbol kSymbols[] = {
    {"AB", "_AB", nullptr}, {"ALPHAB", "_AB", nullptr}, {"ALPHABREAK", "_AB", "AlphaBreak"},
    {"BB", "_BB", nullptr}, {"BETAB", "_BB", nullptr}, {"BETABREAK", "_BB", "BetaBreak"},
    {"BUSA", "_TR", "BUSA"}, {"BUSB", "_TR", "BUSB"}, {"BUSC", "_TR", "BUSC"}, {"BUSD", "_TR", "BUSD"},
    {"CB", "_CB", nullptr}, {"CHARLYB", "_CB", nullptr}, {"CHARLYBREAK", "_CB", "CharlyBreak"},
    {"EXTA", "_TRIGINPUT0", "EXTA"}, {"EXTB", "_TRIGINPUT1", "EXTB"}, {"FALSE", "_ST0&&!_ST0", "FALSE"},
    {"RB", "_RB", nullptr}, {"READBREAK", "_RB", "ReadBreak"}, {"RUNF", "_RUNFOR", nullptr},
    {"RUNFOREGROUND", "RUNF", nullptr}, {"TRIGGER", "_TRIGGER", nullptr}, {"TRUE", "_ST0||!_ST0", "TRUE"},
    {"TVALID", "_TVALID", nullptr}, {"WB", "_WB", nullptr}, {"WRITEBREAK", "_WB", "WriteBreak"},
    // The internal names, each its own replacement.
    {"_ST4", "_ST4", nullptr}, {"_XT0", "_XT0", nullptr}, {"_XT1", "_XT1", nullptr}, {"_ST5", "_ST5", nullptr},
    {"_XT2", "_XT2", nullptr}, {"_XT3", "_XT3", nullptr}, {"_ST6", "_ST6", nullptr}, {"_XT4", "_XT4", nullptr},
    {"_XT5", "_XT5", nullptr}, {"_ST7", "_ST7", nullptr}, {"_TRIGINPUT0", "_TRIGINPUT0", nullptr},
    {"_TRIGINPUT1", "_TRIGINPUT1", nullptr}, {"_FMUX0", "_FMUX0", nullptr}, {"_ZERO0", "_ZERO0", nullptr},
    {"_BREAK0", "_BREAK0", nullptr}, {"_FMUX1", "_FMUX1", nullptr}, {"_DSEL", "_DSEL", nullptr}, {"_TR", "_TR", nullptr},
    {"_RUNFOR", "_RUNFOR", nullptr}, {"_FMUX2", "_FMUX2", nullptr}, {"_BREAK1", "_BREAK1", nullptr},
    {"_TRIGGER", "_TRIGGER", nullptr}, {"_FMUX3", "_FMUX3", nullptr}, {"_ZERO1", "_ZERO1", nullptr},
    {"_TREXT", "_TREXT", nullptr}, {"_DSEL2", "_DSEL2", nullptr}, {"_FMUX4", "_FMUX4", nullptr},
    {"_BREAK2", "_BREAK2", nullptr}, {"_ZERO2", "_ZERO2", nullptr}, {"_FMUX5", "_FMUX5", nullptr},
    {"_SWTRIGGER", "_SWTRIGGER", nullptr}, {"_ZERO3", "_ZERO3", nullptr}, {"_TVALID", "_TVALID", nullptr},
    {"_BREAK3", "_BREAK3", nullptr}, {"_ST0", "_ST0", nullptr}, {"_ST1", "_ST1", nullptr}, {"_ST2", "_ST2", nullptr},
    {"_ST3", "_ST3", nullptr},
    {"BTA", "_ST2", "BTA"}, {"BTB", "_ST3", "BTB"}, {"DATA", "!_ST1", "DATA"}, {"FETCH", "_ST1", "FETCH"},
    {"R", "_ST0", nullptr}, {"READ", "R", "Read"}, {"W", "!_ST0", nullptr}, {"WRITE", "W", "Write"},
    {nullptr, nullptr, nullptr},
};

// Action bits.
constexpr std::uint64_t Bit(int n) { return 1ull << n; }
// The next level takes three bits from bit 24, enough for levels 0 to 7. The other action bits in
// the tables below and the counter bits further down stay clear of this field.
constexpr std::uint32_t kOutA = 1u << 8, kNextShift = 24, kNextMask = 7u << 24;
// The third column collects in uses_ what the program does, which BuildImage and ControlBlock read
// later. The last column is the bit set in the action word.
const TrigSuffix kBreakS[] = {{Kw::PROGRAM, TA_BITS, TU_BREAK_PROGRAM, Bit(1)}, {Kw::TRACE, TA_BITS, TU_BREAK_TRACE, Bit(15)},
                              {Kw::None, 0, 0, 0}};
const TrigSuffix kBusS[] = {{Kw::A, TA_BITS, 0, Bit(20)}, {Kw::B, TA_BITS, 0, Bit(21)}, {Kw::C, TA_BITS, 0, Bit(22)},
                            {Kw::D, TA_BITS, 0, Bit(23)}, {Kw::None, 0, 0, 0}};
// These carry no action bit because the bit depends on the counter slot the name was given;
// EmitCount adds it.
const TrigSuffix kCountS[] = {{Kw::E, TA_COUNT_ENABLE, 0, 0}, {Kw::ENABLE, TA_COUNT_ENABLE, 0, 0},
                              {Kw::R, TA_COUNT_RESTART, 0, 0}, {Kw::RESTART, TA_COUNT_RESTART, 0, 0}, {Kw::None, 0, 0, 0}};
const TrigSuffix kMarkS[] = {{Kw::A, TA_BITS, TU_MARK, Bit(9)}, {Kw::B, TA_BITS, TU_MARK, Bit(10)},
                             {Kw::C, TA_BITS, TU_MARK, Bit(11)}, {Kw::None, 0, 0, 0}};
const TrigSuffix kOutS[] = {{Kw::A, TA_BITS, 0, kOutA}, {Kw::None, 0, 0, 0}};
// Bit 0 is also the bit that BuildImage sets in its base word when a program marks but never
// enables sampling.
const TrigSuffix kSampleS[] = {{Kw::E, TA_BITS, TU_SAMPLE_ENABLE, Bit(0)}, {Kw::ENABLE, TA_BITS, TU_SAMPLE_ENABLE, Bit(0)},
                               {Kw::None, 0, 0, 0}};
const TrigSuffix kTriggerS[] = {{Kw::A, TA_BITS, 0, Bit(1)},         {Kw::FSTOP, TA_BITS, 0, Bit(2)},
                                {Kw::P, TA_BITS, 0, Bit(14)},        {Kw::PULSE, TA_BITS, 0, Bit(14)},
                                {Kw::PULSEHIGH, TA_BITS, 0, Bit(6)}, {Kw::TETRIG, TA_BITS, 0, Bit(7)},
                                {Kw::TRCNT, TA_BITS, 0, Bit(5)},     {Kw::None, 0, 0, 0}};
const TrigSuffix kNoSuffix[] = {{Kw::None, 0, 0, 0}};

#define FK(r) "##FANA_" r
#define PATTERN4(r) {FK(r ".1"), FK(r ".2"), FK(r ".3"), FK(r ".4"), nullptr, nullptr, nullptr}
const TrigInstr kInstrs[] = {
    {Kw::BREAK, Kw::None, InstrKind::Plain, true, -1, kBreakS, PATTERN4("CmdBreak")},
    {Kw::BUS, Kw::B, InstrKind::Plain, true, -1, kBusS, PATTERN4("CommandBus")},
    {Kw::CONT, Kw::None, InstrKind::Cont, false, -1, kNoSuffix, {}},
    {Kw::COUNT, Kw::C, InstrKind::Count, false, 1, kCountS,
     {nullptr, nullptr, FK("CommandCnt.1"), FK("CommandCnt.2"), FK("CommandCnt.3"), FK("CommandCnt.4"),
      FK("CommandCnt.5")}},
    {Kw::GOTO, Kw::None, InstrKind::Goto, false, -1, kNoSuffix,
     {nullptr, nullptr, nullptr, nullptr, FK("CmdGoto.1"), FK("CmdGoto.2"), FK("CmdGoto.3")}},
    {Kw::MARK, Kw::None, InstrKind::Plain, true, -1, kMarkS, PATTERN4("CmdMark")},
    {Kw::OUT, Kw::None, InstrKind::Plain, true, -1, kOutS, PATTERN4("CommandOut")},
    {Kw::SAMPLE, Kw::None, InstrKind::Plain, false, 1, kSampleS,
     {nullptr, nullptr, FK("CmdSample.1"), FK("CmdSample.2"), nullptr, nullptr, nullptr}},
    {Kw::TRIGGER, Kw::None, InstrKind::Plain, true, -1, kTriggerS, PATTERN4("CmdTrigger")},
    {Kw::None, Kw::None, InstrKind::Plain, false, -1, nullptr, {}},
};

// The entries are matched by position, so their order must follow TrigKeys. A null key turns an
// optional check off: PostPass, for one, tests ppUnreached and ppMarkerUnused before it uses them.
const TrigKeys kKeys = {
    FK("GetSymbol.1"), FK("GetSymbol.2"), FK("GetSymbol.3"), FK("GetSymbol.4"), FK("GetSymbol.5"), FK("GetSymbol.6"),
    FK("GetSymbol.7"), FK("GetSymbol.9"), nullptr,
    FK("NameNr.1"), FK("NameNr.2"),
    FK("Mod_TrProg.2"), FK("Mod_TrProg.3"), FK("Mod_TrProg.1"), nullptr,
    FK("Mod_Decls.2"), FK("Mod_Decls.3"), FK("Mod_Decls.4"), FK("Mod_Decls.1"),
    FK("Mod_Label.1"), nullptr,
    FK("Mod_Instr.1"), FK("Mod_LocZ.1"),
    FK("Mod_Comlst.1"), FK("Mod_Comlst.2"), FK("Mod_Comlst.3"),
    FK("Mod_Cmd.2"), FK("CmdCont.1"),
    FK("Mod_T3.1"), FK("Mod_T3.2"), FK("Mod_T3.4"), nullptr, nullptr, nullptr, nullptr,
    FK("Mod_AdrDec.8"), FK("Mod_AdrDec.7"), FK("Mod_AdrDec.1"), FK("Mod_AdrDec.9"), FK("Mod_AdrDec.6"),
    FK("Mod_AdrDec.2"), FK("Mod_AdrDec.0"),
    FK("Mod_EveDec.3"), FK("Mod_EveDec.6"), FK("Mod_EveDec.5"), FK("Mod_EveDec.1"), FK("Mod_EveDec.2"),
    FK("Mod_TimDec.3"), FK("Mod_TimDec.6"), FK("Mod_TimDec.5"), FK("Mod_TimDec.1"), FK("Mod_TimDec.2"),
    nullptr, nullptr, nullptr, nullptr, nullptr,
    FK("Mod_DatDec.1"), FK("Mod_DatDec.2"), FK("Mod_DatDec.3"), FK("Mod_DatDec.4"), FK("Mod_DatDec.5"),
    FK("Mod_DatDec.6"), FK("Mod_DatDec.7"), FK("Mod_DatDec.8"), FK("Mod_DatDec.9"), FK("Mod_DatDe.10"),
    FK("Mod_DatDe.11"),
    FK("IsDeclType.1"), FK("IsDeclTyp.7"), FK("IsDeclTyp.8"), FK("IsDeclTyp.10"), FK("IsDeclType.2"),
    FK("IsDeclType.3"), FK("IsDeclType.4"),
    FK("3P1.1"), FK("3P1.7"), FK("4P1.1"), FK("4P1.2"), FK("5P1.1"), FK("5P1.2"), FK("9P1.1"), FK("9P1.4"),
    FK("13P1.1"), nullptr, nullptr, nullptr, nullptr,
    "#FANA_2P1.2", "#FANA_2P1.23", "#FANA_2P1.14", "#FANA_2P1.6", "#FANA_2P1.13", "#FANA_2P1.5", "#FANA_2P1.4",
    nullptr, nullptr, nullptr, "#FANA_2P1.1", "#FANA_2P1.24", "#FANA_2P1.10", "#FANA_2P1.8",
    FK("Intern_Error"),
};
#undef PATTERN4
#undef FK

// The editor's softkeys.
constexpr std::uint32_t SK = CMD_SOFTKEY;
#define SOFTKEY(word, label, help) {SK, word, nullptr, label, 0, nullptr, help}
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
const CommandEntry kDeclKeys[] = {
    SOFTKEY("ADDR", "  ADDR   ", "_APE_DECL_ADDR"), SOFTKEY("DATA", "  DATA   ", "_APE_DECL_DATA"),
    SOFTKEY("EVENT", "  EVENT  ", "_APE_DECL_EVENT"), SOFTKEY("TIME", "  TIME   ", "_APE_DECL_TIME"),
    SOFTKEY("VDATA", "  VDATA  ", nullptr), kEnd};
const CommandEntry kInstrKeys[] = {
    SOFTKEY("BREAK", "  BREAK  ", "_APE_CMD_BREAK"), SOFTKEY("BUS", "   Bus   ", "_APE_CMD_BUS"),
    SOFTKEY("CONTINUE", "CONTinue ", "_APE_CMD_CONT"), SOFTKEY("COUNT", "  Count  ", "_APE_CMD_COUNT"),
    SOFTKEY("GOTO", "  GOTO   ", "_APE_CMD_GOTO"), SOFTKEY("MARK", "  Mark   ", "_APE_CMD_MARK"),
    SOFTKEY("OUT", "   Out   ", "_APE_CMD_OUT"), SOFTKEY("SAMPLE", " Sample  ", "_APE_CMD_SAMPLE"),
    SOFTKEY("TRIGGER", " Trigger ", "_APE_CMD_TRIG"), kEnd};
// The instruction keys are included from kInstrKeys, so a change there shows in the global and the
// local menu alike.
const CommandEntry kLocalKeys[] = {
    SOFTKEY(nullptr, " <label> ", "_APE_LABEL"), SOFTKEY(nullptr, " <name:> ", "_APE_LABEL"),
    SOFTKEY("START:", " START:  ", "_APE_LABEL"), {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(kInstrKeys), nullptr, nullptr},
    kEnd};
const CommandEntry kTopKeys[] = {
    {CMD_GROUP, nullptr, nullptr, "  decl   ", CBF_TableValue(kDeclKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "glob inst", CBF_TableValue(kInstrKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "loc instr", CBF_TableValue(kLocalKeys), nullptr, nullptr}, kEnd};
const CommandEntry kBreakKeys[] = {SOFTKEY("PROGRAM", " PROGRAM ", "_APE_CMD_BREAK"), SOFTKEY("TRACE", "  TRACE  ", "_APE_CMD_BREAK"), kEnd};
const CommandEntry kBusKeys[] = {SOFTKEY("A", "    A    ", "_APE_CMD_BUS"), SOFTKEY("B", "    B    ", "_APE_CMD_BUS"),
                                 SOFTKEY("C", "    C    ", "_APE_CMD_BUS"), SOFTKEY("D", "    D    ", "_APE_CMD_BUS"), kEnd};
const CommandEntry kCountKeys[] = {SOFTKEY("ENABLE", " Enable  ", "_APE_CMD_COUNT"),
                                   SOFTKEY("RESTART", " Restart ", "_APE_CMD_COUNT"), kEnd};
const CommandEntry kSampleKeys[] = {SOFTKEY("ENABLE", " Enable  ", "_APE_CMD_SAMPLE"), kEnd};
const CommandEntry kMarkKeys[] = {SOFTKEY("A", "    A    ", "_APE_CMD_MARK"), SOFTKEY("B", "    B    ", "_APE_CMD_MARK"),
                                  SOFTKEY("C", "    C    ", "_APE_CMD_MARK"), kEnd};
const CommandEntry kOutKeys[] = {SOFTKEY("A", "    A    ", "_APE_CMD_OUT"), kEnd};
const CommandEntry kTriggerKeys[] = {
    SOFTKEY("A", "    A    ", "_APE_CMD_TRIG"), SOFTKEY("FSTOP", " FSTOP   ", "_APE_CMD_TRIG"),
    SOFTKEY("PULSE", "  Pulse  ", "_APE_CMD_TRIG"), SOFTKEY("PULSEHIGH", "PULSEHIGH", "_APE_CMD_TRIG"),
    SOFTKEY("TETRIG", "  TETRIG ", "_APE_CMD_TRIG"), SOFTKEY("TRCNT", "  TRCNT  ", "_APE_CMD_TRIG"), kEnd};
#undef SOFTKEY
// The short words B and C have rows of their own and share the keys of BUS and COUNT.
const TrigInstrSoftkeys kInstrSoftkeys[] = {
    {Kw::BREAK, kBreakKeys, "_APE_CMD_BREAK"}, {Kw::BUS, kBusKeys, "_APE_CMD_BUS"}, {Kw::B, kBusKeys, "_APE_CMD_BUS"},
    {Kw::CONT, nullptr, "_APE_CMD_CONT"}, {Kw::COUNT, kCountKeys, "_APE_CMD_COUNT"}, {Kw::C, kCountKeys, "_APE_CMD_COUNT"},
    {Kw::GOTO, nullptr, "_APE_CMD_GOTO"}, {Kw::MARK, kMarkKeys, "_APE_CMD_MARK"}, {Kw::OUT, kOutKeys, "_APE_CMD_OUT"},
    {Kw::SAMPLE, kSampleKeys, "_APE_CMD_SAMPLE"}, {Kw::TRIGGER, kTriggerKeys, "_APE_CMD_TRIG"}, {Kw::None, nullptr, nullptr}};
const TrigInstrSoftkeys kDeclSoftkeys[] = {
    {Kw::ADDR, nullptr, "_APE_DECL_ADDR"}, {Kw::DATA, nullptr, "_APE_DECL_DATA"},
    {Kw::EVENT, nullptr, "_APE_DECL_EVENT"}, {Kw::TIME, nullptr, "_APE_DECL_TIME"}, {Kw::None, nullptr, nullptr}};
const char* const kCpuspec[] = {"BTA", "BTB", "DATA", "FETCH", "R", "READ", "W", "WRITE", nullptr};
// Must equal the number of kSymbols rows before "_ST4", so a symbol added in that part raises it
// by one.
constexpr int kGeneralSymbols = 25;   // the symbols before the internal names
const TrigMenuGroup kGroups[] = {{"<usrdefined>", nullptr}, {" cpuspec ", kCpuspec}, {nullptr, nullptr}};
const TrigSoftkeyTables kSoftkeys = {kTopKeys,          kInstrSoftkeys, kDeclSoftkeys, "_EMH8S_FANA",
                                     "_APE_CONDITIONS", kGroups,        kGeneralSymbols};

const TrigLanguage kFlow = {
    "FANA", kKeywords, kSignals, 512, kSymbols, kInstrs, TRIG_MarkerNames, TRIG_MarkerTypes, 8,
    false, false, false, false, false, true, true, true, true, false, &kKeys, &kSoftkeys,
};

// The windows of the multiplexers and pre-multiplexers (input lines), and the pre-multiplexers'
// output lines.
const int kMuxWindow[10][5] = {{12, 13, 14, 15, 16}, {14, 15, 16, 17, 18}, {17, 18, 19, 20, -1}, {19, 20, 21, 22, -1},
                               {21, 22, 23, 24, 25}, {23, 24, 25, 26, 27}, {26, 27, 28, 29, -1}, {28, 29, 30, 31, -1},
                               {30, 31, 32, 33, -1}, {32, 33, 12, 13, -1}};
const int kPreWindow[6][4] = {{0, 1, 2, 3}, {2, 3, 4, 5}, {4, 5, 6, 7}, {6, 7, 8, 9}, {8, 9, 10, 11}, {10, 11, 0, 1}};
// These are the lines _FMUX0 to _FMUX5. A pre-multiplexer's output is an input line like others
// and needs a main multiplexer in turn.
const int kPreOutput[6] = {12, 15, 19, 22, 26, 29};
// One entry per counter slot, the lines _ZERO0 to _ZERO3. The two tables below give the action
// bits that enable and restart the same slot.
const int kLimitLine[4] = {13, 23, 28, 31};
const int kEnableBit[4] = {28, 30, 16, 18};
const int kRestartBit[4] = {27, 29, 31, 17};

template <std::size_t N>
int Position(const int (&window)[N], int line) {
    for (std::size_t i = 0; i < N; ++i)
        if (window[i] == line) return static_cast<int>(i);
    return -1;
}

const TrigMachine kMachine = {
    {0, 0, 0, 3, 4, 0, 0, 7, 8, 30, 31, 0, 0, 0, 0, 0, 15, 20, 21, 22, 0, 0, 0, 23, 24, 0, 26, 27, 28, 29, 32},
    false, kNextMask, "FANA"};

// Outlives the single compile: it remembers how many blocks the last program wrote, the copies of
// RAM and control block, and the stored text.
FlowState g_state;

// One hardware counter, free while name is -1. A range takes two slots that refer to each other
// through partner, each holding one of the limits.
struct Slot {
    int name = -1;
    Kw keyword = Kw::None;
    bool range = false;
    int partner = -1;
    std::uint64_t value = 0;
};

class FlowCompiler : public TriggerCompiler {
public:
    FlowCompiler() : TriggerCompiler(kFlow) {}

    int Generation() const { return FANA_Generation(); }
    int LevelCapacity() const override { return Generation() > 3 ? 8 : 4; }
    bool ActiveLowBus() const { return Generation() <= 5; }
    // With an active-low bus the bus outputs are set in the idle word, because a set bit means no
    // output there.
    std::uint32_t DefaultWord() const { return FANA_DEFAULT_WORD | (ActiveLowBus() ? FANA_BUS_OUTPUTS : 0); }
    bool Qualified() const override { return PAR_DiagOption() != TRIG_DIAG_NO_QUALIFY; }

private:
    // Each entry holds the input line its multiplexer selects, or -1 while it is free.
    // ControlBlock turns the lines into window positions at the end.
    int mux_[10];
    int pre_[6];
    int markerLine_[10];        // the marker whose line a multiplexer serves (-1 none)
    Slot slots_[4];
    int comparators_[2];        // declarations
    int candidates_[2];         // DATA names used in conditions

    // The compiler object is reused from program to program, so lines and slots left over from the
    // last one would otherwise count as taken.
    void ResetResources() override {
        std::fill(std::begin(mux_), std::end(mux_), -1);
        std::fill(std::begin(pre_), std::end(pre_), -1);
        std::fill(std::begin(markerLine_), std::end(markerLine_), -1);
        for (Slot& s : slots_) s = Slot{};
        comparators_[0] = comparators_[1] = -1;
        candidates_[0] = candidates_[1] = -1;
    }

    void NoteLine(int what) override {
        // Values above -2 are no names and are of no interest here. Only DATA names are counted,
        // and using the same one again takes no second place.
        if (what > -2) return;
        const int name = -2 - what;
        if (!(Name(name).kind & TN_DATA)) return;
        if (candidates_[0] == name || candidates_[1] == name) return;
        // The third different DATA name is refused at the place of its use, where the error can
        // point to it.
        if (candidates_[0] < 0) candidates_[0] = name;
        else if (candidates_[1] < 0) candidates_[1] = name;
        else Raise(L.keys->p1ThirdData);
    }

    int FreeMux(int line) {
        // A multiplexer that already selects the line is shared before a free one is looked for.
        // The result is only a proposal, since the caller has to record it in mux_. The result -1
        // means that suitable windows exist but are taken.
        for (int k = 9; k >= 0; --k)
            if (mux_[k] == line) return k;
        bool any = false;
        for (int k = 9; k >= 0; --k) {
            if (Position(kMuxWindow[k], line) < 0) continue;
            any = true;
            if (mux_[k] < 0) return k;
        }
        if (!any) Internal("##FANA_Find_FreeMux.i0");
        return -1;
    }

    // The address mask of an input line, taking a multiplexer (and a pre-multiplexer) for it.
    std::int64_t LineMask(int line) {
        if (line >= kSt0) return 1ll << (line - kSt0);
        if (line <= 11) {
            for (int k = 5; k >= 0; --k)
                if (pre_[k] == line) return 16ll << FreeMuxFor(kPreOutput[k]);
            bool window = false;
            for (int k = 5; k >= 0; --k) {
                if (Position(kPreWindow[k], line) < 0 || pre_[k] >= 0) continue;
                window = true;
                const int m = FreeMux(kPreOutput[k]);
                if (m < 0) continue;
                // Both stages are recorded only once both are known to be available, so a failed
                // try leaves nothing taken.
                pre_[k] = line;
                mux_[m] = kPreOutput[k];
                return 16ll << m;
            }
            // The first message means a pre-multiplexer was free but no multiplexer could take its
            // output; the second means no suitable pre-multiplexer was free.
            Raise(window ? "##FANA_12P2.2" : "##FANA_12P2.3");
        }
        return 16ll << FreeMuxFor(line);
    }
    // Finds and records in one step. For a line already selected this stores the same number again
    // and changes nothing.
    int FreeMuxFor(int line) {
        const int m = FreeMux(line);
        if (m < 0) Raise("##FANA_12P2.2");
        mux_[m] = line;
        return m;
    }

    void QualifyCondition() override {
        // Must be read before the push, which makes the condition non-empty. Without an earlier
        // condition the _RUNFOR line stands alone, and an AND would lack its second operand.
        const bool had = current_ && !current_->cond.empty();
        PushUPN(LineMask(kRunFor));
        if (had) PushUPN(TC_AND);
    }

    void BeginPass2() override {
        // Read and write breakpoints stop the program through the trigger logic, on their access
        // direction only.
        for (const std::uint32_t type : {BP_READ, BP_WRITE}) {
            int code = -1, extra = -1;
            // Codes from 512 upwards are signal lines, offset by 512. A breakpoint type without
            // such a code cannot be seen by the trigger logic and gets no line here.
            if (!EMU_BreakTypeToTriggerCode(type, &code, &extra) || code < 512) continue;
            // Slot 8 lies behind the level slots 0 to 7, and BuildImage adds its lines to the
            // block of each level, so these breaks work whichever level is active.
            lines_[8].push_back(TrigLine{});
            current_ = &lines_[8].back();
            current_->hasCond = true;
            current_->action = Bit(1);
            uses_ |= TU_BREAK_PROGRAM;
            PushUPN(LineMask(code - 512));
            // The postfix condition is the marker line AND _ST0 for reads, and the marker line AND
            // NOT _ST0 for writes, matching the symbols R and W.
            PushUPN(LineMask(kSt0));
            if (type == BP_WRITE) PushUPN(TC_NOT);
            PushUPN(TC_AND);
            if (Qualified()) QualifyCondition();
        }
        current_ = nullptr;
    }

    void EmitOperand() override {
        if (tok_.kind == TK_SIGNAL) {
            PushUPN(LineMask(tok_.index));
            return;
        }
        if (tok_.kind == TK_KEYWORD) {   // a breakpoint marker
            int code = -1, extra = -1;
            if (!EMU_BreakTypeToTriggerCode(L.markerTypes[tok_.index], &code, &extra) || code < 512) {
                if (!markerDeclared_[static_cast<std::size_t>(tok_.index)])
                    Warn("##FANA_12P2.4", std::string(tokStart_, pos_));
                // The marker has no line to test, so its operand becomes a constant false: mask 1
                // AND NOT mask 1, the same idea as the symbol FALSE.
                PushUPN(1);
                PushUPN(1);
                PushUPN(TC_NOT);
                PushUPN(TC_AND);
                return;
            }
            PushUPN(LineMask(code - 512));
            return;
        }
        TrigName& n = Name(tok_.index);
        if (n.kind & TN_DATA) {
            const int c = comparators_[0] == n.decl ? 0 : comparators_[1] == n.decl ? 1 : -1;
            if (c < 0) Raise("##FANA_12P2.1");
            const int m = c == 0 ? 0 : 4, line = c == 0 ? 16 : 25;
            mux_[m] = line;
            PushUPN(16ll << m);
            return;
        }
        const TrigDecl& d = decls_[static_cast<std::size_t>(n.decl)];
        // d.slot holds the lower limit and d.partner the upper one, so a range is true once the
        // lower is reached and the upper is not. For events 5 to 9 the slots are 3 and 2, giving
        // _ZERO3 AND NOT _ZERO2.
        PushUPN(LineMask(kLimitLine[d.slot]));
        if (d.partner >= 0) {
            PushUPN(LineMask(kLimitLine[d.partner]));
            PushUPN(TC_NOT);
            PushUPN(TC_AND);
        }
    }

    void EmitCount(int name, std::uint8_t op) override {
        const TrigDecl& d = decls_[static_cast<std::size_t>(Name(name).decl)];
        const int* bits = op == TA_COUNT_RESTART ? kRestartBit : kEnableBit;
        if (!current_) return;
        // A range needs both of its counters to run and restart together, or the two limits would
        // be measured from different starts.
        if (d.slot >= 0) current_->action |= Bit(bits[d.slot]);
        if (d.partner >= 0) current_->action |= Bit(bits[d.partner]);
    }

    void EmitGoto(int target) override {
        if (!current_) return;
        // A second GOTO to the same level is silent; one to another level warns, and the later
        // target wins.
        if (current_->next >= 0 && current_->next != target) Warn("##FANA_7P2.1", "");
        current_->next = target;
    }

    void EmitContinue() override {
        NewLine();
        // For the last level this points past the end; BuildImage then warns and the program stays
        // in that level.
        current_->next = level_ + 1;
    }

    void CounterValue(TrigDecl& d, std::uint32_t type, const ExprValue& v) override {
        const TrigKeys& k = *L.keys;
        const bool wide = PAR_DiagOption() == TRIG_DIAG_WIDE_COUNTERS;
        if (d.keyword == Kw::EVENT) {
            // The ordinary limit leaves room for the exclusive upper bound: 0xFFFFFF7 + 1 is
            // 0xFFFFFF8, the same as the default count.
            const std::uint64_t limit = wide ? 0xFFFFFFF : 0xFFFFFF7;
            if (type & PAR_BIT_RANGE) {
                // Exactly one pair is accepted, because a counter declaration has just one lower
                // and one upper limit.
                if (v.value.r.elnumber != 2) Raise(k.valRange);
                const std::uint64_t a = v.value.r.elemente[0], b = v.value.r.elemente[1];
                if (a > limit || b > limit) Raise(k.valTooLarge);
                if (a == 0) Raise(k.valZero);
                d.lower = a;
                // The range includes its end, while the comparison stops when the upper limit is
                // reached, so 5 to 9 is stored as 5 and 10.
                d.upper = b + 1;
                d.hasUpper = true;
            } else {
                if (v.value.u > limit) Raise(k.valTooLarge);
                if (v.value.u == 0) Raise(k.valZero);
                d.lower = v.value.u;
            }
            return;
        }
        // Follows the event limits at 1280 units per count. The product exceeds 32 bits, hence the
        // 64-bit constants.
        const std::int64_t limit = wide ? 1280ll << 28 : 1280ll * ((1ll << 28) - 8);
        auto check = [&](std::int64_t t) {
            if (t > limit) Raise("##FANA_IsDeclTyp.9");
        };
        if (type & PAR_BIT_TIMERANGE) {
            check(v.value.tr.start);
            check(v.value.tr.end);
            if (v.value.tr.start <= 0) Raise(k.valZero);
            d.lower = static_cast<std::uint64_t>(v.value.tr.start);
            // Unlike an event range, a time range stores its end as given, without adding one.
            d.upper = static_cast<std::uint64_t>(v.value.tr.end);
            d.hasUpper = true;
        } else {
            check(v.value.t.time);
            if (v.value.t.time <= 0) Raise(k.valZero);
            d.lower = static_cast<std::uint64_t>(v.value.t.time);
        }
    }
    // A counter declared without a value gets the count 2^28 - 8, and a time 1280 times that.
    void CounterDefault(TrigDecl& d) override {
        d.lower = d.keyword == Kw::EVENT ? (1ull << 28) - 8 : 1280ull * ((1ull << 28) - 8);
    }

    void AssignResources() override {
        if (!g_state.quiet) TRIG_PlaceMarks(decls_, L);
        int data = 0;
        for (std::size_t i = 0; i < decls_.size(); ++i) {
            TrigDecl& d = decls_[i];
            if (d.keyword == Kw::DATA) {
                if (data >= 2) Raise("#FANA_2P1.33");
                comparators_[data++] = static_cast<int>(i);
            } else if (d.keyword == Kw::TIME || d.keyword == Kw::EVENT) {
                const bool time = d.keyword == Kw::TIME;
                // Times use slots 0 and 1, events slots 2 and 3, each pair filled from the higher
                // one. The two kinds cannot borrow from each other.
                const int high = time ? 1 : 3, low = time ? 0 : 2;
                const char* full = time ? "#FANA_2P1.31" : "#FANA_2P1.32";
                int s = -1;
                for (int k = high; k >= low; --k)
                    if (slots_[k].name < 0) {
                        s = k;
                        break;
                    }
                if (s < 0) Raise(full);
                slots_[s] = Slot{d.name, d.keyword, d.hasUpper, -1, d.lower};
                d.slot = s;
                if (d.hasUpper) {
                    // A range needs the whole pair. If a plain time already sits in slot 1, a
                    // following time range finds only slot 0, which is not the high one, and the
                    // error is raised.
                    if (s != high || slots_[low].name >= 0) Raise(full);
                    // The upper limit goes into the low slot. Both slots carry the same name, so
                    // BuildImage treats them alike when it asks whether the name is counted.
                    slots_[low] = Slot{d.name, d.keyword, true, s, d.upper};
                    slots_[s].partner = low;
                    d.partner = low;
                }
            }
        }
    }

    void BuildImage() override;
    void Publish();
    void ControlBlock(std::uint8_t* cb);
};

void FlowCompiler::Publish() {
    TriggerProgramInfo& info = g_state.info;
    info = TriggerProgramInfo{};
    info.levelCount = levelCount_;
    info.startLevel = startLevel_;
    for (int l = 0; l < levelCount_ && l < 8; ++l) {
        const int name = levelLabels_[static_cast<std::size_t>(l)];
        info.levels[l] = name == 0 ? "START" : Name(name).text;
    }
    for (int k = 0; k < 4; ++k) {
        const Slot& s = slots_[k];
        if (s.name < 0) continue;
        info.counters[k] = {Name(s.name).text, s.keyword, 2, s.range, s.partner, s.value};
    }
}

// The block must be zeroed by the caller, because the lane flags are merged with OR and unused
// bytes are not written.
void FlowCompiler::ControlBlock(std::uint8_t* cb) {
    // Data comparators.
    for (int c = 0; c < 2; ++c) {
        if (comparators_[c] < 0) continue;
        const TrigDecl& d = decls_[static_cast<std::size_t>(comparators_[c])];
        // One row per width and one column per bus lane: 1 ignores the lane, 2 compares it with
        // byte 0 of the value and 3 with byte 1. A plain B compares all four lanes with the same
        // byte.
        static const int kLanes[4][4] = {{2, 2, 2, 2}, {2, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}};
        const int row = d.width == Kw::B ? 0 : d.width == Kw::B0 ? 1 : d.width == Kw::B1 ? 2 : 3;
        std::uint8_t* f = cb + (c == 0 ? 18 : 50);
        f[0] = row == 0 ? 0 : 2;
        for (int lane = 0; lane < 4; ++lane) {
            const int code = kLanes[row][lane];
            const int byte = code - 2;
            const bool ignored = code == 1 || (byte >= 0 && ((d.mask >> (8 * byte)) & 0xFF) == 0);
            // The low four bits mark ignored lanes, the high four compared ones. For a fully
            // compared W0 value of 0x1234, lanes 0 and 1 give 0x30 and lanes 2 and 3 give 0x0C, so
            // the byte is 0x3C, followed by 0x34, 0x12, 0 and 0.
            f[1] |= static_cast<std::uint8_t>(ignored ? 0x01 << lane : 0x10 << lane);
            f[2 + lane] = ignored ? 0 : static_cast<std::uint8_t>(d.value >> (8 * byte));
        }
    }
    // Counters.
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t v = slots_[k].name >= 0 ? slots_[k].value : 0;
        // Time values can exceed 32 bits and take eight bytes each, at 24 and 32. Event counts fit
        // into four, at 40 and 44. Free slots are written as 0.
        if (k < 2) std::memcpy(cb + 24 + 8 * k, &v, 8);
        else {
            const std::uint32_t lo = static_cast<std::uint32_t>(v);
            std::memcpy(cb + 40 + 4 * (k - 2), &lo, 4);
        }
    }
    // Multiplexer selections.
    for (int k = 0; k < 6; ++k)
        if (pre_[k] >= 0) cb[k] = static_cast<std::uint8_t>(Position(kPreWindow[k], pre_[k]));
    for (int k = 0; k < 10; ++k)
        if (mux_[k] >= 0) cb[6 + k] = static_cast<std::uint8_t>(Position(kMuxWindow[k], mux_[k]));
    const bool samples = uses_ & (TU_SAMPLE_ENABLE | TU_MARK);
    const std::uint8_t trace = (uses_ & TU_BREAK_TRACE) ? 0 : 0x10;
    // A program without sampling, marks or trace break gets 0x14 and 0xFF here; one that enables
    // sampling gets 0x10 and 0xFB.
    cb[16] = static_cast<std::uint8_t>((samples ? 0 : 4) + trace);
    cb[17] = static_cast<std::uint8_t>((samples ? 0xEB : 0xEF) + trace);
    g_state.info.sampling[0] = cb[16];
    g_state.info.sampling[1] = cb[17];
}

void FlowCompiler::BuildImage() {
    const bool dump = PAR_DiagOption() & TRIG_DIAG_FLOW_DUMP;
    FileObject* tm = nullptr;
    FileObject* tm2 = nullptr;
    if (dump) {
        tm = FILE_Open("TM", FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        tm2 = FILE_Open("TM2", FILE_FLAG_WRITE | FILE_FLAG_CREATE);
        // Both files are opened before anything is built, so a failure closes whichever did open
        // and leaves the earlier program's state untouched.
        if (!tm || !tm2) {
            if (tm) FILE_Close(tm);
            if (tm2) FILE_Close(tm2);
            CBF_RaiseError(FILE_LastErrorKey());
        }
    }
    const std::uint32_t capacity = static_cast<std::uint32_t>(capacity_);
    std::vector<std::uint32_t> image(capacity * FANA_BLOCK_WORDS, DefaultWord());
    // A program without any level still needs one block to hold its global lines.
    const int blocks = std::max(levelCount_, 1);
    if (blocks > capacity_) Internal("#FANA_ProgRAM.i0");
    // Bits listed here act when they are 0, so the code below clears them where other action bits
    // are set.
    std::uint32_t activeLow = kOutA | (ActiveLowBus() ? FANA_BUS_OUTPUTS : 0);
    std::uint32_t first = DefaultWord();
    for (int k = 0; k < 4; ++k) {
        const Slot& s = slots_[k];
        if (s.name < 0) continue;
        const TrigName& n = Name(s.name);
        const bool counted = n.counted || n.restarted;
        // A counter that no instruction enables or restarts is left enabled in the base word, so
        // it runs all the time and its condition can still come true.
        if (!counted) first |= static_cast<std::uint32_t>(Bit(kEnableBit[k]));
    }
    if ((uses_ & TU_MARK) && !(uses_ & TU_SAMPLE_ENABLE)) first |= 1;
    for (int b = 0; b < blocks; ++b) {
        std::uint32_t* block = image.data() + static_cast<std::size_t>(b) * FANA_BLOCK_WORDS;
        // Every word starts with the block's own number as the next level, so the analyser stays
        // in the level unless a line says otherwise.
        std::fill(block, block + FANA_BLOCK_WORDS, (first & ~kNextMask) | (static_cast<std::uint32_t>(b) << kNextShift));
        std::vector<TrigCodeLine> code;
        auto add = [&](TrigLine& l) {
            std::uint64_t action = l.action;
            bool clear = false;
            if (l.next >= 0) {
                if (l.next >= levelCount_) {
                    Warn("#FANA_MakeForMain.1", "");
                } else {
                    // The old number must be cleared before the new one is merged in: in level 1 a
                    // jump to 2 would otherwise give 1 | 2 = 3.
                    clear = true;
                    action |= static_cast<std::uint64_t>(l.next) << kNextShift;
                }
            }
            const std::uint64_t clears = action & activeLow;
            // The entry points to the condition inside the line instead of copying it, so the line
            // lists must not change until the program has been generated.
            code.push_back({l.hasCond ? &l.cond : nullptr, clear, clears, action & ~clears});
        };
        // The global lines go into each block ahead of the level's own lines.
        for (TrigLine& l : lines_[8]) add(l);
        for (TrigLine& l : lines_[b]) add(l);
        // The generator gets the block's word range within the whole image, so level 2 covers the
        // words from 2 to 3 times FANA_BLOCK_WORDS. Running the result fills the block, and a
        // non-empty text reports a fault.
        const std::vector<std::uint64_t> program =
            TRIG_Generate(kMachine, block, static_cast<std::uint32_t>(b) * FANA_BLOCK_WORDS,
                          static_cast<std::uint32_t>(b + 1) * FANA_BLOCK_WORDS, code);
        const std::string fault = TRIG_Run(kMachine, program);
        if (!fault.empty()) Internal(fault.c_str());
    }
    // Must come before ControlBlock: it resets the published description, to which ControlBlock
    // then adds the sampling bytes.
    Publish();
    HOST_RefreshDisplay();
    std::uint8_t cb[FANA_CONTROL_SIZE] = {};
    ControlBlock(cb);
    // Blocks a previous program used are overwritten with default words.
    const std::uint32_t written = g_state.writtenBlocks
                                      ? std::max<std::uint32_t>(g_state.writtenBlocks, static_cast<std::uint32_t>(blocks))
                                      : capacity;
    // If the last program had three blocks and this one has one, three are written. While
    // writtenBlocks is 0 the RAM content is unknown, and the full capacity is written.
    g_state.ram.assign(image.begin(), image.begin() + written * FANA_BLOCK_WORDS);
    std::memcpy(g_state.control, cb, sizeof cb);
    ANA_WriteTriggerRam(1, image.data(), written * FANA_BLOCK_WORDS * 4);
    // The control block is sent only if its size equals LINK_TRIGGER_CONTROL; another size is
    // dropped without an error.
    ANA_WriteTriggerRam(0, cb, sizeof cb);
    g_state.writtenBlocks = static_cast<std::uint32_t>(blocks);
    // A built-in program does not replace the stored text, so the user's last own program stays
    // available.
    if (!g_state.builtIn && (!g_state.hasStoredText || g_state.storedText != text_)) {
        g_state.storedText = text_;
        g_state.hasStoredText = true;
    }
    if (dump) {
        std::uint8_t head[16];
        // The dump writes 0xFF for an unused multiplexer, which tells it apart from one that
        // selects position 0. These 16 bytes take the place of the first 16 of the control block.
        for (int k = 0; k < 6; ++k) head[k] = pre_[k] >= 0 ? cb[k] : 0xFF;
        for (int k = 0; k < 10; ++k) head[6 + k] = mux_[k] >= 0 ? cb[6 + k] : 0xFF;
        FILE_Write(tm, head, 16);
        FILE_Write(tm, cb + 16, 40);
        FILE_Write(tm2, image.data(), static_cast<int>(written * FANA_BLOCK_WORDS * 4));
        FILE_Close(tm);
        FILE_Close(tm2);
    }
}

// Created on first use and shared by the functions below, so the warnings read after a compile
// come from the same object.
FlowCompiler& Compiler() {
    static FlowCompiler c;
    return c;
}

}  // namespace

FlowState& FANA_State() { return g_state; }

// A generation set in g_state takes precedence; 0 means that the hardware is asked.
int FANA_Generation() { return g_state.generation ? g_state.generation : static_cast<int>(LINK_AnalyzerGeneration()); }

void FANA_CompileText(const char* text, bool nonEditor) {
    Compiler().nonEditor = nonEditor;
    Compiler().Compile(text);
}

const std::vector<TriggerCompiler::Warning>& FANA_Warnings() { return Compiler().Warnings(); }

const CommandEntry* FANA_TopSoftkeys() { return kTopKeys; }

TriggerCompiler::Context FANA_ContextParse(const std::string& textToCursor) {
    return Compiler().ContextParse(textToCursor);
}

// Also sets the block count back to 0, so the next compile writes the full capacity again. The
// compiler object itself is not touched.
void FANA_ResetForTests() { g_state = FlowState{}; }
