// Serial lines: the parser of the line-setting keywords (baud=, parity=, data=, stop=) that the
// monitor line's configuration text uses, and their termios form, which the monitor line and the
// Host driver's serial ports share.
#pragma once
#include <cstdint>

struct SerialSettings {
    std::uint32_t baud = 9600;
    char parity = 'N';   // N, E, O, M (mark) or S (space)
    int dataBits = 8;    // 5-8
    int stopBits = 1;    // 1, or 2 (one and a half is sent as two: termios has no such setting)
};

// Handshake flags of a line.
enum : int { SERIAL_RTS_CTS = 1, SERIAL_DTR_DSR = 2, SERIAL_XON_XOFF = 4 };

// Reads "keyword=value" words separated by blanks into the settings; 0 on an unknown keyword or
// a value out of range (the settings keep what was read before it).
int LINK_ParseSerialSettings(const char* text, SerialSettings* settings);
// Puts the open line into raw mode with the settings and handshake; 0, or -1 when the system
// refuses them (an unsupported baud rate among them). DTR/DSR handshake has no termios setting
// and leaves the line as it is.
int LINK_ApplySerialSettings(int fd, const SerialSettings& settings, int handshake);
// Opens a line for reading and writing without making it the controlling terminal, and takes it
// for this process alone (TIOCEXCL); -1 when it cannot be opened.
int LINK_OpenSerialLine(const char* name);
