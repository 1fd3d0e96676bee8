#include "core/standin/standin_log.h"

namespace {
std::vector<std::string> g_calls;
}

void STANDIN_Note(const std::string& what) { g_calls.push_back(what); }
const std::vector<std::string>& STANDIN_Calls() { return g_calls; }

int STANDIN_Find(const std::string& what, int from) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(g_calls.size()); ++i)
        if (g_calls[i] == what) return i;
    return -1;
}

void STANDIN_ResetCalls() { g_calls.clear(); }
