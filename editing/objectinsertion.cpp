// Free objects, texts, sounds and MIDI events made at the cursor.
//
// Texts and drawn objects go where the score's attach mode says: onto the
// page (a page object of the score, the cursor's piece or the active part,
// by the view style), into the cursor's measure, or, for texts, into the
// cursor's measure column. Objects held by a measure or column take the
// cursor tick and the cursor's staff and voice; page objects take the
// cursor's page and keep their list in page order.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/sound.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <string>

namespace qv {

using namespace MarkInsertion;

namespace {

// A clear pen draws nothing; drawn objects store it as a solid one.
constexpr uint8_t ClearPen = 5;

int16_t InsertionClamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t ClampU16(int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

int16_t Rounded(float value) {
    return InsertionClamp16(Round(value));
}

uint8_t StoredPenStyle(uint8_t penStyle) {
    return penStyle == ClearPen ? 0 : penStyle;
}

// Where a figure's record keeps its pen and its fill.
struct TFigureFields {
    size_t LineColor, PenStyle, FillColor, BrushStyle;
};

constexpr TFigureFields RectFields{RectRec::LineColor, RectRec::PenStyle, RectRec::FillColor, RectRec::BrushStyle};
constexpr TFigureFields ArcFields{ArcRec::LineColor, ArcRec::PenStyle, ArcRec::FillColor, ArcRec::BrushStyle};
constexpr TFigureFields PolylineFields{PolylineRec::LineColor, PolylineRec::PenStyle, PolylineRec::FillColor,
                                       PolylineRec::BrushStyle};

void SetPenAndFill(TQVRecord& data, const TFigureFields& at, uint32_t penColor, uint8_t penStyle,
                   uint32_t fillColor, uint8_t fillStyle) {
    data.SetI32(at.LineColor, static_cast<int32_t>(penColor));
    data.SetU8(at.PenStyle, StoredPenStyle(penStyle));
    data.SetI32(at.FillColor, static_cast<int32_t>(fillColor));
    data.SetU8(at.BrushStyle, fillStyle);
}

uint8_t VoiceByteOfCursor(const TQVScoreView& view) {
    return static_cast<uint8_t>(((std::max(0, view.FCursorStaff) & 15) << 4) |
                                (std::max(0, view.FCursorVoice) & 15));
}

// Where the record of an object placed in a measure or column keeps its
// tick (16-bit) and its staff-and-voice byte.
bool TickOffsets(uint8_t type, size_t& tick, size_t& voiceByte) {
    switch (type) {
    case itText:
        tick = TextRec::Tick;
        voiceByte = TextRec::StaffVoice;
        return true;
    case itImage:
        tick = ImageRec::Tick;
        voiceByte = ImageRec::StaffVoice;
        return true;
    case itLine:
        tick = LineRec::Tick;
        voiceByte = LineRec::StaffVoice;
        return true;
    case itRectangle:
    case itEllipse:
        tick = RectRec::Tick;
        voiceByte = RectRec::StaffVoice;
        return true;
    case itArc:
    case itPie:
    case itArcChord:
        tick = ArcRec::Tick;
        voiceByte = ArcRec::StaffVoice;
        return true;
    case itPolyline:
    case itCurve:
        tick = PolylineRec::Tick;
        voiceByte = PolylineRec::StaffVoice;
        return true;
    default:
        return false;
    }
}

// Where the record of a page object keeps its page number (0: every page).
size_t PageOffset(uint8_t type) {
    switch (type) {
    case itText:
        return TextRec::Page;
    case itImage:
        return ImageRec::Page;
    case itLine:
        return LineRec::Page;
    case itRectangle:
    case itEllipse:
        return RectRec::Page;
    case itArc:
    case itPie:
    case itArcChord:
        return ArcRec::Page;
    case itPolyline:
    case itCurve:
        return PolylineRec::Page;
    case itChordFrame:
        return FrameRec::Page;
    default:
        return PageMarkRec::Page;
    }
}

// The page-object list of the view style: the active part's in the part
// and voice views, the cursor's piece's in the piece view, the score's
// otherwise (the list the undo replay applies item entries to).
struct TPageList {
    TQVObject* Owner = nullptr;
    bool* Lock = nullptr;
    TQVScore* Score = nullptr;
    TQVPiece* Piece = nullptr;
    TQVPart* Part = nullptr;

    int Count() const {
        return Part ? Part->GetItemCount() : Piece ? Piece->GetItemCount() : Score->GetItemCount();
    }
    TQVItem* Get(int index) const {
        return Part ? Part->GetItem(index) : Piece ? Piece->GetItem(index) : Score->GetItem(index);
    }
    void Insert(int index, TQVItem* item) const {
        if (Part)
            Part->InsertItem(index, item);
        else if (Piece)
            Piece->InsertItem(index, item);
        else
            Score->InsertItem(index, item);
    }
};

bool PageListOfView(TQVScore& score, TPageList& list) {
    const TQVViewStyle style = score.ViewStyle();
    if (IsPartViewStyle(style)) {
        list.Part = score.GetActivePart();
        if (!list.Part) return false;
        list.Owner = list.Part;
        list.Lock = &list.Part->FListLock;
    } else if (style == TQVViewStyle::vsPiece) {
        list.Piece = score.GetActivePiece();
        if (!list.Piece) return false;
        list.Owner = list.Piece;
        list.Lock = &list.Piece->FItemListLock;
    } else {
        list.Score = &score;
        list.Owner = &score;
        list.Lock = &score.FListLock;
    }
    return true;
}

// The cursor's measure column, made when missing, in the same way.
TQVColumn* CursorColumn(TQVEditFrame& frame) {
    TQVScore& score = frame.Score();
    TQVPiece* piece = score.GetActivePiece();
    if (!piece) return nullptr;
    const int before = piece->GetColumnCount();
    TQVColumn* column = nullptr;
    try {
        column = score.EnsureColumn(-1, -1);
    } catch (...) {
        for (int c = before; c < piece->GetColumnCount(); ++c)
            frame.Inserted(piece->GetColumn(c));
        throw;
    }
    for (int c = before; c < piece->GetColumnCount(); ++c)
        frame.Inserted(piece->GetColumn(c));
    // A made column is not saved: undo takes it away whole.
    frame.Save(column);
    return column;
}

// Where a text or drawn object goes.
enum class THolder { Page, Measure, Column };

THolder HolderOf(const TQVScore& score, bool text) {
    if (score.FAttachMode == 0) return THolder::Page;
    return text && score.FAttachMode == 2 ? THolder::Column : THolder::Measure;
}

// Makes an object of a type where the attach mode says (Holder); nil when
// there is no place for it. An object of a measure or column is appended
// with the cursor tick and staff-and-voice byte.
TQVItem* NewPlacedObject(TQVEditFrame& frame, THolder holder, uint8_t type) {
    TQVScore& score = frame.Score();
    const TQVScoreView& view = *frame.View();
    if (holder == THolder::Page) return NewPageObject(score, view, type);
    TQVObject* owner = nullptr;
    if (holder == THolder::Column)
        owner = CursorColumn(frame);
    else
        owner = EnsureSavedCursorMeasure(frame);
    if (!owner) return nullptr;
    TQVItem* item = CreateItem(type, owner);
    if (!item) return nullptr;
    size_t tick = 0, voiceByte = 0;
    if (TickOffsets(type, tick, voiceByte)) {
        item->Data().SetI16(tick, InsertionClamp16(view.FCursorTick));
        item->Data().SetU8(voiceByte, VoiceByteOfCursor(view));
    }
    if (TQVPart* part = score.GetActivePart()) item->VoiceRef = CursorKey(score, view, *part);
    return item;
}

// The font a presentation gives: from the style item when Styled (its size
// by the score's scale), else the presentation's own fields.
struct TFont {
    std::string Name;
    uint8_t Style = 0;
    float Size = 0;
};

TFont FontOf(const TQVScore& score, const TQVPresentation& p, bool styled, const std::string& styleName,
             uint8_t styleStyle, float styleSize) {
    if (!styled) return {p.FontName, p.FontStyle, p.FontSize};
    return {styleName, styleStyle, static_cast<float>(Round(styleSize * score.Scale() / 100))};
}

// Offsets and font of a text object from a presentation.
void ApplyTextLook(const TQVScore& score, const TQVPresentation& p, TQVText& text) {
    const auto* style = dynamic_cast<const TQVText*>(p.StyleItem);
    if (p.Coordinated && style) {
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            text.SetX(vs, style->GetX(vs));
            text.SetY(vs, style->GetY(vs));
        }
    } else {
        text.SetX(TQVViewStyle::vsAll, Rounded(p.OffsetX));
        text.SetY(TQVViewStyle::vsAll, Rounded(p.OffsetY));
    }
    const bool styled = p.UseFontStyle && style;
    const TFont font =
        FontOf(score, p, styled, style ? style->FontName : std::string(),
               style ? style->Data().U8(TextRec::FontStyle) : 0, style ? style->FontSize() : 0);
    text.FontName = font.Name;
    text.Data().SetU8(TextRec::FontStyle, font.Style);
    text.SetFontSize(font.Size);
}

// Offsets and font of a lyric-type text from a presentation; an instrument
// name (AnyLyricFont) takes a lyric style item's font whatever the
// presentation says.
void ApplyLyricLook(const TQVScore& score, const TQVPresentation& p, TQVLyric& lyric, bool anyLyricFont) {
    const auto* style = dynamic_cast<const TQVLyric*>(p.StyleItem);
    if (p.Coordinated && style) {
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            lyric.SetOffsetX(vs, style->GetOffsetX(vs));
            lyric.SetOffsetY(vs, style->GetOffsetY(vs));
        }
    } else {
        lyric.SetOffsetX(TQVViewStyle::vsAll, Rounded(p.OffsetX));
        lyric.SetOffsetY(TQVViewStyle::vsAll, Rounded(p.OffsetY));
    }
    const bool styled = style && (p.UseFontStyle || anyLyricFont);
    const TFont font =
        FontOf(score, p, styled, style ? style->Text : std::string(),
               style ? style->Data().U8(LyricRec::FontStyle) : 0, style ? style->FontSize() : 0);
    lyric.Text = font.Name;
    lyric.Data().SetU8(LyricRec::FontStyle, font.Style);
    lyric.SetFontSize(font.Size);
}

// The box fields that rectangles, arcs and polylines share.
void SetBox(TQVBoxItem& box, int left, int top) {
    box.SetX(TQVViewStyle::vsAll, InsertionClamp16(left));
    box.SetY(TQVViewStyle::vsAll, InsertionClamp16(top));
}

void CheckKind(uint8_t kind, uint8_t first, uint8_t last, const char* what) {
    if (kind < first || kind > last)
        throw EQVError(std::string("Item type ") + std::to_string(kind) + " is not " + what);
}

} // namespace

