// The script interpreter's registrations: the script services the core calls and its reset.
#include "script/register.h"

#include "core/reset.h"
#include "core/services.h"
#include "script/vlq.h"

void VLQ_Register() {
    HostScriptServices& s = HOST_Script();
    s.running = VLQ_ScriptRunning;
    s.init = VLQ_Init;
    s.onCommandFailed = VLQ_OnCommandFailed;
    s.onError = VLQ_OnError;
    s.breakScript = [] { VLQ_Break(); };
    s.assignMacroExpression = VLQ_AssignMacroExpression;
    s.closeAllFiles = VLQ_CloseAllFiles;
    s.scriptDirectory = VLQ_ScriptDirectory;
    HOST_RegisterReset(VLQ_Init);
}
