/*
 * Holds the one shared hook record, preset with do-nothing functions so both hooks can be called
 * before registration.
 */
#include "hll/view_hooks.h"

namespace {

WindowRecord* NoDialog(const AddressValue*, const AddressValue*) { return nullptr; }
void NoGraph(const DrawParameters&) {}

constexpr HllViewHooks kAbsent{
    .openFindDialog = NoDialog,
    .openDrawWindow = NoGraph,
};
HllViewHooks g_hooks = kAbsent;

}  // namespace

HllViewHooks& HLL_ViewHooks() { return g_hooks; }
