// The manual generator's work: source entries to the database layout. Depends only on the key
// packing, so that the build-time generator links it alone.
#include "core/help/help_build.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "core/help/help.h"

namespace {

// Turns message and topic sources into one byte vector: a header, packed key records, topic texts,
// a keyword index and word sets, joined by 24-bit offsets. HELP_BuildManual drives it. Message
// parsing fills the entry list first, because it clears that list, and topic parsing appends to
// it. A map from packed key to entry index then settles duplicates and resolves links. Listings
// and link lines are built as encoded text before any byte is laid out, and the word tables come
// after the topics because they store topic positions.
void Put24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

std::string At(int line) { return "line " + std::to_string(line) + ": "; }
std::string At(const HelpSourceEntry& e) { return e.sourceFile + ": " + At(e.sourceLine); }

}  // namespace

// Copies the text byte by byte and replaces each insertion by a control sequence: "{5:name}"
// becomes byte 0x0C, byte 5, "name", byte 0x03. On failure *out keeps the part encoded so far, so
// callers must use it only after true.
bool HELP_EncodeText(const std::string& text, std::string* out, std::string* why) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Escapes are tested before '{', so "\{" never opens an insertion. A backslash before
        // another character, or at the end of the text, stays an ordinary character.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '\\')) {
            out->push_back(text[++i]);
            continue;
        }
        if (c != '{') {
            // The cast keeps bytes from 128 up from counting as negative and being rejected as
            // control characters. A line feed in a text would also end its line early in the
            // database, where lines are separated by that byte.
            if (static_cast<unsigned char>(c) < 32 && c != '\t') {
                *why = "control character in text";
                return false;
            }
            out->push_back(c);
            continue;
        }
        // The first '}' closes the insertion, so a placeholder cannot contain one, and escapes are
        // not decoded inside the braces.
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
        // The length and digit tests come first so that std::stoi sees one to three digits and
        // cannot throw. The number is stored as a single raw byte: "{300}" would not fit, and 10
        // or 13 would be a line break in the middle of the text.
        if (number.empty() || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            (n = std::stoi(number)) < 1 || n > 127 || n == 10 || n == 13) {
            *why = "bad inserted string number '" + number + "'";
            return false;
        }
        // Byte 3 ends the placeholder in the encoded form, so one inside it would cut it short.
        if (placeholder.find('\3') != std::string::npos) {
            *why = "bad placeholder";
            return false;
        }
        out->push_back('\x0C');
        out->push_back(static_cast<char>(n));
        *out += placeholder;
        out->push_back('\x03');
        // Continues at the closing brace, which the loop's own increment then steps over.
        i = close;
    }
    return true;
}


// Works line by line and stops at the first fault, leaving in *entries what was parsed before it.
// Earlier contents of *entries are dropped.
bool HELP_ParseSource(const std::string& source, std::vector<HelpSourceEntry>* entries,
                      std::string* error) {
    entries->clear();
    std::map<std::string, int> packedSeen;  // packed form -> source line
    std::size_t at = 0;
    int lineNumber = 0;
    while (at < source.size()) {
        std::size_t end = source.find('\n', at);
        // A last line without a line feed is still read; at then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Accepts sources with CR LF line ends; HELP_EncodeText would otherwise reject the CR as a
        // control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == ';') continue;
        std::string why;
        std::string encoded;
        if (line[0] == '|') {
            if (entries->empty()) {
                *error = At(lineNumber) + "continuation without an entry";
                return false;
            }
            // One blank after the bar is a separator and further ones are indentation that is
            // kept. A bare "|" yields an empty line.
            std::string text = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
            if (!HELP_EncodeText(text, &encoded, &why)) {
                *error = At(lineNumber) + why;
                return false;
            }
            entries->back().lines.push_back(encoded);
            continue;
        }
        // A line that begins with a blank but holds text gets an empty key here, which the key
        // check below refuses.
        std::size_t blank = line.find_first_of(" \t");
        std::string key = line.substr(0, blank);
        // Two cases give an empty text: a key that ends the line, and a key followed by blanks
        // alone, where the search returns npos.
        std::size_t textStart = blank == std::string::npos ? line.size() : line.find_first_not_of(" \t", blank);
        std::string text = textStart == std::string::npos ? "" : line.substr(textStart);
        std::uint8_t packed[HELP_PACKED_KEY];
        int kind = HELP_KeyKind(key.c_str());
        // Length of the kind mark: 2 for "##", 1 for "#" or "_". A key no longer than its mark,
        // such as "##", has no name and is refused.
        std::size_t prefix = kind == 2 ? 2 : kind == 1 || kind == 3 ? 1 : 0;
        if (kind < 0 || key.size() <= prefix || !HELP_PackKey(key.c_str(), packed)) {
            *error = At(lineNumber) + "'" + key + "' is not a key the manual can hold";
            return false;
        }
        // Built with an explicit length because packed bytes can be zero. Comparing packed forms
        // catches keys that differ as text but not in the index: "step" and "STEP", or two that
        // differ only after HELP_KEY_CHARS characters.
        std::string packedText(reinterpret_cast<const char*>(packed), HELP_PACKED_KEY);
        auto seen = packedSeen.find(packedText);
        if (seen != packedSeen.end()) {
            *error = At(lineNumber) + "'" + key + "' is the same key as the one on line " +
                     std::to_string(seen->second);
            return false;
        }
        packedSeen[packedText] = lineNumber;
        if (!HELP_EncodeText(text, &encoded, &why)) {
            *error = At(lineNumber) + why;
            return false;
        }
        HelpSourceEntry entry;
        entry.key = key;
        entry.lines = {encoded};
        entry.sourceLine = lineNumber;
        entries->push_back(entry);
    }
    return true;
}


