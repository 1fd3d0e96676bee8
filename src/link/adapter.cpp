/*
 * Carries every message to the debug adapter, the controller and the modules on the bus, and holds
 * the simulated adapter that answers when no real link is connected. The senders pick a request
 * code and an address, and most pass through Send, which refuses traffic while the adapter is
 * disabled. LINK_AdapterRequest then takes the sharing mutex if needed and hands the message to
 * the connected transport or to Exchange, the simulation. The answer overwrites the request in the
 * same message, so callers read their result from its status byte. Identification has to run
 * before the generation, the adapter address and the slot mask mean anything, since it sets them
 * all in the shared state g_ad.
 */
#include "link/adapter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/driver.h"
#include "core/services.h"
#include "link/boot.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/simmodules/trpod/trpod_wire.h"
#include "link/options.h"
#include "link/scan.h"
#include "link/simbus.h"
#include "link/simcontroller.h"
#include "link/simmodules/counter/counter_model.h"
#include "link/transport/adapter_driver.h"
#include "link/transport/interface.h"

namespace {

struct AdapterState {
    // The simulated adapter.
    bool present = false;
    // Type codes in slot order: the index is the slot number. Slots from 16 on are neither
    // reported nor addressed.
    std::vector<int> types;
    int debugInterface = 0;
    int parallelPort = 0;
    LinkFarEnd controller = nullptr;   // null: the simulated controller
    LinkFarEnd modules = nullptr;
    // What the identification told.
    int generation = 1;
    // Stays -1 unless slot 0 identifies a second-generation adapter; -1 as an address means the
    // adapter itself, with no module selected.
    std::int32_t adapterAddress = -1;
    // -1 when unknown, which makes the next addressed request send a select message again.
    std::int32_t selected = -1;        // the module selected on the bus
    int selects = 0;                   // select messages sent
    // Shared use: program parts that share the adapter take turns through the adapter mutex.
    std::int32_t sharingMask = -1;     // all ones: exclusive use, no mutex
    int mutexWaitMs = 10000;
    // Outlives a single request: it stays set between calls while an answer is pending, so
    // follow-up requests by the holder don't lock a second time.
    bool mutexHeld = false;
    bool compress = true;
    // Owned here; closed when another trace is opened and by the test reset.
    std::FILE* diag = nullptr;         // the DIAG trace file
    AdapterTransport transport = nullptr;   // a debug interface's link, once connected
    std::int32_t probeAddress = -1;    // the logic probe, as its detection found it
};
AdapterState g_ad;

// Modelled modules: what answers the messages to a slot of a type code (kept across the test
// resets of the adapter, like the registrations of a program start).
struct SimModule {
    int type;
    LinkFarEnd answer;
    void (*configure)(const char* suffix);
};
// Built on first use, so a registration that runs during static initialisation finds the vector
// constructed.
std::vector<SimModule>& SimModules() {
    static std::vector<SimModule> modules;
    return modules;
}
// The pointer leads into the vector and is good only until the next registration, which may move
// the entries.
const SimModule* ModuleOfType(int type) {
    for (const SimModule& m : SimModules())
        if (m.type == type) return &m;
    return nullptr;
}
// The model of the slot a module-bus address selects (slot i answers at (0xFFFF7FFF >> i) & 0xFFFF).
LinkFarEnd ModelAt(std::int32_t address) {
    for (std::size_t i = 0; i < g_ad.types.size() && i < 16; ++i)
        if (((0xFFFF7FFFu >> i) & 0xFFFF) == (static_cast<std::uint32_t>(address) & 0xFFFF))
            if (const SimModule* m = ModuleOfType(g_ad.types[i])) return m->answer;
    return nullptr;
}

// Held from the first request of a transaction until a request finishes with a nonzero status,
// so that an answer still pending is collected by the holder.
std::timed_mutex g_adapterMutex;

// The debug interface exchanges run-length coded words: the far end sees the message as it
// decodes it, and its answer comes back the same way. The coded length in bytes.
int RoundTrip(LinkMessage* m, int bytes) {
    // Rounds up to whole words, so 18 bytes travel as 5 words, and caps at the size of the
    // message.
    const int words = std::min((bytes + 3) / 4, static_cast<int>(sizeof m->bytes / 4));
    if (words <= 0) return 0;
    std::uint32_t plain[sizeof m->bytes / 4], coded[sizeof m->bytes / 4 * 2];
    std::memcpy(plain, m->bytes, static_cast<std::size_t>(words) * 4);
    const int n = LINK_CompressWords(plain, words, coded);
    LINK_ExpandWords(coded, n, plain, words);
    std::memcpy(m->bytes, plain, static_cast<std::size_t>(words) * 4);
    return n;
}

// The simulated adapter's own messages (request code 0 without a module): the version, the
// identification record and its counter's messages.
void AnswerAdapter(LinkMessage* m) {
    // The counter model looks first; only what it declines is treated as an adapter command.
    if (LINK_CounterModelAnswer(m)) return;
    m->bytes[LM_STATUS] = 1;
    switch (m->bytes[LM_COMMAND]) {
    case ADAPTER_CMD_VERSION:
        LINK_Put16(m, LM_DATA, ADAPTER_VERSION);
        break;
    case ADAPTER_CMD_IDENTIFY: {
        std::uint8_t* record = m->bytes + LM_ADDRESS;
        // 17 bytes for at most 16 slots: even a full adapter leaves a closing 255, which ends the
        // list for its readers.
        std::memset(record, 255, 17);
        for (std::size_t i = 0; i < g_ad.types.size() && i < 16; ++i)
            record[i] = static_cast<std::uint8_t>(g_ad.types[i]);
        break;
    }
    default:
        break;
    }
}

// With the adapter disabled nothing is sent and the status reads 255. Controller messages pass
// alwaysOn and skip this test.
int Send(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address, bool alwaysOn) {
    if (!alwaysOn && !LINK_AdapterEnabled()) {
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
    return LINK_AdapterRequest(code, m, lengths, address);
}

}  // namespace

namespace {

int Exchange(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address);

// The lengths are in bytes: the plain one, then the coded one in brackets. Flushed line by line,
// so the trace is complete up to the last message if the program stops.
void DiagCodedSend(std::uint8_t command, int plain, int coded, int largest) {
    if (!g_ad.diag) return;
    std::fprintf(g_ad.diag, "send:: cmd: %02x, len: %d(%d), maxreturn: %d\n", command, plain, coded, largest);
    std::fflush(g_ad.diag);
}

// Through a connected debug interface: with compression on, the message goes as its coded words
// (kind 2) and the coded answer is expanded in its place.
int InterfaceRequest(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    // The lengths word packs two byte counts: 0x00400012 sends 18 bytes and accepts up to 64 back.
    const int sent = static_cast<int>(lengths & 0xFFFF), largest = static_cast<int>(lengths >> 16);
    if (!g_ad.compress) return g_ad.transport(IF_KIND_MESSAGE, code, m->bytes, sent, largest, address);
    constexpr int kWords = sizeof m->bytes / 4;
    // The coded form can be one word longer than the plain one, and the coded answer lands in the
    // same buffer, hence the larger size.
    std::uint32_t plain[kWords], coded[2 * kWords];
    const int words = std::min((sent + 3) / 4, kWords);
    std::memcpy(plain, m->bytes, static_cast<std::size_t>(words) * 4);
    const int codedLength = LINK_CompressWords(plain, words, coded);
    DiagCodedSend(m->bytes[LM_COMMAND], sent, codedLength, largest);
    const int answered = g_ad.transport(IF_KIND_COMPRESSED, code, reinterpret_cast<std::uint8_t*>(coded), codedLength,
                                        largest, address);
    // Expansion stops at kWords, so the copy below cannot run past the message. Bytes behind a
    // shorter answer keep what the request held.
    const int expanded = LINK_ExpandWords(coded, answered, plain, kWords);
    std::memcpy(m->bytes, plain, static_cast<std::size_t>(expanded));
    return expanded;
}

}  // namespace

int LINK_AdapterRequest(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    // A mask of -1 means exclusive use and skips the lock. When the wait times out the message is
    // not sent, and the caller sees EMU_ERR_KVISHR as its status.
    if (g_ad.sharingMask != -1 && !g_ad.mutexHeld) {
        if (!g_adapterMutex.try_lock_for(std::chrono::milliseconds(g_ad.mutexWaitMs))) {
            m->bytes[LM_STATUS] = EMU_ERR_KVISHR;
            return 15;
        }
        g_ad.mutexHeld = true;
    }
    const int n = g_ad.transport ? InterfaceRequest(code, m, lengths, address) : Exchange(code, m, lengths, address);
    // Looks at mutexHeld and not at the mask, so a lock is given back even if sharing was switched
    // off in between. A timed_mutex must be unlocked by the thread that locked it, so one thread
    // has to carry a transaction to its end.
    if (m->bytes[LM_STATUS] != 0 && g_ad.mutexHeld) {
        g_adapterMutex.unlock();
        g_ad.mutexHeld = false;
        // Another holder may select a different module before our next turn, so the remembered
        // selection no longer counts.
        g_ad.selected = -1;
    }
    return n;
}

namespace {

int Exchange(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    const std::uint32_t sent = lengths & 0xFFFF;
    // Returns 14 with status 255 when nobody is there to answer; LINK_SendControllerMessage tests
    // for that 14.
    if (!g_ad.present && !g_ad.controller && !g_ad.modules) {
        m->bytes[LM_STATUS] = 255;
        return 14;
    }
    const bool coded = g_ad.debugInterface && g_ad.compress;
    if (coded) {
        const std::uint8_t command = m->bytes[LM_COMMAND];
        // RoundTrip does its work as an argument here, so the message is coded and decoded even
        // when no trace is open.
        DiagCodedSend(command, static_cast<int>(sent), RoundTrip(m, static_cast<int>(sent)), static_cast<int>(lengths >> 16));
    }
    // One select message per change of module on a parallel-port or card adapter: command 2
    // with the module-bus address, to the adapter.
    if (!g_ad.debugInterface && address != -1 && address != g_ad.selected) {
        LinkMessage select{};
        select.bytes[LM_COMMAND] = ADAPTER_CMD_SELECT;
        LINK_Put16(&select, LM_ADDRESS, static_cast<std::uint16_t>(address));
        ++g_ad.selects;
        // Selects are counted even without a far end to receive them. The address -1 marks the
        // message as meant for the adapter.
        if (g_ad.modules) g_ad.modules(&select, 18, -1);
        g_ad.selected = address;
    }
    if (code == ADAPTER_REQ_CONTROLLER) {
        if (g_ad.controller) g_ad.controller(m, lengths, address);
        else LINK_SimControllerAnswer(m, lengths);
    } else if (code == ADAPTER_REQ_ADAPTER && address == -1 && g_ad.present &&
               (!g_ad.modules || m->bytes[LM_COMMAND] == ADAPTER_CMD_VERSION ||
                m->bytes[LM_COMMAND] == ADAPTER_CMD_IDENTIFY)) {
        // The adapter answers its version and identification itself; a test's far end sees the
        // rest of what is sent to the adapter (the trigger-bus lines, for one).
        AnswerAdapter(m);
    } else if (g_ad.modules) {
        g_ad.modules(m, lengths, address);
    } else if (LinkFarEnd model = address == -1 ? nullptr : ModelAt(address)) {
        model(m, lengths, address);
    } else if (g_ad.present) {
        // Modules without a model of their own take every message; their memory is a flat one.
        LINK_SimBusModuleAnswer(m);
    } else {
        // Reached when only a controller far end is installed: there is no bus behind it for other
        // requests.
        m->bytes[LM_STATUS] = 255;
        return 14;
    }
    if (coded) RoundTrip(m, static_cast<int>(sent));
    return static_cast<int>(sent);
}

}  // namespace

int LINK_SendControllerMessage(LinkMessage* m, std::uint32_t lengths) {
    // The host words never reach the controller.
    std::uint8_t saved[16];
    // The words are put back after the exchange, so the caller finds its own values there whatever
    // the answer wrote.
    std::memcpy(saved, m->bytes + LM_HOST1, 16);
    std::memset(m->bytes + LM_HOST1, 0, 16);
    const int n = Send(ADAPTER_REQ_CONTROLLER, m, lengths, LINK_ScanResult().controller, true);
    std::memcpy(m->bytes + LM_HOST1, saved, 16);
    return n == 14 ? 255 : m->bytes[LM_STATUS];
}

int LINK_SendModuleMessage(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    Send(ADAPTER_REQ_MODULE, m, lengths, address, false);
    return m->bytes[LM_STATUS];
}

int LINK_SendAdapterMessage(LinkMessage* m, std::uint32_t lengths) {
    Send(ADAPTER_REQ_ADAPTER, m, lengths, g_ad.adapterAddress, false);
    return m->bytes[LM_STATUS];
}

int LINK_SendAdapterMessageTo(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    Send(ADAPTER_REQ_ADAPTER, m, lengths, address, false);
    return m->bytes[LM_STATUS];
}

int LINK_SendProbeMessage(LinkMessage* m, std::uint32_t lengths) {
    if (g_ad.probeAddress == -1) m->bytes[LM_STATUS] = 255;
    else Send(ADAPTER_REQ_PROBE, m, lengths, g_ad.probeAddress, false);
    return m->bytes[LM_STATUS];
}
void LINK_SetProbeAddress(std::int32_t address) { g_ad.probeAddress = address; }

int LINK_SendStimuliMessage(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    Send(ADAPTER_REQ_STIMULI, m, lengths, address, false);
    return m->bytes[LM_STATUS];
}

int LINK_SendIntegratorMessage(LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    if (address == -1) m->bytes[LM_STATUS] = 255;
    else Send(ADAPTER_REQ_INTEGRATOR, m, lengths, address, false);
    return m->bytes[LM_STATUS];
}

// Searches the slots this program may use and returns the 16-bit bus address of the first with the
// type, or -1. Each call identifies the adapter anew.
std::int32_t LINK_AdapterModuleAddress(int type) {
    std::uint8_t list[17];
    LINK_IdentifyAdapter(list);
    // Must come first: after a failed identification byte 0 is the only one written. An empty
    // adapter ends here too.
    if (list[0] == 0xFF) return -1;
    // Read after the identification, because the mask depends on the generation found there.
    const std::uint32_t takes = LINK_AdapterSlotMask();
    for (int i = 0; i < 16 && list[i] != 0xFF; ++i)
        if ((takes >> i & 1) && list[i] == type) return static_cast<std::int32_t>((0xFFFF7FFFu >> i) & 0xFFFF);
    return -1;
}

int LINK_SendTrPodMessage(LinkMessage* m, std::uint32_t lengths) {
    const std::int32_t address = LINK_AdapterModuleAddress(TRPOD_MODULE_TYPE);
    if (address == -1) {
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
    Send(ADAPTER_REQ_ADAPTER, m, lengths, address, false);
    return m->bytes[LM_STATUS];
}

int LINK_SendPodMessage(LinkMessage* m, std::uint32_t lengths) {
    Send(ADAPTER_REQ_ADAPTER, m, lengths, LINK_ScanResult().pod, false);
    return m->bytes[LM_STATUS];
}

// Stands in where no device exists: setting mode 0 and all other commands succeed with status 1,
// while any other mode is refused with EMU_ERR_NODEV.
int LINK_NullBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    m->bytes[LM_STATUS] = (m->bytes[LM_COMMAND] == LINK_CMD_SET_MODE && m->bytes[LM_SUBCODE] != 0) ? EMU_ERR_NODEV : 1;
    return 16;
}

int LINK_AnswerModeLocally(LinkMessage* m, std::uint32_t) {
    m->bytes[LM_STATUS] = (m->bytes[LM_COMMAND] == LINK_CMD_SET_MODE && m->bytes[LM_SUBCODE] != 0) ? EMU_ERR_NODEV : 1;
    return 16;
}

// The record needs room for 17 bytes. The request bypasses Send, so it goes out even while the
// adapter is disabled. Generation and address fall back to first-generation values before the
// status is checked, so a failure doesn't leave old ones behind.
void LINK_IdentifyAdapter(std::uint8_t* record) {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = ADAPTER_CMD_IDENTIFY;
    LINK_Put16(m, LM_ADDRESS, static_cast<std::uint16_t>(g_ad.selected));
    LINK_AdapterRequest(ADAPTER_REQ_ADAPTER, m, 18, -1);
    g_ad.generation = 1;
    g_ad.adapterAddress = -1;
    if (m->bytes[LM_STATUS] != 1) {
        record[0] = 255;
        return;
    }
    std::memcpy(record, m->bytes + LM_ADDRESS, 17);
    // Either of these type codes in slot 0 marks a second-generation adapter, which is then
    // addressed as slot 0, 0x7FFF.
    if (record[0] == '<' || record[0] == 'U') {
        g_ad.generation = 2;
        g_ad.adapterAddress = 0x7FFF;
    }
}

namespace {

// A 16-byte message of the command to the adapter itself (no module selected).
LinkMessage* AdapterMessage(std::uint8_t command) {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE + 2);
    m->bytes[LM_COMMAND] = command;
    return m;
}

}  // namespace

