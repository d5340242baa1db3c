#include "interchange/musicxml/musicxmlwriter.h"

#include "layout/columnhelpers.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

using namespace MeasureItem;

// An element name of the shared MusicXML name table; a name missing there is
// a fault of this writer.
const char* N(std::string_view name) {
    static const std::unordered_map<std::string_view, const char*> table = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (std::string_view entry : MusicXMLElementNames) map.emplace(entry, entry.data());
        return map;
    }();
    const auto it = table.find(name);
    if (it == table.end()) throw std::logic_error("MusicXML name not in the table: " + std::string(name));
    return it->second;
}

// A text as XML 1.0 allows it: valid UTF-8 without the control characters
// other than tab, line feed and carriage return.
std::string Clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
            ++i;
            continue;
        }
        int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            ++i;
            continue;
        }
        uint32_t code = c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
            code != 0xFFFF)
            out.append(text.substr(i, extra + 1));
        i += valid ? extra + 1 : 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view name) { return parent.append_child(N(name)); }

pugi::xml_node Value(pugi::xml_node parent, std::string_view name, const std::string& text) {
    pugi::xml_node node = Child(parent, name);
    node.text().set(Clean(text).c_str());
    return node;
}

pugi::xml_node Value(pugi::xml_node parent, std::string_view name, int64_t value) {
    return Value(parent, name, std::to_string(value));
}

void Attr(pugi::xml_node node, const char* name, const std::string& value) {
    node.append_attribute(name).set_value(value.c_str());
}

void Attr(pugi::xml_node node, const char* name, int64_t value) { Attr(node, name, std::to_string(value)); }

// The stream as pugixml's output.
class TStreamWriter : public pugi::xml_writer {
public:
    explicit TStreamWriter(TQVStream& stream) : FStream(stream) {}
    void write(const void* data, size_t size) override { FStream.WriteBuffer(data, size); }

private:
    TQVStream& FStream;
};

const char* TypeName(int value) {
    switch (value) {
    case 1024: return "breve";
    case 512: return "whole";
    case 256: return "half";
    case 128: return "quarter";
    case 64: return "eighth";
    case 32: return "16th";
    case 16: return "32nd";
    case 8: return "64th";
    case 4: return "128th";
    case 2: return "256th";
    default: return nullptr;
    }
}

const char* AccidentalName(int kind) {
    switch (kind) {
    case 0: return "flat";
    case 1: return "flat-flat";
    case 2: return "sharp";
    case 3: return "double-sharp";
    case 4: return "natural";
    case 5: return "natural-flat";
    case 6: return "natural-sharp";
    case 101: case 135: return "quarter-flat";
    case 102: case 136: return "quarter-sharp";
    case 103: case 133: case 137: return "three-quarters-flat";
    case 104: case 134: case 138: return "three-quarters-sharp";
    default: return nullptr;
    }
}

constexpr const char* StepLetters = "CDEFGAB";
constexpr const char* PitchClassLetters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
constexpr bool BlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

int ToDivisions(int ticks) { return ticks * 3 / 2; }

// Page lengths in tenths of a millimetre as tenths of the document's scaling
// (40 tenths are 6.35 mm).
int64_t Tenths(double value) { return std::llround(std::nearbyint(value * 40 / 6.35 / 10)); }

class TWriter {
public:
    explicit TWriter(TQVScore& score) : FScore(score) {}
    void Write(TQVStream& stream);

private:
    struct TSpan {
        int EndMeasure = 0;
        int EndTick = 0;
        TQVItem* Item = nullptr;
        int Staff = 0;
        bool Hairpin = false;
        bool Tie = false;
        bool Below = false;
        int Number = 0;
        bool Stopped = false;
    };

    void WriteHeader(pugi::xml_node root);
    void WriteDefaults(pugi::xml_node root);
    void WritePartList(pugi::xml_node root);
    void WritePart(pugi::xml_node root, int partIndex);
    void WriteMeasure(pugi::xml_node part, int m);
    void WriteAttributes(pugi::xml_node measure, int m);
    void WriteVoice(pugi::xml_node measure, int m, int code);
    void WriteNote(pugi::xml_node measure, int m, TQVNote* note);
    void WriteNoteBody(pugi::xml_node node, int m, TQVNote* note, bool grace, int code);
    void WriteRest(pugi::xml_node measure, int m, TQVPause* rest);
    void WriteGrace(pugi::xml_node measure, int m, TQVVorschlag* group);
    void WriteHarmony(pugi::xml_node measure, TQVChord* chord);
    void WriteTerm(pugi::xml_node measure, TQVLyric* text);
    void WriteDynamic(pugi::xml_node measure, int m, TQVMark* mark);
    void WritePedal(pugi::xml_node measure, TQVMark* mark);
    void WriteNotations(pugi::xml_node node, bool rest);
    void WriteTimeModification(pugi::xml_node node, const TQVMark* tuplet, int position, int value);
    pugi::xml_node Direction(pugi::xml_node measure, int offsetX, int offsetY);
    void Offsets(pugi::xml_node node, int offsetX, int offsetY);
    int DurationOfItem(int m, int position, int value, int sounding, const TQVMark* tuplet);
    int DottedValue(const TQVItem* item, int value) const;
    void Register(TSpan span, int m, int start, int length);
    void CloseLigas(pugi::xml_node node, int m, int staff, int position);
    void CloseHairpins(pugi::xml_node measure, int m, int staff, int time);
    int ColumnLength(int m) const;
    bool NextSyllableJoined(int m, const TQVLyric* lyric) const;

