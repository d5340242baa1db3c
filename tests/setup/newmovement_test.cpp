// The new piece wizard: the stored default piece, the piece built from
// chosen instruments, the Data page's time, pick-up and part names, the
// Layout page's lengths, the result copied over a document's new piece, the
// values written when it closes, and pictures of its pages.
#include "tests/setup/setupfixture.h"

#include "controls/buttons/charbutton.h"
#include "editing/editing.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/setup/lengths.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/newmovement.h"
#include "editor/setup/scorebuild.h"
#include "model/undo.h"
#include "platform/base/streams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>

namespace qvtest {
namespace {

using namespace qv;

// Wizards opened in one test share Host and its settings store, and a wizard writes its values
// there when it closes. What a second wizard opens with therefore depends on both the earlier
// Store calls and the wizards closed before it.
class NewPieceTest : public SetupTest {
protected:
    // The caller owns the wizard, and letting the pointer go closes it. A document passed in is
    // declared before the wizard in the tests, so it is destroyed after it.
    std::unique_ptr<TFNewPiece> Open(TQVScore* document = nullptr) {
        return std::make_unique<TFNewPiece>(Host, document);
    }
    // Comes before Open in the tests, so that the value is already in the store when the wizard
    // builds its default piece.
    void Store(const std::string& name, int value) { Host.Store.WriteRegInteger(NewPieceSection, name, value); }

