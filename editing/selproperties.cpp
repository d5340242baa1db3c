// The properties the text-style toolbar and the Design palette read and set
// on the active window's selection: colours, fonts, music font and size,
// fill and pen, text alignment and orientation, page binding and anchoring
// page objects to the cursor.
//
// Every setter runs one modify command (undo kind 18): a text edited in
// place takes the change alone (colour, font, size, alignment); otherwise
// the selected measure-level items and then the selected page objects whose
// value differs are saved and written. A measure-level item is saved
// through its measure or column, a page object as an item.
#include "editing/editing.h"

#include "editing/commandframe.h"
#include "editing/markinsertion.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "model/undo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace qv {

namespace {

using TRanges = std::initializer_list<std::pair<int, int>>;

// Both ends of a pair count, so {50, 50} names the single type 50. An empty list matches nothing.
bool InRanges(uint8_t type, TRanges ranges) {
    for (const auto& [from, to] : ranges)
        if (type >= from && type <= to) return true;
    return false;
}

// The symbols that take colour, music font and size like any mark.
bool InSymbolSet(uint8_t t) {
    // A type added to this list gains colour, music font and size percent together, because
    // ColorField, IsMusicFontMark and ReadSizePercent all ask it. User symbols (160) fall into the
    // gap between 159 and 162, which is why those three name them separately.
    return InRanges(t, {{1, 4},     {6, 8},     {27, 28},   {40, 42},   {45, 46},   {50, 50},   {110, 118},
                        {120, 125}, {130, 133}, {135, 135}, {141, 143}, {149, 151}, {153, 159}, {162, 162},
                        {169, 173}, {175, 175}});
}

// The symbols that show a text in a font of their own.
bool InTextMarkSet(uint8_t t) {
    // FontStyleField and FontNameOf share this list, so that style and name are offered for the
    // same marks. The font size does not follow it: ReadFontSize and SizeTarget choose their marks
    // themselves.
    return InRanges(t, {{2, 2}, {4, 4}, {6, 6}, {27, 28}, {42, 42}, {85, 85}, {110, 110}, {122, 124}, {130, 130},
                        {153, 154}, {169, 172}});
}

// Gives null for an item that is no mark. Callers pair it with a type test before they use a
// MarkRec offset, since such an offset means nothing in the record of another class.
const TQVMark* AsMark(const TQVItem& item) { return dynamic_cast<const TQVMark*>(&item); }
TQVMark* AsMark(TQVItem& item) { return dynamic_cast<TQVMark*>(&item); }

// An item held by the score, a piece or a part: a page object.
bool SelIsPageObject(const TQVItem& item) {
    // An item without an owner fails all three casts, because a cast of a null pointer gives null,
    // and so does not count as a page object.
    TQVObject* owner = item.Owner();
    return dynamic_cast<TQVScore*>(owner) || dynamic_cast<TQVPiece*>(owner) || dynamic_cast<TQVPart*>(owner);
}

// The text or lyric-type text the window edits in place; nil when none.
TQVItem* EditedText(const TQVScoreView& view) {
    TQVItem* item = view.TextEditItem();
    if (!item) return nullptr;
    const uint8_t t = item->ItemType();
    // Any other item under edit counts as none, so ReadSelection and ApplyChange go on to the
    // selection instead of stopping at it.
    return t == itText || IsLyricType(t) ? item : nullptr;
}

// The measured widths the layout keeps of texts, page marks and lyrics go.
void ResetMeasuredWidth(TQVItem& item) {
    // A width measured under the old font, size, alignment or rotation would no longer fit, so the
    // setters of those call this after writing. Types that keep no width pass through untouched,
    // which spares the callers a type test.
    switch (item.ItemType()) {
    case itText: item.Data().SetU16(TextRec::Width, 0); break;
    case itPageMark: item.Data().SetU16(PageMarkRec::Width, 0); break;
    case itLyric: case itExpression: case itPartName: item.Data().SetU16(LyricRec::WidthCache, 0); break;
    default: break;
    }
}

// Where a page object's record keeps its page number (1-based, 0 on every
// page); 0 for types that have none.
size_t PageField(uint8_t type) {
    // The result is an offset into the item's record, not a page number, and 0 does duty as
    // "none". PageNumberOf shows the intended use: test the offset first, then read through it.
    switch (type) {
    case itOleObject: return OleRec::Page;
    case itText: return TextRec::Page;
    case itImage: return ImageRec::Page;
    case itLine: return LineRec::Page;
    case itRectangle: case itEllipse: return RectRec::Page;
    case itArc: case itPie: case itArcChord: return ArcRec::Page;
    case itPolyline: case itCurve: return PolylineRec::Page;
    case itPageMark: return PageMarkRec::Page;
    default: return 0;
    }
}

// The page an edited text is laid out again from.
int EditedTextPage(const TQVScoreView& view, const TQVItem& item) {
    // The page the text was laid out on comes first. The stored page number, and after it the
    // cursor's page, count only when there is no layout item or its page index is negative.
    if (item.LayoutItem) {
        const int page = CalcPageIndex(*item.LayoutItem);
        if (page >= 0) return page;
    }
    // Stored numbers start at 1 and the result at 0, so page 3 gives index 2. An object on every
    // page stores 0, which would give -1 and is raised to the first page.
    if (SelIsPageObject(item) && PageField(item.ItemType()) != 0)
        return std::max(0, item.Data().U16(PageField(item.ItemType())) - 1);
    return std::max(0, view.FCursorPage);
}

// --- reading ---------------------------------------------------------------

// Reads a property of an item (Page: it is a page object); false when the
// item does not have it.
template <class T> using TRead = std::function<bool(const TQVItem& item, bool page, T& value)>;

// The value of the edited text when one is edited in place (Edited), else
// of the last selected item that has the property.
template <class T> bool ReadSelection(TQVScore& score, bool edited, const TRead<T>& read, T& value) {
    // The command serves here for its view and its walk over the selection; nothing is saved or
    // marked as changed.
    TQVCommand command(score, UndoKind::ItemProperties);
    TQVScoreView* view = command.View();
    if (!view) return false;
    // An edited text has the last word: when it lacks the property the result is false, and the
    // selection is not asked in its place.
    if (TQVItem* item = edited ? EditedText(*view) : nullptr) {
        T own{};
        if (!read(*item, SelIsPageObject(*item), own)) return false;
        value = own;
        return true;
    }
    bool found = false;
    // Each hit overwrites the one before, so selected items holding 10, 12 and 14 in walk order
    // give 14. When no item has the property, the caller's variable keeps what it held.
    command.WalkEntries([&](TQVCalcItem& entry, int) {
        if (entry.Kind != CalcKind::Element || !entry.Item) return;
        T own{};
        if (!read(*entry.Item, SelIsPageObject(*entry.Item), own)) return;
        value = own;
        found = true;
    });
    return found;
}

// --- writing ---------------------------------------------------------------

struct TChange {
    // Whether the item has the property and needs the new value.
    std::function<bool(TQVItem& item, bool page)> Needs;
    // Writes the value (the item is saved already).
    std::function<void(TQVItem& item, bool page)> Write;
    // Layout entries that are no plain symbol of a score item (stems, beams,
    // bar lines); they save and write what they change themselves.
    std::function<void(TQVCommand& command, TQVCalcItem& entry, int page)> Entry;
    // The change alters the layout (else repaint only).
    bool Relayout = true;
    // A text edited in place takes the change alone.
    bool Edited = false;
};

// The result tells whether anything was changed; a refused command returns false before its view
// is used. There are two routes from here: an edited text is written without asking Needs, while
// each selected item has to pass Needs before it is saved and written.
bool ApplyChange(TQVScore& score, const TChange& change) {
    TQVCommand command(score, UndoKind::ItemProperties, nullptr, TQVCommand::EndC);
    if (command.Refused()) return false;
    TQVScoreView& view = *command.View();
    // This route returns early, so the rest of the selection keeps its values. Since Needs is not
    // asked, the Write function of any change with Edited set must itself cope with texts and
    // lyric-type texts.
    if (TQVItem* item = change.Edited ? EditedText(view) : nullptr) {
        // Saved and laid out again even when the value is the same.
        command.Save(item);
        change.Write(*item, SelIsPageObject(*item));
        if (item->ItemType() == itText)
            item->Data().SetU8(TextRec::Reserved32, 8);
        else
            item->Data().SetU8(LyricRec::Remeasure, 1);
        // The page is lowered whatever Relayout says, so even a colour change, which otherwise
        // just repaints, lays an edited text out again.
        command.LowerMinPage(EditedTextPage(view, *item));
        command.End();
        return true;
    }
    command.WalkEntries([&](TQVCalcItem& entry, int page) {
        // Stems, beams and bar lines arrive here, and so does an Element entry that has no item. A
        // handler must therefore test the kind itself and may not count on an item. Without a
        // handler the entry is skipped.
        if (entry.Kind != CalcKind::Element || !entry.Item) {
            if (change.Entry) change.Entry(command, entry, page);
            return;
        }
        TQVItem& item = *entry.Item;
        const bool pageObject = SelIsPageObject(item);
        if (!change.Needs(item, pageObject)) return;
        // Saving has to come before writing, or undo would keep the new value instead of the old
        // one.
        command.Save(&item);
        change.Write(item, pageObject);
        // The page comes from the walk, and a negative one counts as the first page. Changes that
        // leave the layout alone, such as colours, skip this step.
        if (change.Relayout) command.LowerMinPage(std::max(0, page));
    });
    // Asked while the command is still open, because End finishes it.
    const bool changed = command.Changed();
    command.End();
    return changed;
}

// A change of one field found by Field (nil: the item lacks it), compared
// by Equal.
template <class T>
TChange FieldChange(std::function<bool(const TQVItem&, bool, T&)> get, std::function<void(TQVItem&, bool)> write,
                    T value, bool relayout, bool edited) {
    TChange change;
    // The comparison uses the value as the getter reports it, not the raw field. Getter and new
    // value must therefore have the same form: SetTextAlign masks both with 0x30, and
    // SetSelFontScale passes both through EffectivePercent. Both are captured by copy, as the
    // function runs after this call has returned.
    change.Needs = [get, value](TQVItem& item, bool page) {
        T own{};
        return get(item, page, own) && !(own == value);
    };
    change.Write = std::move(write);
    change.Relayout = relayout;
    change.Edited = edited;
    return change;
}

// --- colour ------------------------------------------------------------------

// The colour field of an item; 0 when it has none. Setter: also bends.
size_t ColorField(const TQVItem& item, bool page, bool setter) {
    // Page objects are settled by a shorter list of their own. Drawn objects give 0 here although
    // their records hold colours; the Design palette reaches those through FigureFields.
    const uint8_t t = item.ItemType();
    if (page) {
        switch (t) {
        case itChordFrame: return FrameRec::Color;
        case itText: return TextRec::Color;
        case itPageMark: return PageMarkRec::Color;
        default: return 0;
        }
    }
    // A user symbol (160) keeps its colour in its own record like every mark.
    if ((InSymbolSet(t) || t == itUserSymbol) && AsMark(item)) return MarkRec::Color;
    if (IsNoteType(t)) return NoteRec::HeadColor;
    if (IsLyricType(t)) return LyricRec::Color;
    switch (t) {
    case itRest: return RestRec::Color;
    case itLiga: return LigaRec::Color;
    case itChordSymbol: return ChordRec::Color;
    case itChordFrame: return FrameRec::Color;
    case itText: return TextRec::Color;
    // Bends take a colour but do not report one, so with nothing but bends selected GetSelColor
    // returns false while SetSelColor still works on them.
    case itBend: return setter ? BendRec::Color : 0;
    default: return 0;
    }
}

// The stem colour of a note shown by a stem or beam entry.
void SetStemColor(TQVCommand& command, TQVItem* item, uint32_t color) {
    // The entry's item may be null or of another class, and the cast turns both into null. The
    // comparison keeps a note that is reached twice, through its stem and through a beam, from
    // being saved again once it has the new colour.
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note || note->Data().U32(NoteRec::StemColor) == color) return;
    command.Save(note);
    note->Data().SetU32(NoteRec::StemColor, color);
}

