// The generator on the module bus: its detection, start and PLD load, the state poll, the
// configuration, the analog channels, the line LEDs and the state line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/packed.h"
#include "core/timing.h"
#include "expr/genfunc_neighbours.h"
#include "instruments/stimuli/pld_image.h"
#include "instruments/stimuli/stimuli.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/stimuli/stimuli_wire.h"
#include "win/msgline.h"

namespace {

// Has bit 15 clear, for the first record. STG_DetectModule moves this 0 down by one bit for each
// further record: 0xFFFFBFFF for the second, 0xFFFFDFFF for the third.
constexpr std::uint32_t kFirstSelect = 0xFFFF7FFFu;
constexpr std::uint32_t kReportMs = 1000;
constexpr int kIdentifySlots = 16;

// LED bytes by a nibble of the line code; a 0 bit lights a LED.
constexpr std::uint8_t kLineSelect[16] = {0xfe, 0xfd, 0xfb, 0xf7, 0xef, 0xdf, 0xbf, 0x7f,
                                          0x00, 0x00, 0x00, 0x00, 0xfe, 0xfd, 0xfb, 0xf7};
// Indexed by the second nibble of the code, kLineSelect by the lowest. The code 0x288 of AB gives
// 0x00 and 0xfc: all eight line LEDs and the LEDs of ports A and B.
constexpr std::uint8_t kPortSelect[16] = {0xfe, 0xfd, 0xfb, 0xf7, 0xef, 0xdf, 0xbf, 0x7f,
                                          0xfc, 0xf3, 0xcf, 0x3f, 0xf0, 0x0f, 0xff, 0x00};

// Poll and configuration messages have these masks at the same places, so one function fills both.
void PutMasks(LinkMessage* m, const StgState& s) {
    m->bytes[SCFG_IN] = s.in;
    m->bytes[SCFG_OUT_ENABLE] = s.outEnable;
    m->bytes[SCFG_EDGE] = s.edge;
    m->bytes[SCFG_WAIT] = s.wait;
    m->bytes[SCFG_FALL] = s.fall;
    m->bytes[SCFG_COUNTED] = s.counted;
}

// A type-16 generator has a message of its own for the LEDs. For the other types the bits wait in
// ledBits until STG_SendConfig takes them along.
void SendLeds() {
    if (!STG().kind16) return;
    LinkMessage* m = STG_Message(STIM_MSG_LEDS);
    m->bytes[SCFG_LINE_SELECT] = STG().ledBits[0];
    m->bytes[SCFG_PORT_SELECT] = STG().ledBits[1];
    STG_Send(m, STIM_LEDS_LENGTH);
}

}  // namespace

LinkMessage* STG_Message(std::uint8_t code) {
    LinkMessage* m = LINK_GetStimuliMessage();
    // Only the header is zeroed, so a caller must fill the data bytes that it sends.
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = code;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>((STG().kind16 ? STIM_SUB_KIND16 : 0) |
                                                     (STG().kind28 ? STIM_SUB_KIND28 : 0));
    return m;
}

// The value -1, before the first detection, also counts as not attached.
bool STG_Attached() { return STG().attached == 1; }

// Returns 0 without sending when no generator is attached. The answer arrives in the same message,
// where callers such as STG_PollState read it.
int STG_Send(LinkMessage* m, int length) {
    if (!STG_Attached()) return 0;
    return LINK_SendStimuliMessage(m, LINK_Lengths(static_cast<std::uint32_t>(length), LINK_HEADER_SIZE + LINK_DATA_SIZE),
                                   static_cast<std::int32_t>(STG().address));
}

// Looks through the adapter's identify record for a generator and keeps its type and bus address.
// With report set, a change is also announced.
void STG_DetectModule(bool report) {
    Stg& g = STG();
    g.kind16 = g.kind28 = 0;
    // One byte more than the slots: the loop looks at the entry after the current one, up to index
    // 16, for the end mark 255.
    std::uint8_t record[17];
    LINK_IdentifyAdapter(record);
    bool found = false;
    std::uint32_t select = kFirstSelect;
    if (record[0] != 255) {
        const std::uint32_t slots = LINK_AdapterSlotMask();
        for (int n = 0; n < kIdentifySlots; ++n) {
            const std::uint8_t type = record[n];
            // The type alone is not enough; the slot must also be present in the adapter's slot
            // mask.
            if ((slots >> n & 1) && (type == STIM_TYPE_16 || type == STIM_TYPE_17 || type == STIM_TYPE_28)) {
                g.kind16 = type == STIM_TYPE_16;
                g.kind28 = type == STIM_TYPE_28;
                found = true;
                break;
            }
            if (record[n + 1] == 255) break;
            // An arithmetic shift: the high bits stay set.
            select = select >> 1 | 0x80000000u;
        }
    }
    if ((found ? 1 : 0) != g.attached) {
        // A generator that no detection has seen before cannot have been detached.
        report = report && (found || g.attached != -1);
        PAR_Neighbours().stimuliPresent = found ? 1 : 0;
        g.attached = found ? 1 : 0;
        g.changed |= 1;
        // The select word belongs to the slot where the search stopped, and STG_Send uses it as
        // the address from now on.
        g.address = select;
        g.ledState = 2;
        if (report) {
            WIN_PrintWarning(found ? "STIMULI GENERATOR attached" : "STIMULI GENERATOR detached");
            g.attachTime = HOST_GetTickCount();
        }
    }
    if (g.attachTime != 0) {
        // While attachTime is set, a detection sends the start and the configuration again. The
        // detection that finds the time exceeded clears it but still sends once more.
        if (HOST_GetTickCount() - g.attachTime > kReportMs) g.attachTime = 0;
        g.ledState = 2;
        STG_StartModule();
        STG_SendConfig();
    }
    STG_LockUnits();
}

