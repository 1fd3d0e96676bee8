// The listing loader: the cross assembler's listing of a small program in each of the four layouts
// gives line records at the assembler's addresses plus the base, with the markers' gaps and jumps;
// hand-written listings show the text of the last line, the bad fields and the arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "fuzz_support.h"
#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

class Listing : public LoadFixture {
protected:
    static std::string Fixture(const std::string& name) {
#ifdef ZQ7_LISTINGFIX_DIR
        return std::string(ZQ7_LISTINGFIX_DIR) + "/" + name;
#else
        return name;
#endif
    }
    static bool HaveFixtures() { return std::ifstream(Fixture("listing.gnu.lst")).good(); }

    // The assembler's own listing: the first address of each numbered line, and the text of each.
    struct Oracle {
        std::map<int, std::uint32_t> address;
        std::map<int, std::string> source;
        int Line(const std::string& text) const {
            for (const auto& [n, s] : source)
                if (s == text) return n;
            return 0;
        }
    };
    static Oracle ReadOracle() {
        Oracle o;
        std::ifstream in(Fixture("listing.gnu.lst"));
        const std::regex row(R"(^ {0,3}(\d+) ([0-9a-f]{4}| {4}) .*?\t(.*)$)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, row)) continue;
            const int n = std::stoi(m[1]);
            if (m[2].str() != "    " && !o.address.count(n)) o.address[n] = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
            if (!o.source.count(n)) o.source[n] = m[3];
        }
        return o;
    }

    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir + "/" + name, std::ios::binary) << text; }

    static std::vector<const LineRecord*> Records() {
        std::vector<const LineRecord*> v;
        const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
        for (std::uint32_t i = 0; i < ix.count; ++i) v.push_back(static_cast<const LineRecord*>(ix.items[i]));
        return v;
    }
    static std::vector<const LineRecord*> RecordsAt(std::uint32_t address) {
        std::vector<const LineRecord*> v;
        for (const LineRecord* r : Records())
            if (r->start == address) v.push_back(r);
        return v;
    }
    // The text a record points to: its lines from its offset in the source text.
    static std::string Text(const LineRecord* r) {
        FileObject* cache = SYM_SourceCacheFile();
        if (r->textOffset < 0 || FILE_Seek(cache, r->textOffset) < 0) return "(none)";
        std::string out;
        char buffer[1100];
        for (int n = r->firstLine; n <= r->lastLine; ++n) {
            const int got = FILE_ReadText(cache, buffer, 1000);
            if (got <= 0) break;
            out.append(buffer, static_cast<std::size_t>(buffer[got - 1] == 0 ? got - 1 : got)).append("\n");
        }
        return out;
    }
    // Everything in the source text from the first record's text on.
    static std::string AllText() {
        FileObject* cache = SYM_SourceCacheFile();
        std::int32_t first = -1;
        for (const LineRecord* r : Records())
            if (r->textOffset >= 0 && (first < 0 || r->textOffset < first)) first = r->textOffset;
        FILE_Seek(cache, first);
        std::string out;
        char buffer[1100];
        for (int got; (got = FILE_ReadText(cache, buffer, 1000)) > 0;)
            out.append(buffer, static_cast<std::size_t>(buffer[got - 1] == 0 ? got - 1 : got)).append("\n");
        return out;
    }
    static const SymbolItem* Module(const std::string& name) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_MODULES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* m = static_cast<const SymbolItem*>(ix.items[i]);
            if (std::string(m->name, m->nameLength) == name) return m;
        }
        return nullptr;
    }
};

struct Layout {
    const char* command;
    const char* file;
    bool offLinesInText;
};
constexpr Layout kLayouts[] = {{"HPASM", "listing.hpasm.lst", false},
                               {"HPASM2", "listing.hpasm2.lst", false},
                               {"IAR", "listing.iar.lst", true},
                               {"GHILLS", "listing.ghills.lst", true}};

