// The BUS_xxREAD functions: one byte of a bus through the bus access layer, and BUS_FDDWORD and
// BUS_FRDWORD, four bytes as a little-endian number. While a line is only being typed they make
// no access and answer 0.
#include "core/bus_access.h"
#include "core/cmd.h"
#include "expr/genfunc_internal.h"

using namespace genf;

namespace {

std::uint64_t Read(void* const* args, std::uint32_t kind, int length) {
    std::uint8_t bytes[4] = {};
    if (CBF_ExecuteMode() == 0) return 0;
    DIAG_ReadBus(BusAddress{static_cast<std::uint32_t>(Int(args[0])), kind}, bytes, length, length);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint64_t>(bytes[3]) << 24;
}

}  // namespace

#define BUS_READ_FUNCTION(name, kind, length) \
    GENF_HANDLER(name) { PutInt(result, static_cast<std::int64_t>(Read(args, kind, length))); }

BUS_READ_FUNCTION(GENF_BusFiRead, BUS_KIND_FI, 1)
BUS_READ_FUNCTION(GENF_BusFmRead, BUS_KIND_FM, 1)
BUS_READ_FUNCTION(GENF_BusFcRead, BUS_KIND_FC, 1)
BUS_READ_FUNCTION(GENF_BusEeRead, BUS_KIND_EE, 1)
BUS_READ_FUNCTION(GENF_BusPbRead, BUS_KIND_PB, 1)
BUS_READ_FUNCTION(GENF_BusPaRead, BUS_KIND_PA, 1)
BUS_READ_FUNCTION(GENF_BusFdRead, BUS_KIND_FD, 1)
BUS_READ_FUNCTION(GENF_BusFrRead, BUS_KIND_FR, 1)
BUS_READ_FUNCTION(GENF_BusFtRead, BUS_KIND_FT, 1)
BUS_READ_FUNCTION(GENF_BusFbRead, BUS_KIND_FB, 1)
BUS_READ_FUNCTION(GENF_BusFdDword, BUS_KIND_FD, 4)
BUS_READ_FUNCTION(GENF_BusFrDword, BUS_KIND_FR, 4)
