// Objects, texts, sounds and MIDI messages made at the cursor: where the
// attach mode puts them, the page order of page objects, the fields each
// kind stores, and one undo step each that gives back the saved score.
#include "editing/editframe.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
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
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One piece with one part of one staff and three 4/4 measures with a
// treble clef, laid out and shown in a view.
struct ObjectScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    ObjectScore() {
        piece = new TQVPiece(&score);
        part = new TQVPart(piece);
        part->AddNewStaff()->AddNewVoice();
        part->EnsureMeasure(2);
        piece->EnsureColumn(2);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        score.InitDefaultClef(CreateItem(itClef, Measure(0)));
        view.SetScore(&score);
        Relayout();
    }

    // Lays out what a test made directly (the layout measures texts).
    void Relayout() { score.Relayout(0, -1, -1); }
    TQVMeasure* Measure(int index) const { return part->GetMeasure(index); }
    TQVEditing& Editing() { return EditingOf(score); }

    void Cursor(int measure, int tick, int staff = 0, int page = 0) {
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
        view.FCursorStaff = staff;
        view.FCursorPage = page;
    }

    std::vector<uint8_t> Bytes() const {
        TQVMemoryStream s;
        const_cast<TQVScore&>(score).SaveToStream(s);
        return s.Data();
    }

    // A text on a page (0: every page) appended to the score's page objects.
    TQVText* PageText(int page) {
        auto* text = static_cast<TQVText*>(CreateItem(itText, &score));
        text->Data().SetU16(TextRec::Page, static_cast<uint16_t>(page));
        text->Lines = {"page " + std::to_string(page)};
        return text;
    }

    std::vector<TQVItem*> PageObjects() const {
        std::vector<TQVItem*> items;
        for (int i = 0; i < score.GetItemCount(); ++i)
            items.push_back(score.GetItem(i));
        return items;
    }
};

// Runs one edit as one undo step of a kind: undoing it gives back the
// saved score, redoing it the edited one.
void ObjectInsertionExpectOneStep(ObjectScore& s, uint8_t kind, const std::function<void()>& edit, const std::string& name) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    edit();
    const std::vector<uint8_t> after = s.Bytes();
    EXPECT_NE(after, before) << name << ": the edit changed nothing";
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, kind) << name;
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before) << name << ": undo";
    s.score.Redo(1);
    EXPECT_TRUE(s.Bytes() == after) << name << ": redo";
}

TQVPresentation Presentation(float x = 0, float y = 0) {
    TQVPresentation p;
    p.OffsetX = x;
    p.OffsetY = y;
    p.FontName = "Serif";
    p.FontSize = 12;
    return p;
}

} // namespace

// Syllables entered at one tick of one staff take the next free verse
// lines; the lyric goes into the measure in time order, takes the insertion
// colour, is edited in place and is laid out even while empty.
TEST(InsertLyric, SyllablesAtOneTickTakeNextLines) {
    ObjectScore s;
    s.score.NewItemColor = 0x123456;
    s.Cursor(1, 128);
    std::vector<TQVLyric*> lyrics;
    for (int i = 0; i < 2; ++i) {
        ObjectInsertionExpectOneStep(
            s, UndoKind::InsertLyric,
            [&] { lyrics.push_back(s.Editing().InsertLyric(Presentation(8, 16), itLyric, {"la"}, 0, true)); },
            "lyric " + std::to_string(i));
        // Redo made the lyric again from the record: find it anew.
        lyrics.back() = nullptr;
        for (TQVItem* item : s.Measure(1)->Items())
            if (item->ItemType() == itLyric && item->Data().U8(LyricRec::Verse) == i)
                lyrics.back() = static_cast<TQVLyric*>(item);
        ASSERT_NE(lyrics.back(), nullptr) << "verse line " << i;
    }
    const TQVRecord& data = lyrics[1]->Data();
    EXPECT_EQ(data.U16(LyricRec::Position), 128);
    EXPECT_EQ(data.I32(LyricRec::Color), 0x123456);
    EXPECT_EQ(lyrics[1]->GetOffsetX(TQVViewStyle::vsPart), 8);
    EXPECT_EQ(lyrics[1]->Text, "Serif");
    EXPECT_EQ(data.U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty, 0) << "the layout hint is cleared again";
    // A syllable on another staff starts again at line 0.
    s.part->AddNewStaff()->AddNewVoice();
    s.Cursor(1, 128, 1);
    TQVLyric* other = s.Editing().InsertLyric(Presentation(), itLyric, {"lo"}, 0, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Data().U8(LyricRec::Verse), 0);
    EXPECT_THROW(s.Editing().InsertLyric(Presentation(), itPartName, {"x"}, 0, false), EQVError);
}

