// The bitmap editor window.
#include "win/bitmap_edit.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/store_backup.h"
#include "win/compile_entry.h"
#include "win/output.h"
#include "win/window.h"

namespace {

std::map<WindowRecord*, BitmapEditState> g_bitmaps;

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

int Redraw(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    WIN_SelectOutputArea(3);
    if (!s) return 1;
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < ICON_SIZE; ++x) {
            WIN_SetPosition(2 + 2 * x, y + 1);
            WIN_PutChar(x == s->cursorColumn && y == s->cursorRow ? '_' : ' ');
            WIN_PutChar(s->pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
        }
    }
    return 1;
}

void Destroyed(WindowRecord* w) { g_bitmaps.erase(w); }

}  // namespace

WindowRecord* BMP_OpenEditor(const char* fileName) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 1, 0, 0, 0);
    if (!w) return nullptr;
    BitmapEditState& s = g_bitmaps[w];
    s = BitmapEditState{};
    s.fileName = fileName;
    w->title = "BITMAPEDIT";
    w->helpKey = ":edit-W";
    w->kindNumber = 11;
    w->contentWidth = 56;
    w->contentHeight = 18;
    w->redraw = Redraw;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    return w;
}

BitmapEditState* BMP_State(WindowRecord* w) {
    auto it = g_bitmaps.find(w);
    return it == g_bitmaps.end() ? nullptr : &it->second;
}

bool BMP_LoadIcon(WindowRecord* w, int n) {
    BitmapEditState* s = BMP_State(w);
    if (!s) return false;
    std::string text;
    IconOccurrence icon;
    s->pixels = ICON_Blank();
    s->icon = 0;
    if (n < 1 || !ReadFileText(s->fileName, &text) || !ICON_Find(text, n, &icon)) return false;
    s->pixels = icon.pixels;
    s->icon = n;
    s->encoding = icon.encoding;
    s->block = icon.block;
    s->start = icon.start;
    s->end = icon.end;
    s->modified = s->backflip = false;
    s->cursorColumn = s->cursorRow = 0;
    w->changeFlags |= WIN_CH_REDRAW;
    return true;
}

void BMP_SaveIcon(WindowRecord* w) {
    BitmapEditState* s = BMP_State(w);
    if (!s || !s->icon) return;
    std::string text;
    if (!ReadFileText(s->fileName, &text)) CBF_RaiseError(FILE_LastErrorKey());
    const std::string updated = text.substr(0, s->start) + ICON_Write(s->pixels, s->encoding, s->block) +
                                text.substr(std::min(s->end, text.size()));
    // A temporary file of the same name with the extension ".$$$", renamed once complete.
    std::string temp = s->fileName;
    if (const char* dot = FILE_FindExtension(FILE_GetNamePart(temp.c_str())))
        temp.resize(static_cast<std::size_t>(dot - temp.c_str()));
    temp += ".$$$";
    FileObject* f = FILE_Open(temp.c_str(), FILE_RAISE_MASK | FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!f) CBF_RaiseError(FILE_LastErrorKey());
    const bool ok = FILE_Write(f, updated.data(), static_cast<int>(updated.size())) >= 0;
    if (FILE_Close(f) < 0 || !ok) {
        FILE_Delete(temp.c_str(), 0);
        CBF_RaiseError(FILE_LastErrorKey());
    }
    COM_MakeBackupFile(s->fileName.c_str());
    FileStatus st;
    if (FILE_Stat(s->fileName.c_str(), 0, &st) >= 0) FILE_Delete(s->fileName.c_str(), FILE_RAISE_MASK);
    FILE_Rename(temp.c_str(), s->fileName.c_str(), FILE_RAISE_MASK);
    s->modified = false;
    BMP_LoadIcon(w, s->icon);
}

void BMP_SetEncoding(WindowRecord* w, IconEncoding encoding) {
    if (BitmapEditState* s = BMP_State(w)) {
        s->encoding = encoding;
        s->modified = true;
    }
}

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

int BMP_Command(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    CBF_ReadFileArg(name, 0);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) BMP_OpenEditor(name);
    return 1;
}

void BMP_Reset() { g_bitmaps.clear(); }
