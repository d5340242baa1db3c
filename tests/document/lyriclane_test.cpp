// The lyric lane on a laid-out score (four quarter notes a measure): typing
// and splitting syllables onto the notes of the voice, joining with
// Backspace and Delete, the clipboard, the text layout and the caret, the
// style setters; every edit undone to the same bytes and kept on reopening.
#include "editor/document/lanes/lyriclane.h"

#include "tests/document/lanefixture.h"
#include "tests/document/lanehostfixture.h"

#include "model/lyric.h"
#include "model/undo.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TLyricScore = TLaneScore<TQVLyricEditor>;

TQVLyric* AddSyllable(TQVScore& s, int measure, int tick, const std::string& text, bool joined = false) {
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, s.GetPiece(0)->GetPart(0)->GetMeasure(measure)));
    lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    lyric->Data().SetU8(LyricRec::ViewFlags, joined ? LyricFlag::Hyphen : 0);
    lyric->Lines = {text};
    return lyric;
}

// The syllables of verse 1 of the first voice of a part in note order:
// "text@measure:tick", a joined one with a leading "-".
std::string Verse(TQVScore& s) {
    std::string out;
    TQVPart* part = s.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        std::vector<std::pair<int, std::string>> row;
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            auto* lyric = dynamic_cast<TQVLyric*>(measure->GetItem(i));
            if (!lyric || lyric->ItemType() != itLyric || lyric->TextIsEmpty()) continue;
            const int tick = lyric->Data().U16(LyricRec::Position);
            row.emplace_back(tick, std::string(lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen ? "-" : "") +
                                       lyric->Lines[0] + "@" + std::to_string(m) + ":" + std::to_string(tick));
        }
        std::sort(row.begin(), row.end());
        for (auto& [tick, text] : row) out += (out.empty() ? "" : " ") + text;
    }
    return out;
}

void Type(TQVLyricEditor* lane, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(lane, &event);
    }
}

// The edit is one step: its undo gives back the saved bytes, and the edit
// survives a save and reopen.
void ExpectUndoAndKept(TLyricScore& f, const std::string& before, const std::string& expected, const char* name) {
    std::unique_ptr<TQVScore> copy = f.Reopened(name);
    EXPECT_EQ(Verse(*copy), expected) << name << ": kept";
    ASSERT_EQ(f.score.GetUndoCount(), 1) << name;
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes(std::string(name) + "-undone"), before) << name << ": undone";
}

TEST(LyricLane, TypingSplitsOntoTheNextNotes) {
    TLyricScore f(2);
    const std::string before = f.Bytes("typing-before");
    EXPECT_TRUE(f.lane->Entries().empty());
    uint32_t colour = 7;
    EXPECT_FALSE(f.lane->GetCaretColor(colour)) << "an empty lane answers nothing";
    EXPECT_EQ(colour, 7u);
    f.window->FCursorMeasure = 0;
    f.window->FCursorTick = 128;
    Type(f.lane, "la la");
    EXPECT_EQ(Verse(f.score), "la@0:128 la@0:256");
    EXPECT_EQ(f.lane->Entries().size(), 2u);
    EXPECT_EQ(f.lane->CaretEntry(), 1);
    EXPECT_EQ(f.lane->CaretPos(), 2);
    EXPECT_EQ(f.window->FCursorTick, 256) << "the window follows the caret syllable";
    EXPECT_EQ(f.score.GetUndoCount(), 5) << "one step a character";
    EXPECT_EQ(f.score.GetUndoRecord(f.score.GetUndoCount() - 3)->Kind, UndoKind::Erase) << "the split";
    EXPECT_EQ(f.score.GetUndoRecord(f.score.GetUndoCount() - 1)->Kind, UndoKind::ApplyElement);
    f.score.Undo(5);
    EXPECT_EQ(f.Bytes("typing-undone"), before);

    // Control characters and Ctrl chords type nothing.
    TLyricScore g(1);
    Type(g.lane, QString(QChar(9)) + QChar(27));
    Key(g.lane, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g.score.GetUndoCount(), 0);
}

