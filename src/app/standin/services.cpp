// Stand-ins for the InterCom services until they exist: each does nothing,
// as an absent unit does.
#include "app/pending_services.h"

void COM_ShowPingResponse() {}
void COM_ServeInterComEval(const char*) {}
void COM_TakeInterComEvalReply(const char*) {}

