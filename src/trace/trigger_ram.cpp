// Writing the trigger RAM and the control block to the emulator's analyzer.
#include "trace/trigger_ram.h"

#include <strings.h>

#include <cstring>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"
#include "link/trigger_coding.h"
#include "trace/analyzer.h"
#include "trace/sources/module_bus.h"

namespace {

constexpr std::uint8_t kTriggerRam = LINK_CMD_TRIGGER_RAM, kControlBlock = LINK_CMD_TRIGGER_BLOCK;

// Returns 1 on success. A transmit status of 0 means the message went out and its result must
// still be awaited; every other outcome is stored with EMU_SetError, so callers need only compare
// with 1 and show it.
int Send(LinkMessage* m, std::uint32_t length) {
    int status = LINK_Transmit(m, LINK_Lengths(length, 16), 16);
    if (status == 0) status = LINK_WaitResult(m);
    if (status != 1) EMU_SetError(status);
    return status;
}

}  // namespace

namespace {
CommandEntry kNoCommands[] = {{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr}};
const char* NoName() { return ""; }
const char* NoWidths() { return " "; }
const char* NoLevelName(int) { return ""; }   // and no counter's
int NoCounter(const char*, std::uint64_t*) { return -1; }
// Levels are numbered below this on every analyser.
constexpr int kMaxLevels = 8;
}  // namespace

AnaProgramInfoReaders& ANA_ProgramInfoReaders() {
    static AnaProgramInfoReaders r{.levelName = NoLevelName, .findCounter = NoCounter, .counterName = NoLevelName};
    return r;
}

int ANA_FindLevel(const char* name) {
    // A level without a name yields "", so an empty search name would match the first nameless
    // level; it is refused before the loop.
    if (!*name) return -1;
    for (int level = 0; level < kMaxLevels; ++level)
        if (strcasecmp(ANA_ProgramInfoReaders().levelName(level), name) == 0) return level;
    return -1;
}

AnaTriggerHooks& ANA_TriggerHooks() {
    // compileDefault starts as null, unlike the other hooks, so it must be tested or filled before
    // it is called.
    static AnaTriggerHooks h{.compileDefault = nullptr, .fileName = NoName, .commands = kNoCommands, .dataWidths = NoWidths};
    return h;
}

void ANA_WriteTriggerRam(int image, const void* data, std::uint32_t length) {
    if (!(LINK_SystemKind() & SK_VOTH)) return;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    if (!image) {
        if (length != LINK_TRIGGER_CONTROL) return;
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = kControlBlock;
        LINK_Put32(m, LM_ADDRESS, 0);
        LINK_Put32(m, LM_ACCESS, 0);
        LINK_Put32(m, LM_LENGTH, LINK_TRIGGER_CONTROL);
        std::memcpy(m->data(), bytes, LINK_TRIGGER_CONTROL);
        if (Send(m, LM_DATA + LINK_TRIGGER_CONTROL) != 1) EMU_ShowError();
        return;
    }
    // Each chunk is coded and sent by itself, and the first failure ends the transfer with the
    // earlier chunks already written. The length should be a multiple of 4, because n / 4 drops a
    // remainder.
    for (std::uint32_t offset = 0; offset < length; offset += LINK_TRIGGER_CHUNK) {
        const std::uint32_t n = std::min(LINK_TRIGGER_CHUNK, length - offset);
        std::vector<std::uint32_t> words(n / 4);
        std::memcpy(words.data(), bytes + offset, words.size() * 4);
        const std::vector<std::uint32_t> coded = LINK_PackTriggerWords(words.data(), words.size());
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = kTriggerRam;
        LINK_Put32(m, LM_ADDRESS, offset);
        LINK_Put32(m, LM_ACCESS, 0);
        // The length field holds the plain byte count of the chunk, while the transmitted size
        // below follows the coded words.
        LINK_Put32(m, LM_LENGTH, n);
        std::memcpy(m->data(), coded.data(), coded.size() * 4);
        const std::uint32_t sent = static_cast<std::uint32_t>(LM_DATA + 4 * coded.size());
        if (Send(m, sent) != 1) {
            EMU_ShowError();
            return;
        }
    }
}

void ANA_WriteTriggerBlock(const std::uint8_t* block, int bank) {
    if (!(LINK_SystemKind() & SK_CONTROLLER37)) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = kTriggerRam;
    m->bytes[LM_SUBCODE] = static_cast<std::uint8_t>(bank);
    LINK_Put32(m, LM_ADDRESS, 0);
    LINK_Put32(m, LM_ACCESS, 0);
    LINK_Put32(m, LM_LENGTH, ANA_TRIGGER_BLOCK);
    std::memcpy(m->data(), block, ANA_TRIGGER_BLOCK);
    if (Send(m, LM_DATA + ANA_TRIGGER_BLOCK) != 1) EMU_ShowError();
}

void ANA_SendTriggerSettings(const std::uint8_t events[3], const std::uint64_t values[3], std::uint8_t onUsage,
                             std::uint8_t* settings) {
    // Bytes 0-2 the event flags, six 32-bit words from byte 4 (each value low word first), byte
    // 28 the ON usage.
    std::memset(settings, 0, ANA_TRIGGER_SETTINGS);
    // The caller's settings are filled before the emulator kind is tested, so they are valid even
    // when nothing is sent. The three values land at bytes 4, 12 and 20 and end just before byte
    // 28.
    std::memcpy(settings, events, 3);
    for (int k = 0; k < 3; ++k) std::memcpy(settings + 4 + 8 * k, &values[k], 8);
    settings[28] = onUsage;
    if (!(LINK_SystemKind() & SK_CONTROLLER37)) return;
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = kControlBlock;
    std::memcpy(m->data(), settings, ANA_TRIGGER_SETTINGS);
    if (Send(m, LM_DATA + ANA_TRIGGER_SETTINGS) != 1) EMU_ShowError();
}

namespace {
constexpr std::uint32_t kAnalyzerFiles = 6;   // the file kind of ".ad"
}  // namespace

int ANA_PloadCommand(std::intptr_t) {
    char name[4096] = {};
    CBF_ReadFileArg(name, CBF_FILE_REQUIRED | kAnalyzerFiles);
    CBF_EndOfArguments();
    // The arguments are parsed in full first, so a wrong command line is reported even when the
    // command is not executed.
    if (!CBF_ExecuteMode()) return 0;
    std::ifstream in(name, std::ios::binary);
    if (!in) CBF_RaiseError("#FILE_ERRNFD");
    if (LINK_SystemKind() & SK_VOTH) {
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file of 5 bytes grows to 8, with zeros in the added bytes; a multiple of 4 stays as it
        // is.
        image.resize((image.size() + 3) / 4 * 4);   // the RAM takes whole words
        ANA_WriteTriggerRam(1, image.data(), static_cast<std::uint32_t>(image.size()));
    } else if (ANA_ModuleBusPresent() && !ANA_ModuleBusLoadResourceFile(in)) {
        CBF_RaiseError("#sapod_filefail");
    }
    ANA_RecordingOff();
    return 1;
}