    // Chooses catalog instruments by their names, one add each, as a
    // double click in the catalog tree does.
    static void Choose(TFNewPiece& wizard, std::initializer_list<const char*> names) {
        // Each name gets its own search and its own Add, so a name listed twice gives two
        // instruments.
        for (const char* name : names) {
            QTreeWidget* source = wizard.Picker->TVSource;
            // Drops the selection left by the previous name, so that Add meets just the one item
            // selected below.
            source->clearSelection();
            QTreeWidgetItem* found = nullptr;
            // A group heading has children and is passed over even when its text matches. The
            // search ends at the first leaf with the name.
            for (QTreeWidgetItemIterator it(source); *it && !found; ++it)
                if ((*it)->childCount() == 0 && (*it)->text(0) == QString::fromLatin1(name)) found = *it;
            // ASSERT leaves Choose, not the test that called it: the failure is recorded, the
            // remaining names are skipped and the test goes on with fewer instruments.
            ASSERT_NE(found, nullptr) << name;
            found->setSelected(true);
            wizard.Picker->Add();
        }
    }
    static TQVPiece& Piece(TFNewPiece& wizard) {
        // The ASSERT macros return without a value, so a function that returns a reference has to
        // use EXPECT here. The reference points to the wizard's own preview piece and is used only
        // while the wizard lives.
        TQVPiece* piece = wizard.PreviewPiece();
        EXPECT_NE(piece, nullptr);
        return *piece;
    }
    // Two pieces count as equal when they save to the same bytes, which compares everything
    // SaveToStream writes without listing fields.
    static std::vector<uint8_t> PieceBytes(const TQVPiece& piece) {
        TQVMemoryStream stream;
        piece.SaveToStream(stream);
        return stream.Data();
    }
};

// --- the stored default piece ----------------------------------------------------------------

TEST(NewPieceValues, StoredTimeSignatureIsHeldToWhatTheWizardOffers) {
    // A time signature is packed as beats * 256 + note value, and the two halves are held
    // separately. 3/32 keeps its 3 beats and becomes 3/4, while 25/8 keeps its 8 and becomes 4/8.
    // The last row has 3/4 in its low 16 bits but a bit above them, and the whole value falls back
    // to 4/4 instead of being cut down to 3/4.
    struct Case {
        int stored;
        int expected;
    } cases[] = {
        {3 * 256 + 32, 3 * 256 + 4}, {25 * 256 + 8, 4 * 256 + 8}, {0 * 256 + 4, 4 * 256 + 4},
        {20 * 256 + 16, 20 * 256 + 16}, {1 * 256 + 2, 1 * 256 + 2}, {6 * 256 + 3, 6 * 256 + 4},
        {-1, 4 * 256 + 4}, {0x10000 + 3 * 256 + 4, 4 * 256 + 4},
    };
    for (const Case& c : cases) EXPECT_EQ(HeldTimeSignature(c.stored), c.expected) << c.stored;
}

TEST(NewPieceValues, TranspositionCaptionNamesWhereMiddleCSounds) {
    // The caption gives the note that sounds when C4 is written, with black keys spelled as flats.
    // Two semitones down crosses below C, so the octave number drops as well and the result is
    // Bb3; three up stays in the octave as Eb4.
    struct Case {
        int semitones;
        const char* expected;
    } cases[] = {{0, "T (C4->C4)"}, {-2, "T (C4->Bb3)"}, {3, "T (C4->Eb4)"}, {-12, "T (C4->C3)"}, {7, "T (C4->G4)"}};
    for (const Case& c : cases) EXPECT_EQ(TranspositionCaption("T", c.semitones), c.expected) << c.semitones;
}

TEST_F(NewPieceTest, WithoutSettingsTheDefaultPieceIsOneTrebleStaffIn44) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    ASSERT_EQ(piece.GetPartCount(), 1);
    TQVPart& part = *piece.GetPart(0);
    ASSERT_EQ(part.GetStaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->LineCount(), 5);
    ASSERT_NE(StaffClef(part, 0), nullptr);
    EXPECT_EQ(StaffClef(part, 0)->Value(), 1);
    TQVMark* time = ColumnMark(piece, 0, itTimeSignature);
    ASSERT_NE(time, nullptr);
    // 4/4 is stored as 4 * 256 + 4 = 1028.
    EXPECT_EQ(time->ValueWord(), 4 * 256 + 4);
    // Without an upbeat the measure number mark stands in the first column; the upbeat test below
    // sees it move to the next one.
    EXPECT_NE(ColumnMark(piece, 0, itMeasureNumber), nullptr);
    EXPECT_EQ(piece.Tempo(), 60);
    EXPECT_EQ(wizard->UDTempo->value(), 60);
    EXPECT_FALSE(wizard->CBAuftakt->isChecked());
    EXPECT_TRUE(wizard->CBPartNames->isChecked());
    EXPECT_EQ(wizard->PageIndex(), 0);
    EXPECT_EQ(wizard->windowTitle().toStdString(), "New composition");
}

TEST_F(NewPieceTest, StoredValuesOutsideTheControlsFallBackToTheirDefaults) {
    // The keys end in one zero for a value of the part, two for a value of the staff and three for
    // a value of the voice. Refused values go back to the default and not to the nearest limit:
    // timbre 200 gives 255. Accepted line counts are not one range, since 8 is refused and 12 is
    // kept. A missing clef reads as -1, which matches no expected value and so fails without a
    // null access.
    struct Case {
        const char* name;
        int stored;
        std::function<int(TQVPart&)> read;
        int expected;
    } cases[] = {
        {"StaffCount0", 11, [](TQVPart& p) { return p.GetStaffCount(); }, 1},
        {"StaffCount0", 0, [](TQVPart& p) { return p.GetStaffCount(); }, 1},
        {"Clef00", 99, [](TQVPart& p) { return StaffClef(p, 0) ? StaffClef(p, 0)->Value() : -1; }, 1},
        {"Clef00", 2, [](TQVPart& p) { return StaffClef(p, 0) ? StaffClef(p, 0)->Value() : -1; }, 2},
        {"LineCount00", 8, [](TQVPart& p) { return p.GetStaff(0)->LineCount(); }, 5},
        {"LineCount00", 12, [](TQVPart& p) { return p.GetStaff(0)->LineCount(); }, 12},
        {"Tab00", 2, [](TQVPart& p) { return p.GetStaff(0)->Tablature() ? 1 : 0; }, 0},
        {"Tab00", 1, [](TQVPart& p) { return p.GetStaff(0)->Tablature() ? 1 : 0; }, 1},
        {"VoiceCount00", 16, [](TQVPart& p) { return p.GetStaff(0)->GetVoiceCount(); }, 1},
        {"VoiceCount00", 3, [](TQVPart& p) { return p.GetStaff(0)->GetVoiceCount(); }, 3},
        {"VoiceTembr000", 200, [](TQVPart& p) { return p.GetStaff(0)->GetVoice(0)->Timbre(); }, 255},
        {"VoiceTembr000", 40, [](TQVPart& p) { return p.GetStaff(0)->GetVoice(0)->Timbre(); }, 40},
        // A second staff the part does not have counts as none.
        {"VoiceStaffIndex000", 5, [](TQVPart& p) { return p.GetStaff(0)->GetVoice(0)->SecondStaff() ? 1 : 0; }, 0},
    };
    for (const Case& c : cases) {
        // Settings of their own: the wizard writes its values when it closes.
        TSetupFolder folder;
        // The order of these locals matters. They are destroyed in reverse, so the closing wizard
        // still finds the host and its store, and the host still finds its folder.
        TSetupHost host(folder.Path);
        host.Store.WriteRegInteger(NewPieceSection, c.name, c.stored);
        TFNewPiece wizard(host, nullptr);
        ASSERT_EQ(Piece(wizard).GetPartCount(), 1);
        EXPECT_EQ(c.read(*Piece(wizard).GetPart(0)), c.expected) << c.name << " = " << c.stored;
    }
}

TEST_F(NewPieceTest, StoredTimeSignatureReachesThePreviewAndTheControls) {
    struct Case {
        int stored;
        int beats;
        const char* value;
    } cases[] = {{3 * 256 + 32, 3, "4"}, {25 * 256 + 8, 4, "8"}, {6 * 256 + 8, 6, "8"}};
    for (const Case& c : cases) {
        // Has to be repeated before each Open, because the wizard of the previous round wrote its
        // own Size when it closed at the end of the loop body.
        Store("Size", c.stored);
        auto wizard = Open();
        TQVMark* time = ColumnMark(Piece(*wizard), 0, itTimeSignature);
        ASSERT_NE(time, nullptr);
        // Preview and controls are checked against the same case. For the second one the mark
        // holds 4 * 256 + 8 = 1032, the beats control shows 4 and the note value list shows "8".
        EXPECT_EQ(time->ValueWord(), c.beats * 256 + std::stoi(c.value)) << c.stored;
        EXPECT_EQ(wizard->UDNotes->value(), c.beats);
        EXPECT_EQ(wizard->CBSize->currentText().toStdString(), c.value);
    }
}

TEST_F(NewPieceTest, ClosingStoresThePieceAndTheNextWizardOpensWithIt) {
    {
        // The wizard lives in a block of its own, so that it closes, and writes its values, before
        // the store is read below.
        auto wizard = Open();
        TQVPiece& piece = Piece(*wizard);
        TQVPart& part = *piece.GetPart(0);
        // A second staff with a bass clef and two voices, the first spread onto the first staff.
        TQVStaff* lower = part.AddNewStaff();
        lower->AddNewVoice();
        lower->AddNewVoice();
        // The mark goes into the first measure for staff 1 with clef value 2, which is what
        // StaffClef finds again after reopening.
        AddClefMark(Host, *part.GetMeasure(0), 1, 2);
        // The voice still belongs to the lower staff; it only appears on the upper one too. The
        // checks after reopening tell the two apart.
        lower->GetVoice(0)->SetTwoStaves(true);
        lower->GetVoice(1)->SetTimbre(33);
        part.GetStaff(0)->SetLineCount(4);
        wizard->CBPartNames->click();
        wizard->UDNotes->setValue(3);
    }
    // The fallback is the opposite of the expected value, so the check passes only if the wizard
    // really wrote the entry. The reads below use 0 or an empty text in the same way.
    EXPECT_FALSE(Host.Store.ReadRegBool(NewPieceSection, "PartNames", true));
    EXPECT_EQ(Host.Store.ReadRegInteger(NewPieceSection, "Size", 0), 3 * 256 + 4);
    EXPECT_EQ(Host.Store.ReadRegInteger(NewPieceSection, "PartCount", 0), 1);
    EXPECT_EQ(Host.Store.ReadRegInteger(NewPieceSection, "Tempo", 0), 60);
    EXPECT_NE(Host.Store.ReadRegString(NewPieceSection, "Bounds", ""), "");

    // Built from the store alone: the first wizard and its piece are gone by now.
    auto wizard = Open();
    EXPECT_FALSE(wizard->CBPartNames->isChecked());
    TQVPart& part = *Piece(*wizard).GetPart(0);
    ASSERT_EQ(part.GetStaffCount(), 2);
    EXPECT_EQ(part.GetStaff(0)->LineCount(), 4);
    ASSERT_NE(StaffClef(part, 1), nullptr);
    EXPECT_EQ(StaffClef(part, 1)->Value(), 2);
    EXPECT_EQ(part.GetStaff(1)->OwnVoiceCount(), 2);
    TQVVoice* spread = part.GetStaff(1)->GetVoice(0);
    // The link between the staves is restored as well as the voice, since SecondStaff has to be
    // the very staff object of the new part.
    EXPECT_EQ(spread->SecondStaff(), part.GetStaff(0));
    EXPECT_TRUE(part.GetStaff(0)->HasVoiceOf(spread));
    // OwnVoiceCount leaves out the voice visiting from the lower staff, so it stays 1 although
    // HasVoiceOf finds that voice here.
    EXPECT_EQ(part.GetStaff(0)->OwnVoiceCount(), 1);
    EXPECT_EQ(part.GetStaff(1)->GetVoice(1)->Timbre(), 33);
    // The test set no brace itself, yet the part of two staves has one after reopening.
    EXPECT_NE(FirstBrace(part), nullptr);
}

// --- the piece built from chosen instruments ---------------------------------------------------

TEST_F(NewPieceTest, InstrumentsOfOneGroupShareABraceAndALoneOneHasNone) {
    auto wizard = Open();
    // Chosen in a different order from the one expected below, to show that the parts do not
    // follow the order of the clicks.
    Choose(*wizard, {"Violin", "Violin", "Acoustic Grand Piano", "Flute"});
    TQVPiece& piece = Piece(*wizard);
    ASSERT_EQ(piece.GetPartCount(), 4);
    std::vector<std::string> names;
    for (int p = 0; p < 4; ++p) names.push_back(piece.GetPart(p)->Name());
    // The chosen list keeps catalog order: piano, then strings, then the flute.
    EXPECT_EQ(names, (std::vector<std::string>{"Acoustic Grand Piano", "Violin", "Violin", "Flute"}));
    // The piano needs no partner for its brace, because the part has two staves of its own.
    ASSERT_NE(FirstBrace(*piece.GetPart(0)), nullptr);
    EXPECT_EQ(piece.GetPart(0)->GetStaffCount(), 2);
    // The brace of a group sits on the group's first part, and its value tells how many it reaches
    // beyond that one. Two violins give 1, and the second violin carries no brace.
    TQVMark* strings = FirstBrace(*piece.GetPart(1));
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->ValueWord(), 1) << "span: the second violin";
    EXPECT_EQ(FirstBrace(*piece.GetPart(2)), nullptr);
    EXPECT_EQ(FirstBrace(*piece.GetPart(3)), nullptr) << "a group of one single-staff instrument";
}

