// The item dialogs' properties of the selection, and the measure properties
// and beaming of the cursor's measure.
#include "editing/commandframe.h"
#include "editing/editing.h"

#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

namespace qv {

namespace {

// A selected score item: the page it lays out again from, and whether it is
// a page object.
struct TSelected {
    TQVItem* Item;
    // Counted from 0 and not negative: SelectedEntries raises an unknown page to 0.
    int Page;
    bool OnPage;
};

// The page a page object is laid out again from: its page number - 1, the
// first page for an object on every page.
int PageObjectPage(const TQVItem& item) {
    const TQVRecord& r = item.Data();
    int number = 0;
    switch (item.ItemType()) {
    case itText:
        number = r.U16(TextRec::Page);
        break;
    case itImage:
        number = r.U16(ImageRec::Page);
        break;
    case itPageMark:
        number = r.U16(PageMarkRec::Page);
        break;
    case itChordFrame:
        number = r.U16(FrameRec::Page);
        break;
    default:
        break;
    }
    // Number 3 gives page 2; numbers 0 and 1, and types without a case above, give page 0.
    return std::max(number - 1, 0);
}

// The score items of the selected entries of the ordinary kind, each once:
// the measure-level entries first, then the page objects.
std::vector<TSelected> SelectedEntries(TQVCommand& command) {
    std::vector<TSelected> list;
    std::unordered_set<const TQVItem*> seen;
    command.WalkEntries([&](TQVCalcItem& entry, int page) {
        // The insertion stands last in the test, so an entry of another kind does not mark its
        // item as seen and hide a later ordinary entry of the same item.
        if (entry.Kind != CalcKind::Element || !entry.Item || !seen.insert(entry.Item).second) return;
        const bool onPage = entry.IsPageItem();
        // A measure-level entry that is not laid out comes with page -1 and is taken as page 0,
        // which lays out everything again. A page object goes by the page number in its record,
        // not by the page the walk reports.
        list.push_back({entry.Item, onPage ? PageObjectPage(*entry.Item) : std::max(page, 0), onPage});
    });
    return list;
}

// The first (or last) selected item Match accepts; nil when none does. Reads
// also on a protected score.
template <class Match> TQVItem* FindSelected(TQVScore& score, bool first, Match match) {
    // The command serves only to reach the selection. Nothing is saved or marked, so its
    // destructor ends it without a relayout or an undo step.
    TQVCommand command(score, UndoKind::ItemProperties);
    if (!command.View()) return nullptr;
    TQVItem* found = nullptr;
    // For the last item the loop runs through all entries and keeps overwriting the result. Since
    // page objects come after measure-level entries, a matching page object wins over a match in a
    // measure. For the first item it stops at once, and Match is not called again.
    for (const TSelected& s : SelectedEntries(command)) {
        if (!match(*s.Item, s.OnPage)) continue;
        found = s.Item;
        if (first) break;
    }
    return found;
}

// The course of a dialog setter: every selected item Match accepts is saved
// (its measure or column, or the page object itself) and written, without
// comparing; one undo step of kind 18, laid out again from the lowest page
// met (Relayout false: only repainted), repainted and marked changed.
template <class Match, class Write>
void WriteSelected(TQVScore& score, Match match, Write write, bool relayout = true) {
    TQVCommand command(score, UndoKind::ItemProperties, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    // The list is complete before the first write, so a write that changes an item cannot disturb
    // the walk. If nothing matches, Save is not reached and the end below does nothing.
    for (const TSelected& s : SelectedEntries(command)) {
        if (!match(*s.Item, s.OnPage)) continue;
        // Must stay ahead of the write, because the undo step has to hold the former values. It
        // also sets the changed flag that the end depends on.
        command.Save(s.Item);
        write(*s.Item, s.OnPage, command.Frame());
        // The walk itself does not lower the command's page, so this is the only place where a
        // relayout is asked for. Left out, MinPage stays at NoPage and the end only marks the
        // frame changed and finishes it.
        if (relayout) command.LowerMinPage(s.Page);
    }
    // Called here rather than left to the destructor, which swallows exceptions: a failure in the
    // relayout or in a following step reaches the caller this way.
    command.End();
}

bool IsOneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Matches the marks of some types.
auto MarkTypes(std::initializer_list<uint8_t> types) {
    // Copied into a vector that the matcher owns: the array behind an initializer list is gone
    // once the caller's expression ends, while the matcher may be called later.
    std::vector<uint8_t> list(types);
    return [list](const TQVItem& item, bool) {
        return dynamic_cast<const TQVMark*>(&item) &&
               std::find(list.begin(), list.end(), item.ItemType()) != list.end();
    };
}

TQVMark& AsMark(TQVItem& item) {
    // The cast is unchecked; callers pass only items that MarkTypes has accepted, which tests the
    // class as well as the type.
    return static_cast<TQVMark&>(item);
}

// A tablature note and the staff that holds its strings; nil when the note
// is on no tablature staff.
TQVStaff* TablatureStaffOf(const TQVItem& item) {
    // Follows note, measure, part and staff, and any missing link gives nil. The high four bits of
    // the voice code select the staff, so code 0x12 asks for staff 1. The type is tested besides
    // the class, so a note object of another item type is turned away.
    const auto* note = dynamic_cast<const TQVNote*>(&item);
    if (!note || item.ItemType() != itNote) return nullptr;
    const TQVMeasure* measure = note->GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    TQVStaff* staff = part ? part->GetNoteStaff(note->VoiceCode() >> 4) : nullptr;
    return staff && staff->Tablature() ? staff : nullptr;
}

// Lyric-type texts: lines, font, size, style, colour, the Continue bit.
void ReadLyricValues(const TQVLyric& lyric, TQVWideStringList& lines, std::string& fontName, float& size,
                     uint8_t& style, uint32_t& color, bool& continued) {
    lines = lyric.Lines;
    // For these items Text holds the font name; the words are in Lines.
    fontName = lyric.Text;
    size = lyric.FontSize();
    style = lyric.Data().U8(LyricRec::FontStyle);
    color = lyric.Data().U32(LyricRec::Color);
    continued = lyric.Data().Bit(LyricRec::ViewFlags, 0);
}

void WriteLyricValues(TQVLyric& lyric, const TQVWideStringList& lines, const std::string& fontName,
                      float size, uint8_t style, uint32_t color, bool continued) {
    lyric.Lines = lines;
    lyric.Text = fontName;
    lyric.SetFontSize(size);
    TQVRecord& r = lyric.Data();
    r.SetU8(LyricRec::FontStyle, style);
    r.SetU32(LyricRec::Color, color);
    r.SetBit(LyricRec::ViewFlags, 0, continued);
    // Zeroed with every write, so that no width kept for the earlier words, font or size outlives
    // them.
    r.SetU16(LyricRec::WidthCache, 0);
}

// The right-to-left bit of a text's flag byte; texts in measures read and
// write it with bit 0 and keep their other bits.
constexpr uint8_t MeasureTextFlags = 0x09;

// The laid-out length of a column of the piece; 0 when it is not laid out.
int LaidOutLength(const TQVPiece& piece, int column) {
    // Columns past the placed ones count as not laid out. The callers read 0 as a bar whose notes
    // need no refitting.
    if (column < 0 || column >= piece.PlacedColumns()) return 0;
    const TQVColumnLayout* layout = piece.GetColumnLayout(column);
    return layout ? layout->Length : 0;
}

// Ticks of a time-signature word (beats << 8 | note value); 0 for none.
int SignatureTicks(int word) {
    const int beats = (word >> 8) & 0xFF;
    const int value = word & 0xFF;
    // A whole note is 512 ticks: 3/4 is 0x0304 and gives 3 * 512 / 4 = 384, as does 6/8. Both
    // parts are at most 255, so two nonzero parts cannot round down to 0, and 0 reliably means
    // that a part is missing.
    return beats != 0 && value != 0 ? beats * 512 / value : 0;
}


// The time-signature mark a column shows at its start; nil when none.
TQVMark* StartSignatureMark(const TQVColumn* column) {
    if (!column) return nullptr;
    // Only a signature at position 0 counts; one placed further inside the bar is passed over.
    for (TQVItem* item : column->Items())
        if (item->ItemType() == itTimeSignature && static_cast<TQVMark*>(item)->Position() == 0)
            if (auto* mark = dynamic_cast<TQVMark*>(item)) return mark;
    return nullptr;
}

// The time signature the measure properties show for a column: its own
// bar length when it has one, else the signature drawn at its start.
uint16_t ShownSignature(const TQVColumn* column) {
    if (!column) return 0;
    // The column's own value goes first, so it is what the dialog shows even where a different
    // signature is drawn.
    if (column->TimeSignature() != 0) return column->TimeSignature();
    const TQVMark* mark = StartSignatureMark(column);
    return mark ? mark->ValueWord() : 0;
}

// The active measure, made when missing, saved before its first change.
TQVMeasure* ChangeActiveMeasure(TQVScore& score, TQVEditFrame& frame) {
    TQVPart* part = score.GetActivePart();
    // The view is used without a test, so the frame must not be refused when this is called.
    const int index = frame.View()->FCursorMeasure;
    if (!part || index < 0) return nullptr;
    bool appended = false;
    // Appended tells whether the measure was made by this call. Such a measure is already recorded
    // by the step and has no former content to save; one that existed is saved before the caller
    // writes to it.
    TQVMeasure* measure = EnsureRecordedMeasure(*part, index, frame, appended);
    if (measure && !appended) frame.Save(measure);
    return measure;
}

void StoreBeaming(TQVMeasure& measure, uint8_t active, uint8_t style) {
    // Both bytes are stored before the two calls below, which receive no style as an argument and
    // work on the measure as it stands.
    measure.Data().SetU8(MeasureRec::BeamStyleActive, active);
    measure.Data().SetU8(MeasureRec::BeamStyle, style);
    measure.ApplyBeamingStyle();
    measure.LayoutBeamGroupAllViews(0, -1);
}

} // namespace

// --- marks ------------------------------------------------------------------------

void TQVEditing::GetSelClefKeyFlags(uint8_t typeA, uint8_t typeB, uint8_t& flags) {
    // Reads the last selected mark of either type. When there is none, the caller's value stays as
    // it was, so the caller should set a default first; the other mark readers here behave the
    // same way.
    if (TQVItem* item = FindSelected(FScore, false, MarkTypes({typeA, typeB})))
        flags = AsMark(*item).GetViewFlags(TQVViewStyle::vsComposition);
}

void TQVEditing::SetSelClefKeyFlags(uint8_t typeA, uint8_t typeB, uint8_t flags) {
    WriteSelected(FScore, MarkTypes({typeA, typeB}), [&](TQVItem& item, bool, TQVEditFrame&) {
        AsMark(item).SetViewFlags(TQVViewStyle::vsComposition, flags);
    });
}

void TQVEditing::GetSelRepeat(uint8_t& flags, uint16_t& count) {
    // Start and end repeats share one dialog: the last selected of either kind supplies the
    // values, while the setter writes both kinds.
    if (TQVItem* item = FindSelected(FScore, false, MarkTypes({itRepeatStart, itRepeatEnd}))) {
        flags = AsMark(*item).GetViewFlags(TQVViewStyle::vsComposition);
        count = AsMark(*item).ValueWord();
    }
}

void TQVEditing::SetSelRepeat(uint8_t flags, uint16_t count) {
    WriteSelected(FScore, MarkTypes({itRepeatStart, itRepeatEnd}), [&](TQVItem& item, bool, TQVEditFrame&) {
        AsMark(item).SetViewFlags(TQVViewStyle::vsComposition, flags);
        AsMark(item).SetValueWord(count);
    });
}

void TQVEditing::GetSelVolta(uint16_t& count, std::string& numbers) {
    if (TQVItem* item = FindSelected(FScore, false, MarkTypes({itVolta}))) {
        // The count is in the mark's value word and the printed numbers are in its second text;
        // SetSelVolta writes the same pair.
        count = AsMark(*item).ValueWord();
        numbers = AsMark(*item).SecondText;
    }
}

void TQVEditing::SetSelVolta(uint16_t count, const std::string& numbers) {
    WriteSelected(FScore, MarkTypes({itVolta}), [&](TQVItem& item, bool, TQVEditFrame&) {
        AsMark(item).SetValueWord(count);
        AsMark(item).SecondText = numbers;
    });
}

void TQVEditing::GetSelAccolade(uint8_t& kind) {
    if (TQVItem* item = FindSelected(FScore, false, MarkTypes({itAccolade}))) kind = AsMark(*item).Value();
}

void TQVEditing::SetSelAccolade(uint8_t kind) {
    WriteSelected(FScore, MarkTypes({itAccolade}),
                  [&](TQVItem& item, bool, TQVEditFrame&) { AsMark(item).SetValue(kind); });
}

void TQVEditing::GetSelTempo(uint8_t& beatNote, uint16_t& tempo, uint8_t& flags, std::string& text) {
    // Takes the first selected tempo mark, unlike the clef, repeat and volta readers, which take
    // the last. SetSelTempo still writes all selected tempo marks.
    if (TQVItem* item = FindSelected(FScore, true, MarkTypes({itTempo}))) {
        const TQVMark& mark = AsMark(*item);
        beatNote = mark.Value();
        tempo = mark.ValueWord();
        flags = mark.GetViewFlags(TQVViewStyle::vsComposition);
        text = mark.Text;
    }
}

void TQVEditing::SetSelTempo(uint8_t beatNote, uint16_t tempo, uint8_t flags, const std::string& text) {
    WriteSelected(FScore, MarkTypes({itTempo}), [&](TQVItem& item, bool, TQVEditFrame&) {
        TQVMark& mark = AsMark(item);
        mark.SetValue(beatNote);
        mark.SetValueWord(tempo);
        mark.SetViewFlags(TQVViewStyle::vsComposition, flags);
        mark.Text = text;
    });
}

void TQVEditing::GetSelTupletStyle(uint8_t& flags) {
    if (TQVItem* item = FindSelected(FScore, true, MarkTypes({itTuplet})))
        flags = AsMark(*item).GetViewFlags(TQVViewStyle::vsComposition);
}

void TQVEditing::SetSelTupletStyle(uint8_t flags) {
    // The closing false leaves the lowest page untouched: the flags are stored and the score is
    // marked changed, but no page is handed over to lay out again from.
    WriteSelected(
        FScore, MarkTypes({itTuplet}),
        [&](TQVItem& item, bool, TQVEditFrame&) {
            AsMark(item).SetViewFlags(TQVViewStyle::vsComposition, flags);
        },
        false);
}

void TQVEditing::GetSelBarre(uint8_t& fret, uint8_t& style, uint8_t& lineStyle) {
    if (TQVItem* item = FindSelected(FScore, true, MarkTypes({itBarre}))) {
        fret = AsMark(*item).Value();
        style = AsMark(*item).GetViewFlags(TQVViewStyle::vsComposition);
        // The line style has no accessor in use here and is read from the record directly; the
        // other two values go through the mark.
        lineStyle = item->Data().U8(MarkRec::LineStyle);
    }
}

void TQVEditing::SetSelBarre(uint8_t fret, uint8_t style, uint8_t lineStyle) {
    WriteSelected(FScore, MarkTypes({itBarre}), [&](TQVItem& item, bool, TQVEditFrame&) {
        AsMark(item).SetValue(fret);
        AsMark(item).SetViewFlags(TQVViewStyle::vsComposition, style);
        item.Data().SetU8(MarkRec::LineStyle, lineStyle);
    });
}

void TQVEditing::GetSelHarmonic(uint8_t& fret, uint8_t& flags, int32_t& lineStyle) {
    if (TQVItem* item = FindSelected(FScore, true, MarkTypes({itHarmonicLine}))) {
        fret = AsMark(*item).Value();
        flags = AsMark(*item).GetViewFlags(TQVViewStyle::vsComposition);
        // A byte in the record, widened for the caller.
        lineStyle = item->Data().U8(MarkRec::LineStyle);
    }
}

void TQVEditing::SetSelHarmonic(uint8_t fret, uint8_t flags, int32_t lineStyle) {
    WriteSelected(FScore, MarkTypes({itHarmonicLine}), [&](TQVItem& item, bool, TQVEditFrame&) {
        AsMark(item).SetValue(fret);
        AsMark(item).SetViewFlags(TQVViewStyle::vsComposition, flags);
        // Only the low byte is kept: 257 would be stored as 1.
        item.Data().SetU8(MarkRec::LineStyle, static_cast<uint8_t>(lineStyle));
    });
}

// --- actions ----------------------------------------------------------------------

void TQVEditing::GetSelAction(uint8_t& kind, uint16_t& value, uint16_t& secondValue, std::string& text) {
    // Two classes can carry an action: an expression, which is a lyric object, and a user symbol,
    // which is a mark. Type and class are both tested so that the casts below find one of them.
    TQVItem* item = FindSelected(FScore, true, [](const TQVItem& i, bool) {
        return (i.ItemType() == itExpression && dynamic_cast<const TQVLyric*>(&i)) ||
               (i.ItemType() == itUserSymbol && dynamic_cast<const TQVMark*>(&i));
    });
    if (!item) return;
    // The outputs are cleared only after an item was found. A found item without an action thus
    // reads as kind 0 with empty values, while an empty selection leaves the caller's values
    // alone.
    kind = 0;
    value = secondValue = 0;
    text.clear();
    if (const auto* lyric = dynamic_cast<const TQVLyric*>(item); lyric && lyric->Action) {
        kind = lyric->Action->Kind;
        value = lyric->Action->TargetKind;
        // The pass count is cut to 16 bits to fit the caller's variable.
        secondValue = static_cast<uint16_t>(lyric->Action->PassCount);
        text = lyric->Action->TargetName;
    } else if (const auto* mark = dynamic_cast<const TQVMark*>(item); mark && mark->Action()) {
        kind = mark->Action()->Kind;
        value = mark->Action()->TargetKind;
        secondValue = static_cast<uint16_t>(mark->Action()->PassCount);
        text = mark->Action()->TargetName;
    }
}

void TQVEditing::SetSelAction(uint8_t kind, uint16_t value, uint16_t secondValue, const std::string& text) {
    // The parts whose velocities follow a new dynamics action: measure index
    // per part, the earliest changed one.
    std::vector<std::pair<TQVPart*, int>> refresh;
    // A local reference lets the later step capture the score itself and not this editing object.
    TQVScore& score = FScore;
    WriteSelected(
        score,
        [](const TQVItem& i, bool) {
            return (i.ItemType() == itExpression && dynamic_cast<const TQVLyric*>(&i)) ||
                   (i.ItemType() == itUserSymbol && dynamic_cast<const TQVMark*>(&i));
        },
        [&](TQVItem& item, bool, TQVEditFrame& frame) {
            if (auto* lyric = dynamic_cast<TQVLyric*>(&item)) {
                // Kind 0 stands for no action: the lyric's action is removed, and a mark below
                // gets a null pointer for the same purpose.
                if (kind == 0)
                    lyric->Action.reset();
                else
                    lyric->Action = TQVLyricAction{kind, value, secondValue, text};
            } else if (auto* mark = dynamic_cast<TQVMark*>(&item)) {
                const TQVMarkAction action{kind, value, secondValue, text};
                mark->SetAction(kind == 0 ? nullptr : &action);
            }
            TQVMeasure* measure = item.GetMeasure();
            // Only kind 1 affects velocities, and only while AutoVelocity is on. An item outside a
            // measure, or in a measure without a part, has nothing to recalculate and leaves here
            // with its action already stored.
            if (kind != 1 || !score.AutoVelocity || !measure || !measure->Part()) return;
            auto known = std::find_if(refresh.begin(), refresh.end(),
                                      [&](const auto& entry) { return entry.first == measure->Part(); });
            if (known == refresh.end()) {
                // The step is registered once, for the first part found. It holds the list by
                // reference, so parts added afterwards and measures lowered afterwards are
                // included when it runs.
                if (refresh.empty()) {
                    // After the relayout, which computes the dynamics.
                    frame.Then([&score, &refresh, &frame] {
                        // Runs while the command ends, inside WriteSelected, so the list, the
                        // score and the frame it refers to still exist. Storing this step beyond
                        // that call would leave the references dangling.
                        const TQVScoreView* view = score.GetActiveWindow();
                        // The cursor tick is read when the step runs; without a window the update
                        // starts at tick 0.
                        const int tick = view ? view->FCursorTick : 0;
                        for (const auto& [part, index] : refresh)
                            part->UpdateVelocitiesFrom(index, tick, true, frame.Record());
                    });
                    frame.ThenRecalculate();
                }
                refresh.emplace_back(measure->Part(), measure->Index());
            } else {
                // One entry per part, holding its earliest measure: with actions set in measures 7
                // and 3 of a part, the update starts once, from 3.
                known->second = std::min(known->second, measure->Index());
            }
        });
}

// --- texts and lyrics -------------------------------------------------------------

void TQVEditing::GetSelText(TQVWideStringList& lines, std::string& fontName, float& size, uint8_t& style,
                            uint32_t& color, uint8_t& flags) {
    bool onPage = false;
    TQVItem* item = FindSelected(FScore, false, [&](const TQVItem& i, bool page) {
        if (i.ItemType() != itText || !dynamic_cast<const TQVText*>(&i)) return false;
        onPage = page;
        return true;
    });
    // Matches are looked at in order: OnPage is the found text's.
    if (!item) return;
    const auto& text = static_cast<const TQVText&>(*item);
    lines = text.Lines;
    fontName = text.FontName;
    size = text.FontSize();
    style = text.Data().U8(TextRec::FontStyle);
    color = text.Data().U32(TextRec::Color);
    const uint8_t own = text.Data().U8(TextRec::DrawFlags);
    // A text in a measure reports only bits 0 and 3: a stored 0x0B is returned as 0x09. A page
    // text reports its whole byte.
    flags = onPage ? own : static_cast<uint8_t>(own & MeasureTextFlags);
}

void TQVEditing::SetSelText(const TQVWideStringList& lines, const std::string& fontName, float size,
                            uint8_t style, uint32_t color, uint8_t flags) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) { return i.ItemType() == itText && dynamic_cast<const TQVText*>(&i); },
        [&](TQVItem& item, bool onPage, TQVEditFrame&) {
            auto& text = static_cast<TQVText&>(item);
            text.Lines = lines;
            text.FontName = fontName;
            text.SetFontSize(size);
            TQVRecord& r = text.Data();
            r.SetU8(TextRec::FontStyle, style);
            r.SetU32(TextRec::Color, color);
            const uint8_t own = r.U8(TextRec::DrawFlags);
            // A page text takes the caller's byte whole. A text in a measure takes only bits 0 and
            // 3 from it: with 0x0E stored and 0x01 passed, 0x06 remains of the old byte and the
            // result is 0x07. Writing the whole byte would lose the bits that GetSelText does not
            // show for such a text.
            r.SetU8(TextRec::DrawFlags,
                    onPage ? flags
                           : static_cast<uint8_t>((own & ~MeasureTextFlags) | (flags & MeasureTextFlags)));
            // The stored width and the runs belong to the former lines and font, so both are
            // dropped after the new values are in place.
            r.SetU16(TextRec::Width, 0);
            text.FreeRuns();
        });
}

