// What the dump's files share: the cursor side's procedures that the command installs.
#pragma once

struct AddressValue;
struct WindowRecord;
struct CommandEntry;
struct FormField;

void DATA_DumpCursorInfo(WindowRecord* window);
void DATA_ForgetCursorWindow(const WindowRecord* window);
void DATA_ResetCursorForTests();
// The DIALOG header form, and the address its address field takes from a typed text (false when
// the text is no address).
const FormField* DATA_DumpHeaderForm();
bool DATA_DumpParseAddress(const char* text, AddressValue* address);
