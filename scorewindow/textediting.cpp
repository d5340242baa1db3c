// Typing into the text being edited in place: characters, line breaks,
// deletion, pasted text, and the caret moves with and without Shift and Ctrl.
//
// The lines are edited as code points (the caret and selection columns
// count code points) and stored back as UTF-8.
#include "scorewindow/window.h"

#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/score.h"
#include "model/text.h"
#include "model/undo.h"

#include <QString>

#include <algorithm>

namespace qv {

namespace {

// Columns are plain indexes only because each element here is one code point. "é" takes two bytes
// in UTF-8 and a character outside the basic plane takes two units in a QString, yet both count as
// one column.
std::u32string ToCodePoints(const std::string& utf8) {
    return QString::fromStdString(utf8).toStdU32String();
}

std::string ToUtf8(const std::u32string& text) {
    return QString::fromStdU32String(text).toStdString();
}

int Length(const std::u32string& line) {
    return static_cast<int>(line.size());
}

// The characters that end a word for Ctrl+Left and Ctrl+Right.
bool IsWordSeparator(char32_t c) {
    // Whatever is not in this list belongs to the word: a hyphen does, so Ctrl+Left crosses
    // "well-known" in one go.
    return c == U' ' || c == U'(' || c == U')' || c == U',' || c == U'.' || c == U';' || c == U'[' || c == U']' ||
           c == U'{' || c == U'}';
}

// Erases count code points at a column of a line.
void Erase(std::u32string& line, int column, int count) {
    // The column must lie within 0 to the line's length, since a larger one makes std::u32string
    // throw. A negative count would turn into a huge size_t and erase the rest of the line.
    line.erase(static_cast<size_t>(column), static_cast<size_t>(count));
}

} // namespace

// Hands out the item's own list, so writing through it changes the score. Null means that no lyric
// or plain text is being edited; the typing and deleting methods test for it first, and may use
// TextEditItem() without a check afterwards.
TQVWideStringList* TQVWindow::EditedTextLines() const {
    TQVItem* item = TextEditItem();
    if (auto* lyric = dynamic_cast<TQVLyric*>(item); lyric && IsLyricType(lyric->ItemType())) return &lyric->Lines;
    if (auto* text = dynamic_cast<TQVText*>(item); text && text->ItemType() == itText) return &text->Lines;
    return nullptr;
}

bool TQVWindow::EditedTextRightToLeft() const {
    // Texts keep the bit in their flag byte; a lyric's bit 3 keeps it laid
    // out while empty, so lyrics are edited left to right.
    const auto* text = dynamic_cast<const TQVText*>(TextEditItem());
    return text && (text->Data().U8(TextRec::DrawFlags) & 0x08) != 0;
}

// Opens an undo step for a text edit or goes on in the running one. It has to be called while the
// stored lines still hold the old text; inside a RunTextEdit callback they do, because the list is
// rewritten only after the callback returns.
void TQVWindow::BeginTextUndo(uint8_t kind, const std::string& caption) {
    TQVScore* score = Score();
    if (!score) return;
    // Typing goes on in its step while that is still the newest one; the
    // step's caption gathers the characters typed, so the undo list names
    // the whole text it takes back.
    TQVUndoRecord* newest = score->GetUndoRecord(score->GetUndoCount() - 1);
    // FTextUndo is only compared with the newest record, so a step that something else added since
    // then ends the run. A deletion or a paste joins a running step too, but only typing added to
    // a typing step extends the caption: "a", "b", then Backspace leaves the caption "ab".
    if (FTextTyping && newest && newest == FTextUndo) {
        if (kind == UndoKind::TextTyping && newest->Kind == UndoKind::TextTyping) newest->Caption += caption;
        score->UndoContinue();
        return;
    }
    TQVUndoRecord* record = score->BeginUndo(kind, caption);
    score->UndoSaveTextItem(record, TextEditItem());
    FTextUndo = record;
    FTextTyping = true;
}

// Frame for the edits of the text: change works on a code point copy of the lines and reports
// whether it altered anything. On false the stored text, the measured box and the modified flag
// stay as they are, so a callback must not open an undo step on a path that returns false.
void TQVWindow::RunTextEdit(const std::function<bool(TTextLines&)>& change) {
    TQVWideStringList* stored = EditedTextLines();
    TQVScore* score = Score();
    if (!stored || !score) return;
    SetCursorShown(false);
    // The destructor shows the cursor again on each way out from here, also when change returns
    // false. After an edit it runs last, when the text has been measured anew.
    struct TShowAgain {
        TQVWindow& W;
        ~TShowAgain() {
            W.ScrollCursorIntoView(0, false);
            W.SetCursorShown(true);
        }
    } showAgain{*this};

    TTextLines lines;
    for (const std::string& line : *stored) lines.push_back(ToCodePoints(line));
    // An empty text gets one empty line, so that the clamp below has a valid range and the
    // callbacks can index the caret's line without a check.
    if (lines.empty()) lines.emplace_back();
    FTextCaretLine = std::clamp(FTextCaretLine, 0, static_cast<int>(lines.size()) - 1);
    if (!FTextEditCalcItem || FTextEditCalcItem->Item != TextEditItem())
        FTextEditCalcItem = score->FindCalcItem(TextEditItem(), -1);
    // With measure false this only invalidates the present box. It comes before the edit, so that
    // the old area is repainted even if the text shrinks.
    MeasureTextItem(FTextEditCalcItem, false, false);
    if (!change(lines)) return;

    stored->clear();
    for (const std::u32string& line : lines) stored->push_back(ToUtf8(line));
    // The layout item is looked up again if the cached one no longer belongs to the edited item;
    // the measurement below then writes the new size into it.
    if (!FTextEditCalcItem || FTextEditCalcItem->Item != TextEditItem())
        FTextEditCalcItem = score->FindCalcItem(TextEditItem(), -1);
    MeasureTextItem(FTextEditCalcItem, false, true);
    score->Changed();
    FTextModified = true;
}

// Counterpart of RunTextEdit for moves: the callback sees a read-only copy and nothing is written
// back.
void TQVWindow::RunCaretMove(const std::function<void(const TTextLines&)>& move) {
    const TQVWideStringList* stored = EditedTextLines();
    if (!stored) return;
    SetCursorShown(false);
    struct TShowAgain {
        TQVWindow& W;
        ~TShowAgain() {
            W.ScrollCursorIntoView(0, false);
            W.SetCursorShown(true);
        }
    } showAgain{*this};
    // Ends the typing step even if the caret then stays where it is. The next edit finds
    // FTextTyping false and opens a step of its own.
    FTextTyping = false;
    TTextLines lines;
    for (const std::string& line : *stored) lines.push_back(ToCodePoints(line));
    if (lines.empty()) lines.emplace_back();
    FTextCaretLine = std::clamp(FTextCaretLine, 0, static_cast<int>(lines.size()) - 1);
    move(lines);
}

// --- deleting the selection ---------------------------------------------------------------

bool TQVWindow::DeleteSelectionIn(TTextLines& lines) {
    if (TextSelection().Empty() || FTextCaretLine < FTextSelStartLine || FTextCaretLine > FTextSelEndLine)
        return false;
    const int last = static_cast<int>(lines.size()) - 1;
    const int startLine = std::clamp(FTextSelStartLine, 0, last);
    // The end line is never before the start line, which keeps the erase range below valid when
    // the stored selection reaches past the text.
    const int endLine = std::clamp(FTextSelEndLine, startLine, last);
    BeginTextUndo(UndoKind::TextDeletion, "");
    std::u32string& first = lines[static_cast<size_t>(startLine)];
    const int startColumn = std::clamp(FTextSelStartColumn, 0, Length(first));
    const std::u32string& end = lines[static_cast<size_t>(endLine)];
    const int endColumn = std::clamp(FTextSelEndColumn, 0, Length(end));
    if (startLine == endLine) {
        // The lower bound of 0 turns an end column before the start into an erase of nothing.
        Erase(first, startColumn, std::max(0, endColumn - startColumn));
    } else {
        first = first.substr(0, static_cast<size_t>(startColumn)) + end.substr(static_cast<size_t>(endColumn));
        lines.erase(lines.begin() + startLine + 1, lines.begin() + endLine + 1);
    }
    FTextCaretLine = startLine;
    FTextCaretColumn = startColumn;
    CollapseTextSelection();
    return true;
}

bool TQVWindow::DeleteTextSelection() {
    bool deleted = false;
    // The lambda passes its result on to RunTextEdit and keeps it for the caller as well; deleted
    // stays false if RunTextEdit returns before calling it.
    RunTextEdit([&](TTextLines& lines) { return deleted = DeleteSelectionIn(lines); });
    return deleted;
}

// --- typing -------------------------------------------------------------------------------

void TQVWindow::TypeChar(char16_t ch, bool ctrl) {
    // Codes up to 27 are control characters such as Backspace, Enter and Escape and are not
    // inserted. They return before the skip flag is looked at, so they do not use it up.
    if (!EditedTextLines() || ch <= 27) return;
    if (FSkipNextChar) {
        FSkipNextChar = false;
        return;
    }
    // A character outside the basic plane comes as two halves.
    char32_t code = ch;
    // The first half is only kept; the second one completes it, as D834 and DD1E give U+1D11E. A
    // second half alone is ignored, and an ordinary character after a first half drops that half
    // and is typed itself.
    if (QChar::isHighSurrogate(ch)) {
        FPendingSurrogate = ch;
        return;
    }
    if (QChar::isLowSurrogate(ch)) {
        if (!FPendingSurrogate) return;
        code = QChar::surrogateToUcs4(FPendingSurrogate, ch);
    }
    FPendingSurrogate = 0;
    if (Score()->IsProtected()) return;
    // In a syllable, space, hyphen and underscore go to AdvanceSyllable instead of into the text.
    // With Ctrl they are inserted like other characters, as they are in the other lyric types.
    if (TextEditItem()->ItemType() == itLyric && !ctrl && (ch == u' ' || ch == u'-' || ch == u'_')) {
        AdvanceSyllable(ch);
        return;
    }
    RunTextEdit([&](TTextLines& lines) {
        FTextCaretColumn = std::clamp(FTextCaretColumn, 0, Length(lines[static_cast<size_t>(FTextCaretLine)]));
        // The step is opened before the selection is deleted, so that typing over a selection
        // makes one typing step captioned with the character. The other way round, a new step
        // would be a deletion and would not take up the caption.
        BeginTextUndo(UndoKind::TextTyping, ToUtf8(std::u32string(1, code)));
        DeleteSelectionIn(lines);
        // Fetched only now, because the deletion may have removed lines and moved the caret to
        // another one.
        std::u32string& line = lines[static_cast<size_t>(FTextCaretLine)];
        FTextCaretColumn = std::clamp(FTextCaretColumn, 0, Length(line));
        line.insert(line.begin() + FTextCaretColumn, code);
        // Right-to-left text is stored in the order it stands on screen. The caret keeps its
        // column and the next character goes in front of the last one: "a" then "b" at column 0
        // gives "ba".
        if (!EditedTextRightToLeft()) ++FTextCaretColumn;
        CollapseTextSelection();
        return true;
    });
}

void TQVWindow::TextEnter() {
    if (!EditedTextLines() || Score()->IsProtected()) return;
    RunTextEdit([&](TTextLines& lines) {
        DeleteSelectionIn(lines);
        BeginTextUndo(UndoKind::TextTyping, "");
        std::u32string& line = lines[static_cast<size_t>(FTextCaretLine)];
        const int column = std::clamp(FTextCaretColumn, 0, Length(line));
        // Both parts are copies: line is overwritten next, and the insert after that may move the
        // vector's storage and leave the reference dangling.
        std::u32string before = line.substr(0, static_cast<size_t>(column));
        std::u32string after = line.substr(static_cast<size_t>(column));
        const bool rtl = EditedTextRightToLeft();
        // In right-to-left text the part after the column was typed first, so that part stays on
        // the upper line and the other one moves down.
        line = rtl ? after : before;
        lines.insert(lines.begin() + FTextCaretLine + 1, rtl ? before : after);
        ++FTextCaretLine;
        FTextCaretColumn = 0;
        CollapseTextSelection();
        return true;
    });
}

void TQVWindow::TextDelete() {
    if (!EditedTextLines() || Score()->IsProtected()) return;
    RunTextEdit([&](TTextLines& lines) {
        // With a selection, Delete never falls back to a single character, even if
        // DeleteSelectionIn refuses.
        if (!TextSelection().Empty()) return DeleteSelectionIn(lines);
        std::u32string& line = lines[static_cast<size_t>(FTextCaretLine)];
        const int column = std::clamp(FTextCaretColumn, 0, Length(line));
        if (column < Length(line)) {
            BeginTextUndo(UndoKind::TextDeletion, ToUtf8(line.substr(static_cast<size_t>(column), 1)));
            Erase(line, column, 1);
            return true;
        }
        // At the end of the last line there is nothing to join.
        if (FTextCaretLine + 1 >= static_cast<int>(lines.size())) return false;
        BeginTextUndo(UndoKind::TextDeletion, "");
        // The caret's column needs no change, as it already stands at the seam: "ab" and "cd"
        // become "abcd" with the caret at 2.
        line += lines[static_cast<size_t>(FTextCaretLine) + 1];
        lines.erase(lines.begin() + FTextCaretLine + 1);
        CollapseTextSelection();
        return true;
    });
}

void TQVWindow::TextBackspace() {
    if (!EditedTextLines() || Score()->IsProtected()) return;
    bool toPreviousSyllable = false;
    RunTextEdit([&](TTextLines& lines) {
        if (!TextSelection().Empty()) return DeleteSelectionIn(lines);
        const bool rtl = EditedTextRightToLeft();
        std::u32string& line = lines[static_cast<size_t>(FTextCaretLine)];
        FTextCaretColumn = std::clamp(FTextCaretColumn, 0, Length(line));
        // The start of the line is where its typing began, which is column 0, or the full length
        // in right-to-left text.
        const bool atStart = rtl ? FTextCaretColumn == Length(line) : FTextCaretColumn == 0;
        if (atStart) {
            if (FTextCaretLine == 0) {
                toPreviousSyllable = TextEditItem()->ItemType() == itLyric;
                return false;
            }
            BeginTextUndo(UndoKind::TextDeletion, "");
            std::u32string& previous = lines[static_cast<size_t>(FTextCaretLine) - 1];
            if (rtl) {
                FTextCaretColumn = Length(line);
                previous = line + previous;
            } else {
                // Taken before the lines are joined, because the old length is the column of the
                // seam: Backspace at the start of "cd" under "ab" gives "abcd" with the caret at
                // 2.
                FTextCaretColumn = Length(previous);
                previous += line;
            }
            lines.erase(lines.begin() + FTextCaretLine);
            --FTextCaretLine;
        } else {
            // The character typed last stands before the caret, or at it in right-to-left text.
            // From column 3 that removes index 2 and moves the caret to 2, or removes index 3 and
            // leaves the caret alone.
            const int at = rtl ? FTextCaretColumn : FTextCaretColumn - 1;
            BeginTextUndo(UndoKind::TextDeletion, ToUtf8(line.substr(static_cast<size_t>(at), 1)));
            Erase(line, at, 1);
            if (!rtl) --FTextCaretColumn;
        }
        CollapseTextSelection();
        return true;
    });
    // Called only after RunTextEdit has returned, since that still works with the edited item and
    // the cursor while its callback runs.
    if (toPreviousSyllable) BackToPreviousSyllable();
}

void TQVWindow::InsertText(const char16_t* text, int byteCount) {
    // byteCount counts bytes, two to a UTF-16 unit; an odd last byte is left out by the division
    // below.
    if (!EditedTextLines() || !text || byteCount < 2 || Score()->IsProtected()) return;
    // Segments cut at each CR (a LF right after it belongs to the break).
    struct TSegment {
        std::u32string Text;
        bool Break = false;
    };
    // Starts with one segment, so back() is valid from the first character on. "ab", CR, LF, "cd"
    // gives "ab" with Break set and "cd" without.
    std::vector<TSegment> segments(1);
    const std::u32string all =
        QString::fromUtf16(text, static_cast<qsizetype>(byteCount / 2)).toStdU32String();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == U'\r') {
            segments.back().Break = true;
            segments.emplace_back();
            if (i + 1 < all.size() && all[i + 1] == U'\n') ++i;
        } else {
            segments.back().Text += all[i];
        }
    }
    RunTextEdit([&](TTextLines& lines) {
        BeginTextUndo(UndoKind::TextPaste, "");
        int& caretLine = FTextCaretLine;
        int& caretColumn = FTextCaretColumn;
        bool first = true;
        for (const TSegment& segment : segments) {
            if (segment.Text.empty()) continue;
            const int length = Length(segment.Text);
            if (first) {
                std::u32string& line = lines[static_cast<size_t>(caretLine)];
                caretColumn = std::clamp(caretColumn, 0, Length(line));
                const std::u32string before = line.substr(0, static_cast<size_t>(caretColumn));
                const std::u32string after = line.substr(static_cast<size_t>(caretColumn));
                // The rest of the caret's line moves to a line of its own, and later segments go
                // in above it or in front of it. Pasting "x", CR, "y" at column 2 of "abcd" first
                // gives "abx" and "cd", then "abx" and "ycd" with the caret after the "y".
                if (segment.Break) {
                    line = before + segment.Text;
                    lines.insert(lines.begin() + caretLine + 1, after);
                    caretColumn = Length(lines[static_cast<size_t>(caretLine)]);
                } else {
                    line = before + segment.Text + after;
                    caretColumn += length;
                }
                first = false;
            } else if (segment.Break) {
                ++caretLine;
                // A middle segment becomes a whole new line, which pushes the split-off rest one
                // line further down.
                lines.insert(lines.begin() + caretLine, segment.Text);
                caretColumn = length;
            } else {
                ++caretLine;
                if (caretLine >= static_cast<int>(lines.size())) lines.emplace_back();
                std::u32string& line = lines[static_cast<size_t>(caretLine)];
                line = segment.Text + line;
                caretColumn = length;
            }
        }
        CollapseTextSelection();
        return true;
    });
}

