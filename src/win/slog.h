// The screen log: every display list sent is also written, with its time, into a log file that
// can be replayed on the screen (SLOG.REVIEW) or stepped through in a window of its own (SLOG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/screencell.h"

constexpr int SLOG_HEADER_SIZE = 16;
constexpr int SLOG_RECORD_HEAD = 16;
constexpr int SLOG_BODY_MAX = 4200;

// The SLOG group of the general command table.
const CommandEntry* COM_SlogGroupTable();
int COM_SlogGroup(CommandValue);

// Recording: called with every display list as it is sent (slot byte first).
void WIN_SlogRecord(const std::uint8_t* body, std::size_t length);
bool COM_SlogIsOpen();
bool COM_SlogRecording();
// Closes the log when one is open and switches recording off.
void COM_SlogClose();
// Shows the last file error and closes the log (a failed write).
void COM_SlogFailed();

// The viewer's decoder, on its own: a cell buffer of the logged screen.
struct SlogScreen {
    int columns = 0, lines = 0;
    std::vector<ScreenCell> cells;
    std::uint8_t state[16] = {};
    bool stateRecord = false;
};
// Interprets the opcodes of one record body (slot byte first) into the screen; false when an
// opcode is not known (decoding stops there).
bool SLOG_DecodeBody(SlogScreen& screen, const std::uint8_t* body, std::size_t length);

void COM_ResetSlog();
