#include "link/emu_state.h"

#include <cstdio>

#include "core/error.h"
#include "link/message.h"
#include "link/standin/synch.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/window_draw.h"

namespace {

struct ErrorRow {
    int code;
    const char* key;
    const char* text;
    int detail;
};

enum { NO_DETAIL = 0, ADDR_FIXED = 1, ADDR_COMPACT = 2, ERRNUM = 3, CODE_HEX = 4 };

const ErrorRow kErrors[] = {
    {2, "#emu_errrun", "emulator running", 0},
    {3, "#emu_errnotrun", "emulator not running", 0},
    {4, "#emu_errreset", "emulator reset", 0},
    {5, "#emu_errpassiv", "emulator passiv", 0},
    {6, "#emu_errtime", "emulator timeout", 0},
    {7, "#emu_errregfail", "emulator register timeout", 0},
    {8, "#emu_errhrun", "emulator hidden running", 0},
    {9, "#emu_errhnotrun", "emulator hidden not running", 0},
    {10, "#emu_errnotimp", "emulator error not implemented", 0},
    {11, "#emu_erracfpu", "emulator error fpu access", 0},
    {12, "#emu_errdonly", "emulator not denied access", 0},
    {13, "#emu_errnodacc", "emulator dual-port locked", 0},
    {14, "#emu_errnotdef", "emulator registerset undefined", 0},
    {15, "#emu_errverify", "emulator verify error", ADDR_FIXED},
    {16, "#emu_errbuserr", "emulator berr error", 0},
    {17, "#emu_errdtack", "emulator dtack error", 0},
    {18, "#emu_erralign", "emulator align error", ADDR_FIXED},
    {19, "#emu_errnovec", "emulator invalid vectortable", 0},
    {20, "#emu_errflpro", "emulator flash program error", ADDR_FIXED},
    {21, "#emu_errwlne", "emulator write line not enabled error", 0},
    {22, "#emu_errnomem", "emulator no memory mapped", ADDR_FIXED},
    {23, "#emu_errmint", "emulator monitor trap", 0},
    {24, "#emu_errmres", "emulator monitor reset", 0},
    {25, "#emu_errmberr", "emulator monitor buserr", 0},
    {26, "#emu_errmnresp", "monitor not responding", 0},
    {27, "#emu_errdpb", "emulator dual-port busy", 0},
    {28, "#emu_errnoacc", "emulator no access to cpu", 0},
    {29, "#emu_erradrerr", "emulator monitor address error", 0},
    {30, "#emu_erriinsterr", "emulator monitor illegal instruction error", 0},
    {31, "#emu_erridpb", "emulator internal dual-port busy", 0},
    {32, "#emu_errsramb", "emulator shadow ram busy", 0},
    {33, "#emu_errsramn", "emulator shadow ram not mapped", 0},
    {34, "#emu_errsrama", "emulator shadow not accessed", 0},
    {35, "#emu_errtrbef", "emulator trigger active before start", 0},
    {36, "#emu_errooemem", "emulator out of emulation memory", 0},
    {37, "#emu_errnotval", "emulator memory not valid", 0},
    {38, "#emu_errctsact", "emulator CTS is active", 0},
    {40, "#emu_errooflem", "emulator out of flag memory", 0},
    {41, "#emu_erroobrem", "emulator out of break memory", 0},
    {42, "#emu_errbpverify", "emulator breakpoint verify error", ADDR_FIXED},
    {43, "#emu_errdebugp", "emulator debug port problem", 0},
    {44, "#emu_errnolmem", "emulator out of local memory", 0},
    {45, "#emu_errvmact", "emulator VM is active", 0},
    {46, "#emu_errvnotexist", "emulator variable not existing", 0},
    {47, "#emu_errwforres", "emulator waiting for reset", 0},
    {48, "#emu_errresetd", "emulator reset detected", 0},
    {49, "#emu_errfdxbuf", "emulator FDX buffer error", 0},
    {100, "#zmbx_nosync", "zembrix no soc sync", 0},
    {101, "#zmbx_muxfail", "zembrix soc mux fail", 0},
    {118, "#emu_errsyncto", "emulator synch timeout", 0},
    {119, "#emu_errmapsoft", "emulator mapper software problem", 0},
    {120, nullptr, nullptr, 0},
    {121, "#emu_errusrdown", "emulator usr access disabled", 0},
    {122, "#emu_errdecomp", "emulator decompression failed", 0},
    {123, "#emu_errlock", "emulator access locked", 0},
    {124, "#emu_errnogo", "emulator was not yet running", 0},
    {125, "#emu_errprot", "emulator protected access error", 0},
    {126, "#emu_errtpu", "emulator tpu access error", 0},
    {127, "#emu_errnofpu", "emulator fpu off", 0},
    {128, "#emu_errpwrf", "emulator power fail", 0},
    {129, "#emu_errclkf", "emulator external clock fail", 0},
    {130, "#emu_errdpf", "emulator dual-port fail", 0},
    {131, "#emu_errntp", "emulator wrong probe", 0},
    {132, "#emu_errnap", "emulator wrong probe", 0},
    {133, "#emu_errmf", "emulator monitor fail", 0},
    {134, "#emu_errdcf", "emulator double clock fail", 0},
    {135, "#emu_errcnf", "emulator configuration error", 0},
    {136, "#emu_errmcf", "emulator monitor cycle fail", 0},
    {137, "#emu_errref", "emulator refresh fail", 0},
    {138, "#emu_errsysm", "emulator system memory fail", 0},
    {139, "#emu_errmtrap", "emulator error trap in monitor", 0},
    {140, "#emu_errdebug", "emulator debug port fail", 0},
    {141, "#emu_errncmd", "emulator command not implemented", 0},
    {142, "#emu_errmoni", "emulator monitor break error", 0},
    {143, "#emu_errsusov", "emulator subcontroller stack overflow error", 0},
    {144, "#emu_errdebugt", "emulator debug port timeout", ADDR_COMPACT},
    {145, "#emu_errstract", "emulator strobes always active", ADDR_COMPACT},
    {146, "#emu_errdebugr", "emulator debug port reset error", 0},
    {147, "#emu_errnodev", "emulator no debug device error", 0},
    {148, "#emu_errrommap", "emulator ROM mapping error", 0},
    {149, nullptr, nullptr, 0},
    {150, "#emu_errseq", "emulator sequencer error", 0},
    {151, "#emu_errmoncom", "emulator monitor communication error", 0},
    {152, "#emu_erridpf", "emulator internal dual-port fail", 0},
    {153, nullptr, nullptr, 0},
    {154, "#emu_errkvishr", "emulator korvel sharing conflict", 0},
    {155, "#emu_errepldfail", "emulator PLD load failure", 0},
    {156, "#emu_errthover", "emulator thermal overload", 0},
    {157, "#emu_errfatmem", "emulator fatal memory overflow", 0},
    {158, "#emu_errdebugn", "emulator debug port error", ERRNUM},
    {159, "#emu_errdebugl", "emulator debug port locked", 0},
    {160, "#emu_errpwrrf", "emulator target power or reset fail", 0},
    {161, "#emu_errresetf", "emulator target reset", 0},
    {162, "#emu_errctimeout", "emulator communication timeout", 0},
};

int DefaultFormatter(char* buffer, std::uint32_t offset, std::uint32_t) {
    return std::snprintf(buffer, 32, "0x%X", offset);
}

struct ErrorState {
    EmulatorState state;
    int pending = 1;
    const char* key = "";
    std::string text;
    std::string detail;
    std::string literalKey;  // "!!" + the emulator's own text
    EmuAddressFormatter fixed = DefaultFormatter;
    EmuAddressFormatter compact = DefaultFormatter;
};
ErrorState g_es;

}  // namespace

