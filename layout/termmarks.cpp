// Terms, tempo and navigation marks of a part: the timing facts of terms and
// user symbols with a term action (tempo changes, fermatas, MIDI messages,
// play-order actions), metronome marks and the navigation marks of the part
// views.
//
// A term's flag means "relative" everywhere: a tempo term with the flag set
// changes the tempo in force by its value, without it sets the tempo to its
// value. The tempo's position entry keeps the flag (1 relative, 0 absolute)
// and the value + 100 as a signed 16-bit value, which is how the play order
// reads it back.
#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/tempoaction.h"
#include "model/termdata.h"
#include "model/usersymbol.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

// Text font entries of this pass.
constexpr size_t DefaultTextFont = 0;
constexpr size_t TempoFont = 5;
constexpr size_t JumpFont = 14;

// The value of a tempo entry: value + 100 kept as a signed 16-bit value.
uint16_t TempoEntryValue(int64_t value) {
    return static_cast<uint16_t>(static_cast<int16_t>(std::clamp<int64_t>(value + 100, -32768, 32767)));
}

bool IsProgramChange(const std::vector<uint8_t>& message) {
    return !message.empty() && message[0] >= 0xC0 && message[0] <= 0xCF;
}

// The part whose measure holds an item; nil for the column's own items.
const TQVPart* PartOfItem(const TQVItem* item) {
    const TQVMeasure* measure = item ? item->GetMeasure() : nullptr;
    return measure ? measure->Part() : nullptr;
}

std::vector<uint8_t>* MidiBufferOf(TQVItem* item) {
    if (auto* mark = dynamic_cast<TQVMark*>(item)) return &mark->MidiBuffer;
    if (auto* lyric = dynamic_cast<TQVLyric*>(item)) return &lyric->MidiBuffer;
    return nullptr;
}

// A record's tempo change: an absolute tempo of 0 or less sets none (the
// item's term, if any, plays instead); a relative one always plays.
bool PlaysTempoAction(const TQVTempoAction& tempo) {
    return !tempo.Absolute() || tempo.Value > 0;
}

TQVTermAction TempoTerm(const TQVTempoAction& tempo) {
    return {TQVTempoAction::Kind, !tempo.Absolute(), tempo.Absolute() ? std::min(tempo.Value, 1000) : tempo.Value};
}

bool ShowsNoText(const TQVLyric& text) {
    return !(text.Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty) && !(text.FRunFlags & RunFlag::Edited) &&
           text.TextIsEmpty();
}

// --- user symbols ---------------------------------------------------------------

// A user symbol of pass A: its layout item (placed in pass C with the
// note-attached marks) and its term.
void LayoutUserSymbol(ColumnLayoutContext& ctx, TQVMark& mark) {
    mark.LayoutItem = nullptr;
    mark.AttachedNote = nullptr;
    const uint16_t tick = mark.Position();
    if (tick > ctx.Column->Length) {
        AddLateItem(ctx, &mark);
        return;
    }
    // The play order follows a user symbol's go-to action.
    if (const TQVMarkAction* action = mark.Action(); action && action->Kind == 4)
        ctx.Column->Navigation.push_back(&mark);
    const uint8_t staffVoice = RepairStaffVoice(ctx, &mark);
    TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    SetVoiceAddress(ctx, &mark, staffVoice & 0xF0);
    mark.VoiceRef.VoiceId = 0;
    const auto& symbols = ctx.Score->UserSymbols();
    if (!staff || mark.ValueWord() >= symbols.size()) return;
    if (ctx.EffectiveViewStyle == TQVViewStyle::vsVoice && !staff->HasVoiceOf(ctx.ActiveVoice)) return;
    ctx.Staff = staff;
    TQVCalcItem* c = NewMarkItem(ctx, mark);
    if (mark.GetViewFlags(ctx.EffectiveViewStyle) & 0x0F) c->Anchor = AnchorX::AtTick | AnchorY::SystemSecond;
    mark.LayoutItem = c;
    mark.FirstLayoutItem = nullptr;
    // A tempo the symbol sets of its own comes before its term's.
    if (const auto tempo = TempoActionOf(mark); tempo && PlaysTempoAction(*tempo)) {
        CarryOutTermAction(ctx, &mark, tick, TempoTerm(*tempo), {});
    } else if (mark.TermData) {
        const TQVTermAction term = mark.TermData->Action();
        // A stop of the play order belongs to texts only.
        if (term.Kind != 5) CarryOutTermAction(ctx, &mark, tick, term, mark.TermData->Text);
    }
    mark.FRunFlags &= static_cast<uint8_t>(~RunFlag::Selected);
}

// --- metronome marks ------------------------------------------------------------

