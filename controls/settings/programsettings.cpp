/*
 * Keeps the program's options in FValues, in step with the settings store, and passes changes on
 * to open documents. A table of rows drives it: the constructor fills in the defaults, Load reads
 * the rows and then the state that depends on them, and Change checks a new value, keeps it and
 * writes it at once. Setters use the result of Change to tell windows, scores or hooks only of a
 * real change. The mail password goes its own way through the secret store, whose answers may come
 * after this object is gone, so the callbacks test FAlive first.
 */
#include "controls/settings/programsettings.h"

#include "controls/globals/globals.h"
#include "controls/settings/secrets.h"
#include "controls/settings/settingsstore.h"
#include "model/routines.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

using V = TQVSettingsValues;
using K = TQVSettingKind;

// The key of the mail password in the secret service.
constexpr const char* PasswordKey = "Mail/Password";
// Shown through ReportOnce with FPasswordReported, both when there is no secret store and when a
// write to it fails.
constexpr const char* SessionPasswordMessage =
    "The mail password cannot be kept in the desktop's secret service; it is kept until the program ends.";
// A background picture larger than this is not read.
constexpr std::uintmax_t MaxPictureBytes = 64u << 20;

bool IsInteger(const std::string& text) {
    // Two different defaults reveal a failed conversion: "x" gives 0 and 1, while "0" gives 0
    // twice and "1" gives 1 twice.
    return StrToIntDefault(text, 0) == StrToIntDefault(text, 1);
}

// Accepts an empty text, or exactly four integers parted by commas, such as "10,20,300,400".
bool IsBounds(const std::string& text) {
    if (text.empty()) return true;
    int numbers = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // The last piece has no comma after it and runs to the end of the text.
        if (!IsInteger(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
            return false;
        ++numbers;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // "10,20,300" stops at three and is refused. A trailing comma opens one more piece, so
    // "1,2,3,4," cannot pass either.
    return numbers == 4;
}

bool AcceptsText(const TQVSettingRow& row, const std::string& text) {
    // Tested before the rule, so even a row that takes any text refuses what the store cannot
    // hold.
    if (!TQVSettingsStore::IsStorableText(text)) return false;
    switch (row.Rule) {
    case TQVTextRule::trAny:
        return true;
    case TQVTextRule::trLanguage:
        return text.empty() || IsLanguageCode(text);
    case TQVTextRule::trWindowState:
        return text == "wsNormal" || text == "wsMinimized" || text == "wsMaximized";
    case TQVTextRule::trBounds:
        return IsBounds(text);
    }
    // A rule without a case above refuses the text.
    return false;
}

bool InRange(const TQVSettingRow& row, double value) {
    // Both ends belong to the range. A NaN fails both comparisons and is refused.
    return value >= row.Min && value <= row.Max;
}

std::string TextDefault(const TQVSettingRow& row) {
    // The folder is known only at run time, so the table holds just the tail of the path. The two
    // are joined without a separator, which ProgramFolder must therefore bring along.
    return row.InProgramFolder ? ProgramFolder() + row.TextDefault : std::string(row.TextDefault);
}

// Searches one column of the table for the row that stands for a field of FValues. The column and
// its content are both member pointers, so the caller names the field itself and no text key is
// needed.
template <class Field> const TQVSettingRow& FindRow(Field TQVSettingRow::*column, Field field) {
    const std::vector<TQVSettingRow>& table = SettingsTable();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const TQVSettingRow& row) { return row.*column == field; });
    // The field must have a row in SettingsTable, because the search has no answer for one
    // without. A new option therefore needs its row before a setter can use it.
    return *it;
}

} // namespace

bool IsLanguageCode(const std::string& code) {
    const auto& codes = LanguageCodes();
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return SameText(code, c); });
}

// Fills the rows' fields from the table without reading the store, so the options have values
// before Load. Rows with HeldDefault rely on this, as ReadRow falls back on what the field holds.
// The secret store may be null.
TQVProgramSettings::TQVProgramSettings(TQVSettingsStore& store, TQVSecretStore* secrets)
    : FStore(store), FSecrets(secrets) {
    for (const TQVSettingRow& row : SettingsTable()) {
        switch (row.Kind) {
        case K::skBoolean:
            FValues.*row.BoolField = row.BoolDefault;
            break;
        case K::skInteger:
            FValues.*row.IntField = row.IntDefault;
            break;
        case K::skFloat:
            row.FloatOf(FValues) = row.FloatDefault;
            break;
        case K::skText:
        case K::skSecret:
            FValues.*row.TextField = TextDefault(row);
            break;
        }
    }
    // Comes after the loop because the order of the built-in keys follows the NoteDuration option.
    SetDefaultHotKeys();
}

// Releasing FAlive expires the weak pointers in pending password callbacks, which then leave
// without touching this object. That holds only while no one else owns a share of FAlive.
TQVProgramSettings::~TQVProgramSettings() = default;

