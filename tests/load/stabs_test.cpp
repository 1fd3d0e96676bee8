// The stabs reader and its type strings, through the DBX a.out descriptor: a.out files made here
// from the m68k cross compiler's stabs, the H8 cross compiler's type strings, hand-made tables
// and malformed ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "load/dbx/dbx.h"
#include "load/stabs/stabs.h"
#include "load/stabs/stabs_internal.h"
#include "load/load_fixture.h"
#include "support/tool_rows.h"
#include "sym/sym.h"
#include "win/msgline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kDbxFormat = 26;

void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// An a.out file: header, text, data, stab entries and their string table.
struct Aout {
    std::uint32_t magic = 0407;
    std::uint32_t entry = 0x1000;
    Bytes text, data, stabs;
    std::string strings = std::string(1, '\0');
    std::uint32_t Add(const std::string& s) {
        if (s.empty()) return 0;
        const std::uint32_t at = static_cast<std::uint32_t>(strings.size());
        strings += s;
        strings.push_back('\0');
        return at;
    }
    void Stab(std::uint8_t type, std::uint16_t desc, std::uint32_t value, const std::string& text) {
        Put32(stabs, Add(text));
        stabs.push_back(type);
        stabs.push_back(0);
        stabs.push_back(static_cast<std::uint8_t>(desc >> 8));
        stabs.push_back(static_cast<std::uint8_t>(desc));
        Put32(stabs, value);
    }
    Bytes File() const {
        Bytes b;
        Put32(b, magic);
        Put32(b, static_cast<std::uint32_t>(text.size()));
        Put32(b, static_cast<std::uint32_t>(data.size()));
        Put32(b, 0);
        Put32(b, static_cast<std::uint32_t>(stabs.size()));
        Put32(b, entry);
        Put32(b, 0);
        Put32(b, 0);
        // ZMAGIC (and any magic the reader does not know): the header is the text's first 32 bytes.
        const std::uint32_t m = magic & 0x7FFF;
        const bool headerInText = m != 5 && m != 0x107 && m != 0x108;
        b.insert(b.end(), text.begin() + (headerInText && text.size() >= 32 ? 32 : 0), text.end());
        b.insert(b.end(), data.begin(), data.end());
        b.insert(b.end(), stabs.begin(), stabs.end());
        b.insert(b.end(), strings.begin(), strings.end());
        return b;
    }
};

std::uint32_t Big32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Stabs : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        LOAD_SetObjectDescriptor(kDbxFormat, &DBX_Descriptor);
    }
    void TearDown() override {
        LOAD_SetObjectDescriptor(kDbxFormat, nullptr);
        LoadFixture::TearDown();
    }
    std::string Load(const Aout& a, const std::string& arguments = "") {
        const std::string path = dir + "/t.out";
        const Bytes b = a.File();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return Run("Data.LOAD.DBX " + path + arguments);
    }
    Bytes Memory(std::uint32_t address, std::uint32_t n) {
        LinkMessage* m = LINK_ReadHostMemory(address, 0, n, 1);
        return Bytes(m->data(), m->data() + n);
    }
    void Fill(std::uint32_t address, std::uint32_t n) {
        const Bytes b(n, 0xEE);
        LINK_WriteHostMemory(address, 0, n, 1, b.data());
    }
    static const SymbolItem* Find(SymIndexKind kind, const char* name) {
        const SymIndex& ix = SYM_GetIndex(kind);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* item = static_cast<const SymbolItem*>(ix.items[i]);
            if (item->nameLength == std::strlen(name) && std::memcmp(item->name, name, item->nameLength) == 0)
                return item;
        }
        return nullptr;
    }
    // The type of the name that the load defined: the last of that name (the built-ins come first).
    static const HllType* Type(const char* name) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        const HllType* found = nullptr;
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* t = static_cast<const HllType*>(ix.items[i]);
            if (t->name && t->nameLength == std::strlen(name) && std::memcmp(t->name, name, t->nameLength) == 0) found = t;
        }
        return found;
    }
    // A type of the name with the kind and size (built-ins share the compiler's names).
    static bool HasType(const char* name, int kind, std::uint32_t size) {
        const SymIndex& ix = SYM_GetIndex(SYM_IX_TYPES);
        for (std::uint32_t i = 0; i < ix.count; ++i) {
            auto* t = static_cast<const HllType*>(ix.items[i]);
            if (t->name && t->nameLength == std::strlen(name) && std::memcmp(t->name, name, t->nameLength) == 0 &&
                t->typeKind == kind && t->size == size)
                return true;
        }
        return false;
    }
    static std::vector<std::string> LocalNames(const SymbolItem* function) {
        std::vector<std::string> out;
        const auto* f = static_cast<const FunctionRecord*>(function);
        for (const SymbolItem* i = f->scope; i; i = i->next) {
            if (i != f->scope && i->kind == SYM_KIND_BLOCK && i->parent && i->parent->kind == SYM_KIND_FUNCTION) break;
            out.emplace_back(i->kind == SYM_KIND_BLOCK ? "{" : std::string(i->name, i->nameLength));
        }
        return out;
    }
};