// A new page object of a type on the cursor's page: inserted after the
// objects of its page (a page mark before them), its page number set; nil
// without a piece or part for the view style.
TQVItem* NewPageObject(TQVScore& score, const TQVScoreView& view, uint8_t type) {
    TPageList list;
    if (!PageListOfView(score, list)) return nullptr;
    const int page = std::max(0, view.FCursorPage) + 1;
    const int after = type == itPageMark ? page - 1 : page;
    int index = 0;
    while (index < list.Count() && GetItemPage(list.Get(index)) <= after)
        ++index;
    TQVItem* item = CreateLockedItem(type, list.Owner, *list.Lock);
    if (!item) return nullptr;
    list.Insert(index, item);
    item->Data().SetU16(PageOffset(type), ClampU16(page));
    return item;
}

// --- sounds and MIDI messages ------------------------------------------------------

TQVItem* TQVEditing::InsertMIDIEvent(int tick, const uint8_t* data, int size) {
    if (size < 0 || (size > 0 && !data)) throw EQVError("Invalid MIDI message size");
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVColumn* column = CursorColumn(frame);
    if (!column) return nullptr;
    auto* event = dynamic_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, column));
    if (!event) return nullptr;
    event->TQVItem::Data().SetI16(MIDIEventRec::Position, InsertionClamp16(tick));
    event->SetData(data, static_cast<size_t>(size));
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
    return event;
}

