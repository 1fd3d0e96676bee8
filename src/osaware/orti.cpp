#include "osaware/orti.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/files/file.h"
#include "core/help/help.h"
#include "hll/hll_entries.h"
#include "hll/hll_frame.h"
#include "hll/hll_value.h"
#include "link/emu_state.h"
#include "osaware/machine.h"
#include "osaware/task.h"

namespace {

constexpr std::size_t kLineMax = 1023;
constexpr std::uint32_t kRunningDataClass = 0xA1000000u;

struct OrtiState {
    std::vector<OrtiItem> items;
    OrtiOsVariable running, service, trace;
    bool loaded = false;
};
OrtiState g_orti;

struct BaseType {
    const char* keyword;
    int code, width;
};
constexpr BaseType kBaseTypes[] = {
    {"UINT8", ORTI_UINT8, 4},    {"UINT16", ORTI_UINT16, 6}, {"UINT32", ORTI_UINT32, 10}, {"UINT64", ORTI_UINT64, 18},
    {"INT8", ORTI_INT8, 5},      {"INT16", ORTI_INT16, 7},   {"INT32", ORTI_INT32, 11},   {"INT64", ORTI_INT64, 19},
    {"FLOAT", ORTI_FLOAT, 20},   {"STRING", ORTI_STRING, 0}, {"ADDRESS", ORTI_ADDRESS, 10},
};
constexpr int kTypeWidth = 10;

// ---- Tokens ----------------------------------------------------------------------------------

struct Token {
    std::string text;   // a string keeps its opening quote
    int line = 0;
};

// The file's tokens: comments removed outside strings, a backslash taking the next character.
std::vector<Token> Tokenize(const std::string& file) {
    std::vector<Token> tokens;
    int line = 1;
    bool inComment = false;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        std::string text = file.substr(at, std::min(end - at, kLineMax));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        at = end + 1;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (inComment) {
                if (text.compare(i, 2, "*/") == 0) {
                    inComment = false;
                    i += 2;
                } else {
                    ++i;
                }
            } else if (text.compare(i, 2, "/*") == 0) {
                inComment = true;
                i += 2;
            } else if (text.compare(i, 2, "//") == 0) {
                break;
            } else if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '"') {
                std::string s = "\"";
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size()) ++i;
                    s += text[i];
                }
                ++i;
                tokens.push_back({s, line});
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                std::string s;
                while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                                           text[i] == '$' || text[i] == '@'))
                    s += text[i++];
                tokens.push_back({s, line});
            } else {
                tokens.push_back({std::string(1, c), line});
                ++i;
            }
        }
        ++line;
    }
    return tokens;
}

// A parse error: its key and argument.
struct OrtiError {
    std::string key, argument;
};

struct Parser {
    std::vector<Token> tokens;
    std::size_t at = 0;
    std::vector<OrtiItem>& items;

    const Token& Peek() {
        if (at >= tokens.size()) throw OrtiError{"#emu_ortiend", ""};
        return tokens[at];
    }
    bool AtEnd() const { return at >= tokens.size(); }
    std::string Next() { return tokens[(Peek(), at++)].text; }
    [[noreturn]] void Syntax() { throw OrtiError{"#emu_ortisynt", std::to_string(tokens[std::min(at, tokens.size() - 1)].line)}; }
    void Expect(const char* text) {
        if (Peek().text != text) Syntax();
        ++at;
    }
    bool Accept(const char* text) {
        if (!AtEnd() && tokens[at].text == text) {
            ++at;
            return true;
        }
        return false;
    }
    std::string String() {
        if (Peek().text.empty() || Peek().text[0] != '"') Syntax();
        return Next();
    }
    std::string Name() {
        const std::string& t = Peek().text;
        if (t.empty() || !(std::isalnum(static_cast<unsigned char>(t[0])) || t[0] == '_' || t[0] == '$')) Syntax();
        return Next();
    }
    int Add(OrtiItem item) {
        items.push_back(std::move(item));
        return static_cast<int>(items.size()) - 1;
    }

    static const BaseType* Base(const std::string& word) {
        for (const BaseType& b : kBaseTypes)
            if (word == b.keyword) return &b;
        return nullptr;
    }

