// The score's questions the document form answers from the program: the
// velocities and effect amounts of dynamics and articulations (the
// "Dinamics" and "Effects" settings), the clefs, staves and accolade of a
// part from the instrument catalog, musical terms, plug-in instruments and
// the chord palette's level.
#include "editor/document/fileeditor.h"

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/palette.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "playback/catalogs/instruments.h"

#include <algorithm>

namespace qv {

namespace {

// The settings the queries read, with the defaults they have without a
// stored value and the range a stored value is held to.
enum TDynamicsIndex {
    // Each name is the index of its row in DynamicsSettings, which is filled by position and not
    // by name. A new setting has to take the same place in both lists, before diCount, or every
    // later setting would read its neighbour's value.
    diPianoPianissimo, diPianissimo, diMezzoPiano, diPiano, diForte, diMezzoForte, diFortissimo,
    diForteFortissimo, diSForzato, diExtraForzato, diForzando, diSForzando, diSForzandissimo, diTremolo,
    diCrechendo, diDiminuendo, diAccentus, diBracket, diStaccato, diArpeggio, diFermata, diETremolo, diETrill,
    // Sizes the table and bounds the loops that fill the value list, so it has to stay last.
    diCount
};

// One row per setting: Section and Name form the key in the settings store, and Held points to the
// same setting in the program's settings held in memory.
struct TDynamicsSetting {
    const char* Section;
    const char* Name;
    // Default is used only when there is neither a settings object nor a stored value. Min and Max
    // are applied last, whichever source gave the number.
    int Default, Min, Max;
    // A pointer to member lets one loop read every field of the held settings by row, as in
    // Values().*d.Held.
    int32_t TQVSettingsValues::*Held;
};

// Velocities are 0..127, changes of velocity -127..127; the staccato
// setting is an exponent (the amount is 2 to the power of it less one).
const TDynamicsSetting DynamicsSettings[diCount] = {
    {"Dinamics", "PianoPianissimo", 23, 0, 127, &TQVSettingsValues::PianoPianissimo},
    {"Dinamics", "Pianissimo", 33, 0, 127, &TQVSettingsValues::Pianissimo},
    {"Dinamics", "MezzoPiano", 43, 0, 127, &TQVSettingsValues::MezzoPiano},
    {"Dinamics", "Piano", 53, 0, 127, &TQVSettingsValues::Piano},
    {"Dinamics", "Forte", 73, 0, 127, &TQVSettingsValues::Forte},
    {"Dinamics", "MezzoForte", 83, 0, 127, &TQVSettingsValues::MezzoForte},
    {"Dinamics", "Fortissimo", 93, 0, 127, &TQVSettingsValues::Fortissimo},
    {"Dinamics", "ForteFortissimo", 103, 0, 127, &TQVSettingsValues::ForteFortissimo},
    {"Dinamics", "SForzato", 83, 0, 127, &TQVSettingsValues::SForzato},
    {"Dinamics", "ExtraForzato", 103, 0, 127, &TQVSettingsValues::ExtraForzato},
    {"Dinamics", "Forzando", 73, 0, 127, &TQVSettingsValues::Forzando},
    {"Dinamics", "SForzando", 83, 0, 127, &TQVSettingsValues::SForzando},
    {"Dinamics", "SForzandissimo", 103, 0, 127, &TQVSettingsValues::SForzandissimo},
    {"Dinamics", "Tremolo", -20, -127, 127, &TQVSettingsValues::Tremolo},
    {"Dinamics", "Crechendo", 20, -127, 127, &TQVSettingsValues::Crechendo},
    {"Dinamics", "Diminuendo", 20, -127, 127, &TQVSettingsValues::Diminuendo},
    {"Dinamics", "Accentus", 20, -127, 127, &TQVSettingsValues::Accentus},
    {"Dinamics", "Bracket", -20, -127, 127, &TQVSettingsValues::Bracket},
    {"Effects", "Staccato", 4, 1, 5, &TQVSettingsValues::Staccato},
    {"Effects", "Arpeggio", 0, -127, 127, &TQVSettingsValues::Arpeggio},
    {"Effects", "Fermata", 1, -127, 127, &TQVSettingsValues::Fermata},
    {"Effects", "ETremolo", 0, -127, 127, &TQVSettingsValues::ETremolo},
    {"Effects", "ETrill", 0, -127, 127, &TQVSettingsValues::ETrill},
};

// The percussion channel.
constexpr int DrumChannel = 9;
// Clef codes: the treble clef and the percussion clefs.
constexpr uint8_t TrebleClef = 1;
// Given to staves without a clef when the part plays on the percussion channel.
constexpr uint8_t DrumClef = 15;
// Only compared with, never assigned here: a catalog clef of this code is replaced when staves are
// built for a part off the percussion channel.
constexpr uint8_t OtherDrumClef = 14;
// The instrument's accolade kind (255: none) and the group kind that shares
// one brace among the parts of an instrument of the same name.
constexpr size_t AccoladeByte = InstrumentBlock::BraceKind;
// Both constants are offsets into the catalog description's Data block, not values themselves.
constexpr size_t GroupByte = InstrumentBlock::GroupKind;
// Ends the instrument query before any accolade mark is touched; the clefs are already set by
// then.
constexpr uint8_t NoAccolade = 255;
constexpr uint8_t SharedBrace = 2;

// The clef mark of a staff at tick 0 of a measure; nil when there is none.
TQVMark* StaffClefAtStart(TQVMeasure& measure, int staff) {
    // All four conditions are needed: a clef later in the measure or on another staff doesn't
    // count as the opening clef. The voice code keeps the staff in its high four bits, so 0x20
    // shifted right by 4 gives staff 2, whatever the low bits hold.
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(measure.GetItem(i));
        if (mark && mark->ItemType() == itClef && ItemTick(mark) == 0 && (mark->VoiceCode() >> 4) == staff)
            return mark;
    }
    return nullptr;
}

// Takes the first mark in the measure's item order, without looking at its tick or staff. This
// suits accolades, which are looked up per part; clefs need StaffClefAtStart. Returns nil when the
// measure has none.
TQVMark* FirstMarkOfType(TQVMeasure& measure, uint8_t type) {
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(measure.GetItem(i));
        if (mark && mark->ItemType() == type) return mark;
    }
    return nullptr;
}

