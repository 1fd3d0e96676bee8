// Message-box answers, editor texts and kept configuration lines of the headless front end.
#include "front/headless/answers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "core/driver.h"
#include "win/display/protocol.h"

namespace {

// Answers box and editor requests by queueing events, and keeps what was asked and sent so that it
// can be read back. GUI_NoteBoxRequest and GUI_NoteEditorRequest build word lists and append them
// through Post; GUI_TakeReplyEvents hands them out oldest first, one per call. All state sits in
// g_answers, which GUI_ResetAnswers replaces as a whole.
struct Answers {
    std::deque<int> listed;
    std::vector<GuiShownBox> answered;
    std::map<int, std::string> editors;
    std::map<int, std::pair<int, int>> carets;
    std::deque<std::vector<std::uint16_t>> events;   // one record each
    std::vector<std::string> configLines;
};
Answers g_answers;

void Post(const std::vector<std::uint16_t>& words) { g_answers.events.push_back(words); }

// One text-transfer event: slot, position, byte count and the bytes two to a word.
void PostText(int slot, std::uint32_t position, const char* bytes, std::size_t n) {
    // The position travels as two words, low one first: 70000 becomes 4464 and 1.
    std::vector<std::uint16_t> e{0x620D, static_cast<std::uint16_t>(slot), static_cast<std::uint16_t>(position),
                                 static_cast<std::uint16_t>(position >> 16), static_cast<std::uint16_t>(n)};
    // The first byte of a pair goes in the low half: "abc" becomes 0x6261 and 0x0063. The byte
    // count of 3 tells the reader that the last high byte is padding.
    for (std::size_t i = 0; i < n; i += 2) {
        std::uint16_t w = static_cast<std::uint8_t>(bytes[i]);
        if (i + 1 < n) w |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        e.push_back(w);
    }
    Post(e);
}

}  // namespace

// Codes gather in a local list, so a bad word leaves the earlier answers untouched. Success
// replaces that list, including entries from GUI_AddBoxAnswer; an empty string clears it.
bool GUI_SetBoxAnswers(const std::string& list) {
    std::deque<int> codes;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t e = list.find(',', at);
        if (e == std::string::npos) e = list.size();
        std::string word = list.substr(at, e - at);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Case does not matter, but blanks are not trimmed: "yes, no" is refused because of " no".
        // Empty words, as after a trailing comma, are skipped. Numbers have at most five digits,
        // which keeps atoi in range.
        if (word == "yes" || word == "ok") codes.push_back(3);
        else if (word == "no") codes.push_back(2);
        else if (word == "cancel") codes.push_back(1);
        else if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos && word.size() < 6)
            codes.push_back(std::atoi(word.c_str()));
        else if (!word.empty()) return false;
        at = e + 1;
    }
    g_answers.listed = codes;
    return true;
}

void GUI_AddBoxAnswer(int code) { g_answers.listed.push_back(code); }
const std::vector<GuiShownBox>& GUI_BoxesAnswered() { return g_answers.answered; }

void GUI_NoteBoxRequest(int kind, const std::string& text) {
    if (kind != DL_BOX_YES_NO_CANCEL && kind != DL_BOX_YES_NO && kind != DL_BOX_OK) return;
    int answer = kind == DL_BOX_OK ? 3 : GUI_DEFAULT_BOX_ANSWER;
    // Each box uses up one listed answer, an OK box too, so a list must count those as well.
    if (!g_answers.listed.empty()) {
        answer = g_answers.listed.front();
        g_answers.listed.pop_front();
    }
    // A yes/no box has no Cancel: its escape is No.
    if (kind == DL_BOX_YES_NO && answer == 1) answer = 2;
    // Recorded after the change above, so a listed cancel on a yes/no box shows up as 2.
    g_answers.answered.push_back(GuiShownBox{kind, text, answer});
    // The dialog answer of kind 3: the chosen button's value in w3, carried as a two-byte text.
    Post({0x620C, static_cast<std::uint16_t>(3 << 8 | 2), 0, static_cast<std::uint16_t>(answer)});
}

void GUI_NoteEditorRequest(const DlEditor& r) {
    // The lookup creates an empty text for a new slot, so after any request, even a caret move,
    // GUI_EditorText no longer returns null for it.
    std::string& text = g_answers.editors[r.slot];
    switch (r.sub) {
        case DL_EDITOR_FIRST: case DL_EDITOR_FIRST + DL_EDITOR_LAST: text = r.data; break;
        case DL_EDITOR_CHUNK: case DL_EDITOR_CHUNK + DL_EDITOR_LAST: text += r.data; break;
        case DL_EDITOR_GOTO: case DL_EDITOR_SELECT: g_answers.carets[r.slot] = {r.line, r.column}; break;
        case DL_EDITOR_REQUEST: {
            // In chunks that keep each event well inside a reply, then the end of the transfer.
            constexpr std::size_t kChunk = 2000;
            // A text of 5000 bytes goes out as 2000, 2000 and 1000 bytes at positions 0, 2000 and
            // 4000, then an empty event at 5000, over four replies. An empty text sends only the
            // closing event.
            for (std::size_t at = 0; at < text.size(); at += kChunk)
                PostText(r.slot, static_cast<std::uint32_t>(at), text.data() + at, std::min(kChunk, text.size() - at));
            PostText(r.slot, static_cast<std::uint32_t>(text.size()), "", 0);
            break;
        }
        default: break;
    }
}

// The pointer leads into the map: later requests change the text behind it, and GUI_ResetAnswers
// ends its life.
const std::string* GUI_EditorText(int slot) {
    auto it = g_answers.editors.find(slot);
    return it == g_answers.editors.end() ? nullptr : &it->second;
}

void GUI_SetEditorText(int slot, const std::string& text) { g_answers.editors[slot] = text; }

std::pair<int, int> GUI_EditorCaret(int slot) {
    auto it = g_answers.carets.find(slot);
    return it == g_answers.carets.end() ? std::pair<int, int>{-1, -1} : it->second;
}

bool GUI_ReplyEventsPending() { return !g_answers.events.empty(); }

// One event per reply, as a GUI's events arrive one by one: the next request's reply carries the
// next one.
void GUI_TakeReplyEvents(std::uint8_t* reply, std::size_t room) {
    // The zero length is written first, so a reply without an event reads as empty. The reply area
    // must hold at least these two bytes.
    HOST_PutU16(reply, 0);
    if (g_answers.events.empty()) return;
    const std::vector<std::uint16_t>& e = g_answers.events.front();
    // An event that cannot fit is dropped, since it would otherwise block those behind it. A full
    // 2000-byte chunk needs 2012 bytes: the length, five header words and 1000 data words.
    if (2 + 2 * e.size() > room) {
        g_answers.events.pop_front();
        return;
    }
    HOST_PutU16(reply, static_cast<std::uint32_t>(2 * e.size()));
    for (std::size_t i = 0; i < e.size(); ++i) HOST_PutU16(reply + 2 + 2 * i, e[i]);
    g_answers.events.pop_front();
}

void GUI_NoteConfigLine(const std::string& line) { g_answers.configLines.push_back(line); }
const std::vector<std::string>& GUI_ConfigLines() { return g_answers.configLines; }

void GUI_ResetAnswers() { g_answers = Answers{}; }
