#include "link/boot.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/error.h"
#include "core/general_version.h"
#include "core/timing.h"
#include "link/adapter.h"
#include "link/backend.h"
#include "link/emu_state.h"
#include "link/firmware_file.h"
#include "link/hooks.h"
#include "link/message.h"
#include "link/options.h"
#include "link/scan.h"
#include "link/services.h"
#include "link/target.h"
#include "win/msgline.h"

namespace {

constexpr std::uint32_t kBuiltInBase = 0xFFFE5000;
constexpr std::uint32_t kRecordData = 4084;
constexpr std::uint32_t kBuiltInBytes = 31000;   // and the closing 4-byte record

struct BootState {
    int coredumpTaken = 0;
    int coredumpReason = 0;
    int skipBoot = 0;
    int interfaceBoot = 0;   // the debug interface boots the controller from its own firmware
    std::string firmware;
    std::uint8_t version[FW_VERSION_SIZE] = {};
    std::uint8_t controllerText[16] = {};
    unsigned versionByte = 3;
    int podCpuType = -1;   // the VOTH pod's CPU type byte
    std::uint8_t modules[LINK_MODULE_LIST_MAX] = {};
};
BootState g_boot;
// Where the user sends a coredump; a setting of the installation, kept across resets.
std::string g_supportAddress;

// The coredump window: its title and the line that asks for the dump to be sent in.
std::string CoredumpWindowText() {
    return "Critical Error, Saving Coredump\nPlease send the zipped file corefcc.zq7 to " +
           (g_supportAddress.empty() ? std::string("your support contact") : g_supportAddress) + ".";
}

struct Record {
    std::uint32_t address;
    std::vector<std::uint8_t> data;
    std::uint32_t sum;
};

std::uint32_t Sum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += p[i];
    return s;
}

// The built-in controller program as records. Its bytes are program data of the controller's
// CPU; the simulated controller only keeps them.
const std::vector<Record>& BuiltInProgram() {
    static const std::vector<Record> records = [] {
        std::vector<Record> r;
        for (std::uint32_t at = 0; at < kBuiltInBytes; at += kRecordData) {
            const std::uint32_t n = std::min(kRecordData, kBuiltInBytes - at);
            Record rec{kBuiltInBase + at, std::vector<std::uint8_t>(n), 0};
            for (std::uint32_t i = 0; i < n; ++i) rec.data[i] = static_cast<std::uint8_t>((at + i) * 7 + 3);
            rec.sum = Sum(rec.data.data(), n);
            r.push_back(std::move(rec));
        }
        Record last{0xFFFFFFFC, {0xFF, 0xFE, 0x50, 0x00}, 0};
        last.sum = Sum(last.data.data(), 4);
        r.push_back(std::move(last));
        return r;
    }();
    return records;
}

bool Direct() {
    return (LINK_SystemKind() & SK_CONTROLLER) && !LINK_ScanResult().controllerBehindInterface;
}
std::uint8_t KindByte() { return (LINK_SystemKind() & SK_VOTH) ? 0x40 : 0; }
std::uint8_t InterfaceByte() {
    return static_cast<std::uint8_t>(LINK_ScanResult().interfaceByte | ((LINK_SystemKind() & SK_VOTH) ? 0x80 : 0));
}

LinkMessage* Fresh(int command) {
    LinkMessage* m = LINK_GetStaticMessage();
    std::memset(m->bytes, 0, LINK_HEADER_SIZE);
    m->bytes[LM_COMMAND] = static_cast<std::uint8_t>(command);
    return m;
}

int BootWrite(std::uint32_t address, std::uint32_t access, const std::uint8_t* data, std::uint32_t length) {
    LinkMessage* m = Fresh(LINK_CMD_BOOT_WRITE);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_ACCESS, access);
    LINK_Put32(m, LM_LENGTH, length);
    if (length) std::memcpy(m->data(), data, length);
    return LINK_SendControllerMessage(m, LINK_HEADER_SIZE + length);
}

int BootRead(std::uint32_t address, std::uint8_t* out, std::uint32_t length) {
    LinkMessage* m = Fresh(LINK_CMD_BOOT_READ);
    LINK_Put32(m, LM_ADDRESS, address);
    LINK_Put32(m, LM_ACCESS, 51);
    LINK_Put32(m, LM_LENGTH, length);
    const int status = LINK_SendControllerMessage(m, 32);
    std::memcpy(out, m->data(), length);
    return status;
}

void Control(std::uint32_t action) {
    BootWrite(0, action, nullptr, 0);
    HOST_BusyDelay(2000);
}

