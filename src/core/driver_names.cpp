#include "core/services.h"
#include "core/driver_names.h"

#include <cstring>


namespace {

// Parallel and USB links have no driver of their own on this host.
void EmptyLinkProcedure(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

// The link's drivers, reached through its services record.
void NetDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netDriver(q, r, w); }
void NetAssistDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netAssistDriver(q, r, w); }

const DriverName kDriverNames[] = {
    {8, "RAW", HOST_AbsentPrinterDriver},
    {8, "NEC", HOST_AbsentPrinterDriver},
    {8, "LJ", HOST_AbsentPrinterDriver},
    {8, "PS", HOST_AbsentPrinterDriver},
    {2, "NET", NetDriver},
    {8, "NETASSIST", NetAssistDriver},
    {8, "NETLINK", HOST_NetLinkDriver},
    {2, "PAR", EmptyLinkProcedure},
    {2, "USB", EmptyLinkProcedure},
    {8, "WINDOWS", HOST_AbsentPrinterDriver},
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

void HOST_AbsentPrinterDriver(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

void HOST_NetLinkDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netLinkDriver(q, r, w); }
void HOST_AdapterDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().openAdapter(q, r, w); }
