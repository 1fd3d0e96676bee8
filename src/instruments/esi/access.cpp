// The EPROM simulator's access layer: its lanes and modes, its addresses and their text forms,
// the translation through its map and the memory messages spread over interleaved lanes.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/numformat.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "instruments/esi/esi.h"
#include "link/adapter.h"
#include "link/message.h"
#include "link/simmodules/esi/esi_wire.h"
#include "win/msgline.h"
#include "win/output.h"

namespace {

// The one state of the simulator. ESI() hands out a reference to it, so what the map, data and
// device code change there is seen here at once.
EsiState g_esi;

constexpr std::uint32_t kLinesSettle = 10;   // ms between the asserted and the released reset
constexpr std::uint32_t kBankWordLength = LINK_HEADER_SIZE + 4;
constexpr std::uint32_t kStatusLength = 16;
constexpr std::uint32_t kSpan = 0x40000000u;   // the longest translation
constexpr std::uint32_t kTranslationWindow = 0x10000;   // a lane translation stops at 64 KB boundaries

// Lanes count from 1, entries from 0. Lane 0 would index far outside the list, so callers check
// for 1 to ESI_LaneCount() first, as ESI_TranslateAddress does.
std::uint32_t Lane(std::uint32_t n) { return g_esi.modules.entries[n - 1]; }

// Only the header is cleared. Data bytes keep what the buffer held, so a sender fills in the ones
// that its lengths cover.
LinkMessage* Fresh(std::uint8_t command) {
    LinkMessage* m = LINK_GetModuleMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = command;
    return m;
}

// The bank word of the lane that holds the monitor's communication area also tells the module
// where the area lies and how large it is.
std::uint32_t WithComArea(std::uint32_t c) {
    const ModuleState& s = g_esi.modules;
    const std::uint32_t a = s.comStart;
    c |= 0x8000;
    if (s.com1K) c |= 0x4000;
    // Address bits 12 to 22 move to bits 17 to 27, and bit 11 goes inverted to bit 16. A start of
    // 0x1000 adds 0x30000, a start of 0x1800 adds 0x20000.
    c |= ((a & 0x7FF000) | (~a & 0x800)) << 5;
    // The test sees only bits 0 to 7 and bit 13, which the steps above leave as the bank word had
    // them.
    if ((c & 0x20FF) == 0x20CF && (a & 0x100000)) c |= 0x1000;
    // Bit 6 of the bank word chooses the address bit that sets 0x800: bit 19 when it is set, bit
    // 17 when it is clear. A start of 0x20000 therefore sets it only with 0x40 clear.
    if (((c & 0x40) && (a & 0x80000)) || (!(c & 0x40) && (a & 0x20000))) c |= 0x800;
    return c;
}

std::string Hex8(std::uint32_t v) {
    char b[16];
    return std::string(b, static_cast<std::size_t>(WIN_FormatHex8(b, v)));
}
std::string Hex0x(std::uint32_t v) {
    char b[16];
    return std::string(b, static_cast<std::size_t>(WIN_FormatHex0x(b, v)));
}

}  // namespace

EsiState& ESI() { return g_esi; }

// ---- Modules ----------------------------------------------------------------------------------

int ESI_LaneCount() { return static_cast<int>(g_esi.modules.entries.size()); }

// The first matching flag decides, so an entry with several flags gets the size of the topmost
// test. ESI_TranslateAddress limits lane addresses with this value.
std::uint32_t ESI_LaneSize(std::uint32_t e) {
    if (e & MOD_8MB) return 0x800000;
    if (e & MOD_KIND2) return 0x100000;
    if (e & MOD_1MB) return 0x80000;
    return 0x20000;
}

// Tests the flags in the same order as ESI_LaneSize, but shows a different figure: an entry
// without flags has 0x20000 bytes (128K) in a lane and reads 256K. The texts are all six
// characters wide.
const char* ESI_ModuleSizeText(std::uint32_t e) {
    if (e & MOD_8MB) return " 8192K";
    if (e & MOD_KIND2) return " 2048K";
    if (e & MOD_1MB) return " 1024K";
    return "  256K";
}