// --- caret moves --------------------------------------------------------------------------

void TQVWindow::TextHome(bool shift) {
    RunCaretMove([&](const TTextLines&) {
        if (FTextCaretColumn == 0) return;
        FTextCaretColumn = 0;
        FollowTextCaret(shift, true);
    });
}

void TQVWindow::TextEnd(bool shift) {
    RunCaretMove([&](const TTextLines& lines) {
        const int length = Length(lines[static_cast<size_t>(FTextCaretLine)]);
        if (FTextCaretColumn == length) return;
        FTextCaretColumn = length;
        FollowTextCaret(shift, false);
    });
}

void TQVWindow::TextUp(bool shift) {
    RunCaretMove([&](const TTextLines& lines) {
        if (FTextCaretLine == 0) return;
        --FTextCaretLine;
        // The column is cut to the new line's length and the old one is not remembered: going from
        // column 8 through a line of 3 characters leaves the caret at 3 from there on.
        FTextCaretColumn = std::clamp(FTextCaretColumn, 0, Length(lines[static_cast<size_t>(FTextCaretLine)]));
        FollowTextCaret(shift, true);
    });
}

void TQVWindow::TextDown(bool shift) {
    RunCaretMove([&](const TTextLines& lines) {
        if (FTextCaretLine + 1 >= static_cast<int>(lines.size())) return;
        ++FTextCaretLine;
        FTextCaretColumn = std::clamp(FTextCaretColumn, 0, Length(lines[static_cast<size_t>(FTextCaretLine)]));
        FollowTextCaret(shift, false);
    });
}

