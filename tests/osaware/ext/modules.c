/* An extension answering the debugger's module, space-id, translation and task questions. */
typedef unsigned int u32;
void ext_define_task_list(u32 (*routine)(void));
void ext_define_task_name(const char* (*routine)(u32));
void ext_define_magic(u32 (*routine)(void));
void ext_define_translations(u32 (*routine)(void));
void ext_define_space_ids(u32 (*routine)(void));
void ext_define_modules(u32 (*routine)(void));
u32 ext_parameter(u32 index);
u32 ext_read32(u32 address);

static u32 module_count = 2;   /* the second parameter changes it */
static u32 pairs[2 * 8];
static u32 record[8];
static const char* const names[] = {"boot", "net", "fs", "ui"};

/* The third parameter is a target address whose low bits add modules (a target that loads more). */
static u32 list_modules(u32 argument) {
    u32 n = module_count + argument + (ext_parameter(2) ? ext_read32(ext_parameter(2)) & 3 : 0);
    if (n > 7) n = 7;
    for (u32 i = 0; i < n; ++i) {
        pairs[2 * i] = 0x100 + i;
        pairs[2 * i + 1] = i * 3;
    }
    pairs[2 * n] = 0;
    pairs[2 * n + 1] = 0;
    return (u32)pairs;
}

static u32 module_record(u32 id, u32 flags) {
    if (id < 0x100 || id > 0x103) return 0;
    record[0] = id;
    record[1] = flags;
    record[2] = 0x2000 + 0x100 * (id - 0x100);
    record[3] = 7;
    record[4] = 0x8000 + 0x40 * (id - 0x100);
    record[5] = 1;
    record[6] = 2;
    record[7] = (u32)names[id - 0x100];
    return (u32)record;
}

static u32 routines[2];
static u32 modules(void) {
    routines[0] = (u32)list_modules;
    routines[1] = (u32)module_record;
    module_count = ext_parameter(1) ? ext_parameter(1) : module_count;
    return (u32)routines;
}

static const u32 space_ids[] = {3, 0x30000, 9, 0x90000, 0xFFFFFFFFu};
static u32 space_id_info(void) { return (u32)space_ids; }

static const u32 translations[] = {0x1000, 0x1FFF, 0x4000, 0x47FF, 0xFFFFFFFFu, 0};
static u32 translation_list(void) { return (u32)translations; }

static u32 tasks[320];
static u32 task_list(void) {
    u32 n = ext_parameter(0);
    for (u32 i = 0; i < n && i < 319; ++i) tasks[i] = 0x10 + i;
    tasks[n < 319 ? n : 319] = 0;
    return (u32)tasks;
}

static const char* task_name(u32 id) {
    static char name[48];
    if (id == 0x11) return "a-task-name-of-forty-characters-0123456";
    for (int i = 0; i < 6; ++i) name[i] = "task-?"[i];
    name[5] = (char)('0' + (id & 7));
    name[6] = 0;
    return id >= 0x10 ? name : 0;
}

__attribute__((section(".text.init"))) void init(void) {
    ext_define_modules(modules);
    ext_define_space_ids(space_id_info);
    ext_define_translations(translation_list);
    ext_define_task_list(task_list);
    ext_define_task_name(task_name);
}
