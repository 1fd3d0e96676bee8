// Display start-up: the capability query and what its answer selects.
#include "win/display/startup.h"

#include <algorithm>
#include <cstring>

#include "core/driver.h"
#include "platform/clock.h"
#include "win/display/dlist.h"
#include "win/display/screen_image.h"
#include "win/display/screen_state.h"
#include "win/display/update.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/window.h"
#include "win/winmgr.h"

namespace {

// The one screen state behind WIN_Screen(). Resets assign over it in place, so references to it
// stay valid while the vectors inside are replaced.
WinScreenState g_screen;

// The leading 16-bit count covers only the bytes after it, here slot and code, hence 2 for a
// 4-byte request.
void SendSimple(int slot, int code) {
    std::uint8_t req[4] = {};
    HOST_PutU16(req, 2);
    req[2] = static_cast<std::uint8_t>(slot);
    req[3] = static_cast<std::uint8_t>(code);
    HOST_SendDriverRequest(req);
}

// Sends a query and copies its answer (at most capacity payload bytes) into buffer + 2.
int Query(int slot, std::uint8_t* buffer, int capacity) {
    SendSimple(slot, DRV_QUERY);
    // The first two bytes tell the reader how much room follows, so buffer must hold capacity + 2
    // bytes.
    HOST_PutU16(buffer, static_cast<std::uint32_t>(capacity));
    const int n = HOST_ReadDriverReply(buffer);
    // A negative result is taken as a full buffer, so callers get a length from 0 up.
    return n < 0 ? capacity : n;
}

// Derives glyphs, styles and marker cells from version, answered and guiMode, so those three must
// be set before the call. Without an answer the separator glyphs and styles A to D are those of
// the newest displays, while styleE and sourceStyle take their oldest values.
void ChooseGlyphs(WinScreenState& s) {
    const int v = s.version;
    const bool any = s.answered;
    if (v >= 17 || !any) {
        s.softkeySeparator = 4, s.softkeyLeft = 8, s.softkeyRight = 14, s.pressedRight = 15;
        s.formMark = 26, s.buttonRight2 = 27, s.pressedRight2 = 28;
        s.further[0] = 2, s.further[1] = 6, s.further[2] = 7, s.further[3] = 9;
    } else {
        s.softkeySeparator = s.softkeyLeft = s.softkeyRight = s.pressedRight = 32;
        s.formMark = s.buttonRight2 = s.pressedRight2 = 24;
        for (int& f : s.further) f = 32;
    }
    if (!any || v >= 64) {
        s.styleA = 0x0800, s.styleB = 0x1000, s.styleC = 0x0400, s.styleD = 0x1800;
    } else if (v >= 17) {
        s.styleA = 0x0800, s.styleB = 0x1C00, s.styleC = 0x1800, s.styleD = 0x7600;
    } else {
        s.styleA = 0x1C00, s.styleB = 0x1C00, s.styleC = 0x1800, s.styleD = 0x7E00;
    }
    // From version 41 the four source styles are 0x2000, 0x2400, 0x2800 and 0x2C00.
    s.styleE = any && v >= 34 ? 0x0E00 : 0x7E00;
    for (int i = 0; i < 4; ++i)
        s.sourceStyle[i] = any && v >= 41 ? static_cast<std::uint16_t>(0x2000 + 0x400 * i) : 0x1C00;

    // Marker cells and glyphs; all 0 without an answer.
    std::memset(s.patternCells, 0, sizeof s.patternCells);
    std::memset(s.markerCells, 0, sizeof s.markerCells);
    std::memset(s.kindCells, 0, sizeof s.kindCells);
    std::memset(s.timingPair, 0, sizeof s.timingPair);
    std::memset(s.markerGlyphs, 0, sizeof s.markerGlyphs);
    if (!any) return;
    static const std::uint16_t kColumn0[6] = {0xC410, 0x0C2E, 0x0C3A, 0x0C24, 0x0C23, 0x0C3E};
    for (int r = 0; r < 6; ++r) {
        auto* row = s.patternCells[r];
        // For r = 2, version 66 gives 0x0C18, 0x0C19, 0x0C88 and 0x0C89 in columns 1 to 4;
        // versions 57 to 65 repeat column 1 in columns 3 and 4. Below 57 only columns 0 to 2 are
        // written and the last two stay 0 from the memset.
        if (v >= 57) {
            row[0] = kColumn0[r];
            row[1] = static_cast<std::uint16_t>(0x0C14 + 2 * r);
            row[2] = static_cast<std::uint16_t>(0x0C15 + 2 * r);
            if (v >= 66) {
                row[3] = static_cast<std::uint16_t>(r == 1 ? 0x0C85 : 0x0C84 + 2 * r);
                row[4] = static_cast<std::uint16_t>(0x0C85 + 2 * r);
            } else {
                row[3] = row[4] = row[1];
            }
        } else {
            const std::uint16_t c = v >= 48 ? kColumn0[r] : 0xC410;
            row[0] = row[1] = row[2] = c;
        }
    }
    if (v >= 55) {
        s.markerCells[0] = 0x0C14, s.markerCells[1] = 0x0C15;
        s.markerCells[2] = v >= 66 ? 0x0C84 : 0x0C14;
        s.markerCells[3] = v >= 66 ? 0x0C85 : 0x0C14;
    } else {
        for (auto& c : s.markerCells) c = 0xC410;
    }
    static const std::uint16_t kGuiKinds[4] = {0x0C12, 0x0C11, 0x0C10, 0x0C13};
    static const std::uint16_t kCharKinds[4] = {0xC412, 0xC411, 0xC411, 0xC411};
    std::memcpy(s.kindCells, s.guiMode ? kGuiKinds : kCharKinds, sizeof s.kindCells);
    s.timingPair[0] = v >= 48 ? 0x0C04 : 0xC404;
    s.timingPair[1] = v >= 48 ? 0x0C01 : 0xC401;
    static const std::uint8_t k55[4][5] = {{0x22, 0xA2, 0xB2, 0xA2, 0xA2},
                                           {0x27, 0xA7, 0xB7, 0xA7, 0xA7},
                                           {0x5D, 0xDD, 0xED, 0xDD, 0xDD},
                                           {0x29, 0xA9, 0xB9, 0xA9, 0xA9}};
    static const std::uint8_t k66[4][5] = {{0x22, 0xA2, 0xB2, 0xC2, 0x92},
                                           {0x27, 0xA7, 0xB7, 0xC7, 0x97},
                                           {0x5D, 0xDD, 0xED, 0xFD, 0xCD},
                                           {0x29, 0xA9, 0xB9, 0xC9, 0x99}};
    if (v >= 66) {
        std::memcpy(s.markerGlyphs, k66, sizeof k66);
    } else if (v >= 55) {
        std::memcpy(s.markerGlyphs, k55, sizeof k55);
    } else {
        // Ten bytes cover two groups of five; the other two groups keep their zeros.
        std::memset(s.markerGlyphs[0], 0x27, 10);   // groups 1 and 2
    }
}

// Starts from the installed record, so fields not set here, such as frameStyle, polled and
// layoutFlag, survive. Has to run after each change of mode, version or size, because other code
// reads the copy and not g_screen.
void PublishDisplayInfo() {
    const WinScreenState& s = g_screen;
    WinDisplayInfo info = WIN_DisplayInfo();
    info.gui = s.guiMode != 0;
    info.version = s.version;
    info.columns = s.columns;
    info.lines = s.lines;
    info.maxColumns = s.maxColumns;
    info.maxLines = s.maxLines;
    info.cellWidth = s.cellWidth;
    info.cellHeight = s.cellHeight;
    info.fontWidth[0] = s.cellWidth;
    info.fontHeight[0] = s.cellHeight;
    // Entry 0 is the cell size itself, so the two further classes move up by one.
    for (int i = 0; i < 2; ++i) {
        info.fontWidth[i + 1] = s.classWidth[i];
        info.fontHeight[i + 1] = s.classHeight[i];
    }
    info.graphicRowOption = s.graphicRowOption;
    std::memcpy(info.leadBytes, s.leadBytes, sizeof info.leadBytes);
    WIN_SetDisplayInfo(info);
}

// Writes the same mark that WIN_InvalidateRect uses for single cells. An empty shadow, as in GUI
// mode, is left as it is.
void FillShadow() {
    for (ScreenCell& c : g_screen.shadow) c = 0xFFFFFFFFu;
}

// The incompatibility screen of a GUI display too old for this program.
void ShowIncompatible() {
    SendSimple(HOST_SLOT_SCREEN, DL_INCOMPATIBLE_REQUEST);
    WIN_BeginDisplayList();
    WIN_ListPut8(DL_PAINT);
    WIN_EmitPosition(5, 14);
    WIN_EmitAttributeChange(0);
    for (const char* p = "SOFTWARE VERSION NOT COMPATIBLE !!!"; *p; ++p) WIN_EmitUpdateValue(static_cast<std::uint8_t>(*p));
    WIN_FlushRunLength();
    WIN_ListPut8(DL_END_PAINT);
    WIN_ListPut8(DL_END);
    WIN_SendBuiltList();
}

// Needs the mode and the screen size to be set. GUI mode gets text buffers and no cells; character
// mode gets an image and a shadow of one cell more than the screen, 2001 for 80 x 25.
void AllocateImages() {
    WinScreenState& s = g_screen;
    const std::size_t cells = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.lines) + 1;
    if (s.guiMode) {
        s.replyText.assign(1050, 0);
        s.replyText[0] = static_cast<char>(255);
        s.statusText.assign(4097, 0);
        s.segmentText.assign(4097, 0);
        s.image.clear();
        s.shadow.clear();
    } else {
        s.image.assign(cells, 0);
        s.shadow.assign(cells, 0);
        // Blanks in the image against the invalid mark in the shadow make the two differ in every
        // screen cell from the start.
        WIN_ClearScreenImage();
        FillShadow();
    }
}

}  // namespace