// --- reading ------------------------------------------------------------------------------

void TQVProgramSettings::ReadRow(const TQVSettingRow& row) {
    // A missing or refused value gives way to a fallback: what the field holds now for a row with
    // HeldDefault, else the table's default. The two differ when Load runs again after a change.
    // Nothing is written back, so a refused value stays in the store.
    const std::string section = row.Section, name = row.Name;
    switch (row.Kind) {
    case K::skBoolean: {
        bool& field = FValues.*row.BoolField;
        field = FStore.ReadRegBool(section, name, row.HeldDefault ? field : row.BoolDefault);
        break;
    }
    case K::skInteger: {
        int32_t& field = FValues.*row.IntField;
        // Taken before the field is assigned, since it may be the field's own value.
        const int32_t fallback = row.HeldDefault ? field : row.IntDefault;
        const int32_t value = FStore.ReadRegInteger(section, name, fallback);
        // A number out of range is not moved to the nearest end. With a range of 0 to 127 and a
        // default of 64, a stored 200 gives 64, not 127.
        field = InRange(row, value) ? value : fallback;
        break;
    }
    case K::skFloat: {
        double& field = row.FloatOf(FValues);
        const double value = FStore.ReadRegFloat(section, name, row.FloatDefault);
        // A float row falls back on the table's default only; HeldDefault is not looked at here.
        field = InRange(row, value) ? value : row.FloatDefault;
        break;
    }
    case K::skText: {
        std::string& field = FValues.*row.TextField;
        // A copy, so it stays the same when the field is assigned below.
        const std::string fallback = row.HeldDefault ? field : TextDefault(row);
        const std::string value = FStore.ReadRegString(section, name, fallback);
        // The fallback itself is not tested, so a default in the table must already obey its row's
        // rule.
        field = AcceptsText(row, value) ? value : fallback;
        break;
    }
    // The password is not read by row; LoadMailPassword fetches it once the rows are done.
    case K::skSecret:
        break;
    }
}

void TQVProgramSettings::Load() {
    // The values in the order the start-up reads them (equal steps in the
    // table's order).
    static const std::vector<const TQVSettingRow*> order = [] {
        // Built on the first Load and kept for the later ones. The list holds pointers into the
        // table, so SettingsTable must go on returning the same rows.
        std::vector<const TQVSettingRow*> rows;
        for (const TQVSettingRow& row : SettingsTable())
            rows.push_back(&row);
        // A plain sort could swap rows of equal Step. With steps 2, 1, 2 the second row comes
        // first and the other two keep their order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TQVSettingRow* a, const TQVSettingRow* b) { return a->Step < b->Step; });
        return rows;
    }();
    for (const TQVSettingRow* row : order)
        ReadRow(*row);
    // From here on the steps use values just read, such as OwnInterface and PictureFile, and so
    // must follow the loop.
    SetOwnInterfaceStyle(FValues.OwnInterface);
    // The built-in keys come before the file, whose entries are laid over them.
    SetDefaultHotKeys();
    LoadHotKeys();
    LoadBackgroundPicture();
    LoadMailPassword();
    LoadNoteNames(FStore);
    LoadKeyNames(FStore);
}

void TQVProgramSettings::LoadHotKeys() {
    // The program folder's file only: without a known folder the defaults
    // stay (never a file of the working directory).
    if (ProgramFolder().empty()) return;
    // The result is not needed: when the file cannot be read, the table keeps the built-in keys.
    FHotKeys.LoadHotKeys(ProgramFolder() + "HotKeys.ini");
}

void TQVProgramSettings::LoadBackgroundPicture() {
    // Emptied first, so that each early return below leaves no picture instead of the former one.
    FBackgroundPicture.clear();
    if (FValues.PictureFile.empty()) return;
    // With an error code the file system calls report a failure here instead of throwing.
    std::error_code error;
    const std::filesystem::path path(FValues.PictureFile);
    // Also turns away folders and devices, for which a size or a read to the end has no useful
    // meaning.
    if (!std::filesystem::is_regular_file(path, error)) return;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest number, so the error is tested too. A file of
    // exactly 67108864 bytes is still read.
    if (error || size > MaxPictureBytes) return;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that does not open yields no bytes.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad, only a failed read does, so half a picture is
    // never kept.
    if (in.bad()) return;
    FBackgroundPicture = std::move(bytes);
}

