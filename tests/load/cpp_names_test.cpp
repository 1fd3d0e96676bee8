// C++ names as a user types them: after a C++ load every function and static member of the
// program is found by its name, plain or qualified by its class or namespace, at the address nm
// gives for the mangled name that c++filt reads as that name. One program of each tool chain that
// makes C++ names: ELF with DWARF 2 and with stabs, COFF of the H8 compiler, and the older g++ form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "load/load_fixture.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

struct Named {
    std::string mangled, typed;
    std::uint32_t address;
};

// nm's rows whose names c++filt reads as C++ names (functions and objects), each with the name up
// to its parameter list.
std::vector<Named> CppNames(const std::string& file) {
    std::ifstream nm(file + ".nm"), filt(file + ".filt");
    std::vector<Named> out;
    std::string address, kind, mangled, shown;
    while (nm >> address >> kind >> mangled && std::getline(filt >> std::ws, shown)) {
        if (shown == mangled || !std::strchr("TtWDdBb", kind[0])) continue;
        out.push_back({mangled, shown.substr(0, shown.find('(')), static_cast<std::uint32_t>(std::stoul(address, nullptr, 16))});
    }
    return out;
}

using CppNamesLookup = LoadFixture;

TEST_F(CppNamesLookup, FunctionsAndStaticMembersAreFoundByTheirCppNames) {
#ifndef ZQ7_CPPNAMESFIX_DIR
    GTEST_SKIP() << "the C++ cross compilers are not installed";
#else
    struct Case {
        const char* file;
        const char* load;
    } cases[] = {
        {"names-dwarf.elf", "Data.LOAD.Elf %s /GCC3"},
        {"names-stabs.elf", "Data.LOAD.Elf %s /GCC3"},
        {"names-stabs.elf", "Data.LOAD.Elf %s /CPP /GCC3 /PACK"},
        {"names.o", "Data.LOAD.COFF %s /GCC3"},
        {"names.o", "Data.LOAD.COFF %s /GNUCPP /GCC3"},
        {"names-old.o", "Data.LOAD.COFF %s /GNUCPP"},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(ZQ7_CPPNAMESFIX_DIR) + "/" + c.file;
        char command[512];
        std::snprintf(command, sizeof command, c.load, file.c_str());
        ASSERT_EQ(Run(command), "") << command << ": " << WIN_MessageLineText();
        const std::vector<Named> names = CppNames(file);
        // cpp_entry, Rect's constructor, perimeter, grow, unit and made, geo's twice and scale.
        ASSERT_GE(names.size(), 8u) << file;
        std::vector<std::string> typed;
        for (const Named& n : names) {
            typed.push_back(n.typed);
            const SymbolItem* found = SYM_ResolvePath(n.typed.c_str());
            ASSERT_NE(found, nullptr) << command << ": " << n.typed << " (" << n.mangled << ")";
            EXPECT_EQ(found->start, n.address) << command << ": " << n.typed << " (" << n.mangled << ")";
            EXPECT_NE(SYM_ResolvePath(n.mangled.c_str()), nullptr) << "as stored: " << n.mangled;
        }
        for (const char* name : {"cpp_entry", "Rect::perimeter", "Rect::made", "geo::twice", "Rect::Rect"})
            EXPECT_NE(std::find(typed.begin(), typed.end(), name), typed.end()) << command << ": " << name;
        // A member is not found by its name alone, nor a name that is no member of the class.
        EXPECT_EQ(SYM_ResolvePath("perimeter"), nullptr) << command;
        EXPECT_EQ(SYM_ResolvePath("Rect::twice"), nullptr) << command;
    }
#endif
}

}  // namespace
