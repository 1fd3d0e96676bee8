// The probe's timing analyser: its words and keys, its compile driver and its front end.
#include "trigger/timing.h"

#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "expr/par_diag.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/winmgr.h"

namespace {

// Words that share a Kw are synonyms from here on: O and OUT, F and FLAG, S and SAMPLE, CONT and
// CONTINUE. B, C and T keep their own Kw although they also abbreviate Bus, Count and Trigger,
// because they serve as suffixes too (Out.B, Out.C, Flag.T); kInstrs names them as second keywords
// instead. Words marked RESERVED have no row in kInstrs. The pulse suffix is spelled PULS in a
// program.
const TrigKeyword kKeywords[] = {
    {"A", 260, Kw::A, -1}, {"B", 270, Kw::B, -1}, {"BREAK", 271, Kw::BREAK, -1}, {"BUS", 272, Kw::BUS, -1},
    {"C", 280, Kw::C, -1}, {"CONTINUE", 281, Kw::CONT, -1}, {"CONT", 281, Kw::CONT, -1},
    {"COUNT", 282, Kw::COUNT, -1}, {"D", 290, Kw::D, -1}, {"DF", 292, Kw::QUALIFIER, -1},
    {"DS", 293, Kw::QUALIFIER, -1}, {"DT", 294, Kw::QUALIFIER, -1}, {"E", 300, Kw::E, -1},
    {"ENABLE", 301, Kw::ENABLE, -1}, {"EVENT", 302, Kw::EVENT, -1}, {"EXT", 303, Kw::RESERVED, -1},
    {"F", 310, Kw::FLAG, -1}, {"FG", 311, Kw::QUALIFIER, -1}, {"FLAG", 312, Kw::FLAG, -1},
    {"FLAGS", 313, Kw::FLAGS, -1}, {"G", 320, Kw::RESERVED, -1}, {"GF", 321, Kw::QUALIFIER, -1},
    {"GOTO", 322, Kw::GOTO, -1}, {"GROUP", 323, Kw::RESERVED, -1}, {"GT", 324, Kw::QUALIFIER, -1},
    {"IF", 330, Kw::IF, -1}, {"O", 340, Kw::OUT, -1}, {"OFF", 341, Kw::OFF, -1}, {"ON", 342, Kw::ON, -1},
    {"OUT", 343, Kw::OUT, -1}, {"P", 350, Kw::P, -1}, {"PATTERN", 351, Kw::PATTERN, -1},
    {"PULS", 352, Kw::PULSE, -1}, {"R", 360, Kw::R, -1}, {"RESTART", 361, Kw::RESTART, -1},
    {"S", 370, Kw::SAMPLE, -1}, {"SAMPLE", 371, Kw::SAMPLE, -1}, {"SOC", 372, Kw::RESERVED, -1},
    {"START", 373, Kw::START, -1}, {"T", 380, Kw::T, -1}, {"TF", 381, Kw::QUALIFIER, -1},
    {"TG", 382, Kw::QUALIFIER, -1}, {"TIME", 383, Kw::TIME, -1}, {"TOGGLE", 384, Kw::TOGGLE, -1},
    {"TRCNT", 385, Kw::TRCNT, -1}, {"TRACE", 386, Kw::TRACE, -1}, {"TRIGGER", 387, Kw::TRIGGER, -1},
    {"W", 390, Kw::RESERVED, -1}, {"WORD", 391, Kw::RESERVED, -1}, {"X", 400, Kw::RESERVED, -1},
    {nullptr, 0, Kw::None, -1},
};

// Positions matter: the _DUMMY_ entries hold places open, so that _DUMMY_D to _DUMMY_F fill
// indexes 13 to 15 and _ZEROCNT0 falls on 16. Removing an unused-looking name would shift the
// signals behind it.
const char* const kSignals[] = {
    "_DUMMY_0", "_DSEL0", "_DSEL1", "_DSEL2", "_DSEL3", "_DSELX0", "_DSELX1", "_DSELX2", "_DSELX3", "_FLAG0",
    "_FLAG1", "_BUSA", "_SYNC", "_DUMMY_D", "_DUMMY_E", "_DUMMY_F", "_ZEROCNT0", "_ZEROCNT1", "_ZEROCNT2", "_MUX0",
    "_MUX1", "_MUX2", "_MUX3", "_LEVEL0", "_LEVEL1", "_LEVEL2", nullptr,
};

// TRUE and FALSE need no constant signal: x||!x and x&&!x over _ZEROCNT0 give the same result
// whatever that counter does. The double-underscore names reach the raw signals; _LEVEL0 to
// _LEVEL2 get no such name here.
const TrigSymbol kSymbols[] = {
    {"BUSA", "_BUSA", "BUSA"}, {"FALSE", "_ZEROCNT0&&!_ZEROCNT0", "FALSE"}, {"SYNC", "_SYNC", "SYNC"},
    {"TRUE", "_ZEROCNT0||!_ZEROCNT0", "TRUE"}, {"__ZEROCNT0", "_ZEROCNT0", "__ZEROCNT0"},
    {"__ZEROCNT1", "_ZEROCNT1", "__ZEROCNT1"}, {"__ZEROCNT2", "_ZEROCNT2", "__ZEROCNT2"},
    {"__MUX0", "_MUX0", "__MUX0"}, {"__MUX1", "_MUX1", "__MUX1"}, {"__MUX2", "_MUX2", "__MUX2"},
    {"__MUX3", "_MUX3", "__MUX3"}, {"__DUMMY_0", "_DUMMY_0", "__DUMMY_0"}, {"__DSEL0", "_DSEL0", "__DSEL0"},
    {"__DSEL1", "_DSEL1", "__DSEL1"}, {"__DSEL2", "_DSEL2", "__DSEL2"}, {"__DSEL3", "_DSEL3", "__DSEL3"},
    {"__DSELX0", "_DSELX0", "__DSELX0"}, {"__DSELX1", "_DSELX1", "__DSELX1"}, {"__DSELX2", "_DSELX2", "__DSELX2"},
    {"__DSELX3", "_DSELX3", "__DSELX3"}, {"__FLAG0", "_FLAG0", "__FLAG0"}, {"__FLAG1", "_FLAG1", "__FLAG1"},
    {"__BUSA", "_BUSA", "__BUSA"}, {"__SYNC", "_SYNC", "__SYNC"}, {"__DUMMY_D", "_DUMMY_D", "__DUMMY_D"},
    {"__DUMMY_E", "_DUMMY_E", "__DUMMY_E"}, {"__DUMMY_F", "_DUMMY_F", "__DUMMY_F"}, {nullptr, nullptr, nullptr},
};

// The 1ull keeps the shift in 64 bits, the width of an entry; n must stay below 64.
constexpr std::uint64_t Bit(int n) { return 1ull << n; }
// Bit 16 is also what Trigger.A sets in kTriggerS. The two instructions differ in the usage flag
// TU_BREAK_TRACE, not in the bit they put into the entry.
const TrigSuffix kBreakS[] = {{Kw::TRACE, TA_BITS, TU_BREAK_TRACE, Bit(16)}, {Kw::None, 0, 0, 0}};
const TrigSuffix kBusS[] = {{Kw::A, TA_BITS, 0, Bit(17)}, {Kw::None, 0, 0, 0}};
// These rows carry no bits, because the entry depends on which counter is named; the action code
// goes with the name to EmitCount. Short and long spellings have different Kw values and so need a
// row each.
const TrigSuffix kCountS[] = {{Kw::E, TA_COUNT_ENABLE, 0, 0}, {Kw::ENABLE, TA_COUNT_ENABLE, 0, 0},
                              {Kw::ON, TA_COUNT_ON, 0, 0},    {Kw::OFF, TA_COUNT_OFF, 0, 0},
                              {Kw::R, TA_COUNT_RESTART, 0, 0}, {Kw::RESTART, TA_COUNT_RESTART, 0, 0},
                              {Kw::None, 0, 0, 0}};
// As with the counters, no fixed bit can stand here: the flag's name decides it. T stands for
// Toggle in this list, while at the start of an instruction it means Trigger.
const TrigSuffix kFlagS[] = {{Kw::ON, TA_FLAG_ON, 0, 0}, {Kw::OFF, TA_FLAG_OFF, 0, 0}, {Kw::TOGGLE, TA_FLAG_TOGGLE, 0, 0},
                             {Kw::T, TA_FLAG_TOGGLE, 0, 0}, {Kw::None, 0, 0, 0}};
const TrigSuffix kOutS[] = {{Kw::A, TA_BITS, 0, Bit(22)}, {Kw::B, TA_BITS, 0, Bit(23)}, {Kw::C, TA_BITS, 0, Bit(24)},
                            {Kw::D, TA_BITS, 0, Bit(25)}, {Kw::None, 0, 0, 0}};
// Enable, On and Off have separate bits 12, 13 and 14. On also notes TU_SAMPLE_ON, since kTables
// asks for a default Sample.ON that applies unless the program uses the instruction itself.
const TrigSuffix kSampleS[] = {{Kw::E, TA_BITS, TU_SAMPLE_ENABLE, Bit(12)}, {Kw::ENABLE, TA_BITS, TU_SAMPLE_ENABLE, Bit(12)},
                               {Kw::ON, TA_BITS, TU_SAMPLE_ON, Bit(13)}, {Kw::OFF, TA_BITS, 0, Bit(14)},
                               {Kw::None, 0, 0, 0}};
// Bit 17 is left out because Bus.A owns it, and bit 16 is shared with Break.TRACE. Choose a bit
// for a new suffix by looking at all the suffix lists, as they set bits of the same entry.
const TrigSuffix kTriggerS[] = {{Kw::A, TA_BITS, 0, Bit(16)}, {Kw::P, TA_BITS, 0, Bit(18)},
                                {Kw::PATTERN, TA_BITS, 0, Bit(18)}, {Kw::PULSE, TA_BITS, 0, Bit(19)},
                                {Kw::TRCNT, TA_BITS, 0, Bit(20)}, {Kw::None, 0, 0, 0}};
// An empty but terminated list for CONT and GOTO, so that a walk over the suffixes ends at once
// instead of meeting a null pointer.
const TrigSuffix kNoSuffix[] = {{Kw::None, 0, 0, 0}};

// Joins string literals at compile time, so the argument must be a literal: ZK("CmdCont.1")
// becomes "##ZBTA_CmdCont.1". Keys with a single # are written out in full where they are used.
#define ZK(r) "##ZBTA_" r
// The second keyword is the one-letter form for Bus, Count and Trigger. Flag, Out and Sample have
// None there because kKeywords already maps F, O and S to the full word's Kw. A null key means
// that this instruction has no message for that case.
const TrigInstr kInstrs[] = {
    {Kw::BREAK, Kw::None, InstrKind::Plain, false, 0, kBreakS,
     {nullptr, nullptr, ZK("CommandBrk.1"), ZK("CommandBrk.2"), nullptr, nullptr, nullptr}},
    {Kw::BUS, Kw::B, InstrKind::Plain, false, 0, kBusS,
     {nullptr, nullptr, ZK("CommandBus.3"), ZK("CommandBus.4"), nullptr, nullptr, nullptr}},
    {Kw::CONT, Kw::None, InstrKind::Cont, false, -1, kNoSuffix, {}},
    {Kw::COUNT, Kw::C, InstrKind::Count, false, 1, kCountS,
     {nullptr, nullptr, ZK("CommandCnt.1"), ZK("CommandCnt.2"), ZK("CommandCnt.3"), ZK("CommandCnt.4"),
      ZK("CommandCnt.5")}},
    {Kw::FLAG, Kw::None, InstrKind::Flag, true, -1, kFlagS,
     {ZK("CmdFlag.1"), ZK("CmdFlag.2"), ZK("CmdFlag.3"), ZK("CmdFlag.4"), ZK("CmdFlag.5"), ZK("CmdFlag.6"),
      ZK("CmdFlag.7")}},
    {Kw::GOTO, Kw::None, InstrKind::Goto, false, -1, kNoSuffix,
     {nullptr, nullptr, nullptr, nullptr, ZK("CmdGoto.1"), ZK("CmdGoto.2"), ZK("CmdGoto.3")}},
    {Kw::OUT, Kw::None, InstrKind::Plain, true, -1, kOutS,
     {ZK("CommandOut.1"), ZK("CommandOut.2"), ZK("CommandOut.3"), ZK("CommandOut.4"), nullptr, nullptr, nullptr}},
    {Kw::SAMPLE, Kw::None, InstrKind::Plain, false, 1, kSampleS,
     {nullptr, nullptr, ZK("CmdSample.1"), ZK("CmdSample.2"), nullptr, nullptr, nullptr}},
    {Kw::TRIGGER, Kw::T, InstrKind::Plain, true, -1, kTriggerS,
     {ZK("CmdTrig.1"), ZK("CmdTrig.2"), ZK("CmdTrig.3"), ZK("CmdTrig.4"), nullptr, nullptr, nullptr}},
    {Kw::None, Kw::None, InstrKind::Plain, false, -1, nullptr, {}},
};

// The initializer goes by position, so the order must match the fields of TrigKeys. Dropping or
// adding one entry moves the later keys to other messages, and the compiler need not notice, as
// the entries are all strings or null. Keep the nullptr places.
const TrigKeys kKeys = {
    nullptr, ZK("GetSymbol.2"), ZK("GetSymbol.3"), ZK("GetSymbol.4"), ZK("GetSymbol.5"), ZK("GetSymbol.6"),
    ZK("GetSymbol.7"), ZK("GetSymbol.9"), ZK("GetSymbol.i2"),
    ZK("NameNr.1"), ZK("NameNr.2"),
    ZK("Mod_TrProg.1"), nullptr, ZK("Mod_TrProg.4"), ZK("Mod_TrProg.2"),
    ZK("Mod_Decls.1"), ZK("Mod_Decls.2"), nullptr, nullptr,
    ZK("Mod_Label.1"), ZK("Mod_Label.2"),
    ZK("Mod_Instr.1"), ZK("Mod_LocZ.1"),
    ZK("Mod_Comlst.3"), ZK("Mod_Comlst.2"), ZK("Mod_Comlst.1"),
    ZK("Mod_Cmd.1"), ZK("CmdCont.1"),
    ZK("Mod_T3.2"), ZK("Mod_T3.8"), ZK("Mod_T3.1"), ZK("Mod_T3.7"), ZK("Mod_T3.3"), ZK("Mod_T3.4"), ZK("Mod_T3.5"),
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ZK("Mod_EveDec.1"), ZK("Mod_EveDec.2"), ZK("Mod_EveDec.3"), ZK("Mod_EveDec.4"), ZK("Mod_EveDec.5"),
    ZK("Mod_TimDec.1"), ZK("Mod_TimDec.2"), ZK("Mod_TimDec.3"), ZK("Mod_TimDec.4"), ZK("Mod_TimDec.5"),
    ZK("Mod_FlgDec.1"), ZK("Mod_FlgDec.2"), ZK("Mod_FlgDec.3"), ZK("Mod_FlgDec.4"), ZK("Mod_FlgDec.5"),
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ZK("IsDeclType.1"), ZK("IsDeclType.4"), ZK("IsDeclType.2"), ZK("IsDeclType.3"), nullptr, nullptr, nullptr,
    ZK("3P1.1"), nullptr, ZK("4P1.1"), ZK("4P1.2"), ZK("5P1.1"), ZK("5P1.1"), ZK("9P1.1"), nullptr,
    ZK("13P1.1"), ZK("13P1.2"), ZK("18P1.1"), ZK("18P1.2"), ZK("22P1.1"),
    nullptr, "#ZBTA_2P1.8", "#ZBTA_2P1.7", "#ZBTA_2P1.6", "#ZBTA_2P1.5", "#ZBTA_2P1.4", "#ZBTA_2P1.3",
    "#ZBTA_2P1.11", "#ZBTA_2P1.10", "#ZBTA_2P1.9", "#ZBTA_2P1.1", nullptr, nullptr, "#ZBTA_2P1.12",
    ZK("INTERNAL_ERR"),
};

// The editor's softkeys.
#define SOFTKEY(word, label, help) {CMD_SOFTKEY, word, nullptr, label, 0, nullptr, help}
// Closes the softkey tables below. A table without it would be read past its end.
constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
// Labels in these tables are padded to nine characters; keep that width for new keys.
const CommandEntry kDeclKeys[] = {SOFTKEY("EVENT", "  EVENT  ", "_TAP_DECL_EVENT"),
                                  SOFTKEY("FLAGS", "  FLAGS  ", "_TAP_DECL_FLAGS"),
                                  SOFTKEY("TIME", "  TIME   ", "_TAP_DECL_TIME"), kEnd};
// The trailing dot is part of the inserted word where a suffix must follow, so the caret then
// stands where the suffix is expected. CONTINUE and GOTO take none and have no dot.
const CommandEntry kInstrKeys[] = {
    SOFTKEY("CONTINUE", "CONTinue ", "_TAP_CMD_CONT"), SOFTKEY("GOTO", "  GOTO   ", "_TAP_CMD_GOTO"),
    SOFTKEY("BREAK.", " BREAK.  ", "_ZBTAP_CMD_BREAK"), SOFTKEY("BUS.", "  Bus.   ", "_TAP_CMD_BUS"),
    SOFTKEY("COUNT.", " Count.  ", "_TAP_CMD_COUNT"), SOFTKEY("FLAG.", "  Flag.  ", "_TAP_CMD_FLAG"),
    SOFTKEY("OUT.", "  OUT.   ", "_ZBTAP_CMD_OUT"), SOFTKEY("SAMPLE.", " Sample. ", "_TAP_CMD_SAMPLE"),
    SOFTKEY("TRIGGER.", "Trigger. ", "_TAP_CMD_TRIGGER"), kEnd};
// The first two keys have no word to insert and just show what may be typed. The include row pulls
// in kInstrKeys, so local and global instructions share one list and a new instruction is added
// once.
const CommandEntry kLocalKeys[] = {
    SOFTKEY(nullptr, " <label> ", "_TAP_STARTLEV"), SOFTKEY(nullptr, " <name:> ", "_TAP_STARTLEV"),
    SOFTKEY("START:", " START:  ", "_TAP_STARTLEV"),
    {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(kInstrKeys), nullptr, nullptr}, kEnd};
// The tables refer to each other by address, which is why the inner ones are defined first and
// this root comes after them.
const CommandEntry kTopKeys[] = {
    {CMD_GROUP, nullptr, nullptr, "  decl   ", CBF_TableValue(kDeclKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "glob inst", CBF_TableValue(kInstrKeys), nullptr, nullptr},
    {CMD_GROUP, nullptr, nullptr, "loc instr", CBF_TableValue(kLocalKeys), nullptr, nullptr}, kEnd};
const CommandEntry kBreakKeys[] = {SOFTKEY("TRACE", "  TRACE  ", "_ZBTAP_CMD_BREAK"), kEnd};
const CommandEntry kBusKeys[] = {SOFTKEY("A", "    A    ", "_TAP_CMD_BUS"), kEnd};
// The suffix softkeys offer the long words alone; short forms such as E or R are accepted by
// kCountS but not shown.
const CommandEntry kCountKeys[] = {
    SOFTKEY("ENABLE", " Enable  ", "_ZBTAP_CMD_COUNT"), SOFTKEY("ON", "   ON    ", "_ZBTAP_CMD_COUNT"),
    SOFTKEY("OFF", "   OFF   ", "_ZBTAP_CMD_COUNT"), SOFTKEY("RESTART", " Restart ", "_ZBTAP_CMD_COUNT"), kEnd};
const CommandEntry kFlagKeys[] = {SOFTKEY("ON", "   ON    ", "_TAP_CMD_FLAG"), SOFTKEY("OFF", "   OFF   ", "_TAP_CMD_FLAG"),
                                  SOFTKEY("TOGGLE", " Toggle  ", "_TAP_CMD_FLAG"), kEnd};
const CommandEntry kOutKeys[] = {SOFTKEY("A", "    A    ", "_ZBTAP_CMD_OUT"), SOFTKEY("B", "    B    ", "_ZBTAP_CMD_OUT"),
                                 SOFTKEY("C", "    C    ", "_ZBTAP_CMD_OUT"), SOFTKEY("D", "    D    ", "_ZBTAP_CMD_OUT"), kEnd};
const CommandEntry kSampleKeys[] = {SOFTKEY("ENABLE", " Enable  ", "_TAP_CMD_SAMPLE"), SOFTKEY("ON", "   ON    ", "_TAP_CMD_SAMPLE"),
                                    SOFTKEY("OFF", "   OFF   ", "_TAP_CMD_SAMPLE"), kEnd};
const CommandEntry kTriggerKeys[] = {
    SOFTKEY("A", "    A    ", "_ZBTAP_CMD_TRIGGER"), SOFTKEY("PATTERN", " Pattern ", "_ZBTAP_CMD_TRIGGER"),
    SOFTKEY("PULS", "  PULS   ", "_ZBTAP_CMD_TRIGGER"), SOFTKEY("TRCNT", "  TRCNT  ", "_ZBTAP_CMD_TRIGGER"), kEnd};
#undef SOFTKEY
// Looked up by the keyword as read, so B, C and T need rows beside BUS, COUNT and TRIGGER. F, O
// and S need none, since they already arrive as FLAG, OUT and SAMPLE. A null table means that
// there is no suffix to offer, just a help topic.
const TrigInstrSoftkeys kInstrSoftkeys[] = {
    {Kw::BREAK, kBreakKeys, "_ZBTAP_CMD_BREAK"}, {Kw::BUS, kBusKeys, "_TAP_CMD_BUS"}, {Kw::B, kBusKeys, "_TAP_CMD_BUS"},
    {Kw::CONT, nullptr, "_TAP_CMD_CONT"}, {Kw::COUNT, kCountKeys, "_TAP_CMD_COUNT"}, {Kw::C, kCountKeys, "_TAP_CMD_COUNT"},
    {Kw::FLAG, kFlagKeys, "_TAP_CMD_FLAG"}, {Kw::GOTO, nullptr, "_TAP_CMD_GOTO"}, {Kw::OUT, kOutKeys, "_ZBTAP_CMD_OUT"},
    {Kw::SAMPLE, kSampleKeys, "_TAP_CMD_SAMPLE"}, {Kw::TRIGGER, kTriggerKeys, "_TAP_CMD_TRIGGER"},
    {Kw::T, kTriggerKeys, "_TAP_CMD_TRIGGER"}, {Kw::None, nullptr, nullptr}};
const TrigInstrSoftkeys kDeclSoftkeys[] = {{Kw::EVENT, nullptr, "_TAP_DECL_EVENT"},
                                           {Kw::FLAGS, nullptr, "_TAP_DECL_FLAGS"},
                                           {Kw::TIME, nullptr, "_TAP_DECL_TIME"},
                                           {Kw::None, nullptr, nullptr}};
const TrigMenuGroup kGroups[] = {{"usernames", nullptr}, {nullptr, nullptr}};
const TrigSoftkeyTables kSoftkeys = {kTopKeys, kInstrSoftkeys, kDeclSoftkeys, "_TAP_IF", "_ZBTAP_CONDITIONS", kGroups, 27};

// Ties the tables above together by address. They have static storage, so the compiler can keep a
// reference to this language for the whole run.
const TrigLanguage kTiming = {
    "ZBTA", kKeywords, kSignals, 512, kSymbols, kInstrs, nullptr, nullptr, 0,
    true, true, true, true, true, false, false, true, true, true, &kKeys, &kSoftkeys,
};

// Time units per hardware tick. The compiler works in time units throughout; Program divides when
// it hands a preset to the hardware.
constexpr std::uint64_t kTimeTicks = 256;
// The limits agree across both counter kinds. Event counts must be below 2^44 - 1, so the largest
// is 2^44 - 2, which is also the event default. Times may reach 256 * (2^44 - 2) inclusive, which
// Program divides down to the same 2^44 - 2. Changing kTimeTicks moves the time limit along with
// it. Three resource keys at the start are null for this analyzer.
const SmallTables kTables = {
    &kTiming,
    {{0, 1, 2, 4, 3, 5, 9, 7, 8, 0, 0, 6, 11, 10, 12, 14, 15, 20, 21, 22, 16, 17, 19, 23, 24, 25, 26, 0, 0, 0, 0},
     true, 0xFFFFC000000ull, "ZBTA"},
    nullptr, nullptr, nullptr, ZK("21P1.1"), ZK("21P1.2"), ZK("3P1.13"), ZK("2P1.13"), "#ZBTA_2P1.14",
    "#ZBTA_2P1.15", "#ZBTA_2P1.16", ZK("7P2.1"), "#ZBTA_MkForMain.1", ZK("IsDeclType.2"), ZK("IsDeclType.3"),
    ZK("IsDeclType.4"), "#ZBTA_WtTM_Hold.i0",
    0xFFFFFFFFFFFull, kTimeTicks * ((1ull << 44) - 2), 0xFFFFFFFFFFEull, true, true,
};

// The compiler holds references to the holds and info members, so this object may be assigned to
// but must keep its address.
ZbtaState g_state;

// Built on first use and then shared by compiling, context parsing and the warnings query. The
// result and the warnings therefore belong to the latest compile and are overwritten by the next
// one.
SmallCompiler& Compiler() {
    static SmallCompiler c(kTables, g_state.holds, g_state.info);
    return c;
}

// Reads as Sample.Enable without a condition: S maps to SAMPLE and its suffix E sets bit 12, so
// sampling is enabled throughout.
constexpr char kDefaultProgram[] = "s.e\n\n\n";
constexpr char kDefaultFile[] = "zq7.tap";
constexpr std::uint32_t kFileKind = 15;   // ".tap"
// German for "not completely supported at the moment". Program writes it to the second dump with
// sizeof, so the closing zero byte goes into the file as well.
constexpr char kUnsupported[] = "momentan nicht kpl. unterstuetzt";

// The editor's softkeys follow the caret.
void Change(WindowRecord*, const std::string& textToCaret) {
    // A null table or help topic means that the context has nothing to offer, and the softkeys or
    // help shown before stay in place.
    const TriggerCompiler::Context c = Compiler().ContextParse(textToCaret);
    if (c.table) WIN_ShowModeSoftkeys(c.table);
    if (c.help) CBF_SetHelpTopic(c.help);
}

// Not const, because COMZMBX_Program_Parse rewrites fileKind before opening the window. The
// callback here is the editor variant of the compile, which keeps fromFile false.
EditorDescriptor g_editor{"TIMING", 0x300 | kFileKind, ZBTA_CompileEditor, Change, kTopKeys};

// Counters of any other kind, including unused ones with Kw::None, report 0.
std::uint8_t KindByte(Kw k) { return k == Kw::EVENT ? ZBTA_KIND_EVENT : k == Kw::TIME ? ZBTA_KIND_TIME : 0; }

// Writes the hardware through the calling analyzer, and the dumps when asked.
void Program(const SmallResult& r) {
    // Both dump files are opened before a callback runs, so a failed open raises while the
    // hardware still has its former program.
    const bool dump = PAR_DiagOption() & TRIG_DIAG_TIMING_DUMP;
    FileObject* a = dump ? FILE_Open("ZBTA", FILE_FLAG_WRITE | FILE_FLAG_CREATE) : nullptr;
    FileObject* b = dump ? FILE_Open("ZBTA2", FILE_FLAG_WRITE | FILE_FLAG_CREATE) : nullptr;
    // Raising leaves the function, so whichever file did open has to be closed first.
    if (dump && (!a || !b)) {
        if (a) FILE_Close(a);
        if (b) FILE_Close(b);
        CBF_RaiseError(FILE_LastErrorKey());
    }
    std::uint64_t presets[3];
    for (int k = 0; k < 3; ++k) {
        // Event counts pass through unchanged. Times become whole ticks and lose the remainder:
        // 1000 units give 1000 / 256 = 3 ticks, and anything below 256 gives 0.
        presets[k] = r.kinds[k] == Kw::TIME ? r.presets[k] / kTimeTicks : r.presets[k];
        if (b) {
            const std::uint32_t kind = KindByte(r.kinds[k]);
            // The dump gets the preset before the division, in time units, followed by the kind as
            // four bytes. That makes 12 bytes per counter and 36 before the text.
            FILE_Write(b, &r.presets[k], 8);
            FILE_Write(b, &kind, 4);
        }
    }
    // The entries insist on a full set of callbacks, but ZBTA_CompileText can be called before any
    // were stored. The null tests let it compile and dump without hardware.
    const ZbtaCallbacks& c = g_state.callbacks;
    if (c.writeRam) c.writeRam(r.image);
    // 4 levels * 128 entries * 8 bytes = 4096 bytes, the same image that writeRam received.
    if (a) FILE_Write(a, r.image, static_cast<int>(SMALL_IMAGE_SIZE));
    if (b) FILE_Write(b, kUnsupported, sizeof kUnsupported);
    if (c.setTiming)
        c.setTiming(KindByte(r.kinds[0]), KindByte(r.kinds[1]), KindByte(r.kinds[2]), presets[0], presets[1],
                    presets[2]);
    if (a) FILE_Close(a);
    if (b) FILE_Close(b);
}

// The compile driver: the analyzer switched off around it, the default program after an error.
void Drive(const char* name, const char* text, bool fromFile) {
    const ZbtaCallbacks& c = g_state.callbacks;
    // Asked before the analyzer is switched off, since afterwards the answer could no longer tell
    // whether to arm it again.
    const bool armed = c.isArmed && c.isArmed() != 0;
    if (c.off) c.off();
    // Cleared up front, so a compile that fails cannot leave the name of the previous program
    // behind.
    g_state.programName.clear();
    const bool before = g_state.fromFile;
    // Errors are caught here because the steps after it, restoring fromFile and loading a
    // replacement, must run on failure too. ZBTA_CompileText sets fromFile itself, hence the saved
    // copy.
    const bool ok = CBF_RunCatching([&] { ZBTA_CompileText(text, fromFile); }) != 0;
    g_state.fromFile = before;
    if (!ok) {
        // The failure path still programs the hardware, with the default program, and then reports
        // failure. It returns before init and arm, so an analyzer that was armed is not armed
        // again.
        ZBTA_LoadDefaultProgram();
        CBF_SetFailed(true);
        return;
    }
    // The name is kept after a successful compile alone; COMZMBX_Program_Parse uses it to decide
    // whether the editor opens on a known file.
    g_state.programName = name;
    if (c.init) c.init();
    // init has to come first; arming follows just when the analyzer was armed on entry.
    if (armed && c.arm) c.arm();
}

void CheckCallbacks(const ZbtaCallbacks& c) {
    // The order matches the message numbers: entry k raises the key ending in k + 1, so a missing
    // writeRam at index 3 reports ".4". The casts bring the different function types into one
    // array.
    const void* order[6] = {reinterpret_cast<const void*>(c.off),      reinterpret_cast<const void*>(c.init),
                            reinterpret_cast<const void*>(c.arm),      reinterpret_cast<const void*>(c.writeRam),
                            reinterpret_cast<const void*>(c.setTiming), reinterpret_cast<const void*>(c.isArmed)};
    static const char* const kKeys[6] = {"##COMZMBX_ReProgram_Parse.1", "##COMZMBX_ReProgram_Parse.2",
                                         "##COMZMBX_ReProgram_Parse.3", "##COMZMBX_ReProgram_Parse.4",
                                         "##COMZMBX_ReProgram_Parse.5", "##COMZMBX_ReProgram_Parse.6"};
    for (int k = 0; k < 6; ++k)
        if (!order[k]) CBF_RaiseError(kKeys[k]);
    // Reached after all six tests passed, so a rejected set leaves the stored callbacks as they
    // were.
    g_state.callbacks = c;
}

int SettingsCommand(CommandValue variable) {
    // Label k belongs to variable k + 1, in the order cr, f, lv, muxlv. The command table below
    // must number its rows the same way; variable 5 restores the defaults.
    static const char* const kLabels[4] = {"current value set_zbta_dt_cr    : ", "current value set_zbta_dt_f     : ",
                                           "current value set_zbta_dt_lv    : ", "current value set_zbta_dt_muxlv : "};
    return SMALL_HoldsCommand(g_state.holds, static_cast<int>(variable), kLabels, "##COMZMBX_ZBTA_SDead");
}

}  // namespace

ZbtaState& ZBTA_State() { return g_state; }

// Does not catch errors. Compile raises before Program is reached, so a faulty text changes
// neither the image in the hardware nor the presets. fromFile keeps the new value afterwards; a
// caller that needs the old one has to restore it, as Drive does.
void ZBTA_CompileText(const char* text, bool fromFile) {
    g_state.fromFile = fromFile;
    SmallCompiler& c = Compiler();
    c.nonEditor = fromFile;
    c.Compile(text);
    Program(c.result);
}

// Gives access to the shared compiler's own list; copy it if it must outlive the next compile.
const std::vector<TriggerCompiler::Warning>& ZBTA_Warnings() { return Compiler().Warnings(); }

TriggerCompiler::Context ZBTA_ContextParse(const std::string& textToCursor) {
    return Compiler().ContextParse(textToCursor);
}

void ZBTA_CompileFile(const char* name, const char* text) { Drive(name, text, true); }
void ZBTA_CompileEditor(const char* name, const char* text) { Drive(name, text, false); }

// Forgets the program name, because what runs now comes from no file. A failure is not swallowed
// but raised again without a key of its own.
void ZBTA_LoadDefaultProgram() {
    g_state.programName.clear();
    if (!CBF_RunCatching([] { ZBTA_CompileText(kDefaultProgram, true); })) CBF_RaiseError(nullptr);
}

int COMZMBX_Program_Parse(const ZbtaCallbacks& callbacks) {
    CheckCallbacks(callbacks);
    const bool known = !g_state.programName.empty();
    // The low byte is kFileKind (0x0F) in both cases; a known program name adds 0x200. It is set
    // on each call, so the choice does not depend on how the editor was opened before.
    g_editor.fileKind = known ? 0x70F : 0x50F;
    // Must precede the opening of the window, which follows with the name already in place.
    if (known) CBF_SetLastFileName(g_state.programName.c_str());
    return EDIT_OpenEditorWindow(&g_editor) ? 1 : 0;
}

int COMZMBX_ReProgram_Parse(const ZbtaCallbacks& callbacks) {
    CheckCallbacks(callbacks);
    const int result = EDIT_ProgramCommand(1, kDefaultFile, &g_editor, ZBTA_CompileFile, 2);
    // Result 0 is the case where no file was named. The CBF_ExecuteMode test keeps the default
    // program from being loaded while a command line is being handled without executing it.
    if (result == 0 && CBF_ExecuteMode()) ZBTA_LoadDefaultProgram();
    // Result 4 alone is reported as 0; after loading the default program the function still
    // returns 1.
    return result == 4 ? 0 : 1;
}

const CommandEntry* ZBTA_TimingCommands() {
    // The fifth field is the variable number passed to SettingsCommand. The table is static, so
    // the returned pointer stays valid for callers that link it into their own tables.
    static const CommandEntry kCommands[] = {
        {CMD_SUBCOMMAND, "SET_ZBTA_DT_CR", nullptr, "set_zbta_dt_cr", 1, SettingsCommand, nullptr},
        {CMD_SUBCOMMAND, "SET_ZBTA_DT_F", nullptr, "set_zbta_dt_f", 2, SettingsCommand, nullptr},
        {CMD_SUBCOMMAND, "SET_ZBTA_DT_LV", nullptr, "set_zbta_dt_lv", 3, SettingsCommand, nullptr},
        {CMD_SUBCOMMAND, "SET_ZBTA_DT_MUXLV", nullptr, "set_zbta_dt_muxlv", 4, SettingsCommand, nullptr},
        {CMD_SUBCOMMAND, "SET_ZBTA_DT_DEFAULTS", nullptr, "set_zbta_dt_defaults", 5, SettingsCommand, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return kCommands;
}

void ZBTA_ResetForTests() {
    // Assigns into the existing object, so the references inside the compiler stay valid and see
    // the default holds and an empty info. The compiler's own result and warnings are not touched.
    g_state = ZbtaState{};
    g_editor.fileKind = 0x300 | kFileKind;
}
#undef ZK
