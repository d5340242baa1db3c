// The program-wide settings the main form holds: read once from the settings
// store at start, held from then on, and written the moment a setter changes
// one. Every value has one row in the settings table (section, value name,
// kind, default, range, field); a stored value outside its row's range reads
// as the default.
//
// A setter does nothing when the value equals the held one (or lies outside
// its range); otherwise it holds the value, writes it and applies its effect:
// on the open documents' scores and windows through TQVSettingsTargets, on
// what other parts of the program own through the hooks. The automatic-
// calculation options are written also while no document is open.
#pragma once

#include "controls/globals/nametables.h"
#include "controls/settings/hotkeys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVScore;
class TQVSecretStore;
class TQVSettingsStore;
class TQVWindow;

// The symbols whose default offsets the section "Positions" keeps, as pairs
// "Offset" + name + "X" / "Y".
constexpr int SymbolOffsetCount = 35;
extern const std::array<const char*, SymbolOffsetCount> SymbolOffsetNames;

// The held values, named as they are stored. Fields that keep a byte or a
// 16-bit value hold an integer within that range.
struct TQVSettingsValues {
    // Tools
    bool OwnInterface{}, Reverce{}, DefaultPaste{};
    int32_t AddState{};
    std::string TransportFile, InstrumentFile, ToneFile, Devices, PlayDevices, Style, Language;
    // FProgramModule (the main form's own section)
    std::string WindowState, Bounds;
    bool ToolsVisible{}, MenuVisible{}, TabSetting{};
    int32_t ToolsRotate{}, ToolsHeight{}, DefaultDuration{};
    bool NotesAttached{}, SymbolsAttached{}, ChordsAttached{}, DesignAttached{}, PianoAttached{},
        KeyboardAttached{}, ModifyAttached{}, NavigatorAttached{}, RecordingAttached{}, PlayingAttached{},
        ExportWaveAttached{};
    int32_t ActiveTool{}, HelperHeight{};
    // The help panel is shown.
    bool Helper{};
    // MainForm
    bool News{}, DisplayNews{};
    // Properties; HelperAtStart is Properties\Helper, the help bubble at start.
    std::string TestFile, PictureFile;
    bool HelperAtStart{};
    // Record
    int32_t RecordQuantize{}, RecordSplitPoint{}, FirstNote{}, OtherNote{}, FirstVelocity{}, OtherVelocity{},
        FirstChannel{}, OtherChannel{}, FirstTembr{}, OtherTembr{}, MetrDuration{}, DefaultVelocity{},
        ReopenHorz{}, ReopenVert{};
    bool RecordRealTime{}, RecordTrim{}, RecordSmoothing{}, RecordMetronome{}, RecordFollowing{}, TwoHands{},
        PlayRecord{}, IsReopen{};
    // Play
    bool MetronomeSize{}, PlayMetronome{}, Conductor{};
    int32_t Volume{};
    // Editor
    bool SaveBackUp{}, LimitBackUp{}, AutoSave{};
    int32_t CountBackUp{}, IntervalAutosave{};
    // Effects
    bool NoteDuration{}, AutoPages{}, AutoEffect{}, AutoVelocity{}, AutoMeasure{}, AutoPage{}, AutoStem{},
        AutoTreole{}, InvertText{}, SingleInput{}, PlayPiano{}, PlayGuitar{}, PlayMouse{}, PlayDrag{},
        PlayMIDI{}, ShowNoteHint{}, ShowPianoNote{}, ShowPlayback{}, CursorBlink{}, SpecialShow{}, HideShow{};
    int32_t AutoFillMeasure{}, ColorPlayback{}, PlayDuration{}, QuickSpace{}, CursorStyle{}, Staccato{},
        Arpeggio{}, Fermata{}, ETremolo{}, ETrill{};
    // Dinamics
    int32_t PianoPianissimo{}, Pianissimo{}, MezzoPiano{}, Piano{}, FortePiano{}, Forte{}, MezzoForte{},
        Fortissimo{}, ForteFortissimo{}, Forzando{}, SForzando{}, SForzandissimo{}, SForzato{},
        ExtraForzato{}, Tremolo{}, Crechendo{}, Diminuendo{}, Accentus{}, Bracket{};
    // Music
    std::string FontName, FlazholetName;
    double FontSize{};
    int32_t FontScale{}, TextColor{}, StemStyle{}, FrameOrientation{}, TabulatureStyle{}, SoundInput{},
        SoundOutput{}, ASIODriver{}, NoteStyle{};
    bool FontBold{}, FontItalic{}, FontStrikeOut{}, FontUnderlite{}, FontAntiAlias{}, FrameNumber{},
        TabulatureRests{};
    // Positions
    bool UseCoordinationStyle{}, UseFontStyle{}, UseMusicStyle{};
    std::array<double, SymbolOffsetCount> OffsetX{}, OffsetY{};
    // Mail; the password lives in the desktop's secret service, never in
    // the settings file.
    std::string SMTPServer, UserId, Password, Address, MailName;
    int32_t Port{};
    bool Authentication{};
    // Devices
    int32_t OutputDevice{}, InputDevice{};
    // Bass (held and stored; the sound library they configured is not used)
    int32_t BassSampleRate{}, BassUpdatePeriod{}, BassBuffer{};
};

