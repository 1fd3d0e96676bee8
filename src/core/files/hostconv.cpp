// Host conventions and the well-known directories, learnt from the FILE driver at start-up.
#include "core/files/hostconv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "core/files/file_object.h"
#include "core/files/file_request.h"

namespace {

struct ConventionState {
    HostConventions conventions;
    std::string current, home, system, temp;
    std::string id = "zq7";
    std::string configFile = "config.zq7";
    std::string startScript;
    std::uint32_t tempCounter = 0;
    const char* (*scriptDirectory)() = nullptr;
};

ConventionState& Conv() {
    static ConventionState state;
    return state;
}

// A directory string loses a trailing separator, unless it is a root.
std::string Trimmed(std::string dir) {
    const HostConventions& c = Conv().conventions;
    auto isSep = [&](char ch) { return ch == '/' || (c.separator && ch == c.separator); };
    if (dir.size() > 1 && isSep(dir.back()) &&
        !(c.driveSeparator && dir[dir.size() - 2] == c.driveSeparator))
        dir.pop_back();
    return dir;
}

// Where temporary files go when none of the program's own variables names a directory: the
// platform's temporary directory, never the directory the program was started in.
std::string PlatformTempDirectory() {
    const char* t = std::getenv("TMPDIR");
    return Trimmed(t && *t ? t : P_tmpdir);
}

// The text answer of a request, or false when the driver reported an error.
bool AskText(std::uint8_t code, std::string& out) {
    FILE_BeginRequest(code);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0) return false;
    const char* text = reinterpret_cast<const char*>(reply.After());
    std::size_t n = strnlen(text, static_cast<std::size_t>(reply.AfterLength()));
    out.assign(text, n < FILE_PATH_MAX - 1 ? n : FILE_PATH_MAX - 1);
    return true;
}

}  // namespace

const HostConventions& FILE_Conventions() { return Conv().conventions; }

void FILE_SetConventionsFromQuery(const std::uint8_t* reply, int length) {
    if (length < 71) return;
    HostConventions c;
    c.kind = reply[64];
    c.separator = static_cast<char>(reply[65]);
    c.nameCase = reply[70] <= 2 ? reply[70] : 0;
    int width = reply[67];
    switch (c.kind) {
        case 1: c.lineEndLength = 2; c.lineEnd[0] = '\r'; c.lineEnd[1] = '\n';
                c.endsAtCR = false; c.driveSeparator = ':'; break;
        case 2: c.lineEndLength = 1; c.lineEnd[0] = '\r'; c.endsAtCR = true; break;
        case 3: c.lineEndLength = 2; c.lineEnd[0] = '\r'; c.lineEnd[1] = '\n';
                c.endsAtCR = true; c.driveSeparator = ':'; break;
        case 4: break;
        default:
            if (width < 20) width = 28;
            break;
    }
    c.columnWidth = width;
    Conv().conventions = c;
}

void FILE_GetCurrentDirectory() {
    ConventionState& s = Conv();
    FILE_BeginRequest(FREQ_CURRENT_DIR);
    FileReply reply = FILE_SendRequest();
    if (reply.Status() != 0) {
        s.current.clear();
        FILE_SetError(reply.Status(), 0, "");
        FILE_ShowFatal(FILE_LastErrorText());
        return;
    }
    const char* text = reinterpret_cast<const char*>(reply.After());
    std::size_t n = strnlen(text, static_cast<std::size_t>(reply.AfterLength()));
    s.current = Trimmed(std::string(text, n < FILE_PATH_MAX - 1 ? n : FILE_PATH_MAX - 1));
}

int FILE_QueryConventions() {
    ConventionState& s = Conv();
    FILE_BeginRequest(FREQ_QUERY);
    FileReply query = FILE_SendRequest();
    int answered = query.length >= 71;
    FILE_SetConventionsFromQuery(query.payload, query.length);
    FILE_GetCurrentDirectory();
    std::string text;
    s.home = AskText(FREQ_HOME_DIR, text) ? Trimmed(text) : s.current;
    s.system = AskText(FREQ_SYSTEM_DIR, text) && !text.empty() ? Trimmed(text) : s.current;
    s.temp = AskText(FREQ_TEMP_DIR, text) && !text.empty() ? Trimmed(text) : PlatformTempDirectory();
    if (AskText(FREQ_CONFIG_NAME, text) && !text.empty()) {
        std::size_t comma = text.find(',');
        std::string config = text.substr(0, comma);
        char expanded[FILE_PATH_MAX];
        if (!FILE_ExpandInCurrentDir(expanded, config.c_str())) {
            s.configFile = expanded;
            if (comma != std::string::npos) s.startScript = text.substr(comma + 1);
        }
    }
    s.id = AskText(FREQ_IDENTIFIER, text) && !text.empty() ? text : "zq7";
    return answered;
}

const char* FILE_CurrentDirectory() { return Conv().current.c_str(); }
const char* FILE_HomeDirectory() { return Conv().home.c_str(); }
const char* FILE_SystemDirectory() { return Conv().system.c_str(); }
const char* FILE_TempDirectory() { return Conv().temp.c_str(); }
const char* FILE_InstanceId() { return Conv().id.c_str(); }
const char* FILE_ConfigFileName() { return Conv().configFile.c_str(); }
const char* FILE_StartScriptName() { return Conv().startScript.c_str(); }

void FILE_SetScriptDirectoryProvider(const char* (*provider)()) {
    Conv().scriptDirectory = provider;
}

const char* FILE_ExpandInCurrentDir(char* out, const char* name) {
    return FILE_ExpandPath(out, name, FILE_CurrentDirectory());
}
const char* FILE_ExpandInSystemDir(char* out, const char* name) {
    return FILE_ExpandPath(out, name, FILE_SystemDirectory());
}
const char* FILE_ExpandInTempDir(char* out, const char* name) {
    return FILE_ExpandPath(out, name, FILE_TempDirectory());
}

// The base a run of tildes selects: 1 home, 2 system, 3 temporary, 4 the running script's
// directory (the current directory while no script runs).
const char* FILE_TildeDirectory(int tildes) {
    ConventionState& s = Conv();
    switch (tildes) {
        case 1: return s.home.c_str();
        case 2: return s.system.c_str();
        case 3: return s.temp.c_str();
        default: {
            const char* script = s.scriptDirectory ? s.scriptDirectory() : nullptr;
            return script && *script ? script : s.current.c_str();
        }
    }
}

void FILE_MakeTempName(char* buffer) {
    ConventionState& s = Conv();
    s.tempCounter = s.tempCounter % 99999 + 1;
    std::snprintf(buffer, FILE_PATH_MAX, "%.128s%05u", s.id.c_str(), s.tempCounter);
}

void FILE_ResetConventions() {
    Conv() = ConventionState{};
}

void FILE_SetDirectories(const char* current, const char* home, const char* system,
                         const char* temp) {
    ConventionState& s = Conv();
    s.current = current ? current : "";
    s.home = home ? home : "";
    s.system = system ? system : "";
    s.temp = temp ? temp : "";
}
