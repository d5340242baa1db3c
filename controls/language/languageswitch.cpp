#include "controls/language/languageswitch.h"

#include "controls/language/language.h"
#include "model/routines.h"

#include <QAction>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// The table's spelling of one of the nine codes; null for any other code.
const char* InterfaceCode(std::string_view code) {
    for (const TQVInterfaceLanguage& language : InterfaceLanguages)
        if (SameText(std::string(code), language.Code)) return language.Code;
    return nullptr;
}

// The order in which the first start tests the desktop's languages.
constexpr std::array<std::pair<const char*, const char*>, 8> DefaultLanguageTable = {{
    {"ru", "RUS"},
    {"de", "DEU"},
    {"fr", "FRA"},
    {"it", "ITA"},
    {"uk", "UKR"},
    {"pl", "PLK"},
    {"es", "ESP"},
    {"da", "DAN"},
}};
constexpr int UiLanguagesLooked = 64;

bool Exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

} // namespace

bool IsInterfaceLanguage(std::string_view code) {
    return InterfaceCode(code) != nullptr;
}

std::string DefaultInterfaceLanguage(const QStringList& uiLanguages) {
    const qsizetype looked = std::min<qsizetype>(uiLanguages.size(), UiLanguagesLooked);
    for (const auto& [primary, code] : DefaultLanguageTable) {
        for (qsizetype i = 0; i < looked; ++i) {
            // "de-AT", "de_DE" and "de" all name German.
            const QString& name = uiLanguages[i];
            qsizetype end = 0;
            while (end < name.size() && name[end] != u'-' && name[end] != u'_')
                ++end;
            if (name.left(end).compare(QLatin1String(primary), Qt::CaseInsensitive) == 0) return code;
        }
    }
    return "ENU";
}

std::string StartInterfaceLanguage(std::string_view stored, const QStringList& uiLanguages) {
    const char* code = InterfaceCode(stored);
    return code ? code : DefaultInterfaceLanguage(uiLanguages);
}

std::string LanguageFileName(TQVLanguageFamily family, std::string_view code,
                             const std::string& programFolder, std::string_view page) {
    const std::string folder =
        programFolder.empty() || programFolder.back() == '/' ? programFolder : programFolder + "/";
    const std::string c(code);
    std::string file, fallback;
    // Help in Ukrainian falls back to the Russian help, any other to English.
    const std::string helpFallback = c == "UKR" ? "RUS" : "ENU";
    switch (family) {
    case TQVLanguageFamily::HtmlHelp:
        file = "Quavertone7." + c + ".chm";
        fallback = "Quavertone7." + helpFallback + ".chm";
        break;
    case TQVLanguageFamily::HelperContainer:
        file = "Quavertone7." + c + ".xcf";
        fallback = "Quavertone7." + helpFallback + ".xcf";
        break;
    case TQVLanguageFamily::HelpPanel:
        file = "HotKeys." + c + ".xcf";
        fallback = "HotKeys." + helpFallback + ".xcf";
        break;
    case TQVLanguageFamily::TutorialPage:
        file = "Teacher/" + std::string(page) + "." + c + ".xcf";
        fallback = "Teacher/" + std::string(page) + (SameText(c, "UKR") ? ".rus.xcf" : ".enu.xcf");
        break;
    case TQVLanguageFamily::NewsFeed:
        file = "News/tessaline_news_" + c + ".rss";
        fallback = "News/tessaline_news.rss";
        break;
    case TQVLanguageFamily::Examples:
        file = "DemoFiles/Examples." + c + ".sfd";
        fallback = "DemoFiles/Examples.ENU.sfd";
        break;
    case TQVLanguageFamily::QuickTour:
        file = "QuickTour/" +
               std::string(c == "RUS"   ? "Russian"
                           : c == "DEU" ? "Deutsch"
                                        : "English") +
               "/Tour1.html";
        fallback = "QuickTour/English/Tour1.html";
        break;
    }
    return Exists(folder + file) ? folder + file : folder + fallback;
}

// --- TQVLanguageSwitch -----------------------------------------------------------------------------