    void Attribute() {
        Accept("TOTRACE");
        const std::string kind = Name();
        int link = 0, width = 0;
        if (kind == "ENUM") {
            int base = 0;
            if (const BaseType* b = AtEnd() ? nullptr : Base(Peek().text)) {
                base = b->code;
                ++at;
            } else if (!AtEnd() && !Peek().text.empty() && Peek().text[0] == '"') {
                ++at;   // a C type
            }
            Expect("[");
            link = static_cast<int>(items.size());
            do {
                OrtiItem e;
                e.kind = ORTI_ELEMENT;
                e.name = String().substr(1);
                if (Accept(":")) Name();
                Expect("=");
                const Token& v = Peek();
                e.text = v.text;
                ++at;
                e.link = base;
                width = std::max(width, static_cast<int>(e.name.size()));
                Add(std::move(e));
            } while (Accept(","));
            Expect("]");
            OrtiItem close;
            close.kind = ORTI_ELEMENT;
            close.link = base;
            Add(std::move(close));
        } else if (kind == "CTYPE") {
            if (!AtEnd() && !Peek().text.empty() && Peek().text[0] == '"') ++at;
            link = ORTI_CTYPE;
            width = kTypeWidth;
        } else if (const BaseType* b = Base(kind)) {
            link = b->code;
            width = b->width;
        } else {
            --at;
            Syntax();
        }
        OrtiItem a;
        a.kind = ORTI_ATTRIBUTE;
        a.name = Name();
        a.link = link;
        if (Accept(",")) a.text = String().substr(1);
        a.width = std::max(width, static_cast<int>(a.text.size()));
        Expect(";");
        Add(std::move(a));
    }

    void Implementation() {
        if (Accept("VERSION")) {
            Expect("{");
            while (!Accept("}")) Next();
            Expect(";");
        }
        if (Peek().text != "IMPLEMENTATION") throw OrtiError{"!!First ORTI statement is not IMPLEMENTATION", ""};
        ++at;
        Name();
        Expect("{");
        while (!Accept("}")) {
            OrtiItem type;
            type.kind = ORTI_TYPE;
            type.name = Name();
            type.width = kTypeWidth;
            Add(std::move(type));
            Expect("{");
            while (!Accept("}")) Attribute();
            if (Accept(",")) String();
            Expect(";");
        }
        Expect(";");
    }

    int FindType(const std::string& name) {
        for (std::size_t k = ORTI_FIRST_ITEM; k < items.size(); ++k)
            if (items[k].kind == ORTI_TYPE && items[k].name == name) return static_cast<int>(k);
        return 0;
    }
    int FindAttribute(int type, const std::string& name) {
        for (std::size_t k = static_cast<std::size_t>(type) + 1; k < items.size() && items[k].kind != ORTI_TYPE; ++k)
            if (items[k].kind == ORTI_ATTRIBUTE && items[k].name == name) return static_cast<int>(k);
        return 0;
    }

    void Objects() {
        while (!AtEnd()) {
            if (Accept(";")) continue;
            const int type = FindType(Name());
            if (!type) {
                --at;
                Syntax();
            }
            OrtiItem object;
            object.kind = ORTI_OBJECT;
            object.name = Name();
            object.link = type;
            items[static_cast<std::size_t>(type)].width =
                std::max(items[static_cast<std::size_t>(type)].width, static_cast<int>(object.name.size()));
            Add(std::move(object));
            Expect("{");
            while (!Accept("}")) {
                if (Accept(";")) continue;
                const int attribute = FindAttribute(type, Name());
                if (!attribute) {
                    --at;
                    Syntax();
                }
                Expect("=");
                OrtiItem value;
                value.kind = ORTI_VALUE;
                value.text = Next();
                value.link = attribute;
                OrtiItem& a = items[static_cast<std::size_t>(attribute)];
                if (a.link == ORTI_STRING)
                    a.width = std::max(a.width, static_cast<int>(value.text.size()) - (value.text[0] == '"'));
                Add(std::move(value));
                Expect(";");
            }
        }
    }
};

std::uint32_t AccessClass() {
    if (const std::uint32_t c = TASK_ProgramAccessClass()) return c;
    return EMU_State().runState ? kRunningDataClass : ACCESS_D;
}

// Evaluates a formula's text (after its quote) as a value, or as an lvalue with its size.
int Evaluate(const std::string& formula, std::int64_t* value, AddressValue* address, std::uint32_t* size) {
    std::int64_t v = 0;
    AddressValue at{};
    std::uint32_t n = 0;
    const int r = HLL_RunExpression(formula.c_str(), formula.size(), 0, [&] {
        if (address) {
            HLL_ParseAndEvaluateLvalue();
            n = HLL_GetLvalueRange(&at);
        } else {
            HLL_ParseAndEvaluateValue();
            v = HLL_ValueObjectToInt64(static_cast<HllValue*>(HLL_Current()->result));
        }
    });
    if (r != 1) return -1;
    if (value) *value = v;
    if (address) {
        *address = AddressValue{at.offset, AccessClass()};
        *size = n ? n : 1;
    }
    return 1;
}

