// Barlines (styles, repeats, volta endings), lyrics, chord symbols and
// guitar chord frames.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/score.h"
#include "platform/base/units.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace qv {

using namespace musicxml;

// --- barlines ------------------------------------------------------------------------

void TQVMusicXMLReader::ApplyBarStyle(std::string_view style) {
    TQVColumn* column = CurrentColumn();
    if (!column) return;
    uint8_t type = 0;
    if (Same(style, "heavy")) column->Data().SetU8(ColumnRec::FrameLineWidth, 3);
    else if (Same(style, "light-heavy")) type = 158;
    else if (Same(style, "light-light") || Same(style, "heavy-heavy")) type = 157;
    else if (Same(style, "heavy-light")) type = 159;
    else if (Same(style, "dotted")) column->Data().SetU8(ColumnRec::FrameLineStyle, 2);
    else if (Same(style, "dashed")) column->Data().SetU8(ColumnRec::FrameLineStyle, 1);
    else if (Same(style, "none")) column->Data().SetU8(ColumnRec::FrameLineStyle, 5);
    if (type) {
        AddColumnMarkOnce(type, FBarlinePosition)->FRunFlags &= static_cast<uint8_t>(~0x20);
    } else if (FBarlinePosition > 0 && FBarlinePosition < FMeasureLength) {
        // A bar line inside the measure.
        AddColumnMarkOnce(itBarLine, FBarlinePosition)->FRunFlags &= static_cast<uint8_t>(~0x20);
        column->Data().SetU8(ColumnRec::FrameLineStyle, 0);
    }
}

void TQVMusicXMLReader::HandleBarlines(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Barline:
        if (parent != Measure) return;
        SetContext(tag.Id);
        // A barline without location stands at the measure's end.
        FBarlinePosition = FMeasureLength;
        return;
    case Location:
        if (parent != Barline) return;
        if (Same(value, "right")) FBarlinePosition = FMeasureLength;
        else if (Same(value, "middle")) FBarlinePosition = FTime;
        else FBarlinePosition = 0;
        return;
    case BarStyle:
        if (parent == Barline && FMeasure) ApplyBarStyle(value);
        return;
    case Repeat: {
        if (parent != Barline || !FMeasure || PartIndex(FPart) != 0) return;
        TQVColumn* column = CurrentColumn();
        auto* mark = static_cast<TQVMark*>(CreateItem(itRepeatStart, column));
        mark->FRunFlags |= 0x20;
        FMark = mark;
        SetContext(tag.Id);
        return;
    }
    case Direction:
        if (FMark && (FMark->ItemType() == itRepeatStart || FMark->ItemType() == itRepeatEnd))
            FMark->SetType(Same(value, "backward") ? 156 : 155);
        return;
    case Ending: {
        if (parent != Barline) return;
        SetContext(tag.Id);
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        if (found) FEndingNumbers = std::string(Trim(number));
        return;
    }
    case Number:
        FEndingNumbers = std::string(value);
        return;
    case Type: {
        if (!FMeasure) return;
        if (Same(value, "start")) {
            // One volta for all parts.
            TQVColumn* column = CurrentColumn();
            TQVMark* volta = nullptr;
            for (TQVItem* item : column->Items())
                if (item->ItemType() == itVolta && static_cast<TQVMark*>(item)->SecondText == FEndingNumbers)
                    volta = static_cast<TQVMark*>(item);
            if (!volta) {
                volta = static_cast<TQVMark*>(CreateItem(itVolta, column));
                volta->SetOffsetY(TQVViewStyle::vsAll, -140);
                volta->SecondText = FEndingNumbers;
            }
            FVolta = volta;
        } else if (FVolta) {
            if (Same(value, "discontinue")) FVolta->SetEndOffsetY(TQVViewStyle::vsAll, -140);
            const auto* column = dynamic_cast<const TQVColumn*>(FVolta->Owner());
            const int first = column ? column->ColumnIndex() : FMeasure->Index();
            FVolta->SetValueWord(Clamped<uint16_t>(FMeasure->Index() - first + 1, 1, 0xFFFF));
            FEndingNumbers.clear();
            FVolta = nullptr;
        }
        return;
    }
    default: return;
    }
}

