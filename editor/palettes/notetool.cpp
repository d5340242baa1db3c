// The note tool's rules: tool choice, prototype initialiser and entry codes
// over a snapshot of the notes palette (notetool.h); the palette's
// SelectTool, InitNewItem and GetAttributes over them.
#include "editor/palettes/notetool.h"

#include "controls/buttons/charbutton.h"
#include "editing/entrycodes.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/document/notetoolhost.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/paletteupdown.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "playback/catalogs/tones.h"
#include "scorewindow/window.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <memory>
#include <set>

namespace qv {

namespace {

struct TValueButton {
    const char* Name;
    int Value;
};

// Note buttons with their value (the double whole note first) and the
// extra flags the short values carry in the note's beam byte.
constexpr std::array<TValueButton, 9> NoteButtons = {{{"CBWholeNote", 1024},
                                                      {"CBNote", 512},
                                                      {"CBNote2", 256},
                                                      {"CBNote4", 128},
                                                      {"CBNote8", 64},
                                                      {"CBNote16", 32},
                                                      {"CBNote32", 16},
                                                      {"CBNote64", 8},
                                                      {"CBNote128", 4}}};
constexpr std::array<TValueButton, 8> RestButtons = {{{"CBPause", 512},
                                                      {"CBPause2", 256},
                                                      {"CBPause4", 128},
                                                      {"CBPause8", 64},
                                                      {"CBPause16", 32},
                                                      {"CBPause32", 16},
                                                      {"CBPause64", 8},
                                                      {"CBPause128", 4}}};

// The articulations of mark 117 with their code (the value byte of the mark
// and, from CBTenuto on, the entry code).
constexpr std::array<TValueButton, 18> ArticulationButtons = {{{"CBAccentTop", 0},
                                                               {"CBAccentRight", 3},
                                                               {"CBAccentus", 8},
                                                               {"CBTenuto", 9},
                                                               {"CBTenutoStaccato1", 10},
                                                               {"CBTenutoStaccato2", 11},
                                                               {"CBStaccatoPressurePercussive1", 12},
                                                               {"CBStaccatoPressurePercussive2", 13},
                                                               {"CBTenutoPressurePercussive1", 14},
                                                               {"CBTenutoPressurePercussive2", 15},
                                                               {"CBTenutoPercussive1", 16},
                                                               {"CBTenutoPercussive2", 17},
                                                               {"CBStaccatoPercussive1", 18},
                                                               {"CBStaccatoPercussive2", 19},
                                                               {"CBTenutoWedge1", 20},
                                                               {"CBTenutoWedge2", 21},
                                                               {"CBWedgePressurePercussive1", 22},
                                                               {"CBWedgePressurePercussive2", 23}}};

// Accidental buttons: the code of the attached accidental mark and the
// alteration and entry code note entry gets.
struct TAccidentalButton {
    const char* Name;
    int MarkCode;
    int EntryCode;
    int Alteration;
};
constexpr std::array<TAccidentalButton, 7> AccidentalButtons = {{
    {"CBBemol", 0, EntryCode::Flat, -1},
    {"CBDoubleBemol", 1, EntryCode::DoubleFlat, -2},
    {"CBDiesis", 2, EntryCode::Sharp, 1},
    {"CBDoubleDiesis", 3, EntryCode::DoubleSharp, 2},
    {"CBBecarre", 4, EntryCode::CourtesyNatural, 0},
    {"CBBecarreBemol", 5, EntryCode::CourtesyFlat, 0},
    {"CBBecarreDiesis", 6, EntryCode::CourtesySharp, 0},
}};

// The tie and slur buttons by the tie/slur kind they belong to, with the
// entry code each gives.
struct TLigaButton {
    const char* Name;
    int Kind;
    int Code;
};
constexpr std::array<TLigaButton, 6> LigaButtons = {{{"CBLigaUp", 0, EntryCode::TieDown},
                                                     {"CBLigaUp1", 1, EntryCode::Tie},
                                                     {"CBLigaUp2", 2, EntryCode::SlurByStem},
                                                     {"CBLigaDown", 0, EntryCode::SlurDown},
                                                     {"CBLigaDown1", 1, EntryCode::SlurUp},
                                                     {"CBLigaDown2", 2, EntryCode::TieByStem}}};

template <size_t N>
const TValueButton* FirstDown(const TQVNoteToolState& state, const std::array<TValueButton, N>& buttons) {
    for (const TValueButton& button : buttons)
        if (state.IsDown(button.Name)) return &button;
    return nullptr;
}

bool AnyDown(const TQVNoteToolState& state, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (state.IsDown(name)) return true;
    return false;
}

// One of CBNote .. CBNote128 (the double whole note not counted).
bool NoteValueDown(const TQVNoteToolState& state) {
    for (size_t i = 1; i < NoteButtons.size(); ++i)
        if (state.IsDown(NoteButtons[i].Name)) return true;
    return false;
}

bool AccidentalDown(const TQVNoteToolState& state) {
    for (const TAccidentalButton& button : AccidentalButtons)
        if (state.IsDown(button.Name)) return true;
    return state.IsDown("CBMicrotone");
}

TQVNoteTool Cursor(const char* name) {
    TQVNoteTool tool;
    tool.Tool = TQVNoteTool::ntCursor;
    tool.Cursor = name;
    return tool;
}

TQVNoteTool Item(uint8_t kind, bool resetCursor = true) {
    TQVNoteTool tool;
    tool.Tool = TQVNoteTool::ntItem;
    tool.Kind = kind;
    tool.ResetCursor = resetCursor;
    return tool;
}

// --- the initialiser ------------------------------------------------------------------

// A mark of type t made for the owner element (slides and note brackets
// have no registered class of their own: they are marks too).
TQVMark* NewMark(TQVObject* owner, uint8_t type) {
    auto* mark = new TQVMark(owner);
    mark->SetType(type);
    return mark;
}

template <class TOwner>
TQVMark* AttachMark(TOwner& owner, uint8_t type) {
    TQVMark* mark = NewMark(&owner, type);
    owner.InsertChild(owner.GetChildCount(), mark);
    return mark;
}

template <class TOwner>
void AttachMark(TOwner& owner, uint8_t type, uint8_t code) {
    AttachMark(owner, type)->SetValue(code);
}

template <class TOwner>
void AttachDots(const TQVNoteToolState& state, TOwner& owner) {
    if (state.IsDown("CBDot")) AttachMark(owner, itDots)->SetValueWord(static_cast<uint16_t>(state.Dot));
}

// The grace request of the palette's grace options: bit 0 a grace note,
// bit 1 after the beat, bit 2 short, bit 3 slurred to the main note.
uint8_t GraceRequest(const TQVNoteToolState& state) {
    return static_cast<uint8_t>(1 | (state.VorschlagBefore ? 0 : 2) | (state.VorschlagShort ? 4 : 0) |
                                (state.VorschlagLiga ? 8 : 0));
}

void SetDuration(TQVRecord& record, size_t duration, size_t length, int value) {
    record.SetU16(duration, static_cast<uint16_t>(value));
    record.SetU16(length, static_cast<uint16_t>(value));
}

// The drum-map entry named like CBDrumName's caption (case ignored).
const TQVDrumMapEntry* DrumByName(const TQVScore& score, const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < score.GetDrumMapCount(); ++i) {
        const TQVDrumMapEntry* entry = score.GetDrumMapItem(i);
        if (entry && QString::fromStdString(entry->Name).compare(wanted, Qt::CaseInsensitive) == 0) return entry;
    }
    return nullptr;
}

void InitNote(const TQVNoteToolState& state, const TQVNoteToolContext& context, TQVNote& note) {
    TQVRecord& r = note.Data();
    // 1. value and its extra flags
    if (const TValueButton* button = FirstDown(state, NoteButtons)) {
        SetDuration(r, NoteRec::Duration, NoteRec::Length, button->Value);
        int extra = 0;
        switch (button->Value) {
        case 32: extra = 16; break;
        case 16: extra = 32; break;
        case 8: extra = 48; break;
        case 4: extra = 64; break;
        default: break;
        }
        if (extra != 0) r.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>((r.U8(NoteRec::BeamFlags) & ~0x70) | extra));
    }
    // 2. the score's stem length
    if (context.Score) note.SetStemLength(context.Score->ViewStyle(), context.Score->StemLength());
    // 3. drum head
    if (state.IsDown("CBDrumNote")) r.SetU8(NoteRec::HeadStyle, static_cast<uint8_t>(state.DrumStyle + 5));
    // 4. accidental (the naturals attach nothing)
    bool accidental = false;
    for (size_t i = 0; i < 4 && !accidental; ++i)
        if (state.IsDown(AccidentalButtons[i].Name)) {
            AttachMark(note, itAccidental, static_cast<uint8_t>(AccidentalButtons[i].MarkCode));
            accidental = true;
        }
    if (!accidental && state.IsDown("CBMicrotone"))
        AttachMark(note, itAccidental, static_cast<uint8_t>(state.MicroTone));
    // 5. dots
    AttachDots(state, note);
    // 6. tuplet, tremolo
    if (state.IsDown("CBTreole")) AttachMark(note, itTuplet, static_cast<uint8_t>(state.Treole));
    if (state.IsDown("CBTremolo")) AttachMark(note, itTremolo)->SetValueWord(static_cast<uint16_t>(state.Tremolo));
    // 7. tie or slur of the palette's kind
    for (const TLigaButton& button : LigaButtons)
        if (state.IsDown(button.Name)) {
            auto* liga = new TQVLiga(&note);
            liga->SetType(itLiga);
            liga->Data().SetU8(LigaRec::Flags, static_cast<uint8_t>(state.LigaKind));
            note.InsertChild(note.GetChildCount(), liga);
            break;
        }
    // 8. marks of the note
    constexpr uint8_t itSlide = 29;
    for (const TValueButton& button : std::initializer_list<TValueButton>{{"CBSlide", itSlide},
                                                                          {"CBFlajoletNote", itHarmonicHead},
                                                                          {"CBOpenHat", itOpenHiHat},
                                                                          {"CBHalfOpenHat", itHalfOpenHiHat},
                                                                          {"CBStopped", itStopped}})
        if (state.IsDown(button.Name)) AttachMark(note, static_cast<uint8_t>(button.Value));
    if (state.IsDown("CBHandUp")) AttachMark(note, itHandDirection, 0);
    if (state.IsDown("CBHandDown")) AttachMark(note, itHandDirection, 1);
    // 9. grace note, drum name or articulation
    if (state.IsDown("CBVorschlag")) {
        note.FGraceRequest = GraceRequest(state);
    } else if (state.IsDown("CBDrumName")) {
        if (context.Score)
            if (const TQVDrumMapEntry* entry = DrumByName(*context.Score, state.DrumName)) {
                note.FFixedLine = static_cast<uint8_t>(std::max(0, entry->Position - 23));
                r.SetU8(NoteRec::HeadStyle, static_cast<uint8_t>(entry->StyleIndex == 255 ? 255 : entry->StyleIndex + 5));
            }
    } else if (state.IsDown("CBStaccato")) {
        AttachMark(note, itStaccato);
    } else if (state.IsDown("CBPortamento")) {
        AttachMark(note, itPortamento);
    } else if (const TValueButton* button = FirstDown(state, ArticulationButtons)) {
        AttachMark(note, itArticulation, static_cast<uint8_t>(button->Value));
    }
    // 10. lines
    if (state.IsDown("CBLift")) AttachMark(note, itLift);
    if (state.IsDown("CBGlissando")) AttachMark(note, itGlissando, 0);
    if (state.IsDown("CBGlissandoDown")) AttachMark(note, itGlissando, 1);
    if (state.IsDown("CBFallUp")) AttachMark(note, itFall, 0);
    if (state.IsDown("CBFallDown")) AttachMark(note, itFall, 1);
    // 11. head style over the drum head
    if (state.IsDown("CBHeadStyle")) r.SetU8(NoteRec::HeadStyle, static_cast<uint8_t>(state.HeadStyle));
    // 12. brackets
    if (state.IsDown("CBBracketStyle"))
        r.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(r.U8(NoteRec::BeamFlags) | ((state.BracketStyle + 1) << 2)));
}

