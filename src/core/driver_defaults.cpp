// Occupants of the default table that belong to other layers.
#include <cstring>

#include "core/services.h"
#include "core/driver_names.h"
#include "core/files/filedriver.h"

DriverEntry HOST_DefaultFileDriver() { return FILE_DriverEntry; }

void HOST_PutGuiEvent(const std::uint16_t* words, int count) {
    if (!words || count <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(count) * 2;
    if (bytes + 2 > HOST_TRANSFER_AREA) return;   // no record that large fits the reply area
    std::uint8_t* reply = HOST_GetReplyBuffer();
    HOST_PutU16(reply, static_cast<std::uint32_t>(bytes));
    for (int i = 0; i < count; ++i) HOST_PutU16(reply + 2 + 2 * i, words[i]);
    // Queued and, unless events are held, dispatched at once: an event posted from inside a
    // window procedure is handled within that call.
    HOST_Display().queueGuiEvent(reply);
}
