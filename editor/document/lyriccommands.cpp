// The lyric lane's edits: typing and splitting, deleting and joining, the
// selection's deletion, the clipboard and the text style of the selection.
// Each runs in one edit frame (one undo step, the score laid out again from
// the first page it touched) inside a lane batch, so that the host's refill
// on the score's layout waits until the lane has its new caret.
#include "editor/document/lanes/lyriclane.h"

#include "editor/document/fileeditor.h"
#include "editor/document/documenthost.h"
#include "editor/document/palette.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/musichelpers.h"
#include "model/part.h"
#include "model/score.h"
#include "model/undo.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <tuple>

namespace qv {

namespace {

// A measure that is not laid out yet counts as page 0, so an edit that touches it has the layout
// start from the first page.
int PageOf(const TQVMeasure* measure) {
    const TQVColumnLayout* layout = measure ? MeasureItem::LayoutOf(*measure) : nullptr;
    if (!layout || !layout->System || !layout->System->Page) return 0;
    return layout->System->Page->PageIndex;
}

// Gives -1 for a lyric that belongs to no measure.
int MeasureIndexOf(const TQVLyric& lyric) {
    const TQVMeasure* m = lyric.GetMeasure();
    return m ? m->Index() : -1;
}

// The flag sits on the later of two joined syllables: it says that this one hangs on the syllable
// before it. SelectedText therefore writes the hyphen ahead of a flagged syllable.
bool Joined(const TQVLyric& lyric) { return lyric.Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen; }

// Clears the hyphen bit first and then sets it if asked, so the other view flags keep their
// values.
void SetJoined(TQVLyric& lyric, bool joined) {
    TQVRecord& data = lyric.Data();
    data.SetU8(LyricRec::ViewFlags, static_cast<uint8_t>((data.U8(LyricRec::ViewFlags) & ~LyricFlag::Hyphen) |
                                                         (joined ? LyricFlag::Hyphen : 0)));
}

void SetKeepEmpty(TQVLyric& lyric) {
    TQVRecord& data = lyric.Data();
    data.SetU8(LyricRec::ViewFlags, data.U8(LyricRec::ViewFlags) | LyricFlag::KeepEmpty);
}

// A lyric takes another's text, font, colour and flags and keeps its own
// place.
void TakeOver(TQVLyric& target, const TQVLyric& source) {
    // Without this a lyric given as its own source would be assigned to itself.
    if (&target == &source) return;
    // A reference into the target's record, not a copy. The place has to be read into locals
    // before Assign overwrites the record, and is written back afterwards.
    const TQVRecord& own = target.Data();
    const uint16_t position = own.U16(LyricRec::Position);
    const uint8_t voice = own.U8(LyricRec::VoiceCode);
    const uint8_t verse = own.U8(LyricRec::Verse);
    target.Assign(source);
    TQVRecord& data = target.Data();
    data.SetU16(LyricRec::Position, position);
    data.SetU8(LyricRec::VoiceCode, voice);
    data.SetU8(LyricRec::Verse, verse);
    // The width that came along with the source's record is dropped. The lane's edits zero this
    // field whenever a lyric's text or font changes.
    data.SetU16(LyricRec::WidthCache, 0);
}

// One word of a pasted text. PasteString puts each word on a lyric of its own and turns Hyphen
// into the joined flag of the lyric that follows.
struct TWord {
    QString Text;
    bool Hyphen = false; // ended by a hyphen: the next word is joined to it
};

// Words of a pasted text: blanks (and control characters) separate them, a
// hyphen ends a word and joins the next one to it.
std::vector<TWord> SplitWords(const QString& text) {
    // For example "glo-ri-a in" gives "glo" and "ri", both with Hyphen set, then "a" and "in"
    // without it.
    std::vector<TWord> words;
    int i = 0;
    // Only the first 9999 characters are read; the rest of a longer text is dropped.
    const int n = static_cast<int>(std::min<qsizetype>(text.size(), 9999));
    while (i < n) {
        while (i < n && text[i].unicode() <= 32) ++i;
        if (i >= n) break;
        TWord word;
        while (i < n && text[i].unicode() > 32 && text[i] != '-') word.Text += text[i++];
        if (i < n && text[i] == '-') {
            word.Hyphen = true;
            ++i;
        }
        // A hyphen with no letters directly before it makes no word. It marks the word before
        // instead, so "a - b" gives the same words as "a-b", and a hyphen at the very start is
        // ignored.
        if (word.Text.isEmpty()) {
            if (word.Hyphen && !words.empty()) words.back().Hyphen = true;
            continue;
        }
        words.push_back(word);
    }
    return words;
}

} // namespace

// What one edit carries through its helpers: the edit frame that forms the undo step. An edit asks
// Frame.Refused() before it changes anything, calls Save ahead of each lyric it changes, and ends
// in Frame.Finish(), mostly by way of FinishEdit.
struct TQVLyricEditor::TEdit {
    TQVEditFrame Frame;
    TQVUndoRecord* Record = nullptr;
    TEdit(TQVScore& score, uint8_t kind) : Frame(score, kind) {}
    // Before a lyric's first change: its measure into the step, the layout
    // from its page.
    void Save(TQVLyric& lyric) {
        // The measure is the unit saved, so a lyric without one has nothing to add to the step.
        TQVMeasure* measure = lyric.GetMeasure();
        if (!measure) return;
        Frame.Save(measure);
        Frame.Touched(PageOf(measure));
    }
};

// An update batch of the lane for the length of an edit.
class TQVLyricEditor::TBatch {
public:
    // The destructor closes the batch on each way out of an edit, early returns included. While it
    // is open FillLyricLanes passes over the lane, so FEntries is not rebuilt under the running
    // edit. Copying is ruled out because a copy would call EndUpdate a second time.
    explicit TBatch(TQVLyricEditor& lane) : FLane(lane) { FLane.BeginUpdate(); }
    ~TBatch() { FLane.EndUpdate(); }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TQVLyricEditor& FLane;
};

// Compares entry first and position second, so an anchor at entry 3, position 1 and a caret at
// entry 2, position 4 start at (2, 4). Callers ask for the start before DeleteSelection, which can
// change both entry indexes.
void TQVLyricEditor::SelectionStart(int& entry, int& pos) const {
    const bool anchorFirst = std::tie(FAnchorEntry, FAnchorPos) < std::tie(FCaretEntry, FCaretPos);
    entry = anchorFirst ? FAnchorEntry : FCaretEntry;
    pos = anchorFirst ? FAnchorPos : FCaretPos;
}

// Gives the selection in reading order, whichever way it was drawn. The entries are limited to the
// last one, which gives -1 in an empty lane, so callers test Count() first.
void TQVLyricEditor::SelectionEnds(int& e1, int& p1, int& e2, int& p2) const {
    e1 = std::min(FAnchorEntry, Count() - 1);
    p1 = FAnchorPos;
    e2 = std::min(FCaretEntry, Count() - 1);
    p2 = FCaretPos;
    if (std::tie(e1, p1) > std::tie(e2, p2)) {
        std::swap(e1, e2);
        std::swap(p1, p2);
    }
}

// Replaces only the first line of the lyric and leaves further lines alone; a lyric without lines
// gets one. The undo save is up to the caller.
void TQVLyricEditor::SetSyllable(TQVLyric& lyric, const QString& text) {
    if (lyric.Lines.empty()) lyric.Lines.emplace_back();
    lyric.Lines.front() = text.toStdString();
    lyric.Data().SetU16(LyricRec::WidthCache, 0);
}

// Makes a lyric with the lane's default style at the score window's cursor, in the measure and in
// the lane's list. Returns null when there is no window, active part or measure to put it in, and
// the callers then give up the edit.
TQVLyric* TQVLyricEditor::NewLyricAtCursor(TEdit& edit, const QString& text) {
    TQVWindow* window = LaneWindow(FScore);
    TQVPart* part = FScore->GetActivePart();
    if (!window || !part) return nullptr;
    TQVMeasure* measure = part->GetMeasure(window->FCursorMeasure);
    // An existing measure goes into the undo step before it changes; a missing one is made through
    // the frame.
    if (measure) edit.Frame.Save(measure);
    else measure = edit.Frame.EnsureMeasure(*part, window->FCursorMeasure);
    if (!measure) return nullptr;
    TQVVoiceRef key;
    key.PartIndex = static_cast<uint8_t>(window->FCursorPart);
    const TQVVoice* voice = FScore->GetActiveVoice();
    key.VoiceId = static_cast<uint16_t>(voice ? voice->VoiceId() : 0);
    key.StaffIndex = static_cast<uint8_t>(window->FCursorStaff);
    key.VoiceIndex = static_cast<uint8_t>(window->FCursorVoice);
    // The position is stored in 16 bits, so the tick is limited to 0 to 65535 before the cast.
    const int tick = std::clamp(window->FCursorTick, 0, 0xFFFF);
    auto* lyric = dynamic_cast<TQVLyric*>(measure->NewUnlistedItem(itLyric));
    if (!lyric) return nullptr;
    // The index is looked up from the voice key and the tick, so the new item goes in at its place
    // in the measure and not simply at the end.
    measure->InsertItem(FScore->FindItemInsertIndex(measure, key, false, 0, tick), lyric);
    lyric->VoiceRef = key;
    TQVRecord& data = lyric->Data();
    data.SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    // The voice sits in the low four bits and the staff above them: staff 1, voice 2 gives 18.
    data.SetU8(LyricRec::VoiceCode, static_cast<uint8_t>(window->FCursorStaff * 16 + window->FCursorVoice));
    data.SetU8(LyricRec::Verse, static_cast<uint8_t>(Verse));
    lyric->Text = Defaults.FontName;
    lyric->SetFontSize(Defaults.FontSize);
    data.SetU8(LyricRec::FontStyle, Defaults.FontStyle);
    data.SetI32(LyricRec::Color, static_cast<int32_t>(Defaults.Color));
    data.SetI16(LyricRec::OffsetY, static_cast<int16_t>(Defaults.InsertLevel));
    data.SetI16(LyricRec::PartOffsetY, static_cast<int16_t>(Defaults.InsertLevel));
    lyric->Lines = {text.toStdString()};
    edit.Frame.Touched(PageOf(measure));
    AddLyric(lyric);
    return lyric;
}

// Moves the syllables from entry "from" on to entry "to" and later, by adding lyrics behind the
// last one and shifting the contents. With 5 entries, from 2 and to 3, a sixth is added, then 5
// takes 4, 4 takes 3 and 3 takes 2. Entry 2 still holds its old text, and the caller must fill it.
// Returns false when the voice has no further place for a lyric.
bool TQVLyricEditor::MakeRoom(TEdit& edit, int to, int from) {
    if (to <= from || Count() == 0) return true;
    const int shift = to - from;
    TQVEditing& editing = EditingOf(*FScore);
    for (int n = 0; n < shift; ++n) {
        // In each round this is the lyric added in the round before, so the search moves on from
        // note to note. It refers to the lyric itself and stays valid when FEntries grows.
        const TQVLyric& last = *FEntries.back().Lyric;
        TQVLyric* slot = editing.GetNextLyricSlot(MeasureIndexOf(last), last.Data().U16(LyricRec::Position),
                                                  edit.Record, static_cast<uint8_t>(Verse),
                                                  last.Data().U8(LyricRec::VoiceCode));
        if (!slot) {
            // The n entries added so far leave the list again, so the caller finds the same
            // Count() as before the call.
            FEntries.resize(FEntries.size() - n);
            return false;
        }
        edit.Save(*slot);
        slot->Text = Defaults.FontName;
        slot->SetFontSize(Defaults.FontSize);
        TQVRecord& data = slot->Data();
        data.SetU8(LyricRec::FontStyle, Defaults.FontStyle);
        data.SetI32(LyricRec::Color, static_cast<int32_t>(Defaults.Color));
        // The new lyric stands at the same offsets as the one before it, while its font and colour
        // come from the lane's defaults.
        for (size_t field : {LyricRec::OffsetX, LyricRec::OffsetY, LyricRec::PartOffsetX, LyricRec::PartOffsetY})
            data.SetI16(field, last.Data().I16(field));
        data.SetU8(LyricRec::PartViewFlags, last.Data().U8(LyricRec::PartViewFlags));
        TQVLyricEntry entry;
        entry.Lyric = slot;
        FEntries.push_back(entry);
    }
    // Runs from the back so that each lyric is read before it is overwritten; going forwards would
    // copy one syllable over all the later ones.
    for (int i = Count() - 1; i >= from + shift; --i) {
        edit.Save(*FEntries[i].Lyric);
        TakeOver(*FEntries[i].Lyric, *FEntries[i - shift].Lyric);
    }
    return true;
}

// The reverse of MakeRoom: drops the syllables from "to" up to but not including "from", and moves
// the later ones forward. With 6 entries, to 2 and from 4, entry 2 takes 4, entry 3 takes 5, and
// the last two lyrics are deleted. The text thus closes up while the remaining lyrics keep their
// notes.
void TQVLyricEditor::RemoveSyllables(TEdit& edit, int to, int from) {
    // A "from" beyond the end is cut back: with 5 entries, to 3 and from 9, two syllables go.
    const int shift = std::min(from - to, Count() - to);
    if (shift <= 0) return;
    // Runs forwards, since here each source lies behind its target.
    for (int i = to; i + shift < Count(); ++i) {
        edit.Save(*FEntries[i].Lyric);
        TakeOver(*FEntries[i].Lyric, *FEntries[i + shift].Lyric);
    }
    for (int n = 0; n < shift; ++n) {
        TQVLyric* lyric = FEntries.back().Lyric;
        // The entry leaves the list before its lyric is deleted, so the list holds no dangling
        // pointer. Save needs the lyric's measure and therefore also comes before the delete.
        FEntries.pop_back();
        edit.Save(*lyric);
        delete lyric;
    }
    if (FCaretEntry >= Count()) FCaretEntry = std::max(0, Count() - 1);
    if (FAnchorEntry >= Count()) FAnchorEntry = std::max(0, Count() - 1);
}

void TQVLyricEditor::DeleteSelection(TEdit& edit) {
    if (!HasSelection() || Count() == 0) return;
    int e1, p1, e2, p2;
    SelectionEnds(e1, p1, e2, p2);
    TQVLyric& first = *FEntries[e1].Lyric;
    // Head and tail are both read before anything changes. With "glo", "ri", "a" selected from (0,
    // 2) to (2, 0), the head "gl" and the tail "a" become "gla" in entry 0, and entries 1 and 2
    // are removed.
    const QString head = Syllable(first).left(p1);
    const QString tail = Syllable(*FEntries[e2].Lyric).mid(p2);
    edit.Save(first);
    SetSyllable(first, head + tail);
    if (e2 > e1) RemoveSyllables(edit, e1 + 1, e2 + 1);
}

// Takes blank syllables out of the lane's list only; the lyrics themselves stay in the score.
void TQVLyricEditor::RemoveEmptyEntries() {
    // The loop goes on comparing with the unchanged FCaretEntry, which is right because erasing
    // from the back leaves the lower indexes as they were. The shifted index is kept apart: with
    // the caret at 3 and entry 1 blank, it ends as 2.
    int caret = FCaretEntry;
    for (int i = Count() - 1; i >= 0; --i) {
        if (i == FCaretEntry) continue; // the syllable being typed stays
        const TQVLyric& lyric = *FEntries[i].Lyric;
        if (!lyric.Lines.empty() && !Syllable(lyric).trimmed().isEmpty()) continue;
        FEntries.erase(FEntries.begin() + i);
        if (i < caret) --caret;
    }
    FCaretEntry = caret;
    if (FAnchorEntry >= Count()) FAnchorEntry = std::max(0, Count() - 1);
}

// The common end of the text edits: it tidies the list, closes the undo step, lays the lane out
// and places the caret. Callers keep their batch open around it, so that no refill replaces the
// list before the caret is set.
void TQVLyricEditor::FinishEdit(TEdit& edit, int caretEntry, int caretPos) {
    const int before = FCaretEntry;
    // RemoveEmptyEntries spares the entry in FCaretEntry, so the target stands there while it
    // runs. Its shifted index is then read back and the old caret restored, which leaves the real
    // move to MoveCaret.
    FCaretEntry = std::clamp(caretEntry, 0, std::max(0, Count() - 1));
    RemoveEmptyEntries();
    caretEntry = FCaretEntry;
    FCaretEntry = before;
    edit.Frame.Finish();
    LayoutText();
    MoveCaret(caretEntry, caretPos, true, true);
    InvalidateLane();
}

// --- typing -----------------------------------------------------------------------

void TQVLyricEditor::InsertText(const QString& text) {
    // Each character runs through InsertChar as an edit of its own, so a blank or hyphen in the
    // text splits the syllable just as when typed.
    for (const QChar ch : text) InsertChar(ch.unicode());
}

void TQVLyricEditor::InsertChar(char16_t ch) {
    // Control characters are ignored.
    if (ch < 32 || !FScore || !LaneWindow(FScore)) return;
    const TBatch batch(*this);
    const QString typed(QChar{ch});
    // With no syllable under the caret, the character starts a new lyric at the score's cursor,
    // and the caret goes behind it.
    if (!ValidCaret()) {
        TEdit edit(*FScore, UndoKind::InsertLyric);
        if (edit.Frame.Refused()) return;
        TQVLyric* lyric = NewLyricAtCursor(edit, typed);
        if (!lyric) return;
        // AddLyric decides where the entry goes, so its index is found by the pointer.
        const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                     [lyric](const TQVLyricEntry& e) { return e.Lyric == lyric; });
        FCaretEntry = FAnchorEntry = static_cast<int>(it - FEntries.begin());
        FCaretPos = FAnchorPos = 0;
        FinishEdit(edit, FCaretEntry, 1);
        return;
    }
    const bool split = ch == ' ' || ch == '-';
    TEdit edit(*FScore, split || HasSelection() ? UndoKind::Erase : UndoKind::ApplyElement);
    if (edit.Frame.Refused()) return;
    if (HasSelection()) {
        DeleteSelection(edit);
        if (std::tie(FAnchorEntry, FAnchorPos) < std::tie(FCaretEntry, FCaretPos)) {
            FCaretEntry = FAnchorEntry;
            FCaretPos = FAnchorPos;
        }
    }
    FCaretEntry = std::min(FCaretEntry, Count() - 1);
    TQVLyric& lyric = *FEntries[FCaretEntry].Lyric;
    const QString text = Syllable(lyric);
    const int pos = std::clamp(FCaretPos, 0, static_cast<int>(text.size()));
    if (!split) {
        edit.Save(lyric);
        SetSyllable(lyric, text.left(pos) + typed + text.mid(pos));
        FinishEdit(edit, FCaretEntry, pos + 1);
        return;
    }
    // A blank or hyphen splits the syllable at the caret. In "gloria" with the caret at 3, one
    // entry is freed behind it, the first keeps "glo", the new one gets "ria", and the caret goes
    // to its start.
    const int caret = FCaretEntry;
    // Without a note for the second half the syllable stays whole. The edit is still finished,
    // since a selection may have been deleted already.
    if (!MakeRoom(edit, caret + 2, caret + 1)) {
        FinishEdit(edit, caret, pos);
        return;
    }
    TQVLyric& freed = *FEntries[caret + 1].Lyric;
    edit.Save(lyric);
    edit.Save(freed);
    // Brings the style of the split syllable, but also its text and its hyphen flag. Both are
    // therefore set afresh below, the flag only for a typed hyphen.
    TakeOver(freed, lyric);
    freed.Lines = {text.mid(pos).toStdString()};
    SetKeepEmpty(freed);
    SetJoined(freed, ch == '-');
    SetSyllable(lyric, text.left(pos));
    if (pos < text.size()) SetKeepEmpty(lyric);
    FinishEdit(edit, caret + 1, 0);
}

