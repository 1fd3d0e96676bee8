/* The test kernel's extension: its tasks are its control blocks (the list from first_task through
   all_next), named by their name field; a switched-out task's registers lie on its stack as yield
   pushed them (ER0 to ER6, then the return address), and current_tcb is the current-task word.
   EXTension.TASKS opens a window of the blocks: name, state and saved stack pointer; a double click
   on a task shows its registers. */
typedef unsigned int u32;
void ext_define_task_list(u32 (*routine)(void));
void ext_define_task_name(const char* (*routine)(u32));
void ext_define_magic(u32 (*routine)(void));
void ext_define_context(u32 (*routine)(u32));
u32 ext_symbol(const char* name);
u32 ext_read32(u32 address);
u32 ext_read_block(void* buffer, u32 address, u32 count);
u32 ext_read16(u32 address);
void ext_print(const char* format, ...);
void ext_line_end(u32 count);
void ext_column(void);
void ext_item(const char* command, u32 address);
struct command {
    const char *alias, *keyword, *label, *help;
    u32 (*routine)(void);
};
struct display {
    u32 type, layout;
    const char* const* text;
    void (*routine)(void);
};
void ext_define_command(const struct command* c);

enum { TCB_SP = 8, TCB_LOW = 12, TCB_HIGH = 16, TCB_STATE = 20, TCB_ALL_NEXT = 28, NAME_SIZE = 8, MAX_TASKS = 256 };
void ext_define_task_stack(u32 (*routine)(u32));

/* A task's stack: {id, end, start, saved stack pointer}. */
static u32 stack[4];
static u32 task_stack(u32 tcb) {
    stack[0] = tcb;
    stack[1] = ext_read32(tcb + TCB_HIGH);
    stack[2] = ext_read32(tcb + TCB_LOW);
    stack[3] = ext_read32(tcb + TCB_SP);
    return (u32)stack;
}

static u32 tasks[MAX_TASKS + 1];
static u32 task_list(void) {
    u32 n = 0;
    for (u32 t = ext_read32(ext_symbol("first_task")); t && t != 0xFFFFFFFFu && n < MAX_TASKS; t = ext_read32(t + TCB_ALL_NEXT))
        tasks[n++] = t;
    tasks[n] = 0;
    return (u32)tasks;
}

static char name[NAME_SIZE + 1];
static const char* task_name(u32 tcb) {
    for (u32 k = 0; k <= NAME_SIZE; ++k) name[k] = 0;
    if (ext_read_block(name, tcb, NAME_SIZE) != NAME_SIZE) return 0;
    return name;
}

static u32 magic[2];
static u32 magic_info(void) {
    magic[0] = ext_symbol("current_tcb");
    magic[1] = 4;
    return (u32)magic;
}

/* {register name, value, mode}: mode 4 reads the long at the value, 0 takes the value. */
static const char* const names[] = {"ER0", "ER1", "ER2", "ER3", "ER4", "ER5", "ER6", "PC"};
static u32 context[3 * 10];
static u32 task_context(u32 tcb) {
    if (tcb == ext_read32(ext_symbol("current_tcb"))) return 0;   /* the CPU holds its registers */
    const u32 sp = ext_read32(tcb + TCB_SP);
    u32 n = 0;
    for (u32 k = 0; k < 8; ++k, n += 3) {
        context[n] = (u32)names[k];
        context[n + 1] = sp + 4 * k;
        context[n + 2] = 4;
    }
    context[n] = (u32) "ER7";
    context[n + 1] = sp + 32;
    context[n + 2] = 0;
    context[n + 3] = 0;
    return (u32)context;
}

static void tasks_redraw(void) {
    task_list();
    for (u32 k = 0; tasks[k]; ++k) {
        ext_item("Register.TASK %x", tasks[k]);   /* a double click shows the task's registers */
        ext_print("%8s", task_name(tasks[k]));
        ext_column();
        ext_print("%5d", ext_read16(tasks[k] + TCB_STATE));
        ext_column();
        ext_print("%8x", ext_read32(tasks[k] + TCB_SP));
        ext_line_end(1);
    }
}
static const char* const columns[] = {"name    ", "state", "sp      ", 0};
static const struct display tasks_display = {3, 0, columns, tasks_redraw};
static u32 tasks_setup(void) { return (u32)&tasks_display; }
static u32 tasks_command(void) { return (u32)tasks_setup; }
static const struct command tasks_window = {"TASKS", "TASKS", "  TASKS  ", "ext:tasks", tasks_command};

__attribute__((section(".text.init"))) void init(void) {
    ext_define_command(&tasks_window);
    ext_define_task_list(task_list);
    ext_define_task_name(task_name);
    ext_define_magic(magic_info);
    ext_define_context(task_context);
    ext_define_task_stack(task_stack);
}
