/*
 * Runs a modal dialog in which buttons encode a chord as a short byte record while an embedded
 * editor holds the strings, frets and barre flags. Stored bytes go through ShowChordBytes into
 * button states and choice fields such as Root and Alterations; BuildChordBytes turns those back
 * into bytes, and UpdateCaptions rebuilds the displayed name from them after a change. FChordBytes
 * is a separate copy that keeps the caller's chord until BBSaveClick replaces it. RunFrameEditor
 * ties the steps together: fill, show, then read the answer.
 */
#include "editor/chords/forms/diagramdialog.h"

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/chordtones.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/fingerchooser.h"
#include "editor/chords/pitchclassnames.h"
#include "editing/editing.h"
#include "model/chord.h"
#include "model/noteletters.h"
#include "model/routines.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace qv {

namespace {

constexpr const char* Section = "FrameEditor";
constexpr int ClientWidth = 283, ClientHeight = 353;
// A degree has the same index here as in AddKinds, CBChordAdd and Alterations, so the four must
// keep one order. Index 1, for example, is the seventh with kind 11, stored as a byte from 0xB0
// up.
constexpr int Degrees[] = {5, 7, 9, 11, 13};
// Item kinds of the altered fifth, seventh, ninth, eleventh, thirteenth.
constexpr int AddKinds[] = {9, 11, 12, 13, 14};
// The position is what the chord bytes store: "7" at index 2 is written as 0x10 + 2 = 0x12.
// Another order would change the meaning of existing records.
constexpr const char* Extensions[] = {"5", "6", "7", "9", "11", "13"};
// Low nibbles of a kind 4 byte. A stored value other than these two selects the "sus2" button and
// is written back as 0.
constexpr int SusVariantSus = 2, SusVariantSus4 = 1;
// The texts of the chord check (record "FFrameEditor"), with their English
// wording when the language file has none.
constexpr int CheckCaption = 0, CheckQuestion = 2;

// The fallback must not be null, because it is converted to a std::string when the language text
// is empty.
std::string FormText(int number, const char* fallback) {
    std::string text = LanguageString("FFrameEditor", number);
    return text.empty() ? fallback : text;
}

// The C++ remainder keeps the sign of the dividend, so the added 12 lifts negative values: -1
// stays -1 after the first remainder and ends as 11.
int Mod12(int value) { return ((value % 12) + 12) % 12; }

// A letter index as stored (low nibble); one past B reads as C.
int LetterOf(uint8_t byte) {
    // The high nibble carries the accidental and is masked off. All values from 7 to 15 become 0,
    // which keeps the result a valid index into the seven note letters.
    const int letter = byte & 0x0F;
    return letter > 6 ? 0 : letter;
}

} // namespace

std::string DegreeCaption(int degree, int alteration, int notation) {
    const std::string d = std::to_string(degree);
    // An alteration other than 1 or 2 counts as plain, and the notation then plays no part.
    if (alteration != 1 && alteration != 2) return d;
    const bool up = alteration == 1;
    // Clamping gives a notation outside 0..3 the nearest pattern: 9 is shown as "aug" or "dim".
    switch (std::clamp(notation, 0, 3)) {
    case 0: return d + (up ? "+" : "-");
    case 1: return (up ? "+" : "-") + d;
    case 2: return (up ? "#" : "b") + d;
    default: return (up ? "aug" : "dim") + d;
    }
}

