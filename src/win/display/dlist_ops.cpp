// One sender per display request. Each begins a list of its own (discarding what was written but
// not sent), writes its opcode and operands, ends the list with 13 and submits it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/window_system.h"
#include "win/display/dlist.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/display/update.h"
#include "win/display/update_char.h"
#include "win/form.h"
#include "win/guievent.h"
#include "win/window.h"

namespace {

struct OpsState {
    WinFileDialogDone fileDialogDone = nullptr;
    std::uint32_t inputModeWord = 0x10;
};
OpsState g_ops;

bool Gui() { return WIN_DisplayInfo().gui; }
int Version() { return WIN_DisplayVersion(); }

bool Begin() {
    if (!Gui()) return false;
    WIN_BeginDisplayList();
    return true;
}

// Ends the list with 13 and submits it; `hold` keeps replies' events queued meanwhile.
void Finish(bool hold = false, bool flush = false) {
    WIN_ListPut8(DL_END);
    const bool held = WIN_GuiEventsHeld();
    if (hold) WIN_HoldGuiEvents();
    WIN_SendBuiltList();
    if (hold && !held) {
        WIN_SetGuiEventHold(false);
        WIN_ReleaseGuiEvents();
    }
    if (flush) WIN_FlushDisplay();
}

int Byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A label without its leading "[...]" part.
std::string Label(const char* text, bool strip) {
    std::string s = text ? text : "";
    if (strip && !s.empty() && s[0] == '[') {
        const std::size_t close = s.find(']');
        if (close != std::string::npos) s.erase(0, close + 1);
    }
    return s;
}

// The entries the window's button bar shows: its button menu, whose entries its clicks run, else
// its local menu.
const LocalMenuEntry* BarEntries(const WindowRecord* w) { return w->buttonMenu ? w->buttonMenu : w->localMenu; }

int CountMenuEntries(const LocalMenuEntry* e) {
    int n = 0;
    for (; e && e->flags != 0 && e->flags != 16; ++e) {
        if (!(e->flags & CMD_DISABLED)) ++n;
    }
    return n;
}

void PutMenuEntry(int kind, const std::string& text) {
    WIN_ListPut8(kind);
    for (std::size_t i = 0; i < DL_MENU_ENTRY_PAD; ++i) WIN_ListPut8(0);
    WIN_ListPutText(text.c_str());
}

}  // namespace

void WIN_WriteLocalMenu(WindowRecord* w) {
    const bool strip = Version() < 48;
    WIN_ListPut8(DL_LOCAL_MENU);
    WIN_ListPut8(w->slotId);
    const LocalMenuEntry* e = BarEntries(w);
    // The STOP entry's button must be noticed while a command runs.
    int sent = 0, stopButton = 0;
    for (; e && e->flags != 0 && e->flags != 16; ++e) {
        if (e->flags & CMD_DISABLED) continue;
        const char* text = e->help && *e->help ? e->help : e->label;
        PutMenuEntry(e->flags & CMD_LOCKED ? DL_MENU_BUTTON | DL_MENU_DISABLED : DL_MENU_BUTTON, Label(text, strip));
        if (!stopButton && e->keyword && std::strcmp(e->keyword, "STOP") == 0) stopButton = sent + 0x8000;
        ++sent;
    }
    WIN_SetPendingButton(w, stopButton);
    if (e && e->flags == 16 && e->value == 0) {
        PutMenuEntry(DL_MENU_LABEL, Label(e->label, strip));
        ++e;
    }
    if (e && e->flags == 16 && e->value != 0 && Version() >= 57) PutMenuEntry(DL_MENU_FIELD, "");
    WIN_ListPut8(DL_ENTRIES_END);
}

void WIN_SendLocalMenu(WindowRecord* w) {
    if (!Begin()) return;
    WIN_WriteLocalMenu(w);
    Finish();
}

