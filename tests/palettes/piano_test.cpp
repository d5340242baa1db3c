// The Piano palette on a real document form: note entry from the keyboard
// (mouse, letters, Space), the spelling of black keys, chords, drum-map
// notes, the stored settings, the keys at the cursor and a melody saved
// and read back.
#include "tests/document/entryfakes.h"

#include "controls/buttons/charbutton.h"
#include "controls/musickeyboard/musickeyboard.h"
#include "editor/palettes/drumstyles.h"
#include "editor/palettes/piano.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/rest.h"

#include <QCursor>
#include <QDir>
#include <QSpinBox>

#include <stdexcept>
#include <tuple>

namespace qvtest {
namespace {

using qv::TFPiano;

// The palette's host over the test's document form and settings.
class TPianoHost : public qv::TQVPianoHost {
public:
    // Keeps only a reference, so the settings store must outlive the host.
    explicit TPianoHost(qv::TQVSettingsStore& store) : FStore(store) {}
    qv::TFFileEditor* Editor = nullptr;
    bool Locked = false;
    bool Play = true;
    bool IsAttached = false;
    std::vector<std::string> Errors;
    std::vector<std::string> CursorsAsked;
    std::vector<std::string> InsertCursors;
    qv::TQVDrumStyles Drums;
    int RegisteredHead = 0;

    qv::TFFileEditor* ActiveEditor() override { return Editor; }
    bool DocumentLocked() override { return Locked; }
    qv::TQVSettingsStore& Store() override { return FStore; }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    bool PlayPiano() override { return Play; }
    void SetInsertCursor(const std::string& name) override { InsertCursors.push_back(name); }
    // Records each name and hands back a cross cursor, so a test can count the requests and tell a
    // loaded cursor from the plain arrow.
    bool LoadCursor(const std::string& name, QCursor& cursor) override {
        CursorsAsked.push_back(name);
        cursor = QCursor(Qt::CrossCursor);
        return true;
    }
    bool Attached() override { return IsAttached; }
    void SetAttached(bool value) override { IsAttached = value; }
    const qv::TQVDrumStyles* NotesDrums() override { return &Drums; }
    // Answers with RegisteredHead, 0 unless a test sets it, whatever the score and style asked
    // for.
    int RegisterDrumStyle(qv::TQVScore&, int) override { return RegisteredHead; }

private:
    qv::TQVSettingsStore& FStore;
};

// Fails every note it is asked for.
class TPianoFailingEntry : public TRecordingEntry {
public:
    using TRecordingEntry::TRecordingEntry;
    // Throws before the inherited recording can run, so a failed note leaves no call behind.
    qv::TQVNote* InsertNote(const qv::TQVPresentation&, int, int, int, const std::vector<int>*, uint8_t, uint8_t, bool,
                            uint16_t) override {
        throw std::runtime_error("Error inserting note");
    }
};

// A note or rest of the first part: measure, tick, length and MIDI key (-1 a rest).
using TEntered = std::tuple<int, int, int, int>;

// Walks the measures of the first piece's first part in order. Ticks count from the start of their
// measure, so the second measure's first note is {1, 0, ...}. Items that are neither notes nor
// rests are skipped. A key of 0 or more marks a note.
std::vector<TEntered> Entered(qv::TQVScore& score) {
    std::vector<TEntered> result;
    qv::TQVPart* part = score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        qv::TQVMeasure* measure = part->GetMeasure(m);
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            qv::TQVItem* item = measure->GetItem(i);
            if (auto* note = dynamic_cast<qv::TQVNote*>(item))
                result.emplace_back(m, note->Position(), note->Length(), note->GetPlayKey());
            else if (item->ItemType() == qv::itRest)
                result.emplace_back(m, item->Data().U16(qv::RestRec::Position), item->Data().U16(qv::RestRec::Length), -1);
        }
    }
    return result;
}

