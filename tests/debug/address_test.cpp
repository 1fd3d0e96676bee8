/*
 * Checks how addresses are turned into text, how a missing memory class is filled in, and how
 * typed arguments and data lists are parsed. The parser tests run their call through Over, which
 * supplies the text and returns an error key, empty on success. The results are then read from
 * shared parser state, so they must be checked before the next parse replaces them.
 */
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/error.h"
#include "core/module.h"
#include "debug_fixture.h"
#include "expr/expr.h"

namespace {

using AddressModel = DebugFixture;

TEST_F(AddressModel, TextForms) {
    char b[40] = {};
    EXPECT_EQ(EMU_FormatAddressFixed(b, AddressValue{0x1234, ACCESS_P}), 10);
    // The fixed form is compared by its length of 10, with the class right-aligned in front of the
    // digits.
    EXPECT_EQ(std::string(b, 10), "  P:001234");
    // A bit address counts bits: the byte address times 8 plus the bit number, so this is bit 3 of
    // 0xFFEE.
    AddressValue bit{0xFFEE * 8 + 3, ACCESS_BIT};
    EMU_FormatAddressFixed(b, bit);
    EXPECT_EQ(std::string(b, 10), "  B:FFEE.3");
    EMU_FormatAddress(b, bit);
    EXPECT_STREQ(b, "B:0xFFEE.0x3");
    EMU_FormatAddress(b, AddressValue{0x0A, ACCESS_D});
    EXPECT_STREQ(b, "D:0x0A");
    EMU_FormatAddress(b, AddressValue{5, ACCESS_D});
    EXPECT_STREQ(b, "D:0x5");
    EMU_FormatRange(b, AddressValue{0x100, ACCESS_P}, AddressValue{0x1FF, ACCESS_P});
    EXPECT_STREQ(b, "P:0x100--0x1FF");
    EXPECT_STREQ(EMU_ClassPrefix(0xC0000000u), " EA:");
    EXPECT_STREQ(EMU_ClassPrefix(0x00050000u), "  C:");
    EXPECT_STREQ(EMU_ClassPrefix(ACCESS_HOST), " VM:");   // the host image, which the class must keep
}

// Only an address without a class receives the default one; the offset stays as it was, and a
// class already given is kept.
TEST_F(AddressModel, ClassesForAddressesWithoutOne) {
    AddressValue plain{0x1234, ACCESS_NOCLASS};
    EXPECT_EQ(EMU_ApplyDataClass(&plain), 0x21000000u);
    EXPECT_EQ(plain.offset, 0x1234u);
    AddressValue program{0x10, ACCESS_P};
    EXPECT_EQ(EMU_ApplyDataClass(&program), ACCESS_P);
}

TEST_F(AddressModel, IntegerTimeArgumentAndPlainAddress) {
    std::uint32_t type = 0;
    EXPECT_EQ(Over("2.", [&] { type = EMU_ParseArg(PAR_BIT_TIME); }), "");
    EXPECT_EQ(type, PAR_BIT_TIME);
    // The value 2 becomes 2 * 12800000000 internal time units.
    EXPECT_EQ(PAR_Result().value.t.time, 25600000000LL);
    EXPECT_EQ(Over("0x100", [&] { type = EMU_ParseArg(PAR_BIT_ADDRESS); }), "");
    EXPECT_EQ(type, PAR_BIT_ADDRESS);
    EXPECT_EQ(PAR_Result().value.adr.address, 0x100u);
    EXPECT_EQ(PAR_Result().value.adr.access, 0u);
}

TEST_F(AddressModel, DataListsWithFormats) {
    EXPECT_EQ(Over("%Word 1 2", [] { EMU_ParseDataList(0x2); }), "");
    // l refers to the shared list, so the checks after the second parse see the new contents
    // without fetching it again.
    const DataList& l = EMU_DataList();
    // Each value takes two bytes, high byte first, unless %LE reverses them as in the second list.
    EXPECT_EQ(std::vector<std::uint8_t>(l.data, l.data + l.length), (std::vector<std::uint8_t>{0, 1, 0, 2}));
    EXPECT_EQ(l.mask[0] | l.mask[3], 0);
    EXPECT_EQ(l.elementWidth, 2);
    EXPECT_EQ(Over("%LE %Long 1", [] { EMU_ParseDataList(0x2); }), "");
    EXPECT_EQ(std::vector<std::uint8_t>(l.data, l.data + l.length), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    // 257 bytes: the value that passes 256 fails.
    std::string text = "%Byte";
    for (int i = 0; i < 257; ++i) text += " 1";
    EXPECT_EQ(Over(text.c_str(), [] { EMU_ParseDataList(0x2); }), "##cbf_toolongspec");
}

}  // namespace