TEST_F(NewPieceTest, GuitarOverItsTablatureIsOnePartOfSynchronizedStaves) {
    auto wizard = Open();
    Choose(*wizard, {"Guitar and Tablature"});
    TQVPiece& piece = Piece(*wizard);
    ASSERT_EQ(piece.GetPartCount(), 1);
    TQVPart& guitar = *piece.GetPart(0);
    ASSERT_EQ(guitar.GetStaffCount(), 2);
    // Both staves show the same music in two notations, so they form one synchronized part and not
    // two parts.
    EXPECT_TRUE(guitar.IsSynchronized());
    EXPECT_EQ(guitar.GetStaff(0)->LineCount(), 5);
    EXPECT_FALSE(guitar.GetStaff(0)->Tablature());
    TQVStaff& tab = *guitar.GetStaff(1);
    EXPECT_EQ(tab.LineCount(), 6);
    EXPECT_TRUE(tab.Tablature());
    std::vector<int> tuning;
    // String 0 is the lowest. The values are MIDI pitches rising by 5, 5, 5, 4 and 5 semitones,
    // the standard guitar tuning from E2 (40) to E4 (64).
    for (int string = 0; string < 6; ++string) tuning.push_back(tab.GetStringTuning(string));
    EXPECT_EQ(tuning, (std::vector<int>{40, 45, 50, 55, 59, 64}));
    ASSERT_NE(StaffClef(guitar, 1), nullptr);
    EXPECT_EQ(StaffClef(guitar, 1)->Value(), 13);
    EXPECT_EQ(guitar.Timbre(), 24);
}

