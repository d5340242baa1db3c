// The Record MIDI panel ("Record MIDI"): the options of MIDI recording (real
// time or step entry, metronome, two hands, play along, the quantisation
// duration) and the note options MIDI step entry gives each note (note or
// rest, dots, slur or tie, tuplet, tremolo, drum note, how black keys are
// spelt). The document form's MIDI entry reads the panel through
// TQVPaletteAccess and releases its one-shot buttons after each note.
//
// Values: section "FRecording" (Bounds, ButtonAlign, Active, AutoTone,
// HalfTone, ToneDirection, NotePause) and "Record" (DrumStyle, Treole, Dot,
// Tremolo); the recording options themselves are the program settings'.
#pragma once

#include "editor/document/palette.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

namespace qv {

class TECCharButton;
class TECUpDown;
class TQVEntryPaletteHost;
struct TQVPlaybackHooks;

class TFRecording : public QWidget, public TQVPaletteAccess {
public:
    explicit TFRecording(TQVEntryPaletteHost& host, QWidget* parent = nullptr);
    ~TFRecording() override;

    TECCharButton* Button(const std::string& name) const;
    TECUpDown* UDDot = nullptr;
    TECUpDown* UDTremolo = nullptr;

    // A key of the panel, of the main window while the panel is the active
    // tool, or a duration command of the modulation wheel (a virtual-key
    // code); true when the panel used it.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A Qt key as FormKeyDown takes it (media keys included); 0: none.
    static int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

    // The panel is shown: the recording options from the program settings.
    void FormShow();
    // Enabled and shown buttons for the options.
    void UpdateButtons();
    // The duration buttons' key labels from the hot keys.
    void UpdateDurationKeyLabels();
    // Lays the controls out for the panel's place and takes the size they
    // need.
    void ArrangeControls();
    QSize PreferredSize() const { return FPreferred; }
    // Floating only: the other arrangement, stored as ButtonAlign.
    void Rotate();
    int ButtonAlign() const { return FButtonAlign; }

    // The number of dots (the up-down's position + 1).
    int GetDotCount() const;
    // Note or rest mode.
    bool NoteMode() const { return FNoteMode; }
    void SetNoteMode(bool note);
    // A duration button by the mouse or a key: pressed and applied.
    void PressDuration(const std::string& button);
    // A rest of the recording duration at the cursor (step entry only).
    void StepRest();
    int DrumStyle() const { return FDrumStyle; }
    int Treole() const { return FTreole; }
    bool HalfTone() const { return FHalfTone; }
    int ToneDirection() const { return FToneDirection; }

    // The program behind the panel (the choosers read the notes palette's
    // options through it).
    TQVEntryPaletteHost& Host() const { return FHost; }

    // The choosers: OnOpenChooser opens the one of "CBTreole" or
    // "CBDrumNote" (nothing while unset); they answer through these.
    std::function<void(TFRecording&, const std::string& button)> OnOpenChooser;
    void TupletChosen(int count, bool bracket);
    void TupletCancelled();
    // A drum style index of the notes palette's list, or 255: the score's
    // drum map.
    void DrumChosen(int style);

    // --- what the document forms read ----------------------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkOther; }
    bool Down(const std::string& name) override;
    int Value(const std::string& name) override;
    void Click(const std::string& name) override;
    std::string Caption(const std::string& name) override;
    // After each entered note or chord: Dot, slur, Tremolo and Tuplet up.
    void ReleaseButtons(const std::string& except, int mode) override;
    int GetTremolo() override;

    // The window follows the record position: Active down in real-time
    // recording. In step entry the cursor is where the notes go, and the
    // record position stays where the recording started.
    bool FollowsRecording();

private:
    TECCharButton* MakeButton(const std::string& name, const std::string& hint, int group);
    void ButtonClick(const std::string& name);
    void Toggle(const std::string& name);
    void ApplyOption(const std::string& name);
    void DurationStep(bool longer);
    void StoreBool(const char* section, const char* name, bool value);
    void StoreInteger(const char* section, const char* name, int value);

    TQVEntryPaletteHost& FHost;
    std::map<std::string, TECCharButton*> FButtons;
    int FDrumStyle = 0;
    int FTreole = 3;
    int FButtonAlign = 0;
    bool FHalfTone = true;
    int FToneDirection = 0;
    bool FNoteMode = true;
    bool FLoading = true;
    QSize FPreferred;
};

// Binds playback's recording hooks to the panel: its key handler (also the
// modulation wheel's note values) and whether the window follows the record
// position.
void ConnectRecordingHooks(TQVPlaybackHooks& hooks, TFRecording& panel);

} // namespace qv
