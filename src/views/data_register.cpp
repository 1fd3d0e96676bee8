// The memory views' share of the debugger: the Data group's commands, EVAL, SETUP.DUMP, the
// memory functions and the resets.
#include "views/data_register.h"

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/reset.h"
#include "debug/address.h"
#include "debug/device.h"
#include "debug/regcmds.h"
#include "debug/setup.h"
#include "hll/hll_vardump.h"
#include "hll/hll_varcmds.h"
#include "views/data_funcs.h"
#include "views/data_marks.h"
#include "views/data/accesslog.h"
#include "views/data/datatest.h"
#include "views/data/draw.h"
#include "views/data/heaplist.h"
#include "views/data/msys.h"
#include "views/data/pattern.h"
#include "views/data/sequences.h"
#include "views/data/sum.h"
#include "views/data/tagging.h"
#include "views/data/usraccess.h"
#include "views/data/table.h"
#include "views/data/values.h"
#include "views/data_search.h"
#include "views/data_set.h"
#include "views/dump.h"
#include "views/flaglist.h"
#include "views/graph/image.h"

namespace {

constexpr CommandEntry kEnd{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint32_t C = CMD_COMMAND;

// Data.TestList: the memory test's classes as a range list.
int TestList(CommandValue) { return VIEWS_RangeList(false); }

const CommandEntry kDataCommands[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {C, "S", "SET", "   Set   ", 0, DATA_SetOrOut, "emu:d.s"},
    {C, "O", "OUT", "   Out   ", 1, DATA_SetOrOut, "emu:d.o"},
    {C, "I", "IN", "   In    ", 0, DATA_InCommand, "emu:d.i"},
    {C, "STRING", nullptr, " STRING  ", 0, DATA_StringCommand, "emu:d.string"},
    {C, "COPY", nullptr, "  COPY   ", 0, DATA_CopyCommand, "emu:d.copy"},
    {C, "F", "FIND", "  Find   ", 0, DATA_FindCommand, "emu:d.f"},
    {C, "CP", "COMPARE", " ComPare ", 0, DATA_CompareCommand, "emu:d.cp"},
    {C, "GOTO", nullptr, "  GOTO   ", 0, DATA_GotoCommand, "emu:d.goto"},
    {C, "TL", "TESTLIST", "TestList ", 0, TestList, "emu:d.tl"},
    {C, "IMAGE", nullptr, "  IMAGE  ", 0, DATA_ImageCommand, "emu:d.image"},
    {C, "V", "VIEW", "  View   ", 0, DATA_ViewCommand, "emu:d.v"},
    {C, "P", "PRINT", "  Print  ", 0, DATA_PrintCommand, "emu:d.p"},
    {C, "REF", nullptr, "   REF   ", 0, DATA_RefCommand, "emu:d.ref"},
    {C, "TAB", "TABLE", "  TABle  ", 0, DATA_TableCommand, "emu:d.tab"},
    {C, "BDTAB", nullptr, "  BDTAB  ", 1, DATA_TableCommand, "emu:d.bdtab"},
    {C, "CHAIN", nullptr, "  CHAIN  ", 0, DATA_ChainCommand, "emu:d.chain"},
    {C, "CHAINFIND", nullptr, "CHAINFIND", 0, DATA_ChainFindCommand, "emu:d.chainfind"},
    {C, "DRAW", nullptr, "  DRAW   ", 0, DATA_DrawCommand, "emu:d.draw"},
    {C, "PATTERN", nullptr, " PATTERN ", 0, DATA_PatternCommand, "emu:d.pattern"},
    {C, "SUM", nullptr, "   SUM   ", 0, DATA_SumCommand, "emu:d.sum"},
    {C, "T", "TEST", "  Test   ", 0, DATA_TestCommand, "emu:d.t"},
    {C, "LOG", nullptr, "   LOG   ", 0, DATA_LogCommand, "emu:d.log"},
    {C, "AL", "ALLOCLIST", "AllocList", 0, DATA_AllocListCommand, "emu:d.al"},
    {C, "USRACCESS", nullptr, "USRACCESS", 0, DATA_UsrAccessCommand, "emu:d.usraccess"},
    {C, "MSYS", nullptr, "  MSYS   ", 0, DATA_MsysCommand, "emu:d.msys"},
    {C, "TAG", nullptr, "   TAG   ", 0, DATA_TagCommand, "emu:d.tag"},
    {C, "TAGF", "TAGFUNC", " TAGFunc ", 0, DATA_TagFuncCommand, "emu:d.tagf"},
    {C, "UNTAGF", "UNTAGFUNC", "UNTAGFunc", 0, DATA_UntagFuncCommand, "emu:d.untagf"},
    {C, "RR", "REROUTE", " ReRoute ", 0, DATA_ReRouteCommand, "emu:d.rr"},
    {CMD_GROUP, "TIMER", nullptr, "  TIMER  ", 0, DATA_TimerCommand, "emu:d.timer.seq"},
    {CMD_GROUP, "PROLOG", nullptr, " PROLOG  ", 0, DATA_PrologCommand, "emu:d.prolog.seq"},
    {CMD_GROUP, "EPILOG", nullptr, " EPILOG  ", 0, DATA_EpilogCommand, "emu:d.epilog.seq"},
    kEnd,
};

// The Var group belongs to the HLL layer; of it the memory views run Var.DUMP, which reads its
// expressions through the HLL evaluator's hooks.
int VarGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(HLL_VarCommands())); }

// EVAL is not listed in the command help: it has no label.
CommandEntry kDebuggerCommands[] = {
    {C, "E", "EVAL", nullptr, 0, DATA_EvalCommand, nullptr},
    {CMD_GROUP, "V", "VAR", "   Var   ", 0, VarGroup, "emu:v"},
    kEnd,
};

void ResetAll() {
    DATA_ResetDumpForTests();
    DATA_ResetMarksForTests();
    DATA_ResetSetForTests();
    DATA_ResetSearchForTests();
    DATA_ResetImagesForTests();
    DATA_ResetValueViewsForTests();
    DATA_ResetDrawForTests();
    DATA_ResetSumForTests();
    DATA_ResetLogForTests();
    DATA_ResetHeapListsForTests();
    DATA_ResetUsrAccessForTests();
    DATA_ResetSequencesForTests();
    DATA_ResetTaggingForTests();
}

}  // namespace

CommandEntry* DATA_DebuggerCommands() { return kDebuggerCommands; }

void DATA_RegisterViews() {
    EMU_AddDataCommands(EMU_DATA_MEMORY, kDataCommands);
    EMU_SetDataDumpHandler(DATA_ParseDumpArgs);
    HLL_SetVarDumpHandler(DATA_ParseDumpArgs);
    DumpHllHooks& hll = DATA_DumpHllHooks();
    hll.parseDumpExpressions = HLL_ParseDumpExpressions;
    hll.evaluateExpressionList = HLL_EvaluateExpressionList;
    hll.release = HLL_ReleaseDumpExpressions;
    EMU_SetSetupCommand("DUMP", DATA_SetupDump);
    EMU_SetViewsFunctions(DATA_MemoryFunctions());
    HOST_RegisterReset(ResetAll);
}
