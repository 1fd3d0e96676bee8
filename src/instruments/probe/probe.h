// The logic probe device "ZB::": the probe's identity, the analyzer settings and what is derived
// from them, the recording's sources and records, and the routines its command groups share.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "instruments/analyzers/setup.h"

struct ModuleDescriptor;
struct TimingArgs;
struct TimingLine;

// ---- Identity and state ------------------------------------------------------------------------
enum : std::int8_t {
    ZB_DISABLED = 0, ZB_OFF = 1, ZB_ARM = 2, ZB_TRIGGER = 3, ZB_BREAK = 4, ZB_NO_PROBE = 16, ZB_HELD = 48,
};
inline constexpr std::int8_t ZB_UNAVAILABLE = 0x10;   // no hardware operation while set
inline constexpr int ZB_BUILD = 1084;
inline constexpr int ZB_LINES = 1056;                  // direct lines and SOC lines
inline constexpr int ZB_DIRECT_LINES = 64;
inline constexpr int ZB_SELECT_SLOTS = 32;
inline constexpr int ZB_TSYNC_PAIRS = 64;
inline constexpr std::uint64_t ZB_NO_TIME = 0x8000000000000000ull;
inline constexpr std::int32_t ZB_NOT_GIVEN = static_cast<std::int32_t>(0xEFFFF000u);
inline constexpr std::uint64_t ZB_UNITS_PER_SECOND = 12800000000ull;

// Clock-line codes beyond the lines.
inline constexpr std::int32_t ZB_CLOCK_TRIGGER = 0x10000, ZB_CLOCK_CLOCK = 0x10003;

struct ZbIdentity {
    std::int8_t state = ZB_NO_PROBE;
    bool large = false, soc = false;
    std::uint32_t depth = 0;
    std::int32_t address = -1;
};

// ---- Analyzer settings --------------------------------------------------------------------------
enum : std::int8_t { ZB_RATE_FIX = 0, ZB_RATE_TRANSIENT = 1, ZB_RATE_MUX = 2 };
enum : std::int8_t { ZB_CLOCK_50 = 0, ZB_CLOCK_100 = 1, ZB_CLOCK_200 = 2, ZB_CLOCK_400 = 3 };
enum : std::int8_t { ZB_FIFO = 0, ZB_STACK = 1 };
enum ZbSource : int { ZB_SRC_TSYNC, ZB_SRC_ASYNC, ZB_SRC_BUSA, ZB_SRC_PROGRAM, ZB_SRC_PATTERN, ZB_SOURCES };
enum ZbOutput : int { ZB_OUT_A, ZB_OUT_B, ZB_OUT_BUSA, ZB_OUTPUTS };

struct ZbSettings {
    std::uint32_t rate = 100000000;
    std::uint64_t period = 128;
    std::int8_t rateMode = ZB_RATE_TRANSIENT;
    std::int8_t clockMode = ZB_CLOCK_100;
    std::int8_t memoryMode = ZB_FIFO;
    std::int8_t layout = 0x41;
    std::int32_t size = 0;                      // hardware samples
    std::array<std::int32_t, ZB_SELECT_SLOTS> select{};
    std::int32_t clockLine = -1;
    std::array<std::uint8_t, ZB_SOURCES> sources{1, 0, 0, 0, 0};
    std::array<std::uint8_t, ZB_OUTPUTS> outputs{};
    std::array<AmodTsyncLine, ZB_TSYNC_PAIRS> tsync{};
    AmodDelay preDelay, delay;
    std::uint64_t width = 0;
    std::int32_t count = 0;
    std::int8_t asyncMode = 0;
    std::uint64_t asyncTime = 0;
    AmodValueMask asyncData, asyncClock;
    std::uint8_t asyncDataPol = 0, asyncClockPol = 1;
    std::array<std::uint8_t, 5> syncEdges{};
    std::uint8_t syncWord = 0, syncWordMask = 0x0F;
    std::uint8_t autoArm = 0, autoTest = 0, autoInit = 1;
};

// What ZB_UpdateDeviceSettings derives.
struct ZbDerived {
    int directLines = 64;
    int shift = 0;                      // records per sample: 1 << shift
    std::uint64_t tick = 128;
    bool half = false, dbl = false, quad = false;
    int slotCount = 0, slotBits = 0;
    std::vector<int> slots;             // used multiplexer slots
    std::array<std::int32_t, ZB_LINES> lineMap{};   // -1 or {mask, byte << 8, bit << 16}
    std::array<std::int32_t, ZB_SELECT_SLOTS> positions{};   // the SOC line at each recording position
    std::uint64_t present = ~0ull, syncLines = 0, keepMask = 0;
    std::uint64_t tsyncCare = 0, tsyncLevel = 0, tsyncEdge = 0;
    int edgeConditions = 0;
    std::int32_t clockCode = -1;
    std::uint8_t recordFlags = 6;
};

