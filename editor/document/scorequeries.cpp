// The score's questions the document form answers from the program: the
// velocities and effect amounts of dynamics and articulations (the
// "Dinamics" and "Effects" settings), the clefs, staves and accolade of a
// part from the instrument catalog, musical terms, plug-in instruments and
// the chord palette's level.
#include "editor/document/fileeditor.h"

#include "controls/settings/programsettings.h"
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

// The settings the queries read, each held to what a velocity (or an
// amount) can be.
struct TDynamicsValues {
    int PianoPianissimo = 23, Pianissimo = 33, MezzoPiano = 43, Piano = 53, Forte = 73, MezzoForte = 83,
        Fortissimo = 93, ForteFortissimo = 103, SForzato = 83, ExtraForzato = 103, Forzando = 73,
        SForzando = 83, SForzandissimo = 103, Tremolo = -20, Crechendo = 20, Diminuendo = 20, Accentus = 20,
        Bracket = -20;
    int Staccato = 4, Arpeggio = 0, Fermata = 1, ETremolo = 0, ETrill = 0;
};

int Level(int value) { return std::clamp(value, 0, 127); }
int Amount(int value) { return std::clamp(value, -127, 127); }

TDynamicsValues ReadDynamics(TQVProgramSettings* settings) {
    TDynamicsValues d;
    if (!settings) return d;
    const TQVSettingsValues& v = settings->Values();
    d.PianoPianissimo = Level(v.PianoPianissimo);
    d.Pianissimo = Level(v.Pianissimo);
    d.MezzoPiano = Level(v.MezzoPiano);
    d.Piano = Level(v.Piano);
    d.Forte = Level(v.Forte);
    d.MezzoForte = Level(v.MezzoForte);
    d.Fortissimo = Level(v.Fortissimo);
    d.ForteFortissimo = Level(v.ForteFortissimo);
    d.SForzato = Level(v.SForzato);
    d.ExtraForzato = Level(v.ExtraForzato);
    d.Forzando = Level(v.Forzando);
    d.SForzando = Level(v.SForzando);
    d.SForzandissimo = Level(v.SForzandissimo);
    d.Tremolo = Amount(v.Tremolo);
    d.Crechendo = Amount(v.Crechendo);
    d.Diminuendo = Amount(v.Diminuendo);
    d.Accentus = Amount(v.Accentus);
    d.Bracket = Amount(v.Bracket);
    d.Staccato = std::clamp(v.Staccato, 1, 5);
    d.Arpeggio = v.Arpeggio;
    d.Fermata = v.Fermata;
    d.ETremolo = v.ETremolo;
    d.ETrill = v.ETrill;
    return d;
}

// The percussion channel.
constexpr int DrumChannel = 9;
// Clef codes: the treble clef and the percussion clefs.
constexpr uint8_t TrebleClef = 1;
constexpr uint8_t DrumClef = 15;
constexpr uint8_t OtherDrumClef = 14;
// The instrument's accolade kind (255: none) and the group kind that shares
// one brace among the parts of an instrument of the same name (byte 10 of
// the fixed block).
constexpr size_t AccoladeByte = InstrumentBlock::FirstMeasureValue;
constexpr size_t GroupByte = InstrumentBlock::Byte10;
constexpr uint8_t NoAccolade = 255;
constexpr uint8_t SharedBrace = 2;

// The clef mark of a staff at tick 0 of a measure; nil when there is none.
TQVMark* StaffClefAtStart(TQVMeasure& measure, int staff) {
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(measure.GetItem(i));
        if (mark && mark->ItemType() == itClef && ItemTick(mark) == 0 && (mark->VoiceCode() >> 4) == staff)
            return mark;
    }
    return nullptr;
}

TQVMark* FirstMarkOfType(TQVMeasure& measure, uint8_t type) {
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(measure.GetItem(i));
        if (mark && mark->ItemType() == type) return mark;
    }
    return nullptr;
}

void AddClef(TQVMeasure& measure, int staff, uint8_t code) {
    auto* clef = static_cast<TQVMark*>(CreateItem(itClef, &measure));
    clef->SetValue(code);
    clef->SetPosition(0);
    clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
}

} // namespace

