// The FDX channel window, a form: state and protocol, the buffer, the fill and totals of the host
// queue and of the target buffer with their activity strips and bars, and the file or pipe of
// the channel. Its update runs the channel's file or pipe transfer.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debug/address.h"
#include "sym/sym.h"
#include "views/fdx/fdx_settings.h"
#include "win/form_builder.h"
#include "win/window.h"

namespace {

// The form styles passed to Text for plain text fields and for the two bars.
constexpr std::intptr_t kPlain = 11, kGauge = 18;
// A chunk size stays within 1..kChunkMax. A full bar is 200, so a fill fits into the single byte
// BarField writes.
constexpr int kChunkMax = 4096, kBarFull = 200;
// The activity strips of the two ends, each followed by its overflow (host) or full (target) strip.
enum Strip : int { kHostActivity = 0, kTargetActivity = 2 };

// Per slot: the form and the command texts its fields run (the channel's address behind the
// command word, so that character mode edits a complete line too).
struct ChannelForm {
    // BuildForm hands the builder pointers into the strings below, so they live here beside the
    // fields and not in locals. Changing one after the fields are built would leave its field with
    // a stale pointer.
    std::vector<FormField> fields;
    std::string disable, enable, init, file, fileBrowse, pipe, pipeBrowse, close;
};
// Indexed by the channel's slot without a check, so a slot must lie in 0..15. Building a form
// again for a slot replaces the previous texts and fields.
std::array<ChannelForm, 16> g_forms;

// The field stores only the slot number and the channel is looked up on each call. The result can
// be null, which the field procedures test before they use it.
FdxChannel* Of(const FormField* f) { return FDX_ChannelAt(f->parameter); }
bool Dcc(const FdxChannel& c) { return (c.protocol & FDX_P_NO_BUFFER) != 0; }

// "FDX.WORD <address>", the address left out for the DCC family.
std::string Command(const FdxChannel& c, const char* word) {
    std::string s = word;
    if (Dcc(c)) return s;
    char address[64] = {};
    EMU_FormatAddress(address, c.buffer);
    return s + ' ' + address;
}

int Show(char* buffer, std::uint8_t* state, const std::string& text) { return WIN_FormFieldText(buffer, state, text); }

// The point behind the number is part of the text, for example "4096.", both on the form and in
// the command tails built from it.
std::string Decimal(long long v) { return std::to_string(v) + "."; }

// The state buttons: selected by the channel's state; they run their command as it stands.
int StateButton(const FormField* f, char* buffer, std::uint8_t* state) {
    const FdxChannel* c = Of(f);
    // A call without a buffer asks whether the mark is on. The two buttons carry the values 0 and
    // 1, so a channel in another state, or none at all, marks neither.
    if (!buffer) return c && c->state == static_cast<int>(f->value) ? 1 : 0;
    return *state == 1 ? 1 : 0;
}

int ProtocolField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;   // shown, not chosen here
    const FdxChannel* c = Of(f);
    if (!c) return Show(buffer, state, "");
    const char* text = "SPECIAL";
    switch (c->protocol) {
        case FDX_BUFFERC: text = "BufferC"; break;
        case FDX_BUFFERS: text = "BufferS"; break;
        case FDX_BUFFERE: text = "BufferE"; break;
        case 0x144E: text = "DCC4D"; break;
        case 0x444E: text = "DCC"; break;
        case 0x844E: text = "DCC3B"; break;
        default: break;
    }
    return Show(buffer, state, text);
}

int AddressField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    const FdxChannel* c = Of(f);
    if (!c || Dcc(*c)) return Show(buffer, state, "");
    char range[64] = {};
    // The range ends at its last address, not behind it: offset 0x1000 with size 0x200 is shown up
    // to 0x11FF.
    EMU_FormatRange(range, c->buffer,
                    AddressValue{c->buffer.offset + static_cast<std::uint32_t>(c->bufferSize) - 1, c->buffer.access});
    char symbol[256] = {};
    SYM_FormatAddressSymbol(symbol, c->buffer.offset);
    return Show(buffer, state, std::string(range) + "  " + symbol);
}

