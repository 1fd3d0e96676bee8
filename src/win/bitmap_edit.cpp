// The bitmap editor window.
#include "win/bitmap_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/store_backup.h"
#include "win/compile_entry.h"
#include "win/form.h"
#include "win/form_dialog.h"
#include "win/guievent.h"
#include "win/marks.h"
#include "win/winmgr.h"
#include "win/output.h"
#include "win/viewers.h"
#include "win/window.h"

namespace {

// State of each open editor, keyed by its window: BMP_OpenEditor makes the entry and Destroyed
// erases it. Map nodes do not move, so a pointer from BMP_State stays valid while other editors
// open or close.
std::map<WindowRecord*, BitmapEditState> g_bitmaps;

// The string is cleared only once the file is open, so a failed open leaves the caller's text as
// it was.
bool ReadFileText(const std::string& name, std::string* text) {
    FileObject* f = FILE_Open(name.c_str(), FILE_FLAG_READ);
    if (!f) return false;
    text->clear();
    char buffer[4096];
    for (;;) {
        const int n = FILE_Read(f, buffer, sizeof buffer);
        if (n <= 0) break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    FILE_Close(f);
    return true;
}

// The palette columns beside the grid: the colours, then the special characters with their names.
constexpr const char kColours[] = "rRgGbByYcCmMwWxX";
constexpr const char kSpecials[] = " @sS";
// Paired by index with kSpecials; the index is also the row in which both are drawn.
constexpr const char* kSpecialNames[] = {"background", "foreground", "shadow", "topshadow"};
// A pixel takes two columns, so pixel x starts at 2 + 2x: pixel 3 fills columns 8 and 9. The pen
// mark stands one column left of the colours and of the specials. Redraw and HitAt both rely on
// this layout.
constexpr int kGridColumn = 2, kColourColumn = 36, kSpecialColumn = 40, kNameColumn = 44;

// A pixel's cell: its character in the palette attribute of its colour.
ScreenCell PixelCell(char c, bool backflip) {
    // A character that is no pixel colour gets the fallback 40. Backflip moves only colours from
    // 16 up, by 4, so 17 becomes 21.
    int colour = ICON_Colour(c);
    if (colour < 0) colour = 40;
    else if (backflip && colour >= 16) colour += 4;
    // Colour 3 gives attribute 0x13, so 'R' (0x52) in that colour makes the cell 0x11352. The cast
    // to unsigned char keeps a character above 127 from spreading its sign into the attribute
    // bits.
    return static_cast<ScreenCell>(static_cast<unsigned char>(c)) | static_cast<ScreenCell>((colour + 0x10) << 8) | 0x10000u;
}

// The icon that holds a file offset: the last one that starts at or before it.
void LoadIconAt(WindowRecord* w, std::int64_t offset) {
    BitmapEditState* s = BMP_State(w);
    std::string text;
    if (!s || !ReadFileText(s->fileName, &text)) return;
    // Counts the icons that start at or before the offset. With icons at 100, 300 and 500, offset
    // 350 stops at n = 2.
    int n = 0;
    IconOccurrence icon;
    while (ICON_Find(text, n + 1, &icon) && static_cast<std::int64_t>(icon.start) <= offset) ++n;
    // Zero means the offset lies before the first icon, or that there is none; the shown icon then
    // stays.
    if (n) BMP_LoadIcon(w, n);
}

int Redraw(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    if (s && s->pending >= 0) {
        const std::int64_t at = s->pending;
        // A pending offset is used up here whether it is loaded or not. One that arrives while
        // there are unsaved changes is dropped, not kept for after the save.
        s->pending = -1;
        // A position published elsewhere does not throw the changes away.
        if (!s->modified) LoadIconAt(w, at);
    }
    WIN_SelectOutputArea(3);
    if (!s) return 1;
    WIN_ClearArea();
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < ICON_SIZE; ++x) {
            const char c = s->pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const ScreenCell cell = PixelCell(c, s->backflip);
            WIN_SetPosition(kGridColumn + 2 * x, y + 1);
            // The left cell of the pair keeps the pixel's attribute and changes only the
            // character, so the cursor mark shows on the pixel's own colour.
            WIN_PutCell((cell & ~0xFFu) | (x == s->cursorColumn && y == s->cursorRow ? '_' : ' '));
            WIN_PutCell(cell);
        }
    }
    for (int i = 0; i < ICON_SIZE; ++i) {
        WIN_SetPosition(kColourColumn - 1, i + 1);
        // Character 1 marks the chosen pen. A pen of 0 equals no entry, so no mark appears.
        WIN_PutChar(s->pen == kColours[i] ? 1 : ' ');
        WIN_PutCell(PixelCell(kColours[i], s->backflip));
    }
    for (int i = 0; i < 4; ++i) {
        WIN_SetPosition(kSpecialColumn - 1, i + 1);
        WIN_PutChar(s->pen == kSpecials[i] ? 1 : ' ');
        WIN_PutCell(PixelCell(kSpecials[i], s->backflip));
        WIN_SetPosition(kNameColumn, i + 1);
        WIN_PutString(kSpecialNames[i]);
    }
    return 1;
}