int ESI_ResetModules() {
    ModuleState& s = g_esi.modules;
    EMU_ReadModuleList(s, false);
    EMU_ModuleSelfTest(s);
    s.laneReversed = 0;   // the simulator interleaves in the normal order until MAP.SWAP
    // Until bank words with a nonzero subcode go out again, ESI_PollModuleStatus answers 1 without
    // asking the modules.
    s.configured = 0;
    return ESI_LaneCount();
}

void ESI_SendBankWords(int mode) {
    ModuleState& s = g_esi.modules;
    // Entries come in pairs behind one select value, and the bank word of a pair stands at its
    // even index.
    for (std::size_t i = 0; i < s.entries.size(); i += 2) {
        const std::uint32_t bank = s.image[i];
        const std::int32_t select = static_cast<std::int32_t>(s.entries[i] & MOD_SELECT);
        // The communication area goes only to its own module, and mode 3 leaves it out, so there
        // the plain bank word is sent.
        const std::uint32_t word = select == s.comModule && mode != 3 ? WithComArea(bank) : bank;
        LinkMessage* m = Fresh(MODMSG_WORD);
        // A module without a bank word gets subcode 0 whatever the mode. If no module has one,
        // configured stays as it was.
        const std::uint8_t sub = bank ? static_cast<std::uint8_t>(mode) : 0;
        m->bytes[LM_SUBCODE] = sub;
        // The low 16 bits travel in the parameters, high byte first, and the whole word in the
        // data: 0x000380CF gives 0x80 and 0xCF.
        m->bytes[LM_PARAM1] = static_cast<std::uint8_t>(word >> 8);
        m->bytes[LM_PARAM2] = static_cast<std::uint8_t>(word);
        LINK_Put32(m, LM_DATA, word);
        LINK_SendModuleMessage(m, LINK_Lengths(kBankWordLength, 16), select);
        if (sub) s.configured = 1;
    }
}

void ESI_SendControlLines(int mode, int reset, int nmi) { EMU_SetModuleLines(g_esi.modules, mode, reset, nmi); }

// Going up, the bank words are in place before reset is asserted, held for the settle time and
// released. Going down, reset is asserted first and the bank words are withdrawn last, so the
// memory does not vanish under a target that is out of reset.
void ESI_SelectModule(int mode) {
    ModuleState& s = g_esi.modules;
    if (mode) {
        ESI_SendBankWords(mode);
        ESI_SendControlLines(mode, 1, 0);
        HOST_Sleep(kLinesSettle);
        ESI_SendControlLines(mode, 0, 0);
    } else {
        ESI_SendControlLines(0, 1, 0);
        ESI_SendControlLines(0, 1, s.nmiPol);
        ESI_SendBankWords(0);
    }
    // Set only after all messages are out. ESI_Running reads this byte, so it must not be set
    // ahead of the hardware.
    s.selectedMode = static_cast<std::uint8_t>(mode);
}

bool ESI_Running() { return g_esi.modules.selectedMode != 0; }

// Combines the status of the modules that have a bank word. The return value is the power bit,
// while the callback depends on the run bit. Without a configuration the answer is 1.
int ESI_PollModuleStatus(bool act, void (*powerFail)()) {
    ModuleState& s = g_esi.modules;
    if (!s.configured) return 1;
    std::uint8_t run = 1, power = 1;
    for (std::size_t i = 0; i < s.entries.size(); i += 2) {
        if (!s.image[i]) continue;
        LinkMessage* m = Fresh(MODMSG_IDENTIFY);
        LINK_SendModuleMessage(m, LINK_Lengths(kStatusLength, LINK_HEADER_SIZE + ESI_STATUS_BYTES),
                               static_cast<std::int32_t>(s.entries[i] & MOD_SELECT));
        // A failed message ends the poll with the power seen so far and without the callback, so a
        // failure at the first module still returns 1.
        if (m->bytes[LM_STATUS] != 1) return power;
        // Both values start at 1, so the ANDs keep bit 0 alone, and one module with that bit clear
        // brings the result to 0.
        run &= m->data()[ESI_STATUS_RUN];
        power &= m->data()[ESI_STATUS_POWER];
    }
    if (act && s.selectedMode && !run && powerFail) powerFail();
    return power;
}

// ---- Error state ------------------------------------------------------------------------------