void TQVWindow::TextLeft(bool shift, bool ctrl) {
    bool jump = false;
    RunCaretMove([&](const TTextLines& lines) {
        int& line = FTextCaretLine;
        int& column = FTextCaretColumn;
        auto length = [&](int i) { return Length(lines[static_cast<size_t>(i)]); };
        column = std::clamp(column, 0, length(line));
        if (line == 0 && column == 0) {
            // At the very start: a syllable's edit goes on at the syllable before.
            jump = ctrl && TextEditItem()->ItemType() == itLyric;
            return;
        }
        // One character first.
        if (column > 0)
            --column;
        else
            column = length(--line);
        if (ctrl) {
            // Then back over the word, then over the separators before it.
            bool separators = false;
            while (true) {
                if (column == 0) {
                    if (line == 0) break;
                    column = length(--line);
                    continue;
                }
                // Looks at the character before the caret. From the end of "one, two", at 8, the
                // loop passes "two", the space and the comma and stops at 3, behind "one". A line
                // break alone does not count as a separator, so the search runs on into the line
                // above.
                const bool separator = IsWordSeparator(lines[static_cast<size_t>(line)][column - 1]);
                if (!separators && separator) separators = true;
                if (separators && !separator) break;
                --column;
            }
        }
        FollowTextCaret(shift, true);
    });
    // The jump waits until RunCaretMove has finished with the present syllable's lines and shown
    // the cursor again.
    if (jump) JumpToSyllable(false);
}