// Returns the request's own return value, not the status byte.
int LINK_CheckAdapter() {
    return LINK_AdapterRequest(ADAPTER_REQ_ADAPTER, AdapterMessage(ADAPTER_CMD_CHECK), 16, -1);
}

// 0 when the version matches or the adapter is disabled, 1 for a wrong version or a failed
// request.
int LINK_CheckAdapterVersion() {
    if (!LINK_AdapterEnabled()) return 0;
    LinkMessage* m = AdapterMessage(ADAPTER_CMD_VERSION);
    LINK_AdapterRequest(ADAPTER_REQ_ADAPTER, m, 16, -1);
    return m->bytes[LM_STATUS] == 1 && LINK_Get16(m, LM_DATA) == ADAPTER_VERSION ? 0 : 1;
}

int LINK_AdapterGeneration() { return g_ad.generation; }
std::int32_t LINK_AdapterAddress() { return g_ad.adapterAddress; }
int LINK_AdapterIsDebugInterface() { return g_ad.debugInterface; }
int LINK_AdapterIsParallelPort() { return g_ad.parallelPort; }
std::int32_t LINK_AdapterUseMask() { return g_ad.sharingMask; }
// The use mask times the generation: a second-generation adapter is slot 0 itself.
std::uint32_t LINK_AdapterSlotMask() {
    // For generation 2 the product shifts the mask up by one: a mask of 1 then allows slot 1, and
    // all ones leave out only slot 0.
    return static_cast<std::uint32_t>(g_ad.generation) * static_cast<std::uint32_t>(g_ad.sharingMask);
}
int LINK_AdapterConfigured() { return g_ad.present ? 1 : 0; }