EmulatorState& EMU_State() { return g_es.state; }

EmulatorErrorInfo EMU_ErrorInfo(int code) {
    for (const ErrorRow& r : kErrors)
        if (r.code == code) return {r.key, r.text, r.detail};
    return {"#emu_errfatal", "emulator fatal error", CODE_HEX};
}

int EMU_SetError(int code) {
    if (code == 0) {
        g_es.pending = 1;
        return 0;
    }
    g_es.pending = code;
    if (code == 1) return 1;
    EmulatorErrorInfo info = EMU_ErrorInfo(code);
    g_es.detail.clear();
    char buffer[40];
    if (!info.key) {
        // The emulator sent its own text with the failed message.
        g_es.literalKey = LINK_ErrorText();
        g_es.key = g_es.literalKey.c_str();
        g_es.text = g_es.literalKey.size() > 2 ? g_es.literalKey.substr(2) : "";
        return code;
    }
    g_es.key = info.key;
    g_es.text = info.text;
    switch (info.detail) {
    case ADDR_FIXED:
        g_es.detail.assign(buffer, static_cast<std::size_t>(g_es.fixed(buffer, LINK_ErrorAddress(), LINK_ErrorAccess())));
        break;
    case ADDR_COMPACT:
        g_es.detail.assign(buffer,
                           static_cast<std::size_t>(g_es.compact(buffer, LINK_ErrorAddress(), LINK_ErrorAccess())));
        break;
    case ERRNUM:
        std::snprintf(buffer, sizeof buffer, "%02X", LINK_ErrorDetail());
        g_es.detail = buffer;
        break;
    case CODE_HEX:
        std::snprintf(buffer, sizeof buffer, "%02X", code & 0xFF);
        g_es.detail = buffer;
        break;
    default:
        break;
    }
    return code;
}

