// The print job (the window commands reach it through win/print_hooks.h): the PRinTer command group, its three selections (printer, file type, clip type),
// the printer lists, the output destinations, and the jobs that print the screen, a window's
// visible part or a window's whole contents page by page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/print/prt_stream.h"
#include "core/screencell.h"

struct CommandEntry;
struct WindowRecord;

enum PrinterKind : int { PRT_KIND_PRINTER = 0, PRT_KIND_FILE = 1, PRT_KIND_CLIP = 2 };
enum PrinterDestination : int { PRT_TO_PRINTER = 0, PRT_TO_FILE = 1, PRT_TO_CLIPBOARD = 2, PRT_TO_OPEN_FILE = 3 };

inline constexpr std::uint32_t PRT_SEL_OWN_FORMAT = 0x100;   // formatted by the job, not a driver
inline constexpr std::uint32_t PRT_SEL_DIALOG = 0x200;       // the print dialog comes first
inline constexpr int PRT_LIST_MAX = 49;

// One entry of a list: the entry, its driver slot and flags, and its unique name ("NAME-2").
struct PrinterListEntry {
    PrinterEntry entry;
    std::uint32_t slotFlags = 0;
    std::string unique;
};

// The PRinTer group (help ":prt").
int PRT_Group(std::intptr_t value);
const CommandEntry* PRT_GroupTable();

void PRT_StartHardCopy();
void PRT_PrintCurrentWindow();
int PRT_DeferWindowCommand();
void PRT_PrintWindowByPages(WindowRecord* window);
void PRT_CopyWindowToClipboard();
void PRT_ClosePrinterOutput();
void PRT_CurrentPageSize(int* columns, int* lines);
// The print dialog: the page of the chosen printer, and its answer, which runs what waited for it.
void PRT_ApplyDialogPage(const std::uint8_t* page8);
void PRT_OnPrinterDialogAnswer(int ok, const std::uint8_t* page8);
void PRT_ResetPrinterDialog();
void PRT_InitPrinterSettings();
// The printer settings form (PRinTer, FileType or ClipType without a name).
WindowRecord* PRT_OpenSettingsForm();

// ---- For the job's own units and the tests ---------------------------------------------------
const std::vector<PrinterListEntry>& PRT_List(PrinterKind kind);
const PrinterListEntry* PRT_Selection(PrinterKind kind);
PrinterDestination PRT_Destination();
const std::string& PRT_FileName();
std::uint16_t PRT_JobError();
// The name after a print: its last digit advanced with carry ("list09.lst" gives "list10.lst").
std::string PRT_AdvanceFileNumber(const std::string& name);
// Where a page's graphic cells find their window's data: the window and the buffer line of the
// page's first row.
struct PrintGraphicSource {
    WindowRecord* window;
    int firstLine;
};
// The cursor a page carries: its cell in the page, its pixel offset inside a cell of cellWidth x
// cellHeight pixels, and the display's cursor shape (0: no mark).
struct PrintCursor {
    int column = 0, row = 0;
    int x = 0, y = 0, cellWidth = 1, cellHeight = 1;
    int shape = 0;
};
// One page of cells (rows of rowLength cells) into the running job; a printer driver's page marks
// the cursor at the end of its row.
void PRT_PrintPage(const ScreenCell* cells, int rowLength, int columns, int rows,
                   const PrintGraphicSource* graphic = nullptr, const PrintCursor* cursor = nullptr);
// The printer form of a graphic window's cells, which the window's print procedure hands over.
void PRT_JobTextCell(const std::uint8_t* cell, WindowRecord* window);
void PRT_JobPixelCell(const std::uint8_t* cell, int planeMask, WindowRecord* window);
void PRT_JobGraphicRepeat(int count);
bool PRT_StartJob();
void PRT_EndJob();
