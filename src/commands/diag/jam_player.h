// A small player of Jam programs (the JEDEC JESD71 STAPL language and the older Jam 1.x form)
// for the subset the emulator's programmable parts need: BOOLEAN and INTEGER variables and arrays,
// DATA blocks, ACTION and PROCEDURE (or Jam 1.x statements run from the top), LET, IF, GOTO, FOR,
// CALL, IRSCAN and DRSCAN with CAPTURE and COMPARE, STATE (the stable states RESET, IDLE, DRPAUSE
// and IRPAUSE, reached along the standard TAP paths), the scans' end states IRSTOP and DRSTOP,
// WAIT, PRINT, EXPORT, EXIT and the CRC of the file. The JTAG cycles, delays and messages go to
// the caller's hooks.
//
// The compiled form read by LOADJBC is this player's own: the magic "ZQ7JBC1\n", the CRC-16
// (CCITT, start 0xFFFF) of the statements as two bytes (high first), then the statements, each
// ended by a zero byte. A source's CRC statement holds the CRC-16 of the bytes before it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct JamHooks {
    // One TCK cycle; the TDO seen before the clock edge when asked for, else 0.
    int (*jtagIo)(int tms, int tdi, bool readTdo) = nullptr;
    // Shifts count bits (TDI from `tdi`, bit 0 first; TMS on the last bit only); fills `tdo` when
    // it is not null.
    void (*vectorIo)(int count, const std::vector<bool>& tdi, std::vector<bool>* tdo) = nullptr;
    void (*delayMicroseconds)(std::int64_t us) = nullptr;
    void (*printMessage)(const std::string& text) = nullptr;
    void (*exportValue)(const std::string& name, std::int64_t value) = nullptr;
    bool (*breakRequested)() = nullptr;   // polled between statements and during long waits
};

// Error numbers: 0 none; 24 the action is not in the file (or none was given for a STAPL file);
// above 25 fatal errors.
enum : int {
    JAM_OK = 0,
    JAM_SYNTAX = 3,
    JAM_UNDEFINED = 5,
    JAM_RANGE = 8,
    JAM_CRC = 9,
    JAM_BAD_FORMAT = 10,
    JAM_ACTION_NOT_SUPPORTED = 24,
    JAM_INTERRUPTED = 26,
    JAM_TOO_DEEP = 27,
};

struct JamResult {
    int error = JAM_OK;
    int exitCode = 0;
    long line = 0;          // of the error
    std::string message;    // the error's text
    bool stapl = false;     // the file has actions: a STAPL file, else Jam 1.x
};

struct JamProgram {
    std::vector<std::string> statements;   // comments removed, without their ';'
    std::vector<long> lines;               // the line each statement starts on
    bool crcPresent = false, crcGood = true;
};

// Reads a source file or the compiled form (told apart by the magic); false with the error
// number and text in *error for a file that is neither.
bool JAM_Load(const std::uint8_t* data, std::size_t size, JamProgram* program, JamResult* error);
JamResult JAM_Run(const JamProgram& program, const std::string& action,
                  const std::vector<std::string>& initialisation, bool resetAtEnd, const JamHooks& hooks);
