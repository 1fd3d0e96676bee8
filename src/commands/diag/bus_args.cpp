/*
 * Turns the text at the command cursor into the bus address or range a BUS command works on, and
 * bytes into text for the message line. The access prefix is taken off first, so that the general
 * argument reader sees just the number or range behind the colon. The kind found is then put into
 * both ends of the result.
 */
#include <cstring>

#include "commands/diag/bus.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "core/services.h"
#include "core/exprvalue.h"
#include "win/msgline.h"

namespace {

constexpr std::size_t kPrefixMax = 4;

}  // namespace

std::uint32_t DIAG_ReadBusPrefix() {
    CBF_SkipBlanks();
    const char* p = CBF_Cursor();
    // The scan ends at a blank, comma or slash, so a colon further along the line is not taken for
    // a prefix.
    const char* q = p;
    while (*q && *q != ':' && *q != ' ' && *q != '\t' && *q != ',' && *q != '/') ++q;
    if (*q != ':') return 0;
    const std::string prefix(p, static_cast<std::size_t>(q - p));
    // A text of more than four characters counts as unknown without a lookup.
    const std::uint32_t kind = prefix.size() <= kPrefixMax ? BUS_KindOfPrefix(prefix.c_str()) : 0;
    if (!kind) CBF_RaiseError("##wrong_cycle");
    CBF_SetCursor(q + 1);
    return kind;
}

BusArgument DIAG_ReadBusArgument(std::uint32_t flags) {
    BusArgument a;
    const std::uint32_t kind = DIAG_ReadBusPrefix();
    std::uint32_t accepted = PAR_BITS_INTCLASS | CBF_ARG_SIMPLE;
    if (flags & DIAG_ARG_RANGE) accepted |= PAR_BIT_RANGE;
    if (flags & DIAG_ARG_OPTIONS) accepted |= CBF_ARG_OPTIONS | CBF_ARG_EMPTY;
    const std::uint32_t type = CBF_ReadArgument(accepted);
    const ExprValue& r = CBF_Result();
    a.start.kind = a.end.kind = kind;
    if (type & PAR_BIT_RANGE) {
        // One start and one end make two elements; a range of several parts is refused.
        if (r.value.r.elnumber != 2) CBF_RaiseAtArgument("##cbf_simplerange");
        a.present = a.range = true;
        a.start.address = static_cast<std::uint32_t>(r.value.r.elemente[0]);
        a.end.address = static_cast<std::uint32_t>(r.value.r.elemente[1]);
    } else if (type & PAR_BITS_INTCLASS) {
        a.present = true;
        a.start.address = a.end.address = static_cast<std::uint32_t>(r.value.u);
    }
    return a;
}

std::string DIAG_ByteLine(const char* prefix, const std::uint8_t* bytes, int count) {
    std::string s = prefix;
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        s += kHex[bytes[i] >> 4];
        s += kHex[bytes[i] & 15];
        s += ' ';
    }
    return s;
}

void DIAG_ShowLine(const std::string& text) { WIN_PrintInfo(text.c_str()); }
