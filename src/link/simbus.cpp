/*
 * Plays the far end of the link in memory: it takes a message, carries out the read, write or JTAG
 * sequence it asks for and puts the answer into the same message. Memories, access log, injected
 * fault and JTAG chain share one static state. The test accessors hand out references into it, and
 * configuration lines set the fault and the TAP log file.
 */
#include "link/simbus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/bus_access.h"
#include "core/jtag_tap.h"
#include "link/message.h"

namespace {

// Boot-space messages carry the space plus these in their access word.
constexpr std::uint32_t kBootReadBase = 48, kBootWriteBase = 32;
// Space 3 is the boot memory the controller starts from and keeps itself.
constexpr std::uint32_t kFirstSpace = 1, kLastSpace = 2;
constexpr std::uint32_t kControllerSpaces = 4;
// The jam loader's port words: a cycle sequence, and port access begin (1) or end (0).
constexpr std::uint32_t kSequence = 1, kPortAccess = 2;

enum : std::uint32_t { kProgram = 0x2, kVerify = 0x3, kIdcodeIr = 0x6, kBypass = 0xF };
constexpr int kIrBits = 4, kDataBits = 32;
// Each memory is modelled up to here: reads beyond answer 0, writes beyond are dropped.
constexpr std::size_t kMemoryTop = std::size_t{1} << 24;

// Starts as a TAP does after reset, with the IDCODE instruction selected. Shifting works on
// irShift and dr; ir changes on the update state or on reset, so a half-shifted instruction has no
// effect.
struct Chain {
    JtagTap state = TAP_RESET;
    std::uint32_t ir = kIdcodeIr, irShift = 0;
    std::uint64_t dr = 0;
    int drLength = kDataBits;
};

struct BusState {
    // Flat memories by (read message, sub-code), grown to the highest byte used.
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::vector<std::uint8_t>> memory;
    std::vector<SimBusAccess> accesses;
    SimBusFault fault;
    SimJtagChain jtag;
    Chain chain;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> tapFile{nullptr, std::fclose};
};
BusState g_bus;

// Grows a memory with zero bytes and never shrinks it, so bytes not yet written read as 0. Growth
// can move the bytes, which ends the life of earlier pointers into them.
std::vector<std::uint8_t>& Memory(std::uint8_t readCommand, std::uint32_t sub, std::size_t end) {
    std::vector<std::uint8_t>& mem = g_bus.memory[{readCommand, sub}];
    if (mem.size() < end) mem.resize(end);
    return mem;
}

// A read or write of one memory: the message's data hold what is written or get what is read.
void Access(LinkMessage* m, std::uint8_t readCommand, std::uint32_t sub, bool write) {
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS);
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    // Logged with the message's own command and access word, before the limit of the model
    // applies, so dropped writes appear as well.
    g_bus.accesses.push_back({m->bytes[LM_COMMAND], LINK_Get32(m, LM_ACCESS), address, length, LINK_Get32(m, LM_WIDTH)});
    m->bytes[LM_STATUS] = 1;
    std::uint8_t* d = m->data();
    // A read of 64 bytes at 0xFFFFF0 has 16 modelled bytes; the other 48 stay 0 from the memset
    // below.
    const std::size_t modelled = address >= kMemoryTop ? 0 : std::min<std::size_t>(length, kMemoryTop - address);
    if (!write) std::memset(d, 0, length);
    if (modelled == 0) return;
    std::vector<std::uint8_t>& mem = Memory(readCommand, sub, address + modelled);
    if (write) {
        std::memcpy(mem.data() + address, d, modelled);
        return;
    }
    std::memcpy(d, mem.data() + address, modelled);
    const SimBusFault& f = g_bus.fault;
    // The unsigned difference checks both ends at once. With the fault at 0x105, a read of 8 bytes
    // at 0x100 gets the value at offset 5, while a read at 0x106 wraps to 0xFFFFFFFF and is left
    // alone. Only the answer changes; the memory keeps its byte.
    if (f.set && f.command == readCommand && f.access == sub && f.address - address < length) d[f.address - address] = f.value;
}

// Each state the TAP enters (staying in a state is not an entry), kept and, with "SIMTAPLOG=",
// written to the file a line each as it happens.
void LogState(JtagTap state) {
    g_bus.jtag.tapLog.push_back(state);
    if (!g_bus.tapFile) return;
    std::fprintf(g_bus.tapFile.get(), "%s\n", kTapNames[state]);
    // Flushed line by line so that the log is complete up to the last state even if the program
    // ends abruptly.
    std::fflush(g_bus.tapFile.get());
}

