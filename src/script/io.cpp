// The script's input and output commands: PRINT, WRITE, TITLE, BEEP, WAIT, INKEY, ENTER, READ, OPEN,
// CLOSE and SCREEN, with the 20 script file numbers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/screencell.h"
#include "core/services.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/files/file.h"
#include "core/files/hostconv.h"
#include "core/cmdend.h"
#include "core/timing.h"
#include "expr/expr.h"
#include "script/vlq_commands.h"
#include "script/vlq_internal.h"
#include "script/vlq_io.h"
#include "core/numformat.h"

namespace {

constexpr int kMaxValues = 64;
constexpr int kErrorAttribute = 0x78;
constexpr int kAreaAttribute = 0x80;
constexpr std::int64_t kUnitsPerMs = 12800000;

struct IoState {
    FileObject* files[VLQ_FILE_NUMBERS] = {};
    std::string names[VLQ_FILE_NUMBERS];
    std::uint32_t waitDeadline = 0;   // 1 marks a waiting INKEY
    int inkeyKey = 0;
    bool enterAnswered = false;
    std::string enterAnswer;
    int screenMode = 1;
};
IoState g_io;

bool Executing() { return CBF_ExecuteMode() != 0; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr VlqPrompt kFilePrompt = VLQ_Prompt("<fileno> ");
constexpr VlqPrompt kAttrPrompt = VLQ_Prompt(" <attr>  ");
constexpr VlqPrompt kSoundPrompt = VLQ_Prompt(" <sound> ");

enum OutputOption { OPT_STRING, OPT_HOME, OPT_CONTINUE, OPT_ERROR, OPT_ATTR };
const CommandEntry kOutputOptions[] = {
    {CMD_KEYWORD, "S", "STRING", " STRING  ", OPT_STRING, nullptr, ":print"},
    {CMD_KEYWORD, "HOME", nullptr, "  HOME   ", OPT_HOME, nullptr, ":print"},
    {CMD_KEYWORD, "CONT", "CONTINUE", "CONTinue ", OPT_CONTINUE, nullptr, ":print"},
    {CMD_KEYWORD, "ERROR", nullptr, "  ERROR  ", OPT_ERROR, nullptr, ":print"},
    {CMD_KEYWORD, "ATTR", nullptr, "  ATTR   ", OPT_ATTR, nullptr, ":print"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

// One '%' option; returns its value.
int ReadOutputOption() {
    const char* p = CBF_Cursor() + 1;
    char word[16];
    int n = 0;
    while (*p && !IsBlank(*p) && n < 15) word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    word[n] = 0;
    for (const CommandEntry* e = kOutputOptions; e->flags; ++e) {
        if ((e->keyword && !std::strcmp(e->keyword, word)) || (e->alias && !std::strcmp(e->alias, word))) {
            CBF_SetCursor(p);
            CBF_SkipBlanks();
            if (e->value == OPT_ATTR) CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kAttrPrompt);
            return static_cast<int>(e->value);
        }
    }
    CBF_RaiseError("##cbf_invkeyw");
}

FileObject* OpenNumber(int number) {
    if (number < 0 || number >= VLQ_FILE_NUMBERS || !g_io.files[number]) CBF_RaiseError("#vlq_filenopen");
    return g_io.files[number];
}

[[noreturn]] void RaiseFileError() {
    const char* key = FILE_LastErrorKey();
    CBF_RaiseError(key ? key : "#FILE_ERRPHYSICAL");
}

int PlainAddress(char* buffer, std::uint32_t start, std::uint32_t end, std::uint32_t, bool range) {
    int n = WIN_FormatHex0x64(buffer, start);
    if (range) {
        buffer[n++] = '-', buffer[n++] = '-';
        n += WIN_FormatHex0x64(buffer + n, end);
    }
    return n;
}
VlqAddressFormatter g_addressFormatter = PlainAddress;

// The pairs of a range, each as "from--to", separated by commas.
template <class Bound>
std::string RangeText(std::uint32_t count, Bound bound) {
    std::string text;
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        if (i) text += ',';
        text += bound(i);
    }
    return text;
}

}  // namespace

void VLQ_SetAddressFormatter(VlqAddressFormatter formatter) { g_addressFormatter = formatter ? formatter : PlainAddress; }

std::string VLQ_FormatResult(std::uint32_t type, bool macroText) {
    const ExprValue& r = PAR_Result();
    char buf[PAR_VALUE_SIZE + 8];
    int n = 0;
    switch (type) {
        case PAR_BIT_BOOLEAN:
            if (macroText) return r.value.i ? "(0==0)" : "(0==1)";
            return r.value.i ? "TRUE " : "FALSE";
        case PAR_BIT_BINARY:
            n = macroText ? WIN_FormatBinaryLiteral(buf, r.value.u) : WIN_FormatBinaryAuto64(buf, r.value.u);
            break;
        case PAR_BIT_HEX:
            n = macroText ? WIN_FormatHex0x64(buf, r.value.u) : WIN_FormatHex64Compact(buf, r.value.u);
            break;
        case PAR_BIT_INTEGER:
            n = macroText ? WIN_FormatSignedDecimal64Dot(buf, r.value.i) : WIN_FormatSignedDecimal64(buf, r.value.i);
            break;
        case PAR_BIT_FLOAT:
            n = FLOAT_FormatDefault(buf, r.value.f);
            break;
        case PAR_BIT_ASCII: {
            char c = static_cast<char>(r.value.u & 0xFF);
            if (!macroText) return std::string(1, c);
            // A character literal, so that the macro reads back as the same value.
            return std::string("'") + c + "'";
        }
        case PAR_BIT_STRING:
            return VLQ_Bounded(r.value.s);
        case PAR_BIT_TIME:
            n = WIN_FormatTimeLongTrimmed(buf, r.value.t.time);
            break;
        case PAR_BIT_BITMASK:
            n = WIN_FormatBitmask64(buf, r.value.bitmask.value_bits, r.value.bitmask.mask_bits);
            break;
        case PAR_BIT_ADDRESS:
            n = g_addressFormatter(buf, static_cast<std::uint32_t>(r.value.adr.address), 0, r.value.adr.access, false);
            break;
        case PAR_BIT_ADDRRANGE: {
            const ParAddrRange& a = r.value.adrr;
            return RangeText(std::min(a.elnumber, PAR_ADDRRANGE_MAX), [&](std::uint32_t i) {
                char b[64];
                const int k = g_addressFormatter(b, static_cast<std::uint32_t>(a.elemente[i].address),
                                                 static_cast<std::uint32_t>(a.elemente[i + 1].address), a.elemente[i].access, true);
                return std::string(b, static_cast<std::size_t>(k));
            });
        }
        case PAR_BIT_RANGE: {
            const ParRange& a = r.value.r;
            return RangeText(std::min(a.elnumber, PAR_RANGE_MAX), [&](std::uint32_t i) {
                char b[48];
                int k = WIN_FormatHex0x64(b, a.elemente[i]);
                b[k++] = '-', b[k++] = '-';
                k += WIN_FormatHex0x64(b + k, a.elemente[i + 1]);
                return std::string(b, static_cast<std::size_t>(k));
            });
        }
        default:
            return std::string();
    }
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

namespace {

// One value read for output, with the options it was given.
struct OutputValue {
    std::string text;
    int attribute = -1;       // %ATTR in force, -1 the output's own
    bool error = false;       // %ERROR
    bool home = false;        // %HOME
    bool cont = false;        // %CONTinue
    bool stringMode = false;  // a String value under %String
    bool optionsOnly = false; // no value: the options of an empty list
};

// Reads up to 64 values and their options, then ends the arguments. `text` collects all values.
void ReadOutputList(std::string& text, std::vector<OutputValue>& values) {
    const std::uint32_t types = PAR_BIT_BOOLEAN | PAR_BIT_BINARY | PAR_BIT_HEX | PAR_BIT_INTEGER |
                                PAR_BIT_FLOAT | PAR_BIT_ASCII | PAR_BIT_STRING | PAR_BIT_TIME |
                                PAR_BIT_BITMASK | PAR_BIT_RANGE | PAR_BIT_ADDRESS | PAR_BIT_ADDRRANGE | CBF_ARG_EMPTY;
    int attribute = -1;         // %ATTR and %String hold for the following values too
    bool stringMode = false;
    while (static_cast<int>(values.size()) < kMaxValues) {
        CBF_SkipBlanks();
        OutputValue v;
        while (*CBF_Cursor() == '%') {
            const int option = ReadOutputOption();
            if (option == OPT_CONTINUE) v.cont = true;
            if (option == OPT_HOME) v.home = true;
            if (option == OPT_ERROR) v.error = true;
            if (option == OPT_STRING) stringMode = true;
            if (option == OPT_ATTR && !(PAR_Result().type & PAR_BIT_EMPTY))
                attribute = static_cast<int>(PAR_Result().value.u & 0xFF);
        }
        // Without any value the list still has its first options: they tell how the output starts.
        const std::uint32_t type = *CBF_Cursor() ? CBF_ReadArgument(types) : PAR_BIT_EMPTY;
        if (type == PAR_BIT_EMPTY) {
            if (values.empty()) {
                v.optionsOnly = true;
                values.push_back(v);
            }
            break;
        }
        const std::string part = VLQ_FormatResult(type, false);
        const std::size_t room = VLQ_TEXT_SIZE - 1 - text.size();
        v.text = part.substr(0, room);
        text += v.text;
        v.attribute = v.error ? kErrorAttribute : attribute;
        v.stringMode = stringMode && type == PAR_BIT_STRING;
        values.push_back(v);
    }
    CBF_EndOfArguments();
}

std::uint32_t AreaAttributeWord(int attribute) {
    return (2u << 24) | (static_cast<std::uint32_t>(attribute < 0 ? kAreaAttribute : attribute) << 8);
}

// Output straight into the selected area, value by value with their attributes: the first value
// starts a new line unless it has %HOME or %CONTinue; %HOME on a value moves to the area's start.
void PrintToArea(int area, const std::vector<OutputValue>& values) {
    static const ScreenCell kNone = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const OutputValue& v = values[i];
        const bool cont = i == 0 ? v.cont : true;
        const std::uint32_t word = AreaAttributeWord(v.attribute);
        if (v.stringMode) {
            if (i == 0 || v.home) HOST_Display().areaPrintCells(area, &kNone, 0, v.home, cont);
            VLQ_AreaPrintText(v.text.c_str(), word);
            continue;
        }
        std::vector<ScreenCell> cells;
        cells.reserve(v.text.size());
        for (char c : v.text) cells.push_back(WIN_MakeCell(static_cast<std::uint8_t>(c), word));
        HOST_Display().areaPrintCells(area, cells.empty() ? &kNone : cells.data(), static_cast<int>(cells.size()), v.home, cont);
    }
}

}  // namespace

void VLQ_AreaPrintText(const char* text, std::uint32_t attributeWord) {
    const int area = HOST_Display().areaSelected();
    static const ScreenCell kNone = 0;
    std::vector<ScreenCell> run;
    auto flush = [&] {
        if (!run.empty()) HOST_Display().areaPrintCells(area, run.data(), static_cast<int>(run.size()), false, true);
        run.clear();
    };
    for (const char* p = text; p && *p; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c == '\n') {
            flush();
            HOST_Display().areaPrintCells(area, &kNone, 0, false, false);
        } else if (c < 0x20) {
            flush();   // other control characters end a run
        } else {
            run.push_back(WIN_MakeCell(c, attributeWord));
        }
    }
    flush();
}

