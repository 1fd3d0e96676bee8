// The spool output and the text decoding loop of the character printer drivers.
#include "commands/print/prt_spool.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands/print/prt_graphic.h"
#include "core/driver.h"
#include "core/services.h"

namespace {

// Keeps one output file with its settings per driver slot, and decodes the text sub-streams that
// the character drivers print to it. A request first selects its slot's state, and the open, write
// and close calls then work on that selection, answering -1 while there is none. Configuration
// creates the state, a job opens and closes the file within it, and shutdown drops it. The decoder
// itself writes nothing: it turns codes into calls of the driver's sink, which does the output.
struct SpoolState {
    std::FILE* output = nullptr;
    char lineEnd[4] = {'\r', '\n', 0, 0};
    int lineEndLength = 2;
    std::string device;
    std::string command;
};

// The slots own their states; current merely points into them, so it must be cleared whenever its
// state is reset.
struct SpoolModule {
    std::array<std::unique_ptr<SpoolState>, HOST_SLOT_COUNT> slots;
    SpoolState* current = nullptr;
} g_spool;

}  // namespace

void PRT_SpoolSelect(int slot) {
    g_spool.current = slot >= 0 && slot < HOST_SLOT_COUNT ? g_spool.slots[static_cast<std::size_t>(slot)].get() : nullptr;
}

bool PRT_SpoolConfigured() { return g_spool.current != nullptr; }

// Settings add up over several calls, one line each. The first line creates the state, even if it
// is then refused, and the refusal overwrites the empty reply written beforehand.
void PRT_SpoolConfigure(const std::string& line, std::uint8_t* reply) {
    const int slot = HOST_CurrentSlot();
    if (slot < 0 || slot >= HOST_SLOT_COUNT) return PRT_ReplyRefused(reply, "cannot allocate memory");
    auto& state = g_spool.slots[static_cast<std::size_t>(slot)];
    if (!state) state = std::make_unique<SpoolState>();
    g_spool.current = state.get();
    PRT_ReplyDone(reply);
    auto setEnd = [&](const char* bytes) {
        // lineEnd holds 4 bytes; the longest text passed here, CR LF, takes 3 with its terminator.
        std::strcpy(state->lineEnd, bytes);
        state->lineEndLength = static_cast<int>(std::strlen(bytes));
    };
    if (line.rfind("SPOOL=", 0) == 0) state->command = line.substr(6);
    else if (line.rfind("DEV=", 0) == 0) state->device = line.substr(4);
    else if (line == "EOL=CR") setEnd("\r");
    else if (line == "EOL=LF") setEnd("\n");
    else if (line == "EOL=CRLF") setEnd("\r\n");
    else PRT_ReplyRefused(reply, "syntax error");
}

int PRT_SpoolOpen() {
    SpoolState* s = g_spool.current;
    if (!s) return -1;
    // A job that was not closed loses its handle here without its command being run; mode "w" then
    // empties the device file.
    if (s->output) std::fclose(s->output);
    s->output = std::fopen(s->device.c_str(), "w");
    return s->output ? 0 : -1;
}

int PRT_SpoolClose() {
    SpoolState* s = g_spool.current;
    if (!s || !s->output) return -1;
    const int rc = std::fclose(s->output);
    s->output = nullptr;
    // The command must come after fclose, which flushes the buffered output; before that it could
    // find an incomplete file.
    if (!s->command.empty()) HOST_Front().runProgram(s->command.c_str(), false);
    return rc == 0 ? 0 : -1;
}

int PRT_SpoolBlock(const void* data, std::size_t n) {
    SpoolState* s = g_spool.current;
    if (!s || !s->output) return -1;
    return std::fwrite(data, 1, n, s->output) == n ? 0 : -1;
}
int PRT_SpoolByte(int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    return PRT_SpoolBlock(&b, 1);
}
int PRT_SpoolText(const char* text) { return PRT_SpoolBlock(text, std::strlen(text)); }
int PRT_SpoolLineEnd() {
    SpoolState* s = g_spool.current;
    return s ? PRT_SpoolBlock(s->lineEnd, static_cast<std::size_t>(s->lineEndLength)) : -1;
}