// Acts on type-28 generators alone. The PLD image must be accepted before the start message goes
// out; a failed load ends the start.
void STG_StartModule() {
    Stg& g = STG();
    if (!g.kind28) return;
    if (g.useBuiltinPld) {
        const StgPldRecord& r = STG_BuiltinPldRecord();
        std::uint32_t length = 0;
        // The unpacked length is stored at offset 4 of the record. It is copied out because the
        // byte array need not be aligned for a 32-bit read.
        std::memcpy(&length, r.data + 4, 4);
        std::vector<std::uint8_t> image(length + 16);
        LzwExpander* x = COM_LzwCreateExpander();
        const int n = x ? COM_LzwExpand(x, r.data + COM_PACKED_HEADER, static_cast<int>(r.size - COM_PACKED_HEADER),
                                        image.data(), static_cast<int>(length), static_cast<int>(image.size()))
                        : -1;
        COM_LzwFreeExpander(x);
        // The clamp turns a negative result into 0, which would otherwise become a huge unsigned
        // size, and keeps the 16 spare bytes of the buffer out of the image.
        if (!STG_SendPldImage(image.data(), static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(length)))))
            return;
    }
    STG_Send(STG_Message(STIM_MSG_START), STIM_START_LENGTH);
}

// Sends the image in chunks, each with its offset and length. The first refused chunk shows an
// error and ends the load with 0; an empty image sends nothing and gives 1.
int STG_SendPldImage(const std::uint8_t* image, std::size_t length) {
    for (std::size_t at = 0; at < length; at += STIM_PLD_CHUNK) {
        const std::size_t n = std::min<std::size_t>(STIM_PLD_CHUNK, length - at);
        LinkMessage* m = STG_Message(STIM_MSG_PLD);
        // Overwrites the type bits that STG_Message put there. The test for the first chunk has
        // priority, so an image of one chunk goes out as FIRST; two and a half chunks give FIRST,
        // MIDDLE, LAST.
        m->bytes[LM_SUBCODE] = at == 0 ? STIM_PLD_FIRST : at + n >= length ? STIM_PLD_LAST : STIM_PLD_MIDDLE;
        LINK_Put32(m, LM_ADDRESS, static_cast<std::uint32_t>(at));
        LINK_Put32(m, LM_LENGTH, static_cast<std::uint32_t>(n));
        std::memcpy(m->data(), image + at, n);
        if (STG_Send(m, LINK_HEADER_SIZE + static_cast<int>(n)) != STIM_STATUS_OK) {
            WIN_ShowMessage("!!STG PLD load error");
            return 0;
        }
    }
    return 1;
}

// Sends the present masks and the last known input data, then takes wait, status, level, conflict
// and new input data from the answer.
void STG_PollState() {
    if (!STG_Attached()) return;
    Stg& g = STG();
    StgState& s = g.state;
    LinkMessage* m = STG_Message(STIM_MSG_POLL);
    PutMasks(m, s);
    std::memcpy(m->bytes + SCFG_DATA, s.input.data(), s.input.size());
    STG_Send(m, STIM_CONFIG_LENGTH);
    s.wait = m->bytes[SPOLL_WAIT];
    s.status = m->bytes[SPOLL_STATUS];
    s.level = m->bytes[SPOLL_LEVEL];
    const std::uint8_t conflict = m->bytes[SPOLL_CONFLICT];
    // Beeps only when a conflict begins. The old value in s.conflict is needed for this, so it is
    // stored after the test.
    if (conflict && g.conflictBeep && !s.conflict) WIN_Beep();
    s.conflict = conflict;
    std::memcpy(s.input.data(), m->bytes + SPOLL_DATA, s.input.size());
    s.valid = 1;
}

