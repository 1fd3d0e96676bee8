// The symbol list windows of the sYmbol.List group and the texts they share with the browser and
// the symbol information: an item's location column, its scope-kind column and a function's frame.
#pragma once
#include <string>
#include <vector>

#include "core/cmd.h"
#include "sym/sym.h"

extern CommandEntry SYM_ListTable[];
int SYM_ListGroup(CommandValue value);

// A text in a column of the width: padded with blanks, or cut with the continuation mark; and
// centred in it.
std::string SYM_FitText(std::string text, int width);
std::string SYM_CentredText(const std::string& text, int width);
// The location column of width characters: a register's name, a frame register and offsets, "none",
// one address for an empty range, else the address range.
std::string SYM_ItemLocationText(const SymbolItem* item, int width);
// The scope-kind column: the kind, or the type name of a typed function or variable; padded to the
// width or cut with the continuation mark.
std::string SYM_ScopeKindText(const SymbolItem* item, int width);
// A function's frame description: its kind words, sizes and the pushed and used registers.
std::string SYM_FrameInfoText(const FunctionFrameInfo* frame);
// The information text of a symbol (and of the line record given): its lines, scope path, location
// and storage words, kind, frame and type name.
std::vector<std::string> SYM_SymbolInfoLines(const char* typed, SymbolItem* item, const LineRecord* line);
// sYmbol.INFO and its other name VIEW.
extern CommandEntry SYM_InfoCommands[];