void Destroyed(WindowRecord* w) {
    // From here BMP_State gives null for this window, which the other routines test before they
    // touch any state.
    g_bitmaps.erase(w);
    WIN_ForgetFindDialogOwner(w);
}

// Follows the file position the viewers share: one another window published is loaded at the
// next redraw.
int Check(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    const ViewerPosition& p = WIN_PublishedPosition();
    // The editor's own publications are skipped, otherwise each load would come back as a request.
    // The offset followed last is skipped too, so one publication asks for one load only.
    if (!s || !p.offsetValid || p.publisher == w || p.offset == s->followed) return 0;
    // Only noted here; Redraw does the loading, and only if the icon is unmodified.
    s->followed = s->pending = p.offset;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Paint(BitmapEditState& s) {
    // 0 means no pen. The space cannot serve for that, since it is a pen of its own, the
    // background.
    if (!s.pen) return;
    s.pixels[static_cast<std::size_t>(s.cursorRow)][static_cast<std::size_t>(s.cursorColumn)] = s.pen;
    s.modified = true;
}

// The pixel, colour or special character under a body cell.
struct BodyHit {
    // x and y count only for kPixel, pen only for kPen.
    enum Kind { kNothing, kPixel, kPen } kind = kNothing;
    int x = 0, y = 0;
    char pen = 0;
};
// The inverse of the layout in Redraw. Both columns of a pixel hit it: 8 and 9 each give (column -
// 2) / 2 = 3. Gaps between the areas give kNothing.
BodyHit HitAt(int column, int line) {
    BodyHit h;
    if (line >= 1 && line <= ICON_SIZE && column >= kGridColumn && column < kGridColumn + 2 * ICON_SIZE) {
        h.kind = BodyHit::kPixel;
        h.x = (column - kGridColumn) / 2;
        h.y = line - 1;
    } else if (line >= 1 && line <= ICON_SIZE && column >= kColourColumn - 1 && column <= kColourColumn) {
        h.kind = BodyHit::kPen;
        h.pen = kColours[line - 1];
    } else if (line >= 1 && line <= 4 && column >= kSpecialColumn - 1 && column < kNameColumn + 10) {
        // The names count as part of their special character, up to column 53.
        h.kind = BodyHit::kPen;
        h.pen = kSpecials[line - 1];
    }
    return h;
}

int WindowProc(WindowRecord* w, int message) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return 0;
    // Printable ASCII is reported as handled even when BMP_TypePixel ignores the character as no
    // pixel colour.
    if (message >= WIN_MSG_CHAR + 32 && message <= WIN_MSG_CHAR + 126) {
        BMP_TypePixel(w, static_cast<char>(message - WIN_MSG_CHAR));
        return 1;
    }
    switch (message) {
    case WIN_MSG_KEY_RIGHT: BMP_MoveCursor(w, 1, 0); return 1;
    case WIN_MSG_KEY_LEFT: BMP_MoveCursor(w, -1, 0); return 1;
    case WIN_MSG_KEY_DOWN: BMP_MoveCursor(w, 0, 1); return 1;
    case WIN_MSG_KEY_UP: BMP_MoveCursor(w, 0, -1); return 1;
    default: break;
    }
    if (message != WIN_MSG_PRESS && message != WIN_MSG_MOVE) return 0;
    int column = 0, line = 0;
    std::uint32_t cell = 0;
    if (!WIN_CursorContentCell(w, &column, &line, &cell)) return 0;
    const BodyHit hit = HitAt(column, line);
    if (message == WIN_MSG_PRESS) {
        WIN_ActivateWindow(w);
        if (hit.kind == BodyHit::kPixel) {
            s->cursorColumn = hit.x;
            s->cursorRow = hit.y;
            Paint(*s);
        } else {
            // A press outside the grid and the palette lays the pen down; later drags then move
            // the cursor without painting.
            s->pen = hit.kind == BodyHit::kPen ? hit.pen : 0;
        }
    } else if (hit.kind == BodyHit::kPixel) {
        // A drag walks the cursor towards the pointer one pixel at a time, painting as it goes.
        while (s->cursorColumn != hit.x || s->cursorRow != hit.y) {
            // Each difference of comparisons is -1, 0 or 1, so the walk goes diagonally first:
            // from (2,2) to (5,3) it paints (3,3), (4,3) and (5,3). Walking leaves no holes when
            // the pointer skips pixels between two messages.
            s->cursorColumn += (hit.x > s->cursorColumn) - (hit.x < s->cursorColumn);
            s->cursorRow += (hit.y > s->cursorRow) - (hit.y < s->cursorRow);
            Paint(*s);
        }
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// ---- The header form ---------------------------------------------------------------------------

enum Role : std::int32_t { kShow = 1, kSave, kQuit, kEncoding, kLeft, kRight, kUp, kDown, kClear, kBackflip, kTitle,
                           kPrevious, kNext, kFind, kLabel, kNumber, kStart, kEnd,
                           kContext, kContextLast = kContext + 2 };
constexpr const char kEncodings[] = "NATIVE,RLE,SIGNATURE";
// Indexed by the state's encoding, so the order must match the values of IconEncoding.
constexpr const char* kEncodingNames[] = {"NATIVE", "RLE", "SIGNATURE"};

// Cuts the text at WIN_FORM_TEXT_MAX characters and adds the terminator, so the buffer needs one
// byte more than that. Returns the length without the terminator.
int CopyText(char* buffer, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), WIN_FORM_TEXT_MAX);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// Greyed (2) where the action would lose or has nothing to work on.
int Availability(const BitmapEditState& s, std::int32_t role) {
    switch (role) {
    case kSave:
    // Quit goes back to the icon in the file, so like Save it needs a loaded icon with changes.
    case kQuit: return s.icon && s.modified ? 0 : 2;
    case kPrevious: return !s.modified && s.icon >= 2 ? 0 : 2;
    // Next is open even with no icon loaded: from 0 it leads to icon 1.
    case kNext: return s.modified ? 2 : 0;
    case kFind: return s.icon && !s.modified ? 0 : 2;
    default: return 0;
    }
}

// One routine serves every header field in three ways. Without a buffer it returns the
// availability; with a state other than 1 it fills in the text and sets the state; with state 1 it
// carries out the field's action. The editor is taken from the current window, as the field does
// not name it.
int HeaderField(const FormField* f, char* buffer, std::uint8_t* state) {
    WindowRecord* w = WIN_CurrentWindow();
    BitmapEditState* s = BMP_State(w);
    if (!s) {
        if (buffer) buffer[0] = 0;
        return 0;
    }
    if (!buffer) return Availability(*s, f->parameter);
    if (*state != 1) {
        *state = f->parameter == kStart || f->parameter == kEnd || f->parameter == kLabel || f->parameter >= kContext ? 3 : 0;
        if (f->parameter >= kContext) return CopyText(buffer, s->context[static_cast<std::size_t>(f->parameter - kContext)]);
        switch (f->parameter) {
        case kEncoding: return CopyText(buffer, kEncodingNames[s->encoding]);
        case kNumber: return CopyText(buffer, s->icon ? std::to_string(s->icon) + "." : "");
        case kStart: return CopyText(buffer, s->icon ? std::to_string(s->start) + "." : "");
        case kEnd: return CopyText(buffer, s->icon ? std::to_string(s->end) + "." : "");
        default: return CopyText(buffer, static_cast<const char*>(f->text));
        }
    }
    // Tested again before acting, so a greyed field does nothing even if its action is called.
    if (Availability(*s, f->parameter)) return 0;
    switch (f->parameter) {
    case kShow: BMP_ShowPreview(w); break;
    case kFind: WIN_OpenFindDialog(w, s->fileName); break;
    case kSave: BMP_SaveIcon(w); break;
    case kQuit: BMP_LoadIcon(w, s->icon); break;   // the icon as the file holds it
    case kEncoding:
        // The first letters of the three names differ, so one is enough; anything but R or S means
        // NATIVE.
        BMP_SetEncoding(w, buffer[0] == 'R' ? ICON_RLE : buffer[0] == 'S' ? ICON_SIGNATURE : ICON_NATIVE);
        break;
    case kLeft: BMP_Rotate(w, -1, 0); break;
    case kRight: BMP_Rotate(w, 1, 0); break;
    case kUp: BMP_Rotate(w, 0, -1); break;
    case kDown: BMP_Rotate(w, 0, 1); break;
    case kClear:
        // Only the pixels are blanked. Icon number, encoding and offsets stay, so a save still
        // replaces the same icon.
        s->pixels = ICON_Blank();
        s->modified = true;
        break;
    // Backflip changes only how the colours are drawn, so it does not count as a modification.
    case kBackflip: s->backflip = !s->backflip; break;
    case kPrevious: BMP_LoadIcon(w, s->icon - 1); break;
    case kNext: {
        // Kept aside because a failed BMP_LoadIcon sets the icon number to 0. On the last icon, 5,
        // loading 6 fails and 5 is loaded again.
        const int shown = s->icon;
        // Past the last icon the shown one stays.
        if (!BMP_LoadIcon(w, shown + 1) && shown) BMP_LoadIcon(w, shown);
        break;
    }
    case kNumber: {
        char* end = nullptr;
        // The field shows its number with a full stop, and strtol stops there: "12." gives 12.
        // Text without a number is ignored, and 0 or less becomes 1.
        const long n = std::strtol(buffer, &end, 10);
        if (end != buffer) BMP_LoadIcon(w, static_cast<int>(std::clamp<long>(n, 1, 0x7FFFFFFF)));
        break;
    }
    default: break;
    }
    w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

// A negative right column marks an item without a right end; its right line then becomes -1 as
// well.
constexpr FormField Item(int column, int line, int right, std::intptr_t kind, Role role, std::uint32_t value, const char* text) {
    return FormField{1, static_cast<std::int16_t>(right), static_cast<std::int16_t>(right < 0 ? -1 : line),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(line), kind, HeaderField, role, value, text,
                     nullptr, nullptr, nullptr};
}
constexpr int kContextLine = 3, kContextRight = 55;
constexpr std::uint32_t kContextCapacity = 256;
const FormField kHeaderForm[] = {
    Item(0, 0, -1, 9, kShow, 0, "Show "),
    Item(7, 0, -1, 9, kSave, 0, "Save "),
    Item(14, 0, -1, 9, kQuit, 0, "Quit "),
    Item(21, 0, 32, 20, kEncoding, sizeof kEncodings, kEncodings),
    Item(34, 0, -1, 14, kClear, 0, "Clear"),
    Item(41, 0, -1, 14, kBackflip, 0, "Backflip"),
    Item(0, 1, -1, 14, kLeft, 0, "[:left]"),
    Item(4, 1, -1, 14, kRight, 0, "[:right]"),
    Item(8, 1, -1, 14, kUp, 0, "[:up]"),
    Item(12, 1, -1, 14, kDown, 0, "[:down]"),
    // The title of the two buttons after it, between characters 20 and 22.
    Item(17, 1, 27, 11, kTitle, 0, "\x14 Bitmap \x16"),
    Item(29, 1, -1, 14, kPrevious, 0, "[:up3d]"),
    Item(33, 1, -1, 14, kNext, 0, "[:down3d]"),
    Item(37, 1, -1, 14, kFind, 0, "[:FIND]Find..."),
    Item(0, 2, -1, 0, kLabel, 0, "Nr:"),
    Item(4, 2, 10, 16, kNumber, 8, ""),
    Item(12, 2, -1, 0, kLabel, 0, "Start:"),
    Item(19, 2, 27, 5, kStart, 12, ""),
    Item(29, 2, -1, 0, kLabel, 0, "End:"),
    Item(34, 2, 42, 5, kEnd, 12, ""),
    Item(0, kContextLine, kContextRight, 5, kContext, kContextCapacity, ""),
    Item(0, kContextLine + 1, kContextRight, 5, static_cast<Role>(kContext + 1), kContextCapacity, ""),
    Item(0, kContextLine + 2, kContextRight, 5, kContextLast, kContextCapacity, ""),
    FormField{},
};

// The preview window: one at a time, its button's text kept here while it is shown.
constexpr std::uint32_t kPreviewId = 0x424D5053;   // "BMPS"
constexpr WinFormSize kPreviewSize{13, 3};
std::string g_previewText;
FormField g_preview[2] = {};

// The lines of the file at the icon: from two lines before the one that holds its start.
std::array<std::string, 3> ContextLines(const std::string& text, std::size_t start) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) starts.push_back(i + 1);
    const std::size_t holding = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin()) - 1;
    std::array<std::string, 3> lines;
    for (std::size_t k = 0, at = holding >= 2 ? holding - 2 : 0; k < lines.size() && at < starts.size(); ++k, ++at) {
        const std::size_t from = starts[at];
        // A file that ends in a newline has a last start equal to its size, with no line behind
        // it.
        if (from >= text.size()) break;
        // On a last line without a newline the count is huge, and substr cuts it at the end of the
        // text.
        std::string line = text.substr(from, text.find('\n', from) - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines[k] = WIN_ExpandTabs(line, WIN_Output().tabWidth);
    }
    return lines;
}

}  // namespace

