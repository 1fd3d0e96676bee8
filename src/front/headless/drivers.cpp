// The SCREEN, MOUSE, KEY and SOUND drivers of the headless front end (slots 4-7).
//
// Besides their own lines each accepts two diagnostic configuration lines of this stand-in:
// "TRACE" reports its init and shut-down requests on standard error, and "FAILINIT=text" makes it
// refuse its init request with that text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "front/headless/gui.h"

namespace {

struct StandinDriver {
    const char* name;
    bool trace = false;
    std::string failInit;
};

struct DriverState {
    StandinDriver screen{"SCREEN", false, {}}, mouse{"MOUSE", false, {}}, key{"KEY", false, {}}, sound{"SOUND", false, {}};
    bool abortOnLinkError = false;
    int beeps = 0;
    std::vector<std::string> fatalTexts;
};
DriverState g_drivers;

void Reply(std::uint8_t* reply, int length) { HOST_PutU16(reply, static_cast<std::uint32_t>(length)); }

void SyntaxError(std::uint8_t* reply) {
    std::memset(reply + 2, 0, 32);
    std::memcpy(reply + 4, "syntax error", 12);
    Reply(reply, 32);
}

// The requests every stand-in answers alike. Returns true when the request was handled.
bool Common(StandinDriver& d, std::uint8_t* request, std::uint8_t* reply, bool (*line)(const std::string&)) {
    Reply(reply, 0);
    switch (request[2]) {
        case DRV_INIT:
            if (d.trace) std::fprintf(stderr, "%s: init\n", d.name);
            if (!d.failInit.empty()) {
                std::memset(reply + 2, 0, 4);
                std::size_t n = d.failInit.size() < 200 ? d.failInit.size() : 200;
                std::memcpy(reply + 4, d.failInit.data(), n);
                reply[4 + n] = 0;
                Reply(reply, static_cast<int>(n) + 3);
            }
            return true;
        case DRV_SHUTDOWN:
            if (d.trace) std::fprintf(stderr, "%s: shutdown %d\n", d.name, request[3]);
            return true;
        case DRV_CONFIG: {
            std::string text = HOST_EntryText(request);
            if (text == "TRACE") d.trace = true;
            else if (text.rfind("FAILINIT=", 0) == 0) d.failInit = text.substr(9);
            else if (!line(text)) SyntaxError(reply);
            return true;
        }
        default:
            return false;
    }
}

bool NoLines(const std::string&) { return false; }
bool AnyLine(const std::string&) { return true; }
bool KeyLine(const std::string& text) {
    if (text == "LINKERROR=ABORT") g_drivers.abortOnLinkError = true;
    else if (text == "LINKERROR=CONTINUE") g_drivers.abortOnLinkError = false;
    else return false;
    return true;
}

}  // namespace

void GUI_ResetDrivers() { g_drivers = DriverState{}; }
int GUI_BeepCount() { return g_drivers.beeps; }
const std::vector<std::string>& GUI_ScreenFatalTexts() { return g_drivers.fatalTexts; }

void GUI_ScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    // The SCREEN section also carries the display's own settings (palette, sizes): all accepted.
    if (Common(g_drivers.screen, request, reply, AnyLine)) return;
    std::uint8_t* p = reply + 2;
    switch (request[2]) {
        case DRV_QUERY:
            std::memset(p, 0, 369);
            p[0] = ' ';
            p[1] = 66;
            p[2] = 'v';
            std::memcpy(p + 3, "WINDOWS", 7);
            p[64] = 80;    // columns
            p[65] = 25;    // lines
            p[66] = 8;     // cell width
            p[67] = 16;    // cell height
            p[86] = 0x24;  // GUI mode, absolute pointer
            p[88] = 8;
            p[89] = 16;
            p[90] = 8;
            p[91] = 16;
            Reply(reply, 369);
            break;
        case 255: {
            std::string text = HOST_EntryText(request);
            g_drivers.fatalTexts.push_back(text);
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
            break;
        }
        default:
            // Display lists: applied to nothing yet; no input events gathered.
            break;
    }
}

void GUI_MouseDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    Common(g_drivers.mouse, request, reply, NoLines);
}

void GUI_KeyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    if (Common(g_drivers.key, request, reply, KeyLine)) return;
    if (request[2] == DRV_QUERY) {
        std::memset(reply + 2, 0, 120);   // no key records: the byte at 112 ends the list
        Reply(reply, 120);
    } else if (request[2] == 255) {
        reply[2] = g_drivers.abortOnLinkError ? 1 : 0;
        Reply(reply, 1);
    }
}

void GUI_SoundDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    if (Common(g_drivers.sound, request, reply, NoLines)) return;
    if (request[2] == DRV_QUERY) {
        std::memset(reply + 2, 0, 113);
        Reply(reply, 113);
    } else if (request[2] == 16) {
        ++g_drivers.beeps;
    }
}
