#include "osaware/extension.h"

#include <cstdio>
#include <cstring>

#include "core/args.h"
#include "core/error.h"
#include "core/exprvalue.h"
#include "expr/expr.h"
#include "core/files/file.h"
#include "osaware/config.h"
#include "osaware/ext_services.h"
#include "osaware/machine.h"
#include "osaware/task.h"
#include "win/area.h"
#include "win/msgline.h"

namespace {

// The largest data region a file may ask for: its heap start is a word of the file.
constexpr std::uint32_t kDataRegionMax = 64u << 20;

struct Extension {
    std::vector<std::uint8_t> text, data;
    PpcImage image;
    std::uint32_t entry = 0, version = 0;
    std::uint32_t parameters[EXT_PARAMETERS] = {};
    std::uint32_t definitions[EXT_DEF_LAST - EXT_DEF_FIRST + 1] = {};
};

Extension g_ext;
std::uint32_t g_generation = 0;
int g_debugLevel = 0;
int g_context = EXT_CTX_NONE;

// The calling context of a run, given back when it ends (also by a raised error).
struct ContextGuard {
    int saved = g_context;
    explicit ContextGuard(int context) { g_context = context; }
    ~ContextGuard() { g_context = saved; }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;
};

// A format error: its text, and nothing loaded.
struct FormatError {
    std::string text;
};

// Reads the file's fields in order; a short file is a format error like a wrong field.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    const std::uint8_t* Take(std::size_t n, const char* error) {
        if (bytes.size() - at < n) throw FormatError{error};
        const std::uint8_t* p = bytes.data() + at;
        at += n;
        return p;
    }
    std::uint32_t Number(std::size_t width, const char* error) {
        const std::uint8_t* p = Take(width, error);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < width; ++k) v = v << 8 | p[k];
        return v;
    }
    // A tag of two characters, then its short (16-bit) or long (32-bit) value.
    std::uint32_t Tagged(const char* tag, const char* error) {
        const std::uint8_t* t = Take(2, error);
        if (t[0] == tag[0] && t[1] == tag[1]) return Number(2, error);
        if (t[0] == (tag[0] | 0x20) && t[1] == (tag[1] | 0x20)) return Number(4, error);
        throw FormatError{error};
    }
    bool Magic(const char* magic, const char* error) {
        const std::uint8_t* p = Take(4, error);
        if (std::memcmp(p, magic, 4)) throw FormatError{error};
        return true;
    }
};

void Debug(const std::string& line) {
    if (g_debugLevel) WIN_PrintInfo(line.c_str());
}

std::string Hex8(const char* label, std::uint32_t v) {
    char line[48];
    std::snprintf(line, sizeof line, "%s%08X", label, static_cast<unsigned>(v));
    return line;
}

