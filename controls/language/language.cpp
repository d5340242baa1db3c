/*
 * Brings a language's data into memory and applies its texts and fonts to the widgets of
 * registered forms. The first TECLanguage made becomes the shared instance; form components made
 * earlier wait in a pending list that its constructor takes over. A change of code runs from
 * SetLanguage through ApplyLanguage and LoadLanguageFile to each form's ApplyFormLanguage, which
 * finds the record by form key and passes its values to SetPropertyByPath. Loaded data is not
 * altered but replaced as a whole under a mutex, so a reader holding the shared pointer keeps one
 * consistent block.
 */
#include "controls/language/language.h"

#include "model/routines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

TECLanguage* GInstance = nullptr;

// Form components made while no TECLanguage exists, in creation order.
std::vector<TECFormLanguage*>& Pending() {
    static std::vector<TECFormLanguage*> pending;
    return pending;
}

// The whole file, or nothing when it is missing, cannot be opened or is over
// the limit.
std::optional<QByteArray> ReadLanguageSource(const QString& name, bool resource) {
    if (!resource) {
        const QFileInfo info(name);
        if (!info.isFile()) return std::nullopt;
    }
    QFile file(name);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > LanguageFileLimit) return std::nullopt;
    // Asking for one byte past the limit shows a file that grew after the size check without
    // reading all of it.
    QByteArray bytes = file.read(LanguageFileLimit + 1);
    if (bytes.size() > LanguageFileLimit) return std::nullopt;
    return bytes;
}

} // namespace

TECLanguage* LanguageInstance() {
    return GInstance;
}

std::string LanguageString(std::string_view formKey, int index) {
    const TECLanguage* language = LanguageInstance();
    if (!language) return {};
    // The text found below is a view into this block, so the pointer must be held until the view
    // has been converted.
    const std::shared_ptr<const TECLanguageData> data = language->SharedData();
    const auto record = data->FindFormRecord(Utf8ToAnsi(formKey, data->CodePage));
    if (!record) return {};
    const auto text = data->NumberedText(*record, index);
    return text ? AnsiToUtf8(*text, data->CodePage) : std::string();
}

// --- TECLanguage -----------------------------------------------------------------

TECLanguage::TECLanguage(QObject* owner, std::string basePath)
    : QObject(owner), FBasePath(std::move(basePath)) {
    // Two components without an owner also count as having the same owner. One with a different
    // owner is made but stays passive: it neither becomes the instance nor takes the pending
    // forms.
    if (GInstance && GInstance->parent() == owner)
        throw ECLanguageException("Component TECLanguage already exists on that form");
    if (GInstance) return;
    GInstance = this;
    std::vector<TECFormLanguage*> pending;
    // The list is emptied before the components are registered. AutoLoad is still false during
    // construction, so registering only records them; their texts come with a later apply.
    pending.swap(Pending());
    for (TECFormLanguage* component : pending)
        RegisterFormLanguage(component);
}

TECLanguage::~TECLanguage() {
    // Only the instance itself gives the place up: a second component going
    // away leaves the program's localisation working.
    if (GInstance == this) GInstance = nullptr;
}

std::string TECLanguage::DefaultBasePath() {
    if (!QCoreApplication::instance()) return {};
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString suffix = program.suffix();
    QString path = program.filePath();
    // The extra character is the dot: "/opt/player.exe" has the suffix "exe", loses 4 characters
    // and gives "/opt/player". Only the last suffix goes.
    if (!suffix.isEmpty()) path.chop(suffix.size() + 1);
    return path.toStdString();
}

std::string TECLanguage::GetLanguage() {
    const std::string code = FLanguage;
    // A failed load leaves FDataLoaded false, so the next read tries again.
    if (!FDataLoaded) LoadLanguageFile();
    return code;
}

void TECLanguage::SetLanguage(const std::string& code) {
    if (SameText(code, FLanguage)) return;
    FLanguage = code;
    ApplyLanguage(code);
    // Raised even when no file could be loaded for the new code; the forms were then applied from
    // the data already in force.
    if (OnLanguageChange) OnLanguageChange(*this);
}