// Takes the password from the settings file when one is there, else asks the secret store. The
// answer may come later, so until then FValues.Password holds its former value.
void TQVProgramSettings::LoadMailPassword() {
    // Lets the answer of the read below count until SetMailPassword sets the flag again.
    FPasswordChanged = false;
    // A password an older settings file kept in plain text is taken and
    // removed from the file at once; it moves into the secret service, or
    // without one is kept for this session only.
    if (FStore.ValueExists("Mail", "Password")) {
        // Read before the value is deleted on the next line. An empty one is deleted too, and the
        // secret store is then asked as if it had not been there.
        const std::string plain = FStore.ReadRegString("Mail", "Password", "");
        FStore.DeleteRegValue("Mail", "Password");
        if (!plain.empty()) {
            FValues.Password = plain;
            // FValues already has the password, so it can be used in this session whether or not
            // it can be kept.
            if (!FSecrets) {
                ReportOnce(FPasswordReported, SessionPasswordMessage);
                return;
            }
            // The weak pointer is tested before any member is used, since the answer may arrive
            // after the destructor has run.
            FSecrets->WriteSecret(PasswordKey, plain, [this, alive = std::weak_ptr<bool>(FAlive)](bool kept) {
                if (!alive.expired() && !kept) ReportOnce(FPasswordReported, SessionPasswordMessage);
            });
            // Going on to the read could bring back an older secret over the password just taken.
            return;
        }
    }
    if (!FSecrets) return;
    FSecrets->ReadSecret(PasswordKey,
                         [this, alive = std::weak_ptr<bool>(FAlive)](std::optional<std::string> secret) {
                             // A password set while the read was under way wins over the late
                             // answer. Without a stored secret the present value stays.
                             if (alive.expired() || FPasswordChanged || !secret) return;
                             FValues.Password = *secret;
                         });
}

// --- writing ------------------------------------------------------------------------------

void TQVProgramSettings::WriteRow(const TQVSettingRow& row) {
    // Writes what FValues holds, so the new value must be in the field before the call.
    const std::string section = row.Section, name = row.Name;
    switch (row.Kind) {
    case K::skBoolean:
        FStore.WriteRegBool(section, name, FValues.*row.BoolField);
        break;
    case K::skInteger:
        FStore.WriteRegInteger(section, name, FValues.*row.IntField);
        break;
    case K::skFloat:
        FStore.WriteRegFloat(section, name, row.FloatOf(FValues));
        break;
    case K::skText:
        FStore.WriteRegString(section, name, FValues.*row.TextField);
        break;
    // The password never reaches the settings store by this path.
    case K::skSecret:
        break;
    }
}

// The type of the field picks the overload and with it the column to search, so a boolean option
// cannot be matched with an integer row.
const TQVSettingRow& TQVProgramSettings::Row(bool V::*field) const {
    return FindRow(&TQVSettingRow::BoolField, field);
}
const TQVSettingRow& TQVProgramSettings::Row(int32_t V::*field) const {
    return FindRow(&TQVSettingRow::IntField, field);
}
const TQVSettingRow& TQVProgramSettings::Row(std::string V::*field) const {
    return FindRow(&TQVSettingRow::TextField, field);
}

// Returns true only when the value differs and has been written, which lets a setter pass on real
// changes alone. Booleans have no range to check.
bool TQVProgramSettings::Change(bool V::*field, bool value) {
    if (FValues.*field == value) return false;
    FValues.*field = value;
    WriteRow(Row(field));
    return true;
}

// The narrower numbers of the setters, such as uint8_t, widen to int32_t here without loss, and
// one overload serves them all.
bool TQVProgramSettings::Change(int32_t V::*field, int32_t value) {
    const TQVSettingRow& row = Row(field);
    // False means either unchanged or out of range. A refused number leaves both FValues and the
    // store as they were.
    if (FValues.*field == value || !InRange(row, value)) return false;
    FValues.*field = value;
    WriteRow(row);
    return true;
}

bool TQVProgramSettings::Change(std::string V::*field, const std::string& value) {
    const TQVSettingRow& row = Row(field);
    // The comparison is exact, so a text that differs only in letter case is a change.
    if (FValues.*field == value || !AcceptsText(row, value)) return false;
    FValues.*field = value;
    WriteRow(row);
    return true;
}

// The flag is the caller's, so different messages can each be held to one showing.
void TQVProgramSettings::ReportOnce(bool& reported, const std::string& message) {
    if (reported) return;
    // Set before the handler runs, so a report made from within the handler is not repeated. It is
    // set even with no handler connected, and the message is then not made up for later.
    reported = true;
    if (FStore.OnReport) FStore.OnReport(message);
}

// --- targets --------------------------------------------------------------------------------

void TQVProgramSettings::ForEachWindow(const std::function<void(TQVWindow&)>& apply) {
    // Without targets there is nothing to tell, and the options are still kept and written.
    if (!FTargets) return;
    for (TQVWindow* window : FTargets->Windows())
        if (window) apply(*window);
}

void TQVProgramSettings::WithActiveWindow(const std::function<void(TQVWindow&)>& apply) {
    // Covers both missing targets and no active window, so callers need not test for either.
    if (TQVWindow* window = FTargets ? FTargets->ActiveWindow() : nullptr) apply(*window);
}