// In-place editing of new texts and lyrics starts with their score item.
TEST(InsertLyric, EditStartsWithTheScoreItem) {
    ObjectScore s;
    s.Cursor(0, 0);
    TQVLyric* lyric = s.Editing().InsertLyric(Presentation(), itExpression, {"dolce"}, 0, true);
    EXPECT_EQ(s.view.TextEditItem(), lyric);
    s.view.SetTextEditItem(nullptr);
    s.Editing().InsertLyric(Presentation(), itLyric, {"la"}, 0, false);
    EXPECT_EQ(s.view.TextEditItem(), nullptr);
    s.score.FAttachMode = 1;
    s.Editing().InsertTextObject(Presentation(), 0, {"text"}, 0, 0);
    ASSERT_NE(s.view.TextEditItem(), nullptr);
    EXPECT_EQ(s.view.TextEditItem()->Owner(), s.Measure(0));
}

// A page object made on page index 2 goes after the objects of page 3 and
// before those of page 4; a page mark goes before the objects of page 3.
// The list is the score's, the cursor's piece's or the active part's by the
// view style.
TEST(PageObjects, KeepTheirListInPageOrder) {
    struct Case {
        const char* name;
        TQVViewStyle style;
    };
    for (const Case& c : {Case{"score", TQVViewStyle::vsComposition}, Case{"piece", TQVViewStyle::vsPiece},
                          Case{"part", TQVViewStyle::vsPart}}) {
        ObjectScore s;
        s.score.SetViewStyle(c.style);
        auto pages = [&] {
            std::vector<int> result;
            auto add = [&](TQVItem* item) {
                result.push_back(item->ItemType() == itText ? GetItemPage(item) : 100 + GetItemPage(item));
            };
            if (c.style == TQVViewStyle::vsPiece)
                for (int i = 0; i < s.piece->GetItemCount(); ++i)
                    add(s.piece->GetItem(i));
            else if (c.style == TQVViewStyle::vsPart)
                for (int i = 0; i < s.part->GetItemCount(); ++i)
                    add(s.part->GetItem(i));
            else
                for (int i = 0; i < s.score.GetItemCount(); ++i)
                    add(s.score.GetItem(i));
            return result;
        };
        TQVObject* owner = c.style == TQVViewStyle::vsPiece  ? static_cast<TQVObject*>(s.piece)
                           : c.style == TQVViewStyle::vsPart ? static_cast<TQVObject*>(s.part)
                                                             : static_cast<TQVObject*>(&s.score);
        for (int page : {0, 1, 3, 3, 4})
            CreateItem(itText, owner)->Data().SetU16(TextRec::Page, static_cast<uint16_t>(page));
        s.Relayout();
        s.Cursor(0, 0, 0, 2);
        ObjectInsertionExpectOneStep(
            s, UndoKind::AddPageObject, [&] { s.Editing().InsertLine(10, 10, 200, 10, 1, 0, 0, 0); },
            std::string(c.name) + " line");
        // Lines show as 100 + their page.
        EXPECT_EQ(pages(), (std::vector<int>{0, 1, 3, 3, 103, 4})) << c.name;
        ObjectInsertionExpectOneStep(
            s, UndoKind::AddPageObject, [&] { s.Editing().InsertPageMark(Presentation(), 1, 0x10, 2, 0, 0); },
            std::string(c.name) + " page mark");
        EXPECT_EQ(pages(), (std::vector<int>{0, 1, 103, 3, 3, 103, 4}))
            << c.name << " (page mark shown as 103)";
    }
}