    TQVScore& FScore;
    TQVPiece* FPiece = nullptr;
    TQVPart* FPart = nullptr;
    TQVMeasure* FMeasure = nullptr;
    int FColumns = 0;
    bool FPartView = false;
    int FCursorPart = 0;
    bool FSeveralStaves = false;
    int FLastSystem = 0;

    std::vector<TSpan> FSpans;
    std::vector<TSpan*> FNotations;
    std::vector<TSpan> FNotationEntries;
    std::vector<const TQVItem*> FWrittenLyrics;
    bool FVerses[20] = {};
    bool FBeams[5] = {};
    int FTime = 0;
    TQVNote* FLastNote = nullptr;
    const TQVMark* FTuplet = nullptr;
    int FLastDuration = 0;
};

int TWriter::ColumnLength(int m) const {
    const TQVColumnLayout* layout = FPiece->GetColumnLayout(m);
    return layout ? std::max<int>(layout->Length, 1) : 512;
}

bool TWriter::NextSyllableJoined(int m, const TQVLyric* lyric) const {
    const int verse = lyric->Data().U8(LyricRec::Verse);
    const int code = lyric->Data().U8(LyricRec::VoiceCode);
    for (int index = m; index < FPart->GetMeasureCount() && index < FColumns; ++index) {
        const TQVMeasure* measure = FPart->GetMeasure(index);
        const int from = index == m ? measure->IndexOfItem(lyric) + 1 : 0;
        for (int i = from; i < measure->GetItemCount(); ++i) {
            const TQVItem* item = measure->GetItem(i);
            if (item->ItemType() != itLyric || item->Data().U8(LyricRec::VoiceCode) != code ||
                std::min<int>(item->Data().U8(LyricRec::Verse), 19) != verse)
                continue;
            return (static_cast<const TQVLyric*>(item)->GetViewFlags(TQVViewStyle::vsComposition) & 1) != 0;
        }
    }
    return false;
}

