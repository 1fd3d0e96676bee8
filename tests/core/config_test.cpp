#include "core/driver_names.h"
#include "driver_test_support.h"

using namespace drvtest;

namespace {

// Lines HOST_ReadConfigLine returns for a file's text.
std::vector<std::string> Lines(const std::string& text) {
    TempDir tmp;
    std::FILE* f = std::fopen(tmp.Write("c.zq7", text).c_str(), "r");
    std::vector<std::string> out;
    char buf[HOST_CONFIG_LINE + 1];
    while (HOST_ReadConfigLine(buf, sizeof buf, f)) out.emplace_back(buf);
    std::fclose(f);
    return out;
}

// Reads a configuration text; returns the exit code (-1 when reading completed).
int ReadConfig(const std::string& text) {
    TempDir tmp;
    std::string path = tmp.Write("config.zq7", text);
    return ExitCodeOf([&] { HOST_ReadConfigFile(std::fopen(path.c_str(), "r")); });
}

}  // namespace

TEST_F(DriverLayer, ConfigLineCommentsAndTrailingBlanks) {
    EXPECT_EQ(Lines("; whole line\nA=1 ; cut\n   ; only a comment\nB=2 \t\r\n"),
              (std::vector<std::string>{"A=1", "", "B=2"}));
}

TEST_F(DriverLayer, ConfigLineSubstitution) {
    const char* args[] = {"", "first", "second"};
    HOST_SetCommandLine("", args, 3);
    EnvVar home("HOME", "/home/tester");
    EnvVar nested("ZQ7_H2_NESTED", "x${HOME}");
    EnvVar unset("ZQ7_H2_UNSET", nullptr);
    EXPECT_EQ(Lines("P=${1},${2},${3},${0}.\nH=${HOME}/w\nN=${ZQ7_H2_NESTED}\nU=[${ZQ7_H2_UNSET}]\nO=${open\n"),
              (std::vector<std::string>{"P=first,second,,.", "H=/home/tester/w", "N=x/home/tester", "U=[]",
                                        "O=${open"}));
    HOST_SetCommandLine("", nullptr, 1);
    EXPECT_EQ(Lines("W=${1}!\n"), (std::vector<std::string>{"W=!"}));
}

