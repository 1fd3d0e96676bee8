// Named locks shared by the program instances on one machine: a lock file in the temporary
// directory held with flock. A dead instance's lock goes with its process.
#pragma once
#include <string>

enum : int { NAMED_LOCK_BUSY = -1, NAMED_LOCK_ERROR = -2 };

// Takes the lock, waiting up to waitMs for another holder to let go: the lock's descriptor,
// NAMED_LOCK_BUSY when it stays held, NAMED_LOCK_ERROR when the file cannot be made.
int LINK_TakeNamedLock(const std::string& name, int waitMs);
void LINK_ReleaseNamedLock(int& lock);   // closes the descriptor, -1 afterwards
std::string LINK_NamedLockPath(const std::string& name);