void TECLanguage::ApplyLanguage(const std::string& code) {
    FLanguage = code;
    LoadLanguageFile();
    // A form made or freed by another form's apply is not visited twice.
    const auto forms = FForms;
    for (const auto& [key, component] : forms) {
        // Walking a copy keeps the loop valid while handlers change FForms. The copied pointer may
        // belong to a freed component, so it is only compared with the live list until it is found
        // there.
        const bool registered = std::any_of(FForms.begin(), FForms.end(),
                                            [&](const auto& entry) { return entry.second == component; });
        if (registered) component->ApplyFormLanguage();
    }
}

bool TECLanguage::HasLanguageFile(const std::string& code) const {
    if (code.empty()) return false;
    // With base path "/opt/player" the code "DEU" names "/opt/player.DEU.lrf"; with Inner set,
    // "deu" names the resource ":/LANGUAGEDEU". LoadLanguageFile must build the same names for the
    // answer to hold.
    const std::optional<QByteArray> bytes =
        Inner ? ReadLanguageSource(QStringLiteral(":/LANGUAGE") + QString::fromStdString(code).toUpper(), true)
              : ReadLanguageSource(QString::fromStdString(FBasePath + "." + code + ".lrf"), false);
    return bytes && TECLanguageData::FromFile(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
}

void TECLanguage::LoadLanguageFile() {
    if (FLanguage.empty()) FLanguage = "ENU";
    const std::optional<QByteArray> bytes =
        Inner ? ReadLanguageSource(QStringLiteral(":/LANGUAGE") + QString::fromStdString(FLanguage).toUpper(),
                                   true)
              : ReadLanguageSource(QString::fromStdString(FBasePath + "." + FLanguage + ".lrf"), false);
    if (!bytes) return;
    std::optional<TECLanguageData> data =
        TECLanguageData::FromFile(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
    if (!data) return;
    // Set before the data is shared, since it is const from then on. Readers thus get a block
    // together with the code page that decodes it, even if FLanguage has moved on after a failed
    // load.
    data->CodePage = LanguageCodePage(FLanguage);
    auto loaded = std::make_shared<const TECLanguageData>(std::move(*data));
    {
        // Reading and parsing are done by now, so other threads wait only for the pointer
        // exchange. The old block lives until its last reader lets go.
        const std::lock_guard<std::mutex> lock(FDataLock);
        FData = std::move(loaded);
    }
    FDataLoaded = true;
}

void TECLanguage::RegisterFormLanguage(TECFormLanguage* component) {
    if (!component) return;
    if (!FDataLoaded && AutoLoad) LoadLanguageFile();
    // The key is a copy taken at registration. A FormName set later does not change this entry,
    // but ApplyFormLanguage asks for the key afresh and follows it.
    FForms.emplace_back(component->GetFormKey(), component);
    if (AutoLoad) component->ApplyFormLanguage();
}

void TECLanguage::UnregisterFormLanguage(TECFormLanguage* component) {
    const auto at = std::find_if(FForms.begin(), FForms.end(),
                                 [component](const auto& entry) { return entry.second == component; });
    if (at != FForms.end()) FForms.erase(at);
}

std::optional<uint32_t> TECLanguage::FindFormRecord(std::string_view key) const {
    // Reads FData without the lock, which relies on being called from the main thread, where the
    // data is replaced.
    return FData->FindFormRecord(Utf8ToAnsi(key, FData->CodePage));
}

std::shared_ptr<const TECLanguageData> TECLanguage::SharedData() const {
    const std::lock_guard<std::mutex> lock(FDataLock);
    return FData;
}

// --- TECFormLanguage -------------------------------------------------------------

TECFormLanguage::TECFormLanguage(QWidget* form) : QObject(form), FForm(form) {
    if (!form) throw ECLanguageException("Owner is not defined or wrong");
    if (TECLanguage* language = LanguageInstance())
        language->RegisterFormLanguage(this);
    else
        Pending().push_back(this);
}

TECFormLanguage::~TECFormLanguage() {
    if (TECLanguage* language = LanguageInstance()) {
        language->UnregisterFormLanguage(this);
    } else {
        auto& pending = Pending();
        // A component whose language instance went away first is no longer in either list, and the
        // erase then removes nothing.
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
}

void TECFormLanguage::SetLanguage(const std::string& value) {
    if (SameText(value, FLanguage)) return;
    FLanguage = value;
    ApplyFormLanguage();
}

std::string TECFormLanguage::GetFormKey() const {
    return !FormName.empty() ? FormName : FForm->objectName().toStdString();
}

void TECFormLanguage::Loaded() {
    FApplying = true;
    FApplying = false;
    ApplyFormLanguage();
}

TECApplyReport TECFormLanguage::ApplyFormLanguage() {
    TECApplyReport report;
    const TECLanguage* language = LanguageInstance();
    if (FApplying || !language) return report;
    const auto record = language->FindFormRecord(GetFormKey());
    if (!record) return report;
    report.Found = true;
    // The walk keeps its data alive, so a handler of a changed control that
    // loads another language cannot pull the block away under it.
    const std::shared_ptr<const TECLanguageData> data = language->SharedData();
    const TQVCodePage codePage = data->CodePage;
    const auto text = [codePage](std::string_view bytes) {
        return QString::fromStdString(AnsiToUtf8(bytes, codePage));
    };
    // One value is reused for the whole walk. Fields of an earlier entry can remain in it, so only
    // the field that Kind names is meaningful.
    TECLanguageValue value;
    report.End = data->WalkEntries(*record, [&](const TECLanguageEntry& entry) {
        switch (entry.Kind) {
        case ekText:
        case ekText10:
            value.Kind = TECLanguageValue::Text;
            value.String = text(entry.Text);
            break;
        case ekLines:
            value.Kind = TECLanguageValue::Lines;
            value.List.clear();
            for (std::string_view line : entry.Lines)
                value.List.push_back(text(line));
            break;
        case ekFont:
            // A new font: only name, character set and size come from the entry.
            value.Kind = TECLanguageValue::Font;
            value.FontValue = QFont(text(entry.Text));
            // Size 0 keeps the default size of a new QFont, as setPointSize needs a value above
            // zero.
            if (entry.Size > 0) value.FontValue.setPointSize(entry.Size);
            break;
        default:
            // Kinds without a value are passed over and not reported as unset.
            return;
        }
        const std::string path = AnsiToUtf8(entry.Path, codePage);
        // A path that sets nothing is noted and the walk goes on, so one absent control does not
        // cost the form its other texts.
        if (!SetPropertyByPath(path, value)) report.Unset.push_back(path);
    });
    return report;
}

bool TECFormLanguage::SetPropertyByPath(std::string_view path, const TECLanguageValue& value) {
    if (FLanguage.empty()) return false;
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // namespace function.
    return qv::SetPropertyByPath(*FForm, path, value);
}

TECFormLanguage* CreateFormLanguage(QWidget* form, const char* formName) {
    // The name has to be set before the component is made, because its constructor registers it
    // under the key it has at that moment.
    if (form) form->setObjectName(QString::fromUtf8(formName));
    auto* component = new TECFormLanguage(form);
    // The Language is empty while the constructor runs, so an apply triggered by registration sets
    // no property. Storing the code without applying leaves the first real setting to Loaded, when
    // the controls exist.
    component->SetExLanguage("ENU");
    return component;
}

TECFormLanguage* FormLanguageOf(const QWidget* form) {
    if (!form) return nullptr;
    // Looks at direct children only and returns the first match in child order.
    for (QObject* child : form->children())
        if (auto* component = dynamic_cast<TECFormLanguage*>(child)) return component;
    return nullptr;
}

} // namespace qv