// Parses a whole file into an extension (nothing global changes): the header, the lengths, the
// segments, the end magic.
Extension Parse(const std::vector<std::uint8_t>& bytes) {
    Reader in{bytes};
    const std::uint8_t* header = in.Take(EXT_HEADER_SIZE, "wrong file magic");
    if (std::memcmp(header, EXT_START_MAGIC, sizeof EXT_START_MAGIC)) throw FormatError{"wrong file magic"};
    Extension e;
    const auto digit = [&](std::size_t k) { return static_cast<std::uint32_t>(header[EXT_VERSION_AT + k]) - '0'; };
    e.version = digit(0) * 65536u + digit(1) * 256u + digit(2);
    if (e.version > EXT_VERSION_MAX) throw FormatError{"invalid extension file version"};
    char name[EXT_NAME_SIZE + 1] = {};
    std::memcpy(name, header + EXT_NAME_AT, EXT_NAME_SIZE);
    char version[8];
    std::snprintf(version, sizeof version, "%03u", static_cast<unsigned>(e.version));
    Debug(std::string("Loaded Extension: ") + name + ", Version: " + version);

    const std::uint32_t textLength = in.Tagged("TL", "wrong text length magic");
    std::uint32_t dataLength = 0, dataAddress = EXT_DEFAULT_DATA_ADDRESS;
    {
        const std::uint8_t* t = in.Take(2, "wrong data length magic");
        if (t[0] == 'D' && t[1] == 'L') {
            dataLength = in.Number(2, "wrong data length magic");
        } else if (t[0] == 'd' && t[1] == 'l') {
            dataLength = in.Number(4, "wrong data length magic");
            in.Take(2, "wrong data length magic");
            dataAddress = in.Number(4, "wrong data length magic");
        } else {
            throw FormatError{"wrong data length magic"};
        }
    }
    e.entry = in.Tagged("EP", "wrong entry point magic");
    std::uint32_t heap = dataAddress + EXT_DEFAULT_HEAP;
    if (e.version == EXT_VERSION_MAX) {
        const std::uint8_t* t = in.Take(2, "wrong heap start magic");
        if (t[0] != 'h' || t[1] != 's') throw FormatError{"wrong heap start magic"};
        heap = in.Number(4, "wrong heap start magic");
        in.Take(2, "wrong heap start magic");
    }
    PpcImage& m = e.image;
    m.textEnd = textLength;
    m.dataStart = dataAddress - PPC_STACK_SIZE;
    m.dataEnd = heap;
    m.stackTop = dataAddress;
    // A data address below the stack's size would wrap the region's start around zero.
    if (dataAddress < PPC_STACK_SIZE || m.dataStart < m.textEnd) throw FormatError{"data segment overlaps text segment"};
    Debug(Hex8("Text Length:  ", textLength));
    Debug(Hex8("Data Length:  ", dataLength));
    Debug(Hex8("Data Address: ", dataAddress));
    Debug(Hex8("EntryPoint:   ", e.entry));
    Debug(Hex8("Heap Start:   ", heap));
    if (heap < dataAddress || heap - dataAddress < dataLength || heap - m.dataStart > kDataRegionMax)
        throw FormatError{"data segment exceeds heap start"};

    in.Magic("TEXT", "wrong text start magic");
    const std::uint8_t* text = in.Take(textLength, "wrong text start magic");
    e.text.assign(text, text + textLength);
    in.Magic("DATA", "wrong data start magic");
    const std::uint8_t* data = in.Take(dataLength, "wrong data start magic");
    e.data.assign(m.dataEnd - m.dataStart, 0);
    std::memcpy(e.data.data() + PPC_STACK_SIZE, data, dataLength);
    in.Magic(EXT_END_MAGIC, "wrong file end magic");
    return e;
}

void PointImage(Extension& e) {
    e.image.text = e.text.data();
    e.image.data = e.data.data();
}

// The initialisation routine on the persistent data: it registers the extension's services.
bool RunInit() {
    PpcRegisterRecord record;
    PPCSIM_InitRecord(&record, g_ext.image);
    {
        const ContextGuard guard(EXT_CTX_INIT);
        PPCSIM_Call(&record, g_ext.entry, nullptr);
    }
    if (record.runResult) {
        EXT_Reset();
        return false;
    }
    return true;
}

int ConfigCommand(CommandValue) {
    char name[FILE_PATH_MAX] = {};
    std::uint32_t args[TASK_CONFIG_ARGS];
    TASK_ReadConfigArguments(name, args);
    if (!CBF_ExecuteMode()) return 0;
    EXT_Load(name, args);
    return 1;
}

int DebugCommand(CommandValue) {
    const std::uint32_t type = CBF_ReadOptionalValue(PAR_BITS_INTCLASS, CBF_ValuePrompt);
    const std::uint64_t level = type == PAR_BIT_EMPTY ? 0 : PAR_Result().value.u;
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    EXT_SetDebugLevel(level > 0xFF ? 0xFF : static_cast<int>(level));
    return 1;
}

int ResetCommand(CommandValue) {
    CBF_EndOfArguments();
    if (!CBF_ExecuteMode()) return 0;
    EXT_Reset();
    return 1;
}

