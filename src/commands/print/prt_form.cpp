// The printer settings form: the three selections as pull-down lists, each beside the choice of
// its destination, and the output file's name with its browse button.
#include <cstring>
#include <string>
#include <vector>

#include "commands/print/prt_job.h"
#include "win/form_builder.h"
#include "win/window.h"

namespace {

// After a selection the lists are rebuilt on this many redraws, so that a choice the command
// changes (a new file type, the next file number) reaches the form.
constexpr int kRebuildRedraws = 5;
constexpr int kListColumn = 12, kListRight = 60;

struct SettingsForm {
    std::vector<FormField> fields;
    std::string choices[3];
    std::string printerCommand;     // the printer choice selects the printer list's current entry
    std::uint8_t destination = 0;   // the marked choice: 0 printer, 1 file, 2 clipboard
    int countdown = 0;
};
SettingsForm g_form;

// What a list shows of an entry: its name, "  (", its description and ")". The unique name
// stands for an entry whose driver repeats an earlier driver's name.
std::string EntryText(const PrinterListEntry& e) {
    return (e.unique.empty() ? e.entry.Name() : e.unique) + "  (" + e.entry.Description() + ")";
}

void BuildChoices() {
    for (int kind = PRT_KIND_PRINTER; kind <= PRT_KIND_CLIP; ++kind) {
        std::string& list = g_form.choices[kind];
        list.clear();
        for (const PrinterListEntry& e : PRT_List(static_cast<PrinterKind>(kind))) {
            if (!list.empty()) list += ',';
            list += EntryText(e);
        }
    }
    const PrinterListEntry* printer = PRT_Selection(PRT_KIND_PRINTER);
    g_form.printerCommand = "PRT. ";
    if (printer) g_form.printerCommand += printer->unique.empty() ? printer->entry.Name() : printer->unique;
    const PrinterDestination d = PRT_Destination();
    g_form.destination = static_cast<std::uint8_t>(d == PRT_TO_OPEN_FILE ? PRT_TO_FILE : d);
}

// A list shows the kind's selection; a chosen entry runs its command with the text up to its first
// blank, the name.
int ListField(const FormField* f, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) {
        if (char* blank = std::strchr(buffer, ' ')) *blank = 0;
        g_form.countdown = kRebuildRedraws;
        return 1;
    }
    const PrinterListEntry* e = PRT_Selection(static_cast<PrinterKind>(f->parameter));
    return WIN_FormFieldText(buffer, state, e ? EntryText(*e) : "");
}

int FileNameField(const FormField*, char* buffer, std::uint8_t* state) {
    if (buffer && *state == 1) g_form.countdown = kRebuildRedraws;
    return WIN_FormFieldText(buffer, state, PRT_FileName());
}

FormField* Build();

void Check() {
    if (g_form.countdown <= 0) return;
    --g_form.countdown;
    Build();
}

// Rebuilding keeps the array where it is (the same number of fields into the kept capacity), so a
// window showing the form keeps its pointer.
FormField* Build() {
    g_form.fields.clear();
    BuildChoices();
    FormBuilder b{g_form.fields};
    b.Radio(0, 0, "Printer", g_form.printerCommand.c_str(), &g_form.destination, PRT_TO_PRINTER);
    b.Text(kListColumn, 0, kListRight, "PRT. ", ListField, PRT_KIND_PRINTER, FORM_ALWAYS, FORM_PULL_DOWN,
           g_form.choices[PRT_KIND_PRINTER].c_str());
    b.Label(kListColumn, 1, "ClipType");
    b.Radio(0, 2, "ClipBoard", "PRT.CB", &g_form.destination, PRT_TO_CLIPBOARD);
    b.Text(kListColumn, 2, kListRight, "PRT.CT ", ListField, PRT_KIND_CLIP, FORM_ALWAYS, FORM_PULL_DOWN,
           g_form.choices[PRT_KIND_CLIP].c_str());
    b.Label(kListColumn, 3, "FileType");
    b.Radio(0, 4, "File", "PRT.FILE", &g_form.destination, PRT_TO_FILE);
    b.Text(kListColumn, 4, kListRight, "PRT.FT ", ListField, PRT_KIND_FILE, FORM_ALWAYS, FORM_PULL_DOWN,
           g_form.choices[PRT_KIND_FILE].c_str());
    b.Text(kListColumn, 5, kListRight - 12, "PRT.FILE ", FileNameField, 0);
    b.Button(kListRight - 10, 5, "browse...", "PRT.FILE *");
    b.Label(kListColumn, 6, "Type");
    return b.Done();
}

}  // namespace

WindowRecord* PRT_OpenSettingsForm() { return WIN_OpenFormWindow(Build(), "PRinTer", -1, Check); }