TFFrameEditor::TFFrameEditor(TQVSettingsStore* store, int orientation, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setObjectName("FFrameEditor");
    setWindowTitle("Diagram");
    setFixedSize(ClientWidth, ClientHeight);

    // The chord buttons on a panel of their own: a glyph button's group
    // looks at every child of its parent as a glyph button.
    PChordButtons = new QWidget(this);
    PChordButtons->setObjectName("PChordButtons");
    PChordButtons->setGeometry(0, 0, ClientWidth, 86);
    // Root, its accidental, the extension; the bass on the right.
    CBChordNote = AddButton("CBChordNote", "C", "Note <N>", 0, 8, 8, 40, true);
    // Sharp and flat share a group, so at most one is down; with both up, BuildChordBytes writes a
    // natural. The bass accidentals have a group of their own, so a sharp root can stand over a
    // flat bass.
    CBChordDiesis = AddButton("CBChordDiesis", "#", "Sharp (Diesis) <D>", 2, 50, 8, 22, false);
    CBChordBemol = AddButton("CBChordBemol", "b", "Flat (Bemol) <B>", 2, 74, 8, 22, false);
    CBChordBase = AddButton("CBChordBase", "5", "Base <M>", 0, 104, 8, 40, true);
    CBChordNote1 = AddButton("CBChordNote1", "/C", "Note", 15, 183, 8, 44, true);
    CBChordDiesis1 = AddButton("CBChordDiesis1", "#", "Sharp (Diesis)", 16, 229, 8, 22, false);
    CBChordBemol1 = AddButton("CBChordBemol1", "b", "Flat (Bemol)", 16, 253, 8, 22, false);
    // The quality, at most one down.
    CBChordMinor = AddButton("CBChordMinor", "min", "Minor (Minore) <I>", 3, 8, 34, 44, false);
    CBChordMajor = AddButton("CBChordMajor", "maj", "Major (Maggiore) <J>", 3, 53, 34, 44, false);
    CBChordAug = AddButton("CBChordAug", "aug", "Aug <G>", 3, 98, 34, 44, false);
    CBChordSus = AddButton("CBChordSus", "sus2", "Sus <S>", 3, 143, 34, 44, false);
    CBChordSus4 = AddButton("CBChordSus4", "sus4", "Sus <S>", 3, 188, 34, 44, false);
    CBChordOmit = AddButton("CBChordOmit", "omit3", "Omit <O>", 3, 233, 34, 42, false);
    // The altered degrees, each a toggle of its own.
    for (int i = 0; i < 5; ++i) {
        // Five buttons of width 52 at a step of 54 end at 8 + 4 * 54 + 52 = 276, inside the client
        // width of 283. The groups 5 to 9 let several degrees be down together.
        const std::string name = "CBChordAdd" + std::to_string(Degrees[i]);
        const std::string caption = "+" + std::to_string(Degrees[i]);
        const std::string hint = std::to_string(Degrees[i]) + " stave";
        CBChordAdd[static_cast<size_t>(i)] =
            AddButton(name.c_str(), caption.c_str(), hint.c_str(), 5 + i, 8 + i * 54, 60, 52, true);
    }

    CEChord = new TECChordEditor(this);
    CEChord->setObjectName("CEChord");
    CEChord->SetBorderSingle(true);
    // Disabled and without focus, the chord field serves purely as a display; UpdateCaptions fills
    // it.
    CEChord->setEnabled(false);
    CEChord->setFocusPolicy(Qt::NoFocus);
    CEChord->setGeometry(8, 88, 267, 44);

    FEFrame = new TECFrameEditor(this);
    FEFrame->setObjectName("FEFrame");
    FEFrame->SetBorderSingle(true);
    QFont bold = FEFrame->font();
    bold.setBold(true);
    FEFrame->setFont(bold);
    FEFrame->setGeometry(8, 136, 267, 181);
    FEFrame->SetOrientationSetting(orientation);
    // The diagram editor gets its note spelling and its finger picking from the dialog through
    // these two callbacks.
    FEFrame->OnGetNoteName = [this](TECFrameEditor&, uint8_t pitchClass) { return NoteName(pitchClass); };
    FEFrame->OnGetFinger = [this](TECFrameEditor&, uint8_t stringIndex) { ChooseFinger(stringIndex); };

    BBSave = new QPushButton("Ok", this);
    BBSave->setObjectName("BBSave");
    BBSave->setDefault(true);
    BBSave->setGeometry(112, 323, 78, 24);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(197, 323, 78, 24);
    connect(BBSave, &QPushButton::clicked, this, [this] { BBSaveClick(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });

    ApplyFormSkin(this, 0);
    RestorePlace();
    // Has to come after all controls are created, since it reads the buttons and writes to both
    // CEChord and FEFrame.
    UpdateCaptions();
}

TFFrameEditor::~TFFrameEditor() {
    // The QPointer turns null when the chooser is destroyed elsewhere, so a chooser that has
    // already gone is not deleted twice.
    if (FFingerChooser) delete FFingerChooser.data();
    if (!FStore) return;
    // An exception leaving a destructor would end the program, so a failed write is reported and
    // goes no further.
    try {
        const QRect r = geometry();
        // Stored as "left,top,width,height". RestorePlace takes the first two, as the size is
        // fixed.
        FStore->WriteRegString(Section, "Bounds",
                               std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                   std::to_string(r.width()) + "," + std::to_string(r.height()));
    } catch (const std::exception& error) {
        ReportEventError(error.what());
    }
}

void TFFrameEditor::RestorePlace() {
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry();
    QRect r = geometry();
    // The centred position is the default: it stays when there is no store or no saved text, and
    // its coordinates stand in for numbers that cannot be read.
    r.moveCenter(screen.center());
    if (FStore) {
        std::string bounds = FStore->ReadRegString(Section, "Bounds", "");
        if (!bounds.empty()) {
            // The added comma ends the last number with a separator like the others.
            bounds += ",";
            const int left = ExtractIntToken(',', bounds, r.left());
            const int top = ExtractIntToken(',', bounds, r.top());
            // Keeps part of the dialog within reach when the screen has become smaller. On a 1024
            // by 768 screen a saved left of 1500 becomes 1004, and a saved top of -5 becomes 0.
            r.moveTo(std::min(std::max(left, -20), screen.width() - 20), std::min(std::max(top, 0), screen.height() - 20));
        }
    }
    move(r.topLeft());
}

TECCharButton* TFFrameEditor::AddButton(const char* name, const char* caption, const char* hint, int group, int x,
                                        int y, int width, bool dropDown) {
    auto* button = new TECCharButton(PChordButtons);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setToolTip(hint);
    // Buttons with the same nonzero group index exclude each other, and allowing all up lets a
    // second click release the pressed one.
    button->SetGroupIndex(group);
    button->SetAllowAllUp(true);
    button->SetTransparent(false);
    button->setGeometry(x, y, width, 22);
    if (dropDown) button->SetDropWidth(12);
    // The comparison with the members happens at click time, when they are set; during this call
    // the member for the new button is still unassigned. Root and extension always have a value,
    // so a click on them opens the choice, while the other buttons are toggles whose new state
    // just needs showing.
    button->OnClick = [this, button](TECCharButton&) {
        if (button == CBChordNote) OpenNotePopup(*button, false);
        else if (button == CBChordBase) OpenBasePopup();
        else ChordChanged();
    };
    if (dropDown) {
        // The drop-down part opens a choice even where the face is a toggle, as with the bass and
        // the added degrees.
        button->OnButtonClick = [this, button](TECCharButton&) {
            if (button == CBChordNote || button == CBChordNote1) OpenNotePopup(*button, button == CBChordNote1);
            else if (button == CBChordBase) OpenBasePopup();
            else
                for (int i = 0; i < 5; ++i)
                    if (button == CBChordAdd[static_cast<size_t>(i)]) OpenAddPopup(i);
        };
    }
    return button;
}

void TFFrameEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // The base class has to see the remaining keys: it makes Return press the default Ok button.
    QDialog::keyPressEvent(event);
}