namespace {

constexpr char kLinkStart = '\x10';
constexpr char kLinkEnd[] = "\x10\xFF";
constexpr char kLinkList = '\x1E';
constexpr char kListHeading = '\x03';
constexpr char kSectionHeading = '\x09';
// A link's number is one byte, and the link lists are kept to this length so that it runs from 1
// to 127.
constexpr int kMaxLinks = 127;
constexpr std::size_t kLineWidth = 76;
constexpr std::uint16_t kTopicWord = 1;    // in every word set: HELP.About puts it in front
constexpr std::uint16_t kFirstWord = 16;
constexpr std::size_t kKeywordBytes = 14;
constexpr std::size_t kWordSetNumbers = 6;

// Gives an empty string for a key that cannot be packed. No empty string is ever stored in the key
// map of HELP_BuildManual, so looking up a bad key simply finds nothing.
std::string Packed(const std::string& key) {
    std::uint8_t packed[HELP_PACKED_KEY];
    if (key.empty() || HELP_KeyKind(key.c_str()) < 0 || !HELP_PackKey(key.c_str(), packed)) return "";
    return std::string(reinterpret_cast<const char*>(packed), HELP_PACKED_KEY);
}

// The number n is the 1-based place of the target's key in the link list line written before it,
// so list and links must be produced in the same order.
std::string Link(int n, const std::string& name) {
    return std::string(1, kLinkStart) + static_cast<char>(n) + name + kLinkEnd;
}

// The characters of an encoded line, without its control bytes.
std::string Plain(const std::string& line) {
    std::string out;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return out;
}

// A listing's entries: a link list in front of each run of at most 127, each entry "  link, text".
void AddEntries(const std::vector<const HelpSourceEntry*>& topics, std::vector<std::string>* lines) {
    // Numbering restarts with each list: 130 topics give a list of 127 keys with links 1 to 127,
    // then a list of 3 keys with links 1 to 3.
    for (std::size_t i = 0; i < topics.size(); i += kMaxLinks) {
        std::string list(1, kLinkList);
        const std::size_t end = std::min(topics.size(), i + kMaxLinks);
        for (std::size_t j = i; j < end; ++j) list += (j > i ? ";" : "") + topics[j]->key;
        lines->push_back(list);
        for (std::size_t j = i; j < end; ++j) {
            const std::string& title = topics[j]->title;
            std::string text = Plain(topics[j]->lines.front());
            // The 4 covers the two leading blanks and the ", " after the title, so a title of 20
            // characters leaves 52. The comparison keeps the unsigned subtraction from wrapping
            // for a very long title.
            const std::size_t room = kLineWidth > title.size() + 4 ? kLineWidth - title.size() - 4 : 0;
            if (text.size() > room) {
                // Cuts at the last blank that fits, so no word is shown in part. Without such a
                // blank nothing but the dots remains.
                text.resize(room);
                const std::size_t blank = text.rfind(' ');
                text = text.substr(0, blank == std::string::npos ? 0 : blank) + " ...";
            }
            lines->push_back("  " + Link(static_cast<int>(j - i + 1), title) + ", " + text);
        }
    }
}

// The "see:" links of a topic: its link list and the lines of the titles, wrapped.
void AddLinks(const std::vector<const HelpSourceEntry*>& targets, std::vector<std::string>* lines) {
    if (targets.empty()) return;
    std::string list(1, kLinkList);
    for (std::size_t i = 0; i < targets.size(); ++i) list += (i ? ";" : "") + targets[i]->key;
    lines->push_back(list);
    // Two copies of the line run in step: line carries the link control bytes, shown only what is
    // visible, and the width is measured on shown.
    std::string line = "See also:", shown = line;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Wrapping can happen before the first title: "See also:" has 9 characters, so a title of
        // 66 gives 77 and moves to the next line. The nine blanks there align it with the titles
        // above.
        if (shown.size() + targets[i]->title.size() + 2 > kLineWidth) {
            lines->push_back(line);
            line = shown = "         ";
        }
        line += " " + Link(static_cast<int>(i + 1), targets[i]->title);
        shown += " " + targets[i]->title;
    }
    lines->push_back(line);
}

