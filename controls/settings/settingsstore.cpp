/*
 * Reads and writes typed settings as text in one INI file through a single QSettings object. Every
 * typed read goes through ReadText and falls back to the caller's default when the value is
 * absent, refused or not convertible. Writes and deletions change the QSettings object and then
 * call Changed, which commits at once or, inside a batch, leaves the commit to the outermost
 * EndBatch. FDirty carries pending changes between these steps, and a failed commit sets it again.
 */
#include "controls/settings/settingsstore.h"

#include "model/routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cassert>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qv {

namespace {

// QSettings takes the part before the slash as the INI group, so section "Play" and name "Volume"
// give the line Volume= under [Play].
QString Key(const std::string& section, const std::string& name) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(name);
}

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Without a precision argument to_chars writes the shortest text that reads back as the same
// double, whatever the locale: 0.1 becomes "0.1". The buffer is ample for that form.
std::string FloatToSettingsText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The whole text must be one finite number: "2.5" passes, while "2.5x", " 2.5", "inf" and the
// empty text give nullopt. The plus sign is skipped by hand because from_chars does not accept
// one.
std::optional<double> SettingsTextToFloat(const std::string& text) {
    const char* begin = text.data();
    const char* const end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

TQVSettingsStore::TQVSettingsStore(const std::string& fileName)
    : FFileName(fileName),
      FSettings(std::make_unique<QSettings>(QString::fromStdString(fileName), QSettings::IniFormat)),
      FThread(std::this_thread::get_id()) {
    FDamaged = FSettings->status() == QSettings::FormatError;
}

// Changes can still be pending here when a batch was left open or the last commit failed.
TQVSettingsStore::~TQVSettingsStore() {
    if (FDirty) Commit();
}

std::string TQVSettingsStore::ProgramFileName() {
    // The folder QStandardPaths::AppConfigLocation names for organisation
    // "Quavertone" and application "Quavertone7", whatever names the running
    // application carries.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (config + QStringLiteral("/Quavertone/Quavertone7/Quavertone7.ini")).toStdString();
}

// The limit counts UTF-8 bytes, while the loop looks at UTF-16 units. Control characters are
// refused, tab and line break among them; the empty text passes. Both reading and writing of text
// apply this check.
bool TQVSettingsStore::IsStorableText(const std::string& text) {
    if (text.size() > MaxSettingsStringBytes) return false;
    const QString q = QString::fromStdString(text);
    for (const QChar c : q) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return false;
    }
    return true;
}

void TQVSettingsStore::CheckThread() const {
    assert(std::this_thread::get_id() == FThread && "the settings store is used on the main thread only");
}

std::optional<std::string> TQVSettingsStore::ReadText(const std::string& section,
                                                      const std::string& name) const {
    CheckThread();
    const QVariant value = FSettings->value(Key(section, name));
    std::string text;
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString().toStdString();
        break;
    // An unquoted value with commas reads as a list: its text is the list's.
    case QMetaType::QStringList:
        text = value.toStringList().join(QLatin1Char(',')).toStdString();
        break;
    case QMetaType::QByteArray:
        text = value.toByteArray().toStdString();
        break;
    // A missing key reads as an invalid QVariant and ends here, so callers see it just like a
    // value of an unexpected type.
    default:
        return std::nullopt;
    }
    if (!IsStorableText(text)) return std::nullopt;
    return text;
}

bool TQVSettingsStore::ValueExists(const std::string& section, const std::string& name) const {
    CheckThread();
    return FSettings->contains(Key(section, name));
}

std::string TQVSettingsStore::ReadRegString(const std::string& section, const std::string& name,
                                            const std::string& defaultValue) const {
    return ReadText(section, name).value_or(defaultValue);
}

int32_t TQVSettingsStore::ReadRegInteger(const std::string& section, const std::string& name,
                                         int32_t defaultValue) const {
    const std::optional<std::string> text = ReadText(section, name);
    return text ? StrToIntDefault(*text, defaultValue) : defaultValue;
}

double TQVSettingsStore::ReadRegFloat(const std::string& section, const std::string& name,
                                      double defaultValue) const {
    const std::optional<std::string> text = ReadText(section, name);
    if (!text) return defaultValue;
    return SettingsTextToFloat(*text).value_or(defaultValue);
}

bool TQVSettingsStore::ReadRegBool(const std::string& section, const std::string& name,
                                   bool defaultValue) const {
    const std::optional<std::string> text = ReadText(section, name);
    if (!text) return defaultValue;
    if (SameText(*text, "true")) return true;
    if (SameText(*text, "false")) return false;
    // An integer as the old files kept Booleans: any but 0 is true.
    const int32_t number = StrToIntDefault(*text, 0);
    // Parsing twice with different fallbacks tells a real number from unreadable text. "2" gives 2
    // both times and reads as true; "maybe" gives 0 and then 1, so the default is returned.
    if (number != StrToIntDefault(*text, 1)) return defaultValue;
    return number != 0;
}