// --- chord bytes ------------------------------------------------------------

TQVChordRecord TFFrameEditor::BuildChordBytes() const {
    // Byte 0 counts the bytes from the root to the last chord part, byte 1 tells whether a bass
    // follows, and byte 2 is the root. The longest result is 12 bytes: these three, a minor or
    // major part, the extension, one further quality, five degrees and the bass, so 20 zeroed
    // bytes leave room.
    TQVChordRecord b(20, 0);
    // The low nibble is the letter index, the high nibble 1 for sharp and 2 for flat. Letter 3
    // with the flat button down gives 0x23.
    b[2] = static_cast<uint8_t>(Root + (CBChordBemol->Down() ? 0x20 : CBChordDiesis->Down() ? 0x10 : 0));
    size_t i = 3;
    if (CBChordMinor->Down()) b[i++] = static_cast<uint8_t>(0x20 + MinorVariant);
    else if (CBChordMajor->Down()) b[i++] = static_cast<uint8_t>(0x30 + MajorVariant);
    // Written for every chord, even a plain "5", which gives 0x10. With root 0, minor variant 0
    // and extension "7" the record is 3, 0, 0x00, 0x20, 0x12.
    b[i++] = static_cast<uint8_t>(0x10 + ExtensionIndex);
    if (CBChordAug->Down()) b[i++] = static_cast<uint8_t>(0xF0 + AugVariant);
    else if (CBChordSus->Down()) b[i++] = static_cast<uint8_t>(0x40 + (SusVariant == SusVariantSus ? SusVariantSus : 0));
    else if (CBChordSus4->Down()) b[i++] = 0x40 + SusVariantSus4;
    else if (CBChordOmit->Down()) b[i++] = static_cast<uint8_t>(0x50 + OmitVariant);
    for (size_t d = 0; d < CBChordAdd.size(); ++d) {
        if (!CBChordAdd[d]->Down()) continue;
        // One nibble holds both notation and direction: 0 is plain, otherwise notation * 2 +
        // alteration. A lowered fifth in notation 2 gives 2 * 2 + 2 = 6, hence the byte 0x96,
        // captioned "b5".
        const int alteration = Alterations[d];
        const int variant = alteration == 0 ? 0 : Notation * 2 + alteration;
        b[i++] = static_cast<uint8_t>((AddKinds[d] << 4) | variant);
    }
    // Must be set before the bass is appended, because the count leaves the bass out;
    // ShowChordBytes finds the bass by it.
    b[0] = static_cast<uint8_t>(i - 2);
    if (CBChordNote1->Down()) {
        b[1] = 1;
        b[i++] = static_cast<uint8_t>(Bass + (CBChordBemol1->Down() ? 0x20 : CBChordDiesis1->Down() ? 0x10 : 0));
    }
    b.resize(i);
    return b;
}

