/*
 * Opens the chooser window that belongs to a notes palette button and feeds the user's pick back
 * into the palette. OpenNotesChooser picks the chooser by button name, loads it from the palette's
 * current fields, installs a callback and shows it; the callback then calls the matching "Chosen"
 * method of TFNotes. The tuplet, bracket, grace and drum-style openers take plain values and
 * callbacks instead of a TFNotes, so they can serve other callers too. The tuplet, drum-style and
 * drum-name choosers are reused between openings, while the others are created anew each time. The
 * callbacks that reach the palette hold it through a QPointer, so a pick made after its
 * destruction does nothing.
 */
#include "editor/palettes/noteschoosers.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/piano.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>

namespace qv {

namespace {

// The one tuplet chooser of the palettes and the notes palette's drum-name
// chooser.
QPointer<TFChooseTreole>& SharedTupletChooser() {
    // The QPointer turns null by itself when the window is deleted, so the next opening creates a
    // new chooser instead of using a dangling one. It is returned by reference because the opener
    // stores the new window through it.
    static QPointer<TFChooseTreole> chooser;
    return chooser;
}
QPointer<TFDrumNames>& NotesDrumNameChooser() {
    static QPointer<TFDrumNames> chooser;
    return chooser;
}

void OpenDrumChooser(TFNotes& notes, TECCharButton* button) {
    // A floating chooser stays and is rebuilt; otherwise a new popup.
    TFChooseDrum* chooser = TFChooseDrum::NotesChooser();
    if (!chooser) {
        chooser = new TFChooseDrum(&notes.FDrums);
        TFChooseDrum::SetNotesChooser(chooser);
    }
    QPointer<TFNotes> palette(&notes);
    ShowDrumStyleChooser(*chooser, button, notes.FDrumStyle, [palette](int code) {
        if (palette) palette->DrumStyleChosen(code);
    });
    chooser->FFromNotesPalette = true;
}

void OpenDrumNameChooser(TFNotes& notes, TECCharButton* button) {
    // The names come from the active document's score, so without a document the list would be
    // empty and no chooser is opened.
    if (!notes.ActiveEditor()) return;
    TFDrumNames* chooser = NotesDrumNameChooser();
    if (!chooser) {
        chooser = new TFDrumNames;
        NotesDrumNameChooser() = chooser;
    }
    // The window is reused, so the names of the previous opening must go before the current
    // score's names are added.
    chooser->LBList->clear();
    for (const std::string& name : notes.DrumNameChoices()) chooser->LBList->addItem(QString::fromStdString(name));
    // MatchFixedString compares whole strings without regard to case, so a caption "snare" finds
    // an entry "Snare". When nothing matches, no row is preselected here.
    const auto current = chooser->LBList->findItems(QString::fromStdString(button->Caption()), Qt::MatchFixedString);
    if (!current.isEmpty()) chooser->LBList->setCurrentItem(current.front());
    QPointer<TFNotes> palette(&notes);
    // Both handlers are replaced on each opening, so the reused window reports to the palette that
    // opened it last.
    chooser->OnChoose = [palette](TFDrumNames& sender) {
        if (palette && sender.LBList->currentItem())
            palette->DrumNameChosen(sender.LBList->currentItem()->text().toStdString());
    };
    // Escape releases CBDrumName, so the button does not stay armed without a picked name. The
    // lookup yields nil when the palette is gone, which skips the release.
    chooser->OnEscape = [palette](TFDrumNames&) {
        if (TECCharButton* b = palette ? palette->Button("CBDrumName") : nullptr) b->SetDown(false);
    };
    if (chooser->PopupMode()) chooser->ShowUnder(button);
    else chooser->show();
}

void OpenTupletChooser(TFNotes& notes, TECCharButton* button) {
    QPointer<TFNotes> palette(&notes);
    TFChooseTreole& chooser = ShowTupletChooser(
        button, notes.FTreole, notes.FTreoleBracket,
        [palette](TFChooseTreole& t) {
            if (palette)
                palette->TreoleChosen(t.GetNumber(), t.GetCount(), t.GetBracket(), t.GetFullFormat(), t.GetShowNumber());
        },
        [palette] {
            if (palette) palette->TreoleCleared();
        },
        [palette](QKeyEvent& key) {
            // FormKeyDown takes the code by reference and sets it to 0 when it uses the key, hence
            // the local variable. KeyCode gives 0 for a key without a code, and such keys are not
            // passed on.
            int code = TFNotes::KeyCode(key);
            if (palette && code != 0) palette->FormKeyDown(code, key.modifiers());
        });
    // ShowTupletChooser only takes the number and the bracket, so the other three options are set
    // on the chooser it returns, which is already shown with its handlers in place.
    chooser.SetCount(notes.FTreoleCount);
    chooser.SetFullFormat(notes.FTreoleFormat);
    chooser.SetShowNumber(notes.FTreoleNumber);
}

} // namespace

// Shows the shared tuplet chooser under the button and returns it for further setup. Each call
// overwrites the handlers of the previous caller, so only the latest one hears of changes. The
// changed and cancelled callbacks may be empty, because the wrappers test them before calling.
TFChooseTreole& ShowTupletChooser(QWidget* button, int number, bool bracket,
                                  std::function<void(TFChooseTreole&)> changed, std::function<void()> cancelled,
                                  std::function<void(QKeyEvent&)> paletteKey) {
    TFChooseTreole* chooser = SharedTupletChooser();
    if (!chooser) {
        chooser = new TFChooseTreole;
        SharedTupletChooser() = chooser;
    }
    chooser->SetNumber(number);
    chooser->SetBracket(bracket);
    chooser->OnChange = [changed = std::move(changed)](TFChooseTreole& t) {
        if (changed) changed(t);
    };
    chooser->OnCancel = [cancelled = std::move(cancelled)](TFChooseTreole&) {
        if (cancelled) cancelled();
    };
    chooser->OnPaletteKey = std::move(paletteKey);
    chooser->ShowUnder(button);
    return *chooser;
}

// The kind goes in counted from 0 but comes back counted from 1: kind 0 (round) is preselected as
// 1, and picking curly calls chosen with 3, not 2. Callers must allow for this shift. Codes of 0
// or below are dropped.
void ShowBracketKindChooser(QWidget* button, int kind, std::function<void(int code)> chosen) {
    // No blank button: every pick is a bracket.
    auto* chooser = new TFBracketStyles;
    chooser->Styles[3]->hide();
    chooser->resize(95, chooser->height());
    chooser->SetBracketStyle(kind + 1);
    chooser->OnChoose = [chosen = std::move(chosen)](TFBracketStyles&, int code) {
        if (chosen && code > 0) chosen(code);
    };
    chooser->ShowUnder(button);
}

// With null options the chooser keeps its own initial state. The options are only read during the
// call, so a caller may pass the address of a local variable.
void ShowGraceChooser(QWidget* button, const TQVGraceOptions* options,
                      std::function<void(const TQVGraceOptions&)> changed) {
    auto* chooser = new TFChooseVorschlag;
    if (options) {
        chooser->SetBefore(options->Before);
        chooser->SetShort(options->Short);
        chooser->CBStrike->setChecked(options->Strike);
        chooser->SetSlur(options->Liga);
        chooser->SetDuration(options->Duration);
        chooser->SetSpacing(options->Interval);
    }
    // Installed after the controls are filled, so loading the options cannot reach the caller as a
    // change. Each report carries all six values read afresh from the chooser, not just the
    // altered one.
    chooser->OnChange = [changed = std::move(changed)](TFChooseVorschlag& v) {
        if (!changed) return;
        TQVGraceOptions picked;
        picked.Before = v.GetBefore();
        picked.Short = v.GetShort();
        picked.Strike = v.CBStrike->isChecked();
        picked.Liga = v.GetSlur();
        picked.Duration = v.GetDuration();
        picked.Interval = v.GetSpacing();
        changed(picked);
    };
    chooser->ShowUnder(button);
}

// The caller supplies the chooser, which may already be open as a floating window. The buttons are
// rebuilt before SetDrum so that the selection applies to the current set. A popup is placed under
// the button; a floating chooser is simply shown.
void ShowDrumStyleChooser(TFChooseDrum& chooser, QWidget* button, int code, std::function<void(int code)> chosen) {
    chooser.BuildDrumButtons();
    chooser.SetDrum(code);
    chooser.OnChoose = [chosen = std::move(chosen)](TFChooseDrum&, int picked) {
        if (chosen) chosen(picked);
    };
    if (chooser.PopupMode()) chooser.ShowUnder(button);
    else chooser.show();
}

// The name is both the button's objectName and the key of the chain below. An unknown name returns
// at once, and a button without a branch, such as CBNote4, opens nothing.
void OpenNotesChooser(TFNotes& notes, const std::string& name) {
    TECCharButton* button = notes.Button(name);
    if (!button) return;
    QPointer<TFNotes> palette(&notes);
    if (name == "CBClef") {
        auto* chooser = new TFChooseClef;
        chooser->SetClef(notes.FClef);
        chooser->CBRepeat->setChecked(notes.FRepeatClef);
        chooser->OnChoose = [palette](TFChooseClef&, uint8_t clef, bool repeat) {
            if (palette) palette->ClefChosen(clef, repeat);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBTone") {
        // The key catalogue comes from the document host. The modify options are switched on here,
        // and their mode travels back to ToneChosen together with the tone and its flags.
        auto* chooser = new TFChooseTone(notes.Host().KeyCatalog());
        chooser->ShowModifyOptions(true);
        chooser->SetTone(notes.FTone);
        chooser->SetToneFlags(static_cast<uint8_t>(notes.FToneStyle));
        chooser->SetModifyMode(notes.FToneModify);
        chooser->OnChoose = [palette](TFChooseTone& t) {
            if (palette) palette->ToneChosen(t.GetTone(), t.GetToneFlags(), t.GetModifyMode());
        };
        chooser->ShowUnder(button);
    } else if (name == "CBSize") {
        auto* chooser = new TFChooseSize;
        chooser->SetSize(notes.FSize);
        chooser->SetSizeFlags(notes.FSizeStyle);
        chooser->OnChoose = [palette](TFChooseSize&, int size, int flags) {
            if (palette) palette->SizeChosen(size, flags);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBTempo" || name == "CBBluse") {
        auto* chooser = new TFChooseTempo;
        chooser->SetTempoNote(notes.FTempoNote);
        chooser->SetTempo(notes.FTempoSize);
        chooser->SetTempoDot(notes.FTempoStyle);
        chooser->OnChange = [palette](TFChooseTempo& t) {
            // The dot comes back as style 0 or 1, whatever other value FTempoStyle held before.
            // CBTempo and CBBluse share this chooser and the same three fields.
            if (palette) palette->TempoChosen(t.GetTempoNote(), t.GetTempo(), t.GetTempoDot() ? 1 : 0);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBVorschlag") {
        TQVGraceOptions options;
        options.Before = notes.FVorschlagBefore;
        options.Short = notes.FVorschlagShort;
        options.Strike = notes.FVorschlagStrike;
        options.Liga = notes.FVorschlagLiga;
        options.Duration = notes.FVorschlagDuration;
        options.Interval = notes.FVorschlagInterval;
        ShowGraceChooser(button, &options, [palette](const TQVGraceOptions& o) {
            if (palette) palette->VorschlagChosen(o.Before, o.Short, o.Strike, o.Liga, o.Duration, o.Interval);
        });
    } else if (name == "CBAccolade") {
        auto* chooser = new TFChooseAccolade;
        chooser->SetAccolade(notes.FAccolade);
        chooser->OnChoose = [palette](TFChooseAccolade& a) {
            if (palette) palette->AccoladeChosen(a.GetAccolade());
        };
        chooser->ShowUnder(button);
    } else if (name == "CBMicrotone") {
        auto* chooser = new TFMicrotone;
        chooser->SetMicrotone(notes.FMicroTone);
        chooser->OnChoose = [palette](TFMicrotone&, int code) {
            if (palette) palette->MicroToneChosen(code);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBBracketStyle") {
        // FBracketStyle counts from 0 while BracketChosen expects the chooser's code from 1, so
        // the code is handed over unchanged.
        ShowBracketKindChooser(button, notes.FBracketStyle, [palette](int code) {
            if (palette) palette->BracketChosen(code);
        });
    } else if (name == "CBHeadStyle") {
        auto* chooser = new TFHeadStyles;
        chooser->SetHeadStyle(notes.FHeadStyle);
        chooser->OnChoose = [palette](TFHeadStyles&, int code) {
            if (palette) palette->HeadStyleChosen(code);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBDrumNote") {
        OpenDrumChooser(notes, button);
    } else if (name == "CBDrumName") {
        OpenDrumNameChooser(notes, button);
    } else if (name == "CBTreole") {
        OpenTupletChooser(notes, button);
    } else if (name == "CBMeasurePause") {
        auto* chooser = new TFChooseMeasurePause;
        // Only bit 2 of the style decides the check mark: styles 2 and 3 show it set, 0 and 1
        // clear. The callback returns just that choice as a boolean and leaves the style byte to
        // MeasurePauseChosen.
        chooser->CBView->setChecked((notes.FMeasurePauseStyle & 2) != 0);
        chooser->OnChange = [palette](TFChooseMeasurePause& m) {
            if (palette) palette->MeasurePauseChosen(m.CBView->isChecked());
        };
        chooser->ShowUnder(button);
    }
}

} // namespace qv
