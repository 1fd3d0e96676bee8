// The absent printing unit's answers.
#include "win/print_hooks.h"

#include <algorithm>

#include "win/window.h"

namespace {

// Answers printing requests until real services are installed: the default entries mostly log the
// request here and return fixed values. Both accessors return references to the one service record
// and the one canvas, so entries are replaced in place and later calls through the header's PRT_
// functions reach the new ones.
std::vector<std::string> g_requests;

std::string NameOf(const WindowRecord* w) { return w ? w->name : std::string("none"); }

WinPrintServices Absent() {
    WinPrintServices s;
    s.printWindow = [] { g_requests.push_back("print " + NameOf(WIN_CurrentWindow())); };
    // Zero tells the command that nothing was deferred.
    s.deferWindowPrint = [] {
        g_requests.push_back("defer");
        return 0;
    };
    // The default page of the printer settings: 80 columns, 66 lines.
    s.pageSize = [](int* columns, int* lines) {
        g_requests.push_back("size");
        if (columns) *columns = 80;
        if (lines) *lines = 66;
    };
    s.printWindowPages = [](WindowRecord* w) { g_requests.push_back("pages " + NameOf(w)); };
    s.fillPrinterRecord = [](int, std::uint8_t* page8) {
        const std::uint8_t page[8] = {80, 66, 24, 24, 24, 1, 24, 24};
        // The caller's buffer must hold eight bytes; this request is not logged.
        std::copy(page, page + 8, page8);
    };
    s.printerDialogAnswer = [](int, const std::uint8_t*) { g_requests.push_back("dialog answer"); };
    s.emitTextLine = [](const std::uint8_t*, WindowRecord*) {};
    s.emitGraphicLine = [](const std::uint8_t*, int, WindowRecord*) {};
    s.emitRepeat = [](int) {};
    return s;
}

WinPrintServices g_services = Absent();

// The initialisers are positional and must follow the field order of PrintCanvas. Sizes are still
// written, as 0, so callers read defined values.
const PrintCanvas kNoPrinter = {
    [](const char*) { return false; },
    [] { return false; },
    [] { return false; },
    [] { return false; },
    [](int* w, int* h, int* dpi) { *w = *h = 0; *dpi = 72; },
    [](const char*, int, int) {},
    [](const char*, int* w, int* h) { *w = *h = 0; },
    [](int, int, const char*, bool) {},
    [](int, int, int, int, int) {},
    [](const int*, int, int) {},
    [](int, int, int) {},
};
PrintCanvas g_canvas = kNoPrinter;

}  // namespace

WinPrintServices& WIN_PrintServices() { return g_services; }
const std::vector<std::string>& WIN_PrintRequests() { return g_requests; }
// Clears the log only; replaced service entries stay installed.
void WIN_ResetPrintServices() { g_requests.clear(); }
PrintCanvas& WIN_PrintCanvas() { return g_canvas; }
void WIN_ResetPrintCanvas() { g_canvas = kNoPrinter; }