// ---- Records and sources ------------------------------------------------------------------------
inline constexpr int ZB_RECORD_WORDS = 34;
inline constexpr std::uint8_t ZB_REC_SAMPLE = 6, ZB_REC_EXTENDED = 32, ZB_REC_LIVE = 64, ZB_REC_FILE = 128;

struct ProbeRecord {
    std::uint32_t data[ZB_RECORD_WORDS];
    std::uint64_t time;
    std::uint8_t status;
    std::uint8_t flags;
    std::uint64_t activity;
};

struct ProbeSource {
    std::uint32_t hardware;
    std::uint32_t kind;
    std::int32_t* requested;
    std::int32_t* request;
    std::int32_t* first;
    std::int32_t* last;
    std::int32_t* ref;
    std::uint64_t* firstTime;
    std::uint64_t* lastTime;
    std::uint64_t* refTime;
    std::uint64_t* origin;
    void (*read)(std::int32_t n, ProbeRecord* out);
    int (*state)(int sliced);   // -1 nothing readable, 0 nothing new, 1 new data
    std::uint32_t extra[3];
    // The line map of the source's records; null: the recording's or the loaded file's.
    const std::array<std::int32_t, ZB_LINES>* map;
};

struct ZbProbe {
    ZbIdentity id;
    ZbSettings s;
    ZbDerived d;
    // The line map the current recording was made with.
    std::array<std::int32_t, ZB_LINES> recordedMap{};
    int recordedShift = 0;
    std::uint8_t recordedRateMode = 0;
    std::uint32_t changeFlags = 0, pendingChange = 0;
    std::uint8_t hits = 0;
    std::string history = std::string(80, ' ');
    std::uint32_t lastHistoryTick = 0;
    bool displayRan = false;
    bool newRecording = false;
    bool processing = false;             // a stop's time-stamp pass has not covered the last record
    bool ramTestPending = false;
    bool builtInPld = true;
    bool halfSent = false, halfKnown = false;
    std::uint32_t generation = 0;        // counts the recordings and loaded files
    // The last status poll.
    std::uint64_t levels = 0, activity = 0;
    std::uint32_t writePointer = 0;
    bool full = false;
    std::uint64_t stopTime = 0;
    std::int32_t delayProgress = -1, preDelayProgress = -1;
};
// The probe has two users, each with settings and recordings of its own: this device and the
// debugger's probe trace method. The routines below work for the user that ZB_User names; the
// method runs them inside a ZbUserScope.
enum : int { ZB_USER_DEVICE = 0, ZB_USER_METHOD = 1, ZB_USERS = 2 };
int& ZB_User();
ZbProbe& ZB();
class ZbUserScope {
public:
    explicit ZbUserScope(int user) : saved_(ZB_User()) { ZB_User() = user; }
    ~ZbUserScope() { ZB_User() = saved_; }
    ZbUserScope(const ZbUserScope&) = delete;
    ZbUserScope& operator=(const ZbUserScope&) = delete;

private:
    int saved_;
};
// What differs between the users: the routine that locks the user's commands while the other one
// holds the probe, the command table whose Program and ReProgram a reset locks, the prefix of the
// STOre lines, the state transitions of ZB_Off, ZB_Init and ZB_Arm when the user has a state
// machine of its own, and the pods set to the low threshold when another group keeps them (null:
// this device's).
struct ZbUserTraits {
    void (*lock)(int on);
    CommandEntry* (*table)();
    const char* storePrefix;
    void (*off)();
    void (*init)();
    void (*arm)();
    std::uint8_t (*podLowMask)();
};
ZbUserTraits& ZB_Traits();
// The claim words: each 0, 1 (that user holds the probe) or that user's lock routine.
std::uintptr_t& ZB_OwnClaim();
std::uintptr_t& ZB_OtherClaim();

