// Table maintenance: locking, disabling and finding records.
#include <cstring>

#include "core/cmd.h"

namespace {

void SetBits(CommandEntry* table, std::uint32_t bits, int on, std::uint32_t onlyMarked) {
    for (CommandEntry* r = table; r->flags; ++r) {
        if (onlyMarked && !(r->flags & onlyMarked)) continue;
        if (on)
            r->flags |= bits;
        else
            r->flags &= ~bits;
    }
}

bool Named(const CommandEntry* r, const char* name) {
    return (r->alias && std::strcmp(r->alias, name) == 0) ||
           (r->keyword && std::strcmp(r->keyword, name) == 0);
}

void SetNamed(CommandEntry* table, const char* name, std::uint32_t bits, int on) {
    for (CommandEntry* r = table; r->flags; ++r) {
        if (!Named(r, name)) continue;
        if (on)
            r->flags |= bits;
        else
            r->flags &= ~bits;
        return;
    }
}

}  // namespace

void CBF_LockAllCommands(CommandEntry* table) { SetBits(table, CMD_LOCKED, 1, 0); }
void CBF_UnlockAllCommands(CommandEntry* table) { SetBits(table, CMD_LOCKED, 0, 0); }
void CBF_SetAllCommandsLocked(CommandEntry* table, int on) { SetBits(table, CMD_LOCKED, on, 0); }
void CBF_DisableAllCommands(CommandEntry* table) { SetBits(table, CMD_DISABLED, 1, 0); }
void CBF_EnableAllCommands(CommandEntry* table) { SetBits(table, CMD_DISABLED, 0, 0); }

CommandEntry* CBF_EnableAllCommandsEnd(CommandEntry* table) {
    CommandEntry* r = table;
    for (; r->flags; ++r) r->flags &= ~CMD_DISABLED;
    return r;
}

void CBF_LockCommand(CommandEntry* table, const char* name, int on) {
    SetNamed(table, name, CMD_LOCKED, on);
}
void CBF_DisableCommand(CommandEntry* table, const char* name, int on) {
    SetNamed(table, name, CMD_DISABLED, on);
}
void CBF_LockMarkedCommands(CommandEntry* table, int on) {
    SetBits(table, CMD_LOCKED, on, CMD_LOCKGROUP1);
}
void CBF_LockMarkedCommands2(CommandEntry* table, int on) {
    SetBits(table, CMD_LOCKED, on, CMD_LOCKGROUP2);
}

const CommandEntry* CBF_FindCommandEntry(const CommandEntry* table, const char* name) {
    for (const CommandEntry* r = table; CBF_Kind(r) != 0; ++r) {
        switch (CBF_Kind(r)) {
            case CMD_COMMAND: case CMD_SUBCOMMAND: case CMD_PREFIX: case CMD_KEYWORD:
            case CMD_GROUP: case CMD_CHOICE: case CMD_CHOICE2:
                if (Named(r, name)) return r;
                break;
            default:
                break;
        }
    }
    return nullptr;
}
