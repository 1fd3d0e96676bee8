/*
 * Provides the expression functions that report the port analyzer's presence, state, record count,
 * reference and current input levels. Each handler writes its result through r, and the table at
 * the end ties names to handlers with their result and argument types. The handlers keep no state
 * of their own and read the shared PORT_Module().
 */
#include "instruments/analyzers/port/functions.h"

#include <cstring>
#include <string>

#include "core/error.h"
#include "core/exprvalue.h"
#include "instruments/analyzers/module.h"
#include "instruments/analyzers/port/group.h"
#include "instruments/analyzers/port/simulator.h"
#include "link/backend.h"
#include "trace/names.h"
#include "trace/source.h"
#include "trace/sources/family.h"

namespace {

bool Present() { return PORT_Module().state != PORT_ABSENT; }

void FnPresent(void* r, void* const*) { TRACE_PutU64(r, Present() ? 1 : 0); }
void FnState(void* r, void* const*) { TRACE_PutU64(r, static_cast<std::uint64_t>(PORT_Module().state)); }
void FnRecords(void* r, void* const*) { TRACE_PutRecords(r, &PORT_Module().live); }
void FnRef(void* r, void* const*) { TRACE_PutRef(r, &PORT_Module().live); }

// A line's level or a word's value in the port's current inputs.
void FnGet(void* r, void* const* a) {
    const std::string name = static_cast<const char*>(a[0]);
    if (!Present()) CBF_RaiseError("##ANA_NOSCHAN");
    // A line name wins over a word of the same name, as words are searched only when no line is
    // found.
    const int line = NAME_FindLine(name);
    const NameWord* word = line < 0 ? NAME_FindWord(name) : nullptr;
    if (line < 0 && !word) CBF_RaiseError("##ANA_NOSCHAN");
    if (!(LINK_SystemKind() & SK_SIMULATOR)) CBF_RaiseError("#ANA_NOTREAD");
    TraceRecord live;
    PORT_SimLive(&live);
    std::uint8_t ports[2][32];
    std::memcpy(ports[0], live.raw, 32);
    std::memcpy(ports[1], live.aux, 32);
    if (word) {
        TRACE_PutU64(r, NAME_WordValue(*word, ports));
        return;
    }
    TRACE_PutU64(r, ports[line / 256][line % 256 / 8] >> (line % 8) & 1);
}

constexpr std::uint32_t B = PAR_BOOLEAN, I = PAR_INTEGER;
FunctionEntry kFunctions[] = {
    {0, "PORT", FnPresent, nullptr, B, 0, 0, {}},
    {0, "P.RECORDS", FnRecords, nullptr, I, 0, 0, {}},
    {0, "P.STATE", FnState, nullptr, I, 0, 0, {}},
    {0, "P.REF", FnRef, nullptr, I, 0, 0, {}},
    {0, "P.GET", FnGet, nullptr, I, 1, 0, {PAR_STRING}},
    {0, "", nullptr, nullptr, 0, 0, 0, {}},
};

}  // namespace

FunctionEntry* PORT_Functions() { return kFunctions; }
