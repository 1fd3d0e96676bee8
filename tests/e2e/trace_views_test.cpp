// Every trace view of a recorded run against the digests trace_views_regenerate.sh keeps: on each
// CPU class the program's CRC loop wraps the ring many times and the routine it copies into a
// buffer, runs, and overwrites with another one is still in it; the same run into a ring that
// stops when full keeps its first cycles. Any change of how the simulator
// records its bus cycles must leave every byte of the lists, statistics, charts, the search, the
// CTS list and both trace files as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e_support.h"

using namespace e2e;

namespace {

#ifdef ZQ7_E2E_PROGRAMS
// The SHA-256 lines of the job's files in the directory, as sha256sum prints them.
std::string Digests(const std::filesystem::path& dir) {
    const std::string command = "cd '" + dir.string() + "' && sha256sum -- *.lst *.ad run.ax";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

TEST(TraceViewsE2e, EveryViewOfAWrappedRingWithRewrittenCodeStaysAsItWas) {
    const std::filesystem::path e2eDir = std::filesystem::path(ZQ7_SOURCE_DIR) / "tests/e2e";
    struct Class {
        const char* suffix;
        const char* cpu;
    };
    std::string all;
    for (const Class& c : {Class{"h8300", "H8300"}, Class{"h8300h", "H83048"}, Class{"h8300s", "H8S2377"}}) {
        SCOPED_TRACE(c.suffix);
        Dir dir;
        std::filesystem::copy_file(std::string(ZQ7_E2E_PROGRAMS) + "/tracerun-" + c.suffix + ".coff",
                                   dir.path / "tracerun.coff");
        dir.Write("trace_views_job.cmm", Read(e2eDir / "trace_views_job.cmm"));
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=SIM\n\n");
        const Result r = RunZq7(dir, {"-c", "c.zq7"},
                                std::string("SYStem.CPU ") + c.cpu +
                                    "\nSYStem.Up\nData.LOAD.COFF tracerun.coff\nDO trace_views_job.cmm\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // What the digests rest on: a full ring (its oldest record the ring's size back), and the
        // routine's buffer both written and fetched from inside it.
        EXPECT_NE(Read(dir.path / "list.lst").find("-0000001500 "), std::string::npos);
        const std::string found = Read(dir.path / "findall.lst");
        EXPECT_NE(found.find("wr-word"), std::string::npos) << found;
        EXPECT_NE(found.find("fetch"), std::string::npos) << found;
        // The ring that stops when full holds the run's first cycles, from the start-up's first fetch.
        EXPECT_NE(Read(dir.path / "stack.lst").find("+0000001500 "), std::string::npos);
        all += std::string(c.suffix) + "\n" + Digests(dir.path);
    }
    EXPECT_EQ(all, Read(e2eDir / "trace_views.expected"));
}
#endif

}  // namespace