TEST_F(NewPieceTest, ChannelsCountInListOrderAndAPercussionStaffTakesNine) {
    // Melodic parts count up from 0 in list order. A percussion part takes channel 9, the MIDI
    // drum channel counted from zero, and does not use up a number: Violin gets 0, Woodblock 9 and
    // Gunshot 1, not 2. Gunshot is thus treated as a melodic sound, whatever its name suggests.
    struct Case {
        std::vector<const char*> chosen;
        std::vector<int> channels;
    } cases[] = {
        {{"Vibraphone", "Vibraphone", "Vibraphone", "Vibraphone", "Vibraphone", "Vibraphone", "Vibraphone",
          "Vibraphone"},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {{"Violin", "Woodblock", "Gunshot"}, {0, 9, 1}},
    };
    for (const Case& c : cases) {
        auto wizard = Open();
        // Choose takes an initializer list, which a vector cannot be turned into, so the names are
        // passed one by one.
        for (const char* name : c.chosen) Choose(*wizard, {name});
        TQVPiece& piece = Piece(*wizard);
        ASSERT_EQ(piece.GetPartCount(), static_cast<int>(c.channels.size()));
        std::vector<int> channels;
        for (int p = 0; p < piece.GetPartCount(); ++p) channels.push_back(piece.GetPart(p)->Channel());
        EXPECT_EQ(channels, c.channels) << c.chosen.front();
    }
}

TEST_F(NewPieceTest, ANinthInstrumentIsRefusedWithTheLimitMessage) {
    // The refusal takes its caption from this action, with the & that marks the shortcut letter
    // removed.
    Host.AddAction("AAddPart", "Add &part");
    auto wizard = Open();
    for (int i = 0; i < 8; ++i) Choose(*wizard, {"Vibraphone"});
    ASSERT_EQ(Piece(*wizard).GetPartCount(), 8);
    // The eighth instrument is still accepted silently; the limit applies from the ninth.
    ASSERT_TRUE(Host.Messages.empty());
    Choose(*wizard, {"Violin"});
    // The refused instrument leaves the existing parts as they were.
    EXPECT_EQ(Piece(*wizard).GetPartCount(), 8);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Caption, "Add part");
    // The message must name the limit, and the absence of "%s" shows that the number was filled
    // into the text.
    EXPECT_NE(Host.Messages[0].Text.find('8'), std::string::npos) << Host.Messages[0].Text;
    EXPECT_EQ(Host.Messages[0].Text.find("%s"), std::string::npos);
}

TEST_F(NewPieceTest, RemovingEveryInstrumentEmptiesThePiece) {
    auto wizard = Open();
    Choose(*wizard, {"Violin", "Viola"});
    ASSERT_EQ(Piece(*wizard).GetPartCount(), 2);
    // Empties the whole chosen list at once, and the preview piece is rebuilt from the empty list.
    wizard->Picker->RemoveAll();
    // No instrument is left; the layout gives the empty piece its default
    // part of one staff and one voice.
    TQVPiece& piece = Piece(*wizard);
    ASSERT_EQ(piece.GetPartCount(), 1);
    EXPECT_EQ(piece.GetPart(0)->Name(), "");
    EXPECT_EQ(piece.GetPart(0)->GetStaffCount(), 1);
    EXPECT_EQ(piece.GetPart(0)->GetVoiceCount(), 1);
    EXPECT_EQ(FirstBrace(*piece.GetPart(0)), nullptr);
}

TEST_F(NewPieceTest, TheColumnKeyReachesEveryBuiltPart) {
    auto wizard = Open();
    // Calls the handler directly, without opening the chooser. It comes before the instruments are
    // chosen, so the key has to survive the building of new parts.
    wizard->KeyChosen(2, 0); // D major
    Choose(*wizard, {"Violin", "Cello"});
    TQVPiece& piece = Piece(*wizard);
    ASSERT_NE(ColumnMark(piece, 0, itKeySignature), nullptr);
    EXPECT_EQ(ColumnMark(piece, 0, itKeySignature)->Value(), 2);
    // The key is kept twice, as a mark of the column and as a mark in the first measure of each
    // part, so both places are checked.
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVMeasure* first = piece.GetPart(p)->GetMeasure(0);
        // Stays -1 when the measure has no key mark, which then fails the comparison below.
        int key = -1;
        for (int i = 0; i < first->GetItemCount(); ++i)
            if (first->GetItem(i)->ItemType() == itKeySignature) key = static_cast<TQVMark*>(first->GetItem(i))->Value();
        EXPECT_EQ(key, 2) << p;
    }
}