// Puts a new clef at the start of the measure without checking for one already there. Callers test
// with StaffClefAtStart first or have just created the staff; otherwise the staff would get two
// opening clefs.
void AddClef(TQVMeasure& measure, int staff, uint8_t code) {
    auto* clef = static_cast<TQVMark*>(CreateItem(itClef, &measure));
    clef->SetValue(code);
    clef->SetPosition(0);
    // The inverse of the shift in StaffClefAtStart: staff 1 is stored as 16, with zero in the low
    // four bits. One byte leaves room for staves 0 to 15.
    clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
}

} // namespace

// The values are read from the settings store, each held to its range, and
// read again whenever the program's held settings changed since (the
// settings dialog wrote new ones): the score asks once per note.
const std::vector<int>& TFFileEditor::DynamicsValues() {
    // The held settings serve two purposes: they are the fallback for values not in the store, and
    // a snapshot of them is the key that tells whether the cached list is still current.
    TQVProgramSettings* settings = FHost.ProgramSettings();
    std::vector<int> held;
    if (settings) {
        held.reserve(diCount);
        for (const TDynamicsSetting& d : DynamicsSettings) held.push_back(settings->Values().*d.Held);
    }
    // The empty test forces the first read. Without a settings object both snapshots are empty and
    // equal, so the list is then read once and kept. A change made in the store alone, with the
    // held settings unchanged, doesn't cause a new read.
    if (!FDynamicsValues.empty() && held == FDynamicsHeld) return FDynamicsValues;
    TQVSettingsStore* store = FHost.SettingsStore();
    // The list is refilled in place, so a reference returned by an earlier call sees the new
    // values after a refresh.
    FDynamicsValues.clear();
    for (int i = 0; i < diCount; ++i) {
        const TDynamicsSetting& d = DynamicsSettings[i];
        // Precedence is stored value, then held value, then default; the clamp comes after all
        // three. A stored Staccato of 9, for example, becomes 5.
        int value = settings ? held[i] : d.Default;
        if (store && store->ValueExists(d.Section, d.Name)) value = store->ReadRegInteger(d.Section, d.Name, value);
        FDynamicsValues.push_back(std::clamp(value, d.Min, d.Max));
    }
    // Moved only after the loop, because the loop still reads held by index.
    FDynamicsHeld = std::move(held);
    return FDynamicsValues;
}