void InitRest(const TQVNoteToolState& state, TQVPause& rest) {
    if (const TValueButton* button = FirstDown(state, RestButtons))
        SetDuration(rest.Data(), RestRec::Duration, RestRec::Length, button->Value);
    AttachDots(state, rest);
    if (state.IsDown("CBVorschlag")) rest.FGraceRequest = GraceRequest(state);
}

void InitLyric(const TQVNoteToolContext& context, TQVLyric& lyric) {
    if (!context.LyricPresentation) return;
    const TQVPresentation presentation = context.LyricPresentation();
    if (const auto* style = dynamic_cast<const TQVLyric*>(presentation.StyleItem)) {
        lyric.Text = style->Text;
        lyric.Data().SetU8(LyricRec::FontStyle, style->Data().U8(LyricRec::FontStyle));
        lyric.SetFontSize(style->FontSize());
    } else {
        lyric.Text = presentation.FontName;
        lyric.Data().SetU8(LyricRec::FontStyle, presentation.FontStyle);
        lyric.SetFontSize(presentation.FontSize);
    }
}

void InitKeySignature(const TQVNoteToolState& state, const TQVNoteToolContext& context, TQVMark& mark) {
    const int user = state.Tone - 20;
    const int count = context.Tones ? context.Tones->GetCount() : 0;
    if (user < 0 || user >= count) {
        mark.SetValue(static_cast<uint8_t>(state.Tone));
        return;
    }
    mark.SetValue(20);
    const auto& data = context.Tones->Get(user)->Data;
    std::vector<uint16_t>& block = mark.ExtraBlock();
    block.assign(data.size() / 2, 0);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

// The code of the first pressed of two buttons (0 for the first, 1 for the
// second), or Keep.
uint8_t PairCode(const TQVNoteToolState& state, const char* first, const char* second, uint8_t keep) {
    if (state.IsDown(first)) return 0;
    if (state.IsDown(second)) return 1;
    return keep;
}

void InitMark(const TQVNoteToolState& state, const TQVNoteToolContext& context, TQVMark& mark) {
    switch (mark.ItemType()) {
    case itClef: mark.SetValue(static_cast<uint8_t>(state.Clef)); break;
    case itKeySignature: InitKeySignature(state, context, mark); break;
    case itTimeSignature:
        // The signature's style goes to its view flags (shown, not hidden),
        // its state to the time flags.
        mark.SetValueWord(static_cast<uint16_t>(state.Size));
        mark.SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(state.SizeStyle & 0x7F));
        mark.Data().SetU8(MarkRec::TimeFlags, static_cast<uint8_t>(state.SizeState));
        break;
    case itDots: mark.SetValueWord(static_cast<uint16_t>(state.Dot)); break;
    case itAccidental: {
        static constexpr std::array<TValueButton, 7> codes = {{{"CBDiesis", 2},
                                                               {"CBBecarreDiesis", 6},
                                                               {"CBDoubleDiesis", 3},
                                                               {"CBBemol", 0},
                                                               {"CBBecarreBemol", 5},
                                                               {"CBDoubleBemol", 1},
                                                               {"CBBecarre", 4}}};
        if (const TValueButton* button = FirstDown(state, codes)) mark.SetValue(static_cast<uint8_t>(button->Value));
        break;
    }
    case itGlissando: mark.SetValue(PairCode(state, "CBGlissando", "CBGlissandoDown", mark.Value())); break;
    case itFall: mark.SetValue(PairCode(state, "CBFallUp", "CBFallDown", mark.Value())); break;
    case itHandDirection: mark.SetValue(PairCode(state, "CBHandUp", "CBHandDown", mark.Value())); break;
    case 79: mark.SetValue(static_cast<uint8_t>(state.BracketStyle)); break;
    case itArticulation:
        if (const TValueButton* button = FirstDown(state, ArticulationButtons))
            mark.SetValue(static_cast<uint8_t>(button->Value));
        break;
    case itTremolo: mark.SetValueWord(static_cast<uint16_t>(state.Tremolo)); break;
    default: break;
    }
}

} // namespace

