// The service table the models call: thin wrappers that check the phase and hand over to the
// units of this layer.
#include "sim/services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "sim/hooks.h"
#include "sim/memmap.h"
#include "sim/models.h"
#include "sim/ports.h"
#include "sim/shared.h"
#include "sim/simtime.h"

namespace {

// Counts the closing zero, so 4,095 characters of text fit.
constexpr std::size_t kTextMax = 4096;

// True means the error has been reported and the caller must return its own failure value.
bool RefusedInInit(const char* message) {
    if (!SIM_InitialisingModel()) return false;
    SIM_ReportModelError(message);
    return true;
}

// printf into 4,096 characters (longer text is cut), one trailing newline dropped.
void Format(char* text, const char* format, va_list args) {
    std::vsnprintf(text, kTextMax, format, args);
    // A text ending in two newlines keeps one, and a text that was cut has usually lost its
    // newline already.
    const std::size_t n = std::strlen(text);
    if (n && text[n - 1] == '\n') text[n - 1] = 0;
}

// Declared ahead because AreaPrint needs it before g_area is defined.
int ModelArea();

// The area is looked up at each print, so a changed area applies from the next message on.
void AreaPrint(simulProcessor*, const char* format, ...) {
    char text[kTextMax];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    SIM_Hooks().printArea(ModelArea(), text);
}

// The expanded text goes on as a literal message, so a percent sign in it is not formatted a
// second time. Reporting also stops the simulation.
void ErrorPrint(simulProcessor*, const char* format, ...) {
    char text[kTextMax];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    SIM_ReportModelError(text);
}

void StopSimulation(simulProcessor*) { SIM_StopSimulation(); }
void EndTimeSlice(simulProcessor*) { SIM_EndTimeSlice(); }
void* Alloc(simulProcessor*, int size) { return SIM_ModelAlloc(size); }
void ReleaseMemory(simulProcessor*, void* block) { SIM_ModelFree(block); }

// A version above SIMUL_VERSION_32 selects the 64-bit record; the other simple kinds pass 0 for
// it.
void* RegisterCommand(simulProcessor*, simulCallback cb, simulPtr p, int version) {
    return SIM_Register(SIMUL_KIND_COMMAND, "SIMUL_RegisterCommandCallback", cb, p, version > SIMUL_VERSION_32, 0);
}
void* RegisterReset(simulProcessor*, simulCallback cb, simulPtr p) {
    return SIM_Register(SIMUL_KIND_RESET, "SIMUL_RegisterResetCallback", cb, p, 0, 0);
}
void* RegisterExit(simulProcessor*, simulCallback cb, simulPtr p) {
    return SIM_Register(SIMUL_KIND_EXIT, "SIMUL_RegisterExitCallback", cb, p, 0, 0);
}
// The channel comes last here and is stored with the registration; the other kinds pass 0.
void* RegisterTerminal(simulProcessor*, simulCallback cb, simulPtr p, int channel) {
    return SIM_Register(SIMUL_KIND_TERMINAL, "SIMUL_RegisterTerminalCallback", cb, p, 0, channel);
}
void* RegisterGo(simulProcessor*, simulCallback cb, simulPtr p) {
    return SIM_Register(SIMUL_KIND_GO, "SIMUL_RegisterGoCallback", cb, p, 0, 0);
}
void* RegisterBreak(simulProcessor*, simulCallback cb, simulPtr p) {
    return SIM_Register(SIMUL_KIND_BREAK, "SIMUL_RegisterBreakCallback", cb, p, 0, 0);
}

// Frequencies, periods, times and cycle counts travel through pointers in both directions, so the
// model must supply a valid one even for a setter.
void ReadFrequency(simulProcessor*, int clock, simulWord64* hz) { *hz = SIM_GetClockFrequency(clock); }
int SetFrequency(simulProcessor*, int clock, simulWord64* hz) { return SIM_SetClock(clock, *hz); }
void ReadPeriod(simulProcessor*, int clock, simulWord64* ps) { *ps = SIM_GetClockPeriod(clock); }
int SetPeriod(simulProcessor*, int clock, simulWord64* ps) { return SIM_SetClockByPeriod(clock, *ps); }
void ReadTime(simulProcessor*, simulTime* t) { *t = SIM_Now(); }
void ReadCycles(simulProcessor*, int clock, simulWord64* cycles) { *cycles = SIM_GetClockCycles(clock); }
void Stall(simulProcessor*, int flags, simulTime* t) { SIM_Stall(flags, *t); }
// The handle must be one that RegisterTimer returned, since it is cast straight back to a
// SimTimer.
void StartTimer(simulProcessor*, void* timer, int flags, simulTime* t) {
    SIM_StartTimer(static_cast<SimTimer*>(timer), flags, *t);
}
void StopTimer(simulProcessor*, void* timer) { SIM_StopTimer(static_cast<SimTimer*>(timer)); }
void StopAllTimers(simulProcessor*) { SIM_StopAllTimers(); }
// A timer is created on behalf of the model being initialised, so outside that phase there is no
// owner to give it and the answer is null.
void* RegisterTimer(simulProcessor*, simulCallback cb, simulPtr p) {
    SimModel* model = SIM_InitialisingModel();
    if (!model) {
        SIM_ReportModelError("SIMUL_RegisterTimerCallback called from outside SIMUL_Init");
        return nullptr;
    }
    return SIM_NewTimer(model, cb, p);
}

// Slots 20-23: the bus in the low byte, the width in bits.
int Access(const char* initText, const char* stoppedText, int bus, simulWord address, int width, int timed,
           bool write, std::uint32_t* value) {
    // Tested before the running state, so a timed call made during initialisation gets the message
    // about SIMUL_Init and not the one about being stopped.
    if (RefusedInInit(initText)) return -1;
    // Untimed accesses skip this test and also work while the simulation is stopped.
    if (timed && !SIM_Running()) {
        SIM_ReportModelError(stoppedText);
        return -1;
    }
    // Just the low byte selects the bus: 0x102 addresses bus 2. The width then goes on in bytes,
    // so 32 bits become 4, and a width below 8 becomes 0.
    const std::uint32_t b = static_cast<std::uint32_t>(bus) & 0xFF;
    if (write) return SIM_AccessWrite(b, address, width / 8, timed ? SIM_MODEL_WRITE : SIM_UNTIMED, *value);
    return SIM_AccessRead(b, address, width / 8, timed ? SIM_MODEL_READ : SIM_UNTIMED, value);
}
int ReadMemory(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord* value) {
    return Access("SIMUL_ReadMemory called from SIMUL_Init", "SIMUL_ReadMemory called while stopped", bus, *address,
                  width, timed, false, value);
}
// Reads into a 32-bit local and widens it, so the upper half of the result is 0. A refused call
// also stores 0, whereas ReadMemory leaves the model's word alone when refused here.
int GetMemory(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord64* value) {
    std::uint32_t v = 0;
    const int r = Access("SIMUL_GetMemory called from SIMUL_Init", "SIMUL_ReadMemory called while stopped", bus,
                         *address, width, timed, false, &v);
    *value = v;
    return r;
}
int SetMemory(simulProcessor*, int bus, simulWord* address, int width, int timed, simulWord* value) {
    std::uint32_t v = *value;
    return Access("SIMUL_SetMemory called from SIMUL_Init", "SIMUL_WriteMemory called while stopped", bus, *address,
                  width, timed, true, &v);
}

// Shared by the read (direction 1) and write (direction 2) registrations; the service name is
// there to build the error text. The range pointers are followed only once a model is known to be
// initialising.
void* RegisterBus(int direction, const char* service, simulCallback cb, simulPtr p, int bus, const simulWord* start,
                  const simulWord* end, int version) {
    SimModel* model = SIM_InitialisingModel();
    if (!model) {
        SIM_ReportModelError((std::string(service) + " called from outside SIMUL_Init").c_str());
        return nullptr;
    }
    return SIM_AddBusCallback(model, direction, static_cast<std::uint32_t>(bus) & 0xFF, *start, *end, cb, p,
                              version > SIMUL_VERSION_32);
}
void* RegisterBusRead(simulProcessor*, simulCallback cb, simulPtr p, int bus, simulWord* start, simulWord* end,
                      int version) {
    return RegisterBus(1, "SIMUL_RegisterBusReadCallback", cb, p, bus, start, end, version);
}
void* RegisterBusWrite(simulProcessor*, simulCallback cb, simulPtr p, int bus, simulWord* start, simulWord* end,
                       int version) {
    return RegisterBus(2, "SIMUL_RegisterBusWriteCallback", cb, p, bus, start, end, version);
}
// Has no phase check, so a model may move its range while the simulation runs. The handle must
// come from a bus registration; null is reported.
int RelocateBus(simulProcessor*, void* handle, int bus, simulWord* start, simulWord* end) {
    if (!handle) {
        SIM_ReportModelError("SIM_RelocateBus with zero id");
        return -1;
    }
    SIM_RelocateBusCallback(static_cast<SimBusRegistration*>(handle), static_cast<std::uint32_t>(bus) & 0xFF, *start,
                            *end);
    // The slice is ended only after the new range is in place.
    SIM_EndTimeSlice();
    return 1;
}

// The local starts at 0, so a refused read stores 0 in the model's word. GetPort64 passes the
// pointer through and leaves the value as it was.
int GetPort(simulProcessor*, int offset, int width, simulWord* value) {
    std::uint64_t v = 0;
    const int r = SIM_GetPort(offset, width, &v, 32);
    *value = static_cast<simulWord>(v);
    return r;
}
int GetPort64(simulProcessor*, int offset, int width, simulWord64* value) { return SIM_GetPort(offset, width, value, 64); }
int SetPort(simulProcessor*, int offset, int width, simulWord* value) { return SIM_SetPort(offset, width, *value, 32); }
int SetPort64(simulProcessor*, int offset, int width, simulWord64* value) {
    return SIM_SetPort(offset, width, *value, 64);
}
// The phase, width and offset checks are made in SIM_RegisterPortChange.
void* RegisterPort(simulProcessor*, simulCallback cb, simulPtr p, int offset, int width, int version) {
    return SIM_RegisterPortChange(cb, p, offset, width, version);
}

int CreateShared(simulProcessor*, int size) { return SIM_CreateSharedResource(size); }
int ReadShared(simulProcessor*, int offset, int length, void* d) { return SIM_ReadSharedData(offset, length, d); }
int WriteShared(simulProcessor*, int offset, int length, const void* s) {
    return SIM_WriteSharedData(offset, length, s);
}

void* OpenFile(simulProcessor*, const char* name, int flags) { return SIM_ModelOpenFile(name, flags); }
void CloseFile(simulProcessor*, void* file) { SIM_ModelCloseFile(file); }
// Like the other file services, it resolves the handle through SIM_ModelFile first, so one the
// model does not hold yields -1 instead of reaching the file layer.
int ReadFile(simulProcessor*, void* file, void* buffer, int count) {
    FileObject* f = SIM_ModelFile(file);
    return f ? FILE_Read(f, buffer, count) : -1;
}
int WriteFile(simulProcessor*, void* file, const void* buffer, int count) {
    FileObject* f = SIM_ModelFile(file);
    // Success is reported as the full count asked for, whatever non-negative number FILE_Write
    // gave.
    return f && FILE_Write(f, buffer, count) >= 0 ? count : -1;
}
int ReadFileText(simulProcessor*, void* file, char* buffer, int count) {
    FileObject* f = SIM_ModelFile(file);
    if (!f) return -1;
    const int n = FILE_ReadText(f, buffer, count);
    // A found line end comes back as '\n'.
    if (n > 0 && n <= count && std::strlen(buffer) + 1 == static_cast<std::size_t>(n) && n < count) {
        // With a count of 80, a read that leaves "abc" and answers 4 has its zero at index 3
        // replaced by a newline and a new zero put at index 4. The result stays 4. When the answer
        // equals the count there is no room for that second zero, so the text is left without the
        // newline.
        buffer[n - 1] = '\n';
        buffer[n] = 0;
    }
    return n;
}
int WriteFileLine(simulProcessor*, void* file, const char* text) {
    FileObject* f = SIM_ModelFile(file);
    return f ? FILE_WriteLine(f, text) : -1;
}
int SeekFile(simulProcessor*, void* file, int offset, int mode) {
    FileObject* f = SIM_ModelFile(file);
    // Mode 0 counts from the start, 1 from the current position and 2 from the end.
    if (!f || mode < 0 || mode > 2) return -1;
    const std::int64_t base = mode == 0 ? 0 : mode == 1 ? FILE_Tell(f) : static_cast<std::int64_t>(FILE_GetSize(f));
    // The sum is made in 64 bits, so large files do not overflow an int. In a 100-byte file, mode
    // 2 with offset -10 seeks to 90.
    return FILE_Seek(f, base + offset);
}

// The terminal services go straight to the hooks, with no check of phase or channel here.
int ReadTerminal(simulProcessor*, int channel) { return SIM_Hooks().terminalGetInput(channel); }
int WriteTerminal(simulProcessor*, int channel, int c) { return SIM_Hooks().terminalPutOutput(channel, c); }
int TerminalStatus(simulProcessor*, int channel) { return SIM_Hooks().terminalStatus(channel); }

// The table is filled by position, so its order is the interface the models call through:
// inserting or swapping an entry would send calls to the wrong service. Counting from 0, the
// memory services take slots 20 to 23, and SetMemory fills both 22 and 23.
simulProcessor g_processor = {
    1, {4, 4, 0, 1}, {0, 0, 0},
    {AreaPrint, ErrorPrint, StopSimulation, EndTimeSlice, Alloc, ReleaseMemory, RegisterCommand, RegisterReset,
     RegisterExit, ReadFrequency, SetFrequency, ReadPeriod, SetPeriod, ReadTime, ReadCycles, Stall, StartTimer,
     StopTimer, StopAllTimers, RegisterTimer, ReadMemory, GetMemory, SetMemory, SetMemory, RegisterBusRead,
     RegisterBusWrite, RelocateBus, GetPort, GetPort64, SetPort, SetPort64, RegisterPort, CreateShared, ReadShared,
     WriteShared, OpenFile, CloseFile, ReadFile, WriteFile, ReadFileText, WriteFileLine, SeekFile, ReadTerminal,
     WriteTerminal, TerminalStatus, RegisterTerminal, RegisterGo, RegisterBreak},
};

int g_area = 0;
int ModelArea() { return g_area; }

}  // namespace

// There is one record for all models, and its address stays the same for the whole run.
simulProcessor* SIM_Processor() { return &g_processor; }

// Rewrites just the byte order and the constants, undoing what a model may have stored there; the
// service table is left as it is.
void SIM_RefillProcessor(int bigEndian) {
    g_processor.bigEndian = static_cast<simulWord>(bigEndian);
    const simulWord constants[4] = {4, 4, 0, 1};
    std::memcpy(g_processor.constants, constants, sizeof constants);
}

void SIM_SetModelArea(int area) { g_area = area; }
int SIM_ModelAreaIndex() { return g_area; }