WinScreenState& WIN_Screen() { return g_screen; }

// Leaves the published WinDisplayInfo and its mode flag as they were; WIN_ResetDisplayInfo resets
// those.
void WIN_ResetScreenState() {
    g_screen = WinScreenState{};
    ChooseGlyphs(g_screen);
}

bool WIN_AbsolutePointer() { return g_screen.pointerMode != 0; }

// Rebuilds the screen state from the capability bytes at p. A length of 0 or less is no failure:
// the defaults are used and the result is true. False is returned only for a GUI display below
// version 33, before any image is allocated.
bool WIN_ApplyCapabilities(const std::uint8_t* p, int length) {
    WinScreenState& s = g_screen;
    // The assignment below wipes the whole state, so the key records are carried across it.
    const std::vector<WinKeyRecord> keys = s.keys;
    s = WinScreenState{};
    s.keys = keys;
    if (length > 0) {
        // Bytes that a short answer does not bring take the fallbacks: with 10 bytes the screen is
        // 80 x 24 with cells of 1 x 1.
        const int n = length < WIN_CAPABILITY_BYTES ? length : WIN_CAPABILITY_BYTES;
        std::memcpy(s.caps, p, static_cast<std::size_t>(n));
        s.answered = true;
        s.version = s.caps[1];
        s.columns = s.maxColumns = s.caps[64] ? s.caps[64] : 80;
        s.lines = s.maxLines = s.caps[65] ? s.caps[65] : 24;
        s.cellWidth = s.caps[66] ? s.caps[66] : 1;
        s.cellHeight = s.caps[67] ? s.caps[67] : 1;
        const int mode = s.caps[86];
        // 0x20 gives GUI mode 1 and 0x30 gives 2; without bit 0x20 it is character mode, where
        // 0x13 means pointer mode 3.
        s.guiMode = (mode & 0x20) ? ((mode & 0x10) ? 2 : 1) : 0;
        s.pointerMode = s.guiMode ? 4 : (mode & 0x0F);
        s.absentPointer = s.pointerMode == 0;
        if (s.guiMode && s.version < 33) {
            // The list writer works from the published display state, so that is installed before
            // the message is built.
            ChooseGlyphs(s);
            PublishDisplayInfo();
            ShowIncompatible();
            return false;
        }
        if (s.guiMode) {
            s.classWidth[0] = s.caps[88] ? s.caps[88] : s.cellWidth;
            s.classHeight[0] = s.caps[89] ? s.caps[89] : s.cellHeight;
            s.classWidth[1] = s.caps[90] ? s.caps[90] : s.cellWidth;
            s.classHeight[1] = s.caps[91] ? s.caps[91] : s.cellHeight;
        } else {
            s.classWidth[0] = s.classWidth[1] = s.cellWidth;
            s.classHeight[0] = s.classHeight[1] = s.cellHeight;
        }
        // The lead-byte flags fill bytes 113 to 368, so they are taken only from an answer of full
        // length.
        if (length >= WIN_CAPABILITY_BYTES) {
            std::memcpy(s.leadBytes, s.caps + 113, 256);
            for (std::uint8_t b : s.leadBytes) s.doubleByte = s.doubleByte || b != 0;
        }
        s.barMode = s.caps[82];
        s.graphicCellOption = s.caps[78];
    } else {
        s.absentPointer = true;
    }
    ChooseGlyphs(s);
    s.soundLevel = 1;
    s.screenMode = 2;
    s.markSpeed = 5;
    s.markMinimum = 64;
    // The pointer limits further down are computed from these pixel sizes.
    WIN_UpdateScreenPixelSize();
    s.feature49 = s.answered && s.version >= 49;
    s.feature52 = s.answered && s.version >= 52;
    s.graphicRowOption = s.caps[77] & 0x1F;
    // The low five bits may be 0, as for 0xE0; the printer then uses 1 while graphicRowOption
    // stays 0.
    s.printerRowOption = s.graphicRowOption ? s.graphicRowOption : 1;
    PublishDisplayInfo();
    AllocateImages();
    // Limits are inclusive: 80 columns of 8 pixels give 639.
    s.pointerRight = s.pixelWidth - 1;
    s.pointerBottom = s.pixelHeight - 1;
    s.sendPointerRange = true;
    return true;
}