TQVItem* TQVEditing::InsertSound(uint8_t format, int tick, uint8_t recorded, TQVStream* stream,
                                 uint16_t soundNumber) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVColumn* column = CursorColumn(frame);
    if (!column) return nullptr;
    auto* sound = dynamic_cast<TQVSound*>(CreateItem(itSound, column));
    if (!sound) return nullptr;
    sound->Data().SetU8(SoundItemRec::SoundKind, format);
    sound->Data().SetI16(SoundItemRec::Position, InsertionClamp16(tick));
    sound->Recorded = recorded;
    // The clip's file is kept as it is; it is decoded only to be played.
    if (stream)
        sound->LoadData(*stream);
    else
        sound->Data().SetI16(SoundItemRec::SoundNumber, static_cast<int16_t>(soundNumber));
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
    return sound;
}

// --- lyric-type texts ------------------------------------------------------------

TQVLyric* TQVEditing::InsertLyric(const TQVPresentation& presentation, uint8_t type,
                                  const TQVWideStringList& lines, uint8_t flags, bool edit) {
    CheckKind(type, itLyric, itExpression, "a lyric or an inscription");
    TQVEditFrame frame(FScore, UndoKind::InsertLyric);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureSavedCursorMeasure(frame);
    if (!measure || !measure->Part()) return nullptr;
    TQVPart& part = *measure->Part();
    const TQVVoiceRef key = CursorKey(FScore, view, part);
    const int tick = std::clamp(view.FCursorTick, 0, 0xFFFF);
    const uint8_t voiceByte = VoiceByteOfCursor(view);

    // The next free verse line of the syllables at the tick on the staff.
    int line = 0;
    for (const TQVItem* item : measure->Items()) {
        if (item->ItemType() != itLyric) continue;
        const TQVRecord& data = item->Data();
        if (data.U16(LyricRec::Position) == tick && (data.U8(LyricRec::VoiceCode) >> 4) == (voiceByte >> 4))
            line = std::max(line, data.U8(LyricRec::Verse) + 1);
    }

    TQVItem* item = measure->NewUnlistedItem(type);
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric) {
        delete item;
        return nullptr;
    }
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), lyric);
    lyric->VoiceRef = key;
    TQVRecord& data = lyric->Data();
    data.SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    data.SetU8(LyricRec::VoiceCode, voiceByte);
    lyric->Lines = lines;
    data.SetU8(LyricRec::ViewFlags, flags);
    ApplyLyricLook(FScore, presentation, *lyric, false);
    if (const auto* style = dynamic_cast<const TQVLyric*>(presentation.StyleItem))
        data.SetU8(LyricRec::Nibbles, style->Data().U8(LyricRec::Nibbles));
    data.SetI32(LyricRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    data.SetU8(LyricRec::Verse, static_cast<uint8_t>(std::min(line, 0xFF)));
    if (presentation.Coordinated) lyric->FRunFlags |= RunFlag::AutoPlace;
    // The new text is laid out even while it is still empty; afterwards the
    // bit is as the flags give it.
    data.SetU8(LyricRec::ViewFlags, flags | LyricFlag::KeepEmpty);

    frame.Touched(view.FCursorPage);
    frame.HoldRecalculate();
    const int measureIndex = measure->Index();
    frame.Then([this, &frame, lyric, &part, type, measureIndex, tick] {
        if (!FScore.AutoVelocity || type != itExpression) return;
        int value1 = 0, value2 = 0;
        std::string termData;
        if (FScore.GetTerm(1, lyric->Lines, value1, value2, termData) > 0)
            part.UpdateVelocitiesFrom(measureIndex, tick, true, frame.Record());
    });
    frame.ThenRecalculate();
    frame.Then([lyric, flags] {
        TQVRecord& data = lyric->Data();
        data.SetU8(LyricRec::ViewFlags,
                   static_cast<uint8_t>((data.U8(LyricRec::ViewFlags) & ~LyricFlag::KeepEmpty) |
                                        (flags & LyricFlag::KeepEmpty)));
    });
    if (edit) frame.Then([&view, lyric] { view.SetTextEditItem(lyric); });
    frame.Finish();
    return lyric;
}

