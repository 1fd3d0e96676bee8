// The fixed answers the Qt front end gives where the display protocol was shaped by another
// window system. Each value stands here once, so that the bytes and sizes the window system sees
// do not depend on the desktop the program happens to run on.
#pragma once

namespace qtfe {

// Version flags other layers read (platform kind, toolbar style, newer-system features): a current
// system of the NT family without the old platform's limits.
struct VersionFlags {
    bool legacyPlatform = false;     // the old 16/32-bit platform: never on Linux
    bool legacyPlatform32 = false;
    bool flatToolbar = true;
    bool system2000 = true;          // keyboard cues, translucent titles, newer transports
    bool systemXp = true;
};
inline constexpr VersionFlags kVersionFlags{};

// System metrics the size formulas use, in pixels.
inline constexpr int SM_CYFRAME = 4;        // sizing border
inline constexpr int SM_CXFRAME = 4;
inline constexpr int SM_CYCAPTION = 23;     // title bar
inline constexpr int SM_CYMENU = 20;        // one menu-bar line
inline constexpr int SM_CXVSCROLL = 16;     // vertical scroll bar width
inline constexpr int SM_CYHSCROLL = 16;     // horizontal scroll bar height
inline constexpr int SM_CXFULLSCREEN = 1280;  // work area used when COLUMNS/LINES are not set
inline constexpr int SM_CYFULLSCREEN = 977;

// Window classes: Qt widgets need no registered class, so registration always succeeds; the
// start-up path that would report a failure keeps its text and its failure exit code.
inline constexpr bool RegisterClasses() { return true; }
inline constexpr const char* kClassFailureText = "FATAL ERROR: cannot create classes";

// The cell fonts come from the system's monospace font at fixed cell metrics; no font file is
// installed. Double-byte code pages are not used: no byte is a lead byte.
inline constexpr const char* kCellFontFamily = "DejaVu Sans Mono";
inline constexpr bool kInstallsFontFile = false;
inline constexpr bool IsLeadByte(int) { return false; }

// Heights of the frame's bars (font layout of the small menu font).
inline constexpr int kSoftKeyBarHeight = 20;
inline constexpr int kToolbarHeight = 26;    // one row of 16 x 16 buttons
inline constexpr int kStatusBarHeight = 19;
inline constexpr int kCommandLineHeight = kSoftKeyBarHeight + 2 * 16 + 13;
inline constexpr int kMinFrameWidth = 30;

}  // namespace qtfe
