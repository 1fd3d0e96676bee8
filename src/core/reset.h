// The reset registry: every module that keeps state registers the function that puts it back into
// its start state, and tests call one reset for all of them.
#pragma once

using HostResetFn = void (*)();

// Adds fn once (a second registration of the same function is ignored). Layers register lowest
// first; resets run in the reverse order, so each layer's reset runs before those below it.
void HOST_RegisterReset(HostResetFn fn);
void HOST_ResetAll();