#ifdef ZQ7_STABSFIX_DIR
std::string Fix(const std::string& name) { return std::string(ZQ7_STABSFIX_DIR) + "/" + name; }

// The linked m68k program as an a.out: its stabs with line and block values made absolute and
// module-relative as a.out has them, and its global symbols as plain entries.
Aout M68kProgram() {
    Aout a;
    a.text = ReadFile(Fix("stabs.text"));
    a.data = ReadFile(Fix("stabs.data"));
    const Bytes stab = ReadFile(Fix("stabs.stab"));
    const Bytes str = ReadFile(Fix("stabs.stabstr"));
    a.strings.assign(str.begin(), str.end());
    std::uint32_t function = 0, module = 0;
    for (std::size_t i = 0; i + 12 <= stab.size(); i += 12) {
        Bytes e(stab.begin() + static_cast<long>(i), stab.begin() + static_cast<long>(i) + 12);
        const std::uint8_t type = e[4];
        std::uint32_t value = Big32(&e[8]);
        const std::uint32_t strx = Big32(&e[0]);
        if (type == 0x64 && strx) module = value;
        if (type == 0x24 && strx && e[0] + e[1] + e[2] + e[3]) function = value;
        if (type == 0x44) value += function;
        if (type == 0xC0 || type == 0xE0) value = value + function - module;
        e[8] = static_cast<std::uint8_t>(value >> 24);
        e[9] = static_cast<std::uint8_t>(value >> 16);
        e[10] = static_cast<std::uint8_t>(value >> 8);
        e[11] = static_cast<std::uint8_t>(value);
        if (type == 0) continue;  // the unit's header entry
        a.stabs.insert(a.stabs.end(), e.begin(), e.end());
    }
    std::ifstream nm(Fix("stabs.nm"));
    std::string line;
    while (std::getline(nm, line)) {
        std::istringstream in(line);
        std::string address, kind, name;
        in >> address >> kind >> name;
        std::uint8_t type = kind == "T" ? 0x05 : kind == "D" ? 0x07 : kind == "B" ? 0x09 : 0;
        if (type && name[0] != '_') a.Stab(type, 0, static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)), "_" + name);
    }
    return a;
}

