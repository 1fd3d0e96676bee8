/*
 * Finds the memory modules on the module bus, tests them, programs their mapping words and control
 * lines, and passes memory messages on to them. EMU_ReadModuleList has to run first: it builds the
 * entry list in pairs, and the self test then adds the size and lane bits that the later routines
 * go by. EMU_SelectMapperModule sends the mapping words of the image and sequences the reset line
 * with them. EMU_SendMemoryToModules turns one address into a message for each interleaved entry.
 * Routines without a state parameter work on the shared g_mod, the others on the state they are
 * given.
 */
#include "link/modules.h"

#include <algorithm>
#include <cstring>

#include "core/timing.h"
#include "link/adapter.h"
#include "link/message.h"
#include "win/msgline.h"

namespace {

constexpr int kIdentifyLength = 17, kNoModules = 0xFF;
constexpr std::uint8_t kTypeBare = 0xFE, kTypeKind1 = 0xAA, kTypeKind3 = 0xAB, kTypeKind7 = 0xAC;
constexpr std::uint32_t kPatternLength = 16;
constexpr std::uint32_t kHighHalf = 0x80000, kAliasStep = 0x20000, kBlock = 0x100000;
constexpr std::uint32_t kWordLength = LINK_HEADER_SIZE + 4;
constexpr std::uint32_t kLinesSettle = 10;   // ms between the asserted and the released line

ModuleState g_mod;

bool IsHigh(std::size_t index) { return index & 1; }
std::int32_t Select(std::uint32_t entry) { return static_cast<std::int32_t>(entry & MOD_SELECT); }

// Only the header is zeroed; the data bytes keep what the buffer held, so a caller that sends data
// must fill them itself.
LinkMessage* Fresh(std::uint8_t command) {
    LinkMessage* m = LINK_GetModuleMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = command;
    return m;
}

// Writes or reads the test pattern of an address: 1 on a mismatch, -1 when the link failed.
int Check(std::uint32_t entry, std::uint32_t address, bool write) {
    std::uint8_t pattern[kPatternLength] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0xFF, 0x00, 0xFF};
    // The last four bytes are the address, low byte first (0x20000 gives 00 00 02 00). Two
    // addresses that reach the same cell therefore carry different patterns, and reading back the
    // first one shows the overlap.
    for (int k = 0; k < 4; ++k) pattern[12 + k] = static_cast<std::uint8_t>(address >> (8 * k));
    auto message = [&](std::uint8_t command) {
        LinkMessage* m = Fresh(command);
        LINK_Put32(m, LM_ADDRESS, address);
        LINK_Put32(m, LM_ACCESS, MOD_CLASS);
        LINK_Put32(m, LM_LENGTH, kPatternLength);
        LINK_Put32(m, LM_WIDTH, 1);
        LINK_Put32(m, LM_PWORD1, 1);
        return m;
    };
    if (write) {
        LinkMessage* m = message(MODMSG_WRITE);
        std::memcpy(m->data(), pattern, kPatternLength);
        LINK_SendModuleMessage(m, LINK_Lengths(LINK_HEADER_SIZE + kPatternLength, 16), Select(entry));
        if (m->bytes[LM_STATUS] != 1) return -1;
    }
    LinkMessage* m = message(MODMSG_READ);
    LINK_SendModuleMessage(m, LINK_Lengths(LINK_HEADER_SIZE + kPatternLength, LINK_HEADER_SIZE + kPatternLength),
                           Select(entry));
    if (m->bytes[LM_STATUS] != 1) return -1;
    return std::memcmp(m->data(), pattern, kPatternLength) != 0 ? 1 : 0;
}

