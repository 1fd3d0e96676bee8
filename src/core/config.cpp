// Environment settings, the configuration file's sections and its line reader.
#include "core/services.h"
#include "core/config.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/driver.h"
#include "core/driver_names.h"

namespace {

struct ConfigState {
    std::string systemDir;
    std::string tempDir;
    std::string instanceId = "zq7";
    std::string givenName;              // -c or ZQ7CONFIG, with ",script"
    std::string path;                   // the file that was read
    std::string args[HOST_MAX_ARGS];
    int argCount = 1;
    int remoteControlCount = 0;
    bool assist = false;
    bool interCom = false;
    int remoteSlot = 0;
    int includeDepth = 0;
    DriverEntry savedFileDriver = nullptr;
};
ConfigState g_cfg;

std::string WithSlash(const char* dir) {
    std::string d = dir ? dir : "";
    if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
    return d;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

[[noreturn]] void ConfigFatal(const std::string& text) {
    HOST_ShutdownDrivers(2);
    HOST_Front().configErrorBox(text.c_str());
    HOST_FrontExit(2);
}

[[noreturn]] void NotFound(const std::string& path) {
    HOST_ShutdownDrivers(2);
    HOST_Front().warningBox((path + " not found").c_str());
    HOST_FrontExit(2);
}

void StripTrailing(char* line) {
    std::size_t n = std::strlen(line);
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 0x20) line[--n] = 0;
}

// Reads one physical line; keeps at most `keep` characters, drops the rest. False at end of file.
bool ReadPhysicalLine(std::FILE* file, std::string& out, std::size_t keep) {
    out.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (out.size() < keep) out += static_cast<char>(c);
    }
    return any;
}

// Replaces "${name}" references. The scan goes on behind the first character of each replacement,
// so a value may bring references of its own; the text never grows past `limit`, which also ends
// a value that refers to itself.
void Substitute(std::string& line, std::size_t limit) {
    std::size_t pos = 0;
    while ((pos = line.find("${", pos)) != std::string::npos) {
        std::size_t close = line.find('}', pos + 2);
        if (close == std::string::npos) break;
        std::string name = line.substr(pos + 2, close - pos - 2);
        std::string value;
        if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
            value = HOST_Arg(name[0] - '0');
        } else if (const char* v = std::getenv(name.c_str())) {
            value = v;
        }
        line = line.substr(0, pos) + value + line.substr(close + 1);
        if (line.size() > limit) line.resize(limit);
        ++pos;
    }
}

struct SectionKey {
    const char* key;
    int slot;          // -1: first free slot from 8
    char kind;         // 'D' driver name, 'X' RXN, 'C' RCL, 'R' REMOTE, 'A' ASSIST, 'I' IC, 'L' LINK
};

const SectionKey kSectionKeys[] = {
    {"OS=", 0, 'D'},       {"BOOT=", 1, 'D'},     {"FILE=", 3, 'D'},   {"SCREEN=", 4, 'D'},
    {"MOUSE=", 5, 'D'},    {"KEY=", 6, 'D'},      {"SOUND=", 7, 'D'},  {"HPERLINK=", 8, 'D'},
    {"RXN=", 8, 'X'},      {"PRINTER=", -1, 'D'}, {"RCL=", -1, 'C'},   {"REMOTE=", -1, 'R'},
    {"ASSIST=", -1, 'A'},  {"IC=", -1, 'I'},      {"LINK=", 15, 'L'},
};

const SectionKey* FindKey(const char* line) {
    for (const auto& k : kSectionKeys) {
        if (std::strncmp(line, k.key, std::strlen(k.key)) == 0) return &k;
    }
    return nullptr;
}

int FirstFreeSlotFrom8() {
    int slot = 8;
    while (slot < HOST_SLOT_COUNT && HOST_Slot(slot).entry) ++slot;
    return slot;
}

void SendConfigLine(int slot, const char* text) {
    std::size_t n = std::strlen(text);
    std::uint8_t req[HOST_CONFIG_LINE + 8] = {};
    HOST_PutU16(req, static_cast<std::uint32_t>(n + 3));   // slot, code, text, zero
    req[2] = static_cast<std::uint8_t>(slot);
    req[3] = DRV_CONFIG;
    std::memcpy(req + 4, text, n + 1);
    HOST_SetCurrentSlot(slot);
    if (HOST_SendDriverRequest(req) != 0) {
        ConfigFatal(std::string(text) + " (error:" + HOST_ReplyText(HOST_GetReplyBuffer()) + ")");
    }
}

