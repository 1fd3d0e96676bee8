// The topic sources of the manual generator: one group of topics per file (see help_build.h).
#include <algorithm>
#include <cctype>

#include "core/help/help.h"
#include "core/help/help_build.h"

namespace {

constexpr std::size_t kTopicWidth = 78;   // the help window's content width

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> Split(const std::string& s, const char* separators) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t end = std::min(s.find_first_of(separators, at), s.size());
        if (end > at) out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A title that names one command ("Break.Set", "Data.LOAD.S3record"): a further key of its topic.
bool CommandPath(const std::string& title) {
    if (title.empty() || !std::isalpha(static_cast<unsigned char>(title[0]))) return false;
    for (char c : title)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

// The words of a line as HELP.About reads them: runs of letters, upper-cased.
void AddWords(const std::string& text, std::vector<std::string>* words) {
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            continue;
        }
        if (!word.empty()) words->push_back(word);
        word.clear();
    }
}

}  // namespace

bool HELP_ParseTopics(const HelpSourceFile& file, std::vector<HelpSourceEntry>* entries,
                      std::string* error) {
    std::string group;
    HelpSourceEntry* topic = nullptr;
    bool seeDone = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        *error = file.name + ": line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    for (const std::string& raw : Split(file.text, "\n")) {
        ++lineNumber;
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty() || line[0] == ';') continue;
        if (line[0] == '=') {
            if (!group.empty()) return fail("a second group title");
            group = Trim(line.substr(1));
            continue;
        }
        if (group.empty()) return fail("the group title '= ...' must come first");
        if (line[0] == '@') {
            const std::string rest = Trim(line.substr(1));
            const std::size_t blank = rest.find_first_of(" \t");
            const std::vector<std::string> keys = Split(rest.substr(0, blank), ",");
            const std::string title = blank == std::string::npos ? "" : Trim(rest.substr(blank));
            if (keys.empty() || title.empty()) return fail("a topic needs its key and its title");
            entries->push_back({});
            topic = &entries->back();
            topic->key = keys[0];
            topic->aliases.assign(keys.begin() + 1, keys.end());
            topic->title = title;
            topic->group = group;
            topic->sourceLine = lineNumber;
            topic->sourceFile = file.name;
            const std::size_t colon = keys[0].find(':');
            if (colon != std::string::npos && CommandPath(title))
                topic->titleKey = keys[0].substr(0, colon + 1) + title;
            AddWords(title, &topic->words);
            topic->titleWords = topic->summaryWords = topic->words.size();
            topic->lines.push_back(std::string());   // the summary: the first text line
            seeDone = false;
            continue;
        }
        if (!topic) return fail("text before the first topic");
        if (seeDone) return fail("text behind the links of a topic");
        if (line.rfind("see:", 0) == 0) {
            for (const std::string& key : Split(line.substr(4), " \t")) topic->links.push_back(key);
            seeDone = true;
            continue;
        }
        AddWords(line, &topic->words);
        const bool summary = topic->lines.size() == 1 && topic->lines.back().empty();
        if (summary) topic->summaryWords = topic->words.size();
        // Lines wider than the help window are wrapped at a blank.
        for (std::string rest = line; !rest.empty();) {
            std::size_t cut = rest.size();
            if (cut > kTopicWidth) {
                cut = rest.rfind(' ', kTopicWidth);
                if (cut == std::string::npos || cut == 0) cut = kTopicWidth;
            }
            std::string encoded, why;
            if (!HELP_EncodeText(rest.substr(0, cut), &encoded, &why)) return fail(why);
            if (topic->lines.size() == 1 && topic->lines.back().empty()) topic->lines.back() = encoded;
            else topic->lines.push_back(encoded);
            const std::size_t next = rest.find_first_not_of(' ', cut);
            rest = next == std::string::npos ? std::string() : "  " + rest.substr(next);
        }
    }
    for (const HelpSourceEntry& e : *entries)
        if (!e.title.empty() && e.lines.front().empty()) {
            lineNumber = e.sourceLine;
            return fail("the topic '" + e.key + "' has no text");
        }
    return true;
}