// The comparison is exact and the list is in capitals, so words must arrive in capitals to be
// filtered.
bool StopWord(const std::string& w) {
    static const char* const kStop[] = {
        "THE", "AND", "FOR", "WITH", "THAT", "THIS", "FROM", "ARE", "ITS", "NOT", "WHEN", "WHICH",
        "ELSE", "THEN", "INTO", "ONE", "ALL", "EACH", "ITS", "OR", "OF", "TO", "IN", "IS", "IT",
        "ON", "BY", "AS", "BE", "AT", "AN", "NO", "IF", "SEE", "ALSO", "BUT", "HAS", "HAVE", "CAN",
        "ANY", "ONLY", "OTHER", "THEIR", "THEY", "THERE", "WHERE", "WHILE", "WITHOUT", "GIVEN",
        "GIVES", "SHOWS", "SHOW", "MAKES", "USE", "USED", "USES"};
    for (const char* s : kStop)
        if (w == s) return true;
    return false;
}

// A word's stem, so that the singular and the plural share a number.
std::string Stem(const std::string& w) {
    // "KEYS" becomes "KEY", while "CLASS" and the three-letter "BUS" stay. "STATUS" becomes
    // "STATU", which does no harm as long as the same rule is applied wherever a number is looked
    // up.
    if (w.size() > 3 && w.back() == 'S' && w[w.size() - 2] != 'S') return w.substr(0, w.size() - 1);
    return w;
}

std::string KeywordRecord(const std::string& word, std::uint16_t number) {
    // A word of 14 characters fills the field exactly; a longer one keeps 13 and gets a "*".
    // Shorter words are padded with zero bytes, and the number follows low byte first.
    std::string r = word.size() > kKeywordBytes ? word.substr(0, kKeywordBytes - 1) + "*" : word;
    r.resize(kKeywordBytes, '\0');
    r.push_back(static_cast<char>(number));
    r.push_back(static_cast<char>(number >> 8));
    return r;
}