// --- the Data page -------------------------------------------------------------------------------

// The notes palette as the host hands it out: only its key flags.
class TNotesKeyFlags : public TQVPaletteAccess {
public:
    int Flags = 0;
    int Value(const std::string& name) override { return name == "ToneStyle" ? Flags : 0; }
};

// Differs from the plain setup host only in handing out the notes palette. Other kinds get a null
// pointer. The palette is a member of the host, so it lives as long as the host does.
class TPaletteHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    TNotesKeyFlags Notes;
    TQVPaletteAccess* GetPalette(TQVPaletteKind kind) override {
        return kind == TQVPaletteKind::pkNotes ? &Notes : nullptr;
    }
};

TEST_F(NewPieceTest, TheKeyChooserTakesTheNotesPaletteFlagsAndSetsTheColumnKey) {
    TSetupFolder folder;
    TPaletteHost host(folder.Path);
    // Set before the wizard opens its chooser, which is to start with the flag that the palette
    // holds at that moment.
    host.Notes.Flags = 1; // minor
    TFNewPiece wizard(host, nullptr);
    Choose(wizard, {"Violin", "Cello"});
    wizard.show();
    // Returns with the chooser still open, so the test can go on and make the pick itself.
    wizard.ChooseKey();
    TFChooseTone* chooser = nullptr;
    // The chooser is not handed back by ChooseKey, so it is looked up among the application's
    // top-level windows. The visibility check passes over a chooser that is closed but not yet
    // deleted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TFChooseTone*>(widget); found && found->isVisible()) chooser = found;
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetToneFlags() & 1, 1);
    chooser->SetTone(13); // three flats
    ASSERT_TRUE(chooser->OnChoose);
    // Runs the callback by hand as a pick would. It is checked first, because without it nothing
    // would pass the key to the wizard.
    chooser->OnChoose(*chooser);
    chooser->close();
    TQVPiece& piece = Piece(wizard);
    TQVMark* key = ColumnMark(piece, 0, itKeySignature);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Value(), 13);
    // The minor bit has to travel with the key: from the palette into the chooser, and from there
    // into the view flags of the column mark.
    EXPECT_EQ(key->GetViewFlags(TQVViewStyle::vsComposition) & 1, 1);
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVMeasure* first = piece.GetPart(p)->GetMeasure(0);
        int code = -1;
        for (int i = 0; i < first->GetItemCount(); ++i)
            if (first->GetItem(i)->ItemType() == itKeySignature) code = static_cast<TQVMark*>(first->GetItem(i))->Value();
        EXPECT_EQ(code, 13) << p;
    }
    // A pick that arrives while the chooser is being opened is ignored.
    wizard.FLayoutGuard = true;
    wizard.KeyChosen(2, 0);
    wizard.FLayoutGuard = false;
    // Without the guard the call above would have replaced 13 with 2.
    EXPECT_EQ(ColumnMark(piece, 0, itKeySignature)->Value(), 13);
}

TEST_F(NewPieceTest, UpbeatSetsThePickUpAndMovesTheMeasureNumber) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    // Without an upbeat the count shows 0 and is locked; ticking the box below raises it to 1 and
    // unlocks it.
    ASSERT_EQ(wizard->UDAufTaktNotes->value(), 0);
    EXPECT_FALSE(wizard->UDAufTaktNotes->isEnabled());
    wizard->CBAuftakt->click();
    EXPECT_EQ(wizard->UDAufTaktNotes->value(), 1);
    // The pick-up is packed like a time signature: one quarter is 1 * 256 + 4 = 260.
    EXPECT_EQ(piece.Pickup(), 260);
    // The pick-up measure is not counted, so the number mark leaves column 0 and numbering starts
    // at column 1.
    EXPECT_EQ(ColumnMark(piece, 0, itMeasureNumber), nullptr);
    EXPECT_NE(ColumnMark(piece, 1, itMeasureNumber), nullptr);
    EXPECT_TRUE(wizard->UDAufTaktNotes->isEnabled());

    wizard->UDAufTaktNotes->setValue(3);
    wizard->CBAuftaktSize->setCurrentText("8");
    // Either control rewrites the whole packed value, here 3 * 256 + 8 = 776.
    EXPECT_EQ(piece.Pickup(), 3 * 256 + 8);

    wizard->CBAuftakt->click();
    // No pick-up is 0 * 256 + 4, so the note value goes back to 4 even though 8 was chosen before.
    EXPECT_EQ(piece.Pickup(), 4);
    EXPECT_NE(ColumnMark(piece, 0, itMeasureNumber), nullptr);
    EXPECT_EQ(ColumnMark(piece, 1, itMeasureNumber), nullptr);
}

