// Message areas: rings of text lines kept apart from any window. Area 0 always exists and
// collects every message of the system; scripts create further areas, print into them and log
// them to files. The AREA command group manages them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "win/msgline.h"
#include "win/output.h"

struct FileObject;
struct WindowRecord;

inline constexpr int AREA_MAX = 5;
inline constexpr int AREA_NAME_LENGTH = 9;

struct AreaRecord {
    std::int32_t changed = 0;
    char name[AREA_NAME_LENGTH + 1] = {};  // blank-padded to 9 characters
    std::int16_t columns = 0;
    std::int16_t lines = 0;
    std::int16_t inputColumn = 0;
    std::int16_t inputLine = 0;     // relative to the ring position
    std::int16_t ringPosition = 0;  // next line to be written
    std::vector<ScreenCell> cells;  // columns x lines
    FileObject* logFile = nullptr;
    std::uint32_t generation = 0;   // counts the changes, so that every window showing it sees each
    // The ring line a script may still continue (PRINT %CONTinue): it goes to the log when the
    // next line starts or the log closes. -1 for none.
    std::int32_t logPendingLine = -1;
};

int AREA_Count();
int AREA_Selected();
AreaRecord& AREA_Get(int area);  // 0 .. AREA_Count() - 1
// The line j lines above the newest one (0: newest), columns cells.
const ScreenCell* AREA_LineFromNewest(int area, int j);
std::string AREA_LineText(int area, int j);  // its characters, trailing blanks removed

void AREA_PutCells(int area, const ScreenCell* cells, int count);
void AREA_PrintText(int area, const char* text);
void AREA_NextLine(int area);
void AREA_Clear(int area);
void AREA_SelectArea(int area);
// New size: log closed, cells replaced, cleared.
void AREA_Resize(int area, int columns, int lines);
int AREA_Create(const char* name, int columns, int lines);  // the new index; "#win_tmareas"
// name cut or padded with blanks to 9 characters, terminated.
void AREA_PadName(const char* name, char* out);
int AREA_FindName(const char* name);                        // padded compare; -1 when none
void AREA_ReadNameArg(char* padded);  // "" when no name was given, else the padded name
int AREA_ReadAreaName();              // -1, the index, or "##com_invarea"
void AREA_CloseLog(int area);
void AREA_ResetAll();

// Script output into an area: a new line (home: its first line; cont: behind the text on the
// output line). The output position is the area's input column and line, where ENTER reads.
void AREA_PrintOutput(int area, const char* text, bool home, bool cont);
// The same for cells made with WIN_MakeCell (attributes of their own).
void AREA_PrintOutputCells(int area, const ScreenCell* cells, int count, bool home, bool cont);

// ---- Area windows --------------------------------------------------------------------------
inline constexpr std::uint32_t AREA_WINDOW_ID = 0x41524541;
WindowRecord* AREA_OpenWindow(int area);
// An area window that carries a form as well (the area of the padded name, area 0 when not found
// or empty); `complete` gives it its form before it is shown.
WindowRecord* AREA_OpenFormWindow(const char* name, void (*complete)(WindowRecord*));
// The area a window shows, -1 for a window that is no area window.
int AREA_WindowArea(const WindowRecord* window);
// Lines the window is scrolled back from the newest one.
int AREA_BackScroll(const WindowRecord* window);
// Every area window checked and redrawn, and the screen refreshed, at once (long operations).
void AREA_UpdateNow();

// The input line: one at a time, in an area window, at the area's input column and line.
void AREA_StartInput(WindowRecord* window);
WindowRecord* AREA_InputWindow();   // null while no input is pending
const std::string& AREA_InputText();
int AREA_InputCursor();
// Completes the pending input of the window with text: the answer of a waiting ENTER.
void AREA_CompleteInput(WindowRecord* window, const char* text);
// The input line editor, the area window's key procedure: 1 when the key was taken.
int AREA_InputKey(WindowRecord* window, std::uint16_t code);
void AREA_CancelInput();

// Area 0 for the rest of the system: a line into area 0. AREA_Text is everything printed that way
// since the last reset, one line per '\n'.
void AREA_Print(const char* text);
const std::string& AREA_Text();
// The front end's sink takes every text put into any area, by whichever of the calls above.
void AREA_SetSink(WIN_TextSink sink);
// Tests: no areas (area 0 comes back on first use), no transcript, no sink.
void AREA_ResetForTests();

const CommandEntry* COM_AreaGroupTable();
int COM_AreaGroup(CommandValue subTable);
