// The Help menu and the links out of the editor: the help viewer (F1,
// Contents, References), the quick tour and the manual, the maker's pages,
// the score-book viewer; the URL opener and program starter they share.
#include "editor/shell/menuitems.h"
#include "editor/shell/programmodule.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helpviewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QProcess>

#include <filesystem>

namespace qv {

namespace {

// The score-book viewer beside the editor.
constexpr const char* ViewerProgram = "QuavertonePagora";

// The object name is Latin-1 and separate from the caption, so an item can still be found by name
// when its caption changes.
TECMenuItem* AddItem(TECMenuItem* parent, const char* name, const QString& caption) {
    TECMenuItem* item = parent->AddNew(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// The owner becomes the action's QObject parent and deletes it. The caption is read as UTF-8, the
// object name as Latin-1.
QAction* MakeAction(QObject* owner, const char* name, const char* caption) {
    auto* action = new QAction(owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setText(QString::fromUtf8(caption));
    return action;
}

} // namespace

// Gives ENU both when there is no language object and when its code is empty, so callers that pick
// files, links or menu entries by language always have a code to work with.
std::string TFProgramModule::InterfaceLanguageCode() const {
    TECLanguage* language = LanguageInstance();
    const std::string code = language ? language->GetLanguage() : std::string();
    return code.empty() ? std::string("ENU") : code;
}

// Needs the main menu and AQuickTour to exist already: it adds to the one and sets the text of the
// other. It is meant to run once, as each run appends another Help menu and inserts the File
// entries again.
void TFProgramModule::CreateHelpCommands() {
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    StartProgram = [](const std::string& program) {
        QProcess::startDetached(QString::fromStdString(program), QStringList());
    };
    // Goes through the OpenUrl member at the time of the click instead of copying it, so replacing
    // OpenUrl later also redirects the web links.
    WebLinks.OpenUrl = [this](const QUrl& url) {
        if (OpenUrl) OpenUrl(url);
    };
    // Every handler here reports what it throws; none leaves the event.
    const auto guarded = [this](auto run) {
        // The handler outlives this function, so run is held by value; a reference to it would
        // dangle by the first click.
        return [this, run] {
            try {
                run();
            } catch (const std::exception& error) {
                const std::string caption = LanguageString("FProgramModule", 13);
                ShowMessage(caption.empty() ? "Quavertone" : caption, error.what(), 0, mbOk);
            }
        };
    };

    // Menu items pass themselves to OnClick, while guarded handlers take no argument; this drops
    // the item and keeps the error reporting.
    const auto clicked = [guarded](auto run) {
        auto call = guarded(run);
        return [call](TECMenuItem*) { call(); };
    };

    AContents = MakeAction(this, "AContents", "Contents");
    AContents->setShortcut(QKeySequence(Qt::Key_F1));
    AContents->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only through a widget the action belongs to. Adding it to the main window
    // makes F1 act whenever that window is active, without the menu being open.
    addAction(AContents);
    AReferences = MakeAction(this, "AReferences", "References");
    ADocumentation = MakeAction(this, "ADocumentation", "Manual");
    AAbout = MakeAction(this, "AAbout", "About...");
    AExamples = MakeAction(this, "AExamples", "Examples");
    AQuickTour->setText(QStringLiteral("Quick tour"));
    connect(AContents, &QAction::triggered, this, guarded([this] { ShowHelpContents(); }));
    connect(AReferences, &QAction::triggered, this, guarded([this] { ShowHelpTopic("References/NewComposition"); }));
    connect(AQuickTour, &QAction::triggered, this, guarded([this] { AQuickTourExecute(); }));
    connect(ADocumentation, &QAction::triggered, this, guarded([this] { ADocumentationExecute(); }));
    connect(AAbout, &QAction::triggered, this, guarded([this] { AAboutExecute(); }));
    connect(AExamples, &QAction::triggered, this, guarded([this] { AExamplesExecute(); }));

    TECMenuItem* bar = MMProgramModule->Item();
    // Stays open until the File entries are in as well, so the changes to both menus fall within
    // one update. The EndUpdate below must be reached.
    bar->BeginUpdate();
    MIHelp = AddItem(bar, "MIHelp", QStringLiteral("&Help"));
    for (QAction* action : {AContents, AReferences, AQuickTour, ADocumentation}) AddActionItem(MIHelp, action);
    // The item is first made without a name, then named MI plus the link's own name from the
    // table, which also gives the caption.
    const auto linkItem = [&](TECMenuItem* menu, TQVWebLink link) {
        const TQVWebLinkInfo& info = TQVWebLinks::Infos()[link];
        TECMenuItem* item = AddItem(menu, "", QString::fromUtf8(info.Caption));
        item->setObjectName(QStringLiteral("MI") + QString::fromLatin1(info.Name));
        return item;
    };
    MIForum = linkItem(MIHelp, wlForum);
    MIOnlineHelp = linkItem(MIHelp, wlOnlineHelp);
    MIOpenBook = linkItem(MIHelp, wlTextbooks);
    // Replaces the caption from the table. The text can be fixed in Russian because UpdateWebLinks
    // shows this item for RUS and UKR only.
    MIOpenBook->SetCaption(QString::fromUtf8("Учебные пособия"));
    MIMusicSoftware = linkItem(MIHelp, wlMusicSoftware);
    AddActionItem(MIHelp, AExamples);
    AddActionItem(MIHelp, AAbout);
    MIForum->OnClick = clicked([this] { WebLinks.Open(wlForum); });
    MIOnlineHelp->OnClick = clicked([this] { WebLinks.Open(wlOnlineHelp); });
    MIOpenBook->OnClick = clicked([this] { WebLinks.Open(wlTextbooks); });
    // The language is read at each click, so the page follows a language switch without rewiring.
    MIMusicSoftware->OnClick =
        clicked([this] { WebLinks.Open(TQVWebLinks::MusicSoftwareFor(InterfaceLanguageCode())); });

    // The File menu's way out: before Exit.
    TECMenuItem* file = bar->Find(QStringLiteral("File"));
    // Starts at the end of the menu and moves to Exit if that is found. With Exit at index 5 of 6
    // items, the four entries go in at 5, 6, 7 and 8 and Exit ends up at 9; without Exit they are
    // appended from 6.
    int at = file ? file->GetCount() : 0;
    for (int i = 0; file && i < file->GetCount(); ++i)
        if (file->GetItem(i)->objectName() == QLatin1String("MIExit")) at = i;
    if (file) {
        MIScan = file->Insert(at++, QString::fromUtf8(TQVWebLinks::Infos()[wlScan].Caption));
        MIScan->setObjectName(QStringLiteral("MIScan"));
        MIConverter = file->Insert(at++, QString::fromUtf8(TQVWebLinks::Infos()[wlConverter].Caption));
        MIConverter->setObjectName(QStringLiteral("MIConverter"));
        MIBook = file->Insert(at++, QStringLiteral("Make Music eBook"));
        MIBook->setObjectName(QStringLiteral("MIBook"));
        MIFExamples = file->Insert(at++, QStringLiteral("Examples"));
        MIFExamples->setObjectName(QStringLiteral("MIFExamples"));
        MIScan->OnClick = clicked([this] { WebLinks.Open(wlScan); });
        MIConverter->OnClick = clicked([this] { WebLinks.Open(wlConverter); });
        MIBook->OnClick = clicked([this] { MIBookClick(); });
        MIFExamples->OnClick = clicked([this] { MIFExamplesClick(); });
    }
    bar->EndUpdate();

    // The language decides the textbooks and the product page.
    if (FLanguageSwitch) FLanguageSwitch->OnOpenBookVisible = [this](bool) { UpdateWebLinks(); };
    // Sets the visibility for the language at start; later switches come through the handler
    // above. It must follow the creation of the items and of ADocumentation.
    UpdateWebLinks();

    // Every library's help buttons and F1 keys end here.
    SetShowHelpTopicHook([this](const std::string& topic) { ShowHelpTopic(topic); });
    ShowHelpTopicHook = [this](const std::string& topic) { ShowHelpTopic(topic); };
}

void TFProgramModule::UpdateWebLinks() {
    const std::string code = InterfaceLanguageCode();
    // Accepts null, as the File entries are not made when there is no File menu.
    const auto show = [](TECMenuItem* item, bool visible) {
        if (item) item->SetVisible(visible);
    };
    show(MIForum, WebLinks.Offered(wlForum));
    show(MIOnlineHelp, WebLinks.Offered(wlOnlineHelp));
    show(MIOpenBook, (code == "RUS" || code == "UKR") && WebLinks.Offered(wlTextbooks));
    show(MIMusicSoftware, WebLinks.Offered(TQVWebLinks::MusicSoftwareFor(code)));
    show(MIScan, WebLinks.Offered(wlScan));
    show(MIConverter, WebLinks.Offered(wlConverter));
    ADocumentation->setVisible(WebLinks.Offered(TQVWebLinks::ManualFor(code)));
    std::error_code error;
    // The folder and the name are joined as they are, so FProgramFolder must end with a separator.
    // The overload with an error code returns false instead of throwing, which hides the entry
    // when the file cannot be examined.
    show(MIBook, std::filesystem::is_regular_file(FProgramFolder + ViewerProgram, error));
}

TFHelpViewer* TFProgramModule::HelpViewer() const { return FHelpViewer.data(); }

void TFProgramModule::ShowHelpContents() { ShowHelpTopic("Introduction"); }

// The viewer is made at the first request and reused while it exists, with the main window as its
// parent.
void TFProgramModule::ShowHelpTopic(const std::string& topic) {
    if (!FHelpViewer) {
        FHelpViewer = new TFHelpViewer(this);
        FHelpViewer->OpenUrl = [this](const QUrl& url) {
            if (OpenUrl) OpenUrl(url);
        };
    }
    // Asked from a dialog open over the main window (its Help button or F1):
    // the viewer opens above that dialog and can be read while it is open.
    QWidget* asking = QApplication::activeModalWidget();
    // The folder is worked out anew for each topic, so a language switch takes effect at the next
    // request. The asking widget is null when no modal dialog is open.
    FHelpViewer->ShowTopic(HelpTreeFolder(FProgramFolder, InterfaceLanguageCode()), topic, asking);
    // The help bubble stays on top: it keeps clear of the viewer (and of
    // its close button) while the viewer is open.
    if (FHelperModule) FHelperModule->Avoid(FHelpViewer);
}

void TFProgramModule::AQuickTourExecute() {
    const std::string file = LanguageFileName(TQVLanguageFamily::QuickTour, InterfaceLanguageCode(), FProgramFolder);
    // fromLocalFile escapes characters such as # or % in the path, which would otherwise be read
    // as parts of a URL.
    if (OpenUrl) OpenUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void TFProgramModule::ADocumentationExecute() { WebLinks.Open(TQVWebLinks::ManualFor(InterfaceLanguageCode())); }

void TFProgramModule::MIBookClick() {
    const std::string program = FProgramFolder + ViewerProgram;
    std::error_code error;
    // Checked again at the click, since the file may have gone after the menu was last updated;
    // nothing is started then.
    if (StartProgram && std::filesystem::is_regular_file(program, error)) StartProgram(program);
}

} // namespace qv