// Returns 1 when the item type has a dynamic and 0 when it has none, leaving both outputs
// untouched in that case. For nearly all types value2 just repeats value1; only kind 4 of type 110
// gives two different values.
int TFFileEditor::QVScoreGetDynamics(TQVObject*, int itemType, int kind, int& value1, int& value2) {
    const std::vector<int>& d = DynamicsValues();
    switch (itemType) {
    case 79: value1 = d[diBracket]; break;
    case 110:
        switch (kind) {
        case 0: value1 = d[diPiano]; break;
        case 1: value1 = d[diPianissimo]; break;
        case 2: value1 = d[diPianoPianissimo]; break;
        case 3: value1 = d[diMezzoPiano]; break;
        // Two levels in one mark: with the defaults it starts at 73 and goes on at 53. It returns
        // directly because the shared ending would overwrite value2 with value1.
        case 4:
            value1 = d[diForte];
            value2 = d[diPiano];
            return 1;
        case 5: value1 = d[diMezzoForte]; break;
        case 6: value1 = d[diForte]; break;
        case 7: value1 = d[diFortissimo]; break;
        case 8: value1 = d[diForteFortissimo]; break;
        case 9: value1 = d[diSForzato]; break;
        case 10: value1 = d[diExtraForzato]; break;
        case 11: value1 = d[diForzando]; break;
        case 12: value1 = d[diSForzando]; break;
        case 13: value1 = d[diSForzandissimo]; break;
        case 50: value1 = d[diCrechendo]; break;
        case 51: value1 = d[diDiminuendo]; break;
        default: break;
        }
        break;
    case 111: value1 = d[diArpeggio]; break;
    case 116: value1 = d[diFermata]; break;
    case 117: value1 = d[diAccentus]; break;
    // The setting's range of 1 to 5 keeps the shift between 0 and 4, so the result is 1, 2, 4, 8
    // or 16; the default 4 gives 8.
    case 141: value1 = 1 << (d[diStaccato] - 1); break;
    case 143: value1 = d[diTremolo]; break;
    default: return 0;
    }
    value2 = value1;
    return 1;
}

// Answers for two item types only and writes just value1. Type 143 also has an entry in
// QVScoreGetDynamics, but there it reads the Dinamics tremolo setting and here the Effects one.
int TFFileEditor::QVScoreGetEffects(TQVObject*, int itemType, int, int& value1, int&) {
    const std::vector<int>& d = DynamicsValues();
    switch (itemType) {
    case 143: value1 = d[diETremolo]; return 1;
    case 113: value1 = d[diETrill]; return 1;
    default: return 0;
    }
}

