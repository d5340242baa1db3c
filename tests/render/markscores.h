// The small scores of the page pictures with marks and objects added: the
// piano piece with dynamics, hairpins, ornaments, lines, navigation and
// repeat marks; the guitar part with fingering, string numbers, bends and
// guitar lines; and a page of free objects, texts and page marks.
#pragma once

#include "model/bend.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/oleobject.h"
#include "model/text.h"
#include "tests/render/testscores.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace qvtest {

// Placing marks into the columns of a score made by hand.
struct MarkPlacer {
    PageBuilder& B;

    // Makes a column of the score the current one.
    void Use(int index) {
        B.column = B.piece->ColumnLayouts()[static_cast<size_t>(index)].get();
        B.system = B.column->System;
    }

    TQVMark* Mark(uint8_t type, uint8_t value, int part = 0, int staff = 0) {
        TQVMark* mark = B.NewMark(type, part);
        mark->SetValue(value);
        mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        B.SetVoice(mark, part, staff);
        return mark;
    }

    // A mark at a tick, its rectangle from the tick's x and the staff's top
    // line (eighths).
    TQVCalcItem& At(TQVItem* mark, int part, int staff, uint16_t tick, TQVCalcRect rect) {
        return B.NewItem(mark, part, staff, 0, AnchorX::AtTick | AnchorY::SystemTop, rect, tick);
    }

    // A line mark from a tick to an end tick of the column, its line at y
    // (eighths below the staff's top line).
    TQVCalcItem& Span(TQVItem* mark, int part, int staff, uint16_t tick, uint16_t endTick, int32_t y,
                      TQVCalcRect rect) {
        TQVCalcItem& item = B.NewItem(mark, part, staff, 0, AnchorX::TickToEndTick | AnchorY::SystemTop, rect, tick);
        item.EndTick = endTick;
        item.EndColumn = B.column;
        item.Rect2.Top = y;
        return item;
    }
};

