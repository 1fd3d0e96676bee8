// Shared pieces of the driver, configuration and timing tests: a clean driver layer, a recording
// driver, request builders and a temporary directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/driver.h"
#include "support/recorder.h"
#include "win/window_system.h"
#include "core/timing.h"
#include "front/headless/gui.h"

namespace drvtest {

struct Seen {
    int slot;
    int code;
    int length;      // entry-form length word
    std::string payload;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

// Per-slot behaviour of the recording driver.
struct Script {
    std::string initError;            // non-empty: init answers an error reply with this text
    std::string reply;                // payload of every other reply
};
inline Script* Scripts() {
    static Script scripts[HOST_SLOT_COUNT];
    return scripts;
}

inline void Recorder(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    int slot = HOST_CurrentSlot();
    int length = HOST_GetU16(request);
    Log().push_back({slot, request[2], length,
                     std::string(reinterpret_cast<char*>(request + 3), length > 1 ? length - 1 : 0)});
    const Script& s = Scripts()[slot];
    HOST_PutU16(reply, 0);
    if (request[2] == DRV_INIT && !s.initError.empty()) {
        HOST_PutU16(reply + 2, 1);
        std::memcpy(reply + 4, s.initError.c_str(), s.initError.size() + 1);
        HOST_PutU16(reply, static_cast<std::uint32_t>(s.initError.size() + 3));
    } else if (request[2] != DRV_INIT && request[2] != DRV_SHUTDOWN && !s.reply.empty()) {
        std::memcpy(reply + 2, s.reply.data(), s.reply.size());
        HOST_PutU16(reply, static_cast<std::uint32_t>(s.reply.size()));
    }
}

// "slot:code" for every request the recorder saw, in order.
inline std::string Trace() {
    std::string t;
    for (const Seen& s : Log()) {
        if (!t.empty()) t += ' ';
        t += std::to_string(s.slot) + ":" + std::to_string(s.code);
    }
    return t;
}

inline void ResetAll() {
    HOST_ResetDrivers();
    HOST_ResetConfig();
    HOST_ResetHostDriver();
    HOST_ResetTiming();
    TEST_ResetRecorders();
    GUI_ResetFrontEnd();
    WIN_ResetWindowSystem();
    Log().clear();
    for (int i = 0; i < HOST_SLOT_COUNT; ++i) Scripts()[i] = Script{};
}

// Builds {u16 length, slot, code, payload} and sends it; returns the reply length.
inline int Send(int slot, int code, const std::string& payload = "") {
    std::vector<std::uint8_t> req(4 + payload.size());
    HOST_PutU16(req.data(), static_cast<std::uint32_t>(payload.size() + 2));
    req[2] = static_cast<std::uint8_t>(slot);
    req[3] = static_cast<std::uint8_t>(code);
    std::memcpy(req.data() + 4, payload.data(), payload.size());
    return HOST_SendDriverRequest(req.data());
}

inline const std::uint8_t* ReplyPayload() { return HOST_GetReplyBuffer() + 2; }
inline std::string ReplyString(int offset, int n) {
    return std::string(reinterpret_cast<const char*>(ReplyPayload() + offset), static_cast<std::size_t>(n));
}

// Runs f and returns the exit code it ended the process with, or -1 when it returned.
template <class F>
int ExitCodeOf(F&& f) {
    try {
        f();
    } catch (const ProcessExit& e) {
        return e.code;
    }
    return -1;
}

inline bool BoxShown(const std::string& text) {
    for (const auto& b : GUI_ShownBoxes()) {
        if (b.find(text) != std::string::npos) return true;
    }
    return false;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char templ[] = "/tmp/zq7-h2test-XXXXXX";
        path = mkdtemp(templ);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        std::filesystem::path p = path / name;
        std::ofstream(p) << text;
        return p.string();
    }
};

// Sets an environment variable for the lifetime of the object.
struct EnvVar {
    std::string name;
    std::string old;
    bool had;
    EnvVar(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvVar() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

class DriverLayer : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
};

}  // namespace drvtest