void ReadSection(const SectionKey& key, const char* header, std::FILE* file) {
    const char* rest = header + std::strlen(key.key);
    int slot = key.slot >= 0 ? key.slot : FirstFreeSlotFrom8();
    if (slot >= HOST_SLOT_COUNT) ConfigFatal(std::string(header) + " (no such driver)");

    switch (key.kind) {
        case 'X':
            if (*rest) {
                int r = HOST_Link().parseLinkOptions(rest);
                if (r == 1) HOST_SetSlot(8, HOST_NullDriver, HOST_Slot(8).slotWord);
                else if (r != 0) ConfigFatal(std::string(header) + " (illegal command)");
            }
            break;
        case 'L':
            HOST_SetSlot(slot, HOST_NullDriver);
            break;
        case 'C':
            HOST_SetSlot(slot, HOST_QueryOnlyDriver, static_cast<std::uint32_t>(g_cfg.remoteControlCount));
            ++g_cfg.remoteControlCount;
            break;
        case 'R':
            HOST_Slot(slot).slotWord = 8;
            g_cfg.remoteSlot = slot;
            break;
        case 'A':
            HOST_Slot(slot).slotWord = 9;
            g_cfg.assist = true;
            break;
        case 'I':
            HOST_Slot(slot).slotWord = 10;
            g_cfg.interCom = true;
            break;
        default:
            break;
    }
    HOST_SetLinkInstances(g_cfg.remoteControlCount, g_cfg.assist, g_cfg.interCom);

    if (key.kind != 'X' && key.kind != 'L' && static_cast<unsigned char>(rest[0]) > ' ') {
        if (std::strcmp(rest, "REMOTE") == 0) {
            if (slot >= 4 && slot <= 7) {
                HOST_ShutdownDrivers(2);
                HOST_Front().warningBox("redirection of i/o not possible");
                HOST_FrontExit(2);
            }
            HOST_Slot(slot).entry = HOST_RedirectDriver;
        } else if (std::strcmp(rest, "OFF") == 0) {
            HOST_Slot(slot).entry = HOST_NullDriver;
        } else {
            HOST_SelectDriver(rest, slot);
        }
    }
    if (!HOST_Slot(slot).entry) ConfigFatal(std::string(header) + " (no such driver)");

    char line[HOST_CONFIG_LINE + 1];
    while (HOST_ReadConfigLine(line, sizeof line, file)) {
        StripTrailing(line);
        if (!line[0]) return;
        HOST_Front().setConfigLine(line);
        SendConfigLine(slot, line);
    }
}

// Remote wrappers of the Host and FILE slots: a redirected session's requests are answered by the
// remote client; locally they behave as the wrapped drivers do.
void RemoteHostWrapper(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* word) {
    HOST_HostDriver(request, reply, word);
}
void RemoteFileWrapper(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* word) {
    if (g_cfg.savedFileDriver) g_cfg.savedFileDriver(request, reply, word);
    else HOST_PutU16(reply, 0);
}

}  // namespace

void HOST_SetCommandLine(const char* configName, const char* const* args, int count) {
    g_cfg.givenName = configName ? configName : "";
    g_cfg.path = g_cfg.givenName.substr(0, g_cfg.givenName.find(','));
    if (count > HOST_MAX_ARGS) count = HOST_MAX_ARGS;
    if (count < 1) count = 1;
    g_cfg.argCount = count;
    for (int i = 0; i < HOST_MAX_ARGS; ++i) g_cfg.args[i] = i > 0 && i < count && args ? args[i] : "";
}

int HOST_ArgCount() { return g_cfg.argCount; }
const char* HOST_Arg(int index) {
    return index >= 0 && index < g_cfg.argCount ? g_cfg.args[index].c_str() : "";
}

void HOST_ReadEnvironment() {
    if (const char* sys = Env("ZQ7SYS")) {
        if (std::strlen(sys) > HOST_DIR_LIMIT) HOST_FatalExit("ZQ7SYS too long");
        g_cfg.systemDir = WithSlash(sys);
    }
    const char* tmp = Env("ZQ7TMP");
    if (!tmp) tmp = Env("TEMP");
    if (!tmp) tmp = Env("TMP");
    if (tmp) {
        if (std::strlen(tmp) > HOST_DIR_LIMIT) HOST_FatalExit("ZQ7TMP too long");
        g_cfg.tempDir = WithSlash(tmp);
    }
    if (const char* id = Env("ZQ7ID")) g_cfg.instanceId = std::string(id).substr(0, HOST_ID_LIMIT);
}