TEST_F(Listing, EachLayoutGivesRecordsAtTheAssemblersAddressesPlusTheModuleBase) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross assembler";
    const Oracle o = ReadOracle();
    constexpr std::uint32_t kBase = 0x1000;
    const int off = o.Line("\t;ZQ7-OFF"), on = o.Line("\t;ZQ7-ON"), org = o.Line("\t;ZQ7-ORG");
    const int loop = o.Line("loop:"), far = o.Line("far:");
    ASSERT_TRUE(off && on && org && loop && far);
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.command);
        SYM_Reset();
        ASSERT_EQ(Run("sYmbol.NEW.Module listing 0x1000--0x10FF"), "");
        const std::string file = Fixture(l.file);
        ASSERT_EQ(Run(std::string("sYmbol.LOAD.") + l.command + " \\\\User\\listing " + file), "");
        EXPECT_EQ(WIN_MessageLineText(), "file '" + file + "' (" + l.command + ") loaded.");
        for (const auto& [n, a] : o.address) {
            const std::vector<const LineRecord*> at = RecordsAt(kBase + a);
            if (n > off && n < on) {
                EXPECT_TRUE(at.empty()) << "line " << n << " while off";
                continue;
            }
            ASSERT_EQ(at.size(), 1u) << "line " << n;
            EXPECT_LE(at[0]->firstLine, n);
            EXPECT_GE(at[0]->lastLine, n);
        }
        // The macro's second expansion line has no record of its own.
        EXPECT_TRUE(RecordsAt(kBase + 0xA).empty());
        // A label on its own line and the code after it: one record over both lines.
        const std::vector<const LineRecord*> atLoop = RecordsAt(kBase + o.address.at(loop + 1));
        ASSERT_EQ(atLoop.size(), 1u);
        EXPECT_EQ(atLoop[0]->firstLine, loop);
        EXPECT_EQ(atLoop[0]->lastLine, loop + 1);
        // The record before the jump keeps the end it had; the next address closes the one after.
        const LineRecord* beforeOrg = RecordsAt(kBase + o.address.at(org - 1))[0];
        EXPECT_EQ(beforeOrg->end, beforeOrg->start - 1);
        const LineRecord* afterOrg = RecordsAt(kBase + o.address.at(org + 1))[0];
        EXPECT_EQ(afterOrg->end, kBase + o.address.at(far + 1) - 1);
        const LineRecord* atFar = RecordsAt(kBase + o.address.at(far + 1))[0];
        EXPECT_EQ(Text(atFar), o.source.at(far) + "\n" + o.source.at(far + 1) + "\n");
        const std::string all = AllText();
        EXPECT_EQ(all.find("\tnop") != std::string::npos, l.offLinesInText);
        // The records belong to the module's new source, which holds the text.
        const auto* module = static_cast<const SymbolModule*>(Module("listing"));
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->source, nullptr);
        EXPECT_EQ(module->source->state, 1);
        EXPECT_EQ(atFar->sourceId, module->source->id);
        EXPECT_EQ(module->start, kBase);
        EXPECT_EQ(module->end, 0x10FFu);
    }
}

TEST_F(Listing, AProgramGetsAModuleNamedAfterTheListingAtTheGivenBase) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross assembler";
    const Oracle o = ReadOracle();
    ASSERT_EQ(Run("sYmbol.NEW.Label boot 0x100"), "");
    const std::size_t before = Records().size();
    ASSERT_EQ(Run("sYmbol.LOAD.GHILLS \\\\User " + Fixture("listing.ghills.lst") + " 0x2000"), "");
    const SymbolItem* m = Module("listing");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->start, 0x2000u);
    const LineRecord* last = Records().back();
    EXPECT_EQ(m->end, last->end);
    EXPECT_EQ(last->start, 0x2000u + o.address.rbegin()->second);
    const auto* source = static_cast<const SymbolModule*>(m)->source;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(std::string(source->path), Fixture("listing.ghills.src"));
    // A second listing adds as many records to what is there.
    const std::size_t made = Records().size() - before;
    ASSERT_EQ(Run("sYmbol.LOAD.IAR \\\\User " + Fixture("listing.iar.lst") + " 0x3000"), "");
    EXPECT_EQ(Records().size(), before + 2 * made);
    EXPECT_FALSE(RecordsAt(0x2000).empty());
    EXPECT_FALSE(RecordsAt(0x3000).empty());
}

TEST_F(Listing, TheLastLineKeepsItsLastCharacterWithoutALineEnd) {
    Write("end.lst", " 0000 0B51              1 \tinc.w\t#1,r1\n 0002 5470              2 \trts");
    ASSERT_EQ(Run("sYmbol.NEW.Module tail 0x100--0x1FF"), "");
    ASSERT_EQ(Run("sYmbol.LOAD.HPASM \\\\User\\tail " + dir + "/end.lst"), "");
    const std::vector<const LineRecord*> at = RecordsAt(0x102);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(Text(at[0]), "\trts\n");
}

