// Data.MSYS and the callbacks the formatter library drives target memory with: word writes are
// gathered into runs of up to 4,096 bytes, written as one block when a run ends, before every
// read and at the job's end.
#include "views/data/msys.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/timing.h"
#include "debug/access.h"
#include "expr/genfunc_neighbours.h"
#include "link/emu_state.h"
#include "sim/loader.h"
#include "win/area.h"
#include "win/display/startup.h"

namespace {

constexpr std::uint32_t kMemorySystemClass = 0x61000000u;
constexpr std::size_t kRun = 4096;
constexpr std::size_t kText = 4096;
constexpr char kBusyFormat[] = "%s...";

struct Msys {
    std::vector<std::uint8_t> run;   // the buffered words, big-endian
    std::uint32_t next = 0;          // the address the run continues at
    std::string progressText = "Working...";
} g_msys;

void Flush() {
    if (g_msys.run.empty()) return;
    const auto n = static_cast<std::uint32_t>(g_msys.run.size());
    if (EMU_WriteMemoryBlock(AddressValue{g_msys.next - n, kMemorySystemClass}, n, 2, g_msys.run.data(), 0) != 1)
        EMU_ShowError();
    g_msys.run.clear();
}

void Append(std::uint32_t address, std::uint16_t value) {
    if (address != g_msys.next || g_msys.run.size() >= kRun) {
        Flush();
        g_msys.next = address;
    }
    g_msys.run.push_back(static_cast<std::uint8_t>(value >> 8));
    g_msys.run.push_back(static_cast<std::uint8_t>(value));
    g_msys.next = address + 2;
}

void WriteWord(std::uint32_t address, std::uint16_t value) { Append(address, value); }

void WriteBlock(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) {
    // A block that continues the run and fits joins it; a longer one goes out in pieces.
    if (address != g_msys.next || g_msys.run.size() + 2ull * count > kRun) Flush();
    for (std::uint32_t i = 0; i < count; ++i) Append(address + 2 * i, words[i]);
}

std::int32_t ReadWord(std::uint32_t address) {
    Flush();
    std::uint16_t v = 0;
    if (EMU_ReadWord(AddressValue{address, kMemorySystemClass}, &v) != 1) {
        EMU_ShowError();
        return -1;
    }
    return v;
}

void ReadBlock(std::uint32_t address, std::uint16_t* words, std::uint32_t count) {
    Flush();
    std::vector<std::uint8_t> bytes(kRun);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min<std::uint32_t>(count - done, kRun / 2);
        if (EMU_ReadMemoryAnyWidth(AddressValue{address + 2 * done, kMemorySystemClass}, bytes.data(), 2 * n) != 1) {
            EMU_ShowError();
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i) words[done + i] = static_cast<std::uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        done += n;
    }
}

void Print(const char* format, ...) {
    char text[kText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (std::strcmp(format, kBusyFormat) == 0) {
        g_msys.progressText = text;
        HOST_ShowBusyMessage(0, text);
    }
    for (const char* line = text;;) {
        const char* end = std::strchr(line, '\n');
        const std::string part(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        AREA_PrintText(0, part.c_str());   // a line of its own
        if (!end || !end[1]) break;        // a text ending in a line end ends there
        line = end + 1;
    }
}

int Progress(std::uint16_t total, std::uint16_t done) {
    WIN_ShowProgress(total ? done * 200 / total : 0, g_msys.progressText.c_str());
    return HOST_CheckBreak(0) ? -1 : 0;
}

constexpr DformatCallbacks kCallbacks{WriteWord, ReadWord, WriteBlock, ReadBlock, Print, Progress};

}  // namespace

int DATA_MsysCommand(std::intptr_t) {
    char file[256] = {};
    if (!CBF_ReadFileArg(file, CBF_FILE_OPTIONAL) || !*file) CBF_RaiseError("##cbf_morearg");
    CBF_SkipBlanks();
    std::string command = CBF_Cursor();
    while (!command.empty() && (command.back() == '\n' || command.back() == ' ')) command.pop_back();
    CBF_SetCursor(CBF_Cursor() + std::strlen(CBF_Cursor()));
    if (!CBF_ExecuteMode()) return 0;
    const std::string arguments = "DFORMAT " + command;
    PAR_Neighbours().found = 1;
    g_msys = Msys{};
    HOST_ShowBusyMessage(0, g_msys.progressText.c_str());
    const int result = LINK_LoadDformatDll(file, arguments.c_str(), kCallbacks);
    // Words still gathered at the job's end are written too.
    Flush();
    PAR_Neighbours().found = static_cast<std::int8_t>(result);
    return 1;
}