// ---- Protocol -----------------------------------------------------------------------------------
struct LinkMessage;
LinkMessage* ZB_Message(std::uint8_t code, std::uint8_t subcode);
int ZB_Send(LinkMessage* m, int dataBytes);
// The configuration record as the settings give it; its length.
int ZB_BuildConfig(std::uint8_t* out);
void ZB_Configure(std::uint8_t extra);
void ZB_Program(std::uint8_t subcode);
// Message 21: the recording state and the recorded count (hardware samples).
int ZB_PollStatus(std::int32_t* count);
// At 200 and 400 MHz a record holds its sub-samples in the lanes of the first one: a mask over
// the lines as the record's lanes, its first lanes repeated as the rate flags give.
std::uint64_t ZB_ToLanes(std::uint64_t lines);
// The probe lines' levels now (message 21); false when the probe does not answer.
bool ZB_ReadLiveInputs(std::uint64_t* levels);
std::uint32_t ZB_StartOffset();
void ZB_SetRamAccess(bool on);
bool ZB_RamAccess();
bool ZB_Available();

// ---- Settings -----------------------------------------------------------------------------------
void ZB_UpdateDeviceSettings();
void ZB_ResetDeviceSettings(int mode);
// The SOC channel layout as Mode takes it: the slot count, "X" and the lines per slot ("2X32").
std::string ZB_LayoutWord(std::int8_t layout);
// A line's entry of the current line map (-1 not recorded), and its record bit.
inline int ZB_MapBit(std::int32_t entry) { return entry < 0 ? -1 : (entry >> 16) & 0xFF; }

// ---- Detection ----------------------------------------------------------------------------------
int ZB_DetectProbe(int mode);
int ZB_SendPld(const std::uint8_t* image, std::size_t size);
int ZB_TestTraceRam(bool full);
int ZB_LoadPldCommand(CommandValue);
int ZB_PloadCommand(CommandValue);
// The built-in image for the probe found (small, large, large with SOC lines): its unpacked bytes.
std::vector<std::uint8_t> ZB_BuiltInPld(bool large, bool soc);

// ---- Recording access ---------------------------------------------------------------------------
ProbeSource* ZB_LiveSource();
ProbeSource* ZB_FileSource();
ProbeSource*& ZB_CurrentSource();
// The source a group's display commands show unless /FILE is given: the group handler sets it.
ProbeSource*& ZB_GroupSource();
void ZB_ResetProcessing();
void ZB_AllocateRecordCache();
// Runs the time-stamp pass; 1 when it reached the oldest record (sliced: it may stop after 100 ms).
int ZB_ProcessRecords(bool sliced);
void ZB_RefreshLiveTimeMarks();
// A record's value of line n through the map it was recorded with (-1 when not recorded).
int ZB_LineValue(const ProbeRecord& r, int line);
const std::array<std::int32_t, ZB_LINES>& ZB_SourceMap(const ProbeSource* s);
// Sub-sample sub of a double- (shift 1) or quadruple-rate (shift 2) record, in place.
void ZB_TakeSubSample(ProbeRecord* r, int shift, int sub, bool soc, std::uint64_t keep);
// Mux rate: the multiplexer words of record b (index 0 the newest of count) gathered from its run
// into data words 1-8: from the run's start, which its position within the run points at, towards
// the newest record up to the next run's start. The readers give a record's flag byte and its
// lanes 4-7. Nothing while a file is written (ZbMuxPause), whose records keep their own lanes.
void ZB_GatherMuxWords(std::int32_t b, std::int32_t count, const std::function<std::uint8_t(std::int32_t)>& flags,
                       const std::function<std::uint32_t(std::int32_t)>& word, ProbeRecord* out);
class ZbMuxPause {
public:
    ZbMuxPause();
    ~ZbMuxPause();
    ZbMuxPause(const ZbMuxPause&) = delete;
    ZbMuxPause& operator=(const ZbMuxPause&) = delete;

private:
    bool saved_;
};
// Uploads packed (1), plain (0), or as the link asks (-1).
void ZB_SetPackedUploads(int mode);
void ZB_ResetUploadForTests();

// ---- Analyzer group -----------------------------------------------------------------------------
CommandEntry* ZB_AnalyzerTable();
CommandEntry* ZB_AsyncTable();   // the ASYNC sub-group's commands
int ZB_AnalyzerGroup(CommandValue);
// Analyzer alone: the state window.
int ZB_StateWindowCommand(CommandValue);
// The "used" text of the state windows: the recorded samples and their share of SIZE.
std::string ZB_UsedText(std::int32_t recorded);
void ZB_Off();
void ZB_Init();
void ZB_Arm();
void ZB_MarkChanged();
void ZB_ClearHistory();
void ZB_AnalyzerPoll();
void ZB_CleanupPoll();
void ZB_SuspendDeviceAutoTest();
void ZB_AutoArmOnGo();
void ZB_AutoStopOnBreak();
void ZB_LockAnalyzerAndPulse(int on);
int ZB_StoreAnalyzer(CommandValue part);

