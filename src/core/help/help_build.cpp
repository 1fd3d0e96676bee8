// The manual generator's work: source entries to the database layout. Depends only on the key
// packing, so that the build-time generator links it alone.
#include "core/help/help_build.h"

#include <cstring>
#include <map>

#include "core/help/help.h"

namespace {

void Put24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

// Encodes the escapes of a text line; false with the reason.
bool Encode(const std::string& text, std::string* out, std::string* why) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '\\')) {
            out->push_back(text[++i]);
            continue;
        }
        if (c != '{') {
            if (static_cast<unsigned char>(c) < 32 && c != '\t') {
                *why = "control character in text";
                return false;
            }
            out->push_back(c);
            continue;
        }
        std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            *why = "'{' without '}'";
            return false;
        }
        std::string inside = text.substr(i + 1, close - i - 1);
        std::size_t colon = inside.find(':');
        std::string number = inside.substr(0, colon);
        std::string placeholder = colon == std::string::npos ? "" : inside.substr(colon + 1);
        int n = 0;
        if (number.empty() || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            (n = std::stoi(number)) < 1 || n > 127 || n == 10 || n == 13) {
            *why = "bad inserted string number '" + number + "'";
            return false;
        }
        if (placeholder.find('\3') != std::string::npos) {
            *why = "bad placeholder";
            return false;
        }
        out->push_back('\x0C');
        out->push_back(static_cast<char>(n));
        *out += placeholder;
        out->push_back('\x03');
        i = close;
    }
    return true;
}

}  // namespace

bool HELP_ParseSource(const std::string& source, std::vector<HelpSourceEntry>* entries,
                      std::string* error) {
    entries->clear();
    std::map<std::string, int> packedSeen;  // packed form -> source line
    std::size_t at = 0;
    int lineNumber = 0;
    while (at < source.size()) {
        std::size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == ';') continue;
        std::string why;
        std::string encoded;
        if (line[0] == '|') {
            if (entries->empty()) {
                *error = At(lineNumber) + "continuation without an entry";
                return false;
            }
            std::string text = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
            if (!Encode(text, &encoded, &why)) {
                *error = At(lineNumber) + why;
                return false;
            }
            entries->back().lines.push_back(encoded);
            continue;
        }
        std::size_t blank = line.find_first_of(" \t");
        std::string key = line.substr(0, blank);
        std::size_t textStart = blank == std::string::npos ? line.size() : line.find_first_not_of(" \t", blank);
        std::string text = textStart == std::string::npos ? "" : line.substr(textStart);
        std::uint8_t packed[HELP_PACKED_KEY];
        int kind = HELP_KeyKind(key.c_str());
        std::size_t prefix = kind == 2 ? 2 : kind == 1 || kind == 3 ? 1 : 0;
        if (kind < 0 || key.size() <= prefix || !HELP_PackKey(key.c_str(), packed)) {
            *error = At(lineNumber) + "'" + key + "' is not a key the manual can hold";
            return false;
        }
        std::string packedText(reinterpret_cast<const char*>(packed), HELP_PACKED_KEY);
        auto seen = packedSeen.find(packedText);
        if (seen != packedSeen.end()) {
            *error = At(lineNumber) + "'" + key + "' is the same key as the one on line " +
                     std::to_string(seen->second);
            return false;
        }
        packedSeen[packedText] = lineNumber;
        if (!Encode(text, &encoded, &why)) {
            *error = At(lineNumber) + why;
            return false;
        }
        entries->push_back({key, {encoded}, lineNumber});
    }
    return true;
}

bool HELP_BuildDatabase(const std::string& source, std::vector<std::uint8_t>* database,
                        std::string* error) {
    std::vector<HelpSourceEntry> entries;
    if (!HELP_ParseSource(source, &entries, error)) return false;
    std::vector<std::uint8_t>& db = *database;
    const std::size_t indexSize = (entries.size() + 1) * HELP_RECORD;
    db.assign(HELP_HEADER + indexSize, 0);
    const std::uint32_t topicBase = static_cast<std::uint32_t>(db.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HelpSourceEntry& e = entries[i];
        db.push_back(9);  // heading: shown by the help window before the topic
        db.insert(db.end(), e.key.begin(), e.key.end());
        db.push_back('\n');
        std::uint8_t* record = db.data() + HELP_HEADER + i * HELP_RECORD;
        HELP_PackKey(e.key.c_str(), record);
        Put24(record + 13, static_cast<std::uint32_t>(db.size()));
        for (const std::string& line : e.lines) {
            db.insert(db.end(), line.begin(), line.end());
            db.push_back('\n');
        }
    }
    const std::uint32_t topicEnd = static_cast<std::uint32_t>(db.size());
    // Keyword index and word-set table: empty, each only its end record.
    const std::uint32_t keywords = topicEnd;
    db.insert(db.end(), HELP_RECORD, 0);
    const std::uint32_t wordSets = static_cast<std::uint32_t>(db.size());
    db.insert(db.end(), HELP_RECORD, 0);
    if (db.size() >= (1u << 24)) {
        *error = "the manual exceeds 16 MB";
        return false;
    }
    std::memcpy(db.data(), "zq7 manual", 10);
    Put24(db.data() + 13, topicBase);
    Put24(db.data() + 16 + 13, topicEnd);
    Put24(db.data() + 32 + 13, keywords);
    Put24(db.data() + 48 + 13, wordSets);
    return true;
}