void TQVWindow::TextRight(bool shift, bool ctrl) {
    bool jump = false;
    RunCaretMove([&](const TTextLines& lines) {
        int& line = FTextCaretLine;
        int& column = FTextCaretColumn;
        const int last = static_cast<int>(lines.size()) - 1;
        auto length = [&](int i) { return Length(lines[static_cast<size_t>(i)]); };
        column = std::clamp(column, 0, length(line));
        if (line == last && column == length(line)) {
            // At the very end: a syllable's edit goes on at the next syllable.
            jump = ctrl && TextEditItem()->ItemType() == itLyric;
            return;
        }
        if (column < length(line)) {
            ++column;
        } else {
            ++line;
            column = 0;
        }
        if (ctrl) {
            // Then over the rest of the word and the separators after it, to
            // the start of the next word.
            bool separators = false;
            while (true) {
                if (column == length(line)) {
                    if (line == last) break;
                    ++line;
                    column = 0;
                    continue;
                }
                // Looks at the character after the caret, unlike TextLeft. From the start of "one,
                // two" the loop passes "one", the comma and the space and stops at 5, before
                // "two".
                const bool separator = IsWordSeparator(lines[static_cast<size_t>(line)][column]);
                if (!separators && separator) separators = true;
                if (separators && !separator) break;
                ++column;
            }
        }
        FollowTextCaret(shift, false);
    });
    if (jump) JumpToSyllable(true);
}

} // namespace qv
