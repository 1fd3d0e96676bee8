// The actions on the selected HLL expression that menus, buttons and double clicks offer: each a
// command of the command language built from the expression, under the switches of the entry it
// came from.
#pragma once
#include <string>

#include "core/cmd.h"

// How an action's command is given: run in the window's device, run and shown on the message
// line, opened in the command line behind the prompt "V " for the user to complete, or nothing.
enum class PopupMode { kNone, kRun, kEcho, kEdit };

struct PopupAction {
    PopupMode mode = PopupMode::kNone;
    std::string text;
    bool watchFirst = false;   // the watch window is opened first when there is none
};

// The command of an action code on the current selection (kNone for codes without one, and for
// codes whose selection lacks what they need).
PopupAction HLL_PopupAction(int code);
// Performs the action; 1.
int HLL_PopupCommand(int code);
inline constexpr int HLL_POPUP_SET_VALUE = 2;   // the double click on a variable
// The local menu of a selection taken in a source line at the program address, evaluated (its
// value on the message line): the actions on a function when it names one or calls one, else
// those on a variable.
const CommandEntry* HLL_PrepareSourceMenu(std::uint32_t programAddress);
// The variable menu on the selection, evaluated (its value on the message line).
const CommandEntry* HLL_PrepareVariableMenu();
// The object that encloses an access expression (the array of an element, the structure of a
// member, the pointer of a target); false when there is none.
bool HLL_BaseExpression(const std::string& text, std::string* base);
