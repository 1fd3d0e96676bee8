/*
 * Starts a private X server, window manager and program as child processes, then drives and
 * observes them through shell tools. A session passes through stages (folder, tools, display,
 * program), each of which leaves a text in error_ on failure and so stops the next. Input goes out
 * as xdotool commands, which return before the program has necessarily reacted, so results are
 * awaited by polling with WaitFor. Screenshots come back as window dumps, are decoded into 32-bit
 * images in screen coordinates, and are then searched for menu rows, close buttons or cell text.
 * The process ids, the frame's window id and the session folder are the state these steps share.
 */
#include "gui/xharness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <regex>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "front/qt/paint.h"
#include "front/qt/qt_front.h"

extern char** environ;

namespace xh {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kScreen = "1600x1000x24";
// xdotool matches names as regular expressions; the anchors keep out windows whose title merely
// contains the word.
constexpr const char* kFrameTitle = "^QUARNEX$";
constexpr int kInkContrast = 200;   // colour distance below which a cell is blank

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Text that reaches a command line built here
// has to pass through this, or the shell would interpret it.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line, its standard output.
std::string Output(const std::string& command) {
    // Blocks until the command closes its output. The exit status is dropped, and a pipe that
    // cannot be opened gives an empty string, so callers judge success by the text alone.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Starts a program with the environment given (NAME=value entries replace the inherited ones);
// its output goes to the log file; `keepFd` stays open in the child (Xvfb's -displayfd).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::filesystem::path& cwd,
            const std::filesystem::path& log, int keepFd = -1) {
    // The environment is put together before the fork. An inherited variable is dropped when `env`
    // names it, whatever the new value is.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        const std::string name = s.substr(0, s.find('='));
        bool replaced = false;
        for (const std::string& x : env) replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced) environment.push_back(s);
    }
    // An entry ending in '=' is not passed on; as its name was already dropped above, the variable
    // ends up unset in the child.
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos && x.back() != '=') environment.push_back(x);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child leads its own process group, so that Stop can signal it together with whatever it
    // has started.
    setpgid(0, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    // Descriptors inherited from the test process are closed, among them the parent's end of the
    // display pipe. `keepFd` keeps its number across the exec, which lets that number be given as
    // a program argument.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> a, e;
    std::vector<std::string> args = argv;
    for (std::string& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : environment) e.push_back(s.data());
    e.push_back(nullptr);
    // Returns only on failure. The child then leaves with _exit, so that it does not run the
    // parent's exit handlers or flush its copied stream buffers.
    execvpe(a[0], a.data(), e.data());
    _exit(127);
}

// Ends a process group started by Spawn and reaps its leader. SIGTERM gets about a second (50
// polls of 20 ms), then SIGKILL follows. If the loop has already reaped the child, the second
// waitpid returns -1 rather than 0 and the kill is skipped. The pid is set to -1, which makes a
// repeated call harmless.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Reads a big-endian 32-bit number. The bytes go through uint8_t because a negative char would
// otherwise spread its sign over the higher bits. Four bytes must exist from `at` on.
std::uint32_t Big32(const std::string& d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

// The demo configuration with extra lines at the top of its SCREEN= section and, where given,
// another target.
std::string Configuration(const SessionOptions& o) {
    std::istringstream in(ReadFile(std::filesystem::path(ZQ7_SOURCE_DIR) / "examples/config.zq7"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        // The line must match exactly. Without target lines it falls through and is copied like
        // the others.
        if (line == "RXN=SIM" && !o.targetLines.empty()) {
            for (const std::string& s : o.targetLines) out += s + "\n";
            continue;
        }
        out += line + "\n";
        if (line == "SCREEN=")
            for (const std::string& s : o.screenLines) out += s + "\n";
    }
    return out;
}

}  // namespace

std::string MissingTools() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwd", "xprop"})
        if (!Have(tool)) return std::string(tool) + " is missing: scripts/install-deps.sh installs it";
    return {};
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// slow condition is not interrupted and can carry the call past the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

QImage DecodeWindowDump(const std::string& d) {
    // The fields read below end at byte 79, so this check also covers the Big32 calls.
    if (d.size() < 100) return {};
    const std::uint32_t headerSize = Big32(d, 0), width = Big32(d, 16), height = Big32(d, 20), lsbFirst = Big32(d, 28) == 0,
                        bpp = Big32(d, 44), bytesPerLine = Big32(d, 48), colours = Big32(d, 76);
    // The pixels follow the header and the colour table of 12 bytes an entry: a 107-byte header
    // with 256 colours puts them at 107 + 3072 = 3179.
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    const std::uint32_t step = bpp / 8;
    if ((bpp != 24 && bpp != 32) || d.size() < start + std::size_t(bytesPerLine) * height) return {};
    QImage img(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
        // Rows are located by the dump's own bytesPerLine, as they may be padded beyond width *
        // step.
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.data() + start + std::size_t(y) * bytesPerLine);
        // With the low byte first a pixel is stored blue, green, red. Otherwise the colours are
        // its last three bytes, so a 32-bit pixel has its unused byte in front.
        for (std::uint32_t x = 0; x < width; ++x, p += step)
            line[x] = lsbFirst ? qRgb(p[2], p[1], p[0]) : qRgb(p[step - 3], p[step - 2], p[step - 1]);
    }
    return img;
}