// Tests one entry, adding the bits it finds: 1 passed, 0 failed.
int TestEntry(ModuleState& s, std::size_t i) {
    std::uint32_t& e = s.entries[i];
    LinkMessage* m = Fresh(MODMSG_IDENTIFY);
    LINK_SendModuleMessage(m, LINK_Lengths(16, LINK_HEADER_SIZE + 1), Select(e));
    if (m->bytes[LM_STATUS] != 1) return 0;
    // The low two bits of the identification byte are ignored. An H entry accepts only 0x80 and 0;
    // a value without a branch leaves both lane bits clear.
    const std::uint8_t k = m->data()[0] & 0xFC;
    if (IsHigh(i)) {
        if (k == 0x80 || k == 0) e |= MOD_LANE8;
    } else if (k == 4) {
        e |= MOD_LANE16;
    } else if (k == 0x20) {
        e |= MOD_LANE8 | MOD_LANE16;
    } else if (k == 0x40 || k == 0x24 || k == 0) {
        e |= MOD_LANE8;
    }
    const std::uint32_t b = IsHigh(i) ? kHighHalf : 0;
    // The braces fix the order: write at 128 KB, write at 384 KB, read 128 KB again. If the half
    // repeats every 256 KB, the second write has replaced the first pattern and c[2] becomes 1.
    // Reordering the three calls breaks the size detection.
    int c[3] = {Check(e, b + kAliasStep, true), Check(e, b + 3 * kAliasStep, true), Check(e, b + kAliasStep, false)};
    if (c[0] < 0 || c[1] < 0 || c[2] < 0) return 0;
    std::uint32_t step, base;
    if (c[2]) {   // the half repeats every 256 KB
        if ((e & (MOD_KIND2 | MOD_KIND4)) == (MOD_KIND2 | MOD_KIND4)) return 0;
        step = kAliasStep;
        // The small half is tested from 0x20000 up, the same offset EMU_SendMemoryToModules adds
        // for entries without MOD_1MB.
        base = b + kAliasStep;
    } else {
        e |= MOD_1MB;
        step = kHighHalf;
        base = b;
    }
    int blocks = 1;
    if (e & MOD_KIND4) {
        const int second = Check(e, base + kBlock, true);
        int r = second < 0 ? second : Check(e, base, true);
        if (second == 0 && r == 0) r = Check(e, base, false);
        if (second < 0 || r < 0) return 0;
        if (second || r) {
            e &= ~MOD_KIND2;
        } else {
            // Writes at 2 MB and 4 MB, then reads 2 MB again. On a module that repeats every 2 MB
            // the 4 MB pattern lands on the same cells, so r1 is 1 and two blocks are tested
            // instead of eight.
            int w1 = Check(e, base + 2 * kBlock, true), w2 = Check(e, base + 4 * kBlock, true);
            int r1 = Check(e, base + 2 * kBlock, false);
            if (w1 < 0 || w2 < 0 || r1 < 0) return 0;
            if (!w1 && !w2 && !r1) {
                e |= MOD_8MB;
                blocks = 8;
            } else {
                blocks = 2;
            }
        }
    }
    for (int j = 0; j < blocks; ++j) {
        const std::uint32_t at = base + static_cast<std::uint32_t>(j) * kBlock;
        // The full set of addresses is written before any is read back, so an address line that
        // has no effect shows up as a pattern overwritten by a later one. With a step of 0x20000
        // the offsets run 0x10, 0x20, up to 0x10000, one address line at a time.
        for (bool write : {true, false})
            for (std::uint32_t a = 16; a < step; a <<= 1)
                if (Check(e, at + a, write) != 0) return 0;
    }
    if (e & MOD_KIND1) {
        // This s is the message and hides the state parameter for the rest of the block.
        LinkMessage* s = Fresh(MODMSG_KIND_SETUP);
        s->data()[0] = s->data()[1] = 0;
        LINK_SendModuleMessage(s, LINK_Lengths(LINK_HEADER_SIZE + 2, 16), Select(e));
    }
    return 1;
}

// The index is that of the module's L entry, not a module number. The byte is remembered because
// EMU_SendMemoryToModules repeats it in the memory messages of MOD_KIND4 entries.
void SendControl(ModuleState& s, std::size_t module, std::uint8_t value) {
    s.control[module] = value;
    LinkMessage* m = Fresh(MODMSG_WORD);
    m->bytes[LM_SUBCODE] = MODMSG_CONTROL_SUBCODE;
    m->bytes[LM_PARAM1] = value;
    LINK_SendModuleMessage(m, LINK_Lengths(16, 16), Select(s.entries[module]));
}

}  // namespace

ModuleState& EMU_Modules() { return g_mod; }

void EMU_ReadModuleList(ModuleState& s, bool lastIsAdapter) {
    std::uint8_t record[kIdentifyLength + 1] = {};
    LINK_IdentifyAdapter(record);
    s.entries.clear();
    s.comModule = -1;
    s.firstModuleAddress = -1;
    if (record[0] == kNoModules) return;
    const std::uint32_t enabled = static_cast<std::uint32_t>(LINK_AdapterUseMask());
    const int skip = lastIsAdapter ? 1 : 0;
    // With lastIsAdapter the test looks one slot ahead, so the last slot before the 0xFF end mark
    // is left out: AA AB FE FF yields the slots AA and AB. At most 16 slots are read, which keeps
    // the shift by 15 - i in range.
    for (int i = 0; i < kIdentifyLength - 1 && record[i + skip] != kNoModules; ++i) {
        if (!(enabled >> i & 1)) continue;
        // The select word has a single zero bit, counted from the top: slot 0 gives 0x7FFF, slot 2
        // gives 0xDFFF.
        std::uint32_t word = 0xFFFFu & ~(1u << (15 - i));
        switch (record[i]) {
            case kTypeBare: break;
            case kTypeKind1: word |= MOD_KIND1; break;
            case kTypeKind3: word |= MOD_KIND1 | MOD_KIND2; break;
            case kTypeKind7: word |= MOD_KIND1 | MOD_KIND2 | MOD_KIND4; break;
            // An unknown type byte skips its slot, but later slots keep their own position and
            // select word.
            default: continue;
        }
        // Keeps every entry index within the image and control arrays, which are sized by
        // MOD_MAX_ENTRIES.
        if (s.entries.size() + 2 > MOD_MAX_ENTRIES) break;
        s.entries.push_back(word);
        s.entries.push_back(word);
    }
    if (!s.entries.empty()) s.firstModuleAddress = Select(s.entries[0]);
}