void LINK_AdapterSetSharing(std::int32_t mask, int waitMs) {
    g_ad.sharingMask = mask;
    g_ad.mutexWaitMs = waitMs;
}
void LINK_AdapterSetCompression(int on) { g_ad.compress = on != 0; }

int LINK_AdapterOpenDiag(const char* path) {
    if (g_ad.diag) std::fclose(g_ad.diag);
    g_ad.diag = std::fopen(path, "w");
    return g_ad.diag != nullptr;
}

std::timed_mutex& LINK_AdapterMutex() { return g_adapterMutex; }

void LINK_FatalAdapterExit(const char* text) {
    HOST_ShutdownDrivers(2);
    HOST_Front().warningBox(text);
    HOST_FrontExit(2);
}

// Codes groups of one control word and its literals. Bit 31 says that the last literal repeats;
// bits 16 to 30 hold the repeats less one and the low bits the literals less one. The words 5 5 5
// 7 become 0x80010000, 5, 0, 7, and 16 is returned. A closed group saves at least one word, so the
// output never exceeds the input by more than one word.
int LINK_CompressWords(const std::uint32_t* in, int words, std::uint32_t* out) {
    if (words <= 0) return 0;
    int control = 0, o = 1, literals = 0, repeats = 0;
    std::uint32_t previous = ~in[0];
    // Fills in the control word reserved at the group's start and reserves the next one.
    auto close = [&](std::uint32_t word) {
        out[control] = word;
        control = o++;
        literals = 0;
    };
    for (int i = 0; i < words; ++i) {
        const std::uint32_t w = in[i];
        if (i > 0 && w == previous) {
            ++repeats;
            continue;
        }
        // Closing a group costs a new control word, so a single repeat followed by other data is
        // cheaper as a plain literal: 5 5 7 becomes 2, 5, 5, 7.
        if (repeats >= 2) {
            close(0x80000000u | static_cast<std::uint32_t>(repeats - 1) << 16 | static_cast<std::uint32_t>(literals - 1));
        } else if (repeats == 1) {
            out[o++] = previous;
            ++literals;
        }
        out[o++] = w;
        ++literals;
        repeats = 0;
        previous = w;
    }
    // At the end no further control word is needed, so here even one repeat is coded as a run.
    if (repeats >= 1) out[control] = 0x80000000u | static_cast<std::uint32_t>(repeats - 1) << 16 | static_cast<std::uint32_t>(literals - 1);
    else out[control] = static_cast<std::uint32_t>(literals - 1);
    return o * 4;
}