// HELP.About's tables: the keyword index (every word of the topics and its stem) and the word
// sets, each the topic word and one or more word numbers: first a record of all the words of each
// title, then one per title word, then one per word of the summary, then the other words.
void WordTables(const std::vector<std::pair<const HelpSourceEntry*, std::uint32_t>>& topics,
                std::string* keywords, std::string* sets) {
    std::map<std::string, std::uint16_t> numbers;   // stem -> number
    std::map<std::string, std::string> forms;       // form -> stem
    auto usable = [](const std::string& w) { return w.size() >= 2 && !StopWord(w); };
    for (const auto& [topic, position] : topics)
        for (const std::string& w : topic->words)
            if (usable(w)) {
                // Zero is a placeholder: numbers can be given only once every stem is known. Both
                // the word and its stem become forms, so "BREAKS" alone also makes "BREAK"
                // findable.
                numbers[Stem(w)] = 0;
                forms.emplace(w, Stem(w));
                forms.emplace(Stem(w), Stem(w));
            }
    std::uint16_t next = kFirstWord;
    // The map is sorted, so numbers follow the alphabet of the stems: BREAK and STEP alone would
    // get 16 and 17. The same sources therefore give the same numbers.
    for (auto& [stem, number] : numbers) number = next++;
    std::map<std::string, std::uint16_t> records;   // keyword record text -> first number
    for (const auto& [form, stem] : forms) {
        const std::string r = KeywordRecord(form, numbers[stem]);
        // Long words can share their shortened text. emplace then keeps the number of the first
        // form in sorted order, so each text has one record.
        records.emplace(r.substr(0, kKeywordBytes), numbers[stem]);
    }
    for (const auto& [head, number] : records) {
        *keywords += head;
        keywords->push_back(static_cast<char>(number));
        keywords->push_back(static_cast<char>(number >> 8));
    }
    // A record of zeros closes the table.
    keywords->append(HELP_RECORD, '\0');

    std::set<std::pair<std::uint32_t, std::vector<std::uint16_t>>> done;
    auto put = [&](std::uint32_t position, std::vector<std::uint16_t> words) {
        // Sorting and removing repeats gives equal sets one spelling, which the duplicate test
        // relies on. "BREAK" and "BREAKS" in one title count once.
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        // Five words and the topic word fill the six numbers of a record. A title with more
        // distinct usable words gets no record of its own here and is found through the
        // single-word records.
        if (words.empty() || words.size() >= kWordSetNumbers) return;
        words.insert(words.begin(), kTopicWord);
        // The passes below overlap; this drops a set already written for the same topic, such as
        // the single word of a one-word title.
        if (!done.insert({position, words}).second) return;
        std::string r;
        for (std::uint16_t n : words) {
            r.push_back(static_cast<char>(n));
            r.push_back(static_cast<char>(n >> 8));
        }
        // Pads the numbers with zeros up to the last three bytes, which hold the topic's position.
        r.resize(HELP_RECORD - 3, '\0');
        r.push_back(static_cast<char>(position));
        r.push_back(static_cast<char>(position >> 8));
        r.push_back(static_cast<char>(position >> 16));
        *sets += r;
    };
    // Takes the words from index from up to but not including to, clamped to the list. Its filter
    // matches the one that filled numbers, so the lookup does not create new entries.
    auto stems = [&](const HelpSourceEntry* topic, std::size_t from, std::size_t to) {
        std::vector<std::uint16_t> out;
        for (std::size_t i = from; i < to && i < topic->words.size(); ++i)
            if (usable(topic->words[i])) out.push_back(numbers[Stem(topic->words[i])]);
        return out;
    };
    // Each pass runs over all topics before the next begins, so the order of the sets ranks the
    // kind of match above the order of the topics.
    for (const auto& [topic, position] : topics) put(position, stems(topic, 0, topic->titleWords));
    for (const auto& [topic, position] : topics)
        for (std::uint16_t n : stems(topic, 0, topic->titleWords)) put(position, {n});
    for (const auto& [topic, position] : topics)
        for (std::uint16_t n : stems(topic, topic->titleWords, topic->summaryWords)) put(position, {n});
    for (const auto& [topic, position] : topics)
        for (std::uint16_t n : stems(topic, 0, topic->words.size())) put(position, {n});
    sets->append(HELP_RECORD, '\0');
}

}  // namespace

bool HELP_BuildDatabase(const std::string& source, std::vector<std::uint8_t>* database,
                        std::string* error) {
    // Without topic files no listings are made and "_generic" is not required; both word tables
    // then consist of their closing zero record.
    return HELP_BuildManual(source, {}, database, error);
}

