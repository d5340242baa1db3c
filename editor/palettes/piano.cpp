// The Piano palette: the form, its buttons, settings, keys and layout.
#include "editor/palettes/piano.h"

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/musickeyboard/musickeyboard.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/document/keyatcursor.h"
#include "editor/palettes/drumstyles.h"
#include "editor/palettes/storedvalues.h"
#include "model/scoretables.h"
#include "model/mark.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/cursorcontext.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <exception>
#include <span>

namespace qv {

namespace {

// FormSection holds the state of the buttons and the layout, PianoSection the drum, tuplet, dot,
// tremolo and keyboard values, NotesSection the tuplet bracket and the grace options. Renaming one
// loses touch with what is already stored under it.
constexpr const char* FormSection = "FPiano";
constexpr const char* PianoSection = "Piano";
constexpr const char* NotesSection = "Notes";
constexpr int ButtonSize = 24;
constexpr int UpDownWidth = 34;

// Semitones of the steps C..B, and the white step of each pitch class.
constexpr int Natural[7] = {0, 2, 4, 5, 7, 9, 11};
// A black key takes the white step below it, so 1 gives 0 and 10 gives 5. SpellFromKey also
// indexes this table by semitones above the tonic, where it yields a scale degree.
constexpr int SharpSteps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
// Degrees by semitones above a minor tonic: 3 and 4 both give 2, the minor and the raised third,
// and 10 and 11 both give 6. SpellFromKey adds one at interval 1, which makes it a lowered second.
constexpr int MinorSteps[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
constexpr bool BlackClass[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The cursor names of the duration positions 0..6, in note and in rest mode.
constexpr const char* NoteCursors[7] = {"KNOTE", "KNOTE2", "KNOTE4", "KNOTE8", "KNOTE16", "KNOTE32", "KNOTE64"};
// TrackMouse indexes both lists with the keyboard's duration position. The stored settings allow 7
// as well, so the bound has to be checked first.
constexpr const char* RestCursors[7] = {"KPAUSE", "KPAUSE2", "KPAUSE4", "KPAUSE8", "KPAUSE16", "KPAUSE32", "KPAUSE64"};

// The score's run-time entry flags, cleared whatever happens.
struct TEntryFlags {
    TQVScore& Score;
    ~TEntryFlags() {
        Score.FInsertSession = false;
        Score.FChordEntry = false;
    }
};

TQVFont MusicFont(double size) {
    TQVFont font;
    font.Name = "Corvant Glyphs";
    font.Size = size;
    return font;
}

} // namespace

void TQVPianoHost::ShowError(const std::string& text) { ShowMessageBlock("Piano", text, 1, 0); }

// --- creation --------------------------------------------------------------------------------

TECCharButton* TFPiano::MakeButton(const std::string& name, const std::string& hint, int group) {
    // PPianoSymbols must exist before the first call; as the parent it also frees the button.
    auto* button = new TECCharButton(PPianoSymbols);
    button->setObjectName(QString::fromStdString(name));
    button->setToolTip(QString::fromStdString(hint));
    button->resize(ButtonSize, ButtonSize);
    button->SetFlat(true);
    // A nonzero group marks a toggle, and Click flips only such buttons. The constructor gives
    // each toggle a number of its own, so no two share a group.
    if (group != 0) {
        button->SetGroupIndex(group);
        button->SetAllowAllUp(true);
    }
    button->OnClick = [this](TECCharButton& sender) { ButtonClicked(sender); };
    // The object name is the key here and also what ButtonClicked and DrawFace compare, so a
    // rename has to reach all of them.
    FButtons[name] = button;
    return button;
}

// Builds the controls, loads the stored state into them and lays them out last. The order matters:
// LoadSettings and SetNoteMode work on controls that must already exist, and ArrangeControls reads
// the visibility that SetNoteMode and UpdateAccidentalButtons have set.
TFPiano::TFPiano(TQVPianoHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FPiano");
    setWindowTitle("Piano");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);

    MKKeyboard = new TECMusicKeyboard(this);
    MKKeyboard->setObjectName("MKKeyboard");
    // These setters run before the change handlers below are attached, so the starting values are
    // not written over the stored ones.
    MKKeyboard->SetOrientation(TKeyboardOrientation::koHorizontal);
    MKKeyboard->SetStyle(msAllStyles);
    MKKeyboard->SetAutoTone(TAutoTone::atDiesis);
    MKKeyboard->SetMaxDuration(8);
    MKKeyboard->SetOffsetOctave(2);
    MKKeyboard->SetMouseTrack(true);
    MKKeyboard->SetCtrlMove(true);
    MKKeyboard->OnKeyClick = [this](TECMusicKeyboard&, int octave, int note, int tone) { KeyClick(octave, note, tone); };
    MKKeyboard->OnTrackMouse = [this](TECMusicKeyboard&, bool keys) { TrackMouse(keys); };
    // FLoading mutes this and the next two handlers while LoadSettings or ResetDefaults sets the
    // keyboard. Otherwise a limit set early in a load could store offsets that have not been read
    // yet.
    MKKeyboard->OnOffsetChanged = [this](TECMusicKeyboard& keyboard) {
        if (FLoading) return;
        Store().WriteRegInteger(PianoSection, "OffsetDuration", keyboard.OffsetDuration());
        Store().WriteRegInteger(PianoSection, "OffsetOctave", keyboard.OffsetOctave());
    };
    MKKeyboard->OnDurationChanged = [this](TECMusicKeyboard& keyboard) {
        if (FLoading) return;
        Store().WriteRegInteger(PianoSection, "DurationPosition", keyboard.DurationPosition());
    };
    // A changed limit also needs a new layout, because in the attached form ArrangeControls places
    // the buttons by the keyboard's required length.
    MKKeyboard->OnMaxChanged = [this](TECMusicKeyboard& keyboard) {
        if (FLoading) return;
        Store().WriteRegInteger(PianoSection, "MaxOffsetDuration", keyboard.MaxOffsetDuration());
        Store().WriteRegInteger(PianoSection, "MaxOffsetOttave", keyboard.MaxOffsetOttave());
        ArrangeControls();
    };

    PPianoSymbols = new QWidget(this);
    PPianoSymbols->setObjectName("PPianoSymbols");
    CBNote = MakeButton("CBNote", "Note <N>", 0);
    CBPause = MakeButton("CBPause", "Rest <P>", 0);
    CBDot = MakeButton("CBDot", "Dot <.>", 1);
    CBLiga = MakeButton("CBLiga", "Slur (Ligature) <L>", 2);
    CBDrumNote = MakeButton("CBDrumNote", "Drum note <M>", 3);
    CBTremolo = MakeButton("CBTremolo", "Tremolo <T>", 4);
    CBTreole = MakeButton("CBTreole", "Duplet, Triplet, Quadruplet .. <J>", 5);
    CBBlankNote = MakeButton("CBBlankNote", "Blank note <K>", 6);
    CBChord = MakeButton("CBChord", "Chord <R>", 7);
    CBBemol = MakeButton("CBBemol", "Flat (Bemol) <S>", 0);
    CBDiesis = MakeButton("CBDiesis", "Sharp (Diesis) <S>", 0);
    CBAutoTone = MakeButton("CBAutoTone", "Auto Sharp (Diesis) / Flat (Bemol) <A>", 8);
    CBUpTone = MakeButton("CBUpTone", "Ascending scale", 0);
    CBDownTone = MakeButton("CBDownTone", "Descending scale", 0);
    CBInscription = MakeButton("CBInscription", "Inscription <N>", 9);
    CBVorschlag = MakeButton("CBVorschlag", "Grace notes <V>", 10);
    // These buttons paint their own face. CBBlankNote and CBInscription are not among them, so
    // DrawFace has no branch for either.
    for (TECCharButton* button : {CBNote, CBPause, CBBemol, CBDiesis, CBDot, CBLiga, CBDrumNote, CBTremolo, CBTreole,
                                  CBChord, CBAutoTone, CBUpTone, CBDownTone, CBVorschlag}) {
        button->SetCustomDraw(true);
        button->OnDrawCharButton = [this](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
            DrawFace(sender, canvas, rect);
        };
    }
    // The extra 10 pixels are the drop part, reported through OnButtonClick to DropClicked.
    // DrawFace takes the same width off its rectangle.
    for (TECCharButton* button : {CBDrumNote, CBTreole, CBVorschlag}) {
        button->resize(ButtonSize + 10, ButtonSize);
        button->SetDropWidth(10);
        button->OnButtonClick = [this](TECCharButton& sender) { DropClicked(sender); };
    }
    UDDot = new QSpinBox(PPianoSymbols);
    UDDot->setObjectName("UDDot");
    // The value counts the dots beyond the first: DrawFace draws value + 1 dots and Enter adds
    // code 45 + value, so 0..2 means one to three dots.
    UDDot->setRange(0, 2);
    UDDot->setFixedSize(UpDownWidth, ButtonSize);
    UDTremolo = new QSpinBox(PPianoSymbols);
    UDTremolo->setObjectName("UDTremolo");
    UDTremolo->setRange(1, 4);
    UDTremolo->setFixedSize(UpDownWidth, ButtonSize);
    CBTremolo->hide();
    UDTremolo->hide();
    CBBlankNote->hide();
    CBInscription->hide();

    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    CBRotate = new TECCharButton(PRotate);
    CBRotate->setObjectName("CBRotate");
    CBRotate->setToolTip("Rotate");
    CBRotate->SetCaption("\xE2\x86\xBB");
    CBRotate->SetFlat(true);
    CBRotate->OnClick = [this](TECCharButton&) { Rotate(); };
    CBAttach = new TECCharButton(PRotate);
    CBAttach->setObjectName("CBAttach");
    CBAttach->setToolTip("Attach");
    CBAttach->SetCaption("\xE2\x96\xA3");
    CBAttach->SetFlat(true);
    CBAttach->OnClick = [this](TECCharButton&) { FHost.SetAttached(true); };

    // The stored state, in this order.
    FButtonAlign = ReadRangedInteger(Store(), FormSection, "ButtonAlign", 0, 1, 0);
    LoadSettings();
    SetKeys("CDEFGAB");
    SetNoteMode(true);
    CBAutoTone->SetDown(Store().ReadRegBool(FormSection, "AutoTone", true));
    FHalfTone = Store().ReadRegBool(FormSection, "HalfTone", true);
    FToneDirection = ReadRangedInteger(Store(), FormSection, "ToneDirection", 0, 1, 0);
    CBChord->SetDown(Store().ReadRegBool(FormSection, "Chord", false));
    // Needs CBAutoTone, FHalfTone and FToneDirection, so it comes after all three have been read.
    UpdateAccidentalButtons();

    // Connected only after LoadSettings, so that reading a stored dot count does not press CBDot:
    // the handler presses it on each change, even while FLoading holds back the store.
    QObject::connect(UDDot, &QSpinBox::valueChanged, this, [this](int value) {
        CBDot->update();
        CBDot->SetDown(true);
        if (!FLoading) Store().WriteRegInteger(PianoSection, "Dot", value);
    });
    QObject::connect(UDTremolo, &QSpinBox::valueChanged, this, [this](int value) {
        CBTremolo->update();
        if (!FLoading) Store().WriteRegInteger(PianoSection, "Tremolo", value);
    });
    ArrangeControls();
}

TFPiano::~TFPiano() = default;

TQVSettingsStore& TFPiano::Store() const { return FHost.Store(); }

void TFPiano::LoadSettings() {
    TQVSettingsStore& store = Store();
    FDrumStyle = ReadRangedInteger(store, PianoSection, "DrumStyle", 0, 255, 0);
    FTreole = ReadRangedInteger(store, PianoSection, "Treole", 2, 32, 3);
    // Set before the first control setter, whose handler would otherwise store the value just
    // read. FDrumStyle and FTreole are plain fields without a handler and need no such cover.
    FLoading = true;
    UDTremolo->setValue(ReadRangedInteger(store, PianoSection, "Tremolo", 1, 4, 1));
    UDDot->setValue(ReadRangedInteger(store, PianoSection, "Dot", 0, 2, 0));
    FTreoleBracket = store.ReadRegBool(NotesSection, "TreoleBracket", true);
    // The limits first, so that the offsets they bound are taken.
    MKKeyboard->SetMaxOffsetDuration(ReadRangedInteger(store, PianoSection, "MaxOffsetDuration", 1, 7, 3));
    MKKeyboard->SetMaxOffsetOttave(ReadRangedInteger(store, PianoSection, "MaxOffsetOttave", 1, 8, 4));
    MKKeyboard->SetOffsetDuration(ReadRangedInteger(store, PianoSection, "OffsetDuration", 0, 7, 2));
    MKKeyboard->SetOffsetOctave(ReadRangedInteger(store, PianoSection, "OffsetOctave", 0, 8, 2));
    MKKeyboard->SetDurationPosition(ReadRangedInteger(store, PianoSection, "DurationPosition", 0, 7, 3));
    FLoading = false;
    // If this runs again after construction, the UDDot handler is connected and a changed count
    // has pressed CBDot, so the button is released at the end.
    CBDot->SetDown(false);
}

void TFPiano::SetKeys(const std::string& letters) {
    // The first character of each note name.
    const QString text = QString::fromStdString(letters);
    // Cut at seven characters, one for each white key of an octave; a shorter string is passed on
    // as it is.
    MKKeyboard->SetKeys(text.left(std::min<qsizetype>(text.size(), 7)).toStdString());
}

// --- buttons ---------------------------------------------------------------------------------

TECCharButton* TFPiano::Button(const std::string& name) const {
    // An unknown name gives null, which Down and Click both check for.
    const auto it = FButtons.find(name);
    return it == FButtons.end() ? nullptr : it->second;
}

bool TFPiano::Down(const std::string& name) const {
    // These two belong to no group and have no pressed state; the mode lives in FNoteMode, so the
    // answer comes from there.
    if (name == "CBNote") return FNoteMode;
    if (name == "CBPause") return !FNoteMode;
    const TECCharButton* button = Button(name);
    return button && button->Down();
}

// Stands in for a mouse click when the button is known by name. A toggle is flipped first, because
// ButtonClicked reads the new state, as for CBAutoTone and CBChord. An unknown name does nothing.
void TFPiano::Click(const std::string& name) {
    TECCharButton* button = Button(name);
    if (!button) return;
    if (button->GroupIndex() != 0) button->SetDown(!button->Down());
    ButtonClicked(*button);
}

// Shows one of the two buttons, the one for the current mode. Storing the mode and laying out
// again are left to the caller.
void TFPiano::SetNoteMode(bool note) {
    FNoteMode = note;
    CBNote->setVisible(note);
    CBPause->setVisible(!note);
}

// Shows one of four buttons: the scale direction (0 up, 1 down) while CBAutoTone is down, else
// flat or sharp by FHalfTone. They share a single slot in the layout, so ArrangeControls has to
// follow.
void TFPiano::UpdateAccidentalButtons() {
    const bool automatic = CBAutoTone->Down();
    CBBemol->setVisible(!automatic && FHalfTone);
    CBDiesis->setVisible(!automatic && !FHalfTone);
    CBUpTone->setVisible(automatic && FToneDirection == 0);
    CBDownTone->setVisible(automatic && FToneDirection == 1);
    CBBemol->setEnabled(!automatic);
    CBDiesis->setEnabled(!automatic);
}

// Common handler of the buttons from MakeButton. It makes the palette the active tool, then acts
// by object name. Buttons without a branch, such as CBDot or CBLiga, need no more than their
// pressed state, which Enter reads at the next key. Standard exceptions end in the host's message
// instead of passing into Qt's event handling.
void TFPiano::ButtonClicked(TECCharButton& button) {
    try {
        FHost.MakeActiveTool();
        const std::string name = button.objectName().toStdString();
        if (name == "CBNote" || name == "CBPause") {
            // The visible button shows the current mode, so a click on it asks for the other:
            // CBPause turns notes on, CBNote turns them off.
            SetNoteMode(name == "CBPause");
            Store().WriteRegBool(FormSection, "NotePause", FNoteMode);
            ArrangeControls();
        } else if (name == "CBBemol" || name == "CBDiesis") {
            // As with the mode, a click on the visible sign flips to the other one; true means
            // flat.
            FHalfTone = !FHalfTone;
            Store().WriteRegBool(FormSection, "HalfTone", FHalfTone);
            UpdateAccidentalButtons();
            ArrangeControls();
        } else if (name == "CBUpTone" || name == "CBDownTone") {
            FToneDirection = 1 - FToneDirection;
            Store().WriteRegInteger(FormSection, "ToneDirection", FToneDirection);
            UpdateAccidentalButtons();
            ArrangeControls();
        } else if (name == "CBAutoTone") {
            // The button has already changed when this runs, so the new Down() is both shown and
            // stored.
            UpdateAccidentalButtons();
            Store().WriteRegBool(FormSection, "AutoTone", CBAutoTone->Down());
            ArrangeControls();
        } else if (name == "CBChord") {
            ChordClicked();
        } else if (name == "CBInscription") {
            ApplyToolState();
        }
    } catch (const std::exception& e) {
        FHost.ShowError(e.what());
    }
}

// While CBChord is down, Enter leaves the cursor in place so that notes gather at one position.
// Releasing the button makes up for it with one advance by the length of the last entry.
void TFPiano::ChordClicked() {
    Store().WriteRegBool(FormSection, "Chord", CBChord->Down());
    if (CBChord->Down()) return;
    // The cursor moves past the chord just built.
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return;
    if (TQVWindow* window = editor->GetActiveWindow()) window->AdvanceCursor(editor->QVScore->FLastDuration);
    // Zeroed so that pressing and releasing the button again, with no entry in between, does not
    // advance by the same length twice.
    editor->QVScore->FLastDuration = 0;
}

void TFPiano::DropClicked(TECCharButton& button) {
    try {
        FHost.MakeActiveTool();
        // The name tells the chooser apart; TreoleChosen, DrumChosen and GraceChosen take over the
        // choice.
        if (OnOpenChooser) OnOpenChooser(*this, button.objectName().toStdString());
    } catch (const std::exception& e) {
        FHost.ShowError(e.what());
    }
}

// A number outside 2..32 keeps the old one, while the bracket is still taken and the button still
// pressed. Enter relies on the range when it packs the number into 16 bits.
void TFPiano::TreoleChosen(int number, bool bracket) {
    if (number >= 2 && number <= 32) FTreole = number;
    // Only the returned flag of the query matters here: true means that the host holds the bracket
    // setting and is given the new one, false that the palette keeps and stores it itself.
    bool notesBracket = false;
    if (FHost.NotesTreoleBracket(notesBracket)) {
        FHost.SetNotesTreoleBracket(bracket);
    } else {
        FTreoleBracket = bracket;
        Store().WriteRegBool(NotesSection, "TreoleBracket", bracket);
    }
    Store().WriteRegInteger(PianoSection, "Treole", FTreole);
    CBTreole->SetDown(true);
    CBTreole->update();
}

void TFPiano::TreoleCancelled() { CBTreole->SetDown(false); }

void TFPiano::DrumChosen(int style) {
    // An invalid style leaves the button as it was. 255 is valid: Enter takes it as the drum map,
    // where staff position and head come from the score's entry.
    if (style < 0 || style > 255) return;
    if (style != FDrumStyle) {
        FDrumStyle = style;
        Store().WriteRegInteger(PianoSection, "DrumStyle", style);
    }
    // Outside the test above, so choosing the current style again writes nothing but still presses
    // the button.
    CBDrumNote->SetDown(true);
    CBDrumNote->update();
}

bool TFPiano::GraceOptions(TQVGraceOptions& options) const { return FHost.NotesGraceOptions(options); }

void TFPiano::GraceChosen(const TQVGraceOptions& options) {
    TQVGraceOptions current;
    // The current options are read only to learn whether the host holds them. If so, the new ones
    // go to the host and to the store; the button is pressed either way.
    if (FHost.NotesGraceOptions(current)) {
        FHost.SetNotesGraceOptions(options);
        FHost.RefreshNotesGraceButton();
        TQVSettingsStore& store = Store();
        store.WriteRegBool(NotesSection, "VorschlagBefore", options.Before);
        store.WriteRegBool(NotesSection, "VorschlagShort", options.Short);
        store.WriteRegBool(NotesSection, "VorschlagStrike", options.Strike);
        store.WriteRegBool(NotesSection, "VorschlagLiga", options.Liga);
        store.WriteRegInteger(NotesSection, "VorschlagDuration", options.Duration);
        store.WriteRegInteger(NotesSection, "VorschlagInterval", options.Interval);
    }
    CBVorschlag->SetDown(true);
    CBVorschlag->update();
}

// --- faces -----------------------------------------------------------------------------------

void TFPiano::DrawFace(TECCharButton& button, TQVCanvas& canvas, const QRect& rect) {
    const std::string name = button.objectName().toStdString();
    const QRect face = rect.adjusted(0, 0, -button.DropWidth(), 0);
    // DrawDrumFace receives the pressed state itself, so the two-pass drawing below is skipped.
    if (&button == CBDrumNote) {
        DrawDrumFace(canvas, face, FDrumStyle, FHost.NotesDrums(), button.Down() || button.IsPressed());
        return;
    }
    const double cx = face.left() + face.width() / 2.0;
    const double cy = face.top() + face.height() / 2.0;
    // Draws the face once in one colour, shifted by d both ways; a pressed button runs it twice. A
    // new face must add d to its coordinates, or its two passes would fall on the same spot.
    auto draw = [&](TQVColor color, double d) {
        canvas.SetPen(color);
        canvas.SetBrush(color);
        if (name == "CBNote" || name == "CBPause" || name == "CBBemol" || name == "CBDiesis") {
            // A music-font glyph about the middle of the face.
            const uint8_t glyph = name == "CBNote" ? 44 : name == "CBPause" ? 77 : name == "CBBemol" ? 64 : 66;
            const double drop = name == "CBNote" ? 7 : name == "CBPause" ? 1 : 4;
            TQVFont font = MusicFont(12);
            font.Color = color;
            canvas.SetFont(font);
            canvas.DrawGlyph(cx - 3 + d, cy + drop + d, glyph);
        } else if (name == "CBDot") {
            const int n = UDDot->value() + 1;
            // Centres n dots 5 wide and 6 apart: three of them take 6 * 2 + 5 = 17 and start 8.5
            // left of the middle.
            const double left = cx - (6.0 * (n - 1) + 5) / 2 + d;
            for (int i = 0; i < n; ++i) canvas.Ellipse(left + 6 * i, cy - 2.5 + d, left + 6 * i + 5, cy + 2.5 + d);
        } else if (name == "CBTremolo") {
            const int n = UDTremolo->value();
            // Strokes lie 4 apart and rise to the right: for n = 2 the first runs from cy - 1 to
            // cy - 5, the second from cy + 3 to cy - 1.
            const double top = cy - 2.0 * n + d;
            canvas.SetPen(color, 2);
            for (int i = 0; i < n; ++i) canvas.Line(cx - 5 + d, top + 4 * i + 3, cx + 5 + d, top + 4 * i - 1);
        } else if (name == "CBTreole") {
            TQVFont font;
            font.Name = "Arial";
            font.Size = 8;
            font.Bold = true;
            font.Color = color;
            canvas.SetFont(font);
            const std::string text = std::to_string(FTreole);
            // Centred by the measured width, since the number has one or two digits. The four
            // lines after it draw the bracket ends on both sides.
            canvas.DrawText(cx - canvas.TextWidth(text) / 2.0 + d, cy + 4 + d, text);
            canvas.Line(face.left() + 3 + d, cy + d, face.left() + 3 + d, cy - 4 + d);
            canvas.Line(face.left() + 3 + d, cy - 4 + d, face.left() + 6 + d, cy - 4 + d);
            canvas.Line(face.right() - 3 + d, cy + d, face.right() - 3 + d, cy - 4 + d);
            canvas.Line(face.right() - 6 + d, cy - 4 + d, face.right() - 3 + d, cy - 4 + d);
        } else if (name == "CBLiga") {
            canvas.Ellipse(cx - 8 + d, cy + 1 + d, cx - 3 + d, cy + 6 + d);
            canvas.Ellipse(cx + 3 + d, cy + 1 + d, cx + 8 + d, cy + 6 + d);
            canvas.SetBrush(color, TQVBrushStyle::Clear);
            canvas.Arc(cx - 7 + d, cy - 6 + d, cx + 7 + d, cy + 2 + d, cx + 7 + d, cy - 2 + d, cx - 7 + d, cy - 2 + d);
        } else if (name == "CBChord") {
            for (int i = 0; i < 3; ++i) canvas.Ellipse(cx - 3 + d, cy + 4 - 5 * i + d, cx + 3 + d, cy + 8 - 5 * i + d);
            canvas.Line(cx + 3 + d, cy + 6 + d, cx + 3 + d, cy - 10 + d);
        } else if (name == "CBAutoTone") {
            canvas.SetFont(MusicFont(10));
            canvas.DrawGlyph(cx - 7 + d, cy + 3 + d, 64);
            canvas.DrawGlyph(cx + 1 + d, cy + 3 + d, 66);
        } else if (name == "CBUpTone" || name == "CBDownTone") {
            // Mirrors the arrow: with -1 the tip lies at cy - 8, above the middle, with 1 at cy +
            // 8, below it.
            const double s = name == "CBUpTone" ? -1 : 1;
            canvas.Line(cx + d, cy - 7 * s + d, cx + d, cy + 7 * s + d);
            canvas.FillPolygon({{cx - 4 + d, cy + 3 * s + d}, {cx + 4 + d, cy + 3 * s + d}, {cx + d, cy + 8 * s + d}});
        } else if (name == "CBVorschlag") {
            canvas.SetFont(MusicFont(10));
            canvas.DrawGlyph(cx - 3 + d, cy + 4 + d, 45);
            TQVGraceOptions options;
            // The stroke also appears when the host has no grace options to give.
            if (!FHost.NotesGraceOptions(options) || options.Strike) canvas.Line(cx - 6 + d, cy + 2 + d, cx + 4 + d, cy - 6 + d);
            canvas.SetBrush(color, TQVBrushStyle::Clear);
            canvas.Arc(cx - 6 + d, cy + 2 + d, cx + 10 + d, cy + 10 + d, cx - 6 + d, cy + 6 + d, cx + 10 + d, cy + 6 + d);
        }
    };
    // Gray goes one pixel down and right first, then black one up and left, so the black lies on
    // top and the gray shows as its shadow.
    if (button.Down() || button.IsPressed()) {
        draw(clGray, 1);
        draw(clBlack, -1);
    } else {
        draw(clBlack, 0);
    }
}

// --- mouse over the keyboard -----------------------------------------------------------------

void TFPiano::SetKeyboardCursor(const std::string& name) {
    // An empty name restores the default cursor and forgets the remembered name, so the next named
    // cursor is loaded anew.
    if (name.empty()) {
        MKKeyboard->unsetCursor();
        FCursorName.clear();
        return;
    }
    // An unchanged name stops here, which spares a load on each mouse report. A name that failed
    // to load is remembered too, and is not tried again until another name or an empty one comes
    // between.
    if (name == FCursorName) return;
    QCursor cursor;
    if (FHost.LoadCursor(name, cursor))
        MKKeyboard->setCursor(cursor);
    else
        MKKeyboard->unsetCursor();
    FCursorName = name;
}

void TFPiano::TrackMouse(bool keys) {
    if (!keys) {
        SetKeyboardCursor("");
        return;
    }
    const int position = MKKeyboard->DurationPosition();
    // At position 7, which has no cursor name, the cursor shown before stays.
    if (position < 0 || position > 6) return;
    SetKeyboardCursor(FNoteMode ? NoteCursors[position] : RestCursors[position]);
}

// --- entry -----------------------------------------------------------------------------------

TFPiano::TSpelling TFPiano::SpellFromKey(int key, int keyCode, bool minor, int toneDirection) {
    // Spells a struck key by its distance from the tonic: the distance gives the degree, degree
    // plus tonic letter the step, and the gap to that natural step the accidental. Key 66 in code
    // 1 major: tonic 7, interval 11, degree 6, letter 4, step 10 % 7 = 3, accidental 6 - 5 = 1,
    // which is F sharp in octave 5.
    const int m = minor ? 9 : 0;
    // Codes below 10 climb by fifths of 7 semitones, codes from 10 by steps of 5: code 1 gives 7
    // (G), code 11 gives 5 (F). Minor lies 9 semitones higher, so code 0 gives A. In the second
    // form the 9 may stand inside the product, as 9 * 5 = 45 leaves 9 again.
    const int tonic = keyCode < 10 ? (7 * keyCode + m) % 12 : ((keyCode - 10 + m) * 5) % 12;
    // The added 12 keeps the difference from going negative when the pitch class lies below the
    // tonic.
    const int interval = (key % 12 + 12 - tonic) % 12;
    // In flat keys a black tonic is named after the letter above: code 12 has tonic 10, and
    // SharpSteps[11] gives 6 for B flat, where SharpSteps[10] would give A. A white tonic such as
    // 5 stays F at index 6. The modulo brings 12 back to 0 for C flat.
    const int tonicLetter = SharpSteps[(keyCode <= 10 ? tonic : tonic + 1) % 12];
    int degree = 0;
    if (!minor) {
        degree = SharpSteps[interval];
        // Moves the degree to the next letter, so that the note is written lowered. In C, semitone
        // 10 becomes B flat in both directions, while 1, 3 and 8 become D, E and A flat only in
        // direction 1. Semitone 6 stays a raised fourth in both.
        if ((toneDirection == 0 && interval == 10) ||
            (toneDirection == 1 && (interval == 1 || interval == 3 || interval == 8 || interval == 10)))
            ++degree;
    } else {
        // Minor has one spelling whatever the direction. Key 68 in A minor has interval 11 and
        // degree 6; with letter 5 that makes step 11 % 7 = 4, G sharp.
        degree = MinorSteps[interval] + (interval == 1 ? 1 : 0);
    }
    TSpelling s;
    s.Step = (degree + tonicLetter) % 7;
    s.Octave = key / 12;
    s.Accidental = key % 12 - Natural[s.Step];
    // When the letter lies across the octave line, the gap is off by 12. Key 60 in code 7 major
    // gets step 6: 0 - 11 = -11 becomes 1, B sharp in octave 4. Key 71 in code 17 major gets step
    // 0: 11 becomes -1, C flat in octave 6.
    if (s.Accidental <= -11) {
        s.Accidental += 12;
        --s.Octave;
    } else if (s.Accidental >= 11) {
        s.Accidental -= 12;
        ++s.Octave;
    }
    return s;
}

// Gives head 0 while the button is up, without drum styles, or for a style beyond their count.
// Otherwise the style is registered in this score and the host's answer is the head.
int TFPiano::GetDrumHeadKind(TFFileEditor& editor) {
    if (!editor.QVScore || !CBDrumNote->Down()) return 0;
    const TQVDrumStyles* drums = FHost.NotesDrums();
    if (!drums || FDrumStyle >= drums->Count()) return 0;
    return FHost.RegisterDrumStyle(*editor.QVScore, FDrumStyle);
}

// Entry point of a struck key. Without a score, or with a locked document, nothing happens and
// nothing is reported. Whatever Enter throws, even a type outside std::exception, becomes a
// message.
void TFPiano::KeyClick(int octave, int note, int tone) {
    try {
        TFFileEditor* editor = FHost.ActiveEditor();
        if (!editor || !editor->QVScore) return;
        if (FHost.DocumentLocked()) return;
        Enter(*editor, octave, note, tone);
    } catch (const std::exception& e) {
        FHost.ShowError(e.what());
    } catch (...) {
        FHost.ShowError("Error inserting the note");
    }
}

// Enters one rest or note at the cursor of the active window: collects the sign codes, spells the
// pitch, inserts, plays the preview and moves the cursor. The dot and slur codes are collected
// before the mode check, so rests get them too. If nothing is inserted, there is no sound and the
// cursor stays.
void TFPiano::Enter(TFFileEditor& editor, int octave, int note, int tone) {
    TQVWindow* window = editor.GetActiveWindow();
    if (!window) return;
    TQVScore& score = *editor.QVScore;
    // Declared before the flags are set, so they are cleared on every early return and on an
    // exception.
    TEntryFlags flags{score};
    score.FInsertSession = true;
    editor.ApplyInsertDefaults();
    TQVEntryOperations& operations = editor.EntryOperations();
    TQVDocumentHost& host = editor.Host();

    std::vector<int> codes;
    if (CBDot->Down()) codes.push_back(45 + UDDot->value());
    if (CBLiga->Down()) codes.push_back(30);
    // Each position halves the length: 0 gives 512, 2 gives 128, 3 gives 64 and 7 gives 4. The
    // position must not exceed 9, or the shift count would be negative.
    const int duration = 1 << (9 - MKKeyboard->DurationPosition());
    const bool chord = CBChord->Down();
    const bool grace = CBVorschlag->Down();
    score.FChordEntry = chord;

    // A note outside 1..7 enters a rest even in note mode; this also keeps the index note - 1
    // below within Natural.
    if (!FNoteMode || note < 1 || note > 7) {
        TQVPresentation presentation;
        host.GetPresentation(46, false, 0, 0, presentation);
        if (!operations.InsertRest(presentation, duration, &codes, 0, 0)) return;
        if (!chord && !grace) window->AdvanceCursor(score.FLastDuration, -1, -1, true);
        return;
    }

    // Counted from the white key plus tone: octave 5, note 1, tone 1 gives 61.
    const int struck = Natural[note - 1] + 12 * octave + tone;
    TQVPresentation presentation;
    host.GetPresentation(45, false, 0, 0, presentation);
    int previewPitch = struck;
    int previewHead = 0;
    TQVNote* made = nullptr;
    if (CBDrumNote->Down() && FDrumStyle == 255) {
        // A drum-map note: the entry's staff position and head.
        int noteOctave = octave, step = note - 1, head = 0;
        const TQVDrumMapEntry* entry = score.GetDrumMapEntry(struck);
        // Positions count white steps from 23: 58 gives v = 35, which is octave 5, step 0. Without
        // an entry, or below 23, the struck white step and head 0 remain.
        if (entry && entry->Position >= 23) {
            const int v = entry->Position - 23;
            noteOctave = v / 7;
            step = v % 7;
            // Style numbers are shifted by 5 to become heads, and 255 passes unchanged. The
            // preview gets the style number without the shift, and the pitch of the new staff
            // position.
            head = entry->StyleIndex == 255 ? 255 : entry->StyleIndex + 5;
            previewHead = entry->StyleIndex;
            previewPitch = Natural[step] + 12 * noteOctave + tone;
        }
        if (CBTremolo->Down()) codes.push_back(143 + UDTremolo->value());
        if (CBBlankNote->Down()) codes.push_back(41);
        made = operations.InsertNote(presentation, noteOctave, step, duration, &codes, 0, static_cast<uint8_t>(head),
                                     false, 0);
    } else {
        int noteOctave = octave, step = note - 1;
        if (CBAutoTone->Down()) {
            int keyCode = 0;
            bool minor = false;
            KeyAtCursor(*window, keyCode, minor);
            const TSpelling s = SpellFromKey(struck, keyCode, minor, FToneDirection);
            noteOctave = s.Octave;
            step = s.Step;
            const int inForce = window->GetAccidentalAtCursor(noteOctave, step);
            // A single sign or natural is written only when it differs from what is in force: if 1
            // is in force, an F sharp gets no code and a plain F gets 54. Double signs are added
            // without that comparison.
            if (s.Accidental <= -2)
                codes.push_back(51);
            else if (s.Accidental == -1 && inForce != -1)
                codes.push_back(50);
            else if (s.Accidental == 0 && inForce != 0)
                codes.push_back(54);
            else if (s.Accidental == 1 && inForce != 1)
                codes.push_back(52);
            else if (s.Accidental >= 2)
                codes.push_back(53);
        } else {
            // With CBAutoTone up the key at the cursor plays no part in the spelling: a black key
            // is its own white key raised, or with FHalfTone the next letter lowered.
            int written = tone;
            if (tone != 0 && FHalfTone) {
                // Respelt as the next letter lowered.
                written = -1;
                // Step 6 is the last letter of an octave, so the next one is step 0 of the octave
                // above.
                if (step == 6) {
                    step = 0;
                    ++noteOctave;
                } else {
                    ++step;
                }
            }
            const int inForce = window->GetAccidentalAtCursor(noteOctave, step);
            if (inForce != written) codes.push_back(written == 0 ? 54 : FHalfTone ? 50 : 52);
        }
        if (CBTremolo->Down()) codes.push_back(143 + UDTremolo->value());
        // One of the two at most: the drum code wins when both buttons are down.
        if (CBDrumNote->Down())
            codes.push_back(40);
        else if (CBBlankNote->Down())
            codes.push_back(41);
        // The tuplet number goes into the high byte: 3 gives 768, and the largest, 32, gives 8192,
        // well within 16 bits.
        const uint16_t tuplet = CBTreole->Down() ? static_cast<uint16_t>(FTreole * 256) : 0;
        if (grace) {
            // A grace note gets a presentation of its own; the tuplet value and the drum head are
            // not passed to it.
            TQVPresentation gracePresentation;
            InitPresentation(0, gracePresentation, 45.0f, 0.0f);
            made = operations.InsertGraceNote(gracePresentation, noteOctave, step, duration, 0, 0, 0, true, &codes, 0, 0,
                                              false);
        } else {
            made = operations.InsertNote(presentation, noteOctave, step, duration, &codes, 0,
                                         static_cast<uint8_t>(GetDrumHeadKind(editor)), false, tuplet);
        }
    }
    if (!made) return;
    if (FHost.PlayPiano())
        editor.PlayPreviewPitch(previewPitch, host.GetPreviewDuration(score.FLastDuration),
                                static_cast<uint8_t>(previewHead), 0);
    // In a chord the cursor waits for ChordClicked; after a grace note it stays too, so the next
    // entry goes in at the same position.
    if (!chord && !grace) window->AdvanceCursor(score.FLastDuration, -1, -1, true);
}

// --- the notes at the cursor -----------------------------------------------------------------

void TFPiano::ShowCursorNotes() {
    // Old marks are cleared only after these checks, so without a score, an active part or a
    // window the keyboard keeps showing what it had.
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore || !editor->QVScore->GetActivePart()) return;
    TQVWindow* window = editor->GetActiveWindow();
    if (!window) return;
    // Zeroed at the start, so slots that are not filled have Key 0 and are skipped below; pitch 0
    // itself is therefore not marked.
    std::array<TQVChordTone, 101> notes{};
    window->GetNotesAtPosition(std::span<TQVChordTone>(notes.data(), 100));
    MKKeyboard->ClearHighlights();
    for (int i = 0; i < 11; ++i) {
        const int pitch = notes[static_cast<size_t>(i)].Key;
        if (pitch <= 0) continue;
        // Pitch 61 marks octave 5, step 0 as black, pitch 60 the same step as white.
        MKKeyboard->HighlightKey(pitch / 12, SharpSteps[pitch % 12], BlackClass[pitch % 12]);
    }
}

void TFPiano::ApplyToolState() {
    if (FLoading) return;
    FHost.SetInsertCursor("");
    if (TFFileEditor* editor = FHost.ActiveEditor(); editor && editor->QVScore) {
        TQVScore& score = *editor->QVScore;
        for (int i = 0; i < score.GetWindowCount(); ++i)
            if (auto* window = dynamic_cast<TQVWindow*>(score.GetWindow(i)))
                window->SetToolTarget(CBInscription->Down() ? 5 : 0);
    }
    // A hidden palette must not draw the focus to itself.
    if (isVisible()) MKKeyboard->setFocus();
}

// Returns the controls to the defaults that LoadSettings falls back on. FLoading keeps the
// handlers of the spin boxes and the keyboard from writing them to the store.
void TFPiano::ResetDefaults() {
    FDrumStyle = 0;
    FTreole = 3;
    FLoading = true;
    UDTremolo->setValue(1);
    MKKeyboard->SetOffsetDuration(2);
    MKKeyboard->SetOffsetOctave(2);
    MKKeyboard->SetDurationPosition(3);
    UDDot->setValue(0);
    FLoading = false;
    // Comes after the spin boxes, because a changed UDDot presses CBDot through its handler even
    // under FLoading.
    for (TECCharButton* button : {CBChord, CBDot, CBLiga, CBBlankNote, CBTreole, CBTremolo, CBDrumNote, CBInscription})
        button->SetDown(false);
    SetNoteMode(true);
    CBAutoTone->SetDown(true);
    UpdateAccidentalButtons();
    ArrangeControls();
}

// --- keys ------------------------------------------------------------------------------------

bool TFPiano::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Routes a key in this order: an open text edit keeps it, cursor and delete keys go to the
    // score window, Ctrl steers the keyboard, letters work the buttons, and what is left goes to
    // the keyboard. True means used up; false lets keyPressEvent pass it to QWidget.
    try {
        TFFileEditor* editor = FHost.ActiveEditor();
        TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
        if (window && window->TextEditItem()) return false;
        const bool ctrl = modifiers & Qt::ControlModifier;
        static constexpr int WindowKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                             Qt::Key_Home, Qt::Key_End,   Qt::Key_Delete, Qt::Key_Backspace};
        const bool windowKey = std::find(std::begin(WindowKeys), std::end(WindowKeys), key) != std::end(WindowKeys);
        if (!ctrl && windowKey && window && !window->hasFocus()) {
            // sendEvent delivers before it returns, so the event can live on the stack. The key
            // counts as used even if the window does not accept it.
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(window, &event);
            return true;
        }
        if (ctrl && !MKKeyboard->hasFocus()) {
            switch (key) {
            case Qt::Key_End: MKKeyboard->SetOctave(8); return true;
            case Qt::Key_Home: MKKeyboard->SetOctave(0); return true;
            case Qt::Key_Left: MKKeyboard->SetOctave(MKKeyboard->Octave() - 1); return true;
            case Qt::Key_Right: MKKeyboard->SetOctave(MKKeyboard->Octave() + 1); return true;
            case Qt::Key_Up: MKKeyboard->SetDurationPosition(MKKeyboard->DurationPosition() + 1); return true;
            case Qt::Key_Down: MKKeyboard->SetDurationPosition(MKKeyboard->DurationPosition() - 1); return true;
            default: break;
            }
        }
        // Stops Alt with a letter from working the buttons; the key travels on instead.
        if (modifiers & Qt::AltModifier) return false;
        auto toggle = [](TECCharButton* button) { button->SetDown(!button->Down()); };
        switch (key) {
        case Qt::Key_Escape:
            CBInscription->SetDown(false);
            ApplyToolState();
            return true;
        case Qt::Key_R:
            toggle(CBChord);
            // The toggle alone would not do: releasing a chord also has to advance the cursor.
            ChordClicked();
            return true;
        case Qt::Key_K:
            toggle(CBAutoTone);
            UpdateAccidentalButtons();
            Store().WriteRegBool(FormSection, "AutoTone", CBAutoTone->Down());
            ArrangeControls();
            return true;
        case Qt::Key_S:
            // Acts on the pair now on show: the scale direction with CBAutoTone down, flat or
            // sharp with it up.
            if (CBAutoTone->Down()) {
                FToneDirection = 1 - FToneDirection;
                Store().WriteRegInteger(FormSection, "ToneDirection", FToneDirection);
            } else {
                FHalfTone = !FHalfTone;
                Store().WriteRegBool(FormSection, "HalfTone", FHalfTone);
            }
            UpdateAccidentalButtons();
            ArrangeControls();
            return true;
        case Qt::Key_N:
        case Qt::Key_P:
            // Unlike a click on the visible button, the key names its mode, so N pressed twice
            // stays on notes.
            SetNoteMode(key == Qt::Key_N);
            Store().WriteRegBool(FormSection, "NotePause", FNoteMode);
            ArrangeControls();
            return true;
        // These six change only the pressed state, which Enter reads at the next key; nothing is
        // stored.
        case Qt::Key_V: toggle(CBVorschlag); return true;
        case Qt::Key_Period: toggle(CBDot); return true;
        case Qt::Key_L: toggle(CBLiga); return true;
        case Qt::Key_T: toggle(CBTremolo); return true;
        case Qt::Key_J: toggle(CBTreole); return true;
        case Qt::Key_M: toggle(CBDrumNote); return true;
        case Qt::Key_I:
            toggle(CBInscription);
            ApplyToolState();
            return true;
        default: break;
        }
        // Letters play keys, digits choose the duration, Space enters a rest.
        // A key the keyboard leaves comes back to the form: not again.
        if (FForwarding) return false;
        // Noted before sending, so that FormKeyUp passes on the release as well.
        FKeyToKeyboard = true;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Qt offers an unaccepted key event to the parent, which is this form, so FormKeyDown can
        // be entered again from inside sendEvent. Without the flag the two would call each other
        // endlessly.
        FForwarding = true;
        QApplication::sendEvent(MKKeyboard, &event);
        FForwarding = false;
        return event.isAccepted();
    } catch (const std::exception& e) {
        FHost.ShowError(e.what());
        return true;
    }
}

