/* An extension window with a tree: a node that opens to show a marked item with a menu of its own,
   a plain item, the number of checks the window had, a local menu and a destroy routine. */
typedef unsigned int u32;
struct command {
    const char *alias, *keyword, *label, *help;
    u32 (*routine)(void);
};
struct display {
    u32 type, layout;
    const char* text;
    void (*routine)(void);
};
struct menu_entry {
    const char* text;
    void (*routine)(void);
};
void ext_define_command(const struct command* c);
void ext_print(const char* format, ...);
void ext_line_end(u32 count);
void ext_item(const char* command, u32 address);
void ext_marked_item(const char* command, u32 address);
void ext_item_menu(const char* name);
u32 ext_tree_node(u32 key);
void ext_check_routine(void (*routine)(void));
void ext_destroy_routine(void (*routine)(void));
void ext_local_menu(const struct menu_entry* entries);
void ext_command(const char* format, ...);
void ext_print_target(u32 address, u32 width);
u32 ext_print_count(const char* text, u32 count);
void ext_attribute(u32 attribute);
void ext_format(char* buffer, const char* format, ...);
u32 ext_read8(u32 address);
u32 ext_parameter(u32 index);

static u32 checks;
static void check(void) { ++checks; }
static void destroy(void) { ext_command("PRINT \"gone\""); }
static void menu_count(void) { ext_command("PRINT \"checks %d\"", checks); }

static void redraw(void) {
    if (ext_tree_node(7)) {
        ext_print("root");
        ext_line_end(1);
        ext_marked_item("PRINT %x", 0x100);
        ext_item_menu("TCB");
        ext_print("marked");
    } else {
        ext_print("root");
    }
    ext_line_end(1);
    ext_item("PRINT %d", 0x42);
    ext_print("plain");
    ext_line_end(1);
    ext_print("checks %d", checks);
    ext_line_end(1);
    /* A string of target memory, part of a text, one output in an attribute, a formatted buffer. */
    char buffer[16];
    ext_print_target(0x2000, 4);
    ext_print("|");
    ext_print_count("abcdef", 3);
    ext_attribute(0x12);
    ext_print("A");
    ext_print("B");
    ext_format(buffer, "n=%d", 5);
    ext_print(buffer);
    ext_line_end(1);
    /* A target address the parameter names, read last: it clears the window's error mark. */
    ext_read8(ext_parameter(0));
}

static const struct menu_entry menu[] = {{"count", menu_count}, {0, 0}};
static const struct display tree_display = {1, 0, "tree", redraw};
static u32 tree_setup(void) {
    ext_check_routine(check);
    ext_destroy_routine(destroy);
    ext_local_menu(menu);
    return (u32)&tree_display;
}
static u32 tree_command(void) { return (u32)tree_setup; }
static const struct command commands[] = {{"TREE", "TREE", "  TREE   ", "", tree_command}};

__attribute__((section(".text.init"))) void init(void) { ext_define_command(&commands[0]); }