TEST_F(NewPieceTest, TimeSignatureControlsWriteTheColumnMark) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    wizard->UDNotes->setValue(2);
    wizard->CBSize->setCurrentText("2");
    ASSERT_NE(ColumnMark(piece, 0, itTimeSignature), nullptr);
    EXPECT_EQ(ColumnMark(piece, 0, itTimeSignature)->ValueWord(), 2 * 256 + 2);
    // Common time only for 4/4, cut time for 2/4 and 4/4.
    struct Case {
        int beats;
        const char* value;
        bool common, cut;
    } cases[] = {{4, "4", true, true}, {2, "4", false, true}, {3, "4", false, false}, {2, "2", false, false}};
    // The symbol buttons depend on both controls, so each case sets beats and note value before
    // looking. 2/2 offers no symbol here, not even cut time.
    for (const Case& c : cases) {
        wizard->UDNotes->setValue(c.beats);
        wizard->CBSize->setCurrentText(c.value);
        EXPECT_EQ(wizard->CBSymbol1->isEnabled(), c.common) << c.beats << "/" << c.value;
        EXPECT_EQ(wizard->CBSymbol2->isEnabled(), c.cut) << c.beats << "/" << c.value;
    }
    // The last case left 2/2, where the cut time button is disabled, so a signature that allows it
    // is set first.
    wizard->UDNotes->setValue(4);
    wizard->CBSize->setCurrentText("4");
    wizard->CBSymbol2->SetDown(true);
    wizard->CBSymbol2->Click();
    // The symbol is kept in the low seven bits of the view flags, and 2 is cut time. The mask
    // leaves out the bits above them, which the test does not judge.
    EXPECT_EQ(ColumnMark(piece, 0, itTimeSignature)->GetViewFlags(TQVViewStyle::vsComposition) & 0x7F, 2);
    // Switching the time signature off removes the mark itself and does not merely hide it.
    // Switching it on again creates a mark of 4/4, as the controls still show.
    wizard->CBTimeSignature->click();
    EXPECT_EQ(ColumnMark(piece, 0, itTimeSignature), nullptr);
    EXPECT_FALSE(wizard->UDNotes->isEnabled());
    wizard->CBTimeSignature->click();
    ASSERT_NE(ColumnMark(piece, 0, itTimeSignature), nullptr);
    EXPECT_EQ(ColumnMark(piece, 0, itTimeSignature)->ValueWord(), 4 * 256 + 4);
}

TEST_F(NewPieceTest, PartNamesOffIndentTheFirstSystem) {
    auto wizard = Open();
    Choose(*wizard, {"Violin", "Cello"});
    // Counts the name marks in a part's first measure. The piece is fetched anew at each call, so
    // the count reflects the state after the latest click. A part with names shown has two such
    // marks.
    auto labels = [&](int part) {
        TQVMeasure* first = Piece(*wizard).GetPart(part)->GetMeasure(0);
        int count = 0;
        for (int i = 0; i < first->GetItemCount(); ++i) count += first->GetItem(i)->ItemType() == itPartName;
        return count;
    };
    EXPECT_EQ(labels(0), 2);
    EXPECT_EQ(wizard->Preview().GetLayoutValue(LayoutValueKind::SystemLeftOffset, 0), 0);
    wizard->CBPartNames->click();
    EXPECT_EQ(labels(0), 0);
    // With names off the first system is indented by 160 instead; with names on the offset is 0,
    // since the names stand there.
    EXPECT_EQ(wizard->Preview().GetLayoutValue(LayoutValueKind::SystemLeftOffset, 0), 160);
    wizard->CBPartNames->click();
    EXPECT_EQ(labels(1), 2);
    EXPECT_EQ(wizard->Preview().GetLayoutValue(LayoutValueKind::SystemLeftOffset, 0), 0);
}

// --- the Layout page -----------------------------------------------------------------------------

TEST_F(NewPieceTest, LengthsShowInThePageUnit) {
    // The page keeps the interval in millimetres whatever unit it shows. 14 / 25.4 gives 0.5512
    // inches, and at 96 pixels to the inch that is 52.9, shown as 53.
    struct Case {
        TQVMetrix unit;
        const char* interval;
        const char* unitText;
    } cases[] = {
        {TQVMetrix::rmMM, "14.000", "millimetres"},
        {TQVMetrix::rmInches, "0.5512", "inches"},
        {TQVMetrix::rmPixels, "53", "pixels"},
    };
    for (const Case& c : cases) {
        TQVScore document;
        document.Page()->SetDimension(PageDim::Interval, 14);
        document.Page()->SetMetrix(c.unit);
        auto wizard = Open(&document);
        EXPECT_EQ(wizard->EInterval->text().toStdString(), c.interval);
        EXPECT_NE(wizard->LMetric->text().toStdString().find(c.unitText), std::string::npos)
            << wizard->LMetric->text().toStdString();
    }
    // Pixels are whole numbers, so the decimal sign is refused for them. It is taken from the
    // locale, so the check also holds where the sign is a comma.
    EXPECT_FALSE(AcceptLengthChar(QLocale().decimalPoint().at(0), TQVMetrix::rmPixels));
    EXPECT_TRUE(AcceptLengthChar(QLocale().decimalPoint().at(0), TQVMetrix::rmMM));
}

