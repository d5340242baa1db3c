/*
 * Checks the score document: its settings, batched updates, views, password, and the insertion and
 * removal of measures. A score subclass records layout requests and a view subclass counts
 * repaints, so the tests can see when work is started without drawing anything. The fixture builds
 * one piece with parts, measures and columns and then connects a view, whose cursor measure
 * decides where measures are added or deleted. Parts and columns have to change together in those
 * edits, so the tests look at both.
 */
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "testitems.h"

#include "platform/graphics/fonts.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// A score that counts the layouts it is asked for.
class TScoreCountingScore : public TQVScore {
public:
    // Holds the first page of each layout run, in order. The length gives the number of runs and
    // the value shows which start page won.
    std::vector<int> Layouts;

protected:
    // Replaces the layout itself, so positions and page counts are not computed in these tests.
    void RunLayout(int firstPage, int, int) override { Layouts.push_back(firstPage); }
};

// A headless view that counts its repaints.
class TCountingView : public TQVScoreView {
public:
    int Repaints = 0;

protected:
    void RepaintView() override { ++Repaints; }
};

// A score with one piece, parts each holding a staff with a voice, and the
// given number of measures and columns.
struct Fixture {
    // The score is declared before the view, so it is destroyed after it. The view unregisters
    // itself from the score when it goes, and needs the score alive for that.
    TScoreCountingScore score;
    TCountingView view;
    TQVPiece* piece;

    Fixture(int parts, int measures) {
        piece = new TQVPiece(&score);
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            new TQVStaff(part);
            // Takes an index and creates everything up to it, so 4 measures need the argument 3.
            part->EnsureMeasure(measures - 1);
        }
        piece->EnsureColumn(measures - 1);
        view.SetScore(&score);
    }
};

} // namespace

TEST(ScoreDocument, ConstructorDefaults) {
    TQVScore score;
    TQVRecord expected;
    InitScoreSettings(expected);
    EXPECT_EQ(score.Settings(), expected);
    EXPECT_EQ(score.SettingsLength(), 248);
    EXPECT_EQ(score.MusicFontNames(), (TQVStringList{"Corvant Glyphs", "Corvant Glyphs Jazz"}));
    EXPECT_EQ(score.MusicFontName(), "Corvant Glyphs");
    EXPECT_EQ(score.TextFonts(), DefaultTextFonts());
    EXPECT_EQ(score.StemLength(), 21);
    EXPECT_EQ(score.Align(), 14);
    EXPECT_EQ(score.MaxUndo, 16);
    EXPECT_EQ(score.FontScale(), 100);
    EXPECT_EQ(score.NoteStyle(), 0);
    EXPECT_EQ(score.FileVersion(), 1096);
    EXPECT_EQ(score.NoteNames, "CDEFGAB");
    EXPECT_EQ(score.GetPieceCount(), 0);
    EXPECT_EQ(score.MidiImport.MIDIQuantize, 32);
    EXPECT_EQ(score.MidiImport.MIDIVoiceCount, 2);
    EXPECT_EQ(score.MidiImport.MIDISplitKey, 60);
}

