// Localisation: one TECLanguage for the program (on the main form) holds the
// current language code and the data of its language file, and knows every
// form's TECFormLanguage; each TECFormLanguage sets its form's captions,
// hints, lists and fonts from the form's record and serves the form's
// numbered texts. Everything runs on the main thread, except the reading of
// numbered texts (LanguageString).
#pragma once

#include "controls/language/languagedata.h"
#include "controls/language/languagesource.h"
#include "controls/language/propertypath.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace qv {

// Misuse of the two components.
class ECLanguageException : public EQVError {
public:
    using EQVError::EQVError;
};

class TECFormLanguage;

class TECLanguage : public QObject {
public:
    // `basePath`: the program's path without extension; the file of a code
    // is basePath + "." + code + ".lrf". Fails when the language instance
    // exists with the same owner.
    explicit TECLanguage(QObject* owner, std::string basePath = DefaultBasePath());
    ~TECLanguage() override;

    // The running program's path without its extension.
    static std::string DefaultBasePath();

    // The stored code; reading it loads the data while none is loaded (the
    // load turns an empty code into "ENU" for the next read).
    std::string GetLanguage();
    // A code that differs ignoring case is stored and applied, then
    // OnLanguageChange is raised; an equal code does nothing.
    void SetLanguage(const std::string& code);
    // Stores the code, loads its file (always, also for an unchanged code)
    // and applies every registered form.
    void ApplyLanguage(const std::string& code);
    // Reads the file of the current code. A missing file, one that cannot be
    // opened, is over 16 MiB or is not of version 16 leaves the data loaded
    // before in force.
    void LoadLanguageFile();
    // Whether the file (or resource) of `code` is there and reads as a
    // language file: what a switch to it would load.
    bool HasLanguageFile(const std::string& code) const;

    void RegisterFormLanguage(TECFormLanguage* component);
    void UnregisterFormLanguage(TECFormLanguage* component);
    // The record of a form key (UTF-8) in the data loaded.
    std::optional<uint32_t> FindFormRecord(std::string_view key) const;

    const TECLanguageData& Data() const { return *FData; }
    // The same, kept alive for its reader while a new file may replace it;
    // the one access that other threads may use (the play thread's device
    // messages read numbered texts).
    std::shared_ptr<const TECLanguageData> SharedData() const;
    // The code page of the data loaded (which may be an earlier language's).
    TQVCodePage DataCodePage() const { return FData->CodePage; }
    bool DataLoaded() const { return FDataLoaded; }
    const std::string& BasePath() const { return FBasePath; }
    // Registered form components with their form keys, in registration order.
    const std::vector<std::pair<std::string, TECFormLanguage*>>& Forms() const { return FForms; }

    // Registering a form loads the data when needed and applies it at once.
    bool AutoLoad = false;
    // The data comes from the program's resource ":/LANGUAGE" + the code in
    // upper case instead of a file.
    bool Inner = false;
    // Raised after the code has changed (and the forms were applied).
    std::function<void(TECLanguage&)> OnLanguageChange;

private:
    std::string FLanguage;
    std::string FBasePath;
    std::shared_ptr<const TECLanguageData> FData = std::make_shared<TECLanguageData>();
    mutable std::mutex FDataLock; // the swap of FData against SharedData
    bool FDataLoaded = false;
    std::vector<std::pair<std::string, TECFormLanguage*>> FForms;
};

// The language instance: the first TECLanguage made, nil while none exists.
TECLanguage* LanguageInstance();

// Numbered text `index` of the record of `formKey`, in UTF-8; empty without
// a language instance, without the record, for an index outside the record's
// texts and for a text over 1024 bytes. Looked up on every call; safe on any
// thread while the language instance lives.
std::string LanguageString(std::string_view formKey, int index);

// What an apply did not do: the paths that set nothing, and how the walk of
// the record ended (a record that is missing counts as complete, with
// Found false).
struct TECApplyReport {
    bool Found = false;
    TECWalkEnd End = TECWalkEnd::Complete;
    std::vector<std::string> Unset;
};

class TECFormLanguage : public QObject {
public:
    // Translates `form`, which owns it; fails without a form.
    explicit TECFormLanguage(QWidget* form);
    ~TECFormLanguage() override;

    QWidget* Form() const { return FForm; }

    const std::string& Language() const { return FLanguage; }
    // A value that differs ignoring case is stored and the form applied.
    void SetLanguage(const std::string& value);
    // Stores the same value without applying (what a form sets while it is
    // being made). Forms store "ENU"; an empty value switches the setting of
    // properties off (numbered texts are still served).
    void SetExLanguage(const std::string& value) { FLanguage = value; }

    // The key of the form's record: FormName, else the form's objectName.
    std::string FormName;
    std::string GetFormKey() const;

    // Called by the form once its controls exist: applies the record.
    void Loaded();
    TECApplyReport ApplyFormLanguage();
    std::string GetLanguageString(int index) const { return LanguageString(GetFormKey(), index); }
    // Nothing is set while Language is empty.
    bool SetPropertyByPath(std::string_view path, const TECLanguageValue& value);

private:
    QWidget* FForm = nullptr;
    std::string FLanguage;
    bool FApplying = false;
};

// A form's language component as the program's forms make it: the form is
// named `formName` (its record's key) and the component's Language is "ENU",
// stored without applying. The form calls Loaded once its controls exist.
TECFormLanguage* CreateFormLanguage(QWidget* form, const char* formName);
// Names a control as the form's record addresses it.
template <class TObject> TObject* Named(TObject* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
// The language component a form owns; nil when it has none.
TECFormLanguage* FormLanguageOf(const QWidget* form);

} // namespace qv
