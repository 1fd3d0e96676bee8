#include "link/emu_state.h"

#include <cstdio>

#include "core/error.h"
#include "link/message.h"
#include "link/hooks.h"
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
#define EMU_ERROR(name, code, key, text, detail) {code, key, text, detail},
#include "link/emu_errors.def"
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
    int ctsActive = 0;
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
    LINK_DebuggerHooks().errorSet(code);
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
    LINK_DebuggerHooks().sendOwedAnswer(1);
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
    EMU_SetError(EMU_ERR_CTSACT);
    EMU_RaiseError();
    CBF_Unwind();
}

void EMU_RaiseVmActive() {
    EMU_SetError(EMU_ERR_VMACT);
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

int EMU_CtsActive() { return g_es.ctsActive; }
void EMU_SetCtsActive(int on) { g_es.ctsActive = on; }
int EMU_VmActive() { return g_es.state.vmOn; }

void EMU_ResetStateForTests() {
    EmuAddressFormatter f = g_es.fixed, c = g_es.compact;
    g_es = ErrorState{};
    g_es.fixed = f;
    g_es.compact = c;
}
