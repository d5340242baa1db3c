// The MusicXML writer's voice passes: the timing of each voice of a measure
// in exact fractions of a tick (tuplets included), the divisions that make
// every duration of a part whole, and the notes, rests and grace notes with
// their pitches, ties, slurs, tuplets, marks and lyrics.
#include "interchange/musicxml/musicxmlwriterstate.h"
#include "interchange/musicxml/musicxmlvalues.h"
#include "layout/layoutrecords.h"
#include "layout/partmeasure.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <tuple>

namespace qv {

namespace xmlwriter {

using namespace MeasureItem;

namespace {

// The largest divisions per quarter note a part gets; a part whose tuplets
// would need more keeps this many and rounds.
constexpr int64_t MaxDivisions = 1 << 20;

constexpr const char* NoteStepLetters = "CDEFGAB";
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

int NaturalKeyOf(uint8_t pitch) {
    return StepSemitones[std::min(pitch & 15, 6)] + 12 * (pitch >> 4);
}

// Order of the items of one tick in a voice pass: attributes, directions,
// grace notes before their note, notes and rests, grace notes after it.
int Rank(const TQVItem* item) {
    switch (item->ItemType()) {
    case itClef:
    case itKeySignature:
    case itStaffLines:
        return 0;
    case itGraceGroup:
        return item->Data().U8(GraceRec::Flags) & 1 ? 4 : 2;
    case itNote:
    case itRest:
        return 3;
    default:
        return 1;
    }
}

// The direction items a voice pass writes (in their voice).
bool IsVoiceDirection(uint8_t type) {
    switch (type) {
    case itChordSymbol:
    case itExpression:
    case itDynamic:
    case itPedal:
    case itOctaveLine:
    case itBracket:
        return true;
    default:
        return false;
    }
}

// The direction items of a measure column (written once, with the first part).
bool IsColumnDirection(uint8_t type) {
    switch (type) {
    case itTempo:
    case itRehearsal:
    case itSegno:
    case itCoda:
    case itDaCapo:
    case itDalSegno:
    case itExpression:
        return true;
    default:
        return false;
    }
}

// The written value with its dots.
int DottedValue(const TQVItem* item, int value) {
    const auto* attached = dynamic_cast<const TQVAttachedItems*>(item);
    if (!attached) return value;
    int dots = 0;
    for (const TQVItem* child : attached->Children())
        if (child->ItemType() == itDots) dots += static_cast<const TQVMark*>(child)->ValueWord() + 1;
    int total = value, part = value;
    for (int d = 0; d < dots && part > 1; ++d)
        total += part /= 2;
    return total;
}

int DotCount(const TQVItem* item) {
    const auto* attached = dynamic_cast<const TQVAttachedItems*>(item);
    int dots = 0;
    if (attached)
        for (const TQVItem* child : attached->Children())
            if (child->ItemType() == itDots) dots += static_cast<const TQVMark*>(child)->ValueWord() + 1;
    return std::min(dots, 4);
}

const char* AccidentalName(int kind) {
    switch (kind) {
    case 0:
        return "flat";
    case 1:
        return "flat-flat";
    case 2:
        return "sharp";
    case 3:
        return "double-sharp";
    case 4:
        return "natural";
    case 5:
        return "natural-flat";
    case 6:
        return "natural-sharp";
    case 101:
    case 135:
        return "quarter-flat";
    case 102:
    case 136:
        return "quarter-sharp";
    case 103:
    case 133:
    case 137:
        return "three-quarters-flat";
    case 104:
    case 134:
    case 138:
        return "three-quarters-sharp";
    default:
        return nullptr;
    }
}

// The quarter tones of a microtonal accidental; 0 for the others.
int QuarterTones(int kind) {
    switch (kind) {
    case 101:
    case 135:
        return -1;
    case 102:
    case 136:
        return 1;
    case 103:
    case 133:
    case 137:
        return -3;
    case 104:
    case 134:
    case 138:
        return 3;
    default:
        return 0;
    }
}

// The note's own accidental of its written pitch; nil without one.
const TQVMark* OwnAccidental(const TQVNote& note) {
    for (const TQVItem* child : note.Children())
        if (child->ItemType() == itAccidental && !child->Data().Bit(MarkRec::ViewFlags, 4))
            return static_cast<const TQVMark*>(child);
    return nullptr;
}

bool IsHidden(const TQVPause& rest) {
    return rest.GetViewFlags(TQVViewStyle::vsComposition) & 0x80;
}

// A tie or slur child of a note; its kind: 0 slur, 1 tie, 2 slide.
int LigaKind(const TQVItem* child) {
    if (child->ItemType() != itLiga) return -1;
    if (child->Data().Bit(LigaRec::Flags, 4)) return 1;
    return (child->Data().U8(LigaRec::Flags) & 0x0C) == 8 ? 2 : 0;
}

std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

int TMusicXMLWriter::ColumnLength(int m) const {
    const TQVColumnLayout* layout = m >= 0 && m < FColumns ? FPiece->GetColumnLayout(m) : nullptr;
    return layout ? std::max<int>(layout->Length, 1) : 512;
}

TQVColumn* TMusicXMLWriter::Column(int m) const {
    return m >= 0 && m < FPiece->GetColumnCount() ? FPiece->GetColumn(m) : nullptr;
}

void TMusicXMLWriter::EndOf(int m, int tick, int length, int& endMeasure, int& endTick) const {
    int end = tick + std::max(length, 0);
    int index = m;
    while (index < FColumns - 1 && end >= ColumnLength(index)) {
        end -= ColumnLength(index);
        ++index;
    }
    endMeasure = index;
    endTick = end;
}

void TMusicXMLWriter::LineEnd(const TQVMark& mark, int m, int tick, int& endMeasure, int& endTick) const {
    int span = mark.ValueWord();
    if (mark.ItemType() == itDynamic && span > 0) span += 2;
    if (mark.ItemType() == itOctaveLine) span += 1;
    EndOf(m, tick, span, endMeasure, endTick);
    // A line drawn with the mouse where no note snaps its end spans no
    // tick: its end is where it is drawn, after the tick of its start.
    const TQVColumnLayout* start = m < FColumns ? FPiece->GetColumnLayout(m) : nullptr;
    const int offset = mark.GetEndOffsetX(TQVViewStyle::vsComposition);
    if (mark.ValueWord() == 0 && offset > 0 && start && !start->TickX.empty()) {
        const double scale = start->System && start->System->SystemScale > 0 ? start->System->SystemScale : 100;
        auto tickX = [](const TQVColumnLayout& column, int t) {
            if (t >= column.Length || column.TickX.empty()) return column.EndX;
            return column.StartX + column.TickX[std::min<size_t>(static_cast<size_t>(t), column.TickX.size() - 1)];
        };
        const int64_t x = tickX(*start, tick) + std::llround(offset * scale / 100);
        int index = m;
        // The columns of the start's system up to the one the end is drawn in.
        while (index + 1 < FColumns) {
            const TQVColumnLayout* next = FPiece->GetColumnLayout(index + 1);
            if (!next || next->System != start->System || x < next->StartX) break;
            ++index;
        }
        const TQVColumnLayout* column = FPiece->GetColumnLayout(index);
        int at = 0;
        const int ticks = std::min<int>(column->Length, static_cast<int>(column->TickX.size()));
        for (int t = ticks - 1; t > 0; --t)
            if (column->StartX + column->TickX[static_cast<size_t>(t)] <= x) {
                at = t;
                break;
            }
        // Past the last tick's place, the line runs to the bar line.
        if (x >= column->EndX) at = column->Length;
        endMeasure = index;
        endTick = at;
    }
    if (endMeasure < m || (endMeasure == m && endTick < tick)) {
        endMeasure = m;
        endTick = tick;
    }
    endTick = std::min(endTick, ColumnLength(endMeasure));
}

// --- timing ------------------------------------------------------------------------------

void TMusicXMLWriter::SetMeasure(int m) {
    FMeasure = FPart && m >= 0 && m < FPart->GetMeasureCount() ? FPart->GetMeasure(m) : nullptr;
    FMeasureTuplets.clear();
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itTuplet) FMeasureTuplets.push_back(static_cast<const TQVMark*>(item));
}

// The tuplets over a position of the item's voice, the outermost first.
void TMusicXMLWriter::TupletChain(const TQVItem* item, int position,
                                  std::vector<const TQVMark*>& chain) const {
    chain.clear();
    if (!FMeasure || FMeasureTuplets.empty()) return;
    // The measure's tuplet of the item's voice over the position (the
    // measure's own look-up, over its tuplets only).
    const int voice = AddressOf(*FMeasure, item).VoiceId;
    const TQVMark* tuplet = nullptr;
    for (const TQVMark* candidate : FMeasureTuplets) {
        const int from = candidate->Position();
        if (AddressOf(*FMeasure, candidate).VoiceId == voice && from <= position &&
            position < from + TupletSpan(*candidate) - 1) {
            tuplet = candidate;
            break;
        }
    }
    int start = tuplet ? tuplet->Position() : 0;
    while (tuplet && chain.size() < 8) {
        chain.push_back(tuplet);
        const TQVMark* inner = nullptr;
        for (int i = 0; i < tuplet->GetChildCount() && !inner; ++i) {
            const auto* child = dynamic_cast<const TQVMark*>(tuplet->GetChild(i));
            if (!child || child->ItemType() != itTuplet) continue;
            const int from = start + child->Position();
            if (from <= position && position < from + std::max(TupletSpan(*child) - 1, 1)) {
                inner = child;
                start = from;
            }
        }
        tuplet = inner;
    }
}

// The exact length of a note or rest: its written value scaled by the
// tuplets over it, when that agrees with the length the measure keeps (to
// a tick, the rounding of tuplet places); else that length.
TTicks TMusicXMLWriter::ExactLength(const TQVItem* item, int value, int length, int position) const {
    if (value <= 0) return TTicks::Whole(length);
    TTicks exact = TTicks::Whole(value);
    std::vector<const TQVMark*> chain;
    TupletChain(item, position, chain);
    for (const TQVMark* tuplet : chain)
        exact = exact.Scaled(std::max(GetTupletBase(*tuplet), 1), std::max<int>(tuplet->Value(), 1));
    const double difference = exact.Value() - length;
    return difference >= -1 && difference <= 1 ? exact : TTicks::Whole(length);
}

// The reader shows a long or a maxima as two or four tied breves, and a note
// of more than three dots as a note of three tied to one of a sixteenth of
// its value (NoteParts): such tied notes of one pitch, one after the other
// and under no tuplet, are written as the one note again.
void TMusicXMLWriter::JoinTiedParts(const std::vector<TQVItem*>& items, std::map<const TQVItem*, TStep>& joined,
                                    std::set<const TQVItem*>& absorbed) const {
    auto tied = [](const TQVNote* note) {
        return std::any_of(note->Children().begin(), note->Children().end(),
                           [](const TQVItem* child) { return LigaKind(child) == 1; });
    };
    std::vector<const TQVMark*> tuplets;
    for (TQVItem* item : items) {
        if (item->ItemType() != itNote || absorbed.count(item)) continue;
        auto* first = static_cast<const TQVNote*>(item);
        if (!tied(first)) continue;
        TupletChain(first, first->Position(), tuplets);
        if (!tuplets.empty()) continue;
        std::vector<const TQVNote*> chain{first};
        while (chain.size() < 16 && tied(chain.back())) {
            const TQVNote* last = chain.back();
            const TQVNote* next = nullptr;
            for (const TQVItem* candidate : items) {
                if (candidate->ItemType() != itNote || candidate == last || absorbed.count(candidate)) continue;
                const auto* note = static_cast<const TQVNote*>(candidate);
                if (note->Position() == last->Position() + last->Length() &&
                    note->GetPitchByte(false) == first->GetPitchByte(false) && note->PlayKey == first->PlayKey) {
                    next = note;
                    break;
                }
            }
            if (!next) break;
            chain.push_back(next);
        }
        // The written value whose parts the chain begins with, the longest.
        size_t best = 1;
        TStep step;
        for (int value = 4096; value >= 4; value /= 2)
            for (int dots = 0; dots <= 6; ++dots) {
                std::vector<std::pair<int, int>> parts;
                musicxml::NoteParts(value, dots, parts);
                if (parts.size() <= best || parts.size() > chain.size()) continue;
                bool match = true;
                for (size_t i = 0; i < parts.size() && match; ++i)
                    match = chain[i]->Duration() == parts[i].first && DotCount(chain[i]) == parts[i].second &&
                            chain[i]->Length() == DottedValue(chain[i], parts[i].first);
                if (!match) continue;
                best = parts.size();
                step.Value = value;
                step.Dots = dots;
                step.Last = chain[parts.size() - 1];
            }
        if (best < 2) continue;
        joined[first] = step;
        for (size_t i = 1; i < best; ++i) absorbed.insert(chain[i]);
    }
}

int64_t TMusicXMLWriter::Divisions(const TTicks& time) const {
    const __int128 scaled = static_cast<__int128>(time.Num) * FDivisions;
    const __int128 den = static_cast<__int128>(time.Den) * 128;
    const __int128 half = den / 2;
    const __int128 rounded = scaled >= 0 ? (scaled + half) / den : -((-scaled + half) / den);
    return static_cast<int64_t>(rounded);
}

void TMusicXMLWriter::PairPedals() {
    FPedalLifts.clear();
    FPedalReleases.clear();
    struct TPedal {
        const TQVMark* Mark;
        int Measure;
        int Tick;
    };
    std::vector<TPedal> pedals;
    for (int m = 0; m < FColumns && m < FPart->GetMeasureCount(); ++m) {
        const TQVMeasure* measure = FPart->GetMeasure(m);
        std::vector<TPedal> own;
        for (const TQVItem* item : measure->Items())
            if (item->ItemType() == itPedal)
                own.push_back({static_cast<const TQVMark*>(item), m, std::min(StartOf(item), ColumnLength(m))});
        std::stable_sort(own.begin(), own.end(), [](const TPedal& a, const TPedal& b) { return a.Tick < b.Tick; });
        pedals.insert(pedals.end(), own.begin(), own.end());
    }
    // A pedal down is lifted by the release after it, else just before the
    // next pedal down, else at the end of the piece; a release with no
    // pedal down before it lifts nothing and is not written.
    const TPedal* down = nullptr;
    for (const TPedal& pedal : pedals) {
        if (pedal.Mark->Value() == 1) {
            if (down) FPedalLifts[down->Mark] = {pedal.Measure, pedal.Tick};
            down = &pedal;
        } else if (down) {
            FPedalReleases.insert(pedal.Mark);
            down = nullptr;
        }
    }
    if (down && FColumns > 0) FPedalLifts[down->Mark] = {FColumns - 1, ColumnLength(FColumns - 1)};
}

void TMusicXMLWriter::FindLastPlaces() {
    FLastPlaces.clear();
    for (const std::vector<TVoicePass>& passes : FPlans)
        for (const TVoicePass& pass : passes)
            for (const TStep& step : pass.Steps)
                if (step.Kind == TStep::Note || step.Kind == TStep::Rest)
                    FLastPlaces[VoiceCodeOf(step.Item)] = step.Item;
}

void TMusicXMLWriter::NumberLines() {
    FLineNumbers.clear();
    struct TLine {
        const TQVItem* Item = nullptr;
        int FirstOrder = 0, LastOrder = INT_MAX; // written order of the start and the stop
        std::pair<int, TTicks> From, To{INT_MAX, TTicks()};
    };
    std::vector<TLine> lines;
    std::map<const TQVItem*, size_t> index;
    int order = 0;
    for (int m = 0; m < static_cast<int>(FPlans.size()); ++m)
        for (const TVoicePass& pass : FPlans[static_cast<size_t>(m)])
            for (const TStep& step : pass.Steps) {
                ++order;
                if (step.Kind != TStep::Direction && step.Kind != TStep::LineStop) continue;
                const uint8_t type = step.Item->ItemType();
                if (type == itDynamic) {
                    const int kind = static_cast<const TQVMark*>(step.Item)->Value();
                    if (kind != 50 && kind != 51) continue;
                } else if (type != itOctaveLine && type != itBracket) {
                    continue;
                }
                if (step.Kind == TStep::Direction) {
                    index[step.Item] = lines.size();
                    TLine line;
                    line.Item = step.Item;
                    line.FirstOrder = order;
                    line.From = {m, step.Onset};
                    lines.push_back(line);
                } else if (const auto found = index.find(step.Item); found != index.end()) {
                    lines[found->second].LastOrder = order;
                    lines[found->second].To = {m, step.Onset};
                }
            }
    auto overlap = [](const TLine& a, const TLine& b) {
        const bool written = a.FirstOrder <= b.LastOrder && b.FirstOrder <= a.LastOrder;
        const bool timed = !(a.To < b.From) && !(b.To < a.From);
        return written || timed;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        int number = 1;
        for (bool taken = true; taken && number < 16;) {
            taken = false;
            for (size_t j = 0; j < i && !taken; ++j)
                taken = lines[j].Item->ItemType() == lines[i].Item->ItemType() &&
                        FLineNumbers[lines[j].Item] == number && overlap(lines[i], lines[j]);
            if (taken) ++number;
        }
        FLineNumbers[lines[i].Item] = number;
    }
}

// The passes of every column of the part, and the divisions per quarter
// note that make each duration, move and offset among them whole.
void TMusicXMLWriter::PrepareDivisions() {
    FPlans.clear();
    FLineStops.clear();
    PairPedals();
    int64_t divisions = 1;
    auto need = [&](const TTicks& time) {
        if (time.Num == 0) return;
        const int64_t den = time.Den * 128;
        const int64_t required = den / std::gcd(time.Num < 0 ? -time.Num : time.Num, den);
        const int64_t next = std::lcm(divisions, required);
        if (next <= MaxDivisions) divisions = next;
    };
    for (int m = 0; m < FColumns; ++m) {
        SetMeasure(m);
        FPlans.push_back(PlanMeasure(m));
        need(TTicks::Whole(ColumnLength(m)));
        for (const TVoicePass& pass : FPlans.back()) {
            need(pass.End);
            for (const TStep& step : pass.Steps) {
                need(step.Duration);
                need(step.Move);
                need(step.Offset);
            }
        }
    }
    FDivisions = divisions;
    SetMeasure(-1);
}

// The voice passes of column m: one per staff and voice holding items, each
// in time order; the column's directions join the first pass of the first
// part written, the ends of lines the first pass of their staff.
std::vector<TVoicePass> TMusicXMLWriter::PlanMeasure(int m) {
    std::vector<TVoicePass> passes;
    const int staves = std::max(FPart->GetStaffCount(), 1);
    std::vector<TQVItem*> extra;
    if (FMeasure)
        for (TQVItem* item : FMeasure->Items()) {
            const uint8_t type = item->ItemType();
            if ((type == itClef || type == itKeySignature || type == itStaffLines) && StartOf(item) > 0)
                extra.push_back(item);
        }
    const bool columnDirections = FPartIndex == (FPartView ? FCursorPart : 0);
    if (columnDirections && Column(m))
        for (TQVItem* item : Column(m)->Items())
            if (IsColumnDirection(item->ItemType()) && StartOf(item) < ColumnLength(m)) extra.push_back(item);
    // One pass a voice: a voice over two staves writes its notes of both in
    // one pass, each note with its staff (so that its beams go on).
    std::vector<const TQVVoice*> voices;
    for (int s = 0; s < staves && s < 16; ++s) {
        for (int v = 0; v < 16; ++v) {
            const int code = s * 16 + v;
            bool any = false;
            if (FMeasure)
                for (const TQVItem* item : FMeasure->Items())
                    if (VoiceCodeOf(item) == code && (IsTimed(item) || item->ItemType() == itGraceGroup ||
                                                      IsVoiceDirection(item->ItemType()))) {
                        any = true;
                        break;
                    }
            if (!any) continue;
            const TQVStaff* staff = FPart->GetStaff(s);
            const TQVVoice* voice = staff && v < staff->GetVoiceCount() ? staff->GetVoice(v) : nullptr;
            if (const auto same = std::find(voices.begin(), voices.end(), voice); voice && same != voices.end()) {
                passes[static_cast<size_t>(same - voices.begin())].Codes.push_back(code);
                continue;
            }
            TVoicePass pass;
            pass.Code = code;
            pass.Codes = {code};
            // The voice's number is its place on its own staff, in every measure.
            int home = s, index = v;
            if (voice && voice->Staff() && voice->GetIndex(voice->Staff()) >= 0) {
                home = voice->Staff()->StaffIndex();
                index = voice->GetIndex(voice->Staff());
            }
            pass.Voice = (home >= 0 && home < static_cast<int>(FStaffVoices.size()) ? FStaffVoices[home] : 1) + index;
            passes.push_back(std::move(pass));
            voices.push_back(voice);
        }
    }
    if (passes.empty() && (!extra.empty() || FLineStops.count(m))) {
        TVoicePass pass;
        pass.Voice = FStaffVoices.empty() ? 1 : FStaffVoices[0];
        passes.push_back(std::move(pass));
    }
    // The extra items and the line ends go to a pass of their staff.
    auto passOf = [&](int staff) -> TVoicePass& {
        for (TVoicePass& pass : passes)
            if (pass.Code >> 4 == staff) return pass;
        return passes.front();
    };
    std::vector<std::vector<TQVItem*>> extras(passes.size());
    for (TQVItem* item : extra) {
        const int code = VoiceCodeOf(item);
        const bool staffItem = item->ItemType() == itClef || item->ItemType() == itStaffLines;
        TVoicePass& pass = staffItem ? passOf(std::max(code, 0) >> 4) : passes.front();
        extras[&pass - passes.data()].push_back(item);
    }
    // Each added step stands before the first step after its time, and
    // before the notes, rests and grace notes of its own tick.
    auto insert = [](TVoicePass& pass, const TStep& added) {
        auto at = std::find_if(pass.Steps.begin(), pass.Steps.end(), [&](const TStep& step) {
            if (added.Onset < step.Onset) return true;
            if (step.Onset != added.Onset) return false;
            const bool timed = step.Kind == TStep::Note || step.Kind == TStep::Rest ||
                               step.Kind == TStep::Hidden ||
                               (step.Kind == TStep::Grace && !(step.Item->Data().U8(GraceRec::Flags) & 1));
            // The stop of a line comes before what starts at its tick (a new
            // line on the staff among them), after its own start.
            return timed || (added.Kind == TStep::Attributes && step.Kind != TStep::Attributes) ||
                   (added.Kind == TStep::LineStop && step.Kind == TStep::Direction && step.Item != added.Item);
        });
        pass.Steps.insert(at, added);
    };
    for (size_t i = 0; i < passes.size(); ++i) {
        PlanVoice(passes[i], m);
        for (TQVItem* item : extras[i]) {
            TStep step;
            const uint8_t type = item->ItemType();
            step.Kind = type == itClef || type == itKeySignature || type == itStaffLines ? TStep::Attributes
                                                                                         : TStep::Direction;
            step.Item = item;
            step.Onset = TTicks::Whole(StartOf(item));
            insert(passes[i], step);
        }
    }
    // A stop goes to the pass of its line's voice, where the pass writes its
    // start too, else to a pass of its staff.
    if (auto stops = FLineStops.find(m); stops != FLineStops.end()) {
        for (const TStep& stop : stops->second) {
            const int code = VoiceCodeOf(stop.Item);
            auto own = std::find_if(passes.begin(), passes.end(), [&](const TVoicePass& pass) {
                return std::find(pass.Codes.begin(), pass.Codes.end(), code) != pass.Codes.end();
            });
            insert(own != passes.end() ? *own : passOf(std::max(code, 0) >> 4), stop);
        }
        FLineStops.erase(stops);
    }
    // The offsets of the directions from the cursor.
    for (TVoicePass& pass : passes) {
        TTicks cursor;
        for (TStep& step : pass.Steps) {
            cursor = cursor + step.Move;
            if (step.Kind == TStep::Direction || step.Kind == TStep::LineStop)
                step.Offset = step.Onset - cursor;
            if (step.Kind == TStep::Note || step.Kind == TStep::Rest || step.Kind == TStep::Hidden)
                cursor = step.Onset + step.Duration;
        }
    }
    return passes;
}

// The steps of one voice: its notes, rests, grace notes and directions in
// time order, each note or rest at the exact time its voice reached when
// it follows on (within a tick), else at its own tick with a forward or
// backup before it.
void TMusicXMLWriter::PlanVoice(TVoicePass& pass, int m) {
    if (!FMeasure) return;
    const int length = ColumnLength(m);
    std::vector<TQVItem*> items;
    for (TQVItem* item : FMeasure->Items())
        if (std::find(pass.Codes.begin(), pass.Codes.end(), VoiceCodeOf(item)) != pass.Codes.end() &&
            (IsTimed(item) || item->ItemType() == itGraceGroup || IsVoiceDirection(item->ItemType())))
            items.push_back(item);
    std::stable_sort(items.begin(), items.end(), [](const TQVItem* a, const TQVItem* b) {
        const int ta = StartOf(a), tb = StartOf(b);
        return ta != tb ? ta < tb : Rank(a) < Rank(b);
    });
    std::map<const TQVItem*, TStep> joined;
    std::set<const TQVItem*> absorbed;
    JoinTiedParts(items, joined, absorbed);
    TTicks cursor;
    const TQVNote* lastNote = nullptr;
    TTicks lastOnset;
    auto placeAt = [&](int tick, TStep& step) {
        const TTicks at = TTicks::Whole(tick);
        const double apart = (at - cursor).Value();
        step.Onset = apart > -1 && apart < 1 ? cursor : at;
        step.Move = step.Onset - cursor;
        cursor = step.Onset;
    };
    for (TQVItem* item : items) {
        const int tick = StartOf(item);
        TStep step;
        step.Item = item;
        switch (item->ItemType()) {
        case itNote: {
            auto* note = static_cast<TQVNote*>(item);
            if (tick >= length || absorbed.count(note)) continue;
            TTicks duration = ExactLength(note, DottedValue(note, note->Duration()), note->Length(), tick);
            if (const auto join = joined.find(note); join != joined.end()) {
                step.Value = join->second.Value;
                step.Dots = join->second.Dots;
                step.Last = join->second.Last;
                duration = TTicks::Whole(step.Last->Position() + step.Last->Length() - tick);
            }
            if (lastNote && lastNote->Position() == tick) {
                step.Kind = TStep::Chord;
                step.Onset = lastOnset;
            } else {
                step.Kind = TStep::Note;
                placeAt(tick, step);
                lastOnset = step.Onset;
            }
            if (TTicks::Whole(length) < step.Onset + duration) duration = TTicks::Whole(length) - step.Onset;
            step.Duration = duration;
            if (step.Kind == TStep::Note) cursor = step.Onset + duration;
            lastNote = note;
            break;
        }
        case itRest: {
            auto* rest = static_cast<TQVPause*>(item);
            if (tick >= length) continue;
            const int value = rest->Data().U16(RestRec::Duration);
            TTicks duration = ExactLength(rest, DottedValue(rest, value), rest->Length(), tick);
            step.Kind = IsHidden(*rest) ? TStep::Hidden : TStep::Rest;
            placeAt(tick, step);
            if (TTicks::Whole(length) < step.Onset + duration) duration = TTicks::Whole(length) - step.Onset;
            step.Duration = duration;
            cursor = step.Onset + duration;
            lastNote = nullptr;
            break;
        }
        case itGraceGroup:
            step.Kind = TStep::Grace;
            // Grace notes after their note stand where it ended.
            if (item->Data().U8(GraceRec::Flags) & 1)
                step.Onset = cursor;
            else
                placeAt(std::min(tick, length - 1), step);
            lastNote = nullptr;
            break;
        case itBeatRepeat:
            continue;
        default:
            step.Kind = TStep::Direction;
            step.Onset = TTicks::Whole(std::min(tick, length));
            break;
        }
        pass.Steps.push_back(step);
        // A hairpin, octave line or bracket ends later, with a stop of its
        // own; so does a pedal down where it is lifted.
        if (item->ItemType() == itDynamic || item->ItemType() == itOctaveLine ||
            item->ItemType() == itBracket || item->ItemType() == itPedal) {
            const auto* mark = static_cast<const TQVMark*>(item);
            const int kind = mark->Value();
            if (item->ItemType() == itDynamic && kind != 50 && kind != 51) continue;
            int endMeasure = m, endTick = tick;
            if (item->ItemType() == itPedal) {
                const auto lift = FPedalLifts.find(item);
                if (lift == FPedalLifts.end()) continue;
                endMeasure = lift->second.first;
                endTick = lift->second.second;
            } else {
                LineEnd(*mark, m, std::min(tick, length), endMeasure, endTick);
            }
            TStep stop;
            stop.Kind = TStep::LineStop;
            stop.Item = item;
            stop.Onset = TTicks::Whole(endTick);
            FLineStops[endMeasure].push_back(stop);
        }
    }
    pass.End = cursor;
}

// --- writing the passes ---------------------------------------------------------------------

// The passes one after the other, each but the first after a backup by
// the divisions the one before it wrote.
int64_t TMusicXMLWriter::WritePasses(pugi::xml_node measure, int m, const std::vector<TVoicePass>& passes) {
    // The marks and lyrics of the measure, looked up for each note.
    FMeasureMarks.clear();
    FMeasureLyrics.clear();
    FTimedAt.clear();
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items()) {
            const uint8_t type = item->ItemType();
            if (type == itLyric) {
                const auto* lyric = static_cast<const TQVLyric*>(item);
                FMeasureLyrics[lyric->Data().U16(LyricRec::Position)].push_back(lyric);
            } else if (IsMarkType(type)) {
                const auto* mark = static_cast<const TQVMark*>(item);
                // Breath marks stand where their note ends: found by voice.
                FMeasureMarks[{mark->VoiceCode(), type == itBreath ? -1 : mark->Position()}].push_back(mark);
            } else if (type == itNote || type == itRest) {
                FTimedAt.insert({VoiceCodeOf(item), StartOf(item)});
            }
        }
    int64_t cursor = 0;
    for (const TVoicePass& pass : passes) {
        if (cursor > 0) Value(Child(measure, "backup"), "duration", cursor);
        cursor = 0;
        PlanBeams(pass);
        for (const TStep& step : pass.Steps) {
            const int64_t move = Divisions(step.Move);
            if (move > 0) {
                pugi::xml_node forward = Child(measure, "forward");
                Value(forward, "duration", move);
                Value(forward, "voice", pass.Voice);
                if (FSeveralStaves) Value(forward, "staff", (pass.Code >> 4) + 1);
            } else if (move < 0) {
                Value(Child(measure, "backup"), "duration", std::min(-move, cursor));
            }
            cursor = std::max<int64_t>(cursor + move, 0);
            WriteStep(measure, m, pass, step);
            if (step.Kind == TStep::Note || step.Kind == TStep::Rest || step.Kind == TStep::Hidden)
                cursor += std::max<int64_t>(Divisions(step.Duration), 1);
        }
    }
    return cursor;
}

// The beam groups of a pass: runs of notes of an eighth or shorter, each
// beamed to the next (the first bit of its beam byte) but the last. A note
// has a beam line for each flag of its value; a secondary line joins two
// notes that both have it where the first one's beam byte joins that many
// lines to the next (bits 4 to 6). A line a note has and joins to neither
// neighbour is a hook: forward at the group's start, else backward.
void TMusicXMLWriter::PlanBeams(const TVoicePass& pass) {
    FBeamTexts.clear();
    auto lines = [](const TQVNote* note) {
        switch (note->Duration()) {
        case 64: return 1;
        case 32: return 2;
        case 16: return 3;
        case 8: return 4;
        case 4: return 5;
        default: return 0;
        }
    };
    std::vector<const TQVNote*> group;
    auto flush = [&] {
        if (group.size() >= 2) {
            auto joined = [&](size_t i, int level) {
                if (i + 1 >= group.size() || lines(group[i]) < level || lines(group[i + 1]) < level) return false;
                return level == 1 || ((group[i]->Data().U8(NoteRec::BeamFlags) >> 4) & 7) >= level - 1;
            };
            for (size_t i = 0; i < group.size(); ++i) {
                std::vector<const char*>& texts = FBeamTexts[group[i]];
                for (int level = 1; level <= lines(group[i]); ++level) {
                    const bool before = i > 0 && joined(i - 1, level), after = joined(i, level);
                    texts.push_back(before && after ? "continue"
                                    : before        ? "end"
                                    : after         ? "begin"
                                    : i == 0        ? "forward hook"
                                                    : "backward hook");
                }
            }
        }
        group.clear();
    };
    for (const TStep& step : pass.Steps) {
        if (step.Kind == TStep::Chord || step.Kind == TStep::Grace || step.Kind == TStep::Direction ||
            step.Kind == TStep::Attributes || step.Kind == TStep::LineStop)
            continue;
        const auto* note = step.Kind == TStep::Note ? static_cast<const TQVNote*>(step.Item) : nullptr;
        if (!note || step.Value > 0 || lines(note) == 0) {
            flush();
            continue;
        }
        group.push_back(note);
        if ((note->Data().U8(NoteRec::BeamFlags) & 3) != 1) flush();
    }
    flush();
}

// A staff with no note, rest, grace note or repeat in the measure gets a
// measure rest in its first voice, so that a reader keeps the measure's time
// on it (and what follows, a later clef, in its place).
void TMusicXMLWriter::WriteEmptyStaffRests(pugi::xml_node measure, int m, int64_t written) {
    const int length = ColumnLength(m);
    if (length <= 0) return;
    const int staves = std::max(FPart->GetStaffCount(), 1);
    std::vector<bool> filled(static_cast<size_t>(staves), false);
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items())
            if (IsTimed(item) || item->ItemType() == itMeasureRepeat || item->ItemType() == itGraceGroup) {
                const int staff = std::max(VoiceCodeOf(item), 0) >> 4;
                if (staff < staves) filled[static_cast<size_t>(staff)] = true;
            }
    const int64_t duration = Divisions(TTicks::Whole(length));
    for (int s = 0; s < staves; ++s) {
        if (filled[static_cast<size_t>(s)]) continue;
        if (written > 0) Value(Child(measure, "backup"), "duration", written);
        pugi::xml_node note = Child(measure, "note");
        Attr(Child(note, "rest"), "measure", "yes");
        Value(note, "duration", duration);
        Value(note, "voice", s < static_cast<int>(FStaffVoices.size()) ? FStaffVoices[static_cast<size_t>(s)] : 1);
        if (FSeveralStaves) Value(note, "staff", s + 1);
        written = duration;
    }
}