// --- deleting ---------------------------------------------------------------------

void TQVLyricEditor::DeleteChar(bool backward) {
    // The cases are tried in order: a selection, a character before the caret, the start of the
    // verse, the start of a later syllable, then for forward deletion a character after the caret
    // and the end of a syllable.
    if (Count() == 0 || !ValidCaret() || !FScore) return;
    const TBatch batch(*this);
    TEdit edit(*FScore, UndoKind::Erase);
    if (edit.Frame.Refused()) return;
    const int caret = FCaretEntry;
    TQVLyric& lyric = *FEntries[caret].Lyric;
    const QString text = Syllable(lyric);
    const int pos = std::clamp(FCaretPos, 0, static_cast<int>(text.size()));
    if (HasSelection()) {
        int startEntry, startPos;
        SelectionStart(startEntry, startPos);
        DeleteSelection(edit);
        FinishEdit(edit, startEntry, startPos);
        return;
    }
    if (backward && pos > 0) {
        edit.Save(lyric);
        SetSyllable(lyric, text.left(pos - 1) + text.mid(pos));
        FinishEdit(edit, caret, pos - 1);
        return;
    }
    if (backward && caret == 0) {
        // The whole verse moves one note to the left.
        TQVLyric* previous = EditingOf(*FScore).GetPreviousLyricSlot(
            MeasureIndexOf(lyric), lyric.Data().U16(LyricRec::Position), edit.Record,
            static_cast<uint8_t>(Verse), lyric.Data().U8(LyricRec::VoiceCode));
        // No place before the first syllable: there is nowhere to move the verse.
        if (!previous) return;
        edit.Save(*previous);
        TakeOver(*previous, lyric);
        previous->Text = Defaults.FontName;
        previous->SetFontSize(Defaults.FontSize);
        previous->Data().SetU8(LyricRec::FontStyle, Defaults.FontStyle);
        previous->Data().SetI32(LyricRec::Color, static_cast<int32_t>(Defaults.Color));
        TQVLyricEntry entry;
        entry.Lyric = previous;
        // With a, b, c in the lane the list becomes a, a, b, c. Removing entry 1 shifts the
        // contents back to a, b, c, now starting one place earlier, and deletes the last lyric.
        FEntries.insert(FEntries.begin(), entry);
        RemoveSyllables(edit, 1, 2);
        FinishEdit(edit, 0, 0);
        return;
    }
    if (backward) {
        // Joined to the syllable before; the rest moves one note earlier.
        TQVLyric& before = *FEntries[caret - 1].Lyric;
        // The length of the old text is where the caret goes: "glo" joined with "ria" gives
        // "gloria" with the caret at 3.
        const QString head = Syllable(before);
        edit.Save(before);
        SetSyllable(before, head + text);
        RemoveSyllables(edit, caret, caret + 1);
        FinishEdit(edit, caret - 1, static_cast<int>(head.size()));
        return;
    }
    if (pos < text.size()) {
        edit.Save(lyric);
        SetSyllable(lyric, text.left(pos) + text.mid(pos + 1));
        FinishEdit(edit, caret, pos);
        return;
    }
    // Behind the last syllable there is nothing to pull in.
    if (caret + 1 >= Count()) return;
    TQVLyric& next = *FEntries[caret + 1].Lyric;
    edit.Save(lyric);
    edit.Save(next);
    SetJoined(next, false);
    // Forward deletion at the end of a syllable joins the next one to it; the caret stays where
    // the two meet.
    SetSyllable(lyric, text + Syllable(next));
    RemoveSyllables(edit, caret + 1, caret + 2);
    FinishEdit(edit, caret, pos);
}

