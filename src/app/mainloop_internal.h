// Shared between the main loop's source files only.
#pragma once
#include <cstdint>

// After an unwind to the loop's recovery point: answers a pending remote request with tag | 0xFF.
void HOST_AnswerUnwoundRemoteRequest();
void HOST_ResetRemoteState();
