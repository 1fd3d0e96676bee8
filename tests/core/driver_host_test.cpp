#include <sys/stat.h>

#include <ctime>

#include "core/diag.h"
#include "core/hostdriver.h"
#include "driver_test_support.h"

using namespace drvtest;

namespace {

int HostConfig(const std::string& line) { return Send(0, DRV_CONFIG, line + std::string(1, '\0')); }

std::string PipeMode(int mode, const std::string& text) {
    Send(0, 5, std::string(1, static_cast<char>(mode)) + text + std::string(1, '\0'));
    return ReplyString(0, HOST_GetU16(HOST_GetReplyBuffer()));
}

}  // namespace

TEST_F(DriverLayer, HostConfigurationLines) {
    EXPECT_EQ(HostConfig("ID=lab"), 0);
    EXPECT_STREQ(HOST_InstanceId(), "lab");        // the default is replaced
    EXPECT_EQ(HostConfig("ID=2"), 0);
    EXPECT_STREQ(HOST_InstanceId(), "lab2");       // any other id is extended
    EXPECT_EQ(HostConfig("SYS=/opt/zq7"), 0);
    EXPECT_STREQ(HOST_SystemDir(), "/opt/zq7/");
    EXPECT_EQ(HostConfig("TMP=/var/tmp/"), 0);
    EXPECT_STREQ(HOST_TempDir(), "/var/tmp/");
    EXPECT_EQ(HostConfig("NOPIPE"), 0);
    EXPECT_TRUE(HOST_NoPipe());
    EXPECT_EQ(HostConfig("NOSELFTEST"), 0);
    EXPECT_TRUE(HOST_SelfTestFlag());
    EXPECT_EQ(HostConfig("SHELL=/bin/dash"), 0);
    EXPECT_EQ(HOST_ShellCommand(), "/bin/dash");
    // The values of DIAG that open the controller memory: there are none until this line.
    std::uint32_t service[4];
    EXPECT_FALSE(COM_DiagServiceCombination(service));
    EXPECT_EQ(HostConfig("DIAGSERVICE=0x5A,1,2,0xFFFFFFFF"), 0);
    ASSERT_TRUE(COM_DiagServiceCombination(service));
    EXPECT_EQ(service[0], 0x5Au);
    EXPECT_EQ(service[3], 0xFFFFFFFFu);
    COM_ResetDiagForTests();

    for (const std::string& bad : std::vector<std::string>{"BOGUS", "ID=" + std::string(40, 'x'), "SYS=" + std::string(80, 'd'),
                                                           "DIAGSERVICE=1,2,3", "DIAGSERVICE=1,2,3,4,5", "DIAGSERVICE=1,x,3,4"}) {
        EXPECT_EQ(HostConfig(bad), 32) << bad;
        EXPECT_EQ(HOST_GetU16(ReplyPayload()), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(ReplyPayload() + 2), "syntax error");
    }
    EXPECT_STREQ(HOST_SystemDir(), "/opt/zq7/");
}

TEST_F(DriverLayer, HostQueryLayout) {
    for (int s = 1; s <= 3; ++s) HOST_SetSlot(s, Recorder);
    HOST_SetSlot(4, nullptr);
    Scripts()[1].reply = "B";
    HOST_StartDrivers();
    ASSERT_EQ(Send(0, DRV_QUERY), 88);
    const std::uint8_t* p = ReplyPayload();
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 21);
    EXPECT_EQ(p[2], 38);
    EXPECT_EQ(p[64], 2);
    EXPECT_EQ(p[65], 0);
    EXPECT_EQ(ReplyString(66, 6), std::string("\x01" "B\xFF\xFF\0\0", 6));
    EXPECT_EQ(HOST_Slot(0).cls, 1);
}

TEST_F(DriverLayer, HostPipeRunsAShellCommandIntoAPrivateFile) {
    TempDir tmp;
    HOST_SetTempDir(tmp.path.c_str());
    Send(0, DRV_INIT);
    EXPECT_EQ(HOST_ShellCommand(), "/bin/sh");
    std::string run = PipeMode(2, "echo hi");
    ASSERT_EQ(run.size(), 8u);
    EXPECT_EQ(HOST_GetU32(ReplyPayload()), 1u);
    EXPECT_EQ(HOST_GetU32(ReplyPayload() + 4), 0u);   // exit status of the command

    std::string file = HOST_PipeFileName();
    ASSERT_EQ(file.rfind(tmp.path.string(), 0), 0u);
    EXPECT_NE(std::filesystem::path(file).parent_path(), tmp.path);   // never directly in the shared dir
    EXPECT_EQ(std::filesystem::path(file).filename(), "zq790000");
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(file).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(PipeMode(0, ""), std::string("\0hi\n", 4));
    EXPECT_EQ(PipeMode(0, ""), std::string(1, '\0'));   // the end: closed and deleted
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(HOST_PipeOpen());

    PipeMode(2, "exit 3");
    EXPECT_EQ(HOST_GetU32(ReplyPayload() + 4), 3u);
    EXPECT_TRUE(HOST_PipeOpen());

    // The shut-down leaves nothing behind in the temporary directory.
    EXPECT_EQ(Send(0, DRV_SHUTDOWN, std::string(1, '\0')), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path()));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
}

TEST_F(DriverLayer, HostPipeUsesTheConfiguredShell) {
    TempDir tmp;
    HOST_SetTempDir(tmp.path.c_str());
    HostConfig("SHELL=/bin/echo");
    Send(0, DRV_INIT);
    PipeMode(2, "echo hi");
    EXPECT_EQ(PipeMode(0, ""), std::string("\0-c echo hi\n", 12));

    HostConfig("NOPIPE");   // output goes nowhere; nothing to read
    PipeMode(2, "echo hi");
    EXPECT_EQ(PipeMode(0, ""), std::string(1, '\0'));
    HOST_ResetHostDriver();
}

