// The INTERCOM command group (commands and expressions sent to other instances, PING, and five
// named pipes as script channels), the Eval command, and the receiving side's evaluations.
#pragma once
#include <cstdint>
#include <string>

struct CommandEntry;

const CommandEntry* COM_InterComCommandTable();   // the INTERCOM group and Eval

// InterCom messages: kind byte, then the rest.
enum : std::uint8_t {
    COM_IC_PING = 0,
    COM_IC_PING_ANSWER = 1,
    COM_IC_EXECUTE = 2,
    COM_IC_EVALUATE = 4,
    COM_IC_EVAL_ANSWER = 5,   // u8 error flag, u32 value
};
inline constexpr int COM_IC_EVAL_ANSWER_SIZE = 6;
inline constexpr std::uint32_t COM_IC_TIMEOUT_MS = 2000;
inline constexpr int COM_IC_TARGET_SIZE = 8;

// How an InterCom name becomes the link's target bytes: the link's InterCom names fill it; while
// they are absent no name is known ("#win_icnnf").
struct InterComNames {
    bool (*resolve)(const char* name, std::uint8_t* target) = nullptr;
};
InterComNames& COM_InterComNames();

// The receiving side (HOST_ServeInterComRequest): evaluates "e <expression>" and answers the
// sender with kind 5; takes an answer for the pending evaluation; shows a PING's round trip.
void COM_ServeInterComEval(const char* expression, const std::uint8_t* sender);
void COM_TakeInterComEvalReply(const std::uint8_t* data, int length);
void COM_ShowPingResponse();

// Writes to a pipe channel 0-4 (PRINT-style output to file numbers 1000-1004): "#vlq_pipenopen"
// for a closed channel, the file error when the write fails.
void COM_WriteInterComPipe(int channel, const std::string& text);

// Tests: every channel closed, nothing pending, no names.
void COM_ResetInterCom();
