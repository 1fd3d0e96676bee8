/*
 * Speeds up repeated loads by sending the target only what changed since the last one, as packets
 * that a small agent program unpacks there. DIFF_BeginLoad picks the mode, the record functions
 * collect the load in 16 KB pages, DIFF_Transfer brings it to the target, and DIFF_EndLoad keeps
 * it as the base for the next load. They must run in that order, because the transfer reads both
 * the current and the previous image from the shared g_d. The agent also computes page signatures,
 * which show whether the target still holds the previous image and, after sending, whether the new
 * one arrived. What cannot go through the agent is written as ordinary memory.
 */
#include "load/diff/diffload.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/files/file.h"
#include "core/memory.h"
#include "core/services.h"
#include "core/timing.h"
#include "debug/access.h"
#include "debug/system.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/target.h"
#include "load/load_internal.h"

namespace {

constexpr std::uint32_t kPage = 0x4000;
using Image = std::map<std::uint32_t, std::unique_ptr<std::uint8_t[]>>;   // page number -> 16 KB

// mode is 0 when off, 1 with the option but no previous image, and 2 with one. An agent access of
// 0 means that no range was given, and StartAgent then chooses the place. agentImage is a raw
// pointer released with std::free.
struct DiffState {
    int mode = 0;
    bool option = false;
    AddressValue agent{0, 0};
    std::uint32_t agentSize = 4096;
    AddressValue buffer{0, 0};
    std::uint32_t bufferSize = 61440;
    std::uint8_t* agentImage = nullptr;
    std::uint32_t agentImageSize = 0;
    Image current, previous;
};
DiffState g_d;

// The top 256 bytes of the buffer are kept for the agent's stack, which RunAgent starts at the
// buffer's end. The default 61440 leaves 61184 for packets and answers.
std::uint32_t DataSize() { return g_d.bufferSize - 256; }

// High byte first, for signatures and the return address; the packet stream uses Put32LE instead.
void Put32BE(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24), p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8), p[3] = static_cast<std::uint8_t>(v);
}
void Put32LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// New pages are zero filled, and whole pages are transferred later. A load that touches a few
// bytes of a page therefore sends zeros for the rest of it. Returns null if the page is absent and
// create is false, or if memory runs out.
std::uint8_t* Page(Image& image, std::uint32_t number, bool create) {
    auto it = image.find(number);
    if (it != image.end()) return it->second.get();
    if (!create) return nullptr;
    auto* page = new (std::nothrow) std::uint8_t[kPage]();
    if (!page) return nullptr;
    image[number].reset(page);
    return page;
}

// ---- Encoder ---------------------------------------------------------------------------------

struct Encoder {
    // Finished packets collect here while packet is the open one. limit includes the 0xFF end
    // mark, and needing more than maxPackets sets failed, on which both encoders return an empty
    // list.
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::uint8_t> packet;
    std::uint32_t limit, maxPackets;
    bool failed = false;