// --- the settings table ------------------------------------------------------------------

enum class TQVSettingKind : uint8_t { skBoolean, skInteger, skFloat, skText, skSecret };

// What a text value must be besides storable text.
enum class TQVTextRule : uint8_t {
    trAny,
    // One of the nine language codes (letter case aside), or empty.
    trLanguage,
    // "wsNormal", "wsMinimized" or "wsMaximized".
    trWindowState,
    // Four integers separated by commas, or empty.
    trBounds,
};

struct TQVSettingRow {
    const char* Section = "";
    const char* Name = "";
    TQVSettingKind Kind = TQVSettingKind::skBoolean;
    // The step of the start-up that reads the value (the order of Load).
    int Step = 0;
    bool BoolDefault = false;
    int32_t IntDefault = 0;
    double FloatDefault = 0;
    const char* TextDefault = "";
    // The range of an integer or a float.
    double Min = 0;
    double Max = 0;
    TQVTextRule Rule = TQVTextRule::trAny;
    // The default is the value held before reading.
    bool HeldDefault = false;
    // The text default names a file in the program folder.
    bool InProgramFolder = false;
    bool TQVSettingsValues::*BoolField = nullptr;
    int32_t TQVSettingsValues::*IntField = nullptr;
    double TQVSettingsValues::*FloatField = nullptr;
    std::array<double, SymbolOffsetCount> TQVSettingsValues::*FloatArray = nullptr;
    int Index = 0;
    std::string TQVSettingsValues::*TextField = nullptr;

    double& FloatOf(TQVSettingsValues& v) const {
        return FloatField ? v.*FloatField : (v.*FloatArray)[Index];
    }
};

// One row per stored value, section by section.
const std::vector<TQVSettingRow>& SettingsTable();

// The nine interface languages.
const std::array<const char*, 9>& LanguageCodes();
bool IsLanguageCode(const std::string& code);

// --- what the settings reach ---------------------------------------------------------------

// The open documents as the settings see them (the main form implements it).
class TQVSettingsTargets {
public:
    virtual ~TQVSettingsTargets() = default;
    // The scores of the open documents and every score window of them, in
    // tab order.
    virtual std::vector<TQVScore*> Scores() = 0;
    virtual std::vector<TQVWindow*> Windows() = 0;
    // The active document's score and its active window; nil without one.
    virtual TQVScore* ActiveScore() = 0;
    virtual TQVWindow* ActiveWindow() = 0;
    // The choices of output: the own devices, then the MIDI-out ports.
    virtual int OutputDeviceCount() = 0;
    // Closes the play device in use (with the device-change flag set) and
    // selects another.
    virtual void SelectOutputDevice(int index) = 0;
};

// Effects on parts of the program that others build; each may be empty.
struct TQVSettingsHooks {
    // Tools\OwnInterface: the main window applies its interface style again.
    std::function<void()> ApplyInterfaceStyle;
    // Tools\Language: the program switches to the language.
    std::function<void(const std::string& code)> SetProgramLanguage;
    // Effects\ShowNoteHint: the active palette's choice is applied again.
    std::function<void()> RefreshActiveTool;
    // Effects\NoteDuration: the notes palette and the recording panel show
    // their new keys.
    std::function<void()> NoteDurationChanged;
    // MainForm\News: the news button's band and the menu bar.
    std::function<void()> UpdateNewsButton;
    // Record\IsReopen: the main form's actions and reopen lists.
    std::function<void()> UpdateActions;
    // The on-screen piano takes the note letters as its key captions.
    std::function<void(const std::string& letters)> ApplyNoteLettersToPiano;
    // The guitar palette redraws.
    std::function<void()> RefreshGuitarPalette;
    // A document's lanes take the note letters (with its score).
    std::function<void(TQVScore& score, const std::string& letters)> ApplyNoteLettersToLanes;
};

// The music options the settings dialog applies with the pitch names.
struct TQVMusicOptions {
    std::string FlazholetName;
    uint8_t StemStyle = 0;
    uint8_t FrameOrientation = 0;
    bool FrameNumber = false;
    uint8_t TabulatureStyle = 0;
    bool TabulatureRests = false;
};

