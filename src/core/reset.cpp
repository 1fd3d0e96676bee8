// The reset registry.
#include "core/reset.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<HostResetFn>& Registry() {
    static std::vector<HostResetFn> fns;
    return fns;
}
}  // namespace

void HOST_RegisterReset(HostResetFn fn) {
    auto& r = Registry();
    if (fn && std::find(r.begin(), r.end(), fn) == r.end()) r.push_back(fn);
}

// Highest layer first: an upper layer's reset may still call into the layers below it, which are
// then put back into their start state after it.
void HOST_ResetAll() {
    const auto& r = Registry();
    for (auto it = r.rbegin(); it != r.rend(); ++it) (*it)();
}