    void Header(std::uint32_t destination, std::uint32_t source) {
        packet.push_back(0xCC);
        packet.push_back(0);
        Put32LE(packet, destination);
        Put32LE(packet, source);
    }
    // Room for n more bytes and the end mark; else the packet is closed and the next one begins.
    void Room(std::uint32_t n, std::uint32_t destination, std::uint32_t source) {
        // Must be called before the bytes are appended. The addresses are those at which the next
        // item begins, since a new packet has to state its position afresh.
        if (packet.size() + n + 1 <= limit) return;
        Close();
        if (packets.size() >= maxPackets) failed = true;
        Header(destination, source);
        packet.insert(packet.end(), {0xCA, 0, 0xCB, 0});
    }
    void Close() {
        if (packet.empty()) return;
        packet.push_back(0xFF);
        packets.push_back(std::move(packet));
        packet.clear();
    }
    // Emits the shortest form for g unchanged bytes: 300 becomes C3 2C 01. Zero emits nothing.
    void Copy(std::uint32_t g) {
        if (!g) return;
        if (g <= 255) packet.insert(packet.end(), {0xC2, static_cast<std::uint8_t>(g)});
        else if (g <= 0xFFFF) packet.insert(packet.end(), {0xC3, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g >> 8)});
        else {
            packet.push_back(0xC4);
            Put32LE(packet, g);
        }
    }
    // n must be at least 1, because the short form stores n - 1 in the code byte: three bytes are
    // led by 0xA0, while 200 bytes are led by C0 C8.
    void Literal(const std::uint8_t* bytes, std::uint32_t n) {
        if (n <= 4) {
            packet.push_back(static_cast<std::uint8_t>(0x80 | ((n - 1) << 4)));
        } else if (n < 256) {
            packet.insert(packet.end(), {0xC0, static_cast<std::uint8_t>(n)});
        } else {
            packet.push_back(0xC1);
            Put32LE(packet, n);
        }
        packet.insert(packet.end(), bytes, bytes + n);
    }
};

}  // namespace

// Builds four words over the page: sum, exclusive or, a rotating hash, and a sum that rotates
// depending on the hash. CheckPages compares the result byte for byte with the agent's answer, so
// a change here needs the same change in the agent. An all-zero page gives 16 zero bytes.
void DIFF_PageSignature(const std::uint8_t* page, std::uint8_t out[16]) {
    std::uint32_t sum = 0, x = 0, c = 0, hash = 0;
    for (std::uint32_t i = 0; i < kPage; i += 4) {
        std::uint32_t w = std::uint32_t{page[i]} << 24 | std::uint32_t{page[i + 1]} << 16 |
                          std::uint32_t{page[i + 2]} << 8 | page[i + 3];
        sum += w;
        x ^= w;
        // Uses the hash as it was before this word, so this line must stay ahead of the hash
        // update.
        c = ((hash & 0x80000000u) ? (c << 1 | c >> 31) : c) + w;
        hash = (hash << 1 | hash >> 31) ^ w;
    }
    Put32BE(out, sum), Put32BE(out + 4, x), Put32BE(out + 8, hash), Put32BE(out + 12, c);
}

// Describes the new bytes as copies of unchanged stretches and literals for the rest. Identical
// input still yields one packet, with just a header and end mark, so an empty list means failure.
std::vector<std::vector<std::uint8_t>> DIFF_EncodeDelta(std::uint32_t destination, std::uint32_t source,
                                                         const std::uint8_t* newBytes, const std::uint8_t* oldBytes,
                                                         std::uint32_t length, std::uint32_t packetLimit,
                                                         std::uint32_t maxPackets) {
    Encoder e{{}, {}, packetLimit, maxPackets};
    e.Header(destination, source);
    std::uint32_t g = 0;   // equal bytes not yet emitted
    for (std::uint32_t i = 0; i < length && !e.failed;) {
        if (newBytes[i] == oldBytes[i]) {
            ++g, ++i;
            continue;
        }
        // A literal run up to the first place where old and new agree in two consecutive bytes.
        std::uint32_t n = 1;
        // A single equal byte stays inside the literal, as a separate copy would cost more than
        // the byte itself. Old 1 2 3 4 5 6 and new 9 2 8 4 5 6 give one literal 9 2 8, coded A0 09
        // 02 08.
        while (i + n < length && !(newBytes[i + n] == oldBytes[i + n] &&
                                   (i + n + 1 >= length || newBytes[i + n + 1] == oldBytes[i + n + 1])))
            ++n;
        // The 32 bytes held back let the longest literal fit a fresh packet: 14 bytes of opening,
        // 12 for the copy and literal codes and 1 end mark make 27.
        const std::uint32_t room = e.limit > 32 ? e.limit - 32 : 1;
        if (n > room) n = room;
        // The position is that of the pending copy, not of the literal, because the copy goes into
        // the new packet too.
        e.Room(n + 12, destination + i - g, source + i - g);
        if (destination == source && g) {
            e.Copy(g);
        } else {
            e.Copy(g);
        }
        g = 0;
        e.Literal(newBytes + i, n);
        i += n;
    }
    // In place, trailing equal bytes are already right in the target and need no copy. A different
    // destination still lacks them.
    if (destination != source && g) e.Copy(g);
    e.Close();
    if (e.failed) return {};
    return e.packets;
}