void TQVEditing::GetSelLink(std::string& link) {
    // Texts and images are searched together, so the last match of either type supplies the link.
    // A text keeps it in SecondText, an image in ImageText.
    TQVItem* item = FindSelected(FScore, false, [](const TQVItem& i, bool) {
        return (i.ItemType() == itText && dynamic_cast<const TQVText*>(&i)) ||
               (i.ItemType() == itImage && dynamic_cast<const TQVImage*>(&i));
    });
    if (!item) return;
    if (const auto* text = dynamic_cast<const TQVText*>(item))
        link = text->SecondText;
    else
        link = static_cast<const TQVImage*>(item)->ImageText;
}

void TQVEditing::SetSelLink(const std::string& link) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) {
            return (i.ItemType() == itText && dynamic_cast<const TQVText*>(&i)) ||
                   (i.ItemType() == itImage && dynamic_cast<const TQVImage*>(&i));
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            if (auto* text = dynamic_cast<TQVText*>(&item))
                text->SecondText = link;
            else
                static_cast<TQVImage&>(item).ImageText = link;
        });
}

void TQVEditing::GetSelLyric(TQVWideStringList& lines, std::string& fontName, float& size, uint8_t& style,
                             uint32_t& color, bool& continued) {
    auto match = [](const TQVItem& i, bool) {
        return i.ItemType() == itLyric && dynamic_cast<const TQVLyric*>(&i);
    };
    // Lyrics and inscriptions are the same class and share the read and write helpers; only the
    // item type in the matcher keeps the two dialogs apart.
    if (TQVItem* item = FindSelected(FScore, false, match))
        ReadLyricValues(static_cast<const TQVLyric&>(*item), lines, fontName, size, style, color, continued);
}

