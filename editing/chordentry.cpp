// Chords written at the cursor: the notes of a chord in one undo step (MIDI
// keys spelt in the key at the cursor), the chord symbol above the staff, the
// guitar chord frame in the measure or on the page, renaming the frame and
// removing what the chord palette put at the cursor.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/entrycodes.h"
#include "editing/markinsertion.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

using namespace MarkInsertion;
using namespace MeasureItem;

namespace {

constexpr int ChordStepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The degree of a semitone distance above the tonic in a major and a minor
// key; the major table also gives the letter of a pitch class (sharps take
// the letter below).
constexpr int MajorDegrees[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int MinorDegrees[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
// Key codes: 0..7 sharps, 10..17 flats.
constexpr int LastKeyCode = 17;

int16_t Clamp16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

uint8_t CursorVoiceByte(const TQVScoreView& view) {
    return static_cast<uint8_t>(((std::clamp(view.FCursorStaff, 0, 15)) << 4) |
                                std::clamp(view.FCursorVoice, 0, 15));
}

int CursorTick(const TQVScoreView& view) {
    return std::clamp(view.FCursorTick, 0, 0xFFFF);
}

// The key of the voice chord notes go into: a synchronized part's notes are
// those of its first staff.
TQVVoiceRef ChordVoiceKey(TQVScore& score, const TQVScoreView& view, const TQVPart& part) {
    TQVVoiceRef key = CursorKey(score, view, part);
    if (part.IsSynchronized()) {
        key.StaffIndex = 0;
        const TQVStaff* first = part.GetStaff(0);
        if (const TQVVoice* voice = first ? first->GetVoice(key.VoiceIndex) : nullptr)
            key.VoiceId = static_cast<uint16_t>(voice->VoiceId());
    }
    return key;
}

// The first item of a type at a tick whose staff (high nibble of its
// staff-and-voice byte) is Staff; the last one when Last.
template <class Item>
Item* FindAtTick(TQVMeasure& measure, uint8_t type, size_t tickAt, size_t voiceAt, int tick, int staff) {
    for (TQVItem* item : measure.Items())
        if (item->ItemType() == type && item->Data().U16(tickAt) == tick &&
            (item->Data().U8(voiceAt) >> 4) == staff)
            return dynamic_cast<Item*>(item);
    return nullptr;
}

// Copies a token list into a chord symbol's, without the placement the
// layout gives each token.
void CopyTokens(TQVChord& chord, const TQVChordTokenList& tokens) {
    chord.Segments = tokens;
    for (TQVChordToken& token : chord.Segments)
        token.XStart = token.Y = token.XEnd = 0;
}

// Offsets and font of a chord symbol from a presentation: a coordinated one
// with a prototype symbol gives its offsets and alignment byte, a font-styled
// one its font (size by the score's scale).
void ApplyChordLook(const TQVScore& score, const TQVPresentation& p, TQVChord& chord) {
    const auto* style = dynamic_cast<const TQVChord*>(p.StyleItem);
    TQVRecord& data = chord.Data();
    // A style element that holds no place or no font size (the defaults of a
    // style made afresh) leaves them to the presentation: the palette's level
    // and the insertion font, not the top staff line at size 0.
    const bool stylePlace = style && (style->GetOffsetX(TQVViewStyle::vsComposition) != 0 ||
                                      style->GetOffsetY(TQVViewStyle::vsComposition) != 0 ||
                                      style->GetOffsetX(TQVViewStyle::vsPart) != 0 ||
                                      style->GetOffsetY(TQVViewStyle::vsPart) != 0);
    const bool styleFont = style && style->Data().U8(ChordRec::FontSize) != 0;
    if (p.Coordinated && stylePlace) {
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            chord.SetOffsetX(vs, style->GetOffsetX(vs));
            chord.SetOffsetY(vs, style->GetOffsetY(vs));
        }
        data.SetU8(ChordRec::Alignment, style->Data().U8(ChordRec::Alignment));
    } else {
        chord.SetOffsetX(TQVViewStyle::vsAll, Clamp16(static_cast<int>(Round(p.OffsetX))));
        chord.SetOffsetY(TQVViewStyle::vsAll, Clamp16(static_cast<int>(Round(p.OffsetY))));
    }
    if (p.UseFontStyle && styleFont) {
        chord.FontName = style->FontName;
        const double size = style->Data().U8(ChordRec::FontSize) * score.Scale() / 100;
        data.SetU8(ChordRec::FontSize, static_cast<uint8_t>(std::clamp<double>(Round(size), 0, 255)));
        data.SetU8(ChordRec::FontStyle, style->Data().U8(ChordRec::FontStyle));
    } else {
        chord.FontName = p.FontName;
        data.SetU8(ChordRec::FontSize, static_cast<uint8_t>(std::clamp<double>(Round(p.FontSize), 0, 255)));
        data.SetU8(ChordRec::FontStyle, p.FontStyle);
    }
    chord.FRunFlags |= RunFlag::Selected;
    if (p.Coordinated) chord.FRunFlags |= RunFlag::AutoPlace;
}

// The chord data, strings, setting bytes and fret flags of a frame.
struct TFrameValues {
    const TQVChordRecord& Chord;
    const std::vector<uint8_t>& FretFlags;
    const std::vector<std::array<uint8_t, 3>>& Strings;
    uint8_t StringCount, FretCount, RowCount, StartFret;

    void FillInto(TQVFrame& frame) const {
        frame.SetChordData(Chord);
        frame.SetStringCount(StringCount);
        frame.Data().SetU8(FrameRec::FretCount, FretCount);
        frame.SetFretRowCount(RowCount);
        frame.Data().SetU8(FrameRec::FirstFret, StartFret);
        for (int i = 0; i < StringCount; ++i) {
            const std::array<uint8_t, 3> entry = i < static_cast<int>(Strings.size())
                                                     ? Strings[static_cast<size_t>(i)]
                                                     : std::array<uint8_t, 3>{};
            frame.SetStringEntry(i, entry[0], entry[2], entry[1]);
        }
        for (int r = 0; r < RowCount; ++r)
            frame.SetFretFlag(r,
                              r < static_cast<int>(FretFlags.size()) ? FretFlags[static_cast<size_t>(r)] : 0);
    }
};

// What a new frame takes from the cursor and the arguments.
void InitNewFrame(TQVScore& score, const TQVScoreView& view, TQVFrame& frame, int16_t x, int16_t y) {
    frame.Data().SetU16(FrameRec::Position, static_cast<uint16_t>(CursorTick(view)));
    frame.SetOffsetX(TQVViewStyle::vsAll, x);
    frame.SetOffsetY(TQVViewStyle::vsAll, y);
    frame.Data().SetU8(FrameRec::VoiceCode, static_cast<uint8_t>(std::clamp(view.FCursorStaff, 0, 15) << 4));
    frame.Data().SetI32(FrameRec::Color, static_cast<int32_t>(score.NewItemColor));
    if (score.FInsertSession) frame.FRunFlags |= RunFlag::Selected;
}

} // namespace

TSpelling SpellAtCursor(TQVScoreView& view, int key, bool descending) {
    int c = 0;
    bool minor = false;
    if (const TQVItem* mark = view.GetKeySignatureAtCursor(-1, -1, -1)) {
        c = mark->Data().U8(MarkRec::Value);
        minor = mark->Data().Bit(MarkRec::ViewFlags, 0);
        // A free key (or any code no key has) spells as C major.
        if (c > LastKeyCode) {
            c = 0;
            minor = false;
        }
    }
    const int m = minor ? 9 : 0;
    const int tonic = c < 10 ? (7 * c + m) % 12 : (5 * (c - 10 + m)) % 12;
    int distance = (key + 12 - tonic) % 12;
    // A falling line names the black keys of a major key by the degree above.
    if (descending && !minor && distance != 4 && distance != 6 && distance != 11) ++distance;
    // The flat keys name their tonic by the letter above (C flat, not B).
    const int letter = c <= 10 ? MajorDegrees[tonic] : MajorDegrees[(tonic + 1) % 12];
    int s = ((minor ? MinorDegrees[distance] : MajorDegrees[distance]) + letter) % 7 + 1;
    if (!minor && !descending && distance == 10) ++s;
    if (minor && distance == 1) ++s;
    if (s > 7) s -= 7;
    TSpelling result;
    result.Octave = key / 12;
    result.Step = s - 1;
    int a = key % 12 - ChordStepSemitones[result.Step];
    if (a <= -11) {
        a += 12;
        --result.Octave;
    } else if (a >= 11) {
        a -= 12;
        ++result.Octave;
    }
    const int inForce = view.GetAccidentalAtCursor(result.Octave, result.Step);
    if (a <= -2)
        result.Code = EntryCode::DoubleFlat;
    else if (a == -1)
        result.Code = inForce == -1 ? 0 : EntryCode::Flat;
    else if (a == 0)
        result.Code = inForce == 0 ? 0 : EntryCode::CourtesyNatural;
    else if (a == 1)
        result.Code = inForce == 1 ? 0 : EntryCode::Sharp;
    else
        result.Code = EntryCode::DoubleSharp;
    return result;
}

// --- chord notes -------------------------------------------------------------------

void TQVEditing::InsertChordNotes(int count, const std::vector<TChordNote>& notes, int duration,
                                  const std::vector<int>* codes, uint16_t tuplet, bool asGrace) {
    count = std::clamp(count, 0, static_cast<int>(notes.size()));
    for (int i = 0; i < count; ++i) {
        const TChordNote& n = notes[static_cast<size_t>(i)];
        if (n.Step > 7) throw EQVError("Chord note step " + std::to_string(n.Step) + " is out of range");
        if (n.Step == 0 && (n.Key < 0 || n.Key > 127))
            throw EQVError("Chord note key " + std::to_string(n.Key) + " is out of range");
    }
    if (duration < 1) throw EQVError("Chord duration " + std::to_string(duration) + " is out of range");

    // One step for the whole chord: the notes' insertions nest in this frame
    // and write their snapshots (also of the measures a note runs into)
    // into its record; the relayout and Changed are this frame's.
    TQVEditFrame frame(FScore, UndoKind::InsertChord);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureSavedCursorMeasure(frame);
    if (!measure || !measure->Part()) return;
    frame.Touched(view.FCursorPage);

    const TQVVoiceRef key = ChordVoiceKey(FScore, view, *measure->Part());
    if (!asGrace) {
        measure->ClearRange(key, CursorTick(view), nullptr, duration);
        measure->FillRests(false, 0, false, -1, false);
    }

    // Chord entry overwrites (never inserts time) and stacks grace notes on
    // one tick; the cursor's string and fret are the view's again afterwards,
    // also when a note fails.
    struct TRestore {
        TQVScore& Score;
        TQVScoreView& View;
        int32_t String;
        uint8_t Fret;
        bool ChordEntry;
        ~TRestore() {
            View.FCursorString = String;
            View.FCursorFret = Fret;
            Score.FChordEntry = ChordEntry;
        }
    } restore{FScore, view, view.FCursorString, view.FCursorFret, FScore.FChordEntry};
    FScore.FChordEntry = true;

    for (int i = 0; i < count; ++i) {
        const TChordNote& n = notes[static_cast<size_t>(i)];
        if (n.Step == 0 && n.Key == 0) continue;
        TQVPresentation presentation;
        InitPresentation(0, presentation, 0, 45);
        std::vector<int> list = codes ? *codes : std::vector<int>{};
        int octave = n.Octave;
        int step = n.Step - 1;
        bool tabEntry = false;
        if (n.Step == 0) {
            const TSpelling spelling = SpellAtCursor(view, n.Key, false);
            octave = spelling.Octave;
            step = spelling.Step;
            if (spelling.Code != 0) list.push_back(spelling.Code);
            view.FCursorString = n.TabString;
            view.FCursorFret = static_cast<uint8_t>(n.TabFret - 1);
            tabEntry = true;
        } else if (n.Code != 0) {
            list.push_back(n.Code);
        }
        if (asGrace)
            InsertGraceNote(presentation, octave, step, duration, 0, 0, 0, true, &list, 0, 0, false);
        else
            InsertNote(presentation, octave, step, duration, &list, 0, 0, tabEntry, tuplet);
    }
}

// --- chord symbols ---------------------------------------------------------------------

void TQVEditing::SetChordSymbol(const TQVPresentation& presentation, const TQVChordRecord& chordData,
                                const TQVChordTokenList* tokens, uint8_t kind) {
    TQVEditFrame frame(FScore, UndoKind::InsertChord);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureSavedCursorMeasure(frame);
    if (!measure || !measure->Part()) return;
    const int tick = CursorTick(view);
    const int staff = std::clamp(view.FCursorStaff, 0, 15);

    auto* chord =
        FindAtTick<TQVChord>(*measure, itChordSymbol, ChordRec::Position, ChordRec::VoiceCode, tick, staff);
    if (!chord) {
        // A new symbol goes in the cursor's voice, before the notes of its tick.
        const TQVVoiceRef key = CursorKey(FScore, view, *measure->Part());
        TQVItem* item = measure->NewUnlistedItem(itChordSymbol);
        chord = dynamic_cast<TQVChord*>(item);
        if (!chord) {
            delete item;
            return;
        }
        chord->VoiceRef = key;
        TQVRecord& data = chord->Data();
        data.SetU16(ChordRec::Position, static_cast<uint16_t>(tick));
        data.SetU8(ChordRec::VoiceCode, CursorVoiceByte(view));
        data.SetI32(ChordRec::Color, static_cast<int32_t>(FScore.NewItemColor));
        chord->SetViewFlags(TQVViewStyle::vsAll, kind);
        measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), chord);
    }
    ApplyChordLook(FScore, presentation, *chord);
    // Setting the chord asks the score's GetChordText for its tokens; given
    // tokens take their place.
    chord->SetChordData(chordData);
    if (tokens && !tokens->empty()) CopyTokens(*chord, *tokens);
    frame.Touched(view.FCursorPage);
}