void TMusicXMLWriter::WriteStep(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step) {
    switch (step.Kind) {
    case TStep::Note:
    case TStep::Chord:
        WriteNote(measure, m, pass, step, static_cast<TQVNote*>(step.Item), false, step.Kind == TStep::Chord);
        break;
    case TStep::Rest:
    case TStep::Hidden:
        WriteRest(measure, m, pass, step, static_cast<TQVPause*>(step.Item));
        break;
    case TStep::Grace: {
        auto* group = static_cast<TQVVorschlag*>(step.Item);
        bool chord = false;
        for (int i = 0; i < group->GetNoteCount(); ++i) {
            auto* note = dynamic_cast<TQVNote*>(group->GetNote(i));
            if (!note || note->ItemType() != itNote) continue;
            TStep grace = step;
            grace.Item = note;
            WriteNote(measure, m, pass, grace, note, true, chord);
            // The next grace note of a chord stands with this one.
            const TQVNote* next =
                i + 1 < group->GetNoteCount() ? dynamic_cast<TQVNote*>(group->GetNote(i + 1)) : nullptr;
            chord = next && next->Position() == note->Position() &&
                    (next->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::Chord));
        }
        break;
    }
    case TStep::Attributes: {
        pugi::xml_node attributes = Child(measure, "attributes");
        const auto& mark = *static_cast<const TQVMark*>(step.Item);
        if (mark.ItemType() == itClef) {
            WriteClef(attributes, mark);
        } else if (mark.ItemType() == itKeySignature) {
            WriteKey(attributes, mark.Value(), mark.GetViewFlags(TQVViewStyle::vsComposition));
        } else {
            pugi::xml_node details = Child(attributes, "staff-details");
            if (FSeveralStaves) Attr(details, "number", (mark.VoiceCode() >> 4) + 1);
            Value(details, "staff-lines", std::min<int>(mark.ValueWord(), 12));
        }
        if (!attributes.first_child()) measure.remove_child(attributes);
        break;
    }
    case TStep::Direction:
        WriteDirection(measure, step);
        break;
    case TStep::LineStop:
        WriteLine(measure, *static_cast<const TQVMark*>(step.Item), step, false);
        break;
    }
}