void TFFrameEditor::SetChordBytes(const TQVChordRecord& bytes) {
    // The smaller of the two sizes cuts off bytes behind the record and prevents reading past the
    // end of a short one.
    FChordBytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(bytes.size(), ChordRecordSize(bytes))));
    ShowChordBytes(FChordBytes);
    UpdateCaptions();
}

void TFFrameEditor::ShowChordBytes(const TQVChordRecord& b) {
    TECCharButton* const chordButtons[] = {CBChordDiesis, CBChordBemol, CBChordMinor,  CBChordMajor,
                                           CBChordAug,    CBChordSus,   CBChordSus4,   CBChordOmit,
                                           CBChordNote1,  CBChordDiesis1, CBChordBemol1};
    // Every toggle is released first, since the loop below only presses buttons and would
    // otherwise leave parts of the former chord down.
    for (TECCharButton* button : chordButtons) button->SetDown(false);
    for (TECCharButton* button : CBChordAdd) button->SetDown(false);
    // Without a root byte, or with a count of zero, there is no chord to show and the toggles stay
    // up.
    if (b.size() < 3 || b[0] == 0) return;

    Root = LetterOf(b[2]);
    CBChordBemol->SetDown((b[2] >> 4) == 2);
    CBChordDiesis->SetDown((b[2] >> 4) == 1);
    // The count starts at byte 2, so the parts end at count + 2; a count of 3 makes 5 the end. The
    // record size caps it for truncated input.
    const size_t end = std::min(b.size(), static_cast<size_t>(b[0]) + 2);
    for (size_t i = 3; i < end; ++i) {
        const int kind = b[i] >> 4, variant = b[i] & 0x0F;
        switch (kind) {
        case 1: ExtensionIndex = variant <= 5 ? variant : 0; break;
        case 2: MinorVariant = variant, CBChordMinor->SetDown(true); break;
        case 3: MajorVariant = variant, CBChordMajor->SetDown(true); break;
        case 4:
            // The variant is kept as stored, but variant 1 has its own button, and BuildChordBytes
            // picks the byte by the button that is down.
            SusVariant = variant;
            (variant == SusVariantSus4 ? CBChordSus4 : CBChordSus)->SetDown(true);
            break;
        case 5: OmitVariant = variant, CBChordOmit->SetDown(true); break;
        case 15: AugVariant = variant, CBChordAug->SetDown(true); break;
        case 9: case 11: case 12: case 13: case 14: {
            const size_t d = static_cast<size_t>(std::find(std::begin(AddKinds), std::end(AddKinds), kind) -
                                                 std::begin(AddKinds));
            CBChordAdd[d]->SetDown(true);
            // Variants past the four notations show the plain degree.
            const int alteration = variant == 0 || variant > 8 ? 0 : (variant % 2 == 1 ? 1 : 2);
            // Together with the next line this reverses the packing: variant 5 is odd, so raised,
            // and (5 - 1) / 2 gives notation 2, shown as "#".
            Alterations[d] = alteration;
            // There is one notation for all degrees, so the last altered degree in the record
            // decides it and BuildChordBytes then writes the others in it too.
            if (alteration != 0) Notation = (variant - alteration) / 2;
            break;
        }
        default: break;
        }
    }
    // The bass byte sits directly behind the counted parts. If the record ends before it, the bass
    // button stays up.
    if (b[1] == 1 && end < b.size()) {
        Bass = LetterOf(b[end]);
        CBChordNote1->SetDown(true);
        CBChordBemol1->SetDown((b[end] >> 4) == 2);
        CBChordDiesis1->SetDown((b[end] >> 4) == 1);
    }
}