TEST_F(DriverLayer, HostPipeLongOutputComesInChunks) {
    TempDir tmp;
    HOST_SetTempDir(tmp.path.c_str());
    Send(0, DRV_INIT);
    PipeMode(2, "head -c 5000 /dev/zero");
    EXPECT_EQ(PipeMode(0, "").size(), 4097u);
    EXPECT_EQ(PipeMode(0, "").size(), 905u);
    EXPECT_EQ(PipeMode(0, "").size(), 1u);
    HOST_ResetHostDriver();
}

TEST_F(DriverLayer, HostDateAndTime) {
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(Send(0, 6), 49);
    const std::uint8_t* p = ReplyPayload();
    std::time_t t = static_cast<std::time_t>(HOST_GetU32(p));
    EXPECT_GE(t, before);
    EXPECT_LE(t, before + 5);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int expect[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                           tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst > 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(HOST_GetU16(p + 4 + 2 * i), expect[i]) << i;
    EXPECT_GT(HOST_GetU16(p + 14), 100);   // years since 1900
    char text[32];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
    EXPECT_EQ(ReplyString(22, 24), std::string(text, 24));

    char buf[32];
    EXPECT_EQ(HOST_GetDateTimeText(buf), 24);
    EXPECT_EQ(std::strlen(buf), 24u);
}

TEST_F(DriverLayer, HostParametersAndEnvironment) {
    const char* args[] = {"", "alpha", "b"};
    HOST_SetCommandLine("x.zq7", args, 3);
    ASSERT_EQ(Send(0, 10), 2 + 6 + 2);
    EXPECT_EQ(HOST_GetU16(ReplyPayload()), 2);
    EXPECT_EQ(ReplyString(2, 8), std::string("alpha\0b\0", 8));

    EnvVar set("ZQ7_H2_TEST_VAR", "value 1");
    EXPECT_EQ(Send(0, 11, std::string("ZQ7_H2_TEST_VAR") + '\0'), 8);
    EXPECT_EQ(ReplyString(0, 8), std::string("value 1\0", 8));
    EnvVar unset("ZQ7_H2_TEST_UNSET", nullptr);
    EXPECT_EQ(Send(0, 11, std::string("ZQ7_H2_TEST_UNSET") + '\0'), 0);
}

TEST_F(DriverLayer, HostExitCodesAndQuietCodes) {
    HOST_SetSlot(1, Recorder);
    HOST_SetSlot(2, nullptr);
    HOST_StartDrivers();
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { Send(0, 9, std::string("\x05\0\0\0", 4)); }), -1);   // not armed
    EXPECT_EQ(Send(0, 8), 0);
    EXPECT_EQ(ExitCodeOf([] { Send(0, 9, std::string("\x05\0\0\0", 4)); }), 5);
    EXPECT_EQ(Trace(), "1:1");

    for (int code : {1, 7, 15, 18, 31, 38, 200}) EXPECT_EQ(Send(0, code), 0) << code;
    EXPECT_EQ(Send(0, 255), 1);
}

TEST_F(DriverLayer, HostExitRequest) {
    HOST_SetSlot(1, Recorder);
    HOST_SetSlot(2, nullptr);
    HOST_StartDrivers();
    Log().clear();
    EXPECT_EQ(ExitCodeOf([] { Send(0, 4, std::string("\x2A\0\0\0", 4)); }), 42);
    EXPECT_EQ(Trace(), "1:1");
}

TEST_F(DriverLayer, HostEventPoll) {
    EXPECT_EQ(Send(0, 34), 4);
    EXPECT_EQ(ReplyString(0, 4), "\xFF\xFF\xFF\xFF");
    HOST_SetDriverEventPending(true);
    EXPECT_EQ(Send(0, 37), 6);
    EXPECT_EQ(HOST_GetU16(ReplyPayload() + 4), 0x6101);
}

TEST_F(DriverLayer, HostForwardsScreenRequests) {
    // The Host driver calls the SCREEN entry itself, so the recorder sees slot 0 as current.
    HOST_SetSlot(4, Recorder);
    Scripts()[0].reply = "ok";
    EXPECT_EQ(Send(0, 35, "\x26pq"), 2);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].code, 0x26);
    EXPECT_EQ(Log()[0].payload, "pq");

    // Display lists: the SCREEN reply waits for the next list.
    Log().clear();
    Scripts()[0].reply = "WXYZ";
    EXPECT_EQ(Send(0, 33, "\x05list"), 4);
    EXPECT_EQ(ReplyString(0, 4), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(Send(0, 33, "\x05more"), 4);
    EXPECT_EQ(ReplyString(0, 4), "WXYZ");
    EXPECT_EQ(Trace(), "0:5 0:5");
}

TEST_F(DriverLayer, HostAddressesAndVersion) {
    EXPECT_EQ(Send(0, 12), 0);   // the link resolves no address yet
    int n = Send(0, 13);
    EXPECT_TRUE(n == 0 || n == 8) << n;
    if (n == 8) {
        EXPECT_EQ(ReplyString(6, 2), std::string(2, '\0'));
    }
    EXPECT_EQ(Send(0, 16), 0);   // no debug-interface node

    n = Send(0, 14);
    std::string path = reinterpret_cast<const char*>(ReplyPayload());
    EXPECT_EQ(path, std::filesystem::read_symlink("/proc/self/exe").string());
    std::string banner = reinterpret_cast<const char*>(ReplyPayload() + path.size() + 1);
    EXPECT_EQ(banner.substr(banner.size() - 4), "Host");
    EXPECT_EQ(n, static_cast<int>(path.size() + banner.size() + 2));
}