bool IsFormula(const std::string& text) { return !text.empty() && text[0] == '"'; }

// The OS object's variables.
void ReadOs(std::vector<OrtiItem>& items) {
    for (std::size_t k = ORTI_FIRST_ITEM; k < items.size(); ++k) {
        if (items[k].kind != ORTI_OBJECT || items[static_cast<std::size_t>(items[k].link)].name != "OS") continue;
        for (std::size_t v = k + 1; v < items.size() && items[v].kind == ORTI_VALUE; ++v) {
            const OrtiItem& a = items[static_cast<std::size_t>(items[v].link)];
            OrtiOsVariable* target = a.name == "RUNNINGTASK" ? &g_orti.running
                                     : a.name == "CURRENTSERVICE" ? &g_orti.service
                                     : a.name == "SERVICETRACE" ? &g_orti.trace : nullptr;
            if (!target) continue;
            const std::string& t = items[v].text;
            if (!IsFormula(t) || Evaluate(t.substr(1), nullptr, &target->address, &target->size) != 1)
                throw OrtiError{"#emu_ortiesynt", a.name};
            target->present = true;
            target->enumeration = a.link >= ORTI_FIRST_ITEM ? a.link : 0;
        }
    }
}

std::string Hex(std::uint64_t v, int digits) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return b;
}

}  // namespace

std::string ORTI_Parse(const std::string& text, std::string* argument) {
    ORTI_Free();
    std::vector<OrtiItem> items(ORTI_FIRST_ITEM);
    Parser p{Tokenize(text), 0, items};
    if (p.tokens.empty()) return "!!ORTI file contains no statements";
    try {
        p.Implementation();
        p.Objects();
        g_orti.items = std::move(items);
        g_orti.loaded = true;
        ReadOs(g_orti.items);
    } catch (const OrtiError& e) {
        ORTI_Free();
        *argument = e.argument;
        return e.key;
    }
    return "";
}

void ORTI_Load(const char* name) {
    FileObject* f = FILE_Open(name, FILE_FLAG_READ | FILE_RAISE_MASK);
    std::string text(FILE_GetSize(f), '\0');
    const int got = text.empty() ? 0 : FILE_Read(f, text.data(), static_cast<int>(text.size()));
    FILE_Close(f);
    if (got < 0) CBF_RaiseError(FILE_LastErrorKey());
    text.resize(static_cast<std::size_t>(got));
    std::string argument;
    const std::string key = ORTI_Parse(text, &argument);
    if (key.empty()) return;
    if (!argument.empty()) HELP_SetInsertedString(HELP_PARAMETER_STRING, argument.c_str());
    static std::string raised;
    raised = key;
    CBF_RaiseError(raised.c_str());
}

void ORTI_Free() { g_orti = OrtiState{}; }
bool ORTI_Loaded() { return g_orti.loaded; }
const std::vector<OrtiItem>& ORTI_Items() { return g_orti.items; }
bool ORTI_HasOs() { return g_orti.running.present || g_orti.service.present || g_orti.trace.present; }
const OrtiOsVariable& ORTI_RunningTask() { return g_orti.running; }
const OrtiOsVariable& ORTI_CurrentService() { return g_orti.service; }
const OrtiOsVariable& ORTI_ServiceTrace() { return g_orti.trace; }

int ORTI_EvaluateItem(int index, std::int64_t* value) {
    if (index < ORTI_FIRST_ITEM || index >= static_cast<int>(g_orti.items.size())) return -1;
    OrtiItem& item = g_orti.items[static_cast<std::size_t>(index)];
    if (item.known) {
        *value = item.value;
        return 1;
    }
    if (!IsFormula(item.text)) {
        const char* p = item.text.c_str();
        char* end = nullptr;
        const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
        const unsigned long long v = std::strtoull(hex ? p + 2 : p, &end, hex ? 16 : 10);
        if (!*p || end == p + (hex ? 2 : 0) || *end) return -1;
        item.value = static_cast<std::int64_t>(v);
        item.known = true;
        *value = item.value;
        return 1;
    }
    // A formula follows the target: evaluated at each use.
    return Evaluate(item.text.substr(1), value, nullptr, nullptr);
}