TQVLanguageSwitch::TQVLanguageSwitch(TECLanguage& language, QObject* owner, std::string programFolder)
    : FLanguage(language), FProgramFolder(std::move(programFolder)) {
    for (size_t i = 0; i < InterfaceLanguages.size(); ++i) {
        auto* action = new QAction(owner);
        action->setObjectName(QString::fromLatin1(InterfaceLanguages[i].Action));
        action->setText(QString::fromLatin1(InterfaceLanguages[i].Caption));
        action->setCheckable(true);
        const std::string code = InterfaceLanguages[i].Code;
        FConnections[i] =
            QObject::connect(action, &QAction::triggered, action, [this, code] { SetProgramLanguage(code); });
        FActions[i] = action;
    }
    FLanguage.OnLanguageChange = [this](TECLanguage&) { LanguageChanged(); };
}

TQVLanguageSwitch::~TQVLanguageSwitch() {
    FLanguage.OnLanguageChange = nullptr;
    // The actions belong to the owner (which may be gone already); they stop
    // calling a switch that is gone.
    for (const QMetaObject::Connection& connection : FConnections)
        QObject::disconnect(connection);
}

QAction* TQVLanguageSwitch::Action(std::string_view code) const {
    for (size_t i = 0; i < InterfaceLanguages.size(); ++i)
        if (code == InterfaceLanguages[i].Code) return FActions[i];
    return nullptr;
}

bool TQVLanguageSwitch::Offered(const std::string& code) const {
    // English is the forms' own language: it needs no file.
    return code == "ENU" || FLanguage.HasLanguageFile(code);
}

void TQVLanguageSwitch::SetProgramLanguage(const std::string& wanted) {
    // A language whose file is missing would leave every text as it is
    // while its command is ticked: the language in force stays.
    const std::string code = Offered(wanted) ? wanted : FLanguage.GetLanguage();
    for (size_t i = 0; i < InterfaceLanguages.size(); ++i) {
        QAction* action = FActions[i];
        action->setChecked(code == InterfaceLanguages[i].Code);
        QFont font = action->font();
        font.setUnderline(action->isChecked());
        action->setFont(font);
    }
    FLanguage.SetLanguage(code);
    if (OnStoreLanguage) OnStoreLanguage(FLanguage.GetLanguage());
}

void TQVLanguageSwitch::Start(const std::string& wanted) {
    // A language without its file (the desktop's or the stored one) starts
    // in English.
    const std::string code = Offered(wanted) ? wanted : std::string("ENU");
    // English first, so that a language whose file cannot be read keeps English.
    if (!SameText(code, "ENU")) FLanguage.ApplyLanguage("ENU");
    FLanguage.ApplyLanguage(code);
    SetProgramLanguage(code);
    ShowHelper(code);
    ShowOpenBook(code);
}

void TQVLanguageSwitch::LanguageChanged() {
    if (OnRepaintMenuBar) OnRepaintMenuBar();
    if (OnUpdateNewsButton) OnUpdateNewsButton();
    if (OnReloadHelper) OnReloadHelper();
    if (OnLoadHelpPanel) OnLoadHelpPanel();
    const std::string code = FLanguage.GetLanguage();
    ShowHelper(code);
    if (OnRepaintHelper) OnRepaintHelper();
    ShowOpenBook(code);
}

void TQVLanguageSwitch::ShowHelper(const std::string& code) {
    // Only the language's own container or the English one count (the
    // bubble itself would also take the Russian one for Ukrainian).
    FHelperVisible = Exists(FProgramFolder + "/Quavertone7." + code + ".xcf") ||
                     Exists(FProgramFolder + "/Quavertone7.ENU.xcf");
    if (OnHelperVisible) OnHelperVisible(FHelperVisible);
}

void TQVLanguageSwitch::ShowOpenBook(const std::string& code) {
    FOpenBookVisible = code == "RUS" || code == "UKR";
    if (OnOpenBookVisible) OnOpenBookVisible(FOpenBookVisible);
}

} // namespace qv
