// Handlers of the script command table (one per command or command group).
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"

int VLQ_CmdDoRun(CommandValue value);     // 0 DO, 1 RUN
int VLQ_CmdEndDo(CommandValue value);
int VLQ_CmdEnd(CommandValue value);
int VLQ_CmdIf(CommandValue value);
int VLQ_CmdElse(CommandValue value);
int VLQ_CmdWhile(CommandValue value);
int VLQ_CmdRepeat(CommandValue value);
int VLQ_CmdGoto(CommandValue value);
int VLQ_CmdJumpTo(CommandValue value);    // 0 JUMPTO, 1 JUMPTONE
int VLQ_CmdGosub(CommandValue value);
int VLQ_CmdReturn(CommandValue value);

int VLQ_CmdLocal(CommandValue value);     // 0 LOCAL, 1 GLOBAL
int VLQ_CmdEntry(CommandValue value);
int VLQ_CmdPmacro(CommandValue value);    // 0 window, 1 RESet, 2 LOCK, 3 UNLOCK

int VLQ_CmdOn(CommandValue value);
int VLQ_CmdStop(CommandValue value);
int VLQ_CmdBreakCont(CommandValue value); // 0 PBREAK, 1 CONTinue
int VLQ_CmdPstep(CommandValue value);
int VLQ_CmdPlist(CommandValue value);
int VLQ_CmdPedit(CommandValue value);

int VLQ_CmdPrint(CommandValue value);     // 0 PRINT, 1 TITLE
int VLQ_CmdWrite(CommandValue value);
int VLQ_CmdBeep(CommandValue value);
int VLQ_CmdWait(CommandValue value);
int VLQ_CmdInkey(CommandValue value);
int VLQ_CmdEnter(CommandValue value);
int VLQ_CmdRead(CommandValue value);
int VLQ_CmdOpen(CommandValue value);
int VLQ_CmdClose(CommandValue value);
int VLQ_CmdScreen(CommandValue value);    // 0 now, 1 OFF, 2 ON, 3 ALways