// --- fonts -------------------------------------------------------------------

// The font style field; 0 when the item has none. Setter: also voice
// numbers (175) and page marks.
size_t FontStyleField(const TQVItem& item, bool page, bool setter) {
    // A setter must pass the same flag when it tests an item and when it writes it. With the flag
    // missing in the write, a voice number would give 0 and the style would land on the first byte
    // of its record.
    const uint8_t t = item.ItemType();
    if (page) {
        switch (t) {
        case itChordFrame: return FrameRec::FontStyle;
        case itText: return TextRec::FontStyle;
        case itPageMark: return setter ? PageMarkRec::FontStyle : 0;
        default: return 0;
        }
    }
    if ((InTextMarkSet(t) || (setter && t == itVoiceNumber)) && AsMark(item)) return MarkRec::FontStyle;
    if (IsLyricType(t)) return LyricRec::FontStyle;
    switch (t) {
    case itChordSymbol: return ChordRec::FontStyle;
    case itChordFrame: return FrameRec::FontStyle;
    case itText: return TextRec::FontStyle;
    default: return 0;
    }
}

// The font name of an item; nil when it has none. Setter: also voice
// numbers (175).
std::string* FontNameOf(TQVItem& item, bool page, bool setter) {
    // The pointer leads into the item itself: a write through it changes the item at once, without
    // saving it, and it holds no longer than the item lives.
    const uint8_t t = item.ItemType();
    if (page) {
        if (t == itChordFrame) return &static_cast<TQVFrame&>(item).Text;
        if (t == itText) return &static_cast<TQVText&>(item).FontName;
        if (t == itPageMark) return &static_cast<TQVPageMark&>(item).FontName;
        return nullptr;
    }
    if (InTextMarkSet(t) || (setter && t == itVoiceNumber)) {
        TQVMark* mark = AsMark(item);
        if (!mark) return nullptr;
        // A tempo mark's text is its wording.
        return t == itTempo ? &mark->SecondText : &mark->Text;
    }
    // The member that holds the font name depends on the class: lyrics, frames and bends keep it
    // in Text, chords and texts in FontName. A new class has to be added here under whichever
    // member it uses.
    if (auto* lyric = dynamic_cast<TQVLyric*>(&item)) return &lyric->Text;
    if (auto* chord = dynamic_cast<TQVChord*>(&item)) return &chord->FontName;
    if (auto* frame = dynamic_cast<TQVFrame*>(&item)) return &frame->Text;
    if (auto* bend = dynamic_cast<TQVBend*>(&item)) return &bend->Text;
    if (auto* text = dynamic_cast<TQVText*>(&item)) return &text->FontName;
    return nullptr;
}