struct PianoWithMarks : PianoPiece {
    PianoWithMarks() {
        MarkPlacer m{*this};
        // Measure 1: segno, p, a crescendo, an accent, pedal down and up, a
        // breath mark.
        m.Use(0);
        m.At(m.Mark(itSegno, 0), 0, 0, 0, {-60, -8 * Space, 40, -5 * Space});
        m.At(m.Mark(itDynamic, 0), 0, 0, 0, {-40, 6 * Space, 40, 8 * Space});
        TQVMark* crescendo = m.Mark(itDynamic, 50);
        m.Span(crescendo, 0, 0, 128, 440, 7 * Space, {0, 6 * Space, 0, 8 * Space});
        m.At(m.Mark(itArticulation, 0), 0, 0, 0, {-36, 4 * Space, 36, 5 * Space});
        m.At(m.Mark(itPedal, 1, 0, 1), 0, 1, 0, {-40, 5 * Space, 80, 7 * Space});
        m.At(m.Mark(itPedal, 0, 0, 1), 0, 1, 448, {-40, 5 * Space, 80, 7 * Space});
        m.At(m.Mark(itBreath, 0), 0, 0, 320, {0, -2 * Space, 40, 0});
        // Measure 2: a repeat start, a trill over the sixteenths, an octave
        // line, a mordent, a repeat end.
        m.Use(1);
        TQVCalcItem& start =
            NewItem(m.Mark(itRepeatStart, 0), 0, 0, 0, AnchorX::Start | AnchorY::StaffToStaff, {0, 0, 80, 0});
        start.EndStaffRow = RowOffset(0, 1);
        TQVMark* trill = m.Mark(itTrill, 1);
        trill->SetValueWord(1);
        m.Span(trill, 0, 0, 0, 120, -6 * Space, {0, -7 * Space, 0, -5 * Space});
        TQVMark* octave = m.Mark(itOctaveLine, 0);
        m.Span(octave, 0, 0, 128, 440, -5 * Space, {0, -6 * Space, 0, -4 * Space});
        m.At(m.Mark(itMordent, 0), 0, 0, 256, {-40, -9 * Space, 40, -7 * Space});
        TQVCalcItem& end =
            NewItem(m.Mark(itRepeatEnd, 0), 0, 0, 0, AnchorX::End | AnchorY::StaffToStaff, {-68, 0, 12, 0});
        end.EndStaffRow = RowOffset(0, 1);
        // Measure 3: a first-ending volta, a staccato dot and "D.C.".
        m.Use(2);
        m.At(m.Mark(itStaccato, 0, 0, 1), 0, 1, 128, {-30, -2 * Space, 30, -Space});
        NewItem(m.Mark(itVolta, 1), 0, 0, 0, AnchorX::HeaderToEnd | AnchorY::SystemTop,
                  {0, -7 * Space, 12, -5 * Space})
            .EndColumn = column;
        m.At(m.Mark(itDaCapo, 0), 0, 1, 448, {-120, 5 * Space, 120, 7 * Space});
        // Measure 4: a diminuendo, an arpeggio, tremolo strokes, a bracket
        // line with ticks, a vibrato, a hand direction.
        m.Use(3);
        TQVMark* diminuendo = m.Mark(itDynamic, 51);
        m.Span(diminuendo, 0, 0, 0, 440, 7 * Space, {0, 6 * Space, 0, 8 * Space});
        TQVMark* arpeggio = m.Mark(itArpeggio, 1, 0, 1);
        arpeggio->SetValueWord(3);
        m.At(arpeggio, 0, 1, 0, {-72, -Space, -40, 5 * Space});
        TQVMark* tremolo = m.Mark(itTremolo, 0);
        tremolo->SetValueWord(3);
        m.At(tremolo, 0, 0, 96, {-16, Space, 40, 2 * Space});
        TQVMark* bracket = m.Mark(itBracket, 0);
        bracket->Data().SetU8(MarkRec::SecondValue, 128);
        bracket->SetValueWord(512);
        m.Span(bracket, 0, 0, 0, 448, -6 * Space, {0, -6 * Space, 0, -4 * Space});
        TQVMark* vibrato = m.Mark(itVibrato, 0);
        m.Span(vibrato, 0, 1, 192, 440, -3 * Space / 2, {0, -2 * Space, 0, -Space});
        m.At(m.Mark(itHandDirection, 0), 0, 0, 320, {20, -3 * Space, 52, 0});
        // Measure 5: a turn, a fermata and the end of the piece.
        m.Use(4);
        m.At(m.Mark(itTurn, 0), 0, 0, 0, {-40, -2 * Space, 40, 0});
        m.At(m.Mark(itFermata, 0), 0, 0, 0, {-60, -5 * Space, 60, -3 * Space});
        TQVCalcItem& last =
            NewItem(m.Mark(itPieceEnd, 0), 0, 0, 0, AnchorX::End | AnchorY::StaffToStaff, {-28, 0, 12, 0});
        last.EndStaffRow = RowOffset(0, 1);
    }
};