// Codes bytes without an old image, as literals whose last byte may repeat. The bytes 1 2 2 2 2 2
// become C8 00 01, then C8 04 02: one byte 2 and four repeats.
std::vector<std::vector<std::uint8_t>> DIFF_EncodeNew(std::uint32_t destination, const std::uint8_t* bytes,
                                                       std::uint32_t length, std::uint32_t packetLimit,
                                                       std::uint32_t maxPackets) {
    Encoder e{{}, {}, packetLimit, maxPackets};
    e.Header(destination, 0);
    for (std::uint32_t i = 0; i < length && !e.failed;) {
        // The literal part runs up to a byte that its two successors repeat.
        std::uint32_t n = 1;
        while (i + n < length && !(i + n + 2 < length && bytes[i + n] == bytes[i + n + 1] && bytes[i + n] == bytes[i + n + 2]))
            ++n;
        const std::uint32_t room = e.limit > 32 ? e.limit - 32 : 1;
        if (n > room) n = room;
        // Counts how often the last literal byte repeats directly after the literal.
        std::uint32_t f = 0;
        while (i + n + f < length && bytes[i + n + f] == bytes[i + n - 1]) ++f;
        const std::uint32_t run = f;
        e.Room(n + 12, destination + i, i);
        // The short form holds one to four literal bytes and up to 255 repeats in a single code.
        // Longer literals have no repeat count, so their repeats are all left to the loop below.
        if (n < 5) {
            e.packet.push_back(static_cast<std::uint8_t>(0xC8 | ((n - 1) << 4)));
            std::uint32_t first = f < 255 ? f : 255;
            e.packet.push_back(static_cast<std::uint8_t>(first));
            e.packet.insert(e.packet.end(), bytes + i, bytes + i + n);
            f -= first;
        } else {
            e.Literal(bytes + i, n);
        }
        const std::uint8_t last = bytes[i + n - 1];
        std::uint32_t rest = f;
        while (rest) {
            std::uint32_t k = rest < 256 ? rest : 256;
            // The position skips the repeats already coded. With one literal byte and 300 repeats,
            // 255 went into the first code, so the remaining 45 start 256 bytes after i.
            e.Room(3, destination + i + n + (run - rest), i + n + (run - rest));
            e.packet.insert(e.packet.end(), {0xC8, static_cast<std::uint8_t>(k - 1), last});
            // 0xC8 with k-1 copies after the literal byte writes k bytes.
            rest -= k;
        }
        // Advances by run, since f was reduced when the short form took its share.
        i += n + run;
    }
    e.Close();
    if (e.failed) return {};
    return e.packets;
}

// ---- The option and the writer's side -------------------------------------------------------------