// --- lyrics --------------------------------------------------------------------------

// The current lyric's verse and its place below the staff.
void TQVMusicXMLReader::SetLyricLine(int line) {
    const double space = FScore.GetViewPage(1)->TenthsMM(PageDim::LineSpace);
    FLyric->SetOffsetY(TQVViewStyle::vsAll, ToI16(static_cast<double>(Round(space * (line + 2) * 2 * 96 / 254)) * 8));
    FLyric->Data().SetU8(LyricRec::Verse, static_cast<uint8_t>(line - 1));
}

void TQVMusicXMLReader::HandleLyrics(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    switch (tag.Id) {
    case Lyric: {
        if (parent != Note || !FMeasure) return;
        SetContext(tag.Id);
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, FMeasure));
        lyric->FRunFlags |= 0x20;
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(FNoteStart));
        if (FNote) lyric->Data().SetU8(LyricRec::VoiceCode, FNote->VoiceCode());
        FLyric = lyric;
        FSyllabicRead = false;
        FElision.reset();
        // A lyric without a number is on the first line.
        SetLyricLine(1);
        return;
    }
    case Number:
        if (FLyric) SetLyricLine(std::clamp(ToInt(tag.Text, 1), 1, 64));
        return;
    case Syllabic: {
        // The first syllable of the lyric joins the syllable before it; the
        // syllabic of one elided into it does not.
        if (parent != Lyric || !FLyric || FSyllabicRead) return;
        FSyllabicRead = true;
        const std::string_view value = Trim(tag.Text);
        if (Same(value, "middle") || Same(value, "end"))
            FLyric->SetViewFlags(TQVViewStyle::vsAll, FLyric->GetViewFlags(TQVViewStyle::vsComposition) | 1);
        return;
    }
    case Elision:
        // The mark between two syllables sung on one note: the file's own, or
        // an undertie.
        if (parent == Lyric && FLyric) FElision = tag.Text.empty() ? std::string("\u203F") : std::string(tag.Text);
        return;
    case Extend: {
        // An extender starts at a syllable; its length is set once the notes
        // of the melisma are known (SetExtenders).
        if (parent != Lyric || !FLyric) return;
        SetContext(tag.Id);
        bool found = false;
        const std::string_view type = Trim(AttributeText(FIndex, Type, found));
        if (!found || type.empty() || Same(type, "start")) FLyric->Data().SetU16(LyricRec::Extender, 1);
        return;
    }
    case Text:
        if (parent != Lyric || !FLyric) return;
        if (FElision && !FLyric->Lines.empty()) {
            FLyric->Lines.back() += *FElision + std::string(tag.Text);
            CutText(FLyric->Lines.back(), MaxTextUnits, tag.Name);
        } else {
            FLyric->Lines.push_back(std::string(tag.Text));
        }
        FElision.reset();
        return;
    default: return;
    }
}

