/*
 * Draws one measure column in two passes over its laid-out items, so that computed shapes such as
 * stems, beams and ledger lines lie under the score elements. The first pass picks a drawer by the
 * item's Kind, the second by the type of the element it points to. The drawers get their state
 * through the context, whose glyph offsets are cleared before an item is dispatched. The helpers
 * ahead of it serve the mark and note drawers: they recognise grace notes, find stem directions
 * and staff rows, and finish a mark with its selection and lesson signs.
 */
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/markdrawers.h"
#include "model/itemtypes.h"

#include <algorithm>

namespace qv {

// A note counts as grace by its owner, not by a flag of its own. A note without an owner gives
// false.
bool IsGraceNote(const TQVItem& item) {
    const auto* owner = dynamic_cast<const TQVItem*>(item.Owner());
    return owner && owner->ItemType() == itGraceGroup;
}

// The stem direction depends on the view style of the staff. The staff comes from the row when
// there is one, and from the item's StaffObject otherwise.
bool StemUp(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVNote& note) {
    const TQVStaff* staff = item.Row ? item.Row->Staff : item.StaffObject;
    return note.IsStemUp(ctx.Score->GetStaffViewStyle(staff));
}

// Finds the row at an offset from the system's first staff and holds it inside the system. With
// first row 2 and last row 4, offset 1 gives row 3, offset 5 gives row 4 and offset -1 gives row
// 2. The page keeps ownership of the row. The result is null without a page, a system or rows.
const TQVCalcStaff* SystemRowOf(const TPageDrawContext& ctx, int32_t offset) {
    const TQVCalcPage* page = ctx.PageRec;
    const TQVCalcSystem* system = ctx.SystemRec;
    if (!page || !system) return nullptr;
    // Takes the smaller of the stored count and the real vector size, so a count that is too high
    // can't index past the end.
    const int32_t count = std::min<int32_t>(page->StaffCount, static_cast<int32_t>(page->Staves.size()));
    if (count <= 0) return nullptr;
    const int32_t first = std::min<int32_t>(system->FirstStaffRow, count - 1);
    // The first row is limited before it serves as the lower bound here, because std::clamp needs
    // a lower bound that doesn't exceed the upper one.
    const int32_t last = std::clamp<int32_t>(system->LastStaffRow, first, count - 1);
    return page->Staves[std::clamp(first + offset, first, last)].get();
}

// Draws the signs that lie over a finished mark. Blue marks need a selected item, the caller's
// consent and the Ledger flag together. The lesson cross doesn't depend on the selection.
void CloseMark(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVPixelRect& r, bool blueMarks,
               uint8_t viewFlags) {
    if (IsItemSelected(ctx, item)) {
        if (blueMarks && (item.Flags & CalcFlag::Ledger)) DrawBlueMarks(ctx, r.Left, r.Top);
        DrawSelectionCorners(ctx, r);
    }
    if (ctx.Score->FLessonMode == 1 && (viewFlags & 0x20)) DrawCross(ctx, r);
}

// Within a pass the items are drawn in column order, so a later item covers an earlier one where
// they overlap.
void DrawMeasureColumn(TPageDrawContext& ctx) {
    TQVColumnLayout* column = ctx.ColumnRec;
    if (!column) return;
    // Both passes share this bound, which keeps the stored count within the vector.
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());