class PianoTest : public TEntryTest {
protected:
    // The palette was built on a reference to the host, so it goes first, then the host, and only
    // then what the base fixture holds.
    void TearDown() override {
        Piano.reset();
        Piano_.reset();
        TEntryTest::TearDown();
    }
    // The palette over an open score (or none).
    TFPiano& MakePiano(bool withScore = true) {
        EntryHost();
        if (withScore) {
            OpenEntryScore();
            // Window stays null when no score is opened; tests that pass false must not use it.
            Window = Editor->GetActiveWindow();
        }
        // The palette reads its settings from this store while it is being built, so a test that
        // wants stored values must preset them before calling MakePiano.
        Piano_ = std::make_unique<TPianoHost>(Host->Store);
        Piano_->Editor = Editor.get();
        Piano = std::make_unique<TFPiano>(*Piano_);
        Piano->resize(800, 120);
        return *Piano;
    }
    // Calls the palette's own key handlers, press then release, without Qt events. Focus plays no
    // part, and the keyboard control's own event handling is bypassed.
    void Strike(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Piano->FormKeyDown(key, modifiers);
        Piano->FormKeyUp(key, modifiers);
    }
    // Picks the three insertion calls out of the recorder, in the order they were made. The result
    // is a copy, so it must be fetched again after further strikes. Entry must not be null here.
    std::vector<TEntryCall> Notes() const {
        std::vector<TEntryCall> notes;
        for (const TEntryCall& call : Entry->Calls)
            if (call.Name == "InsertNote" || call.Name == "InsertRest" || call.Name == "InsertGraceNote")
                notes.push_back(call);
        return notes;
    }
    // The host of the palette below. Declared before it, so that default destruction also takes
    // the palette first.
    std::unique_ptr<TPianoHost> Piano_;
    std::unique_ptr<TFPiano> Piano;
    // Not owned; it belongs to the open document form.
    qv::TQVWindow* Window = nullptr;
};

} // namespace

// SpellFromKey is static, so no palette is needed. In each case octave x 12 + the step's semitones
// + accidental gives the key back: 70 as B flat is 60 + 11 - 1. The octave is that of the written
// note, not of the sounding key: 71 as C flat is 72 + 0 - 1, hence octave 6.
TEST(PianoSpelling, BlackKeysAgainstKeySignatures) {
    struct TCase {
        int Key, Code;
        bool Minor;
        // Direction 0 is ascending, 1 descending. Steps count from C = 0 to B = 6; the accidental
        // is 1 for a sharp, -1 for a flat and 0 for none.
        int Direction, Octave, Step, Accidental;
    };
    const TCase cases[] = {
        // C major ascending: C sharp, D sharp, F sharp, G sharp, B flat.
        {61, 0, false, 0, 5, 0, 1}, {63, 0, false, 0, 5, 1, 1}, {66, 0, false, 0, 5, 3, 1},
        {68, 0, false, 0, 5, 4, 1}, {70, 0, false, 0, 5, 6, -1},
        // Descending: D flat, E flat, F sharp, A flat, B flat.
        {61, 0, false, 1, 5, 1, -1}, {63, 0, false, 1, 5, 2, -1}, {66, 0, false, 1, 5, 3, 1},
        {68, 0, false, 1, 5, 5, -1}, {70, 0, false, 1, 5, 6, -1},
        // F major: the key above A is B (flat by the signature).
        {70, 11, false, 0, 5, 6, -1},
        // A minor: B flat and G sharp.
        {70, 0, true, 0, 5, 6, -1}, {68, 0, true, 0, 5, 4, 1},
        // D major: F sharp; C flat major: B is C flat of the octave above.
        {66, 2, false, 0, 5, 3, 1}, {71, 17, false, 0, 6, 0, -1},
        {60, 0, false, 0, 5, 0, 0},
    };
    for (const TCase& c : cases) {
        const TFPiano::TSpelling s = TFPiano::SpellFromKey(c.Key, c.Code, c.Minor, c.Direction);
        EXPECT_EQ(std::make_tuple(s.Octave, s.Step, s.Accidental), std::make_tuple(c.Octave, c.Step, c.Accidental))
            << c.Key << " in " << c.Code << (c.Minor ? " minor" : "") << " direction " << c.Direction;
    }
}

// The dot is not part of the length passed on: the note goes in as a plain eighth of 64 ticks,
// while the cursor moves by 64 + 32 = 96.
TEST_F(PianoTest, DottedEighthFromTheKeyboardAdvancesByItsLength) {
    TFPiano& piano = MakePiano();
    ASSERT_NE(Window, nullptr);
    // Position 3 is the eighth and position 2 the quarter; a quarter lasts 128 ticks.
    piano.MKKeyboard->SetDurationPosition(3);
    piano.Click("CBDot");
    ASSERT_TRUE(piano.Down("CBDot"));
    const int tick = Window->FCursorTick;
    Strike(Qt::Key_C);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Name, "InsertNote");
    // InsertNote's first three arguments are octave, step and length. Octave 5, step 0 is key 5 x
    // 12 + 0 = 60, the one previewed below.
    EXPECT_EQ(notes[0].Args[0], 5);
    EXPECT_EQ(notes[0].Args[1], 0);
    EXPECT_EQ(notes[0].Args[2], 64);
    EXPECT_EQ(notes[0].Codes, std::vector<int>{45});
    EXPECT_EQ(Window->FCursorTick, tick + 96);
    // Sounded, with the struck key.
    ASSERT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(EntryHost().Previews[0].Key, 60);
    // The entry flags are down again.
    EXPECT_FALSE(Editor->QVScore->FInsertSession);
    EXPECT_FALSE(Editor->QVScore->FChordEntry);
}