void TQVProgramSettings::WithActiveScore(const std::function<void(TQVScore&)>& apply) {
    if (TQVScore* score = FTargets ? FTargets->ActiveScore() : nullptr) apply(*score);
}

// --- Tools ------------------------------------------------------------------------------------

void TQVProgramSettings::SetAddState(uint8_t value) {
    // Change stands first so that the value is kept even when there are no targets. With targets,
    // every open score takes it and not just the active one.
    if (!Change(&V::AddState, value) || !FTargets) return;
    for (TQVScore* score : FTargets->Scores())
        if (score) score->SetAddState(static_cast<TQVAddState>(value));
}

void TQVProgramSettings::SetOwnInterface(bool value) {
    if (!Change(&V::OwnInterface, value)) return;
    // The style is set before the hook, so that what the hook redraws finds the new one.
    SetOwnInterfaceStyle(value);
    if (Hooks.ApplyInterfaceStyle) Hooks.ApplyInterfaceStyle();
}

void TQVProgramSettings::SetDefaultPaste(bool value) {
    // Only the active window takes the option; other open windows keep what they have.
    if (Change(&V::DefaultPaste, value)) WithActiveWindow([&](TQVWindow& w) { w.FDefaultPaste = value; });
}

void TQVProgramSettings::SetReverce(bool value) { Change(&V::Reverce, value); }

// Moved to the nearest end instead of being refused: 70000 becomes 65535 and -5 becomes 0.
void TQVProgramSettings::SetVolume(int32_t value) { Change(&V::Volume, std::clamp<int32_t>(value, 0, 65535)); }

void TQVProgramSettings::SetLanguage(const std::string& code) {
    // Letter case is ignored, so "EN" while "en" is set does nothing and the language is not
    // switched again.
    if (!IsLanguageCode(code) || SameText(code, FValues.Language)) return;
    if (Change(&V::Language, code) && Hooks.SetProgramLanguage) Hooks.SetProgramLanguage(code);
}

// --- Devices ------------------------------------------------------------------------------------

void TQVProgramSettings::SetOutputDevice(int32_t index) {
    if (FTargets) {
        const int count = FTargets->OutputDeviceCount();
        // With three devices, index 7 becomes 2. When the count is 0 the index has no upper limit
        // here, and the range of the row decides in Change.
        if (count > 0 && index >= count) index = count - 1;
    }
    index = std::max(index, 0);
    // Compared after the limits are applied, so asking for 7 while 2, the last device, is chosen
    // does not select it again.
    if (index == FValues.OutputDevice) return;
    if (FTargets) FTargets->SelectOutputDevice(index);
    Change(&V::OutputDevice, index);
}

// --- Effects ------------------------------------------------------------------------------------

void TQVProgramSettings::SetPlayPiano(bool value) {
    Change(&V::PlayPiano, value);
}
void TQVProgramSettings::SetPlayMIDI(bool value) {
    Change(&V::PlayMIDI, value);
}

void TQVProgramSettings::SetCursorBlink(bool value) {
    // The blink, the cursor style and the two show options below reach every open window, unlike
    // the options that go to the active one.
    if (Change(&V::CursorBlink, value)) ForEachWindow([&](TQVWindow& w) { w.FCursorBlink = value; });
}

void TQVProgramSettings::SetCursorStyle(uint8_t value) {
    // A style outside the row's range stops at Change and never reaches a window.
    if (Change(&V::CursorStyle, value)) ForEachWindow([&](TQVWindow& w) { w.SetCursorStyle(value); });
}

void TQVProgramSettings::SetSpecialShow(bool value) {
    if (Change(&V::SpecialShow, value)) ForEachWindow([&](TQVWindow& w) { w.SetSpecialShow(value); });
}

void TQVProgramSettings::SetHideShow(bool value) {
    if (Change(&V::HideShow, value)) ForEachWindow([&](TQVWindow& w) { w.SetHideShow(value); });
}

void TQVProgramSettings::SetPlayGuitar(bool value) {
    Change(&V::PlayGuitar, value);
}
void TQVProgramSettings::SetPlayMouse(bool value) {
    Change(&V::PlayMouse, value);
}
void TQVProgramSettings::SetPlayDrag(bool value) {
    Change(&V::PlayDrag, value);
}

void TQVProgramSettings::SetShowNoteHint(bool value) {
    // The hook is called only after the new value is in FValues.
    if (Change(&V::ShowNoteHint, value) && Hooks.RefreshActiveTool) Hooks.RefreshActiveTool();
}

void TQVProgramSettings::SetShowPianoNote(bool value) {
    Change(&V::ShowPianoNote, value);
}
void TQVProgramSettings::SetShowPlayback(bool value) {
    Change(&V::ShowPlayback, value);
}
void TQVProgramSettings::SetColorPlayback(uint32_t value) {
    // The bits are kept but read as signed: 0xFF000000 becomes -16777216. The row's range has to
    // be given for the signed number.
    Change(&V::ColorPlayback, static_cast<int32_t>(value));
}
void TQVProgramSettings::SetPlayDuration(uint16_t value) {
    Change(&V::PlayDuration, value);
}

