// The link tests of the NETASSIST driver: its requests as the router hands them over, with the
// driver's instances forgotten around each test.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "core/driver.h"
#include "link/drivers/netassist.h"
#include "link/link_fixture.h"

class AssistFixture : public LinkFixture {
protected:
    std::uint8_t request[512] = {};
    std::uint8_t reply[17000] = {};
    std::uint32_t word = 0;   // the driver's slot word: the instance it serves

    void SetUp() override {
        LinkFixture::SetUp();
        LINK_ResetAssistForTests();
    }
    void TearDown() override {
        LINK_ResetAssistForTests();
        LinkFixture::TearDown();
    }
    // One driver request with a text argument; the reply's length word.
    int Driver(std::uint8_t code, const std::string& text = "") {
        HOST_PutU16(request, static_cast<std::uint32_t>(text.size() + 2));
        request[2] = code;
        std::memcpy(request + 3, text.c_str(), text.size() + 1);
        LINK_AssistDriver(request, reply, &word);
        return HOST_GetU16(reply);
    }
};
