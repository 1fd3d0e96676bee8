// The monitor's byte protocol: every exchange is a handshake of single bytes around a framed
// request and a framed answer, with resynchronisation and retries, and the back end that turns
// LinkMessages into those requests.
#include "link/backends/monitor.h"

#include <cstring>

#include "link/emu_state.h"
#include "link/message.h"

namespace {

constexpr std::uint8_t kReady = '?', kAccept = ' ', kIdle = 0xFF;
constexpr int kAttempts = 4, kRounds = 10, kResyncBytes = 300, kFlushBytes = 256;
// Request types and the 9-byte request header.
enum : std::uint8_t { REQ_READ = 1, REQ_WRITE = 2, REQ_READ_REGS = 3, REQ_WRITE_REGS = 4, REQ_GO = 5, REQ_STEP = 6 };
constexpr int kHeader = 9;
constexpr int kNormalStop = 16;
// Where the log travels in a message: its byte count, then the entries.
constexpr int kLogCount = 160;
// Answer lengths of the status poll and the terminal.
constexpr int kRunningAnswer = 145, kStoppedAnswer = 150, kLogAnswer = 760, kTerminalAnswer = 152;
constexpr int kOpenFailedAnswer = 200;
constexpr int kTerminalMax = 16384;

int Byte(int timeoutMs) {
    std::uint8_t b = 0;
    const int n = LINK_MonitorReceive(&b, 1, timeoutMs);
    return n == 1 ? b : -1;
}

bool SendByte(std::uint8_t b) { return LINK_MonitorSend(&b, 1) == 0; }

int Fail(MonitorLog* log, std::uint8_t code) {
    log->Add(code, 0);
    log->Close();
    return -1;
}

// One attempt of an exchange: where it goes next.
enum class Step { Start, Answer, Resync, Rounds, End, SendFailed, Done };

struct Exchange {
    const std::uint8_t* request;
    int length;
    std::uint8_t* answer;
    int* room;
    MonitorLog* log;
    int counted = 0, rounds = 0, result = 0;

    Step Timeout() {
        log->Add(MONLOG_TIMEOUT, 0);
        return Step::Rounds;
    }
    Step Start() {
        const std::uint8_t wake[2] = {0x00, kAccept};
        if (LINK_MonitorSend(wake, 2) != 0) return Step::SendFailed;
        int b = Byte(100);
        if (b == kIdle) {
            log->Add(MONLOG_NOT_READY, kIdle);
            b = Byte(10);
        }
        if (b < 0) return Timeout();
        if (b != kReady) {
            log->Add(MONLOG_NOT_READY, static_cast<std::uint8_t>(b));
            return Step::Resync;
        }
        std::uint8_t frame[2 + 255 + 2];
        frame[0] = static_cast<std::uint8_t>(length);
        frame[1] = 0;
        unsigned sum = static_cast<unsigned>(length);
        for (int i = 0; i < length; ++i) sum += frame[2 + i] = request[i];
        frame[2 + length] = static_cast<std::uint8_t>(sum >> 8);
        frame[3 + length] = static_cast<std::uint8_t>(sum);
        if (LINK_MonitorSend(frame, length + 4) != 0) return Step::SendFailed;
        b = Byte(500);
        if (b == 0) b = Byte(50);
        if (b < 0) return Timeout();
        if (b == kAccept) return Step::Answer;
        log->Add(MONLOG_NOT_ACCEPTED, static_cast<std::uint8_t>(b));
        return Step::Resync;
    }
    Step Answer() {
        if (!SendByte(kReady)) return Step::SendFailed;
        const int n = Byte(50);
        if (n < 0) return Timeout();
        const int status = Byte(50);
        if (status < 0) return Timeout();
        if (status & 0xF0) {
            log->Add(MONLOG_EXCEPTION, static_cast<std::uint8_t>(status));
        } else if (status & 0x0F) {
            log->Add(MONLOG_WRONG_ID, static_cast<std::uint8_t>(status));
            return Step::Resync;
        }
        if (n > *room) {
            log->Add(MONLOG_TOO_LONG, static_cast<std::uint8_t>(n));
            return Step::Resync;
        }
        if (n > 0 && LINK_MonitorReceive(answer, n, 10) != n) return Timeout();
        const int high = Byte(50);
        if (high < 0) return Timeout();
        const int low = Byte(50);
        if (low < 0) return Timeout();
        const unsigned checksum = static_cast<unsigned>(high << 8 | low);
        unsigned sum = static_cast<unsigned>(n + status);
        for (int i = 0; i < n; ++i) sum += answer[i];
        if (checksum != 0 && checksum != (sum & 0xFFFF)) {
            log->Add(MONLOG_CHECKSUM, static_cast<std::uint8_t>(low));
            return Step::Resync;
        }
        if (status & 0xF0) {
            *room = 0;
            result = status & 0xF0;
        } else {
            *room = n;
            result = 0;
        }
        return Step::Done;
    }
    Step Resync() {
        const int b = Byte(50);
        if (b < 0) return Timeout();
        log->Add(MONLOG_RESYNC_BYTE, static_cast<std::uint8_t>(b));
        ++counted;
        if (b == kAccept) return Step::Answer;
        if (counted > kResyncBytes || log->count >= MONITOR_LOG_LIMIT) return Step::End;
        return Step::Rounds;
    }
    // Bytes are read until the monitor offers a space again; each silence starts a new round.
    Step Rounds() {
        while (rounds < kRounds && counted > 0 && log->count < MONITOR_LOG_LIMIT) {
            ++rounds;
            for (;;) {
                const int b = Byte(10);
                if (b < 0) {
                    log->Add(MONLOG_TIMEOUT, 0);
                    break;
                }
                if (b == kAccept) return Step::Answer;
                if (++counted >= kResyncBytes) return Step::End;
            }
        }
        return Step::End;
    }
    Step Run(Step s) {
        switch (s) {
        case Step::Start: return Start();
        case Step::Answer: return Answer();
        case Step::Resync: return Resync();
        case Step::Rounds: return Rounds();
        default: return s;
        }
    }
};

std::uint8_t Checked(std::uint8_t* header, int dataCount) {
    unsigned sum = 9 + static_cast<unsigned>(dataCount);
    for (int i = 0; i < 8; ++i) sum += header[i];
    return static_cast<std::uint8_t>(sum);
}

int BuildRequest(std::uint8_t* out, std::uint8_t type, std::uint8_t accessClass, std::uint8_t width,
                 std::uint32_t address, int count, const std::uint8_t* data, int dataCount) {
    out[0] = type;
    out[1] = accessClass;
    out[2] = width;
    LINK_PutBE32(out + 3, address);
    out[7] = static_cast<std::uint8_t>(count);
    out[8] = Checked(out, dataCount);
    if (dataCount > 0) std::memcpy(out + kHeader, data, static_cast<std::size_t>(dataCount));
    return kHeader + dataCount;
}

// A failed exchange answers with its log.
int LogAnswer(LinkMessage* m, const MonitorLog& log, int status) {
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status);
    std::memcpy(m->bytes + kLogCount, log.bytes, static_cast<std::size_t>(2 + log.count));
    return kLogAnswer;
}

