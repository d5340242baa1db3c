// The lyric lane: filling, the text layout, painting, the caret, hit tests,
// the mouse and the keys. The edits are in lyriccommands.cpp.
#include "editor/document/lanes/lyriclane.h"

#include "controls/messageblock.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace qv {

namespace {

constexpr int ScreenDpi = 96;
const QColor SelectionColor(0x84, 0x92, 0xB5);

// A lyric without a measure counts as measure -1, so AddLyric sorts it before the lyrics of
// measure 0.
int MeasureIndexOf(const TQVLyric& lyric) {
    const TQVMeasure* m = lyric.GetMeasure();
    return m ? m->Index() : -1;
}

// Texts are measured at 96 ppi, as on the screen the lane was made for.
const QImage& MeasureDevice() {
    // Built on the first call and kept until the program ends. Only the resolution matters to the
    // font metrics, so a single pixel is enough.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // Qt takes dots per metre: 96 / 0.0254 is 3779.53, and adding 0.5 before the cast rounds
        // it to 3780.
        image.setDotsPerMeterX(static_cast<int>(ScreenDpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(ScreenDpi / 0.0254 + 0.5));
        return image;
    }();
    return device;
}

// One metrics object per distinct font during a layout.
class TMetricsCache {
public:
    const QFontMetrics& Get(const QFont& font) {
        // The key holds the properties EntryFont sets. If EntryFont comes to set another one that
        // changes the text's size, it must join the key, or two different fonts would share one
        // set of metrics.
        const auto key = std::make_tuple(font.family(), font.pointSize(), font.bold(), font.italic(),
                                         font.underline(), font.strikeOut());
        auto it = FCache.find(key);
        if (it == FCache.end()) it = FCache.emplace(key, QFontMetrics(font, &MeasureDevice())).first;
        return it->second;
    }

private:
    // A std::map leaves its elements in place when others are added. LayoutText relies on this,
    // since it keeps a pointer to one metrics object while later fonts may still be inserted.
    std::map<std::tuple<QString, int, bool, bool, bool, bool>, QFontMetrics> FCache;
};

} // namespace

TQVLyricEditor::TQVLyricEditor(QWidget* parent) : TQVLane(parent) {
    HorzBar()->hide();
    // Without this attribute Qt sends the widget no input method events, and inputMethodEvent
    // would not receive composed text.
    setAttribute(Qt::WA_InputMethodEnabled);
}

QString TQVLyricEditor::Syllable(const TQVLyric& lyric) {
    return lyric.Lines.empty() ? QString() : QString::fromStdString(lyric.Lines.front());
}

// Painting, measuring and layout all take their font from here, so the text stays aligned with its
// rectangles and the caret. An empty font name falls back to the lane's default.
QFont TQVLyricEditor::EntryFont(const TQVLyric& lyric) const {
    QFont font(QString::fromStdString(lyric.Text.empty() ? Defaults.FontName : lyric.Text));
    const float size = lyric.FontSize();
    // Sizes are rounded to whole points: 9.5 becomes 10, and 0.3 would become 0 but is held at 1.
    // Zero or a negative size means 8 points.
    font.setPointSize(size > 0 ? std::max(1, static_cast<int>(size + 0.5f)) : 8);
    // The style byte is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. Bold italic is
    // therefore 3.
    const uint8_t style = lyric.Data().U8(LyricRec::FontStyle);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    return font;
}

// The entry must be a valid index. The blank counts as the last character, so a count of syllable
// length + 1 or more gives the full width, and a negative count gives 0.
int TQVLyricEditor::TextWidth(int entry, int chars) const {
    const TQVLyric& lyric = *FEntries[entry].Lyric;
    const QString text = Syllable(lyric) + ' ';
    return QFontMetrics(EntryFont(lyric), &MeasureDevice()).horizontalAdvance(text.left(std::max(0, chars)));
}