int Simple(int command, std::uint8_t sub, std::uint8_t param1 = 0, std::uint8_t param2 = 0) {
    LinkMessage* m = Fresh(command);
    m->bytes[LM_SUBCODE] = sub;
    m->bytes[LM_PARAM1] = param1;
    m->bytes[LM_PARAM2] = param2;
    return LINK_SendControllerMessage(m, 16);
}

[[noreturn]] void Fail(const char* key) {
    LINK_InstallBackEnd(LINK_LocalBackEnd);
    WIN_RaiseError(key);
}

void Wait() {
    HOST_RefreshDisplay();
    HOST_YieldTime();
}

// Writes every record, reads it back and compares the sums; up to five tries.
void LoadVerified(const std::vector<Record>& records) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const Record& r : records)
            BootWrite(r.address, 35, r.data.data(), static_cast<std::uint32_t>(r.data.size()));
        bool same = true;
        std::vector<std::uint8_t> back(kRecordData);
        for (const Record& r : records) {
            const auto n = static_cast<std::uint32_t>(r.data.size());
            back.resize(n);
            if (BootRead(r.address, back.data(), n) != 1 || Sum(back.data(), n) != r.sum) same = false;
        }
        if (same) return;
    }
    Fail("#suco_ramerr");
}

// Reads a section of records from the firmware file.
std::vector<Record> ReadSection(std::FILE* f, std::uint32_t offset) {
    std::vector<Record> out;
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) Fail("#FILE_ERREOF");
    for (;;) {
        std::uint8_t head[FW_RECORD_HEADER];
        if (std::fread(head, 1, FW_RECORD_HEADER, f) != FW_RECORD_HEADER) Fail("#FILE_ERREOF");
        auto word = [&](int at) {
            return std::uint32_t{head[at]} | std::uint32_t{head[at + 1]} << 8 | std::uint32_t{head[at + 2]} << 16 |
                   std::uint32_t{head[at + 3]} << 24;
        };
        Record r{word(0), {}, word(8)};
        const std::uint32_t length = word(4);
        if (length == 0) return out;
        if (length > FW_RECORD_LIMIT) Fail("!!fcc file corrupted");
        r.data.resize(length);
        if (std::fread(r.data.data(), 1, length, f) != length) Fail("#FILE_ERREOF");
        out.push_back(std::move(r));
    }
}

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Polls the boot-mode block until the loader is ready.
void WaitForLoader() {
    const std::uint32_t limit = LINK_ControllerDebugMode() ? 1000000 : 5000;
    const std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        std::uint8_t block[8] = {};
        BootRead(0x4004, block, 8);
        if (block[0] != 255) {
            if (block[0] != 0) Fail("#emu_errsuco1");
            return;
        }
        if (HOST_GetTickCount() - start >= limit) Fail("#suco_timeout");
        Wait();
    }
}

void LoadSecondStage(const std::vector<Record>& records, std::uint32_t total) {
    std::uint32_t done = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Record& r : records) {
            LinkMessage* m = LINK_GetMessage();
            m->bytes[LM_COMMAND] = pass == 0 ? LINK_CMD_STATUS : LINK_CMD_VERIFY_BLOCK;
            LINK_Put32(m, LM_ADDRESS, r.address);
            LINK_Put32(m, LM_ACCESS, r.sum);
            const auto n = static_cast<std::uint32_t>(r.data.size());
            LINK_Put32(m, LM_LENGTH, n);
            if (pass == 0) std::memcpy(m->data(), r.data.data(), n);
            int status = LINK_Transmit(m, LINK_Lengths(pass == 0 ? LINK_HEADER_SIZE + n : 28, 28), 28);
            if (status == 0) status = LINK_WaitResult(m);
            if (status != 1) Fail("#suco_codeverify");
            if (pass == 0) {
                done += n + 12;
                HOST_ShowBusyMessage(total ? static_cast<int>(std::uint64_t{done} * 100 / total) : 100, "Booting...");
            }
        }
    }
}

void SelfTest(int bootOption) {
    HOST_ShowBusyMessage(-1, "Selftest...");
    const std::uint32_t limit = bootOption ? 3600000 : 60000;
    const std::uint32_t start = HOST_GetTickCount();
    for (;;) {
        LinkMessage* m = Fresh(LINK_CMD_SELF_TEST_POLL);
        m->bytes[LM_SUBCODE] = KindByte();
        LINK_SendControllerMessage(m, 16);
        const std::uint8_t* d = m->data();
        if (d[0] != 255) {
            HOST_ShowBusyMessage(-1, "Done.");
            if (d[0] != 0) Fail("#emu_errsuco");
            return;
        }
        if (d[2]) {
            char text[32] = {};
            std::memcpy(text, d + 2, 31);
            HOST_ShowBusyMessage(d[1], text);
        }
        if (HOST_GetTickCount() - start >= limit) {
            LINK_SaveCoredump(CORE_SELFTEST_TIMEOUT);
            WIN_RaiseError("#suco_timeout");
        }
        Wait();
    }
}