// The automatic-calculation options are written whether a document is open
// or not, so that the choice outlives the session; the active document's
// score takes them.
void TQVProgramSettings::SetAutoEffect(bool value) {
    if (Change(&V::AutoEffect, value)) WithActiveScore([&](TQVScore& s) { s.AutoEffect = value; });
}

void TQVProgramSettings::SetAutoTreole(bool value) {
    // Kept and written only; no score is told, unlike the neighbouring options.
    Change(&V::AutoTreole, value);
}

void TQVProgramSettings::SetAutoVelocity(bool value) {
    if (Change(&V::AutoVelocity, value)) WithActiveScore([&](TQVScore& s) { s.AutoVelocity = value; });
}

void TQVProgramSettings::SetAutoMeasure(bool value) {
    // Goes through the score's method, where the options around it set a field directly.
    if (Change(&V::AutoMeasure, value)) WithActiveScore([&](TQVScore& s) { s.SetAutoMeasure(value); });
}

void TQVProgramSettings::SetAutoPage(bool value) {
    if (Change(&V::AutoPage, value)) WithActiveScore([&](TQVScore& s) { s.AutoPages = value; });
}

void TQVProgramSettings::SetAutoStem(bool value) {
    if (Change(&V::AutoStem, value)) WithActiveScore([&](TQVScore& s) { s.AutoStemLength = value; });
}

void TQVProgramSettings::SetAutoFillMeasure(int32_t value) {
    // The whole number is kept and written, while the score gets its low byte: 257, if the row's
    // range allows it, would give 1.
    if (Change(&V::AutoFillMeasure, value))
        WithActiveScore(
            [&](TQVScore& s) { s.AutoFillMeasure = static_cast<TQVAutoFillMeasure>(value & 0xFF); });
}

void TQVProgramSettings::SetInvertText(bool value) {
    Change(&V::InvertText, value);
}
void TQVProgramSettings::SetStaccato(int32_t value) {
    Change(&V::Staccato, value);
}
void TQVProgramSettings::SetArpeggio(int32_t value) {
    Change(&V::Arpeggio, value);
}
void TQVProgramSettings::SetFermata(int32_t value) {
    Change(&V::Fermata, value);
}
void TQVProgramSettings::SetETremolo(int32_t value) {
    Change(&V::ETremolo, value);
}
void TQVProgramSettings::SetETrill(int32_t value) {
    Change(&V::ETrill, value);
}

void TQVProgramSettings::SetNoteDurationOption(bool value) {
    if (!Change(&V::NoteDuration, value)) return;
    // The table is rebuilt before the hook, so that listeners reading it there see the new order.
    SetDefaultHotKeys();
    if (Hooks.NoteDurationChanged) Hooks.NoteDurationChanged();
}

// --- Dinamics ------------------------------------------------------------------------------------

void TQVProgramSettings::SetPianoPianissimo(int32_t value) {
    // The levels of this group are only kept and written, and open scores are not told. The result
    // of Change is dropped, so a number out of range is passed over in silence.
    Change(&V::PianoPianissimo, value);
}
void TQVProgramSettings::SetPianissimo(int32_t value) {
    Change(&V::Pianissimo, value);
}
void TQVProgramSettings::SetMezzoPiano(int32_t value) {
    Change(&V::MezzoPiano, value);
}
void TQVProgramSettings::SetPiano(int32_t value) {
    Change(&V::Piano, value);
}
void TQVProgramSettings::SetFortePiano(int32_t value) {
    Change(&V::FortePiano, value);
}
void TQVProgramSettings::SetForte(int32_t value) {
    Change(&V::Forte, value);
}
void TQVProgramSettings::SetMezzoForte(int32_t value) {
    Change(&V::MezzoForte, value);
}
void TQVProgramSettings::SetFortissimo(int32_t value) {
    Change(&V::Fortissimo, value);
}
void TQVProgramSettings::SetForteFortissimo(int32_t value) {
    Change(&V::ForteFortissimo, value);
}
void TQVProgramSettings::SetForzando(int32_t value) {
    Change(&V::Forzando, value);
}
void TQVProgramSettings::SetSForzando(int32_t value) {
    Change(&V::SForzando, value);
}
void TQVProgramSettings::SetSForzandissimo(int32_t value) {
    Change(&V::SForzandissimo, value);
}
void TQVProgramSettings::SetSForzato(int32_t value) {
    Change(&V::SForzato, value);
}
void TQVProgramSettings::SetExtraForzato(int32_t value) {
    Change(&V::ExtraForzato, value);
}
void TQVProgramSettings::SetTremolo(int32_t value) {
    Change(&V::Tremolo, value);
}
void TQVProgramSettings::SetCrechendo(int32_t value) {
    Change(&V::Crechendo, value);
}
void TQVProgramSettings::SetDiminuendo(int32_t value) {
    Change(&V::Diminuendo, value);
}
void TQVProgramSettings::SetAccentus(int32_t value) {
    Change(&V::Accentus, value);
}
void TQVProgramSettings::SetBracket(int32_t value) {
    Change(&V::Bracket, value);
}