void PRT_SpoolShutdown() {
    const int slot = HOST_CurrentSlot();
    if (slot < 0 || slot >= HOST_SLOT_COUNT) return;
    auto& state = g_spool.slots[static_cast<std::size_t>(slot)];
    // SpoolState has no destructor that closes the file, so this must precede the reset. The spool
    // command is not run.
    if (state && state->output) std::fclose(state->output);
    state.reset();
    g_spool.current = nullptr;
}

void PRT_SpoolQuery(std::uint8_t* reply, const char* longName, std::uint8_t b1, std::uint8_t b2,
                    const PrinterEntry* entries, int count) {
    if (!g_spool.current) return PRT_ReplyDone(reply);
    PRT_PutQueryReply(reply, longName, b1, b2, entries, count);
}

void PRT_ResetSpool() {
    for (auto& s : g_spool.slots) {
        if (s && s->output) std::fclose(s->output);
        s.reset();
    }
    g_spool.current = nullptr;
}

namespace {

// The line ends at p: its end code, or the cursor mark (the text closed, code 4 with its five
// bytes, the text reopened) right before it, which prints no text of the line.
bool LineEndsAt(const std::uint8_t* p, const std::uint8_t* end) {
    constexpr std::ptrdiff_t kMarkBytes = 8;   // 4, code 4, five bytes, code 5
    if (p < end && *p == PRT_SUB_LINE_END) return true;
    // More than 8 bytes must remain, since p[8] is read. With the mark the bytes are 4 4 c r x y s
    // 5 2: p[7] reopens the text and p[8] ends the line.
    return end - p > kMarkBytes && p[0] == PRT_SUB_END && p[1] == PRT_CURSOR && p[7] == PRT_TEXT &&
           p[kMarkBytes] == PRT_SUB_LINE_END;
}

}  // namespace

int PRT_DecodeText(const CharDriverSink& sink, const std::uint8_t** pp, const std::uint8_t* end) {
    // A reference to the caller's pointer: the sink may take further bytes through it, and the
    // caller goes on where decoding stopped.
    const std::uint8_t*& p = *pp;
    int attribute = 0;
    // Under a graphic attribute every value heads a dot form, for a driver that takes them.
    auto cell = [&](std::uint8_t v, int count) {
        if (!(sink.graphic && attribute >= 0xF0)) {
            int rc = 0;
            for (int i = 0; i < count && rc == 0; ++i) rc = sink.character(sink.context, v, &p, end);
            return rc;
        }
        // Both callers have just read v, so one step back finds it again.
        --p;   // the header is the cell's first byte
        auto graphic = std::make_unique<PrtGraphicCell>();
        // An unreadable form has no known length, so the next code can't be found; the rest of the
        // request is dropped without a failure.
        if (!PRT_ReadGraphicCell(&p, end, graphic.get())) {
            p = end;
            return 0;
        }
        return sink.graphic(sink.context, *graphic, count);
    };
    while (p < end) {
        const std::uint8_t b = *p++;
        int rc = 0;
        switch (b) {
        case PRT_SUB_VALUE:
            if (p < end) rc = sink.character(sink.context, *p++, &p, end);
            break;
        case PRT_SUB_ATTRIBUTE:
            if (p < end) rc = sink.attribute(sink.context, static_cast<std::uint8_t>(attribute = *p++));
            break;
        case PRT_SUB_LINE_END: rc = sink.lineEnd(sink.context); break;
        case PRT_SUB_REPEAT: {
            if (end - p < 2) return 0;
            const int n = *p++;
            const std::uint8_t v = *p++;
            // Blanks that arrive singly are printed even before a line end; the writer makes runs
            // from three equal cells on.
            if (v == ' ' && LineEndsAt(p, end) && sink.trailingBlanks(sink.context)) break;
            rc = cell(v, n ? n : 1);
            break;
        }
        case PRT_SUB_END: return 0;
        default: rc = cell(b, 1);
        }
        if (rc < 0) return -1;
    }
    return 0;
}
