// The item actions of the document form ("Edit clef", "Edit text" ...): each
// reads the selected items of its kind from the active window, shows the
// kind's dialog and, on OK, writes the checked values back to every
// selected item of the kind as one undo step (kind 18).
#include "editor/document/fileeditor.h"

#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/chorditemeditor.h"
#include "editor/document/entrydialogs.h"
#include "editing/commandframe.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/measureitems.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "scorewindow/window.h"
#include "model/routines.h"
#include "platform/graphics/picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Flag bits the dialogs own.
constexpr uint8_t RepeatOffBit = 1 << 4; // clef, key: "Repeat" unchecked
constexpr uint8_t HideOctaveBit = 1 << 6;
constexpr uint8_t BecarreBit = 1 << 5;
// This is the same bit value as RepeatOffBit. The two never meet, because each action applies its
// constants to the flag byte of its own item kind.
constexpr uint8_t BracketBit = 1 << 4; // repeat sign, tempo dot
constexpr uint8_t InvertTextBit = 1 << 3;
// The largest grace duration divisor and image side the items keep (an
// image stores eighths in a word).
constexpr int GraceDivisions = 512;
// 8191 * 8 = 65528 still fits 16 bits, while 8192 * 8 = 65536 would wrap to 0 when
// AEditImageExecute casts the side to a word.
constexpr int MaxImageSide = 8191;
constexpr int MaxTempo = 512;

// Changes one bit and passes the other bits through, so flags that a dialog does not show survive
// a read, edit and write. For example, 0x50 with bit 0x10 off gives 0x40.
uint8_t WithBit(uint8_t flags, uint8_t bit, bool on) {
    return static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

// Both ends are inclusive.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

} // namespace

