// The protocol decoder tests: waveforms loaded as the Analyzer's file, decoded by the engine, and
// sigrok-cli's decoders on the same waveform as VCD, the oracle.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "proto_wave.h"
#include "trace/trace_file.h"
#include "trace/protocol/commands.h"
#include "trace/protocol/engine.h"
#include "trace_fixture.h"

namespace proto {

// What sigrok-cli's decoder writes for the annotation class given ("uart=rx-data"), one line each
// without the decoder's name.
inline std::vector<std::string> Sigrok(const std::string& vcd, const std::string& decoder, const std::string& annotations) {
    const std::string command = "sigrok-cli -I vcd -i '" + vcd + "' -P " + decoder + " -A " + annotations + " 2>/dev/null";
    std::vector<std::string> lines;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p)) {
            std::string s = buffer;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            const std::size_t colon = s.find(": ");
            lines.push_back(colon == std::string::npos ? s : s.substr(colon + 2));
        }
        pclose(p);
    }
    return lines;
}
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline bool HaveSigrok() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

// The decoder set up from the argument text (as a PROtocol command reads it) and decoded over the
// loaded file.
struct Decoded {
    std::unique_ptr<ProtocolContext> c;
    std::string error;   // the key of the error the set-up raised
    // The text of every event of at least the level given, one line per text line.
    std::vector<std::string> Lines(int minimum = 1) const {
        std::vector<std::string> out;
        for (const ProtocolEvent& e : c->events)
            if (e.level >= minimum)
                for (const std::string& s : PROTO_ItemLines(c.get(), e.level, e.item)) out.push_back(s);
        return out;
    }
};

inline Decoded Decode(const std::string& arguments, int mode = PROTO_MODE_LIST) {
    Decoded d;
    struct Job {
        Decoded* d;
        int mode;
    } job{&d, mode};
    const int ok = CBF_RunOverText(arguments.c_str(), [](void* p) {
        auto* j = static_cast<Job*>(p);
        j->d->c = PROTO_Setup(PROTO_ReadTraceLine, PROTO_ReadTraceSample, j->mode);
    }, &job);
    // A command ended quietly is no failure, but gives no context either.
    if (!ok || !d.c) {
        const char* key = ok ? nullptr : CBF_LastRaisedKey();
        d.error = key ? key : "(quiet)";
        d.c.reset();
        return d;
    }
    TraceSource* s = ANA_FileSource();
    const std::int32_t first = *s->firstRecord, last = *s->lastRecord;
    EXPECT_EQ(PROTO_Decode(d.c.get(), s, 1, last - first + 1, first, last + 1), 1);
    return d;
}

}  // namespace proto

// The decoders on a loaded file: a temporary directory for the files.
class ProtoTest : public TraceViews {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        TraceViews::SetUp();
        char templ[] = "/tmp/zq7-proto-XXXXXX";
        dir = mkdtemp(templ);
    }
    void TearDown() override {
        PROTO_ResetWindowsForTests();
        ANA_ResetFileForTests();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        TraceViews::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // The waveform loaded as the Analyzer's file source.
    void Load(const proto::Wave& w) { ANA_LoadImage(w.DataFile()); }
};
