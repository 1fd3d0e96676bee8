// H8 line assembler: source text to machine code for the selected CPU class, table driven
// (keywords, opcode rows in candidate order, encoder operations).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ---- tables ----------------------------------------------------------------------------------

enum AsmTokenKind : std::uint8_t { ASM_TK_MNEMONIC = 3, ASM_TK_REGISTER = 18 };

struct AsmKeyword {
    const char* name;  // upper case
    std::uint8_t token_kind;
    std::uint8_t name_length;
    std::uint8_t number;  // keyword number (mnemonics and directives)
    std::uint8_t register_code;
};
constexpr int ASM_MNEMONIC_COUNT = 155;
constexpr int ASM_KEYWORD_COUNT = 202;
const AsmKeyword* ASS_Keywords();  // ASM_KEYWORD_COUNT rows
// Case-insensitive lookup of a whole name; null when it is no keyword.
const AsmKeyword* ASS_FindKeyword(const char* name, std::size_t length);

// Operand kind bits.
enum : std::uint32_t {
    ASK_NONE = 0x1,
    ASK_POSTINC_R = 0x2,
    ASK_POSTINC_ER = 0x4,
    ASK_PREDEC_R = 0x8,
    ASK_PREDEC_ER = 0x10,
    ASK_CCR = 0x20,
    ASK_COUNT1 = 0x40,
    ASK_COUNT2 = 0x80,
    ASK_IMM3 = 0x100,
    ASK_COUNT4 = 0x200,
    ASK_IMM8 = 0x400,
    ASK_IMM16 = 0x800,
    ASK_IMM32 = 0x1000,
    ASK_ABS8 = 0x2000,
    ASK_MEMIND = 0x4000,
    ASK_ABS16 = 0x8000,
    ASK_ABS24 = 0x10000,
    ASK_STAR8 = 0x20000,
    ASK_STAR16 = 0x40000,
    ASK_STAR24 = 0x80000,
    ASK_REG8 = 0x100000,
    ASK_IND_REG8 = 0x200000,
    ASK_REG16 = 0x400000,
    ASK_IND_R = 0x800000,
    ASK_PC = 0x1000000,
    ASK_REG32 = 0x2000000,
    ASK_IND_ER = 0x4000000,
    ASK_BRANCH8 = 0x8000000,
    ASK_BRANCH16 = 0x10000000,
    ASK_DISP16 = 0x40000000,
    ASK_DISP32 = 0x80000000,
    // combined kinds
    ASK_EXR = 0x2000040,
    ASK_MACH = 0x2000100,
    ASK_MACL = 0x2000200,
    ASK_MACOP = 0x2000400,
    ASK_SP_POSTINC = 0x804,
    ASK_SP_PREDEC = 0x1010,
    ASK_REGLIST = 0x2000080,
};

// Encoder operations, one per operand position; `pos` is the byte of the instruction it works on.
enum AsmEncOp : std::uint8_t {
    AEN_NONE,
    AEN_REG_LO,    // register number into the low nibble
    AEN_REG_LO7,   // the same for a field that names ER0-ER7: an E register raises "##ASS_Register"
    AEN_REG_HI,    // register number (address registers: bits 2-0) into the high nibble
    AEN_IMM8,      // low byte of the value
    AEN_IMM16,     // 16 bits big-endian; "##ASS_Const_to_larg" beyond 16 bits
    AEN_IMM32,     // 32 bits big-endian
    AEN_ADDR24,    // 24-bit address field
    AEN_ADDR32,    // 32-bit address field (the high byte only on the H8S)
    AEN_ABS8,      // low byte of an absolute or vector address
    AEN_ABS16,     // 16-bit address field
    AEN_BRANCH8,   // 8-bit displacement from the end of the instruction
    AEN_BRANCH16,  // 16-bit displacement from the end of the instruction
    AEN_DISP,      // address register into the high nibble, displacement after it
    AEN_BITNUM,    // bit number (or trapa vector) into the high nibble (bits 6-4)
    AEN_REGLIST_STM,
    AEN_REGLIST_LDM,
    AEN_SP,        // the register must be SP
    AEN_MAC,       // MACL sets 0x10
    AEN_COUNT,     // the count is in the template
};

struct AsmEnc {
    AsmEncOp op = AEN_NONE;
    std::uint8_t pos = 0;
};

