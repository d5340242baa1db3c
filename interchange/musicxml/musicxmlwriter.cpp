/*
 * Writes a laid-out piece of a score to a stream as a partwise MusicXML 4.0 document.
 * WriteMusicXML makes one writer per call. Write picks the piece, counts the columns the layout
 * covers, finds where the voltas end and builds a pugixml tree in document order: header,
 * defaults, part list, then the visible parts. The tree is saved last, so an error raised on the
 * way leaves nothing in the stream. WritePart resets the state of a part and prepares it before
 * the first measure; WriteMeasure then depends on counters carried from one measure to the next,
 * so measures have to be written in order. Elements are made through Child and Value, which look
 * their names up with N.
 */
#include "interchange/musicxml/musicxmlwriter.h"

#include "interchange/musicxml/musicxmlwriterstate.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/page.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace qv {

namespace xmlwriter {

using namespace MeasureItem;

// --- the small helpers -----------------------------------------------------------------

TTicks TTicks::Of(int64_t num, int64_t den) {
    // Every fraction the operators return passes through here, so the denominator stays positive
    // and the terms stay reduced: 6/-8 becomes -3/4, and 0/5 becomes 0/1 because gcd(0, 5) is 5. A
    // zero denominator gives zero instead of a division by zero.
    if (den == 0) return {0, 1};
    if (den < 0) num = -num, den = -den;
    const int64_t g = std::gcd(num < 0 ? -num : num, den);
    return g > 1 ? TTicks{num / g, den / g} : TTicks{num, den};
}

TTicks TTicks::operator+(const TTicks& o) const {
    // Cross-multiplies and leaves the reduction to Of: 1/3 + 1/6 is 9/18, kept as 1/2. The
    // products are formed before the reduction, so they have to fit in 64 bits.
    return Of(Num * o.Den + o.Num * Den, Den * o.Den);
}
TTicks TTicks::operator-(const TTicks& o) const {
    // The result may be negative, with the sign in Num: 1/6 - 1/3 is -3/18, kept as -1/6.
    return Of(Num * o.Den - o.Num * Den, Den * o.Den);
}
TTicks TTicks::Scaled(int64_t multiplier, int64_t divisor) const {
    // Multiplies by a ratio without rounding, as tuplets need: 128 ticks scaled by 2 and 3 stay
    // 256/3. A divisor of 0 gives zero through Of.
    return Of(Num * multiplier, Den * divisor);
}

const char* N(std::string_view name) {
    // The MusicXML 4.0 names that the shared table (the names the reader
    // dispatches on) does not hold.
    static constexpr std::string_view Extra[] = {"work",
                                                 "offset",
                                                 "sffz",
                                                 "sfp",
                                                 "sfpp",
                                                 "sfzp",
                                                 "rfz",
                                                 "rf",
                                                 "pf",
                                                 "other-dynamics",
                                                 "staccatissimo",
                                                 "spiccato",
                                                 "breath-mark",
                                                 "inverted-turn",
                                                 "shake",
                                                 "transpose",
                                                 "diatonic",
                                                 "chromatic",
                                                 "tuplet-actual",
                                                 "tuplet-normal",
                                                 "normal-dot",
                                                 "octave-change",
                                                 "group-name",
                                                 "group-abbreviation",
                                                 "part-abbreviation",
                                                 "implicit",
                                                 "times",
                                                 "segno",
                                                 "coda",
                                                 "rehearsal",
                                                 "metronome",
                                                 "octave-shift",
                                                 "bracket",
                                                 "wavy-line",
                                                 "extend",
                                                 "end-line",
                                                 "key-octave",
                                                 "inverted-mordent",
                                                 "slide",
                                                 "tied",
                                                 "string",
                                                 "fret",
                                                 "technical",
                                                 "up-bow",
                                                 "down-bow",
                                                 "fingering",
                                                 "glissando",
                                                 "trill-mark",
                                                 "display-step",
                                                 "display-octave",
                                                 "unpitched",
                                                 "instrument",
                                                 "midi-unpitched",
                                                 "delayed-turn",
                                                 "delayed-inverted-turn",
                                                 "scoop",
                                                 "falloff",
                                                 "strong-accent",
                                                 "detached-legato",
                                                 "tremolo",
                                                 "mordent",
                                                 "turn",
                                                 "shake"};
    // Built once, on the first call. The map hands out entry.data() as a C string, so an entry has
    // to be a whole string literal with its closing zero, not a slice of a longer text. A name
    // listed twice does no harm, since emplace keeps the first entry.
    static const std::unordered_map<std::string_view, const char*> table = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (std::string_view entry : MusicXMLElementNames)
            map.emplace(entry, entry.data());
        for (std::string_view entry : Extra)
            map.emplace(entry, entry.data());
        return map;
    }();
    const auto it = table.find(name);
    // An unknown name is a mistake in the calling code, not in the score, so it raises a
    // logic_error rather than an EQVError. A new element therefore needs its name in one of the
    // two tables before Child or Value can write it.
    if (it == table.end())
        throw std::logic_error("MusicXML name not known to the writer: " + std::string(name));
    return it->second;
}