int StripField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    // The field's value is the index into strips: the activity strip of an end, or that index plus
    // one for the strip behind it.
    const FdxChannel* c = Of(f);
    return Show(buffer, state, c ? c->strips[f->value] : "");
}

// A fill 0..200: 1 for the smallest fill, 199 until the queue is full.
int Bar(long long used, long long size) {
    if (size <= 0) return 0;
    // Multiplied before dividing, in 64 bits, to keep the fraction. 1 of 4096 gives 0 and is
    // lifted to 1, 4095 of 4096 gives 199, and 5000 of 4096 would give 244 and is held at 200.
    const long long c = used * kBarFull / size;
    if (c < kBarFull) return c == 0 && used > 0 ? 1 : static_cast<int>(c);
    return used < size ? kBarFull - 1 : kBarFull;
}

int BarField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (!buffer || *state == 1) return 0;
    const FdxChannel* c = Of(f);
    int fill = 0;
    // Messages take room besides their bytes: two per message in the host queue, one in the target
    // buffer. 100 bytes in 3 messages therefore count as 106 here and as 103 below.
    if (c && f->value == 0) fill = Bar(c->queuedBytes + 2LL * c->queuedMessages, static_cast<long long>(c->queue.size()));
    if (c && f->value == 1) fill = Bar(c->targetUsedBytes + static_cast<long long>(c->targetUsedMessages), c->dataSize);
    *state = 3;
    // The first byte is zero, so the text cannot be measured as a string and the length 2 is
    // returned instead. Fills above 127 do not fit a signed char and must be read back as
    // unsigned.
    buffer[0] = 0;
    buffer[1] = static_cast<char>(fill);
    return 2;
}

// 1024 bytes in 3 messages read "1024. (3.packets)".
std::string Counts(long long bytes, long long messages) {
    return Decimal(bytes) + " (" + Decimal(messages) + "packets)";
}

int HostUsed(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    const FdxChannel* c = Of(f);
    if (!c) return Show(buffer, state, "");
    // The count shows the plain bytes without the two per message that BarField adds, so the bar
    // can be full while this number is still below the queue size.
    return Show(buffer, state,
                Decimal(c->queuedBytes) + " of " + Decimal(static_cast<long long>(c->queue.size())) + " (" +
                    Decimal(c->queuedMessages) + "packets)");
}

int HostDone(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    const FdxChannel* c = Of(f);
    return Show(buffer, state, c ? Counts(c->takenBytes, c->takenMessages) : "");
}

int TargetUsed(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    const FdxChannel* c = Of(f);
    // A target buffer of size zero has no meaningful "of" figure and leaves the field blank, just
    // as Bar draws nothing for it.
    if (!c || c->dataSize == 0) return Show(buffer, state, "");
    return Show(buffer, state,
                Decimal(c->targetUsedBytes) + " of " + Decimal(c->dataSize) + " (" + Decimal(c->targetUsedMessages) +
                    "packets)");
}

int TargetDone(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) return 0;
    const FdxChannel* c = Of(f);
    return Show(buffer, state, c ? Counts(c->targetTotalBytes, c->targetTotalMessages) : "");
}

// The redirection's choice marks: on while a file (value 0) or a pipe (value 1) is attached.
int RedirectionOn(const FormField* f, char* buffer, std::uint8_t* state) {
    const FdxChannel* c = Of(f);
    // A file is attached when its pointer is set, a pipe when its handle is not negative, since 0
    // counts as a valid handle.
    const bool on = c && (f->value == 0 ? c->file != nullptr : c->pipe >= 0);
    if (!buffer) return on ? 1 : 0;
    return *state == 1 ? 0 : Show(buffer, state, "");
}