// The extender of a syllable reaches to the last note of its melisma: the
// notes of its voice from the syllable on, up to the next syllable of its
// verse in that voice or the next rest. Its length counts to that note's
// start, where the layout ends the line on the note's right (a melisma of
// the syllable's own note alone has none). Runs when the lengths of the
// measures are final and the voices mapped.
void TQVMusicXMLReader::SetPartExtenders(TQVPart* part) {
    struct TEvent {
        int64_t Start = 0;
        bool Rest = false;
    };
    struct TSyllable {
        TQVLyric* Lyric = nullptr;
        int64_t Start = 0;
    };
    std::map<uint8_t, std::vector<TEvent>> events; // by staff-voice byte
    std::map<std::pair<uint8_t, uint8_t>, std::vector<TSyllable>> syllables; // by voice and verse
    bool any = false;
    int64_t offset = 0;
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        const TQVMeasure* measure = part->GetMeasure(m);
        for (TQVItem* item : measure->Items()) {
            const uint8_t type = item->ItemType();
            if (type == itNote || type == itRest) {
                const bool rest = type == itRest;
                const int64_t start = offset + item->Data().U16(rest ? RestRec::Position : NoteRec::Position);
                events[item->Data().U8(rest ? RestRec::VoiceCode : NoteRec::VoiceCode)].push_back({start, rest});
            } else if (type == itLyric) {
                // A lyric without text (the end of an extender) is no syllable.
                auto* lyric = static_cast<TQVLyric*>(item);
                const auto empty = [](const std::string& line) { return line.empty(); };
                if (std::all_of(lyric->Lines.begin(), lyric->Lines.end(), empty)) continue;
                const uint8_t voice = lyric->Data().U8(LyricRec::VoiceCode);
                syllables[{voice, lyric->Data().U8(LyricRec::Verse)}].push_back(
                    {lyric, offset + lyric->Data().U16(LyricRec::Position)});
                any = any || lyric->Data().U16(LyricRec::Extender) != 0;
            }
        }
        offset += MeasureLength(measure);
    }
    if (!any) return;
    const auto earlier = [](const auto& a, const auto& b) { return a.Start < b.Start; };
    for (auto& [voice, list] : events) std::stable_sort(list.begin(), list.end(), earlier);
    for (auto& [key, list] : syllables) {
        std::stable_sort(list.begin(), list.end(), earlier);
        const std::vector<TEvent>& voice = events[key.first];
        for (size_t i = 0; i < list.size(); ++i) {
            TQVLyric& lyric = *list[i].Lyric;
            if (lyric.Data().U16(LyricRec::Extender) == 0) continue;
            const int64_t start = list[i].Start;
            int64_t next = std::numeric_limits<int64_t>::max();
            for (size_t k = i + 1; k < list.size() && next == std::numeric_limits<int64_t>::max(); ++k)
                if (list[k].Start > start) next = list[k].Start;
            int64_t last = start;
            auto e = std::lower_bound(voice.begin(), voice.end(), TEvent{start}, earlier);
            for (; e != voice.end() && e->Start < next && !e->Rest; ++e)
                last = e->Start;
            lyric.Data().SetU16(LyricRec::Extender, Clamped<uint16_t>(last - start, 0, 0xFFFF));
        }
    }
}

void TQVMusicXMLReader::SetExtenders() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) SetPartExtenders(FPiece->GetPart(p));
}

// --- chord symbols and frames ------------------------------------------------------------

std::vector<uint8_t>* TQVMusicXMLReader::CurrentChordBytes() {
    if (!FChord || FChords.empty() || FChords.back().Chord != FChord) return nullptr;
    return &FChords.back().Bytes;
}

// The chord string of a harmony kind: its quality where the chord string
// has tokens for it, the root alone for a kind it cannot name. A major
// triad is its root alone: the major token reads "maj", which stands for
// the major seventh; it names the major seventh, ninth, 11th and 13th.
void TQVMusicXMLReader::ApplyHarmonyKind(std::string_view kind) {
    std::vector<uint8_t>* bytes = CurrentChordBytes();
    if (!bytes) return;
    static const std::array<std::vector<uint8_t>, 21> Tokens = {{
        {},                       // major
        {32, 16},                 // minor
        {0xF0},                   // augmented: "aug"
        {0x98},                   // diminished: "dim"
        {18},                     // dominant
        {48, 18},                 // major-seventh: "maj7"
        {32, 18},                 // minor-seventh
        {0xB8},                   // diminished-seventh: "dim7"
        {0x20, 0x12, 0x96},       // half-diminished: "m7b5"
        {0x20, 0x70, 0x30, 0x12}, // major-minor: "m(maj7)"
        {17},                     // major-sixth: "6"
        {32, 17},                 // minor-sixth
        {19},                     // dominant-ninth
        {48, 19},                 // major-ninth
        {32, 19},                 // minor-ninth
        {20},                     // dominant-11th
        {48, 20},                 // major-11th
        {32, 20},                 // minor-11th
        {21},                     // dominant-13th
        {48, 21},                 // major-13th
        {32, 21},                 // minor-13th
    }};
    const int index = IndexOfName(HarmonyKinds, Trim(kind), true);
    const uint8_t root = bytes->size() > 2 ? (*bytes)[2] : 0;
    std::vector<uint8_t> result = {1, 0, root};
    if (index >= 0) result.insert(result.end(), Tokens[index].begin(), Tokens[index].end());
    result[0] = static_cast<uint8_t>(result.size() - 2);
    *bytes = std::move(result);
}