// The fields of the drawn objects: a clear pen (style 5) is stored as a
// solid one; a polyline gets a point per 80 units of width (at least 3),
// and a click without a drag a 200 x 120 box; a polyline with a clear pen
// keeps no line width.
TEST(DrawnObjects, StoreTheirFields) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t penStyle;
        int width, height;
        uint8_t storedStyle;
        float storedWidth;
        int points, boxWidth, boxHeight; // polylines
    };
    const Case cases[] = {
        {"rectangle, clear pen", itRectangle, 5, 300, 100, 0, 3},
        {"ellipse, dashed pen", itEllipse, 1, 300, 100, 1, 3},
        {"arc, clear pen", itArc, 5, 300, 100, 0, 3},
        {"line, clear pen", itLine, 5, 300, 100, 0, 3},
        {"polyline 400 wide", itPolyline, 0, 400, 100, 0, 3, 5, 400, 100},
        {"polyline of no size", itCurve, 0, 0, 0, 0, 3, 3, 200, 120},
        {"polyline, clear pen", itPolyline, 5, 240, 100, 0, 0, 3, 240, 100},
    };
    for (const Case& c : cases) {
        ObjectScore s;
        const float penWidth = 3;
        ObjectInsertionExpectOneStep(
            s, UndoKind::AddPageObject,
            [&] {
                switch (c.kind) {
                case itLine:
                    s.Editing().InsertLine(40, 50, 340, 150, penWidth, 0xFF, c.penStyle, 0x31);
                    break;
                case itRectangle:
                case itEllipse:
                    s.Editing().InsertRectangle(c.kind, 40, 50, c.width, c.height, penWidth, 0xFF, c.penStyle,
                                                0xFF00, 2);
                    break;
                case itArc:
                    s.Editing().InsertArc(c.kind, 40, 50, c.width, c.height, penWidth, 0xFF, c.penStyle,
                                          0xFF00, 2);
                    break;
                default:
                    s.Editing().InsertPolyline(c.kind, 40, 50, c.width, c.height, penWidth, 0xFF, c.penStyle,
                                               0xFF00, 2);
                    break;
                }
            },
            c.name);
        ASSERT_EQ(s.score.GetItemCount(), 1) << c.name;
        TQVItem* item = s.score.GetItem(0);
        EXPECT_EQ(item->ItemType(), c.kind) << c.name;
        EXPECT_EQ(GetItemPage(item), 1) << c.name;
        const auto* pen = dynamic_cast<TQVPenItem*>(item);
        ASSERT_NE(pen, nullptr) << c.name;
        EXPECT_EQ(pen->LineWidth(), c.storedWidth) << c.name;
        const TQVRecord& data = item->Data();
        if (c.kind == itLine) {
            const auto* line = static_cast<TQVLine*>(item);
            EXPECT_EQ(data.U8(LineRec::PenStyle), c.storedStyle) << c.name;
            EXPECT_EQ(data.U8(LineRec::Caps), 0x31) << c.name;
            EXPECT_EQ(line->GetX2(TQVViewStyle::vsComposition), 340) << c.name;
            EXPECT_EQ(line->GetY1(TQVViewStyle::vsPart), 50) << c.name;
            continue;
        }
        const auto* box = static_cast<TQVBoxItem*>(item);
        EXPECT_EQ(box->GetX(TQVViewStyle::vsPart), 40) << c.name << ": the part views' position too";
        EXPECT_EQ(box->GetY(TQVViewStyle::vsComposition), 50) << c.name;
        if (c.kind == itArc) {
            EXPECT_EQ(data.U8(ArcRec::PenStyle), c.storedStyle) << c.name;
            EXPECT_EQ(data.I16(ArcRec::StartX), 40) << c.name;
            EXPECT_EQ(data.I16(ArcRec::EndX), 340) << c.name;
            EXPECT_EQ(data.I16(ArcRec::EndY), 150) << c.name;
            EXPECT_EQ(data.U8(ArcRec::BrushStyle), 2) << c.name;
        } else if (c.kind == itRectangle || c.kind == itEllipse) {
            EXPECT_EQ(data.U8(RectRec::PenStyle), c.storedStyle) << c.name;
            EXPECT_EQ(data.U16(RectRec::Width), c.width) << c.name;
            EXPECT_EQ(data.I32(RectRec::FillColor), 0xFF00) << c.name;
        } else {
            const auto* polyline = static_cast<TQVPolyline*>(item);
            EXPECT_EQ(data.U8(PolylineRec::PenStyle), c.storedStyle) << c.name;
            EXPECT_EQ(polyline->PointCount(), c.points) << c.name;
            for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
                EXPECT_EQ(polyline->GetWidth(vs), c.boxWidth) << c.name;
                EXPECT_EQ(polyline->GetHeight(vs), c.boxHeight) << c.name;
            }
            // The points are spread over the box.
            EXPECT_GT(polyline->GetPointX(c.points - 1, TQVViewStyle::vsPart), c.boxWidth / 2) << c.name;
        }
    }
    ObjectScore s;
    EXPECT_THROW(s.Editing().InsertRectangle(itArc, 0, 0, 10, 10, 1, 0, 0, 0, 0), EQVError);
    EXPECT_THROW(s.Editing().InsertPolyline(itLine, 0, 0, 10, 10, 1, 0, 0, 0, 0), EQVError);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
}

