// The Document properties dialog's "Drum map" page: the score's drum map
// (keys 26 to 87: name, head style, position) in a grid, Update from the
// program's DrumMap.ini; written back only when edited or updated.
#pragma once

#include "model/score.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TECDrumDescription;
class TECFormLanguage;
class TECStringGrid;
class TFChooseDrum;
class TQVBitmapCanvas;
class TQVDocumentHost;
class TQVDrumStyles;
class TQVScore;
class TQVUndoRecord;

class TQVDrumMapPage : public QWidget {
public:
    TQVDrumMapPage(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TQVDrumMapPage() override;
    void Load(TQVScore& score);
    bool Edited() const { return FEdited; }
    // Inside the dialog's step: the map (and the drum styles an Update
    // registered) written, their old state kept in the record.
    void Apply(TQVScore& score, TQVUndoRecord* record);

    // The grid's columns and the keys its rows stand for: row 1 is key 87,
    // row 62 key 26.
    enum TColumn : int { colPitch = 0, colName, colHead, colPos, colUse };
    static int RowOfKey(int key) { return 88 - key; }
    static int KeyOfRow(int row) { return 88 - row; }
    // "C4" for key 60.
    static std::string PitchName(int key);

    // Asks (Yes/No) and, on Yes, fills every row from the program's drum map
    // file, the file's heads (indexes into the notes palette's styles)
    // turned into the score's indexes of those styles, registered by name.
    // Nothing reaches the score before Apply. False when refused or failed.
    bool UpdateFromProgram();
    // A click on a "Use" cell: "1", or "0" when it held "1".
    void ToggleUse(int row);
    // The head a drum-style chooser reported (an index into the notes
    // palette's styles, 255 the standard head) written into a row.
    void SetHeadFromPalette(int row, int paletteIndex);
    // The drum styles the score will have after Apply (its own, then those
    // an Update or a chosen head registered).
    const TQVDrumStyleList& PendingStyles() const { return FStyles; }
    bool Updated() const { return FUpdated; }

    TECStringGrid* SGDrumMap = nullptr;

protected:
    TQVDocumentHost& FHost;
    bool FEdited = false;

private:
    struct TLoadedRow {
        bool HadEntry = false;
        std::array<QString, 4> Cells; // name, head, position, use
    };
    TECFormLanguage* FLanguage = nullptr;
    TQVScore* FScore = nullptr;
    bool FUpdated = false;
    bool FStylesChanged = false;
    bool FLoading = false;
    TQVDrumStyleList FStyles;
    std::vector<TLoadedRow> FLoaded;
    TFChooseDrum* FChooser = nullptr;
    int FChooserRow = -1;

    void ResetRows();
    void SetRow(int row, const std::string& name, int head, int position, bool used);
    // The score's index of a palette style, registered in FStyles by name
    // when missing; 255 for an index outside the palette's list.
    int RegisterPaletteStyle(int paletteIndex);
    // The palette's description of a score style index; nil when none.
    TECDrumDescription* DescriptionOfStyle(int styleIndex) const;
    void OpenHeadChooser(int row);
    void DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect);
    void CellsChanged();
};

} // namespace qv
