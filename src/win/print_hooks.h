// What the window commands ask of the printing services, which are a later unit: until it fills
// this record, every entry answers as the absent unit does (nothing printed, nothing deferred, the
// printer settings' default page) and the request is kept in a list that tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowRecord;

struct WinPrintServices {
    void (*printWindow)();                        // the current window on the configured printer
    int (*deferWindowPrint)();                    // nonzero: the command runs again after the dialog
    void (*pageSize)(int* columns, int* lines);   // set by PRinTer.SIZE
    void (*printWindowPages)(WindowRecord* window);
    // The print dialog: the chosen printer's eight page bytes for an entry's mode (the front end
    // asks once the dialog has its printer), and the dialog's answer (OK flag, the page bytes).
    void (*fillPrinterRecord)(int mode, std::uint8_t* page8);
    void (*printerDialogAnswer)(int ok, const std::uint8_t* page8);
    // The printer form of an embedded graphic window's cells, which the window's print procedure
    // hands over one cell at a time while a page prints: a text-style cell (12 bytes), a pixel cell
    // with its plane mask, and a repeat count that the next cell takes.
    void (*emitTextLine)(const std::uint8_t* cell, WindowRecord* window);
    void (*emitGraphicLine)(const std::uint8_t* cell, int planeMask, WindowRecord* window);
    void (*emitRepeat)(int count);
};
WinPrintServices& WIN_PrintServices();
// The requests the absent printing unit was given ("print W001", "defer", "pages W002", "size").
const std::vector<std::string>& WIN_PrintRequests();
void WIN_ResetPrintServices();

inline void PRT_PrintWindow() { WIN_PrintServices().printWindow(); }
inline int PRT_DeferWindowPrint() { return WIN_PrintServices().deferWindowPrint(); }
inline void PRT_PageSize(int* columns, int* lines) { WIN_PrintServices().pageSize(columns, lines); }
inline void PRT_PrintWindowPages(WindowRecord* w) { WIN_PrintServices().printWindowPages(w); }
inline void PRT_EmitTextLine(const std::uint8_t* cell, WindowRecord* w) { WIN_PrintServices().emitTextLine(cell, w); }
inline void PRT_EmitGraphicLine(const std::uint8_t* cell, int planeMask, WindowRecord* w) {
    WIN_PrintServices().emitGraphicLine(cell, planeMask, w);
}
inline void PRT_EmitRepeat(int count) { WIN_PrintServices().emitRepeat(count); }

// The drawing surface of the printer the print dialog chose (device units, y downwards), filled by
// the front end with its dialog; until then there is no printer and a document cannot start.
struct PrintCanvas {
    bool (*beginDocument)(const char* name);
    bool (*endDocument)();   // the printer is given up as well
    bool (*beginPage)();
    bool (*endPage)();
    void (*pageSize)(int* width, int* height, int* dotsPerInchY);
    // A font of the face ("Courier" of fixed pitch, "Swiss" of variable pitch), the character
    // height in device units (0: the printer's default size) and the style bits (1 underline,
    // 2 italic, 4 bold).
    void (*selectFont)(const char* face, int height, int style);
    void (*measureText)(const char* text, int* width, int* height);
    void (*drawText)(int x, int y, const char* text, bool transparent);   // (x, y) the top left corner
    void (*fillRect)(int x, int y, int width, int height, int grey);     // 0 black .. 255 white
    void (*polyline)(const int* xy, int points, int penWidth);            // x, y pairs
    void (*fillCircle)(int x, int y, int radius);
};
PrintCanvas& WIN_PrintCanvas();
void WIN_ResetPrintCanvas();