void Put(std::vector<std::uint8_t>& h, std::size_t at, const char* text, std::size_t room) {
    const std::size_t n = std::min(std::strlen(text), room);
    std::memcpy(h.data() + at, text, n);
}

}  // namespace

void LINK_BootStepRestart() {
    Simple(LINK_CMD_RESTART_STEP, KindByte(), InterfaceByte());
    HOST_BusyDelay(2000);
}

void LINK_ResetController() { Control(196); }

void LINK_SetBootMode(int bootOption) {
    const std::uint8_t block[3] = {0xFF, InterfaceByte(), static_cast<std::uint8_t>(bootOption)};
    BootWrite(0x4004, 35, block, 3);
    if (Direct()) {
        Control(192);
        Control(193);
    }
    Control(197);
    std::uint8_t b = 0;
    BootRead(0x4004, &b, 1);
    BootRead(0x4004, &b, 1);
}

namespace {

// The identification word as the controller's answer gives it: byte 1 moves down when its top
// bit is clear.
std::uint32_t IdentificationWord(std::uint8_t* answer) {
    if (!(answer[1] & 0x80)) {
        answer[0] = answer[1];
        answer[1] = 0;
    }
    return Le32(answer);
}

}  // namespace

std::uint32_t LINK_IdentifyController(int) {
    if (g_boot.interfaceBoot) {
        LinkMessage* m = Fresh(LINK_CMD_INTERFACE_BOOT);
        m->bytes[LM_SUBCODE] = KindByte();
        m->bytes[LM_PARAM1] = InterfaceByte();
        LINK_SendControllerMessage(m, 16);
        return IdentificationWord(m->data());
    }
    LINK_BootStepRestart();
    LINK_ResetController();
    if (!LINK_ControllerDebugMode()) LoadVerified(BuiltInProgram());
    LINK_SetBootMode(0);
    const std::uint32_t limit = LINK_ControllerDebugMode() ? 1000000 : 2000;
    const std::uint32_t start = HOST_GetTickCount();
    std::uint8_t answer[5] = {};
    for (;;) {
        BootRead(0x4000, answer, 5);
        if (answer[4] != 255) break;
        if (HOST_GetTickCount() - start >= limit) Fail("#suco_timeout1");
        Wait();
    }
    if (answer[4] != 0) Fail("#emu_errsuco1");
    return IdentificationWord(answer);
}

int LINK_BeginAttach(int) {
    LINK_SetLinkUp(0);
    if (LINK_ControllerDebugMode()) {
        g_boot.skipBoot = 1;
        LINK_SetWatchdog(0);
    }
    LINK_IdentifyController(0);
    LINK_ResetRing();
    LinkMessage* m = LINK_GetMessage();
    m->bytes[LM_COMMAND] = LINK_CMD_ANALYZER;
    m->bytes[LM_SUBCODE] = 4;
    int status = LINK_Transmit(m, LINK_Lengths(16, 16), 16);
    if (status == 0) status = LINK_WaitResult(m);
    return status == 1 && m->data()[1] != 0 ? m->data()[0] : -1;
}

