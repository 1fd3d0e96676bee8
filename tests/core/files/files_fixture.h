// Shared helpers of the file tests: a private temporary directory and raw FILE requests.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/driver.h"
#include "core/files/file.h"
#include "core/files/file_request.h"
#include "core/files/filedriver.h"
#include "core/files/hostconv.h"

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/zq7-files-XXXXXX";
        char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        char resolved[4096];
        path_ = ::realpath(pattern, resolved) ? resolved : pattern;
    }
    ~TempDir() {
        std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Request payloads built field by field.
struct Payload {
    std::vector<std::uint8_t> bytes;
    Payload& U16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Payload& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Payload& Str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    Payload& Raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// A reply of the Linux FILE service: its payload.
struct Reply {
    std::vector<std::uint8_t> payload;
    int length() const { return static_cast<int>(payload.size()); }
    std::uint32_t status() const { return payload.size() >= 2 ? HOST_GetU16(payload.data()) : 0xDEAD; }
    std::uint32_t u16(std::size_t at) const { return HOST_GetU16(payload.data() + at); }
    std::uint32_t u32(std::size_t at) const { return HOST_GetU32(payload.data() + at); }
    std::string text(std::size_t at) const {
        return std::string(reinterpret_cast<const char*>(payload.data() + at),
                           strnlen(reinterpret_cast<const char*>(payload.data() + at),
                                   payload.size() - at));
    }
};

// Sends one request in the entry's form straight to the service.
inline Reply Call(std::uint8_t code, const Payload& p = Payload{}) {
    static std::uint8_t request[HOST_TRANSFER_AREA];
    static std::uint8_t reply[HOST_TRANSFER_AREA];
    HOST_PutU16(request, static_cast<std::uint32_t>(p.bytes.size() + 1));
    request[2] = code;
    if (!p.bytes.empty()) std::memcpy(request + 3, p.bytes.data(), p.bytes.size());
    std::memset(reply, 0xCC, 64);
    std::uint32_t slotWord = 0;
    FILE_DriverEntry(request, reply, &slotWord);
    Reply r;
    std::uint32_t n = HOST_GetU16(reply);
    r.payload.assign(reply + 2, reply + 2 + n);
    return r;
}

// Runs the test body in a directory of its own and restores the current directory after.
class InDirectory {
  public:
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        saved_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(::chdir(saved_.c_str()), 0); }

  private:
    std::string saved_;
};

// Runs f with the process limited to files of `bytes` bytes, so that writes beyond fail for
// real (EFBIG) without filling a disk.
template <class F>
auto WithFileSizeLimit(rlim_t bytes, F f) {
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto result = f();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}
