// The windows of the analyses show lines of text: drawn from the window's scroll position, the
// content height their number.
#pragma once
#include <string>
#include <vector>

struct WindowRecord;

int TRACE_DrawLines(WindowRecord* w, const std::vector<std::string>& lines);
