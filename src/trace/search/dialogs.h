// The Expert Find and Goto dialogs of the trace windows: forms whose fields compose Find, FindAll
// and GOTO command lines of the window's source and run them. One of the two stands at a time.
#pragma once
#include <string>

struct TraceSource;
struct WindowRecord;

// The parts of a search expression the Expert Find dialog edits: an address (an HLL expression
// when hll is set), a data value and width, and the cycle ("Write", "Read" or empty).
struct FindExpressionParts {
    std::string address;
    bool hll = false;
    std::string data, width, cycle;
    bool operator==(const FindExpressionParts&) const = default;
};
// The parts of a stored expression; false (and empty parts) for one of any other form.
bool TRACE_ParseFindExpression(const std::string& expression, FindExpressionParts* parts);
// The expression of the parts.
std::string TRACE_ComposeFindExpression(const FindExpressionParts& parts);

// The dialog on the search expression given, else on the one it showed last.
WindowRecord* TRACE_OpenFindDialog(WindowRecord* caller, TraceSource* source, const std::string* expression = nullptr);
WindowRecord* TRACE_OpenGotoDialog(TraceSource* source);
void TRACE_ResetDialogsForTests();