// The font size of an item the toolbar shows; false when it has none.
bool ReadFontSize(const TQVItem& item, bool page, float& size) {
    const uint8_t t = item.ItemType();
    // Texts are tested before the page flag because they carry a size both on a page and inside a
    // measure. Page marks count as page objects alone, and everything below the page test is
    // measure-level.
    if (t == itText) {
        size = static_cast<const TQVText&>(item).FontSize();
        return true;
    }
    if (t == itPageMark && page) {
        size = item.Data().U8(PageMarkRec::FontSize);
        return true;
    }
    if (page) return false;
    if (IsLyricType(t)) {
        size = static_cast<const TQVLyric&>(item).FontSize();
        return true;
    }
    if (t == itChordSymbol) {
        size = item.Data().U8(ChordRec::FontSize);
        return true;
    }
    const TQVMark* mark = AsMark(item);
    // A tempo mark keeps its size in TextSize, the other marks in FontSize. A raw 0 is passed on
    // as it is. If the default is 12 and the mark holds 0, GetSelFontSize shows 12, yet setting 12
    // still writes it, because the setter compares 12 with 0.
    if (mark && t == itTempo) {
        size = static_cast<float>(mark->TextSize());
        return true;
    }
    if (mark && InRanges(t, {{4, 4}, {27, 28}, {122, 124}, {170, 170}, {172, 172}})) {
        size = mark->FontSize();
        return true;
    }
    return false;
}

// The font size the setter writes; false for items it leaves.
bool SizeTarget(const TQVItem& item, bool page, float& size) {
    const uint8_t t = item.ItemType();
    if (t == itText || (page && t == itPageMark) || (!page && (IsLyricType(t) || t == itChordSymbol)))
        return ReadFontSize(item, page, size);
    if (page) return false;
    const TQVMark* mark = AsMark(item);
    if (mark && t == itTempo) return ReadFontSize(item, page, size);
    // Narrower than the list in ReadFontSize: apart from tempo marks, just octave lines and voltas
    // are written. Other marks may show a size in the toolbar that SetSelFontSize leaves as it is.
    if (!mark || (t != itOctaveLine && t != itVolta)) return false;
    size = mark->FontSize();
    return true;
}

// The size travels in two forms. Fields of one byte are held to 0 to 255, so 300 is stored as 255
// in a page mark or chord symbol, while texts, lyrics and marks receive the number as it was
// passed.
void WriteFontSize(TQVItem& item, bool page, int size) {
    const uint8_t t = item.ItemType();
    const uint8_t byte = static_cast<uint8_t>(std::clamp(size, 0, 255));
    if (auto* text = dynamic_cast<TQVText*>(&item)) {
        text->SetFontSize(static_cast<float>(size));
    } else if (t == itPageMark && page) {
        item.Data().SetU8(PageMarkRec::FontSize, byte);
    } else if (auto* lyric = dynamic_cast<TQVLyric*>(&item)) {
        lyric->SetFontSize(static_cast<float>(size));
        // A part name starts again at the system's start.
        if (t == itPartName) lyric->SetOffsetX(TQVViewStyle::vsAll, 0);
    } else if (t == itChordSymbol) {
        item.Data().SetU8(ChordRec::FontSize, byte);
    } else if (TQVMark* mark = AsMark(item)) {
        if (t == itTempo) mark->SetTextSize(size);
        else mark->SetFontSize(static_cast<float>(size));
    }
    ResetMeasuredWidth(item);
}

// --- music font and size percent ---------------------------------------------

bool IsMusicFontMark(uint8_t t) {
    // Starts from the symbol set, takes bar lines out, and adds block separators, the run from
    // glissando to lift, and user symbols.
    return (InSymbolSet(t) && t != itBarLine) || t == itBlockSeparator || (t >= itGlissando && t <= itLift) ||
           t == itUserSymbol;
}

// Getter and setter of the note style both use this function without a setter flag, so they reach
// exactly the same items, unlike those for colours and fonts.
size_t MusicFontField(const TQVItem& item, bool page) {
    if (page) return 0;
    const uint8_t t = item.ItemType();
    if (IsMusicFontMark(t) && AsMark(item)) return MarkRec::SymbolSet;
    if (IsNoteType(t)) return NoteRec::SymbolSet;
    if (t == itRest) return RestRec::SymbolSet;
    if (t == itLiga) return LigaRec::SymbolSet;
    return 0;
}

