#include "core/standin/services_standin.h"

#include "core/standin/standin_log.h"

void MENU_LoadDefaultMenus() { STANDIN_Note("menu-load"); }
void PRT_StartHardCopy() { STANDIN_Note("hardcopy"); }
void COM_ShowPingResponse() { STANDIN_Note("ping-response"); }
void COM_ServeInterComEval(const char* expression) {
    STANDIN_Note(std::string("intercom-eval ") + expression);
}
void COM_TakeInterComEvalReply(const char* reply) {
    STANDIN_Note(std::string("intercom-eval-reply ") + reply);
}

