// What the score model asks of the libraries above it. The model declares
// these interfaces; the layout engine (qv_layout), the editing operations
// (qv_editing) and the file readers of other formats (qv_interchange)
// implement them and install a factory, so that every score made afterwards
// gets its own instance. A score without them (a headless model test, a tool
// that only reads files) skips those calls, and refuses the other formats.
#pragma once

#include "model/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVItem;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVScoreView;
class TQVStream;
class TQVUndoRecord;
struct TQVCalcItem;

// The layout driver: lays the score out after a change.
class TQVLayoutDriver {
public:
    virtual ~TQVLayoutDriver() = default;
    // Lays the score out from a page (firstColumn..lastColumn of the first
    // piece laid out, -1 for all).
    virtual void RunLayout(int firstPage, int firstColumn, int lastColumn) = 0;
    // Lays out again from the first page of a piece.
    virtual void RelayoutFromPiece(TQVPiece* piece) = 0;
    // Forgets the laid-out pages, so the next layout counts them again.
    virtual void ResetLaidOutPages() = 0;
    // Frees the laid-out pages.
    virtual void ClearLayoutPages() = 0;
    // The layout item that shows an item on a laid-out page (pageIndex
    // outside the laid-out pages: on any page); nil when none shows it.
    virtual TQVCalcItem* FindCalcItem(TQVItem* item, int pageIndex) = 0;
};

// The editing operations the model calls while it changes, loads or undoes.
class TQVEditingServices {
public:
    virtual ~TQVEditingServices() = default;
    // Swing play offsets of the active piece's laid-out columns (the score
    // has already checked that no update batch is open); changed measures
    // are saved into the record (one of kind 18 is opened when it is nil).
    virtual void ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) = 0;
    // The velocity of one note or grace-note group from the dynamics in force.
    virtual void CalcItemVelocity(TQVItem* item) = 0;
    // The velocities of the active piece's notes from a column and tick on;
    // the measures they change in are saved into the record first (none
    // when it is nil).
    virtual void UpdateVelocities(int column, int position, TQVUndoRecord* undoRecord) = 0;
    // A velocity adjusted for a note's head brackets (bits 2-3 of its
    // flags), within 0..127.
    virtual int AdjustVelocity(uint8_t noteFlags, int velocity) = 0;
    // The semitone shift of a key signature for transposition (direction
    // below 0 down, above 0 up, 0 by the key); a free key reads its mark.
    virtual int GetKeyShift(int keyCode, int direction, const TQVItem* keyMark) = 0;
    // The code of a musical term text (the first line); 0 or less when unknown.
    virtual int GetTerm(int kind, const std::vector<std::string>& lines, int& value1, int& value2,
                        std::string& data) = 0;
    // Recomputes the offsets of a slur or tie for a view style.
    virtual void FitLiga(TQVItem* liga, TQVViewStyle viewStyle) = 0;
    // The play effects (ornaments, articulations) of a note or grace-note
    // group; whether a play attribute was set.
    virtual bool CalcEffects(TQVItem* item) { return false; }
    // The play effects of every note and grace-note group of the score.
    virtual void CalcAllEffects() {}
    // The key-signature mark in force at a place of a window's piece.
    virtual TQVItem* GetKeySignatureAtCursor(TQVScoreView& view, int partIndex, int columnIndex, int tick) = 0;
    // The layout-adjustment commands (values in eighths of a layout unit;
    // index -1: the cursor's, or the selection's where the command has one).
    virtual void ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) = 0;
    virtual void ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) = 0;
    virtual void ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) = 0;
    virtual void ChangeMeasureSpace(int value, bool absolute, TQVUndoRecord* record) = 0;
    virtual void ChangeSpaceBefore(int value, bool allowNegative, TQVUndoRecord* record, bool absolute) = 0;
    virtual void SetStaffRowFlags(uint8_t value, uint8_t mask, TQVUndoRecord* record, int index) = 0;
    virtual void ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) = 0;
    // The Add part command: a part after the cursor's part, with a first
    // measure holding a key signature and a treble clef, one staff and one
    // voice; the cursor moves to it. Nil when there is no cursor piece.
    virtual TQVPart* InsertPart() = 0;
    // The computed velocities of every note and grace note of the score from
    // the dynamics in force (loading calls it).
    virtual void CalcAllVelocities() = 0;
};

// The readers of other file formats that the score's load routine hands a
// file to.
class TQVFileImporter {
public:
    virtual ~TQVFileImporter() = default;
    // Reads a MusicXML document from the stream's position to its end into
    // the score, which the caller has cleared and holds in an update batch.
    virtual void LoadFromMusicXML(TQVStream& stream) = 0;
    // Reads a Standard MIDI File (also inside a RIFF "RMID" file) from the
    // stream's position to its end into the score, under the same terms.
    virtual void ImportMIDI(TQVStream& stream) = 0;
    // Reads a Guitar Pro file (versions 1.x to 4.x) from the stream's
    // position into a new piece of the score, which the caller has cleared
    // and holds in an update batch.
    virtual void ReadGuitarPro(TQVStream& stream) = 0;
};

// The writers of other file formats that the score's save and export
// routines hand a stream to.
class TQVFileExporter {
public:
    virtual ~TQVFileExporter() = default;
    // Writes the active piece as a MusicXML document at the stream's position.
    virtual void SaveToMusicXML(TQVStream& stream) = 0;
    // Writes the laid-out score as a Standard MIDI File at the stream's
    // position.
    virtual void ExportMIDI(TQVStream& stream) = 0;
};

using TQVLayoutDriverFactory = std::function<std::unique_ptr<TQVLayoutDriver>(TQVScore&)>;
using TQVEditingServicesFactory = std::function<std::unique_ptr<TQVEditingServices>(TQVScore&)>;
using TQVFileImporterFactory = std::function<std::unique_ptr<TQVFileImporter>(TQVScore&)>;
using TQVFileExporterFactory = std::function<std::unique_ptr<TQVFileExporter>(TQVScore&)>;

// Scores made after these calls get their services from the factories (an
// empty factory: none). The programs install them once at start.
void SetLayoutDriverFactory(TQVLayoutDriverFactory factory);
void SetEditingServicesFactory(TQVEditingServicesFactory factory);
void SetFileImporterFactory(TQVFileImporterFactory factory);
void SetFileExporterFactory(TQVFileExporterFactory factory);

} // namespace qv