WindowRecord* BMP_OpenEditor(const char* fileName) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_HEADER_FORM | WIN_CF_TYPED_CHARS, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    // The state must exist before the form is attached and the window shown, since Redraw and
    // HeaderField find nothing to show without it. No icon is loaded yet.
    BitmapEditState& s = g_bitmaps[w];
    s = BitmapEditState{};
    s.fileName = fileName;
    w->title = "BITMAPEDIT";
    w->helpKey = ":edit-W";
    w->kindNumber = 11;
    w->contentWidth = 56;
    w->contentHeight = 18;
    w->redraw = Redraw;
    w->windowProc = WindowProc;
    w->destroyNotify = Destroyed;
    w->checkProc = Check;
    // A position published before the editor opened is no choice of an icon.
    if (WIN_PublishedPosition().offsetValid) s.followed = WIN_PublishedPosition().offset;
    WIN_AttachHeaderForm(w, kHeaderForm, 0);
    WIN_ShowNewWindow();
    return w;
}

BitmapEditState* BMP_State(WindowRecord* w) {
    auto it = g_bitmaps.find(w);
    return it == g_bitmaps.end() ? nullptr : &it->second;
}

// Icons count from 1. Pixels, number and context are cleared before the attempt, so a failure
// leaves a blank grid and icon 0; a caller that wants to keep the old icon must load it again.
bool BMP_LoadIcon(WindowRecord* w, int n) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return false;
    std::string text;
    IconOccurrence icon;
    s->pixels = ICON_Blank();
    s->icon = 0;
    s->context = {};
    if (n < 1 || !ReadFileText(s->fileName, &text) || !ICON_Find(text, n, &icon)) return false;
    s->pixels = icon.pixels;
    s->icon = n;
    s->encoding = icon.encoding;
    s->block = icon.block;
    s->start = icon.start;
    s->end = icon.end;
    s->modified = s->backflip = false;
    s->cursorColumn = s->cursorRow = 0;
    s->context = ContextLines(text, icon.start);
    // Lets the other viewers follow to this icon. Check passes over it here, as this window is the
    // publisher.
    WIN_PublishPosition(w, true, static_cast<std::int64_t>(icon.start), false, 0, 0);
    w->changeFlags |= WIN_CH_REDRAW;
    return true;
}