struct GuitarWithMarks : GuitarPart {
    GuitarWithMarks() {
        MarkPlacer m{*this};
        m.Use(0);
        // Fingering of the first notes, a right-hand finger, a string number
        // with its line, a hammer-on, a barre, palm muting on the tablature.
        TQVMark* finger = m.Mark(itFingering, 2);
        m.At(finger, 0, 0, 128, {-60, 5 * Space, -20, 6 * Space});
        m.At(m.Mark(itFingering, 13), 0, 0, 192, {20, 4 * Space, 60, 5 * Space});
        TQVMark* string = m.Mark(itStringNumber, 3);
        string->SetValueWord(1);
        string->Data().SetU8(MarkRec::ViewFlags, 0x40);
        m.Span(string, 0, 0, 192, 440, 8 * Space, {-20, 7 * Space, 0, 9 * Space});
        m.At(m.Mark(itLegato, 0), 0, 1, 160, {-30, -2 * TabSpace, 30, -TabSpace});
        TQVMark* barre = m.Mark(itBarre, 7, 0, 1);
        barre->Data().SetU8(MarkRec::ViewFlags, 0x03 | 0x20 | 0x40);
        barre->SetValueWord(1);
        m.Span(barre, 0, 1, 0, 440, 15 * TabSpace / 2, {-40, 7 * TabSpace, 0, 8 * TabSpace});
        TQVMark* muting = m.Mark(itGuitarLine, 1, 0, 1);
        muting->SetValueWord(1);
        m.Span(muting, 0, 1, 0, 240, 6 * TabSpace, {-20, 11 * TabSpace / 2, 0, 13 * TabSpace / 2});
        // A bend up release from the half note on the tablature.
        auto* bend = static_cast<TQVBend*>(CreateItem(itBend, Measure(0)));
        bend->Data().SetU8(BendRec::Kind, 3);
        bend->SetDefaultShape();
        SetVoice(bend, 0, 1);
        // The layout's shape and its outline with room for the arrows.
        m.At(bend, 0, 1, 256, {-12, -TabSpace, 220, 5 * TabSpace / 2}).Rect2 = {20, -TabSpace, 180, 2 * TabSpace};
        m.At(m.Mark(itBarreBracket, 0, 0, 1), 0, 1, 0, {-72, 0, -40, 5 * TabSpace});
        // Measure 2: a harmonic line and a vibrato over the rest.
        m.Use(1);
        TQVMark* harmonic = m.Mark(itHarmonicLine, 11, 0, 1);
        harmonic->SetValueWord(1);
        m.Span(harmonic, 0, 1, 0, 440, 6 * TabSpace, {0, 11 * TabSpace / 2, 0, 13 * TabSpace / 2});
        TQVMark* vibrato = m.Mark(itVibrato, 1);
        m.Span(vibrato, 0, 0, 0, 440, -7 * Space, {0, -15 * Space / 2, 0, -13 * Space / 2});
    }
};