double TQVSettingsStore::ReadRegDateTime(const std::string& section, const std::string& name,
                                         double defaultValue) const {
    return ReadRegFloat(section, name, defaultValue);
}

void TQVSettingsStore::WriteText(const std::string& section, const std::string& name,
                                 const std::string& text) {
    CheckThread();
    FSettings->setValue(Key(section, name), QString::fromStdString(text));
    Changed();
}

void TQVSettingsStore::WriteRegString(const std::string& section, const std::string& name,
                                      const std::string& value) {
    // A refused text is dropped without a report, and the value stored before stays.
    if (!IsStorableText(value)) return;
    WriteText(section, name, value);
}

void TQVSettingsStore::WriteRegInteger(const std::string& section, const std::string& name, int32_t value) {
    WriteText(section, name, std::to_string(value));
}

void TQVSettingsStore::WriteRegFloat(const std::string& section, const std::string& name, double value) {
    // SettingsTextToFloat would refuse an infinity or NaN on the next read, so neither is stored.
    if (!std::isfinite(value)) return;
    WriteText(section, name, FloatToSettingsText(value));
}

void TQVSettingsStore::WriteRegBool(const std::string& section, const std::string& name, bool value) {
    WriteText(section, name, value ? "true" : "false");
}

void TQVSettingsStore::WriteRegDateTime(const std::string& section, const std::string& name, double value) {
    WriteRegFloat(section, name, value);
}

void TQVSettingsStore::DeleteRegValue(const std::string& section, const std::string& name) {
    CheckThread();
    const QString key = Key(section, name);
    // Deleting an absent value changes nothing and must not cause a commit.
    if (!FSettings->contains(key)) return;
    FSettings->remove(key);
    Changed();
}

// Batches nest: with two open, the first EndBatch only lowers the depth to 1 and the second
// commits all the changes together.
void TQVSettingsStore::BeginBatch() {
    CheckThread();
    ++FBatchDepth;
}

void TQVSettingsStore::EndBatch() {
    CheckThread();
    // An EndBatch without its BeginBatch is ignored; a depth below zero would keep later writes
    // from committing.
    if (FBatchDepth == 0) return;
    if (--FBatchDepth == 0 && FDirty) Commit();
}

void TQVSettingsStore::Changed() {
    FDirty = true;
    if (FBatchDepth == 0) Commit();
}

void TQVSettingsStore::Commit() {
    // Cleared before the work starts, because Failure sets it again when the changes do not reach
    // the file.
    FDirty = false;
    const QString path = QString::fromStdString(FFileName);
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // A new file starts readable by its user only; the commit keeps the
    // permissions of the file it replaces.
    if (!info.exists()) {
        // O_EXCL makes the call fail if the file has appeared since the check, so an existing file
        // is left alone. A failure is not handled here, as the sync below meets the same obstacle
        // and sets the status.
        const int fd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    // A damaged file is rewritten with what could be read of it: the file
    // as it was is kept beside it first.
    std::string damagedCopy;
    if (FDamaged) {
        // Cleared so that later commits do not copy the rewritten file over the kept one; it is
        // set again if the copy fails.
        FDamaged = false;
        damagedCopy = FFileName + ".damaged";
        std::error_code error;
        std::filesystem::copy_file(FFileName, damagedCopy, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) {
            // Without its copy the damaged file is not written over.
            FDamaged = true;
            Failure("The settings file \"" + FFileName +
                    "\" is damaged and cannot be copied; changes are kept until the program ends.");
            return;
        }
    }
    FSettings->sync();
    // The status keeps the first error of the object's life: a damaged file
    // read at the start is a format error, a failed write an access error.
    if (FSettings->status() != QSettings::AccessError) {
        // The copy's name is filled only in the commit that made it, so this report comes once,
        // after the sync.
        if (!damagedCopy.empty() && OnReport)
            OnReport("The settings file \"" + FFileName +
                     "\" was damaged; the values that could not be read "
                     "have their defaults, and the file as it was is kept as \"" +
                     damagedCopy + "\".");
        QFile file(path);
        // The user's own flags repeat the owner's.
        constexpr QFileDevice::Permissions UserFlags =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // Qt reports the current user's rights beside the owner's, so they are masked out before
        // comparing. A file with mode 0600 then equals OwnerOnly and is left as it is; with 0644
        // the group and other read flags remain, and the mode is set back to 0600.
        if (file.exists() && (file.permissions() & ~UserFlags) != OwnerOnly) file.setPermissions(OwnerOnly);
        return;
    }
    Failure("The settings cannot be saved to \"" + FFileName +
            "\"; changes are kept until the program ends.");
}

void TQVSettingsStore::Failure(const std::string& message) {
    // The values stay held by the settings object and by the callers; the
    // next commit tries again.
    FDirty = true;
    // Only the first failure is reported, so a lasting problem does not bring a message with every
    // changed setting.
    if (FFailed) return;
    FFailed = true;
    if (OnReport) OnReport(message);
}

} // namespace qv