int ESI_SetErrorState(int code) {
    // Code 1 means no error, and 0 is stored as 1, so stateCode never becomes 0 here.
    if (code == 0) code = 1;
    g_esi.stateCode = code;
    // Codes from 128 up also take the simulator down. The flag stops a second deselection when an
    // error arises while the first one is still sending its messages.
    if (code >= 128 && !g_esi.deselecting) {
        g_esi.deselecting = true;
        ESI_SelectModule(0);
        g_esi.deselecting = false;
    }
    return code;
}

const char* ESI_StateKey() {
    switch (g_esi.stateCode) {
    case 1: return "";
    case 2: return "#emu_errrun";
    case 128: return "#emu_errpwrf";
    case 135: return "#emu_errcnf";
    case 138: return "#emu_errsysm";
    default: break;
    }
    // Static, so that the text outlives this call. Code 15 becomes "0F".
    static char code[4];
    std::snprintf(code, sizeof code, "%02X", g_esi.stateCode & 0xFF);
    WIN_SetMessageParameter(code);
    return "#emu_errfatal";
}

// Does nothing for code 1, so it can follow an operation that may have succeeded.
void ESI_RaiseState() {
    if (g_esi.stateCode > 1) CBF_RaiseError(ESI_StateKey());
}

// ---- Addresses -----------------------------------------------------------------------------------

std::uint32_t ESI_ReadAccessClassPrefix() {
    CBF_SkipBlanks();
    const char* start = CBF_Cursor();
    const char* p = start;
    while (*p && *p != ' ' && *p != ',' && *p != '/' && *p != ':') ++p;
    // Only a colon makes the word a prefix. Otherwise the cursor has moved over blanks alone, and
    // the argument reader gets the whole word.
    if (*p != ':') return ESI_PLAIN_CLASS;
    std::string prefix(start, p);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::uint32_t access = 0;
    // Lanes are numbered in L and H pairs: E1L is 1, E1H is 2, E2L is 3 and E9H is 18, each added
    // to ESI_LANE_CLASS.
    if (prefix == "C") access = ESI_PLAIN_CLASS;
    else if (prefix.size() == 3 && prefix[0] == 'E' && prefix[1] >= '1' && prefix[1] <= '9' &&
             (prefix[2] == 'L' || prefix[2] == 'H'))
        access = ESI_LANE_CLASS + 2u * static_cast<std::uint32_t>(prefix[1] - '0') - (prefix[2] == 'L' ? 1u : 0u);
    // A zero class here means an unknown prefix. The cursor is moved past the colon only after
    // this check.
    if (!access) CBF_RaiseAtArgument("##esi_wrongaccess");
    CBF_SetCursor(p + 1);
    return access;
}

// The prefix is read before the argument and its class is then stamped on the result. An empty
// argument gets it too, and a range gets it on every element. Results of other types stay as read.
std::uint32_t ESI_ReadAddressArg(std::uint32_t flags) {
    const std::uint32_t access = (flags & ESI_ARG_PREFIX) ? ESI_ReadAccessClassPrefix() : ESI_PLAIN_CLASS;
    const std::uint32_t type = CBF_ReadArgument(flags);
    ExprValue& r = PAR_Result();
    if (type == PAR_BIT_EMPTY) {
        r.value.adr.access = access;
    } else if (type == PAR_BIT_ADDRESS) {
        r.value.adr.access = access;
    } else if (type == PAR_BIT_ADDRRANGE) {
        for (std::uint32_t i = 0; i < r.value.adrr.elnumber; ++i) r.value.adrr.elemente[i].access = access;
    }
    return type;
}

// Reverses the numbering of ESI_ReadAccessClassPrefix: lane 3 gives (3 - 1) / 2 + 1 = 2 and is
// odd, so "E2L:". The padded "  C:" has the same four characters, which keeps columns aligned.
std::string ESI_ClassPrefix(std::uint32_t access) {
    if (!ESI_IsLaneClass(access)) return "  C:";
    const std::uint32_t lane = access & 0x1F;
    return std::string("E") + static_cast<char>('0' + (lane - 1) / 2 + 1) + ((lane & 1) ? "L:" : "H:");
}

std::string ESI_FormatAddress(AddressValue a) { return ESI_ClassPrefix(a.access) + Hex8(a.offset); }

std::string ESI_FormatAddressCompact(AddressValue a) {
    std::string prefix = ESI_ClassPrefix(a.access);
    prefix.erase(0, prefix.find_first_not_of(' '));
    return prefix + Hex0x(a.offset);
}

