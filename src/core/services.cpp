// The records through which the core reaches the layers above it, with the answers of an absent
// layer until the composition root fills them in.
#include "core/services.h"

#include "core/driver.h"
#include "core/cmdend.h"

namespace {

// An absent driver answers every request with an empty reply.
void EmptyDriver(std::uint8_t*, std::uint8_t* reply, std::uint32_t*) { HOST_PutU16(reply, 0); }

HostFrontServices AbsentFront() {
    HostFrontServices f{};
    f.exitProcess = [](int code) { throw ProcessExit{code}; };
    f.quit = [](int code) {
        HOST_ShutdownDrivers(0);
        throw ProcessExit{code};
    };
    f.warningBox = [](const char*) {};
    f.configErrorBox = [](const char*) {};
    f.setConfigLine = [](const char*) {};
    f.waitMessageTimed = [](int, std::uint32_t) { return 0; };
    f.waitMessageTimer = [](std::uint32_t) { return 0; };
    f.drainMessages = [](int) {};
    f.killWaitTimers = [] {};
    f.runPendingModal = [] {};
    f.runProgram = [](const char*, bool) { return -1; };
    f.spawn = [](const std::vector<std::string>&, int, bool) { return -1; };
    f.getModulePath = [](char* buffer) {
        buffer[0] = 0;
        return 0;
    };
    f.screenDriver = f.mouseDriver = f.keyDriver = f.soundDriver = EmptyDriver;
    return f;
}

HostDisplayServices AbsentDisplay() {
    HostDisplayServices d{};
    d.showMessageText = [](const char*) {};
    d.showMessageKey = [](int, const char*) {};
    d.setMessageParameter = [](const char*) {};
    d.clearMessageLine = [] {};
    d.messageCount = [] { return 0; };
    d.messageLineText = [] { return std::string(); };
    d.messageState = [] { return 0; };
    d.takeWarningShown = [] { return false; };
    d.beep = [] {};
    d.areaPrint = [](const char*) {};
    d.areaPrintTo = [](int, const char*) {};
    d.printInfo = [](const char*) { return 0; };
    d.printStatus = [](const char*) { return 0; };
    d.closeScreenLog = [] {};
    d.displayPoll = [] {};
    d.guiMode = [] { return true; };
    d.setBusy = [] {};
    d.screenColumns = [] { return 80; };
    d.redrawPrompt = [] {};
    d.sendCommandLine = [](int, const char*, const char*, int) {};
    d.sendClipboardCopy = [](const char*) {};
    d.queueGuiEvent = [](const std::uint8_t*) {};
    d.windowNameExists = [](const char*) { return false; };
    d.refreshWindows = [](int) {};
    d.trackMarking = [] {};
    d.updateScreen = [] {};
    d.commitRefreshBits = [] {};
    d.markRefreshAborted = [] {};
    d.forceRedraw = [] {};
    d.saveWindowPlacements = [] {};
    d.areaSelected = [] { return 0; };
    d.areaCount = [] { return 1; };
    d.areaPrintCells = [](int, const std::uint32_t*, int, bool, bool) {};
    d.setFrameCaption = [](const char*) {};
    d.showFatalError = [](const char*) {};
    d.startAreaInput = [] { return false; };
    d.cancelAreaInput = [] {};
    d.requestKey = [] {};
    d.queueEmpty = [] { return true; };
    d.peekQueue = [](int) { return std::uint16_t{0}; };
    d.getInputEvent = [] { return std::uint16_t{0}; };
    d.openHistoryWindow = [] { return false; };
    d.openTextViewer = [](const char*) { return false; };
    d.openPlistWindow = [](int) { return false; };
    d.openScriptEditor = [] { return false; };
    d.sampleStatistics = [] {};
    d.querySaveOnExit = [](bool) {};
    d.openMacroWindow = [] { return false; };
    d.browseForName = [](const char*, int, int, const char*, const char*, int) { return false; };
    return d;
}

HostScriptServices AbsentScript() {
    HostScriptServices s{};
    s.running = [] { return false; };
    s.init = [] {};
    s.onCommandFailed = [] {};
    s.onError = [] {};
    s.breakScript = [] {};
    s.assignMacroExpression = [](const char*) {};
    s.closeAllFiles = [] {};
    s.scriptDirectory = [] { return ""; };
    return s;
}

ExprValue g_absentResult{};

HostParserServices AbsentParser() {
    HostParserServices p{};
    p.evaluate = [](std::uint32_t, std::uint32_t) { return PAR_BIT_EMPTY; };
    p.result = []() -> ExprValue& { return g_absentResult; };
    p.currentDescriptor = []() -> const AddressDescriptor* { return nullptr; };
    p.setRadixMode = [](std::uint8_t) {};
    return p;
}

HostLinkServices AbsentLink() {
    HostLinkServices l{};
    l.assistSend = [](int, const std::uint8_t*) {};
    l.assistReceive = [](int, std::uint8_t*, int) {};
    l.assistSetModeNotify = l.assistSetModeDirect = l.assistSetModeMerge = l.assistSendNotify = [](int) {};
    l.resolveNodeAddress = [](const char*, std::uint8_t*) { return std::int32_t{-1}; };
    l.comPortIo = [](std::uint8_t*, std::uint8_t* reply) { HOST_PutU16(reply, 0); };
    l.parseLinkOptions = [](const char*) { return 0; };
    l.nodeName = [] { return ""; };
    l.versionBlock = [](int* length) -> const std::uint8_t* {
        if (length) *length = 0;
        return nullptr;
    };
    l.openAdapter = l.netDriver = l.netAssistDriver = l.netLinkDriver = EmptyDriver;
    l.sendRemoteMessage = [](std::uint16_t, const std::uint8_t*, int) {};
    l.interComSend = [](const std::uint8_t*, int, const std::uint8_t*) {};
    l.targetRunsHere = [] { return false; };
    l.sendInterfaceFirmware = [](const std::uint8_t*, int) { return -1; };
    return l;
}

HostLoopServices AbsentLoop() {
    HostLoopServices l{};
    l.mainLoop = [] {};
    l.serveInterComRequests = [] { return 0; };
    l.serveInterComAhead = [] { return 0; };
    return l;
}

struct Services {
    HostFrontServices front = AbsentFront();
    HostDisplayServices display = AbsentDisplay();
    HostScriptServices script = AbsentScript();
    HostParserServices parser = AbsentParser();
    HostLinkServices link = AbsentLink();
    HostLoopServices loop = AbsentLoop();
};

Services& State() {
    static Services s;
    return s;
}

}  // namespace

HostFrontServices& HOST_Front() { return State().front; }
HostDisplayServices& HOST_Display() { return State().display; }
HostScriptServices& HOST_Script() { return State().script; }
HostParserServices& HOST_Parser() { return State().parser; }
HostLinkServices& HOST_Link() { return State().link; }
HostLoopServices& HOST_Loop() { return State().loop; }

void HOST_FrontExit(int code) {
    HOST_Front().exitProcess(code);
    throw ProcessExit{code};
}

void HOST_FrontQuit(int code) {
    HOST_Front().quit(code);
    throw ProcessExit{code};
}
