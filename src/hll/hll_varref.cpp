// The scan behind Var.Ref: the source text from the line of an address on, read through the
// symbol database's source reader, word by word.
#include "hll/hll_varref.h"

#include <algorithm>
#include <cctype>

#include "platform/clock.h"
#include "sym/sym.h"

namespace {

constexpr std::size_t kMaxNames = 20;
constexpr std::size_t kMaxNameLength = 246;
constexpr std::uint32_t kScanMs = 100;
constexpr int kLineBuffer = 4096;
// Line records read after the first one (the lines of the following addresses), so that a scan
// short of names ends near its function rather than at the end of the program.
constexpr int kMaxRecords = 64;

bool Start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool Part(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names of one line that resolve as variables and are not in the list yet.
void Collect(const char* p, bool dropReturn, std::vector<std::string>& names) {
    while (*p && names.size() < kMaxNames) {
        if (!Start(*p)) {
            // A number's letters are no name.
            if (std::isdigit(static_cast<unsigned char>(*p)))
                while (Part(*p)) ++p;
            else
                ++p;
            continue;
        }
        const char* s = p;
        while (Part(*p)) ++p;
        const std::string word(s, static_cast<std::size_t>(p - s));
        if (word.size() > kMaxNameLength || std::find(names.begin(), names.end(), word) != names.end()) continue;
        if (word == "return" ? !dropReturn : SYM_ResolveVariable(word.c_str()) != nullptr) names.push_back(word);
    }
}

}  // namespace

std::vector<std::string> HLL_ScanReferencedNames(std::uint32_t address, bool dropReturn) {
    std::vector<std::string> names;
    const std::uint32_t started = PLAT_Clock().TickMs();
    char text[kLineBuffer];
    for (int records = 0; records < kMaxRecords && names.size() < kMaxNames; ++records) {
        int count = 0;
        const LineRecord* at = SYM_FindLine(address, &count, 1);
        if (!at) break;
        LineRecord* record = nullptr;
        int line = SYM_SourceSeekLine(at->start, nullptr, &record, 0, 0);
        if (line <= 0 || !record) break;
        while (line > 0 && names.size() < kMaxNames && PLAT_Clock().TickMs() - started <= kScanMs) {
            line = SYM_SourceReadLineAt(line, text, kLineBuffer);
            Collect(text, dropReturn, names);
        }
        if (PLAT_Clock().TickMs() - started > kScanMs || record->end < address || record->end == 0xFFFFFFFFu) break;
        address = record->end + 1;
    }
    return names;
}
