// The stimuli generator device "STG::": the host's copy of the module state, the line table and
// the routines its commands share. The generator drives eight 8-bit ports A..H, reads them back,
// has eight analog inputs and four analog outputs, a pulse output and a counter input.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/cmd.h"

struct LinkMessage;
struct ModuleDescriptor;

inline constexpr int STG_BUILD = 1084;
inline constexpr int STG_LINES = 91;
// Line index ranges: 64 bits, 8 ports, 4 words, 2 longs, the whole, 8 analog inputs, 4 outputs.
inline constexpr int STG_FIRST_PORT = 64, STG_FIRST_WORD = 72, STG_FIRST_LONG = 76, STG_ALL_PORTS = 78,
                     STG_FIRST_INPUT = 79, STG_FIRST_OUTPUT = 87;
inline constexpr std::uint8_t STG_NO_LINE = 255;
inline constexpr int STG_NAME = 10;   // name buffers: nine characters and a zero
// An analog value v (0..255) is v x 10 / 514 volts: 255 is about 4.961 V.
inline constexpr int STG_VOLT_STEPS = 514;

// Port mode codes of the Mode form.
enum : std::uint8_t {
    STG_MODE_OUT = 0, STG_MODE_IN = 1, STG_MODE_OUTENABLE = 2, STG_MODE_INRISE = 4, STG_MODE_INFALL = 5,
    STG_MODE_INCRISE = 6, STG_MODE_INCFALL = 7,
};
// Output levels of the poll reply.
enum : std::uint8_t { STG_LEVEL_HIZ = 0, STG_LEVEL_HIGH = 1, STG_LEVEL_LOW = 2, STG_LEVEL_FREQ = 3 };

struct StgState {
    std::uint8_t valid = 0, level = 0, conflict = 0, status = 0;
    std::uint8_t in = 0, outEnable = 0, counterLine = STG_NO_LINE, edge = 0, wait = 0, fall = 0, counted = 0;
    std::array<std::uint8_t, 8> input{}, output{};
    std::array<std::uint8_t, 8> analogModes{};
    std::array<std::int32_t, 4> analogOutputs{};
};

struct StgLine {
    char defaultName[STG_NAME];
    char userName[STG_NAME];
    char label[STG_NAME];
    std::uint16_t code;
};

struct Stg {
    std::int32_t attached = -1;
    std::uint8_t kind16 = 0, kind28 = 0;
    std::uint32_t address = 0xFFFF7FFFu;
    std::uint32_t changed = ~0u;
    std::uint8_t ledState = 0;
    std::array<std::uint8_t, 2> ledBits{255, 255};
    std::uint32_t attachTime = 0;
    std::int32_t pollCount = 0;
    std::uint32_t nextPollTime = 0;
    std::uint8_t conflictBeep = 0;
    std::uint32_t useBuiltinPld = 1;
    StgState state;
    std::array<std::uint8_t, 8> modeCodes{};
};
Stg& STG();
StgLine* STG_Lines();   // STG_LINES entries

// The generator's units of their own join the device here (the instruments' registration fills
// their entries of STG_Units()): the counter's, the pulse generator's and the pattern generator's
// groups, their STOre items, resets, and what the pulse generator derives from every
// configuration. Until a unit fills its entries its group stays locked and its items write
// nothing.
struct StgUnits {
    CommandHandler countGroup = nullptr, pulseGroup = nullptr, patternGroup = nullptr;
    CommandHandler storeCount = nullptr, storePulse = nullptr, storePattern = nullptr;
    void (*countValue)(void* result, void* const* args) = nullptr;   // COUNT.VALUE(), COUNT.LEVEL()
    void (*countLevel)(void* result, void* const* args) = nullptr;
    void (*resetCount)() = nullptr;
    void (*resetPulse)() = nullptr;
    void (*resetPattern)() = nullptr;
    void (*configSent)() = nullptr;   // after each configuration: the pulse line's polarity
};
StgUnits& STG_Units();
// Locks the groups whose unit is missing, and the pattern group unless the module is type 28.
void STG_LockUnits();