TEST_F(DriverLayer, ConfigLineSelfReferenceStopsAtTheLineLimit) {
    EnvVar grow("ZQ7_H2_GROW", "a${ZQ7_H2_GROW}");
    EnvVar same("ZQ7_H2_SAME", "${ZQ7_H2_SAME}");
    auto lines = Lines("G=${ZQ7_H2_GROW}\nS=${ZQ7_H2_SAME}\n" + std::string(400, 'L') + "\nnext\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), static_cast<std::size_t>(HOST_CONFIG_LINE));
    EXPECT_EQ(lines[0].substr(0, 5), "G=aaa");
    EXPECT_EQ(lines[1], "S=${ZQ7_H2_SAME}");
    EXPECT_EQ(lines[2], std::string(HOST_CONFIG_LINE, 'L'));
    EXPECT_EQ(lines[3], "next");
}

TEST_F(DriverLayer, ConfigSectionsFillSlotsAndSendLines) {
    HOST_SetSlot(7, Recorder);   // SOUND
    EXPECT_EQ(ReadConfig("; demo\n\nSOUND=\nONE\n; comment inside\nTWO=2\n   ; ends it\nPRINTER=PS\n\n"
                         "PRINTER=LJ\n\nLINK=whatever\n"),
              -1);
    EXPECT_EQ(Trace(), "7:2 7:2");
    EXPECT_EQ(Log()[0].payload, std::string("ONE\0", 4));
    EXPECT_EQ(Log()[0].length, 5);    // code, text and its zero
    EXPECT_EQ(Log()[1].payload, std::string("TWO=2\0", 6));
    EXPECT_EQ(HOST_Slot(10).entry, HOST_FindNamedDriver("PS", 8));
    EXPECT_EQ(HOST_Slot(11).entry, HOST_FindNamedDriver("LJ", 8));
    EXPECT_EQ(HOST_Slot(15).entry, &HOST_NullDriver);
}

TEST_F(DriverLayer, ConfigLinkSlotsAndInstances) {
    EXPECT_EQ(ReadConfig("RCL=\n\nRCL=NETASSIST\n\nASSIST=NETASSIST\n\nIC=NETASSIST\n\nREMOTE=NETASSIST\n\nSOUND=OFF\n"), -1);
    EXPECT_EQ(HOST_Slot(10).entry, &HOST_QueryOnlyDriver);
    EXPECT_EQ(HOST_Slot(10).slotWord, 0u);
    EXPECT_EQ(HOST_Slot(11).entry, HOST_FindNamedDriver("NETASSIST", 8));
    EXPECT_EQ(HOST_Slot(11).slotWord, 1u);
    EXPECT_EQ(HOST_Slot(12).slotWord, 9u);
    EXPECT_EQ(HOST_Slot(13).slotWord, 10u);
    EXPECT_EQ(HOST_Slot(14).slotWord, 8u);
    EXPECT_EQ(HOST_Slot(7).entry, &HOST_NullDriver);
    // Requests now reach the two remote-control clients, ASSIST and InterCom.
    Send(1, DRV_QUERY);
    int sends = 0;
    for (const auto& c : TEST_LinkCalls()) sends += c.what == "send";
    EXPECT_EQ(sends, 4);
}

TEST_F(DriverLayer, ConfigAdapterOptions) {
    EXPECT_EQ(ReadConfig("RXN=\n"), -1);
    EXPECT_EQ(HOST_Slot(8).entry, &HOST_AdapterDriver);
    TEST_SetLinkOptionsResult(1);
    EXPECT_EQ(ReadConfig("RXN=NODE=box\n"), -1);
    EXPECT_EQ(HOST_Slot(8).entry, &HOST_NullDriver);
    EXPECT_EQ(TEST_LinkCalls().back().text, "NODE=box");
    TEST_SetLinkOptionsResult(2);
    EXPECT_EQ(ReadConfig("RXN=junk\n"), 2);
    EXPECT_TRUE(BoxShown("RXN=junk (illegal command)"));
}

TEST_F(DriverLayer, ConfigFailures) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"FOO=1\n", "FOO=1 (illegal command)"},
        {"PRINTER=XYZ\n", "FATAL ERROR selecting device-driver XYZ"},
        {"MOUSE=REMOTE\n", "redirection of i/o not possible"},
        {"BOOT=\n", ""},                                  // keeps the null driver: fine
        {"MOUSE=\nWHEEL\n", "WHEEL (error:syntax error)"},
        {"$INCLUDE /nonexistent/zq7-h2.zq7\n", "/nonexistent/zq7-h2.zq7 not found"},
    };
    for (const auto& c : cases) {
        ResetAll();
        int code = ReadConfig(c.text);
        if (c.message.empty()) {
            EXPECT_EQ(code, -1) << c.text;
        } else {
            EXPECT_EQ(code, 2) << c.text;
            EXPECT_TRUE(BoxShown(c.message)) << c.text << " -> " << (GUI_ShownBoxes().empty() ? "" : GUI_ShownBoxes()[0]);
        }
    }
    ResetAll();
    HOST_SetSlot(1, nullptr);
    EXPECT_EQ(ReadConfig("BOOT=\n"), 2);
    EXPECT_TRUE(BoxShown("BOOT= (no such driver)"));
    ResetAll();
    EXPECT_EQ(ReadConfig("PRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n\nPRINTER=PS\n"), 2);
    EXPECT_TRUE(BoxShown("PRINTER=PS (no such driver)"));
}

TEST_F(DriverLayer, ConfigIncludeReadsOnAndIsBounded) {
    TempDir tmp;
    HOST_SetSlot(7, Recorder);
    tmp.Write("inc.zq7", "SOUND=\nFROM-INCLUDE\n");
    std::string main = tmp.Write("main.zq7", "$INCLUDE " + (tmp.path / "inc.zq7").string() + "\nPRINTER=PS\n");
    EXPECT_EQ(ExitCodeOf([&] { HOST_ReadConfigFile(std::fopen(main.c_str(), "r")); }), -1);
    EXPECT_EQ(Trace(), "7:2");
    EXPECT_EQ(HOST_Slot(10).entry, HOST_FindNamedDriver("PS", 8));

    // Relative to the system directory when the name alone does not open.
    ResetAll();
    HOST_SetSlot(7, Recorder);
    HOST_SetSystemDir(tmp.path.c_str());
    EXPECT_EQ(ReadConfig("$INCLUDE inc.zq7\n"), -1);

    // A file that includes itself ends with a configuration error, not a stack overflow.
    ResetAll();
    std::string self = (tmp.path / "self.zq7").string();
    tmp.Write("self.zq7", "$INCLUDE " + self + "\n");
    EXPECT_EQ(ExitCodeOf([&] { HOST_ReadConfigFile(std::fopen(self.c_str(), "r")); }), 2);
    EXPECT_TRUE(BoxShown("(includes nested too deeply)"));
}

