// The driver-name table and the pieces of the driver layer shared by its files.
#pragma once
#include <cstdint>
#include <string>

#include "core/driver.h"

struct DriverName {
    std::uint8_t cls;
    const char* name;
    DriverEntry entry;
};
// Table ended by class 0.
const DriverName* HOST_DriverNames();
// The entry of the named driver of the class, or null.
DriverEntry HOST_FindNamedDriver(const char* name, int cls);
// The occupant of slot 3 before the configuration is read.
DriverEntry HOST_DefaultFileDriver();
// A printer driver the printing unit has not given: init, shut-down, configuration lines and the
// query get empty replies.
void HOST_AbsentPrinterDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
// The printing unit's driver for one of the names "RAW", "NEC", "LJ", "PS", "WINDOWS".
void HOST_SetPrinterDriver(const char* name, DriverEntry entry);

void HOST_ClearHostDisplayPending();
void HOST_RemoteStartHook();
int HOST_PollListSlot(int index);
bool HOST_DisplayInFlight();
// Every remote-control, ASSIST and InterCom instance receives its pending packets.
void HOST_LinkReceiveAll(std::uint8_t* reply, int waitMs);
void HOST_SetDisplayInFlight(bool on);

// The link's "NETLINK" and slot-8 adapter drivers, forwarded through its services record.
void HOST_NetLinkDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
void HOST_AdapterDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* slotWord);