// A stored 0 and a stored 100 mean the same and compare as equal. The cast keeps the low eight
// bits, so 256 would come out as 0; SetSelFontScale clamps its number before it calls this.
uint8_t EffectivePercent(int percent) { return percent == 0 ? 100 : static_cast<uint8_t>(percent); }

// The size percent of an item (0 read as 100); Setter: the items the setter
// writes (more marks, tuplets and chord frames).
bool ReadSizePercent(const TQVItem& item, bool page, TQVViewStyle vs, bool setter, uint8_t& percent) {
    const uint8_t t = item.ItemType();
    // Chord frames are handled ahead of the page test because they occur both as page objects and
    // at measure level, and the setter scales them in either place.
    if (t == itChordFrame) {
        if (!setter) return false;
        percent = EffectivePercent(item.Data().U8(FrameRec::SizePercent));
        return true;
    }
    if (page) return false;
    if (IsNoteType(t) || t == itRest) {
        percent = EffectivePercent(item.Data().U8(IsNoteType(t) ? NoteRec::SizePercent : RestRec::SizePercent));
        return true;
    }
    const TQVMark* mark = AsMark(item);
    if (!mark) return false;
    const bool marks = t == itBlockSeparator || (t >= itGlissando && t <= itLift) || t == itUserSymbol;
    // The setter's test lets tuplets in, while the getter's shuts time signatures and bar lines
    // out. With just a time signature selected, GetSelFontScale finds nothing and gives 100 with a
    // false result.
    const bool symbol = setter ? InSymbolSet(t) || t == itTuplet : InSymbolSet(t) && t != itTimeSignature &&
                                                                        t != itBarLine;
    if (!marks && !symbol) return false;
    percent = EffectivePercent(mark->GetSizePercent(vs));
    return true;
}

// The view style matters to marks alone, which take their percent per style. Notes, rests and
// chord frames have a single byte for it. Items of other kinds are left unchanged.
void WriteSizePercent(TQVItem& item, TQVViewStyle vs, uint8_t percent) {
    const uint8_t t = item.ItemType();
    if (t == itChordFrame)
        item.Data().SetU8(FrameRec::SizePercent, percent);
    else if (IsNoteType(t))
        item.Data().SetU8(NoteRec::SizePercent, percent);
    else if (t == itRest)
        item.Data().SetU8(RestRec::SizePercent, percent);
    else if (TQVMark* mark = AsMark(item))
        mark->SetSizePercent(vs, percent);
}

// --- the Design palette ------------------------------------------------------

struct TSelFigureFields {
    // These are record offsets, not colours or styles. A 0 in FillColor or BrushStyle says that
    // the object has no fill, and the brush setters test for it.
    size_t LineColor = 0, PenStyle = 0, FillColor = 0, BrushStyle = 0;
};

// Pen and fill fields of a drawn object (no fill for lines); false for
// other items.
bool FigureFields(const TQVItem& item, TSelFigureFields& f) {
    // The struct is left as it came when the result is false. The Write functions for fill and
    // line colour ignore the result, which works because Needs has accepted the same item just
    // before.
    switch (item.ItemType()) {
    case itLine: f = {LineRec::LineColor, LineRec::PenStyle, 0, 0}; return true;
    case itRectangle: case itEllipse:
        f = {RectRec::LineColor, RectRec::PenStyle, RectRec::FillColor, RectRec::BrushStyle};
        return true;
    case itArc: case itPie: case itArcChord:
        f = {ArcRec::LineColor, ArcRec::PenStyle, ArcRec::FillColor, ArcRec::BrushStyle};
        return true;
    case itPolyline: case itCurve:
        f = {PolylineRec::LineColor, PolylineRec::PenStyle, PolylineRec::FillColor, PolylineRec::BrushStyle};
        return true;
    default: return false;
    }
}

// The measure column a bar-line entry closes, made when missing; the made
// columns go into the step as inserted ones, a present one is saved once.
TQVColumn* BarLineColumn(TQVCommand& command, const TQVCalcItem& entry) {
    const TQVColumnLayout* layout = entry.Column();
    TQVPiece* piece = layout && layout->System ? layout->System->Piece : nullptr;
    if (!piece) return nullptr;
    // The old count has to be taken before EnsureColumn, as it separates present columns from made
    // ones. With 3 columns before and 6 after, columns 3, 4 and 5 are recorded as inserted.
    const int before = piece->GetColumnCount();
    TQVColumn* column = piece->EnsureColumn(layout->Index);
    for (int c = before; c < piece->GetColumnCount(); ++c)
        command.Frame().Inserted(piece->GetColumn(c));
    // A column made just now has no earlier state to keep and is already recorded as inserted, so
    // the save is meant for one that was there before.
    if (column && column->ColumnIndex() < before) command.Frame().Save(column);
    return column;
}

// A column byte of the selected bar lines.
std::function<void(TQVCommand&, TQVCalcItem&, int)> BarLineChange(size_t field, uint8_t value) {
    // Field and value are captured by copy, because the function runs later, during the walk in
    // ApplyChange. Stems and beams also arrive there and are turned away by the kind test.
    return [field, value](TQVCommand& command, TQVCalcItem& entry, int page) {
        if (entry.Kind != CalcKind::BarLine) return;
        const TQVColumnLayout* layout = entry.Column();
        TQVPiece* piece = layout && layout->System ? layout->System->Piece : nullptr;
        if (!piece) return;
        // The present column is looked up before BarLineColumn is called, so a bar line that
        // already has the value neither makes columns nor saves one. A missing column goes on to
        // be made, whatever the value is.
        const TQVColumn* present = piece->GetColumn(layout->Index);
        if (present && present->Data().U8(field) == value) return;
        TQVColumn* column = BarLineColumn(command, entry);
        if (!column) return;
        column->Data().SetU8(field, value);
        // The column was saved or recorded through the command's frame and not through the
        // command's own Save, so the change is reported here.
        command.MarkChanged();
        command.LowerMinPage(std::max(0, page));
    };
}

// --- page objects --------------------------------------------------------------

// The list of page objects that holds an item: the score's, a piece's or a
// part's.
struct TObjectList {
    TQVScore* Score = nullptr;
    TQVPiece* Piece = nullptr;
    TQVPart* Part = nullptr;