// Prepares the part's first measure for its instrument: missing clefs first, then staves if the
// part has none, then the accolade. Clefs already at the start are kept, so repeating the call
// doesn't add more.
void TFFileEditor::QVScoreGetInstrument(TQVObject*, TQVPart* part) {
    if (!part) return;
    TQVMeasure* first = part->EnsureMeasure(0);
    if (!first) return;
    TQVInstruments* catalog = FHost.Instruments();
    const TQVInstrumentDescription* d = catalog ? catalog->FindByProgram(part->Timbre()) : nullptr;
    const bool drums = part->Channel() == DrumChannel;
    // Without a catalog entry, or on the percussion channel, only clefs are filled in: no staves
    // are created and no accolade is set. Percussion takes this way even when the catalog knows
    // the program.
    if (!d || drums) {
        for (int i = 0; i < part->GetStaffCount(); ++i)
            if (!StaffClefAtStart(*first, i)) AddClef(*first, i, drums ? DrumClef : TrebleClef);
        return;
    }
    if (part->GetStaffCount() > 0) {
        for (int i = 0; i < part->GetStaffCount(); ++i)
            if (!StaffClefAtStart(*first, i)) AddClef(*first, i, d->GetStaffClef(i));
    } else {
        // A part without staves is built from the catalog, one voice per staff. No clef test is
        // made here, since the staves are new.
        for (int i = 0; i < d->StaffCount(); ++i) {
            TQVStaff* staff = part->AddNewStaff();
            if (!staff) break;
            staff->AddNewVoice();
            uint8_t code = d->GetStaffClef(i);
            // The percussion channel has already returned above, so a percussion clef from the
            // catalog would sit on a pitched part; it becomes the treble clef.
            if (code == DrumClef || code == OtherDrumClef) code = TrebleClef;
            AddClef(*first, i, code);
        }
    }
    const uint8_t accolade = d->Data[AccoladeByte];
    if (accolade == NoAccolade) return;
    if (d->Data[GroupByte] == SharedBrace && part->Piece()) {
        TQVPiece& piece = *part->Piece();
        const int index = piece.IndexOfPart(part);
        bool found = false;
        // Walks back through the parts just before this one. Parts without a catalog entry are
        // skipped, while the first part with another instrument name ends the run.
        for (int j = index - 1; j >= 0; --j) {
            TQVPart* earlier = piece.GetPart(j);
            const TQVInstrumentDescription* e = earlier ? catalog->FindByProgram(earlier->Timbre()) : nullptr;
            if (!e) continue;
            if (!SameText(e->Name, d->Name)) break;
            TQVMeasure* measure = earlier->EnsureMeasure(0);
            if (TQVMark* mark = measure ? FirstMarkOfType(*measure, itAccolade) : nullptr) {
                // The value is the distance from the part holding the mark to this one. If this is
                // part 5 and the mark is in part 3, it becomes 2, so the brace reaches down to
                // here.
                mark->SetValueWord(static_cast<uint16_t>(index - j));
                found = true;
            }
        }
        // An earlier part's brace already covers this one, so it gets none of its own.
        if (found) return;
    }
    if (part->GetStaffCount() < 2) return;
    // An existing mark is changed rather than joined by a second one, which keeps repeated calls
    // from piling up accolades.
    if (TQVMark* mark = FirstMarkOfType(*first, itAccolade))
        mark->SetValue(accolade);
    else
        static_cast<TQVMark*>(CreateItem(itAccolade, first))->SetValue(accolade);
}

int TFFileEditor::QVScoreGetTerms(TQVObject*, int kind, const std::string& text, int& value1, int& value2,
                                  std::string& data) {
    const TQVTermList* terms = FHost.Terms();
    if (!terms) return 0;
    // Only the first line of the text is the name; without a line break, the whole text is used.
    const std::string name = text.substr(0, text.find_first_of("\r\n"));
    for (const TQVTermEntry& entry : *terms) {
        if (entry.Name != name || !entry.Data) continue;
        const int termKind = entry.Data->Code();
        // The first entry of that name with data decides: if its kind differs from the one asked
        // for, the search stops with 0. Kind 0 accepts any.
        if (kind != 0 && termKind != kind) return 0;
        value1 = entry.Data->Value1();
        value2 = entry.Data->Value2();
        data = entry.Data->Text;
        return termKind;
    }
    return 0;
}

int TFFileEditor::QVScoreGetChordLevel(TQVObject*) {
    // Level 0 stands for having no palettes.
    TQVPaletteAccess* palettes = FHost.Palettes();
    return palettes ? palettes->ChordLevel() : 0;
}

} // namespace qv
