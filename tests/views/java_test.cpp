#include "views/java.h"

#include "../debug/runcontrol_fixture.h"
#include "debug/linestep.h"
#include "views/disasm.h"

namespace {

struct MapRow {
    std::uint32_t start, end, flags;
    bool operator==(const MapRow& o) const { return start == o.start && end == o.end && flags == o.flags; }
};

std::vector<MapRow> Rows() {
    std::vector<MapRow> rows;
    for (const JavaMapEntry& e : JAVA_Map()) rows.push_back({e.start, e.end, e.flags});
    return rows;
}

TEST_F(RunControl, JavaMapEditsSplitMergeAndImply) {
    struct Case {
        const char* commands;
        std::vector<MapRow> map;
    } cases[] = {
        {"Java.MAP.ByteCode 0x1000--0x1FFF",
         {{0, 0xFFF, 0}, {0x1000, 0x1FFF, JAVA_BYTECODE}, {0x2000, 0xFFFFFFFF, 0}}},
        {"Java.MAP.ByteCode 0x1000--0x1FFF\nJava.MAP.NoByteCode 0x1000--0x1FFF", {{0, 0xFFFFFFFF, 0}}},
        // A descriptor goes only where the interpreter is.
        {"Java.MAP.IP STATIC 0x100 0x1000--0x1FFF", {{0, 0xFFFFFFFF, 0}}},
        {"Java.MAP.VM 0x1000--0x1FFF\nJava.MAP.IP STATIC 0x100 0x1800--0x2FFF",
         {{0, 0xFFF, 0}, {0x1000, 0x17FF, JAVA_VM}, {0x1800, 0x1FFF, JAVA_VM | JAVA_IP}, {0x2000, 0xFFFFFFFF, 0}}},
        {"Java.MAP.VM 0x1000--0x1FFF\nJava.MAP.IP STATIC 0x100 0x1000--0x1FFF\nJava.MAP.IP NONE 0x1000--0x1FFF",
         {{0, 0xFFF, 0}, {0x1000, 0x1FFF, JAVA_VM}, {0x2000, 0xFFFFFFFF, 0}}},
        // A stop point is interpreter code.
        {"Java.MAP.VMStop 0x3000", {{0, 0x2FFF, 0}, {0x3000, 0x3000, JAVA_VM | JAVA_VMSTOP}, {0x3001, 0xFFFFFFFF, 0}}},
        {"Java.MAP.VM\nJava.MAP.NoVM 0x0--0xFF", {{0, 0xFF, 0}, {0x100, 0xFFFFFFFF, JAVA_VM}}},
        {"Java.MAP.VMStop 0x3000\nJava.MAP.ByteCode 0x1000--0x1FFF\nJava.RESet", {{0, 0xFFFFFFFF, 0}}},
    };
    for (const Case& c : cases) {
        JAVA_ResetForTests();
        std::string text = c.commands;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            EXPECT_EQ(Run(text.substr(at, nl - at)), "") << text;
            at = nl + 1;
        }
        EXPECT_EQ(Rows(), c.map) << c.commands;
    }
    EXPECT_EQ(Run("Java.MAP.IP REGISTER CCX 0x0--0xF"), "##EMU_WRONGREG");
    EXPECT_EQ(Run("Java.MAP.IP SOMEWHERE"), "##cbf_invkeyw");
}

TEST_F(RunControl, JavaBytecodeAddresses) {
    EXPECT_EQ(Run("Java.MAP.ByteCode 0x1000--0x1FFF"), "");
    // The bytecode class needs no map and no awareness; the map only counts while awareness is on.
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x5000, ACCESS_BYTECODE_CLASS}), 1);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1800, ACCESS_P}), 0);
    EXPECT_EQ(Run("Go.Java"), "##cbf_lockcomm");
    EXPECT_EQ(Run("Java.ON"), "");
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x1800, ACCESS_P}), 1);
    EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{0x2000, ACCESS_P}), 0);
    // The disassembly service decodes bytecode there.
    std::uint8_t code[32] = {0x10, 0x05};
    EXPECT_EQ(DIS_Disassemble(AddressValue{0x1800, ACCESS_P}, code, 1, 0).length, 2u);
    std::uint32_t length = 0;
    EXPECT_EQ(JAVA_MapLookup(AddressValue{0x1800, ACCESS_P}, &length), JAVA_BYTECODE);
    EXPECT_EQ(length, 0x800u);
    EXPECT_EQ(Run("Java.RESet"), "");
    for (std::uint32_t a : {0x0u, 0x1000u, 0x1800u, 0xFFFFFFFFu})
        EXPECT_EQ(JAVA_IsBytecodeAddress(AddressValue{a, ACCESS_P}), 0) << a;
    // The system reset empties the map too.
    EXPECT_EQ(Run("Java.MAP.ByteCode 0x1000--0x1FFF"), "");
    EXPECT_EQ(Raised([] { EMU_ResetSequence(0); }), "");
    EXPECT_EQ(JAVA_Map().size(), 1u);
}

