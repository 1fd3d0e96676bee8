// The Qt front end on the offscreen platform, registered in place of the headless one for the
// time of a test, with the GuiEvents it posts recorded byte for byte and its boxes answered by
// the test.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/reset.h"
#include "core/services.h"
#include "front/headless/register.h"
#include "front/qt/frame.h"
#include "front/qt/qt_front.h"
#include "front/qt/settings.h"
#include "support/recorder.h"

namespace qttest {

inline std::vector<std::vector<std::uint8_t>>& Posted() {
    static std::vector<std::vector<std::uint8_t>> events;
    return events;
}
inline void RecordEvent(const std::uint8_t* record) {
    const std::size_t n = HOST_GetU16(record);
    Posted().emplace_back(record + 2, record + 2 + n);
}

// A display list as the SCREEN driver receives it: {u16 N, opcodes}.
inline std::vector<std::uint8_t> List(std::vector<std::uint8_t> ops) {
    std::vector<std::uint8_t> l(ops.size() + 2);
    HOST_PutU16(l.data(), static_cast<std::uint32_t>(ops.size()));
    std::copy(ops.begin(), ops.end(), l.begin() + 2);
    return l;
}

// Opcodes followed by a zero-terminated text.
inline std::vector<std::uint8_t> Text(std::vector<std::uint8_t> ops, const std::string& text) {
    for (char c : text) ops.push_back(static_cast<std::uint8_t>(c));
    ops.push_back(0);
    return ops;
}

inline std::string Read(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

struct Boxes {
    std::vector<std::string> shown;
    int answer = 0;
};

class QtFront : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        qtfe::GUI_EnsureApplication();
        HOST_ResetAll();
        TEST_ResetRecorders();
        qtfe::GUI_Register();
        qtfe::GUI_ResetFrontEnd();
        Posted().clear();
        saved_ = HOST_Display().queueGuiEvent;
        HOST_Display().queueGuiEvent = RecordEvent;
        qtfe::GUI_SetBoxHook([this](const std::string& text, qtfe::BoxKind) {
            boxes.shown.push_back(text);
            return boxes.answer;
        });
    }
    void TearDown() override {
        qtfe::GUI_SetBoxHook(nullptr);
        qtfe::GUI_ResetFrontEnd();
        HOST_Display().queueGuiEvent = saved_;
        GUI_Register();
        HOST_ResetAll();
        TEST_ResetRecorders();
    }
    // Runs a list through the driver entry; returns the reply (count and bytes).
    std::vector<std::uint8_t> Run(const std::vector<std::uint8_t>& ops) {
        std::vector<std::uint8_t> request = List(ops);
        request.resize(request.size() + 4);
        std::vector<std::uint8_t> reply(2 + 16672, 0xEE);
        std::uint32_t word = 0;
        qtfe::GUI_ScreenDriver(request.data(), reply.data(), &word);
        reply.resize(2 + HOST_GetU16(reply.data()));
        return reply;
    }
    std::vector<std::uint8_t> Config(const std::string& line) {
        std::vector<std::uint8_t> ops{DL_CONFIG_LINE};
        ops.insert(ops.end(), line.begin(), line.end());
        ops.push_back(0);
        return Run(ops);
    }
    // The frame, created and shown as at start-up.
    qtfe::FrameWindow* Frame(int width = 800, int height = 600) {
        qtfe::GUI_CreateFrame();
        qtfe::FrameWindow* f = qtfe::GUI_Frame();
        f->resize(width, height);
        f->show();
        QApplication::processEvents();
        f->startingUp = false;
        return f;
    }
    Boxes boxes;

private:
    void (*saved_)(const std::uint8_t*) = nullptr;
};

}  // namespace qttest