void VLQ_FormatAndOutput(int target) {
    std::string text;
    std::vector<OutputValue> values;
    ReadOutputList(text, values);
    if (!Executing()) return;
    if (target == VLQ_OUT_STOP && values[0].optionsOnly) return;
    if (target >= 0) {
        VLQ_WriteFileNumber(target, text, !values[0].cont);
        return;
    }
    if (target == VLQ_OUT_TITLE) {
        HOST_Display().setFrameCaption(text.c_str());
        return;
    }
    const int area = HOST_Display().areaSelected();
    if (area > 0 && area < HOST_Display().areaCount()) {
        PrintToArea(area, values);
    } else if (std::any_of(values.begin(), values.end(), [](const OutputValue& v) { return v.error; })) {
        HOST_Display().showFatalError(text.c_str());   // the error form; it goes to area 0 as well
    } else {
        HOST_Display().showMessageText(text.c_str());
        HOST_Display().areaPrint(text.c_str());
    }
    if (target == VLQ_OUT_PRINT && g_io.screenMode > 0 && VLQ_ScriptRunning()) HOST_FinishCommand(1);
}

int VLQ_CmdPrint(CommandValue value) {
    if (value == 0) VLQ_SetControlLine(true);
    VLQ_FormatAndOutput(value == 1 ? VLQ_OUT_TITLE : VLQ_OUT_PRINT);
    return 1;
}