void TFPiano::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    if (!FKeyToKeyboard) return;
    if (FForwarding) return;
    // Cleared before sending, so a release that Qt hands back up from the keyboard finds nothing
    // to do.
    FKeyToKeyboard = false;
    QKeyEvent event(QEvent::KeyRelease, key, modifiers);
    FForwarding = true;
    QApplication::sendEvent(MKKeyboard, &event);
    FForwarding = false;
}

void TFPiano::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}

void TFPiano::keyReleaseEvent(QKeyEvent* event) {
    // Qt reports a held key as repeated releases and presses; without this test the keyboard would
    // see the key let go while it is still down.
    if (event->isAutoRepeat()) return;
    FormKeyUp(event->key(), event->modifiers());
}

// --- layout ----------------------------------------------------------------------------------

void TFPiano::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TFPiano::Rotate() {
    // In the attached form the direction follows the host's ToolsVertical and FButtonAlign has no
    // effect, so it is left alone.
    if (FHost.Attached()) return;
    FButtonAlign = 1 - FButtonAlign;
    Store().WriteRegInteger(FormSection, "ButtonAlign", FButtonAlign);
    ArrangeControls();
}

// Places everything for the current size: a grid when attached, else a column for FButtonAlign 1
// or a row for 0. State changes must come first, since mode and visibility decide which buttons
// get a place. isVisibleTo is asked because isVisible is false for each child until the form
// itself is shown, as in the constructor.
void TFPiano::ArrangeControls() {
    const int b = ButtonSize;
    const int u = UpDownWidth;
    const bool attached = FHost.Attached();
    // The visible buttons in their order; the up-downs follow Dot and Tremolo.
    TECCharButton* accidental = CBBemol->isVisibleTo(PPianoSymbols)    ? CBBemol
                                : CBDiesis->isVisibleTo(PPianoSymbols) ? CBDiesis
                                : CBUpTone->isVisibleTo(PPianoSymbols) ? CBUpTone
                                                                       : CBDownTone;
    TECCharButton* mode = FNoteMode ? CBNote : CBPause;
    // CBDot must stay fourth: in the grid that puts it at the start of the second row, where UDDot
    // is placed by fixed coordinates.
    const std::vector<TECCharButton*> buttons = {mode, CBLiga, CBChord, CBDot, CBTreole, CBDrumNote,
                                                 accidental, CBAutoTone, CBVorschlag};
    const int w = width(), h = height();
    if (attached) {
        // A 3 x 3 grid with the dot's up-down beside it.
        const int columns[3] = {0, b + u + 2, 2 * b + 2 * u + 4};
        // Columns start at 0, 60 and 120: 24 for a button, 34 for an up-down and 2 of space.
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->move(columns[i % 3], static_cast<int>(i / 3) * b);
        UDDot->move(b + 1, b);
        CBTremolo->move(columns[2], b);
        UDTremolo->move(columns[2] + b + 1, b);
        // The drop buttons are wider: the grid leaves room for them.
        const QSize panel(3 * b + 2 * u + 14, 3 * b);
        // 3 * 24 + 2 * 34 + 14 = 154 wide: the last column starts at 120 and its drop buttons take
        // 34.
        PPianoSymbols->resize(panel);
        // The buttons follow the end of the keys if the keyboard needs less than its room, else
        // they sit at the far edge: with room for 646 and a required length of 500 they start at
        // 500.
        if (FHost.ToolsVertical()) {
            MKKeyboard->SetOrientation(TKeyboardOrientation::koVertical);
            MKKeyboard->setGeometry(0, 0, w, std::max(0, h - panel.height()));
            PPianoSymbols->move(0, std::min(MKKeyboard->GetRequiredLength(), std::max(0, h - panel.height())));
        } else {
            MKKeyboard->SetOrientation(TKeyboardOrientation::koHorizontal);
            MKKeyboard->setGeometry(0, 0, std::max(0, w - panel.width()), h);
            PPianoSymbols->move(std::min(MKKeyboard->GetRequiredLength(), std::max(0, w - panel.width())), 0);
        }
        PRotate->hide();
    } else if (FButtonAlign == 1) {
        FPreferredSize = QSize(120, 800);
        int y = 0;
        for (TECCharButton* button : buttons) {
            button->move(0, y);
            y += b;
            // The up-down takes a row of its own, so nine buttons make ten rows, 240 high.
            if (button == CBDot) {
                UDDot->move(0, y);
                y += b;
            }
        }
        PPianoSymbols->setGeometry(0, 0, std::max(u, b + 10), y);
        MKKeyboard->SetOrientation(TKeyboardOrientation::koVertical);
        // The Rotate panel keeps the bottom corner.
        MKKeyboard->setGeometry(PPianoSymbols->width() + 2, 0, std::max(0, w - PPianoSymbols->width() - 2),
                                std::max(0, h - 18));
    } else {
        FPreferredSize = QSize(800, 120);
        int x = 0;
        for (TECCharButton* button : buttons) {
            button->move(x, 0);
            // Uses the real width, as the three drop buttons are 34 wide; with the up-down the row
            // comes to 280.
            x += button->width();
            if (button == CBDot) {
                UDDot->move(x, 0);
                x += u;
            }
        }
        PPianoSymbols->setGeometry(0, 0, x, b);
        MKKeyboard->SetOrientation(TKeyboardOrientation::koHorizontal);
        // The Rotate panel keeps the right corner.
        MKKeyboard->setGeometry(0, b + 2, std::max(0, w - 18), std::max(0, h - b - 2));
    }
    if (!attached) {
        // Rotate (and Attach) in the bottom-right corner.
        const bool attach = !FHost.OwnInterface();
        CBAttach->setVisible(attach);
        const bool horizontal = FButtonAlign == 0;
        // With Attach the panel is 16 by 32 in the row layout, the buttons stacked, and 32 by 16
        // in the column layout, side by side. Either way it fits the strip of 18 pixels that the
        // keyboard leaves free.
        const QSize size = attach ? (horizontal ? QSize(16, 32) : QSize(32, 16)) : QSize(16, 16);
        CBRotate->setGeometry(0, 0, 16, 16);
        CBAttach->setGeometry(horizontal ? 0 : 16, horizontal ? 16 : 0, 16, 16);
        PRotate->setGeometry(w - size.width(), h - size.height(), size.width(), size.height());
        PRotate->show();
        // Keeps the panel on top at small sizes, where the controls can overlap.
        PRotate->raise();
    }
    // Called last, when the positions are final. A handler that resizes the form comes back here
    // through resizeEvent.
    if (OnArranged) OnArranged();
}

} // namespace qv