TEST(LyricLane, HyphenSplitsInsideASyllable) {
    TLyricScore f(2, [](TQVScore& s) {
        AddSyllable(s, 0, 0, "hallo");
        AddSyllable(s, 0, 128, "du");
        AddSyllable(s, 1, 0, "da");
    });
    const std::string before = f.Bytes("hyphen-before");
    f.lane->MoveCaret(0, 3, false, true);
    Type(f.lane, "-");
    // Each later syllable takes the next lyric item of the voice; the last
    // one gets a new item on the next note.
    EXPECT_EQ(Verse(f.score), "hal@0:0 -lo@0:128 du@1:0 da@1:128");
    f.lane->SelectAll();
    EXPECT_EQ(f.lane->SelectedText(), "hal-lo du da");
    EXPECT_EQ(f.lane->Entries()[1].Lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty,
              LyricFlag::KeepEmpty);
    ExpectUndoAndKept(f, before, "hal@0:0 -lo@0:128 du@1:0 da@1:128", "hyphen");

    // A blank at the last note of the piece finds no note for the rest:
    // nothing changes.
    TLyricScore g(1, [](TQVScore& s) { AddSyllable(s, 0, 384, "end"); });
    g.lane->MoveCaret(0, 1, false, true);
    Type(g.lane, " ");
    EXPECT_EQ(Verse(g.score), "end@0:384");
}

TEST(LyricLane, BackspaceAndDeleteJoinSyllables) {
    const auto shape = [](TQVScore& s) {
        AddSyllable(s, 0, 0, "a");
        AddSyllable(s, 0, 128, "b", true);
        AddSyllable(s, 0, 256, "c");
        AddSyllable(s, 0, 384, "d");
    };
    {
        TLyricScore f(1, shape);
        const std::string before = f.Bytes("join-before");
        f.lane->MoveCaret(1, 0, false, true);
        Key(f.lane, Qt::Key_Backspace);
        EXPECT_EQ(Verse(f.score), "ab@0:0 c@0:128 d@0:256") << "the last lyric item is deleted";
        EXPECT_EQ(f.lane->CaretEntry(), 0);
        EXPECT_EQ(f.lane->CaretPos(), 1);
        ExpectUndoAndKept(f, before, "ab@0:0 c@0:128 d@0:256", "join-back");
    }
    {
        TLyricScore f(1, shape);
        f.lane->MoveCaret(1, 1, false, true);
        Key(f.lane, Qt::Key_Delete);
        EXPECT_EQ(Verse(f.score), "a@0:0 -bc@0:128 d@0:256");
        Key(f.lane, Qt::Key_End);
        Key(f.lane, Qt::Key_Delete);
        EXPECT_EQ(Verse(f.score), "a@0:0 -bc@0:128 d@0:256") << "Delete at the very end does nothing";
    }
    {
        // Backspace at the start of the verse moves the verse one note left;
        // at the first note there is nothing before it.
        TLyricScore f(2, [](TQVScore& s) {
            AddSyllable(s, 1, 0, "x");
            AddSyllable(s, 1, 128, "y");
        });
        f.lane->MoveCaret(0, 0, false, true);
        Key(f.lane, Qt::Key_Backspace);
        EXPECT_EQ(Verse(f.score), "x@0:384 y@1:0");
        TLyricScore g(1, [](TQVScore& s) { AddSyllable(s, 0, 0, "x"); });
        g.lane->MoveCaret(0, 0, false, true);
        Key(g.lane, Qt::Key_Backspace);
        EXPECT_EQ(g.score.GetUndoCount(), 0);
    }
}