// The clef kind in force on a staff at a tick of the current measure.
int TMusicXMLWriter::ClefAt(int staff, int tick) const {
    int kind = staff >= 0 && staff < static_cast<int>(FClefs.size()) ? FClefs[staff] : 1;
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itClef && std::max(VoiceCodeOf(item), 0) >> 4 == staff &&
                StartOf(item) <= tick)
                kind = static_cast<const TQVMark*>(item)->Value();
    return kind;
}

std::string TMusicXMLWriter::DrumInstrument(int partIndex, int key) {
    return "P" + std::to_string(partIndex + 1) + "-D" + std::to_string(key);
}

std::vector<int> TMusicXMLWriter::DrumKeys(const TQVPart& part) const {
    std::set<int> keys;
    std::vector<int> clefs(static_cast<size_t>(std::max(part.GetStaffCount(), 1)), 1);
    const int measures = std::min(part.GetMeasureCount(), FColumns);
    for (int m = 0; m < measures; ++m) {
        const TQVMeasure* measure = part.GetMeasure(m);
        auto clefAt = [&](int staff, int tick) {
            int kind = staff >= 0 && staff < static_cast<int>(clefs.size()) ? clefs[staff] : 1;
            int from = -1;
            for (const TQVItem* item : measure->Items())
                if (item->ItemType() == itClef && std::max(VoiceCodeOf(item), 0) >> 4 == staff &&
                    StartOf(item) <= tick && StartOf(item) >= from) {
                    kind = static_cast<const TQVMark*>(item)->Value();
                    from = StartOf(item);
                }
            return kind;
        };
        auto add = [&](const TQVNote* note, int staff, int tick) {
            const int key = note->GetPlayKey();
            if (IsPercussionClef(clefAt(staff, tick)) && key >= 0 && key <= 127) keys.insert(key);
        };
        for (const TQVItem* item : measure->Items()) {
            if (item->ItemType() == itNote) {
                add(static_cast<const TQVNote*>(item), VoiceCodeOf(item) >> 4, StartOf(item));
            } else if (item->ItemType() == itGraceGroup) {
                const auto* group = static_cast<const TQVVorschlag*>(item);
                for (int i = 0; i < group->GetNoteCount(); ++i)
                    if (const auto* note = dynamic_cast<const TQVNote*>(group->GetNote(i)))
                        add(note, VoiceCodeOf(item) >> 4, StartOf(item));
            }
        }
        for (size_t s = 0; s < clefs.size(); ++s) clefs[s] = clefAt(static_cast<int>(s), INT_MAX);
    }
    return {keys.begin(), keys.end()};
}