bool LOAD_NextArgumentIsFile() {
    // Peeks at the next word without moving the cursor. A word with a leading slash is not taken
    // as a file.
    const char* p = CBF_Cursor();
    while (*p == ' ' || *p == '\t') ++p;
    std::string name;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') name += *p++;
    if (name.empty() || name[0] == '/') return false;
    std::string withExtension = name;
    // Only a dot after the last slash counts as an extension, so dir.v1/agent is also tried as
    // dir.v1/agent.bnk.
    if (name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
        withExtension += ".bnk";
    const bool hadError = FILE_LastError() != 0;
    for (const std::string& n : {name, withExtension}) {
        if (FileObject* f = FILE_Open(n.c_str(), FILE_FLAG_READ)) {
            FILE_Close(f);
            return true;
        }
    }
    // The probe's "not found" is no error of the command: a later read would report it.
    if (!hadError) FILE_ClearError();
    return false;
}

// Takes up to two address ranges, agent then buffer, followed by the agent's file. The settings
// start from their defaults at each use, while the previous image stays.
int LOAD_OptDiffLoad(CommandValue) {
    g_d.option = true;
    g_d.agent = AddressValue{0, 0};
    g_d.agentSize = 4096;
    g_d.buffer = AddressValue{0, 0};
    g_d.bufferSize = 61440;
    int ranges = 0;
    for (int i = 0; i < 2 && !LOAD_NextArgumentIsFile(); ++i) {
        std::uint32_t type = CBF_ReadArgument(PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY | CBF_ARG_SIMPLE | CBF_ARG_OPTIONS);
        if (type != PAR_BIT_ADDRRANGE) break;
        const ExprValue& r = CBF_Result();
        AddressValue start{static_cast<std::uint32_t>(r.value.adrr.elemente[0].address), r.value.adrr.elemente[0].access};
        // The range end is inclusive, and the size is rounded down to a multiple of 8: 0x1000 to
        // 0x1FFA spans 0xFFB bytes and gives 0xFF8.
        std::uint32_t size = static_cast<std::uint32_t>(r.value.adrr.elemente[1].address - start.offset + 1) & ~7u;
        if (i == 0) g_d.agent = start, g_d.agentSize = size;
        else g_d.buffer = start, g_d.bufferSize = size;
        ++ranges;
    }
    // A single range is shared out: the first 4096 bytes for the agent, the rest for the buffer.
    // The range 0x2000 to 0x11FFF puts the buffer at 0x3000 with 0xF000 bytes. bufferSize must be
    // computed before agentSize is overwritten.
    if (ranges == 1) {
        g_d.buffer = AddressValue{g_d.agent.offset + 4096, g_d.agent.access};
        g_d.bufferSize = g_d.agentSize - 4096;
        g_d.agentSize = 4096;
    }
    if (ranges) {
        if (!g_d.agent.access) g_d.agent.access = ACCESS_P;
        if (!g_d.buffer.access) g_d.buffer.access = ACCESS_D;
        char name[256] = {};
        CBF_ReadFileArg(name, 12 | CBF_FILE_OPTIONAL);
        // The name is parsed in either case, but the file is read only when the command is really
        // executed.
        if (CBF_ExecuteMode()) g_d.agentImageSize = LOAD_ReadFileToBuffer(name, &g_d.agentImage);
    }
    return 0;
}

int DIFF_Mode() { return g_d.mode; }

// Splits the block at page borders: 0x20 bytes at 0x3FF0 put 0x10 into page 0 and 0x10 into page
// 1. Later data replaces earlier data at the same address. Returns 1, or -1 with writeError set
// when memory runs out.
int DIFF_RecordBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t a = address + done;
        std::uint8_t* page = Page(g_d.current, a / kPage, true);
        if (!page) {
            LOAD_Writer().writeError = 1;
            MEM_ShowOutOfMemory();
            return -1;
        }
        std::uint32_t n = std::min(length - done, kPage - a % kPage);
        std::memcpy(page + a % kPage, data + done, n);
        done += n;
    }
    return 1;
}

int DIFF_RecordFill(std::uint32_t address, std::uint32_t count, std::uint8_t byte) {
    std::vector<std::uint8_t> bytes(count, byte);
    return DIFF_RecordBlock(address, count, bytes.data());
}

void DIFF_BeginLoad() {
    // Drops pages left by a load that ended before DIFF_EndLoad.
    g_d.current.clear();
    g_d.mode = g_d.option ? (g_d.previous.empty() ? 1 : 2) : 0;
}

// A load without the option leaves the previous image alone. It may then be out of date, which the
// signature check in TransferRange finds out before any delta is built on it.
void DIFF_EndLoad() {
    if (!g_d.mode) return;
    g_d.previous = std::move(g_d.current);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    g_d.current.clear();
    g_d.mode = 0;
}