// *database is written only after keys, listings and links have been checked. The size test comes
// after the layout, so on that failure it holds an unfinished image.
bool HELP_BuildManual(const std::string& messages, const std::vector<HelpSourceFile>& topicFiles,
                      std::vector<std::uint8_t>* database, std::string* error) {
    std::vector<HelpSourceEntry> entries;
    if (!HELP_ParseSource(messages, &entries, error)) return false;
    // Entries below this index are messages and those from it on are topics; later steps tell them
    // apart by index alone, so the order must not change.
    const std::size_t firstTopic = entries.size();
    for (const HelpSourceFile& f : topicFiles)
        if (!HELP_ParseTopics(f, &entries, error)) return false;
    const bool manual = !topicFiles.empty();

    // Every key once; a title's command key that another topic already holds is left out.
    std::map<std::string, std::size_t> byKey;   // packed key -> entry
    for (std::size_t m = 0; m < firstTopic; ++m) byKey.emplace(Packed(entries[m].key), m);
    for (std::size_t i = firstTopic; i < entries.size(); ++i) {
        std::vector<std::string> keys = entries[i].aliases;
        keys.insert(keys.begin(), entries[i].key);
        for (const std::string& key : keys) {
            const std::string p = Packed(key);
            if (p.empty()) {
                *error = At(entries[i]) + "'" + key + "' is not a key the manual can hold";
                return false;
            }
            // The map already holds the message keys, so a topic cannot reuse one of those either.
            if (!byKey.emplace(p, i).second) {
                *error = At(entries[i]) + "the key '" + key + "' is held twice";
                return false;
            }
        }
    }
    // Runs after every declared key is in the map, so a key made from a title never displaces one.
    // If two titles make the same key, the first topic keeps it.
    for (std::size_t i = firstTopic; i < entries.size(); ++i) {
        if (entries[i].titleKey.empty()) continue;
        const std::string p = Packed(entries[i].titleKey);
        if (!p.empty() && byKey.emplace(p, i).second) entries[i].aliases.push_back(entries[i].titleKey);
    }

    // The listings and the contents.
    std::vector<std::string> groups;
    std::map<std::string, std::vector<const HelpSourceEntry*>> byGroup;
    std::vector<const HelpSourceEntry*> all;
    for (std::size_t i = firstTopic; i < entries.size(); ++i) {
        if (entries[i].key == "_generic") continue;
        // The vector remembers the order in which groups first appear, which the map, sorted by
        // name, would lose.
        if (!byGroup.count(entries[i].group)) groups.push_back(entries[i].group);
        byGroup[entries[i].group].push_back(&entries[i]);
        all.push_back(&entries[i]);
    }
    std::vector<std::vector<std::string>> extra(entries.size());
    if (manual) {
        const auto generic = byKey.find(Packed("_generic"));
        // A message with that key does not count: the contents must be attached to a topic.
        if (generic == byKey.end() || generic->second < firstTopic) {
            *error = "the topics need a topic '_generic'";
            return false;
        }
        // Both listings stay local while they are built, because byGroup and all point into
        // entries and appending could move its elements.
        HelpSourceEntry dir, index;
        dir.key = "_GLOBALDIR";
        dir.title = "Directory";
        dir.lines = {"The commands, windows and forms by group; each entry leads to its topic."};
        for (const std::string& g : groups) {
            dir.lines.push_back(std::string(1, kListHeading) + g);
            AddEntries(byGroup[g], &dir.lines);
        }
        dir.lines.push_back(std::string(1, kLinkList) + "___");
        // Titles are compared in capitals, so case does not affect the order. Titles equal apart
        // from case may come out in either order.
        std::sort(all.begin(), all.end(), [](const HelpSourceEntry* a, const HelpSourceEntry* b) {
            std::string x = a->title, y = b->title;
            for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (char& c : y) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return x < y;
        });
        index.key = "_GLOBALINDEX";
        index.title = "Index";
        index.lines = {"Every topic of the manual in the order of its title."};
        for (std::size_t i = 0; i < all.size();) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(all[i]->title[0])));
            std::vector<const HelpSourceEntry*> run;
            for (; i < all.size() && std::toupper(static_cast<unsigned char>(all[i]->title[0])) == letter; ++i)
                run.push_back(all[i]);
            index.lines.push_back(std::string(1, kListHeading) + letter);
            AddEntries(run, &index.lines);
        }
        index.lines.push_back(std::string(1, kLinkList) + "___");
        for (HelpSourceEntry* listing : {&dir, &index}) {
            const std::string p = Packed(listing->key);
            if (byKey.count(p)) {
                *error = "'" + listing->key + "' is made by the generator";
                return false;
            }
        }
        std::vector<const HelpSourceEntry*> firsts;
        // A group has no topic of its own, so its line in the contents leads to the group's first
        // topic.
        for (const std::string& g : groups) firsts.push_back(byGroup[g].front());
        // Written to extra rather than to the topic's lines, so the contents follow its own text
        // and precede its "see:" links.
        std::vector<std::string>& contents = extra[generic->second];
        contents.push_back("Contents:");
        for (std::size_t i = 0; i < firsts.size(); i += kMaxLinks) {
            std::string list(1, kLinkList);
            for (std::size_t j = i; j < firsts.size() && j < i + kMaxLinks; ++j)
                list += (j > i ? ";" : "") + firsts[j]->key;
            contents.push_back(list);
            for (std::size_t j = i; j < firsts.size() && j < i + kMaxLinks; ++j)
                contents.push_back("  " + Link(static_cast<int>(j - i + 1), groups[j]));
        }
        // Pointers taken into entries before this are no longer valid. Nothing below uses them;
        // the link targets are collected afresh.
        entries.push_back(dir);
        entries.push_back(index);
        extra.resize(entries.size());
        // Registers the listings before links are resolved, so a "see:" line can name them.
        for (std::size_t i = entries.size() - 2; i < entries.size(); ++i) byKey[Packed(entries[i].key)] = i;
    }
    for (std::size_t i = firstTopic; i < entries.size(); ++i) {
        std::vector<const HelpSourceEntry*> targets;
        for (const std::string& key : entries[i].links) {
            const auto t = byKey.find(Packed(key));
            if (t == byKey.end()) {
                *error = At(entries[i]) + "the link '" + key + "' names no topic";
                return false;
            }
            targets.push_back(&entries[t->second]);
        }
        // Unlike a listing, a topic's links are written as one list and cannot be split into runs.
        if (targets.size() > static_cast<std::size_t>(kMaxLinks)) {
            *error = At(entries[i]) + "too many links";
            return false;
        }
        std::vector<std::string> links;
        AddLinks(targets, &links);
        extra[i].insert(extra[i].end(), links.begin(), links.end());
    }

    std::size_t records = 0;
    for (const HelpSourceEntry& e : entries) records += 1 + e.aliases.size();
    std::vector<std::uint8_t>& db = *database;
    // One record for each key, counting the aliases that titles added above, plus a last one left
    // at zero. The size must be final here, since topic texts are appended directly behind the
    // records.
    db.assign(HELP_HEADER + (records + 1) * HELP_RECORD, 0);
    const std::uint32_t topicBase = static_cast<std::uint32_t>(db.size());
    std::vector<std::pair<const HelpSourceEntry*, std::uint32_t>> positions;
    std::size_t record = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HelpSourceEntry& e = entries[i];
        const std::string heading = e.title.empty() ? e.key : e.title;
        db.push_back(static_cast<std::uint8_t>(kSectionHeading));   // shown before the topic
        db.insert(db.end(), heading.begin(), heading.end());
        db.push_back('\n');
        // Taken after the heading line, so key records point at the first text line and the
        // heading lies just before it.
        const std::uint32_t position = static_cast<std::uint32_t>(db.size());
        // The topic's own key last, so that the reverse lookup names it.
        std::vector<std::string> keys = e.aliases;
        keys.push_back(e.key);
        for (const std::string& key : keys) {
            // The address is computed anew for each key because appending text may have moved the
            // buffer. Aliases and the topic's own key get separate records with the same position.
            std::uint8_t* r = db.data() + HELP_HEADER + record++ * HELP_RECORD;
            HELP_PackKey(key.c_str(), r);
            Put24(r + 13, position);
        }
        // The cast gives both pointers one type, as the braced list requires: e is const and extra
        // is not.
        for (const std::vector<std::string>* part : {&e.lines, static_cast<const std::vector<std::string>*>(&extra[i])})
            for (const std::string& line : *part) {
                db.insert(db.end(), line.begin(), line.end());
                db.push_back('\n');
            }
        // Messages are excluded by index, and the generated listings by having no words.
        if (i >= firstTopic && !e.title.empty() && !e.words.empty()) positions.push_back({&e, position});
    }
    const std::uint32_t topicEnd = static_cast<std::uint32_t>(db.size());
    std::string keywords, sets;
    WordTables(positions, &keywords, &sets);
    db.insert(db.end(), keywords.begin(), keywords.end());
    const std::uint32_t wordSets = static_cast<std::uint32_t>(db.size());
    db.insert(db.end(), sets.begin(), sets.end());
    // Below this limit every offset stored above and in the header fits in its three bytes.
    if (db.size() >= (1u << 24)) {
        *error = "the manual exceeds 16 MB";
        return false;
    }
    // The ten characters end before byte 13, where the first offset starts. The header is filled
    // as 16-byte slots with an offset in the last three bytes of each, so HELP_HEADER must be at
    // least 64.
    std::memcpy(db.data(), "zq7 manual", 10);
    Put24(db.data() + 13, topicBase);
    Put24(db.data() + 16 + 13, topicEnd);
    Put24(db.data() + 32 + 13, topicEnd);
    Put24(db.data() + 48 + 13, wordSets);
    return true;
}
