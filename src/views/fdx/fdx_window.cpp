// The FDX channel window: state and protocol, the buffer, the fill and totals of the host queue
// and of the target buffer with their activity strips, and the file or pipe of the channel. Its
// update runs the channel's file or pipe transfer.
#include <cstdio>
#include <string>

#include "debug/address.h"
#include "views/fdx/fdx_settings.h"
#include "win/output.h"
#include "win/window.h"

namespace {

constexpr int kWidth = 72;
constexpr int kLines = 8;

void Line(int line, const std::string& text) {
    WIN_SetPosition(0, line);
    WIN_PutText(text);
    WIN_FillToEndOfLine(WIN_BlankCell());
}

std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int Redraw(WindowRecord* w) {
    FdxChannel* c = FDX_ChannelOfWindow(w);
    if (!c) return 1;
    WIN_SelectOutputArea(3);
    char protocol[40];
    FDX_FormatProtocol(protocol, sizeof protocol, c->protocol, c->stopPc);
    Line(0, Format("%s  %s  protocol: %s", c->direction == FDX_IN ? "InChannel " : "OutChannel",
                   c->state ? "ENable " : "DISable", protocol));
    std::string address;
    if (!(c->protocol & FDX_P_NO_BUFFER)) {
        char range[64] = {};
        EMU_FormatRange(range, c->buffer,
                        AddressValue{c->buffer.offset + static_cast<std::uint32_t>(c->bufferSize) - 1, c->buffer.access});
        address = range;
    }
    Line(1, "address: " + address);
    Line(2, Format("hostfifo    used: %d. of %d. (%d.packets)  done: %u. (%u.packets)", c->queuedBytes,
                   static_cast<int>(c->queue.size()), c->queuedMessages, c->takenBytes, c->takenMessages));
    Line(3, Format("            %s %s", c->strips[0], c->strips[1]));
    const std::string used = c->dataSize ? Format("used: %d. of %d. (%d.packets)", c->targetUsedBytes, c->dataSize,
                                                  c->targetUsedMessages)
                                         : std::string();
    Line(4, Format("targetfifo  %s  done: %u. (%u.packets)", used.c_str(), c->targetTotalBytes, c->targetTotalMessages));
    Line(5, Format("            %s %s", c->strips[2], c->strips[3]));
    const char* kind = c->file ? "File" : c->pipe >= 0 ? "Pipe" : "";
    Line(6, Format("%-4s %s", kind, c->redirectName.c_str()));
    Line(7, c->direction == FDX_IN ? Format("chunk: %d.", c->chunkSize) : std::string());
    return 1;
}

int Check(WindowRecord* w) {
    FdxChannel* c = FDX_ChannelOfWindow(w);
    if (!c) return 1;
    if (c->file || c->pipe >= 0) FDX_FileTransfer(*c);
    if (c->changed) {
        c->changed = 0;
        w->changeFlags |= WIN_CH_REDRAW;
    }
    return 1;
}

void Destroyed(WindowRecord* w) {
    if (FdxChannel* c = FDX_ChannelOfWindow(w)) FDX_RemoveChannel(*c);
}

}  // namespace

WindowRecord* FDX_OpenWindow(FdxChannel& c) {
    WindowRecord* w = WIN_CreateWindow(0, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    c.window = w;
    w->title = "FDX";
    w->helpKey = "emu:fdx.state";
    w->contentWidth = kWidth;
    w->contentHeight = kLines;
    w->requestedWidth = kWidth;
    w->checkProc = Check;
    w->redraw = Redraw;
    w->destroyNotify = Destroyed;
    WIN_ShowNewWindow();
    return w;
}