// Counts the characters whose right edge lies left of x, a content coordinate. With Left 100 and
// characters 8 and 6 wide, x = 105 gives 0 and x = 110 gives 1, because 108 is below 110 and 114
// is not. An x beyond the blank gives the syllable's length + 1, which a caller must cap.
int TQVLyricEditor::PositionAt(int entry, int x) const {
    const TQVLyric& lyric = *FEntries[entry].Lyric;
    const QString text = Syllable(lyric) + ' ';
    const QFontMetrics fm(EntryFont(lyric), &MeasureDevice());
    int pos = 0;
    while (pos < text.size() && FEntries[entry].Left + fm.horizontalAdvance(text.left(pos + 1)) < x) ++pos;
    return pos;
}

// --- filling ----------------------------------------------------------------------

void TQVLyricEditor::Fill(TQVScore* score) {
    if (UpdateCount() > 0) return;
    FScore = score;
    TQVWindow* window = LaneWindow(score);
    TQVPart* part = score ? score->GetActivePart() : nullptr;
    // While the batch is open, the LayoutText call in each AddLyric only requests a recalculation,
    // so a long verse is not laid out again for every lyric added.
    BeginUpdate();
    Clear();
    if (window && part) {
        // Staff and voice share one byte in the lyric record, the staff in the upper four bits:
        // staff 2, voice 1 is 2 * 16 + 1 = 33.
        const int code = window->FCursorStaff * 16 + window->FCursorVoice;
        // The measures come in order, so each lyric goes to the end unless
        // an earlier position follows in its measure.
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            if (!measure) continue;
            for (int i = 0; i < measure->GetItemCount(); ++i) {
                TQVItem* item = measure->GetItem(i);
                if (item->ItemType() != itLyric || item->Data().U8(LyricRec::VoiceCode) != code ||
                    item->Data().U8(LyricRec::Verse) != Verse)
                    continue;
                if (auto* lyric = dynamic_cast<TQVLyric*>(item)) AddLyric(lyric);
            }
        }
    }
    // The caret keeps its place as far as the new list allows.
    FCaretEntry = std::clamp(FCaretEntry, 0, std::max(0, Count() - 1));
    // For an empty list the upper bound would be -1, and std::clamp needs its upper bound not
    // below the lower one; max makes it 0.
    FAnchorEntry = std::clamp(FAnchorEntry, 0, std::max(0, Count() - 1));
    // The entries must be in range before this point, because they index the list here. In an
    // empty lane the character positions stay as they are.
    if (Count() > 0) {
        FCaretPos = std::clamp(FCaretPos, 0, static_cast<int>(Syllable(*FEntries[FCaretEntry].Lyric).size()));
        FAnchorPos = std::clamp(FAnchorPos, 0, static_cast<int>(Syllable(*FEntries[FAnchorEntry].Lyric).size()));
    }
    // Needed even when no lyric was added: Clear does not lay out, so the content height and
    // scroll range of the previous text would remain.
    LayoutText();
    EndUpdate();
}

// Drops only the list; the lyrics belong to the score. The caret and anchor keep their numbers so
// that Fill can fit them to the new list, and until then they may point past its end.
void TQVLyricEditor::Clear() {
    FEntries.clear();
    InvalidateLane();
}

void TQVLyricEditor::AddLyric(TQVLyric* lyric) {
    if (!lyric) return;
    // The lane follows the score of the lyric it is given; a lyric not yet in a score leaves
    // FScore alone.
    if (const TQVMeasure* m = lyric->GetMeasure(); m && m->Part() && m->Part()->Score()) FScore = m->Part()->Score();
    const int measure = MeasureIndexOf(*lyric);
    const int position = lyric->Data().U16(LyricRec::Position);
    int index = Count();
    // Searches from the end, so lyrics that arrive in order stop at the first comparison. With
    // positions 0, 48 and 96 in one measure, a new lyric at 48 passes 96, stops at the equal 48
    // and gets index 2, behind the one already there.
    while (index > 0) {
        const TQVLyric& before = *FEntries[index - 1].Lyric;
        const int m = MeasureIndexOf(before);
        if (m < measure || (m == measure && before.Data().U16(LyricRec::Position) <= position)) break;
        --index;
    }
    // This writes to the score's own item. LayoutText skips lyrics without any line, so an empty
    // first line is what gives the lyric a place and a caret position.
    if (lyric->Lines.empty()) lyric->Lines = {""};
    TQVLyricEntry entry;
    entry.Lyric = lyric;
    FEntries.insert(FEntries.begin() + index, entry);
    LayoutText();
    InvalidateLane();
}