// While the chord button is down each strike adds to the same tick and the cursor waits. Raising
// the button ends the chord and makes the one advance, a quarter of 128 ticks.
TEST_F(PianoTest, ChordKeysStackAndTheChordButtonMovesOn) {
    TFPiano& piano = MakePiano();
    piano.MKKeyboard->SetDurationPosition(2);
    piano.Click("CBChord");
    ASSERT_TRUE(piano.Down("CBChord"));
    const int tick = Window->FCursorTick;
    const int measure = Window->FCursorMeasure;
    // Counts notes at the place where the chord began, not at the cursor's present position; rests
    // are left out by their key of -1.
    auto atCursor = [&] {
        int count = 0;
        for (const TEntered& e : Entered(*Editor->QVScore))
            if (std::get<0>(e) == measure && std::get<1>(e) == tick && std::get<3>(e) >= 0) ++count;
        return count;
    };
    // The score may already have notes at this place, so the three strikes are measured against
    // this count.
    const int before = atCursor();
    Strike(Qt::Key_C);
    Strike(Qt::Key_E);
    Strike(Qt::Key_G);
    EXPECT_EQ(Window->FCursorTick, tick);
    EXPECT_EQ(atCursor(), before + 3);
    piano.Click("CBChord");
    EXPECT_EQ(Window->FCursorTick, tick + 128);
    EXPECT_EQ(Editor->QVScore->FLastDuration, 0);
    // The button's state is stored.
    EXPECT_FALSE(Host->Store.ReadRegBool("FPiano", "Chord", true));
}

TEST_F(PianoTest, SpaceEntersARestEvenInNoteMode) {
    TFPiano& piano = MakePiano();
    ASSERT_TRUE(piano.NoteMode());
    piano.MKKeyboard->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // Sent as a real event to the keyboard control, so this goes through the control's key
    // handling, which Strike does not use.
    QApplication::sendEvent(piano.MKKeyboard, &press);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Name, "InsertRest");
    // InsertRest takes the length first, where InsertNote has the octave; 64 is an eighth.
    EXPECT_EQ(notes[0].Args[0], 64);
    // Rest mode: every key enters a rest.
    Strike(Qt::Key_P);
    EXPECT_FALSE(piano.NoteMode());
    EXPECT_FALSE(Host->Store.ReadRegBool("FPiano", "NotePause", true));
    Strike(Qt::Key_D);
    EXPECT_EQ(Notes().back().Name, "InsertRest");
}

