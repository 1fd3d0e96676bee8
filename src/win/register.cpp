// The window system's registrations: the display services it gives the layers below it, its
// resets and its STOre items.
#include "win/register.h"

#include "core/cmd.h"
#include "core/history.h"
#include "script/vlq.h"
#include "core/reset.h"
#include "core/services.h"
#include "core/store.h"
#include "win/area.h"
#include "win/display/dlist.h"
#include "win/display/palette_field.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/display/update_char.h"
#include "win/form.h"
#include "win/general_windows.h"
#include "win/history_window.h"
#include "win/input_queue.h"
#include "win/charmouse.h"
#include "win/marks.h"
#include "win/slog.h"
#include "win/viewers.h"
#include "win/print_hooks.h"
#include "win/wincmd_internal.h"
#include "win/guievent.h"
#include "expr/genfunc_neighbours.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/page.h"
#include "win/refresh.h"
#include "win/register_editing.h"
#include "win/edit_buffer.h"
#include "win/file_browse.h"
#include "win/editor.h"
#include "win/profile.h"
#include "win/script_windows.h"
#include "win/scrollbar_char.h"
#include "win/store_win.h"
#include "win/window.h"
#include "win/window_system.h"
#include "win/winmgr.h"
#include "win/winmgr_internal.h"

namespace {

void InstallDisplayServices() {
    HostDisplayServices& d = HOST_Display();
    d.showMessageText = WIN_ShowMessageText;
    d.showMessageKey = static_cast<void (*)(int, const char*)>(WIN_ShowMessageKey);
    d.setMessageParameter = WIN_SetMessageParameter;
    d.clearMessageLine = static_cast<void (*)()>(WIN_ClearMessageLine);
    d.messageCount = WIN_MessageCount;
    d.messageLineText = [] { return WIN_MessageLineText(); };
    d.messageState = WIN_MessageState;
    d.takeWarningShown = WIN_TakeWarningShown;
    d.beep = WIN_Beep;
    d.areaPrint = AREA_Print;
    d.areaPrintTo = [](int area, const char* text) {
        if (area >= 0 && area < AREA_Count()) AREA_PrintText(area, text);
    };
    d.printInfo = WIN_PrintInfo;
    d.printStatus = WIN_PrintStatus;
    d.closeScreenLog = COM_SlogClose;
    d.displayPoll = WIN_DisplayPoll;
    d.guiMode = WIN_GuiMode;
    d.setBusy = WIN_SetBusy;
    d.screenColumns = [] { return static_cast<int>(WIN_ScreenArea().columns); };
    d.redrawPrompt = WIN_RedrawPrompt;
    d.sendCommandLine = WIN_SendCommandLine;
    d.sendClipboardCopy = WIN_SendClipboardCopy;
    d.queueGuiEvent = WIN_QueueGuiEvent;
    d.windowNameExists = WIN_WindowNameExists;
    d.refreshWindows = WIN_RefreshWindows;
    d.trackMarking = WIN_TrackMarking;
    d.updateScreen = WIN_UpdateScreen;
    d.commitRefreshBits = WIN_CommitRefreshBits;
    d.markRefreshAborted = WIN_MarkRefreshAborted;
    d.forceRedraw = WIN_ForceRedraw;
    d.saveWindowPlacements = [] {
        WIN_QueryWindowPlacements();
        WIN_SortWindowList();
    };
    d.areaSelected = AREA_Selected;
    d.areaCount = AREA_Count;
    d.areaPrintCells = AREA_PrintOutputCells;
    d.setFrameCaption = WIN_SetFrameCaption;
    d.showFatalError = WIN_ShowFatalError;
    d.startAreaInput = [] {
        WindowRecord* window = WIN_CurrentWindow();
        if (AREA_WindowArea(window) != AREA_Selected()) return false;
        AREA_StartInput(window);
        return true;
    };
    d.cancelAreaInput = AREA_CancelInput;
    d.requestKey = [] {
        for (std::uint16_t code; !WIN_QueueEmpty() && (code = WIN_PeekQueue(0)) < 0x8000 && code != 0x6101;)
            WIN_GetInputEvent();
        WIN_FlashAndFocus();
    };
    d.queueEmpty = WIN_QueueEmpty;
    d.peekQueue = WIN_PeekQueue;
    d.getInputEvent = WIN_GetInputEvent;
    d.openHistoryWindow = [] { return COM_OpenHistoryWindow() != nullptr; };
    d.openTextViewer = [](const char* file) { return WIN_OpenTextViewer(file, 1, false) != nullptr; };
    d.openPlistWindow = [](int line) { return VLQ_OpenPlistWindow(line) != nullptr; };
    d.openMacroWindow = [] { return VLQ_OpenMacroWindow() != nullptr; };
    d.sampleStatistics = PRO_SampleStatistics;
    d.querySaveOnExit = EDIT_QuerySaveOnExit;
    d.browseForName = WIN_BrowseForName;
    d.openScriptEditor = [] {
        EDIT_OpenScriptEditor();
        return true;
    };
}

}  // namespace

void WIN_Register() {
    InstallDisplayServices();
    PAR_SetSelectionProvider(WIN_SelectionString);
    WIN_SetDeselectAllHook(WIN_DeselectAllWindows);
    for (HostResetFn fn : {WIN_ResetWindowSystem, WIN_ResetScreenState, WIN_ResetDisplayInfo, WIN_ResetOutputDevice,
                           WIN_ResetWindowRecords, WIN_ResetPages, WIN_ResetCommandEdit, WIN_ResetWindowExtras,
                           WIN_ResetUpdateState, WIN_ResetScreenUpdate, WIN_ResetRefresh, WIN_ResetModeSoftkeys, WIN_ResetFileBrowse,
                           WIN_ResetForms, WIN_ResetDisplayDamage, WIN_ResetCharUpdate, WIN_ResetCharScrollBars,
                           WIN_ResetMarks, WIN_ResetWindowCommandState, WIN_ResetPrintServices,
                           WIN_ResetViewers, COM_ResetSlog, WIN_ResetCharMouse})
        HOST_RegisterReset(fn);
    HOST_RegisterReset([] { COM_SetCounterTimeBase(false, 0); });
    COM_RegisterStoreItem(10, CommandEntry{CMD_KEYWORD, "W", "WIN", "   Win   ", 0, COM_StoreWinItem, ":sto"});
    COM_RegisterStoreItem(20, CommandEntry{CMD_KEYWORD, "WPAGE", "WINPAGE", " WinPAGE ", 0, COM_StoreWinPageItem, ":sto"});
    WIN_RegisterEditing();
}