int WIN_SendCreateChildWindow(WindowRecord* w, int placementFlags, bool noFlush) {
    if (!Gui() || !w) return 0;
    std::uint32_t flags = w->creationFlags & ~WIN_CF_FORM;
    const bool keepForm = (w->creationFlags & WIN_CF_FORM) && (!(w->creationFlags & 0x78) || Version() >= 48);
    if (keepForm) flags |= WIN_CF_FORM;
    if (!noFlush) WIN_FlushDisplay();
    int scrollBars = 3;
    if (w->creationFlags & WIN_CF_SCROLLBARS_AS_NEEDED) {
        if (w->geometry.fixedColumns + w->contentWidth == w->geometry.width) scrollBars &= ~1;
        if (w->geometry.headerLines + w->contentHeight == w->geometry.height) scrollBars &= ~2;
    }
    if (w->creationFlags & WIN_CF_SCROLLBAR_OPT1) scrollBars |= 4;
    if (w->creationFlags & WIN_CF_SCROLLBAR_OPT2) scrollBars |= 8;
    const int count = CountMenuEntries(BarEntries(w));

    WIN_BeginDisplayList();
    WIN_ListPut8(DL_CREATE_CHILD);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8((w->visibility & 3) | (w->maximised ? 4 : 0));
    if (w->kindNumber >= 0 && w->kindNumber < 255) {
        WIN_ListPut8(w->kindNumber);
    } else if (Version() >= DL_CHILD_ICON_TEXT_VERSION) {
        WIN_ListPut8(DL_ICON_TEXT);
        WIN_ListPutText("");
    } else {
        WIN_ListPut8(0);
    }
    WIN_ListPut16(static_cast<int>(flags & 0xFFFF));
    WIN_ListPut8(Byte(w->displayOption));
    WIN_ListPut8(Byte(w->fullExtent));
    WIN_ListPut8(scrollBars);
    WIN_ListPut8(placementFlags);
    WIN_ListPut8(Byte(w->cellWidth));
    WIN_ListPut8(Byte(w->cellHeight));
    WIN_ListPut8(Byte(w->contentWidth == WIN_UNKNOWN_SIZE ? 0 : w->contentWidth));
    WIN_ListPut8(Byte(w->contentHeight == WIN_UNKNOWN_SIZE ? 0 : w->contentHeight));
    WIN_ListPut8(Byte(w->maxFixedColumns));
    WIN_ListPut8(Byte(w->maxHeaderLines - 1));
    WIN_ListPut16(w->pixelX);
    WIN_ListPut16(w->pixelY);
    WIN_ListPut8(Byte(w->geometry.width));
    WIN_ListPut8(Byte(w->geometry.height));
    WIN_ListPut8(Byte(w->geometry.fixedColumns));
    WIN_ListPut8(Byte(w->geometry.headerLines));
    if (DL_ChildHasHeaderFormLines(w->creationFlags, Version())) WIN_ListPut8(Byte(WIN_MeasureFormLines(w)));
    WIN_ListPutText(w->title.c_str(), WIN_TITLE_MAX);
    WIN_ListPut8(Byte(count));
    Finish(true, !noFlush);

    if (keepForm || count) {
        WIN_BeginDisplayList();
        if (keepForm) {
            WIN_ListPut8(DL_FORM_CONTROLS);
            WIN_ListPut8(w->slotId);
            WIN_BuildFormControls(w);
            WIN_ListPut8(DL_CONTROLS_END);
        }
        if (count) WIN_WriteLocalMenu(w);
        Finish(true, !noFlush);
    }
    w->needsFullSend = 0;
    return count;
}

void WIN_SendWindowClosed(WindowRecord* w) {
    if (!Begin()) return;
    WIN_ListPut8(DL_CLOSE_CHILD);
    WIN_ListPut8(w->slotId);
    w->needsFullSend = 1;
    Finish(true, true);
}

void WIN_SendWindowState(WindowRecord* w, int state, int columns, int lines) {
    if (!Begin()) return;
    WIN_ListPut8(DL_WINDOW_STATE);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(state);
    if (state == DL_STATE_RESIZE) {
        WIN_ListPut8(Byte(columns));
        WIN_ListPut8(Byte(lines));
    }
    Finish(true, true);
}
void WIN_RestoreAndRaiseWindow(WindowRecord* w) { WIN_SendWindowState(w, DL_STATE_RESTORE); }
void WIN_SendRaiseWindow(WindowRecord* w) { WIN_SendWindowState(w, Version() >= 50 ? DL_STATE_RAISE : DL_STATE_RESTORE); }
void WIN_SendWindowResize(WindowRecord* w, int columns, int lines) { WIN_SendWindowState(w, DL_STATE_RESIZE, columns, lines); }