    explicit TObjectList(TQVObject* owner)
        : Score(dynamic_cast<TQVScore*>(owner)), Piece(dynamic_cast<TQVPiece*>(owner)),
          Part(dynamic_cast<TQVPart*>(owner)) {}
    // The functions below fall through to Score without testing it, so this must be true before
    // any of them is called. An owner of another class, or none, leaves all three pointers null.
    bool Valid() const { return Score || Piece || Part; }
    int Count() const {
        return Part ? Part->GetItemCount() : Piece ? Piece->GetItemCount() : Score->GetItemCount();
    }
    TQVItem* Get(int index) const {
        return Part ? Part->GetItem(index) : Piece ? Piece->GetItem(index) : Score->GetItem(index);
    }
    int IndexOf(const TQVItem* item) const {
        return Part ? Part->IndexOfItem(item) : Piece ? Piece->IndexOfItem(item) : Score->IndexOfItem(item);
    }
    void Move(int from, int to) const {
        if (Part)
            Part->MoveItem(from, to);
        else if (Piece)
            Piece->MoveItem(from, to);
        else
            Score->MoveItem(from, to);
    }
};

// The page number of a list entry (0 for entries without one).
int PageNumberOf(const TQVItem* item) {
    // A null entry and a type without a page field both give 0, the same as an object on every
    // page. PlaceInList therefore steps past them when it looks for a higher page.
    const size_t field = item ? PageField(item->ItemType()) : 0;
    return field ? item->Data().U16(field) : 0;
}

// Moves an item within the list that holds it: to the front (objects on
// every page), or before the first other object whose page number is above
// its own.
void PlaceInList(TQVItem& item) {
    // The place is worked out from the item's current page number, so a new number must be written
    // before this is called.
    const TObjectList list(item.Owner());
    if (!list.Valid()) return;
    const int from = list.IndexOf(&item);
    if (from < 0) return;
    const int page = PageNumberOf(&item);
    int to = 0;
    if (page != 0) {
        // The item itself is skipped, so the count is its index with the item taken out. With
        // others on pages 0, 1 and 3 and the item on page 2, two are passed and the item goes to
        // index 2, ahead of page 3. Objects on the same page are passed as well, so the item lands
        // behind them.
        for (int i = 0; i < list.Count(); ++i) {
            const TQVItem* other = list.Get(i);
            if (other == &item) continue;
            if (PageNumberOf(other) > page) break;
            ++to;
        }
    }
    list.Move(from, std::min(to, list.Count() - 1));
}

// Where a drawn object or text keeps its tick and staff-and-voice byte
// once it is held by a measure.
bool TickFields(uint8_t type, size_t& tick, size_t& voiceByte) {
    // The two outputs are record offsets and are set just when the result is true, so the caller
    // has to check it before writing through them.
    switch (type) {
    case itText: tick = TextRec::Tick; voiceByte = TextRec::StaffVoice; return true;
    case itImage: tick = ImageRec::Tick; voiceByte = ImageRec::StaffVoice; return true;
    case itLine: tick = LineRec::Tick; voiceByte = LineRec::StaffVoice; return true;
    case itRectangle: case itEllipse: tick = RectRec::Tick; voiceByte = RectRec::StaffVoice; return true;
    case itArc: case itPie: case itArcChord: tick = ArcRec::Tick; voiceByte = ArcRec::StaffVoice; return true;
    case itPolyline: case itCurve: tick = PolylineRec::Tick; voiceByte = PolylineRec::StaffVoice; return true;
    default: return false;
    }
}

// Positions and ticks are kept in signed 16-bit fields. Clamping turns 40000 into 32767, where a
// bare cast would wrap it to -25536 and throw the object to the other side.
int16_t Clamp16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// The object's page position (read in view style Vs) as offsets from the
// cursor, written into both view copies.
void AnchorPosition(const TQVScoreView& view, TQVItem& item, TQVViewStyle vs) {
    auto anchored = [&](int x, int y) { return view.PageToCursorAnchor(TQVPoint{x, y}); };
    // The position is read in the one style that is on show but written for all of them, so an
    // object placed differently in another view takes over the offset seen here.
    const TQVViewStyle all = TQVViewStyle::vsAll;
    if (auto* text = dynamic_cast<TQVText*>(&item)) {
        const TQVPoint p = anchored(text->GetX(vs), text->GetY(vs));
        text->SetX(all, Clamp16(p.X));
        text->SetY(all, Clamp16(p.Y));
    } else if (auto* image = dynamic_cast<TQVImage*>(&item)) {
        const TQVPoint p = anchored(image->GetX(vs), image->GetY(vs));
        image->SetX(all, Clamp16(p.X));
        image->SetY(all, Clamp16(p.Y));
    } else if (auto* line = dynamic_cast<TQVLine*>(&item)) {
        const TQVPoint p1 = anchored(line->GetX1(vs), line->GetY1(vs));
        const TQVPoint p2 = anchored(line->GetX2(vs), line->GetY2(vs));
        line->SetX1(all, Clamp16(p1.X));
        line->SetY1(all, Clamp16(p1.Y));
        line->SetX2(all, Clamp16(p2.X));
        line->SetY2(all, Clamp16(p2.Y));
    } else if (auto* box = dynamic_cast<TQVBoxItem*>(&item)) {
        const TQVPoint p = anchored(box->GetX(vs), box->GetY(vs));
        box->SetX(all, Clamp16(p.X));
        box->SetY(all, Clamp16(p.Y));
        // An arc has a box and two further points in its record, which are kept without a view
        // style. They need the same conversion, or they would remain page coordinates while the
        // box became an offset from the cursor.
        if (dynamic_cast<TQVArc*>(&item)) {
            TQVRecord& r = item.Data();
            const TQVPoint start = anchored(r.I16(ArcRec::StartX), r.I16(ArcRec::StartY));
            const TQVPoint end = anchored(r.I16(ArcRec::EndX), r.I16(ArcRec::EndY));
            r.SetI16(ArcRec::StartX, Clamp16(start.X));
            r.SetI16(ArcRec::StartY, Clamp16(start.Y));
            r.SetI16(ArcRec::EndX, Clamp16(end.X));
            r.SetI16(ArcRec::EndY, Clamp16(end.Y));
        }
    }
}

} // namespace

// --- the text-style toolbar ------------------------------------------------------