// --- the clipboard ------------------------------------------------------------------

QString TQVLyricEditor::SelectedText() const {
    if (!HasSelection() || Count() == 0) return {};
    int e1, p1, e2, p2;
    SelectionEnds(e1, p1, e2, p2);
    const QString first = Syllable(*FEntries[e1].Lyric);
    // A selection inside one syllable is a plain part of its text, with no separator.
    if (e1 == e2) return first.mid(p1, p2 - p1);
    QString text = first.mid(p1);
    // Each separator comes from the syllable behind it. With "glo", a joined "ri" and "a",
    // selected from (0, 1) to (2, 1), the text is "lo-ri a", which SplitWords takes apart in the
    // same way on pasting.
    for (int i = e1 + 1; i <= e2; ++i) {
        const TQVLyric& lyric = *FEntries[i].Lyric;
        const QString syllable = Syllable(lyric);
        text += Joined(lyric) ? '-' : ' ';
        text += i == e2 ? syllable.left(p2) : syllable;
    }
    return text;
}

void TQVLyricEditor::CopySelection() {
    if (!HasSelection()) return;
    QApplication::clipboard()->setText(SelectedText());
}

void TQVLyricEditor::CutSelection() {
    if (!HasSelection() || !FScore) return;
    const TBatch batch(*this);
    TEdit edit(*FScore, UndoKind::Erase);
    if (edit.Frame.Refused()) return;
    // The text is copied while the selection still exists, and only after the refusal test, so a
    // refused cut leaves the clipboard alone.
    CopySelection();
    int startEntry, startPos;
    SelectionStart(startEntry, startPos);
    DeleteSelection(edit);
    FinishEdit(edit, startEntry, startPos);
}

