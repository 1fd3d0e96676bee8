// The link options of the RXN= line and the module-bus scan over the simulated adapter.
#include "link/adapter.h"
#include "link/link_fixture.h"
#include "link/options.h"
#include "link/scan.h"

namespace {

class OptionsAndScan : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        LINK_ResetLinkOptionsForTests();
    }
    void TearDown() override {
        LINK_ResetLinkOptionsForTests();
        LinkFixture::TearDown();
    }
};

TEST_F(OptionsAndScan, EveryLinkOption) {
    struct Row {
        const char* line;
        int result;
        int kind;
        int adapter;     // the adapter stays in use
        const char* name;
        int dll;
        int debug, passive;
    } rows[] = {
        {"SIM", 1, 4, 0, "", 0, 0, 0},
        {"+sim", 0, 4, 1, "", 0, 0, 0},
        {"Simulator fast", 1, 4, 0, "", 0, 0, 0},
        {"DEB", 0, 0, 1, "", 0, 1, 0},
        {"pas", 0, 0, 1, "", 0, 0, 1},
        {"COM1 BAUD=9600", 1, 8, 0, "COM1 BAUD=9600", 0, 0, 0},
        {"+NET host 20000", 0, 8, 1, "NET host 20000", 0, 0, 0},
        {"/dev/ttyS1", 1, 8, 0, "/dev/ttyS1", 0, 0, 0},
        {"/DEV/ttyS1", 2, 0, 1, "", 0, 0, 0},
        {"DLL   mon.so x", 1, 8, 0, "mon.so x", 1, 0, 0},
        {"+dll mon.so", 0, 8, 1, "mon.so", 1, 0, 0},
        {"DLL   ", 2, 0, 1, "", 0, 0, 0},
        {"DLL", 2, 0, 1, "", 0, 0, 0},
        {"USB", 2, 0, 1, "", 0, 0, 0},
    };
    for (const Row& r : rows) {
        LINK_ResetLinkOptionsForTests();
        EXPECT_EQ(LINK_ParseLinkOptions(r.line), r.result) << r.line;
        EXPECT_EQ(LINK_LinkKind(), r.kind) << r.line;
        EXPECT_EQ(LINK_AdapterEnabled(), r.adapter) << r.line;
        EXPECT_STREQ(LINK_LinkName(), r.name) << r.line;
        EXPECT_EQ(LINK_LinkIsDll(), r.dll) << r.line;
        EXPECT_EQ(LINK_ControllerDebugMode(), r.debug) << r.line;
        EXPECT_EQ(LINK_PassiveMode(), r.passive) << r.line;
    }
}

TEST_F(OptionsAndScan, RolesFromTheModuleList) {
    LINK_SimAdapterSetModules({34, 170});
    LinkScanResult r = LINK_ScanModuleBus();
    EXPECT_EQ(r.controller, static_cast<std::int32_t>(0xFFFF7FFF));
    EXPECT_EQ(r.controllerBehindInterface, 1);
    EXPECT_EQ(r.interfaceByte, 0);
    EXPECT_EQ(r.debugInterface, -1);
    EXPECT_EQ(LINK_ModuleAddressOfType(170), static_cast<std::int32_t>(0xFFFFBFFF));
    EXPECT_EQ(LINK_ModuleAddressOfType(19), 0xFFFF);

    LINK_SimAdapterSetModules({48});
    r = LINK_ScanModuleBus();
    EXPECT_EQ(r.controllerKind, 1);
    EXPECT_EQ(LINK_AdapterGeneration(), 1);

    // A '<' adapter is generation 2: its own position takes no role.
    LINK_SimAdapterSetModules({60, 1, 12, 37, 136, 33});
    r = LINK_ScanModuleBus();
    EXPECT_EQ(LINK_AdapterGeneration(), 2);
    EXPECT_EQ(LINK_AdapterAddress(), 0x7FFF);
    EXPECT_EQ(r.type1, static_cast<std::int32_t>(0xFFFFBFFF));
    EXPECT_EQ(r.pod, static_cast<std::int32_t>(0xFFFFDFFF));
    EXPECT_EQ(r.controller, static_cast<std::int32_t>(0xFFFFEFFF));
    EXPECT_EQ(r.controllerKind, 2);
    EXPECT_EQ(r.interfaceByte, 3);
    EXPECT_EQ(r.type136, static_cast<std::int32_t>(0xFFFFF7FF));
    EXPECT_EQ(r.debugInterface, static_cast<std::int32_t>(0xFFFFFBFF));   // the later 33 wins
    EXPECT_EQ(r.interfaceVariant, 1);

    // No adapter: nothing answers, every role stays unassigned.
    LINK_ResetAdapterForTests();
    r = LINK_ScanModuleBus();
    EXPECT_EQ(r.controller, -1);
    EXPECT_EQ(r.pod, -1);
}

