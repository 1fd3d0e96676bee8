// The trace list of every item in the real front end: its header has several column markers, and
// repainting them repaints the list under them, which must not report that area as damaged again
// (the report repainted the list, which repainted the markers, until the stack ran out).
#include "gui/gui_fixture.h"

namespace {

using guitest::GuiTest;

class TraceList : public GuiTest {};

TEST_F(TraceList, AListOfEveryItemShowsAndTheSessionGoesOn) {
    xh::SessionOptions o;
    o.startScript = guitest::DemoScript("Register.Set PC _start\nGo\nWAIT !STATE.RUN() 5.s\n"
                                        "WinPOS 0. 0. 120. 12.\nTrace.List -18. ALL\n");
    GUI_START(o);
    const QRect frame = session->FrameRect();
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return reader.Find(s, "address", frame).has_value(); }))
        << "no trace list shows its address column";
    // A command after the list's paint still runs: the program is alive and answers.
    session->Command("Trace.List -5. ALL");
    EXPECT_TRUE(session->Running());
    EXPECT_NE(session->StoreWindows().find("Trace.List"), std::string::npos);
}

}  // namespace
