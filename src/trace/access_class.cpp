#include "trace/access_class.h"

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/system.h"
#include "expr/expr.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "trace/analyzer.h"
#include "trace/list.h"
#include "views/data_args.h"

namespace {

constexpr std::uint32_t kRuntime = 0x80000000u;     // E: access while the target runs
constexpr std::uint32_t kClassBits = 0xBFFF0000u;   // the class without E:
constexpr std::uint32_t kOffsetBits = 0xFFFFu;

std::uint32_t HostClass(std::uint32_t access) { return ACCESS_HOST | (access & kOffsetBits); }

}  // namespace

int ANA_AccessCommand(CommandValue) {
    CBF_SkipBlanks();
    const char* before = CBF_Cursor();
    const std::uint32_t type = EMU_ParseArg(PAR_BIT_ADDRESS | CBF_ARG_EMPTY);
    // A class alone ("E:", "VM:") or nothing: an address or a number is refused.
    if (!(type & PAR_BIT_EMPTY)) CBF_RaiseSyntaxErrorAtArgument();
    AddressValue a{0, DATA_ClassOnlyArgument(type, before)};
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    AnalyzerSettings& s = ANA_Settings();
    if (a.access) EMU_ApplyDataClass(&a);
    s.accessClass = a.access;
    s.accessMode = !a.access                 ? ANA_ACCESS_NONE
                   : a.access == ACCESS_HOST ? ANA_ACCESS_HOST
                   : (a.access & kRuntime)   ? ANA_ACCESS_RUNTIME
                                             : ANA_ACCESS_PLAIN;
    TRACE_MarkListsForUpdate();
    return 1;
}

void ANA_ApplyAccessClass(AddressValue* address) {
    if (!ANA_Present()) return;
    const bool stopped = EMU_State().runState == 0;
    const std::uint32_t access = address->access;
    if (stopped && EMU_Settings().runtimeAccess[0]) return;
    if ((access & kRuntime) || (access & kClassBits) == ACCESS_HOST) return;
    const std::uint32_t c = ANA_Settings().accessClass;
    if (c == 0) {
        // Without a class of its own the address needs one only while the target runs: the host
        // image's copy where it holds the address, else access while running.
        if (stopped) return;
        const bool host = LINK_HostMemoryPageCount() > 0 && LINK_IsHostMemoryPresent(address->offset);
        address->access = host ? HostClass(access) : access | kRuntime;
    } else {
        address->access = c == ACCESS_HOST ? HostClass(access) : access | kRuntime;
    }
}

std::string ANA_AccessClassText() {
    const AnalyzerSettings& s = ANA_Settings();
    if (s.accessMode == ANA_ACCESS_NONE) return "";
    if (s.accessMode == ANA_ACCESS_HOST) return "VM:";
    std::string prefix = EMU_ClassPrefix(s.accessClass);
    return prefix.substr(prefix.find_first_not_of(' '));
}