void TQVEditing::InsertColumnText(const TQVPresentation& presentation, const TQVWideStringList& lines,
                                  uint8_t flags, bool edit) {
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    TQVScoreView& view = *frame.View();
    TQVColumn* column = CursorColumn(frame);
    if (!column) return;
    auto* lyric = dynamic_cast<TQVLyric*>(CreateItem(itExpression, column));
    if (!lyric) return;
    TQVRecord& data = lyric->Data();
    data.SetU16(LyricRec::Position, static_cast<uint16_t>(std::clamp(view.FCursorTick, 0, 0xFFFF)));
    data.SetU8(LyricRec::VoiceCode, VoiceByteOfCursor(view));
    ApplyLyricLook(FScore, presentation, *lyric, false);
    lyric->Lines = lines;
    data.SetU8(LyricRec::ViewFlags, flags);
    if (!edit) lyric->FRunFlags |= RunFlag::Selected | RunFlag::AutoPlace;
    frame.Touched(view.FCursorPage);
    if (edit) frame.Then([&view, lyric] { view.SetTextEditItem(lyric); });
    frame.Finish();
}

TQVLyric* TQVEditing::InsertInstrumentName(const TQVPresentation& presentation,
                                           const TQVWideStringList& lines, uint8_t abbreviation) {
    TQVEditFrame frame(FScore, UndoKind::InstrumentName);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureSavedCursorMeasure(frame);
    if (!measure || !measure->Part()) return nullptr;
    TQVPart& part = *measure->Part();
    const TQVVoiceRef key = CursorKey(FScore, view, part);
    const int tick = std::clamp(view.FCursorTick, 0, 0xFFFF);

    TQVItem* item = measure->NewUnlistedItem(itPartName);
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric) {
        delete item;
        return nullptr;
    }
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), lyric);
    lyric->VoiceRef = key;
    TQVRecord& data = lyric->Data();
    data.SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    ApplyLyricLook(FScore, presentation, *lyric, true);
    lyric->Lines = lines;
    const TQVViewStyle style = FScore.ViewStyle();
    // A name entered in a part view is not shown in the score views.
    data.SetU8(LyricRec::ViewFlags, static_cast<uint8_t>(abbreviation | (IsPartViewStyle(style) ? 0x80 : 0)));
    data.SetI32(LyricRec::Color, 0);
    data.SetU8(LyricRec::VoiceCode, VoiceByteOfCursor(view));
    // In the part view of a part that shows its voices apart the name is
    // bound to its voice.
    if (style == TQVViewStyle::vsPart && (part.Data().U8(PartRec::ActivePartMode) & 1))
        data.SetBit(LyricRec::PartViewFlags, 5, true);
    lyric->FRunFlags |= RunFlag::Selected | RunFlag::AutoPlace;

    frame.Touched(0);
    frame.HoldRecalculate();
    frame.ThenRecalculate();
    frame.Finish();
    return lyric;
}