// Asks the screen first, since its answer resets the state that the key and mouse answers then add
// to. The queries share one buffer, so each answer has to be used up before the next query
// overwrites it.
void WIN_StartDisplay() {
    WIN_ResetEventQueue();
    static std::uint8_t buffer[2 + 512];
    const int n = Query(HOST_SLOT_SCREEN, buffer, 512);
    // Needed because WIN_ApplyCapabilities preserves the keys; without it a restart would append
    // to the old ones.
    g_screen.keys.clear();
    if (!WIN_ApplyCapabilities(buffer + 2, n)) HOST_ExitProgram();
    WinScreenState& s = g_screen;
    // Key records: 16 bytes each from offset 112, ended by a record whose first byte is 0.
    const int k = Query(HOST_SLOT_KEY, buffer, 512);
    // A record is read only when it fits whole: an answer of 144 bytes holds two, at 112 and 128.
    for (int off = 112; off + 16 <= k && buffer[2 + off] && s.keys.size() < WIN_MAX_KEY_RECORDS; off += 16) {
        const std::uint8_t* r = buffer + 2 + off;
        WinKeyRecord key;
        key.key = r[0];
        std::memcpy(key.label, r + 1, 9);
        key.value = HOST_GetU16(r + 10);
        key.eventCode = HOST_GetU16(r + 12);
        s.keys.push_back(key);
    }
    const int m = Query(HOST_SLOT_MOUSE, buffer, 512);
    s.mouseAnswered = m > 0;
    s.markAnimation = s.mouseAnswered ? 3 : 2;
    Query(HOST_SLOT_SOUND, buffer, 512);
    WIN_SendInputMode();
    WIN_SendInputMode();
    // The windows' screen area follows the display's size from the start, not only after a resize.
    WIN_LayoutSoftkeys();
}