// With automatic spelling off, the sharp or flat preference decides how a black key is written:
// key 61 is step 1 with a flat or step 0 with a sharp. An accidental already in force on that step
// is not written again, so the second D flat carries no code.
TEST_F(PianoTest, ManualFlatsSkipTheAccidentalInForce) {
    TFPiano& piano = MakePiano();
    // AutoTone up, flat preference on.
    Strike(Qt::Key_K);
    ASSERT_FALSE(piano.Down("CBAutoTone"));
    ASSERT_TRUE(piano.HalfTone());
    Strike(Qt::Key_C, Qt::ShiftModifier);
    Strike(Qt::Key_C, Qt::ShiftModifier);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    // D flat, then D flat again with the flat already in force.
    EXPECT_EQ(std::make_pair(notes[0].Args[0], notes[0].Args[1]), std::make_pair(5LL, 1LL));
    EXPECT_EQ(notes[0].Codes, std::vector<int>{50});
    EXPECT_EQ(std::make_pair(notes[1].Args[0], notes[1].Args[1]), std::make_pair(5LL, 1LL));
    EXPECT_TRUE(notes[1].Codes.empty());
    // The sharp preference: C sharp.
    Strike(Qt::Key_S);
    EXPECT_FALSE(piano.HalfTone());
    Strike(Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(Notes().back().Args[1], 0);
    EXPECT_EQ(Notes().back().Codes, std::vector<int>{52});
}

TEST_F(PianoTest, AutomaticAccidentalsFollowTheKeySignature) {
    TFPiano& piano = MakePiano();
    ASSERT_TRUE(piano.Down("CBAutoTone"));
    Editor->EntryOperations().InsertKeySignature(2, nullptr, 0, false);
    // Back to the start of the score, so that the strikes fall where the new signature applies.
    Window->FCursorMeasure = 0;
    Window->FCursorTick = 0;
    Entry->Calls.clear();
    // D major: the black key above F is F sharp, which the signature holds.
    Strike(Qt::Key_F, Qt::ShiftModifier);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].Args[1], 3);
    EXPECT_TRUE(Notes()[0].Codes.empty());
    // The white key F: ascending, the raised third degree (E sharp);
    // descending, F with its natural sign.
    Strike(Qt::Key_F);
    EXPECT_EQ(Notes().back().Args[1], 2);
    EXPECT_EQ(Notes().back().Codes, std::vector<int>{52});
    Strike(Qt::Key_S);
    EXPECT_EQ(piano.ToneDirection(), 1);
    Strike(Qt::Key_F);
    EXPECT_EQ(Notes().back().Args[1], 3);
    EXPECT_EQ(Notes().back().Codes, std::vector<int>{54});
}

TEST_F(PianoTest, DrumMapNotesTakeTheEntrysPositionAndHead) {
    TFPiano& piano = MakePiano();
    qv::TQVScore& score = *Editor->QVScore;
    // Key 60 shows on E4 (23 + 4 x 7 + 2) with drum style 1; key 62 below 23.
    score.SetDrumMapEntry(60, "Snare", true, 53, 1);
    score.SetDrumMapEntry(62, "Odd", true, 10, 2);
    // 255 selects the drum map in place of a single drum style, and is stored as such.
    piano.DrumChosen(255);
    ASSERT_TRUE(piano.Down("CBDrumNote"));
    EXPECT_EQ(Host->Store.ReadRegInteger("Piano", "DrumStyle", 0), 255);
    Strike(Qt::Key_C);
    Strike(Qt::Key_D);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(std::make_tuple(notes[0].Args[0], notes[0].Args[1], notes[0].Args[4]), std::make_tuple(4LL, 2LL, 6LL));
    // A position below 23 is no entry: the struck note without a head.
    EXPECT_EQ(std::make_tuple(notes[1].Args[0], notes[1].Args[1], notes[1].Args[4]), std::make_tuple(5LL, 1LL, 0LL));
}

TEST_F(PianoTest, DrumStylesTakeTheRegisteredHead) {
    TFPiano& piano = MakePiano();
    // No drum styles listed: no head.
    piano.DrumChosen(0);
    Strike(Qt::Key_C);
    EXPECT_EQ(Notes().back().Args[4], 0);
    EXPECT_EQ(Notes().back().Codes, std::vector<int>{40});
}

TEST_F(PianoTest, AnInsertionErrorIsShownAndTheFlagsReset) {
    TFPiano& piano = MakePiano();
    // The editor takes ownership of the failing entry, which replaces the recorder that Entry
    // points to. Notes() must not be used from here on, and Entry is cleared at the end.
    Editor->SetEntryOperations(std::make_unique<TPianoFailingEntry>(*Editor));
    // With the chord button down, the entry runs with the chord flag involved, so the check that
    // it is lowered after the exception has something to prove.
    piano.Click("CBChord");
    const int tick = Window->FCursorTick;
    Strike(Qt::Key_C);
    ASSERT_EQ(Piano_->Errors.size(), 1u);
    EXPECT_EQ(Piano_->Errors[0], "Error inserting note");
    EXPECT_FALSE(Editor->QVScore->FInsertSession);
    EXPECT_FALSE(Editor->QVScore->FChordEntry);
    EXPECT_EQ(Window->FCursorTick, tick);
    Entry = nullptr;
}

TEST_F(PianoTest, NothingWithoutADocumentOrOnALockedOne) {
    TFPiano& piano = MakePiano(false);
    Strike(Qt::Key_C);
    piano.ShowCursorNotes();
    EXPECT_TRUE(Piano_->Errors.empty());
    // Palette before host, by hand: MakePiano replaces the host first, which would leave the old
    // palette with a reference to a destroyed one.
    Piano.reset();
    Piano_.reset();
    MakePiano();
    // Set after the palette is built: the lock is asked for at the strike, not remembered from
    // construction.
    Piano_->Locked = true;
    Strike(Qt::Key_C);
    EXPECT_TRUE(Notes().empty());
}

