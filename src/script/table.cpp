// The script command table, included by the general command table.
#include "core/cmd.h"
#include "script/vlq.h"
#include "script/vlq_commands.h"
#include "script/vlq_internal.h"

namespace {

// Closes each table below; new records go before it.
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};

// The number in the fifth field tells records apart that share one handler: here the four PMACRO
// forms are 0 to 3 of VLQ_CmdPmacro. The script table does the same with pairs such as DO 0 and
// RUN 1, or PBREAK 0 and CONT 1, so a changed number changes which form the handler sees.
const CommandEntry kPmacroTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "WINDOW", " PMACRO  ", 0, VLQ_CmdPmacro, ":pmacro"},
    {CMD_SUBCOMMAND, "RES", "RESET", " RESet   ", 1, VLQ_CmdPmacro, ":pmacro.res"},
    {CMD_SUBCOMMAND, "LOCK", nullptr, "  LOCK   ", 2, VLQ_CmdPmacro, ":pmacro.lock"},
    {CMD_SUBCOMMAND, "UNLOCK", nullptr, " UNLOCK  ", 3, VLQ_CmdPmacro, ":pmacro.unlock"},
    kEnd,
};

// Linked into the script table as a group: the SCREEN record there carries this table in the same
// field that holds the form number for plain commands, and CBF_DispatchGroup is its handler
// instead of VLQ_CmdScreen.
const CommandEntry kScreenTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "UPDATE", " SCREEN  ", 0, VLQ_CmdScreen, ":SCREEN"},
    {CMD_SUBCOMMAND, "OFF", nullptr, "   OFF   ", 1, VLQ_CmdScreen, ":SCREEN"},
    {CMD_SUBCOMMAND, "ON", nullptr, "   ON    ", 2, VLQ_CmdScreen, ":SCREEN"},
    {CMD_SUBCOMMAND, "AL", "ALWAYS", " ALways  ", 3, VLQ_CmdScreen, ":SCREEN"},
    kEnd,
};

