// The lyric lane: the syllables of one verse of the cursor's voice as
// running, wrapped text that is typed, split, joined, selected, cut, copied
// and pasted like a small text editor. Each syllable is a lyric item (33) of
// the score on a note of the voice; the lane keeps them in note order, so a
// blank or hyphen typed into a syllable moves the following syllables one
// note later and joining two moves them one note earlier. Every edit is one
// undo step and lays the score out again; the lane moves the window's
// cursor to its caret syllable and follows the window's cursor.
//
// The lane area is the client rectangle less the vertical bar; the bottom
// strip of the frame stays in the button colour. Content coordinates are
// pixels of the text area, scrolled only vertically.
#pragma once

#include "editor/document/lanes/lane.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QFont;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace qv {

class TQVLyric;
class TQVEditFrame;
class TQVUndoRecord;

struct TQVLyricEntry {
    TQVLyric* Lyric = nullptr; // owned by the score
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;      // the bottom of the entry's text line
    uint16_t TextHeight = 0;
};

// What a lyric made by the lane takes from the program: the main form's
// lyric font and colour and the Design palette's insertion level.
struct TQVLyricDefaults {
    std::string FontName = "Times New Roman";
    float FontSize = 0; // 0: 8 points
    uint8_t FontStyle = 0;
    uint32_t Color = 0;
    int InsertLevel = 0;
};

class TQVLyricEditor : public TQVLane {
public:
    explicit TQVLyricEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkLyrics; }

    // The caret's colour while focused (0x00BBGGRR; yellow).
    uint32_t CursorColor = 0x0000FFFF;
    // The verse shown, from 0.
    int Verse = 0;
    // The style bar shows this lane's caret style (set by the document
    // form, which keeps the user's own style once when it starts).
    bool StyleShown = false;
    TQVLyricDefaults Defaults;
    TLaneEvent OnKillFocus;
    // The caret or the selection changed.
    TLaneEvent OnSelected;

    // The host's filling: one batch of Clear and AddLyric for every lyric of
    // verse Verse of the cursor's voice in the active part; skipped while the
    // lane's own batch is open.
    void Fill(TQVScore* score);
    void Clear();
    // Inserts the lyric after the last entry not later than it (measure,
    // then position); nil is ignored.
    void AddLyric(TQVLyric* lyric);
    void LayoutText();
    // The caret goes to the lyric nearest the window's cursor.
    void SyncToCursor();
    void InvalidateSelection();

    // Backspace (true) or Delete (false) at the caret.
    void DeleteChar(bool backward);
    // Typing: characters below 32 are ignored; a blank or a hyphen splits.
    void InsertChar(char16_t ch);
    void InsertText(const QString& text);
    void SelectAll();
    void CutSelection();
    void CopySelection();
    void PasteText();
    // Pastes a text as the clipboard's (also used by PasteText).
    void PasteString(const QString& text);
    bool HasSelection() const { return FAnchorEntry != FCaretEntry || FAnchorPos != FCaretPos; }
    bool CanPaste() const;
    // The selected text as CopySelection puts it on the clipboard.
    QString SelectedText() const;

    // The caret syllable's values; false (value untouched) in an empty lane.
    bool GetCaretColor(uint32_t& color) const;
    bool GetCaretStyle(uint8_t& style) const;
    bool GetCaretFontName(std::string& name) const;
    bool GetCaretFontSize(float& size) const;
    // Every syllable from the anchor's to the caret's gets the value: one
    // undo step each.
    void SetSelectionFontName(const std::string& name);
    void SetSelectionFontSize(float size);
    void SetSelectionStyle(uint8_t style);
    void SetSelectionColor(uint32_t color);

    void MoveCaret(int entry, int pos, bool scroll, bool moveAnchor);
    // The entry and character under a client point; entry -1 when none.
    void HitTest(QPoint p, int& entry, int& pos) const;

    const std::vector<TQVLyricEntry>& Entries() const { return FEntries; }
    int CaretEntry() const { return FCaretEntry; }
    int CaretPos() const { return FCaretPos; }
    int AnchorEntry() const { return FAnchorEntry; }
    int AnchorPos() const { return FAnchorPos; }
    // The syllable of an entry (its first line; "" without one).
    static QString Syllable(const TQVLyric& lyric);
    // The entry's caret rectangle in client pixels.
    QRect CaretRect() const;

protected:
    void Recalculate() override { LayoutText(); }
    void PaintLane(QPainter& painter, const QRect& clip) override;
    int PanelPixels() const override { return 0; }
    void ScrollToActive() override { ScrollCaretIntoView(); }

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::vector<TQVLyricEntry> FEntries;
    int FCaretEntry = 0;
    int FCaretPos = 0;
    int FAnchorEntry = 0;
    int FAnchorPos = 0;
    bool FMouseSelecting = false;
    bool FMouseMoved = false;

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool ValidCaret() const { return FCaretEntry >= 0 && FCaretEntry < Count(); }
    QFont EntryFont(const TQVLyric& lyric) const;
    // The width of the first Chars characters of an entry's text (syllable
    // and blank).
    int TextWidth(int entry, int chars) const;
    int PositionAt(int entry, int x) const;
    void ScrollCaretIntoView();
    void SyncWindowToCaret();
    void KeyMove(int key, bool ctrl, bool shift);
    void RunGuarded(const std::function<void()>& action);

    // Edits (lyriccommands.cpp).
    struct TEdit;
    class TBatch;
    // The earlier end of the selection.
    void SelectionStart(int& entry, int& pos) const;
    // Both ends of the selection, the earlier first (entries within the list).
    void SelectionEnds(int& e1, int& p1, int& e2, int& p2) const;
    void SetSyllable(TQVLyric& lyric, const QString& text);
    // Opens room for To - From syllables after From (To > From); false when
    // the voice has no further note for them.
    bool MakeRoom(TEdit& edit, int to, int from);
    void RemoveSyllables(TEdit& edit, int to, int from);
    void DeleteSelection(TEdit& edit);
    void RemoveEmptyEntries();
    TQVLyric* NewLyricAtCursor(TEdit& edit, const QString& text);
    void FinishEdit(TEdit& edit, int caretEntry, int caretPos);
    template <class Apply> void SetSelectionValue(Apply apply);
};

} // namespace qv
