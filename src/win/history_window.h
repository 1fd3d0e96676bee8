// The history window (HISTory.TYPE).
#pragma once

struct WindowRecord;

WindowRecord* COM_OpenHistoryWindow();
