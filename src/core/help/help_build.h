// Building the online manual from the sources kept in the repository: the message texts
// (messages.txt) and the topics of the commands, windows and forms, one file per group (topics/).
//
// Message source lines:
//   ; comment                      ignored, as are empty lines
//   KEY text                       an entry: the key, blanks, its first (indexed) line
//   | text                         one more line of the entry above (help topics)
// In texts, "{n}" or "{n:placeholder}" inserts inserted string n (1-127, not 10 or 13) and "\{"
// and "\\" stand for '{' and '\'. Each entry is preceded in the database by a heading line (byte 9
// and the key), the line the help window shows before a topic.
//
// Topic source lines:
//   ; comment                      ignored, as are empty lines
//   = Title                        the group's title in the directory and the contents (first)
//   @ KEY[,KEY...] Title           a topic: its keys and the title its heading shows; a title that
//                                  is one command path ("Break.Set") is also a key behind the
//                                  first key's device prefix ("emu:Break.Set"), so HELP finds it
//   text                           a line of the topic (the first one is its summary)
//   see: KEY KEY ...               links to other topics, shown by their titles
//
// The generator adds the listings "_GLOBALDIR" (the topics by group) and "_GLOBALINDEX" (all
// topics by title) in the line format HELP.APropos reads, the contents behind "_generic", and the
// keyword index and word sets of HELP.About from the words of the topics.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HelpSourceEntry {
    std::string key;
    std::vector<std::string> lines;  // encoded: control bytes in place
    int sourceLine = 0;
    // Topics only:
    std::string sourceFile;
    std::string title;                  // the heading; empty: the key
    std::vector<std::string> aliases;   // further keys of the same topic
    std::string titleKey;               // the key its title makes, when no other topic holds it
    std::vector<std::string> words;     // the words HELP.About finds it by, title words first
    std::size_t titleWords = 0;         // the title's words, then the summary's up to summaryWords
    std::size_t summaryWords = 0;
    std::string group;                  // the group's title
    std::vector<std::string> links;     // the keys of its "see:" line
};

struct HelpSourceFile {
    std::string name;   // for messages
    std::string text;
};

// Parses the message source; false with a message naming the line on the first fault (bad or
// duplicate key, two keys that the index cannot tell apart, bad insertion).
bool HELP_ParseSource(const std::string& source, std::vector<HelpSourceEntry>* entries,
                      std::string* error);
// Parses one topic source; appends its topics. False with the message on a fault.
bool HELP_ParseTopics(const HelpSourceFile& file, std::vector<HelpSourceEntry>* entries,
                      std::string* error);
// The message source alone, laid out as a database; false with the message on a fault.
bool HELP_BuildDatabase(const std::string& source, std::vector<std::uint8_t>* database,
                        std::string* error);
// The whole manual: the messages, the topic files, the listings, the index and the word sets.
bool HELP_BuildManual(const std::string& messages, const std::vector<HelpSourceFile>& topics,
                      std::vector<std::uint8_t>* database, std::string* error);

// Shared by the two parsers: encodes the escapes of a text line; false with the reason.
bool HELP_EncodeText(const std::string& text, std::string* out, std::string* why);