int PressedNoteValue(const TQVNoteToolState& state) {
    const TValueButton* button = FirstDown(state, NoteButtons);
    return button ? button->Value : 0;
}

int PressedRestValue(const TQVNoteToolState& state) {
    const TValueButton* button = FirstDown(state, RestButtons);
    return button ? button->Value : 0;
}

TQVNoteTool ChooseNoteTool(const TQVNoteToolState& s) {
    if (s.IsDown("CBEraseNotes")) return Cursor("ERASE");
    if (s.IsDown("CBInserted")) return Cursor("INSERTED");
    if (s.IsDown("CBAccolade")) return Cursor(s.Accolade != 0 ? "ACCOLADE1" : "ACCOLADE");
    if (s.IsDown("CBClef")) return Item(itClef);
    if (s.IsDown("CBTone")) return Item(itKeySignature);
    if (s.IsDown("CBSize")) return Item(itTimeSignature);
    if (s.IsDown("CBTempo")) return Cursor("TEMPO1");
    if (s.IsDown("CBBluse")) return Cursor("BLUSE");
    if (s.IsDown("CBVorschlag")) return Item(NoteValueDown(s) ? itNote : itRest);
    if (s.IsDown("CBRepeatBar")) return Cursor("REPEATMEASURE");
    if (s.IsDown("CBRepeatNote")) return Cursor("REPEATNOTE");
    if (s.IsDown("CBWholeNote")) return Cursor("WHOLENOTE");
    if (NoteValueDown(s) || s.IsDown("CBAuxiliaryNote")) return Item(itNote);
    if (s.IsDown("CBMeasurePause")) return Cursor("MEASUREPAUSE");
    if (FirstDown(s, RestButtons)) return Item(itRest);
    if (s.IsDown("CBTreole")) return Cursor("TREOLE");
    if (AccidentalDown(s)) return Item(itAccidental);
    if (s.IsDown("CBDot")) return Item(itDots);
    if (s.IsDown("CBStaccato")) return Item(itStaccato);
    if (s.IsDown("CBPortamento")) return Item(itPortamento);
    if (FirstDown(s, ArticulationButtons)) return Item(itArticulation);
    if (s.IsDown("CBFlajoletNote")) return Item(itHarmonicHead);
    if (s.IsDown("CBOpenHat")) return Item(itOpenHiHat);
    if (s.IsDown("CBHalfOpenHat")) return Item(itHalfOpenHiHat);
    if (s.IsDown("CBStopped")) return Item(itStopped);
    if (AnyDown(s, {"CBHandUp", "CBHandDown"})) return Item(itHandDirection);
    if (AnyDown(s, {"CBGlissando", "CBGlissandoDown"})) return Item(itGlissando);
    if (AnyDown(s, {"CBFallUp", "CBFallDown"})) return Item(itFall);
    if (s.IsDown("CBLift")) return Item(itLift);
    if (s.IsDown("CBTremolo")) return Item(itTremolo);
    if (s.IsDown("CBSlide")) return Cursor("SLIDE");
    if (s.IsDown("CBLyric")) return Item(itLyric, false);
    if (s.LigaKind == 1 && AnyDown(s, {"CBLigaUp1", "CBLigaDown1"})) return Cursor("LIGAUP");
    if ((s.LigaKind == 0 && AnyDown(s, {"CBLigaUp", "CBLigaDown"})) ||
        (s.LigaKind == 2 && AnyDown(s, {"CBLigaUp2", "CBLigaDown2"})))
        return Cursor("LIGADOWN");
    if (s.IsDown("CBHeadStyle")) {
        static constexpr std::array<const char*, 4> cursors = {"SMALLNOTE", "BLANKNOTE", "FLAZHOLETNOTE",
                                                               "RHYTHMICNOTE"};
        if (s.HeadStyle >= 1 && s.HeadStyle <= 4) return Cursor(cursors[static_cast<size_t>(s.HeadStyle - 1)]);
        TQVNoteTool unchanged;
        unchanged.Tool = TQVNoteTool::ntUnchanged;
        return unchanged;
    }
    if (s.IsDown("CBDrumNote")) return Cursor("DRUMNOTE");
    if (s.IsDown("CBDrumName")) return Cursor("DRUMNAME");
    if (s.IsDown("CBBracketStyle")) return Item(79);
    return {};
}

