// Stand-ins for services of later subsystems that the interpreter and the main loop call: the
// help database, menus, printing and InterCom services. Every call is recorded (standin_log.h).
#pragma once
#include <string>
#include <vector>

// Help database: opening the online manual.
// Menus: rebuild from the default menu file.
void MENU_LoadDefaultMenus();
// Printing.
void PRT_StartHardCopy();
// Script single step (PSTEP).
// InterCom services.
void COM_ShowPingResponse();
void COM_ServeInterComEval(const char* expression);
void COM_TakeInterComEvalReply(const char* reply);