// The interpreter at 0x1000--0x1FFF, with the PC in it and ER6 = 0x8004, R5 = 0x1234.
class JavaIp : public RunControl {
protected:
    void SetUp() override {
        RunControl::SetUp();
        const std::uint8_t words[] = {0x00, 0x00, 0x40, 0x10,    // 0x8000: the frame slot
                                      0x00, 0x00, 0x40, 0x20};   // 0x8004: the static
        EMU_WriteMemoryBlock(AddressValue{0x8000, ACCESS_D}, sizeof words, 1, words, 0);
        RegisterBlock& r = LINK_Registers(0);
        r.w[REG_ER0 + 6] = 0x8004;
        r.w[REG_ER0 + 5] = 0x1234;
        r.w[REG_PC] = 0x1100;
        LINK_DeriveRegisterViews(r);
        r.w[REG_VALID] = 1;
        ASSERT_EQ(Run("Java.ON"), "");
        ASSERT_EQ(Run("Java.MAP.VM 0x1000--0x1FFF"), "");
    }
    void TearDown() override {
        JAVA_ResetForTests();
        RunControl::TearDown();
    }
};

TEST_F(JavaIp, DescriptorsGiveTheVmInstructionPointer) {
    struct Case {
        const char* ip;
        std::uint32_t value;
        const char* column;
    } cases[] = {
        {"REGISTER R5", 0x1234, " vm REGISTER R5"},
        {"REGISTER ER6", 0x8004, " vm REGISTER ER6"},
        {"FRAME ER6 -4", 0x4010, " vm FRAME ER6 -0x4"},
        {"STATIC 0x8004", 0x4020, " vm STATIC 0x8004"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("Java.MAP.IP ") + c.ip + " 0x1000--0x1FFF"), "") << c.ip;
        JAVA_UpdateAtStop();
        EXPECT_TRUE(JAVA_VmIpValid()) << c.ip;
        EXPECT_EQ(JAVA_VmIp(), c.value) << c.ip;
        const std::vector<std::string> rows = JAVA_MapListRows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_NE(rows[2].find(c.column), std::string::npos) << rows[2];
    }
    // Outside the interpreter, without awareness, without a descriptor, or with the registers
    // gone, the pointer is not known.
    LINK_Registers(0).w[REG_PC] = 0x2000;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    JAVA_UpdateAtStop();
    EXPECT_FALSE(JAVA_VmIpValid());
    LINK_Registers(0).w[REG_PC] = 0x1100;
    LINK_DeriveRegisterViews(LINK_Registers(0));
    JAVA_UpdateAtStop();
    EXPECT_TRUE(JAVA_VmIpValid());
    LINK_Registers(0).w[REG_VALID] = 0;
    EXPECT_FALSE(JAVA_VmIpValid());
    LINK_Registers(0).w[REG_VALID] = 1;
    ASSERT_EQ(Run("Java.OFF"), "");
    JAVA_UpdateAtStop();
    EXPECT_FALSE(JAVA_VmIpValid());
    ASSERT_EQ(Run("Java.ON"), "");
    ASSERT_EQ(Run("Java.MAP.IP NONE 0x1000--0x1FFF"), "");
    JAVA_UpdateAtStop();
    EXPECT_FALSE(JAVA_VmIpValid());
}

TEST_F(JavaIp, StepOverNeedsBreakpoints) {
    ASSERT_EQ(Run("Java.MAP.IP STATIC 0x8004 0x1000--0x1FFF"), "");
    JAVA_UpdateAtStop();
    ASSERT_TRUE(JAVA_VmIpValid());
    EMU_State().bpValidity = -1;
    EXPECT_EQ(Raised([] { EMU_StepOverCall(); }), "#emu_bpinvalid");
    EMU_State().bpValidity = 0;
}

TEST_F(RunControl, SetupDisLimitsAndKeywords) {
    EXPECT_EQ(Run("SETUP.DIS 17."), "##cbf_valtoolarge");
    EXPECT_EQ(Run("SETUP.DIS 4 0x10"), "");
    EXPECT_EQ(DIS_Settings().codeBytes, 4);
    EXPECT_EQ(DIS_Settings().labelWidth, 0x10);
    EXPECT_EQ(Run("SETUP.DIS , , 4"), "##cbf_valtoosmall");
    EXPECT_EQ(Run("SETUP.DIS , , , , , , Unsigned Decimal sYmbol"), "");
    EXPECT_EQ(DIS_Settings().isSigned, 0);
    EXPECT_EQ(DIS_Settings().hexPrimary, 0);
    EXPECT_EQ(DIS_Settings().absolute, 0);
    EXPECT_EQ(Run("SETUP.StepTrace ON"), "");
    EXPECT_TRUE(DIS_StepTraceOn());
    DIS_ResetForTests();
}

}  // namespace
