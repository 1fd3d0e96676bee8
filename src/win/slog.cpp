// The screen log's recorder, its commands and its two players.
#include "win/slog.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/args.h"
#include "core/argstack.h"
#include "core/driver.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/store_backup.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "win/display/dlist.h"
#include "win/display/protocol.h"
#include "win/display/screen_state.h"
#include "win/display/startup.h"
#include "win/header_lines.h"
#include "win/msgline.h"
#include "win/output.h"
#include "win/window.h"
#include "win/window_system.h"

namespace {

// Records the display lists sent to the screen in a file and plays them back in two ways: REVIEW
// sends them to the display again with their original pauses, while the viewer decodes them into a
// grid of cells shown in a window. WIN_SlogRecord appends a record when g_slog holds an open file,
// is switched on and no replay runs. A record's head names the file position of the last key
// frame, a whole-screen redraw from which decoding can start afresh. The viewers live in g_viewers
// by window and step through the file with DecodeAt, which hands the bodies to SLOG_DecodeBody.
constexpr CommandEntry kEnd = {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
constexpr std::uint8_t kMagic[4] = {'z', 'q', '7', 0x1A};
constexpr int kLogKind = 2;   // the file kind of ".log" names

// The recorder's state. A log can be open with `on` false: OFF pauses it without closing the file,
// and WIN_SlogRecord needs both.
struct SlogState {
    FileObject* file = nullptr;
    bool on = false;
    std::uint32_t openedAt = 0;
    std::uint32_t updates = 0;
    // File position of the latest key frame's record, copied into the record heads so that the
    // viewer can seek straight to it.
    std::uint32_t keyPosition = 0;
    // Stays set until a complete update is recorded; a partial list does not use it up.
    bool keyPending = false;
    std::uint32_t updatesSinceKey = 0;
    std::uint32_t sizeAtKey = 0;
    bool replaying = false;
};
SlogState g_slog;

// Stores the lowest byte first, whatever the host's byte order: 5000 (0x1388) becomes 88 13 00 00.
// GetU32 is its inverse.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint8_t CapabilityByte(int index) { return WIN_Screen().caps[index]; }

// A whole-screen redraw is asked for; the next complete update is a key frame.
void AskKeyFrame() {
    // The flag is set before the redraw is requested, so it already stands when the redraw's list
    // reaches WIN_SlogRecord.
    g_slog.keyPending = true;
    WIN_ForceRedraw();
}

void NeedLog() {
    // WithLog goes on to its action right after this call, so it counts on the error not
    // returning.
    if (!g_slog.file) CBF_RaiseError("#com_nolog");
}

void ReadLogName(char* name) {
    CBF_ReadFileArg(name, kLogKind | CBF_FILE_DEFAULTNAME);
    CBF_EndOfArguments();
}

int SlogOpen(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    ReadLogName(name);
    if (!CBF_ExecuteMode()) return 0;
    // The old log is closed first because the new one may have the same name, and the backup and
    // the open need that file released. It also leaves no log open if the new file can't be
    // created.
    COM_SlogClose();
    COM_MakeBackupFile(name);
    g_slog.file = FILE_Open(name, FILE_FLAG_WRITE | FILE_FLAG_CREATE);
    if (!g_slog.file) CBF_RaiseError(FILE_LastErrorKey());
    std::uint8_t header[SLOG_HEADER_SIZE] = {};
    std::memcpy(header, kMagic, 4);
    header[4] = 1;
    header[5] = 1;
    header[8] = static_cast<std::uint8_t>(WIN_DisplayInfo().columns);
    header[9] = static_cast<std::uint8_t>(WIN_DisplayInfo().lines);
    // SlogReview compares this byte with the display's own and refuses the log if they differ.
    header[10] = CapabilityByte(84);
    if (FILE_Write(g_slog.file, header, SLOG_HEADER_SIZE) != SLOG_HEADER_SIZE) {
        // The error key is copied before the file is closed, as closing could replace the last
        // error.
        const std::string key = FILE_LastErrorKey();
        COM_SlogClose();
        CBF_RaiseError(key.c_str());
    }
    g_slog.openedAt = PLAT_Clock().TickMs();
    g_slog.updates = 0;
    // The first record starts right behind the header, so records written before the first key
    // frame still point at a valid record.
    g_slog.keyPosition = SLOG_HEADER_SIZE;
    g_slog.updatesSinceKey = 0;
    g_slog.sizeAtKey = SLOG_HEADER_SIZE;
    g_slog.on = true;
    AskKeyFrame();
    return 1;
}

// CLOSE, ON and OFF: no arguments, and a log must be open.
int WithLog(void (*action)()) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    // Checked in execute mode only, so a command that is merely parsed does not need an open log.
    NeedLog();
    action();
    return 1;
}

int SlogClose(CommandValue) { return WithLog(COM_SlogClose); }
int SlogOn(CommandValue) {
    return WithLog([] {
        g_slog.on = true;
        // Changes made to the screen while recording was off are not in the log; the key frame
        // gives the players a full picture again.
        AskKeyFrame();
    });
}
int SlogOff(CommandValue) {
    // The file stays open, and ON later continues it.
    return WithLog([] { g_slog.on = false; });
}

// ---- Reading a log ---------------------------------------------------------------------------

struct RecordHead {
    // `update` is 0 for a partial list. In `kind`, bit 0 marks a key frame, while the value 2 is a
    // 16-byte state record, which carries no display list.
    std::uint32_t update = 0, time = 0, key = 0, kind = 0;
};

// False at the end of the file (a short header included: nothing is read past its end).
bool ReadHead(FileObject* f, RecordHead& h) {
    std::uint8_t b[SLOG_RECORD_HEAD];
    if (FILE_Read(f, b, SLOG_RECORD_HEAD) != SLOG_RECORD_HEAD) return false;
    h.update = GetU32(b);
    h.time = GetU32(b + 4);
    h.key = GetU32(b + 8);
    h.kind = GetU32(b + 12);
    return true;
}

// The body of a record behind its head: 0 read, 1 end of file, 2 a length out of range.
int ReadBody(FileObject* f, const RecordHead& h, std::vector<std::uint8_t>& body) {
    // A state record has no length field; its 16 bytes follow the head directly.
    if (h.kind == 2) {
        body.resize(16);
        return FILE_Read(f, body.data(), 16) == 16 ? 0 : 1;
    }
    std::uint8_t l[2];
    if (FILE_Read(f, l, 2) != 2) return 1;
    // Lowest byte first: 2C 01 gives 300. A length of 0 is refused too, since a body has at least
    // its first byte.
    const int length = l[0] | l[1] << 8;
    if (length < 1 || length > SLOG_BODY_MAX) return 2;
    body.resize(static_cast<std::size_t>(length));
    return FILE_Read(f, body.data(), length) == length ? 0 : 1;
}

bool MagicOk(const std::uint8_t* header) { return std::memcmp(header, kMagic, 4) == 0; }

// Closes the file when the scope is left. SlogView sets `f` to null once the viewer has taken the
// file over.
struct FileCloser {
    FileObject* f;
    ~FileCloser() {
        if (f) FILE_Close(f);
    }
};

// Opens a log for a player and reads its header: false when the file is shorter than that.
bool OpenForPlaying(const char* name, FileCloser& closer, std::uint8_t* header) {
    closer.f = FILE_Open(name, FILE_FLAG_READ | FILE_RAISE_MASK);
    return FILE_Read(closer.f, header, SLOG_HEADER_SIZE) == SLOG_HEADER_SIZE;
}

int SlogReview(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    ReadLogName(name);
    if (!CBF_ExecuteMode()) return 0;
    FileCloser closer{nullptr};
    std::uint8_t header[SLOG_HEADER_SIZE] = {};
    // The order matters: the header bytes are compared only once the whole header has been read.
    if (!OpenForPlaying(name, closer, header) || !MagicOk(header) || header[10] != CapabilityByte(84))
        CBF_RaiseError("#review_incomp");
    FileObject* f = closer.f;
    if (header[8] != WIN_DisplayInfo().columns || header[9] != WIN_DisplayInfo().lines) {
        // A log of another size can be played only if the display reports through this byte that
        // it can be resized.
        if (!CapabilityByte(85)) CBF_RaiseError("#review_incomp");
        WIN_ResizeScreen(header[8], header[9]);
    }
    // While this object lives, WIN_SlogRecord ignores what is sent, so a replay is not recorded
    // into an open log. The destructor clears the flag before it asks for the redraw, so the
    // restored screen can be recorded again.
    struct Replaying {
        Replaying() { g_slog.replaying = true; }
        ~Replaying() {
            g_slog.replaying = false;
            WIN_ForceRedraw();
        }
    } replaying;
    RecordHead head;
    // The loop reads one head ahead, because the pause after a record depends on the time of the
    // next one.
    bool have = ReadHead(f, head);
    std::vector<std::uint8_t> body;
    while (have) {
        // Taken before the body is read and sent, so that work counts towards the pause. With
        // records at 1000 and 1250 ms the pause is 250 ms; if sending took 40, 210 remain to wait.
        std::uint32_t readAt = PLAT_Clock().TickMs();
        const int r = ReadBody(f, head, body);
        if (r == 2) CBF_RaiseError("#review_error");
        // A body cut off by the end of the file ends the replay quietly, whereas a bad length
        // above is an error.
        if (r == 1) break;
        // State records are not sent; they still take part in the timing.
        if (head.kind != 2) {
            // A log of this display holds its display lists only; any other request is refused unsent.
            if (!WIN_IsDisplayListHead(body.data(), body.size())) CBF_RaiseError("#review_incomp");
            WIN_SendRawList(body.data(), body.size());
        }
        RecordHead next;
        have = ReadHead(f, next);
        if (!have) break;
        // Each pause is measured from the moment the record before was read.
        const std::uint32_t wait = next.time > head.time ? next.time - head.time : 0;
        while (PLAT_Clock().TickMs() - readAt < wait) {
            if (HOST_CheckBreakSilent(0)) return 1;
            // Waits at most 10 ms at a time so that a break is noticed quickly. If the pause runs
            // out between the two clock readings, the unsigned difference wraps to a large number
            // and the minimum still gives 10.
            HOST_WaitForMessageTimer(std::min<std::uint32_t>(10, wait - (PLAT_Clock().TickMs() - readAt)));
        }
        head = next;
    }
    return 1;
}

// ---- The viewer --------------------------------------------------------------------------------

struct SlogViewer {
    FileObject* file = nullptr;
    // Taken when the log is opened; NextPosition uses it to reject a record that reaches beyond
    // the end.
    std::uint32_t size = 0;
    RecordHead head;
    std::int64_t position = SLOG_HEADER_SIZE;   // of the current record
    // 0 is stopped, 1 plays with the recorded pauses, and each further step halves them.
    int speed = 0;
    std::uint32_t due = 0;
    SlogScreen screen;
    std::string error;
};
// A std::map keeps its elements in place, so pointers from ViewerOf stay valid when other viewers
// are added or removed.
std::map<const WindowRecord*, SlogViewer> g_viewers;

SlogViewer* ViewerOf(const WindowRecord* w) {
    auto it = g_viewers.find(w);
    return it == g_viewers.end() ? nullptr : &it->second;
}

// Decodes the record at the position; false at the end (the position stays).
bool DecodeAt(SlogViewer& v, std::int64_t position) {
    // The list is decoded on top of the cells already there, so a record gives the right picture
    // only after the ones before it, back to a key frame.
    FILE_Seek(v.file, position);
    RecordHead h;
    if (!ReadHead(v.file, h)) return false;
    std::vector<std::uint8_t> body;
    const int r = ReadBody(v.file, h, body);
    if (r != 0) {
        if (r == 2) v.error = "record length out of range";
        return false;
    }
    // Head and position change only after the body has been read completely, so a failed read
    // leaves the viewer on its previous record.
    v.head = h;
    v.position = position;
    v.screen.stateRecord = h.kind == 2;
    if (h.kind == 2) std::memcpy(v.screen.state, body.data(), 16);
    else if (!SLOG_DecodeBody(v.screen, body.data(), body.size())) v.error = "unknown display opcode";
    // The file now stands at the next head, whose time tells when it is due. A step of 800 ms at
    // speed 3 becomes 800 >> 2 = 200 ms. At the end `due` keeps its value and the next advance
    // stops the playback.
    RecordHead next;
    if (ReadHead(v.file, next)) {
        const std::uint32_t step = next.time > h.time ? next.time - h.time : 0;
        v.due = PLAT_Clock().TickMs() + (v.speed > 0 ? step >> (v.speed - 1) : step);
    }
    return true;
}

// The position behind the record at `position`, -1 at the end.
std::int64_t NextPosition(SlogViewer& v, std::int64_t position) {
    // Reads just the head and the length and skips the body.
    FILE_Seek(v.file, position);
    RecordHead h;
    if (!ReadHead(v.file, h)) return -1;
    if (h.kind == 2) return position + SLOG_RECORD_HEAD + 16;
    std::uint8_t l[2];
    if (FILE_Read(v.file, l, 2) != 2) return -1;
    // Head, two length bytes, body: a record at 1000 with a 300-byte body is followed by one at
    // 1318. A state record there would end at 1032.
    const std::int64_t next = position + SLOG_RECORD_HEAD + 2 + (l[0] | l[1] << 8);
    // A position equal to the file size passes; the caller's next ReadHead then fails and reports
    // the end.
    return next <= static_cast<std::int64_t>(v.size) ? next : -1;
}

bool DecodeNext(SlogViewer& v) {
    const std::int64_t next = NextPosition(v, v.position);
    return next >= 0 && DecodeAt(v, next);
}

int SlogViewerRedraw(WindowRecord* w) {
    SlogViewer* v = ViewerOf(w);
    if (!v) return 0;
    // Playback advances here by at most one record per redraw. When no further record can be
    // decoded, the speed drops to 0 and the last picture stays.
    if (v->speed > 0 && PLAT_Clock().TickMs() >= v->due && !DecodeNext(*v)) v->speed = 0;
    WIN_SelectOutputArea(3);
    const int columns = v->screen.columns, lines = v->screen.lines;
    for (int l = 0; l < lines; ++l) {
        WIN_SetPosition(0, l);
        WIN_PutCells(&v->screen.cells[static_cast<std::size_t>(l * columns)], columns);
    }
    if (v->screen.stateRecord) {
        const std::uint8_t* s = v->screen.state;
        // Bytes 2 to 5 give a rectangle, drawn only if its corners are in order; bytes 6 and 7
        // give a single cell, skipped when both are 0.
        if (s[4] >= s[2] && s[5] >= s[3]) WIN_FillRect(s[4], s[5], s[2], s[3], 0x120);
        if (s[6] || s[7]) WIN_FillRect(s[6], s[7], s[6], s[7], 0x100);
    }
    WIN_SelectOutputArea(1);
    WIN_SetPosition(w->scrollColumn, w->maxHeaderLines - 1);
    std::string status(static_cast<std::size_t>(v->speed), '>');
    if (v->screen.stateRecord) status += " HOOK";
    char right[64];
    std::snprintf(right, sizeof right, "%u %u.%03us", v->head.update, v->head.time / 1000, v->head.time % 1000);
    const int width = w->geometry.width - w->geometry.fixedColumns;
    // Pushes the right part to the window's edge, with at least one blank. At width 80, ">>" and
    // "12 3.045s" leave 80 - 2 - 9 = 69 blanks.
    const int pad = std::max(1, width - static_cast<int>(status.size()) - static_cast<int>(std::strlen(right)));
    status += std::string(static_cast<std::size_t>(pad), ' ') + right;
    // A decoding error takes the place of the whole status line.
    if (!v->error.empty()) status = v->error;
    WIN_PutString(status.c_str());
    WIN_FillToEndOfLine(WIN_BlankCell());
    return v->speed > 0 ? 2 : 1;
}

int SlogViewerCheck(WindowRecord* w) {
    SlogViewer* v = ViewerOf(w);
    // Just asks for a redraw; the decoding is left to SlogViewerRedraw, so playback moves on in
    // one place.
    if (v && v->speed > 0 && PLAT_Clock().TickMs() >= v->due) w->changeFlags |= WIN_CH_REDRAW;
    return 0;
}

void SlogViewerDestroyed(WindowRecord* w) {
    // The viewer owns its file, so it must be closed before the entry is erased.
    if (SlogViewer* v = ViewerOf(w); v && v->file) FILE_Close(v->file);
    g_viewers.erase(w);
}

SlogViewer* CurrentViewer() { return ViewerOf(WIN_CurrentWindow()); }

int MenuAction(CommandValue action) {
    SlogViewer* v = CurrentViewer();
    if (!v) return 1;
    // Everything but Play stops the playback; Stop (0) does nothing more and falls to the default
    // case.
    if (action != 1) v->speed = 0;
    switch (action) {
        case 1:   // Play
            ++v->speed;
            // Due at once, so the next check moves on without waiting out the current pause.
            v->due = PLAT_Clock().TickMs();
            break;
        case 2:   // Fast Backward: the last key frame again
            if (v->head.update >= 2) DecodeAt(*v, v->head.key);
            break;
        case 3: {  // Previous Page: from the key frame up to the update before this one
            if (v->head.update < 2) break;
            // A record can't be undone, so going back means decoding forward from the key frame.
            // At update 7 with the key frame at 5, this decodes 5, then 6, and stops.
            const std::uint32_t wanted = v->head.update - 1;
            if (!DecodeAt(*v, v->head.key)) break;
            // Partial lists have update number 0, so the loop runs on through them to the wanted
            // update.
            while (v->head.update < wanted && DecodeNext(*v)) {}
            break;
        }
        case 4:   // Next Page
            DecodeNext(*v);
            break;
        case 5: {  // Fast Forward: the next key frame
            // Skipped records need no decoding, because a key frame redraws the whole screen. If
            // none follows, the viewer stays where it is.
            for (std::int64_t p = NextPosition(*v, v->position); p >= 0; p = NextPosition(*v, p)) {
                FILE_Seek(v->file, p);
                RecordHead h;
                if (!ReadHead(v->file, h)) break;
                if (h.kind & 1) {
                    DecodeAt(*v, p);
                    break;
                }
            }
            break;
        }
        default:
            break;
    }
    if (WindowRecord* w = WIN_CurrentWindow()) w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

// The viewer's button bar, also its softkeys in character mode.
const LocalMenuEntry kViewerMenu[] = {
    {CMD_SOFTKEY, "", "", "  [||]   ", 0, MenuAction, "Stop"},
    {CMD_SOFTKEY, "", "", "   [>]   ", 1, MenuAction, "Play"},
    {CMD_SOFTKEY, "", "", "  [<<|]  ", 2, MenuAction, "Fast Backward"},
    {CMD_SOFTKEY, "", "", "  [<|]   ", 3, MenuAction, "Previous Page"},
    {CMD_SOFTKEY, "", "", "  [|>]   ", 4, MenuAction, "Next Page"},
    {CMD_SOFTKEY, "", "", "  [|>>]  ", 5, MenuAction, "Fast Forward"},
    kEnd,
};

int SlogView(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    ReadLogName(name);
    if (!CBF_ExecuteMode()) return 0;
    FileCloser closer{nullptr};
    std::uint8_t header[SLOG_HEADER_SIZE] = {};
    if (!OpenForPlaying(name, closer, header)) FILE_SetError(FILE_ERR_EOF, FILE_RAISE_MASK, name);
    if (!MagicOk(header)) CBF_RaiseError("#review_incomp");
    FileObject* f = closer.f;
    // At least one cell each way, even if the header says 0.
    const int columns = std::max<int>(1, header[8]), lines = std::max<int>(1, header[9]);
    WIN_NextWindowPos().width = std::max(WIN_NextWindowPos().width, columns);
    WindowRecord* w = WIN_CreateWindow(0, 0, WIN_HeaderLinesShowing(1), 0, 0, 0);
    if (!w) return 0;
    SlogViewer& v = g_viewers[w];
    // The viewer takes the file over here; clearing `closer.f` keeps it from being closed on
    // return. If no window was made, the return above still closes it.
    v.file = f;
    closer.f = nullptr;
    v.size = FILE_GetSize(f);
    v.screen.columns = columns;
    v.screen.lines = lines;
    // Blank cells with attribute 0, shown until a record has been decoded.
    v.screen.cells.assign(static_cast<std::size_t>(columns * lines), 0x20);
    w->contentWidth = columns;
    w->contentHeight = lines;
    w->redraw = SlogViewerRedraw;
    w->checkProc = SlogViewerCheck;
    w->destroyNotify = SlogViewerDestroyed;
    w->buttonMenu = kViewerMenu;
    w->windowSoftkeys = kViewerMenu;
    // Decoded before the window is shown, so that it opens with the first record's picture.
    DecodeAt(v, SLOG_HEADER_SIZE);
    WIN_ShowNewWindow();
    return 1;
}

const CommandEntry kSlogTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {CMD_SUBCOMMAND, "", "VIEW", "  view   ", 0, SlogView, ":slog."},
    {CMD_SUBCOMMAND, "REVIEW", nullptr, " REVIEW  ", 0, SlogReview, ":slog.review"},
    {CMD_SUBCOMMAND, "OPEN", nullptr, "  OPEN   ", 0, SlogOpen, ":slog.open"},
    {CMD_SUBCOMMAND, "CLOSE", nullptr, "  CLOSE  ", 0, SlogClose, ":slog.close"},
    {CMD_SUBCOMMAND, "ON", nullptr, "   ON    ", 0, SlogOn, ":slog.on"},
    {CMD_SUBCOMMAND, "OFF", nullptr, "   OFF   ", 0, SlogOff, ":slog.off"},
    kEnd,
};

// ---- Decoding ---------------------------------------------------------------------------------

struct Decoder {
    SlogScreen& s;
    // `p` moves towards `end` and must not pass it; reads are preceded by a check with Has, and
    // variable skips are cut to the bytes left.
    const std::uint8_t* p;
    const std::uint8_t* end;
    int column = 0, line = 0;
    // Sits above the character's eight bits: 0x4400 with 'A' (0x41) is stored as 0x4441. It holds
    // across runs of the same body until a run changes it.
    std::uint32_t attribute = 0;
    bool downwards = false;   // cells go below each other (the fill of a horizontal scroll)
    bool Has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    void Put(std::uint8_t c) {
        // A cell outside the grid is dropped, but the position still moves on, so the rest of the
        // run lands where it should.
        if (column >= 0 && column < s.columns && line >= 0 && line < s.lines)
            s.cells[static_cast<std::size_t>(line * s.columns + column)] = attribute | c;
        if (downwards) ++line;
        else ++column;
    }
    // Operand bytes behind a graphic cell.
    void SkipGraphic(std::uint8_t c) {
        // Below 0xF800, each set bit of the character except bit 3 stands for one operand byte:
        // 0x13 has bits 0, 1 and 4 set, so three bytes are skipped.
        if (attribute < 0xF800) {
            for (int b : {0, 1, 2, 4, 5, 6, 7})
                if ((c >> b) & 1 && Has(1)) ++p;
            return;
        }
        // Here each set bit from 0 to 5 stands for a list that ends with 0xF0.
        for (int b = 0; b < 6; ++b) {
            if (!((c >> b) & 1)) continue;
            while (Has(1)) {
                const std::uint8_t x = *p++;
                if (x == 0xF0) break;
                // A code below 0xF2 has 1 to 16 bytes behind it: 0x03 has 3, 0x10 has 16. Higher
                // codes have none. The skip is cut off at the end of the body.
                if (x < 0xF2) p += std::min<std::size_t>(static_cast<std::size_t>(((x - 1) & 15) + 1), static_cast<std::size_t>(end - p));
            }
        }
        if ((c & 0x80) && Has(1)) ++p;
    }
    void Character(std::uint8_t c) {
        if (attribute >= 0xF000) {
            // Graphics are not drawn; a placeholder character marks the cell. The operands must
            // still be skipped, or they would be read as run codes.
            Put(0x1A);
            SkipGraphic(c);
        } else {
            Put(c);
        }
    }
    // A run of cells up to its end code 4; false when the list ends first.
    bool Run() {
        while (Has(1)) {
            const std::uint8_t code = *p++;
            switch (code) {
                // Takes the next byte as a character whatever its value, so characters 0 to 4 can
                // be written although they are run codes.
                case 0:
                    if (!Has(1)) return false;
                    Character(*p++);
                    break;
                case 1:
                    if (!Has(1)) return false;
                    attribute = static_cast<std::uint32_t>(*p++) << 8;
                    break;
                case 2:
                    if (!Has(2)) return false;
                    column = p[0];
                    line = p[1];
                    p += 2;
                    break;
                case 3: {
                    if (!Has(2)) return false;
                    const int n = *p++;
                    const std::uint8_t c = *p++;
                    // With a graphic attribute, every repetition skips operands of its own. A
                    // count of 0 writes nothing.
                    for (int i = 0; i < n; ++i) Character(c);
                    break;
                }
                case 4:
                    return true;
                default:
                    Character(code);
                    break;
            }
        }
        return false;
    }
};

}  // namespace