// ---- Module protocol ------------------------------------------------------------------------
// A message of the code with the kind bits in its sub-code.
LinkMessage* STG_Message(std::uint8_t code);
// Sends when a generator is attached: its status, or 0 when nothing was sent.
int STG_Send(LinkMessage* m, int length);
bool STG_Attached();
void STG_DetectModule(bool report);
void STG_StartModule();
int STG_SendPldImage(const std::uint8_t* image, std::size_t length);
void STG_PollState();
void STG_SendConfig();
int STG_ReadAnalogInput(int channel, int mode);
void STG_WriteAnalogOutput(int channel, std::int32_t value);
void STG_ShowLineLeds(std::uint16_t code);
void STG_StepLeds();
void STG_FormatStateLine(char* buffer, int size);
// The per-port mode code from the masks, and its keyword ("OUT" .. "INCFALL").
std::uint8_t STG_ModeCode(int port);
const char* STG_ModeWord(std::uint8_t code);

// ---- Lines ----------------------------------------------------------------------------------
// The line whose default or user name is the text (any case), or -1.
int STG_FindLine(const char* text);
// Reads a line of one of the keyword tables: the index (its LEDs lit), or -1 at the end of the
// arguments.
enum StgLineTable : int { STG_TABLE_ALL, STG_TABLE_INPUTS, STG_TABLE_OUTPUTS };
int STG_ReadLineArg(StgLineTable table);
// The current name of a line: the user name when it has one.
const char* STG_LineName(int line);
void STG_ResetNames();
// The label of a name: centred in nine characters.
void STG_CentreLabel(const char* name, char* label);
// The value a line reads in the port data (bit, byte, word, long or all 64 bits; 0 for analog).
std::uint64_t STG_LineValue(int line, const std::array<std::uint8_t, 8>& data);
// The ports a line covers: a mask over ports A..H.
std::uint8_t STG_LinePorts(int line);
int STG_NameGroup(CommandValue);
int STG_StoreNames(CommandValue);

// ---- Commands -------------------------------------------------------------------------------
int STG_ModeCommand(CommandValue);
int STG_SetCommand(CommandValue);
int STG_GetCommand(CommandValue);
int STG_InGroup(CommandValue);
int STG_OutGroup(CommandValue);
int STG_ConCommand(CommandValue);
int STG_PldLoadCommand(CommandValue);
int STG_StoreModes(CommandValue);
int STG_StoreData(CommandValue);

// ---- For the units ----------------------------------------------------------------------------
// Routes a line to the counter (-1 none): ends the arguments, refuses a port or word
// ("##cbf_serror" at the argument; a type-16 module counts A0..A7 only) and claims the module bus
// with the line's label.
int STG_RouteCounterLine(int line);
// The counter's Select: a line argument routes that line, none routes none; the line or -1.
int STG_ReadCounterLine();
std::string STG_CounterLineLabel();     // empty when none is selected
void STG_StoreCounterLine();             // "COUNT.SELECT A3" while a line is selected
// An analog input's reading in its mode, in millivolts (the profile chart's value).
int STG_AnalogMillivolts(std::uint16_t code);
// The line of a named analog input (IN.PROfile's argument), or -1.
int STG_ReadAnalogInputArg();
// The packed label list: the 91 current labels, nine characters and a comma each, ended by a blank
// label; the choices of the forms' line fields.
const char* STG_LabelList();

// ---- Windows --------------------------------------------------------------------------------
void STG_OpenModeWindow();
void STG_OpenDataWindow(bool input);   // Get (the inputs) or Set (the outputs)
void STG_OpenNameList();
void STG_OpenChannelView(bool outputs);

// ---- Device ---------------------------------------------------------------------------------
ModuleDescriptor* STG_Descriptor();
void STG_Init();
// The reset sequence of RESet and the start-up (without detection).
void STG_Reset();
void STG_ResetForTests();