void WIN_SendCommandLine(int flags, const char* prompt, const char* text, int caretColumn) {
    if (!Begin()) return;
    WIN_ListPut8(DL_COMMAND_LINE);
    WIN_ListPut8(flags & (DL_COMMAND_PROMPT | DL_COMMAND_TEXT | DL_COMMAND_CARET));
    if (flags & DL_COMMAND_PROMPT) WIN_ListPutText(prompt);
    if (flags & DL_COMMAND_TEXT) WIN_ListPutText(text);
    if (flags & DL_COMMAND_CARET) WIN_ListPut8(Byte(caretColumn));
    Finish();
}

void WIN_SetFrameCaption(const char* text) {
    if (Version() < 34 || !Begin()) return;
    WIN_ListPut8(DL_CAPTION);
    WIN_ListPutText(text);
    Finish();   // the caption's own end code is the list's 13
}

void WIN_SetCursorShape() {
    if (Version() < 34 || !Begin()) return;
    WIN_ListPut8(DL_CURSOR);
    Finish();
}

void WIN_RequestWinHelp(int command, const char* helpFile, const char* keyword) {
    if (!Begin()) return;
    WIN_ListPut8(DL_WIN_HELP);
    WIN_ListPut16(command);
    WIN_ListPutText(helpFile);
    WIN_ListPutText(keyword);
    Finish(false, true);
}

void WIN_RequestPdfHelp(const char* topic) {
    if (!Begin()) return;
    WIN_ListPut8(DL_PDF_HELP);
    WIN_ListPutText(topic);
    Finish(false, true);
}

void WIN_RequestFileDialog(const char* text1, const char* text2, const char* text3, const char* fileName,
                           int kindFlags, WinFileDialogDone completion) {
    if (!Begin()) return;
    g_ops.fileDialogDone = completion;
    WIN_ListPut8(DL_FILE_DIALOG);
    WIN_ListPut8(Version() < 64 ? (kindFlags & 0x0F) : Byte(kindFlags));
    WIN_ListPutText(fileName);
    WIN_ListPutText(text1);
    WIN_ListPutText(text2);
    WIN_ListPutText(text3);
    Finish(false, true);
}
WinFileDialogDone WIN_TakeFileDialogCompletion() {
    const WinFileDialogDone done = g_ops.fileDialogDone;
    g_ops.fileDialogDone = nullptr;
    return done;
}

void WIN_RequestDisplaySync() {
    if (!Begin()) return;
    WIN_ListPut8(DL_HANDSHAKE);
    Finish();
}

void WIN_SendPageList(const char* const* names, int count, int current) {
    if (!Begin()) return;
    WIN_ListPut8(DL_PAGE_LIST);
    for (int i = 0; i < count; ++i) {
        WIN_ListPut8(i == current ? DL_PAGE_CURRENT : DL_PAGE_OTHER);
        WIN_ListPutText(names[i]);
    }
    WIN_ListPut8(DL_ENTRIES_END);
    Finish(false, true);
}

void WIN_QueryWindowPlacements() {
    if (!Begin()) return;
    WindowRecord* saved = WIN_CurrentWindow();
    WIN_ListPut8(DL_QUERY_PLACEMENTS);
    Finish(false, true);
    WIN_FlushDisplay();
    WIN_SetCurrentWindow(saved);
}

