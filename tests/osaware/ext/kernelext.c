/* The test kernel's extension: its tasks are its control blocks (the list from first_task through
   all_next), named by their name field; a switched-out task's registers lie on its stack as yield
   pushed them (ER0 to ER6, then the return address), and current_tcb is the current-task word. */
typedef unsigned int u32;
void ext_define_task_list(u32 (*routine)(void));
void ext_define_task_name(const char* (*routine)(u32));
void ext_define_magic(u32 (*routine)(void));
void ext_define_context(u32 (*routine)(u32));
u32 ext_symbol(const char* name);
u32 ext_read32(u32 address);
u32 ext_read_block(void* buffer, u32 address, u32 count);

enum { TCB_SP = 8, TCB_ALL_NEXT = 28, NAME_SIZE = 8, MAX_TASKS = 256 };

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

__attribute__((section(".text.init"))) void init(void) {
    ext_define_task_list(task_list);
    ext_define_task_name(task_name);
    ext_define_magic(magic_info);
    ext_define_context(task_context);
}