// ---- Displays and files -------------------------------------------------------------------------
int ZB_ListCommand(CommandValue);
int ZB_FindCommand(CommandValue);
int ZB_GotoCommand(CommandValue);
int ZB_RefCommand(CommandValue);
int ZB_SaveCommand(CommandValue);
int ZB_LoadCommand(CommandValue);
int ZB_ExportCommand(CommandValue);
int ZB_TimingCommand(CommandValue);
// The arguments of Timing and the charts: the range and the display items as lines.
TimingArgs ZB_ReadTimingArgs(int chart);
// The lines of the default items, in the user's scope.
std::vector<TimingLine> ZB_DefaultTimingLines();
int ZB_ChartGroup(CommandValue);
int ZB_FindAllCommand(CommandValue);
int ZB_CompareCommand(CommandValue);
int ZB_ViewCommand(CommandValue);
// Get: the live levels of the probe's lines.
int ZB_GetCommand(CommandValue);
int ZB_ProtocolGroup(CommandValue);
int ZB_StatisticGroup(CommandValue);
// The statistics' own sort setting: its STOre line and its reset.
void ZB_StoreStatSort();
void ZB_ResetStatSort();
void ZB_CloseFile();
// A line item ("x.8") at the cursor: its line, or -1 with the cursor unchanged.
int ZB_TryLineItem();
std::string ZB_FormatRecordNumber(std::int32_t n, int width);
void ZB_ReadRangeArg(std::uint32_t flags, std::int32_t* from, std::int32_t* to);
void ZB_DefaultRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to);
void ZB_ClampRange(const ProbeSource* s, std::int32_t* from, std::int32_t* to);
void ZB_TrackRecord(ProbeSource* s, std::int32_t n);
void ZB_ResetDisplaysForTests();

// ---- POD (the pulse output is the pulse generators' instance, instruments/pulse/probe_pulse.h) ----
int ZB_PodGroup(CommandValue);
void ZB_ResetPod();
std::uint8_t ZB_PodLowMask();     // bit per pod whose level is at most 31
int ZB_StorePod(CommandValue);

// ---- Line names ---------------------------------------------------------------------------------
inline constexpr int ZB_PATTERN_LINES = 9;
inline constexpr int ZB_NAME_SLOTS = 256;   // words and groups each
struct NameSet;
NameSet& ZB_Names();
int ZB_NameGroup(CommandValue);
int ZB_StoreNames(CommandValue);
void ZB_ResetNames();
void ZB_ResetNamesForTests();
// Whether a name changed since the last call (the items and the name list follow then).
bool ZB_TakeNamesChanged();
// A name reference's line: a recorded line number (probe lines 0-63, SOC lines 32-1055) or a
// pattern line.
struct ZbLineRef {
    int line;
    bool pattern;
};
ZbLineRef ZB_ResolveLine(int ref);
// The name reference of a recorded line (a SOC line from 32 on with a SOC probe) and of a pattern line.
int ZB_LineRef(int line);
int ZB_PatternRef(int line);
int ZB_SocRef(int line);   // line 32..1055 as the SOC line s.(line - 32)
// Reads one line reference of an analyzer selection ("x.3", "x.CLK", "s.7", "w.ADDR", "g.BUS")
// into its recorded lines; the count written, 0 at the end of the arguments. The mode offers
// 0 words, groups and SOC lines, 1 these and the probe lines, 2 probe lines and, on a multiplexed
// probe, SOC lines; "x." and a line number is taken in every mode.
int ZB_ReadLineList(int mode, std::vector<std::int32_t>* out);
// The pattern line (0-8) a name without its class letter gives: its default name or its user
// name, in any case; -1 for none.
int ZB_PatternLine(const std::string& name);
// The current name of a probe or SOC line ("x.CLK", "s.5"); empty for no such line.
std::string ZB_LineName(int line);

// ---- Device -------------------------------------------------------------------------------------
ModuleDescriptor* ZB_Descriptor();
// The BUS diagnostic commands' module, trace RAM and controller-memory routines reach the probe
// from the device's selection on.
void ZB_InstallBusHooks();
void ZB_Reset(int mode);
void ZB_ResetForTests();