TEST_F(Stabs, M68kProgramFunctionsVariablesLinesAndTypes) {
    const Aout a = M68kProgram();
    ASSERT_FALSE(a.text.empty());
    Fill(0x1000, static_cast<std::uint32_t>(a.text.size()));
    ASSERT_EQ(Load(a, " 0x1000 0x3090"), "");
    EXPECT_NE(WIN_MessageLineText().find("(DBX) loaded."), std::string::npos) << WIN_MessageLineText();
    EXPECT_EQ(Memory(0x1000, static_cast<std::uint32_t>(a.text.size())), a.text);
    EXPECT_EQ(Memory(0x3090, 4), a.data);

    const SymbolItem* scale = Find(SYM_IX_FUNCTIONS, "scale");
    const SymbolItem* main = Find(SYM_IX_FUNCTIONS, "main");
    ASSERT_TRUE(scale && main);
    EXPECT_EQ(scale->start, 0x1000u);
    EXPECT_EQ(main->start, 0x1042u);
    EXPECT_EQ(scale->end, 0x1041u) << "ends where the next function begins";
    // Each item belongs to the block before it, as the compiler orders them.
    EXPECT_EQ(LocalNames(scale), (std::vector<std::string>{"{", "value", "factor", "result", "{", "excess", "{"}));
    const auto* value = static_cast<const SymbolLocal*>(static_cast<const FunctionRecord*>(scale)->scope->next);
    EXPECT_EQ(value->itemClass, 0xA4);
    EXPECT_EQ(value->start, 8u);
    EXPECT_EQ(value->end, 11u);

    const SymbolItem* hidden = Find(SYM_IX_STATICS, "hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->start, 0x3090u);
    EXPECT_EQ(hidden->itemClass, 'B');
    const SymbolItem* table = Find(SYM_IX_STATICS, "table");
    ASSERT_NE(table, nullptr) << "the global bound to its plain symbol";
    EXPECT_EQ(table->start, 0x3094u);
    EXPECT_EQ(static_cast<const SymbolTyped*>(table)->type->size, 16u);

    const HllType* point = Type("struct point");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->typeKind, 6);
    EXPECT_EQ(point->size, 8u);
    ASSERT_EQ(point->count, 2u);
    EXPECT_EQ(static_cast<const HllMember*>(point->kindData)[1].bitOffset, 32u);
    const HllType* origin = static_cast<const SymbolTyped*>(Find(SYM_IX_STATICS, "origin"))->type;
    EXPECT_EQ(origin->typeKind, 6) << "the forward declaration took the members";
    EXPECT_EQ(origin->count, 2u);
    const HllType* mode = Type("enum mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->count, 3u | 0x2000000u);
    EXPECT_EQ(static_cast<const HllEnumConstant*>(mode->kindData)[2].value, 4);
    const HllType* big = static_cast<const SymbolTyped*>(Find(SYM_IX_STATICS, "big"))->type;
    EXPECT_EQ(big->size, 8u);
    EXPECT_EQ(big->typeKind, 3);

    // The line records are objdump's SLINE rows at function + value, the last row at an address
    // taking it.
    std::map<std::uint32_t, int> expect;
    std::ifstream listing(Fix("stabs.G"));
    std::string line;
    std::uint32_t function = 0;
    while (std::getline(listing, line)) {
        const auto row = TEST_ParseStabRow(line);
        if (!row) continue;
        if (row->type == "FUN" && !row->text.empty()) function = row->value;
        if (row->type == "SLINE") expect[function + row->value] = row->desc;
    }
    ASSERT_FALSE(expect.empty());
    std::map<std::uint32_t, int> got;
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    for (std::uint32_t i = 0; i < ix.count; ++i) {
        auto* r = static_cast<const LineRecord*>(ix.items[i]);
        got[r->start] = r->firstLine;
    }
    EXPECT_EQ(got, expect);
}

// The reader as the ELF loader drives it: a file of the .stab and .stabstr sections, opened on the
// entries and stepped with line and block values relative to their function.
std::uint32_t g_sectionSize = 0;
int SectionReset() {
    STABS_Reset();
    STABS_Options() = StabsOptionFlags{};
    return 0;
}
int SectionOptions() { return 0; }
int SectionStep() {
    static bool opened = false;
    if (!opened || STABS_State().loadState != 4) {
        opened = true;
        std::snprintf(LOAD_Context().formatName, sizeof LOAD_Context().formatName, "STABS");
        STABS_Open(g_sectionSize, g_sectionSize);
        LOAD_SeekFile(0);
    }
    const int more = STABS_SectionStep(1);
    if (!more) opened = false;
    return more;
}
int SectionCleanup() {
    STABS_Cleanup();
    return 0;
}
const LoaderDescriptor kSectionDescriptor = {SectionReset, SectionOptions, LOAD_DefaultPreCheck, SectionStep,
                                             SectionCleanup, LOAD_NotImplementedSlot, LOAD_NotImplementedSlot,
                                             LOAD_NotImplementedSlot, LOAD_NotImplementedSlot, LOAD_DefaultCleanup,
                                             "STABS"};

TEST_F(Stabs, SectionStabsWithFunctionRelativeValues) {
    const Bytes stab = ReadFile(Fix("stabs.stab"));
    const Bytes str = ReadFile(Fix("stabs.stabstr"));
    ASSERT_FALSE(stab.empty());
    Bytes file = stab;
    file.insert(file.end(), str.begin(), str.end());
    g_sectionSize = static_cast<std::uint32_t>(stab.size());
    const std::string path = dir + "/sections.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    LOAD_SetObjectDescriptor(LF_HP, &kSectionDescriptor);
    ASSERT_EQ(Run("Data.LOAD.HP " + path), "");
    LOAD_SetObjectDescriptor(LF_HP, nullptr);
    const SymbolItem* scale = Find(SYM_IX_FUNCTIONS, "scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->start, 0x1000u);
    EXPECT_EQ(Find(SYM_IX_FUNCTIONS, "main")->start, 0x1042u);
    const SymIndex& ix = SYM_GetIndex(SYM_IX_LINES);
    std::set<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < ix.count; ++i) starts.insert(static_cast<const LineRecord*>(ix.items[i])->start);
    EXPECT_TRUE(starts.count(0x1000u) && starts.count(0x1004u) && starts.count(0x1042u)) << "function-relative lines";
    const auto* outer = static_cast<const FunctionRecord*>(scale)->scope;
    ASSERT_NE(outer, nullptr);
    // Its own range was never given: the function's less the entry and exit code.
    EXPECT_EQ(outer->start, 0x1004u);
    EXPECT_EQ(outer->end, scale->end - 4);
}

// The type strings of the H8 cross compiler, one LSYM entry each (char and signed char are
// characters whatever their bounds).
TEST_F(Stabs, H8CompilerTypeStrings) {
    Aout a;
    a.Stab(0x64, 0, 0, "t.c");
    std::ifstream listing(Fix("stabs-h8.G"));
    std::string line;
    int rows = 0;
    while (std::getline(listing, line))
        if (const auto row = TEST_ParseStabRow(line); row && row->type == "LSYM" && !row->text.empty())
            a.Stab(0x80, 0, 0, row->text), ++rows;
    ASSERT_GT(rows, 20);
    ASSERT_EQ(Load(a), "");
    struct Expect {
        const char* name;
        int kind;
        std::uint32_t size;
    } rowsExpected[] = {
        {"int", 2, 2},           {"unsigned int", 3, 2},           {"long int", 2, 4},
        {"char", 18, 1},         {"signed char", 18, 1},           {"long long unsigned int", 3, 8},
        {"long long int", 3, 8}, {"short int", 2, 2},              {"float", 8, 4},
        {"double", 8, 4},        {"struct point", 6, 4},           {"union number", 7, 4},
        {"enum mode", 9, 4},     {"point_t", 6, 4},                {"_Bool", 9, 4},
    };
    for (const Expect& e : rowsExpected) EXPECT_TRUE(HasType(e.name, e.kind, e.size)) << e.name;
    const auto* y = static_cast<const HllMember*>(Type("struct point")->kindData) + 1;
    EXPECT_EQ(y->bitOffset, 16u);
    EXPECT_EQ(y->bitSize, 0);
}
#endif

TEST_F(Stabs, RangesBitFieldsAndSelfReferences) {
    Aout a;
    a.Stab(0x64, 0, 0, "t.c");
    a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
    struct Row {
        const char* text;
        int kind;
        std::uint32_t size;
    } rows[] = {
        {"s32:t2=r2;-2147483648;2147483647;", 2, 4}, {"u32:t3=r3;0;4294967295;", 3, 4},
        {"s8:t4=r4;-128;127;", 2, 1},                {"u16:t5=r5;0;65535;", 3, 2},
        {"s64:t6=r6;01000000000000000000000;0777777777777777777777;", 3, 8},
        {"f4:t7=r1;4;0;", 8, 4},                     {"f8:t8=r1;8;0;", 8, 8},
        {"v:t9=9", 13, 0},                           {"later:t10=11", 2, 4},
        {"bits:t12=s8a:1,5,3;b:1,32,32;;", 6, 8},
    };
    for (const Row& r : rows) a.Stab(0x80, 0, 0, r.text);
    a.Stab(0x80, 0, 0, "eleven:t11=1");  // defined after its first reference
    ASSERT_EQ(Load(a), "");
    for (const Row& r : rows) {
        const std::string name(r.text, std::strchr(r.text, ':'));
        const HllType* t = Type(name.c_str());
        ASSERT_NE(t, nullptr) << r.text;
        EXPECT_EQ(t->typeKind, r.kind) << r.text;
        EXPECT_EQ(t->size, r.size) << r.text;
    }
    const auto* members = static_cast<const HllMember*>(Type("bits")->kindData);
    EXPECT_EQ(members[0].bitSize, 3);
    EXPECT_EQ(members[0].bitOffset, 5u);
    EXPECT_EQ(members[1].bitSize, 0);
}

// The C++ class forms the current compiler does not write: a virtual base reached through the
// compiler's pointer member, the virtual-table pointer named behind the holder or found as $vf,
// operator and static methods, and under CFRONT the header of a structure without methods.
TEST_F(Stabs, ClassFormsOfOlderCompilers) {
    Aout a;
    a.Stab(0x64, 0, 0, "t.cc");
    a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
    a.Stab(0x80, 0, 0, "B:Tt2=s4b:/11,0,32;;");
    a.Stab(0x80, 0, 0, "D:Tt3=s12!1,102,2;$vb3:/0(0,4)=*2,0,32;vp:1,32,32;x:1,64,32;"
                       "get::5=##1;:get__1D;0A.5:get__1Dv;1B*1;;op$+.::5:__pl__1D;1.;op$new.::5:__nw__1D;2?;"
                       "make::5:make__1D;2?;;~%3,vp;");
    a.Stab(0x80, 0, 0, "V:Tt6=s8$vf6:1,0,32;y:1,32,32;;~%6;");
    ASSERT_EQ(Load(a, " /CPP"), "");
    const HllType* d = Type("D");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->typeFlags & 8);
    const HllClassHeader* h = SYM_ClassHeader(d);
    ASSERT_EQ(h->baseCount, 1);
    ASSERT_EQ(d->count, 4u);
    const auto* m = static_cast<const HllMember*>(d->kindData);
    EXPECT_EQ(m[0].attributes, 4 | 2) << "a private virtual base";
    EXPECT_EQ(std::string(m[1].name, m[1].nameLength), "__P_B");
    EXPECT_EQ(m[1].attributes & 0x10, 0x10);
    EXPECT_EQ(m[1].attributes & 2, 2);
    EXPECT_EQ(m[0].bitOffset & 0xFFFF, 1u) << "the base names its pointer member";
    EXPECT_EQ(h->virtualTableMember, 2) << "named behind the holder";
    struct Row {
        const char* name;
        const char* physical;
        int flags, vtableIndex;
    } rows[] = {{"get", "get__1D", 2, 0}, {"get", "get__1Dv", 1 | 4, 1}, {"operator+", "__pl__1D", 1, 0},
                {"operator new", "__nw__1D", 8, 0}, {"make", "make__1D", 8, 0}};
    ASSERT_EQ(h->methodCount, 5u);
    for (int i = 0; i < 5; ++i) {
        const HllMethod& e = h->methods[i];
        EXPECT_EQ(std::string(e.name, e.nameLength), rows[i].name) << i;
        EXPECT_EQ(std::string(e.linkageName, e.linkageLength), rows[i].physical) << i;
        EXPECT_EQ(e.flags, rows[i].flags) << i;
        EXPECT_EQ(e.vtableIndex, rows[i].vtableIndex) << i;
        ASSERT_NE(e.type, nullptr);
        EXPECT_EQ(e.type->typeKind, 2) << "the method type's return type, after the load";
        EXPECT_EQ(e.owner, d);
    }
    const HllType* v = Type("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(static_cast<const HllMember*>(v->kindData)[0].name, 3), "$vf");
}

// GNU C 2 wrote only part of a method's mangled name: the reader completes it from the method
// and class names; complete IA64 names stay as they are.
TEST_F(Stabs, GnuC2PhysicalNamesAreCompleted) {
    Aout a;
    a.Stab(0x64, 0, 0, "t.cc");
    a.Stab(0x3C, 0, 0, "gcc2_compiled.");
    a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
    a.Stab(0x80, 0, 0, "Cls:Tt2=s4x:1,0,32;get::3=##1;:i;2A.;~Cls::3:_$_3Cls;2A.;put::3:_ZN3Cls3putEv;2A.;;");
    ASSERT_EQ(Load(a, " /CPP"), "");
    const HllType* c = Type("Cls");
    ASSERT_TRUE(c && (c->typeFlags & 8));
    const HllClassHeader* h = SYM_ClassHeader(c);
    ASSERT_EQ(h->methodCount, 3u);
    const char* expect[] = {"get__3Cls", "~Cls", "_ZN3Cls3putEv"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(h->methods[i].linkageName, h->methods[i].linkageLength), expect[i]) << i;
}

TEST_F(Stabs, CfrontStructuresGetTheClassHeader) {
    Aout a;
    a.Stab(0x64, 0, 0, "t.c");
    a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
    a.Stab(0x80, 0, 0, "S:T2=s8Pa:1,0,32;b:1,32,32;;");
    a.Stab(0x80, 0, 0, "U:T3=u4a:1,0,32;;");
    ASSERT_EQ(Load(a, " /CFRONT"), "");
    const HllType* st = Type("S");
    const HllType* un = Type("U");
    ASSERT_TRUE(st && un);
    EXPECT_EQ(st->typeFlags & 0x38, 0x38);
    EXPECT_EQ(SYM_ClassHeader(st)->kind, 8);
    EXPECT_EQ(SYM_ClassHeader(st)->countWord, 2u) << "one member named P..., doubled";
    EXPECT_EQ(SYM_ClassHeader(st)->virtualTableMember, -1);
    EXPECT_EQ(un->typeFlags & 0x38, 0x30) << "a union has no header";
}

TEST_F(Stabs, EnumerationsPackedAndSigned) {
    for (const char* option : {"", " /PackedEnum"}) {
        Aout a;
        a.Stab(0x64, 0, 0, "t.c");
        a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
        std::string wide = "wide:T2=e";
        for (int i = 0; i <= 300; i += 100) wide += "w" + std::to_string(i) + ":" + std::to_string(i) + ",";
        a.Stab(0x80, 0, 0, wide + ";");
        a.Stab(0x80, 0, 0, "neg:T3=eMINUS:-1,ZERO:0,;");
        ASSERT_EQ(Load(a, option), "") << option;
        const HllType* w = Type("enum wide");
        const HllType* n = Type("enum neg");
        ASSERT_TRUE(w && n) << option;
        EXPECT_EQ(w->size, *option ? 2u : 4u) << option;
        EXPECT_EQ(n->size, *option ? 1u : 4u) << option;
        EXPECT_EQ(n->count, 2u) << "a negative value: no unsigned mark";
        EXPECT_EQ(w->count, 4u | 0x2000000u);
    }
}

TEST_F(Stabs, AoutMagicsCodeAndSymbols) {
    struct Row {
        std::uint32_t magic;
        const char* arguments;
        std::uint32_t firstByte;  // where the text lands
        std::uint32_t written;    // bytes of text written
        bool warning;
    } rows[] = {
        {0407, " 0x2000", 0x2000, 64, false},
        {0410, " 0x2000", 0x2000, 64, false},
        {0413, " 0x2000", 0x2000, 32, false},
        {0x1234, " 0x2000", 0x2000, 32, true},
    };
    for (const Row& r : rows) {
        Aout a;
        a.magic = r.magic;
        for (int i = 0; i < 64; ++i) a.text.push_back(static_cast<std::uint8_t>(i + 1));
        a.data = {0xD0, 0xD1};
        a.Stab(0x64, 0, 0x2000, "m.c");
        a.Stab(0x24, 0, 0x2000, "f:F1=r1;-128;127;");
        Fill(0x2000, 80);
        ASSERT_EQ(Load(a, r.arguments), "") << r.magic;
        const Bytes text(a.text.end() - r.written, a.text.end());
        EXPECT_EQ(Memory(r.firstByte, r.written), text) << r.magic;
        EXPECT_EQ(Memory(r.firstByte + r.written, 2), a.data) << r.magic;
        EXPECT_EQ(WIN_MessageLineText().find("with warnings") != std::string::npos, r.warning) << WIN_MessageLineText();
        EXPECT_NE(Find(SYM_IX_FUNCTIONS, "f"), nullptr);
    }
    Aout a;
    a.text = Bytes(8, 0x11);
    a.Stab(0x64, 0, 0x1000, "m.c");
    a.Stab(0x24, 0, 0x1000, "f:F1=r1;-128;127;");
    Fill(0x1000, 8);
    ASSERT_EQ(Load(a, " /NoCODE"), "");
    EXPECT_EQ(Memory(0x1000, 8), Bytes(8, 0xEE)) << "nothing written";
    EXPECT_NE(Find(SYM_IX_FUNCTIONS, "f"), nullptr);
    EXPECT_EQ(Find(SYM_IX_FUNCTIONS, "f")->start, 0x1000u);
    // A global function given at address 0 takes the address of its object-file symbol.
    Aout z;
    z.Stab(0x05, 0, 0x1234, "_g");
    z.Stab(0x64, 0, 0x1000, "m.c");
    z.Stab(0x24, 0, 0, "g:F1=r1;-128;127;");
    ASSERT_EQ(Load(z, " 0x1000"), "");
    ASSERT_NE(Find(SYM_IX_FUNCTIONS, "g"), nullptr);
    EXPECT_EQ(Find(SYM_IX_FUNCTIONS, "g")->start, 0x1234u);

    const int programs = SYM_ProgramCount();
    ASSERT_EQ(Load(a, " 0x1000 /NoSYMbol"), "");
    EXPECT_EQ(Memory(0x1000, 8), Bytes(8, 0x11));
    EXPECT_EQ(SYM_ProgramCount(), programs) << "the symbols of the earlier load stay";
}

// The third and fourth address arguments move the code and the data symbols after the load.
TEST_F(Stabs, SymbolOffsetsMoveCodeAndData) {
    Aout a;
    a.text = Bytes(8, 0x11);
    a.Stab(0x64, 0, 0x1000, "m.c");
    a.Stab(0x80, 0, 0, "int:t1=r1;-128;127;");
    a.Stab(0x24, 0, 0x1000, "f:F1");
    a.Stab(0x44, 3, 0x1000, "");
    a.Stab(0x26, 0, 0x3000, "s:S1");
    ASSERT_EQ(Load(a, " 0x1000 0x3000 0x100 0x200"), "");
    EXPECT_EQ(Find(SYM_IX_FUNCTIONS, "f")->start, 0x1100u);
    EXPECT_EQ(Find(SYM_IX_STATICS, "s")->start, 0x3200u);
    const SymIndex& lines = SYM_GetIndex(SYM_IX_LINES);
    ASSERT_EQ(lines.count, 1u);
    EXPECT_EQ(static_cast<const LineRecord*>(lines.items[0])->start, 0x1100u);
    ASSERT_EQ(Load(a, " 0x1000 0x3000"), "");
    EXPECT_EQ(Find(SYM_IX_FUNCTIONS, "f")->start, 0x1000u);
}

// Live-range stabs: a register variable named as alias 1 gets a copy in another register for the
// range between the addresses of aliases 2 and 3.
TEST_F(Stabs, LiveRangeStabsCloneALocal) {
    Aout a;
    a.Stab(0x64, 0, 0x1000, "m.c");
    a.Stab(0x80, 0, 0, "int:t1=r1;-2147483648;2147483647;");
    a.Stab(0x24, 0, 0x1000, "f:F1");
    a.Stab(0x40, 0, 2, "#1=x:r1");
    a.Stab(0x80, 0, 0x1004, "#2=");
    a.Stab(0x80, 0, 0x1010, "#3=");
    a.Stab(0x40, 0, 5, "#1:x;l(#2,#3)");
    a.Stab(0x40, 0, 5, "#9:x;l(#2");
    a.Stab(0x24, 0, 0x20, "");
    ASSERT_EQ(Load(a), "");
    EXPECT_NE(WIN_MessageLineText().find("with warnings"), std::string::npos) << "the cut one";
    const auto* f = static_cast<const FunctionRecord*>(Find(SYM_IX_FUNCTIONS, "f"));
    ASSERT_NE(f, nullptr);
    std::vector<const SymbolLocal*> xs;
    for (const SymbolItem* i = f->scope ? f->scope->next : nullptr; i && i->kind != SYM_KIND_BLOCK; i = i->next)
        if (i->nameLength == 1 && i->name[0] == 'x') xs.push_back(static_cast<const SymbolLocal*>(i));
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0]->start, 2u);
    EXPECT_EQ(xs[1]->start, 5u);
    EXPECT_EQ(xs[1]->liveStart, 0x1004u);
    EXPECT_EQ(xs[1]->liveEnd, 0x100Fu);
}