bool SLOG_DecodeBody(SlogScreen& s, const std::uint8_t* body, std::size_t length) {
    if (length < 1) return true;
    // The first byte of the body is not an opcode, so decoding starts at the second.
    Decoder d{s, body + 1, body + length};
    // A grid of the right size is kept, since a list usually changes just part of the picture.
    if (s.cells.size() != static_cast<std::size_t>(s.columns * s.lines)) s.cells.assign(static_cast<std::size_t>(s.columns * s.lines), 0x20);
    // A character-screen list starts with opcode 15 (the list start); elsewhere 15 is a run.
    if (d.Has(1) && *d.p == DL_FIRST) ++d.p;
    while (d.Has(1)) {
        const std::uint8_t op = *d.p++;
        switch (op) {
            case 2: case 3: case 13: case 14:
                // Decoding ends here with success; bytes behind these opcodes are not looked at.
                return true;
            case 5: case 15:
                d.downwards = false;
                // A run cut off by the end of the body counts as the end of the list, not as an
                // unknown opcode.
                if (!d.Run()) return true;
                break;
            case 6: {
                // A scroll: the rectangle moves, then one run per exposed column or line.
                if (!d.Has(9)) return false;
                const int dir = d.p[0] & 15, right = d.p[1], bottom = d.p[2], left = d.p[3], top = d.p[4], count = d.p[5];
                const bool mark = d.p[8] != 0;
                d.p += 9;
                // With a mark, up to six more bytes belong to the scroll and have to be passed
                // before the runs.
                if (mark) d.p += std::min<std::size_t>(6, static_cast<std::size_t>(d.end - d.p));
                auto at = [&](int c, int l) -> ScreenCell& { return s.cells[static_cast<std::size_t>(l * s.columns + c)]; };
                const int r = std::min(right, s.columns - 1), b = std::min(bottom, s.lines - 1);
                // Bits 1, 2, 4 and 8 move the contents right, down, left and up. With direction 8
                // and count 1, dy is -1, so each line takes the contents of the line below it.
                const int dx = dir & 1 ? count : dir & 4 ? -count : 0, dy = dir & 2 ? count : dir & 8 ? -count : 0;
                // Source and target overlap, so cells are read from a copy; otherwise a cell
                // already overwritten could be moved again.
                std::vector<ScreenCell> copy(s.cells);
                for (int l = top; l <= b; ++l)
                    for (int c = left; c <= r; ++c) {
                        const int sc = c - dx, sl = l - dy;
                        // Cells whose source lies outside the rectangle keep their old contents
                        // until the runs below fill them.
                        if (sc >= left && sc <= r && sl >= top && sl <= b) at(c, l) = copy[static_cast<std::size_t>(sl * s.columns + sc)];
                    }
                // A sideways scroll exposes columns, so its runs are written from top to bottom.
                d.downwards = dx != 0;
                for (int i = 0; i < count && d.Has(1); ++i) {
                    if (*d.p == 14) return true;
                    // The run's opcode is optional here.
                    if (*d.p == 15 || *d.p == 5) ++d.p;
                    if (!d.Run()) return true;
                }
                d.downwards = false;
                break;
            }
            case 7: {
                // The marked range moves: its old line loses the highlight, the new one gets it.
                if (!d.Has(7)) return false;
                const int right = d.p[1], from = d.p[2], left = d.p[3], to = d.p[4];
                d.p += 7;
                for (int c = left; c <= right && c < s.columns; ++c) {
                    // Clearing comes before setting, so the highlight survives when both lines are
                    // the same.
                    if (from < s.lines) s.cells[static_cast<std::size_t>(from * s.columns + c)] &= ~0x100u;
                    if (to < s.lines) s.cells[static_cast<std::size_t>(to * s.columns + c)] |= 0x100u;
                }
                break;
            }
            // These opcodes change no cells here, but their operands must be skipped by the exact
            // length, or an operand would be taken for the next opcode.
            case 8: if (!d.Has(1)) return false; d.p += 1; break;
            case 9: case 10: case 18: if (!d.Has(4)) return false; d.p += 4; break;
            case 11: case 12: if (!d.Has(8)) return false; d.p += 8; break;
            case 17: if (!d.Has(2)) return false; d.p += 2; break;
            case 33: if (!d.Has(1)) return false; d.p += 1; break;   // the screen mode
            case 19: {
                if (!d.Has(3)) return false;
                // The second operand byte counts the data behind the three operands: with 5, eight
                // bytes are skipped in all.
                const std::size_t n = d.p[1];
                d.p += 3;
                if (!d.Has(n)) return false;
                d.p += n;
                break;
            }
            default:
                // The length of an unknown opcode's operands is not known either, so decoding
                // can't go on. DecodeAt turns this into the viewer's error text.
                return false;
        }
    }
    return true;
}

