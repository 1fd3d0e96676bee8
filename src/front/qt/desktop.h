// The display opcodes of the menus, toolbar, modal actions, status bar, shell services, edit
// children and clipboard, as the SCREEN driver hands them over, and what tests read back.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "win/display/protocol.h"

class QMainWindow;
class QMenu;
class QMenuBar;
class QPainter;
class QPlainTextEdit;
class QToolBar;
class QWidget;

class QPrinter;

namespace qtfe {

class FrameWindow;

// ---- Menus and accelerators -------------------------------------------------------------------
void GUI_BuildMenu(DlReader& r);            // opcode 20, the rest of the list
void GUI_BuildPageMenu(DlReader& r);        // opcode 48
void GUI_SetRecentFiles(DlReader& r);       // opcode 66
// The command a menu id, toolbar id or accelerator stands for is posted (or its help id in
// context-help mode).
void GUI_PostMenuCommand(int commandId);
struct MenuAccel {
    int flags = 0;      // 8 control, 4 shift, 16 alt (the virtual-key flag is implied)
    int key = 0;        // a letter or digit, or 0x70 + n for F1..F19
    int command = 0;
};
// The accelerator of an item text: the text shown (comma turned into a tab, the accelerator
// upper-cased) and, when the accelerator parses, the key; false when it does not.
bool GUI_ParseAccelerator(std::string& text, MenuAccel& out);
const std::vector<MenuAccel>& GUI_Accelerators();
QMenu* GUI_PendingPopup();
QMenu* GUI_PageMenu();
QMenu* GUI_FileMenu();
QMenu* GUI_WindowMenu();
QMenu* GUI_EditMenu();
void GUI_UpdateEditCommands();              // enables the Edit menu's entries by the focus
bool GUI_TrackPendingMenus();               // the deferred step's popups; true when one was shown
void GUI_RequestPageMenu(int x, int y);
void GUI_ResetMenus();

// ---- Toolbar ----------------------------------------------------------------------------------
QImage QT_ToolbarIcon(const char* iconText);
void GUI_BuildToolbar(DlReader& r);         // opcode 52
void GUI_ShowBars(int toolbar, int status); // opcode 53
void GUI_ToolbarBusy(bool busy);
QToolBar* GUI_Toolbar();
bool GUI_ToolbarShown();
bool GUI_StatusBarShown();
void GUI_ResetToolbar();

// ---- Deferred modal actions -------------------------------------------------------------------
void GUI_RequestModal(DlReader& r);         // opcode 22
int GUI_PendingModalKind();
// What a file dialog starts with: the directory, the file name, the filters, the extension.
struct FileDialogStart {
    std::string directory, name, defaultSuffix;
    std::vector<std::string> filters;   // "display (pattern)"
};
FileDialogStart GUI_FileDialogStart(const std::string& file, const std::string& extension,
                                    const std::string& defaultPattern);
// Runs the pending modal kind; false when none was pending.
bool GUI_RunModalKind();
void GUI_PostModalAnswer(int kind, const std::string& data);
// The print dialog's printer, kept for the document its answer prints (the drawing surface of
// print_canvas.cpp); a cancelled dialog drops it. Tests make it write a PDF file.
QPrinter* GUI_NewDialogPrinter();
void GUI_DropDialogPrinter();
void GUI_SetPrintFileForTests(const std::string& pdf);
void GUI_InstallPrintCanvas();
void GUI_ResetModal();
// The pending edit-text transfer (sent by the deferred step, or by the next display list when
// the core waits for the text in a loop of lists) and the pending focus.
void GUI_RunEditTextTransfer();
bool GUI_TakeCommandLineFocus();
void GUI_SetEditTextTransferSlot(int slot);

// ---- Status bar -------------------------------------------------------------------------------
void GUI_InstallStatusBar(QMainWindow* frame);
void GUI_StatusField(const DlStatusField& s);   // opcode 21
void GUI_StatusProgress(const DlProgress& p);   // opcode 61
void GUI_StatusMessage(const std::string& text, int style);
int GUI_StatusFieldCount();
std::string GUI_StatusFieldText(int field);
int GUI_StatusFieldStyle(int field);
QRect GUI_StatusFieldRect(int field);
int GUI_StatusProgressValue();
int GUI_StatusProgressMark();
QWidget* GUI_StatusBarWidget();
void GUI_ResetStatusBar();

// ---- Shell services and the PDF hand-off --------------------------------------------------------
int GUI_RunProgram(const char* commandLine, bool hidden);
int GUI_WinExec(const char* commandLine);
// A command line split into its words: blanks separate them, quotes group them.
std::vector<std::string> GUI_SplitCommandLine(const std::string& line);
void GUI_ShowPdfTopic(const std::string& ddeCommand);   // opcode 63
// The parts of a viewer command text: [Name("a","b")]; false when it is not one.
bool GUI_ParseDdeCommand(const std::string& text, std::string& name, std::vector<std::string>& args);
void GUI_ResetShell();

// ---- Visual styles, gradients and window effects ------------------------------------------------
enum class GradientFill { Header, BottomEdged, TopEdged, BothEdged, MenuColumn };
void GUI_FillGradient(QPainter& p, GradientFill kind, const QRect& r, const QColor& c1, const QColor& c2,
                      bool visualStyle);
bool GUI_GradientsAvailable();
// Themed drawing of a scroll-bar part or a tree glyph; 1 when the caller draws it itself.
enum class ScrollPart { ArrowUp, ArrowDown, ArrowLeft, ArrowRight, ThumbHorizontal, ThumbVertical, Split };
int GUI_DrawScrollPart(QPainter& p, const QRect& r, ScrollPart part, int state);
int GUI_DrawTreeGlyph(QPainter& p, const QRect& r, bool open);
int GUI_CaptionDecoration();
void GUI_SetTranslucent(QWidget* window, bool on);
bool GUI_HidePrefixes();
void GUI_SetHidePrefixes(bool hide);

// ---- Edit children ----------------------------------------------------------------------------
bool GUI_IsEditChild(const DlChildWindow& c);
void GUI_CreateEditChild(const DlChildWindow& c);
bool GUI_CloseEditChild(int slot);
void GUI_EditChildOperation(const DlEditor& e);   // opcode 40
void GUI_SetSoftButtons(int slot, const std::vector<DlEntry>& keys);   // opcode 45
bool GUI_HasEditChild(int slot);
QPlainTextEdit* GUI_EditControl(int slot);
// The cell font that matches a cell height and tab stops of the tab width (opcode 64) in it.
void GUI_SetEditChildFont(int slot, int cellHeight);
QWidget* GUI_EditChildWindow(int slot);
std::string GUI_GetEditText(int slot);            // line ends as line feeds
void GUI_SendEditText(int slot);                  // 0x620d chunks
int GUI_SoftButtonMode(int slot);
int GUI_ActiveEditChildSlot();   // -1 when no edit child is active
int GUI_SoftButtonColumns(int slot);
void GUI_ResetEditChildren();

// ---- Clipboard and drag and drop ----------------------------------------------------------------
void GUI_CopyToClipboard(const std::string& text);          // opcode 46
void GUI_PasteClipboard();                                  // opcode 54
void GUI_CollectClipboardText(int mode, const std::string& text);   // opcode 59
void GUI_PutCollectedText();
void GUI_StartDrag(const std::string& text);                // opcode 51
bool GUI_DragInProgress();
const std::string& GUI_DragText();                         // the text the last drag offered
void GUI_ResetClipboard();

}  // namespace qtfe