// Has to be called again whenever the columns, lines or cell size change.
void WIN_UpdateScreenPixelSize() {
    g_screen.pixelWidth = g_screen.columns * g_screen.cellWidth;
    g_screen.pixelHeight = g_screen.lines * g_screen.cellHeight;
}

// Clamps to the display's maximum first and to 40 x 10 second, so the minimum wins if the two
// conflict. A refused resize returns before any state has changed.
void WIN_ResizeScreen(int columns, int lines) {
    WinScreenState& s = g_screen;
    if (columns > s.maxColumns) columns = s.maxColumns;
    if (lines > s.maxLines) lines = s.maxLines;
    if (columns < 40) columns = 40;
    if (lines < 10) lines = 10;
    const int mode = WIN_WindowMode();
    if (mode != WIN_MODE_NONE && mode != WIN_MODE_COMMAND_EDIT && !WIN_AbsolutePointer()) {
        WIN_ShowFatalError("screen-resize not in that context");
        return;
    }
    for (int i = 0; i < WIN_ModeDepth(); ++i) WIN_ClampModeFrame(WIN_ModeFrame(i), columns, lines);
    s.columns = columns;
    s.lines = lines;
    WIN_UpdateScreenPixelSize();
    PublishDisplayInfo();
    WIN_LayoutSoftkeys();
    if (!s.guiMode) {
        const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines) + 1;
        s.image.assign(cells, 0);
        s.shadow.assign(cells, 0);
        WIN_ClearScreenImage();
        FillShadow();
        // A narrower or lower screen could otherwise leave the cursor outside the image.
        if (s.cursorColumn >= columns) s.cursorColumn = columns - 1;
        if (s.cursorLine >= lines) s.cursorLine = lines - 1;
        for (int i = 0; i < WIN_ModeDepth(); ++i) {
            WIN_ModeFrame(i)->screenColumns = columns;
            WIN_ModeFrame(i)->screenLines = lines;
        }
    }
    WIN_ClearMessageLine(0xFFFFFFFFu);
    WIN_SetRedrawFlags(WIN_RF_FRAMES | WIN_RF_LIST);
}