std::string Clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // XML 1.0 allows no control characters below 0x20 but tab, line feed and carriage
            // return, not even as character references, so the others are dropped.
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The number of continuation bytes that should follow the lead byte. 0x80 to 0xC1 gives
        // -1: these are stray continuation bytes, or leads that could only begin an overlong form.
        // Such a byte is skipped alone, as is a lead whose sequence would run past the end of the
        // text.
        int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || i + extra >= text.size()) {
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: 0x3F >> extra is 0x1F, 0x0F or 0x07 for one,
        // two or three continuation bytes. Each of those then adds six bits. C3 A9 gives 3, then 3
        // << 6 | 0x29 = 0xE9.
        uint32_t code = c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = code << 6 | (next & 0x3F);
        }
        // The least code point that needs this many bytes. A smaller one is an overlong form: E0
        // 80 80 decodes to 0, below 0x800, and is left out. Surrogates and the two noncharacters
        // FFFE and FFFF are left out too, as XML does not allow them.
        const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
            code != 0xFFFE && code != 0xFFFF)
            out.append(text.substr(i, extra + 1));
        // After a sequence with a bad continuation byte only the lead is skipped, so the reading
        // picks up again at the next byte and a good character there is kept. A well-formed
        // sequence that was refused for its code point is passed over whole.
        i += valid ? extra + 1 : 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The space depends on what has been gathered so far, not on the line's index, so empty
        // lines at the start leave no leading blanks: an empty line and "Sonata" give "Sonata".
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

namespace {

// A name of a part as a document writes it: its lines (those of a label, or
// of the part's name, broken by carriage returns and line feeds) each ended
// by a line feed but the last.
std::string NameLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // As in Join, empty lines at the start leave no separator, while an empty line further on
        // is kept as a blank line: "Violin", "", "I" give two line feeds between the words.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::string NameLines(std::string_view name) {
    std::string text;
    for (size_t i = 0; i < name.size(); ++i) {
        // A carriage return becomes a line feed and swallows a line feed right after it, so
        // "Horn\r\nin F" has one break and not two. A line feed standing alone is copied by the
        // other branch.
        if (name[i] == '\r') {
            text += '\n';
            if (i + 1 < name.size() && name[i + 1] == '\n') ++i;
        } else {
            text += name[i];
        }
    }
    return text;
}

} // namespace

pugi::xml_node Child(pugi::xml_node parent, std::string_view name) {
    // N throws for a name it does not know before anything is appended, so a misspelt element
    // never gets into the tree. The new node goes after the children already there, which makes
    // the order of the calls the order in the document.
    return parent.append_child(N(name));
}

pugi::xml_node Value(pugi::xml_node parent, std::string_view name, const std::string& text) {
    pugi::xml_node node = Child(parent, name);
    // Clean drops characters XML cannot hold; the escaping of "<" and "&" is left to pugixml when
    // it saves. Callers that decide whether to write an element test Clean(text).empty(), because
    // a text may have nothing left after this step.
    node.text().set(Clean(text).c_str());
    return node;
}

pugi::xml_node Value(pugi::xml_node parent, std::string_view name, int64_t value) {
    return Value(parent, name, std::to_string(value));
}

void Attr(pugi::xml_node node, const char* name, const std::string& value) {
    // The attribute name is passed on as it is, without the check N makes for elements, so a
    // misspelt one is written unnoticed. The value goes through Clean like an element's text.
    node.append_attribute(name).set_value(Clean(value).c_str());
}

void Attr(pugi::xml_node node, const char* name, int64_t value) {
    Attr(node, name, std::to_string(value));
}

const char* TypeName(int value) {
    // Written values are in ticks, with a quarter as 128 and each step half or double of its
    // neighbour. Only plain values have a name: a dotted quarter's 192 gives a null pointer, and
    // so does 1, so a caller has to test the result.
    switch (value) {
    case 4096:
        return "maxima";
    case 2048:
        return "long";
    case 1024:
        return "breve";
    case 512:
        return "whole";
    case 256:
        return "half";
    case 128:
        return "quarter";
    case 64:
        return "eighth";
    case 32:
        return "16th";
    case 16:
        return "32nd";
    case 8:
        return "64th";
    case 4:
        return "128th";
    case 2:
        return "256th";
    default:
        return nullptr;
    }
}

