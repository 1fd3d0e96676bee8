// GUI mode with the headless front end's screen model and answers behind the Host driver slot, the
// file layer in a private directory and the script runner: commands run as the main loop runs
// them, and the events the front end answers with are dispatched afterwards.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "app/mainloop.h"
#include "front/headless/answers.h"
#include "front/headless/menu_model.h"
#include "front/headless/screen_model.h"
#include "script/script_fixture.h"
#include "win/display/startup.h"
#include "win/input_queue.h"
#include "win/msgline.h"
#include "win/win_support.h"

namespace editsupport {

// The Host driver's slot as the GUI front end sees it: {u16 length - 1, request code, opcodes}.
inline void HeadlessEntry(std::uint8_t* request, std::uint8_t* reply, std::uint32_t*) {
    const int length = HOST_GetU16(request) + 1;
    HOST_PutU16(reply, 0);
    if (length > 2) GUI_ModelApplyOpcodes(request + 3, static_cast<std::size_t>(length - 2));
    if (GUI_ReplyEventsPending()) GUI_TakeReplyEvents(reply, HOST_TRANSFER_AREA);
}

}  // namespace editsupport

struct EditTest : ScriptTest {
    void SetUp() override {
        ScriptTest::SetUp();
        HOST_ResetAll();
        TEST_ResetRecorders();
        FILE_SetDriverOverride(FILE_DriverEntry);
        FILE_SetDirectories(dir.path().c_str(), dir.path().c_str(), dir.path().c_str(), dir.path().c_str());
        PAR_SetRadixMode(10);
        VLQ_Init();
        winsupport::FreshDisplay(true);
        HOST_SetSlot(HOST_SLOT_HOST, editsupport::HeadlessEntry);
        GUI_ModelReset();
        GUI_ResetAnswers();
        WIN_ClearMessageLine();
    }
    void TearDown() override {
        WIN_ResetWindowRecords();
        HOST_ResetAll();
        ScriptTest::TearDown();
    }
    // A command as typed, then the events the front end answered with.
    bool Cmd(const std::string& text) {
        const int ok = CBF_ExecuteCommand(text.c_str());
        Events();
        return ok != 0;
    }
    void Events() {
        WIN_FlushDisplay();
        for (int i = 0; i < 100 && !WIN_QueueEmpty(); ++i) HOST_DispatchQueuedEvents();
    }
    // A script run to its end, answering boxes on the way.
    void Script(const std::string& name, const std::string& text) {
        Write(name, text);
        CBF_ExecuteCommand(("DO " + (dir / name)).c_str());
        for (int round = 0; round < 50; ++round) {
            Run();
            Events();
            if (!VLQ_ScriptRunning()) break;
        }
    }
    std::string Path(const std::string& name) const { return dir / name; }
    const char* Key() const { return CBF_LastRaisedKey() ? CBF_LastRaisedKey() : ""; }
};