TEST_F(Listing, BadFieldsStopTheLoadWithTheFileAndNothingIndexed) {
    struct Case {
        const char* what;
        const char* command;
        const char* text;
    } cases[] = {
        {"HPASM address not hexadecimal", "HPASM", " 0000 0B51              1 \tinc.w\n 00G2 5470              2 \trts\n"},
        {"HPASM address of five digits", "HPASM", " 00002 5470             2 \trts\n"},
        {"HPASM line number without a blank", "HPASM", " 0000 0B51              1x\n"},
        {"HPASM2 line number without a blank", "HPASM2", "L       ADDR ;\n1;      0000 0B51   inc.w\n"},
        {"IAR address not hexadecimal", "IAR", " LINE                    *\n    1  0000Z000 0B51      inc.w\n"},
        {"GHILLS address not ended by a blank", "GHILLS", "                             0 #\n0 : 0000000010B51            1 inc.w\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SYM_Reset();
        ASSERT_EQ(Run("sYmbol.NEW.Module bad 0x100--0x1FF"), "");
        const std::size_t lines = Records().size(), modules = SYM_GetIndex(SYM_IX_MODULES).count,
                          sources = SYM_GetIndex(SYM_IX_SOURCES).count;
        Write("bad.lst", c.text);
        EXPECT_EQ(Run(std::string("sYmbol.LOAD.") + c.command + " \\\\User\\bad " + dir + "/bad.lst"), "#load_wrongitem");
        EXPECT_EQ(std::string(LOAD_MessageArgument(0)), dir + "/bad.lst");
        EXPECT_EQ(Records().size(), lines);
        EXPECT_EQ(SYM_GetIndex(SYM_IX_MODULES).count, modules);
        EXPECT_EQ(SYM_GetIndex(SYM_IX_SOURCES).count, sources);
        EXPECT_EQ(static_cast<const SymbolModule*>(Module("bad"))->source, nullptr);
        // The program is whole: a good listing loads after the bad one.
        Write("good.lst", " 0000 0B51              1 \tinc.w\t#1,r1\n");
        ASSERT_EQ(Run("sYmbol.LOAD.HPASM \\\\User\\bad " + dir + "/good.lst"), "");
        EXPECT_EQ(RecordsAt(0x100).size(), 1u);
    }
}

TEST_F(Listing, TheFirstArgumentNamesAModuleOrAProgram) {
    Write("one.lst", " 0000 0B51              1 \tinc.w\t#1,r1\n");
    ASSERT_EQ(Run("sYmbol.NEW.Label lab 0x100"), "");
    EXPECT_EQ(Run("sYmbol.LOAD.IAR lab " + dir + "/one.lst"), "##sym_notmodul");
    EXPECT_NE(Run("sYmbol.LOAD.IAR nosuch " + dir + "/one.lst"), "");
    EXPECT_NE(Run("sYmbol.LOAD.IAR \\\\User " + dir + "/missing.lst"), "");
    EXPECT_TRUE(Records().empty());
    // Without an extension the name is the listing's with ".asm".
    Write("one.asm", " 0000 0B51              1 \tinc.w\t#1,r1\n");
    ASSERT_EQ(Run("sYmbol.LOAD.HPASM \\\\User " + dir + "/one"), "");
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_NE(Module("one"), nullptr);
}

// Listings of any content, mutated from the four layouts, loaded one after another into a module
// made for them: any result is accepted; a crash, a read outside a line or a hang is not.
TEST_F(Listing, ListingsOfAnyContentInEveryLayout) {
    if (!HaveFixtures()) GTEST_SKIP() << "no cross assembler";
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.command);
        std::ifstream in(Fixture(l.file));
        std::stringstream seed;
        seed << in.rdbuf();
        fuzz::Mutator mutator(0x5EED0123u, {seed.str()}, {"ZQ7-OFF", "ZQ7-ON", "ZQ7-ORG", ";", "*", "#", "+", "\t"});
        fuzz::Watchdog watchdog(std::chrono::seconds(10));
        SYM_Reset();
        ASSERT_EQ(Run("sYmbol.NEW.Module fuzz 0x1000--0x1FFF"), "");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int ran = 0;
        for (; ran < 300 && std::chrono::steady_clock::now() < end; ++ran) {
            Write("f.lst", mutator.Next());
            watchdog.Start(std::to_string(ran));
            Run(std::string("sYmbol.LOAD.") + l.command + " \\\\User\\fuzz " + dir + "/f.lst");
            watchdog.Done();
        }
        EXPECT_GT(ran, 20);
    }
}

}  // namespace