bool TQVEditing::GetSelColor(uint32_t& color) {
    // The output is written on success alone, so callers must look at the result before they use
    // the colour. The same holds for the style, name, size and note style getters below.
    return ReadSelection<uint32_t>(
        FScore, true,
        [](const TQVItem& item, bool page, uint32_t& value) {
            const size_t field = ColorField(item, page, false);
            if (!field) return false;
            value = item.Data().U32(field);
            return true;
        },
        color);
}

// The two flags at the end of the call say that a repaint is enough and that a text edited in
// place takes the colour alone.
bool TQVEditing::SetSelColor(uint32_t color) {
    TChange change = FieldChange<uint32_t>(
        [](const TQVItem& item, bool page, uint32_t& value) {
            const size_t field = ColorField(item, page, true);
            if (!field) return false;
            value = item.Data().U32(field);
            return true;
        },
        [color](TQVItem& item, bool page) { item.Data().SetU32(ColorField(item, page, true), color); }, color, false,
        true);
    // A stem entry leads to one note, a beam entry to the notes of its members, and each gets its
    // stem colour set. The head colour is a separate field, written through ColorField when the
    // note itself is among the selected items.
    change.Entry = [color](TQVCommand& command, TQVCalcItem& entry, int) {
        if (entry.Kind == CalcKind::Stem) {
            SetStemColor(command, entry.Item, color);
        } else if (entry.Kind == CalcKind::Beam) {
            for (TQVCalcItem* member : entry.Members)
                if (member) SetStemColor(command, member->Item, color);
        }
    };
    return ApplyChange(FScore, change);
}

bool TQVEditing::GetSelFontStyle(uint8_t& style) {
    return ReadSelection<uint8_t>(
        FScore, true,
        [](const TQVItem& item, bool page, uint8_t& value) {
            const size_t field = FontStyleField(item, page, false);
            if (!field) return false;
            value = item.Data().U8(field);
            return true;
        },
        style);
}

// The style byte is replaced as a whole and not merged with what the item holds. The kept width is
// cleared in the same step, since the text may run wider or narrower in the new style.
bool TQVEditing::SetSelFontStyle(uint8_t style) {
    return ApplyChange(FScore, FieldChange<uint8_t>(
                                   [](const TQVItem& item, bool page, uint8_t& value) {
                                       const size_t field = FontStyleField(item, page, true);
                                       if (!field) return false;
                                       value = item.Data().U8(field);
                                       return true;
                                   },
                                   [style](TQVItem& item, bool page) {
                                       item.Data().SetU8(FontStyleField(item, page, true), style);
                                       ResetMeasuredWidth(item);
                                   },
                                   style, true, true));
}

bool TQVEditing::GetSelFontName(std::string& name) {
    return ReadSelection<std::string>(
        FScore, true,
        [](const TQVItem& item, bool page, std::string& value) {
            // The const is cast away because FontNameOf also serves the setter and hands out a
            // pointer that can be written through. Here the name is just copied.
            const std::string* own = FontNameOf(const_cast<TQVItem&>(item), page, false);
            if (!own) return false;
            value = *own;
            return true;
        },
        name);
}

bool TQVEditing::SetSelFontName(const std::string& name) {
    return ApplyChange(FScore, FieldChange<std::string>(
                                   [](const TQVItem& item, bool page, std::string& value) {
                                       // The write below uses the pointer from FontNameOf without
                                       // testing it for null. For selected items it relies on this
                                       // test, made with the same setter flag, having found a
                                       // name.
                                       const std::string* own = FontNameOf(const_cast<TQVItem&>(item), page, true);
                                       if (!own) return false;
                                       value = *own;
                                       return true;
                                   },
                                   [name](TQVItem& item, bool page) {
                                       *FontNameOf(item, page, true) = name;
                                       ResetMeasuredWidth(item);
                                   },
                                   name, true, true));
}

bool TQVEditing::GetSelFontSize(float& size) {
    const TQVScore& score = FScore;
    return ReadSelection<float>(
        FScore, true,
        [&score](const TQVItem& item, bool page, float& value) {
            if (!ReadFontSize(item, page, value)) return false;
            // A tempo mark without a size of its own shows the size it is drawn at.
            if (const TQVMark* mark = AsMark(item); mark && item.ItemType() == itTempo)
                value = static_cast<float>(TempoTextSize(score, *mark));
            return true;
        },
        size);
}

int TempoTextSize(const TQVScore& score, const TQVMark& mark) {
    // A size of the mark's own wins. Otherwise the score's text font table decides: with 0 in the
    // mark and 14 in the table the result is 14, with 9 in the mark it is 9. A table too short to
    // hold the entry gives 0.
    if (mark.TextSize() != 0) return mark.TextSize();
    const auto& fonts = score.TextFonts();
    return fonts.size() > TempoTextFont ? fonts[TempoTextFont].Size : 0;
}

// SizeTarget is the getter, so it also decides which items are touched. The comparison is made on
// floats: a selected text at 10.5 is written when 10 is asked for, one at exactly 10 is left
// alone.
bool TQVEditing::SetSelFontSize(int size) {
    return ApplyChange(FScore, FieldChange<float>(SizeTarget,
                                                  [size](TQVItem& item, bool page) { WriteFontSize(item, page, size); },
                                                  static_cast<float>(size), true, true));
}

// The edited text is not asked here, so notes, rests and marks in the selection answer even while
// a text is open for editing.
bool TQVEditing::GetSelNoteStyle(uint8_t& musicFont) {
    return ReadSelection<uint8_t>(
        FScore, false,
        [](const TQVItem& item, bool page, uint8_t& value) {
            const size_t field = MusicFontField(item, page);
            if (!field) return false;
            value = item.Data().U8(field);
            return true;
        },
        musicFont);
}

bool TQVEditing::SetSelNoteStyle(int musicFont) {
    // Clamped ahead of the comparison, so the number compared is the number stored: -1 becomes 0
    // and 300 becomes 255.
    const auto font = static_cast<uint8_t>(std::clamp(musicFont, 0, 255));
    return ApplyChange(FScore, FieldChange<uint8_t>(
                                   [](const TQVItem& item, bool page, uint8_t& value) {
                                       const size_t field = MusicFontField(item, page);
                                       if (!field) return false;
                                       value = item.Data().U8(field);
                                       return true;
                                   },
                                   [font](TQVItem& item, bool page) {
                                       item.Data().SetU8(MusicFontField(item, page), font);
                                   },
                                   font, true, false));
}

