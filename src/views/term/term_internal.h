// The terminal record, the settings new terminals take, and the operations the terminal files
// share: the screen emulation, the host services of TERM.GATE terminals, and the transfers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/screencell.h"
#include "debug/address.h"

struct FileObject;
struct WindowRecord;

inline constexpr int TERM_MAX_TERMINALS = 10;
inline constexpr int TERM_GATE_FILES = 32;
inline constexpr int TERM_FIRST_FILE = 10;        // host-service handles 10..41 are files
inline constexpr int TERM_VT_PARAMETERS = 10;
inline constexpr int TERM_BUFFERED_INPUT = 252;   // bytes the host puts into a buffered input at once
inline constexpr int TERM_CHANNEL_INPUT = 256;    // bytes a channel transport takes at once
inline constexpr int TERM_READ_MAX = 4096;
inline constexpr int TERM_DATA_OFFSET = 4;        // data bytes of a buffered method follow the count

// Method bits.
inline constexpr std::uint32_t TERM_M_BUFFERED = 0x4, TERM_M_NO_ADDRESS = 0x8, TERM_M_SIM = 0x80,
                               TERM_M_AT_STOP = 0x100, TERM_M_POLL_STATE = 0x200, TERM_M_CHANNEL = 0x400,
                               TERM_M_RUNTIME = 0x800, TERM_M_CHORUS = 0x1000, TERM_M_PULSE = 0x2000,
                               TERM_M_COM = 0x10000, TERM_M_MAPPED = 0xF00, TERM_M_MONITOR = 0x2;
inline constexpr std::uint32_t TERM_SINGLEE = 0x800, TERM_BUFFERE = 0x804, TERM_SINGLEC = 0x100,
                               TERM_BUFFERC = 0x104, TERM_SINGLES = 0x200, TERM_BUFFERS = 0x204,
                               TERM_ESI = 0x409, TERM_ESI2 = 0x41A, TERM_SERIAL = 0x42A, TERM_CHORUS = 0x1008,
                               TERM_SIM = 0x80, TERM_COM = 0x10008, TERM_MONITOR_DEFAULT = 0x400;

enum TermMode : int { TERM_ASCII = 0, TERM_RAW = 1, TERM_VT100 = 2, TERM_STRING = 3, TERM_HEX = 4 };
enum TermTransport : int { TERM_T_MEMORY = 0, TERM_T_EMULATOR = 1, TERM_T_GATE = 2, TERM_T_SIM = 3, TERM_T_NONE = 4 };

inline constexpr ScreenCell TERM_BLANK = 32;
inline constexpr std::uint32_t TERM_RAW_ATTRIBUTE = 0x7000;

struct TermComPort {
    std::string device = "COM1";
    int baud = 9600, dataBits = 8, parity = 0, stopBits = 1, handshake = 0;
};

struct TermSettings {
    int mode = TERM_ASCII;
    std::uint32_t protocol = TERM_SINGLEE;
    std::uint32_t stopAddress = 0;
    int columns = 80, lines = 24;
    int rate = 0;
    int buffer = 4096;
    int vectors[2] = {0, 0};
    std::uint8_t scroll = 0, pulse = 0;
    TermComPort com;
};

struct TermChannel {
    std::uint32_t attribute = 0;
    int vtFlags = 0, escState = 0;
    int escParams[TERM_VT_PARAMETERS] = {};
    int mode = TERM_ASCII;
    int columns = 80, lines = 24;
    int scroll = 0;
    std::uint32_t scrollHold = 0;
    int cursorColumn = 0, cursorLine = 0, topRow = 0;
    int number = 0;
    int rate = 0, bufferSize = 4096;
    std::uint32_t method = TERM_SINGLEE;
    int transport = TERM_T_MEMORY;
    int pending = 0;
    std::uint8_t handle = 0;
    int gate = 0;
    // Host-service frames: parser state, checksum, length, index, the request; the reply queued.
    int frameState = 0, frameChecksum = 0, frameLength = 0, frameIndex = 0;
    std::uint8_t request[256] = {};
    std::uint8_t reply[260] = {};
    int replyLength = 0, replySent = 0;
    int simOutput = -1, simInput = -1;
    TermComPort com;
    FileObject* files[TERM_GATE_FILES] = {};
    std::uint32_t stopAddress = 0;
    AddressValue out{0, 0}, in{1, 0};
    int vectors[2] = {0, 0};
    FileObject* readFile = nullptr;
    FileObject* writeFile = nullptr;
    int readPipe = -1, writePipe = -1;
    std::string readName, writeName;
    bool dropLineFeed = false;       // the WRITE file's last piece ended at a carriage return
    std::vector<std::uint8_t> transfer;
    WindowRecord* window = nullptr;
    std::vector<ScreenCell> cells;
};

// ---- Screen (term_screen.cpp) -------------------------------------------------------------------
void TERM_ClearScreen(TermChannel& t);
// Received bytes through the emulation; frames are parsed for TERM.GATE terminals' target data.
void TERM_ProcessData(TermChannel& t, const std::uint8_t* bytes, int n, bool fromTarget);
// The row of the ring that shows screen line `line` (0 the top).
ScreenCell* TERM_Row(TermChannel& t, int line);
// Set by a NUL from the target on monitor systems: the next poll asks the monitor for its state.
bool TERM_TakeMonitorAttention();

// ---- Host services (term_gate.cpp) --------------------------------------------------------------
// One byte of a frame, or false when the byte is the emulation's.
bool TERM_FrameByte(TermChannel& t, std::uint8_t byte);
void TERM_CloseGateFiles(TermChannel& t);

// ---- Transfers (term_channel.cpp) ---------------------------------------------------------------
int TERM_CanSend(TermChannel& t);
int TERM_Send(TermChannel& t, int n);
int TERM_ServiceChannel(TermChannel& t, std::uint32_t ms);
void TERM_ServiceAll(std::uint32_t ms);
void TERM_EnsureBackgroundPoll();
void TERM_StopBackgroundPoll();
// Opening and closing the far end of the channel transports: false when it failed (shown).
bool TERM_OpenTransport(TermChannel& t);
void TERM_CloseTransport(TermChannel& t);
// A character typed into the window; false when it could not be delivered in time.
bool TERM_SendTyped(TermChannel& t, int character);
void TERM_CloseFiles(TermChannel& t, bool reading, bool writing);

// ---- The table (term_commands.cpp) ---------------------------------------------------------------
TermSettings& TERM_Settings();
TermChannel* TERM_At(int slot);
int TERM_HighWater();