// --- Editor ---------------------------------------------------------------------------------------

void TQVProgramSettings::SetSaveBackUp(bool value) {
    Change(&V::SaveBackUp, value);
}
void TQVProgramSettings::SetLimitBackUp(bool value) {
    Change(&V::LimitBackUp, value);
}
void TQVProgramSettings::SetCountBackUp(int32_t value) {
    // A refused count shows only in FValues, which keeps the former one; a caller that needs to
    // know must compare.
    Change(&V::CountBackUp, value);
}
void TQVProgramSettings::SetAutoSave(bool value) {
    Change(&V::AutoSave, value);
}
void TQVProgramSettings::SetIntervalAutosave(int32_t value) {
    Change(&V::IntervalAutosave, value);
}

// --- MainForm -------------------------------------------------------------------------------------

void TQVProgramSettings::SetNews(bool value) {
    // The button is updated only when the option really changed and a hook is set.
    if (Change(&V::News, value) && Hooks.UpdateNewsButton) Hooks.UpdateNewsButton();
}

void TQVProgramSettings::SetDisplayNews(bool value) {
    Change(&V::DisplayNews, value);
}

// --- Record ---------------------------------------------------------------------------------------

void TQVProgramSettings::SetRecordQuantize(int32_t value) {
    // Recording options are split by owner: the quantizing and the two hands go to the active
    // score, the others passed on go to the active window.
    if (Change(&V::RecordQuantize, value)) WithActiveScore([&](TQVScore& s) { s.FRecordQuantize = value; });
}

void TQVProgramSettings::SetRecordRealTime(bool value) {
    if (Change(&V::RecordRealTime, value))
        WithActiveWindow([&](TQVWindow& w) { w.SetRecordRealTime(value); });
}

void TQVProgramSettings::SetRecordTrim(bool value) {
    if (Change(&V::RecordTrim, value)) WithActiveWindow([&](TQVWindow& w) { w.SetRecordTrim(value); });
}

void TQVProgramSettings::SetRecordSmoothing(bool value) {
    if (Change(&V::RecordSmoothing, value))
        WithActiveWindow([&](TQVWindow& w) { w.SetRecordSmoothing(value); });
}

void TQVProgramSettings::SetRecordSplitPoint(uint8_t value) {
    if (Change(&V::RecordSplitPoint, value))
        WithActiveWindow([&](TQVWindow& w) { w.SetRecordSplitPoint(value); });
}

void TQVProgramSettings::SetTwoHands(bool value) {
    if (Change(&V::TwoHands, value)) WithActiveScore([&](TQVScore& s) { s.FTwoHands = value; });
}

void TQVProgramSettings::SetPlayRecord(bool value) {
    if (Change(&V::PlayRecord, value)) WithActiveWindow([&](TQVWindow& w) { w.SetPlayRecord(value); });
}

void TQVProgramSettings::SetRecordMetronome(bool value) {
    if (Change(&V::RecordMetronome, value))
        WithActiveWindow([&](TQVWindow& w) { w.SetRecordMetronome(value); });
}

void TQVProgramSettings::SetIsReopen(bool value) {
    // Runs after the value is written, so actions that depend on the option can be set from the
    // new state.
    if (Change(&V::IsReopen, value) && Hooks.UpdateActions) Hooks.UpdateActions();
}

void TQVProgramSettings::SetMetrDuration(uint8_t value) {
    // The metronome's notes, velocities, channels and timbres are only kept here, and whoever
    // plays them has to read the present values.
    Change(&V::MetrDuration, value);
}
void TQVProgramSettings::SetFirstNote(uint8_t value) {
    Change(&V::FirstNote, value);
}
void TQVProgramSettings::SetOtherNote(uint8_t value) {
    Change(&V::OtherNote, value);
}
void TQVProgramSettings::SetFirstVelocity(uint8_t value) {
    Change(&V::FirstVelocity, value);
}
void TQVProgramSettings::SetOtherVelocity(uint8_t value) {
    Change(&V::OtherVelocity, value);
}
void TQVProgramSettings::SetFirstChannel(uint8_t value) {
    Change(&V::FirstChannel, value);
}
void TQVProgramSettings::SetOtherChannel(uint8_t value) {
    Change(&V::OtherChannel, value);
}
void TQVProgramSettings::SetFirstTembr(uint8_t value) {
    Change(&V::FirstTembr, value);
}
void TQVProgramSettings::SetOtherTembr(uint8_t value) {
    Change(&V::OtherTembr, value);
}
void TQVProgramSettings::SetDefaultVelocity(int32_t value) {
    Change(&V::DefaultVelocity, value);
}