// The end is printed without a prefix, so both ends are taken to have the class of the start.
std::string ESI_FormatRange(AddressValue s, AddressValue e) { return ESI_FormatAddress(s) + "--" + Hex8(e.offset); }

std::string ESI_FormatRangeCompact(AddressValue s, AddressValue e) {
    return ESI_FormatAddressCompact(s) + "--" + Hex0x(e.offset);
}

void ESI_PrintAddress(AddressValue a) {
    const std::string t = ESI_FormatAddress(a);
    WIN_PutChars(t.c_str(), static_cast<int>(t.size()));
}
void ESI_PrintRange(AddressValue s, AddressValue e) {
    const std::string t = ESI_FormatRange(s, e);
    WIN_PutChars(t.c_str(), static_cast<int>(t.size()));
}

// ---- Translation and memory messages ----------------------------------------------------------

std::uint32_t ESI_TranslateAddress(AddressValue in, AddressValue* out, std::uint32_t* length) {
    // The masked address serves the lookups, while an address that is not translated comes back
    // with its unmasked offset.
    const std::uint32_t o = in.offset & g_esi.addressMask;
    *out = in;
    // Needs 64 bits, because offset 0 is 0x100000000 bytes from the top.
    const std::uint64_t toTop = std::uint64_t{0x100000000} - in.offset;
    *length = toTop < kSpan ? static_cast<std::uint32_t>(toTop) : kSpan;
    // A lane address already names its module and bypasses the map, so 0 is returned and only the
    // length is limited to the lane's end. A lane that does not exist or an offset beyond its size
    // gives access 0.
    if (ESI_IsLaneClass(in.access) && (in.access & 0x1F)) {
        const std::uint32_t lane = in.access & 0x1F;
        if (lane > static_cast<std::uint32_t>(ESI_LaneCount())) {
            out->access = 0;
            return 0;
        }
        const std::uint32_t size = ESI_LaneSize(Lane(lane));
        if (o >= size) {
            out->access = 0;
            return 0;
        }
        *length = size - o;
        return 0;
    }
    const MapTableRegion* r = ESI_FindMapRegion(o);
    if (!r) return 0;
    std::uint32_t result = (r->flags & MAPF_BONCHIP) ? std::uint32_t{ESI_BONCHIP} : 0u;
    std::uint64_t n = std::uint64_t{r->end} - o + 1;
    // Only ROM regions with modules behind them lead to a lane. For the others the address stays
    // as it came, and the length runs to the region's end at most.
    if ((r->flags & MAPF_ROM) && !(r->flags & MAPF_GAP) && r->firstModule && r->moduleCount) {
        // With a region start of 0x8000 and a module base of 0x4000, address 0x8123 becomes
        // 0x4123. In a paged region, bank 2 adds another 0x8000.
        std::uint32_t offset = o - r->start + r->moduleBase;
        if (r->flags & MAPF_PAGE) offset += r->bank * 0x4000;
        out->offset = offset;
        out->access = ESI_LANE_CLASS + r->firstModule;
        if (r->moduleCount > 1) out->access |= r->moduleCount << ESI_LANE_COUNT_SHIFT;
        if (n > kSpan) n = kSpan;
        // Offset 0x1FFF0 leaves 0x10 bytes up to the boundary. A longer transfer must translate
        // again for its next piece, as the loops in data.cpp do.
        const std::uint64_t toWindow = kTranslationWindow - (offset & (kTranslationWindow - 1));
        if (n == 0 || n > toWindow) n = toWindow;
        *length = static_cast<std::uint32_t>(n);
        return result | ESI_TRANSLATED;
    }
    *length = n == 0 || n > kSpan ? kSpan : static_cast<std::uint32_t>(n);
    return result;
}

void ESI_SendMemoryToModules(LinkMessage* m) {
    // The lanes' messages change the header's address, length and stride: the caller sees them
    // as it sent them, with the status of the last lane.
    const std::uint32_t address = LINK_Get32(m, LM_ADDRESS), length = LINK_Get32(m, LM_LENGTH),
                        stride = LINK_Get32(m, LM_PWORD1);
    EMU_SendMemoryToModules(g_esi.modules, m);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_PWORD1, stride);
}

void ESI_ResetAccessForTests() { g_esi = EsiState{}; }
