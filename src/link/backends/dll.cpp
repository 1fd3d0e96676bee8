#include "link/backends/dll.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "link/emu_state.h"
#include "link/message.h"

namespace {

using QuarnexLink = int (*)(LinkMessage* message, std::uint32_t lengths);
constexpr char kEntry[] = "QUARNEX_Link";
constexpr int kTextAnswer = 200;

struct DllState {
    void* handle = nullptr;
    QuarnexLink entry = nullptr;
};
DllState g_dll;

int Refuse(LinkMessage* m, const std::string& text) {
    std::snprintf(reinterpret_cast<char*>(m->data()), kTextAnswer, "%s", text.c_str());
    m->bytes[LM_STATUS] = EMU_ERR_EMULATOR_TEXT3;
    return kTextAnswer;
}

// The first word of a mode message's data names the library; what follows are its own
// parameters, which it finds at the start of the data.
std::string TakeFirstWord(LinkMessage* m) {
    char* data = reinterpret_cast<char*>(m->data());
    data[LINK_DATA_SIZE - 1] = 0;
    std::size_t end = std::strcspn(data, " \t");
    const std::string word(data, end);
    while (data[end] == ' ' || data[end] == '\t') ++end;
    std::memmove(data, data + end, std::strlen(data + end) + 1);
    return word;
}

}  // namespace

int LINK_DllBackEnd(LinkMessage* m, std::uint32_t lengths, std::int32_t) {
    if (m->bytes[LM_COMMAND] == LINK_CMD_SET_MODE) {
        const std::string file = TakeFirstWord(m);
        if (!g_dll.handle) {
            // A bare name is a file of the current directory, not one of the library search path.
            const std::string path = file.find('/') != std::string::npos ? file : "./" + file;
            g_dll.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!g_dll.handle) return Refuse(m, "QUARNEX_Link driver " + file + " not found");
            void* entry = dlsym(g_dll.handle, kEntry);
            if (!entry) {
                LINK_UnloadDriverDll();
                return Refuse(m, "QUARNEX_Link API not found");
            }
            static_assert(sizeof g_dll.entry == sizeof entry);
            std::memcpy(&g_dll.entry, &entry, sizeof entry);
        }
    }
    if (!g_dll.entry) {
        m->bytes[LM_STATUS] = EMU_ERR_TIME;
        return 16;
    }
    return g_dll.entry(m, lengths);
}

void LINK_UnloadDriverDll() {
    if (g_dll.handle) dlclose(g_dll.handle);
    g_dll = DllState{};
}
