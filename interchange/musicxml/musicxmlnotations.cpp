// Notations (ties, slurs, articulations, ornaments, technical marks,
// fermatas, arpeggios, accidentals, glissandi and slides) and directions
// (dynamics, hairpins, words, pedal, octave lines, brackets, segno and coda,
// metronome and tempo).
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"
#include "platform/graphics/canvas.h"

#include <cmath>

namespace qv {

using namespace musicxml;

namespace {

// Marks made by the reader itself carry the item flag "auto".
constexpr uint8_t AutoFlag = 0x20;

// The line kind of a slur, bits 2-3 of its flag byte: 0 (and 12) a curve,
// 4 a wavy line, 8 a straight line.
constexpr uint8_t SlurLineKinds = 0x0C;
constexpr uint8_t SlurWavy = 0x04;

// The pen style of a line-type: 1 dashed, 2 dotted, else 0 (solid; a wavy
// line has its own shape).
uint8_t LineStyleOf(std::string_view lineType) {
    if (Same(lineType, "dashed")) return 1;
    if (Same(lineType, "dotted")) return 2;
    return 0;
}

int16_t OffsetX(const TQVItem* item) {
    if (const auto* mark = dynamic_cast<const TQVMark*>(item)) return mark->GetOffsetX(TQVViewStyle::vsComposition);
    if (const auto* lyric = dynamic_cast<const TQVLyric*>(item)) return lyric->GetOffsetX(TQVViewStyle::vsComposition);
    return 0;
}

int16_t OffsetY(const TQVItem* item) {
    if (const auto* mark = dynamic_cast<const TQVMark*>(item)) return mark->GetOffsetY(TQVViewStyle::vsComposition);
    if (const auto* lyric = dynamic_cast<const TQVLyric*>(item)) return lyric->GetOffsetY(TQVViewStyle::vsComposition);
    return 0;
}

void SetOffsetX(TQVItem* item, double value) {
    if (auto* mark = dynamic_cast<TQVMark*>(item)) mark->SetOffsetX(TQVViewStyle::vsAll, ToI16(value));
    else if (auto* lyric = dynamic_cast<TQVLyric*>(item)) lyric->SetOffsetX(TQVViewStyle::vsAll, ToI16(value));
}

void SetOffsetY(TQVItem* item, double value) {
    if (auto* mark = dynamic_cast<TQVMark*>(item)) mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(value));
    else if (auto* lyric = dynamic_cast<TQVLyric*>(item)) lyric->SetOffsetY(TQVViewStyle::vsAll, ToI16(value));
}

// The accidental of an ornament: a music-font text smaller than a note's
// accidental, centred over (or under) its ornament. In eighths: an ornament's
// box is 80 high about its place; a music-font text's box is 352 high at 18
// points with the glyph's baseline 264 below its top, the accidentals
// reaching about 48 either side of the baseline.
constexpr int OrnamentAccidentalSize = 12;
constexpr int OrnamentHalfHeight = 40;
constexpr int AccidentalRise = 264 * OrnamentAccidentalSize / 18;
constexpr int AccidentalBox = 352 * OrnamentAccidentalSize / 18;
constexpr int AccidentalReach = 48;
// How far an ornament with an accidental below it rises to make room.
constexpr int RoomBelowOrnament = 160;

// The last turn or mordent of a note: at its tick and in its voice.
TQVMark* OrnamentOf(const TQVMeasure& measure, uint16_t position, uint8_t voice) {
    TQVMark* found = nullptr;
    for (TQVItem* item : measure.Items()) {
        auto* mark = dynamic_cast<TQVMark*>(item);
        if (mark && (mark->ItemType() == itTurn || mark->ItemType() == itMordent) && mark->Position() == position &&
            mark->Data().U8(MarkRec::VoiceCode) == voice)
            found = mark;
    }
    return found;
}

// An ornament's accidental above its ornament, with its box clear of the
// ornament's; or below it, the ornament rising to make room and keeping its
// place (the accidental's box then covers it).
void PlaceOrnamentAccidental(TQVLyric& text, TQVMark* ornament, bool below) {
    // Centred on the ornament.
    text.Data().SetU8(LyricRec::Nibbles, static_cast<uint8_t>((text.Data().U8(LyricRec::Nibbles) & 0x0F) | 2 << 4));
    int y = 0;
    if (ornament) {
        text.SetOffsetX(TQVViewStyle::vsAll, ornament->GetOffsetX(TQVViewStyle::vsComposition));
        y = ornament->GetOffsetY(TQVViewStyle::vsComposition);
        if (below) {
            y -= RoomBelowOrnament;
            ornament->SetOffsetY(TQVViewStyle::vsAll, ToI16(y));
            ornament->FRunFlags &= static_cast<uint8_t>(~AutoFlag);
        }
    }
    const int top = below ? y + OrnamentHalfHeight + 8 + AccidentalReach - AccidentalRise
                          : y - OrnamentHalfHeight - 4 - AccidentalBox;
    text.SetOffsetY(TQVViewStyle::vsAll, ToI16(top));
}

// The staff of a mark or text made by a direction.
void SetStaff(TQVItem* item, int staff) {
    size_t offset = 0;
    if (dynamic_cast<TQVMark*>(item)) offset = MarkRec::VoiceCode;
    else if (dynamic_cast<TQVLyric*>(item)) offset = LyricRec::VoiceCode;
    else return;
    item->Data().SetU8(offset, static_cast<uint8_t>((item->Data().U8(offset) & 0x0F) | staff << 4));
}

// A file position in tenths of a staff space, as the reader scales it.
double Scaled(std::string_view text) {
    double value = 0;
    return TryFloat(text, value) ? value * 32 / 5 : 0;
}

// Kinds of the accent marks: the marcato, and the above forms of the wedge
// and stroke pairs (the below form is one more).
constexpr int ArticulationMarcato = 8;
constexpr int ArticulationWedge = 20;
constexpr int ArticulationStroke = 22;
constexpr int MordentDouble = 2;

// How far a fermata's place stands off the staff's outer line, in eighths:
// half its box and a gap.
constexpr int FermataClearance = 72;

// The above form of a fermata's pair by its shape; the shapes the marks do
// not have take the nearest one.
int FermataPair(std::string_view shape) {
    if (Same(shape, "angled") || Same(shape, "double-angled")) return 5;
    if (Same(shape, "square") || Same(shape, "double-square")) return 7;
    return 0;
}

// The dynamic marks' kinds of the elements that have one; -1 for the others.
int DynamicKind(uint16_t id) {
    using namespace XmlId;
    switch (id) {
    case P: return 0;
    case Pp: return 1;
    case Ppp: return 2;
    case Mp: return 3;
    case Fp: return 4;
    case Mf: return 5;
    case F: return 6;
    case Ff: return 7;
    case Fff: return 8;
    case Sfz: return 9;
    case Sffz: return 10;
    case Fz: return 11;
    case Sf: return 12;
    default: return -1;
    }
}

// The letters of a dynamic spelt with the music font's dynamic glyphs,
// empty when some letters have none.
std::string DynamicGlyphs(std::string_view letters) {
    static constexpr std::pair<std::string_view, char> Glyphs[] = {
        {"sffz", 's'}, {"sfz", 'r'}, {"fff", 'q'}, {"ppp", 'k'}, {"ff", 'p'}, {"pp", 'j'}, {"mp", 'l'},
        {"mf", 'n'},   {"fp", 'm'},  {"fz", 't'},  {"sf", 'u'},  {"f", 'o'},  {"p", 'i'},
    };
    if (letters.empty()) return {};
    for (const auto& [name, glyph] : Glyphs) {
        if (!letters.starts_with(name)) continue;
        if (letters.size() == name.size()) return std::string(1, glyph);
        const std::string rest = DynamicGlyphs(letters.substr(name.size()));
        if (!rest.empty()) return glyph + rest;
    }
    return {};
}

// How far a text's top stands above the base line of its first line, in the
// units of the offsets: the ascent of its font (its own, else the expression
// texts' font) measured as the layout measures texts, at eight times the
// point size on the 96 ppi canvas. The layout puts a text's top at its
// offset, and a dynamic mark's base line at its offset.
int TextAscent(const TQVScore& score, const TQVLyric& text) {
    constexpr size_t ExpressionFont = 28;
    const auto& fonts = score.TextFonts();
    const TQVTextFont role = ExpressionFont < fonts.size() ? fonts[ExpressionFont] : TQVTextFont{};
    TQVFont font;
    font.Name = !text.Text.empty() ? text.Text : role.Name;
    font.Size = (text.FontSize() > 0 ? text.FontSize() : role.Size) * 8.0;
    font.SetStyleBits(text.Data().U8(LyricRec::FontStyle) & 15);
    TQVCanvas canvas(96);
    canvas.SetFont(font);
    return static_cast<int>(Round(canvas.TextMetrics().Ascent));
}

// Brackets round an accidental: bits 2-3 of the mark's view flags, 1 round,
// 2 square. Square brackets win over round ones.
void SetAccidentalBrackets(TQVMark& mark, int kind) {
    const uint8_t flags = mark.GetViewFlags(TQVViewStyle::vsComposition);
    if (((flags >> 2) & 3) == 2) return;
    mark.SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>((flags & ~0x0C) | (kind << 2)));
}

