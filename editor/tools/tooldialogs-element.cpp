// The small element dialogs, barre and harmonics as entry dialogs: each is
// made for one showing, filled from the values, run modally and read back
// on OK. A value a dialog cannot show comes back as it went in unless the
// user picked another.
#include "editor/tools/tooldialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "editor/tools/barreharmonics.h"
#include "editor/tools/elementdialogs.h"
#include "playback/dialogs/dialogservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace qv {

namespace {

// Makes the dialog, fills it, runs it and reads it on OK.
template <class TDialog, class TFill, class TRead>
auto RunElementDialog(const TQVToolDialogs& dialogs, TFill fill, TRead read)
    -> std::optional<decltype(read(std::declval<TDialog&>()))> {
    // The dialog lives on the stack for one call, so `read` has to copy out everything the caller
    // needs before it is destroyed. `TDialog` must be constructible from the settings store and a
    // parent widget. The type that `read` returns decides the type inside the optional.
    TDialog dialog(dialogs.DialogStore, dialogs.Parent());
    fill(dialog);
    // Everything but an accepted run gives an empty optional. A caller can therefore tell a
    // cancelled dialog from one confirmed without changes, which returns a full answer.
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return read(dialog);
}

// Passed where there are no values to show: the dialog then opens with whatever its constructor
// set. The generic parameter lets the one lambda serve every dialog type.
constexpr auto NoFill = [](auto&) {};

} // namespace

std::optional<int> TQVToolDialogs::PauseCount(const std::string& label, int minimum, int position) {
    return RunElementDialog<TFPauseCount>(
        *this,
        [&](TFPauseCount& d) {
            // An empty label leaves the dialog in the form its constructor gave it.
            if (!label.empty()) d.SetBraceForm(label);
            // The minimum goes in before the value because a spin box clamps on `setValue`. With
            // minimum 2 and position 1 the box shows 2, and OK returns 2.
            d.UDCount->setMinimum(minimum);
            d.UDCount->setValue(position);
        },
        [](TFPauseCount& d) { return d.UDCount->value(); });
}

std::optional<TQVToneAnswer> TQVToolDialogs::ToneForm(int modify) {
    return RunElementDialog<TFToneForm>(
        *this, [&](TFToneForm& d) { d.SetModifyMode(modify); },
        [&](TFToneForm& d) {
            // A negative mode means that the dialog has no choice to report, so the mode passed in
            // is returned. With `modify` 3 and nothing chosen, the answer is 3 again.
            const int chosen = d.GetModifyMode();
            return TQVToneAnswer{chosen >= 0 ? chosen : modify, d.CBActivePartOnly->isChecked()};
        });
}

std::optional<int> TQVToolDialogs::BluseProperties() {
    return RunElementDialog<TFBluseProperties>(*this, NoFill, [](TFBluseProperties& d) { return d.Kind(); });
}

std::optional<int> TQVToolDialogs::BendProperties(int) {
    return RunElementDialog<TFBendProperties>(*this, NoFill, [](TFBendProperties& d) { return d.UDCount->value(); });
}

std::optional<TQVPartCompositionAnswer> TQVToolDialogs::PartComposition() {
    // The same dialog class serves `VoltaProperties`. Here the active-part box stays in view and
    // its state is part of the answer. The number is free text and travels as UTF-8, not as an
    // integer.
    return RunElementDialog<TFPartComposition>(*this, NoFill, [](TFPartComposition& d) {
        return TQVPartCompositionAnswer{d.UDCount->value(), d.ENumber->text().toStdString(),
                                        d.CBActivePart->isChecked()};
    });
}

std::optional<TQVClefValues> TQVToolDialogs::ClefProperties(const TQVClefValues& values) {
    // Both boxes are set before the run and both are read after it, so an untouched dialog
    // confirmed with OK returns the values it was given.
    return RunElementDialog<TFClefProperties>(
        *this,
        [&](TFClefProperties& d) {
            d.CBRepeat->setChecked(values.Repeat);
            d.CBHideOctave->setChecked(values.HideOctave);
        },
        [](TFClefProperties& d) { return TQVClefValues{d.CBRepeat->isChecked(), d.CBHideOctave->isChecked()}; });
}

std::optional<TQVKeyValues> TQVToolDialogs::ToneEditProperties(const TQVKeyValues& values) {
    return RunElementDialog<TFToneEditProperties>(
        *this,
        [&](TFToneEditProperties& d) {
            d.CBRepeat->setChecked(values.Repeat);
            d.CBBecarreTogether->setChecked(values.BecarreTogether);
        },
        [](TFToneEditProperties& d) {
            // The braces fill the answer by position: repeat first, then the naturals flag. A
            // change to the order of the fields in `TQVKeyValues` has to be followed here.
            return TQVKeyValues{d.CBRepeat->isChecked(), d.CBBecarreTogether->isChecked()};
        });
}

std::optional<TQVRepeatValues> TQVToolDialogs::RepeatProperties(const TQVRepeatValues& values) {
    return RunElementDialog<TFRepeatProperties>(
        *this,
        [&](TFRepeatProperties& d) {
            d.CBBracket->setChecked(values.Bracket);
            d.UDCount->setValue(values.Count);
        },
        [](TFRepeatProperties& d) { return TQVRepeatValues{d.CBBracket->isChecked(), d.UDCount->value()}; });
}