// --- text objects ------------------------------------------------------------------

void TQVEditing::InsertTextObject(const TQVPresentation& presentation, uint8_t kind,
                                  const TQVWideStringList& lines, uint32_t color, uint8_t flags) {
    TQVEditFrame frame(FScore, UndoKind::AddText);
    if (frame.Refused()) return;
    TQVScoreView& view = *frame.View();
    const THolder holder = HolderOf(FScore, true);
    auto* text = dynamic_cast<TQVText*>(NewPlacedObject(frame, holder, itText));
    if (!text) return;
    ApplyTextLook(FScore, presentation, *text);
    text->Lines = lines;
    TQVRecord& data = text->Data();
    data.SetI32(TextRec::Color, static_cast<int32_t>(color));
    data.SetU8(TextRec::DrawFlags, flags);
    data.SetU8(TextRec::TextKind, kind);
    // Titles and copyrights are centred, composers to the right, poets to
    // the left.
    const int placement = kind == 1 || kind == 5 ? 2 : kind == 3 ? 3 : kind == 4 ? 1 : -1;
    if (placement >= 0)
        data.SetU8(TextRec::Placement,
                   static_cast<uint8_t>((data.U8(TextRec::Placement) & 0x0F) | placement << 4));
    if (kind == 5 && holder == THolder::Page) data.SetU16(TextRec::Page, 0);
    frame.SaveItem(text);
    frame.Touched(view.FCursorPage);
    frame.Then([&view, text] { view.SetTextEditItem(text); });
    frame.Finish();
}