TEST_F(DriverLayer, EnvironmentSettings) {
    EnvVar sys("ZQ7SYS", "/opt/zq7");
    EnvVar tmpv("ZQ7TMP", nullptr);
    EnvVar temp("TEMP", nullptr);
    EnvVar tmp("TMP", "/scratch");
    EnvVar id("ZQ7ID", std::string(45, 'i').c_str());
    HOST_ReadEnvironment();
    EXPECT_STREQ(HOST_SystemDir(), "/opt/zq7/");
    EXPECT_STREQ(HOST_TempDir(), "/scratch/");
    EXPECT_EQ(std::string(HOST_InstanceId()), std::string(39, 'i'));
    char buf[64];
    EXPECT_EQ(HOST_CopyInstanceId(buf), 40);
}

TEST_F(DriverLayer, EnvironmentLimits) {
    {
        EnvVar sys("ZQ7SYS", std::string(79, 's').c_str());
        EXPECT_EQ(ExitCodeOf([] { HOST_ReadEnvironment(); }), -1);
    }
    {
        EnvVar sys("ZQ7SYS", std::string(80, 's').c_str());
        EXPECT_EQ(ExitCodeOf([] { HOST_ReadEnvironment(); }), 2);
        EXPECT_TRUE(BoxShown("ZQ7SYS too long"));
    }
    {
        EnvVar sys("ZQ7SYS", nullptr);
        EnvVar tmpv("ZQ7TMP", std::string(80, 't').c_str());
        EXPECT_EQ(ExitCodeOf([] { HOST_ReadEnvironment(); }), 2);
        EXPECT_TRUE(BoxShown("ZQ7TMP too long"));
    }
}

TEST_F(DriverLayer, FindConfigFileNamesAndFallbacks) {
    TempDir tmp;
    std::string path = tmp.Write("my.zq7", "PRINTER=PS\n");
    EnvVar cfg("ZQ7CONFIG", nullptr);
    EnvVar sys("ZQ7SYS", tmp.path.c_str());
    HOST_SetCommandLine((path + ",start.cmm").c_str(), nullptr, 1);
    EXPECT_EQ(HOST_FindConfigFile(), 0);
    EXPECT_EQ(HOST_Slot(10).entry, HOST_FindNamedDriver("PS", 8));
    EXPECT_STREQ(HOST_StartScriptName(), "start.cmm");

    // No name: ZQ7CONFIG, stored as the given name.
    ResetAll();
    {
        EnvVar named("ZQ7CONFIG", (path + ",go.cmm").c_str());
        EXPECT_EQ(HOST_FindConfigFile(), 0);
        EXPECT_STREQ(HOST_StartScriptName(), "go.cmm");
    }

    // Neither: config.zq7 here, then in the system directory.
    ResetAll();
    tmp.Write("config.zq7", "PRINTER=LJ\n");
    std::filesystem::path cwd = std::filesystem::current_path();
    TempDir empty;
    std::filesystem::current_path(empty.path);
    EXPECT_EQ(HOST_FindConfigFile(), 0);
    EXPECT_EQ(HOST_Slot(10).entry, HOST_FindNamedDriver("LJ", 8));

    ResetAll();
    EnvVar nosys("ZQ7SYS", nullptr);
    EXPECT_EQ(ExitCodeOf([] { HOST_FindConfigFile(); }), 2);
    EXPECT_TRUE(BoxShown("config.zq7 not found"));
    std::filesystem::current_path(cwd);
}

TEST_F(DriverLayer, RemoteSectionWrapsHostAndFileSlots) {
    TempDir tmp;
    std::string path = tmp.Write("r.zq7", "REMOTE=NETASSIST\n");
    HOST_SetCommandLine(path.c_str(), nullptr, 1);
    EXPECT_EQ(HOST_FindConfigFile(), 10);
    EXPECT_EQ(HOST_RemoteSlot(), 10);
    EXPECT_NE(HOST_Slot(0).entry, &HOST_HostDriver);
    EXPECT_EQ(Send(0, DRV_QUERY), 88);   // the wrapper still answers as the Host driver
}
