// Column lists (comma-separated entries of a keyword and optional words) and the standard field
// procedures that show a variable.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win/form.h"
#include "win/numprint.h"

namespace {

std::vector<std::string> Entries(const char* list) {
    std::vector<std::string> out;
    if (!list || !*list) return out;
    std::string s = list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string Keyword(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

std::string CutAtLastBlank(const std::string& entry) {
    const std::size_t b = entry.rfind(' ');
    return b == std::string::npos ? entry : entry.substr(0, b);
}

std::string CutAtSecondBlank(const std::string& entry) {
    const std::size_t first = entry.find(' ');
    if (first == std::string::npos) return entry;
    const std::size_t second = entry.find(' ', first + 1);
    return entry.substr(0, second == std::string::npos ? first : second);
}

void Store(char* buffer, const std::string& text) {
    if (!buffer) return;
    const std::size_t n = std::min<std::size_t>(text.size(), WIN_FORM_TEXT_MAX);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The keyword of the entry after `name` in `list` (the first after the last); empty when absent.
std::string Following(const char* list, const std::string& name) {
    const std::vector<std::string> all = Entries(list);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (Keyword(all[i]) == name) return Keyword(all[(i + 1) % all.size()]);
    }
    return {};
}

template <class T>
T Read(const FormField* f) {
    T v{};
    if (f->variable) std::memcpy(&v, f->variable, sizeof v);
    return v;
}

}  // namespace

void WIN_ListConfigToWords(char* buffer, const char* list) {
    std::string out;
    const std::vector<std::string> entries = Entries(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ' ';
        out += Keyword(entries[i]);
    }
    Store(buffer, out);
}

int WIN_ListConfigRemove(char* buffer, const char*, const char* list, char* removed, char* name,
                         const char* replacement) {
    if (!name || !*name) return 0;
    const std::string target = name;
    const std::vector<std::string> entries = Entries(list);
    std::string out, next;
    bool found = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!found && Keyword(entries[i]) == target) {
            found = true;
            next = Keyword(entries[(i + 1) % entries.size()]);
            continue;
        }
        out += CutAtLastBlank(entries[i]) + ' ';
    }
    Store(buffer, out);
    const std::string gone = replacement && *replacement ? replacement : target;
    Store(removed, gone);
    Store(name, found && next != gone ? next : std::string());
    return 1;
}

int WIN_ListConfigInsert(char* buffer, const char* all, const char* list, char* current, char* target,
                         const char* moving) {
    std::string move = moving && *moving ? moving : (current ? current : "");
    while (!move.empty() && (move.back() == ' ' || move.back() == '.' || move.back() == ':')) move.pop_back();
    if (move.empty()) return 0;
    const std::string after = target ? target : "";
    std::string out;
    bool placed = false;
    for (const std::string& e : Entries(list)) {
        out += CutAtSecondBlank(e) + ' ';
        if (!placed && Keyword(e) == after) {
            out += move + ' ';
            placed = true;
        }
    }
    if (!placed) out += move + ' ';
    Store(buffer, out);
    Store(target, move);
    if (current) Store(current, Following(all, current));
    return 1;
}

int WIN_FieldTimeText(const FormField* f, char* buffer, std::uint8_t*) {
    return buffer ? WIN_FormatTimeTrimmed(buffer, Read<std::int64_t>(f)) : 0;
}

int WIN_FieldDecimalText(const FormField* f, char* buffer, std::uint8_t*) {
    return buffer ? WIN_FormatDecimalDot(buffer, Read<std::int32_t>(f)) : 0;
}

int WIN_FieldHexText(const FormField* f, char* buffer, std::uint8_t*) {
    return buffer ? WIN_FormatHex0x(buffer, Read<std::uint32_t>(f)) : 0;
}

int WIN_FieldStringText(const FormField* f, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    const char* text = f->variable ? static_cast<const char*>(f->variable) : "";
    Store(buffer, text);
    return static_cast<int>(std::strlen(buffer));
}

int WIN_FieldListEntryText(const FormField* f, char* buffer, std::uint8_t*) {
    if (!buffer) return 0;
    const std::vector<std::string> entries = Entries(static_cast<const char*>(f->text));
    const std::int32_t n = Read<std::int32_t>(f);
    Store(buffer, n >= 0 && static_cast<std::size_t>(n) < entries.size() ? entries[static_cast<std::size_t>(n)] : "");
    return static_cast<int>(std::strlen(buffer));
}