// --- drawn objects -----------------------------------------------------------------

void TQVEditing::InsertLine(int x1, int y1, int x2, int y2, float penWidth, uint32_t penColor,
                            uint8_t penStyle, int32_t lineEnds) {
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    // The new figure is the one selected, as a new picture is.
    FScore.ClearSelections();
    auto* line = dynamic_cast<TQVLine*>(NewPlacedObject(frame, HolderOf(FScore, false), itLine));
    if (!line) return;
    line->FRunFlags |= RunFlag::Selected;
    line->SetX1(TQVViewStyle::vsAll, InsertionClamp16(x1));
    line->SetY1(TQVViewStyle::vsAll, InsertionClamp16(y1));
    line->SetX2(TQVViewStyle::vsComposition, InsertionClamp16(x2));
    line->SetY2(TQVViewStyle::vsComposition, InsertionClamp16(y2));
    TQVRecord& data = line->Data();
    data.SetI32(LineRec::LineColor, static_cast<int32_t>(penColor));
    data.SetU8(LineRec::PenStyle, StoredPenStyle(penStyle));
    line->SetLineWidth(penWidth);
    data.SetU8(LineRec::Caps, static_cast<uint8_t>(lineEnds));
    frame.SaveItem(line);
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
}

void TQVEditing::InsertRectangle(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                 uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle) {
    CheckKind(kind, itRectangle, itEllipse, "a rectangle or an ellipse");
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    // The new figure is the one selected, as a new picture is.
    FScore.ClearSelections();
    auto* box = dynamic_cast<TQVRectangle*>(NewPlacedObject(frame, HolderOf(FScore, false), kind));
    if (!box) return;
    box->FRunFlags |= RunFlag::Selected;
    SetBox(*box, left, top);
    TQVRecord& data = box->Data();
    data.SetU16(RectRec::Width, ClampU16(width));
    data.SetU16(RectRec::Height, ClampU16(height));
    SetPenAndFill(data, RectFields, penColor, penStyle, fillColor, fillStyle);
    box->SetLineWidth(penWidth);
    frame.SaveItem(box);
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
}

