#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/driver.h"
#include "link/link_fixture.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/driver_reply.h"
#include "link/transport/named_lock.h"

namespace {

class AdapterDriver : public LinkFixture {
protected:
    std::uint8_t request[512] = {};
    std::uint8_t reply[512] = {};

    // One driver request: the reply's length.
    int Request(std::uint8_t code, const char* text = "") {
        const std::size_t n = std::strlen(text);
        HOST_PutU16(request, static_cast<std::uint32_t>(n + 2));
        request[2] = code;
        std::memcpy(request + 3, text, n + 1);
        std::memset(reply, 0xEE, sizeof reply);
        std::uint32_t word = 0;
        LINK_AdapterDriver(request, reply, &word);
        return HOST_GetU16(reply);
    }
    std::string ReplyText(int offset = 0) const { return reinterpret_cast<const char*>(reply + 2 + offset); }
    const AdapterConfig& Config() const { return LINK_AdapterConfiguration(); }
};

TEST_F(AdapterDriver, KeywordsOfTheSection) {
    struct Row {
        std::vector<const char*> lines;
        int kind;
        std::uint32_t port;
        std::int32_t mask;
    } rows[] = {
        {{"USE=101"}, ADAPTER_KIND_ISA, 0x350, 5},
        {{"EPP", "LPT2"}, ADAPTER_KIND_EPP, 0x278, -1},
        {{"LPT2"}, ADAPTER_KIND_FAST, 0x278, -1},
        {{"PARPORT=2"}, ADAPTER_KIND_FAST, 0x350, -1},
        {{"ADDRESS=0x3BC", "ECP"}, ADAPTER_KIND_ECP, 0x3BC, -1},
        {{"USB"}, ADAPTER_KIND_DEBUG_INTERFACE, 0, -1},
    };
    for (const Row& r : rows) {
        LINK_ResetAdapterForTests();
        for (const char* line : r.lines) EXPECT_EQ(Request(DRV_CONFIG, line), 0) << line;
        EXPECT_EQ(Config().kind, r.kind) << r.lines[0];
        EXPECT_EQ(Config().portAddress, r.port) << r.lines[0];
        EXPECT_EQ(Config().sharingMask, r.mask) << r.lines[0];
    }
    LINK_ResetAdapterForTests();
    for (const char* line : {"NET", "NODE=box1", "PORT=21000", "HOSTPORT=21001", "ETHERADDRESS=00-11-22-33-44-FF",
                             "NUMBER=2", "NOWARP", "NOPIPE", "BROADCAST", "PACKLEN=512", "POOL=a,b"})
        EXPECT_EQ(Request(DRV_CONFIG, line), 0) << line;
    EXPECT_TRUE(Config().ethernet);
    EXPECT_FALSE(Config().compress);
    EXPECT_EQ(Config().netPort, 21000);
    EXPECT_EQ(Config().hostPort, 21001);
    EXPECT_EQ(Config().etherAddress[5], 0xFF);
    EXPECT_EQ(Config().deviceNumber, 1);
    EXPECT_EQ(Config().nodes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Config().node, "a");

    for (const char* bad : {"NUMBER=0", "ADDRESS=0", "PARPORT=0", "ETHERADDRESS=00-11-22-33-44",
                            "ETHERADDRESS=00-11-22-33-44-55-66", "ETHERADDRESS=00-11-22-33-44-101", "USE=102",
                            "PACKLEN=0x10", "PORT=abc", "LPT4", "NOTHING"}) {
        EXPECT_EQ(Request(DRV_CONFIG, bad), LINK_SYNTAX_REPLY) << bad;
        EXPECT_EQ(HOST_ReplyText(reply), "syntax error") << bad;
    }
    // The simulated adapter's own line is still taken.
    EXPECT_EQ(Request(DRV_CONFIG, "SIMADAPTER=34"), 0);
}

TEST_F(AdapterDriver, QueryDescribesTheAdapter) {
    ASSERT_EQ(Request(DRV_QUERY), ADAPTER_QUERY_SIZE);
    EXPECT_EQ(reply[2], 1);
    EXPECT_EQ(reply[3], 0x12);
    EXPECT_EQ(ReplyText(2), "&RXN");
    EXPECT_EQ(reply[2 + 63], 0);
    EXPECT_EQ(Request(9), 1);
    EXPECT_EQ(reply[2], 9);
}

// The lock files of one test in a folder of its own while it runs: another run of the suite on
// the machine takes the same lock names.
struct OwnLockFolder {
    std::string folder, before;
    bool had = false;
    OwnLockFolder() {
        char templ[] = "/tmp/zq7-locks-XXXXXX";
        folder = mkdtemp(templ);
        if (const char* t = std::getenv("TMPDIR")) had = true, before = t;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~OwnLockFolder() {
        if (had) setenv("TMPDIR", before.c_str(), 1);
        else unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

TEST_F(AdapterDriver, InstancesSharingTheAdapterTakeTheirOwnLocks) {
    const OwnLockFolder locks;
    Request(DRV_CONFIG, "ADDRESS=0x7F0");
    Request(DRV_CONFIG, "NUMBER=3");
    const std::string first = LINK_AdapterLockName(0);
    EXPECT_EQ(first, "quarnex-icd-rxn-2032-2-mutex");
    // Another program holds the adapter.
    int other = LINK_TakeNamedLock(first, 0);
    ASSERT_GE(other, 0);
    std::string failure;
    EXPECT_EQ(LINK_AdapterTakeInstanceLocks(&failure), ADAPTER_OPEN_PROTOCOL);
    EXPECT_EQ(failure, "QUARNEX already in use");

    Request(DRV_CONFIG, "USE=11");
    EXPECT_EQ(LINK_AdapterTakeInstanceLocks(&failure), 0);
    EXPECT_EQ(LINK_AdapterInstance(), 1);
    EXPECT_EQ(LINK_AdapterLockName(1), "quarnex-icd-rxn-2032-2-1-mutex");
    EXPECT_EQ(LINK_TakeNamedLock(LINK_AdapterLockName(1), 0), NAMED_LOCK_BUSY);
    Request(DRV_SHUTDOWN);
    int mine = LINK_TakeNamedLock(LINK_AdapterLockName(1), 0);
    EXPECT_GE(mine, 0);
    LINK_ReleaseNamedLock(mine);
    LINK_ReleaseNamedLock(other);
    // With the adapter free, the first instance is 0.
    EXPECT_EQ(LINK_AdapterTakeInstanceLocks(&failure), 0);
    EXPECT_EQ(LINK_AdapterInstance(), 0);
    // A simulated adapter opens without any lock: every program has its own.
    Request(DRV_SHUTDOWN);
    other = LINK_TakeNamedLock(first, 0);
    EXPECT_EQ(Request(DRV_INIT), 0);
    LINK_ReleaseNamedLock(other);
}

// A lock goes with the process that held it: one killed while holding it leaves it free.
TEST(NamedLock, AKilledHoldersLockIsFree) {
    const std::string name = "zq7-test-lock-" + std::to_string(getpid());
    int taken[2];
    ASSERT_EQ(pipe(taken), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char held = LINK_TakeNamedLock(name, 0) >= 0 ? 1 : 0;
        (void)!write(taken[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(taken[0], &held, 1), 1);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(LINK_TakeNamedLock(name, 0), NAMED_LOCK_BUSY);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    int mine = LINK_TakeNamedLock(name, 0);
    EXPECT_GE(mine, 0);
    LINK_ReleaseNamedLock(mine);
    close(taken[0]);
    close(taken[1]);
    std::remove(LINK_NamedLockPath(name).c_str());
}

}  // namespace