TEST_F(NewPieceTest, UpInTheStaffIntervalStartsFromThePageAndTicksTheBox) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    ASSERT_FALSE(wizard->CBStaffInterval->isChecked());
    // An interval of 0 means that the piece has none of its own and the score's applies.
    ASSERT_EQ(piece.GetStaffInterval(), 0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the checks can follow at once and the edit
    // needs no keyboard focus.
    QApplication::sendEvent(wizard->EInterval, &up);
    EXPECT_TRUE(wizard->CBStaffInterval->isChecked());
    // One press adds a tenth of a millimetre to the page's 14, although the piece itself held 0.
    EXPECT_NEAR(piece.GetStaffInterval(), 14.1, 1e-6);
    EXPECT_EQ(wizard->EInterval->text().toStdString(), "14.100");

    wizard->CBStaffInterval->click(); // unticked: the score's
    EXPECT_EQ(piece.GetStaffInterval(), 0);
    wizard->CBStaffInterval->click();
    // Ticking the box again starts from the page's 14; the earlier 14.1 is not remembered.
    EXPECT_NEAR(piece.GetStaffInterval(), 14, 1e-6);

    wizard->CBSystemInterval->click();
    // The system interval works the same way, with the preview score's own interval as the
    // starting value.
    EXPECT_NEAR(piece.GetSystemInterval(), wizard->Preview().GetSystemInterval(), 1e-6);
    wizard->CBSystemInterval->click();
    EXPECT_EQ(piece.GetSystemInterval(), 0);
}

TEST_F(NewPieceTest, RastrumAndScaleFollowEachOther) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    // The rastrum is the height of a staff, four line spaces: 4 * 1.75 = 7 mm at a scale of 100.
    // The expected values below rest on this.
    ASSERT_NEAR(wizard->Preview().Page()->LineSpace(), 1.75, 1e-9);
    EXPECT_EQ(wizard->ERastrum->count(), 10);
    EXPECT_EQ(wizard->ERastrum->currentText().toStdString(), "7.000");
    struct Case {
        const char* rastrum;
        double scale;
        const char* scaleText;
    } cases[] = {{"7", 100, "100.00"}, {"5.5", 5.5 * 100 / 1.75 / 4, "78.57"}, {"10.000", 10 * 100 / 1.75 / 4, "142.86"}};
    // The scale is rastrum * 100 / 1.75 / 4. For 5.5 that is 550 / 7 = 78.571, shown as 78.57,
    // while the piece keeps the unrounded value.
    for (const Case& c : cases) {
        wizard->ERastrum->setEditText(c.rastrum);
        EXPECT_TRUE(wizard->CBRastrum->isChecked());
        EXPECT_NEAR(piece.Scale(), c.scale, 1e-6) << c.rastrum;
        EXPECT_EQ(wizard->EScale->text().toStdString(), c.scaleText);
    }
    wizard->EScale->setText("50");
    // Qt sends textEdited only for typing and not for setText, so the test emits it to stand for
    // the user.
    emit wizard->EScale->textEdited("50");
    EXPECT_NEAR(piece.Scale(), 50, 1e-9);
    // The reverse direction: half of the 7 mm staff is 3.5 mm.
    EXPECT_EQ(wizard->ERastrum->currentText().toStdString(), "3.500");
    wizard->EScale->setText("abc");
    emit wizard->EScale->textEdited("abc");
    EXPECT_NEAR(piece.Scale(), 50, 1e-9) << "a text that is no number is ignored";
}

TEST_F(NewPieceTest, NoteSpacingWritesTheModeAndAlwaysTheValue) {
    auto wizard = Open();
    TQVPiece& piece = Piece(*wizard);
    // Even spacing is stored as 10 plus the measure count, so the default 11 shows as one measure
    // and a count of 3 gives 13. Proportional spacing is the single mode 50.
    ASSERT_TRUE(wizard->RBEvenly->isChecked()) << "Align 11 is even spacing";
    EXPECT_EQ(wizard->UDMeasureCount->value(), 1);
    wizard->UDMeasureCount->setValue(3);
    // Changing the count ticks the box by itself, so the choice takes effect without another
    // click.
    EXPECT_TRUE(wizard->CBNoteInterval->isChecked());
    EXPECT_EQ(piece.NoteSpacingMode(), 13);
    wizard->RBProportional->click();
    EXPECT_EQ(piece.NoteSpacingMode(), 50);
    EXPECT_TRUE(wizard->EAlignValue->isEnabled());
    EXPECT_FALSE(wizard->UDMeasureCount->isEnabled());

    wizard->EAlignValue->setText("2.5");
    wizard->CBNoteInterval->click(); // unticked
    EXPECT_EQ(piece.NoteSpacingMode(), 0);
    // The piece stores ten times the number in the field: 2.5 becomes 25. The mode is 0 at this
    // point, so the value does not depend on the box.
    EXPECT_NEAR(piece.NoteSpacing(), 25, 1e-4) << "the value is written without the mode";
}

// --- the result -----------------------------------------------------------------------------------