// The written pitch: the note's step and octave (moved back by the octave
// lines over it) and its real alteration: what the layout made it sound,
// less the part's transposition, whether the key, an accidental of its own
// or one earlier in the measure alters it; a note that a tie continues
// keeps the alteration it started with. A note on a percussion staff is
// unpitched, at its place on the staff, and plays the drum of its key (its
// instrument, FDrumKey). Answers the alteration written.
double TMusicXMLWriter::WritePitch(pugi::xml_node node, const TQVNote& note, int staff, int tick,
                                   const double* tiedAlter) {
    const uint8_t pitch = note.GetPitchByte(false);
    const int step = std::min(pitch & 15, 6);
    const int octave = pitch >> 4;
    FDrumKey = -1;
    if (IsPercussionClef(ClefAt(staff, tick))) {
        // MusicXML counts the places of a staff of one to four lines from
        // the bottom line of five; such a staff draws its lines inside the
        // frame of five (one in the middle, more from the second line).
        const TQVStaff* own = FPart->GetStaff(staff);
        const int lines = own && !own->Tablature() ? own->LineCount() : 5;
        int places = step + 7 * octave;
        if (lines >= 1 && lines <= 4) places = std::max(places - (lines == 1 ? 4 : 2), 0);
        pugi::xml_node unpitched = Child(node, "unpitched");
        Value(unpitched, "display-step", std::string(1, NoteStepLetters[places % 7]));
        Value(unpitched, "display-octave", std::clamp(places / 7 - 1, 0, 9));
        if (const int key = note.GetPlayKey(); key >= 0 && key <= 127) FDrumKey = key;
        return 0;
    }
    const int shift = note.OctaveShift;
    const int octaves = shift >= 0 ? (shift + 6) / 12 : -((-shift + 6) / 12);
    double alter = 0;
    const TQVMark* own = OwnAccidental(note);
    if (tiedAlter) {
        alter = *tiedAlter;
    } else if (own && QuarterTones(own->Value()) != 0) {
        alter = QuarterTones(own->Value()) / 2.0;
    } else {
        const int harmonic = note.Data().U8(NoteRec::HeadStyle) == 3 ? 12 : 0;
        const int played = note.PlayKey - shift - harmonic - Transposition();
        const int semitones = played - NaturalKeyOf(pitch);
        if (semitones >= -3 && semitones <= 3) {
            alter = semitones;
        } else {
            // A key the layout could not play (out of range): the note's own
            // accidental, if any.
            int kindAlter = 0;
            if (own && own->Value() <= 6) {
                static constexpr int Alterations[7] = {-1, -2, 1, 2, 0, -1, 1};
                kindAlter = Alterations[own->Value()];
            }
            alter = kindAlter;
        }
    }
    pugi::xml_node element = Child(node, "pitch");
    Value(element, "step", std::string(1, NoteStepLetters[step]));
    if (alter != 0) Value(element, "alter", Decimal(alter));
    Value(element, "octave", std::clamp(octave - 1 + octaves, 0, 9));
    return alter;
}

