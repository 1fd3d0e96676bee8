#include "core/standin/services_standin.h"

#include "core/standin/standin_log.h"

namespace {
struct ServicesStandin {
    std::vector<std::string> history;
    std::vector<std::string> log;
    std::vector<std::string> recall[4];
};
ServicesStandin g_com;

void Recall(int list, const char* text) {
    g_com.recall[list].push_back(text);
    STANDIN_Note("recall " + std::to_string(list) + " " + text);
}
}  // namespace

void COM_LogCommand(const char* line) {
    g_com.log.push_back(line);
    STANDIN_Note(std::string("log ") + line);
}

void COM_AddCommandHistory(const char* line) {
    if (g_com.history.empty() || g_com.history.back() != line) g_com.history.push_back(line);
    STANDIN_Note(std::string("history ") + line);
}

void COM_RecordFileOfCommand(const char*) { STANDIN_Note("file-history"); }
void COM_AddHllRecall(const char* text) { Recall(1, text); }
void COM_AddAddressRecall(const char* text) { Recall(2, text); }
void COM_AddRangeRecall(const char* text) { Recall(3, text); }
const std::vector<std::string>& COM_StandinHistory() { return g_com.history; }
const std::vector<std::string>& COM_StandinLog() { return g_com.log; }
const std::vector<std::string>& COM_StandinRecall(int list) {
    return g_com.recall[list >= 1 && list <= 3 ? list : 0];
}

void HELP_OpenManual() { STANDIN_Note("manual-open"); }
void MENU_LoadDefaultMenus() { STANDIN_Note("menu-load"); }
void PRT_StartHardCopy() { STANDIN_Note("hardcopy"); }
void VLQ_ProgramStep() { STANDIN_Note("pstep"); }
void COM_ShowPingResponse() { STANDIN_Note("ping-response"); }
void COM_ServeInterComEval(const char* expression) {
    STANDIN_Note(std::string("intercom-eval ") + expression);
}
void COM_TakeInterComEvalReply(const char* reply) {
    STANDIN_Note(std::string("intercom-eval-reply ") + reply);
}

void COM_StandinReset() { g_com = ServicesStandin{}; }