void LayoutMetronome(ColumnLayoutContext& ctx, TQVMark& mark) {
    const uint16_t tick = mark.Position();
    if (tick >= ctx.Column->Length) {
        AddLateItem(ctx, &mark);
        return;
    }
    const uint8_t staffVoice = RepairStaffVoice(ctx, &mark);
    ctx.Staff = StaffOfVoiceCode(ctx, staffVoice);
    mark.FirstLayoutItem = nullptr;
    TQVCalcItem* c = NewMarkItem(ctx, mark);
    mark.LayoutItem = c;

    // The beat note, "=" and the tempo, with the wording before it.
    const int code = mark.Value();
    const uint8_t glyph = code == 1 ? '4' : code == 0 ? '*' : '5';
    const bool small = mark.Data().U8(MarkRec::TimeFlags) & 0x80;
    int width = MusicGlyphWidth(ctx, glyph, mark.Data().U8(MarkRec::SymbolSet), small ? 112 : 144);
    std::string text = "=" + std::to_string(mark.ValueWord());
    if (const uint8_t range = mark.Data().U8(MarkRec::SecondValue))
        text += "-" + std::to_string(mark.ValueWord() + range);
    if (!mark.Text.empty()) text = mark.Text + " " + text;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVTextFont* name = TextFontEntry(ctx, DefaultTextFont);
    const TQVTextFont* size = TextFontEntry(ctx, TempoFont);
    if (!mark.SecondText.empty()) canvas.SetFontName(mark.SecondText);
    else if (name) canvas.SetFontName(name->Name);
    const int own = mark.Data().I16(MarkRec::SymbolFontSize);
    const double points = (own != 0 ? own : (size ? size->Size : 8)) * 8.0;
    if (ctx.Graphics) {
        canvas.SetFontSize(points);
        canvas.SetFontStyle(mark.Data().U8(MarkRec::FontStyle) & 3);
        width += RoundToI32(ctx.Graphics->MeasureString(text).Width());
    } else {
        canvas.SetFontSize(static_cast<double>(RoundToI32(points)));
        canvas.SetFontStyle(mark.Data().U8(MarkRec::SymbolSet) & 15);
        width += canvas.TextWidth(text);
    }
    width += 40 * ((mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3);
    TQVCalcRect r = ScaleRect(ctx, 0, -96, width, 96, c->SizePercent);
    MoveDown(r, OffsetYOf(ctx, mark));
    r.Left += OffsetXOf(ctx, mark);
    FinishBox(r);
    c->Rect = r;

    AddPositionEntry(ctx, &mark, tick, 1);
    ChangeColumnTempo(ctx, tick, TempoOfMark(mark));
}

// --- navigation marks of the part views -------------------------------------------

void LayoutNavigationSign(ColumnLayoutContext& ctx, TQVMark& mark) {
    const uint8_t type = mark.ItemType();
    TQVColumnLayout& column = *ctx.Column;
    const uint8_t staffVoice = RepairStaffVoice(ctx, &mark);
    TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    ctx.Staff = staff;
    if (type == itSegno || type == itCoda || type == itDaCapo || type == itDalSegno) {
        int width = 0;
        if (type == itSegno || type == itCoda) {
            width =
                MusicGlyphWidth(ctx, type == itSegno ? 'x' : 'y', mark.Data().U8(MarkRec::SymbolSet), 144);
        } else {
            UseMarkTextFont(ctx, mark, JumpFont, JumpFont);
            ctx.Canvas->SetFontStyle((mark.Data().U8(MarkRec::SymbolSet) & 15) | 2);
            width = ctx.Canvas->TextWidth(type == itDaCapo ? "D.C." : "D.S.");
        }
        mark.FirstLayoutItem = nullptr;
        TQVCalcItem* c = NewMarkItem(ctx, mark);
        mark.LayoutItem = c;
        TQVCalcRect r{-width / 2, -48, width, 48};
        MoveDown(r, OffsetYOf(ctx, mark));
        r.Left += OffsetXOf(ctx, mark);
        FinishBox(r);
        c->Rect = r;
        column.Navigation.push_back(&mark);
        if (type == itCoda) column.CodaMark = &mark;
        return;
    }

    // Bar lines: the play order follows them; at the column's edges they
    // take their room.
    column.Navigation.push_back(&mark);
    const uint16_t tick = mark.Position();
    const bool atStart = (type == itRepeatStart || type == itPieceStart) && tick == 0;
    const bool atEnd =
        (type == itRepeatEnd || type == itSectionEnd || type == itPieceEnd) && tick >= column.Length;
    if (!atStart && !atEnd) return;
    int width = type == itRepeatStart || type == itRepeatEnd ? 80 : 40;
    const double staffSize = staff ? staff->Scale() : 100;
    if (ctx.Scale != 100 || staffSize != 100) width = RoundToI32(width * ctx.Scale * staffSize / 10000);
    if (atEnd)
        column.EndBarWidth = ClampU16(column.EndBarWidth + width / 2);
    else if (type == itPieceStart)
        column.StartGap = ClampU16(column.StartGap + width);
    else
        column.RepeatStartWidth = ClampU16(column.RepeatStartWidth + width);
}

} // namespace

// --- terms ------------------------------------------------------------------------