TEST_F(OptionsAndScan, SendersStopWhileTheAdapterIsOff) {
    LINK_SimAdapterSetModules({34});
    LINK_ScanModuleBus();
    ASSERT_EQ(LINK_ParseLinkOptions("SIM"), 1);
    LinkMessage m{};
    m.bytes[LM_COMMAND] = 13;
    EXPECT_EQ(LINK_SendModuleMessage(&m, 16, static_cast<std::int32_t>(0xFFFF7FFF)), 255);
    EXPECT_EQ(LINK_SendAdapterMessageTo(&m, 16, -1), 255);
    m.bytes[LM_COMMAND] = 210;
    EXPECT_EQ(LINK_SendControllerMessage(&m, 32), 1);   // the controller's sender is not switched
}

// A parallel-port adapter selects a module once per change: requests to the same module send
// no select message.
TEST_F(OptionsAndScan, OneSelectMessagePerChangeOfModule) {
    LINK_SimAdapterSetModules({34, 18});
    LINK_ScanModuleBus();
    LINK_ParseLinkOptions("");   // the adapter in use
    static std::vector<std::uint32_t> selected;
    selected.clear();
    LINK_SimAdapterSetFarEnd(nullptr, [](LinkMessage* m, std::uint32_t, std::int32_t) {
        if (m->bytes[LM_COMMAND] == 2) selected.push_back(LINK_Get16(m, LM_ADDRESS));
        m->bytes[LM_STATUS] = 1;
    });
    LinkMessage m{};
    m.bytes[LM_COMMAND] = 13;
    for (std::int32_t module : {0xFFFF7FFF, 0xFFFF7FFF, 0xFFFFBFFF, 0xFFFF7FFF})
        EXPECT_EQ(LINK_SendModuleMessage(&m, 16, module), 1);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{0x7FFF, 0xBFFF, 0x7FFF}));
    EXPECT_EQ(LINK_SimAdapterSelects(), 3);
    LINK_SimAdapterSetFarEnd(nullptr, nullptr);
}

TEST_F(OptionsAndScan, RunLengthCoding) {
    struct Row {
        std::vector<std::uint32_t> words;
        std::vector<std::uint32_t> coded;
    } rows[] = {
        {std::vector<std::uint32_t>(16, 0xABCD), {0x800E0000u, 0xABCD}},
        {{1, 2, 3, 4}, {3, 1, 2, 3, 4}},
        {{7, 7, 8}, {2, 7, 7, 8}},
        {{5, 6, 6, 6, 6, 9}, {0x80020001u, 5, 6, 0, 9}},
    };
    for (const Row& r : rows) {
        std::uint32_t out[64] = {}, back[64] = {};
        const int bytes = LINK_CompressWords(r.words.data(), static_cast<int>(r.words.size()), out);
        EXPECT_EQ(std::vector<std::uint32_t>(out, out + bytes / 4), r.coded);
        const int n = LINK_ExpandWords(out, bytes, back, 64);
        EXPECT_EQ(std::vector<std::uint32_t>(back, back + n / 4), r.words);
    }
}

}  // namespace