// Each pass consumes at least its control word, so the loop ends on any input. Both copies check
// their bounds: a group cut short yields the words it has, and output stops at maxWords. Returns
// bytes, not words.
int LINK_ExpandWords(const std::uint32_t* in, int bytes, std::uint32_t* out, int maxWords) {
    const int words = bytes / 4;
    int i = 0, o = 0;
    while (i < words) {
        const std::uint32_t c = in[i++];
        int literals, repeats = 0;
        if (c & 0x80000000u) {
            literals = static_cast<int>(c & 0x7FFF) + 1;
            repeats = static_cast<int>((c >> 16) & 0x7FFF) + 1;
        } else {
            literals = static_cast<int>(c) + 1;
        }
        for (int k = 0; k < literals && i < words && o < maxWords; ++k) out[o++] = in[i++];
        for (int k = 0; k < repeats && o > 0 && o < maxWords; ++k, ++o) out[o] = out[o - 1];
    }
    return o * 4;
}

int LINK_SimAdapterExchange(int code, LinkMessage* m, std::uint32_t lengths, std::int32_t address) {
    return Exchange(code, m, lengths, address);
}

// Null sends requests back to the simulation but leaves the present and debug interface settings
// as they are.
void LINK_AdapterSetTransport(AdapterTransport transport) {
    g_ad.transport = transport;
    if (transport) {
        g_ad.present = true;
        g_ad.debugInterface = 1;
    }
}