void TWriter::Write(TQVStream& stream) {
    FPiece = FScore.GetActivePiece();
    if (!FPiece && FScore.GetPieceCount() > 0) FPiece = FScore.GetPiece(0);
    if (!FPiece || FPiece->GetPartCount() == 0)
        throw EQVError("The score has no part to write as MusicXML");
    if (!FScore.LayoutDriver() || FPiece->FCalcColumnCount <= 0 || FPiece->ColumnLayouts().empty())
        throw EQVError("The score must be laid out before it is written as MusicXML");
    FColumns = std::min<int>({FPiece->GetColumnCount(), FPiece->FCalcColumnCount,
                              static_cast<int>(FPiece->ColumnLayouts().size())});
    TQVScoreView* view = FScore.GetActiveWindow();
    FPartView = view && FScore.ViewStyle() != TQVViewStyle::vsComposition;
    FCursorPart = view ? std::clamp<int>(view->FCursorPart, 0, FPiece->GetPartCount() - 1) : 0;

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    declaration.append_attribute("standalone").set_value("no");
    document.append_child(pugi::node_doctype)
        .set_value("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                   "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    pugi::xml_node root = Child(document, "score-partwise");
    WriteHeader(root);
    WriteDefaults(root);
    WritePartList(root);
    for (int p = 0; p < FPiece->GetPartCount(); ++p)
        if (!FPartView || p == FCursorPart) WritePart(root, p);

    TStreamWriter writer(stream);
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
}

void TWriter::WriteHeader(pugi::xml_node root) {
    std::string title;
    bool composer = false, poet = false;
    std::vector<std::pair<const char*, std::string>> creators;
    // The title texts of the first measure column, and those of the score's
    // first page, where the program keeps its title texts.
    std::vector<TQVText*> texts;
    if (FPiece->GetColumnCount() > 0)
        for (int i = 0; i < FPiece->GetColumn(0)->GetItemCount(); ++i)
            if (auto* text = dynamic_cast<TQVText*>(FPiece->GetColumn(0)->GetItem(i))) texts.push_back(text);
    for (int i = 0; i < FScore.GetItemCount(); ++i)
        if (auto* text = dynamic_cast<TQVText*>(FScore.GetItem(i)))
            if (text->Data().U16(TextRec::Page) <= 1) texts.push_back(text);
    {
        for (TQVText* text : texts) {
            if (text->Lines.empty()) continue;
            switch (text->Data().U8(TextRec::TextKind)) {
            case 1:
                if (title.empty()) title = text->Lines[0];
                break;
            case 3:
                creators.emplace_back("composer", text->Lines[0]);
                composer = true;
                break;
            case 4:
                creators.emplace_back("poet", text->Lines[0]);
                poet = true;
                break;
            default: break;
            }
        }
    }
    if (!Clean(title).empty()) Value(Child(root, "work"), "work-title", title);
    pugi::xml_node identification = Child(root, "identification");
    for (const auto& [type, text] : creators) Attr(Value(identification, "creator", text), "type", type);
    if (!composer) Attr(Value(identification, "creator", FScore.Composer), "type", "composer");
    if (!poet) Attr(Value(identification, "creator", FScore.Poet), "type", "poet");
    Value(identification, "rights", FScore.Rights);
    Value(Child(identification, "encoding"), "software", std::string("Quavertone"));
}

void TWriter::WriteDefaults(pugi::xml_node root) {
    pugi::xml_node defaults = Child(root, "defaults");
    pugi::xml_node scaling = Child(defaults, "scaling");
    Value(scaling, "millimeters", std::string("6.35"));
    Value(scaling, "tenths", 40);
    TQVPage* page = FScore.GetViewPage(0);
    TQVPage* spacing = FScore.GetViewPage(1);
    auto length = [](TQVPage* from, int dimension) -> int64_t {
        if (!from) return 0;
        from->PushMetrix(TQVMetrix::rmMM);
        const double value = from->GetDimension(dimension) * 10;
        from->PopMetrix();
        return std::isfinite(value) ? Tenths(value) : 0;
    };
    if (page) {
        pugi::xml_node layout = Child(defaults, "page-layout");
        Value(layout, "page-height", length(page, PageDim::Height));
        Value(layout, "page-width", length(page, PageDim::Width));
        pugi::xml_node margins = Child(layout, "page-margins");
        Attr(margins, "type", "both");
        Value(margins, "left-margin", length(page, PageDim::LeftMargin));
        Value(margins, "right-margin", length(page, PageDim::RightMargin));
        Value(margins, "top-margin", length(page, PageDim::TopMargin));
        Value(margins, "bottom-margin", length(page, PageDim::BottomMargin));
    }
    pugi::xml_node system = Child(defaults, "system-layout");
    TQVPart* cursorPart = FPiece->GetPart(FCursorPart);
    const TQVLayoutArray<int16_t>& left =
        FPartView && cursorPart ? cursorPart->SystemLeftOffsets() : FPiece->SystemLeftOffsets();
    const TQVLayoutArray<int16_t>& right =
        FPartView && cursorPart ? cursorPart->SystemRightOffsets() : FPiece->SystemRightOffsets();
    if (!left.Empty() || !right.Empty()) {
        pugi::xml_node margins = Child(system, "system-margins");
        Value(margins, "left-margin", left.Empty() ? 0 : Tenths(left.Get(0)));
        Value(margins, "right-margin", right.Empty() ? 0 : Tenths(right.Get(0)));
    }
    const int64_t interval = length(spacing ? spacing : page, PageDim::Interval);
    Value(system, "system-distance", interval);
    Value(Child(defaults, "staff-layout"), "staff-distance", interval);
}

void TWriter::WritePartList(pugi::xml_node root) {
    pugi::xml_node list = Child(root, "part-list");
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        if (FPartView && p != FCursorPart) continue;
        TQVPart* part = FPiece->GetPart(p);
        const std::string id = "P" + std::to_string(p + 1);
        pugi::xml_node scorePart = Child(list, "score-part");
        Attr(scorePart, "id", id);
        std::string name = part->Name();
        if (TQVMeasure* first = part->GetMeasureCount() > 0 ? part->GetMeasure(0) : nullptr)
            for (int i = 0; i < first->GetItemCount(); ++i)
                if (first->GetItem(i)->ItemType() == itPartName) {
                    auto* label = static_cast<TQVLyric*>(first->GetItem(i));
                    if (!label->Lines.empty()) name = label->Lines[0];
                }
        Value(scorePart, "part-name", name);
        const std::string instrument = id + "-I" + std::to_string(p + 1);
        pugi::xml_node scoreInstrument = Child(scorePart, "score-instrument");
        Attr(scoreInstrument, "id", instrument);
        Value(scoreInstrument, "instrument-name", part->Name());
        pugi::xml_node midi = Child(scorePart, "midi-instrument");
        Attr(midi, "id", instrument);
        if (part->Channel() <= 15) Value(midi, "midi-channel", part->Channel() + 1);
        if (part->Timbre() <= 127) Value(midi, "midi-program", part->Timbre() + 1);
    }
}

void TWriter::WritePart(pugi::xml_node root, int partIndex) {
    FPart = FPiece->GetPart(partIndex);
    FSeveralStaves = FPart->GetStaffCount() > 1;
    FWrittenLyrics.clear();
    FNotationEntries.clear();
    std::fill(std::begin(FVerses), std::end(FVerses), false);
    FLastSystem = 0;
    pugi::xml_node part = Child(root, "part");
    Attr(part, "id", "P" + std::to_string(partIndex + 1));
    for (int m = 0; m < FColumns; ++m) WriteMeasure(part, m);
}