TEST(LyricLane, ClipboardCopyCutAndPaste) {
    TLyricScore f(2, [](TQVScore& s) {
        AddSyllable(s, 0, 0, "sing");
        AddSyllable(s, 0, 128, "a");
        AddSyllable(s, 0, 256, "long", false);
        AddSyllable(s, 0, 384, "song", true);
    });
    const std::string before = f.Bytes("clip-before");
    // Copy from the middle of the first to the second of the joined pair.
    f.lane->MoveCaret(0, 1, false, true);
    f.lane->MoveCaret(3, 2, false, false);
    Key(f.lane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ing a long-so");
    EXPECT_EQ(f.score.GetUndoCount(), 0);

    // Paste at the end of a syllable: one word there, the others on the
    // next notes, the hyphen joining three to two.
    f.lane->MoveCaret(0, 4, false, true);
    QApplication::clipboard()->setText("one two-three");
    Key(f.lane, Qt::Key_V, Qt::ControlModifier);
    const std::string pasted = "singone@0:0 two@0:128 -three@0:256 a@0:384 long@1:0 -song@1:128";
    EXPECT_EQ(Verse(f.score), pasted);
    EXPECT_EQ(f.lane->CaretEntry(), 2);
    EXPECT_EQ(f.lane->CaretPos(), 5);
    ExpectUndoAndKept(f, before, pasted, "paste");

    // Cut across syllables joins what is left and pulls the rest back.
    f.lane->Fill(&f.score);
    f.lane->MoveCaret(0, 2, false, true);
    f.lane->MoveCaret(2, 1, false, false);
    Key(f.lane, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ng a l");
    EXPECT_EQ(Verse(f.score), "siong@0:0 -song@0:128");
    EXPECT_FALSE(f.lane->HasSelection());

    // A paste without text still deletes the selection.
    f.lane->SelectAll();
    QApplication::clipboard()->clear();
    f.lane->PasteText();
    EXPECT_EQ(Verse(f.score), "");
}

TEST(LyricLane, PasteIntoAnEmptyLaneStartsAtTheCursor) {
    TLyricScore f(2);
    f.window->FCursorTick = 256;
    f.lane->PasteString("  hel-lo\nworld ");
    EXPECT_EQ(Verse(f.score), "hel@0:256 -lo@0:384 world@1:0");
    EXPECT_EQ(f.score.GetUndoCount(), 1);

    // Words past the piece's last note are refused whole: no lyric is left.
    TLyricScore g(1);
    g.window->FCursorTick = 384;
    const std::string before = g.Bytes("paste-end-before");
    g.lane->PasteString("one two");
    EXPECT_TRUE(g.lane->Entries().empty());
    for (int i = 0; i < g.Part().GetMeasure(0)->GetItemCount(); ++i)
        EXPECT_NE(g.Part().GetMeasure(0)->GetItem(i)->ItemType(), itLyric);

    // A protected score takes no typing.
    TLyricScore h(1);
    h.score.SetProtected(true);
    Type(h.lane, "x");
    EXPECT_EQ(h.score.GetUndoCount(), 0);
    EXPECT_TRUE(h.lane->Entries().empty());
}

TEST(LyricLane, KeysMoveAndSelect) {
    TLyricScore f(1, [](TQVScore& s) {
        AddSyllable(s, 0, 0, "ab");
        AddSyllable(s, 0, 128, "cd");
        AddSyllable(s, 0, 256, "ef");
    });
    struct TCase {
        int key;
        Qt::KeyboardModifiers mods;
        int entry, pos, anchorEntry, anchorPos;
    };
    f.lane->MoveCaret(1, 1, false, true);
    for (const TCase c : {TCase{Qt::Key_Left, {}, 1, 0, 1, 0}, TCase{Qt::Key_Left, {}, 0, 2, 0, 2},
                          TCase{Qt::Key_Right, {}, 1, 0, 1, 0}, TCase{Qt::Key_Right, Qt::ControlModifier, 2, 2, 2, 2},
                          TCase{Qt::Key_Left, Qt::ControlModifier, 1, 0, 1, 0},
                          TCase{Qt::Key_Right, Qt::ShiftModifier, 1, 1, 1, 0},
                          TCase{Qt::Key_End, Qt::ShiftModifier, 2, 2, 1, 0}, TCase{Qt::Key_Home, {}, 0, 0, 0, 0}}) {
        Key(f.lane, c.key, c.mods);
        EXPECT_EQ(f.lane->CaretEntry(), c.entry) << c.key;
        EXPECT_EQ(f.lane->CaretPos(), c.pos) << c.key;
        EXPECT_EQ(f.lane->AnchorEntry(), c.anchorEntry) << c.key;
        EXPECT_EQ(f.lane->AnchorPos(), c.anchorPos) << c.key;
    }
    // An input method's commit types like keys do.
    QInputMethodEvent commit;
    commit.setCommitString("xy");
    QApplication::sendEvent(f.lane, &commit);
    EXPECT_EQ(Verse(f.score), "xyab@0:0 cd@0:128 ef@0:256");
}

TEST(LyricLane, LayoutWrapsAndAlignsLineBottoms) {
    TLyricScore f(8, [](TQVScore& s) {
        for (int m = 0; m < 8; ++m)
            for (int i = 0; i < 4; ++i) AddSyllable(s, m, i * 128, "syllable" + std::to_string(m * 4 + i));
    });
    const auto& e = f.lane->Entries();
    ASSERT_EQ(e.size(), 32u);
    int lines = 1;
    for (size_t i = 1; i < e.size(); ++i) {
        EXPECT_LE(e[i].Right, f.lane->LaneArea().width());
        if (e[i].Top != e[i - 1].Top) {
            ++lines;
            EXPECT_EQ(e[i].Left, 0) << "a wrapped syllable starts its line";
            EXPECT_EQ(e[i].Top, e[i - 1].Bottom);
        }
    }
    EXPECT_GT(lines, 1);

    // A bigger syllable makes its line taller; the others stand on its
    // bottom.
    f.lane->MoveCaret(1, 0, false, true);
    f.lane->SetSelectionFontSize(20);
    EXPECT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Kind, UndoKind::ItemProperties);
    EXPECT_GT(e[1].TextHeight, e[0].TextHeight);
    EXPECT_EQ(e[0].Bottom, e[1].Bottom);
    EXPECT_EQ(e[0].Bottom - e[0].Top, e[1].TextHeight) << "down to the line's bottom";
    float size = 0;
    ASSERT_TRUE(f.lane->GetCaretFontSize(size));
    EXPECT_EQ(size, 20.0f);

    // Clicking the empty space below the text puts the caret at the end
    // of the last syllable; Up and Down walk the lines.
    LaneClick(f.lane, QPoint(40, f.lane->LaneArea().height() - 5));
    EXPECT_EQ(f.lane->CaretEntry(), 31);
    EXPECT_EQ(f.lane->CaretPos(), 10);
    const int lastTop = e[31].Top;
    Key(f.lane, Qt::Key_Up);
    EXPECT_LT(e[f.lane->CaretEntry()].Top, lastTop);
    Key(f.lane, Qt::Key_Down);
    EXPECT_EQ(e[f.lane->CaretEntry()].Top, lastTop);

    // A click on a syllable puts the caret into it; a drag selects.
    const QRect first(e[0].Left, e[0].Top, e[0].Right - e[0].Left, e[0].Bottom - e[0].Top);
    Press(f.lane, QPoint(first.left() + 1, first.center().y()));
    EXPECT_EQ(f.lane->CaretEntry(), 0);
    EXPECT_EQ(f.lane->CaretPos(), 0);
    LaneSendMouse(f.lane, QEvent::MouseMove, QPoint(e[2].Right - 1, e[2].Top + 2));
    Release(f.lane, QPoint(e[2].Right - 1, e[2].Top + 2));
    EXPECT_TRUE(f.lane->HasSelection());
    EXPECT_EQ(f.lane->CaretEntry(), 2);

    QImage grab(f.lane->size(), QImage::Format_RGB32);
    f.lane->render(&grab);
    QDir().mkpath(QV_PAGES_DIR "/document");
    grab.save(QV_PAGES_DIR "/document/lyriclane.png");
}

TEST(LyricLane, StyleSettersAreOneStepEach) {
    TLyricScore f(1, [](TQVScore& s) {
        AddSyllable(s, 0, 0, "one");
        AddSyllable(s, 0, 128, "two");
        AddSyllable(s, 0, 256, "three");
    });
    const std::string before = f.Bytes("style-before");
    f.lane->MoveCaret(0, 1, false, true);
    f.lane->MoveCaret(1, 1, false, false);
    f.lane->SetSelectionColor(0x0000FF);
    f.lane->SetSelectionStyle(3);
    f.lane->SetSelectionFontName("Courier New");
    ASSERT_EQ(f.score.GetUndoCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.score.GetUndoRecord(i)->Kind, UndoKind::ItemProperties);
    uint32_t colour = 0;
    uint8_t style = 0;
    std::string name;
    ASSERT_TRUE(f.lane->GetCaretColor(colour) && f.lane->GetCaretStyle(style) && f.lane->GetCaretFontName(name));
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(style & 0x0F, 3);
    EXPECT_EQ(name, "Courier New");
    EXPECT_EQ(f.lane->Entries()[2].Lyric->Data().I32(LyricRec::Color), 0) << "outside the selection";
    std::unique_ptr<TQVScore> copy = f.Reopened("style");
    f.score.Undo(3);
    EXPECT_EQ(f.Bytes("style-undone"), before);
}

TEST(LyricLane, FollowsTheWindowCursor) {
    TLyricScore f(2, [](TQVScore& s) {
        AddSyllable(s, 0, 0, "a");
        AddSyllable(s, 0, 256, "b");
        AddSyllable(s, 1, 128, "c");
    });
    struct TCase {
        int measure, tick, entry;
    };
    for (const TCase c : {TCase{0, 256, 1}, TCase{0, 128, 0}, TCase{1, 384, 2}, TCase{1, 0, 2}}) {
        f.window->FCursorMeasure = c.measure;
        f.window->FCursorTick = c.tick;
        f.lane->SyncToCursor();
        EXPECT_EQ(f.lane->CaretEntry(), c.entry) << c.measure << ":" << c.tick;
    }
}

} // namespace
} // namespace qvtest

