// Host date and time for the clock, the logs and the windows: read from the Host driver.
#include <cstdio>
#include <cstring>

#include "core/driver.h"
#include "core/general.h"

namespace {
const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

void COM_ReadDateTime(DateTimeRecord* out) {
    std::uint8_t request[4] = {};
    HOST_PutU16(request, 2);
    request[2] = HOST_SLOT_HOST;
    request[3] = 6;
    *out = DateTimeRecord{};
    if (HOST_SendDriverRequest(request) < 16) return;
    const std::uint8_t* p = HOST_GetReplyBuffer() + 2;
    out->seconds = HOST_GetU32(p);
    out->second = HOST_GetU16(p + 4);
    out->minute = HOST_GetU16(p + 6);
    out->hour = HOST_GetU16(p + 8);
    out->day = HOST_GetU16(p + 10);
    out->month = HOST_GetU16(p + 12);
    std::uint16_t year = HOST_GetU16(p + 14);
    out->year = static_cast<std::uint16_t>(year > 50 ? year + 1900 : year + 2000);
}

std::int64_t COM_ReadTimeStamp() {
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    return t.seconds;
}

std::int64_t COM_ReadTimeOfDay() {
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    return t.second + t.minute * 60 + t.hour * 3600;
}

void COM_FormatTime(char* buffer, int hour, int minute, int second) {
    auto two = [](int v) { return static_cast<unsigned>(v < 0 ? -v : v) % 100u; };
    std::snprintf(buffer, 9, "%02u:%02u:%02u", two(hour), two(minute), two(second));
}

void COM_FormatTimeText(char* buffer, const DateTimeRecord& t) { COM_FormatTime(buffer, t.hour, t.minute, t.second); }

void COM_FormatDate(char* buffer, int day, int month, int year) {
    const char* name = month >= 0 && month < 12 ? kMonths[month] : "???";
    unsigned d = static_cast<unsigned>(day < 0 ? 0 : day) % 100u, y = static_cast<unsigned>(year < 0 ? 0 : year) % 10000u;
    std::snprintf(buffer, 16, "%u. %s %u", d, name, y);
}

void COM_FormatDateText(char* buffer, const DateTimeRecord& t) { COM_FormatDate(buffer, t.day, t.month, t.year); }

void COM_GetDate(int* year, int* month, int* day) {
    DateTimeRecord t;
    COM_ReadDateTime(&t);
    *year = t.year;
    *month = t.month;
    *day = t.day;
}