void TQVEditing::SetSelLyric(const TQVWideStringList& lines, const std::string& fontName, float size,
                             uint8_t style, uint32_t color, bool continued) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) { return i.ItemType() == itLyric && dynamic_cast<const TQVLyric*>(&i); },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            // Each selected lyric receives the same full set of lines and style values, so several
            // selected lyrics end up with equal text.
            WriteLyricValues(static_cast<TQVLyric&>(item), lines, fontName, size, style, color, continued);
        });
}

void TQVEditing::GetSelInscription(TQVWideStringList& lines, std::string& fontName, float& size,
                                   uint8_t& style, uint32_t& color, bool& continued) {
    auto match = [](const TQVItem& i, bool) {
        // Expressions and part names are both inscriptions here, and the last selected of either
        // type is read.
        return IsOneOf(i.ItemType(), {itExpression, itPartName}) && dynamic_cast<const TQVLyric*>(&i);
    };
    if (TQVItem* item = FindSelected(FScore, false, match))
        ReadLyricValues(static_cast<const TQVLyric&>(*item), lines, fontName, size, style, color, continued);
}

void TQVEditing::SetSelInscription(const TQVWideStringList& lines, const std::string& fontName, float size,
                                   uint8_t style, uint32_t color, bool continued) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) {
            return IsOneOf(i.ItemType(), {itExpression, itPartName}) && dynamic_cast<const TQVLyric*>(&i);
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            WriteLyricValues(static_cast<TQVLyric&>(item), lines, fontName, size, style, color, continued);
        });
}