void EMU_ModuleSelfTest(ModuleState& s) {
    s.laneReversed = s.scannedOrder = 1;
    HOST_ShowBusy();
    // The test stops at the first failing entry. Entries behind it stay in the list without size
    // and lane bits.
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        if (!TestEntry(s, i)) {
            WIN_ShowMessage("#esi_selffail");
            return;
        }
    }
}

void EMU_ScanModules() {
    EMU_ReadModuleList(g_mod);
    EMU_ModuleSelfTest(g_mod);
    g_mod.configured = 0;
}

void EMU_ProgramModuleWords(int mode) {
    for (std::size_t i = 0; i < g_mod.entries.size(); i += 2) {
        std::uint32_t word = g_mod.image[i];
        LinkMessage* m = Fresh(MODMSG_WORD);
        // The sub-code is taken from the image word before the communication area bits are added,
        // so an unused module gets 0 even when it is the one holding that area. The additions stay
        // in the local word and never reach the image.
        const std::uint8_t sub = word ? static_cast<std::uint8_t>(mode) : 0;
        if (Select(g_mod.entries[i]) == g_mod.comModule && mode != 3) {
            const std::uint32_t s = g_mod.comStart;
            word |= 0x8000;
            if (g_mod.com1K) word |= 0x4000;
            // Start bits 12-22 go to word bits 5-15, and bit 11 goes inverted to bit 16. A start
            // of 0x1000 gives 0x801 << 5 = 0x10020. Bit 16 travels only in LM_DATA, since the two
            // parameter bytes hold the low 16 bits.
            word |= (((s >> 12) & 0x7FF) | ((s & 0x800) ? 0 : 0x800)) << 5;
            if ((word & 0x20FF) == 0x20CF && (s & (1u << 20))) word |= 0x1000;
            if ((word & 0x40) && (s & (1u << 19))) word |= 0x800;
            if (!(word & 0x40) && (s & (1u << 17))) word |= 0x800;
        }
        m->bytes[LM_SUBCODE] = sub;
        m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(word >> 8);
        m->bytes[LM_PARAM2] = static_cast<std::uint8_t>(word);
        LINK_Put32(m, LM_DATA, word);
        LINK_SendModuleMessage(m, LINK_Lengths(kWordLength, 16), Select(g_mod.entries[i]));
        if (sub) g_mod.configured = 1;
    }
}

void EMU_SetModuleLines(ModuleState& s, int run, int reset, int nmi) {
    for (std::size_t i = 0; i < s.entries.size(); i += 2) {
        // The polarity flags give the resting levels and the XOR flips an asserted line away from
        // its own. With both active low, run and reset set and no MOD_LANE16: 0x18, then 0x08,
        // then 0x48; releasing reset gives 0x58.
        std::uint8_t c = run ? 0 : 0x80;
        if (s.resetPol) c |= 0x10;
        if (s.nmiPol) c |= 0x08;
        if (reset) c ^= 0x10;
        if (nmi) c ^= 0x08;
        if (run) c |= (s.entries[i] & MOD_LANE16) ? 0x20 : 0x40;
        else c |= 0x60;
        SendControl(s, i, c);
    }
}

int EMU_SelectMapperModule(int mode) {
    if (mode) {
        // The mapping words go out before reset is asserted and released, so the target leaves
        // reset with the new mapping in place.
        EMU_ProgramModuleWords(mode);
        EMU_SetModuleLines(g_mod, mode, 1, 0);
        HOST_Sleep(kLinesSettle);
        EMU_SetModuleLines(g_mod, mode, 0, 0);
    } else {
        EMU_SetModuleLines(g_mod, 0, 1, 0);
        // Passing nmiPol as the NMI request leaves bit 0x08 clear for either polarity: an
        // active-low line is set and flipped back, an active-high one is never set.
        EMU_SetModuleLines(g_mod, 0, 1, g_mod.nmiPol);
        EMU_ProgramModuleWords(0);
    }
    g_mod.selectedMode = static_cast<std::uint8_t>(mode);
    return 0;
}