std::optional<TQVVoltaValues> TQVToolDialogs::VoltaProperties(const TQVVoltaValues& values) {
    // Borrows the part composition dialog, since a volta has the same count and number text. The
    // answer type has no field for the active part, so the hidden box is never read.
    return RunElementDialog<TFPartComposition>(
        *this,
        [&](TFPartComposition& d) {
            // Where the volta goes is chosen only when it is inserted.
            d.CBActivePart->hide();
            d.UDCount->setValue(values.Count);
            d.ENumber->setText(QString::fromStdString(values.Number));
        },
        [](TFPartComposition& d) { return TQVVoltaValues{d.UDCount->value(), d.ENumber->text().toStdString()}; });
}

std::optional<TQVAccoladeValues> TQVToolDialogs::AccoladeProperties(const TQVAccoladeValues& values) {
    return RunElementDialog<TFAccoladeProperties>(
        *this, [&](TFAccoladeProperties& d) { d.SetAccolade(values.Accolade); },
        [&](TFAccoladeProperties& d) { return TQVAccoladeValues{d.PressedAccolade().value_or(values.Accolade)}; });
}

std::optional<TQVPageNumberValues> TQVToolDialogs::PageNumberProperties(const TQVPageNumberValues& values) {
    return RunElementDialog<TFPageNumberProperties>(
        *this,
        [&](TFPageNumberProperties& d) {
            d.SetNumberStyle(values.List);
            // Both alignments go in as one number, the vertical one above the two low bits that
            // hold the horizontal one. Vertical 1 and horizontal 2 give 1 * 4 + 2 = 6.
            d.SetAlignment(values.Vertical * 4 + (values.Horizontal & 3));
            d.UDStart->setValue(values.Start);
        },
        [&](TFPageNumberProperties& d) {
            // Style and the two alignments are read as separate indexes, not as the packed number
            // used for filling. Each falls back on its own: a negative index keeps the value
            // passed in, while the other fields still take the user's choice.
            const int style = d.GetNumberStyle();
            const int horizontal = d.RGHorizontal->ItemIndex();
            const int vertical = d.RGVertical->ItemIndex();
            return TQVPageNumberValues{d.UDStart->value(), style >= 0 ? style : values.List,
                                       horizontal >= 0 ? horizontal : values.Horizontal,
                                       vertical >= 0 ? vertical : values.Vertical};
        });
}

std::optional<TQVTupletValues> TQVToolDialogs::TupletProperties(const TQVTupletValues& values) {
    return RunElementDialog<TFTreoleProperties>(
        *this,
        [&](TFTreoleProperties& d) {
            // Three independent settings, each with a setter here and a matching getter in the
            // read step. The getters are listed in the order bracket, full format, number, because
            // the answer is filled by position.
            d.SetBracket(values.Bracket);
            d.SetFullFormat(values.FullFormat);
            d.SetShowNumber(values.Number);
        },
        [](TFTreoleProperties& d) { return TQVTupletValues{d.GetBracket(), d.GetFullFormat(), d.GetShowNumber()}; });
}

std::optional<TQVBarreAnswer> TQVToolDialogs::BarreProperties() {
    // The style is returned still packed, with amount, type and brackets in one number.
    // `BarreItemProperties` below shows the bit layout and takes the same number apart.
    return RunElementDialog<TFBarreProperties>(
        *this, NoFill, [](TFBarreProperties& d) { return TQVBarreAnswer{d.GetFret(), d.GetBarreStyle()}; });
}

std::optional<TQVFlajoletAnswer> TQVToolDialogs::FlajoletProperties() {
    return RunElementDialog<TFFlajoletProperties>(*this, NoFill, [](TFFlajoletProperties& d) {
        // The dialog keeps the continue setting as an integer, and any value but 0 counts as true.
        // The line style is not part of this answer; only `HarmonicProperties` reads it.
        return TQVFlajoletAnswer{d.GetFret(), d.GetContinue() != 0};
    });
}

std::optional<TQVBarreValues> TQVToolDialogs::BarreItemProperties(const TQVBarreValues& values) {
    return RunElementDialog<TFBarreProperties>(
        *this,
        [&](TFBarreProperties& d) {
            d.SetFret(values.Fret);
            // Packs three fields into one style: amount in bits 0 to 3, type in bits 4 and 5,
            // brackets in bit 6. Amount 5, type 2 and brackets give 5 + 32 + 64 = 101 (0x65). The
            // masks stop a larger amount or type from spilling into its neighbour's bits.
            d.SetBarreStyle((values.Amount & 15) | ((values.Type & 3) << 4) | (values.Brackets ? 0x40 : 0));
            d.SetLineStyle(values.LineStyle);
        },
        [](TFBarreProperties& d) {
            // Undoes the packing above and must use the same shifts and masks. 0x65 gives type
            // (0x65 >> 4) & 3 = 2, amount 0x65 & 15 = 5, and brackets true since bit 0x40 is set.
            const int style = d.GetBarreStyle();
            return TQVBarreValues{d.GetFret(), (style >> 4) & 3, style & 15, (style & 0x40) != 0, d.LineStyle()};
        });
}

std::optional<TQVHarmonicValues> TQVToolDialogs::HarmonicProperties(const TQVHarmonicValues& values) {
    return RunElementDialog<TFFlajoletProperties>(
        *this,
        [&](TFFlajoletProperties& d) {
            // A fret without a button on the strip leaves none pressed, and the read step then
            // reports -1. A caller must therefore treat a negative fret as "unchanged" and not
            // store it.
            d.SetFret(values.Fret);
            d.SetContinue(values.Continue ? 1 : 0);
            d.SetLineStyle(values.LineStyle);
        },
        // No button down (a fret the strip lacks): -1, the item keeps its fret.
        [](TFFlajoletProperties& d) {
            return TQVHarmonicValues{d.PressedFret().value_or(-1), d.GetContinue() != 0, d.LineStyle()};
        });
}

} // namespace qv
