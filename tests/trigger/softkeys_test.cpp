// The TRIGGER editor's context parse: the softkeys that follow the text up to the cursor.
#include <gtest/gtest.h>

#include "voth_trigger_fixture.h"
#include "win/winmgr.h"

namespace {

using Softkeys = TriggerTest;

// The labels of a table's records, "-" before a hidden one and "~" before a greyed one.
std::vector<std::string> Labels(const CommandEntry* t) {
    std::vector<std::string> out;
    for (; t && t->flags; ++t) {
        if (!t->label) continue;
        std::string l = t->label;
        const std::size_t a = l.find_first_not_of(' '), b = l.find_last_not_of(' ');
        l = a == std::string::npos ? "" : l.substr(a, b - a + 1);
        out.push_back((t->flags & CMD_HIDDEN ? "-" : t->flags & CMD_DISABLED ? "~" : "") + l);
    }
    return out;
}
const CommandEntry* Group(const CommandEntry* t, const char* label) {
    for (; t && t->flags; ++t)
        if (t->label && std::string(t->label).find(label) != std::string::npos) return CBF_ValueTable(t->value);
    return nullptr;
}

TEST_F(Softkeys, WhatFollowsTheCursor) {
    using L = std::vector<std::string>;
    EXPECT_EQ(Labels(FANA_ContextParse("Trigger.").table), (L{"A", "FSTOP", "Pulse", "PULSEHIGH", "TETRIG", "TRCNT"}));
    EXPECT_EQ(Labels(FANA_ContextParse("EVENT ev\nSample\n").table), (L{"decl", "glob inst", "loc instr"}));
    // After IF: the condition menu, the binary operators hidden.
    const TriggerCompiler::Context c = FANA_ContextParse("EVENT ev\nSample IF ");
    EXPECT_EQ(Labels(c.table), (L{"<usrdefined>", "cpuspec", "general", "operator"}));
    EXPECT_EQ(Labels(Group(c.table, "usrdefined")), (L{"EV"}));
    EXPECT_EQ(Labels(Group(c.table, "operator")),
              (L{"!", "-&&", "-^^", "-||", "(", "-)", "-N:", "-:A:", "-:X:", "-:O:"}));
    const std::vector<std::string> general = Labels(Group(c.table, "general"));
    ASSERT_EQ(general.size(), 25u);
    EXPECT_EQ(general[18], "~<event>");   // RUNF has no label of its own
    EXPECT_EQ(general[2], "AlphaBreak");
    // After an operand: the binary operators and ')'.
    EXPECT_EQ(Labels(FANA_ContextParse("Sample IF FETCH").table),
              (L{"-!", "&&", "^^", "||", "-(", ")", "-N:", "-:A:", "-:X:", "-:O:"}));
    // The colon spellings only in the Classic radix.
    PAR_SetRadixMode(0);
    EXPECT_EQ(Labels(Group(FANA_ContextParse("Sample IF ").table, "operator"))[6], "N:");
    EXPECT_EQ(Labels(FANA_ContextParse("Sample IF FETCH").table)[7], ":A:");
}

TEST_F(Softkeys, TheHelpTopicOfTheLastWord) {
    EXPECT_STREQ(FANA_ContextParse("Sample\nTrigger").help, "_APE_CMD_TRIG");
    EXPECT_STREQ(FANA_ContextParse("EVENT").help, "_APE_DECL_EVENT");
    EXPECT_STREQ(FANA_ContextParse("Sample IF").help, "_EMH8S_FANA");
    // An error before the cursor ends the parse with what it found.
    EXPECT_EQ(Labels(FANA_ContextParse("Sample IF FETCH & \nBreak.").table)[1], "&&");
}

}  // namespace

namespace {

using SoftkeysInTheEditor = TriggerOnVoth;

TEST_F(SoftkeysInTheEditor, TypingInTheEditorChangesTheSoftkeys) {
    winsupport::FreshDisplay(false, 160, 80);   // character mode: the keys reach the editor
    InTempDir tmp;
    ASSERT_EQ(Run("Analyzer.Program prog.ts"), "");
    WindowRecord* w = Newest();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->rawInput, nullptr);
    // Before anything is typed the window offers the language's top level.
    EXPECT_EQ(w->windowSoftkeys, FANA_TopSoftkeys());
    for (const char c : std::string("Trigger.")) ASSERT_EQ(w->rawInput(w, static_cast<std::uint16_t>(c)), 1);
    EXPECT_EQ(Labels(WIN_ModeSoftkeys()), (std::vector<std::string>{"A", "FSTOP", "Pulse", "PULSEHIGH", "TETRIG", "TRCNT"}));
    for (const char c : std::string("A IF ")) ASSERT_EQ(w->rawInput(w, static_cast<std::uint16_t>(c)), 1);
    EXPECT_EQ(Labels(WIN_ModeSoftkeys()), (std::vector<std::string>{"<usrdefined>", "cpuspec", "general", "operator"}));
}

}  // namespace

namespace {

TEST_F(Softkeys, TheTimingAndIcdAnalysersTables) {
    using L = std::vector<std::string>;
    EXPECT_EQ(Labels(ANAICD_ContextParse("Trigger.").table), (L{"A", "Pattern", "KORVEL", "Pulse", "TRCNT", "TRACE"}));
    const CommandEntry* icd = ANAICD_ContextParse("FLAGS fl\nL0: GOTO L0 IF ").table;
    EXPECT_EQ(Labels(icd), (L{"intertrigger", "miscellaneous", "usernames", "general", "operator"}));
    EXPECT_EQ(Labels(Group(icd, "intertrigger")),
              (L{"BUSA", "AlphaBreak", "BetaBreak", "CharlyBreak", "DeltaBreak", "EchoBreak"}));
    EXPECT_EQ(Labels(Group(icd, "miscellaneous")), (L{"TRUE", "FALSE"}));
    EXPECT_EQ(Labels(Group(icd, "usernames")), (L{"FL"}));
    EXPECT_EQ(Labels(ZBTA_ContextParse("Flag.").table), (L{"ON", "OFF", "Toggle"}));
    const TriggerCompiler::Context c = ZBTA_ContextParse("FLAGS fl\nGOTO L1 IF ");
    EXPECT_EQ(Labels(c.table), (L{"usernames", "general", "operator"}));
    EXPECT_EQ(Labels(Group(c.table, "usernames")), (L{"FL"}));
    EXPECT_STREQ(ZBTA_ContextParse("Count").help, "_TAP_CMD_COUNT");
}

}  // namespace