// Drawn objects and pictures in attach modes 1 and 2 go into the cursor's
// measure with the cursor tick and staff; a picture is selected at the next
// layout and keeps its picture's bytes.
TEST(DrawnObjects, AttachModesPutThemIntoTheMeasure) {
    ObjectScore s;
    s.part->AddNewStaff()->AddNewVoice();
    s.Cursor(1, 256, 1);
    TQVPicture picture;
    picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes({0x89, 'P', 'N', 'G', 1, 2, 3});
    for (uint8_t mode : {1, 2}) {
        s.score.FAttachMode = mode;
        const int before = s.Measure(1)->GetItemCount();
        ObjectInsertionExpectOneStep(
            s, UndoKind::AddPageObject,
            [&] { s.Editing().InsertRectangle(itEllipse, 0, 0, 80, 80, 1, 0, 0, 0, 0); }, "ellipse");
        ObjectInsertionExpectOneStep(
            s, UndoKind::AddPageObject,
            [&] { s.Editing().InsertImage(16, 24, 160, 80, picture, true, false, true); }, "picture");
        ASSERT_EQ(s.Measure(1)->GetItemCount(), before + 2);
        const TQVItem* ellipse = s.Measure(1)->GetItem(before);
        EXPECT_EQ(ellipse->Data().I16(RectRec::Tick), 256);
        EXPECT_EQ(ellipse->Data().U8(RectRec::StaffVoice), 0x10);
        const auto* image = dynamic_cast<const TQVImage*>(s.Measure(1)->GetItem(before + 1));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Data().I16(ImageRec::Tick), 256);
        EXPECT_EQ(image->Data().U8(ImageRec::DrawFlags), 0xA0);
        ASSERT_NE(image->Picture.Graphic(), nullptr);
        EXPECT_EQ(image->Picture.Graphic()->Bytes(), picture.Graphic()->Bytes());
    }
    // On the page a picture is a step of its own kind.
    s.score.FAttachMode = 0;
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddPicture,
        [&] { s.Editing().InsertImage(16, 24, 160, 80, picture, false, true, false); }, "page picture");
    ASSERT_EQ(s.score.GetItemCount(), 1);
    EXPECT_EQ(s.score.GetItem(0)->Data().U8(ImageRec::DrawFlags), 0x40);
    EXPECT_EQ(s.score.GetItem(0)->Data().I16(ImageRec::PartX), 16);
}

