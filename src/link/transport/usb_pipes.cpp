#include "link/transport/usb_pipes.h"

#ifdef ZQ7_HAVE_LIBUSB
#include <libusb.h>

#include "link/transport/adapter_driver.h"

namespace {

// The interface as the USB library finds it: the device ids of the USBID= line, bulk endpoint
// 1 in and out.
constexpr unsigned char kOut = 0x01, kIn = 0x81;

class LibUsbPipes : public UsbPipes {
public:
    bool Open(int deviceNumber, bool) override {
        Close();
        if (!context_ && libusb_init(&context_) != 0) {
            context_ = nullptr;
            return false;
        }
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(context_, &list);
        int seen = 0;
        for (ssize_t i = 0; i < n && !handle_; ++i) {
            libusb_device_descriptor d{};
            const AdapterConfig& c = LINK_AdapterConfiguration();
            if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != c.usbVendor || d.idProduct != c.usbProduct) continue;
            if (seen++ < deviceNumber) continue;
            if (libusb_open(list[i], &handle_) != 0) handle_ = nullptr;
        }
        if (list) libusb_free_device_list(list, 1);
        if (handle_ && libusb_claim_interface(handle_, 0) != 0) Close();
        return handle_ != nullptr;
    }
    void Close() override {
        if (handle_) {
            libusb_release_interface(handle_, 0);
            libusb_close(handle_);
        }
        handle_ = nullptr;
    }
    int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
        return Transfer(kOut, const_cast<std::uint8_t*>(bytes), count, timeoutMs);
    }
    int Read(std::uint8_t* buffer, int room, int timeoutMs) override { return Transfer(kIn, buffer, room, timeoutMs); }
    void Cancel() override {}   // transfers are synchronous: nothing stays pending
    bool Version(std::string* file, std::string* version) override {
        const libusb_version* v = libusb_get_version();
        *file = "libusb-1.0";
        *version = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->micro);
        return true;
    }

private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;

    int Transfer(unsigned char endpoint, std::uint8_t* bytes, int count, int timeoutMs) {
        if (!handle_) return -1;
        int done = 0;
        const int r = libusb_bulk_transfer(handle_, endpoint, bytes, count, &done, static_cast<unsigned>(timeoutMs));
        return r == 0 || (r == LIBUSB_ERROR_TIMEOUT && done > 0) ? done : -1;
    }
};

}  // namespace

UsbPipes* LINK_SystemUsbPipes() {
    static LibUsbPipes pipes;
    return &pipes;
}
#else
UsbPipes* LINK_SystemUsbPipes() { return nullptr; }
#endif