void WIN_SendEditorText(WindowRecord* w, const char* text, std::size_t length, std::uint32_t lines, bool replace) {
    if (!Gui()) return;
    if (replace) {
        WIN_BeginDisplayList();
        WIN_ListPut8(DL_EDITOR);
        WIN_ListPut8(w->slotId);
        WIN_ListPut8(DL_EDITOR_REPLACE_LINE);
        WIN_ListPutBytes(text, length);
        WIN_ListPut8(0);
        Finish();
        return;
    }
    // Chunks stay clear of the block size together with their list's head and operands.
    const std::size_t chunk = WIN_BLOCK_SIZE - 100;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(chunk, length - at);
        const bool first = at == 0, last = at + n >= length;
        WIN_BeginDisplayList();
        WIN_ListPut8(DL_EDITOR);
        WIN_ListPut8(w->slotId);
        WIN_ListPut8((first ? DL_EDITOR_FIRST : DL_EDITOR_CHUNK) + (last ? DL_EDITOR_LAST : 0));
        if (first) {
            WIN_ListPut32(static_cast<std::uint32_t>(length));
            WIN_ListPut32(lines);
        }
        WIN_ListPutBytes(text + at, n);
        WIN_ListPut8(0);
        Finish();
        at += n;
    } while (at < length);
}

void WIN_SendEditorMode(WindowRecord* w, const char* text, bool secondMode) {
    if (!Begin()) return;
    WIN_ListPut8(DL_EDITOR);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(secondMode ? DL_EDITOR_MODE2 : DL_EDITOR_MODE);
    WIN_ListPutText(text);
    Finish();
}

void WIN_SendEditorPosition(WindowRecord* w, int line, int column, bool select) {
    if (!Begin()) return;
    WIN_ListPut8(DL_EDITOR);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(select ? DL_EDITOR_SELECT : DL_EDITOR_GOTO);
    WIN_ListPut16(line);
    WIN_ListPut16(column);
    Finish();
}

void WIN_RequestEditorText(WindowRecord* w) {
    if (!Begin()) return;
    WIN_ListPut8(DL_EDITOR);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(DL_EDITOR_REQUEST);
    Finish(false, true);
}

void WIN_ShowEditField(WindowRecord* w, int column, int line, int width) {
    if (!Begin()) return;
    if (Version() >= 37) WIN_ListPut8(DL_FLASH);
    WIN_ListPut8(DL_EDIT_FIELD);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(DL_EDIT_SHOW);
    WIN_ListPut8(Byte(column));
    WIN_ListPut8(Byte(line));
    WIN_ListPut8(Byte(width));
    WIN_ListPutText("");
    Finish();
}

void WIN_HideEditField(WindowRecord* w) {
    if (!Begin()) return;
    WIN_ListPut8(DL_EDIT_FIELD);
    WIN_ListPut8(w->slotId);
    WIN_ListPut8(DL_EDIT_HIDE);
    Finish();
}

void WIN_SendCharsetSetting(int flag) {
    if (Version() <= 64 || !Begin()) return;
    WIN_ListPut8(DL_CHARSET);
    WIN_ListPut8(flag);
    WIN_ListPut8(0);
    Finish();
}

void WIN_FlashAndFocus() {
    if (!Begin()) return;
    if (Version() >= 37) WIN_ListPut8(DL_FLASH);
    WIN_ListPut8(DL_FOCUS);
    Finish();
}

void WIN_SendPasteRequest(int kind) {
    if (!Begin()) return;
    WIN_ListPut8(DL_PASTE);
    WIN_ListPut8(kind);
    Finish(false, true);
    WIN_FlushDisplay();
}
void WIN_PasteRequest0() { WIN_SendPasteRequest(0); }
void WIN_RequestClipboardPaste() { WIN_SendPasteRequest(1); }

void WIN_SendClipboardCopy(const char* text) {
    if (!Begin()) return;
    WIN_ListPut8(DL_CLIPBOARD_COPY);
    WIN_ListPutText(text, WIN_BLOCK_SIZE - WIN_LIST_HEADROOM);
    Finish();
}

void WIN_SendClipboardText(int kind, const std::uint8_t* bytes, std::size_t length) {
    if (Version() < 36 || !Begin()) return;
    WIN_ListPut8(DL_CLIPBOARD_DATA);
    WIN_ListPut8(kind);
    WIN_ListPutBytes(bytes, std::min(length, WIN_BLOCK_SIZE - WIN_LIST_HEADROOM));
    WIN_ListPut8(0);
    Finish();
}