// Text objects: a copyright placed on a page is shown on every page; a
// title placed with attach mode 2 belongs to the cursor's measure column;
// the kind gives the horizontal placement.
TEST(InsertTextObject, CopyrightOnEveryPageTitleInTheColumn) {
    ObjectScore s;
    s.Cursor(1, 128, 0, 1);
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddText,
        [&] { s.Editing().InsertTextObject(Presentation(100, 900), 5, {"(c)"}, 0xFF, 0x10); }, "copyright");
    ASSERT_EQ(s.score.GetItemCount(), 1);
    const auto* copyright = static_cast<const TQVText*>(s.score.GetItem(0));
    EXPECT_EQ(copyright->Data().U16(TextRec::Page), 0);
    EXPECT_EQ(copyright->Data().U8(TextRec::Placement) >> 4, 2);
    EXPECT_EQ(copyright->GetY(TQVViewStyle::vsPart), 900);
    EXPECT_EQ(copyright->Lines, TQVWideStringList{"(c)"});

    // A plain text on the page keeps the cursor's page.
    s.Editing().InsertTextObject(Presentation(), 0, {"text"}, 0, 0);
    EXPECT_EQ(s.score.GetItem(1)->Data().U16(TextRec::Page), 2);

    s.score.FAttachMode = 2;
    TQVColumn* column = s.piece->GetColumn(1);
    const int before = column->GetItemCount();
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddText, [&] { s.Editing().InsertTextObject(Presentation(), 1, {"Title"}, 0, 0x10); },
        "title");
    ASSERT_EQ(column->GetItemCount(), before + 1);
    const TQVItem* title = column->GetItem(before);
    EXPECT_EQ(title->ItemType(), itText);
    EXPECT_EQ(title->Data().I16(TextRec::Tick), 128);
    EXPECT_EQ(title->Data().U8(TextRec::TextKind), 1);
    EXPECT_EQ(title->Data().U8(TextRec::DrawFlags), 0x10);
    EXPECT_EQ(title->Data().U8(TextRec::Placement) >> 4, 2);
    EXPECT_EQ(s.score.GetItemCount(), 2) << "no page object";

    struct Placement {
        uint8_t kind;
        int nibble;
    };
    s.score.FAttachMode = 1;
    for (Placement p : {Placement{3, 3}, Placement{4, 1}, Placement{0, 0}}) {
        s.Editing().InsertTextObject(Presentation(), p.kind, {"x"}, 0, 0);
        const TQVItem* text = s.Measure(1)->GetItem(s.Measure(1)->GetItemCount() - 1);
        EXPECT_EQ(text->Data().U8(TextRec::Placement) >> 4, p.nibble) << "kind " << int(p.kind);
    }
}

// A text held by a measure is recorded by the measure's snapshot alone: undo
// takes it away and leaves every page object in place, also when a frame
// is asked to save such an item directly.
TEST(InsertTextObject, UndoOfATextInAMeasureKeepsThePageObjects) {
    ObjectScore s;
    for (int page : {0, 1, 1, 2})
        s.PageText(page);
    s.Relayout();
    const std::vector<TQVItem*> pageObjects = s.PageObjects();
    s.score.FAttachMode = 1;
    s.Cursor(0, 0);
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddText,
        [&] { s.Editing().InsertTextObject(Presentation(), 0, {"in the measure"}, 0, 0); },
        "text in a measure");
    EXPECT_EQ(s.score.GetUndoRecord(0)->Count, 1) << "one snapshot, no item entry";
    s.score.Undo(1);
    EXPECT_EQ(s.PageObjects(), pageObjects);

    // Saving a measure's text into a frame writes its measure.
    auto* text = static_cast<TQVText*>(CreateItem(itText, s.Measure(1)));
    text->Lines = {"old"};
    s.Relayout();
    const std::vector<uint8_t> before = s.Bytes();
    {
        TQVEditFrame frame(s.score, UndoKind::ItemProperties);
        frame.SaveItem(text);
        frame.SaveItem(text);
        text->Lines = {"new"};
        frame.MarkChanged();
    }
    const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    EXPECT_EQ(record->Count, 1);
    ASSERT_EQ(record->Saved.size(), 1u);
    EXPECT_EQ(record->Saved[0], s.Measure(1));
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.PageObjects(), pageObjects);
}

// Expressions of the column and instrument names of the measure.
TEST(LyricTexts, ColumnTextAndInstrumentName) {
    ObjectScore s;
    s.Cursor(2, 384);
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddPageObject,
        [&] { s.Editing().InsertColumnText(Presentation(), {"rit."}, 0x20, false); }, "column text");
    TQVColumn* column = s.piece->GetColumn(2);
    const TQVItem* expression = column->GetItem(column->GetItemCount() - 1);
    EXPECT_EQ(expression->ItemType(), itExpression);
    EXPECT_EQ(expression->Data().U16(LyricRec::Position), 384);
    EXPECT_EQ(expression->Data().U8(LyricRec::ViewFlags), 0x20);

    s.score.NewItemColor = 0xFF;
    s.Cursor(0, 0);
    ObjectInsertionExpectOneStep(
        s, UndoKind::InstrumentName, [&] { s.Editing().InsertInstrumentName(Presentation(), {"Flute"}, 1); },
        "instrument name");
    TQVLyric* name = nullptr;
    for (TQVItem* item : s.Measure(0)->Items())
        if (item->ItemType() == itPartName) name = static_cast<TQVLyric*>(item);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Data().U8(LyricRec::ViewFlags), 1) << "the abbreviation bit";
    EXPECT_EQ(name->Data().I32(LyricRec::Color), 0);

    // Entered in the part view of a part whose voices show apart: hidden in
    // the score views and bound to its voice.
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.part->Data().SetU8(PartRec::ActivePartMode, 1);
    TQVLyric* partName = s.Editing().InsertInstrumentName(Presentation(), {"Fl."}, 0);
    ASSERT_NE(partName, nullptr);
    EXPECT_EQ(partName->Data().U8(LyricRec::ViewFlags), 0x80);
    EXPECT_EQ(partName->Data().U8(LyricRec::PartViewFlags) & 0x20, 0x20);
}

