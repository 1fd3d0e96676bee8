#include "hll/view_hooks.h"

namespace {

WindowRecord* NoDialog(const AddressValue*, const AddressValue*) { return nullptr; }

constexpr HllViewHooks kAbsent{
    .openFindDialog = NoDialog,
};
HllViewHooks g_hooks = kAbsent;

}  // namespace

HllViewHooks& HLL_ViewHooks() { return g_hooks; }
