#include "editor/palettes/entrychoosers.h"

#include "controls/buttons/charbutton.h"
#include "controls/settings/hotkeys.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/entrypalettehost.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/noteschoosers.h"
#include "editor/palettes/piano.h"
#include "editor/palettes/recording.h"

#include <QKeyEvent>
#include <QPointer>

namespace qv {

namespace {

// A new drum chooser over the notes palette's styles whose "Normal" button
// stands for the score's drum map (255). The chooser reads a style's file
// when it first shows it; the list itself stays as it is.
TFChooseDrum* NewDrumMapChooser(const TQVDrumStyles* drums) {
    auto* chooser = new TFChooseDrum(const_cast<TQVDrumStyles*>(drums));
    chooser->ShowNormalButton(true);
    return chooser;
}

// The tuplet chooser of a palette whose answers are TupletChosen(number,
// bracket) and TupletCancelled (by whatever names the palette has them);
// the keys that are not the chooser's go to the palette's key handler as
// the key code it takes.
template <class TPalette, class TChosen, class TCancelled, class TKeyCode>
void OpenTuplet(TPalette& palette, QWidget* button, int number, bool bracket, TChosen chosen, TCancelled cancelled,
                TKeyCode keyCode) {
    QPointer<TPalette> guarded(&palette);
    ShowTupletChooser(
        button, number, bracket,
        [guarded, chosen](TFChooseTreole& t) {
            if (guarded) (guarded->*chosen)(t.GetNumber(), t.GetBracket());
        },
        [guarded, cancelled] {
            if (guarded) (guarded->*cancelled)();
        },
        [guarded, keyCode](QKeyEvent& key) {
            if (guarded) guarded->FormKeyDown(keyCode(key), key.modifiers());
        });
}

// Key codes: the Qt key itself, or the virtual-key code of the keyboard palette.
int QtKey(const QKeyEvent& key) { return key.key(); }
int VirtualKey(const QKeyEvent& key) { return QtKeyToVirtualKey(key.key(), key.modifiers()); }
int RecordingKey(const QKeyEvent& key) { return TFRecording::KeyCode(key.key(), key.modifiers()); }

template <class TPalette> void OpenDrumStyle(TPalette& palette, QWidget* button, const TQVDrumStyles* drums) {
    QPointer<TPalette> guarded(&palette);
    ShowDrumStyleChooser(*NewDrumMapChooser(drums), button, palette.DrumStyle(), [guarded](int code) {
        if (guarded) guarded->DrumChosen(code);
    });
}

} // namespace

void OpenPianoChooser(TFPiano& piano, const std::string& name) {
    TECCharButton* button = piano.Button(name);
    if (!button) return;
    if (name == "CBTreole") {
        // The notes palette's bracket option where there is one.
        bool bracket = piano.TreoleBracket();
        piano.Host().NotesTreoleBracket(bracket);
        OpenTuplet(piano, button, piano.Treole(), bracket, &TFPiano::TreoleChosen, &TFPiano::TreoleCancelled,
                   QtKey);
    } else if (name == "CBDrumNote") {
        OpenDrumStyle(piano, button, piano.Host().NotesDrums());
    } else if (name == "CBVorschlag") {
        // Without the notes palette the chooser keeps its own defaults.
        TQVGraceOptions options;
        const bool notes = piano.GraceOptions(options);
        QPointer<TFPiano> guarded(&piano);
        ShowGraceChooser(button, notes ? &options : nullptr, [guarded](const TQVGraceOptions& picked) {
            if (guarded) guarded->GraceChosen(picked);
        });
    }
}

void OpenKeyboardChooser(TFKeyboard& keyboard, const std::string& name) {
    TECCharButton* button = keyboard.Button(name);
    if (!button) return;
    if (name == "CBTreole") {
        OpenTuplet(keyboard, button, keyboard.Treole(), keyboard.Host().TupletBracket(), &TFKeyboard::TupletChosen,
                   &TFKeyboard::TupletCancelled, VirtualKey);
    } else if (name == "CBBracketStyle") {
        QPointer<TFKeyboard> guarded(&keyboard);
        ShowBracketKindChooser(button, keyboard.BracketStyle(), [guarded](int code) {
            if (guarded) guarded->BracketChosen(code);
        });
    }
}

void OpenRecordingChooser(TFRecording& recording, const std::string& name) {
    TECCharButton* button = recording.Button(name);
    if (!button) return;
    if (name == "CBTreole") {
        OpenTuplet(recording, button, recording.Treole(), recording.Host().TupletBracket(), &TFRecording::TupletChosen,
                   &TFRecording::TupletCancelled,
                   RecordingKey);
    } else if (name == "CBDrumNote") {
        OpenDrumStyle(recording, button, recording.Host().Drums());
    }
}

} // namespace qv
