#include "link/transport/interface.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/driver.h"

namespace {

std::vector<std::pair<std::string, std::string>> g_versions;

// The section that kinds 2 and 3 run after the file's: load address, length, byte sum, code.
constexpr std::uint8_t kBuiltInSection[IF_SECTION_RECORD + 12] = {
    0x00, 0x20, 0x00, 0x00, 12, 0, 0, 0, 0x90, 0x03, 0, 0,
    0x3C, 0x60, 0x09, 0x70, 0x7C, 0x68, 0x03, 0xA6, 0x4E, 0x80, 0x00, 0x20,
};
constexpr int kLoopbackSizes[] = {55, 56, 57, 503, 504, 505, 4096, 15872, 15872, 15872, 15872};
constexpr int kLoopbackBlock = 15872;

[[noreturn]] void Fatal(const std::string& text) {
    HOST_ShutdownDrivers(0);
    HOST_FatalExit(text.c_str());
}

bool Accepted(InterfaceExchange exchange, std::uint8_t command, std::uint8_t* buffer, int length) {
    return exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, command, buffer, length) == 1 && buffer[0] == 1;
}

bool Echoed(InterfaceExchange exchange, std::vector<std::uint8_t>& buffer, const std::vector<std::uint8_t>& sent) {
    std::copy(sent.begin(), sent.end(), buffer.begin());
    const int n = exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_LOOPBACK, buffer.data(), static_cast<int>(sent.size()));
    return n == static_cast<int>(sent.size()) && std::equal(sent.begin(), sent.end(), buffer.begin());
}

}  // namespace

std::string LINK_BootInterfaceFirmware(InterfaceExchange exchange, int interfaceKind, std::string* failure) {
    const std::string path = std::string(HOST_SystemDir()) + IF_FIRMWARE_FILE;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fatal(path + " not found");
    std::vector<std::uint8_t> buffer(IF_SECTION_RECORD + 0x10000);
    bool ok = std::fseek(f, IF_FIRMWARE_HEADER, SEEK_SET) == 0;
    while (ok) {
        if (std::fread(buffer.data(), 1, IF_SECTION_RECORD, f) != IF_SECTION_RECORD) {
            ok = false;
            break;
        }
        const int length = buffer[4] | buffer[5] << 8;
        if (length == 0) break;
        if (std::fread(buffer.data() + IF_SECTION_RECORD, 1, static_cast<std::size_t>(length), f) !=
            static_cast<std::size_t>(length)) {
            ok = false;
            break;
        }
        if (!Accepted(exchange, IF_CMD_SECTION, buffer.data(), IF_SECTION_RECORD + length)) {
            std::fclose(f);
            Fatal("fatal error booting fcc.zq7, call technical support");
        }
    }
    std::fclose(f);
    if (!ok) Fatal("fatal error reading fcc.zq7");
    if (interfaceKind == 2 || interfaceKind == 3) {
        std::memcpy(buffer.data(), kBuiltInSection, sizeof kBuiltInSection);
        if (!Accepted(exchange, IF_CMD_SECTION, buffer.data(), sizeof kBuiltInSection))
            Fatal("fatal error booting fcc.zq7, call technical support");
    }
    buffer[0] = 0;
    if (exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_START, buffer.data(), 1) != 1)
        *failure = "synchronization problem 08";
    return path;
}

int LINK_InterfaceConnectCommand(InterfaceExchange exchange, std::int32_t mask, const std::string* path, int* state) {
    std::uint8_t payload[8 + 512] = {};
    HOST_PutU32(payload + 4, static_cast<std::uint32_t>(mask));
    int n = 8;
    if (path) {
        std::snprintf(reinterpret_cast<char*>(payload + 8), 512, "%s", path->c_str());
        n += static_cast<int>(std::strlen(reinterpret_cast<char*>(payload + 8))) + 1;
    }
    const int got = exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_CONNECT, payload, n);
    *state = payload[0];
    return got;
}

const char* LINK_InterfaceLoopbackTest(InterfaceExchange exchange) {
    std::vector<std::uint8_t> buffer(kLoopbackBlock + 16);
    buffer[0] = 0;
    const int first = exchange(IF_KIND_COMMAND, IF_NO_ADDRESS, IF_CMD_LOOPBACK, buffer.data(), 1);
    if (first == 0) return nullptr;   // firmware without loop-back
    if (first != 1 || buffer[0] != 0) return IF_TRANSFER_FAILED;
    for (const int size : kLoopbackSizes) {
        std::vector<std::uint8_t> pattern(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) pattern[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        if (!Echoed(exchange, buffer, pattern)) return IF_TRANSFER_FAILED;
    }
    for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}})
        if (!Echoed(exchange, buffer, std::vector<std::uint8_t>(kLoopbackBlock, fill))) return IF_TRANSFER_FAILED;
    return nullptr;
}

void LINK_QueryInterfaceVersions(InterfaceExchange exchange) {
    std::vector<std::uint8_t> buffer(16640, 0);
    const int n = exchange(IF_KIND_MESSAGE, IF_NO_ADDRESS, IF_REQ_VERSION_TEXT, buffer.data(), 1);
    if (n <= 0) return;
    buffer[static_cast<std::size_t>(n)] = 0;
    const std::string file(reinterpret_cast<const char*>(buffer.data()));
    const std::size_t second = file.size() + 1;
    const std::string version = second < static_cast<std::size_t>(n) ? reinterpret_cast<const char*>(buffer.data() + second) : "";
    LINK_AddDriverVersion(file, version);
}

int LINK_SendInterfaceFlash(InterfaceExchange exchange, const std::uint8_t* data, int length) {
    std::vector<std::uint8_t> buffer(4 + IF_FLASH_CHUNK);
    for (int offset = 0; offset < length; offset += IF_FLASH_CHUNK) {
        const int n = length - offset <= IF_FLASH_CHUNK ? length - offset : IF_FLASH_CHUNK;
        std::uint32_t word = static_cast<std::uint32_t>(offset);
        if (length - offset <= IF_FLASH_CHUNK) word |= 0x80000000u;
        HOST_PutU32(buffer.data(), word);
        std::memcpy(buffer.data() + 4, data + offset, static_cast<std::size_t>(n));
        if (!Accepted(exchange, IF_CMD_FLASH, buffer.data(), 4 + n)) return 1;
    }
    return 0;
}

void LINK_AddDriverVersion(const std::string& file, const std::string& version) { g_versions.emplace_back(file, version); }
const std::vector<std::pair<std::string, std::string>>& LINK_DriverVersions() { return g_versions; }
void LINK_ResetInterfaceForTests() { g_versions.clear(); }