// --- Play -----------------------------------------------------------------------------------------

void TQVProgramSettings::SetPlayMetronome(bool value) {
    // The three options of this group act on the active window alone; a window made active later
    // is not told here.
    if (Change(&V::PlayMetronome, value)) WithActiveWindow([&](TQVWindow& w) { w.SetPlayMetronome(value); });
}

void TQVProgramSettings::SetMetronomeSize(bool value) {
    if (Change(&V::MetronomeSize, value)) WithActiveWindow([&](TQVWindow& w) { w.SetMetronomeSize(value); });
}

void TQVProgramSettings::SetConductor(bool value) {
    if (Change(&V::Conductor, value)) WithActiveWindow([&](TQVWindow& w) { w.SetConductor(value); });
}

// --- Mail -----------------------------------------------------------------------------------------

void TQVProgramSettings::SetSMTPServer(const std::string& value) {
    // Text that the store cannot hold is refused and the former server stays.
    Change(&V::SMTPServer, value);
}
void TQVProgramSettings::SetMailPort(int32_t value) {
    Change(&V::Port, value);
}
void TQVProgramSettings::SetMailAuthentication(bool value) {
    Change(&V::Authentication, value);
}
void TQVProgramSettings::SetMailUserId(const std::string& value) {
    Change(&V::UserId, value);
}
void TQVProgramSettings::SetMailAddress(const std::string& value) {
    Change(&V::Address, value);
}
void TQVProgramSettings::SetMailName(const std::string& value) {
    Change(&V::MailName, value);
}

void TQVProgramSettings::SetMailPassword(const std::string& value) {
    // Setting the same password again does nothing, so it does not repeat a write that failed
    // before.
    if (value == FValues.Password) return;
    FValues.Password = value;
    // Set before the secret store is called, so that a read still pending from LoadMailPassword
    // cannot put the older secret back.
    FPasswordChanged = true;
    // Whatever an older file kept in plain text goes.
    FStore.DeleteRegValue("Mail", "Password");
    // The password is already in FValues, so mail can use it until the program ends.
    if (!FSecrets) {
        ReportOnce(FPasswordReported, SessionPasswordMessage);
        return;
    }
    // An empty password is handed on like any other. If the write fails, the value stays in
    // FValues and only the message tells of it.
    FSecrets->WriteSecret(PasswordKey, value, [this, alive = std::weak_ptr<bool>(FAlive)](bool kept) {
        if (!alive.expired() && !kept) ReportOnce(FPasswordReported, SessionPasswordMessage);
    });
}

// --- Properties -----------------------------------------------------------------------------------

void TQVProgramSettings::SetHelperAtStart(bool value) {
    Change(&V::HelperAtStart, value);
}

void TQVProgramSettings::SetPictureFile(const std::string& value) {
    if (!Change(&V::PictureFile, value)) return;
    // Reads the path from FValues and so must follow Change. If the new file cannot be read, the
    // bytes are empty and the score is given an empty picture.
    LoadBackgroundPicture();
    ApplyBackgroundPicture();
}

void TQVProgramSettings::ApplyBackgroundPicture() {
    // Only the active score gets the picture. Its views are invalidated after the bytes are in
    // place, so that they repaint with the new ones.
    WithActiveScore([&](TQVScore& s) {
        s.SetBackgroundPicture(FBackgroundPicture);
        s.InvalidateViews();
    });
}

// --- Music ----------------------------------------------------------------------------------------

void TQVProgramSettings::SetFlazholetName(const std::string& value) {
    // This group's setters do not touch the scores. ApplyDialogPitchNames calls several of them in
    // a row and then updates the documents in one go.
    Change(&V::FlazholetName, value);
}
void TQVProgramSettings::SetFrameOrientation(uint8_t value) {
    Change(&V::FrameOrientation, value);
}
void TQVProgramSettings::SetFrameNumber(bool value) {
    Change(&V::FrameNumber, value);
}
void TQVProgramSettings::SetTabulatureRests(bool value) {
    Change(&V::TabulatureRests, value);
}
void TQVProgramSettings::SetStemStyle(uint8_t value) {
    Change(&V::StemStyle, value);
}
void TQVProgramSettings::SetTabulatureStyle(uint8_t value) {
    Change(&V::TabulatureStyle, value);
}
void TQVProgramSettings::SetSoundInput(int32_t value) {
    Change(&V::SoundInput, value);
}
void TQVProgramSettings::SetSoundOutput(int32_t value) {
    Change(&V::SoundOutput, value);
}
void TQVProgramSettings::SetASIODriver(int32_t value) {
    Change(&V::ASIODriver, value);
}