TEST(ScoreDocument, ScaleAndFontScale) {
    TQVScore score;
    int changes = 0;
    score.OnChanged = [&](TQVObject*) { ++changes; };
    // 100 is the default scale, and setting a value already in force must not report a change.
    score.SetScale(100);
    EXPECT_EQ(changes, 0);
    score.SetScale(112.5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(score.Scale(), 112.5);
    EXPECT_EQ(score.Settings().I32(ScoreRec::ScaleRounded), 112); // half to even

    // The font scale is limited to 50 to 150: 30 becomes 50 and 200 becomes 150.
    score.SetFontScale(30);
    EXPECT_EQ(score.FontScale(), 50);
    score.SetFontScale(200);
    EXPECT_EQ(score.FontScale(), 150);

    // The part views' own scale counts only when it rounds to a whole percent.
    TCountingView view;
    view.SetScore(&score);
    score.Settings().SetU8(ScoreRec::PartOwnScale, 1);
    // 0.4 rounds to 0 percent, so the part view falls back to the score's 112.5. The 80 set below
    // is used, but only while the part style is active.
    score.SetScaleP(0.4);
    score.SetViewStyle(TQVViewStyle::vsPart);
    EXPECT_EQ(score.GetScale(), 112.5);
    score.SetScaleP(80);
    EXPECT_EQ(score.GetScale(), 80);
    score.SetViewStyle(TQVViewStyle::vsComposition);
    EXPECT_EQ(score.GetScale(), 112.5);
}

TEST(ScoreDocument, NoteStyleClamps) {
    TQVScore score;
    // With no extra music fonts the only styles are 0 and 1, and other values go to the nearer
    // end.
    const std::pair<int, int> plain[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {40, 1}};
    for (auto [in, out] : plain) {
        score.SetNoteStyle(in);
        EXPECT_EQ(score.NoteStyle(), out) << in;
    }
    // Two extra fonts open styles 12 and 13. A value in the gap, such as 5, drops to 1, and one
    // beyond the end, such as 20, goes to 13.
    score.FExtraMusicFonts.resize(2);
    const std::pair<int, int> extra[] = {{5, 1}, {12, 12}, {13, 13}, {20, 13}};
    for (auto [in, out] : extra) {
        score.SetNoteStyle(in);
        EXPECT_EQ(score.NoteStyle(), out) << in;
    }
}

TEST(ScoreDocument, NestedBatchesLayOutOnceFromTheLowestPage) {
    Fixture f(1, 1);
    f.score.BeginUpdate();
    f.score.BeginUpdate();
    f.score.Relayout(5, -1, -1);
    f.score.InvalidateViews();
    f.score.Relayout(2, -1, -1);
    // Closes only the inner batch, so the layout and the repaint must still wait. The outer
    // EndUpdate then runs a single layout from page 2, the lower of 5 and 2, and a single repaint.
    f.score.EndUpdate();
    EXPECT_TRUE(f.score.Layouts.empty());
    EXPECT_EQ(f.view.Repaints, 0);
    EXPECT_TRUE(f.view.FRepaintPending);
    f.score.EndUpdate();
    EXPECT_EQ(f.score.Layouts, (std::vector<int>{2}));
    EXPECT_EQ(f.view.Repaints, 1);
    // An unbalanced EndUpdate acts as the outermost one, with nothing pending.
    f.score.EndUpdate();
    EXPECT_EQ(f.score.Layouts.size(), 1u);
    // The extra EndUpdate must not push the counter below zero, or a later BeginUpdate would not
    // open a batch properly.
    EXPECT_EQ(f.score.UpdateCount(), 0);
}

TEST(ScoreDocument, ActiveWindowIsClampedWhenViewsLeave) {
    TQVScore score;
    auto a = std::make_unique<TCountingView>();
    auto b = std::make_unique<TCountingView>();
    a->SetScore(&score);
    b->SetScore(&score);
    score.SetActiveWindow(b.get());
    EXPECT_EQ(score.GetActiveWindow(), b.get());
    // The active view is the last one registered. Its removal leaves the stored choice past the
    // end, so it has to fall back to the remaining view, and to null once none is left.
    b.reset(); // the view unregisters itself
    EXPECT_EQ(score.GetActiveWindow(), a.get());
    a.reset();
    EXPECT_EQ(score.GetActiveWindow(), nullptr);
    // Without a view there is no current position to work from, so these calls must return null
    // and false instead of failing.
    EXPECT_EQ(score.EnsureColumn(-1, -1), nullptr);
    EXPECT_FALSE(score.IsBookmarkSet(10));
}

TEST(ScoreDocument, PageCountFollowsTheViewStyle) {
    Fixture f(1, 1);
    f.score.SetPageCount(3);
    EXPECT_EQ(f.score.Settings().I32(ScoreRec::PageCount), 3);
    f.score.SetViewStyle(TQVViewStyle::vsPart);
    // The part has its own count, still 0, and does not inherit the 3 of the composition.
    EXPECT_EQ(f.score.GetPageCount(), 0);
    f.score.SetPageCount(2);
    EXPECT_EQ(f.piece->GetPart(0)->Data().U32(PartRec::PageCount), 2u);
    f.score.SetViewStyle(TQVViewStyle::vsTab);
    // In this style the 9 must reach neither the part record nor the score settings.
    f.score.SetPageCount(9);
    EXPECT_EQ(f.piece->GetPart(0)->Data().U32(PartRec::PageCount), 2u);
    EXPECT_EQ(f.score.Settings().I32(ScoreRec::PageCount), 3);

    f.score.PageFlags() = {1, 0, 16};
    EXPECT_EQ(f.score.GetPageFlag(2), 16);
    // Pages beyond the stored flags read as 0, so the list may be shorter than the page count.
    EXPECT_EQ(f.score.GetPageFlag(5), 0);
}

TEST(ScoreDocument, ViewStyleChangeClearsTheSelectionWithItsPlayRange) {
    class TSelectionView : public TQVScoreView {
    public:
        // Records the argument of each call: an empty list means no clearing at all, and a single
        // true means one clearing that also resets the range.
        std::vector<bool> ResetRange;
        void ClearSelection(bool resetRange) override { ResetRange.push_back(resetRange); }
    };
    TQVScore score;
    TSelectionView view;
    view.SetScore(&score);
    score.SetViewStyle(TQVViewStyle::vsComposition); // no change
    EXPECT_TRUE(view.ResetRange.empty());
    score.SetViewStyle(TQVViewStyle::vsPart);
    EXPECT_EQ(view.ResetRange, std::vector<bool>{true});
}

TEST(ScoreDocument, LineWidthKeepsItsDerivedEighths) {
    TQVScore score;
    // Setting the width also updates a second, 16-bit field derived from it, 30 for a width of 10.
    // A direct write to the settings would leave the two out of step.
    score.SetLineWidth(ScoreRec::BeamWidth, 10.0f);
    EXPECT_EQ(score.LineWidth(ScoreRec::BeamWidth), 10.0f);
    EXPECT_EQ(score.Settings().U16(ScoreRec::BeamEighths), 30);
    // 300 does not fit in one byte, and the -8 below must be read back as signed.
    score.SetSpacingValue(ScoreRec::EmptyMeasureWidth, 300);
    EXPECT_EQ(score.Settings().U16(ScoreRec::EmptyMeasureWidth), 300);
    score.SetSpacingValue(ScoreRec::AfterLastNote, -8);
    EXPECT_EQ(score.Settings().I16(ScoreRec::AfterLastNote), -8);
}

TEST(ScoreDocument, EditLockPassword) {
    TQVScore score;
    int changes = 0;
    score.OnChanged = [&](TQVObject*) { ++changes; };
    score.SetProtected(true);
    EXPECT_EQ(changes, 1);
    score.SetPassword("Open Sesame");
    EXPECT_EQ(changes, 1); // a new password alone does not modify the document
    // The stored field must not contain the readable password. The check ignores letter case but
    // not extra characters.
    EXPECT_EQ(score.PasswordField().find("Sesame"), std::string::npos);
    EXPECT_TRUE(score.CheckPassword("open sesame"));
    EXPECT_FALSE(score.CheckPassword("open sesame!"));

    // A plain password from an older file is accepted, and hashed when stored.
    score.SetPasswordField("Legacy");
    EXPECT_TRUE(score.CheckPassword("LEGACY"));
    // Asking for the stored form converts the plain text to the marked, hashed form. The password
    // must still match afterwards, again whatever its case.
    const std::string stored = score.StoredPassword();
    EXPECT_NE(stored.find("$qvlock$"), std::string::npos);
    EXPECT_EQ(stored.find("Legacy"), std::string::npos);
    EXPECT_TRUE(score.CheckPassword("legacy"));

    int told = 0;
    score.TellProtect = [&](TQVObject*) { ++told; };
    // This query has a side effect: on a protected score it also calls TellProtect, once per call
    // here.
    EXPECT_TRUE(score.IsProtected());
    EXPECT_EQ(told, 1);
}

TEST(ScoreDocument, FindItemInsertIndexOrdersByTickAndVoice) {
    Fixture f(1, 1);
    TQVMeasure* m = f.piece->GetPart(0)->GetMeasure(0);
    // Two notes share tick 128, voice 0 at index 0 and voice 2 at index 1.
    for (uint16_t id : {0, 2}) {
        TQVItem* n = CreateItem(itNote, m);
        n->Data().SetU16(NoteRec::Position, 128);
        n->VoiceRef.VoiceId = id;
    }
    TQVVoiceRef one, two;
    one.VoiceId = 1;
    two.VoiceId = 2;
    // Voice 1 sorts between the two notes, at index 1. For voice 2 the flag decides on which side
    // of its equal the new item goes: true gives 1, before it, and false gives 2, after it. The
    // tick counts before the voice, so 64 gives 0 whatever the voice.
    EXPECT_EQ(f.score.FindItemInsertIndex(m, one, false, 0, 128), 1);
    EXPECT_EQ(f.score.FindItemInsertIndex(m, two, true, 0, 128), 1);
    EXPECT_EQ(f.score.FindItemInsertIndex(m, two, false, 0, 128), 2);
    EXPECT_EQ(f.score.FindItemInsertIndex(m, one, false, 0, 64), 0);
    EXPECT_EQ(f.score.FindItemInsertIndex(m, one, false, -5, 256), 2);
}

TEST(ScoreDocument, AddMeasuresAtTheLastMeasure) {
    Fixture f(2, 4);
    // The cursor stands on the last of four measures. Three are added behind it in both parts and
    // in the columns, 4 + 3 = 7, and the cursor moves to the first new one.
    f.view.FCursorMeasure = 3;
    f.score.AddMeasures(3, false, false);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(f.piece->GetPart(p)->GetMeasureCount(), 7);
    EXPECT_EQ(f.piece->GetColumnCount(), 7);
    EXPECT_EQ(f.view.FCursorMeasure, 4);
    // The stored indexes must be renumbered without gaps after the insertion.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.piece->GetPart(1)->GetMeasure(i)->Index(), i);
}

TEST(ScoreDocument, AddMeasuresBeforeMovesTheOpeningItems) {
    Fixture f(1, 2);
    TQVMeasure* old = f.piece->GetPart(0)->GetMeasure(0);
    TQVItem* c = CreateItem(itClef, old);
    TQVItem* k = CreateItem(itKeySignature, old);
    TQVItem* n = CreateItem(itNote, old);
    f.view.FCursorMeasure = 0;
    f.score.AddMeasures(1, false, true);
    TQVPart* part = f.piece->GetPart(0);
    ASSERT_EQ(part->GetMeasureCount(), 3);
    // The clef and key now open the new first measure. The note stays in its old measure, which
    // has moved to index 1.
    EXPECT_EQ(c->GetMeasure(), part->GetMeasure(0));
    EXPECT_EQ(k->GetMeasure(), part->GetMeasure(0));
    EXPECT_EQ(n->GetMeasure(), part->GetMeasure(1));
    EXPECT_EQ(f.view.FCursorMeasure, 0);
}

TEST(ScoreDocument, AddMeasuresKeepsColumnBreaksAtTheirNumbers) {
    Fixture f(1, 6);
    f.piece->GetColumn(4)->Data().SetU8(ColumnRec::SystemBreak, 1);
    // The two measures go in after index 1. Without a correction the break would be pushed along
    // from 4 to 6.
    f.view.FCursorMeasure = 1;
    f.score.AddMeasures(2, false, false);
    // The break stays at measure number 4 once two measures are inserted.
    EXPECT_EQ(f.piece->GetColumn(4)->Data().U8(ColumnRec::SystemBreak), 1);
    EXPECT_EQ(f.piece->GetColumn(6)->Data().U8(ColumnRec::SystemBreak), 0);
}

TEST(ScoreDocument, DeleteMeasuresKeepsBreaksWithinTheLaidOutColumns) {
    // Six measures laid out, but column records only up to the break.
    Fixture f(1, 6);
    TQVPiece* piece = f.piece;
    while (piece->GetColumnCount() > 3) delete piece->GetColumn(piece->GetColumnCount() - 1);
    // The piece now claims six laid-out columns but has records for three, so the deletion must
    // not rely on the two counts being equal.
    piece->FCalcColumnCount = 6;
    piece->GetColumn(2)->Data().SetU8(ColumnRec::SystemBreak, 1);
    f.view.FCursorMeasure = 0;
    f.score.DeleteMeasures(1, false);
    int breaks = 0;
    for (int i = 0; i < piece->GetColumnCount(); ++i) breaks += piece->GetColumn(i)->Data().U8(ColumnRec::SystemBreak);
    EXPECT_EQ(breaks, 1);
}

TEST(ScoreDocument, DeleteMeasuresCarriesClefAndKeyForward) {
    Fixture f(1, 3);
    TQVPart* part = f.piece->GetPart(0);
    // This measure is destroyed by DeleteMeasures, so the pointers to it and to its clef must not
    // be used after that call.
    TQVMeasure* doomed = part->GetMeasure(1);
    TQVItem* c = CreateItem(itClef, doomed);
    c->Data().SetU8(MarkRec::VoiceCode, 0x10); // staff 1
    static_cast<TQVMark*>(c)->Text = "new clef";
    CreateItem(itKeySignature, doomed);
    // The time signature sits in the column and not in the measure. It has to be carried over
    // separately, which the item count of the following column confirms.
    CreateItem(itTimeSignature, f.piece->GetColumn(1));

    f.view.FCursorMeasure = 1;
    f.score.DeleteMeasures(1, false);
    ASSERT_EQ(part->GetMeasureCount(), 2);
    EXPECT_EQ(f.piece->GetColumnCount(), 2);
    TQVMeasure* next = part->GetMeasure(1);
    // Text, class, voice code and order are all checked, since what arrives must be a full copy
    // and not a default clef.
    ASSERT_EQ(next->GetItemCount(), 2);
    std::vector<int> types;
    for (const TQVItem* item : next->Items()) types.push_back(item->ItemType());
    EXPECT_EQ(types, (std::vector<int>{itClef, itKeySignature}));
    EXPECT_EQ(static_cast<TQVMark*>(next->GetItem(0))->Text, "new clef");
    EXPECT_EQ(next->GetItem(0)->ClassName(), std::string("TQVMark"));
    EXPECT_EQ(next->GetItem(0)->Data().U8(MarkRec::VoiceCode), 0x10);
    EXPECT_EQ(f.piece->GetColumn(1)->GetItemCount(), 1);

    // A following measure with its own clef of that staff keeps it.
    TQVMeasure* again = part->GetMeasure(0);
    // Measure 0 gets a clef for the same staff and is then deleted. The next measure already has
    // the one carried over above, so one clef must remain, not two.
    CreateItem(itClef, again)->Data().SetU8(MarkRec::VoiceCode, 0x10);
    f.view.FCursorMeasure = 0;
    f.score.DeleteMeasures(1, false);
    ASSERT_EQ(part->GetMeasureCount(), 1);
    int clefs = 0;
    for (const TQVItem* item : part->GetMeasure(0)->Items()) clefs += item->ItemType() == itClef;
    EXPECT_EQ(clefs, 1);
}

TEST(ScoreDocument, AssignCopiesTheTreeAndSettings) {
    Fixture f(2, 3);
    f.score.SetScale(90);
    f.score.PageFlags() = {1};
    TQVScore copy;
    // The whole tree is copied down to the measures, and so are the settings, which hold the
    // scale, and the page flags.
    copy.Assign(f.score);
    EXPECT_EQ(copy.GetPieceCount(), 1);
    EXPECT_EQ(copy.GetPiece(0)->GetPartCount(), 2);
    EXPECT_EQ(copy.GetPiece(0)->GetPart(1)->GetMeasureCount(), 3);
    EXPECT_EQ(copy.Settings(), f.score.Settings());
    EXPECT_EQ(copy.PageFlags(), (std::vector<uint8_t>{1}));
}

TEST(ScoreDocument, MusicFontIsMeasuredOnTheScreenCanvas) {
    TQVScore score;
    const auto& m = score.MusicFontMetrics();
    EXPECT_GT(m.Height, 0);
    // The cast matters because char may be signed, and a negative index would miss the table.
    for (char c : std::string("*45efKLMNOPQR@ABCDEF")) EXPECT_GT(m.Width[static_cast<uint8_t>(c)], 0) << c;
    // Only these characters are checked for a small width, which must be above zero and below the
    // normal one.
    for (char c : std::string("*45MNOPQR")) {
        EXPECT_GT(m.SmallWidth[static_cast<uint8_t>(c)], 0) << c;
        EXPECT_LT(m.SmallWidth[static_cast<uint8_t>(c)], m.Width[static_cast<uint8_t>(c)]) << c;
    }
}

TEST(ScoreDocument, DefaultTextFontsResolveToInstalledFaces) {
    TQVScore score;
    for (const auto& font : score.TextFonts()) {
        const TQVFontFace face = ResolveFontFace(font.Name);
        // Qt's font database needs a live application object, so this test cannot run under a main
        // function that creates none. The family checked is the resolved one, not the name stored
        // in the score.
        EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(face.Family))) << font.Name << " -> " << face.Family;
    }
    EXPECT_EQ(ResolveFontFace("Times New Roman").Family, "Liberation Serif");
}
