// Stand-ins for services of later subsystems that the interpreter and the main loop call: the
// command log, history and recall lists, the help database, menus, printing and InterCom services.
// Every call is recorded (standin_log.h); the history stand-in keeps what it was given.
#pragma once
#include <string>
#include <vector>

// Command log, history, file history and recall lists.
void COM_LogCommand(const char* line);
void COM_AddCommandHistory(const char* line);
void COM_RecordFileOfCommand(const char* line);
void COM_AddHllRecall(const char* text);
void COM_AddAddressRecall(const char* text);
void COM_AddRangeRecall(const char* text);
const std::vector<std::string>& COM_StandinHistory();
const std::vector<std::string>& COM_StandinLog();
const std::vector<std::string>& COM_StandinRecall(int list);   // 1 HLL, 2 ADDRESS, 3 RANGE

// Help database: opening the online manual.
void HELP_OpenManual();
// Host conventions from the FILE service.
// Menus: rebuild from the default menu file.
void MENU_LoadDefaultMenus();
// Printing.
void PRT_StartHardCopy();
// Script single step (PSTEP).
void VLQ_ProgramStep();
// InterCom services.
void COM_ShowPingResponse();
void COM_ServeInterComEval(const char* expression);
void COM_TakeInterComEvalReply(const char* reply);

void COM_StandinReset();
