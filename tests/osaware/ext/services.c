/* An extension that hands the debugger's services to the tests: EXT.SVC(argument << 8 | case)
   runs one service and answers its result; the command ARGS reads a string, a value or a string
   and a keyword and shows them. */
typedef unsigned int u32;
struct function {
    const char* name;
    u32 result, first, second, unused;
    u32 (*routine)(u32);
};
u32 ext_define_function(const struct function* f);
struct command {
    const char *alias, *keyword, *label, *help;
    u32 (*routine)(void);
};
void ext_define_command(const struct command* c);
u32 ext_symbol_size(const char* name);
u32 ext_type_size(const char* path);
u32 ext_member_offset(const char* path);
u32 ext_type_remember(const char* path);
u32 ext_class_by_name(const char* name);
u32 ext_read8(u32 address);
u32 ext_register(u32 index);
u32 ext_physical(u32 address);
u32 ext_break_set(u32 address, u32 length, u32 types);
u32 ext_break_delete(u32 address, u32 length, u32 types);
u32 ext_eval_set(u32 value);
u32 ext_eval_get(void);
u32 ext_call_target(u32 address);
u32 ext_arg_string(char* buffer, u32 size, const char* prompt);
u32 ext_arg_value_or_string(char* buffer, u32 size, const char* prompt);
struct keyword {
    const char* name;
    u32 value;
};
u32 ext_arg_keyword(const struct keyword* table, const char* prompt);
void ext_command(const char* format, ...);

enum { BP_WRITE = 0x10 };

/* The extended stack services: the list names tcb1 and tcb3 with their indexes, the per-task
   routine answers {id, start, end, 0}, and the stacks' fill pattern is two bytes. */
u32 ext_read32(u32 address);
u32 ext_symbol(const char* name);
void ext_define_task_stack_ex(const u32* record);
static u32 stack_list_pairs[5];
static u32 stack_list(void) {
    stack_list_pairs[0] = ext_symbol("tcb1");
    stack_list_pairs[1] = 1;
    stack_list_pairs[2] = ext_symbol("tcb3");
    stack_list_pairs[3] = 3;
    stack_list_pairs[4] = 0;
    return (u32)stack_list_pairs;
}
static u32 stack_answer[4];
static u32 stack_of(u32 tcb, u32 index) {
    stack_answer[0] = tcb;
    stack_answer[1] = ext_read32(tcb + 12);
    stack_answer[2] = ext_read32(tcb + 16) + index;   /* the index shows in the end */
    stack_answer[3] = 0;
    return (u32)stack_answer;
}
static u32 stack_start(void) { return (u32)stack_of; }
static const unsigned char pattern[] = {0xAA, 0x55};
static const u32 stack_definition[4] = {(u32)stack_start, 2, (u32)pattern, (u32)stack_list};

void ext_unknown(void);
void ext_class(u32 selector);
u32 ext_browse(const char* pattern, const char* type, void (*routine)(u32, const char*), char* buffer, u32 size);
static u32 browsed_sum, browsed_named;
static void browsed(u32 address, const char* name) {
    browsed_sum += address;
    if (name[0] == 't' && name[1] == 'c' && name[2] == 'b' && name[4] == 0) ++browsed_named;
}
static char browse_name[8];

static u32 service(u32 word) {
    const u32 argument = word >> 8;
    switch (word & 0xFF) {
    case 0: return ext_symbol_size("tcb0");
    case 1: return ext_symbol_size("*current_tcb");
    case 2: return ext_symbol_size("**stacks");
    case 3: return ext_type_size("struct tcb");
    case 4: return ext_member_offset("struct tcb.all_next");
    case 5: ext_type_remember("struct tcb"); return ext_member_offset(".id");
    case 6: return ext_type_size("struct tcb.name");
    case 7: return ext_type_size("*struct tcb.next");
    case 8: return ext_symbol_size("no_such_symbol");
    case 9: return ext_member_offset("struct tcb.no_member");
    case 10: return ext_class_by_name("NOCLASS");
    case 11: ext_class_by_name("P"); return ext_read8(argument);   /* program memory */
    case 12: return ext_register(argument);
    case 13: return ext_physical(argument);
    case 14: return ext_break_set(argument, 4, BP_WRITE);
    case 15: return ext_break_delete(argument, 4, BP_WRITE);
    case 16: ext_eval_set(argument); return 0;
    case 17: return ext_eval_get();
    case 18: return ext_call_target(argument);
    case 19: return ext_register(-1);
    case 20: return ext_register(-2);
    case 21: ext_command("Register.Set ER%d 0x%x", 1, argument); return 0;
    case 22: return ext_browse("tcb?", 0, browsed, browse_name, sizeof browse_name);
    case 23: ext_browse("tcb?", 0, browsed, browse_name, sizeof browse_name); return browsed_sum;
    case 24: ext_browse("tcb?", 0, browsed, browse_name, sizeof browse_name); return browsed_named;
    case 25: return ext_browse("tcb?", 0, browsed, browse_name, 4);   /* no name fits */
    case 26: ext_unknown(); return 7;   /* an unknown service: the routine goes on */
    case 27: ext_class(argument); return 0;
    case 28: ext_class_by_name("P"); ext_read8(argument); return 5;   /* a failed read ends it */
    }
    return 0xEEEE;
}

void ext_print(const char* format, ...);
static const struct keyword modes[] = {{"FAST", 1}, {"SLOW", 2}, {"Mixed", 3}, {0, 0}};
static char text[16], other[16];
static u32 n, v, k;
static void args_text(void) { ext_print("t=%s/%d v=%x/%s k=%d", text, n, v, other, k); }
struct display {
    u32 type, layout;
    const char* text;
    void (*routine)(void);
};
static const struct display args_display = {2, 0, 0, args_text};
static u32 args_setup(void) { return (u32)&args_display; }
static u32 args_command(void) {
    n = ext_arg_string(text, sizeof text, "<text>");
    v = ext_arg_value_or_string(other, sizeof other, "<value>");
    k = ext_arg_keyword(modes, "<mode>");
    return (u32)args_setup;
}

/* The command VAR shows the variables at two addresses: one padded, one copied by name. */
void ext_variable(u32 address, u32 width);
u32 ext_variable_name(char* buffer, u32 address, u32 size);
static void var_text(void) {
    char name[32];
    const u32 n = ext_variable_name(name, ext_symbol("tcb1"), sizeof name);
    ext_variable(ext_symbol("tcb2"), 6);
    ext_print("|%s|%d", name, n);
}
static const struct display var_display = {2, 0, 0, var_text};
static u32 var_setup(void) { return (u32)&var_display; }
static u32 var_command(void) { return (u32)var_setup; }

enum { HEX = 3 };
static const struct function functions[] = {{"EXT.SVC", HEX, HEX, 0, 0, service}};
static const struct command commands[] = {{"ARGS", "ARGS", "  ARGS   ", "", args_command},
                                          {"VAR", "VAR", "   VAR   ", "", var_command}};

__attribute__((section(".text.init"))) void init(void) {
    ext_define_function(&functions[0]);
    ext_define_command(&commands[0]);
    ext_define_command(&commands[1]);
    ext_define_task_stack_ex(stack_definition);
}