namespace {

// The stream as pugixml's output.
class TStreamWriter : public pugi::xml_writer {
public:
    explicit TStreamWriter(TQVStream& stream) : FStream(stream) {}
    // pugixml hands the document over in pieces while it saves, and each goes straight to the
    // stream at its current position. The stream is only referred to and has to outlive the
    // writer.
    void write(const void* data, size_t size) override { FStream.WriteBuffer(data, size); }

private:
    TQVStream& FStream;
};

// The black keys are spelt as sharps: pitch class 10 is the letter A here and true in BlackKey,
// which together make A sharp. The two tables have to be read with the same index.
constexpr const char* PitchClassLetters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
constexpr bool BlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// Page lengths in tenths of a millimetre as tenths of the document's scaling
// (40 tenths are 6.35 mm).
int64_t Tenths(double value) {
    // The value comes in tenths of a millimetre, hence the last division by 10. An A4 height of
    // 297 mm comes in as 2970 and gives 2970 * 40 / 6.35 / 10 = 1870.9, written as 1871. The value
    // has to be finite, which the caller in WriteDefaults tests first.
    return std::llround(std::nearbyint(value * 40 / 6.35 / 10));
}

// The number of a multi-measure rest standing in a column; 0 without one.
int MultiRestCount(const TQVColumn* column) {
    if (!column) return 0;
    for (const TQVItem* item : column->Items())
        if (item->ItemType() == itMultiRest) {
            // The first such mark in the column decides. A count below 2 is treated as no
            // multi-measure rest, and the cap of 10000 bounds the number of measures WritePart
            // writes for one column.
            const int count = static_cast<const TQVMark*>(item)->ValueWord();
            return count >= 2 ? std::min(count, 10000) : 0;
        }
    return 0;
}

const TQVMark* FirstOfType(const TQVColumn* column, uint8_t type) {
    if (!column) return nullptr;
    for (const TQVItem* item : column->Items())
        if (item->ItemType() == type) return static_cast<const TQVMark*>(item);
    return nullptr;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The numbers of a volta as MusicXML lists them ("1", "1, 2"): the numbers
// of its text, else its number.
std::string VoltaNumbers(const TQVMark& volta) {
    // Each run of digits is one number and everything else separates: "1.-3." gives "1, 3", the
    // two numbers that stand there and not the range. Leading zeros are cut, so "02" counts as 2
    // and a run of zeros adds nothing.
    std::string numbers, digits;
    auto flush = [&] {
        const size_t first = digits.find_first_not_of('0');
        if (first != std::string::npos) numbers += (numbers.empty() ? "" : ", ") + digits.substr(first);
        digits.clear();
    };
    for (const char c : volta.SecondText) {
        if (c >= '0' && c <= '9')
            digits += c;
        else
            flush();
    }
    // The loop flushes only at a character that is no digit, so a number at the very end of the
    // text, as in "1, 2", needs this last call.
    flush();
    // A text without a usable number, such as "Fine", falls back to the mark's own value, and
    // never to less than 1.
    if (numbers.empty()) numbers = std::to_string(std::max<int>(volta.Value(), 1));
    return numbers;
}

} // namespace

// --- the document ------------------------------------------------------------------------

void TMusicXMLWriter::Write(TQVStream& stream) {
    FPiece = FScore.GetActivePiece();
    if (!FPiece && FScore.GetPieceCount() > 0) FPiece = FScore.GetPiece(0);
    if (!FPiece || FPiece->GetPartCount() == 0) throw EQVError("The score has no part to write as MusicXML");
    // The measures, systems and running times written below come from the column layouts, so a
    // piece that has not been laid out is refused here, before any node is made.
    if (!FScore.LayoutDriver() || FPiece->FCalcColumnCount <= 0 || FPiece->ColumnLayouts().empty())
        throw EQVError("The score must be laid out before it is written as MusicXML");
    // The measures: as many as the piece has columns or a part has measures
    // (a reader may leave the columns of later measures to the layout), as
    // far as they are laid out.
    int measures = FPiece->GetColumnCount();
    for (int p = 0; p < FPiece->GetPartCount(); ++p)
        measures = std::max(measures, FPiece->GetPart(p)->GetMeasureCount());
    FColumns =
        std::min<int>({measures, FPiece->FCalcColumnCount, static_cast<int>(FPiece->ColumnLayouts().size())});
    // The staff space in whole pixels at 96 per inch (254 tenths of a millimetre), times 8, with a
    // floor of 8 so that it is never zero. A line space of 17.5 gives 6.6, rounded to 7 and kept
    // as 56.
    if (TQVPage* page = FScore.GetViewPage(1))
        FStaffSpace =
            std::max(static_cast<int>(std::lround(page->TenthsMM(PageDim::LineSpace) * 96 / 254)) * 8, 8);
    TQVScoreView* view = FScore.GetActiveWindow();
    FPartView = view && FScore.ViewStyle() != TQVViewStyle::vsComposition;
    // Clamped because the view's cursor part may lie outside the parts of the piece; the index is
    // used with GetPart afterwards. Without a view the first part is taken.
    FCursorPart = view ? std::clamp<int>(view->FCursorPart, 0, FPiece->GetPartCount() - 1) : 0;

    // A volta ends after its measures, before the next volta starts, and at
    // the latest with the last measure written.
    FVoltaEnds.clear();
    for (int c = 0; c < FColumns; ++c)
        if (const TQVMark* volta = FirstOfType(Column(c), itVolta)) {
            // The last column the volta covers, counting its own. A volta of three measures in
            // column 4 would end in column 6; if another starts in column 6, the loop pulls the
            // end back to 5. FVoltaEnds is keyed by that end, so WriteRightBarline finds the volta
            // to close by its column alone.
            int end = std::min(c + std::max<int>(volta->ValueWord(), 1) - 1, FColumns - 1);
            for (int next = c + 1; next <= end; ++next)
                if (FirstOfType(Column(next), itVolta)) end = next - 1;
            FVoltaEnds[end] = volta;
        }

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    declaration.append_attribute("standalone").set_value("no");
    document.append_child(pugi::node_doctype)
        .set_value("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                   "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    pugi::xml_node root = Child(document, "score-partwise");
    Attr(root, "version", "4.0");
    WriteHeader(root);
    WriteDefaults(root);
    WritePartList(root);
    for (int p = 0; p < FPiece->GetPartCount(); ++p)
        if (IsPartVisible(p)) WritePart(root, p);

    TStreamWriter writer(stream);
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
}

void TMusicXMLWriter::WriteHeader(pugi::xml_node root) {
    // The movement the piece starts with has its title in its first column;
    // the work's title is the title text that is not the movement's, else
    // the piece's name.
    const std::string movement = FPiece->GetColumnCount() > 0 ? FPiece->GetColumn(0)->MovementTitle() : "";
    std::string title;
    bool composer = false, poet = false;
    std::vector<std::pair<const char*, std::string>> creators;
    // The title texts of the first measure column, and those of the score's
    // first page, where the program keeps its title texts.
    std::vector<TQVText*> texts;
    if (FPiece->GetColumnCount() > 0)
        for (int i = 0; i < FPiece->GetColumn(0)->GetItemCount(); ++i)
            if (auto* text = dynamic_cast<TQVText*>(FPiece->GetColumn(0)->GetItem(i))) texts.push_back(text);
    // The page texts come after those of the first column, so a title standing in the column wins
    // over one on the page.
    for (int i = 0; i < FScore.GetItemCount(); ++i)
        if (auto* text = dynamic_cast<TQVText*>(FScore.GetItem(i)))
            if (text->Data().U16(TextRec::Page) <= 1) texts.push_back(text);
    for (TQVText* text : texts) {
        if (text->Lines.empty()) continue;
        switch (text->Data().U8(TextRec::TextKind)) {
        case 1:
            // The movement's title may stand on the page broken over lines.
            if (title.empty() && Trimmed(Join(text->Lines)) != Trimmed(movement)) title = text->Lines[0];
            break;
        case 3:
            creators.emplace_back("composer", text->Lines[0]);
            composer = true;
            break;
        case 4:
            creators.emplace_back("poet", text->Lines[0]);
            poet = true;
            break;
        default:
            break;
        }
    }
    // The test is made on the cleaned text, so a title of nothing but dropped characters also
    // falls back to the piece's name. With neither, the work element is left out.
    if (Clean(title).empty()) title = FPiece->Name();
    if (!Clean(title).empty()) Value(Child(root, "work"), "work-title", title);
    if (!Clean(movement).empty()) Value(root, "movement-title", movement);
    // MusicXML fixes the order of these children: creators, then rights, then encoding. A composer
    // or poet text found above takes the place of the score's own field, which is used only when
    // there was none of that kind.
    pugi::xml_node identification = Child(root, "identification");
    for (const auto& [type, text] : creators)
        Attr(Value(identification, "creator", text), "type", type);
    if (!composer) Attr(Value(identification, "creator", FScore.Composer), "type", "composer");
    if (!poet) Attr(Value(identification, "creator", FScore.Poet), "type", "poet");
    Value(identification, "rights", FScore.Rights);
    Value(Child(identification, "encoding"), "software", std::string("Quavertone"));
}

void TMusicXMLWriter::WriteDefaults(pugi::xml_node root) {
    pugi::xml_node defaults = Child(root, "defaults");
    pugi::xml_node scaling = Child(defaults, "scaling");
    Value(scaling, "millimeters", std::string("6.35"));
    Value(scaling, "tenths", 40);
    TQVPage* page = FScore.GetViewPage(0);
    TQVPage* spacing = FScore.GetViewPage(1);
    // Reads a length in millimetres and restores the page's unit afterwards; each push needs its
    // pop, or later readings of the page would be in the wrong unit. The factor 10 makes the
    // tenths of a millimetre Tenths expects. A missing page or a value that is not finite gives 0.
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
    // A single part shown on its own has its own system offsets, so in a part view they come from
    // the cursor part, otherwise from the piece. Only the first entry is used, since the defaults
    // hold one margin for the whole document. With both arrays empty no margins are written.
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

// Parts with their names, abbreviations and MIDI sounds; the groups that
// the brackets and braces over several parts (in a part's first measure)
// make.
void TMusicXMLWriter::WritePartList(pugi::xml_node root) {
    pugi::xml_node list = Child(root, "part-list");
    struct TGroup {
        int Number = 0;
        int Last = 0; // the group's last part
    };
    // The groups started and not yet stopped, in the order of their starts, so an inner group
    // stands after the one around it. Numbers are counted up and not used again, which lets each
    // stop be matched with its start even when groups overlap.
    std::vector<TGroup> open;
    int groupNumber = 0;
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        if (!IsPartVisible(p)) continue;
        TQVPart* part = FPiece->GetPart(p);
        TQVMeasure* first = part->GetMeasureCount() > 0 ? part->GetMeasure(0) : nullptr;
        if (first && !FPartView)
            for (const TQVItem* item : first->Items()) {
                if (item->ItemType() != itAccolade) continue;
                const auto* accolade = static_cast<const TQVMark*>(item);
                const int span = accolade->ValueWord();
                if (span < 1) continue;
                // Kinds 0 and 3 are the two brace forms, 1 the bracket with hooks, 2 the square one.
                static constexpr const char* Symbols[4] = {"brace", "bracket", "square", "brace"};
                pugi::xml_node group = Child(list, "part-group");
                Attr(group, "type", "start");
                Attr(group, "number", ++groupNumber);
                Value(group, "group-symbol", std::string(Symbols[std::min<int>(accolade->Value(), 3)]));
                // The span counts the parts after this one: a bracket in part index 1 with a span
                // of 2 ends with index 3. A span reaching beyond the piece is cut to its last
                // part.
                open.push_back({groupNumber, std::min(p + span, FPiece->GetPartCount() - 1)});
            }
        const std::string id = "P" + std::to_string(p + 1);
        pugi::xml_node scorePart = Child(list, "score-part");
        Attr(scorePart, "id", id);
        // The labels of the first measure show the names: the full one on
        // the first system, the short one (marked for every system) on the
        // later ones; a part with labels but none of a kind hides that name.
        const TQVLyric* full = nullptr;
        const TQVLyric* brief = nullptr;
        bool labels = false;
        if (first)
            for (const TQVItem* item : first->Items())
                if (item->ItemType() == itPartName) {
                    const auto* label = static_cast<const TQVLyric*>(item);
                    // Set for a blank label too. Such a label leaves full or brief null, and that
                    // is how a hidden name is recognised: the name is still written from the part,
                    // but with print-object "no". A part with no labels at all keeps its names
                    // visible.
                    labels = true;
                    if (!Clean(Join(label->Lines)).empty())
                        (label->GetViewFlags(TQVViewStyle::vsComposition) & 1 ? brief : full) = label;
                }
        pugi::xml_node partName =
            Value(scorePart, "part-name", full ? NameLines(full->Lines) : NameLines(part->Name()));
        if (labels && !full) Attr(partName, "print-object", "no");
        const std::string abbreviation = brief ? NameLines(brief->Lines) : NameLines(part->Abbreviation());
        if (!Clean(abbreviation).empty()) {
            pugi::xml_node node = Value(scorePart, "part-abbreviation", abbreviation);
            if (labels && !brief) Attr(node, "print-object", "no");
        }
        const std::string instrument = id + "-I" + std::to_string(p + 1);
        pugi::xml_node scoreInstrument = Child(scorePart, "score-instrument");
        Attr(scoreInstrument, "id", instrument);
        Value(scoreInstrument, "instrument-name", NameLines(part->Name()));
        // An instrument for each drum its percussion staves play.
        const std::vector<int> drums = DrumKeys(*part);
        // The drums are gone through twice because a score-part needs its score-instrument
        // elements before the first midi-instrument. Both loops build the id with DrumInstrument,
        // so that the two elements refer to each other.
        for (const int key : drums) {
            pugi::xml_node drum = Child(scorePart, "score-instrument");
            Attr(drum, "id", DrumInstrument(p, key));
            const TQVDrumMapEntry* entry = FScore.GetDrumMapEntry(key);
            Value(drum, "instrument-name",
                  entry && !Clean(entry->Name).empty() ? entry->Name : "Drum " + std::to_string(key));
        }
        pugi::xml_node midi = Child(scorePart, "midi-instrument");
        Attr(midi, "id", instrument);
        // The model counts channels and programs from 0 and MusicXML from 1, so channel 9 is
        // written as 10. Numbers out of the MIDI range are left out. The drums below follow the
        // same rule: key 35 is written as 36.
        if (part->Channel() <= 15) Value(midi, "midi-channel", part->Channel() + 1);
        if (part->Timbre() <= 127) Value(midi, "midi-program", part->Timbre() + 1);
        for (const int key : drums) {
            pugi::xml_node drum = Child(scorePart, "midi-instrument");
            Attr(drum, "id", DrumInstrument(p, key));
            Value(drum, "midi-channel", 10);
            Value(drum, "midi-unpitched", key + 1);
        }
        // Groups that end here, the inner ones first.
        for (size_t i = open.size(); i-- > 0;) {
            if (open[i].Last > p) continue;
            pugi::xml_node stop = Child(list, "part-group");
            Attr(stop, "type", "stop");
            Attr(stop, "number", open[i].Number);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// --- parts and measures ------------------------------------------------------------------

void TMusicXMLWriter::WritePart(pugi::xml_node root, int partIndex) {
    FPart = FPiece->GetPart(partIndex);
    FPartIndex = partIndex;
    FSeveralStaves = FPart->GetStaffCount() > 1;
    // One writer object serves the parts in turn, so what was gathered for the last part has to be
    // emptied first. A system or measure number left over would spoil the breaks and the numbering
    // of this part.
    FWrittenLyrics.clear();
    FSpans.clear();
    FLines.clear();
    FWrittenMarks.clear();
    FLineNumbers.clear();
    FLinesOpen.clear();
    FLastSystem = 0;
    FWrittenMeasure = 0;
    FCodaMarks = 0;
    FClefs.assign(static_cast<size_t>(std::max(FPart->GetStaffCount(), 1)), 1);
    FStaffVoices.clear();
    int voices = 0;
    for (int s = 0; s < FPart->GetStaffCount(); ++s) {
        // The number of the staff's first voice, as MusicXML counts voices through the whole part.
        // A staff without voices still takes one number, for its rests: staves with 2, 0 and 1
        // voices start at 1, 3 and 4.
        FStaffVoices.push_back(voices + 1);
        voices += std::max(FPart->GetStaff(s)->GetVoiceCount(), 1);
    }
    // These passes run over the whole part before its first measure is written. They come after
    // the resets above, which would otherwise wipe out what they find.
    PrepareDivisions();
    PairSlurs();
    FindLastPlaces();
    NumberLines();
    pugi::xml_node part = Child(root, "part");
    Attr(part, "id", "P" + std::to_string(partIndex + 1));
    for (int m = 0; m < FColumns; ++m) {
        const int rests = MultiRestCount(Column(m));
        // A column without a multi-measure rest is written once, one with a rest of 4 four times,
        // with k from 0 to 3. One column can thus become several measures, and FWrittenMeasure,
        // not m, counts what is in the document.
        for (int k = 0; k < std::max(rests, 1); ++k)
            WriteMeasure(part, m, k, rests);
    }
}

// Measure m of the part; a column holding a multi-measure rest of Count
// measures is written as that many measures, the first (k = 0) with the
// column's music and the rest's measure style, the others with a measure
// rest on each staff.
void TMusicXMLWriter::WriteMeasure(pugi::xml_node part, int m, int restIndex, int restCount) {
    const TQVColumnLayout* layout = FPiece->GetColumnLayout(m);
    const bool first = restIndex == 0;
    const bool last = restIndex + 1 >= std::max(restCount, 1);
    pugi::xml_node measure = Child(part, "measure");
    // A pick-up has beats and a beat value; a value alone (4, as a new
    // score has) is none, and the measures count from 1.
    const uint16_t pickupValue = FPiece->Pickup();
    // The high byte holds the beats and the low byte the beat value. 0x0104 is a pick-up of one
    // quarter: its measure is numbered 0 and marked implicit, and the next full measure is 1. With
    // 0x0004 the first measure is number 1.
    const bool pickup = (pickupValue >> 8) != 0 && (pickupValue & 0xFF) != 0;
    Attr(measure, "number", FWrittenMeasure + (pickup ? 0 : 1));
    if (pickup && FWrittenMeasure == 0) Attr(measure, "implicit", "yes");
    // Has to come before WriteStartAttributes, which knows the first measure of the document by
    // the count being 1.
    ++FWrittenMeasure;
    if (first) {
        // A break is stored with the column before it, so the previous column is asked. The system
        // number of the layout also finds breaks the layout made by itself: going from system 1 to
        // 2 gives a new-system even with no break set. Without a layout the last number is kept,
        // which means no new system.
        const int line = layout && layout->System ? layout->System->Number : FLastSystem;
        const TQVColumn* previous = Column(m - 1);
        if (previous && previous->Data().I16(ColumnRec::PageBreak) > 0) {
            Attr(Child(measure, "print"), "new-page", "yes");
        } else if (previous && (previous->Data().U8(ColumnRec::SystemBreak) != 0 || line > FLastSystem)) {
            Attr(Child(measure, "print"), "new-system", "yes");
        }
        FLastSystem = line;
    }
    SetMeasure(m);
    if (first) {
        WriteLeftBarline(measure, m, true);
        WriteStartAttributes(measure, m, restCount);
        // The tempo is stated in a single part, the first one or the one shown in a part view,
        // since it holds for the whole score.
        if (m == 0 && FPartIndex == (FPartView ? FCursorPart : 0) && !FPiece->TempoUnstated())
            Attr(Child(measure, "sound"), "tempo", FPiece->Tempo());
        const int64_t written = WritePasses(measure, m, FPlans[static_cast<size_t>(m)]);
        if (restCount < 2) WriteEmptyStaffRests(measure, m, written);
    }
    // The measures of a multi-measure rest hold a measure rest on each staff
    // (its first one the music the part keeps there, if any).
    bool timed = false;
    if (FMeasure && first)
        for (const TQVItem* item : FMeasure->Items())
            timed = timed || IsTimed(item);
    // Reached by the repeated measures and by a first one without timed items. In the first
    // measure timed items take the place of the measure rests, which would otherwise be written
    // over the same time.
    if (restCount >= 2 && !timed) {
        const int length = ColumnLength(m);
        for (int s = 0; s < std::max(FPart->GetStaffCount(), 1); ++s) {
            // Moves the time back to the start of the measure before each further staff. With two
            // staves of 512 ticks this gives a rest, a backup of 512 ticks in divisions, and the
            // second rest; without the backup the second would follow the first.
            if (s > 0) Value(Child(measure, "backup"), "duration", Divisions(TTicks::Whole(length)));
            pugi::xml_node note = Child(measure, "note");
            Attr(Child(note, "rest"), "measure", "yes");
            Value(note, "duration", Divisions(TTicks::Whole(length)));
            Value(note, "voice", s < static_cast<int>(FStaffVoices.size()) ? FStaffVoices[s] : 1);
            if (FSeveralStaves) Value(note, "staff", s + 1);
        }
    }
    // The right bar line belongs to the last measure made from the column, as the left one does to
    // the first, so a repeat around a rest of 4 measures encloses the four.
    if (last) WriteRightBarline(measure, m, true);
    // The clefs in force at the next measure's start.
    if (FMeasure && last)
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itClef) {
                // The high four bits of the voice code are the staff, from 0: code 0x10 is the
                // second staff. A negative code counts as the first. Of several clefs on a staff
                // the last in item order stays.
                const size_t staff = static_cast<size_t>(std::max(VoiceCodeOf(item), 0) >> 4);
                if (staff < FClefs.size()) FClefs[staff] = static_cast<const TQVMark*>(item)->Value();
            }
}

void TMusicXMLWriter::WriteLeftBarline(pugi::xml_node measure, int m, bool first) {
    if (!first) return;
    const TQVColumn* column = Column(m);
    const TQVMark* forward = FirstOfType(column, itRepeatStart);
    const TQVMark* heavy = FirstOfType(column, itPieceStart);
    const TQVMark* volta = FirstOfType(column, itVolta);
    if (!forward && !heavy && !volta) return;
    pugi::xml_node barline = Child(measure, "barline");
    Attr(barline, "location", "left");
    // The children follow the order MusicXML sets for a barline: bar-style, ending, repeat. A
    // volta alone makes a barline element without a style, which leaves the line as it would be
    // drawn anyway.
    if (forward || heavy) Value(barline, "bar-style", std::string("heavy-light"));
    if (volta) {
        pugi::xml_node ending = Child(barline, "ending");
        Attr(ending, "number", VoltaNumbers(*volta));
        Attr(ending, "type", "start");
        // The text shown in the bracket: the volta's own, or its numbers with a full stop, such as
        // "1.". The number attribute above always holds the plain list.
        ending.text().set(
            Clean(!volta->SecondText.empty() ? volta->SecondText : VoltaNumbers(*volta) + ".").c_str());
    }
    if (forward) Attr(Child(barline, "repeat"), "direction", "forward");
}

void TMusicXMLWriter::WriteRightBarline(pugi::xml_node measure, int m, bool last) {
    if (!last) return;
    const TQVColumn* column = Column(m);
    const TQVMark* backward = FirstOfType(column, itRepeatEnd);
    const TQVMark* doubleBar = FirstOfType(column, itSectionEnd);
    const TQVMark* finalBar = FirstOfType(column, itPieceEnd);
    const auto end = FVoltaEnds.find(m);
    const TQVMark* volta = end != FVoltaEnds.end() ? end->second : nullptr;
    if (!backward && !doubleBar && !finalBar && !volta) return;
    pugi::xml_node barline = Child(measure, "barline");
    Attr(barline, "location", "right");
    // A repeat or the end of the piece takes precedence over a double bar in the same column, as a
    // barline has one style. A volta ending here with none of them gets no style.
    if (backward || finalBar)
        Value(barline, "bar-style", std::string("light-heavy"));
    else if (doubleBar)
        Value(barline, "bar-style", std::string("light-light"));
    if (volta) {
        pugi::xml_node ending = Child(barline, "ending");
        Attr(ending, "number", VoltaNumbers(*volta));
        Attr(ending, "type",
             volta->GetEndOffsetY(TQVViewStyle::vsComposition) <= -100 ? "discontinue" : "stop");
    }
    if (backward) {
        pugi::xml_node repeat = Child(barline, "repeat");
        Attr(repeat, "direction", "backward");
        // The mark counts the repetitions and MusicXML the times the passage is played: a value of
        // 2 is written as 3. With 0 the attribute is left out, which means the usual two times.
        if (backward->ValueWord() > 0) Attr(repeat, "times", backward->ValueWord() + 1);
    }
}

// The attributes at the measure's start: divisions, key, time, staves,
// transposition, the clefs at the start and the staff details; a
// multi-measure rest's measure style.
void TMusicXMLWriter::WriteStartAttributes(pugi::xml_node measure, int m, int restCount) {
    // The calls below follow the order MusicXML sets for the children of attributes: divisions,
    // key, time, staves, clef, staff-details, transpose, measure-style. A new entry has to go to
    // its place in that order.
    pugi::xml_node attributes = Child(measure, "attributes");
    if (FWrittenMeasure == 1) Value(attributes, "divisions", FDivisions);
    const TQVColumn* column = Column(m);
    bool keyWritten = false;
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itKeySignature && StartOf(item) == 0) {
                const auto* key = static_cast<const TQVMark*>(item);
                WriteKey(attributes, key->Value(), key->GetViewFlags(TQVViewStyle::vsComposition));
                keyWritten = true;
            }
    // A key the column holds and the part's measure does not repeat: the
    // part reads it transposed.
    if (!keyWritten)
        if (const TQVMark* key = FirstOfType(column, itKeySignature); key && key->Position() == 0)
            WriteKey(attributes, TransposeKey(key->Value(), Transposition()),
                     key->GetViewFlags(TQVViewStyle::vsComposition));
    for (int i = 0; column && i < column->GetItemCount(); ++i) {
        const TQVItem* item = column->GetItem(i);
        if (item->ItemType() != itTimeSignature) continue;
        const auto* time = static_cast<const TQVMark*>(item);
        // The beats are in the high byte and the beat type in the low one: 0x0608 is 6/8. A
        // signature with either of them zero is passed over.
        const int value = time->ValueWord();
        const int beats = value >> 8, beatType = value & 0xFF;
        if (beats <= 0 || beatType <= 0) continue;
        const int style = time->GetViewFlags(TQVViewStyle::vsComposition) & 3;
        pugi::xml_node node = Child(attributes, "time");
        if (value == 0x0404 && style == 1)
            Attr(node, "symbol", "common");
        else if ((value == 0x0404 || value == 0x0204) && style == 2)
            Attr(node, "symbol", "cut");
        Value(node, "beats", beats);
        Value(node, "beat-type", beatType);
    }
    // The first measure states the time the layout runs with, where no
    // signature stands
    // (the running one: a pick-up measure's own is shorter).
    const TQVColumnLayout* layout = FPiece->GetColumnLayout(m);
    const int running = layout ? (layout->RunningTimeSignature ? layout->RunningTimeSignature : layout->TimeSignature) : 0;
    // The test for a time child keeps this from adding a second signature to one written by the
    // loop above.
    if (FWrittenMeasure == 1 && !attributes.child(N("time")) && (running >> 8) > 0 && (running & 0xFF) > 0) {
        pugi::xml_node node = Child(attributes, "time");
        Value(node, "beats", running >> 8);
        Value(node, "beat-type", running & 0xFF);
    }
    if (FWrittenMeasure == 1 && FSeveralStaves) Value(attributes, "staves", FPart->GetStaffCount());
    if (FMeasure)
        for (const TQVItem* item : FMeasure->Items())
            if (item->ItemType() == itClef && StartOf(item) == 0)
                WriteClef(attributes, *static_cast<const TQVMark*>(item));
    if (FWrittenMeasure == 1) WriteStaffDetails(attributes);
    if (FWrittenMeasure == 1) WriteTranspose(attributes);
    if (restCount >= 2) Value(Child(attributes, "measure-style"), "multiple-rest", restCount);
    // The element was made before it was known whether it would hold anything; in most measures
    // nothing changes and the empty one is taken out again. The first measure always has its
    // divisions.
    if (!attributes.first_child()) measure.remove_child(attributes);
}

void TMusicXMLWriter::WriteKey(pugi::xml_node attributes, int code, uint8_t flags) {
    // Codes 0 to 7 are the sharps and 10 to 17 the flats, counted from 10: 3 gives fifths 3, and
    // 13 gives -3. Both 0 and 10 mean no accidentals. Other codes write no key element.
    if (!(code <= 7 || (code >= 10 && code <= 17))) return;
    pugi::xml_node node = Child(attributes, "key");
    Value(node, "fifths", code < 10 ? code : 10 - code);
    Value(node, "mode", std::string(flags & 1 ? "minor" : "major"));
}

// A clef by its kind; the kind stays in force on its staff.
void TMusicXMLWriter::WriteClef(pugi::xml_node attributes, const TQVMark& clef) {
    const char* sign = "G";
    int line = 2, octave = 0;
    switch (clef.Value()) {
    case 0:
        sign = "none";
        line = 0;
        break;
    case 1:
    case 12:
        break;
    case 4:
        octave = 1;
        break;
    case 5:
        octave = -1;
        break;
    case 16:
        octave = 2;
        break;
    case 17:
        octave = -2;
        break;
    case 2:
        sign = "F";
        line = 4;
        break;
    case 6:
        sign = "F";
        line = 4;
        octave = -1;
        break;
    case 18:
        sign = "F";
        line = 4;
        octave = -2;
        break;
    case 7:
        sign = "F";
        line = 3;
        break;
    case 3:
        sign = "C";
        line = 3;
        break;
    case 8:
        sign = "C";
        line = 4;
        break;
    case 9:
        sign = "C";
        line = 1;
        break;
    case 10:
        sign = "C";
        line = 2;
        break;
    case 11:
        sign = "C";
        line = 5;
        break;
    case 13:
        sign = "TAB";
        line = 5;
        break;
    case 14:
    case 15:
        sign = "percussion";
        line = 0;
        break;
    default:
        break;
    }
    // Clamped to the staves the part has, so the number attribute never names a staff beyond the
    // count given in staves.
    const int staff = std::clamp(clef.VoiceCode() >> 4, 0, std::max(FPart->GetStaffCount() - 1, 0));
    pugi::xml_node node = Child(attributes, "clef");
    if (FSeveralStaves) Attr(node, "number", staff + 1);
    Value(node, "sign", std::string(sign));
    if (line) Value(node, "line", line);
    if (octave) Value(node, "clef-octave-change", octave);
}

void TMusicXMLWriter::WriteStaffDetails(pugi::xml_node attributes) {
    for (int s = 0; s < FPart->GetStaffCount(); ++s) {
        TQVStaff* staff = FPart->GetStaff(s);
        // Five lines without tablature is what MusicXML assumes, so such a staff needs no details.
        // A one-line staff gets only its line count, a tablature also its tuning.
        if (staff->LineCount() == 5 && !staff->Tablature()) continue;
        pugi::xml_node details = Child(attributes, "staff-details");
        if (FSeveralStaves) Attr(details, "number", s + 1);
        if (staff->LineCount() != 5) Value(details, "staff-lines", staff->LineCount());
        if (!staff->Tablature()) continue;
        // Stops at the shorter of the staff's lines and the size of the tuning table, so a staff
        // with more lines does not read beyond the table.
        for (int k = 1; k <= staff->LineCount() && k <= TuningSize; ++k) {
            const int key = staff->GetStringTuning(k - 1);
            pugi::xml_node tuning = Child(details, "staff-tuning");
            Attr(tuning, "line", k);
            // The tuning is a MIDI key, where 60 is C4: 64 gives step E (64 % 12 = 4) and octave
            // 64 / 12 - 1 = 4. Key 61 gives C with an alter of 1.
            Value(tuning, "tuning-step", std::string(PitchClassLetters[key % 12]));
            if (BlackKey[key % 12]) Value(tuning, "tuning-alter", 1);
            Value(tuning, "tuning-octave", key / 12 - 1);
        }
    }
}

// A transposing part: the steps from its written pitches to the sounding
// ones, chromatic within an octave and the octaves apart.
void TMusicXMLWriter::WriteTranspose(pugi::xml_node attributes) {
    const int semitones = Transposition();
    if (semitones == 0) return;
    // The remainder keeps the sign of the semitones, so both parts point the same way: -14 splits
    // into -2 and one octave down, not into 10 up and two octaves down.
    const int chromatic = semitones % 12;
    const int octaves = (semitones - chromatic) / 12;
    pugi::xml_node transpose = Child(attributes, "transpose");
    // Seven steps to twelve semitones, rounded: -2 gives -1.17, written as -1, and 3 gives 1.75,
    // written as 2. The step count is worked out from the semitones within the octave, as the
    // octaves have their own element.
    Value(transpose, "diatonic", static_cast<int64_t>(std::lround(chromatic * 7.0 / 12.0)));
    Value(transpose, "chromatic", chromatic);
    if (octaves != 0) Value(transpose, "octave-change", octaves);
}

int TMusicXMLWriter::Transposition() const {
    return FPart ? FPart->GetTransposition(-1) : 0;
}

} // namespace xmlwriter

void WriteMusicXML(TQVScore& score, TQVStream& stream) {
    xmlwriter::TMusicXMLWriter writer(score);
    writer.Write(stream);
}

} // namespace qv
