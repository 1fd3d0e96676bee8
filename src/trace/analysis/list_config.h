// The list-config dialog of a list window: the window's columns and those still offered, as
// comma-separated lists; each change runs the window kind's LISTCONFIG line with the columns that
// result, which sets them on the window the dialog belongs to. One such dialog stands at a time.
#pragma once
#include <string>
#include <vector>

struct StatView;

// What a kind of list window configures: the dialog's title, the command its changes run (the
// columns follow, separated by blanks), and the column words of a window and those offered.
struct ListConfigSubject {
    const char* title;
    const char* command;
    std::vector<std::string> (*shown)(const void* owner);
    std::vector<std::string> (*offered)(const void* owner);
};
void TRACE_OpenListConfig(const ListConfigSubject* subject, const void* owner);
// The window the open dialog configures for that kind, null when there is none.
const void* TRACE_ListConfigOwner(const ListConfigSubject* subject);
// The dialog goes with the window it configures.
void TRACE_ForgetListConfigOwner(const void* owner);

// A statistic window's dialog (A.STAT.LISTCONFIG).

void TRACE_OpenListConfigDialog(StatView* view);
// The view the open dialog configures, null when there is none.
StatView* TRACE_ListConfigView();
// The dialog's lists anew from its view's columns.
void TRACE_FillListConfigLists();
// A statistic window went: its dialog goes with it.
void TRACE_ForgetListConfigView(const StatView* view);

// The column words of the function statistics: of a column, and every one a window can show.
std::string TRACE_StatColumnWord(int column);
const std::vector<int>& TRACE_StatOfferedColumns();