void BMP_SaveIcon(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    if (!s || !s->icon) return;
    std::string text;
    if (!ReadFileText(s->fileName, &text)) CBF_RaiseError(FILE_LastErrorKey());
    // Only the bytes from start up to end are replaced. In a file of 1000 bytes, an icon at 200 to
    // 260 rewritten in 80 bytes gives 1020. The min keeps substr from throwing when the file has
    // become shorter than end.
    const std::string updated = text.substr(0, s->start) + ICON_Write(s->pixels, s->encoding, s->block) +
                                text.substr(std::min(s->end, text.size()));
    // A temporary file of the same name with the extension ".$$$", renamed once complete.
    std::string temp = s->fileName;
    // The extension is looked for in the name part only, so a dot in a directory name is not
    // mistaken for one: "a.b/icons" becomes "a.b/icons.$$$".
    if (const char* dot = FILE_FindExtension(FILE_GetNamePart(temp.c_str())))
        temp.resize(static_cast<std::size_t>(dot - temp.c_str()));
    temp += ".$$$";
    FileObject* f = FILE_Open(temp.c_str(), FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    const bool ok = FILE_Write(f, updated.data(), static_cast<int>(updated.size())) >= 0;
    // Closing can fail as well as writing, so both must succeed before the original is touched.
    if (FILE_Close(f) < 0 || !ok) {
        FILE_Delete(temp.c_str(), 0);
        CBF_RaiseError(FILE_LastErrorKey());
    }
    // The order protects the data: the new text is complete on disk before the backup is made, and
    // only then does the original make way for the rename.
    COM_MakeBackupFile(s->fileName.c_str());
    FileStatus st;
    if (FILE_Stat(s->fileName.c_str(), 0, &st) >= 0) FILE_Delete(s->fileName.c_str(), FILE_RAISE_MASK);
    FILE_Rename(temp.c_str(), s->fileName.c_str(), FILE_RAISE_MASK);
    s->modified = false;
    // The new text may differ in length, so start, end and context are read afresh from the file.
    BMP_LoadIcon(w, s->icon);
}

// The pixels stay as they are; the encoding takes effect when BMP_SaveIcon writes them.
void BMP_SetEncoding(WindowRecord* w, IconEncoding encoding) {
    if (BitmapEditState* s = BMP_State(w)) {
        s->encoding = encoding;
        s->modified = true;
    }
}

// Sets the typed colour whatever the pen is, then steps on like a typewriter: after the last
// column to the next row, after the last row to the first.
void BMP_TypePixel(WindowRecord* w, char c) {
    BitmapEditState* s = BMP_State(w);
    if (!s || ICON_Colour(c) < 0) return;
    s->pixels[static_cast<std::size_t>(s->cursorRow)][static_cast<std::size_t>(s->cursorColumn)] = c;
    s->modified = true;
    if (++s->cursorColumn == ICON_SIZE) {
        s->cursorColumn = 0;
        s->cursorRow = (s->cursorRow + 1) % ICON_SIZE;
    }
    w->changeFlags |= WIN_CH_REDRAW;
}

// Shifts the picture by one pixel, and what leaves one side enters at the other. Only the signs of
// dx and dy count: a row "abcd" becomes "bcda" for dx < 0 and "dabc" for dx > 0.
void BMP_Rotate(WindowRecord* w, int dx, int dy) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return;
    for (auto& row : s->pixels) {
        if (dx < 0) std::rotate(row.begin(), row.begin() + 1, row.end());
        if (dx > 0) std::rotate(row.rbegin(), row.rbegin() + 1, row.rend());
    }
    if (dy < 0) std::rotate(s->pixels.begin(), s->pixels.begin() + 1, s->pixels.end());
    if (dy > 0) std::rotate(s->pixels.rbegin(), s->pixels.rbegin() + 1, s->pixels.rend());
    s->modified = true;
    w->changeFlags |= WIN_CH_REDRAW;
}