TEST_F(NewPieceTest, ApplyToPieceGivesTheDocumentThePreviewPiece) {
    TQVScore document;
    BuildTestScore(document, 2);
    TQVWindow view;
    view.SetScore(&document);
    auto wizard = Open(&document);
    Choose(*wizard, {"Violin", "Acoustic Grand Piano"});
    wizard->UDTempo->setValue(90);
    wizard->SetLesson("Add lesson", true);
    EXPECT_FALSE(wizard->UDTime->isHidden());
    wizard->UDTime->setValue(45);
    wizard->CBMute->setChecked(true);
    // OK ends the dialog but the wizard object and its preview stay, and ApplyToPiece below still
    // copies from them.
    wizard->BBOk->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);

    // Brackets both the adding and the copying, so the document handles them as one update and not
    // with the default content in between.
    document.BeginUpdate();
    TQVPiece* added = EditingOf(document).AddDefaultPiece();
    ASSERT_NE(added, nullptr);
    wizard->ApplyToPiece(*added);
    document.EndUpdate();
    ASSERT_EQ(document.GetPieceCount(), 2);
    TQVPiece& preview = Piece(*wizard);
    EXPECT_EQ(added->GetPartCount(), 2);
    EXPECT_EQ(added->Tempo(), 90);
    // The field counts seconds and the record hundredths: 45 becomes 4500.
    EXPECT_EQ(added->Data().I32(PieceRec::Time), 4500);
    EXPECT_TRUE(added->Mute());
    // Besides the lesson fields the piece is the preview's, byte for byte.
    preview.Data().SetI32(PieceRec::Time, 4500);
    preview.SetMute(true);
    EXPECT_EQ(PieceBytes(*added), PieceBytes(preview));

    // Without "Mute" the low flag bits are cleared.
    wizard->CBMute->setChecked(false);
    // Sets bits 0 to 4 first, so that the check sees bits being cleared and not bits that were 0
    // anyway. The mask looks at the lowest four.
    added->Data().SetU8(PieceRec::Flags, 0x1F);
    wizard->ApplyToPiece(*added);
    EXPECT_EQ(added->Data().U8(PieceRec::Flags) & 0x0F, 0);
}

TEST_F(NewPieceTest, OkRenumbersTheChannelsOfThePreview) {
    auto wizard = Open();
    Choose(*wizard, {"Violin", "Cello"});
    TQVPiece& piece = Piece(*wizard);
    // Gives both parts the same channel after they were built, a clash that OK has to resolve in
    // the preview.
    piece.GetPart(0)->SetChannel(6);
    piece.GetPart(1)->SetChannel(6);
    wizard->BBOk->click();
    EXPECT_NE(piece.GetPart(0)->Channel(), piece.GetPart(1)->Channel());
}

TEST_F(NewPieceTest, LessonFieldsShowOnlyForALessonScore) {
    auto wizard = Open();
    // The wizard is not shown in this test, and isVisible would be false for every child. isHidden
    // tells whether the field itself was hidden. Range and value are set even while it is.
    EXPECT_TRUE(wizard->UDTime->isHidden());
    EXPECT_TRUE(wizard->CBMute->isHidden());
    EXPECT_EQ(wizard->UDTime->minimum(), 1);
    EXPECT_EQ(wizard->UDTime->maximum(), 3600);
    EXPECT_EQ(wizard->UDTime->value(), 60);
    // With false the call changes the title but keeps the lesson fields hidden; it takes true to
    // show them.
    wizard->SetLesson("Add lesson", false);
    EXPECT_EQ(wizard->windowTitle().toStdString(), "Add lesson");
    EXPECT_TRUE(wizard->UDTime->isHidden());
}

TEST_F(NewPieceTest, PrevAndNextWalkThePages) {
    auto wizard = Open();
    EXPECT_FALSE(wizard->BBPrev->isEnabled());
    // Two clicks lead from page 0 to page 2, the last one, where Next is disabled just as Prev is
    // on the first.
    wizard->BBNext->click();
    wizard->BBNext->click();
    EXPECT_EQ(wizard->PageIndex(), 2);
    EXPECT_FALSE(wizard->BBNext->isEnabled());
    EXPECT_TRUE(wizard->BBPrev->isEnabled());
    wizard->BBPrev->click();
    EXPECT_EQ(wizard->PageIndex(), 1);
}

// --- pictures ------------------------------------------------------------------------------------

TEST_F(NewPieceTest, PicturesOfEachPage) {
    auto wizard = Open();
    Choose(*wizard, {"Violin", "Violin", "Viola", "Cello", "Acoustic Grand Piano"});
    wizard->show();
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    // Saving a picture does not create folders, so the path is made first; it is no error if it
    // exists.
    QDir().mkpath(dir);
    const char* names[] = {"newmovement-instruments", "newmovement-data", "newmovement-layout"};
    for (int page = 0; page < 3; ++page) {
        wizard->SetPageIndex(page);
        // Lets the page switch, layout and painting finish before the picture is taken. The test
        // only checks that the picture can be saved and compares it with nothing.
        QApplication::processEvents();
        EXPECT_TRUE(wizard->grab().save(dir + "/" + names[page] + ".png")) << names[page];
    }
    wizard->SetLesson("Add lesson", true);
    // Back to the Data page, where the lesson fields that SetLesson has just shown are placed.
    wizard->SetPageIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(wizard->grab().save(dir + "/newmovement-data-lesson.png"));
}

} // namespace
} // namespace qvtest