int StatusOf(int result) { return result == 0 ? 1 : LINK_MonitorStatusOfException(result); }

// Memory and registers go in pieces; reads land in the message data in order.
int Pieces(LinkMessage* m, std::uint8_t type, bool write, MonitorLog* log) {
    const std::uint32_t length = LINK_Get32(m, LM_LENGTH);
    if (length > MONITOR_MAX_ACCESS) {
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
    const bool memory = type == REQ_READ || type == REQ_WRITE;
    const std::uint8_t accessClass = memory ? static_cast<std::uint8_t>((LINK_Get32(m, LM_ACCESS) >> 16) & 0x0F) : 0;
    const std::uint8_t width = memory ? m->bytes[LM_WIDTH] : 0;
    std::uint32_t address = LINK_Get32(m, LM_ADDRESS);
    std::uint32_t done = 0;
    while (done < length) {
        const int piece = static_cast<int>(length - done < MONITOR_PIECE ? length - done : MONITOR_PIECE);
        std::uint8_t request[kHeader + MONITOR_PIECE];
        const int n = BuildRequest(request, type, accessClass, width, address, piece,
                                   m->data() + done, write ? piece : 0);
        int room = write ? 0 : piece;
        const int result = LINK_MonitorExchange(request, n, m->data() + done, &room, log);
        if (result < 0) return LogAnswer(m, *log, EMU_ERR_TIME);
        if (result != 0) {
            m->bytes[LM_STATUS] = static_cast<std::uint8_t>(StatusOf(result));
            return 16;
        }
        if (!write && room < piece) {
            m->bytes[LM_STATUS] = EMU_ERR_TIME;
            return 16;
        }
        done += static_cast<std::uint32_t>(piece);
        address += static_cast<std::uint32_t>(piece);
        LINK_Put32(m, LM_ADDRESS, address);
    }
    m->bytes[LM_STATUS] = 1;
    return write ? 16 : static_cast<int>(LINK_HEADER_SIZE + length);
}

int Single(LinkMessage* m, const std::uint8_t* request, int n, MonitorLog* log) {
    std::uint8_t answer[255];
    int room = sizeof answer;
    const int result = LINK_MonitorExchange(request, n, answer, &room, log);
    if (result < 0) return LogAnswer(m, *log, EMU_ERR_TIME);
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(StatusOf(result));
    return 16;
}

int RunRequest(LinkMessage* m, std::uint8_t type, MonitorLog* log) {
    const int d = static_cast<std::uint8_t>(LINK_Get32(m, LM_ADDRESS));
    std::uint8_t request[kHeader + 255];
    int n = 1;
    request[0] = type;
    if (d != 0) n = BuildRequest(request, type, 0, 0, LINK_Get32(m, LM_ADDRESS), d, m->data(), d);
    return Single(m, request, n, log);
}

int StatusPoll(LinkMessage* m, MonitorLog* log) {
    const int code = LINK_MonitorCheckStop(m->bytes[LM_SUBCODE], log);
    m->bytes[LM_STATUS] = 1;
    if (code == 0) {
        m->data()[0] = 1;
        return kRunningAnswer;
    }
    for (const int i : {0, 1, 4, 5}) m->data()[i] = 0;
    if (code == kNormalStop) return kStoppedAnswer;
    return LogAnswer(m, *log, code < 0 || code == 1 ? EMU_ERR_MNRESP : LINK_MonitorStatusOfException(code));
}

int Terminal(LinkMessage* m) {
    m->bytes[LM_STATUS] = 1;
    if (m->bytes[LM_SUBCODE] != 0) return 16;
    const std::uint32_t count = LINK_Get32(m, LM_ACCESS) & 0xFFFF;
    if (count > kTerminalMax) {
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
    if (static_cast<std::uint8_t>(LINK_Get32(m, LM_ADDRESS)) != 0 && LINK_MonitorSend(m->data(), 1) != 0) {
        m->bytes[LM_STATUS] = EMU_ERR_TIME;
        return 16;
    }
    std::uint8_t* d = m->data();
    d[0] = 1;
    std::memset(d + 1, 0, 7);
    if (count == 0) return kTerminalAnswer;
    const int got = LINK_MonitorReceive(d + 8, static_cast<int>(count), 0);
    const int n = got < 0 ? 0 : got;
    d[4] = static_cast<std::uint8_t>(n);
    d[5] = static_cast<std::uint8_t>(n >> 8);
    return kTerminalAnswer + n;
}

}  // namespace

void MonitorLog::Add(std::uint8_t code, std::uint8_t value) {
    if (count + 2 > MONITOR_LOG_ROOM) return;
    bytes[2 + count++] = code;
    bytes[2 + count++] = value;
}

void MonitorLog::Close() {
    bytes[0] = static_cast<std::uint8_t>(count);
    bytes[1] = static_cast<std::uint8_t>(count >> 8);
}

int LINK_MonitorStatusOfException(int code) {
    switch (code) {
    case 16: return EMU_ERR_TIME;
    case 32: return EMU_ERR_MBERR;
    case 48: return EMU_ERR_MINT;
    case 64: return EMU_ERR_MRES;
    case 80: return EMU_ERR_ADRERR;
    case 96: return EMU_ERR_IINSTERR;
    default: return EMU_ERR_MNRESP;
    }
}

int LINK_MonitorExchange(const std::uint8_t* request, int length, std::uint8_t* answer, int* room,
                         MonitorLog* log) {
    Exchange x{request, length, answer, room, log};
    for (int attempt = 1;; ++attempt) {
        x.counted = 0;
        x.rounds = 0;
        Step s = Step::Start;
        while (s != Step::End && s != Step::Done && s != Step::SendFailed) s = x.Run(s);
        if (s == Step::Done) return x.result;
        if (s == Step::SendFailed) return Fail(log, MONLOG_SEND_FAILED);
        if (attempt == kAttempts) return Fail(log, MONLOG_RETRIES_USED);
        // The idle bytes that flush a half-read frame out of the monitor go as one write: on a
        // serial line the same bytes, on UDP one datagram instead of 256 that a busy peer drops.
        std::uint8_t flush[kFlushBytes];
        std::memset(flush, kIdle, sizeof flush);
        if (LINK_MonitorSend(flush, kFlushBytes) != 0) return Fail(log, MONLOG_SEND_FAILED);
    }
}

int LINK_MonitorCheckStop(int wait, MonitorLog* log) {
    enum class Next { Poll, Resync, AfterSilence };
    Next next;
    int b = Byte(wait ? 50 : 0);
    if (!wait && b <= 0) return 0;
    if (b == kAccept) {
        log->Add(MONLOG_RESYNC_BYTE, kAccept);
        next = Next::Poll;
    } else if (b >= 0) {
        log->Add(MONLOG_NOT_ACCEPTED, static_cast<std::uint8_t>(b));
        next = Next::Resync;
    } else {
        log->Add(MONLOG_TIMEOUT, 0);
        next = Next::AfterSilence;
    }
    int reads = 0, rounds = 0;
    for (;;) {
        switch (next) {
        case Next::Poll: {
            if (!SendByte(kReady)) return Fail(log, MONLOG_SEND_FAILED);
            int got[4] = {-1, -1, -1, -1};
            next = Next::Resync;
            for (int& g : got) {
                g = Byte(50);
                if (g < 0) break;
                log->Add(MONLOG_RESYNC_BYTE, static_cast<std::uint8_t>(g));
            }
            if (got[3] < 0) {
                log->Add(MONLOG_TIMEOUT, 0);
                next = Next::AfterSilence;
                break;
            }
            const unsigned checksum = static_cast<unsigned>(got[2] << 8 | got[3]);
            if (got[0] != 0) log->Add(MONLOG_TOO_LONG, static_cast<std::uint8_t>(got[0]));
            else if (checksum != 0 && checksum != static_cast<unsigned>(got[1])) log->Add(MONLOG_CHECKSUM, static_cast<std::uint8_t>(got[3]));
            else return (got[1] & 0xF0) ? (got[1] & 0xF0) : 1;
            break;
        }
        case Next::Resync:
            b = Byte(50);
            ++reads;
            if (b < 0) {
                log->Add(MONLOG_TIMEOUT, 0);
                next = Next::AfterSilence;
                break;
            }
            log->Add(MONLOG_RESYNC_BYTE, static_cast<std::uint8_t>(b));
            if (b == kAccept) next = Next::Poll;
            else if (log->count >= MONITOR_LOG_LIMIT) return Fail(log, MONLOG_RETRIES_USED);
            else next = Next::AfterSilence;
            break;
        case Next::AfterSilence:
            // A caller that waits gets one poll anyway; otherwise rounds of reading look for the
            // monitor's space.
            if (wait) {
                wait = 0;
                next = Next::Poll;
                break;
            }
            if (rounds >= kRounds || reads == 0) return Fail(log, MONLOG_RETRIES_USED);
            ++rounds;
            for (;;) {
                b = Byte(50);
                if (b < 0) {
                    log->Add(MONLOG_TIMEOUT, 0);
                    break;
                }
                log->Add(MONLOG_RESYNC_BYTE, static_cast<std::uint8_t>(b));
                if (b == kAccept) {
                    next = Next::Poll;
                    break;
                }
                if (log->count >= MONITOR_LOG_LIMIT) return Fail(log, MONLOG_RETRIES_USED);
            }
            break;
        }
    }
}

int LINK_MonitorBackEnd(LinkMessage* m, std::uint32_t, std::int32_t) {
    MonitorLog log;
    switch (m->bytes[LM_COMMAND]) {
    case LINK_CMD_SET_MODE:
        m->bytes[LM_STATUS] = 1;
        if (m->bytes[LM_SUBCODE] == 0) {
            LINK_CloseMonitorLine();
            return 16;
        }
        {
            char name[256];
            std::memcpy(name, m->data(), sizeof name - 1);
            name[sizeof name - 1] = 0;
            if (!LINK_OpenMonitorLine(m, name)) {
                m->bytes[LM_STATUS] = EMU_ERR_EMULATOR_TEXT2;
                return kOpenFailedAnswer;
            }
        }
        LINK_MonitorResetPulse(m);
        return 16;
    case LINK_CMD_STATUS: return StatusPoll(m, &log);
    case LINK_CMD_READ: return Pieces(m, REQ_READ, false, &log);
    case LINK_CMD_WRITE: return Pieces(m, REQ_WRITE, true, &log);
    case LINK_CMD_READ_CPU_STATE: case LINK_CMD_READ_REGISTERS: return Pieces(m, REQ_READ_REGS, false, &log);
    case LINK_CMD_WRITE_REGISTER: return Pieces(m, REQ_WRITE_REGS, true, &log);
    case LINK_CMD_OUT_OF_RESET: {
        const std::uint8_t reset = 0;
        return Single(m, &reset, 1, &log);
    }
    case LINK_CMD_STEP: return RunRequest(m, REQ_STEP, &log);
    case LINK_CMD_GO: return RunRequest(m, REQ_GO, &log);
    case LINK_CMD_BREAK:
        m->bytes[LM_STATUS] = 1;
        if (!LINK_MonitorBreakPulse(m)) {
            const std::uint8_t zero = 0;
            if (LINK_MonitorSend(&zero, 1) != 0) m->bytes[LM_STATUS] = EMU_ERR_TIME;
        }
        return 16;
    case LINK_CMD_CONFIG_ALT: case LINK_CMD_MODULE_DATA:
        m->bytes[LM_STATUS] = 1;
        return 16;
    case LINK_CMD_CHANNEL: return Terminal(m);
    default:
        m->bytes[LM_STATUS] = 255;
        return 16;
    }
}