// The first record includes the commands that ON CMD adds; it stays hidden while there are none.
CommandEntry g_scriptTable[] = {
    {CMD_INCLUDE | CMD_DISABLED, nullptr, nullptr, "commands ", 0, nullptr, nullptr},
    {CMD_COMMAND, "DO", nullptr, "   DO    ", 0, VLQ_CmdDoRun, ":do"},
    {CMD_COMMAND, "RUN", nullptr, "   RUN   ", 1, VLQ_CmdDoRun, ":run"},
    {CMD_COMMAND, "ENDDO", nullptr, "  ENDDO  ", 0, VLQ_CmdEndDo, ":enddo"},
    {CMD_COMMAND, "END", nullptr, "   END   ", 0, VLQ_CmdEnd, ":end"},
    {CMD_COMMAND, "IF", nullptr, "   IF    ", 0, VLQ_CmdIf, ":if"},
    {CMD_COMMAND, "ELSE", nullptr, "  ELSE   ", 0, VLQ_CmdElse, ":else"},
    {CMD_COMMAND, "WHILE", nullptr, "  WHILE  ", 0, VLQ_CmdWhile, ":while"},
    {CMD_COMMAND, "RPT", "REPEAT", " RePeaT  ", 0, VLQ_CmdRepeat, ":rpt"},
    {CMD_COMMAND, "GOTO", nullptr, "  GOTO   ", 0, VLQ_CmdGoto, ":goto"},
    {CMD_COMMAND, "JUMPTO", nullptr, " JUMPTO  ", 0, VLQ_CmdJumpTo, ":jumpto"},
    {CMD_COMMAND, "JUMPTONE", nullptr, "JUMPTONE ", 1, VLQ_CmdJumpTo, ":jumptone"},
    {CMD_COMMAND, "GOSUB", nullptr, "  GOSUB  ", 0, VLQ_CmdGosub, ":gosub"},
    {CMD_COMMAND, "RETURN", nullptr, " RETURN  ", 0, VLQ_CmdReturn, ":return"},
    {CMD_COMMAND, "LOCAL", nullptr, "  LOCAL  ", 0, VLQ_CmdLocal, ":local"},
    {CMD_COMMAND, "GLOBAL", nullptr, " GLOBAL  ", 1, VLQ_CmdLocal, ":global"},
    {CMD_COMMAND, "ENTRY", nullptr, "  ENTRY  ", 0, VLQ_CmdEntry, ":entry"},
    {CMD_GROUP, "PMACRO", nullptr, " PMACRO  ", CBF_TableValue(kPmacroTable), CBF_DispatchGroup, ":pmacro"},
    {CMD_COMMAND, "ON", nullptr, "   ON    ", 0, VLQ_CmdOn, ":on"},
    {CMD_COMMAND, "STOP", nullptr, "  STOP   ", 0, VLQ_CmdStop, ":stop"},
    {CMD_COMMAND, "CONT", "CONTINUE", "CONTinue ", 1, VLQ_CmdBreakCont, ":cont"},
    {CMD_COMMAND, "PSTEP", nullptr, "  PSTEP  ", 0, VLQ_CmdPstep, ":pstep"},
    {CMD_COMMAND, "PBREAK", nullptr, " PBREAK  ", 0, VLQ_CmdBreakCont, ":pbreak"},
    {CMD_COMMAND, "PLIST", nullptr, "  PLIST  ", 0, VLQ_CmdPlist, ":plist"},
    {CMD_COMMAND, "PEDIT", nullptr, "  PEDIT  ", 0, VLQ_CmdPedit, ":pedit"},
    {CMD_COMMAND, "PRINT", nullptr, "  PRINT  ", 0, VLQ_CmdPrint, ":print"},
    {CMD_COMMAND, "WRITE", nullptr, "  WRITE  ", 0, VLQ_CmdWrite, ":write"},
    {CMD_COMMAND, "TITLE", nullptr, "  TITLE  ", 1, VLQ_CmdPrint, ":title"},
    {CMD_COMMAND, "BEEP", nullptr, "  BEEP   ", 0, VLQ_CmdBeep, ":BEEP"},
    {CMD_COMMAND, "WAIT", nullptr, "  WAIT   ", 0, VLQ_CmdWait, ":WAIT"},
    {CMD_COMMAND, "INKEY", nullptr, "  INKEY  ", 0, VLQ_CmdInkey, ":INKEY"},
    {CMD_COMMAND, "ENTER", nullptr, "  ENTER  ", 0, VLQ_CmdEnter, ":ENTER"},
    {CMD_COMMAND, "READ", nullptr, "  READ   ", 0, VLQ_CmdRead, ":READ"},
    {CMD_COMMAND, "OPEN", nullptr, "  OPEN   ", 0, VLQ_CmdOpen, ":OPEN"},
    {CMD_COMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, VLQ_CmdClose, ":CLOSE"},
    {CMD_GROUP, "SCREEN", nullptr, " SCREEN  ", CBF_TableValue(kScreenTable), CBF_DispatchGroup, ":SCREEN"},
    kEnd,
};

}  // namespace

// Rewrites record 0 of the script table, which is why that table is not const and why the include
// must stay its first record. Until this runs again, the record keeps the address and the
// visibility of the last refresh, so it has to be called after ON CMD commands are added or
// removed and before the table is searched.
void VLQ_RefreshCommandInclude() {
    // The include follows the dynamic table, which moves whenever a command is added.
    bool any = VLQ_DynamicCommandCount() > 0;
    // The address is set even when there are no dynamic commands; the disabled flag below is what
    // hides the record then.
    g_scriptTable[0].value = CBF_TableValue(VLQ_DynamicCommandTable());
    // Both flags are written afresh each time, so the record is hidden again once the count falls
    // back to 0: a count of 2 gives CMD_INCLUDE alone, a count of 0 adds CMD_DISABLED.
    g_scriptTable[0].flags = any ? CMD_INCLUDE : (CMD_INCLUDE | CMD_DISABLED);
}

// Each request refreshes the include first, so a caller that fetches the table anew gets the
// current dynamic commands. The result is the one static array, not a copy: a pointer kept from an
// earlier call stays valid and shows later refreshes too.
const CommandEntry* VLQ_CommandTable() {
    VLQ_RefreshCommandInclude();
    return g_scriptTable;
}