void WIN_PlaceCursor(int column, int line) {
    WinScreenState& s = g_screen;
    s.cursorColumn = column;
    s.cursorLine = line;
    s.pointerX = column * s.cellWidth + s.cellOffsetX;
    s.pointerY = line * s.cellHeight + s.cellOffsetY;
    s.cursorDeadline = PLAT_Clock().TickMs() + 200;
}

void WIN_SetCursorPos(int column, int line) {
    g_screen.cursorColumn = column;
    g_screen.cursorLine = line;
}

// Changes only the offsets; pointerX and pointerY follow at the next WIN_PlaceCursor.
void WIN_CenterCursorInCell() {
    g_screen.cellOffsetX = g_screen.cellWidth / 2;
    g_screen.cellOffsetY = g_screen.cellHeight / 2;
}

void WIN_InvalidateScreen() {
    if (!g_screen.guiMode) FillShadow();
}

// Mind the order of the arguments: right and bottom come before left and top. Both ends are
// inclusive, and a rectangle wholly off the screen or turned round marks nothing.
void WIN_InvalidateRect(int right, int bottom, int left, int top) {
    WinScreenState& s = g_screen;
    if (s.guiMode || s.shadow.empty()) return;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right >= s.columns) right = s.columns - 1;
    if (bottom >= s.lines) bottom = s.lines - 1;
    for (int l = top; l <= bottom; ++l)
        for (int c = left; c <= right; ++c) s.shadow[static_cast<std::size_t>(l * s.columns + c)] = 0xFFFFFFFFu;
}