    // Pass 1: what the layout computed, under the elements.
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* item = column->Items[i].get();
        if (!item) continue;
        // Drawers add these offsets to their glyph positions, so a shift left by the previous item
        // would displace this one.
        ctx.GlyphOffsetX = ctx.GlyphOffsetY = ctx.GlyphOffsetZ = 0;
        // Drawers of this pass find the staff space ready. In the second pass it isn't set here,
        // and drawers such as DrawStemlessNote take it from the row themselves.
        if (item->Row) ctx.StaffSpace = item->Row->PixelLineDistance;
        switch (item->Kind) {
        case CalcKind::BarLine: DrawBarline(ctx, *item); break;
        case CalcKind::Stem: DrawStem(ctx, *item); break;
        case CalcKind::Beam: DrawBeamGroup(ctx, *item); break;
        case CalcKind::RestCount: DrawRestCount(ctx, *item); break;
        case CalcKind::Accidental: DrawNoteAccidental(ctx, *item); break;
        // A note is visited twice: its ledger lines are drawn here and its head in the second
        // pass, so the head lies on top of the lines.
        case CalcKind::Element:
            if (item->Item && item->Item->ItemType() == itNote) DrawLedgerLines(ctx, *item);
            break;
        case CalcKind::SystemBreakSign:
        case CalcKind::PageBreakSign: DrawServiceMark(ctx, *item); break;
        case CalcKind::MeasureHandle: DrawMeasureHandle(ctx, *item); break;
        default: break;
        }
    }

    // Pass 2: the score elements, by their item type.
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* item = column->Items[i].get();
        if (!item) continue;
        ctx.GlyphOffsetX = ctx.GlyphOffsetY = ctx.GlyphOffsetZ = 0;
        // Computed kinds were handled in the first pass. The null test has to come before ItemType
        // is called.
        if (item->Kind != CalcKind::Element || !item->Item) continue;
        const uint8_t type = item->Item->ItemType();
        switch (type) {
        case itClef: DrawClef(ctx, *item); break;
        case itKeySignature: DrawKeySignature(ctx, *item); break;
        case itTimeSignature: DrawTimeSignature(ctx, *item); break;
        case itNote: DrawNote(ctx, *item); break;
        case itRest: DrawRest(ctx, *item); break;
        case itAccolade: DrawBrace(ctx, *item); break;
        // This is a bar line that exists as a score element. One that the layout computed has the
        // kind BarLine and is drawn in the first pass.
        case itBarLine: DrawMeasureLine(ctx, *item); break;
        case itStaffLines: DrawStaffLineCountMark(ctx, *item); break;
        case itTempo: DrawTempoMark(ctx, *item); break;
        case itSwing: DrawTripletFeelMark(ctx, *item); break;
        case itMeasureNumber: DrawMeasureNumber(ctx, *item); break;
        case itRehearsal: DrawRehearsalMark(ctx, *item); break;
        case itLiga: DrawSlur(ctx, *item); break;
        case itChordSymbol: DrawChordSymbol(ctx, *item); break;
        // These three types share one drawer, which receives the whole item and can tell them
        // apart by the element.
        case itLyric:
        case itExpression:
        case itPartName: DrawLyric(ctx, *item); break;
        case itChordFrame: DrawChordFrame(ctx, *item); break;
        case itBlockSeparator: DrawSeparator(ctx, *item); break;
        case itBeatRepeat: DrawRepeatNotes(ctx, *item); break;
        case itMeasureRepeat: DrawRepeatBar(ctx, *item); break;
        case itMultiRest: DrawMeasureRest(ctx, *item); break;
        // The element here is a note and not a mark, so DrawStemlessNote casts it to TQVNote.
        case itAuxNote: DrawStemlessNote(ctx, *item); break;
        case itDots: DrawDots(ctx, *item); break;
        case itHarmonicHead: DrawHarmonic(ctx, *item); break;
        case itAccidental: DrawAccidental(ctx, *item); break;
        // The drawer reads the type again to choose the glyph, so a type added to this group needs
        // a glyph there too; otherwise it gets the one for a lift.
        case itGlissando:
        case itFall:
        case itLift: DrawGlissandoMark(ctx, *item); break;
        case itTuplet: DrawTuplet(ctx, *item); break;
        // Dynamics, ornaments, lines and brackets, guitar marks, note
        // symbols, navigation and bar-line marks, voltas.
        case itDynamic: DrawDynamic(ctx, *item); break;
        case itArpeggio: DrawArpeggio(ctx, *item); break;
        case itTrill: DrawTrill(ctx, *item); break;
        case itVibrato: DrawVibrato(ctx, *item); break;
        case itHang: DrawHang(ctx, *item); break;
        case itBracket: DrawBracketLine(ctx, *item); break;
        case itTurn: DrawTurn(ctx, *item); break;
        case itMordent: DrawMordent(ctx, *item); break;
        case itFermata: DrawFermata(ctx, *item); break;
        case itArticulation: DrawArticulation(ctx, *item); break;
        case itPedal: DrawPedalMark(ctx, *item); break;
        case itBreath: DrawBreathMark(ctx, *item); break;
        case itBend: DrawBend(ctx, *item); break;
        case itFingering: DrawFingering(ctx, *item); break;
        case itStringNumber: DrawStringNumber(ctx, *item); break;
        case itLegato: DrawTechniqueLetter(ctx, *item); break;
        case itGuitarLine:
        case itOctaveLine:
        case itBarre:
        case itHarmonicLine: DrawExtensionLineMark(ctx, *item); break;
        case itOpenHiHat:
        case itHalfOpenHiHat:
        case itStopped: DrawPercussionGlyph(ctx, *item); break;
        case itBowDirection: DrawBowMark(ctx, *item); break;
        case itStaccato: DrawStaccatoDot(ctx, *item); break;
        case itPortamento: DrawPortamentoBar(ctx, *item); break;
        case itTremolo: DrawTremoloStrokes(ctx, *item); break;
        case itHandDirection: DrawHandDirection(ctx, *item); break;
        case itUserSymbol: DrawUserSymbolMark(ctx, *item); break;
        case itVoiceNumber: DrawVoiceNumber(ctx, *item); break;
        // Segno and coda differ in the drawer by one glyph character.
        case itSegno:
        case itCoda: DrawSegnoCoda(ctx, *item); break;
        case itDaCapo:
        case itDalSegno: DrawJumpText(ctx, *item); break;
        case itRepeatStart:
        case itRepeatEnd:
        case itSectionEnd:
        case itPieceEnd:
        case itPieceStart: DrawBarlineMark(ctx, *item); break;
        case itVolta: DrawVolta(ctx, *item); break;
        case itBarreBracket: DrawBarreBracket(ctx, *item); break;
        case itOleObject:
            DrawGraphicObjects(ctx, item->Item, item, 0, 0, 0, true);
            break;
        default:
            // Relies on the numeric order of the type constants: everything from itText to itCurve
            // is a graphic object unless it has a case above. Renumbering the types, or placing a
            // new one inside this range, changes what is drawn here.
            if (type >= itText && type <= itCurve)
                DrawGraphicObjects(ctx, item->Item, item, 0, 0, 0, true);
            // Every other type draws nothing.
            break;
        }
    }
}

} // namespace qv
