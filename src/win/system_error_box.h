// The system error box: a warning box with a text and the operating system's message for an
// error code.
#pragma once

#include <string>

// Shows "text" followed, on a line of its own, by the message text of the error number `code`.
void LINK_ShowSystemErrorBox(const char* text, int code);
// The box text LINK_ShowSystemErrorBox shows.
std::string LINK_SystemErrorText(const char* text, int code);
