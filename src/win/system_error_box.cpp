// The system error box, shown through the front end's warning box.
#include <cstring>
#include <string>

#include "core/services.h"
#include "win/system_error_box.h"

std::string LINK_SystemErrorText(const char* text, int code) {
    std::string shown = text ? text : "";
    shown += '\n';
    shown += std::strerror(code);
    return shown;
}

void LINK_ShowSystemErrorBox(const char* text, int code) { HOST_Front().warningBox(LINK_SystemErrorText(text, code).c_str()); }
