#include "debug/standin/store_groups.h"

namespace {
std::vector<std::string> g_calls;
}

int EMU_StandinStoreGroup(std::intptr_t group) {
    g_calls.push_back(reinterpret_cast<const char*>(group));
    return 1;
}
const std::vector<std::string>& EMU_StandinStoreCalls() { return g_calls; }
void EMU_StandinResetStoreCalls() { g_calls.clear(); }