// One clock. The shift belongs to the state before the edge, so the cycle that leaves a shift
// state with TMS 1 still moves the last bit, and the cycle that enters one moves none. Bits go low
// end first: after a capture, TDI 0, 1, 0, 0 leaves 2 in irShift, which is kProgram, while TDO
// gives 1, 0, 0, 0.
int Cycle(int tms, int tdi) {
    Chain& c = g_bus.chain;
    int tdo = 0;
    if (c.state == TAP_DRSHIFT) {
        tdo = static_cast<int>(c.dr & 1);
        c.dr = (c.dr >> 1) | (static_cast<std::uint64_t>(tdi) << (c.drLength - 1));
    } else if (c.state == TAP_IRSHIFT) {
        tdo = static_cast<int>(c.irShift & 1);
        c.irShift = (c.irShift >> 1) | (static_cast<std::uint32_t>(tdi) << (kIrBits - 1));
    }
    const JtagTap before = c.state;
    c.state = kTapNext[c.state][tms];
    if (c.state != before) LogState(c.state);
    // These actions belong to the state just entered. Capture has to set the register length here,
    // because the shifts that follow place TDI by it.
    switch (c.state) {
    case TAP_RESET: c.ir = kIdcodeIr; break;
    case TAP_IRCAPTURE: c.irShift = 1; break;
    case TAP_IRUPDATE: c.ir = c.irShift; break;
    case TAP_DRCAPTURE:
        // Bypass is a single bit; all other instructions, known or not, get 32 bits. Those without
        // a value of their own capture 0.
        c.drLength = c.ir == kBypass ? 1 : kDataBits;
        c.dr = c.ir == kIdcodeIr ? g_bus.jtag.idcode : c.ir == kVerify ? g_bus.jtag.flash : 0;
        break;
    case TAP_DRUPDATE:
        // Only the program instruction stores the shifted word, which a later verify captures
        // again.
        if (c.ir == kProgram) g_bus.jtag.flash = static_cast<std::uint32_t>(c.dr);
        break;
    default: break;
    }
    return tdo;
}

// A cycle byte carries TMS in bit 1 and TDI in bit 2; the answer brings TDO back in bit 0.
void Jtag(LinkMessage* m) {
    const std::uint32_t word = LINK_Get32(m, LM_ACCESS);
    const std::uint32_t length = std::min<std::uint32_t>(LINK_Get32(m, LM_LENGTH), LINK_DATA_SIZE);
    const bool answer = m->bytes[LM_COMMAND] == LINK_CMD_JTAG_ANSWER;
    m->bytes[LM_STATUS] = 1;
    g_bus.jtag.port = LINK_Get32(m, LM_ADDRESS);
    if (word == kPortAccess) {
        // The answering command opens a port access and the plain one closes it, so balanced use
        // brings the count back to 0.
        g_bus.jtag.portAccesses += answer ? 1 : -1;
        return;
    }
    if (word != kSequence) return;
    ++g_bus.jtag.sequences;
    std::uint8_t* d = m->data();
    for (std::uint32_t i = 0; i < length; ++i) {
        // Each data byte is one clock, run in order. With an answer wanted, 0x06 (TMS 1, TDI 1)
        // comes back as 0x07 when TDO is 1; otherwise the data stay as sent.
        const int tdo = Cycle((d[i] >> 1) & 1, (d[i] >> 2) & 1);
        if (answer) d[i] = static_cast<std::uint8_t>((d[i] & ~1u) | static_cast<unsigned>(tdo));
    }
}

}  // namespace

// True means that the message now holds its answer. On false it is unchanged, and the caller has
// to answer it in another way.
bool LINK_SimBusAnswer(LinkMessage* m) {
    const std::uint32_t access = LINK_Get32(m, LM_ACCESS);
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_BOOT_READ:
    case LINK_CMD_BOOT_WRITE: {
        const bool write = m->bytes[LM_COMMAND] == LINK_CMD_BOOT_WRITE;
        // An access word below the base wraps to a large number and fails the range check. A read
        // with 49 and a write with 33 both reach space 1.
        const std::uint32_t space = access - (write ? kBootWriteBase : kBootReadBase);
        if (space < kFirstSpace || space > kLastSpace || LINK_Get32(m, LM_LENGTH) == 0) return false;
        // Writes use the read command as their key too, so that a later read finds the same
        // memory.
        Access(m, LINK_CMD_BOOT_READ, space, write);
        return true;
    }
    case LINK_CMD_MODULE_ACCESS:
    case LINK_CMD_MODULE_WRITE:
        if (access >= kControllerSpaces) return false;
        Access(m, LINK_CMD_MODULE_ACCESS, access, m->bytes[LM_COMMAND] == LINK_CMD_MODULE_WRITE);
        return true;
    case LINK_CMD_CONTROLLER_WRITE:
        Access(m, LINK_CMD_CONTROLLER_READ, 0, true);
        return true;
    case LINK_CMD_CONTROLLER_READ:
        // The 256-byte reads are the identification blocks, which the controller answers itself.
        if (LINK_Get32(m, LM_LENGTH) == 256) return false;
        Access(m, LINK_CMD_CONTROLLER_READ, 0, false);
        return true;
    case LINK_CMD_JTAG:
    case LINK_CMD_JTAG_ANSWER: Jtag(m); return true;
    default: return false;
    }
}