// --- layout and painting ---------------------------------------------------------

void TQVLyricEditor::LayoutText() {
    if (UpdateCount() > 0) {
        RequestRecalculate();
        return;
    }
    const int areaWidth = LaneArea().width();
    TMetricsCache metrics;
    int x = 0;
    int lineTop = 0;
    int lineHeight = 0;
    size_t lineStart = 0;
    bool lineOpen = false;
    // Gives the entries of a finished line a common bottom once its tallest font is known. With
    // heights 12 and 18 on a line at top 0, both get bottom 18, and the smaller text is drawn from
    // 18 - 12 = 6, so mixed sizes align at the bottom.
    auto closeLine = [&](size_t end) {
        for (size_t i = lineStart; i < end; ++i)
            if (!FEntries[i].Lyric->Lines.empty()) FEntries[i].Bottom = lineTop + lineHeight;
    };
    // Neighbouring syllables mostly share their font: its metrics are looked
    // up again only when the font changes.
    const TQVLyric* fontOf = nullptr;
    const QFontMetrics* fm = nullptr;
    int height = 0;
    std::unordered_map<std::string, int> widths;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TQVLyricEntry& e = FEntries[i];
        const TQVLyric& lyric = *e.Lyric;
        if (lyric.Lines.empty()) continue;
        if (!fontOf || lyric.Text != fontOf->Text || lyric.FontSize() != fontOf->FontSize() ||
            lyric.Data().U8(LyricRec::FontStyle) != fontOf->Data().U8(LyricRec::FontStyle)) {
            fm = &metrics.Get(EntryFont(lyric));
            height = fm->height();
            fontOf = &lyric;
            // The widths are keyed by the text alone and hold for one font only, so they must go
            // when the font changes.
            widths.clear();
        }
        // A verse repeats its syllables: each text is measured once a font.
        const std::string& syllable = lyric.Lines.front();
        auto known = widths.find(syllable);
        if (known == widths.end())
            known = widths.emplace(syllable, fm->horizontalAdvance(QString::fromStdString(syllable) + ' ')).first;
        const int width = known->second;
        // In an area 200 wide, syllables of 90, 80 and 60 put the third at x = 170; 230 exceeds
        // 200, so it starts the next line at 0. The very first syllable never wraps, and one wider
        // than the area still gets placed, running past the edge, so no line is left empty.
        if (lineOpen && x + width > areaWidth) {
            closeLine(i);
            lineTop += lineHeight;
            lineHeight = 0;
            lineStart = i;
            x = 0;
        }
        lineOpen = true;
        e.Left = x;
        e.Top = lineTop;
        e.Right = x + width;
        // Provisional: closeLine replaces it with the bottom of the whole line.
        e.Bottom = lineTop + height;
        e.TextHeight = static_cast<uint16_t>(height);
        lineHeight = std::max(lineHeight, height);
        x += width;
    }
    closeLine(FEntries.size());
    const int content = lineOpen ? lineTop + lineHeight : 0;
    // The extra 16 pixels match the margin in ScrollCaretIntoView: for the last line it asks for
    // content + 16 - page, which is this height less one page.
    FContentHeight = content + 16;
    UpdateScrollBars();
    InvalidateLane();
}