void TWriter::WriteMeasure(pugi::xml_node part, int m) {
    TQVColumn* column = FPiece->GetColumn(m);
    const TQVColumnLayout* layout = FPiece->GetColumnLayout(m);
    pugi::xml_node measure = Child(part, "measure");
    Attr(measure, "number", m + 1);
    const int line = layout && layout->System ? layout->System->Number : FLastSystem;
    if (m > 0 && (FPiece->GetColumn(m - 1)->Data().U8(ColumnRec::SystemBreak) != 0 || line > FLastSystem))
        Attr(Child(measure, "print"), "new-system", "yes");
    FLastSystem = line;
    FMeasure = m < FPart->GetMeasureCount() ? FPart->GetMeasure(m) : nullptr;

    WriteAttributes(measure, m);
    if (m == 0) Attr(Child(measure, "sound"), "tempo", FPiece->Tempo());
    auto barline = [&](const char* location, const char* style, const char* repeat) {
        pugi::xml_node node = Child(measure, "barline");
        Attr(node, "location", location);
        Value(node, "bar-style", std::string(style));
        if (repeat) Attr(Child(node, "repeat"), "direction", repeat);
    };
    for (int i = 0; i < column->GetItemCount(); ++i) {
        TQVItem* item = column->GetItem(i);
        if (item->ItemType() == itTempo) {
            // The piece's tempo stands at the first measure already.
            const int64_t tempo = TempoOfMark(*static_cast<TQVMark*>(item));
            if (tempo > 0 && !(m == 0 && tempo == FPiece->Tempo())) Attr(Child(measure, "sound"), "tempo", tempo);
        } else if (item->ItemType() == itRepeatStart) {
            barline("left", "heavy-light", "forward");
        } else if (item->ItemType() == itPieceStart) {
            barline("left", "heavy-light", nullptr);
        }
    }
    if (FMeasure) {
        FTime = 0;
        for (int s = 0; s < FPart->GetStaffCount() && s < 16; ++s) {
            for (int v = 0; v < 16; ++v) {
                const int code = s * 16 + v;
                bool any = false;
                for (int i = 0; i < FMeasure->GetItemCount() && !any; ++i)
                    any = VoiceCodeOf(FMeasure->GetItem(i)) == code;
                if (!any) continue;
                if (FTime != 0) {
                    CloseHairpins(measure, m, s, FTime * 2 / 3);
                    Value(Child(measure, "backup"), "duration", FTime);
                    FTime = 0;
                }
                WriteVoice(measure, m, code);
            }
            CloseHairpins(measure, m, s, ColumnLength(m));
        }
    }
    for (int i = 0; i < column->GetItemCount(); ++i) {
        switch (column->GetItem(i)->ItemType()) {
        case itRepeatEnd: barline("right", "light-heavy", "backward"); break;
        case itSectionEnd: barline("right", "light-light", nullptr); break;
        case itPieceEnd: barline("right", "light-heavy", nullptr); break;
        default: break;
        }
    }
}

void TWriter::WriteAttributes(pugi::xml_node measure, int m) {
    pugi::xml_node attributes = Child(measure, "attributes");
    if (m == 0) Value(attributes, "divisions", 192);
    if (FMeasure)
        for (int i = 0; i < FMeasure->GetItemCount(); ++i) {
            if (FMeasure->GetItem(i)->ItemType() != itKeySignature) continue;
            auto* key = static_cast<TQVMark*>(FMeasure->GetItem(i));
            const int code = key->Value();
            if (!(code <= 7 || (code >= 10 && code <= 17))) continue;
            pugi::xml_node node = Child(attributes, "key");
            Value(node, "fifths", code < 10 ? code : 10 - code);
            Value(node, "mode", std::string(key->GetViewFlags(TQVViewStyle::vsComposition) & 1 ? "minor" : "major"));
        }
    TQVColumn* column = FPiece->GetColumn(m);
    for (int i = 0; i < column->GetItemCount(); ++i) {
        if (column->GetItem(i)->ItemType() != itTimeSignature) continue;
        auto* time = static_cast<TQVMark*>(column->GetItem(i));
        const int value = time->ValueWord();
        const int beats = value >> 8, beatType = value & 0xFF;
        if (beats <= 0 || beatType <= 0) continue;
        const int style = time->GetViewFlags(TQVViewStyle::vsComposition) & 3;
        pugi::xml_node node = Child(attributes, "time");
        if (value == 0x0404 && style == 1) Attr(node, "symbol", "common");
        else if ((value == 0x0404 || value == 0x0204) && style == 2) Attr(node, "symbol", "cut");
        Value(node, "beats", beats);
        Value(node, "beat-type", beatType);
    }
    if (m == 0 && FSeveralStaves) Value(attributes, "staves", FPart->GetStaffCount());
    if (FMeasure)
        for (int i = 0; i < FMeasure->GetItemCount(); ++i) {
            TQVItem* item = FMeasure->GetItem(i);
            if (item->ItemType() != itClef) continue;
            auto* clef = static_cast<TQVMark*>(item);
            if (clef->Position() != 0) continue;
            const char* sign = nullptr;
            int line = 0;
            switch (clef->Value()) {
            case 1: case 4: case 5: case 12: sign = "G"; line = 2; break;
            case 2: case 6: sign = "F"; line = 4; break;
            case 7: sign = "F"; line = 3; break;
            case 3: sign = "C"; line = 3; break;
            case 8: sign = "C"; line = 4; break;
            case 9: sign = "C"; line = 1; break;
            case 10: sign = "C"; line = 2; break;
            case 11: sign = "C"; line = 5; break;
            case 13: sign = "TAB"; line = 5; break;
            case 14: case 15: sign = "percussion"; break;
            default: break;
            }
            if (!sign) continue;
            pugi::xml_node node = Child(attributes, "clef");
            if (FSeveralStaves) Attr(node, "number", (clef->VoiceCode() >> 4) + 1);
            Value(node, "sign", std::string(sign));
            if (line) Value(node, "line", line);
        }
    for (int s = 0; s < FPart->GetStaffCount(); ++s) {
        TQVStaff* staff = FPart->GetStaff(s);
        if (staff->LineCount() == 5 && !staff->Tablature()) continue;
        pugi::xml_node details = Child(attributes, "staff-details");
        if (FSeveralStaves) Attr(details, "number", s + 1);
        if (staff->LineCount() != 5) Value(details, "staff-lines", staff->LineCount());
        if (!staff->Tablature()) continue;
        for (int k = 1; k <= staff->LineCount() && k <= TuningSize; ++k) {
            const int key = staff->GetStringTuning(k - 1);
            pugi::xml_node tuning = Child(details, "staff-tuning");
            Attr(tuning, "line", k);
            Value(tuning, "tuning-step", std::string(PitchClassLetters[key % 12]));
            if (BlackKey[key % 12]) Value(tuning, "tuning-alter", 1);
            Value(tuning, "tuning-octave", key / 12 - 1);
        }
    }
    if (!attributes.first_child()) measure.remove_child(attributes);
}

