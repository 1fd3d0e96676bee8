#include "core/diag.h"

#include <cstdarg>
#include <cstdio>

#include "core/services.h"

namespace {

struct DiagState {
    std::int32_t option = 0;
    int hooks = 0;
    DiagHook hook[COM_DIAG_HOOKS_MAX] = {};
    int area = 0;
    bool serviceSet = false;
    std::uint32_t service[4] = {};
};
DiagState g_diag;

}  // namespace

int COM_AddDiagHook(DiagHook hook) {
    if (g_diag.hooks >= COM_DIAG_HOOKS_MAX) return -1;
    g_diag.hook[g_diag.hooks++] = hook;
    return 0;
}

void COM_CallDiagHooks(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    for (int i = 0; i < g_diag.hooks; ++i)
        if (g_diag.hook[i]) g_diag.hook[i](a, b, c, d);
}

std::int32_t COM_DiagOption() { return g_diag.option; }
void COM_SetDiagOption(std::int32_t option) { g_diag.option = option; }

void COM_DiagPrint(const char* text) { HOST_Display().areaPrintTo(g_diag.area, text); }

void COM_DiagPrintf(const char* format, ...) {
    char line[COM_DIAG_LINE_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    COM_DiagPrint(line);
}

void COM_SetDiagArea(int area) { g_diag.area = area; }
int COM_DiagArea() { return g_diag.area; }

void COM_SetDiagServiceCombination(const std::uint32_t* values) {
    g_diag.serviceSet = values != nullptr;
    for (int i = 0; i < 4; ++i) g_diag.service[i] = values ? values[i] : 0;
}

bool COM_DiagServiceCombination(std::uint32_t* values4) {
    for (int i = 0; i < 4; ++i) values4[i] = g_diag.service[i];
    return g_diag.serviceSet;
}

void COM_ResetDiagForTests() { g_diag = DiagState{}; }