void WIN_SendDragText(int kind, const char* text) {
    if (!Begin()) return;
    WIN_ListPut8(DL_DRAG_TEXT);
    WIN_ListPut8(kind);
    WIN_ListPutText(text, WIN_BLOCK_SIZE - WIN_LIST_HEADROOM);
    Finish();
}

void WIN_SetHintText(WindowRecord* w, const char* text) {
    WinPendingDisplay& p = WIN_PendingDisplay();
    p.hint = true;
    p.hintSlot = w ? w->slotId : 255;
    std::snprintf(p.hintText, sizeof p.hintText, "%s", text ? text : "");
}

void WIN_SendSetValue(std::uint32_t value) {
    if (!Begin()) return;
    WIN_ListPut8(DL_OWNER);
    WIN_ListPut32(value);
    Finish();
}

void WIN_SendTabSize(int size) {
    if (Version() < 40 || !Begin()) return;
    WIN_ListPut8(DL_TAB_SIZE);
    WIN_ListPut8(Byte(size));
    Finish();
}

void WIN_RequestFlashWindow() { WIN_PendingDisplay().flash = true; }

void WIN_SetInputModeWord(std::uint32_t word) { g_ops.inputModeWord = word; }
std::uint32_t WIN_InputModeWord() { return g_ops.inputModeWord; }

void WIN_SetBusyMode() {
    g_ops.inputModeWord = 0x8010 | (g_ops.inputModeWord & 0x4000);
    WinPendingDisplay& p = WIN_PendingDisplay();
    p.lastInputMode = -1;
    WIN_SendInputMode();
}

void WIN_SendInputMode() {
    WinPendingDisplay& p = WIN_PendingDisplay();
    const int mode = static_cast<int>(g_ops.inputModeWord & 0x3F);
    if (!Gui()) {
        // Character mode: the cursor and the input mode go together, in a list of their own.
        WIN_BeginDisplayList();
        WIN_ListPut8(DL_FIRST);
        WIN_SendCursorState();
        Finish();
        return;
    }
    if (mode == p.lastInputMode) return;
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_INPUT_MODE);
    WIN_ListPut8(static_cast<int>(g_ops.inputModeWord & 0xFF));
    p.lastInputMode = mode;
    Finish();
}

void WIN_SendHostMessage(int code, const char* text) {
    if (Gui() || !(WIN_Screen().caps[86] & 0x40)) return;
    const std::size_t n = text ? strnlen(text, 255) : 0;
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_CHAR_HOST_MESSAGE);
    WIN_ListPut8(Byte(code));
    WIN_ListPut8(static_cast<int>(n));
    WIN_ListPutText(text ? text : "", n);
    Finish();
}

void WIN_SendScreenSize(int columns, int lines) {
    WIN_BeginDisplayList();
    if (!Gui()) WIN_ListPut8(DL_FIRST);
    WIN_ListPut8(Gui() ? static_cast<int>(DL_FRAME_SIZE) : DL_CHAR_SCREEN_SIZE);
    WIN_ListPut8(Byte(columns));
    WIN_ListPut8(Byte(lines));
    Finish();
}

void WIN_SendFrameGeometry(int x, int y, int columns, int lines, int state) {
    if (Version() < 66 || !Begin()) return;
    WIN_ListPut8(DL_FRAME_SIZE);
    WIN_ListPut8(Byte(columns));
    WIN_ListPut8(Byte(lines));
    WIN_ListPut16(x);
    WIN_ListPut16(y);
    WIN_ListPut8(state);
    Finish();
}

void WIN_WriteTooltip(WindowRecord* w, int kind, int left, int top, int right, int bottom, const char* text) {
    if (Version() < 55 || !Gui()) return;
    WIN_ListPut8(DL_TOOLTIP);
    WIN_ListPut8(w->slotId);
    const int bytes[] = {kind, left, top, right, bottom};
    for (int b : bytes) WIN_ListPut8(Byte(b));
    if (text) WIN_ListPutText(text);
    else WIN_ListPut8(0);
}
