// "Save chord" and "Save chord as": the chord of notes selected in the
// active window becomes a new library description, voiced on the root C
// and named as "Calculate chords" names it, which the chord properties
// dialog then completes (library mode) or writes to a chosen file (export
// mode).
#pragma once

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qv {

class TFChordProperties;
class TFFileEditor;
class TQVChordDescription;
class TQVChordLibrary;
class TQVItem;
class TQVSettingsStore;

// A new description ("new": Loaded false) of the chord the notes make: the
// lowest sounding note is the root; every note keeps its interval and
// spelling above it and is moved onto C in the root's octave (an accidental
// mark where the moved note is not natural). The tokens are the chord's name
// after the root. Nil for fewer than two notes.
std::unique_ptr<TQVChordDescription> ChordDescriptionFromNotes(const std::vector<TQVItem*>& notes);

// True when the active window's selection holds the notes of one chord
// (two or more).
bool CanSaveSelectedChord(TFFileEditor* editor);

// Opens the chord properties for the selected chord (see above). Without a
// chord nothing opens and false is returned; otherwise as
// ExecuteChordProperties: true when the chord went into the library.
bool SaveSelectedChord(TFFileEditor* editor, TQVChordLibrary& library, TQVSettingsStore* store, bool exportMode,
                       QWidget* parent = nullptr, const std::function<int(TFChordProperties&)>& exec = nullptr);

} // namespace qv