void TQVLyricEditor::PasteText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A clipboard without text pastes as an empty string, which still deletes the selection.
    PasteString(data && data->hasText() ? data->text() : QString());
}

void TQVLyricEditor::PasteString(const QString& clip) {
    if (!FScore || !LaneWindow(FScore)) return;
    const TBatch batch(*this);
    TEdit edit(*FScore, UndoKind::Erase);
    if (edit.Frame.Refused()) return;
    // The pasted text replaces the selection within the same undo step.
    if (HasSelection()) {
        int startEntry, startPos;
        SelectionStart(startEntry, startPos);
        DeleteSelection(edit);
        FCaretEntry = FAnchorEntry = std::min(startEntry, Count() - 1);
        FCaretPos = FAnchorPos = startPos;
    }
    const std::vector<TWord> words = SplitWords(clip);
    // With no words to insert, the edit is finished here so that the deletion of the selection
    // takes effect.
    if (words.empty()) {
        FinishEdit(edit, FCaretEntry, FCaretPos);
        return;
    }
    // Remembers a lyric made only for this paste, so that it can be taken back if the words do not
    // fit.
    TQVLyric* created = nullptr;
    if (!ValidCaret()) {
        created = NewLyricAtCursor(edit, QString());
        if (!created) return;
        FCaretEntry = FAnchorEntry = 0;
        FCaretPos = FAnchorPos = 0;
    }
    const int caret = FCaretEntry;
    const int n = static_cast<int>(words.size());
    TQVLyric& lyric = *FEntries[caret].Lyric;
    const QString text = Syllable(lyric);
    const int pos = std::clamp(FCaretPos, 0, static_cast<int>(text.size()));
    edit.Save(lyric);
    // A single word goes into the syllable at the caret, and a hyphen that ended it is dropped.
    if (n == 1) {
        SetSyllable(lyric, text.left(pos) + words[0].Text + text.mid(pos));
        FinishEdit(edit, caret, pos + static_cast<int>(words[0].Text.size()));
        return;
    }
    // The first word stays in the caret's syllable, so n words need n - 1 free entries behind it.
    // Either there is room for all of them or none is inserted.
    if (!MakeRoom(edit, caret + n, caret + 1)) {
        // No notes for the words: the lyric made for them goes again.
        if (created) {
            FEntries.erase(FEntries.begin() + caret);
            delete created;
        }
        FinishEdit(edit, caret, pos);
        return;
    }
    // The syllable is cut at the caret and its end goes behind the last word. Pasting "in ex" into
    // "gloria" at 3 gives "gloin" and "exria", with the caret behind "ex" at 2.
    SetSyllable(lyric, text.left(pos) + words[0].Text);
    for (int w = 1; w < n; ++w) {
        TQVLyric& target = *FEntries[caret + w].Lyric;
        edit.Save(target);
        TakeOver(target, lyric);
        target.Lines = {(w == n - 1 ? words[w].Text + text.mid(pos) : words[w].Text).toStdString()};
        // The hyphen belongs to the word before, the flag to the syllable after it; this also
        // replaces the flag copied by TakeOver.
        SetJoined(target, words[w - 1].Hyphen);
    }
    FinishEdit(edit, caret + n - 1, static_cast<int>(words[n - 1].Text.size()));
}