void TWriter::WriteVoice(pugi::xml_node measure, int m, int code) {
    FLastNote = nullptr;
    std::fill(std::begin(FBeams), std::end(FBeams), false);
    // In time order; at one tick the directions and chord symbols before the
    // grace notes, and those before the notes and rests, whatever order the
    // item list keeps them in.
    std::vector<TQVItem*> items;
    for (int i = 0; i < FMeasure->GetItemCount(); ++i)
        if (VoiceCodeOf(FMeasure->GetItem(i)) == code) items.push_back(FMeasure->GetItem(i));
    auto rank = [](const TQVItem* item) {
        const uint8_t type = item->ItemType();
        return type == itNote || type == itRest ? 2 : type == itGraceGroup ? 1 : 0;
    };
    std::stable_sort(items.begin(), items.end(), [&](const TQVItem* a, const TQVItem* b) {
        const int ta = StartOf(a), tb = StartOf(b);
        return ta != tb ? ta < tb : rank(a) < rank(b);
    });
    for (TQVItem* item : items) {
        switch (item->ItemType()) {
        case itNote: WriteNote(measure, m, static_cast<TQVNote*>(item)); break;
        case itRest: WriteRest(measure, m, static_cast<TQVPause*>(item)); break;
        case itGraceGroup: WriteGrace(measure, m, static_cast<TQVVorschlag*>(item)); break;
        case itChordSymbol: WriteHarmony(measure, static_cast<TQVChord*>(item)); break;
        case itExpression: WriteTerm(measure, static_cast<TQVLyric*>(item)); break;
        case itDynamic: WriteDynamic(measure, m, static_cast<TQVMark*>(item)); break;
        case itPedal: WritePedal(measure, static_cast<TQVMark*>(item)); break;
        default: break;
        }
    }
}

int TWriter::DottedValue(const TQVItem* item, int value) const {
    const auto* attached = dynamic_cast<const TQVAttachedItems*>(item);
    if (!attached) return value;
    int dots = 0;
    for (int i = 0; i < attached->GetChildCount(); ++i)
        if (attached->GetChild(i)->ItemType() == itDots) dots += static_cast<TQVMark*>(attached->GetChild(i))->ValueWord() + 1;
    int total = value, part = value;
    for (int d = 0; d < dots && part > 1; ++d) total += part /= 2;
    return total;
}

int TWriter::DurationOfItem(int m, int position, int value, int sounding, const TQVMark* tuplet) {
    int duration;
    if (tuplet) {
        const int number = std::max<int>(tuplet->Value(), 1);
        duration = ToDivisions(value) * GetTupletBase(*tuplet) / number;
    } else if (position + sounding > ColumnLength(m)) {
        duration = (ColumnLength(m) - position) * 192 / 128;
    } else {
        duration = ToDivisions(sounding);
    }
    FLastDuration = std::max(duration, 1);
    return FLastDuration;
}

void TWriter::WriteNote(pugi::xml_node measure, int m, TQVNote* note) {
    if (note->Position() >= ColumnLength(m)) return;
    CloseHairpins(measure, m, note->VoiceCode() >> 4, note->Position());
    pugi::xml_node node = Child(measure, "note");
    WriteNoteBody(node, m, note, false, note->VoiceCode());
    FTime = ToDivisions(note->Position()) + FLastDuration;
}