pugi::xml_node TNotations::Get() {
    if (!FNotations) FNotations = Child(FNote, "notations");
    return FNotations;
}

pugi::xml_node TNotations::Group(const char* name) {
    pugi::xml_node& group = FGroups[name];
    if (!group) group = Child(Get(), name);
    return group;
}

void TMusicXMLWriter::WriteNote(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step,
                                TQVNote* note, bool grace, bool chord) {
    const int code = grace ? pass.Code : note->VoiceCode();
    const int staff = code >> 4;
    const auto* group = grace ? dynamic_cast<const TQVVorschlag*>(note->Owner()) : nullptr;
    const int position = group ? StartOf(group) : note->Position();
    pugi::xml_node node = Child(measure, "note");
    if (note->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::Hidden)) Attr(node, "print-object", "no");
    if (grace) {
        pugi::xml_node graceNode = Child(node, "grace");
        if (group && (group->Data().U8(GraceRec::Flags) & 2)) Attr(graceNode, "slash", "yes");
    }
    if (chord) Child(node, "chord");
    // The tie that ends here: by voice and pitch (the step and octave, and
    // the key sounded), where its start note ends.
    auto tie = FSpans.end();
    if (!grace)
        for (auto span = FSpans.begin(); span != FSpans.end(); ++span)
            if (span->Tie && span->Voice == note->VoiceCode() && span->Pitch == note->GetPitchByte(false) &&
                span->Key == note->PlayKey && span->EndMeasure == m &&
                std::abs(span->EndTick - note->Position()) <= 1) {
                tie = span;
                break;
            }
    const double tiedAlter = tie != FSpans.end() ? tie->Alter : 0;
    const double alter = WritePitch(node, *note, staff, position, tie != FSpans.end() ? &tiedAlter : nullptr);
    if (!grace) Value(node, "duration", std::max<int64_t>(Divisions(step.Duration), 1));
    const bool tieStop = tie != FSpans.end();
    if (tieStop) {
        Attr(Child(node, "tie"), "type", "stop");
        FSpans.erase(tie);
    }
    // A note written for several tied ones: the last one's tie goes on.
    const TQVNote& tieSource = step.Last ? *step.Last : *note;
    bool tieStart = false;
    for (const TQVItem* child : tieSource.Children())
        if (LigaKind(child) == 1 && !tieStart) {
            Attr(Child(node, "tie"), "type", "start");
            tieStart = true;
        }
    if (FDrumKey >= 0) Attr(Child(node, "instrument"), "id", DrumInstrument(FPartIndex, FDrumKey));
    Value(node, "voice", pass.Voice);
    const int value = step.Value > 0 ? step.Value : note->Duration();
    if (const char* type = TypeName(value)) Value(node, "type", std::string(type));
    for (int d = 0; d < (step.Dots >= 0 ? step.Dots : DotCount(note)); ++d)
        Child(node, "dot");
    if (const TQVMark* own = OwnAccidental(*note))
        if (const char* name = AccidentalName(own->Value())) {
            pugi::xml_node accidental = Value(node, "accidental", std::string(name));
            const int brackets = (own->GetViewFlags(TQVViewStyle::vsComposition) >> 2) & 3;
            if (brackets == 1)
                Attr(accidental, "parentheses", "yes");
            else if (brackets == 2)
                Attr(accidental, "bracket", "yes");
        }
    if (!grace) WriteTimeModification(node, note, note->Position(), value);
    const uint8_t flags = note->GetViewFlags(TQVViewStyle::vsComposition);
    // Notes of a whole or longer have no stem.
    if (value < 512) Value(node, "stem", std::string(flags & (1 << NoteFlag::StemDown) ? "down" : "up"));
    if (FSeveralStaves) Value(node, "staff", staff + 1);
    // Beams, as the beam groups of the pass give them.
    if (!grace && !chord)
        if (const auto beams = FBeamTexts.find(note); beams != FBeamTexts.end())
            for (size_t level = 0; level < beams->second.size(); ++level)
                Attr(Value(node, "beam", std::string(beams->second[level])), "number",
                     static_cast<int64_t>(level + 1));
    TNotations notations(node);
    if (tieStop) Attr(Child(notations.Get(), "tied"), "type", "stop");
    if (!grace) CloseSlurs(notations, m, note->VoiceCode(), note->Position(), note);
    WriteSlurStops(notations, note);
    OpenSpans(node, notations, m, *note, position, alter, tieSource);
    if (!grace) {
        if (!chord) WriteTupletMarks(notations, note, note->Position(), note->Position() + note->Length());
        WriteNoteMarks(notations, note, note->VoiceCode(), note->Position(),
                       tieSource.Position() + tieSource.Length());
        // Fingerings, strings and frets of the note itself.
        if (note->Data().U8(NoteRec::TabFret) != 0) {
            const TQVStaff* own = FPart->GetStaff(staff);
            int strings = own && own->Tablature() ? own->LineCount() : 0;
            for (int s = 0; strings == 0 && s < FPart->GetStaffCount(); ++s)
                if (FPart->GetStaff(s)->Tablature()) strings = FPart->GetStaff(s)->LineCount();
            if (strings == 0) strings = 6;
            const int string = strings - note->Data().U8(NoteRec::TabString);
            if (string >= 1) {
                pugi::xml_node technical = notations.Group("technical");
                Value(technical, "string", string);
                Value(technical, "fret", note->Data().U8(NoteRec::TabFret) - 1);
            }
        }
        WriteLyrics(node, m, note->VoiceCode(), note->Position());
    }
}

