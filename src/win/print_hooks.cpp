// The absent printing unit's answers.
#include "win/print_hooks.h"

#include "win/window.h"

namespace {

std::vector<std::string> g_requests;

std::string NameOf(const WindowRecord* w) { return w ? w->name : std::string("none"); }

WinPrintServices Absent() {
    WinPrintServices s;
    s.printWindow = [] { g_requests.push_back("print " + NameOf(WIN_CurrentWindow())); };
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
    return s;
}

WinPrintServices g_services = Absent();

}  // namespace

WinPrintServices& WIN_PrintServices() { return g_services; }
const std::vector<std::string>& WIN_PrintRequests() { return g_requests; }
void WIN_ResetPrintServices() { g_requests.clear(); }