void TQVLyricEditor::PaintLane(QPainter& painter, const QRect& clip) {
    painter.fillRect(clip, Qt::white);
    const int dy = -VertBar()->value();
    int first, firstPos, last, lastPos;
    SelectionEnds(first, firstPos, last, lastPos);
    const bool selection = HasSelection();
    for (int i = 0; i < Count(); ++i) {
        const TQVLyricEntry& e = FEntries[i];
        const QRect r(e.Left, e.Top + dy, e.Right - e.Left, e.Bottom - e.Top);
        if (!r.intersects(clip) && !(selection && i >= first && i <= last)) continue;
        if (selection && i >= first && i <= last) {
            // The first and last entries are filled only from or up to their selected character,
            // those between over their full width, blank included. A selection ending at position
            // 0 of the last entry gives to == from there, and nothing is filled.
            const int from = i == first ? e.Left + TextWidth(i, firstPos) : e.Left;
            const int to = i == last ? e.Left + TextWidth(i, lastPos) : e.Right;
            if (to > from) painter.fillRect(QRect(from, r.top(), to - from, r.height()), SelectionColor);
        }
        // The hyphen flag sits on the following lyric and says that it continues this one.
        // Changing the flag therefore changes how the entry before it is drawn.
        const bool joined = i + 1 < Count() && (FEntries[i + 1].Lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen);
        painter.setFont(EntryFont(*e.Lyric));
        painter.setPen(LaneColor(static_cast<uint32_t>(e.Lyric->Data().I32(LyricRec::Color))));
        const QFontMetrics fm(painter.font(), &MeasureDevice());
        // drawText expects the baseline, hence the text's top plus the ascent. The top is counted
        // up from the common line bottom, not taken from Top.
        painter.drawText(e.Left, e.Bottom - e.TextHeight + dy + fm.ascent(), Syllable(*e.Lyric) + (joined ? '-' : ' '));
    }
    // The caret, XOR over the text.
    const QRect caret = CaretRect().translated(-LaneArea().topLeft());
    if (!caret.isEmpty()) {
        // XOR keeps the text under the caret visible. The default yellow over white shows as blue,
        // and over black text as yellow.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QColor colour = FFocused ? LaneColor(CursorColor) : QColor(0, 128, 128);
        painter.fillRect(caret, colour);
        // Back to normal drawing, or anything painted later with this painter would be XORed too.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

QRect TQVLyricEditor::CaretRect() const {
    const int dy = LaneArea().top() - VertBar()->value();
    // An empty lane still shows a caret, as high as the default font, at the top left of the text
    // area.
    if (Count() == 0) {
        QFont font(QString::fromStdString(Defaults.FontName));
        font.setPointSize(Defaults.FontSize > 0 ? static_cast<int>(Defaults.FontSize + 0.5f) : 8);
        return QRect(1, dy, 3, QFontMetrics(font, &MeasureDevice()).height());
    }
    // The empty rectangle tells PaintLane to draw no caret.
    if (!ValidCaret()) return QRect();
    const TQVLyricEntry& e = FEntries[FCaretEntry];
    const int x = e.Left + TextWidth(FCaretEntry, FCaretPos) + 1;
    return QRect(x, e.Bottom - e.TextHeight + dy, 3, e.TextHeight);
}

// Repaints whole lines from the upper to the lower of anchor and caret. Without a selection that
// is the caret's own line, so it also serves to erase or show the caret.
void TQVLyricEditor::InvalidateSelection() {
    if (Count() == 0) return;
    // The caret or anchor may lie past the end after the list has shrunk, so the indexes are
    // limited here without changing the fields.
    const int a = std::min(FAnchorEntry, Count() - 1);
    const int c = std::min(FCaretEntry, Count() - 1);
    const TQVLyricEntry& first = FEntries[std::max(0, std::min(a, c))];
    const TQVLyricEntry& last = FEntries[std::max(0, std::max(a, c))];
    const int dy = -VertBar()->value();
    InvalidateLaneRect(QRect(0, first.Top + dy, LaneArea().width(), last.Bottom - first.Top + 1));
}

void TQVLyricEditor::paintEvent(QPaintEvent* event) {
    TQVLane::paintEvent(event);
    // No horizontal bar: the whole bottom strip is the button colour.
    QPainter p(this);
    p.fillRect(0, height() - BarSize, std::max(0, width() - BarSize), BarSize, palette().color(QPalette::Button));
}

void TQVLyricEditor::resizeEvent(QResizeEvent* event) {
    TQVLane::resizeEvent(event);
    HorzBar()->hide();
}

// --- caret and scrolling ------------------------------------------------------------

void TQVLyricEditor::HitTest(QPoint p, int& entry, int& pos) const {
    const QPoint q(p.x() - LaneArea().left(), p.y() + VertBar()->value() - LaneArea().top());
    entry = -1;
    pos = 0;
    for (int i = 0; i < Count(); ++i) {
        const TQVLyricEntry& e = FEntries[i];
        // Right and Bottom are exclusive, so a point on the border of two neighbours belongs to
        // the later one only.
        if (q.x() >= e.Left && q.x() < e.Right && q.y() >= e.Top && q.y() < e.Bottom) {
            entry = i;
            pos = std::min(static_cast<int>(Syllable(*e.Lyric).size()), PositionAt(i, q.x()));
            return;
        }
    }
}

// An entry past the end means the end of the last syllable, a negative one the first entry. With
// moveAnchor false the anchor stays, which extends the selection.
void TQVLyricEditor::MoveCaret(int entry, int pos, bool scroll, bool moveAnchor) {
    if (Count() == 0) return;
    if (entry >= Count()) {
        entry = Count() - 1;
        pos = static_cast<int>(Syllable(*FEntries[entry].Lyric).size());
    }
    entry = std::max(0, entry);
    pos = std::clamp(pos, 0, static_cast<int>(Syllable(*FEntries[entry].Lyric).size()));
    const bool entryChanged = entry != FCaretEntry;
    // Nothing changes, so OnSelected is not called; the caret may have been scrolled out of view,
    // though, and is still brought back if asked.
    if (!entryChanged && pos == FCaretPos && (!moveAnchor || (FAnchorEntry == entry && FAnchorPos == pos))) {
        if (scroll) ScrollCaretIntoView();
        return;
    }
    // Called before and after the fields change, since the old and the new range both need
    // repainting.
    InvalidateSelection();
    FCaretEntry = entry;
    FCaretPos = pos;
    if (moveAnchor) {
        FAnchorEntry = entry;
        FAnchorPos = pos;
    }
    InvalidateSelection();
    if (entryChanged && scroll) SyncWindowToCaret();
    else if (scroll) ScrollCaretIntoView();
    if (entryChanged && !FSyncing) {
        if (TQVWindow* window = LaneWindow(FScore)) {
            // With FSyncing set, a SyncToCursor call that arrives while the window clears its
            // selection returns at once and does not move the caret again.
            FSyncing = true;
            window->ClearSelection(false);
            FSyncing = false;
        }
    }
    if (OnSelected) OnSelected(this);
}

void TQVLyricEditor::SyncWindowToCaret() {
    if (!ValidCaret()) return;
    ScrollCaretIntoView();
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window) return;
    const TQVLyric& lyric = *FEntries[FCaretEntry].Lyric;
    WhileSyncing([&] {
        window->SetCursorMeasure(MeasureIndexOf(lyric));
        window->SetCursorTick(lyric.Data().U16(LyricRec::Position));
        window->ValidateCursor(false);
    });
}

void TQVLyricEditor::ScrollCaretIntoView() {
    if (!ValidCaret()) return;
    const TQVLyricEntry& e = FEntries[FCaretEntry];
    // No height means the entry has not been laid out yet, so there is no place to scroll to.
    if (e.Top == e.Bottom) return;
    QScrollBar* bar = VertBar();
    int position = bar->value();
    const int page = bar->pageStep();
    // Keeps 16 pixels free below the line. With offset 0, a page of 100 and a line from 90 to 108,
    // 108 exceeds 84 and the offset becomes 108 - 100 + 16 = 24.
    if (e.Top < position) position = std::max(0, e.Top);
    else if (e.Bottom > position + page - 16) position = e.Bottom - page + 16;
    ScrollBarTo(bar, position);
}

void TQVLyricEditor::SyncToCursor() {
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window) return;
    FSyncing = true;
    int found = -1;
    int distance = 10000;
    for (int i = 0; i < Count(); ++i) {
        const TQVLyric& lyric = *FEntries[i].Lyric;
        const int m = MeasureIndexOf(lyric);
        // The entries are in measure order, so no later one can match. If the cursor's measure has
        // no lyric, the caret stays where it is.
        if (m > window->FCursorMeasure) break;
        if (m != window->FCursorMeasure) continue;
        const int d = std::abs(lyric.Data().U16(LyricRec::Position) - window->FCursorTick);
        // On a tie the earlier lyric wins: with positions 0, 48 and 96 and the cursor at 72, the
        // distances are 72, 24 and 24, and 48 is kept.
        if (d < distance) {
            distance = d;
            found = i;
            if (d == 0) break;
        }
    }
    try {
        // As FSyncing is set, this scrolls to the caret but neither writes the caret's position
        // back to the window's cursor nor clears the window's selection.
        if (found >= 0) MoveCaret(found, 0, true, true);
    } catch (...) {
        // A flag left set would make each later SyncToCursor return early, and the lane would stop
        // following the cursor.
        FSyncing = false;
        throw;
    }
    FSyncing = false;
}