int LINK_BootController(int, int bootOption) {
    HOST_ShowBusyMessage(-1, "Booting...");
    LINK_SetLinkUp(0);
    const std::uint32_t kind = LINK_SystemKind();
    const bool voth = (kind & SK_VOTH) != 0;
    if (LINK_ControllerDebugMode()) g_boot.skipBoot = 1;
    if (g_boot.skipBoot) {
        g_boot.firmware = FW_CONTROLLER_FILE;
    } else {
        if (voth || Direct() || g_boot.interfaceBoot) LINK_IdentifyController(0);
        g_boot.firmware = voth ? FW_VOTH_FILE : FW_CONTROLLER_FILE;
        const std::string path = std::string(HOST_SystemDir()) + g_boot.firmware;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) Fail("#FILE_ERRNFD");
        struct Closer {
            std::FILE* f;
            ~Closer() { std::fclose(f); }
        } closer{f};
        std::uint8_t header[FW_HEADER];
        if (std::fread(header, 1, FW_HEADER, f) != FW_HEADER) Fail("#FILE_ERREOF");
        std::memcpy(g_boot.version, header + FW_VERSION_AT, FW_VERSION_SIZE);
        LINK_BootStepRestart();
        if (LINK_ScanResult().controllerBehindInterface) {
            // The debug interface's image goes first, in pieces, ended by an empty piece.
            LINK_DebuggerHooks().forgetCpuRecord();
            const std::uint32_t at = Le32(header + FW_INTERFACE_IMAGE_AT), count = Le32(header + FW_INTERFACE_IMAGE_BYTES_AT);
            std::vector<std::uint8_t> image(count);
            if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(image.data(), 1, count, f) != count)
                Fail("#FILE_ERREOF");
            LINK_WriteInterfaceImage(image.data(), count);
        }
        if (g_boot.interfaceBoot) {
            // The interface loads the first stage itself and starts the loader.
            Simple(LINK_CMD_BOOT_START, KindByte(), InterfaceByte(), static_cast<std::uint8_t>(bootOption));
        } else {
            LINK_ResetController();
            LoadVerified(ReadSection(f, Le32(header + FW_FIRST_STAGE_AT)));
            LINK_SetBootMode(bootOption);
            WaitForLoader();
        }
        LINK_ResetRing();
        LoadSecondStage(ReadSection(f, Le32(header + FW_SECOND_STAGE_AT)), Le32(header + FW_SECOND_STAGE_BYTES_AT));
        if (!g_boot.interfaceBoot) {
            const std::uint8_t block[3] = {0xFF, InterfaceByte(), static_cast<std::uint8_t>(bootOption)};
            BootWrite(0x4004, 35, block, 3);
            const std::uint8_t ff = 0xFF, zeros[2] = {0, 0};
            BootWrite(0x4014, 35, &ff, 1);
            BootWrite(0x4040, 35, zeros, 2);
        }
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_START_FIRMWARE;
        int status = LINK_Transmit(m, LINK_Lengths(16, 16), 16);
        if (status == 0) LINK_WaitResult(m);
        LINK_ResetRing();
    }
    SelfTest(bootOption);
    if (voth) {
        LinkMessage* m = LINK_GetMessage();
        m->bytes[LM_COMMAND] = LINK_CMD_VERSION;
        m->data()[0] = 0;
        int status = LINK_Transmit(m, LINK_Lengths(16, 16), 16);
        if (status == 0) status = LINK_WaitResult(m);
        if (status == 1) {
            std::memcpy(g_boot.controllerText, m->data(), 16);
            g_boot.versionByte = m->data()[16];
            g_boot.podCpuType = m->data()[17];
            std::memcpy(g_boot.modules, m->data() + LINK_VERSION_MODULES, LINK_MODULE_LIST_MAX);
        }
    }
    EMU_State().systemState = 0;
    const int result = LINK_PollEmulatorState(0);
    LINK_SetLinkUp(1);
    return result;
}

