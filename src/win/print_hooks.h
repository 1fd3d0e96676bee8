// What the window commands ask of the printing services, which are a later unit: until it fills
// this record, every entry answers as the absent unit does (nothing printed, nothing deferred, the
// printer settings' default page) and the request is kept in a list that tests read.
#pragma once

#include <string>
#include <vector>

struct WindowRecord;

struct WinPrintServices {
    void (*printWindow)();                        // the current window on the configured printer
    int (*deferWindowPrint)();                    // nonzero: the command runs again after the dialog
    void (*pageSize)(int* columns, int* lines);   // set by PRinTer.SIZE
    void (*printWindowPages)(WindowRecord* window);
};
WinPrintServices& WIN_PrintServices();
// The requests the absent printing unit was given ("print W001", "defer", "pages W002", "size").
const std::vector<std::string>& WIN_PrintRequests();
void WIN_ResetPrintServices();

inline void PRT_PrintWindow() { WIN_PrintServices().printWindow(); }
inline int PRT_DeferWindowPrint() { return WIN_PrintServices().deferWindowPrint(); }
inline void PRT_PageSize(int* columns, int* lines) { WIN_PrintServices().pageSize(columns, lines); }
inline void PRT_PrintWindowPages(WindowRecord* w) { WIN_PrintServices().printWindowPages(w); }