// --- Positions ------------------------------------------------------------------------------------

void TQVProgramSettings::SetUseCoordinationStyle(bool value) {
    Change(&V::UseCoordinationStyle, value);
}
void TQVProgramSettings::SetUseFontStyle(bool value) {
    Change(&V::UseFontStyle, value);
}
void TQVProgramSettings::SetUseMusicStyle(bool value) {
    Change(&V::UseMusicStyle, value);
}

// --- Bass -----------------------------------------------------------------------------------------

void TQVProgramSettings::SetBassUpdatePeriod(int32_t value) {
    // Kept and written only, as is the buffer below; nothing here restarts the sound output.
    Change(&V::BassUpdatePeriod, value);
}
void TQVProgramSettings::SetBassBuffer(int32_t value) {
    Change(&V::BassBuffer, value);
}

// --- pitch and key names ----------------------------------------------------------------------------

bool TQVProgramSettings::ApplyDialogPitchNames(const TQVPitchNames& fields, const TQVMusicOptions& options) {
    const TQVSettingsValues& v = FValues;
    // When neither the names nor the options differ, nothing is written and no document is
    // updated. Spaces around a name do not count as a change.
    if (PitchNamesEqualTrimmed(fields) && options.FlazholetName == v.FlazholetName &&
        options.FrameOrientation == v.FrameOrientation && options.FrameNumber == v.FrameNumber &&
        options.StemStyle == v.StemStyle && options.TabulatureStyle == v.TabulatureStyle &&
        options.TabulatureRests == v.TabulatureRests)
        return false;
    // The names are taken first because NoteLetterString, used by the steps below, is built from
    // them.
    TakePitchNames(fields);
    // The setters put the options into FValues, from which ApplyMusicSettingsToDocuments reads
    // them. An option refused by its row keeps its former value, and the documents get that one.
    SetFlazholetName(options.FlazholetName);
    SetStemStyle(options.StemStyle);
    SetFrameOrientation(options.FrameOrientation);
    SetFrameNumber(options.FrameNumber);
    SetTabulatureStyle(options.TabulatureStyle);
    SetTabulatureRests(options.TabulatureRests);
    ApplyNoteLettersToPiano();
    RefreshGuitarPalette();
    ApplyMusicSettingsToDocuments();
    SaveNoteNames(FStore);
    return true;
}

// Does the same for the names alone. The documents are still given all the music options, with the
// values FValues already holds.
bool TQVProgramSettings::ApplyWizardPitchNames(const TQVPitchNames& fields) {
    if (PitchNamesEqualTrimmed(fields)) return false;
    TakePitchNames(fields);
    ApplyNoteLettersToPiano();
    RefreshGuitarPalette();
    ApplyMusicSettingsToDocuments();
    SaveNoteNames(FStore);
    return true;
}

void TQVProgramSettings::StoreKeyNames(const TQVKeyNameFields& fields) {
    // There is no comparison here, so the key names are saved at each call, even when they are the
    // same.
    TakeKeyNames(fields);
    SaveKeyNames(FStore);
}

void TQVProgramSettings::ApplyMusicSettingsToDocuments() {
    if (!FTargets) return;
    // Built once, so that every score and its lanes get the same letters.
    const std::string letters = NoteLetterString();
    for (TQVScore* score : FTargets->Scores()) {
        if (!score) continue;
        // Brackets the changes so that the score can handle them as one. An exit added before
        // EndUpdate would leave the score in its updating state.
        score->BeginUpdate();
        score->SetNoteNames(letters);
        score->SetFlazholetName(FValues.FlazholetName);
        // The options are kept as plain numbers, so the enumerators must keep their values or
        // stored settings would change their meaning.
        score->SetStemStyle(static_cast<TQVStemStyle>(FValues.StemStyle));
        score->SetFrameOrientation(static_cast<TQVFrameOrientation>(FValues.FrameOrientation));
        score->SetFrameNumber(FValues.FrameNumber);
        score->SetTabulatureRests(FValues.TabulatureRests);
        score->SetTabulatureStyle(static_cast<TQVTabulatureStyle>(FValues.TabulatureStyle));
        score->EndUpdate();
        // The lanes follow once the score has finished its update, and a null score is skipped
        // before this point.
        if (Hooks.ApplyNoteLettersToLanes) Hooks.ApplyNoteLettersToLanes(*score, letters);
    }
}

void TQVProgramSettings::ApplyNoteLettersToPiano() {
    if (Hooks.ApplyNoteLettersToPiano) Hooks.ApplyNoteLettersToPiano(NoteLetterString());
}

void TQVProgramSettings::RefreshGuitarPalette() {
    if (Hooks.RefreshGuitarPalette) Hooks.RefreshGuitarPalette();
}

} // namespace qv