// '#' and one or two decimal digits (optionally '.'), or '#0x' and one hexadecimal digit.
int VLQ_ReadFileNumber() {
    char word[16];
    CBF_ReadWordArg(9 | 0x8000, kFilePrompt, word);
    int number = -1;
    const char* p = word;
    if (*p == '#') {
        ++p;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])) && !p[3]) {
            number = std::isdigit(static_cast<unsigned char>(p[2])) ? p[2] - '0' : std::toupper(p[2]) - 'A' + 10;
        } else if (std::isdigit(static_cast<unsigned char>(p[0]))) {
            number = p[0] - '0';
            ++p;
            if (std::isdigit(static_cast<unsigned char>(*p))) number = number * 10 + (*p++ - '0');
            if (*p == '.') ++p;
            if (*p) number = -1;
        }
    }
    if (number < 0 || number >= VLQ_FILE_NUMBERS) CBF_RaiseSyntaxErrorAtArgument();
    return number;
}

namespace {
void (*g_pipeWriter)(int, const std::string&) = nullptr;
}
void VLQ_SetPipeWriter(void (*writer)(int channel, const std::string& text)) { g_pipeWriter = writer; }

void VLQ_WriteFileNumber(int number, const std::string& text, bool asLine) {
    if (number >= VLQ_PIPE_NUMBERS && number < VLQ_PIPE_NUMBERS + VLQ_PIPE_CHANNELS) {
        if (!g_pipeWriter) CBF_RaiseError("#vlq_filenopen");
        const HostConventions& c = FILE_Conventions();
        g_pipeWriter(number - VLQ_PIPE_NUMBERS, asLine ? text + std::string(c.lineEnd, static_cast<std::size_t>(c.lineEndLength)) : text);
        return;
    }
    FileObject* file = OpenNumber(number);
    const int r = asLine ? FILE_WriteLine(file, text.c_str()) : FILE_Write(file, text.data(), static_cast<int>(text.size()));
    if (r < 0) RaiseFileError();
}