// A rest, or a hidden rest as a forward.
void TMusicXMLWriter::WriteRest(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step,
                                TQVPause* rest) {
    const int staff = rest->VoiceCode() >> 4;
    const int64_t duration = std::max<int64_t>(Divisions(step.Duration), 1);
    if (step.Kind == TStep::Hidden) {
        pugi::xml_node forward = Child(measure, "forward");
        Value(forward, "duration", duration);
        Value(forward, "voice", pass.Voice);
        if (FSeveralStaves) Value(forward, "staff", staff + 1);
        return;
    }
    const int value = rest->Data().U16(RestRec::Duration);
    const int length = ColumnLength(m);
    // A rest that fills its measure is the measure's rest.
    const bool measureRest =
        rest->Position() == 0 && rest->Length() >= length && (value == 512 || value == 0);
    pugi::xml_node node = Child(measure, "note");
    pugi::xml_node restNode = Child(node, "rest");
    if (measureRest) Attr(restNode, "measure", "yes");
    Value(node, "duration", duration);
    Value(node, "voice", pass.Voice);
    if (!(measureRest && length != 512))
        if (const char* type = TypeName(value)) Value(node, "type", std::string(type));
    if (!measureRest)
        for (int d = 0; d < DotCount(rest); ++d)
            Child(node, "dot");
    WriteTimeModification(node, rest, rest->Position(), value);
    if (FSeveralStaves) Value(node, "staff", staff + 1);
    TNotations notations(node);
    CloseSlurs(notations, m, rest->VoiceCode(), rest->Position(), rest);
    WriteSlurStops(notations, rest);
    WriteTupletMarks(notations, rest, rest->Position(), rest->Position() + rest->Length());
    WriteNoteMarks(notations, rest, rest->VoiceCode(), rest->Position(), rest->Position() + rest->Length());
    WriteLyrics(node, m, rest->VoiceCode(), rest->Position());
}

// The time modification of a note or rest under tuplets: the ratios of all
// of them together, and the normal note when it is not the item's own.
void TMusicXMLWriter::WriteTimeModification(pugi::xml_node node, const TQVItem* item, int position,
                                            int value) {
    std::vector<const TQVMark*> chain;
    TupletChain(item, position, chain);
    if (chain.empty()) return;
    int64_t actual = 1, normal = 1;
    for (const TQVMark* tuplet : chain) {
        actual *= std::max<int>(tuplet->Value(), 1);
        normal *= std::max(GetTupletBase(*tuplet), 1);
    }
    if (actual == normal) return;
    pugi::xml_node modification = Child(node, "time-modification");
    Value(modification, "actual-notes", actual);
    Value(modification, "normal-notes", normal);
    const int unit = chain.back()->ValueWord();
    if (chain.size() == 1 && unit != value)
        if (const char* type = TypeName(unit)) Value(modification, "normal-type", std::string(type));
}

// The tuplet brackets that start or end at a note or rest: one for each
// tuplet over it, numbered by depth.
void TMusicXMLWriter::WriteTupletMarks(TNotations& notations, const TQVItem* item, int position, int end) {
    std::vector<const TQVMark*> chain;
    TupletChain(item, position, chain);
    int start = 0;
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        const TQVMark& tuplet = *chain[depth];
        start = depth == 0 ? tuplet.Position() : start + tuplet.Position();
        const int tupletEnd = start + TupletSpan(tuplet);
        const bool first = position == start;
        const bool last = end >= tupletEnd - 1;
        if (first) {
            pugi::xml_node mark = Child(notations.Get(), "tuplet");
            Attr(mark, "type", "start");
            Attr(mark, "number", static_cast<int64_t>(depth + 1));
            const uint8_t flags = tuplet.GetViewFlags(TQVViewStyle::vsComposition);
            Attr(mark, "bracket", flags & 1 ? "no" : "yes");
            if ((flags & 6) == 6)
                Attr(mark, "show-number", "none");
            else if (flags & 2)
                Attr(mark, "show-number", "both");
            Attr(mark, "placement", flags & 0x10 ? "below" : "above");
        }
        if (last) {
            pugi::xml_node stop = Child(notations.Get(), "tuplet");
            Attr(stop, "type", "stop");
            Attr(stop, "number", static_cast<int64_t>(depth + 1));
        }
    }
}

// The slides of the voice that end at or before this place, and on the
// voice's last note or rest those whose end no note reaches.
void TMusicXMLWriter::CloseSlurs(TNotations& notations, int m, int voice, int position, const TQVItem* item) {
    const auto last = FLastPlaces.find(voice);
    const bool lastPlace = last != FLastPlaces.end() && last->second == item;
    for (auto span = FSpans.begin(); span != FSpans.end();) {
        if (span->Tie || !span->Slide || span->Voice != voice ||
            !(lastPlace || span->EndMeasure < m || (span->EndMeasure == m && span->EndTick <= position + 1))) {
            ++span;
            continue;
        }
        pugi::xml_node end = Child(notations.Get(), span->Slide ? "slide" : "slur");
        Attr(end, "type", "stop");
        Attr(end, "number", span->Number);
        span = FSpans.erase(span);
    }
}

// The ties, slurs and slides that start at a note: a tie ends at the next
// note of the voice and pitch where this one ends, a slur at the note its
// span reaches in its end voice.
void TMusicXMLWriter::OpenSpans(pugi::xml_node node, TNotations& notations, int m, const TQVNote& note,
                                int position, double alter, const TQVNote& tieSource) {
    (void)node;
    const bool grace = dynamic_cast<const TQVVorschlag*>(note.Owner()) != nullptr;
    bool tie = false;
    std::vector<const TQVItem*> children(note.Children().begin(), note.Children().end());
    if (&tieSource != &note) {
        std::erase_if(children, [](const TQVItem* child) { return LigaKind(child) == 1; });
        for (const TQVItem* child : tieSource.Children())
            if (LigaKind(child) == 1) children.push_back(child);
    }
    for (const TQVItem* child : children) {
        const int kind = LigaKind(child);
        if (kind < 0) continue;
        const auto* liga = static_cast<const TQVLiga*>(child);
        TOpenSpan span;
        span.Liga = liga;
        span.Voice = note.VoiceCode();
        if (kind == 1) {
            if (tie) continue;
            tie = true;
            span.Tie = true;
            span.Pitch = note.GetPitchByte(false);
            span.Key = note.PlayKey;
            span.Alter = alter;
            // A grace note's tie ends at its main note.
            EndOf(m, grace ? position : tieSource.Position(), grace ? 0 : tieSource.Length(), span.EndMeasure,
                  span.EndTick);
            pugi::xml_node tied = Child(notations.Get(), "tied");
            Attr(tied, "type", "start");
            if (liga->IsCurveUp(TQVViewStyle::vsComposition)) Attr(tied, "orientation", "over");
            FSpans.push_back(span);
            continue;
        }
        span.Slide = kind == 2;
        // Slurs are paired for the whole part beforehand (PairSlurs).
        if (!span.Slide) continue;
        int number = 1;
        while (number < 16 && std::any_of(FSpans.begin(), FSpans.end(), [&](const TOpenSpan& open) {
                   return !open.Tie && open.Slide == span.Slide && open.Number == number;
               }))
            ++number;
        if (number >= 16) continue;
        span.Number = number;
        // A grace note's slur without a span of its own ends at its main note.
        const int end = liga->Data().U16(LigaRec::Span) ? liga->Data().U16(LigaRec::Span)
                        : grace                         ? 0
                                                        : note.Length();
        EndOf(m, position, end, span.EndMeasure, span.EndTick);
        // The end voice: the one the slur names when the part has it.
        const int endVoice = liga->Data().U8(LigaRec::EndVoice);
        const TQVStaff* staff = FPart->GetStaff(endVoice >> 4);
        if (liga->Data().U16(LigaRec::Span) && staff && (endVoice & 15) < std::max(staff->GetVoiceCount(), 1))
            span.Voice = endVoice;
        // A slide with no note or rest of its end voice after it leads nowhere.
        const auto last = FLastPlaces.find(span.Voice);
        if (last == FLastPlaces.end() || !last->second->GetMeasure() ||
            std::pair(last->second->GetMeasure()->Index(), StartOf(last->second)) <= std::pair(m, position))
            continue;
        pugi::xml_node start = Child(notations.Get(), span.Slide ? "slide" : "slur");
        Attr(start, "type", "start");
        Attr(start, "number", number);
        if (!span.Slide) {
            Attr(start, "placement", liga->IsCurveUp(TQVViewStyle::vsComposition) ? "above" : "below");
            if ((liga->GetViewFlags(TQVViewStyle::vsComposition) & 0x0C) == 4)
                Attr(start, "line-type", "wavy");
        }
        FSpans.push_back(span);
    }
    // The slurs that start here, with the numbers that pair them.
    if (const auto starts = FSlurStarts.find(&note); starts != FSlurStarts.end())
        for (const TSlurMark& slur : starts->second) {
            pugi::xml_node start = Child(notations.Get(), "slur");
            Attr(start, "type", "start");
            Attr(start, "number", slur.Number);
            Attr(start, "placement", slur.Liga->IsCurveUp(TQVViewStyle::vsComposition) ? "above" : "below");
            if ((slur.Liga->GetViewFlags(TQVViewStyle::vsComposition) & 0x0C) == 4) Attr(start, "line-type", "wavy");
        }
    // Ties whose end never came are dropped two columns on; a slide ends on
    // its voice's last note or rest at the latest.
    std::erase_if(FSpans, [&](const TOpenSpan& open) { return open.Tie && open.EndMeasure + 2 < m; });
}