namespace qvtest {
namespace {

using LyricHostingTest = TLaneHostTest;

// The document form's lyric lane: opened by its toggle with the chosen
// verse, the Edit commands and the text-editing state while it has the
// focus, a refill after the main form's undo.
TEST_F(LyricHostingTest, TheFormHostsTheLyricLane) {
    TFFileEditor& editor = Shown(2);
    TQVPart& part = *editor.QVScore->GetPiece(0)->GetPart(0);
    for (int verse = 0; verse < 2; ++verse) {
        TQVLyric* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, part.GetMeasure(0)));
        lyric->Data().SetU8(LyricRec::Verse, static_cast<uint8_t>(verse));
        lyric->Lines = {verse ? "two" : "one"};
    }
    editor.ToggleLyricLane();
    auto* lane = LaneOf<TQVLyricEditor>(editor, TQVLaneKind::lkLyrics);
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(lane->Entries().size(), 1u);
    EXPECT_EQ(TQVLyricEditor::Syllable(*lane->Entries()[0].Lyric), "one");
    editor.SetLyricVerse(2);
    ASSERT_EQ(lane->Entries().size(), 1u);
    EXPECT_EQ(TQVLyricEditor::Syllable(*lane->Entries()[0].Lyric), "two");

    EXPECT_FALSE(editor.IsTextEditing());
    lane->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(lane->hasFocus());
    EXPECT_TRUE(editor.IsTextEditing()) << "the lane takes the keys";
    editor.SelectAll();
    EXPECT_TRUE(editor.CanCopy());
    editor.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "two");
    editor.Cut();
    EXPECT_TRUE(lane->Entries().empty() || TQVLyricEditor::Syllable(*lane->Entries()[0].Lyric).isEmpty());
    editor.QVScore->Undo(1);
    ASSERT_EQ(lane->Entries().size(), 1u) << "refilled after the undo's layout";
    EXPECT_EQ(TQVLyricEditor::Syllable(*lane->Entries()[0].Lyric), "two");
    editor.ToggleLyricLane();
    EXPECT_EQ(editor.FirstLane(TQVLaneKind::lkLyrics), nullptr);
}

} // namespace
} // namespace qvtest