int VLQ_CmdWrite(CommandValue) {
    VLQ_SetControlLine(true);
    VLQ_FormatAndOutput(VLQ_ReadFileNumber());
    return 1;
}

int VLQ_CmdBeep(CommandValue) {
    CBF_ReadOptionalValue(PAR_BIT_INTEGER | PAR_BIT_HEX, kSoundPrompt);
    CBF_EndOfArguments();
    // The sound request of this build knows one sound.
    if (Executing()) HOST_Display().beep();
    return 1;
}

int VLQ_CmdWait(CommandValue) {
    std::uint32_t type = CBF_ReadArgument(PAR_BIT_BOOLEAN | PAR_BIT_INTEGER | PAR_BIT_TIME | CBF_ARG_EMPTY);
    bool hasCondition = false, condition = false;
    std::int64_t ms = -1;
    auto takeTime = [&](std::uint32_t t) {
        const ExprValue& r = PAR_Result();
        if (t == PAR_BIT_TIME) ms = r.value.t.time / kUnitsPerMs;
        else if (t == PAR_BIT_INTEGER) ms = r.value.i * 1000;
        else return;
        if (ms < 1) CBF_RaiseValueTooSmall();
        if (ms > 100000000) CBF_RaiseValueTooLarge();
    };
    if (type == PAR_BIT_BOOLEAN) {
        hasCondition = true;
        condition = PAR_Result().value.i != 0;
        CBF_SkipBlanks();
        if (*CBF_Cursor()) takeTime(CBF_ReadArgument(PAR_BIT_INTEGER | PAR_BIT_TIME | CBF_ARG_EMPTY));
    } else {
        takeTime(type);
    }
    CBF_EndOfArguments();
    if (!Executing() || !VLQ_ScriptRunning()) return 1;
    std::uint32_t now = HOST_GetTickCount();
    if (ms >= 0 && g_io.waitDeadline == 0) {
        g_io.waitDeadline = now + static_cast<std::uint32_t>(ms);
        if (g_io.waitDeadline == 0) g_io.waitDeadline = 1;
    }
    bool passed = ms >= 0 && static_cast<std::int32_t>(now - g_io.waitDeadline) >= 0;
    if ((hasCondition && condition) || passed) {
        g_io.waitDeadline = 0;
        return 1;
    }
    VLQ_CurrentFrame()->current -= 1;
    VLQ_RequestYield();
    return 1;
}