void TMusicXMLWriter::WriteSlurStops(TNotations& notations, const TQVItem* item) {
    const auto stops = FSlurStops.find(item);
    if (stops == FSlurStops.end()) return;
    for (const TSlurMark& slur : stops->second) {
        pugi::xml_node stop = Child(notations.Get(), "slur");
        Attr(stop, "type", "stop");
        Attr(stop, "number", slur.Number);
    }
}

// Each slur of the part ends on a note (or rest) of its end voice: the first
// at or after the place its span reaches - of a chord there, the note on the
// side the slur bends to. Grace notes start slurs and end none. The numbers
// pair starts and stops in the order they are written: two slurs between
// whose start and stop the other's start or stop is written take different
// numbers (a stop may be written before its start, in an earlier voice).
void TMusicXMLWriter::PairSlurs() {
    FSlurStarts.clear();
    FSlurStops.clear();
    struct TPlaced {
        const TQVItem* Item;
        int Measure;
        int Code;
        int Position;
        int Order; // written order
        bool Grace;
        int Height; // pitch steps; notes above rests
    };
    std::vector<TPlaced> placed;
    auto height = [](const TQVNote& note) {
        const uint8_t pitch = note.GetPitchByte(false);
        return (pitch >> 4) * 7 + (pitch & 15);
    };
    int order = 0;
    for (int m = 0; m < FColumns && m < static_cast<int>(FPlans.size()); ++m)
        for (const TVoicePass& pass : FPlans[static_cast<size_t>(m)])
            for (const TStep& step : pass.Steps) {
                if (step.Kind == TStep::Note || step.Kind == TStep::Chord) {
                    const auto* note = static_cast<const TQVNote*>(step.Item);
                    placed.push_back({note, m, note->VoiceCode(), note->Position(), order++, false, height(*note)});
                } else if (step.Kind == TStep::Rest) {
                    const auto* rest = static_cast<const TQVPause*>(step.Item);
                    placed.push_back({rest, m, rest->VoiceCode(), rest->Position(), order++, false, INT32_MIN});
                } else if (step.Kind == TStep::Grace) {
                    const auto* group = static_cast<const TQVVorschlag*>(step.Item);
                    for (int i = 0; i < group->GetNoteCount(); ++i)
                        if (const auto* note = dynamic_cast<const TQVNote*>(group->GetNote(i)))
                            placed.push_back({note, m, note->VoiceCode(), StartOf(group), order++, true, height(*note)});
                }
            }
    // The notes and rests that can end a slur, by voice, in time order.
    std::map<int, std::vector<const TPlaced*>> byVoice;
    for (const TPlaced& p : placed)
        if (!p.Grace) byVoice[p.Code].push_back(&p);
    auto earlier = [](const TPlaced* a, const TPlaced* b) {
        return std::tie(a->Measure, a->Position, a->Order) < std::tie(b->Measure, b->Position, b->Order);
    };
    for (auto& [code, list] : byVoice) std::sort(list.begin(), list.end(), earlier);

    struct TPair {
        const TQVLiga* Liga;
        const TQVItem* Start;
        const TQVItem* Stop;
        int Low, High; // written orders
    };
    std::vector<TPair> pairs;
    for (const TPlaced& p : placed) {
        const auto* note = dynamic_cast<const TQVNote*>(p.Item);
        if (!note) continue;
        for (const TQVItem* child : note->Children()) {
            if (LigaKind(child) != 0) continue;
            const auto* liga = static_cast<const TQVLiga*>(child);
            const int span = liga->Data().U16(LigaRec::Span);
            int endMeasure = 0, endTick = 0;
            EndOf(p.Measure, p.Position, span ? span : p.Grace ? 0 : note->Length(), endMeasure, endTick);
            int voice = p.Code;
            const int endVoice = liga->Data().U8(LigaRec::EndVoice);
            const TQVStaff* staff = FPart->GetStaff(endVoice >> 4);
            if (span && staff && (endVoice & 15) < std::max(staff->GetVoiceCount(), 1)) voice = endVoice;
            const auto found = byVoice.find(voice);
            if (found == byVoice.end()) continue;
            const std::vector<const TPlaced*>& list = found->second;
            // The first place at or after the end (a tick early counts), past
            // the start; else the voice's last place between them.
            const TPlaced* end = nullptr;
            for (const TPlaced* q : list) {
                if (q->Item == p.Item) continue;
                const bool afterStart = std::tie(q->Measure, q->Position) > std::tie(p.Measure, p.Position) ||
                                        (p.Grace && std::tie(q->Measure, q->Position) == std::tie(p.Measure, p.Position));
                if (!afterStart) continue;
                if (q->Measure > endMeasure || (q->Measure == endMeasure && q->Position >= endTick - 1)) {
                    end = q;
                    break;
                }
            }
            if (!end)
                for (auto q = list.rbegin(); q != list.rend(); ++q)
                    if ((*q)->Item != p.Item && std::tie((*q)->Measure, (*q)->Position) > std::tie(p.Measure, p.Position)) {
                        end = *q;
                        break;
                    }
            if (!end) continue;
            // Of a chord: the note at whose height the slur's end stands (a
            // staff space above or below its head, as the reader sets it).
            const bool above = liga->IsCurveUp(TQVViewStyle::vsComposition);
            const int d = FStaffSpace;
            const int endY = liga->GetEndY(TQVViewStyle::vsComposition);
            auto distance = [&](const TPlaced* q) {
                const int line = (45 - q->Height) * d / 2 + (above ? -d : d);
                return std::abs(endY - line);
            };
            const int crossStaff = ((end->Code >> 4) != (p.Code >> 4)) ? 1 : 0;
            for (const TPlaced* q : list) {
                if (q->Measure != end->Measure || q->Position != end->Position || q->Height == INT32_MIN) continue;
                if (end->Height == INT32_MIN) {
                    end = q;
                } else if (crossStaff) {
                    // The end measured from another staff: the note on the
                    // slur's side of the chord.
                    if (above ? q->Height > end->Height : q->Height < end->Height) end = q;
                } else if (distance(q) < distance(end)) {
                    end = q;
                }
            }
            pairs.push_back({liga, p.Item, end->Item, std::min(p.Order, end->Order), std::max(p.Order, end->Order)});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const TPair& a, const TPair& b) { return a.Low < b.Low; });
    constexpr int Numbers = 16;
    std::vector<int> busyUntil(Numbers + 1, -1); // by number: the last order it is in use
    for (const TPair& pair : pairs) {
        int number = 1;
        while (number <= Numbers && busyUntil[static_cast<size_t>(number)] >= pair.Low) ++number;
        if (number > Numbers) continue;
        busyUntil[static_cast<size_t>(number)] = pair.High;
        FSlurStarts[pair.Start].push_back({pair.Liga, number});
        FSlurStops[pair.Stop].push_back({pair.Liga, number});
    }
}

namespace {

// The articulations of an articulation mark by its kind: the element names
// and the placement of the kinds that have an above and a below form.
struct TArticulation {
    const char* First = nullptr;
    const char* Second = nullptr;
    const char* Placement = nullptr;
};

TArticulation ArticulationOf(int kind) {
    const char* side = kind >= 10 ? (kind % 2 ? "below" : "above") : nullptr;
    switch (kind) {
    case 0:
        return {"accent", nullptr, "above"};
    case 1:
        return {"accent", nullptr, "below"};
    case 3:
        return {"accent"};
    case 7:
        return {"strong-accent", nullptr, "below"};
    case 8:
        return {"strong-accent", nullptr, "above"};
    case 9:
        return {"tenuto"};
    case 10:
    case 11:
        return {"detached-legato", nullptr, side};
    case 12:
    case 13:
        return {"accent", "staccato", side};
    case 14:
    case 15:
        return {"accent", "tenuto", side};
    case 16:
    case 17:
        return {"strong-accent", "tenuto", side};
    case 18:
    case 19:
        return {"strong-accent", "staccato", side};
    case 20:
    case 21:
        return {"staccatissimo", nullptr, side};
    case 22:
    case 23:
        return {"spiccato", nullptr, side};
    default:
        return {};
    }
}

} // namespace

