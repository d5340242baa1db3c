// The settings table: every value the main form keeps in the settings file,
// section by section in the order of the program's documentation of them,
// with the step of the start-up that reads it, its default and its range.
#include "controls/settings/programsettings.h"

#include <cfloat>
#include <climits>
#include <deque>

namespace qv {

// The place of a name in this list is the symbol's index: MakeTable stores it in the row's Index
// for the OffsetX and OffsetY arrays and picks the default heights by it. The spelling goes into
// the key names, so a corrected spelling, that of RehersalMark for one, would leave values stored
// under the old key unread. A new symbol put in the middle shifts the indexes after it.
const std::array<const char*, SymbolOffsetCount> SymbolOffsetNames = {
    "HalfTone", "Glissando",    "Fall",   "Lift",        "Staccato", "Portamento", "Tremolo",
    "Fermata",  "Bow",          "Accent", "OpenHat",     "Hand",     "Finger",     "Number",
    "Tempo",    "RehersalMark", "Ottava", "Coda",        "Dynamic",  "Trill",      "Group",
    "Mordent",  "Bracket",      "Pedal",  "String",      "Barre",    "Continue",   "Flajolet",
    "Vibrato",  "Bend",         "Chord",  "Inscription", "Lyric",    "Pause",      "Arpeggio"};

// The array is made on the first call and lives until the program ends, so the returned reference
// may be kept. The size is part of the return type: a tenth code needs the 9 changed here and in
// the declaration. Put a new code at the end, so that a position kept for an existing code still
// fits.
const std::array<const char*, 9>& LanguageCodes() {
    static const std::array<const char*, 9> codes = {"RUS", "ENU", "DEU", "FRA", "ITA",
                                                     "UKR", "PLK", "ESP", "DAN"};
    return codes;
}

namespace {

using V = TQVSettingsValues;
using K = TQVSettingKind;

// The builders below take limits as doubles, for integers and floats alike. A double holds an
// int32_t exactly, so 2147483647 stays 2147483647 and a comparison at the bound is not rounded.
constexpr double IntMax = INT32_MAX;
// Together with IntMax this leaves an integer unlimited. ColorPlayback and TextColor need the
// negative half too, because a colour value with its top bit set is a negative int32_t.
constexpr double IntMin = INT32_MIN;

// The part that the builders below share. A builder then sets the default and the field that go
// with its kind and leaves the others as the row type initializes them, so the kind, the default
// and the field must be chosen together.
TQVSettingRow Row(const char* section, const char* name, K kind, int step) {
    TQVSettingRow row;
    row.Section = section;
    row.Name = name;
    row.Kind = kind;
    row.Step = step;
    return row;
}

// The field is a pointer to member, not an address: the row names a place in TQVSettingsValues
// without holding an object, so one constant table can serve any object of that type.
TQVSettingRow B(const char* section, const char* name, int step, bool value, bool V::*field) {
    TQVSettingRow row = Row(section, name, K::skBoolean, step);
    row.BoolDefault = value;
    row.BoolField = field;
    return row;
}

// Both limits belong to the range: Volume has the default 65535 and the maximum 65535,
// DefaultVelocity the default -1 and the minimum -1. The numbers stand in the order step, default,
// minimum, maximum, and the compiler accepts them swapped. For AddState, 15, 0, 0, 1 means step
// 15, default 0 and the range 0 to 1.
TQVSettingRow I(const char* section, const char* name, int step, int32_t value, double min, double max,
                int32_t V::*field) {
    TQVSettingRow row = Row(section, name, K::skInteger, step);
    row.IntDefault = value;
    row.Min = min;
    row.Max = max;
    row.IntField = field;
    return row;
}

TQVSettingRow F(const char* section, const char* name, int step, double value, double min, double max,
                double V::*field) {
    TQVSettingRow row = Row(section, name, K::skFloat, step);
    row.FloatDefault = value;
    row.Min = min;
    row.Max = max;
    row.FloatField = field;
    return row;
}

// A text has no numeric limits; the rule takes their place. Rows that leave it out get trAny,
// while Language, WindowState and Bounds name a rule of their own. An empty default is allowed
// beside such a rule, as in Language and Bounds.
TQVSettingRow S(const char* section, const char* name, int step, const char* value, std::string V::*field,
                TQVTextRule rule = TQVTextRule::trAny) {
    TQVSettingRow row = Row(section, name, K::skText, step);
    row.TextDefault = value;
    row.Rule = rule;
    row.TextField = field;
    return row;
}

// Takes the row by value and hands back the marked copy, so it can wrap a builder's call inside
// the list. The mark means that the default written in the row, 0 for both devices, gives way to
// the value held before reading.
TQVSettingRow Held(TQVSettingRow row) {
    row.HeldDefault = true;
    return row;
}

// Builds the table in three pieces: a list, the offset rows made in a loop, and a second list. The
// rows follow the sections, not the start-up: Tools ends with step 29 and FProgramModule begins
// with step 7. Code that works through the start-up has to go by Step and not by a row's position.
std::vector<TQVSettingRow> MakeTable() {
    // The steps of the start-up: 6 interface style, 7 window placement, 10
    // the hot keys' option, 15 to 24 the options and the devices, 26 the
    // catalog files, 27 the music style, 28 the tool panels, 29 the language,
    // 31 the reopen list, 36 the help bubble, 38 the help panel.
    std::vector<TQVSettingRow> t = {
        // Tools
        B("Tools", "OwnInterface", 6, false, &V::OwnInterface),
        I("Tools", "AddState", 15, 0, 0, 1, &V::AddState),
        B("Tools", "Reverce", 22, false, &V::Reverce),
        B("Tools", "DefaultPaste", 24, true, &V::DefaultPaste),
        S("Tools", "TransportFile", 26, "Default", &V::TransportFile),
        S("Tools", "InstrumentFile", 26, "Default", &V::InstrumentFile),
        S("Tools", "ToneFile", 26, "Default", &V::ToneFile),
        S("Tools", "Devices", 26, "Default", &V::Devices),
        S("Tools", "PlayDevices", 26, "Default", &V::PlayDevices),
        S("Tools", "Style", 26, "Default", &V::Style),
        S("Tools", "Language", 29, "", &V::Language, TQVTextRule::trLanguage),
        // FProgramModule
        S("FProgramModule", "WindowState", 7, "wsMaximized", &V::WindowState, TQVTextRule::trWindowState),
        S("FProgramModule", "Bounds", 7, "", &V::Bounds, TQVTextRule::trBounds),
        B("FProgramModule", "ToolsVisible", 16, true, &V::ToolsVisible),
        I("FProgramModule", "ToolsRotate", 16, 1, 0, 3, &V::ToolsRotate),
        I("FProgramModule", "ToolsHeight", 16, 110, 0, IntMax, &V::ToolsHeight),
        B("FProgramModule", "MenuVisible", 16, true, &V::MenuVisible),
        B("FProgramModule", "TabSetting", 16, true, &V::TabSetting),
        I("FProgramModule", "DefaultDuration", 22, 128, 1, 1024, &V::DefaultDuration),
        B("FProgramModule", "NotesAttached", 28, true, &V::NotesAttached),
        B("FProgramModule", "SymbolsAttached", 28, true, &V::SymbolsAttached),
        B("FProgramModule", "ChordsAttached", 28, true, &V::ChordsAttached),
        B("FProgramModule", "DesignAttached", 28, true, &V::DesignAttached),
        B("FProgramModule", "PianoAttached", 28, true, &V::PianoAttached),
        B("FProgramModule", "KeyboardAttached", 28, true, &V::KeyboardAttached),
        B("FProgramModule", "ModifyAttached", 28, true, &V::ModifyAttached),
        B("FProgramModule", "NavigatorAttached", 28, true, &V::NavigatorAttached),
        B("FProgramModule", "RecordingAttached", 28, false, &V::RecordingAttached),
        B("FProgramModule", "PlayingAttached", 28, false, &V::PlayingAttached),
        B("FProgramModule", "ExportWaveAttached", 28, false, &V::ExportWaveAttached),
        I("FProgramModule", "ActiveTool", 28, 0, 0, IntMax, &V::ActiveTool),
        // 0: the text height of the help panel's font, which the panel takes
        // for a height of 0.
        I("FProgramModule", "HelperHeight", 38, 0, 0, IntMax, &V::HelperHeight),
        B("FProgramModule", "Helper", 38, false, &V::Helper),
        // MainForm
        B("MainForm", "News", 15, true, &V::News),
        B("MainForm", "DisplayNews", 15, false, &V::DisplayNews),
        // Properties
        [] {
            // The builder has no parameter for the flag set next, so the row is made and changed
            // in a lambda that is called on the spot. That keeps the row at its place in the list.
            // The flag marks the relative default as a path inside the program's folder.
            TQVSettingRow row = S("Properties", "TestFile", 15, "Templates/test.mid", &V::TestFile);
            row.InProgramFolder = true;
            return row;
        }(),
        S("Properties", "PictureFile", 20, "", &V::PictureFile),
        B("Properties", "Helper", 36, true, &V::HelperAtStart),
        // Record (the left column of its table, then the right one)
        I("Record", "RecordQuantize", 17, 32, 1, 512, &V::RecordQuantize),
        B("Record", "RecordRealTime", 17, false, &V::RecordRealTime),
        B("Record", "RecordTrim", 17, false, &V::RecordTrim),
        B("Record", "RecordSmoothing", 17, true, &V::RecordSmoothing),
        B("Record", "RecordMetronome", 17, false, &V::RecordMetronome),
        B("Record", "RecordFollowing", 17, false, &V::RecordFollowing),
        B("Record", "TwoHands", 17, true, &V::TwoHands),
        I("Record", "RecordSplitPoint", 17, 60, 0, 127, &V::RecordSplitPoint),
        I("Record", "FirstNote", 17, 33, 0, 127, &V::FirstNote),
        I("Record", "OtherNote", 17, 33, 0, 127, &V::OtherNote),
        I("Record", "ReopenHorz", 31, 3, 0, 100, &V::ReopenHorz),
        I("Record", "FirstVelocity", 17, 127, 0, 127, &V::FirstVelocity),
        I("Record", "OtherVelocity", 17, 100, 0, 127, &V::OtherVelocity),
        I("Record", "FirstChannel", 17, 9, 0, 15, &V::FirstChannel),
        I("Record", "OtherChannel", 17, 9, 0, 15, &V::OtherChannel),
        I("Record", "FirstTembr", 17, 33, 0, 127, &V::FirstTembr),
        I("Record", "OtherTembr", 17, 33, 0, 127, &V::OtherTembr),
        I("Record", "MetrDuration", 17, 1, 0, 255, &V::MetrDuration),
        I("Record", "DefaultVelocity", 17, -1, -1, 127, &V::DefaultVelocity),
        B("Record", "PlayRecord", 17, false, &V::PlayRecord),
        B("Record", "IsReopen", 31, true, &V::IsReopen),
        I("Record", "ReopenVert", 31, 3, 0, 100, &V::ReopenVert),
        // Play
        B("Play", "MetronomeSize", 17, true, &V::MetronomeSize),
        B("Play", "PlayMetronome", 17, false, &V::PlayMetronome),
        B("Play", "Conductor", 17, false, &V::Conductor),
        I("Play", "Volume", 20, 65535, 0, 65535, &V::Volume),
        // Editor
        B("Editor", "SaveBackUp", 17, true, &V::SaveBackUp),
        B("Editor", "LimitBackUp", 17, true, &V::LimitBackUp),
        I("Editor", "CountBackUp", 17, 1, 1, 100, &V::CountBackUp),
        B("Editor", "AutoSave", 17, false, &V::AutoSave),
        I("Editor", "IntervalAutosave", 17, 0, 0, 4, &V::IntervalAutosave),
        // Effects (NoteDuration first of all: the hot keys depend on it)
        B("Effects", "NoteDuration", 10, true, &V::NoteDuration),
        B("Effects", "AutoPages", 17, false, &V::AutoPages),
        B("Effects", "AutoEffect", 17, true, &V::AutoEffect),
        B("Effects", "AutoVelocity", 17, true, &V::AutoVelocity),
        I("Effects", "AutoFillMeasure", 17, 1, 0, 3, &V::AutoFillMeasure),
        B("Effects", "AutoMeasure", 17, true, &V::AutoMeasure),
        B("Effects", "AutoPage", 17, true, &V::AutoPage),
        B("Effects", "AutoStem", 17, true, &V::AutoStem),
        B("Effects", "AutoTreole", 17, true, &V::AutoTreole),
        B("Effects", "InvertText", 17, false, &V::InvertText),
        B("Effects", "SingleInput", 17, false, &V::SingleInput),
        B("Effects", "PlayPiano", 17, true, &V::PlayPiano),
        B("Effects", "PlayGuitar", 17, true, &V::PlayGuitar),
        B("Effects", "PlayMouse", 17, true, &V::PlayMouse),
        B("Effects", "PlayDrag", 17, true, &V::PlayDrag),
        I("Effects", "ETrill", 17, 0, 0, 3, &V::ETrill),
        B("Effects", "PlayMIDI", 17, true, &V::PlayMIDI),
        B("Effects", "ShowNoteHint", 17, true, &V::ShowNoteHint),
        B("Effects", "ShowPianoNote", 17, true, &V::ShowPianoNote),
        B("Effects", "ShowPlayback", 17, true, &V::ShowPlayback),
        // A Windows colour value, all 32 bits.
        I("Effects", "ColorPlayback", 17, 255, IntMin, IntMax, &V::ColorPlayback),
        I("Effects", "PlayDuration", 17, 64, 0, 65535, &V::PlayDuration),
        I("Effects", "QuickSpace", 17, 0, IntMin, IntMax, &V::QuickSpace),
        B("Effects", "CursorBlink", 17, true, &V::CursorBlink),
        I("Effects", "CursorStyle", 17, 0, 0, 2, &V::CursorStyle),
        B("Effects", "SpecialShow", 17, true, &V::SpecialShow),
        B("Effects", "HideShow", 17, false, &V::HideShow),
        I("Effects", "Staccato", 17, 4, 1, 5, &V::Staccato),
        I("Effects", "Arpeggio", 17, 0, 0, 4, &V::Arpeggio),
        I("Effects", "Fermata", 17, 1, 0, 4, &V::Fermata),
        I("Effects", "ETremolo", 17, 0, 0, 4, &V::ETremolo),
        // Dinamics: velocities of the marks, and changes of velocity
        I("Dinamics", "PianoPianissimo", 17, 23, 0, 127, &V::PianoPianissimo),
        I("Dinamics", "Pianissimo", 17, 33, 0, 127, &V::Pianissimo),
        I("Dinamics", "MezzoPiano", 17, 43, 0, 127, &V::MezzoPiano),
        I("Dinamics", "Piano", 17, 53, 0, 127, &V::Piano),
        I("Dinamics", "FortePiano", 17, 64, 0, 127, &V::FortePiano),
        I("Dinamics", "Forte", 17, 73, 0, 127, &V::Forte),
        I("Dinamics", "MezzoForte", 17, 83, 0, 127, &V::MezzoForte),
        I("Dinamics", "Fortissimo", 17, 93, 0, 127, &V::Fortissimo),
        I("Dinamics", "ForteFortissimo", 17, 103, 0, 127, &V::ForteFortissimo),
        I("Dinamics", "Forzando", 17, 73, 0, 127, &V::Forzando),
        I("Dinamics", "SForzando", 17, 83, 0, 127, &V::SForzando),
        I("Dinamics", "SForzandissimo", 17, 103, 0, 127, &V::SForzandissimo),
        I("Dinamics", "SForzato", 17, 83, 0, 127, &V::SForzato),
        I("Dinamics", "ExtraForzato", 17, 103, 0, 127, &V::ExtraForzato),
        I("Dinamics", "Tremolo", 17, -20, -127, 127, &V::Tremolo),
        I("Dinamics", "Crechendo", 17, 20, 0, 63, &V::Crechendo),
        I("Dinamics", "Diminuendo", 17, 20, 0, 63, &V::Diminuendo),
        I("Dinamics", "Accentus", 17, 20, 0, 63, &V::Accentus),
        I("Dinamics", "Bracket", 17, -20, -64, 0, &V::Bracket),
        // Music
        S("Music", "FontName", 18, "Times New Roman", &V::FontName),
        F("Music", "FontSize", 18, 10.0, 0, DBL_MAX, &V::FontSize),
        I("Music", "FontScale", 18, 100, 0, 255, &V::FontScale),
        B("Music", "FontBold", 18, false, &V::FontBold),
        B("Music", "FontItalic", 18, false, &V::FontItalic),
        B("Music", "FontStrikeOut", 18, false, &V::FontStrikeOut),
        B("Music", "FontUnderlite", 18, false, &V::FontUnderlite),
        B("Music", "FontAntiAlias", 18, true, &V::FontAntiAlias),
        I("Music", "TextColor", 18, 0, IntMin, IntMax, &V::TextColor),
        S("Music", "FlazholetName", 18, "Fl.", &V::FlazholetName),
        I("Music", "StemStyle", 18, 0, 0, 1, &V::StemStyle),
        I("Music", "FrameOrientation", 18, 0, 0, 3, &V::FrameOrientation),
        I("Music", "TabulatureStyle", 18, 0, 0, 1, &V::TabulatureStyle),
        B("Music", "FrameNumber", 18, false, &V::FrameNumber),
        B("Music", "TabulatureRests", 18, false, &V::TabulatureRests),
        I("Music", "SoundInput", 20, 0, 0, IntMax, &V::SoundInput),
        I("Music", "SoundOutput", 20, 0, 0, IntMax, &V::SoundOutput),
        I("Music", "ASIODriver", 20, 0, 0, IntMax, &V::ASIODriver),
        I("Music", "NoteStyle", 27, 0, 0, IntMax, &V::NoteStyle),
        // Positions (the offsets follow)
        B("Positions", "UseCoordinationStyle", 19, true, &V::UseCoordinationStyle),
        B("Positions", "UseFontStyle", 19, true, &V::UseFontStyle),
        B("Positions", "UseMusicStyle", 19, true, &V::UseMusicStyle),
    };

    // The offset pairs of Positions: every X 0; Y 0 up to Finger and for
    // Arpeggio, -200 from Number to Inscription, 270 Lyric, 125 Pause.
    static std::deque<std::string> offsetNames;
    // Makes two rows for each symbol, 70 for the 35 names. The loop runs between the two lists, so
    // these rows land right behind the three style switches of Positions.
    for (int i = 0; i < SymbolOffsetCount; ++i) {
        const std::string symbol = SymbolOffsetNames[i];
        // The two names are tested before the index range. Number has index 13 and Inscription 31,
        // so both ends of the range give -200; Finger at 12 and Arpeggio at 34 fall through to 0;
        // Lyric at 32 and Pause at 33 are caught by name. The ends 13 and 31 have to move when the
        // list of names changes before them.
        const double y = symbol == "Lyric" ? 270 : symbol == "Pause" ? 125 : (i >= 13 && i <= 31) ? -200 : 0;
        // X goes before Y, so the rows run OffsetHalfToneX, OffsetHalfToneY, OffsetGlissandoX and
        // so on.
        for (const bool isX : {true, false}) {
            // Adding at the end of a deque leaves its earlier strings where they are, so a pointer
            // taken with c_str() stays good while more names are added. A growing vector would
            // move its strings, and the text of a short one commonly lies inside the string
            // object. The deque is static so that the names outlive this function.
            const std::string& name = offsetNames.emplace_back("Offset" + symbol + (isX ? "X" : "Y"));
            // The field is null because the value lives in an array element. The limits take in
            // every finite double, negative ones too, which the default -200 needs.
            TQVSettingRow row = F("Positions", name.c_str(), 19, isX ? 0 : y, -DBL_MAX, DBL_MAX, nullptr);
            // The array and the index together stand for the missing field: the Y offset of Lyric
            // is element 32 of OffsetY. The index must stay the symbol's place in
            // SymbolOffsetNames, or a key would fill another symbol's element.
            row.FloatArray = isX ? &V::OffsetX : &V::OffsetY;
            row.Index = i;
            t.push_back(row);
        }
    }

    // These sections follow the offsets in the table's order, so they are kept apart until the
    // loop has added its rows.
    const std::vector<TQVSettingRow> rest = {
        // Mail; the password is kept in the desktop's secret service.
        S("Mail", "SMTPServer", 20, "", &V::SMTPServer),
        I("Mail", "Port", 20, 25, 0, 65535, &V::Port),
        B("Mail", "Authentication", 20, false, &V::Authentication),
        S("Mail", "UserId", 20, "", &V::UserId),
        [] {
            // Built as text first, so the default and the field are those of a string, and then
            // given its own kind. Without the change of kind the password would count as ordinary
            // text, like UserId.
            TQVSettingRow row = S("Mail", "Password", 20, "", &V::Password);
            row.Kind = K::skSecret;
            return row;
        }(),
        S("Mail", "Address", 20, "", &V::Address),
        S("Mail", "MailName", 20, "", &V::MailName),
        // Devices (their default: the device held before reading)
        Held(I("Devices", "OutputDevice", 23, 0, 0, IntMax, &V::OutputDevice)),
        Held(I("Devices", "InputDevice", 23, 0, 0, IntMax, &V::InputDevice)),
        // Bass
        I("Bass", "BassSampleRate", 24, 44100, 1, IntMax, &V::BassSampleRate),
        I("Bass", "BassUpdatePeriod", 24, 20, 5, 100, &V::BassUpdatePeriod),
        I("Bass", "BassBuffer", 24, 100, 6, 5000, &V::BassBuffer),
    };
    // Copies the rows behind the offsets; from here on the order of the table is final.
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

} // namespace

// The table is built on the first call, and C++ lets one thread do it while others wait. Later
// calls return the same vector, so references to its rows stay valid. MakeTable is meant to run
// this one time: a second run would add another 70 names to its static deque.
const std::vector<TQVSettingRow>& SettingsTable() {
    static const std::vector<TQVSettingRow> table = MakeTable();
    return table;
}

} // namespace qv
