// Services of units not built yet that the main loop calls: the InterCom services. The
// stand-in in src/app/standin gives them until their units land.
#pragma once

// InterCom services.
void COM_ShowPingResponse();
void COM_ServeInterComEval(const char* expression);
void COM_TakeInterComEvalReply(const char* reply);