// Many include files whose checksums share their first slot: each excluded copy finds its own
// table, none overwrites another's.
TEST_F(Stabs, IncludeHashKeepsEveryLiveEntry) {
    Aout a;
    a.Stab(0x64, 0, 0, "m.c");
    for (int i = 0; i < 60; ++i) {
        a.Stab(0x82, 0, 5u + 10007u * static_cast<std::uint32_t>(i), "h" + std::to_string(i) + ".h");
        a.Stab(0x80, 0, 0, "t" + std::to_string(i) + ":t(" + std::to_string(i + 1) + ",1)=r(" + std::to_string(i + 1) +
                               ",1);0;" + std::to_string(i + 1) + ";");
        a.Stab(0xA2, 0, 0, "");
    }
    a.Stab(0x64, 0, 0, "");
    a.Stab(0x64, 0, 0, "n.c");
    for (int i = 0; i < 60; ++i) a.Stab(0xC2, 0, 5u + 10007u * static_cast<std::uint32_t>(i), "h" + std::to_string(i) + ".h");
    a.Stab(0x80, 0, 0, "last:(60,1)");
    EXPECT_EQ(Load(a), "");
    Aout b;
    b.Stab(0x64, 0, 0, "m.c");
    b.Stab(0xC2, 0, 77, "never.h");
    EXPECT_EQ(Load(b), "#load_typetabmis");
}