void TQVLyricEditor::SelectAll() {
    if (Count() == 0) return;
    const int last = Count() - 1;
    const int end = static_cast<int>(Syllable(*FEntries[last].Lyric).size());
    if (FAnchorEntry == 0 && FAnchorPos == 0 && FCaretEntry == last && FCaretPos == end) return;
    // Set directly and not through MoveCaret, so selecting everything neither scrolls to the end
    // nor moves the window's cursor.
    FAnchorEntry = 0;
    FAnchorPos = 0;
    FCaretEntry = last;
    FCaretPos = end;
    InvalidateLane();
    if (OnSelected) OnSelected(this);
}

// --- getters ------------------------------------------------------------------------

bool TQVLyricEditor::GetCaretColor(uint32_t& color) const {
    if (!ValidCaret()) return false;
    color = static_cast<uint32_t>(FEntries[FCaretEntry].Lyric->Data().I32(LyricRec::Color));
    return true;
}

bool TQVLyricEditor::GetCaretStyle(uint8_t& style) const {
    if (!ValidCaret()) return false;
    style = FEntries[FCaretEntry].Lyric->Data().U8(LyricRec::FontStyle);
    return true;
}

bool TQVLyricEditor::GetCaretFontName(std::string& name) const {
    if (!ValidCaret()) return false;
    // The stored name may be empty, in which case the syllable is shown in the default font.
    name = FEntries[FCaretEntry].Lyric->Text;
    return true;
}