void TWriter::WriteNoteBody(pugi::xml_node node, int m, TQVNote* note, bool grace, int code) {
    const uint8_t flags = note->GetViewFlags(TQVViewStyle::vsComposition);
    const int staff = code >> 4;
    if (flags & (1 << NoteFlag::Chord)) {
        if (FLastNote && FLastNote->Position() == note->Position()) Child(node, "chord");
        FLastNote = note;
    } else {
        FLastNote = note;
    }
    const uint8_t pitchByte = note->GetPitchByte(false);
    pugi::xml_node pitch = Child(node, "pitch");
    Value(pitch, "step", std::string(1, StepLetters[std::min(pitchByte & 0x0F, 6)]));
    const uint8_t accidental = note->GetAccidental(false);
    const int alter = (accidental & 0x3F) * (accidental & 0x40 ? -1 : 1);
    if (alter != 0) Value(pitch, "alter", alter);
    Value(pitch, "octave", std::clamp((pitchByte >> 4) - 1, 0, 9));

    TQVMark* tuplet = nullptr;
    if (!grace) {
        tuplet = FMeasure->FindTupletAt(AddressOf(*FMeasure, note), note->Position());
        FTuplet = tuplet;
        Value(node, "duration",
              DurationOfItem(m, note->Position(), DottedValue(note, note->Duration()), note->Length(), tuplet));
    }
    FNotationEntries.clear();
    int ties = 0;
    for (int i = 0; i < note->GetChildCount(); ++i) {
        auto* liga = dynamic_cast<TQVLiga*>(note->GetChild(i));
        if (!liga || liga->ItemType() != itLiga) continue;
        TSpan span;
        span.Item = liga;
        span.Staff = staff;
        span.Tie = liga->Data().Bit(LigaRec::Flags, 4);
        span.Below = liga->Data().Bit(LigaRec::Flags, 0);
        if (!span.Tie) {
            int number = 0;
            while (number < 16 && std::any_of(FSpans.begin(), FSpans.end(), [&](const TSpan& open) {
                       return !open.Hairpin && !open.Tie && !open.Stopped && open.Number == number;
                   }))
                ++number;
            if (number >= 16) continue;
            span.Number = number;
        } else {
            if (grace || ties >= 1) continue;
            ++ties;
            Attr(Child(node, "tie"), "type", "start");
        }
        FNotationEntries.push_back(span);
        const int length = liga->Data().U16(LigaRec::Span) ? liga->Data().U16(LigaRec::Span) : note->Length();
        Register(span, m, note->Position(), length);
    }
    if (!grace) CloseLigas(node, m, staff, note->Position());
    Value(node, "voice", (code & 15) + 1);
    const int value = note->Duration();
    if (const char* type = TypeName(value)) Value(node, "type", std::string(type));
    for (int i = 0; i < note->GetChildCount(); ++i)
        if (note->GetChild(i)->ItemType() == itDots)
            for (int d = 0; d <= static_cast<TQVMark*>(note->GetChild(i))->ValueWord() && d < 4; ++d) Child(node, "dot");
    for (int i = 0; i < note->GetChildCount(); ++i)
        if (note->GetChild(i)->ItemType() == itAccidental)
            if (const char* name = AccidentalName(static_cast<TQVMark*>(note->GetChild(i))->Value())) {
                Value(node, "accidental", std::string(name));
                break;
            }
    if (tuplet) WriteTimeModification(node, tuplet, note->Position(), value);
    Value(node, "stem", std::string(flags & (1 << NoteFlag::StemDown) ? "down" : "up"));
    if (FSeveralStaves) Value(node, "staff", staff + 1);
    if (value > 64) {
        std::fill(std::begin(FBeams), std::end(FBeams), false);
    } else {
        const uint8_t beam = note->Data().U8(NoteRec::BeamFlags);
        const int levels = std::min(((beam >> 4) & 7) + 1, 5);
        for (int k = 0; k < levels; ++k) {
            if ((beam & 3) == 1) {
                Attr(Value(node, "beam", std::string(FBeams[k] ? "continue" : "begin")), "number", k + 1);
                FBeams[k] = true;
            } else if (FBeams[k]) {
                Attr(Value(node, "beam", std::string("end")), "number", k + 1);
                FBeams[k] = false;
            }
        }
    }
    WriteNotations(node, false);
    if (!grace) {
        pugi::xml_node notations = node.child(N("notations"));
        pugi::xml_node articulations;
        for (int i = 0; i < FMeasure->GetItemCount(); ++i) {
            TQVItem* item = FMeasure->GetItem(i);
            if ((item->ItemType() != itArpeggio && item->ItemType() != itArticulation) || VoiceCodeOf(item) != code ||
                StartOf(item) != note->Position())
                continue;
            if (!notations) notations = Child(node, "notations");
            auto* mark = static_cast<TQVMark*>(item);
            if (item->ItemType() == itArpeggio) {
                pugi::xml_node arpeggio = Child(notations, "arpeggiate");
                Attr(arpeggio, "number", 2);
                Attr(arpeggio, "relative-x", mark->GetOffsetX(TQVViewStyle::vsComposition) * 5 / 8 / 3);
            } else {
                if (!articulations) articulations = Child(notations, "articulations");
                Attr(Child(articulations, "accent"), "placement", "above");
            }
        }
        for (int i = 0; i < FMeasure->GetItemCount(); ++i) {
            TQVItem* item = FMeasure->GetItem(i);
            if (item->ItemType() != itLyric) continue;
            auto* lyric = static_cast<TQVLyric*>(item);
            if (StartOf(lyric) != note->Position() || lyric->Lines.empty() ||
                std::find(FWrittenLyrics.begin(), FWrittenLyrics.end(), lyric) != FWrittenLyrics.end())
                continue;
            if (lyric->Data().U8(LyricRec::Verse) > 19) lyric->Data().SetU8(LyricRec::Verse, 19);
            const int verse = lyric->Data().U8(LyricRec::Verse);
            pugi::xml_node node2 = Child(node, "lyric");
            Attr(node2, "number", verse + 1);
            // A hyphen joins a syllable to the one before it: the verse's
            // next syllable says whether the word goes on.
            const bool linked = lyric->NextSyllable ? true : NextSyllableJoined(m, lyric);
            const char* syllabic;
            if (linked) {
                syllabic = FVerses[verse] ? "middle" : "begin";
                FVerses[verse] = true;
            } else {
                syllabic = FVerses[verse] ? "end" : "single";
                FVerses[verse] = false;
            }
            Value(node2, "syllabic", std::string(syllabic));
            Value(node2, "text", Join(lyric->Lines));
            FWrittenLyrics.push_back(lyric);
        }
    }
}

void TWriter::WriteNotations(pugi::xml_node node, bool rest) {
    if (FNotationEntries.empty()) return;
    pugi::xml_node notations = Child(node, "notations");
    for (const TSpan& span : FNotationEntries) {
        if (span.Tie) {
            pugi::xml_node tied = Child(notations, "tied");
            Attr(tied, "type", span.Stopped ? "stop" : "start");
            if (!span.Stopped && !span.Below) Attr(tied, "orientation", "over");
        } else {
            pugi::xml_node slur = Child(notations, "slur");
            Attr(slur, "type", span.Stopped ? "stop" : "start");
            Attr(slur, "number", span.Number + 1);
            if (!span.Stopped) Attr(slur, "placement", span.Below ? "below" : "above");
        }
    }
    (void)rest;
}