void TFFrameEditor::UpdateCaptions() {
    // These fields are public and index the tables below, so values out of range are brought back
    // to 0 before use.
    if (Root < 0 || Root > 6) Root = 0;
    if (Bass < 0 || Bass > 6) Bass = 0;
    if (ExtensionIndex < 0 || ExtensionIndex > 5) ExtensionIndex = 0;
    const TQVNoteLetters& letters = NoteLetters();
    CBChordNote->SetCaption(letters[static_cast<size_t>(Root)]);
    CBChordNote1->SetCaption("/" + letters[static_cast<size_t>(Bass)]);
    CBChordBase->SetCaption(Extensions[ExtensionIndex]);
    CBChordMinor->SetCaption(MinorVariant == 1 ? "mi" : MinorVariant == 2 ? "min" : "m");
    // The sus4 button has a fixed caption; this one stands for both other variants.
    CBChordSus->SetCaption(SusVariant == SusVariantSus ? "sus" : "sus2");
    static const char* const omits[] = {"omit3", "omit5", "no3", "no5"};
    CBChordOmit->SetCaption(OmitVariant >= 0 && OmitVariant <= 3 ? omits[OmitVariant] : "omit3");
    for (size_t d = 0; d < CBChordAdd.size(); ++d)
        CBChordAdd[d]->SetCaption(DegreeCaption(Degrees[d], Alterations[d], Notation));

    TQVChordTokenList tokens;
    // The name is derived from freshly built bytes, so it follows the buttons even while
    // FChordBytes still holds the caller's chord.
    ChordToTokens(BuildChordBytes(), tokens);
    CEChord->SetChordItems(tokens);
    // The names under the strings come from NoteName, whose source SetChordBytes has just replaced
    // when it calls this, so the diagram must be repainted.
    FEFrame->update();
}

void TFFrameEditor::ChordChanged() { UpdateCaptions(); }

// --- note names and the chord check ------------------------------------------

std::string TFFrameEditor::NoteName(uint8_t pitchClass) const {
    std::array<TQVChordTone, ChordToneCount> tones{};
    // Spells from FChordBytes, not from the buttons, so toggling a button does not rename the
    // strings before Ok. An empty record yields no tones and leads to the fixed name.
    const int count = FChordBytes.empty() ? 0 : ChordToTones(FChordBytes, tones);
    for (int i = 0; i < count; ++i) {
        const TQVChordTone& tone = tones[static_cast<size_t>(i)];
        // The step becomes an index into the seven letters by subtracting 1, so anything outside
        // 1..7 is passed over.
        if (tone.Step < 1 || tone.Step > 7) continue;
        if (Mod12(ChordTonePitchClass(tone)) != pitchClass % 12) continue;
        std::string name = NoteLetters()[static_cast<size_t>(tone.Step - 1)];
        switch (tone.Code) {
        case ToneAccidental::Flat: name += "b"; break;
        case ToneAccidental::DoubleFlat: name += "bb"; break;
        case ToneAccidental::Sharp: name += "#"; break;
        case ToneAccidental::DoubleSharp: name += "##"; break;
        default: break;
        }
        // The first tone with this pitch class wins when two tones of the chord sound the same.
        return name;
    }
    return std::string(PitchClassName(pitchClass));
}