bool TQVLyricEditor::GetCaretFontSize(float& size) const {
    if (!ValidCaret()) return false;
    size = FEntries[FCaretEntry].Lyric->FontSize();
    return true;
}

bool TQVLyricEditor::CanPaste() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// --- input --------------------------------------------------------------------------

void TQVLyricEditor::RunGuarded(const std::function<void()>& action) {
    // Exceptions must not travel through Qt's event handling, so the input handlers run their work
    // in here and a failure becomes a message. Only types derived from std::exception are caught.
    try {
        action();
    } catch (const std::exception& e) {
        ShowMessageBlock("Quavertone", e.what(), 0, 0);
    }
}

void TQVLyricEditor::focusInEvent(QFocusEvent* event) { TQVLane::focusInEvent(event); }

void TQVLyricEditor::focusOutEvent(QFocusEvent* event) {
    TQVLane::focusOutEvent(event);
    if (OnKillFocus) OnKillFocus(this);
}

void TQVLyricEditor::KeyMove(int key, bool ctrl, bool shift) {
    if (Count() == 0 || !ValidCaret()) return;
    const auto length = [this](int i) { return static_cast<int>(Syllable(*FEntries[i].Lyric).size()); };
    int entry = FCaretEntry;
    int pos = FCaretPos;
    switch (key) {
    case Qt::Key_Home: entry = 0; pos = 0; break;
    case Qt::Key_End: entry = Count() - 1; pos = length(entry); break;
    case Qt::Key_Left:
        // Ctrl+Left goes to the start of the previous syllable even from the middle of one: from
        // entry 3, position 2 to entry 2, position 0. Ctrl+Right likewise goes to the end of the
        // next syllable.
        if (ctrl) {
            if (entry > 0) --entry;
            pos = 0;
        } else if (pos > 0) {
            --pos;
        } else if (entry > 0) {
            --entry;
            pos = length(entry);
        }
        break;
    case Qt::Key_Right:
        if (ctrl) {
            if (entry + 1 < Count()) ++entry;
            pos = length(entry);
        } else if (pos < length(entry)) {
            ++pos;
        } else if (entry + 1 < Count()) {
            ++entry;
            pos = 0;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const TQVLyricEntry& from = FEntries[entry];
        const int x = from.Left + TextWidth(entry, pos);
        const bool up = key == Qt::Key_Up;
        int target = -1;
        int lineTop = -1;
        for (int i = up ? entry - 1 : entry + 1; up ? i >= 0 : i < Count(); i += up ? -1 : 1) {
            const TQVLyricEntry& e = FEntries[i];
            // Entries of one line share their Top, so this skips the rest of the caret's own line;
            // the first different Top is the line to search.
            if (e.Top == from.Top) continue;
            if (lineTop < 0) lineTop = e.Top;
            if (e.Top != lineTop) break;
            target = i; // the line's leftmost (up) or last (down) so far
            // Down to a line with right edges 40, 90 and 150 from x = 70 passes the first entry
            // and stops at the second, as 90 exceeds 70. If none reaches x, the last one examined
            // stays the target.
            if (up ? e.Left < x : e.Right > x) break;
        }
        // There is no line in that direction, so Up goes to the start of the text and Down to its
        // end.
        if (target < 0) {
            entry = up ? 0 : Count() - 1;
            pos = up ? 0 : length(entry);
        } else {
            entry = target;
            const TQVLyricEntry& e = FEntries[entry];
            // Takes the first character boundary at or right of the old x, or the syllable's end
            // if it is shorter.
            pos = 0;
            while (pos < length(entry) && e.Left + TextWidth(entry, pos) < x) ++pos;
        }
        break;
    }
    default: return;
    }
    // Shift leaves the anchor in place and so extends the selection; without it the anchor follows
    // and the selection collapses.
    MoveCaret(entry, pos, true, !shift);
}