void LINK_SaveCoredump(int reason) {
    if (g_boot.coredumpTaken) return;
    g_boot.coredumpTaken = 1;
    g_boot.coredumpReason = reason;
    const std::string window = CoredumpWindowText();
    HOST_ShowBusyMessage(0, window.c_str());
    std::uint8_t word[4] = {};
    BootRead(0x4014, word, 4);
    if (std::memcmp(word, "CORE", 4) != 0) {
        Simple(LINK_CMD_COREDUMP_PREPARE, KindByte());
        if (g_boot.interfaceBoot) Simple(LINK_CMD_INTERFACE_COREDUMP_PREPARE, KindByte());
        BootRead(0x4014, word, 4);
    }
    const bool dumpable = std::memcmp(word, "CORE", 4) == 0;
    std::FILE* f = std::fopen("corefcc.zq7", "wb");
    if (!f) {
        LINK_InstallBackEnd(LINK_LocalBackEnd);
        return;
    }
    std::vector<std::uint8_t> h(256, 0);
    std::memcpy(h.data(), "fcc coredump", 13);
    h[15] = static_cast<std::uint8_t>(reason);
    char text[64] = {};
    HOST_CopyInstanceId(text);
    Put(h, 16, text, 16);
    std::memset(text, 0, sizeof text);
    HOST_GetDateTimeText(text);
    Put(h, 32, text, 32);
    Put(h, 64, g_boot.firmware.c_str(), 16);
    Put(h, 80, "Jul 11 2003   Debugger ", 32);
    h[112] = static_cast<std::uint8_t>(LINK_RingIndex());
    h[113] = static_cast<std::uint8_t>(g_boot.interfaceBoot);
    h[114] = static_cast<std::uint8_t>(LINK_InterfaceTransport());
    h[115] = (LINK_SystemKind() & SK_VOTH) ? 1 : 0;
    h[116] = Direct() ? 1 : 0;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    std::vector<std::uint8_t> block(4096);
    for (std::uint32_t at = 0; ok && at < 0x20000; at += 4096) {
        BootRead(at, block.data(), 4096);
        ok = std::fwrite(block.data(), 1, 4096, f) == 4096;
    }
    for (int i = 0; ok && i < LINK_RING_SLOTS; ++i) {
        std::vector<std::uint8_t> slot(LINK_SLOT_SIZE, 0);
        if (i + 1 < LINK_SlotCount()) {
            const LinkMessage* m = LINK_SlotMessage(i);
            if (m) std::memcpy(slot.data() + 24, m->bytes, LINK_HEADER_SIZE + LINK_DATA_SIZE);
        }
        ok = std::fwrite(slot.data(), 1, slot.size(), f) == slot.size();
    }
    if (ok && dumpable) {
        BootWrite(0x4014, 35, reinterpret_cast<const std::uint8_t*>("core"), 4);
        const std::uint32_t start = HOST_GetTickCount();
        bool ready = false;
        while (!ready && HOST_GetTickCount() - start < 100) {
            BootRead(0x4014, word, 4);
            ready = Le32(word) == 0;
        }
        if (ready) {
            LINK_ResetRing();
            LINK_SetLinkUp(0);
            for (std::uint32_t at = 0x8800000; at < 0x9800000; at += 4096) {
                LinkMessage* m = Fresh(LINK_CMD_CONTROLLER_MEMORY);
                LINK_Put32(m, LM_ADDRESS, at);
                LINK_Put32(m, LM_LENGTH, 4096);
                if (LINK_SendControllerMessage(m, 28) != 1) break;
                if (std::fwrite(m->data(), 1, 4096, f) != 4096) break;
                HOST_ShowBusyMessage(static_cast<int>(std::uint64_t{at - 0x8800000 + 4096} * 200 / 0x1000000),
                                     window.c_str());
            }
        }
    }
    LINK_InstallBackEnd(LINK_LocalBackEnd);
    LINK_ResetRing();
    std::fclose(f);
}

void LINK_SetInterfaceBoot(int on) { g_boot.interfaceBoot = on; }
int LINK_InterfaceBoot() { return g_boot.interfaceBoot; }

void LINK_FormatControllerDate(char* text, const std::uint8_t* r) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto two = [&](int at) { return (r[at] - '0') * 10 + (r[at + 1] - '0'); };
    const int year = two(0), month = two(3), day = two(6);
    std::sprintf(text, "%s %d %d", month >= 1 && month <= 12 ? kMonths[month - 1] : "???", day,
                 year < 90 ? 2000 + year : 1900 + year);
}

void LINK_AddControllerVersionLines() {
    if (!(LINK_SystemKind() & SK_CONTROLLER_KINDS) || g_boot.firmware.empty()) return;
    COM_AddVersionEntry((std::string(HOST_SystemDir()) + g_boot.firmware).c_str());
    char date[32];
    LINK_FormatControllerDate(date, g_boot.version);
    COM_AddIndentedVersionLine((std::string(date) + "   Controller").c_str());
}

unsigned LINK_ControllerVersion() { return g_boot.versionByte; }
unsigned LINK_AnalyzerGeneration() { return g_boot.versionByte; }
int LINK_VothCpuType() { return g_boot.podCpuType; }
const std::uint8_t* LINK_ControllerModuleList() { return g_boot.modules; }
void LINK_SetControllerModuleListForTests(const std::vector<std::uint8_t>& list) {
    std::fill(std::begin(g_boot.modules), std::end(g_boot.modules), 0);
    std::copy_n(list.begin(), std::min<std::size_t>(list.size(), LINK_MODULE_LIST_MAX - 1), g_boot.modules);
}
void LINK_SetVothCpuTypeForTests(int type) { g_boot.podCpuType = type; }
const char* LINK_FirmwareName() { return g_boot.firmware.c_str(); }
int LINK_CoredumpTaken() { return g_boot.coredumpTaken; }
int LINK_CoredumpReason() { return g_boot.coredumpReason; }
void LINK_SetSupportAddress(const char* address) { g_supportAddress = address ? address : ""; }
const char* LINK_SupportAddress() { return g_supportAddress.c_str(); }

void LINK_ResetBootForTests() {
    g_boot = BootState{};
    g_supportAddress.clear();
}