// --- page marks, pictures, chords ---------------------------------------------------

void TQVEditing::GetSelPageNumber(uint16_t& start, uint8_t& format, int32_t& alignment) {
    // The page flag is part of the test because no class is checked: the offsets read below apply
    // only to a page mark's record.
    auto match = [](const TQVItem& i, bool onPage) { return onPage && i.ItemType() == itPageMark; };
    if (TQVItem* item = FindSelected(FScore, false, match)) {
        start = item->Data().U16(PageMarkRec::NumberOffset);
        format = item->Data().U8(PageMarkRec::MarkFlags);
        alignment = item->Data().U8(PageMarkRec::Placement);
    }
}

void TQVEditing::SetSelPageNumber(uint16_t start, uint8_t format, int32_t alignment) {
    WriteSelected(
        FScore, [](const TQVItem& i, bool onPage) { return onPage && i.ItemType() == itPageMark; },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            TQVRecord& r = item.Data();
            r.SetU16(PageMarkRec::NumberOffset, start);
            // Bit 3 is stored as clear whatever the caller passes: 0x0A becomes 0x02. The other
            // bits replace the old byte completely.
            r.SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(format & ~0x08));
            // The caller's 32-bit value is cut to the byte that the record holds.
            r.SetU8(PageMarkRec::Placement, static_cast<uint8_t>(alignment));
        });
}

