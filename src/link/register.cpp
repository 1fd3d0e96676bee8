// The emulator link's registrations: its resets (the hooks of later link units included).
#include "link/register.h"

#include "core/reset.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/target.h"
#include "standin/link/adapter.h"
#include "standin/link/boot.h"
#include "standin/link/ident.h"
#include "standin/link/scan.h"

void LINK_Register() {
    for (HostResetFn fn : {LINK_ResetForTests, LINK_ResetTargetForTests, LINK_ResetRegistersForTests,
                           LINK_ResetDebuggerHooks, LINK_ResetBackEndForTests, EMU_ResetStateForTests,
                           LINK_StandinResetAdapter, LINK_StandinResetScan, LINK_StandinResetBoot,
                           LINK_StandinResetIdent})
        HOST_RegisterReset(fn);
}