// A page of free objects: texts (centred title, composer on the right, a
// turned text), a page number and a date, shapes, lines, arcs, a curve, a
// picture, a metafile, an embedded object and a chord frame; one staff
// below them.
struct ObjectsPage : PageBuilder {
    ObjectsPage() : PageBuilder({{{5, 0}}}) {
        AddSystem(7200);
        AddColumn(3000, 512, {true, 0, false});
        Clef(0, 0, 1);
        Note(0, 0, 0, Treble::G4, 512, true);
        BarLines();

        auto text = [&](std::vector<std::string> lines, float size, uint8_t style, TQVCalcRect rect, uint16_t anchor,
                        uint8_t flags = 0, uint16_t angle = 0) {
            auto* t = static_cast<TQVText*>(CreateItem(itText, &score));
            t->Lines = std::move(lines);
            t->SetFontSize(size);
            t->Data().SetU8(TextRec::FontStyle, style);
            t->Data().SetU8(TextRec::DrawFlags, flags);
            t->Data().SetU16(TextRec::Angle, angle);
            Page(t, rect, anchor);
            return t;
        };
        text({"Marks and Objects"}, 20, 1, {-1200, 320, 1200, 560}, 0x4001, 0x10);
        text({"Composer", "and Lyricist"}, 10, 2, {-1000, 600, 0, 800}, 0x5001, 0x20);
        text({"Turned text"}, 10, 0, {360, 1100, 800, 1600}, 0, 0, 90);

        auto* number = static_cast<TQVPageMark*>(CreateItem(itPageMark, &score));
        number->Data().SetU8(PageMarkRec::MarkFlags, 0x10 | 0x01);
        number->Data().SetU8(PageMarkRec::FontSize, 10);
        Page(number, {2800, 8600, 3600, 8800}, 0);
        auto* date = static_cast<TQVPageMark*>(CreateItem(itPageMark, &score));
        date->Data().SetU8(PageMarkRec::MarkKind, 1);
        date->Data().SetU8(PageMarkRec::FontSize, 8);
        Page(date, {4800, 8600, 5800, 8800}, 0).Text = "07.03.2024";

        auto box = [&](uint8_t type, int x, int y, int w, int h, TQVColor line, TQVColor fill, uint8_t brush,
                       uint8_t pen = 0) {
            auto* r = static_cast<TQVRectangle*>(CreateItem(type, &score));
            r->SetX(TQVViewStyle::vsAll, static_cast<int16_t>(x));
            r->SetY(TQVViewStyle::vsAll, static_cast<int16_t>(y));
            r->Data().SetU16(RectRec::Width, static_cast<uint16_t>(w));
            r->Data().SetU16(RectRec::Height, static_cast<uint16_t>(h));
            r->Data().SetU32(RectRec::LineColor, line);
            r->Data().SetU32(RectRec::FillColor, fill);
            r->Data().SetU8(RectRec::BrushStyle, brush);
            r->Data().SetU8(RectRec::PenStyle, pen);
            r->SetLineWidth(2);
            Page(r, {x - 24, y - 24, x + w + 24, y + h + 24}, 0);
        };
        box(itRectangle, 800, 4000, 800, 480, 0x800000, 0x0080FF, 4);
        box(itEllipse, 1800, 4000, 800, 480, 0x008000, 0xFF8080, 7, 1);
        box(itRectangle, 2800, 4000, 800, 480, 0x000000, 0xE0E0E0, 0, 2);

        auto* arrow = static_cast<TQVLine*>(CreateItem(itLine, &score));
        arrow->SetX1(TQVViewStyle::vsAll, 3800);
        arrow->SetY1(TQVViewStyle::vsAll, 4480);
        arrow->SetX2(TQVViewStyle::vsAll, 4600);
        arrow->SetY2(TQVViewStyle::vsAll, 4000);
        arrow->Data().SetU8(LineRec::Caps, 0x21);
        arrow->Data().SetU32(LineRec::LineColor, 0x0000C0);
        arrow->SetLineWidth(1.5f);
        Page(arrow, {3736, 3936, 4664, 4544}, 0);

        auto arc = [&](uint8_t type, int x, TQVCalcPoint start, TQVCalcPoint end, uint8_t brush) {
            auto* a = static_cast<TQVArc*>(CreateItem(type, &score));
            a->SetX(TQVViewStyle::vsAll, static_cast<int16_t>(x));
            a->SetY(TQVViewStyle::vsAll, 4800);
            a->Data().SetU16(ArcRec::Width, 640);
            a->Data().SetU16(ArcRec::Height, 640);
            a->Data().SetI16(ArcRec::StartX, static_cast<int16_t>(x + start.X));
            a->Data().SetI16(ArcRec::StartY, static_cast<int16_t>(4800 + start.Y));
            a->Data().SetI16(ArcRec::EndX, static_cast<int16_t>(x + end.X));
            a->Data().SetI16(ArcRec::EndY, static_cast<int16_t>(4800 + end.Y));
            a->Data().SetU8(ArcRec::BrushStyle, brush);
            a->Data().SetU32(ArcRec::FillColor, 0x00A000);
            a->SetLineWidth(2);
            Page(a, {x - 24, 4776, x + 664, 5464}, 0);
        };
        arc(itArc, 800, {320, 0}, {640, 320}, 1);       // 270 degrees from the top round to the right
        arc(itPie, 1700, {640, 320}, {320, 0}, 5);      // a hatched quarter
        arc(itArcChord, 2600, {0, 320}, {640, 320}, 0); // half an ellipse closed by its chord

        auto* curve = static_cast<TQVPolyline*>(CreateItem(itCurve, &score));
        curve->SetX(TQVViewStyle::vsAll, 3600);
        curve->SetY(TQVViewStyle::vsAll, 4800);
        curve->SetWidth(TQVViewStyle::vsAll, 1200);
        curve->SetHeight(TQVViewStyle::vsAll, 640);
        curve->SetPointCount(5);
        const int16_t xs[5] = {0, 300, 600, 900, 1200}, ys[5] = {640, 0, 400, 0, 640};
        for (int i = 0; i < 5; ++i) {
            curve->SetPointX(i, TQVViewStyle::vsAll, xs[i]);
            curve->SetPointY(i, TQVViewStyle::vsAll, ys[i]);
        }
        curve->Data().SetU8(PolylineRec::Shape, 255);
        curve->Data().SetU8(PolylineRec::BrushStyle, 1);
        curve->Data().SetU32(PolylineRec::LineColor, 0x804000);
        curve->SetLineWidth(2);
        Page(curve, {3576, 4776, 4824, 5464}, 0);

        // A picture drawn from its PNG bytes, a metafile and an embedded
        // object as named boxes.
        QImage image(96, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) image.setPixel(x, y, qRgb(x * 255 / 95, y * 255 / 63, 160));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        auto picture = [&](int x, TQVGraphicKind kind, std::vector<uint8_t> bytes) {
            auto* p = static_cast<TQVImage*>(CreateItem(itImage, &score));
            p->SetX(TQVViewStyle::vsAll, static_cast<int16_t>(x));
            p->SetY(TQVViewStyle::vsAll, 5800);
            p->Data().SetU16(ImageRec::Width, 768);
            p->Data().SetU16(ImageRec::Height, 512);
            p->Data().SetU8(ImageRec::DrawFlags, 0x40);
            p->Picture.NewGraphic(kind)->LoadFromBytes(std::move(bytes));
            Page(p, {x - 24, 5776, x + 792, 6336}, 0);
        };
        picture(800, TQVGraphicKind::Png, {png.begin(), png.end()});
        picture(1800, TQVGraphicKind::Metafile,
                {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02, 0xA0, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0});
        auto* ole = static_cast<TQVOleObject*>(CreateItem(itOleObject, &score));
        ole->SetX(TQVViewStyle::vsAll, 2800);
        ole->SetY(TQVViewStyle::vsAll, 5800);
        ole->Data().SetU16(OleRec::Width, 768);
        ole->Data().SetU16(OleRec::Height, 512);
        ole->Container().SetStorage({1, 2, 3});
        Page(ole, {2776, 5776, 3592, 6336}, 0);

        // A chord frame (C major) with its open and muted strings.
        auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, &score));
        frame->SetStringCount(6);
        frame->SetFretRowCount(4);
        const uint8_t fingers[6] = {255, 3, 2, 0, 1, 0}, cells[6] = {0, 3, 2, 0, 1, 0};
        for (int i = 0; i < 6; ++i) frame->SetStringEntry(i, 0, cells[i], fingers[i]);
        Page(frame, {3800, 5776, 4400, 6400}, 0).SizePercent = 200;
    }

    // A page-level layout item of page 0, its rectangle in eighths.
    TQVCalcItem& Page(TQVItem* element, TQVCalcRect rect, uint16_t anchor) {
        TQVCalcPage& p = *page;
        if (p.ItemCount >= p.Items.size()) p.Items.push_back(std::make_unique<TQVCalcItem>());
        TQVCalcItem& item = *p.Items[p.ItemCount++];
        item = TQVCalcItem{};
        item.Owner = &p;
        item.Item = element;
        item.Flags = CalcFlag::PageItem;
        item.Rect = rect;
        item.Anchor = anchor;
        item.SizePercent = 100;
        element->LayoutItem = &item;
        return item;
    }
};

} // namespace qvtest