// Keeps the previous image and the agent's settings for a later load.
void DIFF_Reset() { g_d.option = false; g_d.mode = 0; }

void DIFF_ResetForTests() {
    std::free(g_d.agentImage);
    g_d = DiffState{};
}

// ---- The transfer ---------------------------------------------------------------------------------

namespace {

// Has no result to test: callers count on LOAD_Abort ending the load when a piece fails.
void WriteOrRaise(AddressValue a, const std::uint8_t* data, std::uint32_t length, int width) {
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t n = std::min<std::uint32_t>(length - done, 4096);
        LinkMessage* m = EMU_WriteMemory(AddressValue{a.offset + done, a.access}, n, width, data + done, 0, 0);
        if (LINK_Status(m) != 1) {
            EMU_SetError(LINK_Status(m));
            EMU_ShowError();
            LOAD_Abort();
        }
        done += n;
    }
}

// Sets up a call by hand: the return address goes into the last word of the buffer, the stack
// pointer points at it, and ER0 passes the buffer address. With the agent at 0x100000 and default
// sizes the stack is 0x10FFFC and the return address 0x100FF0.
void RunAgent() {
    const std::uint32_t stack = g_d.buffer.offset + g_d.bufferSize - 4;
    std::uint8_t ret[4];
    Put32BE(ret, g_d.agent.offset + g_d.agentSize - 16);
    WriteOrRaise(AddressValue{stack, g_d.buffer.access}, ret, 4, 4);
    LINK_WriteRegisterValue(0, REG_ER0, 0xFFFFFFFFu, g_d.buffer.offset);
    LINK_WriteRegisterValue(0, REG_SP, 0xFFFFFFFFu, stack);
    // An agent that has not returned after 20 s is "emulator running", and the load ends.
    if (LINK_RunTargetCall(0x408, g_d.agent.offset, 20000, 2) != 1) {
        EMU_SetError(EMU_ERR_RUN);
        EMU_ShowError();
        LOAD_Abort();
    }
}

void StartAgent(std::uint32_t defaultAddress) {
    // With no range given, agent and buffer go right behind the highest run, where they overlap
    // none of the pages being loaded.
    if (!g_d.agent.access) {
        g_d.agent = AddressValue{defaultAddress, LOAD_Options().baseAddress.access};
        g_d.buffer = AddressValue{g_d.agent.offset + g_d.agentSize, g_d.agent.access};
    }
    const std::uint32_t size = (g_d.agentImageSize + 7) & ~7u;
    if (!size) LOAD_Error("#emu_nodiffagent");
    // The last 16 bytes of the agent's area belong to the return trap, so 4096 bytes hold an image
    // of at most 4080 after rounding.
    if (size > g_d.agentSize - 16) LOAD_Error("#emu_tldiffagent");
    WriteOrRaise(g_d.agent, g_d.agentImage, size, 4);
    // The debugger's software-breakpoint instruction as the agent's return trap.
    const CpuProperties& cpu = EMU_CpuProperties();
    std::uint8_t trap[4];
    for (int i = 0; i < 4; ++i) trap[i] = cpu.breakOpcode[i % 2];
    // This address must equal the return address that RunAgent puts on the stack.
    WriteOrRaise(AddressValue{g_d.agent.offset + g_d.agentSize - 16, g_d.agent.access}, trap, 4, 4);
}

}  // namespace

