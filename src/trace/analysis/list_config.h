// The list-config dialog of a statistic window: the window's columns and those still offered, as
// comma-separated lists; each change runs an A.STAT.LISTCONFIG line with the columns that result,
// which sets them on the window the dialog belongs to. One such dialog stands at a time.
#pragma once
#include <string>
#include <vector>

struct StatView;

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
