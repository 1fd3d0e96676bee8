// Module-bus adapter access: every message to a module on the module bus (the emulator controller,
// the trace modules, the pods, ...) or to the host adapter itself passes through one request, and
// a thin sender per module role supplies the module-bus address and the request code.
//
// The adapter behind it is the in-process simulated adapter: a configurable module list (the
// configuration line "SIMADAPTER=" of the RXN= section: type codes and PARALLEL, comma-separated, or the tests; modelled modules register by type code) and a simulated emulator
// controller that answers the boot, self-test and module messages. A far end installed by a test
// answers in its place.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

struct LinkMessage;

// Request codes.
enum : int {
    ADAPTER_REQ_ADAPTER = 0, ADAPTER_REQ_MODULE = 2, ADAPTER_REQ_STIMULI = 3, ADAPTER_REQ_TRACE = 17,
    ADAPTER_REQ_CONTROLLER = 18, ADAPTER_REQ_PROBE = 24, ADAPTER_REQ_INTEGRATOR = 25,
};

// The version of the adapter's firmware and driver this program works with.
inline constexpr std::uint16_t ADAPTER_VERSION = 0x0115;

// One request: the answer length; the status is in the message.
int LINK_AdapterRequest(int requestCode, LinkMessage* message, std::uint32_t lengths, std::int32_t address);

// Senders. All but the controller's set status 255 and return 16 while the adapter is switched
// off by the link options.
int LINK_SendControllerMessage(LinkMessage* message, std::uint32_t lengths);
int LINK_SendModuleMessage(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_SendAdapterMessage(LinkMessage* message, std::uint32_t lengths);
int LINK_SendAdapterMessageTo(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
int LINK_SendPodMessage(LinkMessage* message, std::uint32_t lengths);
// To the trigger pod (type 70 of the module list): status 255 and 16 when there is none.
int LINK_SendTrPodMessage(LinkMessage* message, std::uint32_t lengths);
// The logic probe at the address its detection found (-1: none, status 255).
int LINK_SendProbeMessage(LinkMessage* message, std::uint32_t lengths);
void LINK_SetProbeAddress(std::int32_t address);
// The stimuli generator at the select word of its slot.
int LINK_SendStimuliMessage(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// The bus integrator at a module-bus address (-1: none, status 255).
int LINK_SendIntegratorMessage(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// The module-bus address of the first module of the type in the adapter's identification that
// the module-use mask lets this host take (-1: none).
std::int32_t LINK_AdapterModuleAddress(int type);
// The null back end of the module bus: status 1, and 147 for command 1 with a nonzero sub-code.
int LINK_NullBackEnd(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// A back end without hardware for the attach sequence.
int LINK_AnswerModeLocally(LinkMessage* message, std::uint32_t lengths);

// The adapter's identification record (17 bytes: the module type codes in slot order, ended by
// 255); the first byte is 255 when the adapter does not answer.
void LINK_IdentifyAdapter(std::uint8_t* record);
// The adapter's self check: its code (0 fine), which the adapter answers in place of the answer
// length.
int LINK_CheckAdapter();
// 1 when the adapter's version (the u16 at data byte 0 of its answer) is not the one this program
// expects, or it does not answer; 0 when it is, or the adapter is switched off.
int LINK_CheckAdapterVersion();
int LINK_AdapterGeneration();          // 2 when the record starts with '<' or 'U'
std::int32_t LINK_AdapterAddress();    // the adapter's own module-bus address (-1 none)
int LINK_AdapterIsDebugInterface();    // a USB or Ethernet debug interface
int LINK_AdapterIsParallelPort();
std::int32_t LINK_AdapterUseMask();    // the module-use mask; -1 takes every module
// The slots a detection examines: bit n for slot n.
std::uint32_t LINK_AdapterSlotMask();
int LINK_AdapterConfigured();          // a module-bus adapter is there
// Shared use: the sharing mask (also the module-use mask; all ones is exclusive use, which takes
// no mutex) and how long a request waits for the adapter mutex (status 154, result 15 on time-out).
void LINK_AdapterSetSharing(std::int32_t mask, int waitMs);
void LINK_AdapterSetCompression(int on);   // run-length coding on the debug interface
// Opens the DIAG trace file, which logs every coded send. 0 when it cannot be created.
int LINK_AdapterOpenDiag(const char* path);
// The adapter mutex, held by the requester from the first request of a transaction until one
// finishes with a nonzero status.
std::timed_mutex& LINK_AdapterMutex();
// Shows the text in the configuration warning box and ends the program with exit code 2.
[[noreturn]] void LINK_FatalAdapterExit(const char* text);

// Run-length coding of 32-bit words for the debug interface: the output length in bytes.
int LINK_CompressWords(const std::uint32_t* in, int words, std::uint32_t* out);
int LINK_ExpandWords(const std::uint32_t* in, int bytes, std::uint32_t* out, int maxWords);

// The link of a connected debug interface: every request goes through it instead of the
// simulated adapter (null: the simulated adapter again). It sends the payload of the kind (the
// message, or with compression on its coded words) and puts the answer in its place; the answer
// length.
using AdapterTransport = int (*)(int kind, int requestCode, std::uint8_t* payload, int length, int largestAnswer,
                                 std::int32_t address);
void LINK_AdapterSetTransport(AdapterTransport transport);

// The simulated adapter.
using LinkFarEnd = void (*)(LinkMessage* message, std::uint32_t lengths, std::int32_t address);
void LINK_SimAdapterSetModules(const std::vector<int>& types);   // also makes the adapter present
const std::vector<int>& LINK_SimAdapterModules();
void LINK_SimAdapterSetKind(int debugInterface, int parallelPort);
void LINK_SimAdapterSetFarEnd(LinkFarEnd controller, LinkFarEnd modules);
// The select messages the simulated adapter has sent (one per change of module).
int LINK_SimAdapterSelects();
// What the simulated adapter answers to one request (a far end that plays the interface in
// front of it calls this).
int LINK_SimAdapterExchange(int requestCode, LinkMessage* message, std::uint32_t lengths, std::int32_t address);
// A modelled module: the messages to a slot of the type code go to answer; a type code of the
// configuration line may carry settings behind a ':' ("80:256K:LARGE:SOC"), which configure
// receives ("" without).
void LINK_SimAdapterRegisterModel(int type, LinkFarEnd answer, void (*configure)(const char* suffix));
// The configuration line of the RXN= section: 1 when it was the simulated adapter's.
int LINK_SimAdapterConfigLine(const char* line);
// The adapter keywords of the RXN= section (transport/adapter_driver.cpp): 1 when the line was
// one, 0 when it is a syntax error.
int LINK_AdapterKeyword(const char* line);
// The driver of the adapter slot, which receives the lines of the RXN= section.
void LINK_AdapterDriver(std::uint8_t* request, std::uint8_t* reply, std::uint32_t* word);

void LINK_ResetAdapterForTests();