namespace {

// Areas that merely touch do not overlap. The access class is not compared.
bool Overlaps(std::uint32_t start, std::uint32_t length, AddressValue area, std::uint32_t size) {
    return start < area.offset + size && area.offset < start + length;
}

// Per page of the run: 0 the target holds `image` there, 1 it differs, 2 it must be written
// normally (it overlaps the agent or the buffer).
std::vector<int> CheckPages(Image& image, std::uint32_t start, std::uint32_t length) {
    std::vector<int> states;
    const std::uint32_t pages = length / kPage;
    // Each page's answer takes 16 bytes and a batch must fit the buffer below the stack: 61184 /
    // 16 gives 3824 pages.
    const std::uint32_t batch = std::max<std::uint32_t>(1, DataSize() / 16);
    for (std::uint32_t first = 0; first < pages; first += batch) {
        const std::uint32_t n = std::min(batch, pages - first);
        // The count goes low byte first, so 3 pages give CE 03 00. The fixed 0x00, 0x40 spell
        // 0x4000 the same way, the value of kPage, and have to change with it.
        std::uint8_t request[16] = {0xCE, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x00, 0x40};
        const std::uint32_t at = start + first * kPage;
        for (int i = 0; i < 4; ++i) request[5 + i] = static_cast<std::uint8_t>(at >> (8 * i));
        WriteOrRaise(g_d.buffer, request, 16, 0);
        RunAgent();
        std::vector<std::uint8_t> answer(n * 16);
        // The answer is read from the start of the buffer, where the request was.
        if (EMU_ReadMemoryBlock(g_d.buffer, n * 16, 0, answer.data()) != 1) {
            EMU_ShowError();
            LOAD_Abort();
        }
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t address = at + k * kPage;
            if (Overlaps(address, kPage, g_d.buffer, g_d.bufferSize) || Overlaps(address, kPage, g_d.agent, g_d.agentSize)) {
                states.push_back(2);
                continue;
            }
            // A page missing from the image keeps the zero signature, which is that of an all-zero
            // page. This agrees with Bytes, which supplies zeros for it.
            std::uint8_t want[16] = {};
            if (const std::uint8_t* page = Page(image, address / kPage, false)) DIFF_PageSignature(page, want);
            states.push_back(std::memcmp(want, answer.data() + 16 * k, 16) == 0 ? 0 : 1);
        }
    }
    return states;
}

// Joins the pages into one block. start must lie on a page border, since each page is copied from
// its first byte.
std::vector<std::uint8_t> Bytes(Image& image, std::uint32_t start, std::uint32_t length) {
    std::vector<std::uint8_t> out(length);
    for (std::uint32_t done = 0; done < length; done += kPage)
        if (const std::uint8_t* page = Page(image, (start + done) / kPage, false))
            std::memcpy(out.data() + done, page, std::min(kPage, length - done));
    return out;
}

int SendPackets(const std::vector<std::vector<std::uint8_t>>& packets) {
    for (const auto& p : packets) {
        std::vector<std::uint8_t> padded(p);
        // Rounds up to 8 bytes with the end mark's value, so 11 bytes become 16. The limit in
        // TransferRange leaves 16 bytes for this.
        padded.resize((padded.size() + 7) & ~std::size_t{7}, 0xFF);
        WriteOrRaise(g_d.buffer, padded.data(), static_cast<std::uint32_t>(padded.size()), 0);
        RunAgent();
        LOAD_ShowProgressText(-1, "loading differential...");
        if (HOST_CheckBreak(1)) return 1;
    }
    return 0;
}

// Returns 1 only for a user break. A failed write returns 0 and is reported through writeError.
int WriteNormally(std::uint32_t start, std::uint32_t length) {
    LOAD_ShowProgressText(-1, "loading full...");
    std::vector<std::uint8_t> bytes = Bytes(g_d.current, start, length);
    const std::uint32_t block = LOAD_Context().blockSize;
    for (std::uint32_t done = 0; done < length; done += block) {
        std::uint32_t n = std::min(block, length - done);
        LinkMessage* m = EMU_WriteMemory(AddressValue{start + done, LOAD_Options().baseAddress.access}, n, 0,
                                         bytes.data() + done, 0, 0);
        if (LINK_Status(m) != 1) {
            LOAD_Writer().writeError = 1;
            return 0;
        }
        if (HOST_CheckBreak(1)) return 1;
    }
    return 0;
}