// MIDI messages and sound clips go into the cursor's column; a clip's
// stream is copied as it is. The OLE object ends as a cancelled dialog:
// nothing made, nothing recorded.
TEST(SoundsAndEvents, MadeInTheColumn) {
    ObjectScore s;
    s.Cursor(1, 0);
    TQVColumn* column = s.piece->GetColumn(1);
    const uint8_t message[3] = {0xB0, 7, 100};
    TQVItem* event = nullptr;
    ObjectInsertionExpectOneStep(
        s, UndoKind::InsertMark, [&] { event = s.Editing().InsertMIDIEvent(64, message, 3); },
        "MIDI message");
    event = column->GetItem(column->GetItemCount() - 1);
    ASSERT_EQ(event->ItemType(), itMidiEvent);
    EXPECT_EQ(event->Data().I16(MIDIEventRec::Position), 64);
    EXPECT_EQ(static_cast<TQVMIDIEvent*>(event)->Data(), std::vector<uint8_t>(message, message + 3));

    const std::vector<uint8_t> clip{'R', 'I', 'F', 'F', 0, 1, 2, 3, 4};
    TQVMemoryStream stream(clip);
    stream.SetPosition(5);
    int recorded = -1;
    ObjectInsertionExpectOneStep(
        s, UndoKind::InsertMark,
        [&] { recorded = static_cast<TQVSound*>(s.Editing().InsertSound(0, 32, 1, &stream, 0))->Recorded; },
        "clip");
    EXPECT_EQ(recorded, 1);
    const auto* sound = static_cast<const TQVSound*>(column->GetItem(column->GetItemCount() - 1));
    ASSERT_NE(sound->Clip(), nullptr);
    EXPECT_EQ(*sound->Clip(), clip) << "the whole stream, as it is";
    EXPECT_EQ(sound->SoundNumber(), -1);
    EXPECT_EQ(sound->TQVItem::Data().I16(SoundItemRec::Position), 32);

    TQVSound* listed = static_cast<TQVSound*>(s.Editing().InsertSound(1, 0, 0, nullptr, 2));
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->HasClip());
    EXPECT_EQ(listed->SoundNumber(), 2);
    EXPECT_EQ(listed->SoundKind(), 1);

    const int records = s.score.GetUndoCount();
    const std::vector<uint8_t> before = s.Bytes();
    EXPECT_EQ(s.Editing().InsertOleObject(0, 0, 0, 0), nullptr);
    EXPECT_EQ(s.score.GetUndoCount(), records);
    EXPECT_TRUE(s.Bytes() == before);
}

// A separate piece: placed at a page position on the cursor's page, with a
// column, a part, a measure and a staff with a voice; the cursor moves onto
// it; one step of kind 40.
TEST(InsertSeparatePiece, MakesAPieceApart) {
    ObjectScore s;
    s.Cursor(0, 0, 0, 0);
    ObjectInsertionExpectOneStep(
        s, UndoKind::AddPiece, [&] { s.Editing().InsertSeparatePiece(400, 800); }, "separate piece");
    ASSERT_EQ(s.score.GetPieceCount(), 2);
    const TQVPiece* piece = s.score.GetPiece(1);
    EXPECT_TRUE(piece->Separate());
    EXPECT_EQ(piece->Data().I16(PieceRec::X), 400);
    EXPECT_EQ(piece->Data().I16(PieceRec::Y), 800);
    EXPECT_EQ(piece->Data().U16(PieceRec::StartPage), 1);
    EXPECT_EQ(piece->GetColumnCount(), 1);
    ASSERT_EQ(piece->GetPartCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->GetMeasureCount(), 1);
    ASSERT_EQ(piece->GetPart(0)->GetStaffCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_EQ(s.view.FCursorPiece, 1);
}
