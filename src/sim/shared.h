// Several simulator processes sharing one block of host memory: its header keeps each
// participant's simulated time and run state, so that an access to the models' shared data waits
// until no running participant is behind in time; the same header carries the start and stop
// requests of the synchronisation options.
#pragma once
#include <cstdint>

// The operating system's share: a named shared-memory object with a named lock and one event
// per participant. Made anew and zero-filled when no living process holds them (they would
// otherwise outlive a crashed one); owner-only permissions.
void* LINK_OpenSimSharedMemory(std::uint32_t size);
void LINK_CloseSimSharedMemory();
int LINK_LockSimSharedMemory();     // 1, or -1 after 10,000 ms
void LINK_UnlockSimSharedMemory();
void LINK_PulseSimEvent(int instance);
int LINK_WaitSimEvent(int instance);   // 1 when signalled within 1,000 ms

inline constexpr std::uint32_t SIM_SHARED_HEADER = 7192;
inline constexpr std::uint32_t SIM_SHARED_DATA = 7184;

int SIM_CreateSharedResource(int size);
int SIM_ReadSharedData(int offset, int length, void* destination);
int SIM_WriteSharedData(int offset, int length, const void* source);

// The steps of the start handling, the poll while running and the poll while stopped.
void SIM_SharedStartSteps();
void SIM_SharedPollSteps();
void SIM_SharedStopSteps();
// A start request of another participant, taken at the next run hook.
bool SIM_TakePendingStart();

void SIM_ResetSharedForTests();