// Returns 0 when done, 1 on a user break, and -1 if the pages fall into more than 1024 records,
// before anything of this range is sent.
int TransferRange(std::uint32_t start, std::uint32_t length) {
    LOAD_ShowProgressText(-1, "checking differential...");
    std::vector<int> states = CheckPages(g_d.previous, start, length);
    struct Record {
        std::uint32_t start, length;
        int state;
    };
    std::vector<Record> records;
    for (std::uint32_t i = 0; i < states.size(); ++i) {
        // Neighbouring pages in the same state form one record: states 0 0 1 0 give lengths
        // 0x8000, 0x4000 and 0x4000.
        if (!records.empty() && records.back().state == states[i]) records.back().length += kPage;
        else records.push_back({start + i * kPage, kPage, states[i]});
    }
    if (records.size() > 1024) return -1;
    bool sent = false;
    const std::uint32_t limit = DataSize() - 16;
    // The pass number is the state it handles: 0 sends deltas where the target holds the previous
    // image, 1 sends run-length packets where it differs. Records that do not pack well change to
    // state 2 and wait for the normal write.
    for (int pass = 0; pass < 2; ++pass) {
        for (Record& r : records) {
            if (r.state != pass) continue;
            std::vector<std::uint8_t> now = Bytes(g_d.current, r.start, r.length);
            std::vector<std::vector<std::uint8_t>> packets;
            // Caps the packets near half the record's size. For 1 MB and 61184 data bytes this is
            // 524288 / 61184 = 8, plus 1, so 9.
            const std::uint32_t allowed = (r.length / 2) / DataSize() + 1;
            if (pass == 0) {
                std::vector<std::uint8_t> before = Bytes(g_d.previous, r.start, r.length);
                packets = DIFF_EncodeDelta(r.start, r.start, now.data(), before.data(), r.length, limit, allowed);
            } else {
                packets = DIFF_EncodeNew(r.start, now.data(), r.length, limit, allowed);
                std::size_t total = 0;
                for (const auto& p : packets) total += p.size();
                if (total > r.length / 2) packets.clear();
            }
            if (packets.empty()) {
                r.state = 2;
                continue;
            }
            if (SendPackets(packets)) return 1;
            sent = true;
        }
    }
    // Signs the sent pages again, now against the new image. This runs the agent, so it must come
    // before the normal writes, which may overwrite the agent or its buffer.
    if (sent) {
        for (const Record& r : records) {
            if (r.state == 2) continue;
            for (int s : CheckPages(g_d.current, r.start, r.length))
                if (s != 0) LOAD_Error("#emu_diffldfail");
        }
    }
    for (const Record& r : records)
        if (r.state == 2 && WriteNormally(r.start, r.length)) return 1;
    return 0;
}

}  // namespace

int DIFF_Transfer() {
    struct Run {
        std::uint32_t start, length;
    };
    std::vector<Run> runs;
    // The map yields pages in ascending order, so comparing with the last run is enough. Pages 2,
    // 3 and 5 give a run at 0x8000 of length 0x8000 and one at 0x14000 of length 0x4000.
    for (const auto& [number, page] : g_d.current) {
        const std::uint32_t address = number * kPage;
        if (!runs.empty() && runs.back().start + runs.back().length == address) runs.back().length += kPage;
        else runs.push_back({address, kPage});
    }
    if (runs.size() > 1024) LOAD_Error("#emu_difftoocplx");
    // Leaves before runs.back() is used, and an empty load needs no agent.
    if (runs.empty()) return 0;
    StartAgent(runs.back().start + runs.back().length);
    for (const Run& r : runs) {
        int result = TransferRange(r.start, r.length);
        if (result == 1) return 1;
        // A range too fragmented for packets sends the whole load the normal way, including runs
        // already transferred.
        if (result < 0) {
            for (const Run& all : runs)
                if (WriteNormally(all.start, all.length)) return 1;
            return 0;
        }
    }
    return 0;
}