void InitNoteToolItem(const TQVNoteToolState& state, const TQVNoteToolContext& context, TQVItem* item) {
    if (!item) return;
    if (auto* note = dynamic_cast<TQVNote*>(item); note && item->ItemType() == itNote)
        InitNote(state, context, *note);
    else if (auto* rest = dynamic_cast<TQVPause*>(item))
        InitRest(state, *rest);
    else if (auto* lyric = dynamic_cast<TQVLyric*>(item); lyric && item->ItemType() == itLyric)
        InitLyric(context, *lyric);
    else if (auto* mark = dynamic_cast<TQVMark*>(item))
        InitMark(state, context, *mark);
}

TQVNoteAttributes CollectNoteToolAttributes(const TQVNoteToolState& s, std::vector<int>& codes) {
    TQVNoteAttributes result;
    // accidental
    const TAccidentalButton* accidental = nullptr;
    for (size_t i = 0; i < 4 && !accidental; ++i)
        if (s.IsDown(AccidentalButtons[i].Name)) accidental = &AccidentalButtons[i];
    if (accidental) {
        codes.push_back(accidental->EntryCode);
        result.Accidental = accidental->Alteration;
    } else if (s.IsDown("CBMicrotone")) {
        codes.push_back(s.MicroTone);
        result.Accidental = (s.MicroTone % 2 != 0) ? -1 : 1;
    } else {
        for (size_t i = 4; i < AccidentalButtons.size(); ++i)
            if (s.IsDown(AccidentalButtons[i].Name)) {
                codes.push_back(AccidentalButtons[i].EntryCode);
                break;
            }
    }
    // dots
    if (s.IsDown("CBDot")) codes.push_back(EntryCode::Dot1 + s.Dot);
    // line
    for (const TValueButton& button : {TValueButton{"CBGlissando", EntryCode::Slur4}, {"CBFallUp", EntryCode::Fall0},
                                       {"CBFallDown", EntryCode::Fall1}, {"CBLift", EntryCode::Lift}})
        if (s.IsDown(button.Name)) {
            codes.push_back(button.Value);
            break;
        }
    // hand
    if (s.IsDown("CBHandUp"))
        codes.push_back(EntryCode::HandDirection0);
    else if (s.IsDown("CBHandDown"))
        codes.push_back(EntryCode::HandDirection1);
    // articulation: the accents as marks of values 0, 3 and 8, tenuto and
    // the further articulations by their value; stopped has no entry code
    // (its tool and the selection make it)
    if (s.IsDown("CBStaccato")) {
        codes.push_back(EntryCode::Staccato);
    } else if (s.IsDown("CBPortamento")) {
        codes.push_back(EntryCode::Portamento);
    } else if (const TValueButton* button = FirstDown(s, ArticulationButtons)) {
        switch (button->Value) {
        case 0: codes.push_back(EntryCode::Articulation0); break;
        case 3: codes.push_back(EntryCode::Articulation3); break;
        case 8: codes.push_back(EntryCode::Articulation8); break;
        default: codes.push_back(button->Value); break;
        }
    } else if (s.IsDown("CBOpenHat")) {
        codes.push_back(EntryCode::OpenHiHat);
    } else if (s.IsDown("CBHalfOpenHat")) {
        codes.push_back(EntryCode::HalfOpenHiHat);
    }
    // tremolo
    if (s.IsDown("CBTremolo")) codes.push_back(EntryCode::TremoloBase + s.Tremolo);
    // tuplet
    if (s.IsDown("CBTreole")) codes.push_back(85 + s.Treole);
    // curve
    if (s.IsDown("CBDrumNote")) {
        codes.push_back(40);
    } else {
        bool liga = false;
        for (const TLigaButton& button : LigaButtons)
            if (button.Kind == s.LigaKind && s.IsDown(button.Name)) {
                codes.push_back(button.Code);
                liga = true;
                break;
            }
        if (!liga && s.IsDown("CBSlide")) codes.push_back(EntryCode::Slur8);
    }
    // head
    if (s.IsDown("CBHeadStyle")) {
        static constexpr std::array<int, 4> heads = {EntryCode::HeadStyle1, 41, 42, 44};
        if (s.HeadStyle >= 1 && s.HeadStyle <= 4) codes.push_back(heads[static_cast<size_t>(s.HeadStyle - 1)]);
    }
    // feathered beam
    if (s.IsVisible("CBCreschendolBeam") && s.IsDown("CBCreschendolBeam"))
        codes.push_back(EntryCode::CrescendoBeam);
    else if (s.IsVisible("CBDiminuendoBeam") && s.IsDown("CBDiminuendoBeam"))
        codes.push_back(EntryCode::DiminuendoBeam);
    result.Bracket = s.IsDown("CBBracketStyle") ? static_cast<uint8_t>(s.BracketStyle + 1) : 0;
    return result;
}

