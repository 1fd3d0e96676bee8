// The symbol browser, sYmbol.NAME and sYmbol.ForEach.
#pragma once
#include "core/cmd.h"

extern CommandEntry SYM_BrowseTable[];
int SYM_BrowseGroup(CommandValue value);
int SYM_NameCommand(CommandValue value);
int SYM_ForEachCommand(CommandValue value);
// A symbol argument that ends in '*' at the column of the current command: 0 not taken, 1 in the
// syntax check, 2 the browser opened (the caller ends its command; choosing a symbol runs the
// command again with the name in the argument's place).
int SYM_BrowseWildcard(const char* text, int column);
// The browser on the symbols the filter fits (every symbol for an empty one): choosing one hands
// its name, quoted where the expression reader needs it, to `take` and closes the browser.
void SYM_BrowseForName(const char* filter, void (*take)(const char* name));
// The browser on the symbols an ambiguous name fits (MATCH Choose).
int SYM_BrowseAmbiguous(const char* name);
// Y.MATCHES: the matches of the last browser, list or ForEach.
void SYM_FnMatches(void* result, void* const* args);