// ---- Session --------------------------------------------------------------------------------

Session::Session(SessionOptions options) {
    char templ[] = "/tmp/zq7gui_XXXXXX";   // no minus sign: the folder is typed into commands
    if (!mkdtemp(templ)) {
        error_ = "no temporary folder";
        return;
    }
    dir_ = templ;
    if (error_ = MissingTools(); !error_.empty()) return;
    StartDisplay(options.windowManager);
    if (error_.empty()) StartProgram(options);
}

// The program goes first, then the window manager, then the display both depend on. Running()
// guards the first Stop: a program that has already been reaped no longer owns its pid, and the
// signal could hit another group. The folder goes last, once nothing started here should still
// write to it.
Session::~Session() {
    if (Running()) Stop(program_);
    Stop(wm_);
    Stop(xvfb_);
    std::error_code ec;
    if (!dir_.empty() && !std::getenv("ZQ7_GUI_KEEP")) std::filesystem::remove_all(dir_, ec);
}

void Session::StartDisplay(bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", kScreen, "-nolisten", "tcp", "-noreset"}, {}, dir_,
                  dir_ / "xvfb.log", fds[1]);
    // The parent's copy of the write end must be closed, or the read below would not see end of
    // file when the server dies.
    close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Non-blocking reads let the loop keep to its deadline while the server says nothing.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        char c;
        const ssize_t n = read(fds[0], &c, 1);
        if (n == 1) number += c;
        else if (n == 0) break;
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fds[0]);
    // The newline marks a complete number. Without it a first digit could be taken for the whole:
    // "99\n" gives display ":99", while a bare "9" counts as a failure.
    if (number.empty() || number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start: " + ReadFile(dir_ / "xvfb.log");
        return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    if (!windowManager) return;
    wm_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display_}, dir_, dir_ / "openbox.log");
    // The window manager is up once it has announced itself on the root window.
    if (!WaitFor([&] { return Output("DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos; },
                 std::chrono::seconds(20)))
        error_ = "openbox did not start: " + ReadFile(dir_ / "openbox.log");
}

void Session::StartProgram(const SessionOptions& o) {
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete before the program starts. It finds them by their bare names because dir_ is its
    // working directory.
    std::ofstream(dir_ / "config.zq7") << Configuration(o);
    std::ofstream(dir_ / "start.cmm") << (o.startScript.empty() ? ReadFile(std::filesystem::path(ZQ7_SOURCE_DIR) / "examples/start.cmm")
                                                                 : o.startScript);
    // The empty QT_QPA_PLATFORM entry makes Spawn unset the variable. A ScreenReader in this
    // process may have set it to "offscreen", and the program would inherit that and open no
    // window on the display.
    std::vector<std::string> env = {"DISPLAY=" + display_, "ZQ7SYS=" + std::string(ZQ7_BINARY_DIR), "ZQ7FRONT=qt",
                                    "QT_QPA_PLATFORM=", "ZQ7TMP=" + dir_.string()};
    for (const std::string& x : o.environment) {
        // The name is compared with its '=' so that it cannot match a longer name with the same
        // beginning. The caller's entry takes the place of the session's own.
        const std::string name = x.substr(0, x.find('=') + 1);
        std::erase_if(env, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(x);
    }
    program_ = Spawn({ZQ7_PROGRAM, "-c", "config.zq7,start.cmm"}, env, dir_, dir_ / "program.log");
    // On a loaded machine the frame can stay withdrawn: the program and openbox both idle, the
    // frame created but never mapped nor managed, as if the window manager that had just started
    // missed its map request. A frame that exists but is not shown after a while is asked to map
    // again, which the window manager then takes.
    const auto remap = Clock::now() + std::chrono::seconds(3);
    // Polling also ends when the program exits, which is why frame_ is tested again afterwards.
    // The search may list several ids, one a line; the first is kept, in xdotool's decimal form.
    if (!WaitFor([&] {
            frame_ = X("search --onlyvisible --name " + Quote(kFrameTitle));
            frame_ = frame_.substr(0, frame_.find('\n'));
            if (frame_.empty() && Clock::now() > remap) {
                const std::string hidden = X("search --name " + Quote(kFrameTitle));
                if (!hidden.empty()) X("windowmap " + hidden.substr(0, hidden.find('\n')));
            }
            return !frame_.empty() || !Running();
        }, std::chrono::seconds(30)) || frame_.empty()) {
        error_ = "no frame window: " + ReadFile(dir_ / "program.log");
        return;
    }
    // The start script has run once the first typed command has been carried out.
    X("windowactivate --sync " + frame_);
    if (StoreWindows().empty()) error_ = "the program does not take commands: " + ReadFile(dir_ / "program.log");
}

// waitpid gives 0 while the child runs. The first call after its end reaps it and discards the
// status; later calls get -1, which also counts as not running.
bool Session::Running() const { return program_ > 0 && waitpid(program_, nullptr, WNOHANG) == 0; }

// The arguments pass through a shell, so free text in them needs Quote. Error output is thrown
// away, and a failed search shows up as an empty string.
std::string Session::X(const std::string& args) const { return Output("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null"); }

void Session::Key(const std::string& keys) { X("key --delay 30 " + keys); }
void Session::Type(const std::string& text) { X("type --delay 12 " + Quote(text)); }
void Session::MoveTo(QPoint p) { X("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y())); }
void Session::Click(QPoint p, int button) {
    MoveTo(p);
    X("click " + std::to_string(button));
}
void Session::DoubleClick(QPoint p) {
    MoveTo(p);
    X("click --repeat 2 --delay 80 1");
}
// X reports wheel notches as presses of button 4 (up) and 5 (down).
void Session::Wheel(QPoint p, bool down, int notches) {
    MoveTo(p);
    X("click --repeat " + std::to_string(notches) + " --delay 60 " + std::string(down ? "5" : "4"));
}

// The pauses and intermediate points let the program see separate moves rather than one jump. From
// (100,100) to (180,120) the mouse passes (120,105), (140,110) and (160,115), and the last step
// lands exactly on `to`.
void Session::Drag(QPoint from, QPoint to) {
    MoveTo(from);
    X("mousedown 1");
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        MoveTo(from + (to - from) * i / kSteps);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    X("mouseup 1");
}

// A key that is not found leaves its value at 0, so a window that has vanished gives a 0 by 0
// rectangle, which the size tests of the callers then reject.
QRect Session::WindowRect(const std::string& id) const {
    std::istringstream in(Output("DISPLAY=" + display_ + " xwininfo -id " + id + " 2>/dev/null"));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(in, line);) {
        auto value = [&](const char* key, int& v) {
            if (const auto at = line.find(key); at != std::string::npos) v = std::atoi(line.c_str() + at + std::strlen(key));
        };
        value("Absolute upper-left X:", x);
        value("Absolute upper-left Y:", y);
        value("Width:", w);
        value("Height:", h);
    }
    return QRect(x, y, w, h);
}

QRect Session::FrameRect() const { return WindowRect(frame_); }

// The program's visible windows, found by their class: pop-up menus carry no title.
const char* const kVisibleWindows = "search --onlyvisible --class .";

// Windows of 20 pixels or less in either direction are passed over. If several others qualify in
// one poll, the last one listed wins.
std::optional<QRect> Session::WaitForOtherWindow(std::chrono::milliseconds limit) const {
    std::optional<QRect> found;
    WaitFor([&] {
        std::istringstream ids(X(kVisibleWindows));
        for (std::string id; std::getline(ids, id);)
            if (id != frame_ && !id.empty())
                if (const QRect r = WindowRect(id); r.width() > 20 && r.height() > 20) found = r;
        return found.has_value();
    }, limit);
    return found;
}

// Looks once, without waiting; callers that expect a window to appear use WaitForOtherWindow
// first.
std::string Session::OtherWindowTitle() const {
    std::istringstream ids(X(kVisibleWindows));
    std::string name;   // the last one listed, as WaitForOtherWindow takes it
    for (std::string id; std::getline(ids, id);)
        if (id != frame_ && !id.empty())
            if (const QRect r = WindowRect(id); r.width() > 20 && r.height() > 20) name = X("getwindowname " + id);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// The command line's edit field lies above the status bar at the bottom of the frame.
QRect Session::CommandLineRect() const {
    // QRect::bottom() is the last row inside the rectangle. A 1000 by 800 frame at (0,0) has
    // bottom 799, so the field starts at (40,720), is 920 by 14, and its centre is (499,726).
    const QRect f = FrameRect();
    return QRect(f.left() + 40, f.bottom() - 19 - 65 + 5, f.width() - 80, 14);
}

// The click gives the field the focus, and the select-all with BackSpace clears what an earlier
// attempt may have left there, so that repeating a command does not append to it.
void Session::Command(const std::string& line) {
    Click(CommandLineRect().center());
    Key("ctrl+a BackSpace");
    Type(line);
    Key("Return");
}

// The root window's dump shows windows mapped after the first one black on the virtual display,
// although their own contents are painted; so each visible window is dumped by itself and laid
// over the root's picture, bottom-most first (the window tree lists the top-most first).
QImage Session::Shot() const {
    const std::string env = "DISPLAY=" + display_ + " ";
    QImage shot = DecodeWindowDump(Output(env + "xwd -root -silent 2>/dev/null"));
    if (shot.isNull()) return shot;
    std::istringstream visible(X(kVisibleWindows));
    std::vector<std::string> shown;
    for (std::string id; std::getline(visible, id);) shown.push_back(id);
    // Captures the id, the size and the final pair of offsets, which are absolute; the pair joined
    // to the size is relative to the parent. A line ending in "1000x800+1+20  +301+120" gives
    // 1000, 800, 301 and 120.
    static const std::regex kLine(R"(^\s*(0x[0-9a-f]+) ".*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)");
    std::istringstream tree(Output(env + "xwininfo -root -tree 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(tree, line);) lines.push_back(line);
    QPainter painter(&shot);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::smatch m;
        // The match is tested first: m is filled in only then, and stoi would throw on an empty
        // group.
        if (!std::regex_match(*line, m, kLine) || std::stoi(m[2]) <= 20 || std::stoi(m[3]) <= 20) continue;
        // xdotool gives decimal ids, the tree hexadecimal ones.
        if (std::find(shown.begin(), shown.end(), std::to_string(std::stoul(m[1], nullptr, 16))) == shown.end()) continue;
        const QImage window = DecodeWindowDump(Output(env + "xwd -silent -id " + m[1].str() + " 2>/dev/null"));
        // A window can close between the listing and its dump; the null image is then left out.
        if (!window.isNull()) painter.drawImage(std::stoi(m[4]), std::stoi(m[5]), window);
    }
    // The painter has to let go of the image before it is saved and returned.
    painter.end();
    // The last screenshot stays in the session folder for a look at a failure (ZQ7_GUI_KEEP).
    if (std::getenv("ZQ7_GUI_KEEP")) shot.save(QString::fromStdString((dir_ / "last.png").string()));
    return shot;
}

// Each poll runs several external commands to build a screenshot, so the real interval is longer
// than WaitFor's pause.
bool Session::WaitForShot(const std::function<bool(const QImage&)>& condition, std::chrono::milliseconds limit) {
    return WaitFor([&] { return condition(Shot()); }, limit);
}

std::string Session::StoreWindows() {
    // A new number for each call keeps the text of an earlier file from satisfying the wait below.
    const std::filesystem::path file = dir_ / ("layout" + std::to_string(++stores_) + ".cmm");
    Command("STOre " + file.string() + " Win");
    std::string text;
    WaitFor([&] {
        text = ReadFile(file);
        // "ENDDO" is taken as the sign that the file is complete. The wait also ends when the
        // program dies, and the result is then empty unless the mark had been written.
        return text.find("ENDDO") != std::string::npos || !Running();
    }, std::chrono::seconds(15));
    return text.find("ENDDO") != std::string::npos ? text : std::string();
}

int Session::Quit() {
    // After a successful Quit, program_ is -1 and a further call returns the stored exit code.
    if (!Running()) return exitCode_;
    // On a loaded machine the typed command can miss the command line (a window that had just
    // opened still held the focus): it is typed again before the program counts as hung.
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Command("QUIT");
        // A child's status can be collected once. This waitpid has to be the call that reaps it,
        // so Running(), which discards the status, must not come between the command and this
        // wait.
        if (WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, std::chrono::seconds(10))) {
            program_ = -1;
            // A program ended by a signal has no exit code and gives -1.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exitCode_;
        }
    }
    // Called for the picture it can leave in the session folder, so it must come before the hung
    // program is stopped.
    Shot();
    Stop(program_);
    return -1;
}

// Ranges from 0 to 765 (black against white); alpha does not count.
int ColourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour just inside the menu's corner serves as its background, and a row with a pixel more
// than 60 away from it carries ink. Stretches under 5 rows are dropped. Ink in rows 10 to 21
// closes at y = 22: 12 rows, centre 16. The results are rows of the screenshot, not of the menu,
// and the menu must lie inside the picture.
std::vector<int> MenuEntryRows(const QImage& shot, QRect menu) {
    const int left = menu.left() + 4, right = menu.left() + menu.width() - 4, bottom = menu.top() + menu.height() - 2;
    const QRgb face = shot.pixel(menu.left() + 3, menu.top() + 3);
    std::vector<int> centres;
    int start = -1;
    for (int y = menu.top() + 2; y <= bottom; ++y) {
        bool ink = false;   // the last row closes a stretch that reaches it
        for (int x = left; x < right && !ink && y < bottom; ++x) ink = ColourDistance(shot.pixel(x, y), face) > 60;
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            if (y - start >= 5) centres.push_back((start + y) / 2);
            start = -1;
        }
    }
    return centres;
}

std::vector<QPoint> CloseButtons(const QImage& shot, QRect within) {
    // The cross of a title bar's close button, in its own colour on the bar's colour.
    static const char* const kCross[] = {"##....##", "###..###", ".######.", "..####..", "..####..", ".######.", "###..###", "##....##"};
    if (within.isNull()) within = shot.rect();
    // Clipping to the picture keeps the 8 by 8 pixel reads below inside it.
    within &= shot.rect();
    std::vector<QPoint> found;
    for (int y = within.top(); y + 8 <= within.top() + within.height(); ++y)
        for (int x = within.left(); x + 8 <= within.left() + within.width(); ++x) {
            // The two samples follow the pattern's top row, where column 0 belongs to the cross
            // and column 3 to the bar. Too little contrast between them rules the position out
            // before the 64 pixels are compared.
            const QRgb ink = shot.pixel(x, y), bar = shot.pixel(x + 3, y);
            if (ColourDistance(ink, bar) < 150) continue;
            // Each pixel nearer the cross's colour or the bar's, as the pattern says; the
            // smoothed edges may miss in a pixel or two.
            int misses = 0;
            for (int r = 0; r < 8 && misses <= 2; ++r)
                for (int c = 0; c < 8 && misses <= 2; ++c) {
                    const QRgb p = shot.pixel(x + c, y + r);
                    misses += (ColourDistance(p, ink) < ColourDistance(p, bar)) != (kCross[r][c] == '#');
                }
            const bool all = misses <= 2;
            if (all) found.emplace_back(x + 4, y + 4);
        }
    return found;
}

// Height decides first, then the smaller x. For the point (400,300) and buttons at (700,50),
// (500,200) and (900,200), the lower pair beats the first, and (500,200) wins as the one further
// left. Without a button above and to the right the result is empty.
std::optional<QPoint> CloseButtonOf(const std::vector<QPoint>& buttons, QPoint inside) {
    std::optional<QPoint> best;
    for (const QPoint& b : buttons)
        if (b.y() < inside.y() && b.x() > inside.x() &&
            (!best || b.y() > best->y() || (b.y() == best->y() && b.x() < best->x())))
            best = b;
    return best;
}

// ---- ScreenReader ---------------------------------------------------------------------------

ScreenReader::ScreenReader(int attribute, int cellWidth, int cellHeight) : w_(cellWidth), h_(cellHeight) {
    // Has to come before the application is created, since Qt chooses its platform then. The final
    // 0 leaves a value already set in the environment alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qtfe::GUI_EnsureApplication();
    // The attribute goes in as two bytes, low one first: 0x0123 becomes 0x23, 0x01.
    std::vector<std::uint8_t> list = {DL_ATTRIBUTE, DL_ATTRIBUTE16, static_cast<std::uint8_t>(attribute), static_cast<std::uint8_t>(attribute >> 8)};
    for (int c = 0x20; c < 0x7F; ++c) list.push_back(static_cast<std::uint8_t>(c));
    list.push_back(DL_END_PAINT);
    // The front end's start state: default palette and attribute table.
    qtfe::GUI_ResetFrontEnd();
    // One row of 95 cells, in character order; with 8 by 16 cells the picture is 760 by 16.
    const QImage row = qtfe::GUI_PaintToImage(list, 0x7F - 0x20, 1, w_, h_);
    // A glyph's ink as Distance sees a cell's: against a blank of the same attribute.
    const std::vector<bool> none(static_cast<std::size_t>(w_ * h_), false);
    // Glyph i belongs to the character 0x20 + i, an order that Cell and Find rely on.
    for (int i = 0; i < 0x7F - 0x20; ++i) {
        std::vector<bool> g(static_cast<std::size_t>(w_ * h_));
        // The first cell is the space, so its corner shows the plain background.
        const QRgb bg = row.pixel(0, 0);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const QRgb p = row.pixel(i * w_ + x, y);
                const int d = std::abs(qRed(p) - qRed(bg)) + std::abs(qGreen(p) - qGreen(bg)) + std::abs(qBlue(p) - qBlue(bg));
                // Works out to 300: pixels further than that from the background are ink.
                g[static_cast<std::size_t>(y * w_ + x)] = d > kInkContrast / 2 * 3;
            }
        glyphs_.push_back(std::move(g));
    }
}

// Mismatching pixels of a cell against a glyph (stops past the limit). A pixel is ink when it is
// further from the background colour than half the cell's largest distance from it; the
// background is the cell's most frequent colour, or its top-left pixel for a quick first look.
int ScreenReader::Distance(const QImage& shot, int x0, int y0, const std::vector<bool>& glyph, int limit, bool quick) const {
    // Larger than any count of pixels, so a cell reaching outside the picture fits no glyph.
    if (x0 < 0 || y0 < 0 || x0 + w_ > shot.width() || y0 + h_ > shot.height()) return 1 << 20;
    // The array has a fixed size, so w_ * h_ must stay within kMaxCellPixels (2048).
    std::array<QRgb, kMaxCellPixels> px{};
    const std::size_t n = static_cast<std::size_t>(w_ * h_);
    for (int y = 0; y < h_; ++y) {
        // Reads the row as 32-bit pixels, the format DecodeWindowDump produces; the mask drops the
        // unused top byte so that equal colours compare equal.
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y0 + y));
        for (int x = 0; x < w_; ++x) px[static_cast<std::size_t>(y * w_ + x)] = line[x0 + x] & 0xFFFFFF;
    }
    QRgb bg = px[0];
    if (!quick) {
        int most = 0;
        // Only every third pixel is tried as the background, though each is counted against the
        // whole cell: 43 candidates for 128 pixels.
        for (std::size_t i = 0; i < n; i += 3) {
            int count = 0;
            for (std::size_t j = 0; j < n; ++j) count += px[j] == px[i];
            if (count > most) most = count, bg = px[i];
        }
    }
    auto dist = [bg](QRgb p) { return ColourDistance(p, bg); };
    int far = 0;
    for (std::size_t i = 0; i < n; ++i) far = std::max(far, dist(px[i]));
    int misses = 0;
    for (std::size_t i = 0; i < n && misses <= limit; ++i) {
        // A cell with too little contrast counts as entirely blank, so faint variations do not
        // become ink. For black on white `far` is 765: a pixel at distance 400 is ink (800 > 765),
        // one at 380 is not (760).
        const bool ink = far > kInkContrast && dist(px[i]) * 2 > far;
        misses += ink != glyph[i];
    }
    return misses;
}

