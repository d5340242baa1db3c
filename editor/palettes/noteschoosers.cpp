#include "editor/palettes/noteschoosers.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/notes.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>

namespace qv {

namespace {

// The one tuplet and drum-name chooser of the notes palette.
QPointer<TFChooseTreole>& NotesTupletChooser() {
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
    chooser->BuildDrumButtons();
    chooser->SetDrum(notes.FDrumStyle);
    QPointer<TFNotes> palette(&notes);
    chooser->OnChoose = [palette](TFChooseDrum&, int code) {
        if (palette) palette->DrumStyleChosen(code);
    };
    if (chooser->PopupMode()) chooser->ShowUnder(button);
    else chooser->show();
    chooser->FFromNotesPalette = true;
}

void OpenDrumNameChooser(TFNotes& notes, TECCharButton* button) {
    if (!notes.ActiveEditor()) return;
    TFDrumNames* chooser = NotesDrumNameChooser();
    if (!chooser) {
        chooser = new TFDrumNames;
        NotesDrumNameChooser() = chooser;
    }
    chooser->LBList->clear();
    for (const std::string& name : notes.DrumNameChoices()) chooser->LBList->addItem(QString::fromStdString(name));
    const auto current = chooser->LBList->findItems(QString::fromStdString(button->Caption()), Qt::MatchFixedString);
    if (!current.isEmpty()) chooser->LBList->setCurrentItem(current.front());
    QPointer<TFNotes> palette(&notes);
    chooser->OnChoose = [palette](TFDrumNames& sender) {
        if (palette && sender.LBList->currentItem())
            palette->DrumNameChosen(sender.LBList->currentItem()->text().toStdString());
    };
    chooser->OnEscape = [palette](TFDrumNames&) {
        if (TECCharButton* b = palette ? palette->Button("CBDrumName") : nullptr) b->SetDown(false);
    };
    if (chooser->PopupMode()) chooser->ShowUnder(button);
    else chooser->show();
}

void OpenTupletChooser(TFNotes& notes, TECCharButton* button) {
    TFChooseTreole* chooser = NotesTupletChooser();
    if (!chooser) {
        chooser = new TFChooseTreole;
        NotesTupletChooser() = chooser;
    }
    chooser->SetNumber(notes.FTreole);
    chooser->SetCount(notes.FTreoleCount);
    chooser->SetBracket(notes.FTreoleBracket);
    chooser->SetFullFormat(notes.FTreoleFormat);
    chooser->SetShowNumber(notes.FTreoleNumber);
    QPointer<TFNotes> palette(&notes);
    chooser->OnChange = [palette](TFChooseTreole& t) {
        if (palette)
            palette->TreoleChosen(t.GetNumber(), t.GetCount(), t.GetBracket(), t.GetFullFormat(), t.GetShowNumber());
    };
    chooser->OnCancel = [palette](TFChooseTreole&) {
        if (palette) palette->TreoleCleared();
    };
    chooser->ShowUnder(button);
}

} // namespace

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
            if (palette) palette->TempoChosen(t.GetTempoNote(), t.GetTempo(), t.GetTempoDot() ? 1 : 0);
        };
        chooser->ShowUnder(button);
    } else if (name == "CBVorschlag") {
        auto* chooser = new TFChooseVorschlag;
        chooser->SetBefore(notes.FVorschlagBefore);
        chooser->SetShort(notes.FVorschlagShort);
        chooser->CBStrike->setChecked(notes.FVorschlagStrike);
        chooser->SetSlur(notes.FVorschlagLiga);
        chooser->SetDuration(notes.FVorschlagDuration);
        chooser->SetSpacing(notes.FVorschlagInterval);
        chooser->OnChange = [palette](TFChooseVorschlag& v) {
            if (palette)
                palette->VorschlagChosen(v.GetBefore(), v.GetShort(), v.CBStrike->isChecked(), v.GetSlur(),
                                         v.GetDuration(), v.GetSpacing());
        };
        chooser->ShowUnder(button);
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
        // The palette's kinds are the chooser's codes less one; no blank button.
        auto* chooser = new TFBracketStyles;
        chooser->Styles[3]->hide();
        chooser->resize(95, chooser->height());
        chooser->SetBracketStyle(notes.FBracketStyle + 1);
        chooser->OnChoose = [palette](TFBracketStyles&, int code) {
            if (palette && code > 0) palette->BracketChosen(code);
        };
        chooser->ShowUnder(button);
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
        chooser->CBView->setChecked((notes.FMeasurePauseStyle & 2) != 0);
        chooser->OnChange = [palette](TFChooseMeasurePause& m) {
            if (palette) palette->MeasurePauseChosen(m.CBView->isChecked());
        };
        chooser->ShowUnder(button);
    }
}

} // namespace qv