void TQVEditing::GetSelImage(uint16_t& width, uint16_t& height, uint8_t& flags, TQVPicture& picture) {
    auto match = [](const TQVItem& i, bool) {
        return i.ItemType() == itImage && dynamic_cast<const TQVImage*>(&i);
    };
    if (TQVItem* item = FindSelected(FScore, false, match)) {
        const auto& image = static_cast<const TQVImage&>(*item);
        width = image.Data().U16(ImageRec::Width);
        height = image.Data().U16(ImageRec::Height);
        flags = image.Data().U8(ImageRec::DrawFlags);
        // The picture is assigned into the caller's object, which must already exist; without a
        // selected image it keeps its content.
        picture.Assign(image.Picture);
    }
}

void TQVEditing::SetSelImage(uint16_t width, uint16_t height, uint8_t flags, const TQVPicture& picture) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) { return i.ItemType() == itImage && dynamic_cast<const TQVImage*>(&i); },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            auto& image = static_cast<TQVImage&>(item);
            TQVRecord& r = image.Data();
            r.SetU16(ImageRec::Width, width);
            r.SetU16(ImageRec::Height, height);
            // Bit 0 stays as the image has it and the other bits come from the caller: 0x01 stored
            // and 0x06 passed gives 0x07, while 0x00 stored and 0x07 passed gives 0x06.
            r.SetU8(ImageRec::DrawFlags,
                    static_cast<uint8_t>((r.U8(ImageRec::DrawFlags) & 0x01) | (flags & ~0x01)));
            image.Picture.Assign(picture);
        });
}

void TQVEditing::GetSelChordSymbol(TQVChordTokenList& entries) {
    auto match = [](const TQVItem& i, bool) {
        return i.ItemType() == itChordSymbol && dynamic_cast<const TQVChord*>(&i);
    };
    if (TQVItem* item = FindSelected(FScore, true, match)) {
        // Cleared only once a chord symbol is found, so the caller's list survives when nothing
        // matches.
        entries.clear();
        for (const TQVChordToken& token : static_cast<const TQVChord&>(*item).Segments) {
            // A fresh token takes over only the five format bytes and the text. Anything else a
            // token holds stays at its default, so no layout state travels to the dialog.
            TQVChordToken copy;
            uint8_t format[5];
            token.GetFormat(format);
            copy.SetFormat(format);
            copy.Text = token.Text;
            entries.push_back(std::move(copy));
        }
    }
}

