#include "debug/remote_service.h"

#include "debug/synch.h"
#include "debug/task_hooks.h"

int EMU_RemoteServiceHandler(const std::uint8_t* request, int length, const std::uint8_t* sender) {
    if (length < 2 || request[0] != EMU_REMOTE_SERVICE) return 0;
    if (request[1] == EMU_REMOTE_SYNCH) EMU_SynchReceive(request, length, EMU_SynchAddressOf(sender));
    if (request[1] == EMU_REMOTE_EXTENSION_STUB) EMU_TaskHooks().debugStub(request, length, sender);
    return 0;
}
