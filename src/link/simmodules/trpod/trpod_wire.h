// The trigger pod's messages on the module bus: the configuration (command 15, 25 bytes, the
// payload from byte 16) and the status (command 16: the live input byte and the trigger-seen flag
// as the first two data bytes of the answer). Type 70 in the adapter's module list is the pod.
#pragma once

inline constexpr int TRPOD_MODULE_TYPE = 70;
inline constexpr int TRPOD_CONFIGURE = 15, TRPOD_STATUS = 16;
inline constexpr int TRPOD_MESSAGE_SIZE = 25, TRPOD_PAYLOAD = 16, TRPOD_STATUS_SIZE = 16;
// Payload offsets of the configuration.
inline constexpr int TRPOD_DATA_CARE = 0, TRPOD_DATA_INVERTED = 1, TRPOD_MODE_BITS = 4, TRPOD_ON = 7;
