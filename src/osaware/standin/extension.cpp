/*
 * Answers each load with false after resetting the reserved ids, and keeps the requests in a list
 * that grows until it is explicitly cleared.
 */
#include "osaware/standin/extension.h"

#include "osaware/machine.h"
#include "osaware/task.h"

namespace {
std::vector<ExtLoadRequest> g_requests;
}

bool EXT_Load(const char* name, const std::uint32_t* args) {
    EXT_Reset();
    // Copies the arguments, so args must point to at least TASK_CONFIG_ARGS words.
    g_requests.push_back(ExtLoadRequest{name, std::vector<std::uint32_t>(args, args + TASK_CONFIG_ARGS)});
    return false;
}

void EXT_Reset() { TASK_SetReservedIds(0, 1); }

const std::vector<ExtLoadRequest>& EXT_StandinLoadRequests() { return g_requests; }
void EXT_StandinResetRequests() { g_requests.clear(); }