int AccidentalKindOfName(std::string_view value) {
    static constexpr std::pair<std::string_view, int> Kinds[] = {
        {"flat", 0},          {"flat-flat", 1},     {"double-flat", 1},          {"sharp", 2},
        {"double-sharp", 3},  {"natural", 4},       {"natural-flat", 5},         {"natural-sharp", 6},
        {"quarter-flat", 101}, {"quarter-sharp", 102}, {"three-quarters-flat", 103}, {"three-quarters-sharp", 104},
    };
    for (const auto& [name, kind] : Kinds)
        if (Same(value, name)) return kind;
    return -1;
}

} // namespace

// k staff spaces of the page in force, in eighths of a layout unit.
int TQVMusicXMLReader::Spaces(double count, bool bias) const {
    const double space = FScore.GetViewPage(1)->TenthsMM(PageDim::LineSpace);
    return static_cast<int>(std::clamp<int64_t>(Round(space * count * 96 / 254 + (bias ? 0.0001 : 0)), -4000, 4000)) * 8;
}

int TQVMusicXMLReader::SpanLength(const TQVMeasure* startMeasure, int startTick, const TQVMeasure* endMeasure,
                                  int endTick) const {
    if (!startMeasure || !endMeasure) return 0;
    int64_t length = 0;
    if (startMeasure == endMeasure) {
        length = endTick - startTick;
    } else {
        if (startMeasure->Part() != endMeasure->Part() || endMeasure->Index() < startMeasure->Index()) return 0;
        length = MeasureLength(startMeasure) - startTick +
                 SumLengths(startMeasure, startMeasure->Index() + 1, endMeasure->Index()) + endTick;
    }
    return Clamped<int>(length, 0, MaxTick);
}

TQVMark* TQVMusicXMLReader::AddMark(uint8_t type, TQVItem* owner) {
    TQVObject* target = owner ? static_cast<TQVObject*>(owner) : FMeasure;
    auto* mark = static_cast<TQVMark*>(CreateItem(type, target));
    mark->FRunFlags |= AutoFlag;
    return mark;
}

// A mark placed at the current note (or rest): its start, its voice and the
// flag that keeps it at its note.
TQVMark* TQVMusicXMLReader::AddNoteMark(uint8_t type, int kind) {
    TQVMark* mark = AddMark(type);
    mark->SetValue(static_cast<uint8_t>(kind));
    mark->SetPosition(static_cast<uint16_t>(FNoteStart));
    mark->SetViewFlags(TQVViewStyle::vsAll, 16);
    const uint8_t voice = FNote ? FNote->VoiceCode() : FRest ? FRest->VoiceCode() : 0;
    mark->Data().SetU8(MarkRec::VoiceCode, voice);
    FMark = mark;
    return mark;
}

// Whether a mark of a pair takes its below form: by its placement, else
// opposite to a stem the file gave, else above.
bool TQVMusicXMLReader::PlacedBelow() const {
    bool found = false;
    const std::string_view placement = Trim(AttributeText(FIndex, XmlId::Placement, found));
    if (found) return Same(placement, "below");
    const auto info = FNoteInfo.find(FNote);
    return FNote && info != FNoteInfo.end() && info->second.StemGiven &&
           FNote->IsStemUp(TQVViewStyle::vsComposition);
}

