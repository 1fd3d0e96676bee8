// What the USB and the Ethernet variants of the debug interface share above their framing: the
// interface's own commands, the firmware boot from "fcc.zq7", the loop-back test, the version
// query and the list of driver versions the connect finds.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Message kinds and the interface's own commands.
enum : std::uint8_t { IF_KIND_MESSAGE = 0, IF_KIND_COMMAND = 1, IF_KIND_COMPRESSED = 2 };
enum : std::uint8_t {
    IF_CMD_CONNECT = 0, IF_CMD_SECTION = 1, IF_CMD_START = 2, IF_CMD_FLASH = 3, IF_CMD_VERSION = 4,
    IF_CMD_STATISTICS = 5, IF_CMD_CONFIG = 6, IF_CMD_SET_CONFIG = 7, IF_CMD_LOOPBACK = 8,
    IF_REQ_VERSION_TEXT = 255,
};
inline constexpr std::uint16_t IF_NO_ADDRESS = 0xFFFF;
inline constexpr int IF_MESSAGE_HEADER = 8;
inline constexpr char IF_PRODUCT[8] = {'Q', 'U', 'A', 'R', 'N', 'E', 'X', 0};
inline constexpr std::uint8_t IF_TOGGLE = 0x10, IF_REPEAT = 0x08;
inline constexpr int IF_FIRMWARE_HEADER = 256, IF_SECTION_RECORD = 12;
inline constexpr int IF_FLASH_CHUNK = 16384;
inline constexpr int IF_VERSION_TEXT_AT = 52;
inline constexpr char IF_FIRMWARE_FILE[] = "fcc.zq7";
inline constexpr char IF_TRANSFER_FAILED[] = "packet transfer failed";

// One exchange of the transport: sends length payload bytes, the answer payload comes back in
// the buffer; its length.
using InterfaceExchange = int (*)(int kind, std::uint16_t address, std::uint8_t code, std::uint8_t* buffer, int length);

// Boots the firmware file's sections and starts it (interface kinds 2 and 3 get one built-in
// section more). A missing or broken file ends the program; a start without answer leaves
// "synchronization problem 08" in failure. The file's path.
std::string LINK_BootInterfaceFirmware(InterfaceExchange exchange, int interfaceKind, std::string* failure);
// Command 0 with the sharing mask, and the firmware's path behind it when one is given: the
// answer's length, its first byte in state.
int LINK_InterfaceConnectCommand(InterfaceExchange exchange, std::int32_t mask, const std::string* path, int* state);
// Null when every pattern came back, else the failure text.
const char* LINK_InterfaceLoopbackTest(InterfaceExchange exchange);
// The version query: the two texts of a non-empty answer join the driver versions.
void LINK_QueryInterfaceVersions(InterfaceExchange exchange);
int LINK_SendInterfaceFlash(InterfaceExchange exchange, const std::uint8_t* data, int length);

// The driver versions the connects found (file, version text), for the version display.
void LINK_AddDriverVersion(const std::string& file, const std::string& version);
const std::vector<std::pair<std::string, std::string>>& LINK_DriverVersions();
void LINK_ResetInterfaceForTests();