void TQVEditing::InsertArc(uint8_t kind, int left, int top, int width, int height, float penWidth,
                           uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle) {
    CheckKind(kind, itArc, itArcChord, "an arc");
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    // The new figure is the one selected, as a new picture is.
    FScore.ClearSelections();
    auto* arc = dynamic_cast<TQVArc*>(NewPlacedObject(frame, HolderOf(FScore, false), kind));
    if (!arc) return;
    arc->FRunFlags |= RunFlag::Selected;
    SetBox(*arc, left, top);
    TQVRecord& data = arc->Data();
    data.SetU16(ArcRec::Width, ClampU16(width));
    data.SetU16(ArcRec::Height, ClampU16(height));
    // The arc runs from the box's top-left corner to its bottom-right one.
    data.SetI16(ArcRec::StartX, InsertionClamp16(left));
    data.SetI16(ArcRec::StartY, InsertionClamp16(top));
    data.SetI16(ArcRec::EndX, InsertionClamp16(static_cast<int64_t>(left) + width));
    data.SetI16(ArcRec::EndY, InsertionClamp16(static_cast<int64_t>(top) + height));
    SetPenAndFill(data, ArcFields, penColor, penStyle, fillColor, fillStyle);
    arc->SetLineWidth(penWidth);
    frame.SaveItem(arc);
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
}

void TQVEditing::InsertPolyline(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle) {
    CheckKind(kind, itPolyline, itCurve, "a polyline");
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    // The new figure is the one selected, as a new picture is.
    FScore.ClearSelections();
    auto* polyline = dynamic_cast<TQVPolyline*>(NewPlacedObject(frame, HolderOf(FScore, false), kind));
    if (!polyline) return;
    polyline->FRunFlags |= RunFlag::Selected;
    SetBox(*polyline, left, top);
    // A click without a drag gives a figure of a default size.
    const uint16_t boxWidth = width == 0 ? 200 : ClampU16(width);
    const uint16_t boxHeight = height == 0 ? 120 : ClampU16(height);
    polyline->SetWidth(TQVViewStyle::vsAll, boxWidth);
    polyline->SetHeight(TQVViewStyle::vsAll, boxHeight);
    TQVRecord& data = polyline->Data();
    SetPenAndFill(data, PolylineFields, penColor, penStyle, fillColor, fillStyle);
    if (penStyle != ClearPen) polyline->SetLineWidth(penWidth);
    polyline->SetPointCount(std::max(3, boxWidth / 80));
    polyline->ArrangePoints(TQVViewStyle::vsComposition, 0);
    polyline->ArrangePoints(TQVViewStyle::vsPart, 0);
    frame.SaveItem(polyline);
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
}

void TQVEditing::InsertImage(int x, int y, int width, int height, const TQVPicture& picture, bool center,
                             bool stretch, bool transparent) {
    const THolder holder = HolderOf(FScore, false);
    TQVEditFrame frame(FScore, holder == THolder::Page ? UndoKind::AddPicture : UndoKind::AddPageObject);
    if (frame.Refused()) return;
    FScore.ClearSelections();
    auto* image = dynamic_cast<TQVImage*>(NewPlacedObject(frame, holder, itImage));
    if (!image) return;
    image->Picture = picture;
    image->SetX(TQVViewStyle::vsAll, InsertionClamp16(x));
    image->SetY(TQVViewStyle::vsAll, InsertionClamp16(y));
    TQVRecord& data = image->Data();
    data.SetU16(ImageRec::Width, ClampU16(width));
    data.SetU16(ImageRec::Height, ClampU16(height));
    data.SetBit(ImageRec::DrawFlags, 7, center);
    data.SetBit(ImageRec::DrawFlags, 6, stretch);
    data.SetBit(ImageRec::DrawFlags, 5, transparent);
    image->FRunFlags |= RunFlag::Selected;
    frame.SaveItem(image);
    frame.Touched(frame.View()->FCursorPage);
    frame.Finish();
}

TQVItem* TQVEditing::InsertOleObject(int, int, int, int) {
    // No system here offers an Insert Object dialog: the insertion ends as
    // a cancelled one does, before anything is made or recorded.
    return nullptr;
}