// The values are preset before the palette exists because it reads them while being built.
// MaxOffsetOttave = 3 is the one in range and is kept; the others fall back to their own defaults,
// which are not all zero.
TEST_F(PianoTest, StoredValuesOutsideTheirRangeReadAsDefaults) {
    Preset("Piano", "DurationPosition", 9);
    Preset("Piano", "DrumStyle", -1);
    Preset("Piano", "Treole", 0);
    Preset("Piano", "Dot", 5);
    Preset("Piano", "OffsetOctave", 12);
    Preset("FPiano", "ToneDirection", 4);
    Preset("FPiano", "ButtonAlign", 2);
    Preset("Piano", "MaxOffsetOttave", 3);
    TFPiano& piano = MakePiano(false);
    EXPECT_EQ(piano.MKKeyboard->DurationPosition(), 3);
    EXPECT_EQ(piano.DrumStyle(), 0);
    EXPECT_EQ(piano.Treole(), 3);
    EXPECT_EQ(piano.UDDot->value(), 0);
    EXPECT_EQ(piano.MKKeyboard->OffsetOctave(), 2);
    EXPECT_EQ(piano.MKKeyboard->MaxOffsetOttave(), 3);
    EXPECT_EQ(piano.ToneDirection(), 0);
    EXPECT_EQ(piano.ButtonAlign(), 0);
    // Loading stored nothing back; the keyboard's changes are stored.
    EXPECT_EQ(Host->Store.ReadRegInteger("Piano", "DurationPosition", 0), 9);
    piano.MKKeyboard->SetDurationPosition(5);
    EXPECT_EQ(Host->Store.ReadRegInteger("Piano", "DurationPosition", 0), 5);
    // Chord keeps its state.
    piano.Click("CBChord");
    EXPECT_TRUE(Host->Store.ReadRegBool("FPiano", "Chord", false));
}