// The marks of a note or rest: measure items of its voice at its tick
// (a breath mark where it ends). Each mark goes to one note of a chord, the
// first that has none of its kind yet; an arpeggio to every note.
void TMusicXMLWriter::WriteNoteMarks(TNotations& notations, const TQVItem* item, int code, int position,
                                     int end) {
    if (!FMeasure) return;
    std::set<std::pair<int, int>> kinds; // type and value written on this note
    std::vector<const TQVMark*> marks;
    for (const int at : {position, -1})
        if (const auto found = FMeasureMarks.find({code, at}); found != FMeasureMarks.end())
            marks.insert(marks.end(), found->second.begin(), found->second.end());
    for (const TQVMark* mark : marks) {
        const uint8_t type = mark->ItemType();
        const int tick = mark->Position();
        if (type == itBreath ? !(tick > position && tick <= std::max(end, position + 1)) : tick != position)
            continue;
        if (type == itArpeggio) {
            pugi::xml_node arpeggio = Child(notations.Get(), "arpeggiate");
            if (mark->Value() == 1)
                Attr(arpeggio, "direction", "up");
            else if (mark->Value() == 2)
                Attr(arpeggio, "direction", "down");
            continue;
        }
        if (FWrittenMarks.count(mark) || !kinds.insert({type, mark->Value()}).second) continue;
        bool written = true;
        switch (type) {
        case itStaccato:
            Child(notations.Group("articulations"), "staccato");
            break;
        case itPortamento:
            Child(notations.Group("articulations"), "tenuto");
            break;
        case itBreath:
            Child(notations.Group("articulations"), "breath-mark");
            break;
        case itArticulation: {
            const TArticulation articulation = ArticulationOf(mark->Value());
            if (!articulation.First) {
                written = false;
                break;
            }
            for (const char* name : {articulation.First, articulation.Second}) {
                if (!name) continue;
                pugi::xml_node element = Child(notations.Group("articulations"), name);
                if (articulation.Placement) Attr(element, "placement", articulation.Placement);
                // The marcato below the staff points down.
                if (std::string_view(name) == "strong-accent") Attr(element, "type", mark->Value() == 7 ? "down" : "up");
            }
            break;
        }
        case itFermata: {
            // Pairs of an upright and an inverted form: 0 and 1 normal, 5 and
            // 6 angled, 7 and 8 square.
            const int kind = mark->Value();
            pugi::xml_node fermata = Child(notations.Get(), "fermata");
            Attr(fermata, "type", kind == 1 || kind == 6 || kind == 8 ? "inverted" : "upright");
            fermata.text().set(kind >= 7 ? "square" : kind >= 5 ? "angled" : "normal");
            break;
        }
        case itTurn: {
            if (mark->Value() > 3) {
                written = false;
                break;
            }
            // A turn moved right of its note by a staff space or more turns
            // after the note.
            const bool delayed = mark->GetOffsetX(TQVViewStyle::vsComposition) >= FStaffSpace;
            pugi::xml_node turn =
                Child(notations.Group("ornaments"),
                      mark->Value() % 2 ? (delayed ? "delayed-inverted-turn" : "inverted-turn")
                                        : (delayed ? "delayed-turn" : "turn"));
            if (mark->Value() >= 2) Attr(turn, "slash", "yes");
            break;
        }
        case itMordent:
            switch (mark->Value()) {
            case 0:
                Child(notations.Group("ornaments"), "inverted-mordent");
                break;
            case 1:
                Child(notations.Group("ornaments"), "mordent");
                break;
            case 2:
                Child(notations.Group("ornaments"), "shake");
                break;
            case 3:
                Attr(Child(notations.Group("ornaments"), "inverted-mordent"), "long", "yes");
                break;
            default:
                written = false;
                break;
            }
            break;
        case itTrill: {
            pugi::xml_node ornaments = notations.Group("ornaments");
            if (mark->Value() == 1) Child(ornaments, "trill-mark");
            if (mark->ValueWord() > 0) {
                TOpenLine line;
                line.Mark = mark;
                line.Staff = code;
                int number = 1;
                while (std::any_of(FLines.begin(), FLines.end(),
                                   [&](const TOpenLine& l) { return l.Number == number; }))
                    ++number;
                line.Number = number;
                EndOf(FMeasure->Index(), position, mark->ValueWord(), line.EndMeasure, line.EndTick);
                pugi::xml_node wavy = Child(ornaments, "wavy-line");
                Attr(wavy, "type", "start");
                Attr(wavy, "number", number);
                FLines.push_back(line);
            }
            break;
        }
        case itTremolo: {
            pugi::xml_node tremolo =
                Value(notations.Group("ornaments"), "tremolo", std::min<int>(mark->ValueWord(), 8));
            Attr(tremolo, "type", "single");
            break;
        }
        case itFingering:
            Value(notations.Group("technical"), "fingering", mark->Value());
            break;
        case itBowDirection:
            Child(notations.Group("technical"), mark->Value() == 0 ? "up-bow" : "down-bow");
            break;
        default:
            written = false;
            break;
        }
        if (written) FWrittenMarks.insert(mark);
    }
    // The scoop and the fall that hang on a note.
    if (const auto* attached = dynamic_cast<const TQVAttachedItems*>(item))
        for (const TQVItem* child : attached->Children()) {
            if (child->ItemType() == itLift)
                Child(notations.Group("articulations"), "scoop");
            else if (child->ItemType() == itFall && child->Data().U8(MarkRec::Value) == 1)
                Child(notations.Group("articulations"), "falloff");
        }
    // The wavy lines of trills that end here, and those whose end no note
    // of their voice reaches on the voice's last note or rest.
    const int m = FMeasure->Index();
    const auto last = FLastPlaces.find(code);
    const bool lastPlace = last != FLastPlaces.end() && last->second == item;
    for (auto line = FLines.begin(); line != FLines.end();) {
        const bool reached = !(line->Mark->GetMeasure() == FMeasure && line->Mark->Position() == position) &&
                             (line->EndMeasure < m || (line->EndMeasure == m && line->EndTick <= position));
        if (line->Staff != code || !(reached || lastPlace)) {
            ++line;
            continue;
        }
        pugi::xml_node wavy = Child(notations.Group("ornaments"), "wavy-line");
        Attr(wavy, "type", "stop");
        Attr(wavy, "number", line->Number);
        line = FLines.erase(line);
    }
}

// Whether the next syllable of the lyric's voice and verse joins it.
bool TMusicXMLWriter::JoinedToNext(int m, const TQVLyric& lyric) const {
    const int verse = lyric.Data().U8(LyricRec::Verse);
    const int code = lyric.Data().U8(LyricRec::VoiceCode);
    const int start = lyric.Data().U16(LyricRec::Position);
    for (int index = m; index < FPart->GetMeasureCount() && index < FColumns && index <= m + 8; ++index) {
        const TQVMeasure* measure = FPart->GetMeasure(index);
        const TQVLyric* next = nullptr;
        for (const TQVItem* item : measure->Items()) {
            if (item->ItemType() != itLyric || item == &lyric ||
                item->Data().U8(LyricRec::VoiceCode) != code || item->Data().U8(LyricRec::Verse) != verse)
                continue;
            const int tick = item->Data().U16(LyricRec::Position);
            if (index == m && tick <= start) continue;
            if (!next || tick < next->Data().U16(LyricRec::Position))
                next = static_cast<const TQVLyric*>(item);
        }
        if (next) return (next->GetViewFlags(TQVViewStyle::vsComposition) & LyricFlag::Hyphen) != 0;
    }
    return false;
}

// The lyrics at the tick of a note or rest: those of its voice, and those of
// a voice without a note or rest there.
void TMusicXMLWriter::WriteLyrics(pugi::xml_node node, int m, int voiceCode, int position) {
    const auto here = FMeasureLyrics.find(position);
    if (!FMeasure || here == FMeasureLyrics.end()) return;
    for (const TQVLyric* lyric : here->second) {
        if (FWrittenLyrics.count(lyric) || Clean(Join(lyric->Lines)).empty()) continue;
        const int voice = lyric->Data().U8(LyricRec::VoiceCode);
        if (voice != voiceCode && FTimedAt.count({voice, position})) continue;
        FWrittenLyrics.insert(lyric);
        const int verse = std::min<int>(lyric->Data().U8(LyricRec::Verse), 19);
        pugi::xml_node element = Child(node, "lyric");
        Attr(element, "number", verse + 1);
        const bool fromPrevious = lyric->GetViewFlags(TQVViewStyle::vsComposition) & LyricFlag::Hyphen;
        const bool toNext = JoinedToNext(m, *lyric);
        Value(element, "syllabic",
              std::string(fromPrevious ? (toNext ? "middle" : "end") : (toNext ? "begin" : "single")));
        Value(element, "text", Join(lyric->Lines));
        if (lyric->Data().U16(LyricRec::Extender) != 0) Child(element, "extend");
    }
}

} // namespace xmlwriter

} // namespace qv