bool TQVEditing::GetSelFontScale(uint8_t& percent) {
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    uint8_t value = 100;
    const bool found = ReadSelection<uint8_t>(
        FScore, false,
        [vs](const TQVItem& item, bool page, uint8_t& own) { return ReadSizePercent(item, page, vs, false, own); },
        value);
    // Unlike the other getters, this one writes its output in either case; 100 stands in when
    // nothing in the selection has a percent.
    percent = found ? value : 100;
    return found;
}

bool TQVEditing::SetSelFontScale(int percent) {
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    // The number is stored as clamped but compared as EffectivePercent gives it. With 0 asked for,
    // items at 0 or 100 are left alone, while one at 80 gets the 0 and reads back as 100.
    const auto stored = static_cast<uint8_t>(std::clamp(percent, 0, 255));
    return ApplyChange(
        FScore, FieldChange<uint8_t>(
                    [vs](const TQVItem& item, bool page, uint8_t& own) {
                        return ReadSizePercent(item, page, vs, true, own);
                    },
                    [vs, stored](TQVItem& item, bool) { WriteSizePercent(item, vs, stored); },
                    EffectivePercent(stored), true, false));
}

// --- the Design palette ------------------------------------------------------

void TQVEditing::SetSelBrushColor(uint32_t color) {
    // The page flag is ignored, so drawn objects on a page and in a measure are treated alike.
    // Lines have no fill offset and are passed over. The offsets are looked up again for the write
    // because they differ from type to type.
    ApplyChange(FScore, FieldChange<uint32_t>(
                            [](const TQVItem& item, bool, uint32_t& value) {
                                TSelFigureFields f;
                                if (!FigureFields(item, f) || !f.FillColor) return false;
                                value = item.Data().U32(f.FillColor);
                                return true;
                            },
                            [color](TQVItem& item, bool) {
                                TSelFigureFields f;
                                FigureFields(item, f);
                                item.Data().SetU32(f.FillColor, color);
                            },
                            color, false, false));
}

// Just the style byte changes; the fill colour in the same record is kept.
void TQVEditing::SetSelBrushStyle(uint8_t style) {
    ApplyChange(FScore, FieldChange<uint8_t>(
                            [](const TQVItem& item, bool, uint8_t& value) {
                                TSelFigureFields f;
                                if (!FigureFields(item, f) || !f.BrushStyle) return false;
                                value = item.Data().U8(f.BrushStyle);
                                return true;
                            },
                            [style](TQVItem& item, bool) {
                                TSelFigureFields f;
                                FigureFields(item, f);
                                item.Data().SetU8(f.BrushStyle, style);
                            },
                            style, false, false));
}

// No test for a zero offset is needed, as every type FigureFields accepts has a line colour.
void TQVEditing::SetSelLineColor(uint32_t color) {
    ApplyChange(FScore, FieldChange<uint32_t>(
                            [](const TQVItem& item, bool, uint32_t& value) {
                                TSelFigureFields f;
                                if (!FigureFields(item, f)) return false;
                                value = item.Data().U32(f.LineColor);
                                return true;
                            },
                            [color](TQVItem& item, bool) {
                                TSelFigureFields f;
                                FigureFields(item, f);
                                item.Data().SetU32(f.LineColor, color);
                            },
                            color, false, false));
}

void TQVEditing::SetSelLineStyle(uint8_t style) {
    TChange change;
    // Built by hand and not through FieldChange, because FieldChange would drop marks and slurs
    // that already hold the style, and these are to be accepted regardless. Drawn objects are
    // compared as usual.
    change.Needs = [style](TQVItem& item, bool) {
        const uint8_t t = item.ItemType();
        // Line marks and slurs are written and laid out again whatever they hold.
        if (AsMark(item) && InRanges(t, {{7, 7}, {110, 110}, {118, 118}, {123, 123}, {130, 130}, {155, 159},
                                         {169, 172}}))
            return true;
        if (t == itLiga) return true;
        TSelFigureFields f;
        return FigureFields(item, f) && item.Data().U8(f.PenStyle) != style;
    };
    // The order of the tests matches Needs: a mark that gets this far is one of the listed line
    // marks, so its LineStyle field applies.
    change.Write = [style](TQVItem& item, bool) {
        TSelFigureFields f;
        if (AsMark(item))
            item.Data().SetU8(MarkRec::LineStyle, style);
        else if (item.ItemType() == itLiga)
            item.Data().SetU8(LigaRec::LineStyle, style);
        else if (FigureFields(item, f))
            item.Data().SetU8(f.PenStyle, style);
    };
    // Bar lines keep their style in the measure column and come in as layout entries, so they need
    // this handler. Relayout stays at its default of true, so a new pen style lays the pages out
    // again, which the colour setters do not.
    change.Entry = BarLineChange(ColumnRec::FrameLineStyle, style);
    ApplyChange(FScore, change);
}

void TQVEditing::SetSelLineWidth(int width) {
    const auto value = static_cast<float>(width);
    TChange change = FieldChange<float>(
        [](const TQVItem& item, bool, float& own) {
            const uint8_t t = item.ItemType();
            if (t == itLiga) {
                own = item.Data().Single(LigaRec::LineWidth);
                return true;
            }
            // One cast covers whatever derives from TQVPenItem, so no list of drawn types has to
            // be kept here.
            if (const auto* pen = dynamic_cast<const TQVPenItem*>(&item)) {
                own = pen->LineWidth();
                return true;
            }
            const TQVMark* mark = AsMark(item);
            // These marks keep their line width in the field that FontSize reads. Types 123, 170
            // and 172 are also in the list of ReadFontSize, so a width set here changes the font
            // size the toolbar shows for them.
            if (mark && InRanges(t, {{110, 110}, {118, 118}, {123, 123}, {130, 130}, {169, 170}, {172, 172}})) {
                own = mark->FontSize();
                return true;
            }
            return false;
        },
        [value](TQVItem& item, bool) {
            if (item.ItemType() == itLiga)
                item.Data().SetSingle(LigaRec::LineWidth, value);
            else if (auto* pen = dynamic_cast<TQVPenItem*>(&item))
                pen->SetLineWidth(value);
            else if (TQVMark* mark = AsMark(item))
                mark->SetFontSize(value);
        },
        value, true, false);
    // The column has one byte for the width, so it is held to 0 to 255, while slurs, drawn objects
    // and marks take the number as it was passed.
    change.Entry = BarLineChange(ColumnRec::FrameLineWidth, static_cast<uint8_t>(std::clamp(width, 0, 255)));
    ApplyChange(FScore, change);
}

