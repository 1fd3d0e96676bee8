#include "core/argstack.h"

#include "core/error.h"

const CommandEntry CBF_HeaderOnlyTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

namespace {

struct StackState {
    ArgumentStack commandLine;
    ArgumentStack own;
    ArgumentStack* inForce = &commandLine;
    ArgumentStack* beforeOwn = nullptr;
    OuterArguments* outer = nullptr;
    const ArgumentStack* handedOver = nullptr;
    int handedOverTop = 0;
};
StackState g_stk;

std::int16_t Column() { return static_cast<std::int16_t>(CBF_CursorColumn()); }

void ResetStack(ArgumentStack* s) {
    s->top = 0;
    s->entries[0] = ArgumentContext{CBF_HeaderOnlyTable, nullptr, 0, -1};
}

// Pushes one entry starting at `start`; the caller has checked the room.
void PushEntry(const CommandEntry* description, std::int16_t start) {
    ArgumentStack* s = g_stk.inForce;
    ++s->top;
    s->entries[s->top] = ArgumentContext{description, nullptr, start, -1};
}

int EndOfTextRule() {
    if (*CBF_Cursor() == 0) {
        if (CBF_ExecuteMode()) return CBF_ExecuteMode();
        CBF_StopQuietly();
    }
    return 1;
}

}  // namespace

ArgumentStack* CBF_ArgumentStack() { return g_stk.inForce; }
void CBF_SetArgumentStack(ArgumentStack* stack) { g_stk.inForce = stack; }
ArgumentContext* CBF_TopArgument() { return &g_stk.inForce->entries[g_stk.inForce->top]; }
int CBF_ArgumentTop() { return g_stk.inForce->top; }

void CBF_ResetArgumentsTo(int top) {
    ArgumentStack* s = g_stk.inForce;
    if (top < 0 || top > s->top) return;
    s->top = top;
    s->entries[top].end = -1;
    s->entries[top].record = nullptr;
}

void CBF_PopArgumentsTo(int top) {
    if (top >= 0 && top <= g_stk.inForce->top) g_stk.inForce->top = top;
}

int CBF_PushArgumentRaw(const CommandEntry* description) {
    if (!description) return 0;
    ArgumentStack* s = g_stk.inForce;
    if (s->top + 1 >= CBF_ARG_STACK_SIZE) CBF_RaiseError("#cbf_stackov");
    ArgumentContext& cur = s->entries[s->top];
    if (cur.end == -1) cur.end = Column();
    PushEntry(description, Column());
    return 1;
}

int CBF_PushArgument(const CommandEntry* description) {
    if (!CBF_PushArgumentRaw(description)) return 0;
    return EndOfTextRule();
}

int CBF_PushArgumentAt(const CommandEntry* description) {
    if (!description) return 0;
    ArgumentStack* s = g_stk.inForce;
    if (s->top + 1 >= CBF_ARG_STACK_SIZE) WIN_RaiseError("#cbf_stackov");
    ArgumentContext& cur = s->entries[s->top];
    if (cur.end == -1) cur.end = cur.start;
    PushEntry(description, cur.end);
    return EndOfTextRule();
}

void CBF_MarkArgumentStart() {
    CBF_TopArgument()->start = Column();
    if (*CBF_Cursor() == 0 && !CBF_ExecuteMode()) CBF_StopQuietly();
}

void CBF_SetArgumentRecord(const CommandEntry* record) {
    ArgumentContext* top = CBF_TopArgument();
    top->record = record;
    if (record) {
        std::uint32_t kind = CBF_Kind(record);
        bool command = kind == CMD_COMMAND || kind == CMD_GROUP;
        if ((command || kind == CMD_SUBCOMMAND || kind == CMD_DEVICE) && record->help)
            CBF_SetHelpTopic(record->help);
        if (command) CBF_NoteCommandStart(record);
    }
    if (top->end == -1) top->end = Column();
}

void CBF_ResetArguments() { ResetStack(g_stk.inForce); }

void CBF_SaveArgumentStack() {
    g_stk.beforeOwn = g_stk.inForce;
    g_stk.inForce = &g_stk.own;
    ResetStack(&g_stk.own);
}

void CBF_RestoreArgumentStack() {
    if (g_stk.beforeOwn) g_stk.inForce = g_stk.beforeOwn;
    g_stk.beforeOwn = nullptr;
}

void CBF_BeginNestedArguments(OuterArguments* save, ArgumentStack* priv) {
    save->stack = g_stk.inForce;
    save->top = g_stk.inForce->top;
    save->restored = false;
    save->prev = g_stk.outer;
    g_stk.outer = save;
    g_stk.inForce = priv;
    ResetStack(priv);
}

void CBF_EndNestedArguments(OuterArguments* save) {
    if (!save->restored) {
        g_stk.inForce = save->stack;
        g_stk.inForce->top = save->top;
        save->restored = true;
    }
    g_stk.outer = save->prev;
}

void CBF_RestoreOuterArguments() {
    OuterArguments* o = g_stk.outer;
    if (!o || o->restored) return;
    g_stk.inForce = o->stack;
    g_stk.inForce->top = o->top;
    o->restored = true;
}

bool CBF_OuterArgumentsSaved() { return g_stk.outer && !g_stk.outer->restored; }

const ArgumentStack* CBF_HandedOverStack() { return g_stk.handedOver; }
int CBF_HandedOverTop() { return g_stk.handedOverTop; }
void CBF_NoteHandOver(const ArgumentStack* stack, int top) {
    g_stk.handedOver = stack;
    g_stk.handedOverTop = top;
}

void CBF_ResetArgumentStacks() {
    g_stk.inForce = &g_stk.commandLine;
    g_stk.beforeOwn = nullptr;
    g_stk.outer = nullptr;
    g_stk.handedOver = nullptr;
    g_stk.handedOverTop = 0;
    ResetStack(&g_stk.commandLine);
    ResetStack(&g_stk.own);
}