// --- text style -----------------------------------------------------------------------

template <class Apply> void TQVLyricEditor::SetSelectionValue(Apply apply) {
    // Changes whole syllables, from the anchor's to the caret's, even where only part of one is
    // selected. Without a selection the caret's syllable alone changes.
    if (Count() == 0 || !FScore) return;
    TEdit edit(*FScore, UndoKind::ItemProperties);
    if (edit.Frame.Refused()) return;
    const int a = std::min(FAnchorEntry, Count() - 1);
    const int c = std::min(FCaretEntry, Count() - 1);
    for (int i = std::max(0, std::min(a, c)); i <= std::max(a, c); ++i) {
        TQVLyric& lyric = *FEntries[i].Lyric;
        edit.Save(lyric);
        apply(lyric);
        lyric.Data().SetU16(LyricRec::WidthCache, 0);
    }
    // Nothing lays the score out before Finish, so the batch need only begin here.
    const TBatch batch(*this);
    edit.Frame.Finish();
    LayoutText();
    InvalidateLane();
}

void TQVLyricEditor::SetSelectionFontName(const std::string& name) {
    SetSelectionValue([&](TQVLyric& lyric) { lyric.Text = name; });
}

void TQVLyricEditor::SetSelectionFontSize(float size) {
    SetSelectionValue([&](TQVLyric& lyric) { lyric.SetFontSize(size); });
}