// The name of a chord whose kind is spelled by the file: its root, the
// kind's text in place of the kind's tokens, and its bass.
void TQVMusicXMLReader::SpellChordKind(TQVChord& chord, const std::vector<uint8_t>& bytes, const std::string& text) {
    TQVChordTokenList& segments = chord.Segments;
    segments.clear();
    if (!FScore.GetChordText || bytes.size() < 3 || bytes[0] == 0) {
        if (!text.empty()) segments.push_back({.Text = text});
        return;
    }
    // The root's tokens, then those of the root with its bass.
    FScore.GetChordText(&chord, {1, 0, bytes[2]}, segments);
    const size_t root = segments.size();
    TQVChordTokenList withBass;
    const size_t bass = static_cast<size_t>(bytes[0]) + 2;
    if (bytes[1] != 0 && bass < bytes.size()) FScore.GetChordText(&chord, {1, 1, bytes[2], bytes[bass]}, withBass);
    if (!text.empty()) {
        TQVChordToken& kind = segments.emplace_back();
        kind.Text = text;
        kind.Level = 1;
        kind.Anchor = static_cast<uint8_t>(root > 0 ? root - 1 : 0);
    }
    // The bass tokens move behind the text: a token that followed the one
    // before it still does, the others keep their anchor's token.
    const size_t shift = segments.size() - root;
    for (size_t i = root; i < withBass.size(); ++i) {
        TQVChordToken token = withBass[i];
        if (token.Anchor + size_t{1} == i) token.Anchor = static_cast<uint8_t>(i + shift - 1);
        else if (token.Anchor >= root) token.Anchor = static_cast<uint8_t>(token.Anchor + shift);
        segments.push_back(std::move(token));
    }
}

// The chord strings are given to the chord symbols once they are whole, so
// that the chords subsystem names each chord once.
void TQVMusicXMLReader::FlushChords() {
    for (TChordState& state : FChords) {
        if (!state.Chord) continue;
        state.Chord->SetChordData(state.Bytes);
        if (!state.Texts.empty()) {
            std::string text;
            for (const std::string& part : state.Texts) text += part;
            SpellChordKind(*state.Chord, state.Bytes, text);
        }
    }
    FChords.clear();
}