class TQVProgramSettings {
public:
    // Holds every default; secrets may be nil (the password is then kept
    // for the session only).
    explicit TQVProgramSettings(TQVSettingsStore& store, TQVSecretStore* secrets = nullptr);
    ~TQVProgramSettings();
    TQVProgramSettings(const TQVProgramSettings&) = delete;
    TQVProgramSettings& operator=(const TQVProgramSettings&) = delete;

    // Reads every value in the order of the start-up (the devices keep the
    // held value as their default), then builds the hot keys from
    // NoteDuration and HotKeys.ini, loads the pitch and key names, and asks
    // the secret service for the mail password.
    void Load();

    const TQVSettingsValues& Values() const { return FValues; }
    TQVSettingsStore& Store() { return FStore; }
    void SetTargets(TQVSettingsTargets* targets) { FTargets = targets; }
    TQVSettingsHooks Hooks;

    // --- Tools ---
    void SetAddState(uint8_t value);
    void SetOwnInterface(bool value);
    void SetDefaultPaste(bool value);
    // The Repeat switch of the transport (Tools\Reverce) and the position of
    // the volume bar (Play\Volume); each held and written on a change.
    void SetReverce(bool value);
    void SetVolume(int32_t value);
    // One of the nine codes; another text is refused. A change of letter
    // case only is no change.
    void SetLanguage(const std::string& code);
    // --- Devices ---
    // An index at or past the number of choices selects the last choice.
    void SetOutputDevice(int32_t index);
    // --- Effects ---
    void SetPlayPiano(bool value);
    void SetPlayMIDI(bool value);
    void SetCursorBlink(bool value);
    void SetCursorStyle(uint8_t value);
    void SetSpecialShow(bool value);
    void SetHideShow(bool value);
    void SetPlayGuitar(bool value);
    void SetPlayMouse(bool value);
    void SetPlayDrag(bool value);
    void SetShowNoteHint(bool value);
    void SetShowPianoNote(bool value);
    void SetShowPlayback(bool value);
    void SetColorPlayback(uint32_t value);
    void SetPlayDuration(uint16_t value);
    void SetAutoEffect(bool value);
    void SetAutoTreole(bool value);
    void SetAutoVelocity(bool value);
    void SetAutoMeasure(bool value);
    void SetAutoPage(bool value);
    void SetAutoStem(bool value);
    void SetAutoFillMeasure(int32_t value);
    void SetInvertText(bool value);
    void SetStaccato(int32_t value);
    void SetArpeggio(int32_t value);
    void SetFermata(int32_t value);
    void SetETremolo(int32_t value);
    void SetETrill(int32_t value);
    void SetNoteDurationOption(bool value);
    // --- Dinamics ---
    void SetPianoPianissimo(int32_t value);
    void SetPianissimo(int32_t value);
    void SetMezzoPiano(int32_t value);
    void SetPiano(int32_t value);
    void SetFortePiano(int32_t value);
    void SetForte(int32_t value);
    void SetMezzoForte(int32_t value);
    void SetFortissimo(int32_t value);
    void SetForteFortissimo(int32_t value);
    void SetForzando(int32_t value);
    void SetSForzando(int32_t value);
    void SetSForzandissimo(int32_t value);
    void SetSForzato(int32_t value);
    void SetExtraForzato(int32_t value);
    void SetTremolo(int32_t value);
    void SetCrechendo(int32_t value);
    void SetDiminuendo(int32_t value);
    void SetAccentus(int32_t value);
    void SetBracket(int32_t value);
    // --- Editor ---
    void SetSaveBackUp(bool value);
    void SetLimitBackUp(bool value);
    void SetCountBackUp(int32_t value);
    void SetAutoSave(bool value);
    void SetIntervalAutosave(int32_t value);
    // --- MainForm ---
    void SetNews(bool value);
    void SetDisplayNews(bool value);
    // --- Record ---
    void SetRecordQuantize(int32_t value);
    void SetRecordRealTime(bool value);
    void SetRecordTrim(bool value);
    void SetRecordSmoothing(bool value);
    void SetRecordSplitPoint(uint8_t value);
    void SetTwoHands(bool value);
    void SetPlayRecord(bool value);
    void SetRecordMetronome(bool value);
    void SetIsReopen(bool value);
    void SetMetrDuration(uint8_t value);
    void SetFirstNote(uint8_t value);
    void SetOtherNote(uint8_t value);
    void SetFirstVelocity(uint8_t value);
    void SetOtherVelocity(uint8_t value);
    void SetFirstChannel(uint8_t value);
    void SetOtherChannel(uint8_t value);
    void SetFirstTembr(uint8_t value);
    void SetOtherTembr(uint8_t value);
    void SetDefaultVelocity(int32_t value);
    // --- Play ---
    void SetPlayMetronome(bool value);
    void SetMetronomeSize(bool value);
    void SetConductor(bool value);
    // --- Mail (strings compared with letter case) ---
    void SetSMTPServer(const std::string& value);
    void SetMailPort(int32_t value);
    void SetMailAuthentication(bool value);
    void SetMailUserId(const std::string& value);
    // Kept in the desktop's secret service; when it cannot keep it, for the
    // session only (reported once). Never written to the settings file.
    void SetMailPassword(const std::string& value);
    void SetMailAddress(const std::string& value);
    void SetMailName(const std::string& value);
    // --- Properties ---
    void SetHelperAtStart(bool value);
    void SetPictureFile(const std::string& value);
    // --- Music ---
    void SetFlazholetName(const std::string& value);
    void SetFrameOrientation(uint8_t value);
    void SetFrameNumber(bool value);
    void SetTabulatureRests(bool value);
    void SetStemStyle(uint8_t value);
    void SetTabulatureStyle(uint8_t value);
    void SetSoundInput(int32_t value);
    void SetSoundOutput(int32_t value);
    void SetASIODriver(int32_t value);
    // --- Positions ---
    void SetUseCoordinationStyle(bool value);
    void SetUseFontStyle(bool value);
    void SetUseMusicStyle(bool value);
    // --- Bass ---
    void SetBassUpdatePeriod(int32_t value);
    void SetBassBuffer(int32_t value);