constexpr std::uint32_t S = CMD_SUBCOMMAND;
CommandEntry g_noCommands[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
CommandEntry kExtTable[] = {
    {CMD_HEADER, nullptr, nullptr, "  [ok]   ", 0, nullptr, "_cbf_entryok"},
    {S, "CONFIG", nullptr, " CONFIG  ", 0, ConfigCommand, "emu:ext.config"},
    {S, "DEBUG", nullptr, "  DEBUG  ", 0, DebugCommand, "emu:ext.debug"},
    {S, "RES", "RESET", "  RESet  ", 0, ResetCommand, "emu:ext.res"},
    {CMD_INCLUDE | CMD_DISABLED, "", nullptr, "  other  ", CBF_TableValue(g_noCommands), nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};
int ExtGroup(CommandValue) { return CBF_DispatchGroup(CBF_TableValue(kExtTable)); }
CommandEntry g_group = {CMD_GROUP, "EXT", "EXTENSION", "EXTension", 0, ExtGroup, "emu:ext"};

void PrepareCall(ExtCall& call, std::uint8_t* data) {
    PPCSIM_InitRecord(&call.record, g_ext.image);
    if (data) {
        call.record.image.data = data;
    } else {
        call.data = g_ext.data;
        call.record.image.data = call.data.data();
    }
}

void RunPrepared(ExtCall& call, std::uint32_t routine, int context, const char* format, std::va_list args) {
    const ContextGuard guard(context);
    call.result = PPCSIM_CallV(&call.record, routine, format, args);
}

}  // namespace

std::uint32_t EXT_Definition(std::uint32_t trap) {
    return trap >= EXT_DEF_FIRST && trap <= EXT_DEF_LAST ? g_ext.definitions[trap - EXT_DEF_FIRST] : 0;
}
void EXT_SetDefinition(std::uint32_t trap, std::uint32_t value) {
    if (trap >= EXT_DEF_FIRST && trap <= EXT_DEF_LAST) g_ext.definitions[trap - EXT_DEF_FIRST] = value;
}
bool EXT_Loaded() { return !g_ext.text.empty(); }
const PpcImage& EXT_Image() { return g_ext.image; }
std::uint32_t EXT_Parameter(std::uint32_t index) { return index < EXT_PARAMETERS ? g_ext.parameters[index] : 0; }
std::uint32_t EXT_Version() { return g_ext.version; }
std::uint32_t EXT_Generation() { return g_generation; }
std::uint8_t* EXT_PersistentData() { return g_ext.data.data(); }
int EXT_DebugLevel() { return g_debugLevel; }
int EXT_Context() { return g_context; }

void EXT_SetDebugLevel(int level) {
    if (level > 2) {
        WIN_PrintInfo("Allowed Debug Values: 0/1/2");
        return;
    }
    g_debugLevel = level;
}

std::string EXT_LoadImage(const std::vector<std::uint8_t>& bytes, const std::uint32_t* args) {
    EXT_Reset();
    try {
        g_ext = Parse(bytes);
    } catch (const FormatError& e) {
        return e.text;
    }
    PointImage(g_ext);
    std::memcpy(g_ext.parameters, args, sizeof g_ext.parameters);
    return RunInit() ? "" : "-";
}

bool EXT_Load(char* name, const std::uint32_t* args) {
    const std::string error = EXT_LoadImage(TASK_ReadConfigFile(name), args);
    if (error.empty()) return true;
    if (error == "-") return false;
    WIN_PrintInfo(error.c_str());
    CBF_RaiseError("#task_invmagic");
}

void EXT_Reset() {
    ++g_generation;
    g_ext = Extension{};
    EXT_ResetServices();
    PPCSIM_StubReset();
    TASK_SetReservedIds(0, 1);
    kExtTable[4].flags |= CMD_DISABLED;
    kExtTable[4].value = CBF_TableValue(g_noCommands);
    EXT_ResetCommands();
    EXT_ResetFunctions();
    if (TASK_Config().extensionLoaded) {
        TASK_Config().extensionLoaded = false;
        TASK_Reset();
    }
}

CommandEntry& EXT_CommandGroup() { return g_group; }

void EXT_EnableCommands(const CommandEntry* table) {
    kExtTable[4].value = CBF_TableValue(table);
    kExtTable[4].flags &= ~CMD_DISABLED;
}

std::uint32_t ExtCall::Word(std::uint32_t address) { return PPCSIM_ReadWord(&record, address); }

void EXT_PrepareCall(ExtCall& call) { PrepareCall(call, nullptr); }

void EXT_Run(ExtCall& call, std::uint32_t routine, int context, const char* format, ...) {
    PrepareCall(call, nullptr);
    std::va_list args;
    va_start(args, format);
    RunPrepared(call, routine, context, format, args);
    va_end(args);
}

void EXT_RunOn(ExtCall& call, std::uint8_t* data, std::uint32_t routine, int context, const char* format, ...) {
    PrepareCall(call, data);
    std::va_list args;
    va_start(args, format);
    RunPrepared(call, routine, context, format, args);
    va_end(args);
}

void EXT_ResetForTests() {
    EXT_Reset();
    g_debugLevel = 0;
    g_context = EXT_CTX_NONE;
    PPCSIM_ResetForTests();
    PPCSIM_SetTrapHandler(EXT_Trap);
    EXT_ResetWindowsForTests();
}