// The best count so far is passed as the limit, so a worse glyph is given up early; on a tie the
// lower character stays. An 8 by 16 cell may miss in 16 of its 128 pixels. Beyond that it reads as
// '?', which cannot be told from a real question mark.
char ScreenReader::Cell(const QImage& shot, int x, int y) const {
    int best = 1 << 20;
    char c = '?';
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        const int d = Distance(shot, x, y, glyphs_[i], best);
        if (d < best) best = d, c = static_cast<char>(0x20 + i);
    }
    return best <= w_ * h_ / 8 ? c : '?';
}

// Gives exactly `columns` characters, trailing blanks included.
std::string ScreenReader::ReadRow(const QImage& shot, QPoint origin, int columns) const {
    std::string row;
    for (int c = 0; c < columns; ++c) row += Cell(shot, origin.x() + c * w_, origin.y());
    return row;
}

std::vector<std::string> ScreenReader::Read(const QImage& shot, QPoint origin, int columns, int lines) const {
    std::vector<std::string> rows;
    for (int l = 0; l < lines; ++l) rows.push_back(ReadRow(shot, origin + QPoint(0, l * h_), columns));
    return rows;
}

std::optional<QPoint> ScreenReader::Find(const QImage& shot, const std::string& text, QRect within) const {
    if (text.empty()) return std::nullopt;
    if (within.isNull()) within = shot.rect();
    within &= shot.rect();
    // Stricter than Cell: 6 pixels of an 8 by 16 cell.
    const int allowed = w_ * h_ / 20;
    // The index is not checked, so the text may hold only characters from 0x20 to 0x7E.
    auto glyph = [&](char ch) -> const std::vector<bool>& { return glyphs_[static_cast<std::size_t>(static_cast<unsigned char>(ch) - 0x20)]; };
    // The first character that is not a blank anchors the search.
    std::size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    // Text of blanks alone has no anchor and is reported as not found.
    if (first == text.size()) return std::nullopt;
    // Each pixel position is tried, not just a cell grid, as a window may stand anywhere. x is the
    // anchor's place: for " OK" it starts one cell in, so that the leading blank still fits inside
    // `within`.
    for (int y = within.top(); y + h_ <= within.top() + within.height(); ++y)
        for (int x = within.left() + static_cast<int>(first) * w_; x + (static_cast<int>(text.size() - first)) * w_ <= within.left() + within.width(); ++x) {
            // The quick comparison skips the costly background count and discards most positions
            // cheaply.
            if (Distance(shot, x, y, glyph(text[first]), allowed, true) > allowed) continue;
            const int x0 = x - static_cast<int>(first) * w_;
            bool all = true;
            // Starts again at the first character, so leading blanks must really be blank on the
            // screen, and the anchor is checked with the proper background.
            for (std::size_t i = 0; i < text.size() && all; ++i)
                all = Distance(shot, x0 + static_cast<int>(i) * w_, y, glyph(text[i]), allowed) <= allowed;
            if (all) return QPoint(x0, y);
        }
    return std::nullopt;
}

// ---- Symbols --------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::uint32_t>> Symbols(const std::string& program) {
    std::vector<std::pair<std::string, std::uint32_t>> symbols;
    std::istringstream in(Output("h8300-hms-nm " + Quote(program) + " 2>/dev/null"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string value, kind, name;
        // Lines with fewer than three fields are skipped, such as undefined symbols, which are
        // listed without a value.
        if (fields >> value >> kind >> name) symbols.emplace_back(name, static_cast<std::uint32_t>(std::stoul(value, nullptr, 16)));
    }
    return symbols;
}

// Runs the lister anew for each call and takes the first match; for many names, calling Symbols
// once is cheaper. A symbol whose value is 0 looks the same as an unknown one.
std::uint32_t Symbol(const std::string& program, const std::string& name) {
    for (const auto& [n, v] : Symbols(program))
        if (n == name) return v;
    return 0;
}

}  // namespace xh
