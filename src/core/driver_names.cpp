#include "core/driver_names.h"

#include <cstring>

#include "core/standin/link_standin.h"

namespace {

// Parallel and USB links have no driver of their own on this host.
void EmptyLinkProcedure(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

const DriverName kDriverNames[] = {
    {8, "RAW", PRT_PrinterStandin},
    {8, "NEC", PRT_PrinterStandin},
    {8, "LJ", PRT_PrinterStandin},
    {8, "PS", PRT_PrinterStandin},
    {2, "NET", LINK_NetDriver},
    {8, "NETASSIST", LINK_NetAssistDriver},
    {8, "NETLINK", LINK_NetLinkDriver},
    {2, "PAR", EmptyLinkProcedure},
    {2, "USB", EmptyLinkProcedure},
    {8, "WINDOWS", PRT_PrinterStandin},
    {0, nullptr, nullptr},
};

}  // namespace

const DriverName* HOST_DriverNames() { return kDriverNames; }

DriverEntry HOST_FindNamedDriver(const char* name, int cls) {
    for (const DriverName* d = kDriverNames; d->cls; ++d) {
        if (d->cls == cls && std::strcmp(d->name, name) == 0) return d->entry;
    }
    return nullptr;
}

void PRT_PrinterStandin(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }
