// The SCREEN, MOUSE, KEY and SOUND drivers of the headless front end (slots 4-7).
//
// SCREEN also takes "TEXT=file": the screen model is written there as text at shut-down.
//
// Besides their own lines each accepts two diagnostic configuration lines of this front end's:
// "TRACE" reports its init and shut-down requests on standard error, and "FAILINIT=text" makes it
// refuse its init request with that text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "front/headless/answers.h"
#include "front/headless/gui.h"
#include "front/headless/screen_model.h"
#include "win/display/protocol.h"

namespace {

struct FrontDriver {
    const char* name;
    bool trace = false;
    std::string failInit;
};

struct DriverState {
    FrontDriver screen{"SCREEN", false, {}}, mouse{"MOUSE", false, {}}, key{"KEY", false, {}}, sound{"SOUND", false, {}};
    bool abortOnLinkError = false;
    int beeps = 0;
    std::vector<std::string> fatalTexts;
    int columns = 80, lines = 25;
    int version = 66;   // diagnostic line "VERSION=n": an older display
    std::string textPath;   // "TEXT=file": the screen model is written there as text at shut-down
};
DriverState g_drivers;

void Reply(std::uint8_t* reply, int length) { HOST_PutU16(reply, static_cast<std::uint32_t>(length)); }

void SyntaxError(std::uint8_t* reply) {
    std::memset(reply + 2, 0, 32);
    std::memcpy(reply + 4, "syntax error", 12);
    Reply(reply, 32);
}

// The requests every one of these drivers answers alike. Returns true when the request was handled.
bool Common(FrontDriver& d, std::uint8_t* request, std::uint8_t* reply, bool (*line)(const std::string&)) {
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

// A decimal value behind a key; false when the rest is not a number.
bool Decimal(const std::string& text, std::size_t from, int* value) {
    if (from >= text.size() || text.size() - from > 9) return false;
    int v = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// The SCREEN section also carries the display's own settings (palette, fonts): accepted. The sizes
// and the diagnostic display version are taken.
bool ScreenLine(const std::string& text) {
    int v = 0;
    GUI_NoteConfigLine(text);
    if (text.rfind("ANSWERS=", 0) == 0) return GUI_SetBoxAnswers(text.substr(8));
    if (text.rfind("COLUMNS=", 0) == 0) {
        if (!Decimal(text, 8, &v)) return false;
        if (v) g_drivers.columns = ((v + 3) & ~3) & 0xFF;   // the next multiple of 4, in 8 bits
    } else if (text.rfind("LINES=", 0) == 0) {
        if (!Decimal(text, 6, &v)) return false;
        if (v) g_drivers.lines = v & 0xFF;
    } else if (text.rfind("VERSION=", 0) == 0) {
        if (!Decimal(text, 8, &v) || v > 255) return false;
        g_drivers.version = v;
        GUI_ModelSetDisplayVersion(v);
    } else if (text.rfind("TEXT=", 0) == 0) {
        if (text.size() == 5) return false;
        g_drivers.textPath = text.substr(5);
    }
    return true;
}

// The display capability record: a GUI display of 8 x 16 cells (small cells 6 x 9), no double-byte
// lead bytes.
void AnswerCapabilities(std::uint8_t* p) {
    constexpr int kCellWidth = 8, kCellHeight = 16;
    std::memset(p, 0, 369);
    p[0] = 0x20;
    p[1] = static_cast<std::uint8_t>(g_drivers.version);
    p[2] = 'v';
    std::memcpy(p + 3, "WINDOWS", 7);
    p[64] = static_cast<std::uint8_t>(g_drivers.columns ? g_drivers.columns : 80);
    p[65] = static_cast<std::uint8_t>(g_drivers.lines ? g_drivers.lines : 25);
    p[66] = kCellWidth;
    p[67] = kCellHeight;
    p[68] = 20;
    p[77] = kCellWidth > 8 ? kCellWidth / 2 : kCellWidth;
    p[78] = 1;
    p[79] = p[77];
    p[80] = kCellHeight;
    p[83] = 2;
    p[84] = 0x40;
    p[85] = 1;      // MDI
    p[86] = 0x73;   // GUI mode with extended behaviour, host messages, absolute pointer
    p[87] = 1;
    p[88] = 6;
    p[89] = 9;
    p[90] = kCellWidth;
    p[91] = kCellHeight;
    for (int i = 97; i <= 103; ++i) p[i] = 1;
}
bool KeyLine(const std::string& text) {
    if (text == "LINKERROR=ABORT") g_drivers.abortOnLinkError = true;
    else if (text == "LINKERROR=CONTINUE") g_drivers.abortOnLinkError = false;
    else return false;
    return true;
}

}  // namespace

void GUI_ResetDrivers() {
    g_drivers = DriverState{};
    GUI_ModelSetDisplayVersion(g_drivers.version);
}
int GUI_BeepCount() { return g_drivers.beeps; }
const std::vector<std::string>& GUI_ScreenFatalTexts() { return g_drivers.fatalTexts; }

void GUI_ScreenDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    if (request[2] == DRV_SHUTDOWN && !g_drivers.textPath.empty() && !GUI_ModelWriteText(g_drivers.textPath.c_str()))
        std::fprintf(stderr, "SCREEN: cannot write %s\n", g_drivers.textPath.c_str());
    if (Common(g_drivers.screen, request, reply, ScreenLine)) return;
    std::uint8_t* p = reply + 2;
    switch (request[2]) {
        case DRV_QUERY:
            AnswerCapabilities(p);
            Reply(reply, 369);
            break;
        case DL_STATUS_TEXT: {   // the core's fatal messages come this way
            std::string text = HOST_EntryText(request);
            g_drivers.fatalTexts.push_back(text);
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
            break;
        }
        default:
            // Display lists go to the screen model; the answers it gathered (boxes, editor texts)
            // go back with the reply.
            GUI_ModelApplyOpcodes(request + 2, HOST_GetU16(request));
            if (GUI_ReplyEventsPending()) GUI_TakeReplyEvents(reply, HOST_TRANSFER_AREA);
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
