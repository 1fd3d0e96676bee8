// The "RAW" line-printer driver (plain characters, form feeds) and the "PS" driver, which passes
// the PostScript the print job formats through to the spool output.
#include <cstring>
#include <string>

#include "commands/print/prt_drivers.h"
#include "commands/print/prt_spool.h"
#include "commands/print/prt_stream.h"
#include "commands/print/prt_tables.h"
#include "core/driver.h"
#include "core/driver_names.h"

namespace {

// Turns the byte codes of a print request into plain output on the spool of the slot being served.
// Both drivers select that spool state first and write an empty reply, which a query, a refusal or
// a failure then overwrites. The line-printer driver walks the codes in a loop and hands text to
// PRT_DecodeText, whose callbacks in kRawSink fold the cells and write them; the PostScript driver
// serves one code per request. Mode and attribute flags sit in g_raw, which outlives a request, so
// a page spread over several requests keeps them.
enum : std::uint8_t { kRawMode = 1, kIbmMode = 2 };

struct RawJob {
    std::uint8_t mode = kRawMode;
    std::uint16_t flags = 0;
} g_raw;

// Underlining shows at blanks alone: an underlined "A B" goes out as "A_B".
int Blank(std::uint16_t flags) { return PRT_SpoolByte(flags & PRT_ATTR_UNDERLINE ? '_' : ' '); }

int RawCharacter(void*, std::uint8_t v, const std::uint8_t** p, const std::uint8_t* end) {
    const std::uint8_t c = g_raw.mode == kIbmMode ? PRT_FoldIbm(v) : PRT_FoldPlain(v);
    if (!(g_raw.flags & PRT_ATTR_DOUBLE)) {
        if (c == 0) return 0;
        return c == ' ' ? Blank(g_raw.flags) : PRT_SpoolByte(c);
    }
    if (c == 0) return Blank(g_raw.flags);
    if (*p >= end || **p <= PRT_SUB_END) return PRT_SpoolByte(' ');
    ++*p;   // the character's second cell
    return PRT_SpoolByte(c) < 0 ? -1 : Blank(g_raw.flags);
}

const CharDriverSink kRawSink = {
    nullptr,
    [](void*, std::uint8_t a) { g_raw.flags = PRT_AttributeFlags(a); return 0; },
    RawCharacter,
    [](void*) { return PRT_SpoolLineEnd(); },
    [](void*) { return (g_raw.flags & PRT_ATTR_KEEP_BLANKS) ? 0 : 1; },
    nullptr,
};

// These twelve bytes land in entry bytes 4 to 15. The two lists differ at index 6, which becomes
// byte 10, PRT_E_DRIVER.
const std::uint8_t kRawCells[12] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
const std::uint8_t kIbmCells[12] = {1, 1, 0, 0, 1, 1, 3, 0, 0, 0, 0, 0};

// The configuration, query and shut-down codes every spool driver shares; false for other codes.
bool SpoolCode(std::uint8_t code, const std::uint8_t* request, std::uint8_t* reply, const char* name,
               std::uint8_t b1, std::uint8_t b2, const PrinterEntry* entries, int count) {
    switch (code) {
    case DRV_SHUTDOWN: PRT_SpoolShutdown(); return true;
    case DRV_CONFIG: PRT_SpoolConfigure(HOST_EntryText(request), reply); return true;
    case DRV_QUERY: PRT_SpoolQuery(reply, name, b1, b2, entries, count); return true;
    default: return false;
    }
}

}  // namespace

void PRT_RawDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    static const PrinterEntry kEntries[] = {
        PRT_MakeEntry(kRawMode, 0x01, 80, 66, kRawCells, "RAW", "RAW LINEPRINTER"),
        PRT_MakeEntry(kIbmMode, 0x01, 80, 66, kIbmCells, "IBM", "IBM LINEPRINTER"),
    };
    PRT_SpoolSelect(HOST_CurrentSlot());
    PRT_ReplyDone(reply);
    const std::uint8_t* p = request + 2;
    const std::uint8_t* end = request + 2 + HOST_GetU16(request);
    // The shared codes are looked for at the head of the request alone; DRV_INIT is not among them
    // and reaches the loop.
    if (p < end && SpoolCode(*p, request, reply, "RAW PRINTER", 0x10, 0x14, kEntries, 2)) return;
    while (p < end) {
        int rc = 0;
        switch (*p++) {
        case DRV_INIT:
        case PRT_PAGE_START: break;
        case PRT_CURSOR: p += 5; break;
        case PRT_TEXT:
        // The decoder leaves p behind sub-code 4, so the loop resumes at a top-level code, such as
        // a cursor mark in mid-page.
        case PRT_TEXT_MORE: rc = PRT_DecodeText(kRawSink, &p, end); break;
        case PRT_PAGE_END: rc = PRT_SpoolBlock("\x0C\r", 2); break;
        case PRT_JOB_START:
            // Flags left from an earlier job would turn this job's first blanks into '_'. The mode
            // is not reset, so a PRT_SELECT_MODE sent before the job start still counts.
            g_raw.flags = 0;
            rc = PRT_SpoolOpen() < 0 ? -1 : PRT_SpoolByte('\r');
            break;
        case PRT_JOB_END:
            rc = PRT_SpoolByte('\r');
            // The close runs even if the carriage return failed, so the file is not left open;
            // either failure reaches the reply.
            if (PRT_SpoolClose() < 0) rc = -1;
            break;
        case PRT_SELECT_MODE:
            if (p < end) g_raw.mode = *p++;
            break;
        case PRT_ANSWER_ZERO: return PRT_ReplyZeroByte(reply);
        default: return;   // 13, 14: the request ends
        }
        if (rc < 0) return PRT_ReplyFailed(reply);
    }
}

void PRT_PsDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    PRT_SpoolSelect(HOST_CurrentSlot());
    PRT_ReplyDone(reply);
    const std::uint8_t* p = request + 2;
    const std::uint8_t* end = request + 2 + HOST_GetU16(request);
    if (p >= end) return;
    const std::uint8_t code = *p++;
    if (SpoolCode(code, request, reply, "POSTSCRIPT", 0x12, 0x10, nullptr, 0)) return;
    int rc = 0;
    switch (code) {
    case PRT_JOB_START: rc = PRT_SpoolOpen(); break;
    case PRT_JOB_END: rc = PRT_SpoolClose(); break;
    case PRT_ANSWER_ZERO: return PRT_ReplyZeroByte(reply);
    // p is already behind the code, so a request of length 5 writes 4 bytes as they stand.
    case PRT_RAW_OUTPUT: rc = PRT_SpoolBlock(p, static_cast<std::size_t>(end - p)); break;
    default: return;
    }
    if (rc < 0) PRT_ReplyFailed(reply);
}

void PRT_RegisterDrivers() {
    HOST_SetPrinterDriver("RAW", PRT_RawDriver);
    HOST_SetPrinterDriver("PS", PRT_PsDriver);
    HOST_SetPrinterDriver("LJ", PRT_LjDriver);
    HOST_SetPrinterDriver("NEC", PRT_NecDriver);
    HOST_SetPrinterDriver("WINDOWS", PRT_WindowsDriver);
}
