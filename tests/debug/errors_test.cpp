/*
 * Checks how a numeric emulator status becomes the pending error: its key, its message text and an
 * optional detail taken from the failed link message. A table holds the known codes; the first
 * test reports them through the link with a prepared message, then sets the remaining codes below
 * 300 directly and expects the fatal error. The second test covers what is done with a pending
 * error, shown on the message line or raised as a key. The pending error is one global value that
 * a new report replaces, so no reset stands between the rows.
 */
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "debug_fixture.h"

namespace {

using EmulatorErrors = DebugFixture;

// Says where a code's extra text comes from: nowhere, the failing address in one of two notations,
// the error number, or, for EMULATOR, the data of the message, which then supplies key and text as
// well.
enum Detail { NONE, ADDR_FIXED, ADDR_COMPACT, ERRNUM, EMULATOR };

// Key and text are null in the EMULATOR rows, so detail has to be looked at before they are
// compared.
struct ErrorRow {
    int code;
    const char* key;
    const char* text;
    Detail detail;
};

// Gaps are allowed: 39, 50 to 99, 102 to 117 and the codes from 163 up have no row and are
// expected as fatal errors. A new row takes its code out of that group without any other change.
// Texts may repeat, as for 131 and 132, whose keys differ.
const ErrorRow kTable[] = {
        {2, "#emu_errrun", "emulator running", NONE},
        {3, "#emu_errnotrun", "emulator not running", NONE},
        {4, "#emu_errreset", "emulator reset", NONE},
        {5, "#emu_errpassiv", "emulator passiv", NONE},
        {6, "#emu_errtime", "emulator timeout", NONE},
        {7, "#emu_errregfail", "emulator register timeout", NONE},
        {8, "#emu_errhrun", "emulator hidden running", NONE},
        {9, "#emu_errhnotrun", "emulator hidden not running", NONE},
        {10, "#emu_errnotimp", "emulator error not implemented", NONE},
        {11, "#emu_erracfpu", "emulator error fpu access", NONE},
        {12, "#emu_errdonly", "emulator not denied access", NONE},
        {13, "#emu_errnodacc", "emulator dual-port locked", NONE},
        {14, "#emu_errnotdef", "emulator registerset undefined", NONE},
        {15, "#emu_errverify", "emulator verify error", ADDR_FIXED},
        {16, "#emu_errbuserr", "emulator berr error", NONE},
        {17, "#emu_errdtack", "emulator dtack error", NONE},
        {18, "#emu_erralign", "emulator align error", ADDR_FIXED},
        {19, "#emu_errnovec", "emulator invalid vectortable", NONE},
        {20, "#emu_errflpro", "emulator flash program error", ADDR_FIXED},
        {21, "#emu_errwlne", "emulator write line not enabled error", NONE},
        {22, "#emu_errnomem", "emulator no memory mapped", ADDR_FIXED},
        {23, "#emu_errmint", "emulator monitor trap", NONE},
        {24, "#emu_errmres", "emulator monitor reset", NONE},
        {25, "#emu_errmberr", "emulator monitor buserr", NONE},
        {26, "#emu_errmnresp", "monitor not responding", NONE},
        {27, "#emu_errdpb", "emulator dual-port busy", NONE},
        {28, "#emu_errnoacc", "emulator no access to cpu", NONE},
        {29, "#emu_erradrerr", "emulator monitor address error", NONE},
        {30, "#emu_erriinsterr", "emulator monitor illegal instruction error", NONE},
        {31, "#emu_erridpb", "emulator internal dual-port busy", NONE},
        {32, "#emu_errsramb", "emulator shadow ram busy", NONE},
        {33, "#emu_errsramn", "emulator shadow ram not mapped", NONE},
        {34, "#emu_errsrama", "emulator shadow not accessed", NONE},
        {35, "#emu_errtrbef", "emulator trigger active before start", NONE},
        {36, "#emu_errooemem", "emulator out of emulation memory", NONE},
        {37, "#emu_errnotval", "emulator memory not valid", NONE},
        {38, "#emu_errctsact", "emulator CTS is active", NONE},
        {40, "#emu_errooflem", "emulator out of flag memory", NONE},
        {41, "#emu_erroobrem", "emulator out of break memory", NONE},
        {42, "#emu_errbpverify", "emulator breakpoint verify error", ADDR_FIXED},
        {43, "#emu_errdebugp", "emulator debug port problem", NONE},
        {44, "#emu_errnolmem", "emulator out of local memory", NONE},
        {45, "#emu_errvmact", "emulator VM is active", NONE},
        {46, "#emu_errvnotexist", "emulator variable not existing", NONE},
        {47, "#emu_errwforres", "emulator waiting for reset", NONE},
        {48, "#emu_errresetd", "emulator reset detected", NONE},
        {49, "#emu_errfdxbuf", "emulator FDX buffer error", NONE},
        {100, "#zmbx_nosync", "zembrix no soc sync", NONE},
        {101, "#zmbx_muxfail", "zembrix soc mux fail", NONE},
        {118, "#emu_errsyncto", "emulator synch timeout", NONE},
        {119, "#emu_errmapsoft", "emulator mapper software problem", NONE},
        {120, nullptr, nullptr, EMULATOR},
        {121, "#emu_errusrdown", "emulator usr access disabled", NONE},
        {122, "#emu_errdecomp", "emulator decompression failed", NONE},
        {123, "#emu_errlock", "emulator access locked", NONE},
        {124, "#emu_errnogo", "emulator was not yet running", NONE},
        {125, "#emu_errprot", "emulator protected access error", NONE},
        {126, "#emu_errtpu", "emulator tpu access error", NONE},
        {127, "#emu_errnofpu", "emulator fpu off", NONE},
        {128, "#emu_errpwrf", "emulator power fail", NONE},
        {129, "#emu_errclkf", "emulator external clock fail", NONE},
        {130, "#emu_errdpf", "emulator dual-port fail", NONE},
        {131, "#emu_errntp", "emulator wrong probe", NONE},
        {132, "#emu_errnap", "emulator wrong probe", NONE},
        {133, "#emu_errmf", "emulator monitor fail", NONE},
        {134, "#emu_errdcf", "emulator double clock fail", NONE},
        {135, "#emu_errcnf", "emulator configuration error", NONE},
        {136, "#emu_errmcf", "emulator monitor cycle fail", NONE},
        {137, "#emu_errref", "emulator refresh fail", NONE},
        {138, "#emu_errsysm", "emulator system memory fail", NONE},
        {139, "#emu_errmtrap", "emulator error trap in monitor", NONE},
        {140, "#emu_errdebug", "emulator debug port fail", NONE},
        {141, "#emu_errncmd", "emulator command not implemented", NONE},
        {142, "#emu_errmoni", "emulator monitor break error", NONE},
        {143, "#emu_errsusov", "emulator subcontroller stack overflow error", NONE},
        {144, "#emu_errdebugt", "emulator debug port timeout", ADDR_COMPACT},
        {145, "#emu_errstract", "emulator strobes always active", ADDR_COMPACT},
        {146, "#emu_errdebugr", "emulator debug port reset error", NONE},
        {147, "#emu_errnodev", "emulator no debug device error", NONE},
        {148, "#emu_errrommap", "emulator ROM mapping error", NONE},
        {149, nullptr, nullptr, EMULATOR},
        {150, "#emu_errseq", "emulator sequencer error", NONE},
        {151, "#emu_errmoncom", "emulator monitor communication error", NONE},
        {152, "#emu_erridpf", "emulator internal dual-port fail", NONE},
        {153, nullptr, nullptr, EMULATOR},
        {154, "#emu_errkvishr", "emulator korvel sharing conflict", NONE},
        {155, "#emu_errepldfail", "emulator PLD load failure", NONE},
        {156, "#emu_errthover", "emulator thermal overload", NONE},
        {157, "#emu_errfatmem", "emulator fatal memory overflow", NONE},
        {158, "#emu_errdebugn", "emulator debug port error", ERRNUM},
        {159, "#emu_errdebugl", "emulator debug port locked", NONE},
        {160, "#emu_errpwrrf", "emulator target power or reset fail", NONE},
        {161, "#emu_errresetf", "emulator target reset", NONE},
        {162, "#emu_errctimeout", "emulator communication timeout", NONE},
};

// The detail text a code gives after a failure at P:0x1000 with error number 0x5A.
std::string ExpectedDetail(const ErrorRow& r) {
    // These constants mirror what the test writes into the message, so address, access class and
    // error number must be changed in both places. The fixed form pads 0x1000 to six digits behind
    // two blanks; the compact form has the 0x prefix and no padding.
    switch (r.detail) {
    case ADDR_FIXED: return "  P:001000";
    case ADDR_COMPACT: return "P:0x1000";
    case ERRNUM: return "5A";
    default: return "";
    }
}

TEST_F(EmulatorErrors, EveryCodeGivesItsKeyTextAndDetail) {
    // One message serves the whole table, with address, error number and data filled in together.
    // A code with detail NONE must therefore ignore all of it, and an address code must not pick
    // up 0x5A.
    LinkMessage* failed = LINK_GetStaticMessage();
    LINK_Put32(failed, LM_ADDRESS, 0x1000);
    LINK_Put32(failed, LM_ACCESS, ACCESS_P);
    failed->bytes[LM_DETAIL] = 0x5A;
    std::strcpy(reinterpret_cast<char*>(failed->data()), "probe head not found");
    std::set<int> listed;
    for (const ErrorRow& r : kTable) {
        SCOPED_TRACE(r.code);
        // Recorded before the branch below, so the EMULATOR codes count as listed too; otherwise
        // the second loop would expect the fatal error for 120, 149 and 153.
        listed.insert(r.code);
        LINK_ReportStatus(r.code, failed);
        EXPECT_EQ(EMU_PendingError(), r.code);
        if (r.detail == EMULATOR) {
            EXPECT_STREQ(EMU_PendingErrorKey(), "!!probe head not found");
            EXPECT_STREQ(EMU_PendingErrorText(), "probe head not found");
            continue;
        }
        EXPECT_STREQ(EMU_PendingErrorKey(), r.key);
        EXPECT_STREQ(EMU_PendingErrorText(), r.text);
        EXPECT_EQ(std::string(EMU_ErrorDetailText()), ExpectedDetail(r));
    }
    // Every code without an entry is a fatal error with its low byte in hexadecimal.
    for (int code = 2; code < 300; ++code) {
        if (listed.count(code)) continue;
        SCOPED_TRACE(code);
        EMU_SetError(code);
        EXPECT_STREQ(EMU_PendingErrorKey(), "#emu_errfatal");
        char hex[4];
        // Two digits of the low byte are expected: 163 gives A3, and 299, which is 0x12B, gives
        // 2B. The mask also keeps the text within the four bytes of hex.
        std::snprintf(hex, sizeof hex, "%02X", code & 0xFF);
        EXPECT_STREQ(EMU_ErrorDetailText(), hex);
    }
    // A value worked out by hand, 77 = 4 * 16 + 13, so this check does not rest on the formatting
    // used in the loop.
    EMU_SetError(77);
    EXPECT_STREQ(EMU_ErrorDetailText(), "4D");
}

TEST_F(EmulatorErrors, ShowAndRaise) {
    // 0 is stored as 1, the value for nothing pending, so a test for an error must compare with 1
    // and not with 0. The loop over the unlisted codes begins at 2 accordingly.
    EMU_SetError(0);
    EXPECT_EQ(EMU_PendingError(), 1);
    EXPECT_EQ(Raised([] { EMU_RaiseError(); }), "");   // nothing pending: returns
    // Link failures were shown by the link: nothing more on the message line.
    WIN_ResetMessageLine();
    EMU_SetError(130);
    EMU_ShowError();
    EXPECT_EQ(WIN_MessageCount(), 0);
    // 127 is not among the link failures, so EMU_ShowError has to put it on the message line
    // itself, with the table's key as help key.
    EMU_SetError(127);
    EMU_ShowError();
    EXPECT_EQ(WIN_MessageHelpKey(), "#emu_errnofpu");
    // With an error pending the same call no longer returns but raises the key of the table's row.
    EMU_SetError(3);
    EXPECT_EQ(Raised([] { EMU_RaiseError(); }), "#emu_errnotrun");
}

}  // namespace