void TQVMusicXMLReader::HandleHarmony(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Harmony:
        if (parent != Measure) return;
        SetContext(tag.Id);
        FChord = nullptr;
        FFrame = nullptr;
        return;
    case Root: {
        if (parent != Harmony || !FMeasure) return;
        SetContext(tag.Id);
        auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, FMeasure));
        chord->Data().SetU16(ChordRec::Position, static_cast<uint16_t>(FTime));
        chord->SetOffsetY(TQVViewStyle::vsAll, -128);
        FChords.push_back({chord, {1, 0, 0}, {}});
        FChord = chord;
        return;
    }
    case RootStep:
        if (parent == Root)
            if (std::vector<uint8_t>* bytes = CurrentChordBytes()) (*bytes)[2] = static_cast<uint8_t>(StepIndex(value));
        return;
    case RootAlter:
        if (parent == Root)
            if (std::vector<uint8_t>* bytes = CurrentChordBytes()) {
                if (value == "1") (*bytes)[2] |= 0x10;
                else if (value == "-1") (*bytes)[2] |= 0x20;
            }
        return;
    case Kind:
        if (parent == Harmony) {
            SetContext(tag.Id);
            ApplyHarmonyKind(value);
        }
        return;
    case Text:
        if (parent == Kind && Grandparent() == Harmony && CurrentChordBytes())
            FChords.back().Texts.push_back(std::string(value));
        return;
    case Bass:
        if (parent == Harmony) SetContext(tag.Id);
        return;
    case BassStep:
        if (parent == Bass)
            if (std::vector<uint8_t>* bytes = CurrentChordBytes()) {
                const size_t at = static_cast<size_t>((*bytes)[0]) + 2;
                bytes->resize(at + 1, 0);
                (*bytes)[1] = 1;
                (*bytes)[at] = static_cast<uint8_t>(StepIndex(value));
            }
        return;
    case BassAlter:
        if (parent == Bass)
            if (std::vector<uint8_t>* bytes = CurrentChordBytes()) {
                const size_t at = static_cast<size_t>((*bytes)[0]) + 2;
                if ((*bytes)[1] == 0 || at >= bytes->size()) return;
                if (value == "1") (*bytes)[at] |= 0x10;
                else if (value == "-1") (*bytes)[at] |= 0x20;
            }
        return;
    case Frame: {
        if (parent != Harmony || !FMeasure) return;
        SetContext(tag.Id);
        auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, FMeasure));
        frame->FRunFlags |= 0x20;
        frame->Data().SetU16(FrameRec::Position, static_cast<uint16_t>(FTime));
        frame->SetOffsetY(TQVViewStyle::vsAll, -140);
        if (const std::vector<uint8_t>* bytes = CurrentChordBytes()) frame->SetChordData(*bytes);
        FFrame = frame;
        return;
    }
    case FrameStrings:
        if (parent == Frame && FFrame)
            FFrame->SetStringCount(static_cast<uint8_t>(std::clamp(ToInt(value, 6), 1, MaxFrameStrings)));
        return;
    case FrameFrets:
        if (parent == Frame && FFrame) FFrame->SetFretRowCount(static_cast<uint8_t>(std::clamp(ToInt(value, 6), 1, 24)));
        return;
    case FirstFret:
        // The fret of the top row; the frets above it are hidden.
        if (parent == Frame && FFrame)
            FFrame->Data().SetU8(FrameRec::FirstFret, static_cast<uint8_t>(std::clamp(ToInt(value, 1), 1, 256) - 1));
        return;
    case FrameNote:
        if (parent == Frame) SetContext(tag.Id);
        return;
    case String:
        // String 1 is the highest; the diagram counts from the lowest.
        if (FFrame) FNumber = FFrame->StringCount() - ToInt(value, 1);
        return;
    case Fret: {
        if (!FFrame || FNumber < 0 || FNumber >= FFrame->StringCount()) return;
        const int fret = std::clamp(ToInt(value, 1), 0, 255);
        // An open string shows as such; a fretted one as a dot without
        // finger in its row under the first shown fret; a fret above the
        // shown rows cannot be drawn and is left out.
        const int row = fret - FFrame->Data().U8(FrameRec::FirstFret);
        if (fret == 0) FFrame->SetStringEntry(FNumber, 0, 0, 0);
        else if (row >= 1) FFrame->SetStringEntry(FNumber, 0, static_cast<uint8_t>(row), 6);
        return;
    }
    case Fingering: {
        if (!FFrame || FNumber < 0 || FNumber >= FFrame->StringCount()) return;
        const TQVFrame::TStringEntry entry = FFrame->GetStringEntry(FNumber);
        FFrame->SetStringEntry(FNumber, 0, entry[2], Clamped<uint8_t>(ToInt(value, 1), 0, 255));
        return;
    }
    default: return;
    }
}

} // namespace qv
