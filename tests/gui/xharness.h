// The real program on a virtual X display with a window manager, driven by real input events.
//
// A Session starts its own Xvfb (on a display number the server picks, so that parallel runs never
// meet), openbox on it, and the built zq7 with the demo configuration in a fresh folder; it types
// and clicks with xdotool, takes screenshots with xwd (decoded here) and reads the window system's
// own state through commands that write files (STOre). A ScreenReader reads the cell text of a
// screenshot back, glyph by glyph, with the cell font the program paints with.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xh {

// The reason the GUI suite cannot run on this machine (a tool missing), or empty.
std::string MissingTools();

// Polls the condition every few milliseconds until it holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A screenshot in the window dump format of a 24- or 32-bit TrueColor screen; null on a bad file.
QImage DecodeWindowDump(const std::string& bytes);

struct SessionOptions {
    std::string startScript;        // the start script's text; empty: the demo's examples/start.cmm
    std::vector<std::string> screenLines;   // lines added to the configuration's SCREEN= section
    std::vector<std::string> targetLines;   // lines in place of the configuration's target (RXN=SIM)
    bool windowManager = true;
    // The program's environment beside the session's own: "NAME=value", or "NAME=" to leave the
    // variable unset (the session's private temporary directory included).
    std::vector<std::string> environment;
};

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Empty when the program is up with its frame window and its start script has run; else why not.
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Folder() const { return dir_; }

    // Input, as a user gives it. Coordinates are on the screen.
    void Key(const std::string& keys);            // xdotool key names, e.g. "Escape", "ctrl+F4"
    void Type(const std::string& text);
    void MoveTo(QPoint p);
    void Click(QPoint p, int button = 1);
    void DoubleClick(QPoint p);
    void Wheel(QPoint p, bool down, int notches = 1);
    // The first button pressed at `from`, the mouse moved in a few steps to `to` and released.
    void Drag(QPoint from, QPoint to);
    // A command typed on the command line and ended with Enter.
    void Command(const std::string& line);

    QImage Shot() const;
    // The frame window's client rectangle on the screen.
    QRect FrameRect() const;
    // A top-level window other than the frame (a message box, a pop-up menu) once it is shown.
    std::optional<QRect> WaitForOtherWindow(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The title of the top-level window other than the frame that is shown (empty without one).
    std::string OtherWindowTitle() const;
    QRect CommandLineRect() const;

    // The window layout as STOre writes it ("Win"): written to a fresh file and read back once it
    // is complete, so that it also waits for every command typed before it.
    std::string StoreWindows();
    // Waits until the screenshot satisfies the condition (a fresh screenshot each poll).
    bool WaitForShot(const std::function<bool(const QImage&)>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // QUIT typed, and the exit code (-1 when the program did not end in time and was killed).
    int Quit();
    bool Running() const;

private:
    std::string X(const std::string& args) const;   // xdotool with these arguments, its output
    QRect WindowRect(const std::string& id) const;
    void StartDisplay(bool windowManager);
    void StartProgram(const SessionOptions& options);

    std::string error_;
    std::filesystem::path dir_;
    std::string display_;
    pid_t xvfb_ = -1, wm_ = -1, program_ = -1;
    std::string frame_;     // the frame's X window id
    int stores_ = 0;
    int exitCode_ = -1;
};

// The sum of the differences of the colours' red, green and blue.
int ColourDistance(QRgb a, QRgb b);
// The vertical centres of a pop-up menu's entries: the stretches of rows that carry text or an
// icon (grayed entries and titles count too); the thin rules of separators are left out.
std::vector<int> MenuEntryRows(const QImage& shot, QRect menu);

// The centres of the close buttons of the windows' title bars (in the Qt style's cross).
std::vector<QPoint> CloseButtons(const QImage& shot, QRect within = QRect());
// The close button of the window that shows the point: the nearest one above it to its right.
std::optional<QPoint> CloseButtonOf(const std::vector<QPoint>& buttons, QPoint inside);

// Reads cell text from a screenshot: each cell is compared with the glyphs of the printable
// characters painted in the program's cell font, after both are reduced to ink and background
// (the background being a cell's most frequent colour), so that any attribute colours read alike.
class ScreenReader {
public:
    // The glyphs of the cell font that the attribute code selects.
    explicit ScreenReader(int attribute = 0, int cellWidth = 8, int cellHeight = 16);
    // The text of `lines` rows of `columns` cells from the top-left pixel `origin`.
    std::vector<std::string> Read(const QImage& shot, QPoint origin, int columns, int lines) const;
    std::string ReadRow(const QImage& shot, QPoint origin, int columns) const;
    // The top-left pixel of the first place (row by row) inside `within` where the text stands.
    std::optional<QPoint> Find(const QImage& shot, const std::string& text, QRect within = QRect()) const;
    int CellWidth() const { return w_; }
    int CellHeight() const { return h_; }

private:
    int w_, h_;
    std::vector<std::vector<bool>> glyphs_;   // ink masks of 0x20..0x7E
    char Cell(const QImage& shot, int x, int y) const;
    static constexpr int kMaxCellPixels = 32 * 64;
    int Distance(const QImage& shot, int x, int y, const std::vector<bool>& glyph, int limit, bool quick = false) const;
};

// The symbol values of an H8 program as the cross tools' symbol lister reads them (empty without it).
std::vector<std::pair<std::string, std::uint32_t>> Symbols(const std::string& program);
std::uint32_t Symbol(const std::string& program, const std::string& name);   // 0 when unknown

}  // namespace xh
