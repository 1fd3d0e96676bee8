#include "core/services.h"
#include "core/driver_names.h"

#include <cstring>
#include <iterator>


namespace {

// Parallel and USB links have no driver of their own on this host.
void EmptyLinkProcedure(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

// The link's drivers, reached through its services record.
void NetDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netDriver(q, r, w); }
void NetAssistDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netAssistDriver(q, r, w); }

// The printer drivers the printing unit gives by name; until it does they answer as absent ones.
constexpr const char* kPrinterNames[] = {"RAW", "NEC", "LJ", "PS", "WINDOWS"};
DriverEntry g_printers[std::size(kPrinterNames)] = {};
template <std::size_t I>
void PrinterDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) {
    (g_printers[I] ? g_printers[I] : HOST_AbsentPrinterDriver)(q, r, w);
}

const DriverName kDriverNames[] = {
    {8, "RAW", PrinterDriver<0>},
    {8, "NEC", PrinterDriver<1>},
    {8, "LJ", PrinterDriver<2>},
    {8, "PS", PrinterDriver<3>},
    {2, "NET", NetDriver},
    {8, "NETASSIST", NetAssistDriver},
    {8, "NETLINK", HOST_NetLinkDriver},
    {2, "PAR", EmptyLinkProcedure},
    {2, "USB", EmptyLinkProcedure},
    {8, "WINDOWS", PrinterDriver<4>},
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

void HOST_SetPrinterDriver(const char* name, DriverEntry entry) {
    for (std::size_t i = 0; i < std::size(kPrinterNames); ++i)
        if (std::strcmp(kPrinterNames[i], name) == 0) g_printers[i] = entry;
}

void HOST_NetLinkDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().netLinkDriver(q, r, w); }
void HOST_AdapterDriver(std::uint8_t* q, std::uint8_t* r, std::uint32_t* w) { HOST_Link().openAdapter(q, r, w); }