// --- the notes palette's note tool ------------------------------------------------------------

TQVNoteToolState TFNotes::NoteToolState() const {
    // The names of the pressed buttons, read once: the rules ask many.
    auto down = std::make_shared<std::set<std::string, std::less<>>>();
    for (TECCharButton* button : FButtons)
        if (button->Down()) down->insert(button->objectName().toStdString());
    TQVNoteToolState state;
    state.Down = [down](std::string_view name) { return down->count(name) > 0; };
    state.Visible = [this](std::string_view name) {
        const TECCharButton* button = Button(std::string(name));
        return button && !button->isHidden();
    };
    state.Accolade = FAccolade;
    state.Clef = FClef;
    state.Tone = FTone;
    state.Size = FSize;
    state.SizeStyle = FSizeStyle;
    state.SizeState = FSizeState;
    state.HeadStyle = FHeadStyle;
    state.DrumStyle = FDrumStyle;
    state.MicroTone = FMicroTone;
    state.BracketStyle = FBracketStyle;
    state.LigaKind = FLigaKind;
    state.Treole = FTreole;
    state.Dot = UDDot ? UDDot->Position() : 0;
    state.Tremolo = UDTremolo ? UDTremolo->Position() : 1;
    state.VorschlagBefore = FVorschlagBefore;
    state.VorschlagShort = FVorschlagShort;
    state.VorschlagLiga = FVorschlagLiga;
    state.DrumName = CBDrumName ? CBDrumName->Caption() : std::string();
    return state;
}

