// The DWARF value tables: every value the readers name is the value the binutils give that name
// in the abbreviation tables of compiled programs, and the printer names what the readers handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "load/dwarf/dwarf2_internal.h"
#include "load/dwarf/dwarf_names.h"
#include "support/tool_output.h"

namespace {

// Decodes a program's abbreviation section twice, once from raw bytes with DW_Name supplying the
// names and once from readelf's own listing, and compares the two entry by entry. SectionBytes
// feeds Decoded, ToolNames parses the listing, and ExpectSameNames walks both results in step.
// Entries are paired by position alone, so both sides must keep the section's order and drop the
// same terminators. Values that DW_Name prints as hex are left out of the comparison. A second
// test needs no fixture: it checks type tags and chosen constants against DW_Name directly.
std::string Readelf() {
#ifdef ZQ7_READELF
    return ZQ7_READELF;
#else
    return "readelf";
#endif
}

// DW_Name prints a value it has no name for as hex, such as "0x4082", so the prefix tells the two
// apart.
bool Named(const std::string& name) { return name.rfind("0x", 0) != 0; }

// The bytes of a section, from readelf's hex dump: the four groups of eight digits behind each
// line's address.
std::vector<std::uint8_t> SectionBytes(const std::string& file, const std::string& section) {
    std::istringstream in(TEST_ToolOutput(Readelf() + " -x " + section + " " + file));
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Two spaces, "0x", eight address digits and a space take 13 characters, so the data
        // starts at index 13. Headings and blank lines fail the test.
        if (line.rfind("  0x", 0) != 0 || line.size() < 13) continue;
        std::string digits;
        // Four groups of eight digits and the three spaces between them make 35 characters;
        // stopping there keeps the text column, which may itself hold hex digits, out of the
        // bytes.
        for (char ch : line.substr(13, 35))
            if (ch != ' ') digits += ch;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The two lists run in parallel: index k in both is one attribute with its form. The entry's code
// and children flag are not kept.
struct Abbrev {
    std::string tag;
    std::vector<std::string> attributes, forms;
};

// The abbreviation entries decoded from the section's bytes, every value by our printer.
std::vector<Abbrev> Decoded(const std::vector<std::uint8_t>& b) {
    std::size_t at = 0;
    // Reads a ULEB128 number, low seven bits first, and moves on past it: 0x87 0x40 gives 7 +
    // (0x40 << 7) = 0x2007. At the end of the bytes it returns what it has, or 0.
    auto uleb = [&] {
        std::uint32_t v = 0;
        for (int shift = 0; at < b.size(); shift += 7) {
            const std::uint8_t byte = b[at++];
            v |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        return v;
    };
    std::vector<Abbrev> out;
    while (at < b.size()) {
        if (uleb() == 0) continue;  // the end of one unit's table
        Abbrev a;
        a.tag = DW_Name(DwTable::tag, uleb());
        // The children flag is a single plain byte, not a ULEB128 number, and must be stepped over
        // or the pairs below would be read out of line.
        ++at;  // children
        for (;;) {
            const std::uint32_t name = uleb(), form = uleb();
            // Only a double zero ends the list. Reads past the end also give 0, so a truncated
            // section ends the loop too.
            if (name == 0 && form == 0) break;
            a.attributes.push_back(DW_Name(DwTable::attribute, name));
            a.forms.push_back(DW_Name(DwTable::form, form));
        }
        out.push_back(a);
    }
    return out;
}

// The same entries as readelf names them.
std::vector<Abbrev> ToolNames(const std::string& file) {
    std::istringstream in(TEST_ToolOutput(Readelf() + " --debug-dump=abbrev " + file));
    std::vector<Abbrev> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string first, second;
        // An entry line starts with its code and then the tag; an attribute line starts with the
        // attribute and then the form. The closing zero pair, listed as "DW_AT value: 0", matches
        // neither prefix and is dropped, as Decoded drops it.
        l >> first >> second;
        if (second.rfind("DW_TAG_", 0) == 0) {
            out.push_back({second, {}, {}});
        } else if (first.rfind("DW_AT_", 0) == 0 && second.rfind("DW_FORM_", 0) == 0 && !out.empty()) {
            out.back().attributes.push_back(first);
            out.back().forms.push_back(second);
        }
    }
    return out;
}

// Compares the names of every value our tables name; returns how many were compared.
int ExpectSameNames(const std::string& file) {
    const std::vector<Abbrev> ours = Decoded(SectionBytes(file, ".debug_abbrev"));
    const std::vector<Abbrev> tool = ToolNames(file);
    // A count mismatch is reported without stopping the test, which is why the loops below are
    // bounded by both sizes.
    EXPECT_EQ(ours.size(), tool.size()) << file;
    int compared = 0;
    auto same = [&](const std::string& mine, const std::string& theirs) {
        // A value missing from our tables is neither a failure nor counted.
        if (!Named(mine)) return;
        EXPECT_EQ(mine, theirs) << file;
        ++compared;
    };
    for (std::size_t i = 0; i < ours.size() && i < tool.size(); ++i) {
        same(ours[i].tag, tool[i].tag);
        EXPECT_EQ(ours[i].attributes.size(), tool[i].attributes.size()) << file << " " << tool[i].tag;
        for (std::size_t k = 0; k < ours[i].attributes.size() && k < tool[i].attributes.size(); ++k) {
            same(ours[i].attributes[k], tool[i].attributes[k]);
            same(ours[i].forms[k], tool[i].forms[k]);
        }
    }
    return compared;
}

TEST(DwarfNames, AgreeWithTheBinutilsOverCompiledPrograms) {
    std::vector<std::string> files;
#ifdef ZQ7_ELFFIX_DIR
    files.push_back(std::string(ZQ7_ELFFIX_DIR) + "/prog.elf");
#endif
#ifdef ZQ7_CPPFIX_DIR
    files.push_back(std::string(ZQ7_CPPFIX_DIR) + "/shapes.elf");
#endif
    if (files.empty()) GTEST_SKIP() << "the ELF fixture tools are not installed";
    // Two empty lists would agree with each other, for instance if readelf printed nothing usable;
    // the minimum count makes such a run fail.
    for (const std::string& f : files) EXPECT_GT(ExpectSameNames(f), 40) << f;
}

TEST(DwarfNames, PrinterNamesTheTypeTagsAndTheOperationFamilies) {
    // Goes through all 16-bit values, so a type tag that DW2_IsTypeTag accepts but the printer
    // cannot name is found without a list kept here.
    for (std::uint32_t tag = 0; tag < 0x10000; ++tag) {
        if (DW2_IsTypeTag(tag)) {
            EXPECT_TRUE(Named(DW_Name(DwTable::tag, tag))) << std::hex << tag;
        }
    }
    // The sums such as DW_OP_reg0 + 5 check that a numbered family is named from its base, and
    // 0x4082 checks the hex fallback that Named depends on.
    const struct {
        DwTable table;
        std::uint32_t value;
        const char* name;
    } cases[] = {
        {DwTable::op, DW_OP_reg0 + 5, "DW_OP_reg5"},
        {DwTable::op, DW_OP_breg31, "DW_OP_breg31"},
        {DwTable::op, DW_OP_lit0 + 17, "DW_OP_lit17"},
        {DwTable::op, DW_OP_fbreg, "DW_OP_fbreg"},
        {DwTable::tag, 0x4082, "0x4082"},
        {DwTable::lineExtendedOp, DW_LNE_set_address, "DW_LNE_set_address"},
        {DwTable::dw1Attribute, DW1_AT_src_info, "DW1_AT_src_info"},
        {DwTable::dw1Tag, 0x11, "DW1_TAG_compile_unit"},
    };
    for (const auto& c : cases) EXPECT_EQ(DW_Name(c.table, c.value), c.name);
}

}  // namespace