void TQVLyricEditor::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    RunGuarded([&] {
        switch (event->key()) {
        case Qt::Key_Backspace: DeleteChar(true); return;
        case Qt::Key_Delete: DeleteChar(false); return;
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: KeyMove(event->key(), ctrl, shift); return;
        case Qt::Key_Insert:
            if (ctrl) CopySelection();
            else if (shift) PasteText();
            return;
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            if (ctrl) {
                if (event->key() == Qt::Key_C) CopySelection();
                else if (event->key() == Qt::Key_V) PasteText();
                else CutSelection();
                return;
            }
            // Without Ctrl these are ordinary letters and go on to be typed below.
            break;
        default: break;
        }
        // Keys handled above have already returned from the lambda. Ctrl combinations are not
        // typed even if they carry a text.
        if (!ctrl && !event->text().isEmpty()) InsertText(event->text());
    });
}

void TQVLyricEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text enters the score; text still being composed is not used.
    RunGuarded([&] { InsertText(event->commitString()); });
    event->accept();
}

void TQVLyricEditor::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    RunGuarded([&] {
        int entry, pos;
        HitTest(p, entry, pos);
        // A press sets the anchor too, which drops the old selection and starts a new one. Beside
        // the syllables, the outermost three pixels at the left or top mean the start of the text,
        // anywhere else its end.
        if (entry >= 0) MoveCaret(entry, pos, true, true);
        else if (p.x() >= 3 && p.y() >= 3 && Count() > 0)
            MoveCaret(Count() - 1, static_cast<int>(Syllable(*FEntries.back().Lyric).size()), true, true);
        else
            MoveCaret(0, 0, true, true);
    });
    FMouseSelecting = true;
    FMouseMoved = false;
}

void TQVLyricEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!FMouseSelecting) return;
    const QPoint p = event->position().toPoint();
    RunGuarded([&] {
        int entry, pos;
        HitTest(p, entry, pos);
        // The anchor stays where the press put it, so dragging extends the selection, and dragging
        // past the text reaches its start or end.
        if (entry >= 0) MoveCaret(entry, pos, true, false);
        else if (p.x() > 2 && p.y() > 2 && Count() > 0)
            MoveCaret(Count() - 1, static_cast<int>(Syllable(*FEntries.back().Lyric).size()), true, false);
        else
            MoveCaret(0, 0, true, false);
    });
    FMouseMoved = true;
}

void TQVLyricEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (FMouseSelecting && !FMouseMoved) {
        int entry, pos;
        HitTest(event->position().toPoint(), entry, pos);
        if (entry < 0 && HasSelection()) {
            // Must come before the anchor moves, because the area to repaint is worked out from
            // the old anchor.
            InvalidateSelection();
            FAnchorEntry = FCaretEntry;
            FAnchorPos = FCaretPos;
            if (OnSelected) OnSelected(this);
        }
    }
    FMouseSelecting = false;
}

} // namespace qv