TEST_F(Stabs, MalformedTablesAreRefused) {
    struct Row {
        const char* what;
        Aout file;
        const char* key;
    };
    std::vector<Row> rows;
    {
        Aout a;
        a.Stab(0x64, 0, 0, "m.c");
        Put32(a.stabs, 0x7FFFFFF0u);  // a string offset past the table
        a.stabs.insert(a.stabs.end(), {0x80, 0, 0, 0, 0, 0, 0, 0});
        rows.push_back({"string offset past its table", a, "#load_wrongitem"});
    }
    {
        Aout a;
        a.Stab(0x64, 0, 0, "m.c");
        a.Stab(0x30, 0, 0, "x");
        rows.push_back({"unknown stab type", a, "#load_wrongitem"});
    }
    {
        Aout a;
        a.Stab(0x64, 0, 0, "m.c");
        a.Stab(0x80, 0, 0, "x:t(5000,1)=r1;0;1;");
        rows.push_back({"include index out of range", a, "#load_typeov"});
    }
    {
        Aout a;
        a.Stab(0x64, 0, 0, "m.c");
        a.Stab(0x80, 0, 0, "v:Q12");
        rows.push_back({"unknown descriptor: a label, with a warning", a, ""});
    }
    {
        Aout a;
        a.Stab(0x64, 0, 0, "m.c");
        std::string deep = "deep:t1=";
        for (int i = 2; i < 3000; ++i) deep += "*" + std::to_string(i) + "=";
        a.Stab(0x80, 0, 0, deep + "r1;0;1;");
        rows.insert(rows.begin(), {"nesting deeper than any compiler writes: cut with a warning", a, ""});
    }
    for (const Row& r : rows) EXPECT_EQ(Load(r.file), r.key) << r.what;
    EXPECT_NE(Find(SYM_IX_STATICS, "v"), nullptr) << "the last row's label";
    // The symbol table past the end of the file.
    Aout a;
    a.Stab(0x64, 0, 0, "m.c");
    Bytes b = a.File();
    b[19] = 0xF0;
    const std::string path = dir + "/cut.out";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    EXPECT_EQ(Run("Data.LOAD.DBX " + path), "#load_wrongitem");
}

}  // namespace