    // --- hot keys ---
    TQVHotKeys& HotKeys() { return FHotKeys; }
    // The built-in set for the held NoteDuration.
    void SetDefaultHotKeys() { FHotKeys.SetDefaultHotKeys(FValues.NoteDuration); }
    // "HotKeys.ini" of the program folder over the table.
    void LoadHotKeys();
    uint16_t GetHotKey(const std::string& name) const { return FHotKeys.GetHotKey(name); }
    uint16_t GetHotKeyAlt(const std::string& name) const { return FHotKeys.GetHotKeyAlt(name); }

    // --- background picture ---
    // The bytes of the picture file (empty when there is none).
    const std::vector<uint8_t>& BackgroundPicture() const { return FBackgroundPicture; }
    // The active document's score takes the picture and repaints.
    void ApplyBackgroundPicture();

    // --- pitch and key names ---
    // The settings dialog's OK: unless the trimmed fields equal the pitch
    // names and the options equal the held ones, the fields become the
    // pitch names, the option setters run, the piano, the guitar palette and
    // every open document take them and the names are stored. True when it
    // applied.
    bool ApplyDialogPitchNames(const TQVPitchNames& fields, const TQVMusicOptions& options);
    // The first-start wizard: the same without the music options.
    bool ApplyWizardPitchNames(const TQVPitchNames& fields);
    // The fields, as typed, become the key names, which are stored.
    void StoreKeyNames(const TQVKeyNameFields& fields);
    // Every open document's score takes the note letters and the held music
    // options; its lanes take the letters.
    void ApplyMusicSettingsToDocuments();
    void ApplyNoteLettersToPiano();
    void RefreshGuitarPalette();

private:
    void ReadRow(const TQVSettingRow& row);
    void WriteRow(const TQVSettingRow& row);
    const TQVSettingRow& Row(bool TQVSettingsValues::*field) const;
    const TQVSettingRow& Row(int32_t TQVSettingsValues::*field) const;
    const TQVSettingRow& Row(std::string TQVSettingsValues::*field) const;
    // Hold and write a changed value; false when it is equal or refused.
    bool Change(bool TQVSettingsValues::*field, bool value);
    bool Change(int32_t TQVSettingsValues::*field, int32_t value);
    bool Change(std::string TQVSettingsValues::*field, const std::string& value);
    void ForEachWindow(const std::function<void(TQVWindow&)>& apply);
    void WithActiveWindow(const std::function<void(TQVWindow&)>& apply);
    void WithActiveScore(const std::function<void(TQVScore&)>& apply);
    void LoadBackgroundPicture();
    void LoadMailPassword();
    void ReportOnce(bool& reported, const std::string& message);

    TQVSettingsStore& FStore;
    TQVSecretStore* FSecrets;
    TQVSettingsTargets* FTargets = nullptr;
    TQVSettingsValues FValues;
    TQVHotKeys FHotKeys;
    std::vector<uint8_t> FBackgroundPicture;
    // Answers of the secret service that come after the object is gone are
    // dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FPasswordChanged = false;
    bool FPasswordReported = false;
};

} // namespace qv