std::string ORTI_FormatValue(int link, std::int64_t value) {
    const auto u = static_cast<std::uint64_t>(value);
    if (link >= ORTI_FIRST_ITEM) {
        std::size_t k = static_cast<std::size_t>(link);
        for (; k < g_orti.items.size() && !g_orti.items[k].name.empty(); ++k) {
            std::int64_t v = 0;
            if (ORTI_EvaluateItem(static_cast<int>(k), &v) == 1 && v == value) return g_orti.items[k].name;
        }
        return ORTI_FormatValue(k < g_orti.items.size() ? g_orti.items[k].link : 0, value);
    }
    switch (link) {
        case ORTI_UINT8:
        case ORTI_INT8: return Hex(u & 0xFF, 2);
        case ORTI_UINT16:
        case ORTI_INT16: return Hex(u & 0xFFFF, 4);
        case ORTI_UINT64:
        case ORTI_INT64: return Hex(u, 16);
        case ORTI_STRING: return "cannot display";
        default: return Hex(u & 0xFFFFFFFFu, 8);
    }
}

std::string ORTI_FormatTaskValue(std::uint32_t value, bool* isText) {
    if (isText) *isText = g_orti.running.enumeration != 0;
    if (!g_orti.running.enumeration) {
        char b[12];
        std::snprintf(b, sizeof b, "%08X", value);
        return b;
    }
    return ORTI_FormatValue(g_orti.running.enumeration, value);
}

std::string ORTI_FormatServiceValue(std::uint32_t value) {
    const int enumeration = g_orti.trace.present ? g_orti.trace.enumeration : g_orti.service.present ? g_orti.service.enumeration : 0;
    if (enumeration) return ORTI_FormatValue(enumeration, value);
    char b[12];
    std::snprintf(b, sizeof b, "%08X", value);
    return b;
}

std::uint64_t ORTI_ConfigFunctionValue(const char* key) {
    if (!std::strcmp(key, "magic")) return g_orti.running.address.offset;
    if (!std::strcmp(key, "magicsize")) return g_orti.running.size;
    if (!std::strcmp(key, "magic_service"))
        return g_orti.trace.present ? g_orti.trace.address.offset : g_orti.service.present ? g_orti.service.address.offset : 0;
    return 0;
}

std::vector<std::uint32_t> ORTI_GetTaskIds() {
    std::vector<std::uint32_t> ids;
    if (!g_orti.running.enumeration) return ids;
    for (std::size_t k = static_cast<std::size_t>(g_orti.running.enumeration);
         k < g_orti.items.size() && !g_orti.items[k].name.empty() && ids.size() < TASK_LIST_MAX; ++k) {
        std::int64_t v = 0;
        if (ORTI_EvaluateItem(static_cast<int>(k), &v) != 1) return {};
        ids.push_back(static_cast<std::uint32_t>(v));
    }
    return ids;
}

std::vector<int> ORTI_GetStackObjects() {
    std::vector<int> objects;
    for (std::size_t k = ORTI_FIRST_ITEM; k < g_orti.items.size(); ++k)
        if (g_orti.items[k].kind == ORTI_OBJECT && g_orti.items[static_cast<std::size_t>(g_orti.items[k].link)].name == "STACK")
            objects.push_back(static_cast<int>(k));
    return objects;
}

bool ORTI_GetStack(int object, std::uint32_t* low, std::uint32_t* high, std::vector<std::uint8_t>* pattern) {
    std::int64_t start = 0, size = 0, fill = 0;
    bool hasStart = false, hasSize = false, hasFill = false;
    for (std::size_t v = static_cast<std::size_t>(object) + 1; v < g_orti.items.size() && g_orti.items[v].kind == ORTI_VALUE; ++v) {
        const std::string& name = g_orti.items[static_cast<std::size_t>(g_orti.items[v].link)].name;
        std::int64_t x = 0;
        if (ORTI_EvaluateItem(static_cast<int>(v), &x) != 1) continue;
        if (name == "STARTADDRESS" || name == "BASEADDRESS") {
            start = x;
            hasStart = true;
        } else if (name == "SIZE") {
            size = x;
            hasSize = true;
        } else if (name == "FILLPATTERN") {
            fill = x;
            hasFill = true;
        }
    }
    if (hasFill && pattern) {
        const auto u = static_cast<std::uint32_t>(fill);
        const int n = u < 0x100 ? 1 : u < 0x10000 ? 2 : 4;
        pattern->clear();
        for (int k = n - 1; k >= 0; --k) pattern->push_back(static_cast<std::uint8_t>(u >> (8 * k)));
    }
    if (!hasStart || !hasSize) return false;
    *low = static_cast<std::uint32_t>(start);
    *high = static_cast<std::uint32_t>(start + size);
    return true;
}
