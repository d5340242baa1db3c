// The settings store: every option, window position and list of the program
// lives in one settings file, read through typed helpers that fall back to
// the caller's default and written the moment a value changes.
//
// The file is an INI file (QSettings' IniFormat): a section is a group, a
// value name a key. Text is UTF-8; integers are written in decimal, Booleans
// as "true" and "false", floats and date-times (days since 30 December 1899)
// in the C locale. The file is readable by its user only (mode 0600).
//
// A stored value is never trusted: text that is not of the helper's kind
// (an integer "x", a Boolean "maybe", a float "abc" or "inf"), a string over
// 4096 bytes or with control characters reads as the default. No helper
// throws. A write that cannot reach the disk keeps the value for the session
// and is reported once, through OnReport, the first time it happens. A file
// that could not be read whole is copied to "<file>.damaged" before the
// first write replaces it (and that is reported).
//
// Each write commits the file at once, except inside a batch (BeginBatch ...
// EndBatch, nested), which commits once at its end: the settings dialog's OK
// and the shut-down write many values. The store is used on the main thread
// only.
#pragma once

#include <QSettings>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace qv {

// The longest string a settings value may hold.
constexpr size_t MaxSettingsStringBytes = 4096;

class TQVSettingsStore {
public:
    // Opens the settings file (made at the first write).
    explicit TQVSettingsStore(const std::string& fileName);
    ~TQVSettingsStore();
    TQVSettingsStore(const TQVSettingsStore&) = delete;
    TQVSettingsStore& operator=(const TQVSettingsStore&) = delete;

    // The program's settings file: "Quavertone7.ini" in the user's
    // configuration folder of organisation "Quavertone", application
    // "Quavertone7" ($XDG_CONFIG_HOME/Quavertone/Quavertone7).
    static std::string ProgramFileName();

    const std::string& FileName() const { return FFileName; }

    std::string ReadRegString(const std::string& section, const std::string& name,
                              const std::string& defaultValue) const;
    int32_t ReadRegInteger(const std::string& section, const std::string& name, int32_t defaultValue) const;
    // Also the default for a value that is not finite.
    double ReadRegFloat(const std::string& section, const std::string& name, double defaultValue) const;
    // "true" and "false" (any letter case), or an integer: any but 0 is true.
    bool ReadRegBool(const std::string& section, const std::string& name, bool defaultValue) const;
    double ReadRegDateTime(const std::string& section, const std::string& name, double defaultValue) const;

    // A string the file cannot keep (over 4096 bytes, with control
    // characters) is not written. A float that is not finite is not written.
    void WriteRegString(const std::string& section, const std::string& name, const std::string& value);
    void WriteRegInteger(const std::string& section, const std::string& name, int32_t value);
    void WriteRegFloat(const std::string& section, const std::string& name, double value);
    void WriteRegBool(const std::string& section, const std::string& name, bool value);
    void WriteRegDateTime(const std::string& section, const std::string& name, double value);
    // Removes the value; the section and its other values stay.
    void DeleteRegValue(const std::string& section, const std::string& name);

    bool ValueExists(const std::string& section, const std::string& name) const;

    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return FBatchDepth > 0; }

    // The first failure to commit the file in this session (a read-only
    // file, a folder that cannot be made): called once with its message.
    std::function<void(const std::string& message)> OnReport;
    // A commit failed in this session.
    bool Failed() const { return FFailed; }

    // A string a value may hold: at most 4096 bytes, no control characters.
    static bool IsStorableText(const std::string& text);

private:
    // The stored text of a value; none when it is missing or no text.
    std::optional<std::string> ReadText(const std::string& section, const std::string& name) const;
    void WriteText(const std::string& section, const std::string& name, const std::string& text);
    void Changed();
    void Commit();
    void Failure(const std::string& message);
    void CheckThread() const;

    std::string FFileName;
    std::unique_ptr<QSettings> FSettings;
    int FBatchDepth = 0;
    bool FDirty = false;
    bool FFailed = false;
    // The file could not be read whole.
    bool FDamaged = false;
    std::thread::id FThread;
};

// The text of a number as the settings file keeps it: the C locale, the
// shortest text that reads back as the same number.
std::string FloatToSettingsText(double value);
// A number read from such a text, as a whole; none for anything else.
std::optional<double> SettingsTextToFloat(const std::string& text);

} // namespace qv