int VLQ_CmdInkey(CommandValue) {
    bool running = Executing() && VLQ_ScriptRunning();
    if (!running) {
        VLQ_ReadMacroTargets("");
        return 1;
    }
    if (g_io.waitDeadline != 1) {
        // The user sees what the script printed before, and the next key typed is the answer.
        g_io.inkeyKey = 0;
        HOST_FinishCommand(1);
        HOST_Display().requestKey();
        g_io.waitDeadline = 1;
    }
    int key = 0;
    if (HOST_Display().guiMode()) {
        key = g_io.inkeyKey;
    } else if (!HOST_Display().queueEmpty()) {
        std::uint16_t code = HOST_Display().peekQueue(0);
        if (code != 0x6101 && code < 0x8000) key = HOST_Display().getInputEvent();
    }
    if (!key) {
        // The targets keep their values until a key came.
        const char* p = CBF_Cursor();
        CBF_SetCursor(p + std::strlen(p));
        VLQ_CurrentFrame()->current -= 1;
        VLQ_RequestYield();
        return 1;
    }
    g_io.waitDeadline = 0;
    g_io.inkeyKey = 0;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", key & 0xFFFF);
    VLQ_ReadMacroTargets(text);
    return 1;
}

int VLQ_CmdEnter(CommandValue) {
    if (g_io.enterAnswered) {
        std::string answer = g_io.enterAnswer;
        VLQ_ReadMacroTargets(answer.c_str());
        if (!Executing()) return 1;
        ScriptFrame* f = VLQ_CurrentFrame();
        if (f->parameters) *f->parameters = answer;
        g_io.enterAnswered = false;
        return 1;
    }
    const char* p = CBF_Cursor();
    CBF_SetCursor(p + std::strlen(p));
    if (!Executing()) return 1;
    // The line is typed into the input line of the window that shows the script's output area.
    if (!HOST_Display().startAreaInput()) CBF_RaiseError("#vlq_noinparea");
    if (VLQ_ScriptRunning()) {
        VLQ_CurrentFrame()->current -= 1;
        VLQ_Halt();
    }
    return 1;
}

