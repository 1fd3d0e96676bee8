// General functions whose values other subsystems keep: the window system's message line and
// window list, and the values higher subsystems publish (genfunc_neighbours.h).
#include "expr/genfunc_neighbours.h"

#include "core/services.h"
#include "core/error.h"
#include "expr/genfunc_internal.h"

using namespace genf;

namespace {

GeneralNeighbourValues g_neighbours;

// Item n of the list the last Jam run exported, or null.
const GeneralNeighbourValues::JamExport* JamItem(std::int64_t n) {
    if (n < 0 || static_cast<std::uint64_t>(n) >= g_neighbours.jamExports.size()) return nullptr;
    return &g_neighbours.jamExports[static_cast<std::size_t>(n)];
}

}  // namespace

GeneralNeighbourValues& PAR_Neighbours() { return g_neighbours; }
void GENF_ResetNeighbours() { g_neighbours = GeneralNeighbourValues{}; }

// ---- Message line and windows ----------------------------------------------------------------

GENF_HANDLER(GENF_Warnings) {
    int state = HOST_Display().messageState();
    PutBool(result, state == 2 || state == 16);
}

GENF_HANDLER(GENF_HelpMessage) {
    const std::string& text = HOST_Display().messageLineText();
    PutText(result, text.c_str(), text.size());
}

GENF_HANDLER(GENF_WindowName) { PutBool(result, HOST_Display().windowNameExists(Text(args[0]))); }

namespace {
std::string (*g_selectionProvider)() = nullptr;
}
void PAR_SetSelectionProvider(std::string (*provider)()) { g_selectionProvider = provider; }

GENF_HANDLER(GENF_SelectionString) {
    const std::string text = g_selectionProvider ? g_selectionProvider() : std::string();
    PutText(result, text.c_str(), text.size());
}

// The dialog controls belong to the window system, which installs its readers; without them no
// dialog has been compiled or selected.
namespace {
GeneralDialogReaders g_dialogReaders;
}  // namespace

void PAR_SetDialogReaders(const GeneralDialogReaders& readers) { g_dialogReaders = readers; }

GENF_HANDLER(GENF_DialogString) {
    if (!g_dialogReaders.string) CBF_RaiseError("#com_noadlg");
    const std::string text = g_dialogReaders.string(Text(args[0]));
    PutText(result, text.c_str(), text.size());
}
GENF_HANDLER(GENF_DialogBoolean) {
    if (!g_dialogReaders.boolean) CBF_RaiseError("#com_noadlg");
    PutBool(result, g_dialogReaders.boolean(Text(args[0])) != 0);
}

// ---- Values of other subsystems --------------------------------------------------------------

GENF_HANDLER(GENF_Found) { PutInt(result, g_neighbours.found); }
GENF_HANDLER(GENF_OsReturn) { PutInt(result, g_neighbours.osReturn); }
GENF_HANDLER(GENF_TrackTime) {
    // Wrapping difference: both times are signed counts and the result is a plain Time.
    PutInt(result, static_cast<std::int64_t>(static_cast<std::uint64_t>(g_neighbours.trackTime) -
                                             static_cast<std::uint64_t>(g_neighbours.referenceTime)));
}
GENF_HANDLER(GENF_Zembrix) { PutBool(result, g_neighbours.probePresent != 0); }
GENF_HANDLER(GENF_Stg) { PutBool(result, g_neighbours.stimuliPresent != 0); }
GENF_HANDLER(GENF_JamExitCode) { PutInt(result, g_neighbours.jamExitCode); }

GENF_HANDLER(GENF_JamExportValue) {
    const auto* item = JamItem(Int(args[0]));
    PutInt(result, item ? item->value : 0);
}

GENF_HANDLER(GENF_JamExportString) {
    const auto* item = JamItem(Int(args[0]));
    if (!item) return PutText(result, "", 0);
    PutText(result, item->text.c_str(), item->text.size());
}

GENF_HANDLER(GENF_BusData) {
    std::int64_t a = Int(args[0]), b = Int(args[1]);
    const auto& tables = g_neighbours.busData;
    if (a < 0 || static_cast<std::uint64_t>(a) >= tables.size()) return PutInt(result, -1);
    const auto& table = tables[static_cast<std::size_t>(a)];
    if (b < 0 || static_cast<std::uint64_t>(b) >= table.size()) return PutInt(result, -1);
    PutInt(result, table[static_cast<std::size_t>(b)]);
}

GENF_HANDLER(GENF_DiagTdiag) { PutInt(result, g_neighbours.tdiagMs); }