int EMU_PendingError() { return g_es.pending; }
const char* EMU_PendingErrorKey() { return g_es.pending > 1 ? g_es.key : ""; }
const char* EMU_PendingErrorText() { return g_es.pending > 1 ? g_es.text.c_str() : ""; }
const char* EMU_ErrorDetailText() { return g_es.detail.c_str(); }

void EMU_SetAddressFormatters(EmuAddressFormatter fixed, EmuAddressFormatter compact) {
    g_es.fixed = fixed ? fixed : DefaultFormatter;
    g_es.compact = compact ? compact : DefaultFormatter;
}

void EMU_ShowError() {
    // Codes from 128 up were shown by the link when it met them.
    if (g_es.pending < 2 || g_es.pending > 127) return;
    WIN_SetMessageParameter(g_es.detail.c_str());
    WIN_ShowMessageKey(g_es.key);
}

void EMU_RaiseError() {
    if (g_es.pending <= 1) return;
    EMU_SynchSendAnswer(1);
    WIN_SetMessageParameter(g_es.detail.c_str());
    WIN_RaiseError(g_es.key);
}

void EMU_PrintErrorText() {
    // Errors 6, 13 and 27 only mark the window: a window that does not print error texts keeps
    // what it showed.
    int c = g_es.pending;
    bool markOnly = c == 6 || c == 13 || c == 27;
    WIN_DrawTextIntoWindow(WIN_CurrentWindow(), g_es.text.c_str(), markOnly);
}

void EMU_RaiseCtsActive() {
    EMU_SetError(38);
    EMU_RaiseError();
    CBF_Unwind();
}

void EMU_RaiseVmActive() {
    EMU_SetError(45);
    EMU_RaiseError();
    CBF_Unwind();
}

void EMU_CompleteOrRaise(LinkMessage* message) {
    if (!message) return;
    if (LINK_Complete(message) != 1) EMU_RaiseError();
}

void EMU_WaitOrRaise(LinkMessage* message) {
    if (LINK_WaitResult(message) != 1) {
        LINK_Complete(message);
        EMU_RaiseError();
    }
}

int EMU_CtsActive() { return 0; }
int EMU_VmActive() { return g_es.state.vmOn; }

void EMU_ResetStateForTests() {
    EmuAddressFormatter f = g_es.fixed, c = g_es.compact;
    g_es = ErrorState{};
    g_es.fixed = f;
    g_es.compact = c;
}