void WIN_ClearScreenImage() {
    WinScreenState& s = g_screen;
    if (s.guiMode || s.image.empty()) return;
    for (int l = 0; l < s.lines; ++l) {
        // The bottom three lines get a cell value of their own: on 25 lines, 22 to 24.
        const ScreenCell cell = l >= s.lines - 3 ? 0x6020 : 0x0420;
        for (int c = 0; c < s.columns; ++c) s.image[static_cast<std::size_t>(l * s.columns + c)] = cell;
    }
}

// Searches in the order the records arrived, so the first of several with the same code wins; -1
// means none.
int WIN_FindKey(std::uint16_t eventCode) {
    for (std::size_t i = 0; i < g_screen.keys.size(); ++i)
        if (g_screen.keys[i].eventCode == eventCode) return static_cast<int>(i);
    return -1;
}

// The label lies inside the key list, so the pointer must not be kept across a new
// WIN_StartDisplay. Unknown codes give nine blanks, the width of a label.
const char* WIN_KeyLabel(std::uint16_t eventCode) {
    const int i = WIN_FindKey(eventCode);
    return i < 0 ? "         " : g_screen.keys[static_cast<std::size_t>(i)].label;
}

void WIN_SoundRequest(int code) {
    // The high byte of code is the level it needs: at the starting level 1, 0x0207 is dropped
    // while 0x0107 is sent as 7.
    if ((code >> 8) > g_screen.soundLevel) return;
    std::uint8_t req[6] = {};
    HOST_PutU16(req, 4);
    req[2] = HOST_SLOT_SOUND;
    req[3] = 16;
    req[4] = static_cast<std::uint8_t>(code & 0xFF);
    req[5] = 13;
    HOST_SendDriverRequest(req);
}

// A null text ends the progress display. Value -1 stores -2 and restarts the indicator, 150 is
// stored as 100, and values below -1 change only the text, which is cut at 255 bytes.
void WIN_ShowProgress(int value, const char* text) {
    WinScreenState& s = g_screen;
    if (s.version < 37) return;
    if (!text) {
        s.progress = -1;
        s.progressText.clear();
        return;
    }
    if (value == -1) {
        s.progress = -2;
        s.indicator = 0;
        s.indicatorStep = 5;
    } else if (value >= 0) {
        s.progress = value > 100 ? 100 : value;
    }
    // A copy: the caller's text may live in memory that its command frees before the next poll.
    s.progressText.assign(text, strnlen(text, 255));
}

// Keeps progressText, unlike a null text in WIN_ShowProgress, and works at any version.
void WIN_ClearProgress() { g_screen.progress = -1; }

void WIN_ForceFullRedraw() {
    WinScreenState& s = g_screen;
    if (s.guiMode) {
        // Nothing counts as sent any more.
        std::fill(s.statusText.begin(), s.statusText.end(), 0);
        std::fill(s.segmentText.begin(), s.segmentText.end(), 0);
        if (!s.replyText.empty()) s.replyText[0] = static_cast<char>(255);
        WIN_ResetScreenUpdate();
    } else {
        WIN_SendScreenClear();
        WIN_SendScreenClear();
        // Comes after the clears, so that anything they left in the shadow is void too.
        FillShadow();
    }
    for (int i = 0; i < WIN_WindowCount(); ++i) {
        WindowRecord* w = WIN_WindowAt(i);
        // These marks go to every window, hidden ones included, so none keeps its old display
        // state.
        w->displayState = 0xFFFFFFFFu;
        w->thumbProportion[0] = w->thumbProportion[1] = -3;
        if (s.guiMode) WIN_InvalidateWindowCells(w);
    }
}

int WIN_SoftkeyCount() {
    const WinScreenState& s = g_screen;
    // A negative capacity means that the width decides, at ten columns a key: 80 columns have room
    // for 8.
    const int room = s.softkeyCapacity >= 0 ? s.softkeyCapacity : s.columns / 10;
    return std::min(s.softkeyLimit, room);
}

// Negative input becomes 0, as a stored negative would bring back the count taken from the width.
void WIN_SetSoftkeyCount(int capacity) { g_screen.softkeyCapacity = capacity < 0 ? 0 : capacity; }