// A name entered for the file or the pipe: quoted when it holds a blank, the chunk size behind.
int RedirectionName(const FormField* f, char* buffer, std::uint8_t* state) {
    const FdxChannel* c = Of(f);
    if (!c) return 0;
    if (buffer && *state == 1) {
        // Copied first because the result goes back into the same buffer. With a chunk size of 512
        // the entry my file.bin becomes "my file.bin" 512. and follows the command prefix the
        // field was built with. The buffer must hold WIN_FORM_TEXT_MAX characters, and a longer
        // result is cut there.
        std::string name = buffer;
        if (name.find(' ') != std::string::npos) name = "\"" + name + "\"";
        name += " " + Decimal(c->chunkSize);
        std::snprintf(buffer, WIN_FORM_TEXT_MAX, "%s", name.c_str());
        return 1;
    }
    // Both rows share the one redirectName, so only the row whose kind is attached may show it.
    const bool shown = f->value == 0 ? c->file != nullptr : c->pipe >= 0;
    return Show(buffer, state, shown ? c->redirectName : "");
}

int BrowseButton(const FormField* f, char* buffer, std::uint8_t* state) {
    const FdxChannel* c = Of(f);
    if (!buffer || !c) return 0;
    // Appended behind the text already in the buffer, which needs up to 32 more bytes of room.
    if (*state == 1) std::snprintf(buffer + std::strlen(buffer), 32, " %s", Decimal(c->chunkSize).c_str());
    return 1;
}

// The chunk size of an InChannel's file or pipe: an entered number, 1 to 4096.
int ChunkField(const FormField* f, char* buffer, std::uint8_t* state) {
    FdxChannel* c = Of(f);
    if (!c) return 0;
    if (buffer && *state == 1) {
        // Entries for a channel of another direction are dropped, and its field stays blank.
        if (c->direction == FDX_IN) {
            const long n = std::strtol(buffer, nullptr, 10);
            // strtol stops at the point, so the displayed form "512." can be entered again. Text
            // without a number yields 0 and becomes 1, while 9999 becomes 4096.
            c->chunkSize = static_cast<int>(std::clamp<long>(n, 1, kChunkMax));
            c->changed = 1;
        }
        // Zero in both cases: the value is stored here and the field has no command to run.
        return 0;
    }
    return Show(buffer, state, c->direction == FDX_IN ? Decimal(c->chunkSize) : "");
}

