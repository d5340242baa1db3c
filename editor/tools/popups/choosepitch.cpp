// The pitch chooser (see choosepitch.h).
#include "editor/tools/popups/choosepitch.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

namespace qv {

namespace {

// Builds a MIDI pitch from two sets of buttons, octaves and notes; the pressed buttons are the
// only store of the pitch. OpenPitchChooser creates the popup, presets it and shows it. A note
// press only changes the buttons, while an octave click runs OctaveClick, which limits the note,
// reports the pitch and closes. SetPitch and OctaveClick both pass through ApplyTopOctaveLimit,
// which keeps the result within 127.
constexpr int NoteWidth = 30;
constexpr int ButtonHeight = 18;
constexpr int OctaveWidth = 140;
constexpr int Border = 2;
// In octave index 10, note 7 gives 10 x 12 + 7 = 127, the highest MIDI pitch; note 8 would give
// 128.
constexpr int TopNote = 7; // G: the highest note of the top octave

TECCharButton* MakeButton(QWidget* parent, const char* prefix, int index, int group, const QRect& rect) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(index));
    button->SetGroupIndex(group);
    button->SetFlat(false);
    button->setGeometry(rect);
    return button;
}

} // namespace

TFChoosePitch::TFChoosePitch() : TQVStylePopup("FChoosePitch", QStringLiteral("Pitch"), true) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ApplyFormSkin(this, 2);
    FLanguage = CreateFormLanguage(this, "FChoosePitch");
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(cream);
    setAutoFillBackground(true);
    const auto& names = PitchNameVariant(2);
    for (int n = 0; n < 12; ++n) {
        // Two columns filled row by row: note 7 lands in column 1, row 3, at x = 2 + 30 = 32 and y
        // = 2 + 54 = 56.
        const QRect rect(Border + (n % 2) * NoteWidth, Border + (n / 2) * ButtonHeight, NoteWidth, ButtonHeight);
        CBNote[static_cast<size_t>(n)] = MakeButton(this, "CBNote", n, 1, rect);
        CBNote[static_cast<size_t>(n)]->SetCaption(names[static_cast<size_t>(n)]);
    }
    for (int o = 0; o < 11; ++o) {
        TECCharButton* button = MakeButton(this, "CBOctave", o, 2, QRect(0, 0, OctaveWidth, ButtonHeight));
        button->SetCaption(std::to_string(o - 1));
        button->setToolTip(QStringLiteral("Octave"));
        // Only the octave buttons get a handler, which is why the note has to be pressed first.
        button->OnClick = [this, o](TECCharButton&) { OctaveClick(o); };
        CBOctave[static_cast<size_t>(o)] = button;
    }
    PlaceOctaves();
    FLanguage->Loaded();
}

void TFChoosePitch::SetPitch(int pitch) {
    // The clamp also keeps the array indexes valid: 127 gives octave 10 and note 7, and 60 gives
    // octave 5 and note 0.
    pitch = std::clamp(pitch, 0, 127);
    CBOctave[static_cast<size_t>(pitch / 12)]->SetDown(true);
    CBNote[static_cast<size_t>(pitch % 12)]->SetDown(true);
    ApplyTopOctaveLimit();
}

int TFChoosePitch::DownIndex(const TECCharButton* const* buttons, int count) const {
    for (int i = 0; i < count; ++i)
        if (buttons[i]->Down()) return i;
    return 0;
}

int TFChoosePitch::GetPitch() const {
    return DownIndex(CBOctave.data(), 11) * 12 + DownIndex(CBNote.data(), 12);
}

void TFChoosePitch::SetOctaveNumbering(int numbering) {
    if (numbering == FNumbering) return;
    // Stored before PlaceOctaves runs, which reads it to decide whether hidden buttons take up a
    // row.
    FNumbering = numbering;
    const int first = numbering == 1 ? 0 : 2;
    CBOctave[0]->setVisible(numbering != 1);
    CBOctave[1]->setVisible(numbering != 1);
    if (numbering != 1) {
        CBOctave[0]->SetCaption("0");
        CBOctave[1]->SetCaption("1");
    }
    for (int o = 2; o <= 10; ++o)
        CBOctave[static_cast<size_t>(o)]->SetCaption(std::to_string(first + o - 2) + " - " +
                                                     FLanguage->GetLanguageString(o - 2));
    PlaceOctaves();
}

void TFChoosePitch::PlaceOctaves() {
    int row = 0;
    for (TECCharButton* button : CBOctave) {
        if (button->isHidden() && FNumbering == 1) continue;
        button->move(Border + 2 * NoteWidth + 4, Border + row++ * ButtonHeight);
    }
    // At least six rows are kept for the twelve notes in two columns. With all eleven octaves
    // shown the form is 208 x 202 pixels.
    setFixedSize(2 * Border + 2 * NoteWidth + 4 + OctaveWidth, 2 * Border + std::max(row, 6) * ButtonHeight);
}

void TFChoosePitch::ApplyTopOctaveLimit() {
    const bool top = CBOctave[10]->Down();
    for (int n = TopNote + 1; n < 12; ++n) CBNote[static_cast<size_t>(n)]->setVisible(!top);
    if (!top) return;
    // The down state goes straight to G from whichever hidden note held it: B in the top octave
    // would be 131 and becomes 127.
    for (int n = 11; n > TopNote; --n) {
        if (!CBNote[static_cast<size_t>(n)]->Down()) continue;
        CBNote[static_cast<size_t>(TopNote)]->SetDown(true);
        break;
    }
}

TFChoosePitch* OpenPitchChooser(QWidget* anchor, const QRect& area, int pitch, int numbering,
                                std::function<void(int pitch)> onPitch) {
    auto* chooser = new TFChoosePitch;
    // Opened from a modal dialog, the popup belongs to it: the dialog's
    // modality would otherwise block the popup's window.
    if (QWidget* modal = QApplication::activeModalWidget()) chooser->setParent(modal, chooser->windowFlags());
    // QRect's right() and bottom() name the last pixel inside, so 1 is added to reach the true
    // edge: x 10 and width 50 give right() 59 and an edge at 60.
    const QPoint corner = anchor->mapToGlobal(QPoint(area.right() + 1, area.bottom() + 1));
    // The width is already final here, since the octave numbering changes only the captions and
    // the height.
    chooser->move(corner.x() - chooser->width(), corner.y());
    chooser->SetOctaveNumbering(numbering);
    chooser->SetPitch(pitch);
    chooser->OnSelect = [onPitch = std::move(onPitch)](QWidget*, int chosen) {
        if (onPitch) onPitch(chosen);
    };
    chooser->show();
    return chooser;
}

void TFChoosePitch::OctaveClick(int octave) {
    CBOctave[static_cast<size_t>(octave)]->SetDown(true);
    // The limit must come before GetPitch, or a hidden note could still be reported. The report
    // precedes close() because closing frees the popup.
    ApplyTopOctaveLimit();
    Select(GetPitch());
    close();
}

} // namespace qv