void TQVEditing::SetSelChordSymbol(const TQVChordTokenList& entries) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) {
            return i.ItemType() == itChordSymbol && dynamic_cast<const TQVChord*>(&i);
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            // The entries there are reused, the missing appended, the surplus
            // dropped; the layout places them again.
            TQVChordTokenList& own = static_cast<TQVChord&>(item).Segments;
            // With three entries there and two passed, the third is dropped; with two there and
            // four passed, two default entries are added. After this the index below is valid in
            // both lists.
            own.resize(entries.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                uint8_t format[5];
                entries[i].GetFormat(format);
                // Only format and text are written, the same two things GetSelChordSymbol hands
                // out; a reused entry keeps its remaining fields.
                own[i].SetFormat(format);
                own[i].Text = entries[i].Text;
            }
        });
}

void TQVEditing::GetSelChordFrame(TQVGuitarFrame& frame) {
    auto match = [](const TQVItem& i, bool) {
        return i.ItemType() == itChordFrame && dynamic_cast<const TQVFrame*>(&i);
    };
    TQVItem* item = FindSelected(FScore, false, match);
    if (!item) return;
    const auto& own = static_cast<const TQVFrame&>(*item);
    const TQVRecord& r = own.Data();
    frame.StringCount = own.StringCount();
    frame.FretCount = r.U8(FrameRec::FretCount);
    frame.FretRows = own.FretRowCount();
    frame.FirstFret = r.U8(FrameRec::FirstFret);
    // A frame without chord data hands out a default record, so that the caller does not keep the
    // chord of an earlier reading.
    frame.Chord = own.ChordData() ? *own.ChordData() : TQVChordRecord{};
    frame.Strings.clear();
    for (const TQVFrame::TStringEntry& entry : own.StringEntries())
        frame.Strings.push_back({entry[0], entry[1], entry[2]});
    frame.FretFlags = own.FretFlags();
}

void TQVEditing::SetSelChordFrame(const TQVGuitarFrame& frame) {
    WriteSelected(
        FScore,
        [](const TQVItem& i, bool) {
            return i.ItemType() == itChordFrame && dynamic_cast<const TQVFrame*>(&i);
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            auto& own = static_cast<TQVFrame&>(item);
            own.AssignGuitarFrame(frame);
            // The chord symbol that follows the frame names its chord.
            TQVMeasure* measure = own.GetMeasure();
            // A frame placed on a page has no measure and therefore no chord symbol to bring into
            // line.
            if (!measure) return;
            const uint16_t tick = own.Data().U16(FrameRec::Position);
            const uint8_t code = own.Data().U8(FrameRec::VoiceCode);
            for (TQVItem* other : measure->Items()) {
                auto* chord = dynamic_cast<TQVChord*>(other);
                if (!chord || other->ItemType() != itChordSymbol) continue;
                const TQVRecord& c = chord->Data();
                // A symbol follows the frame when it has the same tick and voice code and bit 4 of
                // its view flags is set. The loop goes on after a hit, so several such symbols are
                // all renamed. They need no Save of their own, because saving the frame has
                // already saved the measure that holds them.
                if (c.U16(ChordRec::Position) != tick || c.U8(ChordRec::VoiceCode) != code ||
                    !c.Bit(ChordRec::ViewFlags, 4))
                    continue;
                chord->SetChordData(frame.Chord);
            }
        });
}

// --- grace notes and frets -----------------------------------------------------------

void TQVEditing::GetSelGraceNotes(uint8_t& flags, uint16_t& duration, uint8_t& spacing) {
    auto match = [](const TQVItem& i, bool) {
        return IsNoteType(i.ItemType()) && dynamic_cast<const TQVVorschlag*>(i.Owner());
    };
    if (TQVItem* item = FindSelected(FScore, true, match)) {
        // The values belong to the group, not to the selected note, so any note of the group gives
        // the same answer. The cast relies on the matcher having tested the owner's class.
        const TQVRecord& r = static_cast<const TQVVorschlag*>(item->Owner())->Data();
        flags = r.U8(GraceRec::Flags);
        duration = r.U16(GraceRec::Duration);
        spacing = r.U8(GraceRec::Spacing);
    }
}

void TQVEditing::SetSelGraceNotes(uint8_t flags, uint16_t duration, uint8_t spacing) {
    TQVScore& score = FScore;
    WriteSelected(
        score,
        [](const TQVItem& i, bool) {
            return IsNoteType(i.ItemType()) && dynamic_cast<const TQVVorschlag*>(i.Owner());
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            // With several notes of one group selected, this runs once for each of them and stores
            // the same values again.
            auto* group = static_cast<TQVVorschlag*>(item.Owner());
            TQVRecord& r = group->Data();
            r.SetU8(GraceRec::Flags, flags);
            r.SetU16(GraceRec::Duration, duration);
            r.SetU8(GraceRec::Spacing, spacing);
            // A nonzero spacing resets the play shift of all notes in the group, including those
            // not selected. Spacing 0 leaves the shifts as they are.
            if (spacing != 0)
                for (int i = 0; i < group->GetNoteCount(); ++i)
                    if (TQVItem* note = group->GetNote(i); note && IsNoteType(note->ItemType()))
                        note->Data().SetI16(NoteRec::PlayShift, 0);
            // Follows the new group values, so the velocities from the group's position on are
            // computed with them. A group without a measure is skipped.
            if (score.AutoEffect)
                if (TQVMeasure* measure = group->GetMeasure())
                    measure->UpdateVelocities(group->Position(), 0);
        });
}

int TQVEditing::GetSelFret() {
    TQVItem* item =
        FindSelected(FScore, false, [](const TQVItem& i, bool) { return TablatureStaffOf(i) != nullptr; });
    // Returns the byte as stored, which is one more than the fret's distance from the open string.
    // A result of 0 also means that no tablature note is selected.
    return item ? item->Data().U8(NoteRec::TabFret) : 0;
}