int HOST_FindConfigFile() {
    HOST_ReadEnvironment();
    if (g_cfg.givenName.empty()) {
        if (const char* c = Env("ZQ7CONFIG")) g_cfg.givenName = c;
    }
    std::FILE* file = nullptr;
    std::string path;
    if (!g_cfg.givenName.empty()) {
        path = g_cfg.givenName.substr(0, g_cfg.givenName.find(','));
        file = std::fopen(path.c_str(), "r");
    } else {
        path = "config.zq7";
        file = std::fopen(path.c_str(), "r");
        if (!file) {
            path = g_cfg.systemDir + "config.zq7";
            file = std::fopen(path.c_str(), "r");
        }
    }
    if (!file) NotFound(path);
    g_cfg.path = path;
    HOST_ReadConfigFile(file);
    if (g_cfg.remoteSlot) {
        HOST_SetRemoteSlot(g_cfg.remoteSlot);
        HOST_Slot(0).entry = RemoteHostWrapper;
        g_cfg.savedFileDriver = HOST_Slot(3).entry;
        HOST_Slot(3).entry = RemoteFileWrapper;
    }
    return g_cfg.remoteSlot;
}

char* HOST_ReadConfigLine(char* buffer, int size, std::FILE* file) {
    if (size <= 0) return nullptr;
    std::size_t limit = static_cast<std::size_t>(size - 1 < HOST_CONFIG_LINE ? size - 1 : HOST_CONFIG_LINE);
    std::string line;
    for (;;) {
        if (!ReadPhysicalLine(file, line, limit)) return nullptr;
        if (!line.empty() && line[0] == ';') continue;
        break;
    }
    std::size_t semi = line.find(';');
    if (semi != std::string::npos) line.resize(semi);
    Substitute(line, limit);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' ||
                             line.back() == '\r')) {
        line.pop_back();
    }
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return buffer;
}

void HOST_ReadConfigFile(std::FILE* file) {
    char line[HOST_CONFIG_LINE + 1];
    while (HOST_ReadConfigLine(line, sizeof line, file)) {
        StripTrailing(line);
        if (!line[0]) continue;
        HOST_Front().setConfigLine(line);
        if (std::strncmp(line, "$INCLUDE ", 9) == 0) {
            std::string name = line + 9;
            if (g_cfg.includeDepth >= HOST_INCLUDE_DEPTH) {
                std::fclose(file);
                ConfigFatal(std::string(line) + " (includes nested too deeply)");
            }
            std::string path = name;
            std::FILE* inc = std::fopen(path.c_str(), "r");
            if (!inc) {
                path = g_cfg.systemDir + name;
                inc = std::fopen(path.c_str(), "r");
            }
            if (!inc) {
                std::fclose(file);
                NotFound(path);
            }
            ++g_cfg.includeDepth;
            try {
                HOST_ReadConfigFile(inc);
            } catch (...) {
                --g_cfg.includeDepth;
                std::fclose(file);
                throw;
            }
            --g_cfg.includeDepth;
            continue;
        }
        const SectionKey* key = FindKey(line);
        if (!key) {
            std::fclose(file);
            ConfigFatal(std::string(line) + " (illegal command)");
        }
        std::string header = line;
        try {
            ReadSection(*key, header.c_str(), file);
        } catch (...) {
            std::fclose(file);
            throw;
        }
    }
    std::fclose(file);
}

const char* HOST_SystemDir() { return g_cfg.systemDir.c_str(); }
const char* HOST_TempDir() { return g_cfg.tempDir.c_str(); }
const char* HOST_InstanceId() { return g_cfg.instanceId.c_str(); }
void HOST_SetSystemDir(const char* dir) { g_cfg.systemDir = WithSlash(dir); }
void HOST_SetTempDir(const char* dir) { g_cfg.tempDir = WithSlash(dir); }
void HOST_SetInstanceId(const char* id) { g_cfg.instanceId = std::string(id).substr(0, HOST_ID_LIMIT); }
const char* HOST_ConfigName() { return g_cfg.givenName.c_str(); }
const char* HOST_ConfigPath() { return g_cfg.path.c_str(); }
const char* HOST_StartScriptName() {
    std::size_t comma = g_cfg.givenName.find(',');
    return comma == std::string::npos ? "" : g_cfg.givenName.c_str() + comma + 1;
}

void HOST_ResetConfig() { g_cfg = ConfigState{}; }
