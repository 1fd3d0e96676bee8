// Occupants of the default table that belong to other layers.
#include <cstring>

#include "core/driver_names.h"
#include "core/files/filedriver.h"
#include "core/standin/window_standin.h"

DriverEntry HOST_DefaultFileDriver() { return FILE_DriverEntry; }

void HOST_PutGuiEvent(const std::uint16_t* words, int count) {
    if (!words || count <= 0) return;
    std::uint8_t* reply = HOST_GetReplyBuffer();
    std::size_t bytes = static_cast<std::size_t>(count) * 2;
    if (bytes + 2 <= HOST_TRANSFER_AREA) {
        HOST_PutU16(reply, static_cast<std::uint32_t>(bytes));
        for (int i = 0; i < count; ++i) HOST_PutU16(reply + 2 + 2 * i, words[i]);
    }
    WIN_PostEvent(words, count);
}
