// The two bulk pipes of the USB debug interface (one to the device, one from it) behind a small
// interface: timed reads and writes, cancel, and the driver's version texts. The system's USB
// library serves it where it is installed; tests put a model of the interface in its place.
#pragma once
#include <cstdint>
#include <string>

class UsbPipes {
public:
    virtual ~UsbPipes() = default;
    // Opens the n-th interface (counted from 0); false when there is none.
    virtual bool Open(int deviceNumber, bool shared) = 0;
    virtual void Close() = 0;
    // The bytes written, or -1 when the write did not complete in time.
    virtual int Write(const std::uint8_t* bytes, int count, int timeoutMs) = 0;
    // The bytes read (0 for an empty packet), or -1 when nothing completed in time.
    virtual int Read(std::uint8_t* buffer, int room, int timeoutMs) = 0;
    virtual void Cancel() = 0;
    // The file and version text of what drives the pipes; false when unknown.
    virtual bool Version(std::string* file, std::string* version) = 0;
};

// The system's pipes (null when the program was built without a USB library).
UsbPipes* LINK_SystemUsbPipes();