void TQVEditing::SetChordFrameData(const TQVChordRecord& chordData) {
    TQVEditFrame frame(FScore, UndoKind::InsertChord);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    // Without a measure there is no frame to rename: none is made.
    TQVMeasure* measure = FScore.GetActiveMeasure();
    if (!measure) return;
    auto* chordFrame = FindAtTick<TQVFrame>(*measure, itChordFrame, FrameRec::Position, FrameRec::VoiceCode,
                                            CursorTick(view), std::clamp(view.FCursorStaff, 0, 15));
    if (!chordFrame) return;
    frame.Save(measure);
    chordFrame->SetChordData(chordData);
    frame.Touched(view.FCursorPage);
}

void TQVEditing::RemoveChord(int range) {
    TQVEditFrame frame(FScore, UndoKind::InsertChord);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = FScore.GetActiveMeasure();
    TQVPart* part = FScore.GetActivePart();
    if (!measure || !part) return;
    const int tick = view.FCursorTick;
    std::vector<TQVItem*> doomed;
    if (range > 0) {
        const TQVVoiceRef key = CursorKey(FScore, view, *part);
        for (TQVItem* item : measure->Items()) {
            if (item->ItemType() != itNote || !item->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord))
                continue;
            const int at = StartOf(item);
            if (at >= tick && at <= tick + range && SameAddress(AddressOf(*measure, item), key))
                doomed.push_back(item);
        }
    } else {
        TQVItem* last = nullptr;
        for (TQVItem* item : measure->Items()) {
            const uint8_t type = item->ItemType();
            const size_t at = type == itChordSymbol ? ChordRec::Position : FrameRec::Position;
            if ((type == itChordSymbol || type == itChordFrame) && item->Data().U16(at) == tick) last = item;
        }
        if (last) doomed.push_back(last);
    }
    if (doomed.empty()) return;
    frame.Save(measure);
    for (TQVItem* item : doomed)
        delete item;
    if (range > 0) measure->FillRests(false, 0, false, -1, false);
    frame.Touched(view.FCursorPage);
}

