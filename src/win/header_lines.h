#pragma once

// The header lines a window asks for so that `shown` lines of headings show: a GUI window hides its
// first header line (the title line of a character-mode window), so the headings go below it, at
// the last `shown` lines of the header.
constexpr int WIN_HeaderLinesShowing(int shown) { return shown + 1; }
