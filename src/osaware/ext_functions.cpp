// Expression functions an extension defines: each definition becomes an entry of a table chained
// behind the debugger's functions; evaluating one runs its routine with the arguments.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/exprvalue.h"
#include "debug/regcmds.h"
#include "osaware/extension.h"

namespace {

constexpr std::size_t kNameField = 20;
constexpr std::size_t kResultTextMax = 256;
constexpr std::uint32_t kTypeBits = 0x0F, kTextArgumentBit = 0x10;
// Each function needs a handler of its own to know its routine; this many can be defined.
constexpr std::size_t kFunctionsMax = 64;

struct Function {
    std::uint32_t routine = 0, resultType = 0, argumentTypes[2] = {};
};
std::vector<Function> g_functions;
std::vector<FunctionEntry> g_table;   // ended by a zero record

template <std::size_t N>
void Handler(void* result, void* const* args) {
    if (N >= g_functions.size()) CBF_RaiseError("#task_fndef");
    const Function& f = g_functions[N];
    const auto number = [&](int k) {
        std::int64_t v = 0;
        if (f.argumentTypes[k]) std::memcpy(&v, args[k], sizeof v);
        return static_cast<std::uint32_t>(v);
    };
    ExtCall call;
    EXT_RestoreAccessClass();
    if (f.argumentTypes[0] == PAR_STRING) EXT_Run(call, f.routine, EXT_CTX_FUNCTION, "si", static_cast<const char*>(args[0]), number(1));
    else EXT_Run(call, f.routine, EXT_CTX_FUNCTION, "ii", number(0), 0u);
    if (call.record.runResult) CBF_StopQuietly();
    if (f.resultType == PAR_STRING) {
        const char* text = PPCSIM_HostString(&call.record, call.result);
        const std::size_t n = text ? strnlen(text, kResultTextMax) : 0;
        if (n) std::memcpy(result, text, n);
        static_cast<char*>(result)[n] = 0;
    } else {
        const std::uint64_t v = call.result;
        std::memcpy(result, &v, sizeof v);
    }
}

template <std::size_t... N>
constexpr auto Handlers(std::index_sequence<N...>) {
    return std::array<ParFunctionHandler, sizeof...(N)>{Handler<N>...};
}
constexpr auto kHandlers = Handlers(std::make_index_sequence<kFunctionsMax>());

}  // namespace

std::uint32_t EXT_DefineFunction(PpcRegisterRecord* record) {
    PpcRegisterRecord& c = *record;
    if (g_functions.size() >= kFunctionsMax) return static_cast<std::uint32_t>(g_functions.size());
    const std::uint32_t d = c.r[3];
    const char* name = PPCSIM_HostString(&c, PPCSIM_ReadWord(&c, d));
    if (!name) return static_cast<std::uint32_t>(g_functions.size());
    Function f;
    f.resultType = PPCSIM_ReadWord(&c, d + 4);
    const std::uint32_t first = PPCSIM_ReadWord(&c, d + 8), second = PPCSIM_ReadWord(&c, d + 12);
    f.routine = PPCSIM_ReadWord(&c, d + 20);
    f.argumentTypes[0] = first & kTypeBits;
    f.argumentTypes[1] = second ? (second & kTypeBits) : 0;
    FunctionEntry e{};
    std::memcpy(e.name, name, strnlen(name, kNameField));
    e.handler = kHandlers[g_functions.size()];
    e.result_type = f.resultType;
    e.argcount = first == 0 ? 0 : second ? 2 : 1;
    e.rawmask = ((first & kTextArgumentBit) ? 1u : 0u) | ((second & kTextArgumentBit) ? 2u : 0u);
    e.argtypes[0] = f.argumentTypes[0];
    e.argtypes[1] = f.argumentTypes[1];
    g_functions.push_back(f);
    if (!g_table.empty()) g_table.pop_back();
    g_table.push_back(e);
    g_table.push_back(FunctionEntry{});
    EMU_SetExtensionFunctions(g_table.data());
    return static_cast<std::uint32_t>(g_functions.size());
}

void EXT_ResetFunctions() {
    g_functions.clear();
    g_table.clear();
    EMU_SetExtensionFunctions(nullptr);
}