void BMP_MoveCursor(WindowRecord* w, int dx, int dy) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return;
    // ICON_SIZE is added first because % keeps the sign in C++: a step left from column 0 must
    // give the last column, not -1.
    s->cursorColumn = (s->cursorColumn + dx + ICON_SIZE) % ICON_SIZE;
    s->cursorRow = (s->cursorRow + dy + ICON_SIZE) % ICON_SIZE;
    w->changeFlags |= WIN_CH_REDRAW;
}

// Rows are joined by commas inside brackets, so rows "ab" and "cd" would give "[ab,cd]Test".
std::string BMP_PreviewText(const IconPixels& pixels) {
    std::string text = "[";
    for (std::size_t r = 0; r < pixels.size(); ++r) {
        if (r) text += ',';
        text.append(pixels[r].data(), pixels[r].size());
    }
    return text + "]Test";
}

WindowRecord* BMP_ShowPreview(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return nullptr;
    // Built from the pixels as edited, so unsaved changes show in the preview.
    g_previewText = BMP_PreviewText(s->pixels);
    g_preview[0] = WIN_DialogButton(1, 1, g_previewText.c_str(), nullptr, 0);
    g_preview[1] = FormField{};
    return WIN_OpenDialogForm(g_preview, "Bitmap", kPreviewId, kPreviewSize, true);
}

int BMP_Command(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 0);
    CBF_EndOfArguments();
    // The arguments are read and checked in any case; the window opens only when commands are
    // really executed.
    if (CBF_ExecuteMode()) BMP_OpenEditor(name);
    return 1;
}

// Drops the states but closes no window; an editor still open then finds no state, and its
// routines do nothing.
void BMP_Reset() { g_bitmaps.clear(); }