void TQVEditing::SetSelFret(int fret) {
    // Checked before the command opens, so a bad value leaves the score and the undo list
    // untouched. The upper limit is what the record's byte can hold.
    if (fret < 1 || fret > 255)
        throw EQVError("The fret " + std::to_string(fret) + " is out of range (1 to 255)");
    WriteSelected(
        FScore,
        [fret](const TQVItem& i, bool) {
            // Unlike the other setters, this one passes over notes that already have the fret. If
            // all of them do, nothing is saved and no undo step arises.
            return TablatureStaffOf(i) != nullptr && i.Data().U8(NoteRec::TabFret) != fret;
        },
        [&](TQVItem& item, bool, TQVEditFrame&) {
            const TQVStaff* staff = TablatureStaffOf(item);
            auto& note = static_cast<TQVNote&>(item);
            note.Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(fret));
            // Stored fret 1 is the open string, hence the minus 1: on a string tuned to key 40,
            // fret 4 gives 40 + 4 - 1 = 43. Fret and key must change together, or the tablature
            // and the sound would disagree. The staff cannot be nil here, because the matcher
            // required one.
            note.SetMidiKey(staff->GetStringTuning(note.Data().U8(NoteRec::TabString)) + fret - 1);
        });
}

// --- the cursor's measure ------------------------------------------------------------

bool TQVEditing::GetMeasureBeaming(uint8_t& style) {
    // Set first, so a missing window or measure gives a defined style together with the result
    // false.
    style = 0;
    if (!FScore.GetActiveWindow()) return false;
    const TQVMeasure* measure = FScore.GetActiveMeasure();
    if (!measure) return false;
    // The stored style is reported even when the result says that it is not active.
    style = measure->Data().U8(MeasureRec::BeamStyle);
    return measure->Data().U8(MeasureRec::BeamStyleActive) != 0;
}

void TQVEditing::SetMeasureBeaming(bool active, uint8_t style) {
    TQVEditFrame frame(FScore, UndoKind::MeasureBeaming);
    if (frame.Refused()) return;
    const TQVMeasure* current = FScore.GetActiveMeasure();
    const uint8_t activeByte = active ? 1 : 0;
    // A missing measure reads as inactive with style 0. Asking for just that state returns below,
    // before a measure would be made for nothing.
    const uint8_t oldActive = current ? current->Data().U8(MeasureRec::BeamStyleActive) : 0;
    const uint8_t oldStyle = current ? current->Data().U8(MeasureRec::BeamStyle) : 0;
    // The old byte is compared as a yes or no, so any nonzero value counts as active.
    if ((oldActive != 0) == active && oldStyle == style) return;
    TQVMeasure* measure = ChangeActiveMeasure(FScore, frame);
    if (!measure) return;
    StoreBeaming(*measure, activeByte, style);
    // Hands over page 0, so the whole score is laid out again. It comes only after the beaming is
    // stored; the early returns above leave the frame without a touched page.
    frame.Touched(0);
}

void TQVEditing::GetMeasureProperties(int16_t& timeSignature, int16_t& systemBreak, bool& align,
                                      uint8_t& beamStyle, uint8_t& beamActive, int16_t& pageBreak) {
    // Without a window the outputs keep the caller's values; from here on they are reset, so a
    // missing column or measure reads as zeros.
    if (!FScore.GetActiveWindow()) return;
    timeSignature = systemBreak = pageBreak = 0;
    beamStyle = beamActive = 0;
    // A measure without a column record of its own is laid out aligned.
    align = true;
    if (const TQVColumn* column = FScore.GetActiveColumn()) {
        const TQVRecord& r = column->Data();
        timeSignature = static_cast<int16_t>(ShownSignature(column));
        systemBreak = r.U8(ColumnRec::SystemBreak);
        pageBreak = r.I16(ColumnRec::PageBreak);
        // The bit has the reverse sense: bit 5 set means not aligned.
        align = !r.Bit(ColumnRec::LayoutFlags, 5);
    }
    if (const TQVMeasure* measure = FScore.GetActiveMeasure()) {
        beamStyle = measure->Data().U8(MeasureRec::BeamStyle);
        beamActive = measure->Data().U8(MeasureRec::BeamStyleActive);
    }
}

