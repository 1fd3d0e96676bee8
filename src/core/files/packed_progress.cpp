// The progress sign of long operations. The drawing belongs to the window system: it installs the
// two procedures that redraw a form (GUI mode) and draw one character cell (character mode).
#include "core/services.h"
#include "core/files/packed.h"

namespace {
struct SpinnerState {
    SpinnerHooks hooks;
    int index = 0;
};
SpinnerState g_spinner;
constexpr char kSigns[4] = {'|', '/', '-', '\\'};
}  // namespace

void HOST_SetSpinnerHooks(const SpinnerHooks& hooks) { g_spinner.hooks = hooks; }

void HOST_ShowSpinnerForm(void* form, int column, int line) {
    if (HOST_Display().guiMode()) {
        if (g_spinner.hooks.redrawForm) g_spinner.hooks.redrawForm(form);
        return;
    }
    const char sign = kSigns[g_spinner.index];
    g_spinner.index = (g_spinner.index + 1) % 4;
    if (g_spinner.hooks.drawCell) g_spinner.hooks.drawCell(column, line, sign, 0);
}

void HOST_ResetSpinner() { g_spinner = SpinnerState{}; }
