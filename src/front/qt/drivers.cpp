// The KEY, MOUSE and SOUND drivers of slots 5-7 and the message boxes.
#include <QApplication>
#include <QMessageBox>
#include <cstring>

#include "core/config.h"
#include "core/driver.h"
#include "front/qt/frame.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"

namespace qtfe {
namespace {

// Answers driver requests by writing a 16-bit length and then that many data bytes into the reply
// buffer, and sends every message box through Box. A hook held in g_drivers takes the place of the
// real box when one is set. The configuration line kept beside it is added to the configuration
// error box.
struct DriverState {
    std::function<int(const std::string&, BoxKind)> boxHook;
    std::string configLine;
};
DriverState g_drivers;

void Reply(std::uint8_t* reply, int n) { HOST_PutU16(reply, static_cast<std::uint32_t>(n)); }

// Data byte n lies at reply[2 + n], behind the length word: the name fills data bytes 3 to 14.
// count must be at least 104 so that bytes 97 to 103 lie inside the record, and name must have 12
// characters, as its NUL is not copied.
void Record(std::uint8_t* reply, int count, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, const char* name) {
    std::memset(reply + 2, 0, static_cast<std::size_t>(count));
    reply[2] = b0;
    reply[3] = b1;
    reply[4] = b2;
    std::memcpy(reply + 5, name, 12);
    for (int i = 97; i <= 103; ++i) reply[2 + i] = 1;
    Reply(reply, count);
}

int Box(const std::string& text, BoxKind kind) {
    if (g_drivers.boxHook) return g_drivers.boxHook(text, kind);
    const QString caption = QString::fromStdString(GUI_Settings().caption), body = QString::fromStdString(text);
    // Without a QApplication no widget can be made, so a question counts as answered No and a
    // warning as seen.
    if (!QApplication::instance()) return kind == BoxKind::YesNo ? 0 : 1;
    if (kind == BoxKind::Warning) {
        QMessageBox::warning(nullptr, caption, body);
        return 1;
    }
    const auto answer = QMessageBox::warning(GUI_Frame(), caption, body, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes ? 1 : 0;
}

}  // namespace

void GUI_KeyDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    Reply(reply, 0);
    if (request[2] == DRV_QUERY) Record(reply, 120, 0x21, 0x10, 0x10, "WINDOWS KEYB");
}

void GUI_MouseDriver(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { Reply(reply, 0); }

void GUI_SoundDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    // The empty answer is written first, so requests other than the query leave a length of 0;
    // Record overwrites it.
    Reply(reply, 0);
    if (request[2] == DRV_QUERY) {
        Record(reply, 113, 0x20, 0x10, 0x11, "WINDOWS Bell");
        reply[2 + 88] = 3;
    } else if (request[2] == 16) {
        QApplication::beep();
    }
}

void GUI_SetBoxHook(std::function<int(const std::string&, BoxKind)> hook) { g_drivers.boxHook = std::move(hook); }

int GUI_WarningBox(const char* text) { return Box(text ? text : "", BoxKind::Warning); }

void GUI_ConfigErrorBox(const char* text) {
    std::string shown = std::string(text ? text : "") + "\nCONFIG: " + HOST_ConfigPath();
    // The stored line is added only when the message does not already quote it.
    if (!g_drivers.configLine.empty() && shown.find(g_drivers.configLine) == std::string::npos)
        shown += "\n" + g_drivers.configLine;
    Box(shown.substr(0, 4095), BoxKind::Warning);
}

void GUI_SetConfigLine(const char* line) { g_drivers.configLine = line ? line : ""; }

int GUI_AskYesNo(const char* text) { return Box(text ? text : "", BoxKind::YesNo); }

}  // namespace qtfe