void TQVEditing::SetMeasureProperties(int16_t timeSignature, int16_t systemBreak, bool align,
                                      uint8_t beamStyle, uint8_t beamActive, int pageBreak) {
    const auto signature = static_cast<uint16_t>(timeSignature);
    // Zero is allowed and means no signature of the bar's own. Any other word needs both parts:
    // 0x0300 has no note value, gives 0 ticks and is rejected.
    if (signature != 0 && SignatureTicks(signature) == 0)
        throw EQVError("The time signature " + std::to_string((signature >> 8) & 0xFF) + "/" +
                       std::to_string(signature & 0xFF) + " is not valid");
    // The record holds this value in one byte and the page break below in a signed 16-bit field.
    // Both limits are checked before the frame opens, so the casts further down lose nothing.
    if (systemBreak < 0 || systemBreak > 0xFF)
        throw EQVError("The system break " + std::to_string(systemBreak) + " is out of range (0 to 255)");
    if (pageBreak < 0 || pageBreak > 0x7FFF)
        throw EQVError("The page break " + std::to_string(pageBreak) + " is out of range (0 to 32767)");
    TQVEditFrame frame(FScore, UndoKind::MeasureProperties);
    if (frame.Refused()) return;
    TQVPiece* piece = FScore.GetActivePiece();
    const int index = frame.View()->FCursorMeasure;
    if (!piece || index < 0) return;

    // The column: a missing one reads as all zeros, aligned.
    const TQVColumn* existing = piece->GetColumn(index);
    // What the dialog showed: the bar's own length or the signature drawn.
    const uint16_t oldSignature = ShownSignature(existing);
    // The whole flag byte is read so that only bit 5 changes: 0x21 becomes 0x01 when aligned, and
    // 0x01 becomes 0x21 when not.
    const uint8_t oldFlags = existing ? existing->Data().U8(ColumnRec::LayoutFlags) : 0;
    const auto flags = static_cast<uint8_t>(align ? oldFlags & ~0x20 : oldFlags | 0x20);
    const auto staffBreak = static_cast<uint8_t>(systemBreak);
    const auto newPageBreak = static_cast<int16_t>(pageBreak);
    // The comparison uses what the dialog showed and treats a missing column as zeros, so
    // confirming unchanged values neither creates a column nor saves one.
    const bool columnDiffers = oldSignature != signature || flags != oldFlags ||
                               (existing ? existing->Data().U8(ColumnRec::SystemBreak) : 0) != staffBreak ||
                               (existing ? existing->Data().I16(ColumnRec::PageBreak) : 0) != newPageBreak;
    if (columnDiffers) {
        const bool signatureChanged = oldSignature != signature;
        // Read before anything is changed, because the decisions below need the bar's length as it
        // was laid out; 0 means that it was not.
        const int oldLength = LaidOutLength(*piece, index);
        bool appended = false;
        // Makes the column when the piece has none at this index. A column made here is already
        // recorded, so only an existing one is saved, ahead of the first write to it.
        TQVColumn* column = EnsureRecordedColumn(FScore, *piece, index, frame, appended);
        if (!appended) frame.Save(column);
        int newLength = SignatureTicks(signature);
        if (signatureChanged) {
            // A new bar length moves notes in all parts, not just the active one, so each part's
            // measure is saved. Parts without a measure at this index are skipped.
            for (int p = 0; p < piece->GetPartCount(); ++p)
                if (TQVMeasure* measure = piece->GetPart(p)->GetMeasure(index)) frame.Save(measure);
            // With signature 0 the length has to come from elsewhere: from the bar before, or in
            // the first bar from the signature mark it holds. If that gives nothing, 512 ticks are
            // used, the length of a 4/4 bar. The mark has to be read here because it may be
            // deleted further down.
            if (newLength == 0 && index > 0) {
                newLength = LaidOutLength(*piece, index - 1);
            } else if (newLength == 0) {
                for (const TQVItem* item : column->Items())
                    if (item->ItemType() == itTimeSignature) {
                        newLength = SignatureTicks(static_cast<const TQVMark*>(item)->ValueWord());
                        break;
                    }
            }
            if (newLength == 0) newLength = 512;
        }
        TQVRecord& r = column->Data();
        r.SetU16(ColumnRec::TimeSignature, signature);
        r.SetU8(ColumnRec::SystemBreak, staffBreak);
        r.SetI16(ColumnRec::PageBreak, newPageBreak);
        r.SetU8(ColumnRec::LayoutFlags, flags);
        // Looked up only when the signature changes. Otherwise the pointer stays nil and the else
        // branch below leaves the notes alone.
        TQVMark* drawn = signatureChanged ? StartSignatureMark(column) : nullptr;
        if (signatureChanged && signature != 0) {
            // A time signature set here is drawn at the bar's start, and the
            // bars from here to the next signature take it: their notes are
            // laid out again on its measures.
            if (!drawn) {
                drawn = dynamic_cast<TQVMark*>(CreateItem(itTimeSignature, column));
                if (drawn) {
                    // Drawn as numbers: the dialog offers no common or cut time symbol.
                    drawn->SetViewFlags(TQVViewStyle::vsAll, 0);
                    InsertionStyle(FScore, *drawn);
                }
            }
            // A mark already drawn at the start is reused and gets the new value, so the bar does
            // not end up with two signatures.
            if (drawn) drawn->SetValueWord(signature);
            // Notes are refitted only in a bar that was laid out. The record goes along so that
            // the changes in the following bars join the same undo step.
            if (oldLength > 0) SetTimeSignatureFrom(frame.Record(), index, signature);
        } else {
            // No time signature of its own: the one drawn goes too, and
            // the bar (with the bars it governed) takes the signature in
            // force before it.
            const TQVColumnLayout* before = index > 0 ? piece->GetColumnLayout(index - 1) : nullptr;
            // The signature in force is taken from the layout of the bar before. The first bar, or
            // a bar after one that is not laid out, has none and gives 0.
            const uint16_t running = before && index - 1 < piece->PlacedColumns() ? before->RunningTimeSignature : 0;
            // If a 4/4 mark is removed from a bar that follows 3/4 bars, the running word is
            // 0x0304, and this bar and those it governed go back to 3/4.
            if (drawn && SignatureTicks(running) > 0) {
                // The mark goes away for good here; undo relies on the column having been saved or
                // recorded above.
                delete drawn;
                if (oldLength > 0) SetTimeSignatureFrom(frame.Record(), index, running);
            } else {
                // Reached without a drawn mark or without a valid running signature. The pointer
                // may be nil, which delete accepts.
                delete drawn;
                // Without a signature to pass on, the piece is refitted from the old length to the
                // new one, for example from 512 to 384 ticks. Equal lengths, or a bar that was not
                // laid out, need no refit.
                if (signatureChanged && oldLength > 0 && newLength != oldLength)
                    piece->RefitMeasureLength(oldLength, newLength, frame.Record());
            }
        }
        frame.Touched(0);
    }

    // Beaming is compared separately from the column, so either part may change alone. Both use
    // the same frame and therefore form one undo step.
    const TQVMeasure* current = FScore.GetActiveMeasure();
    const uint8_t oldStyle = current ? current->Data().U8(MeasureRec::BeamStyle) : 0;
    const uint8_t oldActive = current ? current->Data().U8(MeasureRec::BeamStyleActive) : 0;
    // Here the active byte is compared and stored as passed, while SetMeasureBeaming reduces it to
    // 0 or 1.
    if (oldStyle != beamStyle || oldActive != beamActive) {
        if (TQVMeasure* measure = ChangeActiveMeasure(FScore, frame)) {
            StoreBeaming(*measure, beamActive, beamStyle);
            frame.Touched(0);
        }
    }
}

} // namespace qv
