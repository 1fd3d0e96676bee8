// The PowerPC interpreter that runs extension code: 32-bit user-level integer instructions over a
// private memory image (a read-only text region and a writable data region), with the trap
// instruction as the only way out to the host. A small debug stub lets an outside debugger stop,
// inspect and step a run.
#pragma once
#include <cstdarg>
#include <cstdint>

// The memory image a run sees: text [textStart, textEnd) read-only, data [dataStart, dataEnd)
// read-write, the stack growing down from stackTop; the buffers hold the regions' bytes.
struct PpcImage {
    std::uint32_t textStart = 0, textEnd = 0, dataStart = 0, dataEnd = 0, stackTop = 0;
    std::uint8_t* text = nullptr;
    std::uint8_t* data = nullptr;
};

struct PpcRegisterRecord {
    std::uint32_t r[32] = {};   // r1 stack pointer, r2 trap number, r3 first argument and result
    std::uint32_t pc = 0, lr = 0, cr = 0, xer = 0, ctr = 0, msr = 0;
    PpcImage* imagePointer = nullptr;
    PpcRegisterRecord* self = nullptr;
    PpcImage image;
    int runResult = 0;   // 0 the last run ended normally, 1 after an error
};

inline constexpr std::uint32_t PPC_XER_SO = 0x80000000u, PPC_XER_CA = 0x20000000u;
inline constexpr std::uint32_t PPC_MSR_EE = 0x8000u;
inline constexpr std::uint32_t PPC_STACK_SIZE = 0x1000;   // the stack below the data address
inline constexpr std::uint32_t PPC_RUN_LIMIT_MS = 10000;

enum PpcError {
    PPC_ERR_UNKNOWN_CMD = 1,
    PPC_ERR_NOT_IMPLEMENTED = 2,
    PPC_ERR_REGISTER = 3,
    PPC_ERR_CODE_ADDRESS = 6,
    PPC_ERR_DATA_ADDRESS = 7,
    PPC_ERR_TIMEOUT = 8,
};

void PPCSIM_InitRecord(PpcRegisterRecord* record, const PpcImage& image);
void PPCSIM_CopyRecord(PpcRegisterRecord* destination, const PpcRegisterRecord* source);

// Calls the routine at entry: format 'i' a 32-bit value, 's' a host string copied below the stack
// pointer, 't' and a digit n values pushed little-endian; a null format passes nothing. Answers r3
// (meaningless when runResult is 1).
std::uint32_t PPCSIM_Call(PpcRegisterRecord* record, std::uint32_t entry, const char* format, ...);
std::uint32_t PPCSIM_CallV(PpcRegisterRecord* record, std::uint32_t entry, const char* format, std::va_list args);
// Interprets from PC until a return to address 0: 0, or 1 after an error already reported.
int PPCSIM_Run(PpcRegisterRecord* record);
// Instructions interpreted since start-up (each fetch that executed or ended a run).
std::uint64_t PPCSIM_InstructionsRun();
// The record of the running call (null between runs), which the debug stub sees.
PpcRegisterRecord* PPCSIM_CurrentRecord();

// A big-endian word of the data region, else of the text; error 7 (the run goes on) and 0 elsewhere.
std::uint32_t PPCSIM_ReadWord(PpcRegisterRecord* record, std::uint32_t address);
// The host location of size bytes at a target address, all inside one region (the data region
// first, then the text); null after reporting error 7 when the span leaves its region.
std::uint8_t* PPCSIM_HostPointer(PpcRegisterRecord* record, std::uint32_t address, std::uint32_t size = 1);
// The host location of the zero-terminated string at the address (terminator inside its region).
const char* PPCSIM_HostString(PpcRegisterRecord* record, std::uint32_t address);
// Reports an error: the stub stops on it while attached, else a fatal-error line.
void PPCSIM_Error(int kind, std::uint32_t value);

// What a taken trap calls (the trap number is r2); without one a trap does nothing.
using PpcTrapHandler = void (*)(PpcRegisterRecord* record);
void PPCSIM_SetTrapHandler(PpcTrapHandler handler);
// The millisecond tick count of the run deadline; null restores the host's steady clock.
using PpcClock = std::uint64_t (*)();
void PPCSIM_SetClock(PpcClock clock);

// ---- Debug stub ---------------------------------------------------------------------------------

enum PpcStubState { PPC_STUB_DETACHED = 0, PPC_STUB_ATTACHED = 1, PPC_STUB_STEPPING = 2 };
int PPCSIM_StubState();
bool PPCSIM_StubWaiting();
// Stops the run in the stub until a resume request arrives; the pump delivers the host's events
// (and with them the outside debugger's requests) until the waiting word clears or the time is up.
void PPCSIM_StubWait(PpcRegisterRecord* record);
using PpcStubPump = void (*)(volatile std::uint32_t* waiting, int timeoutMs);
void PPCSIM_SetStubPump(PpcStubPump pump);
// Serves one request of the outside debugger in place: the buffer becomes the reply; answers its
// length (0 when the request is too short to answer).
int PPCSIM_StubRequest(std::uint8_t* buffer, int length, int capacity);
// Detached and not waiting.
void PPCSIM_StubReset();
// Tests: the stub reset, no trap handler, the host clock (the pump stays).
void PPCSIM_ResetForTests();