void LINK_SimBusModuleAnswer(LinkMessage* m) {
    m->bytes[LM_STATUS] = 1;
    const std::uint8_t command = m->bytes[LM_COMMAND];
    if (command != LINK_CMD_MODULE_READ && command != LINK_CMD_MODULE_ACCESS) return;
    // Here LINK_CMD_MODULE_ACCESS is the write, whereas LINK_SimBusAnswer treats it as a read. The
    // different key keeps module memories apart from the controller's spaces. Other commands just
    // get status 1.
    Access(m, LINK_CMD_MODULE_READ, LINK_Get32(m, LM_ACCESS), command == LINK_CMD_MODULE_ACCESS);
}

// Returns 1 when the line was accepted, and 0 for an unknown key, an unknown memory prefix or a
// log file that cannot be opened.
int LINK_SimBusConfigLine(const char* line) {
    static const char kLogKey[] = "SIMTAPLOG=";
    if (std::strncmp(line, kLogKey, sizeof kLogKey - 1) == 0) {
        g_bus.tapFile.reset(std::fopen(line + sizeof kLogKey - 1, "w"));
        return g_bus.tapFile ? 1 : 0;
    }
    static const char kKey[] = "SIMSTUCK=";
    if (std::strncmp(line, kKey, sizeof kKey - 1) != 0) return 0;
    const std::string text = line + sizeof kKey - 1;
    const std::size_t colon = text.find(':');
    const std::uint32_t kind = colon == std::string::npos ? 0 : BUS_KindOfPrefix(text.substr(0, colon).c_str());
    // Each kind's read message and sub-code, as the link's bus hooks send them.
    struct Route {
        std::uint32_t kind;
        std::uint8_t command;
        std::uint32_t sub;
    };
    // The command and sub-code must equal the key that Access is called with, or the fault never
    // matches.
    static const Route kRoutes[] = {
        {BUS_KIND_FI, LINK_CMD_BOOT_READ, 1},       {BUS_KIND_FM, LINK_CMD_BOOT_READ, 2},
        {BUS_KIND_EE, LINK_CMD_CONTROLLER_READ, 0},
        {BUS_KIND_FD, LINK_CMD_MODULE_ACCESS, 0},   {BUS_KIND_FR, LINK_CMD_MODULE_ACCESS, 1},
        {BUS_KIND_FT, LINK_CMD_MODULE_ACCESS, 2},   {BUS_KIND_FB, LINK_CMD_MODULE_ACCESS, 3},
        {BUS_KIND_PB, LINK_CMD_MODULE_READ, 0},     {BUS_KIND_PA, LINK_CMD_MODULE_READ, 1},
        {BUS_KIND_PS, LINK_CMD_MODULE_READ, 2},     {BUS_KIND_ZB, LINK_CMD_MODULE_READ, 3},
    };
    const Route* route = nullptr;
    for (const Route& r : kRoutes)
        if (r.kind == kind) route = &r;
    if (!route) return 0;
    char* end = nullptr;
    // Both numbers are hexadecimal: after the colon, "100 5A" makes address 0x100 read as 0x5A. A
    // missing value counts as 0, and a new line replaces the earlier fault.
    const unsigned long address = std::strtoul(text.c_str() + colon + 1, &end, 16);
    const unsigned long value = std::strtoul(end, nullptr, 16);
    g_bus.fault = SimBusFault{true, route->command, route->sub, static_cast<std::uint32_t>(address),
                              static_cast<std::uint8_t>(value)};
    return 1;
}

SimBusFault& LINK_SimBusFault() { return g_bus.fault; }
SimJtagChain& LINK_SimJtag() { return g_bus.jtag; }
const std::vector<SimBusAccess>& LINK_SimBusAccesses() { return g_bus.accesses; }

// Grows the memory as needed; addresses past the model all give its last byte, 0xFFFFFF. Use the
// reference at once, since later growth of that memory can invalidate it.
std::uint8_t& LINK_SimBusByte(std::uint8_t readCommand, std::uint32_t subCode, std::uint32_t address) {
    return Memory(readCommand, subCode, std::min<std::size_t>(std::size_t{address} + 1, kMemoryTop))[std::min<std::size_t>(address, kMemoryTop - 1)];
}

// Replacing the whole state also closes the TAP log file.
void LINK_ResetSimBusForTests() { g_bus = BusState{}; }