// In or out enable alone, or neither, gives 0 to 2. With both set the port is in an edge mode:
// InCRise has counted set and fall clear, so 4 + 2 + 0 gives 6.
std::uint8_t STG_ModeCode(int port) {
    const StgState& s = STG().state;
    const int in = s.in >> port & 1, oe = s.outEnable >> port & 1;
    if (!(in && oe)) return static_cast<std::uint8_t>(oe * 2 + in);
    return static_cast<std::uint8_t>(4 + (s.counted >> port & 1) * 2 + (s.fall >> port & 1));
}

// The mode codes are refreshed and the configSent hook is called even without a generator, so both
// follow the state in that case too.
void STG_SendConfig() {
    Stg& g = STG();
    for (int p = 0; p < 8; ++p) g.modeCodes[static_cast<std::size_t>(p)] = STG_ModeCode(p);
    if (STG_Attached()) {
        const StgState& s = g.state;
        LinkMessage* m = STG_Message(STIM_MSG_CONFIG);
        m->bytes[SCFG_LINE_SELECT] = g.ledBits[0];
        m->bytes[SCFG_PORT_SELECT] = g.ledBits[1];
        PutMasks(m, s);
        m->bytes[SCFG_COUNTER] = m->bytes[SCFG_COUNTER_AGAIN] = s.counterLine;
        std::memcpy(m->bytes + SCFG_DATA, s.output.data(), s.output.size());
        STG_Send(m, STIM_CONFIG_LENGTH);
    }
    if (STG_Units().configSent) STG_Units().configSent();
}

// Gives 0 without a generator and for type 16, for which no analog message is sent. The mode goes
// with each request.
int STG_ReadAnalogInput(int channel, int mode) {
    if (!STG_Attached() || STG().kind16) return 0;
    LinkMessage* m = STG_Message(STIM_MSG_ANALOG_IN);
    m->bytes[SANALOG_CHANNEL] = static_cast<std::uint8_t>(channel);
    m->bytes[SANALOG_MODE] = static_cast<std::uint8_t>(mode);
    STG_Send(m, STIM_ANALOG_LENGTH);
    return m->bytes[SANALOG_READING];
}

// The value is limited to one byte and remembered only after a send; without a generator, or with
// type 16, analogOutputs keeps its former value.
void STG_WriteAnalogOutput(int channel, std::int32_t value) {
    if (!STG_Attached() || STG().kind16) return;
    value = std::clamp(value, 0, 255);
    LinkMessage* m = STG_Message(STIM_MSG_ANALOG_OUT);
    m->bytes[SANALOG_CHANNEL] = static_cast<std::uint8_t>(channel);
    m->bytes[SANALOG_VALUE] = static_cast<std::uint8_t>(value);
    STG_Send(m, STIM_ANALOG_LENGTH);
    STG().state.analogOutputs[static_cast<std::size_t>(channel & 3)] = value;
}

void STG_ShowLineLeds(std::uint16_t code) {
    Stg& g = STG();
    g.ledBits = {kLineSelect[code & 15], kPortSelect[code >> 4 & 15]};
    SendLeds();
    // State 1 means just shown, 2 due to go dark, 0 dark.
    g.ledState = 1;
}

// Called after each command. The step after the command that named the line only moves 1 to 2, so
// the LEDs stay lit until the next command has finished.
void STG_StepLeds() {
    Stg& g = STG();
    if (g.ledState == 1) {
        g.ledState = 2;
    } else if (g.ledState == 2) {
        g.ledBits = {255, 255};
        SendLeds();
        g.ledState = 0;
    }
}

// Builds 72 characters: eight for each port, then four for the conflict and four for the level.
// They stay blank without a generator. A poll is made only if the state is not valid.
void STG_FormatStateLine(char* buffer, int size) {
    StgState& s = STG().state;
    if (!s.valid) STG_PollState();
    char text[80];
    std::memset(text, ' ', 72);
    text[72] = 0;
    if (STG_Attached()) {
        for (int p = 0; p < 8; ++p) {
            char* field = text + p * 8;
            if (s.wait >> p & 1) {
                std::memcpy(field, "--wait--", 8);
                continue;
            }
            // Bit 7 stands on the left. A high bit shows its digit and a low one a dot, so 0x81
            // reads "7......0".
            for (int b = 7; b >= 0; --b) field[7 - b] = (s.input[static_cast<std::size_t>(p)] >> b & 1) ? static_cast<char>('0' + b) : '.';
        }
        if (s.conflict) std::memcpy(text + 64, "CON ", 4);
        static const char* const kLevels[] = {"HI-Z", "HIGH", "LOW ", "FREQ"};
        // Copies exactly four characters without an end mark, so each level word must be four
        // long; LOW is padded for this.
        std::memcpy(text + 68, s.level < 4 ? kLevels[s.level] : "????", 4);
    }
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
}