int VLQ_CmdRead(CommandValue) {
    int number = VLQ_ReadFileNumber();
    std::string line;
    if (Executing()) {
        FileObject* file = OpenNumber(number);
        std::vector<char> buffer(4200);
        int r = FILE_ReadText(file, buffer.data(), 4198);
        if (r < 0) RaiseFileError();
        int length = (r > 0 && buffer[static_cast<std::size_t>(r) - 1] == 0) ? r - 1 : r;
        line.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    VLQ_ReadMacroTargets(line.c_str());
    if (Executing()) {
        ScriptFrame* f = VLQ_CurrentFrame();
        if (f->parameters) *f->parameters = line;
    }
    return 1;
}

namespace {

enum OpenOption : std::uint32_t {
    OPEN_READ = 0x01000000, OPEN_WRITE = 0x02000000, OPEN_CREATE = 0x16000000,
};
const CommandEntry kOpenOptions[] = {
    {CMD_KEYWORD, "READ", nullptr, "  Read   ", OPEN_READ, nullptr, ":OPEN"},
    {CMD_KEYWORD, "WRITE", nullptr, "  Write  ", OPEN_WRITE, nullptr, ":OPEN"},
    {CMD_KEYWORD, "CREATE", nullptr, " Create  ", OPEN_CREATE, nullptr, ":OPEN"},
    {CMD_KEYWORD, "APPEND", nullptr, " Append  ", OPEN_WRITE, nullptr, ":OPEN"},
    {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

std::uint32_t ReadOpenOptions() {
    std::uint32_t mode = 0;
    while (*CBF_Cursor() == '/') {
        const char* p = CBF_Cursor() + 1;
        char word[16];
        int n = 0;
        while (*p && !IsBlank(*p) && *p != '/' && n < 15)
            word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
        word[n] = 0;
        const CommandEntry* hit = nullptr;
        for (const CommandEntry* e = kOpenOptions; e->flags; ++e) {
            std::size_t k = std::strlen(e->keyword);
            // Options may be shortened to their capitals (/R /W /C /A) or written in full.
            if (n > 0 && static_cast<std::size_t>(n) <= k && std::strncmp(e->keyword, word, static_cast<std::size_t>(n)) == 0) {
                hit = e;
                break;
            }
        }
        if (!hit) CBF_RaiseError("##cbf_invkeyw");
        mode |= static_cast<std::uint32_t>(hit->value);
        CBF_SetCursor(p);
        CBF_SkipBlanks();
    }
    return mode;
}

}  // namespace

int VLQ_CmdOpen(CommandValue) {
    int number = VLQ_ReadFileNumber();
    char name[FILE_PATH_MAX];
    CBF_ReadFileArg(name, 0 | CBF_FILE_REQUIRED);
    std::uint32_t mode = FILE_FLAG_TEXT | FILE_FLAG_READ | ReadOpenOptions();
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (g_io.files[number]) CBF_RaiseError("#vlq_fileopen");
    FileObject* file = FILE_Open(name, mode);
    if (!file) RaiseFileError();
    if ((mode & FILE_FLAG_WRITE) && !(mode & FILE_FLAG_OPEN_ALWAYS)) FILE_Seek(file, FILE_GetSize(file));
    g_io.files[number] = file;
    g_io.names[number] = name;
    return 1;
}

void VLQ_CloseFileNumber(int number) {
    FileObject* file = OpenNumber(number);
    g_io.files[number] = nullptr;
    g_io.names[number].clear();
    if (FILE_Close(file) < 0) RaiseFileError();
}

int VLQ_CmdClose(CommandValue) {
    int number = VLQ_ReadFileNumber();
    CBF_EndOfArguments();
    if (Executing()) VLQ_CloseFileNumber(number);
    return 1;
}

int VLQ_CmdScreen(CommandValue value) {
    CBF_EndOfArguments();
    if (!Executing()) return 1;
    if (value == 0)
        HOST_FinishCommand(1);
    else
        g_io.screenMode = static_cast<int>(value) - 1;
    return 1;
}

void VLQ_ClearWait() {
    g_io.waitDeadline = 0;
    g_io.enterAnswered = false;
    HOST_Display().cancelAreaInput();
}

int VLQ_ScreenMode() { return g_io.screenMode; }
void VLQ_SetInkeyKey(int code) { g_io.inkeyKey = code; }

void VLQ_SetEnterAnswer(const char* text) {
    g_io.enterAnswer = VLQ_Bounded(text);
    g_io.enterAnswered = true;
}

void VLQ_CloseAllFiles() {
    for (int n = 0; n < VLQ_FILE_NUMBERS; ++n) {
        if (!g_io.files[n]) continue;
        FileObject* file = g_io.files[n];
        g_io.files[n] = nullptr;
        g_io.names[n].clear();
        if (FILE_IsOpen(file)) FILE_Close(file);
    }
}

bool VLQ_FileNumberOpen(int number) {
    return number >= 0 && number < VLQ_FILE_NUMBERS && g_io.files[number] != nullptr;
}
const char* VLQ_FileNumberName(int number) {
    return VLQ_FileNumberOpen(number) ? g_io.names[number].c_str() : "";
}

void VLQ_ResetIo() {
    VLQ_CloseAllFiles();
    g_io = IoState{};
}