// A slur element is read whole, its attributes in any order: a stop closes
// the open slur of its number (1 without one) in the current part.
void TQVMusicXMLReader::ReadSlur(int index) {
    using namespace XmlId;
    SetContext(Slur);
    FQueue.clear();
    FSlur = nullptr;
    bool found = false;
    const std::string_view type = Trim(AttributeText(index, Type, found));
    const std::string_view number = AttributeText(index, Number, found);
    FNumber = found ? ToInt(number, 1) : 1;
    const int state = Same(type, "start") ? 0 : Same(type, "stop") ? 1 : 2;
    if (state == 0) {
        auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, FNote));
        FSlur = liga;
        // Its stop may have come first, in an earlier voice of the measure.
        const auto early = std::find_if(FEarlySlurStops.begin(), FEarlySlurStops.end(),
                                        [&](const auto& stop) { return stop.first == FNumber; });
        if (early != FEarlySlurStops.end()) {
            FSlurEnds[liga] = early->second;
            FEndNotes.insert(early->second);
            FEarlySlurStops.erase(early);
        } else {
            FOpenSlurs.push_back({FNumber, liga});
        }
    } else if (state == 1) {
        bool found = false;
        for (auto it = FOpenSlurs.begin(); it != FOpenSlurs.end(); ++it) {
            const TQVMeasure* measure = it->Item->GetMeasure();
            if (it->Number != FNumber || !measure || measure->Part() != FPart) continue;
            FSlur = static_cast<TQVLiga*>(it->Item);
            FSlurEnds[FSlur] = FNote;
            FEndNotes.insert(FNote);
            FOpenSlurs.erase(it);
            found = true;
            break;
        }
        if (!found) FEarlySlurStops.push_back({FNumber, FNote});
    }
    ForEachAttribute(index, [&](int, const TQVTag& tag) {
        const std::string_view value = Trim(tag.Text);
        if (tag.Id == Orientation) FOrientationOver = Same(value, "over");
        if (!FSlur) return;
        switch (tag.Id) {
        case Placement: {
            // The side only: the line kind (bits 2-3) stays a curve.
            FPlacedSlurs.insert(FSlur);
            const uint8_t below = Same(value, "above") ? 0 : 1;
            for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart})
                FSlur->SetViewFlags(vs, static_cast<uint8_t>((FSlur->GetViewFlags(vs) & ~1) | below));
            break;
        }
        case LineType: {
            // A wavy slur takes the wavy line kind; dashed and dotted ones
            // stay curves drawn with that pen.
            const bool wavy = Same(value, "wavy");
            for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart})
                FSlur->SetViewFlags(vs, static_cast<uint8_t>((FSlur->GetViewFlags(vs) & ~SlurLineKinds) |
                                                             (wavy ? SlurWavy : 0)));
            FSlur->Data().SetU8(LigaRec::LineStyle, LineStyleOf(value));
            break;
        }
        case DefaultX:
            if (state == 0) FSlur->SetStartX(TQVViewStyle::vsAll, ToI16(Scaled(value)));
            else FSlur->SetEndX(TQVViewStyle::vsAll, ToI16(Scaled(value)));
            break;
        case DefaultY:
            if (state == 0) FSlur->SetStartY(TQVViewStyle::vsAll, ToI16(Scaled(value)));
            else FSlur->SetEndY(TQVViewStyle::vsAll, ToI16(Scaled(value)));
            break;
        case Orientation:
            FPlacedSlurs.insert(FSlur);
            for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
                const uint8_t flags = FSlur->GetViewFlags(vs);
                FSlur->SetViewFlags(vs, static_cast<uint8_t>(FOrientationOver ? (flags & ~1) : (flags | 1)));
            }
            break;
        default: break;
        }
    });
}

