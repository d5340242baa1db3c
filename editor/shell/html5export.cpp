/*
 * Turns a page of the active window into HTML text, shows it in a memo and saves it with its music
 * fonts beside it. Start fills the memo and raises PageUnsaved; Save writes the text, drops the
 * flag and copies the fonts; Upload and closing take the same save path while the flag is up. The
 * dialog keeps a reference to the program module and writes its bounds there when destroyed, so
 * the module must outlive it.
 */
#include "editor/shell/html5export.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/export/html5page.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <filesystem>
#include <system_error>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* Section = "FExportHTML5";

// Holds a widget's repaints until it goes, also when an error passes.
struct TUpdatesHeld {
    // Updates are switched on again at the end whatever they were before, so holds on one widget
    // must not be nested: the inner one would end the outer.
    explicit TUpdatesHeld(QWidget& widget) : Widget(widget) { Widget.setUpdatesEnabled(false); }
    ~TUpdatesHeld() { Widget.setUpdatesEnabled(true); }
    QWidget& Widget;
};

// Copies the music-font files the page names from the program folder beside
// the saved page; a file that cannot be copied is reported (the page stays).
void CopyFontFiles(const std::string& programFolder, const std::string& page,
                   const std::function<void(const std::string& target, const std::string& error)>& report) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(page).parent_path();
    for (const std::string& file : Html5FontFiles()) {
        const fs::path source = fs::path(programFolder) / file;
        const fs::path target = folder / file;
        std::error_code error;
        // A page saved into the program folder has the fonts already: source and target are then
        // one file, and copying it onto itself would be reported as a failure.
        if (fs::exists(target, error) && fs::equivalent(source, target, error)) continue;
        error.clear();
        // An older copy is overwritten. A failure is reported and the loop goes on with the next
        // font.
        if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error) || error)
            report(target.string(), error.message());
    }
}

} // namespace

TFExportHTML5::TFExportHTML5(TFProgramModule& main, QWidget* parent) : QDialog(parent), FMain(main) {
    setWindowTitle("HTML5");
    FLExportHTML5 = CreateFormLanguage(this, Section);
    MFile = Named(new QPlainTextEdit(this), "MFile");
    MFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    MFile->setTabStopDistance(MFile->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    BBStart = Named(new QPushButton("Start", this), "BBStart");
    BBSave = Named(new QPushButton("Save", this), "BBSave");
    BBUpload = Named(new QPushButton("Upload", this), "BBUpload");
    BBClose = Named(new QPushButton("Close", this), "BBClose");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BBStart, BBSave, BBUpload}) buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(BBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MFile, 1);
    layout->addLayout(buttons);
    FLExportHTML5->Loaded();
    ApplyFormSkin(this, 0);
    resize(520, 420);
    // Comes after resize(), so that stored bounds have the last word over the 520 by 420 default.
    RestoreBounds(*this, FMain.Store().ReadRegString(Section, "Bounds", std::string()), false);
    UpdateButtons();

    // Message is looked up when an error is reported, not here, so a hook set after construction
    // still counts.
    auto guarded = [this](std::function<void()> handler) {
        return PageDialogHandler(std::move(handler), [this](const std::string& error) {
            (Message ? Message : TQVMessageProc(ShowProgramMessage))(windowTitle().toStdString(), error, mbOk);
        });
    };
    connect(BBStart, &QPushButton::clicked, this, guarded([this] { BBStartClick(); }));
    connect(BBSave, &QPushButton::clicked, this, guarded([this] { BBSaveClick(); }));
    connect(BBUpload, &QPushButton::clicked, this, guarded([this] { BBUploadClick(); }));
    // Goes through reject(), as Escape does in a QDialog, so both ways out save an unsaved page.
    connect(BBClose, &QPushButton::clicked, this, [this] { reject(); });
}

TFExportHTML5::~TFExportHTML5() {
    FMain.Store().WriteRegString(Section, "Bounds", WindowBounds(*this));
}

// The language's string wins; the English text stands in when that is empty. The "%s" is left for
// the caller to fill.
std::string TFExportHTML5::Text(int number) const {
    std::string text = FLExportHTML5->GetLanguageString(number);
    if (!text.empty()) return text;
    switch (number) {
    case 0: return "Save page";
    case 1: return "The file %s already exists. Do you want to replace it?";
    case 2: return "The music font file %s could not be copied beside the page.";
    default: return "";
    }
}

// Nothing calls this by itself: run it after changing PageUnsaved or the memo's text.
void TFExportHTML5::UpdateButtons() {
    BBSave->setEnabled(PageUnsaved);
    BBUpload->setEnabled(!MFile->document()->isEmpty());
}

void TFExportHTML5::BBStartClick() {
    TFFileEditor* editor = FMain.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    // Leaves before anything is touched, so an earlier page and its unsaved state stay.
    if (!window) return;
    {
        // The block ends the hold before the buttons are updated. Without an ExportPageHTML5
        // handler the lines stay empty.
        TUpdatesHeld held(*MFile);
        std::vector<std::string> lines;
        if (FMain.ExportPageHTML5) FMain.ExportPageHTML5(*window, lines, 0, 125, 125);
        SetMemoLines(*MFile, lines);
    }
    PageUnsaved = true;
    UpdateButtons();
    // Overrides UpdateButtons, which would turn Upload off for an empty memo.
    BBUpload->setEnabled(true);
}

bool TFExportHTML5::BBSaveClick() {
    const std::string saved = SaveDialogPage(FMain, this, *MFile, Text(0), Text(1), ChooseSaveFile, Message);
    // No file was written: PageUnsaved and SavedFile keep their values.
    if (saved.empty()) return false;
    SavedFile = saved;
    PageUnsaved = false;
    // The page already counts as saved here, so a font that fails to copy brings a message but the
    // result is still true.
    CopyFontFiles(FMain.ProgramFolder(), saved, [this](const std::string& target, const std::string& error) {
        std::string text = Text(2);
        // A translation without "%s" is shown as it is; replace() at npos would throw.
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, target);
        (Message ? Message : TQVMessageProc(ShowProgramMessage))(windowTitle().toStdString(), text + "\n" + error,
                                                                mbOk);
    });
    UpdateButtons();
    return true;
}

void TFExportHTML5::BBUploadClick() {
    if (PageUnsaved) BBSaveClick();
}

void TFExportHTML5::reject() {
    // Runs before QDialog::reject() hides the dialog.
    SaveBeforeClosing(FClosing, PageUnsaved, [this] { BBSaveClick(); });
    QDialog::reject();
}

} // namespace qv