void LINK_SimAdapterSetModules(const std::vector<int>& types) {
    g_ad.types = types;
    g_ad.present = true;
}
const std::vector<int>& LINK_SimAdapterModules() { return g_ad.types; }
void LINK_SimAdapterSetKind(int debugInterface, int parallelPort) {
    g_ad.debugInterface = debugInterface;
    g_ad.parallelPort = parallelPort;
}
int LINK_SimAdapterSelects() { return g_ad.selects; }
void LINK_SimAdapterSetFarEnd(LinkFarEnd controller, LinkFarEnd modules) {
    g_ad.controller = controller;
    g_ad.modules = modules;
}

// Returns 0 for a line with another key, otherwise 1. For "SIMADAPTER=80:256K:LARGE PARALLEL" the
// list becomes one module of type 80, its model is configured with "256K:LARGE", and the parallel
// flag is set.
int LINK_SimAdapterConfigLine(const char* line) {
    static const char kKey[] = "SIMADAPTER=";
    if (std::strncmp(line, kKey, sizeof kKey - 1) != 0) return 0;
    const char* p = line + sizeof kKey - 1;
    std::vector<int> types;
    int parallel = 0;
    while (*p) {
        while (*p == ' ' || *p == ',') ++p;
        if (!*p) break;
        if (std::strncmp(p, "PARALLEL", 8) == 0) {
            parallel = 1;
            p += 8;
            continue;
        }
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // Text that is no number ends the parsing; the modules read so far are still installed.
        if (end == p) break;
        // Cut to a byte, because the identification record has one byte per slot.
        types.push_back(static_cast<int>(v & 0xFF));
        p = end;
        // A modelled module takes the settings behind its code ("80:256K:LARGE").
        std::string suffix;
        if (*p == ':')
            for (++p; *p && *p != ',' && *p != ' '; ++p) suffix += *p;
        // The model must be registered before the line is read, and its configure function must
        // not be null. It is called with an empty suffix when no settings follow the code.
        if (const SimModule* m = ModuleOfType(types.back())) m->configure(suffix.c_str());
    }
    LINK_SimAdapterSetModules(types);
    LINK_SimAdapterSetKind(0, parallel);
    return 1;
}

// The first registration of a type wins; later ones are ignored.
void LINK_SimAdapterRegisterModel(int type, LinkFarEnd answer, void (*configure)(const char* suffix)) {
    if (!ModuleOfType(type)) SimModules().push_back(SimModule{type, answer, configure});
}

void LINK_ResetAdapterForTests() {
    // The trace file and the lock have to go before the state is replaced, since g_ad holds the
    // only record of both.
    if (g_ad.diag) std::fclose(g_ad.diag);
    if (g_ad.mutexHeld) g_adapterMutex.unlock();
    g_ad = AdapterState{};
    LINK_ResetSimControllerForTests();
    LINK_ResetAdapterDriverForTests();
}
