/* An extension that analyses the test kernel's trace: a write of current_tcb is a task switch for
   the trace list (with a line of its own) and for the statistics, and a write of a control block's
   state word tells that task's state (1 running, 0 ready) through the task-state shadow. */
typedef unsigned int u32;
void ext_define_task_list(u32 (*routine)(void));
void ext_define_analyzer_list(const u32* record);
void ext_define_analyzer_statistics(const u32* record);
void ext_define_analyzer_task_state(const u32* record);
u32 ext_symbol(const char* name);
u32 ext_read32(u32 address);
u32 ext_trace_field(u32 selector);
void ext_trace_next(void);
u32 ext_track_state(u32 offset, u32 size, u32* buffer);
void ext_print(const char* format, ...);

enum { CYCLE = 0, ADDRESS = 1, DATA = 3, LONG = 4, WRITE = 2, TCB_STATE = 20, TCB_ALL_NEXT = 28, RUN = 1, READY = 2 };

static u32 tasks[9];
static u32 task_list(void) {
    u32 n = 0;
    for (u32 t = ext_read32(ext_symbol("first_task")); t && n < 8; t = ext_read32(t + TCB_ALL_NEXT)) tasks[n++] = t;
    tasks[n] = 0;
    return (u32)tasks;
}

static u32 magic;
static u32 answer[5];

/* The trace list: {switch, id} per record, and the line of a switch. */
static u32 list_record(void) {
    answer[0] = answer[1] = 0;
    if (ext_trace_field(CYCLE) == WRITE && ext_trace_field(ADDRESS) == magic) {
        answer[0] = 1;
        answer[1] = ext_trace_field(LONG);
    }
    return (u32)answer;
}
/* The two values come pushed on the stack, low byte first: the line count, then the id. */
static u32 pushed(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24; }
static u32 list_line(const unsigned char* values) {
    ext_print("=== %d switch to %8x", pushed(values), pushed(values + 4));
    return 1;
}
static u32 list_start(void) {
    magic = ext_symbol("current_tcb");
    answer[0] = (u32)list_record;
    answer[1] = (u32)list_line;
    return (u32)answer;
}

/* The statistics: the new task's id, past the records that held it. */
static u32 statistics_record(void) {
    const u32 id = ext_trace_field(LONG);
    ext_trace_next();
    return id;
}
static u32 statistics_start(void) {
    magic = ext_symbol("current_tcb");
    answer[0] = 4;
    answer[1] = answer[2] = answer[3] = magic;
    answer[4] = (u32)statistics_record;
    return (u32)answer;
}

/* The task states: {task, state} for a write of a block's state word. */
static u32 shadow[2];
static u32 state_record(void) {
    answer[0] = answer[1] = 0;
    if (!ext_track_state(TCB_STATE, 2, shadow)) return 0;
    ext_trace_next();
    answer[0] = shadow[0];
    answer[1] = (shadow[1] >> 16) == 1 ? RUN : READY;
    return (u32)answer;
}
static u32 state_start(void) { return (u32)state_record; }

static const u32 list_definition[] = {0, (u32)list_start};
static const u32 statistics_definition[] = {0, (u32)statistics_start};
static const u32 state_definition[] = {0, (u32)state_start};

__attribute__((section(".text.init"))) void init(void) {
    ext_define_task_list(task_list);
    ext_define_analyzer_list(list_definition);
    ext_define_analyzer_statistics(statistics_definition);
    ext_define_analyzer_task_state(state_definition);
}