void TQVMusicXMLReader::HandleNotations(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Tie:
        if (parent == Note && FNote) SetContext(tag.Id);
        return;
    case Tied:
        if (parent == Notations) SetContext(tag.Id);
        return;
    case Slur:
        if (parent == Notations && FNote) ReadSlur(FIndex);
        return;
    case Orientation:
        if (parent == Tied) FOrientationOver = Same(value, "over");
        return;
    case Type:
        switch (parent) {
        case Tie: {
            if (!FNote || !Same(value, "start")) return;
            auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, FNote));
            tie->SetViewFlags(TQVViewStyle::vsComposition, FNote->IsStemUp(TQVViewStyle::vsPart) ? 17 : 16);
            tie->SetViewFlags(TQVViewStyle::vsPart, FNote->IsStemUp(TQVViewStyle::vsVoice) ? 17 : 16);
            tie->SetDefaultOffsets(TQVViewStyle::vsComposition);
            return;
        }
        case Fermata: return; // read with its element
        case Glissando:
            if (FNote && Same(value, "start")) FMark = AddMark(itGlissando, FNote);
            return;
        case HammerOn: case PullOff: {
            TQVMark*& held = parent == HammerOn ? FHammerOn : FPullOff;
            if (Same(value, "start")) {
                TQVMark* mark = AddMark(itLegato);
                mark->SetValue(parent == HammerOn ? 0 : 1);
                mark->SetOffsetY(TQVViewStyle::vsAll, -140);
                mark->SetPosition(static_cast<uint16_t>(FNoteStart));
                if (FNote) mark->Data().SetU8(MarkRec::VoiceCode, FNote->VoiceCode());
                held = mark;
            } else if (held) {
                held->SetValueWord(
                    static_cast<uint16_t>(SpanLength(held->GetMeasure(), held->Position(), FMeasure, FNoteStart)));
                held = nullptr;
            }
            return;
        }
        default: return; // tremolo: the mark is listed once, in its measure
        }
    case Articulations: case Ornaments: case Technical: case Glissando:
        if (parent == Notations) SetContext(tag.Id);
        return;
    case Staccato: case Portamento: case Accent: case StrongAccent: case Tenuto: case DetachedLegato:
    case Staccatissimo: case Spiccato:
        if (parent != Articulations || !FNote) return;
        switch (tag.Id) {
        case Staccato: AddNoteMark(itStaccato, 0); break;
        case Portamento: AddNoteMark(itPortamento, 0); break;
        case Accent: AddNoteMark(itArticulation, 3); break;
        case StrongAccent: AddNoteMark(itArticulation, ArticulationMarcato); break;
        case Tenuto: AddNoteMark(itArticulation, 9); break;
        case Staccatissimo: AddNoteMark(itArticulation, ArticulationWedge + (PlacedBelow() ? 1 : 0)); break;
        case Spiccato: AddNoteMark(itArticulation, ArticulationStroke + (PlacedBelow() ? 1 : 0)); break;
        default: AddNoteMark(itArticulation, 10); break;
        }
        // Accents take a placement of their own.
        if (tag.Id == Accent || tag.Id == StrongAccent) SetContext(Accent);
        return;
    case BreathMark: {
        if (parent != Articulations || !FNote || !FMeasure) return;
        // After its note: where the note ends, while that lies in the measure.
        TQVMark* mark = AddMark(itBreath);
        const int end = FNoteStart + FNote->Length();
        mark->SetPosition(
            static_cast<uint16_t>(std::max(std::min(end, MeasureLength(FMeasure) - 1), FNoteStart)));
        mark->Data().SetU8(MarkRec::VoiceCode, FNote->VoiceCode());
        mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(-Spaces(1, false)));
        FMark = mark;
        return;
    }
    case Scoop: case Doit: case Falloff: {
        // The jazz signs hang on their note: a scoop before it, a doit and a
        // fall after it.
        if (parent != Articulations || !FNote) return;
        TQVMark* mark = AddMark(tag.Id == Scoop ? itLift : tag.Id == Doit ? itGlissando : itFall, FNote);
        mark->SetValue(tag.Id == Falloff ? 1 : 0);
        FMark = mark;
        return;
    }
    case Turn: case InvertedTurn: case DelayedTurn: case DelayedInvertedTurn: case Shake:
        if (parent != Ornaments || !FNote) return;
        if (tag.Id == Shake) {
            AddNoteMark(itMordent, MordentDouble);
        } else {
            // The two turns, each with its slashed form; a delayed turn
            // stands after its note.
            bool found = false;
            const bool slash = Same(Trim(AttributeText(FIndex, Slash, found)), "yes");
            const bool inverted = tag.Id == InvertedTurn || tag.Id == DelayedInvertedTurn;
            TQVMark* mark = AddNoteMark(itTurn, (slash ? 2 : 0) + (inverted ? 1 : 0));
            if (tag.Id == DelayedTurn || tag.Id == DelayedInvertedTurn)
                mark->SetOffsetX(TQVViewStyle::vsAll, ToI16(Spaces(1.5, false)));
        }
        return;
    case Mordent: case InvertedMordent: case Tremolo: case TrillMark: case WavyLine:
        if (parent != Ornaments || !FNote) return;
        switch (tag.Id) {
        case Mordent: AddNoteMark(itMordent, 1); SetContext(Mordent); break;
        case InvertedMordent: AddNoteMark(itMordent, 0); SetContext(Mordent); break;
        case Tremolo:
            AddNoteMark(itTremolo, 0)->SetValueWord(Clamped<uint16_t>(ToInt(value, 0), 0, 8));
            SetContext(Tremolo);
            break;
        case TrillMark: {
            TQVMark* mark = AddNoteMark(itTrill, 1);
            mark->SetOffsetY(TQVViewStyle::vsAll, -140);
            FTrill = mark;
            break;
        }
        default: {
            SetContext(WavyLine);
            bool found = false;
            const std::string_view type = Trim(AttributeText(FIndex, Type, found));
            const std::string_view number = AttributeText(FIndex, Number, found);
            FNumber = found ? ToInt(number, 1) : 1;
            if (Same(type, "start")) {
                TQVMark* mark = FTrill;
                if (!mark) {
                    mark = AddMark(itTrill);
                    mark->SetPosition(static_cast<uint16_t>(FTime));
                    mark->SetOffsetY(TQVViewStyle::vsAll, -140);
                }
                FOpenWavyLines.push_back({FNumber, mark});
            } else if (Same(type, "stop")) {
                for (auto it = FOpenWavyLines.begin(); it != FOpenWavyLines.end(); ++it) {
                    if (it->Number != FNumber) continue;
                    auto* mark = static_cast<TQVMark*>(it->Item);
                    mark->SetValueWord(
                        static_cast<uint16_t>(SpanLength(mark->GetMeasure(), mark->Position(), FMeasure, FNoteStart)));
                    FOpenWavyLines.erase(it);
                    break;
                }
            }
            FTrill = nullptr;
            break;
        }
        }
        return;
    case Fingering: {
        if (parent != Technical || !FNote) return;
        AddNoteMark(itFingering, Clamped<int>(ToInt(value, 0), 0, 255));
        SetContext(Staccato);
        return;
    }
    case UpBow: case DownBow:
        if (parent != Technical || !FNote) return;
        AddNoteMark(itBowDirection, tag.Id == UpBow ? 0 : 1);
        SetContext(Staccato);
        return;
    case HammerOn: case PullOff:
        if (parent == Technical) SetContext(tag.Id);
        return;
    case String: {
        // The file counts strings from the highest, the staff's tuning from
        // the lowest (its bottom line): the note's tablature staff, else the
        // part's first, else six strings.
        if (parent != Technical || !FNote) return;
        int strings = 0;
        if (FPart) {
            const TQVStaff* own = FPart->GetStaff(FNote->VoiceCode() >> 4);
            if (own && own->Tablature()) strings = own->LineCount();
            for (int s = 0; strings == 0 && s < FPart->GetStaffCount(); ++s)
                if (FPart->GetStaff(s)->Tablature()) strings = FPart->GetStaff(s)->LineCount();
        }
        if (strings == 0) strings = 6;
        const int number = ToInt(value, 0);
        const int string = strings - number;
        if (number >= 1 && string >= 0 && string < TuningSize)
            FNote->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(string));
        return;
    }
    case Fret: {
        const int fret = ToInt(value, 0);
        if (parent == Technical && FNote && fret >= 0 && fret < 255)
            FNote->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(fret + 1));
        return;
    }
    case Fermata: {
        if (parent != Notations || !FMeasure || (!FNote && !FRest)) return;
        // The shape picks the pair, the type its upright (also without a type)
        // or inverted form; the file places it, so the stems do not turn it.
        bool found = false;
        const bool inverted = Same(Trim(AttributeText(FIndex, Type, found)), "inverted");
        TQVMark* mark = AddNoteMark(itFermata, FermataPair(value) + (inverted ? 1 : 0));
        mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) & ~16);
        // Its box (80 high about its place) clear of the staff: an upright
        // fermata above the top line, an inverted one below the bottom line.
        mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(inverted ? Spaces(4, true) + FermataClearance : -FermataClearance));
        SetContext(tag.Id);
        return;
    }
    case Arpeggiate: {
        if (parent != Notations || !FNote) return;
        SetContext(tag.Id);
        FMark = nullptr;
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itArpeggio && item->Data().U8(MarkRec::VoiceCode) == FNote->VoiceCode() &&
                item->Data().U16(MarkRec::Position) == FNoteStart)
                return; // one arpeggio for a chord
        AddNoteMark(itArpeggio, 0)->SetValueWord(4);
        return;
    }
    case Accidental: {
        if (parent != Note || !FNote) return;
        SetContext(tag.Id);
        const int kind = AccidentalKindOfName(value);
        FMark = nullptr;
        if (kind < 0) return;
        auto* mark = static_cast<TQVMark*>(CreateItem(itAccidental, FNote));
        mark->SetValue(static_cast<uint8_t>(kind));
        FMark = mark;
        return;
    }
    case Cautionary:
    case Editorial:
    case Parentheses:
        // A cautionary accidental stands in round brackets, an editorial one
        // in square brackets (whatever the order of the attributes).
        if (parent == Accidental && FMark && FMark->ItemType() == itAccidental && Same(value, "yes"))
            SetAccidentalBrackets(*static_cast<TQVMark*>(FMark), tag.Id == Editorial ? 2 : 1);
        return;
    case AccidentalMark: {
        if (parent != Ornaments || !FNote) return;
        SetContext(tag.Id);
        FMark = nullptr;
        const char* glyph = Same(value, "natural") ? "D"
                            : Same(value, "sharp") ? "B"
                            : Same(value, "flat")  ? "@"
                                                   : nullptr;
        if (!glyph) return;
        auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, FMeasure));
        text->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(FNoteStart));
        text->Data().SetU8(LyricRec::VoiceCode, FNote->VoiceCode());
        text->Text = FScore.MusicFontName();
        text->SetFontSize(OrnamentAccidentalSize);
        text->Lines.push_back(glyph);
        bool found = false;
        const bool below = Same(Trim(AttributeText(FIndex, Placement, found)), "below");
        PlaceOrnamentAccidental(*text, OrnamentOf(*FMeasure, static_cast<uint16_t>(FNoteStart), FNote->VoiceCode()),
                                below);
        FMark = text;
        return;
    }
    case Slide: {
        if (parent != Notations || !FNote) return;
        SetContext(tag.Id);
        bool found = false;
        const std::string_view type = Trim(AttributeText(FIndex, Type, found));
        const std::string_view number = AttributeText(FIndex, Number, found);
        FNumber = found ? ToInt(number, 1) : 1;
        if (Same(type, "start")) {
            auto* slide = static_cast<TQVLiga*>(CreateItem(itLiga, FNote));
            slide->SetViewFlags(TQVViewStyle::vsAll, 8);
            FOpenSlides.push_back({FNumber, slide});
            FSlides.insert(slide);
        } else {
            for (auto it = FOpenSlides.begin(); it != FOpenSlides.end(); ++it) {
                if (it->Number != FNumber) continue;
                auto* start = dynamic_cast<TQVNote*>(it->Item->Owner());
                if (start)
                    it->Item->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(SpanLength(
                                                               start->GetMeasure(), start->Position(), FMeasure,
                                                               FNoteStart)));
                FOpenSlides.erase(it);
                break;
            }
        }
        return;
    }
    default: return;
    }
}