// --- chord frames ------------------------------------------------------------------------

void TQVEditing::InsertChordFrame(bool attachToPage, const TQVChordRecord& chordData,
                                  const std::vector<uint8_t>& fretFlags,
                                  const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount,
                                  uint8_t fretCount, uint8_t rowCount, uint8_t startFret, int16_t x,
                                  int16_t y) {
    const TFrameValues values{chordData, fretFlags, strings, stringCount, fretCount, rowCount, startFret};
    TQVEditFrame frame(FScore, attachToPage ? UndoKind::AddPicture : UndoKind::InsertChord);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();

    if (attachToPage) {
        TQVItem* item = FScore.GetActiveMeasure() ? NewPageObject(FScore, view, itChordFrame) : nullptr;
        auto* chordFrame = dynamic_cast<TQVFrame*>(item);
        if (!chordFrame) return;
        values.FillInto(*chordFrame);
        InitNewFrame(FScore, view, *chordFrame, x, y);
        frame.SaveItem(chordFrame);
        frame.Touched(view.FCursorPage);
        return;
    }

    TQVMeasure* measure = EnsureSavedCursorMeasure(frame);
    if (!measure || !measure->Part()) return;
    const int tick = CursorTick(view);
    if (auto* old = FindAtTick<TQVFrame>(*measure, itChordFrame, FrameRec::Position, FrameRec::VoiceCode,
                                         tick, std::clamp(view.FCursorStaff, 0, 15))) {
        values.FillInto(*old);
        if (FScore.FInsertSession) old->FRunFlags |= RunFlag::Selected;
        frame.Touched(view.FCursorPage);
        return;
    }
    const TQVVoiceRef key = CursorKey(FScore, view, *measure->Part());
    TQVItem* item = CreateLockedItem(itChordFrame, measure, measure->FListLock);
    auto* chordFrame = dynamic_cast<TQVFrame*>(item);
    if (!chordFrame) {
        delete item;
        return;
    }
    chordFrame->VoiceRef = key;
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), chordFrame);
    values.FillInto(*chordFrame);
    InitNewFrame(FScore, view, *chordFrame, x, y);
    frame.Touched(view.FCursorPage);
}

} // namespace qv