void TWriter::WriteTimeModification(pugi::xml_node node, const TQVMark* tuplet, int position, int value) {
    pugi::xml_node modification = Child(node, "time-modification");
    Value(modification, "actual-notes", std::max<int>(tuplet->Value(), 1));
    Value(modification, "normal-notes", std::max(GetTupletBase(*tuplet), 1));
    (void)position;
    (void)value;
}

void TWriter::WriteRest(pugi::xml_node measure, int m, TQVPause* rest) {
    if (rest->Position() >= ColumnLength(m)) return;
    const int staff = rest->VoiceCode() >> 4;
    CloseHairpins(measure, m, staff, rest->Position());
    FNotationEntries.clear();
    const TQVMark* tuplet = FMeasure->FindTupletAt(AddressOf(*FMeasure, rest), rest->Position());
    const int value = rest->Data().U16(RestRec::Duration);
    const int duration = DurationOfItem(m, rest->Position(), DottedValue(rest, value), rest->Length(), tuplet);
    if (rest->GetViewFlags(TQVViewStyle::vsComposition) & 0x80) {
        pugi::xml_node forward = Child(measure, "forward");
        Value(forward, "duration", duration);
        Value(forward, "voice", (rest->VoiceCode() & 15) + 1);
        if (FSeveralStaves) Value(forward, "staff", staff + 1);
    } else {
        pugi::xml_node node = Child(measure, "note");
        Child(node, "rest");
        Value(node, "duration", duration);
        CloseLigas(node, m, staff, rest->Position());
        Value(node, "voice", (rest->VoiceCode() & 15) + 1);
        if (const char* type = TypeName(value)) Value(node, "type", std::string(type));
        for (int i = 0; i < rest->GetChildCount(); ++i)
            if (rest->GetChild(i)->ItemType() == itDots)
                for (int d = 0; d <= static_cast<TQVMark*>(rest->GetChild(i))->ValueWord() && d < 4; ++d)
                    Child(node, "dot");
        if (tuplet) WriteTimeModification(node, tuplet, rest->Position(), value);
        if (FSeveralStaves) Value(node, "staff", staff + 1);
        WriteNotations(node, true);
    }
    if (rest->Position() + rest->Length() > ColumnLength(m)) FTime = ColumnLength(m) * 192 / 128;
    else FTime = ToDivisions(rest->Position()) + duration;
}

void TWriter::WriteGrace(pugi::xml_node measure, int m, TQVVorschlag* group) {
    for (int i = 0; i < group->GetNoteCount(); ++i) {
        TQVItem* item = group->GetNote(i);
        if (item->ItemType() != itNote) continue;
        pugi::xml_node node = Child(measure, "note");
        Child(node, "grace");
        WriteNoteBody(node, m, static_cast<TQVNote*>(item), true, group->Data().U8(GraceRec::VoiceCode));
    }
}

void TWriter::WriteHarmony(pugi::xml_node measure, TQVChord* chord) {
    if (!chord->ChordData() || chord->ChordData()->size() < 3) return;
    const TQVChordRecord& bytes = *chord->ChordData();
    auto step = [](uint8_t value) { return std::string(1, StepLetters[std::min(value & 0x0F, 6)]); };
    auto alter = [](uint8_t value) { return (value >> 4) == 1 ? 1 : (value >> 4) == 2 ? -1 : 0; };
    pugi::xml_node harmony = Child(measure, "harmony");
    pugi::xml_node root = Child(harmony, "root");
    Value(root, "root-step", step(bytes[2]));
    if (alter(bytes[2])) Value(root, "root-alter", alter(bytes[2]));
    int base = -1;
    bool minor = false, major = false;
    const size_t last = std::min<size_t>(static_cast<size_t>(bytes[0]) + 1, bytes.size() - 1);
    for (size_t i = 3; i <= last; ++i) {
        const int high = bytes[i] >> 4, low = bytes[i] & 15;
        if (high == 1) {
            static constexpr int Bases[6] = {0, 10, 5, 13, 16, 19};
            if (low < 6) base = Bases[low];
        } else if (high == 2) {
            minor = true;
        } else if (high == 3) {
            minor = false;
            major = true;
        }
    }
    std::string kind = "other";
    if (base >= 0) {
        kind = std::string(HarmonyKinds[base + (minor ? 1 : 0)]);
        if (!minor && !major) {
            if (base == 5) kind = std::string(HarmonyKinds[4]);
            else if (base == 13) kind = std::string(HarmonyKinds[12]);
            else if (base == 16) kind = std::string(HarmonyKinds[15]);
            else if (base == 19) kind = std::string(HarmonyKinds[18]);
        }
    }
    Value(harmony, "kind", kind);
    const size_t bassAt = static_cast<size_t>(bytes[0]) + 2;
    if (bytes[1] != 0 && bassAt < bytes.size()) {
        pugi::xml_node bass = Child(harmony, "bass");
        Value(bass, "bass-step", step(bytes[bassAt]));
        if (alter(bytes[bassAt])) Value(bass, "bass-alter", alter(bytes[bassAt]));
    }
}

void TWriter::Offsets(pugi::xml_node node, int offsetX, int offsetY) {
    if (offsetY / 16 != 0) Attr(node, "relative-y", offsetY / 16);
    if (offsetX / 16 != 0) Attr(node, "relative-x", offsetX / 16);
}