// --- directions ----------------------------------------------------------------------

// The attributes a words item or a hairpin takes: its direction's queued
// placement and positions, then its own, the last of a kind winning.
void TQVMusicXMLReader::ApplyQueue(TQVItem* item, bool below, int index) {
    using namespace XmlId;
    std::vector<int> records = FQueue;
    ForEachAttribute(index, [&](int i, const TQVTag&) { records.push_back(i); });
    for (const int i : records) {
        const TQVTag& tag = (*FTags)[i];
        const std::string_view value = Trim(tag.Text);
        switch (tag.Id) {
        case Placement:
            if (below && !Same(value, "above")) {
                auto* mark = static_cast<TQVMark*>(item);
                mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 1);
            }
            break;
        case DefaultX: SetOffsetX(item, Scaled(value)); break;
        case DefaultY: SetOffsetY(item, -Scaled(value)); break;
        default: break;
        }
    }
}

// A tempo mark that plays and is not shown.
void TQVMusicXMLReader::HideTempoMark(TQVMark& mark) {
    for (TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart})
        mark.SetViewFlags(style, static_cast<uint8_t>(mark.GetViewFlags(style) | 0x80));
}

TQVMark* TQVMusicXMLReader::AddColumnMarkOnce(uint8_t type, int tick) {
    TQVColumn* column = CurrentColumn();
    if (!column) return nullptr;
    for (TQVItem* item : column->Items())
        if (item->ItemType() == type && static_cast<TQVMark*>(item)->Position() == tick)
            return static_cast<TQVMark*>(item);
    auto* mark = static_cast<TQVMark*>(CreateItem(type, column));
    mark->FRunFlags |= AutoFlag;
    mark->SetPosition(static_cast<uint16_t>(tick));
    return mark;
}

// A dynamic is a mark of its kind, or, for the dynamics the marks do not
// have, its letters as a text in the dynamic's place: in the music font's
// dynamic glyphs where they spell it, else in bold italics. The last child of
// a dynamics element wins.
void TQVMusicXMLReader::SetDynamic(int kind, std::string_view letters) {
    if (!FMark || !FMeasure) return;
    auto* mark = FMark->ItemType() == itDynamic ? static_cast<TQVMark*>(FMark) : nullptr;
    auto* text = FMark->ItemType() == itExpression ? static_cast<TQVLyric*>(FMark) : nullptr;
    if (mark && (mark->Value() == 50 || mark->Value() == 51)) return;
    if (!mark && !text) return;
    if (mark && kind >= 0) {
        mark->SetValue(static_cast<uint8_t>(kind));
        return;
    }
    if (kind < 0 && Trim(letters).empty()) {
        // An empty other-dynamics element stands for nothing.
        DeleteItem(FMark);
        FMark = nullptr;
        return;
    }
    // The text's first line stands on the line the mark stands on.
    const uint16_t position = mark ? mark->Position() : text->Data().U16(LyricRec::Position);
    const uint8_t voice = mark ? mark->Data().U8(MarkRec::VoiceCode) : text->Data().U8(LyricRec::VoiceCode);
    const double x = OffsetX(FMark);
    const double y = mark ? OffsetY(mark) : OffsetY(text) + TextAscent(FScore, *text);
    TQVItem* made = nullptr;
    if (kind >= 0) {
        TQVMark* dynamic = AddMark(itDynamic);
        dynamic->SetValue(static_cast<uint8_t>(kind));
        dynamic->SetPosition(position);
        dynamic->Data().SetU8(MarkRec::VoiceCode, voice);
        SetOffsetY(dynamic, y);
        made = dynamic;
    } else {
        auto* words = static_cast<TQVLyric*>(CreateItem(itExpression, FMeasure));
        // Moved clear of the notes and texts round it as the marks are.
        words->FRunFlags |= AutoFlag;
        words->Data().SetU16(LyricRec::Position, position);
        words->Data().SetU8(LyricRec::VoiceCode, voice);
        words->Data().SetU8(LyricRec::Nibbles,
                            static_cast<uint8_t>((words->Data().U8(LyricRec::Nibbles) & 0x0F) | 2 << 4));
        const std::string glyphs = DynamicGlyphs(letters);
        if (!glyphs.empty()) {
            words->Text = FScore.MusicFontName();
            words->SetFontSize(18);
            words->Lines.push_back(glyphs);
        } else {
            words->Data().SetU8(LyricRec::FontStyle, words->Data().U8(LyricRec::FontStyle) | 3);
            words->Lines.push_back(std::string(letters));
        }
        SetOffsetY(words, y - TextAscent(FScore, *words));
        made = words;
    }
    SetOffsetX(made, x);
    DeleteItem(FMark);
    FMark = made;
}