int TFFileEditor::QVScoreGetDynamics(TQVObject*, int itemType, int kind, int& value1, int& value2) {
    const TDynamicsValues d = ReadDynamics(FHost.ProgramSettings());
    switch (itemType) {
    case 79: value1 = d.Bracket; break;
    case 110:
        switch (kind) {
        case 0: value1 = d.Piano; break;
        case 1: value1 = d.Pianissimo; break;
        case 2: value1 = d.PianoPianissimo; break;
        case 3: value1 = d.MezzoPiano; break;
        case 4:
            value1 = d.Forte;
            value2 = d.Piano;
            return 1;
        case 5: value1 = d.MezzoForte; break;
        case 6: value1 = d.Forte; break;
        case 7: value1 = d.Fortissimo; break;
        case 8: value1 = d.ForteFortissimo; break;
        case 9: value1 = d.SForzato; break;
        case 10: value1 = d.ExtraForzato; break;
        case 11: value1 = d.Forzando; break;
        case 12: value1 = d.SForzando; break;
        case 13: value1 = d.SForzandissimo; break;
        case 50: value1 = d.Crechendo; break;
        case 51: value1 = d.Diminuendo; break;
        default: break;
        }
        break;
    case 111: value1 = d.Arpeggio; break;
    case 116: value1 = d.Fermata; break;
    case 117: value1 = d.Accentus; break;
    case 141: value1 = 1 << (d.Staccato - 1); break;
    case 143: value1 = d.Tremolo; break;
    default: return 0;
    }
    value2 = value1;
    return 1;
}

int TFFileEditor::QVScoreGetEffects(TQVObject*, int itemType, int, int& value1, int&) {
    const TDynamicsValues d = ReadDynamics(FHost.ProgramSettings());
    switch (itemType) {
    case 143: value1 = d.ETremolo; return 1;
    case 113: value1 = d.ETrill; return 1;
    default: return 0;
    }
}

void TFFileEditor::QVScoreGetInstrument(TQVObject*, TQVPart* part) {
    if (!part) return;
    TQVMeasure* first = part->EnsureMeasure(0);
    if (!first) return;
    TQVInstruments* catalog = FHost.Instruments();
    const TQVInstrumentDescription* d = catalog ? catalog->FindByProgram(part->Timbre()) : nullptr;
    const bool drums = part->Channel() == DrumChannel;
    if (!d || drums) {
        for (int i = 0; i < part->GetStaffCount(); ++i)
            if (!StaffClefAtStart(*first, i)) AddClef(*first, i, drums ? DrumClef : TrebleClef);
        return;
    }
    if (part->GetStaffCount() > 0) {
        for (int i = 0; i < part->GetStaffCount(); ++i)
            if (!StaffClefAtStart(*first, i)) AddClef(*first, i, d->GetStaffClef(i));
    } else {
        for (int i = 0; i < d->StaffCount(); ++i) {
            TQVStaff* staff = part->AddNewStaff();
            if (!staff) break;
            staff->AddNewVoice();
            uint8_t code = d->GetStaffClef(i);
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
        for (int j = index - 1; j >= 0; --j) {
            TQVPart* earlier = piece.GetPart(j);
            const TQVInstrumentDescription* e = earlier ? catalog->FindByProgram(earlier->Timbre()) : nullptr;
            if (!e) continue;
            if (!SameText(e->Name, d->Name)) break;
            TQVMeasure* measure = earlier->EnsureMeasure(0);
            if (TQVMark* mark = measure ? FirstMarkOfType(*measure, itAccolade) : nullptr) {
                mark->SetValueWord(static_cast<uint16_t>(index - j));
                found = true;
            }
        }
        if (found) return;
    }
    if (part->GetStaffCount() < 2) return;
    if (TQVMark* mark = FirstMarkOfType(*first, itAccolade))
        mark->SetValue(accolade);
    else
        static_cast<TQVMark*>(CreateItem(itAccolade, first))->SetValue(accolade);
}

int TFFileEditor::QVScoreGetTerms(TQVObject*, int kind, const std::string& text, int& value1, int& value2,
                                  std::string& data) {
    const TQVTermList* terms = FHost.Terms();
    if (!terms) return 0;
    const std::string name = text.substr(0, text.find_first_of("\r\n"));
    for (const TQVTermEntry& entry : *terms) {
        if (entry.Name != name || !entry.Data) continue;
        const int termKind = entry.Data->Code();
        if (kind != 0 && termKind != kind) return 0;
        value1 = entry.Data->Value1();
        value2 = entry.Data->Value2();
        data = entry.Data->Text;
        return termKind;
    }
    return 0;
}

int TFFileEditor::QVScoreGetChordLevel(TQVObject*) {
    TQVPaletteAccess* palettes = FHost.Palettes();
    return palettes ? palettes->ChordLevel() : 0;
}

} // namespace qv