FormField* BuildForm(FdxChannel& c) {
    ChannelForm& form = g_forms[static_cast<std::size_t>(c.slot)];
    form.fields.clear();
    // All command texts are complete before the first field takes a pointer to one of them.
    form.disable = Command(c, "FDX.DIS");
    form.enable = Command(c, "FDX.EN");
    form.init = Command(c, "FDX.I");
    // The blank at the end separates the command from the name typed into the field. The browse
    // variants put a '*' in place of the name.
    form.file = Command(c, "FDX.FILE") + ' ';
    form.fileBrowse = form.file + '*';
    form.pipe = Command(c, "FDX.PIPE") + ' ';
    form.pipeBrowse = form.pipe + '*';
    form.close = Command(c, "FDX.CLOSE");
    FormBuilder b{form.fields};
    const std::int32_t slot = c.slot;
    // Completes the field added last, so it has to follow directly behind the call that adds it.
    auto last = [&b, slot](FormFieldProc procedure, std::uint32_t value) {
        b.out.back().procedure = procedure;
        b.out.back().parameter = slot;
        b.out.back().value = value;
    };
    b.Frame(0, 0, 11, 3, "   state");
    b.Radio(1, 1, " DISable ", form.disable.c_str(), nullptr, 0);
    last(StateButton, 0);
    b.Radio(1, 2, " ENable  ", form.enable.c_str(), nullptr, 1);
    last(StateButton, 1);
    b.Frame(12, 0, 23, 3, " commands");
    b.Button(13, 1, "[:init]Init", form.init.c_str());
    b.Frame(24, 0, 38, 3, " config");
    b.Text(25, 1, 37, nullptr, ProtocolField, slot, FORM_ALWAYS, FORM_PULL_DOWN,
           "BufferE,BufferC,BufferS,DCC,DCC3B,DCC4D");
    b.Frame(39, 0, 79, 3, " address");
    b.Text(40, 1, 78, nullptr, AddressField, slot, FORM_ALWAYS, kPlain);
    // One meter per end: its heading, the activity and overflow (or full) strips, the bar, the
    // used and the done counts.
    auto meter = [&b, slot](int line, const char* heading, std::uint32_t strip, std::uint32_t bar,
                            FormFieldProc used, FormFieldProc done) {
        b.Label(0, line, heading);
        b.Text(0, line + 1, 20, nullptr, StripField, slot, FORM_ALWAYS, kPlain);
        // Text takes the procedure and the slot but no value, so the value is set on the new field
        // afterwards.
        b.out.back().value = strip;
        b.Text(21, line + 1, 41, nullptr, StripField, slot, FORM_ALWAYS, kPlain);
        b.out.back().value = strip + 1;
        b.Text(42, line + 1, 53, nullptr, BarField, slot, FORM_ALWAYS, kGauge);
        b.out.back().value = bar;
        b.Text(54, line + 1, 79, nullptr, used, slot, FORM_ALWAYS, kPlain);
        b.Text(80, line + 1, 104, nullptr, done, slot, FORM_ALWAYS, kPlain);
    };
    meter(4, "[:FDXMETER]\t  hostfifo         used                  done", kHostActivity, 0, HostUsed, HostDone);
    meter(6, "[:FDXMETER]\t  targetfifo       used                  done", kTargetActivity, 1, TargetUsed, TargetDone);
    b.Frame(0, 8, 79, 12, "File / Pipe");
    b.Radio(1, 9, "File", nullptr, nullptr, 0);
    last(RedirectionOn, 0);
    b.Text(8, 9, 50, form.file.c_str(), RedirectionName, slot);
    b.out.back().value = 0;
    b.Button(52, 9, "browse...", form.fileBrowse.c_str());
    last(BrowseButton, 0);
    // One chunk field serves both rows; RedirectionName and BrowseButton read the size from the
    // channel.
    b.Text(64, 9, 78, nullptr, ChunkField, slot);
    b.Radio(1, 10, "Pipe", nullptr, nullptr, 1);
    last(RedirectionOn, 1);
    b.Text(8, 10, 50, form.pipe.c_str(), RedirectionName, slot);
    b.out.back().value = 1;
    b.Button(52, 10, "browse...", form.pipeBrowse.c_str());
    last(BrowseButton, 1);
    b.Button(1, 11, "  CLOSE  ", form.close.c_str());
    return b.Done();
}

int Redraw(WindowRecord* w) { return WIN_DrawForm(w); }

int Check(WindowRecord* w) {
    FdxChannel* c = FDX_ChannelOfWindow(w);
    if (!c) return 1;
    // The transfer comes before the redraw request, so that the next drawing shows its result.
    if (c->file || c->pipe >= 0) FDX_FileTransfer(*c);
    c->changed = 0;
    w->changeFlags |= WIN_CH_REDRAW;
    return 1;
}

void Destroyed(WindowRecord* w) {
    // Closing the window removes its channel too. A window whose channel is already gone needs
    // nothing.
    if (FdxChannel* c = FDX_ChannelOfWindow(w)) FDX_RemoveChannel(*c);
}

}  // namespace

WindowRecord* FDX_OpenWindow(FdxChannel& c) {
    WindowRecord* w = WIN_CreateWindow(WIN_CF_FORM, 0, 0, 0, 0, 0);
    if (!w) return nullptr;
    // The channel is tied to the window before the check and destroy procedures are set, as both
    // start from the window to find it.
    c.window = w;
    // The form must be in place before its procedures are installed and before it is measured,
    // since both work on it.
    w->form = BuildForm(c);
    WIN_InstallFormProcedures(w);
    w->title = "FDX";
    w->changeFlags |= WIN_CH_TITLE;
    w->helpKey = "emu:fdx.state";
    w->checkProc = Check;
    w->redraw = Redraw;
    w->destroyNotify = Destroyed;
    const WinFormSize size = WIN_MeasureForm(w);
    w->contentWidth = w->requestedWidth = size.width;
    w->contentHeight = w->requestedHeight = size.height;
    WIN_ShowNewWindow();
    return w;
}
