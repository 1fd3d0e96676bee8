// What the headless front end answers on its own, as a GUI does: message boxes and questions (from
// a list of answers a test or a batch job gives, else a stated default), the editor windows' texts
// (kept from the editor-text requests and sent back as text-transfer events when asked for), and
// the SCREEN configuration lines it was given ("PALETTE" ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DlEditor;

// Answer codes of a box: 1 cancel, 2 no, 3 yes (also OK). Without a listed answer a yes/no box is
// answered with GUI_DEFAULT_BOX_ANSWER (no), so that a batch job never waits on a box.
inline constexpr int GUI_DEFAULT_BOX_ANSWER = 2;
// The answers in order; "yes", "no", "cancel", "ok" or a number each, separated by commas
// (the SCREEN configuration line "ANSWERS=..."). False for a word that is none of these.
bool GUI_SetBoxAnswers(const std::string& list);
void GUI_AddBoxAnswer(int code);
struct GuiShownBox {
    int kind = 0;          // 3 yes/no/cancel, 6 yes/no, 7 OK
    std::string text;
    int answer = 0;
};
const std::vector<GuiShownBox>& GUI_BoxesAnswered();

// Called by the screen model for the requests that need an answer.
void GUI_NoteBoxRequest(int kind, const std::string& text);
void GUI_NoteEditorRequest(const DlEditor& request);
// The text an editor window holds (what the system sent, or what a test typed in).
const std::string* GUI_EditorText(int slot);
void GUI_SetEditorText(int slot, const std::string& text);   // tests: the user's edit
// The caret an editor window was last sent (line, column), {-1, -1} when none.
std::pair<int, int> GUI_EditorCaret(int slot);
// The next event gathered, written as the reply of a display request ({u16 byte length, words});
// the reply area holds `room` bytes. Each reply carries one event.
void GUI_TakeReplyEvents(std::uint8_t* reply, std::size_t room);
bool GUI_ReplyEventsPending();

// SCREEN configuration lines kept as given (palette lines among them).
void GUI_NoteConfigLine(const std::string& line);
const std::vector<std::string>& GUI_ConfigLines();

void GUI_ResetAnswers();
