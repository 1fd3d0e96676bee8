// The diagnostic bus commands and the JTAG loader as a user meets them: zq7 on the simulated
// adapter, whose controller holds the internal buses and a JTAG chain behind its port.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "link/firmware_file.h"

using namespace e2e;

namespace {

TEST(BusE2e, BusCommandsTestsAndTheJamLoaderReachTheSimulatedController) {
    Dir dir;
    std::filesystem::create_directory(dir.path / "sys");
    WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
    // The manual, for the messages' texts.
    std::filesystem::copy_file(std::string(ZQ7_BINARY_DIR) + "/man.zq7", dir.path / "sys" / "man.zq7");
    std::filesystem::copy_file(std::string(ZQ7_JAM_DIR) + "/chain.jam", dir.path / "chain.jam");
    std::filesystem::copy_file(std::string(ZQ7_JAM_DIR) + "/chain.jbc", dir.path / "chain.jbc");
    dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=48\nSIMSTUCK=FD:1005 FF\n\n");
    dir.Write("run.cmm",
              "BUSSET FI:100 0x12\n"
              "PRINT \"@fi \" BUS_FIREAD(0x100)\n"
              "BUSSET FD:0--0F %WORD 0x55AA\n"
              "BUSSAVE fd.bin FD:0--0F\n"
              "BUSSET PB:10 0x77\n"
              "PRINT \"@pb \" BUS_PBREAD(0x10)\n"
              "BUSTEST FD:10000--1FFFF /Long /Repeat 2\n"
              "PRINT \"@pass \" FOUND()\n"
              "BUSTEST FD:1000--1FFF\n"
              "PRINT \"@stuck \" FOUND()\n"
              "LOADJAM chain.jam 0x1000 /A PROGRAM\n"
              "PRINT \"@jam \" JAM_EXIT_CODE() \" \" JAM_EXPORT_VALUE(0)\n"
              "LOADJBC chain.jbc 0x1000 /A VERIFY\n"
              "PRINT \"@jbc \" JAM_EXIT_CODE()\n"
              "QUIT\n");
    const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("@fi 12"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@pb 77"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir.path / "fd.bin"), std::string("\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55\xAA\x55", 16));
    EXPECT_NE(r.out.find("@pass FALSE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fail 05/FF at FD:000001005"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@stuck TRUE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Exit code = 0 ... Success"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@jam 0 1234A0DD"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@jbc 0"), std::string::npos) << r.out;
}

// A Jam file that walks the stable states and leaves its scans in the pauses (IRSTOP, DRSTOP),
// checked against the states the chain model's TAP went through: the standard paths, the update
// of a scan left in its pause only when the TAP goes on, and the program's word verified; the
// compiled form walks the same way.
TEST(BusE2e, TheJamPlayerWalksTheStandardPathsAndEndsScansInThePauses) {
    const std::string walk =
        "IDLE\n"                                                                      // the zero byte of the port's opening
        "DRSELECT\nIRSELECT\nRESET\n"                                                 // STATE RESET
        "IDLE\n"                                                                      // IDLE
        "DRSELECT\nDRCAPTURE\nDREXIT1\nDRPAUSE\n"                                   // STATE DRPAUSE
        "DREXIT2\nDRUPDATE\nDRSELECT\nIRSELECT\nIRCAPTURE\nIREXIT1\nIRPAUSE\n"       // STATE IRPAUSE
        "IREXIT2\nIRUPDATE\nIDLE\n"                                                 // STATE IDLE
        "DRSELECT\nIRSELECT\nIRCAPTURE\nIRSHIFT\nIREXIT1\nIRPAUSE\n"                 // IRSCAN, IRSTOP IRPAUSE
        "IREXIT2\nIRUPDATE\nDRSELECT\nDRCAPTURE\nDRSHIFT\nDREXIT1\nDRPAUSE\n"        // DRSCAN, DRSTOP DRPAUSE
        "DREXIT2\nDRUPDATE\nIDLE\n"                                                 // STATE IDLE
        "DRSELECT\nIRSELECT\nIRCAPTURE\nIRSHIFT\nIREXIT1\nIRUPDATE\nIDLE\n"         // IRSCAN, IRSTOP IDLE
        "DRSELECT\nDRCAPTURE\nDRSHIFT\nDREXIT1\nDRPAUSE\n"                           // DRSCAN
        "DREXIT2\nDRUPDATE\nDRSELECT\nIRSELECT\nRESET\n"                             // STATE RESET
        "IDLE\nDRSELECT\nIRSELECT\nIRCAPTURE\nIREXIT1\nIRPAUSE\n"                    // STATE IRPAUSE
        "IREXIT2\nIRUPDATE\nDRSELECT\nDRCAPTURE\nDREXIT1\nDRPAUSE\n"                 // STATE DRPAUSE
        "DREXIT2\nDRUPDATE\nDRSELECT\nIRSELECT\nRESET\n";                            // the reset at the end
    for (const char* file : {"pauses.jam", "pauses.jbc"}) {
        Dir dir;
        std::filesystem::create_directory(dir.path / "sys");
        WriteFirmware((dir.path / "sys" / "fcch8s.zq7").string(), {}, {});
        std::filesystem::copy_file(std::string(ZQ7_JAM_DIR) + "/" + file, dir.path / file);
        dir.Write("c.zq7", "SCREEN=\n\nKEY=\n\nRXN=\nSIMADAPTER=48\nSIMTAPLOG=" + (dir.path / "tap.log").string() + "\n\n");
        dir.Write("run.cmm", std::string(std::string(file).ends_with(".jam") ? "LOADJAM " : "LOADJBC ") + file +
                                 " 0x1000 /A RUN\n"
                                 "PRINT \"@jam \" JAM_EXIT_CODE() \" \" JAM_EXPORT_VALUE(0)\n"
                                 "QUIT\n");
        const Result r = RunZq7(dir, {"-c", "c.zq7,run.cmm"}, "", {"ZQ7SYS=" + (dir.path / "sys").string() + "/"}, 60);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("@jam 0 5EED1234"), std::string::npos) << file << r.out;
        EXPECT_EQ(Read(dir.path / "tap.log"), walk) << file;
    }
}

}  // namespace