void TFNotes::SelectTool() {
    const TQVNoteTool tool = ChooseNoteTool(NoteToolState());
    switch (tool.Tool) {
    case TQVNoteTool::ntUnchanged: return;
    case TQVNoteTool::ntCursor:
        if (tool.Cursor == "ERASE")
            FHost.SetInsertCursor(tool.Cursor);
        else
            SelectCursorTool(tool.Cursor);
        return;
    case TQVNoteTool::ntItem:
        FHost.SetInsertPrototype(tool.Kind, [this](TQVItem* item) { InitNewItem(item); }, tool.ResetCursor);
        return;
    case TQVNoteTool::ntNone:
        FHost.SetInsertCursor("");
        FHost.SetInsertPrototype(0, nullptr, true);
        return;
    }
}

void TFNotes::SelectCursorTool(const std::string& cursorName) {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    // Windows with a drawing tool of their own keep it.
    for (TQVWindow* window : ScoreWindowsOf(editor)) {
        if (window->FToolKind != 0) continue;
        window->DrawToolFeedback(false);
        window->SetToolItem(0);
        window->DrawToolFeedback(true);
    }
    FHost.SetInsertCursor(cursorName);
}

void TFNotes::InitNewItem(TQVItem* item) {
    if (!item) return;
    TQVNoteToolContext context;
    TFFileEditor* editor = ActiveEditor();
    context.Score = editor ? editor->QVScore.get() : nullptr;
    context.Tones = FHost.KeyCatalog();
    context.LyricPresentation = [this] {
        TQVPresentation presentation;
        FHost.GetPresentation(4, true, -100, 0, presentation);
        return presentation;
    };
    InitNoteToolItem(NoteToolState(), context, item);
}

void TFNotes::GetAttributes(std::vector<int>& list, int& alteration, int& bracket) {
    const TQVNoteAttributes attributes = CollectNoteToolAttributes(NoteToolState(), list);
    alteration = attributes.Accidental;
    bracket = attributes.Bracket;
}

} // namespace qv
