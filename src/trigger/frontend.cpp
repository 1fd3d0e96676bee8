// The bus analyzer's trigger-program front end.
#include "trigger/frontend.h"

#include "core/args.h"
#include "core/error.h"
#include "link/backend.h"
#include "trace/analyzer.h"
#include "trigger/flow.h"
#include "trigger/icd.h"
#include "trigger/timing.h"
#include "win/compile_entry.h"
#include "win/edit_buffer.h"
#include "win/editor.h"
#include "win/winmgr.h"

namespace {

constexpr char kEditorName[] = "TRIGGER";
constexpr char kDefaultFile[] = "zq7.ts";
// The empty program: a text of blank lines, so that every block holds the default word.
constexpr char kEmptyProgram[] = "\n\n\n";

// The editor's softkeys follow the caret.
void Show(const TriggerCompiler::Context& c) {
    if (c.table) WIN_ShowModeSoftkeys(c.table);
    if (c.help) CBF_SetHelpTopic(c.help);
}
void FlowChange(WindowRecord*, const std::string& textToCaret) { Show(FANA_ContextParse(textToCaret)); }
void IcdChange(WindowRecord*, const std::string& textToCaret) { Show(ANAICD_ContextParse(textToCaret)); }

std::string g_fileName;
EditorDescriptor g_flowEditor{kEditorName, TRIG_FILE_KIND | CBF_FILE_DEFAULTNAME, FANA_CompileFromEditor, FlowChange,
                              FANA_TopSoftkeys()};
EditorDescriptor g_icdEditor{kEditorName, TRIG_FILE_KIND | CBF_FILE_DEFAULTNAME, ANAICD_CompileFromEditor, IcdChange,
                             ANAICD_TopSoftkeys()};

// Runs a compile under its own recovery point; the error has been shown and recorded for the
// editor when it returns false.
template <class F>
bool Catching(F&& f) {
    return CBF_RunCatching(f) != 0;
}

// Compiles with the analyzer stopped around it: a recording is armed again afterwards, and a
// failed program leaves the empty one.
void CompileWithAnalyzer(const char* name, const char* text, bool nonEditor) {
    const bool rearm = ANA_Settings().state == ANA_ARM;
    if (rearm) ANA_StopRecording(0);
    g_fileName.clear();
    FANA_State().quiet = false;
    if (!Catching([&] { FANA_CompileText(text, nonEditor); })) {
        FANA_LoadEmptyProgram();
        CBF_SetFailed(true);
        return;
    }
    g_fileName = name;
    ANA_RecordingOff();
    if (rearm) ANA_Arm(0, 1);
}

}  // namespace

std::string& ANA_TriggerFileName() { return g_fileName; }

void FANA_CompileFromEditor(const char* name, const char* text) { CompileWithAnalyzer(name, text, false); }
void FANA_CompileForReProgram(const char* name, const char* text) { CompileWithAnalyzer(name, text, true); }

void FANA_LoadEmptyProgram() {
    g_fileName.clear();
    FANA_State().quiet = false;
    FANA_State().builtIn = true;
    const bool ok = Catching([] { FANA_CompileText(kEmptyProgram, true); });
    FANA_State().builtIn = false;
    if (!ok) CBF_RaiseError(nullptr);
}

const EditorDescriptor* FANA_EditorDescriptor() { return &g_flowEditor; }

int ANA_ProgramCmd(CommandValue) {
    // An absent name offers the file of the current program, else the default name.
    EditorDescriptor& d = TRIG_IcdSystem() ? g_icdEditor : g_flowEditor;
    d.fileKind = TRIG_FILE_KIND | (g_fileName.empty() ? CBF_FILE_DEFAULTNAME : CBF_FILE_LASTNAME);
    if (!g_fileName.empty()) CBF_SetLastFileName(g_fileName.c_str());
    return EDIT_OpenEditorWindow(&d) ? 1 : 0;
}

int ANA_ReProgramCmd(CommandValue) {
    const bool icd = TRIG_IcdSystem();
    const int result = EDIT_ProgramCommand(1, kDefaultFile, icd ? &g_icdEditor : &g_flowEditor,
                                           icd ? ANAICD_CompileForReProgram : FANA_CompileForReProgram, 0);
    if (result == 0 && CBF_ExecuteMode()) {
        if (icd) ANAICD_Compile();
        else FANA_LoadEmptyProgram();
    }
    return result == 4 ? 0 : 1;
}

bool TRIG_IcdSystem() { return (LINK_SystemKind() & TRIG_ICD_SYSTEM) != 0; }

void ANA_CompileTriggerProgram() {
    if (TRIG_IcdSystem()) {
        ANAICD_Compile();
        return;
    }
    // After a reset the whole capacity is written.
    FANA_State().writtenBlocks = 0;
    FANA_LoadEmptyProgram();
}

int ANA_RecompileTriggerProgram() {
    FlowState& s = FANA_State();
    if (TRIG_IcdSystem()) return 1;
    const bool rearm = ANA_Settings().state == ANA_ARM;
    if (rearm) ANA_StopRecording(0);
    const bool failedBefore = CBF_Failed();
    // Until a program text compiled the empty program is the current one: it too takes the new
    // flag codes, since read and write breakpoints stop the program through it.
    const bool empty = !s.hasStoredText;
    s.quiet = true;
    s.builtIn = empty;
    const std::string text = empty ? kEmptyProgram : s.storedText;
    const bool ok = Catching([&] { FANA_CompileText(text.c_str(), true); });
    s.quiet = false;
    s.builtIn = false;
    CBF_SetFailed(failedBefore);
    if (!ok) return 1;
    ANA_RecordingOff();
    if (rearm) ANA_Arm(0, 1);
    return 0;
}

CommandEntry* ANA_TriggerCommands() {
    // Writable: the Analyzer locks Program and ReProgram where no trigger unit is.
    static CommandEntry kCommands[] = {
        {CMD_SUBCOMMAND, "P", "PROGRAM", " Program ", 0, ANA_ProgramCmd, "emu:a.p"},
        {CMD_SUBCOMMAND, "RP", "REPROGRAM", "ReProgram", 0, ANA_ReProgramCmd, "emu:a.rp"},
        // Hidden: the icd analyser's hold lengths and the probe's timing-control settings.
        {CMD_INCLUDE, nullptr, nullptr, nullptr, CBF_TableValue(ANAICD_TuningCommands()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "timectrl ", CBF_TableValue(ZBTA_TimingCommands()), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return kCommands;
}

void ANA_ResetTriggerFrontEndForTests() {
    g_fileName.clear();
    g_flowEditor.fileKind = g_icdEditor.fileKind = TRIG_FILE_KIND | CBF_FILE_DEFAULTNAME;
}
