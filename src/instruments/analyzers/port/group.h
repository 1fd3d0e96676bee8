// The command group "Port": the port analyzer as an analyzer-type module, on the emulator
// controller's trace hardware or on the simulator's port ring; its set-up commands, live source,
// reset and STOre item.
#pragma once
#include <cstdint>

#include "core/cmd.h"

struct AmodModule;
struct TraceRecord;

// Port analyzer states.
enum : std::int8_t { PORT_SLAVE = 0, PORT_OFF = 1, PORT_ARMED = 2, PORT_TRIGGERED = 3, PORT_STOPPED = 4,
                     PORT_ABSENT = 16 };

AmodModule& PORT_Module();
int PORT_Group(CommandValue);
int PORT_RunCommand(const char* keyword);
// The reset of the debugger's reset sequence: the port analyzer found on the emulator or the
// simulator, its settings back at their defaults.
void PORT_OnAttach();
int PORT_StoreSettings(CommandValue);
// A set-up command changed the settings: the configure record again, Init after it when asked.
void PORT_SetupChanged(bool init);
void PORT_ReadLive(std::int32_t n, TraceRecord* out);
int PORT_LiveState(int sliced);
// The levels of the port lines now (Get): the simulation's pins, or the lanes of the
// controller's state reply; 0 when the analyzer is absent or the controller does not answer.
int PORT_ReadLiveInputs(TraceRecord* out);
void PORT_ResetForTests();

// While a file is written each record keeps its own multiplexer word: no run is gathered.
class PortMuxPause {
public:
    PortMuxPause();
    ~PortMuxPause();
    PortMuxPause(const PortMuxPause&) = delete;
    PortMuxPause& operator=(const PortMuxPause&) = delete;

private:
    bool saved_;
};