bool TFFrameEditor::StringsInChord() const {
    std::array<TQVChordTone, ChordToneCount> tones{};
    // Uses the chord of the buttons. If it has no tones, a single sounding string is enough to
    // fail the check; with all strings muted it passes.
    const int count = ChordToTones(BuildChordBytes(), tones);
    for (int s = 0; s < FEFrame->StringCount(); ++s) {
        const TECFrameString e = FEFrame->GetStringEntry(s);
        if (e.Finger == FrameFinger::Muted || e.Fret == FrameFinger::Muted) continue;
        // The start fret counts for fretted strings alone; an open string sounds its own note.
        // Note 11 at fret 3 with start fret 2 gives 16, which is pitch class 4.
        const int pitch = Mod12(e.Fret != 0 ? e.Fret + e.Note + FEFrame->StartFret() : e.Note);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            const TQVChordTone& tone = tones[static_cast<size_t>(i)];
            found = tone.Step >= 1 && tone.Step <= 7 && Mod12(ChordTonePitchClass(tone)) == pitch;
        }
        if (!found) return false;
    }
    return true;
}

void TFFrameEditor::BBSaveClick() {
    try {
        // Assigned before the question, so after a No the dialog stays open with the buttons'
        // chord already in ChordBytes.
        FChordBytes = BuildChordBytes();
        // The question appears just when the check fails, and an answer other than Yes returns
        // without closing.
        if (!StringsInChord() &&
            ShowMessageBlock(FormText(CheckCaption, "Diagram"),
                             FormText(CheckQuestion, "Some strings sound notes outside the chord. Keep the diagram?"),
                             1, nullptr, nullptr, mbYes | mbNo) != mrYes)
            return;
        // An exception from the steps above skips this call, so after the error message the dialog
        // is still open with its entries.
        accept();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

// --- popups -----------------------------------------------------------------

TFChooseFinger* TFFrameEditor::FingerChooser() const {
    // The header merely declares TFChooseFinger, and the pointer is held as a QWidget; this cast
    // needs the full class. It holds because ChooseFinger stores nothing but the result of
    // OpenFingerChooser.
    return static_cast<TFChooseFinger*>(FFingerChooser.data());
}

void TFFrameEditor::ChooseFinger(uint8_t stringIndex) {
    // The former chooser is closed first, because the pointer can track just one and is
    // overwritten next.
    if (FFingerChooser) FFingerChooser->close();
    FFingerChooser = OpenFingerChooser(*FEFrame, stringIndex);
}

void TFFrameEditor::OpenNotePopup(TECCharButton& button, bool bass) {
    auto* popup = new TFChooseChordNote(&button);
    popup->SetNote(bass ? Bass : Root);
    // The choice is read when the callback runs, and the flag captured at opening decides whether
    // it goes to Bass or Root.
    popup->OnSelect = [this, popup, bass](TQVChordPopup&) {
        (bass ? Bass : Root) = popup->GetNote();
        // Choosing a bass also presses its button; with the button up, BuildChordBytes would leave
        // the bass out.
        if (bass) CBChordNote1->SetDown(true);
        UpdateCaptions();
    };
    popup->ShowBelow(&button);
}

void TFFrameEditor::OpenBasePopup() {
    auto* popup = new TFChooseChordBase(CBChordBase);
    popup->SetExtension(ExtensionIndex);
    popup->OnSelect = [this, popup](TQVChordPopup&) {
        ExtensionIndex = popup->GetExtension();
        UpdateCaptions();
    };
    popup->ShowBelow(CBChordBase);
}

void TFFrameEditor::OpenAddPopup(int degreeIndex) {
    TECCharButton* button = CBChordAdd[static_cast<size_t>(degreeIndex)];
    auto* popup = new TFChooseChordAdd(button);
    // Only the first notation is offered here.
    popup->SetNotation(255);
    popup->SetDegree(Degrees[degreeIndex]);
    popup->SetAlteration(Alterations[static_cast<size_t>(degreeIndex)]);
    popup->OnSelect = [this, popup, button, degreeIndex](TQVChordPopup&) {
        Alterations[static_cast<size_t>(degreeIndex)] = popup->GetAlteration();
        // Resets the notation shared by all degrees: after a choice here, another degree shown as
        // "#9" changes to "9+".
        Notation = 0;
        // Pressed even for a plain choice, since a degree is part of the chord through its button
        // and the alteration merely refines it.
        button->SetDown(true);
        UpdateCaptions();
    };
    popup->ShowBelow(button);
}

// --- the document form's frame slot ---------------------------------------

void FillFrameEditorDialog(TFFrameEditor& dialog, const std::optional<TQVFrameAnswer>& preset) {
    // Without a preset the chord name and both lists stay empty, and the loops below fill in zeros
    // for them.
    TQVFrameAnswer answer;
    if (preset) {
        answer = *preset;
    } else {
        answer.StringCount = 6;
        answer.FretCount = 24;
        answer.RowCount = 5;
        answer.StartFret = 0;
    }
    // The setters follow the order that the dialog requires of its callers; the counts come before
    // the entries and flags they cover.
    dialog.SetChordBytes(answer.Name);
    dialog.SetStringCount(answer.StringCount);
    dialog.SetFretCount(answer.FretCount);
    dialog.SetStartFret(answer.StartFret);
    for (int s = 0; s < answer.StringCount; ++s) {
        // A preset may list fewer strings than its count says; the missing ones are written as
        // zeros so that no entry of an earlier use remains.
        const std::array<uint8_t, 3> e =
            s < static_cast<int>(answer.Strings.size()) ? answer.Strings[static_cast<size_t>(s)] : std::array<uint8_t, 3>{};
        dialog.SetStringEntry(s, TECFrameEditor::PackStringEntry({e[0], e[1], e[2]}));
    }
    dialog.SetUsedFretCount(answer.RowCount);
    for (int r = 0; r < answer.RowCount; ++r)
        dialog.SetFretFlag(r, r < static_cast<int>(answer.FretFlags.size()) ? answer.FretFlags[static_cast<size_t>(r)] : 0);
    // Comes after the string loop, which would overwrite a tuning made earlier. For a new diagram
    // the loop has written nothing but zeros.
    dialog.FEFrame->EnsureTuning();
}

TQVFrameAnswer FrameEditorAnswer(const TFFrameEditor& dialog) {
    TQVFrameAnswer answer;
    // This is the chord last set or confirmed. Buttons changed since then do not show up here
    // until BBSaveClick has run, whereas the diagram values below are the current ones.
    answer.Name = dialog.ChordBytes();
    answer.StringCount = dialog.GetStringCount();
    answer.FretCount = dialog.GetFretCount();
    answer.RowCount = dialog.GetUsedFretCount();
    answer.StartFret = dialog.GetStartFret();
    for (int s = 0; s < answer.StringCount; ++s) {
        const TECFrameString e = dialog.GetStringEntry(s);
        // The order note, finger, fret is the layout of an entry; FillFrameEditorDialog passes the
        // three bytes on by position.
        answer.Strings.push_back({e.Note, e.Finger, e.Fret});
    }
    for (int r = 0; r < answer.RowCount; ++r) answer.FretFlags.push_back(dialog.GetFretFlag(r));
    return answer;
}

std::optional<TQVFrameAnswer> RunFrameEditor(TFFrameEditor& dialog, const std::optional<TQVFrameAnswer>& preset) {
    FillFrameEditorDialog(dialog, preset);
    // Cancel, Escape and closing the window all end here with no answer. The dialog belongs to the
    // caller and can be run again, because each run fills it anew.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FrameEditorAnswer(dialog);
}


} // namespace qv
