/* An extension with commands of its own: one reads a number and shows it formatted, one shows a
   fixed text, one has no set-up routine and one asks for a display type that does not exist; and
   functions: a number doubled, the tail of a text, and the second of two numbers. */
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
void ext_define_command(const struct command* c);
struct function {
    const char* name;
    u32 result, first, second, unused;
    u32 (*routine)(u32, u32);
};
u32 ext_define_function(const struct function* f);
u32 ext_arg_number(const char* prompt);
void ext_print(const char* format, ...);

static u32 count;
static void count_text(void) { ext_print("%5d|%8x|%16x|%3s|", count, count, 0x1122334455667788ull, "abcdef"); }
static const struct display count_display = {2, 0, 0, count_text};
static u32 count_setup(void) { return (u32)&count_display; }
static u32 count_command(void) {
    count = ext_arg_number("<count>");
    return (u32)count_setup;
}

static const struct display hello_display = {2, 0, "hello from the extension", 0};
static u32 hello_setup(void) { return (u32)&hello_display; }
static u32 hello_command(void) { return (u32)hello_setup; }

static u32 missing_command(void) { return 0; }

static const struct display odd_display = {7, 0, 0, 0};
static u32 odd_setup(void) { return (u32)&odd_display; }
static u32 odd_command(void) { return (u32)odd_setup; }

static const struct command commands[] = {
    {"COUNT", "CNT", "  COUNT  ", "ext:count", count_command},
    {"HELLO", "HEL", "  HELLO  ", "ext:hello", hello_command},
    {"MISSING", "MIS", " MISSING ", "", missing_command},
    {"", "ODD", "   ODD   ", "", odd_command},
};

enum { HEX = 3, TEXT = 7, TEXT_ARGUMENT = 0x10 };
static u32 twice(u32 a, u32 b) { return 2 * a + b; }
static u32 tail(u32 text, u32 skip) { return text + skip; }
static u32 second(u32 a, u32 b) { return b ? b : a ? 0x5EC0 : 0; }
static const struct function functions[] = {
    {"EXT.TWICE", HEX, HEX, 0, 0, twice},
    {"EXT.TAIL", TEXT, TEXT | TEXT_ARGUMENT, HEX, 0, tail},
    {"EXT.SECOND", HEX, HEX, HEX, 0, second},
};

__attribute__((section(".text.init"))) void init(void) {
    for (unsigned k = 0; k < sizeof commands / sizeof commands[0]; ++k) ext_define_command(&commands[k]);
    for (unsigned k = 0; k < sizeof functions / sizeof functions[0]; ++k) ext_define_function(&functions[k]);
}
