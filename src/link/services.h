// Controller and module services: the controller's own memory, the module address of a
// controller-side address, module data for the debug interface, the channel transfers of the
// terminal and fast-data-exchange windows, and the debug-interface options.
#pragma once
#include <cstdint>

// The module-bus address of a controller-side address: above 0xFFFFFF the upper 16 bits, below
// 0x10000 the type-1 module, else the module of device type bits 16-23 (0xFFFF without one).
std::int32_t LINK_ModuleAddressOf(std::uint32_t address);
// What a read hands back for each byte the controller did not answer.
inline constexpr std::uint8_t LINK_NO_ANSWER_BYTE = 0xDE;
// Reads controller memory; a failed read fills the destination with LINK_NO_ANSWER_BYTE.
void LINK_ReadControllerMemory(std::uint32_t address, std::uint8_t* destination, std::uint32_t length);
void LINK_WriteControllerMemory(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
// The emulator's 256-byte identification block (copied whatever the status): 1 or the failed
// status, which is also the pending error.
int LINK_ReadIdentBlock(std::uint32_t address, std::uint8_t* block);
// A controller behind a debug interface keeps a copy, which answers its controller memory reads.
// Command 12 to the debug interface: 1 or the failed status (shown).
int LINK_WriteModuleData(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
// An image for the debug interface: module data in pieces of 4 KB at their offsets, closed by an
// empty piece at the offset behind the last.
void LINK_WriteInterfaceImage(const std::uint8_t* image, std::uint32_t length);
// 1, a status, or -1 when the kind cannot do it.
int LINK_ChannelTransfer(std::uint8_t* destination, std::uint32_t channelValue, std::uint32_t* answerLength,
                         const std::uint8_t* source, std::uint32_t length, std::uint32_t* answerWord,
                         std::uint8_t channel, std::uint32_t flags);
// The terminal gate over two target addresses (command 55): 1 or the status; the answer's first
// byte becomes the channel byte. Flags bit 0 sends it to the emulator module.
int LINK_SendTermGate(std::uint32_t offsetA, std::uint32_t accessA, std::uint32_t offsetB, std::uint32_t accessB,
                      std::uint32_t flags, int mode, std::uint8_t* channel);
// The set-up of a fast-data-exchange channel (command 93): 1 or the status; mode 1 returns the
// channel word.
int LINK_SetupFdxChannel(std::uint32_t offset, std::uint32_t access, std::uint8_t value, std::uint32_t flags,
                         std::uint32_t word1, std::uint32_t word2, int mode, std::uint32_t* channel);
void LINK_SendInterfaceOptions();
void LINK_ResetControllerOnly();
void LINK_ResetServicesForTests();