void TQVLyricEditor::SetSelectionStyle(uint8_t style) {
    SetSelectionValue([&](TQVLyric& lyric) {
        TQVRecord& data = lyric.Data();
        // Only the low four bits are replaced: 0x35 with style 0x02 becomes 0x32.
        data.SetU8(LyricRec::FontStyle, static_cast<uint8_t>((data.U8(LyricRec::FontStyle) & ~0x0F) | (style & 0x0F)));
    });
}

void TQVLyricEditor::SetSelectionColor(uint32_t color) {
    SetSelectionValue([&](TQVLyric& lyric) { lyric.Data().SetI32(LyricRec::Color, static_cast<int32_t>(color)); });
}

// --- the document form's lyric lanes ---------------------------------------------------------

void TFFileEditor::SetLyricVerse(int verse) {
    // Verses count from 1 to 16 here, so 0 becomes 1 and 20 becomes 16. The lanes and the lyric
    // records count from 0, hence the subtraction in FillLyricLanes.
    verse = std::clamp(verse, 1, 16);
    if (verse == FLyricVerse) return;
    FLyricVerse = verse;
    FillLyricLanes();
}

void TFFileEditor::FillLyricLanes() {
    for (QObject* open : OpenLanes) {
        auto* lane = dynamic_cast<TQVLyricEditor*>(open);
        // A lane inside a batch is in the middle of an edit and still works with its entries, so
        // it is left alone, its verse included.
        if (!lane || lane->UpdateCount() > 0) continue;
        lane->Verse = FLyricVerse - 1;
        lane->Fill(QVScore.get());
    }
}