const CommandEntry* COM_SlogGroupTable() { return kSlogTable; }
int COM_SlogGroup(CommandValue v) { return CBF_DispatchGroup(v); }

void WIN_SlogRecord(const std::uint8_t* body, std::size_t length) {
    SlogState& s = g_slog;
    // Bodies outside this range are left out because ReadBody would refuse them and stop the
    // players there.
    if (!s.file || !s.on || s.replaying || length < 1 || length > SLOG_BODY_MAX) return;
    // A list that does not finish with DL_END is a partial one: it gets update number 0 and can't
    // become a key frame.
    const bool complete = body[length - 1] == DL_END;
    const std::int32_t position = FILE_Tell(s.file);
    const bool key = s.keyPending && complete;
    if (key) {
        // Updated before the head is filled in, so a key frame's record points at itself.
        s.keyPosition = static_cast<std::uint32_t>(position);
        s.keyPending = false;
        s.updatesSinceKey = 0;
        s.sizeAtKey = static_cast<std::uint32_t>(position);
    }
    std::uint8_t head[SLOG_RECORD_HEAD + 2];
    PutU32(head, complete ? ++s.updates : 0);
    // Times count from the opening of the log; the players use their differences.
    PutU32(head + 4, PLAT_Clock().TickMs() - s.openedAt);
    PutU32(head + 8, s.keyPosition);
    PutU32(head + 12, key ? 1 : 0);
    head[16] = static_cast<std::uint8_t>(length);
    head[17] = static_cast<std::uint8_t>(length >> 8);
    if (FILE_Write(s.file, head, sizeof head) != static_cast<int>(sizeof head) ||
        FILE_Write(s.file, body, static_cast<int>(length)) != static_cast<int>(length)) {
        // A failed write closes the log and shows a message instead of raising an error.
        COM_SlogFailed();
        return;
    }
    // Asks for a new key frame once more than 20 complete updates and more than 5000 bytes have
    // come since the last one, which counts as the first of them. This bounds how much must be
    // decoded to step back, without adding whole-screen redraws to a log that hardly grows.
    if (complete && ++s.updatesSinceKey > 20 && FILE_Tell(s.file) - s.sizeAtKey > 5000) AskKeyFrame();
}

bool COM_SlogIsOpen() { return g_slog.file != nullptr; }
bool COM_SlogRecording() { return g_slog.file && g_slog.on; }

void COM_SlogClose() {
    // Can be called with no log open, as SlogOpen and the reset do.
    if (g_slog.file) FILE_Close(g_slog.file);
    g_slog.file = nullptr;
    g_slog.on = false;
}

void COM_SlogFailed() {
    // Copied first, as closing the file could replace the last error.
    const std::string key = FILE_LastErrorKey();
    COM_SlogClose();
    WIN_ShowMessageKey(key.c_str());
}

void COM_ResetSlog() {
    COM_SlogClose();
    for (auto& [w, v] : g_viewers)
        if (v.file) FILE_Close(v.file);
    // A window still open afterwards finds no viewer through ViewerOf, and its redraw and check
    // then do nothing.
    g_viewers.clear();
    g_slog = SlogState{};
}