// CPU masks of rows and classes.
constexpr std::uint8_t ASM_CPU_ALL = 0x0F;
constexpr std::uint8_t ASM_CPU_H = 0x0E;    // H8/300H and H8S
constexpr std::uint8_t ASM_CPU_S = 0x0C;    // H8S only
constexpr std::uint8_t ASM_CPU_300 = 0x01;  // H8/300 and H8S
constexpr std::uint8_t ASM_CLASS_300 = 1, ASM_CLASS_300H = 2, ASM_CLASS_S = 15;

struct AsmOpcode {
    std::uint8_t cpu_mask = 0;
    std::uint8_t templ[10] = {};
    char mnemonic[10] = {};
    std::uint32_t kinds[4] = {ASK_NONE, ASK_NONE, ASK_NONE, ASK_NONE};
    AsmEnc enc[4];
    std::uint8_t templ_length = 0;
};

// All rows; rows of one keyword are consecutive, in candidate order.
const std::vector<AsmOpcode>& ASS_Opcodes();
// Candidate row numbers of a keyword, in preference order.
const std::vector<std::int16_t>& ASS_Candidates(int keyword);

// ---- context ---------------------------------------------------------------------------------

enum AsmRunMode : std::uint8_t {
    ASM_RUN_LINE = 2,          // one command line
    ASM_RUN_TEXT = 3,          // whole source text
    ASM_RUN_CHECK_HELP = 4,    // line check with context help (no code)
    ASM_RUN_CHECK = 5,         // line check
};

using AsmAssistHook = void (*)(int event, int keyword, int candidate);
using AsmLabelDefineHook = void (*)(const std::string& name, std::uint32_t address);
// Returns true and the value when the label is known.
using AsmLabelValueHook = bool (*)(const std::string& name, std::uint32_t* value);

struct AsmRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // the address after the range's last byte
};
constexpr int ASM_MAX_RANGES = 28;
constexpr std::size_t ASM_CODE_MAX = 2499;

struct AsmContext {
    std::uint32_t next_address = 0;
    std::uint32_t start_address = 0;
    std::uint32_t access_class = 0;
    std::uint8_t class_mask = ASM_CLASS_S;
    AsmRunMode run_mode = ASM_RUN_LINE;
    const bool* code_wanted = nullptr;  // null: code wanted
    AsmAssistHook assist = nullptr;
    AsmLabelDefineHook label_define = nullptr;
    AsmLabelValueHook label_value = nullptr;
    const char* input = nullptr;      // input cursor
    const char* text_start = nullptr;
    std::vector<std::uint8_t> code;   // output buffer
    AsmRange ranges[ASM_MAX_RANGES];
    int range_count = 0;
    bool labels_created = false;
    bool second_pass_needed = false;
    // failure report: offset of the failing position from text_start and its line number (1..)
    std::size_t error_offset = 0;
    int error_line = 0;
    int line = 1;
    int last_row = -1;  // opcode row of the last instruction generated
    const char* token = nullptr;  // the token the parse has reached (for the hooks' errors)
};

AsmContext& ASS_Context();
void ASS_ResetContext();

// Class mask from the CPU selection (15 H8S, 2 H8/300H, 1 H8/300).
void ASS_SetCpuClass();
// ASS_SetCpuClass and the three hooks back to the empty operation.
void ASS_ResetForCpu();

// The plain assist hook: raises "##ASS_Mnemo_CPU" when a recognised mnemonic has no row for the
// selected class.
void ASS_AssistHookPlain(int event, int keyword, int candidate);
// Raises an assembler error key at a position of the text being assembled.
[[noreturn]] void ASS_RaiseAt(const char* key, const char* at);
// Marks a position of the text being assembled as the failing one (input cursor, error offset
// and line, and the command cursor for a typed line) without raising.
void ASS_MarkError(const char* at);

// Runs the parse loop on the text at the input cursor to its end. Code goes to the output
// buffer; the address runs from start_address. Raises an "##ASS_..." key on an error, with
// error_offset at the failing operand and no code of the failing line kept.
void ASS_AssembleText();

// Convenience for commands and tests.
// One line at an address (run mode 2, no labels); the code, or raises.
std::vector<std::uint8_t> ASS_AssembleLine(const std::string& line, std::uint32_t address);
// A whole source text with labels, in as many passes as the label values need (run mode 3).
// The ranges are in the context afterwards.
std::vector<std::uint8_t> ASS_AssembleSource(const std::string& text, std::uint32_t address);
// The labels the last ASS_AssembleSource defined, with their addresses.
const std::map<std::string, std::uint32_t>& ASS_SourceLabels();
