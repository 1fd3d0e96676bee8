#include "debug/store_absent.h"

namespace {
std::vector<std::string> g_calls;
}

int EMU_AbsentStoreGroup(const char* group) {
    g_calls.push_back(group);
    return 1;
}
const std::vector<std::string>& EMU_AbsentStoreCalls() { return g_calls; }
void EMU_ResetAbsentStoreCalls() { g_calls.clear(); }