void CarryOutTermAction(ColumnLayoutContext& ctx, TQVItem* item, uint16_t tick, const TQVTermAction& term,
                        const std::string& data) {
    TQVColumnLayout& column = *ctx.Column;
    const TQVPart* part = PartOfItem(item);
    switch (term.Kind) {
    case 1:
        AddDynamicEntry(ctx, item, tick, 0, 0);
        break;
    case 2: {
        TQVPositionEntry* entry = AddPositionEntry(ctx, item, tick, 1);
        entry->Kind = PositionKind::Tempo;
        entry->Value = TempoEntryValue(term.Value);
        entry->Extra = term.Relative ? 1 : 0;
        ChangeColumnTempo(ctx, tick,
                          term.Relative ? int64_t{column.Tempo} + term.Value : int64_t{term.Value});
        break;
    }
    case 3: {
        AddPositionEntry(ctx, item, tick, 1)->Kind = PositionKind::MidiMessage;
        std::vector<uint8_t>* message = MidiBufferOf(item);
        if (!message) break;
        message->clear();
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            message->push_back(
                static_cast<uint8_t>(HexDigitValue(data[i]) * 16 + HexDigitValue(data[i + 1])));
        if (term.Relative && part && !message->empty())
            (*message)[0] = static_cast<uint8_t>(((*message)[0] & 0xF0) | (part->Channel() & 0x0F));
        if (IsProgramChange(*message)) column.PlayFlags |= ColumnPlayFlag::ProgramChange;
        break;
    }
    case 4:
    case 5:
        // A text joins the list once, when it is laid out (LayoutTextTerm).
        if (column.Navigation.empty() || column.Navigation.back() != item) column.Navigation.push_back(item);
        break;
    case 6:
        AddPositionEntry(ctx, item, tick, 1)->Kind = PositionKind::TermMark;
        break;
    case 7: {
        TQVPositionEntry* entry = AddPositionEntry(ctx, item, tick, 1);
        entry->Kind = PositionKind::TermAction;
        entry->Extra = part ? part->Channel() : 0;
        break;
    }
    default:
        break;
    }
}

void LayoutTextTerm(ColumnLayoutContext& ctx, TQVLyric& text, uint16_t tick) {
    // The play order follows a text's go-to or end action.
    if (text.Action && (text.Action->Kind == 4 || text.Action->Kind == 5))
        ctx.Column->Navigation.push_back(&text);
    // A tempo a text sets of its own (a file's tempo words with the tempo
    // they play, a change set in the tempo lane) is the tempo there,
    // whatever the words' term would give.
    if (const auto tempo = TempoActionOf(text); tempo && PlaysTempoAction(*tempo)) {
        CarryOutTermAction(ctx, &text, tick, TempoTerm(*tempo), {});
        return;
    }
    if (text.TermData) {
        CarryOutTermAction(ctx, &text, tick, text.TermData->Action(), text.TermData->Text);
        return;
    }
    if (text.Lines.empty()) return;
    int value1 = 0;
    int value2 = 0;
    std::string data;
    const int kind = ctx.Score->GetTerm(0, text.Lines, value1, value2, data);
    if (kind > 0) CarryOutTermAction(ctx, &text, tick, {kind, value1 != 0, value2}, data);
}

void AddFermataPause(ColumnLayoutContext& ctx, TQVItem* fermata, uint16_t tick) {
    TQVColumnLayout& column = *ctx.Column;
    const int hold = LongestHoldAt(ctx, tick);
    AddPositionEntry(ctx, fermata, tick, 1)->Value = ClampU16(hold);
    // Fermatas at one tick on several staves pause once.
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* c = column.Items[i].get();
        if (c->Kind == CalcKind::Element && c->Item && c->Item != fermata &&
            c->Item->ItemType() == itFermata && c->Tick == tick)
            return;
    }
    column.DurationMs += hold * column.TickMs;
    column.TempoChanges.push_back({tick, ClampU16(hold), column.TickMs});
}

void LayoutPartTerm(ColumnLayoutContext& ctx, TQVItem* item) {
    if (item->ItemType() == itUserSymbol) {
        if (auto* mark = dynamic_cast<TQVMark*>(item)) LayoutUserSymbol(ctx, *mark);
        return;
    }
    auto* text = dynamic_cast<TQVLyric*>(item);
    if (!text || item->ItemType() != itExpression) return;
    const uint16_t tick = text->Data().U16(LyricRec::Position);
    if (tick > ctx.Column->Length || ShowsNoText(*text)) return;
    LayoutTextTerm(ctx, *text, tick);
}

void LayoutTermMark(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) return;
    const uint8_t type = item->ItemType();
    if (type == itTempo) {
        LayoutMetronome(ctx, *mark);
        return;
    }
    const bool navigation = type == itSegno || type == itCoda || type == itDaCapo || type == itDalSegno ||
                            (type >= itRepeatStart && type <= itPieceStart) || type == itBarLine;
    if (!navigation || !ctx.Score->PartViewNavigation ||
        ctx.Score->Settings().U8(ScoreRec::ViewStyle) == static_cast<uint8_t>(TQVViewStyle::vsComposition))
        return;
    LayoutNavigationSign(ctx, *mark);
}

} // namespace qv