int EMU_PulseNmiBreak() {
    if (!g_mod.nmiBreak) return 0;
    EMU_SetModuleLines(g_mod, 1, 0, 1);
    HOST_Sleep(kLinesSettle);
    EMU_SetModuleLines(g_mod, 1, 0, 0);
    return 1;
}

void EMU_ApplyNmiPolarity() {
    // Sends both lines at rest under the current polarity. Without a selected mode nothing is
    // sent, because run = 1 would change the stopped state of the modules.
    if (g_mod.selectedMode) EMU_SetModuleLines(g_mod, 1, 0, 0);
}

void EMU_SendMemoryToModules(ModuleState& s, LinkMessage* m) {
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS), cls = LINK_Get32(m, LM_ACCESS);
    const std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    const std::uint32_t n = cls & MOD_SELECT, c = (cls >> 16) & 0xF;
    const bool write = m->bytes[LM_COMMAND] != MODMSG_READ;
    // Entry numbers start at 1; 0 or a number past the list is answered with status 0 and no
    // message goes out.
    if (n == 0 || n > s.entries.size()) {
        m->bytes[LM_STATUS] = 0;
        return;
    }
    auto entry = [&s](std::uint32_t k) { return s.entries[k - 1]; };
    auto control = [&s](std::uint32_t k) {
        return (s.entries[k - 1] & MOD_KIND4) ? s.control[(k - 1) & ~1u] : std::uint8_t{0};
    };
    const bool small = !(entry(n) & MOD_1MB);
    if (c == 0) {
        std::uint32_t x = address;
        // A small entry is reached from 0x20000 up: 0x1000 becomes 0x21000, and 0xA1000 for an
        // even n, which names an H half.
        if (small) x = x < kAliasStep ? x + kAliasStep : x | kHighHalf;
        if (!(n & 1)) x |= kHighHalf;
        m->bytes[LM_PARAM1] = control(n);
        LINK_Put32(m, LM_ADDRESS, x);
        LINK_Put32(m, LM_WIDTH, 1);
        LINK_Put32(m, LM_PWORD1, 1);
        LINK_Put32(m, LM_PWORD2, 0);
        LINK_SendModuleMessage(m, LINK_Lengths(write ? LINK_HEADER_SIZE + length : LINK_HEADER_SIZE,
                                               LINK_HEADER_SIZE + length), Select(entry(n)));
        LINK_Put32(m, LM_ADDRESS, address);
        return;
    }
    const bool oddBit = cls & 0x100000;
    // The address is split into a row and a byte position in it. With c = 2, address 5 and
    // reversed lanes, r = 1 and q = 2: entry n starts at buffer offset 0 in row 2, entry n + 1 at
    // offset 1 in row 3. LM_PWORD1 carries the stride, LM_PWORD2 that first offset.
    const std::uint32_t r = address % c, q = address / c;
    for (std::uint32_t j = 0; j < c && n + j <= s.entries.size(); ++j) {
        const std::uint32_t lane = s.laneReversed ? c - 1 - j : j;
        std::int32_t f = static_cast<std::int32_t>(lane) - static_cast<std::int32_t>(r);
        std::uint32_t row = q;
        if (f < 0) f += static_cast<std::int32_t>(c), ++row;
        // Row bits 19-21 move up by one to leave bit 19 free for choosing the H half; row 0x80000
        // becomes 0x100000.
        std::uint32_t a = (row & 0x7FFFF) | ((row & 0x380000) << 1);
        if (!((n + j) & 1)) a |= kHighHalf;
        if (small) a += kAliasStep;
        LINK_Put32(m, LM_ADDRESS, a);
        LINK_Put32(m, LM_WIDTH, 1);
        LINK_Put32(m, LM_PWORD1, c);
        LINK_Put32(m, LM_PWORD2, static_cast<std::uint32_t>(f));
        // The length counts from this entry's first offset and stops at 0, so a one-byte transfer
        // gives the second lane nothing to do.
        LINK_Put32(m, LM_LENGTH, length > static_cast<std::uint32_t>(f) ? length - static_cast<std::uint32_t>(f) : 0);
        m->bytes[LM_PARAM1] = control(n + j);
        const std::uint32_t keep = (j & 1) && oddBit ? 0x100000 : 0;
        LINK_Put32(m, LM_ACCESS, (cls & ~0x100000u) | keep);
        LINK_SendModuleMessage(m, LINK_Lengths(LINK_HEADER_SIZE + length, LINK_HEADER_SIZE + length), Select(entry(n + j)));
        if (m->bytes[LM_STATUS] != 1) return;
    }
    LINK_Put32(m, LM_ADDRESS, q);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_PWORD1, 1);
}

int EMU_MemoryModulesConfigured() { return g_mod.configured; }

void EMU_ResetModulesForTests() { g_mod = ModuleState{}; }