// --- page marks and separate pieces --------------------------------------------------

void TQVEditing::InsertPageMark(const TQVPresentation& presentation, uint8_t kind, uint8_t format,
                                uint8_t alignment, uint32_t color, int startNumber) {
    TQVEditFrame frame(FScore, UndoKind::AddPageObject);
    if (frame.Refused()) return;
    const TQVScoreView& view = *frame.View();
    auto* mark = dynamic_cast<TQVPageMark*>(NewPageObject(FScore, view, itPageMark));
    if (!mark) return;
    TQVRecord& data = mark->Data();
    data.SetU8(PageMarkRec::MarkKind, kind);
    const auto* style = dynamic_cast<const TQVPageMark*>(presentation.StyleItem);
    if (presentation.Coordinated && style) {
        data.SetI16(PageMarkRec::X, style->Data().I16(PageMarkRec::X));
        data.SetI16(PageMarkRec::Y, style->Data().I16(PageMarkRec::Y));
    } else {
        data.SetI16(PageMarkRec::X, Rounded(presentation.OffsetX));
        data.SetI16(PageMarkRec::Y, Rounded(presentation.OffsetY));
    }
    // A page mark given as the style takes its font whatever the
    // presentation says.
    const TFont font = FontOf(FScore, presentation, style != nullptr, style ? style->FontName : std::string(),
                              style ? style->Data().U8(PageMarkRec::FontStyle) : 0,
                              style ? style->Data().U8(PageMarkRec::FontSize) : 0);
    mark->FontName = font.Name;
    data.SetU8(PageMarkRec::FontStyle, font.Style);
    data.SetU8(PageMarkRec::FontSize, static_cast<uint8_t>(std::clamp<int64_t>(Round(font.Size), 0, 255)));
    data.SetI32(PageMarkRec::Color, static_cast<int32_t>(color));
    data.SetU8(PageMarkRec::MarkFlags, format);
    data.SetU8(PageMarkRec::Placement, alignment);
    data.SetU16(PageMarkRec::NumberOffset, static_cast<uint16_t>(startNumber));
    // A page number is on every page, a date on the cursor's.
    data.SetU16(PageMarkRec::Page, kind == 0 ? 0 : ClampU16(std::max(0, view.FCursorPage) + 1));
    frame.SaveItem(mark);
    frame.Touched(view.FCursorPage);
    frame.Finish();
}

void TQVEditing::InsertSeparatePiece(int x, int y) {
    TQVEditFrame frame(FScore, UndoKind::AddPiece);
    if (frame.Refused()) return;
    TQVScoreView& view = *frame.View();
    TQVPiece* piece = nullptr;
    bool made = false;
    FScore.BeginUpdate();
    try {
        piece = FScore.AddPiece();
        if (piece) {
            piece->Data().SetI16(PieceRec::X, InsertionClamp16(x));
            piece->Data().SetI16(PieceRec::Y, InsertionClamp16(y));
            piece->Data().SetU16(PieceRec::StartPage, ClampU16(std::max(0, view.FCursorPage) + 1));
            piece->EnsureColumn(0);
            TQVPart* part = piece->AddPart();
            TQVStaff* staff = nullptr;
            if (part) {
                part->EnsureMeasure(0);
                staff = part->AddNewStaff();
            }
            if (staff) {
                staff->AddNewVoice();
                piece->SetSeparate(true);
                view.SetCursorPiece(piece->PieceIndex());
                view.DoActiveChanged(FScore.GetActiveVoice());
                made = true;
            }
        }
    } catch (...) {
        FScore.EndUpdate();
        throw;
    }
    FScore.EndUpdate();
    if (!made) {
        frame.MarkChanged();
        frame.Finish();
        view.ValidateCursor(false);
        return;
    }
    frame.Save(piece);
    frame.Finish();
    view.ValidateCursor(false);
}

} // namespace qv