TQVLyricEditor* TFFileEditor::FocusedLyricLane() const {
    auto* lane = dynamic_cast<TQVLyricEditor*>(FFocusedLane.data());
    // The remembered lane alone is not enough: it must also hold the keyboard focus.
    return lane && lane->hasFocus() ? lane : nullptr;
}

TQVLane* TFFileEditor::CreateLyricLane() {
    auto* lane = new TQVLyricEditor(PEditor);
    lane->setObjectName(QStringLiteral("QVLyricEditor"));
    TQVPresentation presentation;
    FHost.GetPresentation(4, false, 0, 0, presentation);
    // An empty font name leaves the lane's own default in place.
    if (!presentation.FontName.empty()) lane->Defaults.FontName = presentation.FontName;
    lane->Defaults.FontSize = presentation.FontSize;
    lane->Defaults.FontStyle = presentation.FontStyle;
    lane->Defaults.Color = FHost.TextColor();
    if (TQVPaletteAccess* palettes = FHost.Palettes()) lane->Defaults.InsertLevel = palettes->InsertLevel();
    // The callbacks hold a plain pointer to this form, so the lane must not call them once the
    // form is gone.
    lane->OnKillFocus = [this](TQVLane*) {
        Guarded([this] {
            FHost.ApplyInsertLevel();
            FHost.UpdateActions();
        });
    };
    // The style bar shows the caret syllable's style while the lane is the
    // current sub-editor.
    lane->OnSelected = [this](TQVLane* sender) {
        Guarded([&] {
            FHost.UpdateActions();
            if (FFocusedLane.data() == sender) ShowSelectionStyle(true);
        });
    };
    return lane;
}

} // namespace qv
