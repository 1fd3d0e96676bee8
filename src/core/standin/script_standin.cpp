#include "core/standin/script_standin.h"

#include <set>

#include "core/standin/standin_log.h"

namespace {
struct ScriptStandin {
    bool running = false;
    std::set<std::string> handled;
    std::string macro;
};
ScriptStandin g_vlq;
}  // namespace

bool VLQ_ScriptRunning() { return g_vlq.running; }

void VLQ_ExecuteStep() {
    STANDIN_Note("vlq-step");
    g_vlq.running = false;  // the stand-in script halts at once
}

int VLQ_TriggerEvent(const char* name) {
    STANDIN_Note(std::string("event ") + name);
    return g_vlq.handled.count(name) ? 1 : 0;
}

void VLQ_RemoveTimeEvent() { STANDIN_Note("vlq-remove-time"); }
void VLQ_Break() { STANDIN_Note("vlq-break"); }
void VLQ_OnError() { STANDIN_Note("vlq-onerror"); }
void VLQ_OnCommandFailed() { STANDIN_Note("vlq-command-failed"); }

void VLQ_AssignMacro(const char* name, const char* expression) {
    g_vlq.macro = std::string(name) + "=" + expression;
    STANDIN_Note("vlq-macro " + g_vlq.macro);
}

void VLQ_StandinSetRunning(bool on) { g_vlq.running = on; }
void VLQ_StandinHandleEvent(const std::string& name) { g_vlq.handled.insert(name); }
void VLQ_StandinReset() { g_vlq = ScriptStandin{}; }
const std::string& VLQ_StandinLastMacro() { return g_vlq.macro; }