pugi::xml_node TWriter::Direction(pugi::xml_node measure, int offsetX, int offsetY) {
    (void)offsetX;
    pugi::xml_node direction = Child(measure, "direction");
    Attr(direction, "placement", offsetY < 0 ? "above" : "below");
    return direction;
}

void TWriter::WriteTerm(pugi::xml_node measure, TQVLyric* text) {
    if (text->Lines.empty() || Clean(Join(text->Lines)).empty()) return;
    const int x = text->GetOffsetX(TQVViewStyle::vsComposition), y = text->GetOffsetY(TQVViewStyle::vsComposition);
    pugi::xml_node direction = Direction(measure, x, y);
    pugi::xml_node words = Value(Child(direction, "direction-type"), "words", Join(text->Lines));
    Offsets(words, x, y);
    int value1 = 0, value2 = 0;
    std::string data;
    if (FScore.GetTerm(1, text->Lines, value1, value2, data) > 0) {
        Attr(Child(direction, "sound"), "dynamics", std::max(value1, 0));
    } else {
        value1 = value2 = 0;
        if (FScore.GetTerm(2, text->Lines, value1, value2, data) > 0 && value1 > 0)
            Attr(Child(direction, "sound"), "tempo", value1);
    }
}

void TWriter::WriteDynamic(pugi::xml_node measure, int m, TQVMark* mark) {
    static constexpr const char* Kinds[13] = {"p", "pp", "ppp", "mp", "fp", "mf", "f", "ff", "fff", "sf", "esf", "fz", "sfz"};
    const int kind = mark->Value();
    if (kind > 12 && kind != 50 && kind != 51) return;
    const int x = mark->GetOffsetX(TQVViewStyle::vsComposition), y = mark->GetOffsetY(TQVViewStyle::vsComposition);
    pugi::xml_node direction = Direction(measure, x, y);
    pugi::xml_node type = Child(direction, "direction-type");
    if (kind <= 12) {
        pugi::xml_node dynamics = Child(type, "dynamics");
        Offsets(dynamics, x, y);
        // The schema has no element of its own for esf.
        if (kind == 10) dynamics.append_child("other-dynamics").text().set("esf");
        else Child(dynamics, Kinds[kind]);
        int value1 = 64, value2 = 0;
        if (FScore.OnGetDynamics) FScore.OnGetDynamics(&FScore, itDynamic, kind, value1, value2);
        Attr(Child(direction, "sound"), "dynamics", std::max(value1, 0));
    } else {
        pugi::xml_node wedge = Child(type, "wedge");
        Attr(wedge, "type", kind == 50 ? "crescendo" : "diminuendo");
        Attr(wedge, "spread", 0);
        Offsets(wedge, x, y);
        const int staff = mark->VoiceCode() >> 4;
        Value(direction, "staff", staff + 1);
        TSpan span;
        span.Item = mark;
        span.Staff = staff;
        span.Hairpin = true;
        Register(span, m, mark->Position(), mark->ValueWord());
    }
}

void TWriter::WritePedal(pugi::xml_node measure, TQVMark* mark) {
    const int x = mark->GetOffsetX(TQVViewStyle::vsComposition), y = mark->GetOffsetY(TQVViewStyle::vsComposition);
    pugi::xml_node direction = Direction(measure, x, y);
    pugi::xml_node pedal = Child(Child(direction, "direction-type"), "pedal");
    Attr(pedal, "type", mark->Value() == 1 ? "start" : "stop");
    Offsets(pedal, x, y);
}

void TWriter::Register(TSpan span, int m, int start, int length) {
    int end = start + length;
    int index = m;
    while (index < FColumns - 1 && end >= ColumnLength(index)) {
        end -= ColumnLength(index);
        ++index;
    }
    span.EndMeasure = index;
    span.EndTick = end;
    FSpans.push_back(span);
}

void TWriter::CloseLigas(pugi::xml_node node, int m, int staff, int position) {
    for (int i = static_cast<int>(FSpans.size()) - 1; i >= 0; --i) {
        TSpan& span = FSpans[i];
        if (span.Hairpin || span.Staff != staff) continue;
        if (span.EndMeasure > m || (span.EndMeasure == m && span.EndTick > position)) continue;
        TSpan stopped = span;
        stopped.Stopped = true;
        FSpans.erase(FSpans.begin() + i);
        if (stopped.Tie) {
            // At most two tie elements per note.
            int ties = 0;
            for (pugi::xml_node tie = node.child(N("tie")); tie; tie = tie.next_sibling(N("tie"))) ++ties;
            if (ties >= 2) continue;
            Attr(Child(node, "tie"), "type", "stop");
        }
        FNotationEntries.push_back(stopped);
    }
}

void TWriter::CloseHairpins(pugi::xml_node measure, int m, int staff, int time) {
    for (int i = static_cast<int>(FSpans.size()) - 1; i >= 0; --i) {
        const TSpan& span = FSpans[i];
        if (!span.Hairpin || span.Staff != staff) continue;
        if (span.EndMeasure > m || (span.EndMeasure == m && span.EndTick >= time)) continue;
        pugi::xml_node direction = Child(measure, "direction");
        pugi::xml_node wedge = Child(Child(direction, "direction-type"), "wedge");
        Attr(wedge, "type", "stop");
        Attr(wedge, "spread", 15);
        Value(direction, "staff", staff + 1);
        FSpans.erase(FSpans.begin() + i);
    }
}

} // namespace

void WriteMusicXML(TQVScore& score, TQVStream& stream) {
    TWriter writer(score);
    writer.Write(stream);
}

} // namespace qv