TEST_F(PianoTest, TrackingPicksTheDurationCursorAndKeepsItFor128ths) {
    TFPiano& piano = MakePiano(false);
    piano.MKKeyboard->SetMaxOffsetDuration(1);
    piano.MKKeyboard->SetDurationPosition(3);
    // True means the mouse has entered the keyboard, false that it has left.
    piano.MKKeyboard->OnTrackMouse(*piano.MKKeyboard, true);
    piano.MKKeyboard->SetDurationPosition(7);
    piano.MKKeyboard->OnTrackMouse(*piano.MKKeyboard, true);
    // The whole list is compared: two entries gave a single request. Position 7, the 128th, asked
    // for no cursor, and the one loaded for the eighth stayed.
    EXPECT_EQ(Piano_->CursorsAsked, std::vector<std::string>{"KNOTE8"});
    EXPECT_EQ(piano.MKKeyboard->cursor().shape(), Qt::CrossCursor);
    Strike(Qt::Key_P);
    piano.MKKeyboard->SetDurationPosition(0);
    piano.MKKeyboard->OnTrackMouse(*piano.MKKeyboard, true);
    EXPECT_EQ(Piano_->CursorsAsked.back(), "KPAUSE");
    piano.MKKeyboard->OnTrackMouse(*piano.MKKeyboard, false);
    EXPECT_EQ(piano.MKKeyboard->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PianoTest, NotesAtTheCursorShowInRed) {
    TFPiano& piano = MakePiano();
    // The test score's first note is a C at the cursor: its key turns red.
    Strike(Qt::Key_E);
    // The strike moved the cursor on, so it is put back to the tick where the E was entered.
    Window->FCursorTick = 0;
    piano.ShowCursorNotes();
    // White keys are numbered as 7 x octave + step, less 12 for the keyboard's first key: 35 + 2 -
    // 12 = 25, the E just struck.
    EXPECT_EQ(piano.MKKeyboard->WhiteKeyState(7 * 5 + 2 - 12), qv::TECMusicKeyboard::ksHighlighted);
    int red = 0;
    for (int i = 0; i < 52; ++i) red += piano.MKKeyboard->WhiteKeyState(i) == qv::TECMusicKeyboard::ksHighlighted;
    EXPECT_EQ(red, 1);
}

TEST_F(PianoTest, KeysFollowTheNoteNames) {
    TFPiano& piano = MakePiano();
    // Letters that are not among the names enter nothing, so F and G are dead with only three keys
    // named.
    piano.SetKeys("CDE");
    Strike(Qt::Key_F);
    Strike(Qt::Key_G);
    EXPECT_TRUE(Notes().empty());
    piano.SetKeys("DoReMiFaSolLaSi");
    // The names are cut to seven characters, one for each white key of an octave.
    EXPECT_EQ(piano.MKKeyboard->Keys(), "DoReMiF");
}

TEST_F(PianoTest, AMelodyByThePianoSavedAndReadBack) {
    // Empty measures: the notes of the test score go.
    {
        qv::TQVScore score;
        BuildTestScore(score, 4);
        qv::TQVPart* part = score.GetPiece(0)->GetPart(0);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            qv::TQVMeasure* measure = part->GetMeasure(m);
            // Backwards, so that deleting a note does not shift the items still to be visited.
            for (int i = measure->GetItemCount() - 1; i >= 0; --i)
                if (qv::MeasureItem::IsNote(measure->GetItem(i))) delete measure->GetItem(i);
        }
        score.SaveToFile((Folder / "song.sfd").string());
    }
    MakePiano();
    ASSERT_TRUE(Entered(*Editor->QVScore).empty());
    // Four quarters of 128 fill the first measure's 512 ticks, so the G lands at tick 0 of the
    // next. With the half rest that measure is full too, and the eighths open the third. In octave
    // 4, B is 4 x 12 + 11 = 59 and A is 57.
    Strike(Qt::Key_3); // quarter notes
    Strike(Qt::Key_C);
    Strike(Qt::Key_D);
    Strike(Qt::Key_E);
    Strike(Qt::Key_F, Qt::ShiftModifier);
    Strike(Qt::Key_2); // halves
    Strike(Qt::Key_G);
    Strike(Qt::Key_Space);
    Strike(Qt::Key_Left, Qt::ControlModifier); // octave 4
    Strike(Qt::Key_4); // eighths
    Strike(Qt::Key_B);
    Strike(Qt::Key_A);
    const std::vector<TEntered> expected = {{0, 0, 128, 60},   {0, 128, 128, 62}, {0, 256, 128, 64},
                                            {0, 384, 128, 66}, {1, 0, 256, 67},   {1, 256, 256, -1},
                                            {2, 0, 64, 59},    {2, 64, 64, 57}};
    std::vector<TEntered> entered = Entered(*Editor->QVScore);
    // Cuts off whatever follows the melody in the score. The minimum keeps a list that is too
    // short from being padded with zero entries.
    entered.resize(std::min<size_t>(entered.size(), expected.size()));
    EXPECT_EQ(entered, expected);
    ASSERT_TRUE(Editor->Save());
    const fs::path file = Editor->FileName;
    // The palette's host still points to the old document form, and Entry to its operations, so
    // all are let go before the file is opened again.
    Piano.reset();
    Piano_.reset();
    Entry = nullptr;
    qv::TFFileEditor& reopened = OpenFile(file);
    std::vector<TEntered> read = Entered(*reopened.QVScore);
    read.resize(std::min<size_t>(read.size(), expected.size()));
    EXPECT_EQ(read, expected);
}

// Writes pictures of the palette for viewing; only the saving and the preferred size are checked,
// not the image.
TEST_F(PianoTest, Grabs) {
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    QDir().mkpath(dir);
    TFPiano& piano = MakePiano(false);
    piano.resize(800, 120);
    piano.MKKeyboard->HighlightKey(5, 0, false);
    piano.Click("CBDot");
    EXPECT_TRUE(piano.grab().save(dir + "/piano-floating.png"));
    // Rotating swaps the preferred width and height, 800 x 120 becoming 120 x 800.
    piano.Rotate();
    piano.resize(120, 800);
    EXPECT_EQ(piano.PreferredSize(), QSize(120, 800));
    EXPECT_TRUE(piano.grab().save(dir + "/piano-floating-vertical.png"));
    // Set directly on the host, which does not tell the palette, so ArrangeControls is called
    // after the resize to lay out the docked form.
    Piano_->IsAttached = true;
    piano.resize(1100, 90);
    piano.ArrangeControls();
    EXPECT_TRUE(piano.grab().save(dir + "/piano-docked.png"));
}

} // namespace qvtest