void TQVEditing::SetSelPointStyle(int style) {
    const auto caps = static_cast<uint8_t>(std::clamp(style, 0, 255));
    ApplyChange(FScore, FieldChange<uint8_t>(
                            [](const TQVItem& item, bool, uint8_t& value) {
                                // Plain lines are the one type with this property here; polylines,
                                // curves and line marks are left alone.
                                if (item.ItemType() != itLine) return false;
                                value = item.Data().U8(LineRec::Caps);
                                return true;
                            },
                            [caps](TQVItem& item, bool) { item.Data().SetU8(LineRec::Caps, caps); }, caps, true,
                            false));
}

void TQVEditing::SetTextAlign(uint8_t align) {
    // Two bits of the flags byte carry the alignment, and other bits in the argument are dropped.
    // Asking for 0x25 gives 0x20; on a byte of 0x93 the old pair is cleared to 0x83 and the result
    // is 0xA3, so the remaining flags survive.
    const uint8_t bits = align & 0x30;
    auto field = [](const TQVItem& item) -> size_t {
        if (item.ItemType() == itText) return TextRec::DrawFlags;
        if (IsLyricType(item.ItemType())) return LyricRec::ViewFlags;
        return 0;
    };
    ApplyChange(FScore, FieldChange<uint8_t>(
                            [field](const TQVItem& item, bool, uint8_t& value) {
                                if (!field(item)) return false;
                                // Masked like the new value, so that differences in the other
                                // flags do not make an item look changed.
                                value = item.Data().U8(field(item)) & 0x30;
                                return true;
                            },
                            [field, bits](TQVItem& item, bool) {
                                TQVRecord& r = item.Data();
                                r.SetU8(field(item), static_cast<uint8_t>((r.U8(field(item)) & ~0x30) | bits));
                                ResetMeasuredWidth(item);
                            },
                            bits, true, true));
}

void TQVEditing::SetSelTextRotation(int angle) {
    // The remainder of a negative number is negative in C++, so a full turn is added before the
    // second remainder: -90 becomes 270, 450 becomes 90 and 360 becomes 0. The field is unsigned
    // and needs the result in 0 to 359.
    const auto degrees = static_cast<uint16_t>(((angle % 360) + 360) % 360);
    auto field = [](const TQVItem& item) -> size_t {
        if (item.ItemType() == itText) return TextRec::Angle;
        if (IsLyricType(item.ItemType())) return LyricRec::Rotation;
        return 0;
    };
    // The last flag is false, so a text open for editing is not singled out and the rotation goes
    // to the selected items.
    ApplyChange(FScore, FieldChange<uint16_t>(
                            [field](const TQVItem& item, bool, uint16_t& value) {
                                if (!field(item)) return false;
                                value = item.Data().U16(field(item));
                                return true;
                            },
                            [field, degrees](TQVItem& item, bool) {
                                item.Data().SetU16(field(item), degrees);
                                ResetMeasuredWidth(item);
                            },
                            degrees, true, false));
}

void TQVEditing::SetSelPageBinding(bool allPages) {
    TQVCommand command(FScore, UndoKind::ItemProperties, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    // The cursor's page counts from 0 and the stored one from 1, so page index 4 is stored as 5. A
    // negative cursor page binds to page 1.
    const int cursorPage = std::max(0, command.View()->FCursorPage) + 1;
    command.WalkEntries([&](TQVCalcItem& entry, int) {
        TQVItem* item = entry.Item;
        if (!item || !SelIsPageObject(*item)) return;
        const uint8_t t = item->ItemType();
        if (t != itOleObject && !(t >= itText && t <= itCurve) &&
            !(t == itPageMark && item->Data().U8(PageMarkRec::Placement) != 0))
            return;
        const size_t field = PageField(t);
        const int page = item->Data().U16(field);
        // Skips objects that are already bound the way that is asked for. An object on page 3 thus
        // stays there when a single page is wanted, even with the cursor on page 5; just those on
        // every page are given the cursor's page.
        if (allPages == (page == 0)) return;
        item->Data().SetU16(field, static_cast<uint16_t>(allPages ? 0 : std::min(cursorPage, 0xFFFF)));
        // Has to follow the write of the page number, since the new place in the list depends on
        // it.
        PlaceInList(*item);
        command.MarkChanged();
        // Layout starts from the first page in both directions, because an object on every page
        // also shows there.
        command.LowerMinPage(0);
    });
    command.End();
}

void TQVEditing::AnchorSelToCursor() {
    TQVCommand command(FScore, UndoKind::ItemProperties, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    TQVScoreView& view = *command.View();
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    TQVMeasure* measure = nullptr;
    command.WalkEntries([&](TQVCalcItem& entry, int) {
        TQVItem* item = entry.Item;
        if (!item || !SelIsPageObject(*item) || item->ItemType() < itText || item->ItemType() > itCurve) return;
        // Asked for at the first fitting object, so a selection without one does not bring a
        // measure into being. Later objects in the walk share the same measure.
        if (!measure) measure = FScore.EnsureMeasure(-1, -1, -1);
        TQVPart* part = FScore.GetActivePart();
        if (!measure || !part) return;
        // The conversion may be made once per object. After it the measure owns the item, so
        // SelIsPageObject is false and an item met a second time in the walk is passed over.
        AnchorPosition(view, *item, vs);
        size_t tick = 0, voiceByte = 0;
        if (TickFields(item->ItemType(), tick, voiceByte)) {
            item->Data().SetI16(tick, Clamp16(view.FCursorTick));
            // The staff goes into the upper four bits and the lower four are left at 0: staff 3
            // gives 0x30, and a negative staff counts as staff 0.
            item->Data().SetU8(voiceByte, static_cast<uint8_t>((std::max(0, view.FCursorStaff) & 15) << 4));
        }
        // Out of the list that held it, into the measure's.
        item->SetOwner(measure);
        item->VoiceRef = MarkInsertion::CursorKey(FScore, view, *part);
        command.MarkChanged();
        command.LowerMinPage(std::max(0, view.FCursorPage));
    });
    command.End();
}

bool TQVEditing::SelectionHasType(int typeFrom, int typeTo) {
    // Without an active window nothing is selected and the answer is false.
    TQVScoreView* view = FScore.GetActiveWindow();
    return view && view->SelectionHasType(typeFrom, typeTo);
}

} // namespace qv
