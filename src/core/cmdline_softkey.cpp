// The softkey line of the command line: the choices for the argument under the cursor, run from
// a tagged screen cell or a GUI softkey event.
#include "core/args.h"
#include "core/argstack.h"
#include "core/cmdline.h"

int CBF_FillSoftkeyLine(const CommandEntry** out, int count) {
    if (count > CBF_SOFTKEY_MAX) count = CBF_SOFTKEY_MAX;
    if (count <= 0) return 0;
    const ArgumentStack* st = CBF_ArgumentStack();
    const ArgumentContext* top = &st->entries[st->top];
    // Nothing to step back to in front of the first argument: "previous " is shown locked.
    CBF_FillSoftkeys(top, out, count, top->start <= CBF_PromptLength());
    return count;
}

int CBF_RunSoftkey(int n, int count) {
    const CommandEntry* keys[CBF_SOFTKEY_MAX];
    count = CBF_FillSoftkeyLine(keys, count);
    if (n < 0 || n >= count) return 0;
    return CBF_ApplySoftkey(CBF_TopArgument(), n, keys, count);
}

int CBF_RunSoftkeyAtCursor(std::uint32_t cell, int count) {
    if ((cell >> 24) != 1) return 0;
    int n = static_cast<int>((cell >> 16) & 0xFF);
    if (n >= count || n > 0x31) return 0;
    const CommandEntry* keys[CBF_SOFTKEY_MAX];
    count = CBF_FillSoftkeyLine(keys, count);
    if (keys[n] && keys[n]->help) CBF_SetHelpTopic(keys[n]->help);
    return CBF_RunSoftkey(n, count);
}

int CBF_SoftkeyEvent(std::uint16_t code, int count) {
    if (code >= 0x4000 && code < 0x4000 + CBF_SOFTKEY_MAX) return CBF_RunSoftkey(code - 0x4000, count);
    if (code == 0x4101) return CBF_RunSoftkey(count - 2, count);
    if (code == 0x4102) return CBF_RunSoftkey(count - 1, count);
    return 0;
}