// A rehearsal mark of letters or digits numbers itself as the file does; any
// other rehearsal text stands as a bold text over the column.
void TQVMusicXMLReader::AddRehearsal(std::string_view text, std::string_view enclosure) {
    const std::string label(Trim(text));
    if (label.empty()) return;
    int number = 0;
    bool digits = false;
    if (std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        number = label.size() <= 4 ? ToInt(label, 0) : 0;
        digits = true;
    } else if (label.size() <= 2 &&
               std::all_of(label.begin(), label.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        // A, B, ... Z, AA, AB, ...: the letters count from 1.
        for (const char c : label)
            number = number * 26 + (c - 'A' + 1);
    }
    const int tick = std::min(FTime, std::max(MeasureLength(FMeasure) - 1, 0));
    if (number > 0 && number <= 0xFFFF) {
        TQVMark* mark = AddColumnMarkOnce(itRehearsal, tick);
        if (!mark) return;
        // Border: a rectangle unless the file asks for a circle or none.
        int border = 1;
        if (Same(enclosure, "none")) border = 0;
        else if (Same(enclosure, "circle") || Same(enclosure, "oval")) border = 2;
        uint8_t flags = static_cast<uint8_t>(border != 0 ? 1 | border << 2 : 0);
        if (digits) flags |= 0x40;
        mark->SetViewFlags(TQVViewStyle::vsAll, flags);
        mark->SetValueWord(static_cast<uint16_t>(number));
        FMark = mark;
        return;
    }
    TQVColumn* column = CurrentColumn();
    if (!column) return;
    for (const TQVItem* item : column->Items())
        if (item->ItemType() == itExpression && item->Data().U16(LyricRec::Position) == tick &&
            static_cast<const TQVLyric*>(item)->Lines == std::vector<std::string>{label})
            return; // the other parts' copy
    auto* words = static_cast<TQVLyric*>(CreateItem(itExpression, column));
    words->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    words->Data().SetU8(LyricRec::FontStyle, words->Data().U8(LyricRec::FontStyle) | 1);
    words->Lines.push_back(label);
    words->SetOffsetY(TQVViewStyle::vsAll, -140);
    FMark = nullptr;
}

// The direction element that holds the element at Index; -1 outside one.
int TQVMusicXMLReader::DirectionOf(int index) const {
    const std::vector<TQVTag>& tags = *FTags;
    for (int i = index, level = tags[index].Level; i >= 0; --i) {
        if (tags[i].IsAttribute || tags[i].Level >= level) continue;
        level = tags[i].Level;
        if (tags[i].Id == XmlId::Direction) return i;
    }
    return -1;
}

// The staff (0 for the first) a direction names in its staff element, for
// the element at Index within the direction.
int TQVMusicXMLReader::DirectionStaff(int index) const {
    const std::vector<TQVTag>& tags = *FTags;
    const int direction = DirectionOf(index);
    if (direction < 0) return 0;
    const int level = tags[direction].Level;
    for (int i = direction + 1; i < static_cast<int>(tags.size()) && tags[i].Level > level; ++i)
        if (!tags[i].IsAttribute && tags[i].Level == level + 1 && tags[i].Id == XmlId::Staff)
            return std::clamp(ToInt(Trim(tags[i].Text), 1) - 1, 0, MaxStaves - 1);
    return 0;
}

// True when the direction that holds the element at Index stands above the
// staff: its placement is "above". Without a placement its dynamics and
// hairpins stand below.
bool TQVMusicXMLReader::DirectionAbove(int index) const {
    const int direction = DirectionOf(index);
    if (direction < 0) return false;
    bool found = false;
    return Same(Trim(AttributeText(direction, XmlId::Placement, found)), "above");
}

// The vertical offset of a dynamic or hairpin above or below the staff.
int16_t TQVMusicXMLReader::DynamicOffsetY(bool above) const {
    return ToI16(above ? -140 : Spaces(4, false) + 140);
}

// A direction before the first note of a measure stands at that note: its
// dynamics, words and hairpins do not move left of it. The file's offsets
// count in the engraver's own spacing, where at a system's start the clef
// and key stand before the note; taken over, they put the marks over the
// clef or into the margin.
// Words and a shown metronome mark of one direction ("Andante" and a
// quarter = 80) are one tempo mark: the words become its text.
void TQVMusicXMLReader::FinishDirection() {
    if (FWords && FMark && FMark->ItemType() == itTempo) {
        auto* tempo = static_cast<TQVMark*>(FMark);
        if (FWords->Lines.size() == 1 && !FWords->Lines[0].empty() && tempo->Text.empty() &&
            !(tempo->GetViewFlags(TQVViewStyle::vsComposition) & 0x80)) {
            tempo->Text = FWords->Lines[0];
            DeleteItem(FWords);
        }
    }
    TQVMeasure* measure = FDirectionMeasure;
    FDirectionMeasure = nullptr;
    if (!measure || measure != FMeasure) return;
    for (int i = std::min(FDirectionItems, measure->GetItemCount()); i < measure->GetItemCount(); ++i) {
        TQVItem* item = measure->GetItem(i);
        const uint8_t type = item->ItemType();
        if (type != itDynamic && type != itExpression) continue;
        if (ItemTick(item) == 0 && OffsetX(item) < 0) SetOffsetX(item, 0);
    }
}

// A direction's offset (in divisions, after its types) says where in the
// measure it stands from the time cursor: its dynamics, hairpins, words and
// pedal marks move there, within the measure, and a hairpin it stops ends
// there.
void TQVMusicXMLReader::OffsetDirection(std::string_view divisions) {
    if (!FMeasure || FDirectionMeasure != FMeasure) return;
    double value = 0;
    if (!TryFloat(divisions, value) || !std::isfinite(value) || FDivisions <= 0) return;
    const double ticks = std::clamp(value * 128 / FDivisions, -double{MaxTick}, double{MaxTick});
    const int shift = static_cast<int>(Round(ticks));
    if (shift == 0) return;
    const int length = std::max(MeasureLength(FMeasure), 0);
    auto moved = [&](int tick) { return static_cast<uint16_t>(std::clamp(tick + shift, 0, length)); };
    // A mark stays inside its measure (one on the bar line would belong to
    // no time of it and not be drawn); a hairpin may end on the bar line.
    auto inside = [&](int tick) { return static_cast<uint16_t>(std::clamp(tick + shift, 0, std::max(length - 1, 0))); };
    for (int i = std::min(FDirectionItems, FMeasure->GetItemCount()); i < FMeasure->GetItemCount(); ++i) {
        TQVItem* item = FMeasure->GetItem(i);
        const uint8_t type = item->ItemType();
        if (type == itDynamic || type == itPedal) {
            auto* mark = static_cast<TQVMark*>(item);
            mark->SetPosition(inside(mark->Position()));
        } else if (type == itExpression) {
            item->Data().SetU16(LyricRec::Position, inside(item->Data().U16(LyricRec::Position)));
        }
    }
    if (FHairpinStopped) {
        const int end = moved(FTime);
        const int span = SpanLength(FHairpinStopped->GetMeasure(), FHairpinStopped->Position(), FMeasure, end);
        FHairpinStopped->SetValueWord(static_cast<uint16_t>(span > 2 ? span - 2 : 0));
    }
}

void TQVMusicXMLReader::HandleDirections(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Direction:
        if (parent == Measure) {
            SetContext(tag.Id);
            FQueue.clear();
            FMark = nullptr;
            FWords = nullptr;
            FDirectionMeasure = FMeasure;
            FDirectionItems = FMeasure ? FMeasure->GetItemCount() : 0;
            FHairpinStopped = nullptr;
        } else if (parent == Arpeggiate && FMark && FMark->ItemType() == itArpeggio) {
            static_cast<TQVMark*>(FMark)->SetValue(Same(value, "up") ? 1 : 2);
        }
        return;
    case DirectionType:
        if (parent == Direction) SetContext(tag.Id);
        else if (parent == Repeat && FMark && FMark->ItemType() == itRepeatStart)
            FMark->SetType(Same(value, "backward") ? 156 : 155);
        return;
    case Placement:
        if (parent == Direction) {
            FQueue.push_back(FIndex);
        } else if (parent == Dynamics && FMark && FMark->ItemType() == itDynamic) {
            // The dynamic's own placement wins over its direction's.
            SetOffsetY(FMark, DynamicOffsetY(Same(value, "above")));
        } else if ((parent == Pedal || parent == Accent) && FMark && Same(value, "below")) {
            SetOffsetY(FMark, OffsetY(FMark) + Spaces(4, true) + 48.0);
        }
        return;
    case Staff: {
        const int staff = ToInt(value, 0);
        if (staff < 1 || staff > MaxStaves) return;
        TQVItem* item = FMark ? static_cast<TQVItem*>(FMark) : FWords;
        if (!item) return;
        SetStaff(item, staff - 1);
        FStaffDirections.insert(item);
        return;
    }
    case Dynamics: {
        if ((parent != DirectionType && parent != Notations) || !FMeasure) return;
        TQVMark* mark = AddMark(itDynamic);
        mark->SetPosition(static_cast<uint16_t>(parent == Notations ? FNoteStart : FTime));
        if (FNote) mark->Data().SetU8(MarkRec::VoiceCode, FNote->VoiceCode());
        mark->SetOffsetY(TQVViewStyle::vsAll, DynamicOffsetY(parent == DirectionType && DirectionAbove(FIndex)));
        SetContext(tag.Id);
        FMark = mark;
        return;
    }
    case Fff: case Ff: case F: case Fp: case P: case Pp: case Ppp: case Mp: case Mf: case Sf: case Esf: case Fz:
    case Sfz: case Ffff: case Fffff: case Ffffff: case Pppp: case Ppppp: case Pppppp: case Sfp: case Sfpp: case Rf:
    case Rfz: case Sffz: case Sfzp: case Pf: case N: case OtherDynamics:
        if (parent == Dynamics) SetDynamic(DynamicKind(tag.Id), tag.Id == OtherDynamics ? value : Trim(tag.Name));
        return;
    case Rehearsal: {
        if (parent != DirectionType || !FMeasure) return;
        std::string_view enclosure;
        ForEachAttribute(FIndex, [&](int, const TQVTag& attribute) {
            if (Same(Trim(attribute.Name), "enclosure")) enclosure = Trim(attribute.Text);
        });
        AddRehearsal(value, enclosure);
        return;
    }
    case Wedge: {
        if (parent != DirectionType) return;
        SetContext(tag.Id);
        bool found = false;
        const std::string_view type = Trim(AttributeText(FIndex, Type, found));
        if (Same(type, "crescendo") || Same(type, "diminuendo")) {
            TQVMark* mark = AddMark(itDynamic);
            mark->SetValue(Same(type, "crescendo") ? 50 : 51);
            // One started on the bar line at the measure's end would belong
            // to no time of the measure and not be drawn: it starts at the
            // measure's last time.
            const int length = FMeasure ? MeasureLength(FMeasure) : 0;
            mark->SetPosition(static_cast<uint16_t>(length > 0 && FTime >= length ? length - 1 : FTime));
            // On the side of the direction, as its dynamics.
            mark->SetOffsetY(TQVViewStyle::vsAll, DynamicOffsetY(DirectionAbove(FIndex)));
            if (FNote) mark->Data().SetU8(MarkRec::VoiceCode, FNote->VoiceCode());
            FHairpin = mark;
            FMark = mark;
            ApplyQueue(mark, true, FIndex);
        } else if (Same(type, "stop") && FHairpin) {
            const int length = SpanLength(FHairpin->GetMeasure(), FHairpin->Position(), FMeasure, FTime);
            FHairpin->SetValueWord(static_cast<uint16_t>(length > 2 ? length - 2 : 0));
            FHairpinStopped = FHairpin;
        }
        return;
    }
    case Offset:
        if (parent == Direction) OffsetDirection(value);
        return;
    case Words: {
        if (parent != DirectionType || !FMeasure) return;
        SetContext(tag.Id);
        auto* words = static_cast<TQVLyric*>(CreateItem(itExpression, FMeasure));
        words->Lines.push_back(std::string(value));
        words->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(FTime));
        // Above the staff unless its direction stands below: then its first
        // line stands on the line of the dynamics below the staff.
        bool placed = false;
        const int direction = DirectionOf(FIndex);
        const bool below =
            direction >= 0 && Same(Trim(AttributeText(direction, Placement, placed)), "below");
        if (below) SetOffsetY(words, DynamicOffsetY(false) - TextAscent(FScore, *words));
        else words->SetOffsetY(TQVViewStyle::vsAll, -140);
        ApplyQueue(words, false, FIndex);
        FMark = nullptr;
        FWords = words;
        return;
    }
    case FontStyle:
        if (parent == Words && FWords && Same(value, "italic"))
            FWords->Data().SetU8(LyricRec::FontStyle, FWords->Data().U8(LyricRec::FontStyle) | 2);
        return;
    case FontWeight:
        if (parent == Words && FWords && Same(value, "bold"))
            FWords->Data().SetU8(LyricRec::FontStyle, FWords->Data().U8(LyricRec::FontStyle) | 1);
        return;
    case FontSize:
        if (!FWords) return;
        if (Same(value, "small")) FWords->SetFontSize(8);
        else if (Same(value, "medium")) FWords->SetFontSize(10);
        else if (Same(value, "large")) FWords->SetFontSize(12);
        return;
    case Color:
        if (parent == Words && FWords)
            FWords->Data().SetI32(LyricRec::Color, static_cast<int32_t>(ParseHexColor(std::string(value))));
        return;
    case Directive: {
        if (parent != Measure || !FMeasure) return;
        auto* text = static_cast<TQVLyric*>(CreateItem(itLyric, FMeasure));
        text->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(FTime));
        text->Lines.push_back(std::string(value));
        FMark = nullptr;
        return;
    }
    case Pedal: {
        if (parent != DirectionType || !FMeasure) return;
        TQVMark* mark = AddMark(itPedal);
        const int length = MeasureLength(FMeasure);
        mark->SetPosition(static_cast<uint16_t>(FTime < length ? FTime : std::max(length - 1, 0)));
        mark->SetOffsetY(TQVViewStyle::vsAll,
                         ToI16(FOrientationOver ? 48 - Spaces(4, false) : Spaces(7, false) + 48));
        SetContext(tag.Id);
        FMark = mark;
        return;
    }
    case OctaveShift: {
        SetContext(tag.Id);
        if (!FMeasure) return;
        bool found = false;
        const std::string_view type = Trim(AttributeText(FIndex, Type, found));
        const std::string_view sizeText = AttributeText(FIndex, Size, found);
        const int size = found ? ToInt(sizeText, 0) : 8;
        // An octave line is one of 8 or 15 (the model has none of 22, whose
        // notes then stand where they sound); a line of another size is
        // none: its notes keep their pitches, and its stop ends no line.
        if (size != 8 && size != 15) return;
        // Each staff has its own octave line: a new one ends the one open on
        // its staff, a stop ends the line of its staff. Lines that ended stay
        // known for the notes of other voices read after them.
        const int staff = DirectionStaff(FIndex);
        const int measure = FMeasure->Index();
        std::erase_if(FOctaveShifts, [&](const TOctaveShift& line) {
            return line.Part != FPart || (line.EndMeasure >= 0 && line.EndMeasure < measure);
        });
        auto openOn = [&](int onStaff) {
            for (auto line = FOctaveShifts.rbegin(); line != FOctaveShifts.rend(); ++line)
                if (line->EndMeasure < 0 && (onStaff < 0 || line->Staff == onStaff)) return &*line;
            return static_cast<TOctaveShift*>(nullptr);
        };
        auto stop = [&](TOctaveShift* line) {
            // The line reaches the notes that start before the stop; the note
            // that starts where it stops is not under it.
            const int span = SpanLength(line->Mark->GetMeasure(), line->Mark->Position(), FMeasure, FTime);
            line->Mark->SetValueWord(static_cast<uint16_t>(std::max(span - 1, 0)));
            line->EndMeasure = measure;
            line->EndTick = FTime;
        };
        if (Same(type, "up") || Same(type, "down")) {
            const bool down = Same(type, "down");
            TQVMark* mark = AddMark(itOctaveLine);
            mark->SetPosition(static_cast<uint16_t>(FTime));
            mark->SetValue(static_cast<uint8_t>((size == 15 ? 2 : 0) + (down ? 0 : 1)));
            mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(down ? -140 : Spaces(4, true) + 140));
            // An octave shift is a dashed line.
            mark->Data().SetU8(MarkRec::LineStyle, LineStyleOf("dashed"));
            if (TOctaveShift* open = openOn(staff)) stop(open);
            FOctaveShifts.push_back({mark, staff, FPart, measure, FTime});
            FMark = mark;
        } else if (Same(type, "stop")) {
            // A stop that names no staff of an open line ends the part's last one.
            TOctaveShift* open = openOn(staff);
            if (!open) open = openOn(-1);
            if (open) stop(open);
        }
        return;
    }
    case Bracket: {
        if (parent == Accidental) {
            if (FMark && FMark->ItemType() == itAccidental && Same(value, "yes"))
                SetAccidentalBrackets(*static_cast<TQVMark*>(FMark), 2);
            return;
        }
        // A bracket is read whole, so that its line type finds the mark
        // whatever the order of its attributes.
        if (parent != DirectionType) return;
        SetContext(tag.Id);
        if (!FMeasure) return;
        bool found = false;
        const std::string_view type = Trim(AttributeText(FIndex, Type, found));
        if (Same(type, "start")) {
            TQVMark* mark = AddMark(itBracket);
            mark->SetPosition(static_cast<uint16_t>(FTime));
            mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(48 - Spaces(2, false)));
            mark->Data().SetU8(MarkRec::LineStyle, LineStyleOf(Trim(AttributeText(FIndex, LineType, found))));
            FBracketMark = mark;
            FMark = mark;
        } else if (Same(type, "stop") && FBracketMark) {
            FBracketMark->SetValueWord(static_cast<uint16_t>(
                SpanLength(FBracketMark->GetMeasure(), FBracketMark->Position(), FMeasure, FTime)));
            FBracketMark = nullptr;
        }
        return;
    }
    case Type:
        if (parent == Pedal && FMark && FMark->ItemType() == itPedal)
            static_cast<TQVMark*>(FMark)->SetValue(Same(value, "start") ? 1 : 0);
        return;
    case Segno: case Coda: {
        if (parent != DirectionType || !FMeasure) return;
        // At the time cursor: before the note that follows.
        const int tick = std::min(FTime, std::max(MeasureLength(FMeasure) - 1, 0));
        TQVMark* mark = AddColumnMarkOnce(tag.Id == Segno ? 150 : 151, tick);
        mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(-Spaces(1, true) - 48));
        FMark = mark;
        return;
    }
    case Metronome: {
        if (parent != DirectionType || !FMeasure) return;
        SetContext(tag.Id);
        TQVMark* mark = AddColumnMarkOnce(itTempo, FNoteStart);
        mark->FRunFlags &= static_cast<uint8_t>(~AutoFlag);
        mark->SetValueWord(60);
        mark->SetOffsetY(TQVViewStyle::vsAll, -140);
        FMark = mark;
        FBeatUnits = 0;
        return;
    }
    case BeatUnit:
        if (parent != Metronome || !FMark || FMark->ItemType() != itTempo) return;
        if (FBeatUnits == 0) {
            int code = 3;
            for (size_t i = 1; i + 1 < LongNoteTypes.size(); ++i)
                if (Same(value, LongNoteTypes[i])) code = static_cast<int>(i) - 1;
            static_cast<TQVMark*>(FMark)->SetValue(static_cast<uint8_t>(code));
            FBeatUnits = 1;
        } else {
            FBeatUnits = 2;
        }
        return;
    case BeatUnitDot:
        if (parent == Metronome && FBeatUnits == 1 && FMark) {
            auto* mark = static_cast<TQVMark*>(FMark);
            mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x10);
        }
        return;
    case PerMinute:
        if (parent == Metronome && FBeatUnits == 1 && FMark)
            static_cast<TQVMark*>(FMark)->SetValueWord(Clamped<uint16_t>(ToInt(value, 60), 1, 512));
        return;
    case PrintObject:
        // A metronome mark the file does not print still sets the tempo.
        if (parent == Metronome && FMark && FMark->ItemType() == itTempo && Same(value, "no"))
            HideTempoMark(*static_cast<TQVMark*>(FMark));
        return;
    case Sound:
        if (parent == Measure || parent == Direction) SetContext(tag.Id);
        return;
    case Tempo: {
        if (parent != Sound) return;
        double number = 60;
        if (!TryFloat(value, number)) number = 60;
        int tempo = Clamped<int>(Round(std::clamp(number, 0.0, 1000.0)), 0, 512);
        if (Grandparent() != Measure && Grandparent() != Direction) return;
        // The tempo at the very start of the piece is the piece's own.
        const bool atStart = FMeasure && FMeasure->Index() == 0 && FNoteStart == 0;
        if (Grandparent() == Direction && FWords && !FWords->TextIsEmpty()) {
            // The words of the direction carry the tempo change (the layout
            // plays it where the words stand).
            TQVLyricAction action;
            action.Kind = 2;
            action.TargetKind = 2;
            action.PassCount = tempo;
            FWords->Action = action;
            if (!FTempoSeen && atStart && tempo > 0) {
                FPiece->SetTempo(tempo);
                FTempoSeen = true;
            }
            return;
        }
        if (tempo == 0) tempo = 60;
        // A metronome mark of the direction shows the tempo and plays it.
        if (Grandparent() == Direction && FMark && FMark->ItemType() == itTempo) {
            if (!FTempoSeen && atStart) {
                FPiece->SetTempo(tempo);
                FTempoSeen = true;
            }
            return;
        }
        if (!FTempoSeen && (atStart || !FMeasure)) {
            FPiece->SetTempo(tempo);
            FTempoSeen = true;
        } else if (FMeasure) {
            // A tempo the file gives for playing and does not print; a
            // tempo mark another part shows there stays as it is.
            FTempoSeen = true;
            const TQVColumn* column = CurrentColumn();
            const int before = column ? column->GetItemCount() : 0;
            TQVMark* mark = AddColumnMarkOnce(itTempo, FNoteStart);
            if (mark && column && column->GetItemCount() > before) {
                mark->SetValue(2);
                mark->SetValueWord(static_cast<uint16_t>(tempo));
                mark->SetOffsetY(TQVViewStyle::vsAll, -140);
                HideTempoMark(*mark);
            }
        }
        return;
    }
    case RelativeX: case RelativeY: {
        TQVItem* item = nullptr;
        if (parent == Wedge) item = FHairpin;
        else if (parent == Dynamics || parent == Pedal || parent == Arpeggiate) item = FMark;
        else if (parent == Words) item = FWords;
        if (!item) return;
        if (tag.Id == RelativeX) SetOffsetX(item, OffsetX(item) + Scaled(value));
        else SetOffsetY(item, OffsetY(item) - Scaled(value));
        return;
    }
    case DefaultX: case DefaultY: {
        TQVItem* item = nullptr;
        if (parent == Dynamics || parent == Pedal || parent == AccidentalMark) item = FMark;
        else if (parent == Lyric) item = FLyric;
        if (!item) return;
        // A dynamic's default-x counts rightwards from its note, as the
        // words' and every direction's do.
        if (tag.Id == DefaultX)
            SetOffsetX(item, parent == Dynamics ? Scaled(value) : -Scaled(value));
        else SetOffsetY(item, -Scaled(value));
        return;
    }
    default: return;
    }
}

} // namespace qv
