// The form windows of the instruments on the simulated adapter (the probe's analyzer state, PULSE,
// POD) take clicks and typed values as a user gives them: each control runs its command, and the
// instrument's settings, as STOre writes them, change.
#include <fstream>

#include "gui/gui_fixture.h"

namespace {

using guitest::Control;
using guitest::FormOrigin;
using guitest::GuiTest;

class InstrumentForms : public GuiTest {
public:
    // A session on the probe's adapter with the ZB:: device current and `windows` run.
    static xh::SessionOptions On(const std::string& windows) {
        xh::SessionOptions o;
        o.targetLines = {"RXN=+SIM", "SIMADAPTER=80"};
        o.startScript = guitest::DemoScript("ZB::\n" + windows);
        return o;
    }
    std::string Store(const std::string& items) {
        const std::filesystem::path file = session->Folder() / "settings.cmm";
        std::filesystem::remove(file);
        session->Command("STOre " + file.string() + " " + items);
        std::string text;
        xh::WaitFor([&] {
            std::ifstream in(file);
            text.assign(std::istreambuf_iterator<char>(in), {});
            return text.find("ENDDO") != std::string::npos;
        });
        return text;
    }
    bool Stores(const std::string& items, const std::string& line) {
        return xh::WaitFor([&] { return Store(items).find(line) != std::string::npos; });
    }
};

TEST_F(InstrumentForms, PulseRadioAndCheckBoxRunTheirCommands) {
    GUI_START(On("WinPOS 0. 0.\nPULSE\n"));
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no PULSE window";
    ASSERT_NE(Store("PULSE").find("PULSE.PULSE 1.000us -"), std::string::npos);
    session->Click(Control(*origin, 1, 5));    // "+"
    EXPECT_TRUE(Stores("PULSE", "PULSE.PULSE 1.000us +")) << Store("PULSE");
    session->Click(Control(*origin, 11, 1));   // BusA
    EXPECT_TRUE(Stores("PULSE", "PULSE.BUSA ON")) << Store("PULSE");
}

TEST_F(InstrumentForms, AValueTypedIntoThePodLevelFieldSetsThePod) {
    GUI_START(On("WinPOS 0. 0.\nPOD\n"));
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no POD window";
    ASSERT_NE(Store("POD").find("POD.LEVEL 16-31 1.406"), std::string::npos);
    session->Click(Control(*origin, 8, 1));    // the level of the second pod
    session->Key("ctrl+a");
    session->Type("1.0");
    session->Key("Return");
    // The low threshold, and the keys did not reach the command line.
    EXPECT_TRUE(Stores("POD", "POD.LEVEL 16-31 1.016")) << Store("POD");
    EXPECT_NE(Store("POD").find("POD.LEVEL 0-15 1.406"), std::string::npos);
}

TEST_F(InstrumentForms, ThePodLevelFieldShowsTheLevelSetNotTheTypedValue) {
    GUI_START(On("WinPOS 0. 0.\nPOD\n"));
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no POD window";
    // The inside of a pod's level field (columns 8 to 12 of its line).
    auto field = [&](const QImage& s, int line) {
        return s.copy(origin->x() + 2 + 8 * 8 + 3, origin->y() + 2 + line * 20 + 3, 5 * 8 - 6, 20 - 6);
    };
    // Typed into the second and third pods, each leaves the pod at 1.4 V, which the fourth pod's
    // field shows: 1.2 V is taken as the nearest threshold, 9 V is refused as too large.
    const struct {
        int line;
        const char* typed;
    } kCases[] = {{1, "1.2"}, {2, "9"}};
    for (const auto& c : kCases) {
        session->Click(Control(*origin, 8, c.line));
        session->Key("ctrl+a");
        session->Type(c.typed);
        session->Key("Return");
        session->StoreWindows();
        EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return field(s, c.line) == field(s, 3); }))
            << c.typed << " stays in the field of pod line " << c.line;
    }
    EXPECT_NE(Store("POD").find("POD.LEVEL 16-31 1.406\n POD.LEVEL 32-47 1.406"), std::string::npos) << Store("POD");
}

TEST_F(InstrumentForms, AnAnalyzerStateClickedArmsTheProbe) {
    GUI_START(On("WinPOS 0. 0.\nAnalyzer.state\n"));
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no analyzer state window";
    const QPoint disable = Control(*origin, 1, 1), arm = Control(*origin, 1, 3);
    // A chosen radio button has the style's dark dot in its middle; the window redraws the choice
    // from the analyzer's state, so the dot leaving DISable shows the command ran.
    auto dot = [](const QImage& s, QPoint p) { return xh::ColourDistance(s.pixel(p), qRgb(0, 0, 0)) < 300; };
    ASSERT_TRUE(session->WaitForShot([&](const QImage& s) { return dot(s, disable) && !dot(s, arm); }));
    session->Click(arm);
    EXPECT_TRUE(session->WaitForShot([&](const QImage& s) { return !dot(s, disable) && dot(s, arm); }));
}

TEST_F(InstrumentForms, AWidthTypedIntoTheTriggerViewSetsTheTriggerWidth) {
    GUI_START(On("WinPOS 0. 0.\nAnalyzer.TView\n"));
    const auto origin = FormOrigin(*session);
    ASSERT_TRUE(origin) << "no trigger view";
    ASSERT_NE(Store("Analyzer").find("A.TWIDTH    0.000"), std::string::npos) << Store("Analyzer");
    session->Click(Control(*origin, 43, 10));   // the TWidth field
    session->Key("ctrl+a");
    session->Type("2.us");
    session->Key("Return");
    EXPECT_TRUE(Stores("Analyzer", "A.TWIDTH    2.000us")) << Store("Analyzer");
}

}  // namespace