// The table here and the map in RunItemAction hold the same 17 names, and the chord and frame
// names are special cases in both. A new action has to be added to both places, or it is offered
// without running, or runs without being offered.
bool TFFileEditor::HasItemDialog(const std::string& name) {
    static const char* const names[] = {"AEditClef",   "AEditTone",       "AEditRepeat",   "AEditVolta",
                                        "AEditAccolade", "AEditPageNumber", "AEditTempo",    "AEditTreole",
                                        "AEditVorschlag", "AEditBarre",     "AEditFlajolet", "AEditLink",
                                        "AEditText",   "AEditLyric",      "AEditInscription",
                                        "AEditInstrumentName", "AEditImage"};
    // The chord dialogs are the program's: shown once it has put them in.
    if (name == "AEditChord") return HasChordItemEditor();
    // The frame dialog is also supplied from outside, so the action exists once a callable has
    // been set.
    if (name == "AEditFrame") return static_cast<bool>(FrameEditorDialog());
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// The result says whether the name is known, not whether anything changed: a cancelled dialog, a
// refused value or a protected document still gives true.
bool TFFileEditor::RunItemAction(const std::string& name) {
    using TAction = void (TFFileEditor::*)();
    // Built once, on the first call, and shared by all editors. The entries are member pointers
    // and carry no object, so the call below binds them to this editor.
    static const std::map<std::string, TAction> actions = {
        {"AEditClef", &TFFileEditor::AEditClefExecute},
        {"AEditTone", &TFFileEditor::AEditToneExecute},
        {"AEditRepeat", &TFFileEditor::AEditRepeatExecute},
        {"AEditVolta", &TFFileEditor::AEditVoltaExecute},
        {"AEditAccolade", &TFFileEditor::AEditAccoladeExecute},
        {"AEditPageNumber", &TFFileEditor::AEditPageNumberExecute},
        {"AEditTempo", &TFFileEditor::AEditTempoExecute},
        {"AEditTreole", &TFFileEditor::AEditTreoleExecute},
        {"AEditVorschlag", &TFFileEditor::AEditVorschlagExecute},
        {"AEditBarre", &TFFileEditor::AEditBarreExecute},
        {"AEditFlajolet", &TFFileEditor::AEditFlajoletExecute},
        {"AEditLink", &TFFileEditor::AEditLinkExecute},
        {"AEditText", &TFFileEditor::AEditTextExecute},
        {"AEditLyric", &TFFileEditor::AEditLyricExecute},
        {"AEditInscription", &TFFileEditor::AEditInscriptionExecute},
        {"AEditInstrumentName", &TFFileEditor::AEditInstrumentNameExecute},
        {"AEditImage", &TFFileEditor::AEditImageExecute},
    };
    if (name == "AEditChord") {
        EditChordSymbols(*this);
        return true;
    }
    if (name == "AEditFrame") {
        // The score is tested first because ItemEditing dereferences it. A missing score or a
        // protected document skips the dialog, yet the action still counts as handled.
        if (QVScore && !FHost.IsDocumentProtected(*this)) EditSelectedChordFrame(ItemEditing(), FHost.EntryDialogs());
        return true;
    }
    const auto found = actions.find(name);
    if (found == actions.end()) return false;
    (this->*found->second)();
    return true;
}

// Needs a score: QVScore is dereferenced without a test.
TQVEditing& TFFileEditor::ItemEditing() { return EditingOf(*QVScore); }

// The sense is inverted to suit the callers: true means the value was bad, the message has been
// shown and the action must return without writing. Callers test for a missing answer first, so a
// cancel shows no message and the empty answer is never read.
bool TFFileEditor::RefuseItemValue(bool valid) {
    if (valid) return false;
    // The caption comes from the message table; ErrorCaption stands in when that text is empty.
    const std::string caption = Message(55);
    FHost.ShowMessage(caption.empty() ? ErrorCaption() : caption, "Error value!", 0, mbOk);
    return true;
}

// Reads the flag byte, lets the dialog change two bits and writes the whole byte back, so the
// remaining bits return as they were read.
void TFFileEditor::AEditClefExecute() {
    uint8_t flags = 0;
    ItemEditing().GetSelClefKeyFlags(itClef, itClef, flags);
    const auto answer =
        FHost.EntryDialogs().ClefProperties({!(flags & RepeatOffBit), static_cast<bool>(flags & HideOctaveBit)});
    if (!answer) return;
    // The stored bit means the opposite of the check box. Starting from flags 0, unchecking Repeat
    // and checking the octave box gives 0x10 | 0x40 = 0x50.
    flags = WithBit(flags, RepeatOffBit, !answer->Repeat);
    flags = WithBit(flags, HideOctaveBit, answer->HideOctave);
    ItemEditing().SetSelClefKeyFlags(itClef, itClef, flags);
}

// Works as AEditClefExecute does, with the key signature type and bit 5 in place of bit 6.
void TFFileEditor::AEditToneExecute() {
    uint8_t flags = 0;
    ItemEditing().GetSelClefKeyFlags(itKeySignature, itKeySignature, flags);
    const auto answer =
        FHost.EntryDialogs().ToneEditProperties({!(flags & RepeatOffBit), static_cast<bool>(flags & BecarreBit)});
    if (!answer) return;
    flags = WithBit(flags, RepeatOffBit, !answer->Repeat);
    flags = WithBit(flags, BecarreBit, answer->BecarreTogether);
    ItemEditing().SetSelClefKeyFlags(itKeySignature, itKeySignature, flags);
}

// The item stores the count less one, so a stored 0 shows as 1.
void TFFileEditor::AEditRepeatExecute() {
    uint8_t flags = 0;
    uint16_t count = 0;
    ItemEditing().GetSelRepeat(flags, count);
    // The addition is done in int, so a stored 65535 shows as 65536 and does not wrap. That is why
    // the accepted range ends at 65536: one less fits the word again.
    const auto answer = FHost.EntryDialogs().RepeatProperties({static_cast<bool>(flags & BracketBit), count + 1});
    if (!answer || RefuseItemValue(InRange(answer->Count, 1, 65536))) return;
    ItemEditing().SetSelRepeat(WithBit(flags, BracketBit, answer->Bracket), static_cast<uint16_t>(answer->Count - 1));
}

// Unlike the repeat sign, the volta stores its count as shown, so the upper limit is the word's
// own 65535. The number text is passed on without a check.
void TFFileEditor::AEditVoltaExecute() {
    uint16_t count = 1;
    std::string numbers;
    ItemEditing().GetSelVolta(count, numbers);
    const auto answer = FHost.EntryDialogs().VoltaProperties({count, numbers});
    if (!answer || RefuseItemValue(InRange(answer->Count, 1, 65535))) return;
    ItemEditing().SetSelVolta(static_cast<uint16_t>(answer->Count), answer->Number);
}

void TFFileEditor::AEditAccoladeExecute() {
    uint8_t kind = 0;
    ItemEditing().GetSelAccolade(kind);
    const auto answer = FHost.EntryDialogs().AccoladeProperties({kind});
    // The dialog answers with an int; the check keeps the cast to a byte from cutting it.
    if (!answer || RefuseItemValue(InRange(answer->Accolade, 0, 255))) return;
    ItemEditing().SetSelAccolade(static_cast<uint8_t>(answer->Accolade));
}

// Unpacks three packed values for the dialog and packs them again on OK: the start is stored less
// one, the list kind sits in the high four bits of the format, and the alignment holds horizontal
// in its low two bits with vertical above them.
void TFFileEditor::AEditPageNumberExecute() {
    uint16_t start = 0;
    uint8_t format = 0;
    int32_t alignment = 0;
    ItemEditing().GetSelPageNumber(start, format, alignment);
    // Start 0, format 0x30 and alignment 6 show as 1, 3, horizontal 2 and vertical 1.
    const auto answer = FHost.EntryDialogs().PageNumberProperties(
        {start + 1, format >> 4, static_cast<int>(alignment & 3), static_cast<int>(alignment >> 2)});
    if (!answer || RefuseItemValue(InRange(answer->Start, 1, 65536) && InRange(answer->List, 0, 15) &&
                                   InRange(answer->Horizontal, 0, 3) && InRange(answer->Vertical, 0, 3)))
        return;
    // The reverse of the unpacking: vertical 1 and horizontal 2 give 1 * 4 + 2 = 6. The largest
    // list kind, 15 * 16 = 240, still fits the byte.
    ItemEditing().SetSelPageNumber(static_cast<uint16_t>(answer->Start - 1), static_cast<uint8_t>(answer->List * 16),
                                   answer->Vertical * 4 + answer->Horizontal);
}

void TFFileEditor::AEditTempoExecute() {
    uint8_t beatNote = 2;
    uint16_t tempo = 0;
    uint8_t flags = 0;
    std::string text;
    ItemEditing().GetSelTempo(beatNote, tempo, flags, text);
    TQVTempoAnswer shown;
    // The dialog has beat notes 0 to 4; a stored value above that shows as 2, which is also the
    // starting value.
    shown.BeatNote = beatNote <= 4 ? beatNote : 2;
    shown.Tempo = tempo;
    shown.Dot = flags & BracketBit;
    shown.Text = text;
    const auto answer = FHost.EntryDialogs().TempoMarkProperties(shown);
    // A beat note of -1 passes as "none chosen" and is turned into 2 below, before the cast to a
    // byte could make it 255.
    if (!answer || RefuseItemValue(InRange(answer->Tempo, 1, MaxTempo) && InRange(answer->BeatNote, -1, 4))) return;
    ItemEditing().SetSelTempo(static_cast<uint8_t>(answer->BeatNote < 0 ? 2 : answer->BeatNote),
                              static_cast<uint16_t>(answer->Tempo), WithBit(flags, BracketBit, answer->Dot),
                              answer->Text);
}

// Bits 1 and 4 mean "hidden" and bit 2 means "on", so the first and last are inverted both ways.
// Flags 0 show bracket and number without the full format; flags 5 show neither bracket nor
// number.
void TFFileEditor::AEditTreoleExecute() {
    uint8_t flags = 0;
    ItemEditing().GetSelTupletStyle(flags);
    const auto answer = FHost.EntryDialogs().TupletProperties(
        {!(flags & 1), static_cast<bool>(flags & 2), !(flags & 4)});
    if (!answer) return;
    flags = WithBit(flags, 1, !answer->Bracket);
    flags = WithBit(flags, 2, answer->FullFormat);
    flags = WithBit(flags, 4, !answer->Number);
    ItemEditing().SetSelTupletStyle(flags);
}

// The dialog shows the duration as a divisor of GraceDivisions, so the same division converts both
// ways: a stored 32 shows as 16, and 16 is stored as 32.
void TFFileEditor::AEditVorschlagExecute() {
    uint8_t flags = 0;
    uint16_t duration = 0;
    uint8_t spacing = 0;
    ItemEditing().GetSelGraceNotes(flags, duration, spacing);
    TQVGraceValues shown;
    shown.Place = flags & 1;
    shown.Style = (flags >> 4) & 1;
    shown.Strike = flags & 2;
    // A stored 0 (or a duration no bar position gives) shows Default.
    shown.Default = duration == 0 || duration > GraceDivisions;
    // The 16 is what the duration control starts from while Default is set. The test on the line
    // above also keeps a stored 0 out of the division.
    shown.Duration = shown.Default ? 16 : GraceDivisions / duration;
    shown.NoteInterval = spacing;
    const auto answer = FHost.EntryDialogs().GraceNoteProperties(shown);
    // The duration is checked only when Default is off, since it is not used otherwise. The lower
    // bound of 1 keeps the division further down from dividing by zero.
    if (!answer || RefuseItemValue((answer->Default || InRange(answer->Duration, 1, GraceDivisions)) &&
                                   InRange(answer->NoteInterval, 0, 255) && InRange(answer->Place, 0, 1) &&
                                   InRange(answer->Style, 0, 1)))
        return;
    // Built from the three controls alone, not from the flags read: place is bit 1, strike is bit
    // 2 and style is bit 16.
    const uint8_t newFlags =
        static_cast<uint8_t>((answer->Place ? 1 : 0) | (answer->Style ? 16 : 0) | (answer->Strike ? 2 : 0));
    // The track position rounds (100 shows 5, 5 gives 102): a duration that
    // comes back as it was shown keeps its stored value.
    const bool keptDuration = !shown.Default && !answer->Default && answer->Duration == shown.Duration;
    // There are three cases in order: Default stores 0, an untouched duration keeps its stored
    // value, and a changed one is divided again.
    const uint16_t newDuration =
        answer->Default ? 0 : keptDuration ? duration : static_cast<uint16_t>(GraceDivisions / answer->Duration);
    ItemEditing().SetSelGraceNotes(newFlags, newDuration, static_cast<uint8_t>(answer->NoteInterval));
}

// The style byte packs the amount in its low four bits, the type in the next two and the brackets
// in bit 64.
void TFFileEditor::AEditBarreExecute() {
    uint8_t fret = 0, style = 0, lineStyle = 0;
    ItemEditing().GetSelBarre(fret, style, lineStyle);
    // Style 82 (64 + 16 + 2) shows as type 1, amount 2, with brackets.
    const TQVBarreValues shown{fret, (style >> 4) & 3, style & 15, static_cast<bool>(style & 64), lineStyle};
    const auto answer = FHost.EntryDialogs().BarreItemProperties(shown);
    // Type 3 and an amount above 5 have no control: kept, not chosen.
    if (!answer || RefuseItemValue(InRange(answer->Fret, 0, 255) && InRange(answer->LineStyle, 0, 255) &&
                                   (InRange(answer->Type, 0, 2) || answer->Type == shown.Type) &&
                                   (InRange(answer->Amount, 0, 5) || answer->Amount == shown.Amount)))
        return;
    // The parts cannot overlap: an accepted amount is at most 15 and a type at most 3, because
    // values outside the dialog's choices pass only if they equal the masked ones shown.
    const uint8_t newStyle =
        static_cast<uint8_t>(answer->Amount | (answer->Type << 4) | (answer->Brackets ? 64 : 0));
    ItemEditing().SetSelBarre(static_cast<uint8_t>(answer->Fret), newStyle, static_cast<uint8_t>(answer->LineStyle));
}

void TFFileEditor::AEditFlajoletExecute() {
    uint8_t fret = 0, flags = 0;
    int32_t lineStyle = 0;
    ItemEditing().GetSelHarmonic(fret, flags, lineStyle);
    // Frets 0 to 23 have a button; a higher one shows as -1, no button down. A stored 30 therefore
    // comes back as -1 and is written as 30 again.
    const auto answer = FHost.EntryDialogs().HarmonicProperties(
        {fret < 24 ? fret : -1, static_cast<bool>(flags & 1), lineStyle});
    if (!answer || RefuseItemValue(InRange(answer->Fret, -1, 23) && InRange(answer->LineStyle, 0, 255))) return;
    // No fret button down keeps the fret the item had.
    ItemEditing().SetSelHarmonic(answer->Fret < 0 ? fret : static_cast<uint8_t>(answer->Fret),
                                 answer->Continue ? 1 : 0, answer->LineStyle);
}

void TFFileEditor::AEditLinkExecute() {
    std::string link;
    ItemEditing().GetSelLink(link);
    // A link is free text, so there is no range to refuse and OK writes it as it comes.
    const auto answer = FHost.EntryDialogs().LinkProperties({link});
    if (!answer) return;
    ItemEditing().SetSelLink(answer->Link);
}

// One dialog serves four kinds. The kind picks the getter, the controls shown and the setter;
// whatever is neither itText nor itLyric goes through the inscription pair. The flags stay 0 for
// all but texts, and continued stays false for texts.
void TFFileEditor::EditTextFamily(int kind) {
    TQVEditing& editing = ItemEditing();
    TQVTextValues shown;
    float size = 0;
    uint8_t flags = 0;
    bool continued = false;
    if (kind == itText)
        editing.GetSelText(shown.Lines, shown.FontName, size, shown.Style, shown.Color, flags);
    else if (kind == itLyric)
        editing.GetSelLyric(shown.Lines, shown.FontName, size, shown.Style, shown.Color, continued);
    else
        editing.GetSelInscription(shown.Lines, shown.FontName, size, shown.Style, shown.Color, continued);
    // The dialog works in whole sizes: 9.6 shows as 10, and the whole number is what OK writes.
    shown.Size = static_cast<int>(std::lround(size));
    // Right to left is a text's flag; the lyric, inscription and name
    // writers keep no such bit.
    shown.InvertTextShown = kind == itText;
    shown.InvertText = flags & InvertTextBit;
    shown.ContinueShown = kind == itLyric;
    shown.Continue = continued;
    shown.NameInMemo = kind == itExpression;
    const auto answer = FHost.EntryDialogs().TextProperties(shown);
    if (!answer || RefuseItemValue(InRange(answer->Size, 1, 999))) return;
    const float newSize = static_cast<float>(answer->Size);
    if (kind == itText) {
        editing.SetSelText(answer->Lines, answer->FontName, newSize, answer->Style, answer->Color,
                           WithBit(flags, InvertTextBit, answer->InvertText));
    } else if (kind == itLyric) {
        editing.SetSelLyric(answer->Lines, answer->FontName, newSize, answer->Style, answer->Color, answer->Continue);
    } else {
        // The Continue box is offered for lyrics alone, so the value read from the item is written
        // back here, not the answer's.
        editing.SetSelInscription(answer->Lines, answer->FontName, newSize, answer->Style, answer->Color, continued);
    }
    // Runs after the write, so the style display is refreshed from the changed items.
    if (kind == itText || kind == itLyric) ShowSelectionStyle(true);
}

void TFFileEditor::AEditTextExecute() { EditTextFamily(itText); }
void TFFileEditor::AEditLyricExecute() { EditTextFamily(itLyric); }
void TFFileEditor::AEditInscriptionExecute() { EditTextFamily(itExpression); }
void TFFileEditor::AEditInstrumentNameExecute() { EditTextFamily(itPartName); }

void TFFileEditor::AEditImageExecute() {
    uint16_t width = 0, height = 0;
    uint8_t flags = 0;
    // Created before the read so that the getter has an object to fill. The dialog shares it, and
    // it remains the fallback when the answer brings no picture.
    auto picture = std::make_shared<TQVPicture>();
    ItemEditing().GetSelImage(width, height, flags, *picture);
    TQVImageValues shown;
    // Stored sides are in eighths: 800 shows as 100, and 100 is written as 800.
    shown.Width = width / 8;
    shown.Height = height / 8;
    shown.Center = flags & 128;
    shown.Stretch = flags & 64;
    shown.Transparent = flags & 32;
    shown.Picture = picture;
    const auto answer = FHost.EntryDialogs().ImageItemProperties(shown);
    if (!answer ||
        RefuseItemValue(InRange(answer->Width, 1, MaxImageSide) && InRange(answer->Height, 1, MaxImageSide)))
        return;
    const uint8_t newFlags = static_cast<uint8_t>((answer->Center ? 128 : 0) | (answer->Stretch ? 64 : 0) |
                                                  (answer->Transparent ? 32 : 0));
    // An answer without a picture keeps the one read above.
    ItemEditing().SetSelImage(static_cast<uint16_t>(answer->Width * 8), static_cast<uint16_t>(answer->Height * 8),
                              newFlags, answer->Picture ? *answer->Picture : *picture);
}

// --- chords and symbols from the selection -----------------------------------------------------

std::vector<TQVItem*> TFFileEditor::SelectedChordNotes() {
    std::vector<TQVItem*> notes;
    TQVWindow* window = GetActiveWindow();
    // No active window gives an empty list, the same result as a selection without notes, so
    // callers have one case to handle.
    if (!window) return notes;
    std::vector<TQVItem*> items;
    int minPage = 0;
    window->GetSelectedItems(items, minPage, Targets::Items);
    for (TQVItem* item : items) {
        if (item->ItemType() != itNote) continue;
        // Notes inside a grace group are passed over, so a grace note can neither start the chord
        // nor join it.
        const auto* owner = dynamic_cast<const TQVItem*>(item->Owner());
        if (owner && owner->ItemType() == itGraceGroup) continue;
        // The first note starts the chord; the others of its voice, tick
        // and measure join it.
        if (notes.empty() || (MeasureItem::VoiceCodeOf(item) == MeasureItem::VoiceCodeOf(notes.front()) &&
                              MeasureItem::StartOf(item) == MeasureItem::StartOf(notes.front()) &&
                              item->GetMeasure() == notes.front()->GetMeasure()))
            notes.push_back(item);
    }
    // The front note is the first suitable one in the window's selection order, and it decides
    // which voice, tick and measure the result describes.
    return notes;
}

namespace {

// The box of the symbol's objects, grown from an empty one.
struct TSymbolBox {
    // The inverted start values make the first Add set all four sides. This holds for coordinates
    // from 0 to 10000; beyond them the start values themselves would remain as a side.
    int Left = 10000, Top = 10000, Right = 0, Bottom = 0;
    void Add(int x, int y) {
        Left = std::min(Left, x);
        Top = std::min(Top, y);
        Right = std::max(Right, x);
        Bottom = std::max(Bottom, y);
    }
};

// The position fields of an object of the symbol: its top-left corner (a
// line's first end), and its other points (a line's second end, an arc's
// radial points); the width and height fields for the box.
struct TObjectFields {
    // These are positions of fields within a record, not coordinates; they are handed to I16 and
    // SetI16.
    size_t X, Y, Width, Height;
    std::vector<std::pair<size_t, size_t>> Points;
};

// Doubles as the filter for what a symbol can hold: a type without an entry gives nullopt and is
// left out.
std::optional<TObjectFields> FieldsOf(uint8_t type) {
    switch (type) {
    case itText: return TObjectFields{TextRec::X, TextRec::Y, TextRec::Width, TextRec::Height, {}};
    case itImage: return TObjectFields{ImageRec::X, ImageRec::Y, ImageRec::Width, ImageRec::Height, {}};
    // A line has no size fields, so the zeros are placeholders that must not be read; its second
    // end is listed as a point.
    case itLine: return TObjectFields{LineRec::X1, LineRec::Y1, 0, 0, {{LineRec::X2, LineRec::Y2}}};
    case itRectangle:
    case itEllipse: return TObjectFields{RectRec::X, RectRec::Y, RectRec::Width, RectRec::Height, {}};
    case itArc:
    case itPie:
    case itArcChord:
        return TObjectFields{ArcRec::X, ArcRec::Y, ArcRec::Width, ArcRec::Height,
                             {{ArcRec::StartX, ArcRec::StartY}, {ArcRec::EndX, ArcRec::EndY}}};
    default: return std::nullopt;
    }
}

} // namespace

// Works in two passes: the first collects the usable objects and their common box, the second
// moves copies so that the box starts at 0, 0. A rectangle at 100, 50 sized 40 x 20 and a line
// from 90, 60 to 150, 65 give the box 90, 50 to 150, 70. The rectangle moves to 10, 0, the line
// runs from 0, 10 to 60, 15, and the symbol is 60 x 20. The caller owns the result, which is null
// without a window or a usable object.
std::unique_ptr<TQVUserSymbol> TFFileEditor::SymbolFromSelection() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return nullptr;
    std::vector<TQVItem*> items;
    int minPage = 0;
    window->GetSelectedItems(items, minPage, Targets::PageObjects);
    std::vector<const TQVItem*> sources;
    TSymbolBox box;
    for (const TQVItem* item : items) {
        const auto fields = FieldsOf(item->ItemType());
        if (!fields) continue;
        sources.push_back(item);
        const TQVRecord& r = item->Data();
        const int x = r.I16(fields->X), y = r.I16(fields->Y);
        box.Add(x, y);
        // A line must take this branch, because its Width and Height entries are 0 and would read
        // an unrelated field.
        if (item->ItemType() == itLine)
            box.Add(r.I16(LineRec::X2), r.I16(LineRec::Y2));
        else
            box.Add(x + r.I16(fields->Width), y + r.I16(fields->Height));
    }
    // A selection of other objects only (a polyline ...) makes no symbol.
    if (sources.empty()) return nullptr;
    auto symbol = std::make_unique<TQVUserSymbol>();
    symbol->AddItemCopies(sources);
    // The shift is applied to the symbol's own copies, so the selected items on the page stay
    // where they are.
    for (int i = 0; i < symbol->Items().Count(); ++i) {
        TQVItem* copy = symbol->Items()[i];
        const auto fields = FieldsOf(copy->ItemType());
        if (!fields) continue;
        TQVRecord& r = copy->Data();
        r.SetI16(fields->X, static_cast<int16_t>(r.I16(fields->X) - box.Left));
        r.SetI16(fields->Y, static_cast<int16_t>(r.I16(fields->Y) - box.Top));
        // The further points move by the same offset as the corner; otherwise a line would change
        // its slope and an arc its angles.
        for (const auto& [px, py] : fields->Points) {
            r.SetI16(px, static_cast<int16_t>(r.I16(px) - box.Left));
            r.SetI16(py, static_cast<int16_t>(r.I16(py) - box.Top));
        }
    }
    symbol->SetSymbolSize(static_cast<int16_t>(box.Right - box.Left), static_cast<int16_t>(box.Bottom - box.Top));
    return symbol;
}

} // namespace qv
