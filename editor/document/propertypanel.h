// The rows of the document form's property panel: how each property id of
// the items is captioned, grouped, edited and shown, and the painters the
// grid and the choosers' popup list share for values that are not text.
#pragma once

#include "controls/grids/propertyview.h"

#include <QRect>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace qv {

// How a row shows its value.
enum class TQVPropertyShow : uint8_t {
    Value,      // the value as the item gives it
    Hidden,     // a check box "Hidden" over a value that says "visible"
    Length,     // eighths of a score unit, in the page unit
    Colour,     // a swatch
    MusicFont,  // the caption of a music-font entry
    FontName,   // the text; empty shows "(none)"
    List,       // the entry at the value's index
    YesNo,      // first entry for true, second for false
    Alignment,  // 0 left, 1 right, anything else centre
    NoteLetter, // one of the seven note letters
    LineStyle,  // a line sample
    FillStyle,  // a fill sample
    HeadStyle,  // a note-head glyph
    NoteValue,  // a note-value glyph
    Bracket,    // "( )", "[ ]", "{ }"
};

struct TQVPropertyRow {
    uint8_t Id = 0;
    // The plain caption: a text number of the form, or Literal when it is 0.
    int Caption = 0;
    const char* Literal = nullptr;
    // The caption under a group row (0: the plain one) and the group's text
    // number (0: never grouped).
    int GroupCaption = 0;
    int Group = 0;
    TPropEditType EditType = etNone;
    TPropEditStyle EditStyle = esReadOnly;
    bool ChooseOnly = false;
    TQVPropertyShow Show = TQVPropertyShow::Value;
    // The text numbers of a list's entries, in order.
    std::vector<int> Entries;
};

// The row of a property id; nil for an id the panel does not show.
const TQVPropertyRow* FindPropertyRow(int id);

// The ids whose row text is written back as the index of its list entry,
// and those written back as "the first entry".
bool IsListIndexProperty(int id);
bool IsYesNoProperty(int id);

// The values a chooser offers for a row, in order (line styles 0..6, fill
// styles 0..7, note values 512..4, brackets 0..3, the standard heads 0..4
// and then one per drum head).
std::vector<int> ChooserValues(TQVPropertyShow show, int drumHeadCount);

// Painters of the values that are not text, into a cell rectangle. A
// colour is 0x00BBGGRR; a style or glyph value outside its range draws
// nothing (a sample falls back to the solid style). DrumHeads: the glyphs
// of the notes palette's drum heads (style 5 + i draws entry i).
void PaintColourSwatch(QPainter& painter, const QRect& cell, const QVariant& value);
void PaintLineSample(QPainter& painter, const QRect& cell, const QVariant& value);
void PaintFillSample(QPainter& painter, const QRect& cell, const QVariant& value);
void PaintHeadGlyph(QPainter& painter, const QRect& cell, const QVariant& value,
                    const std::vector<std::string>& drumHeads);
void PaintNoteValueGlyph(QPainter& painter, const QRect& cell, const QVariant& value);
void PaintBracketText(QPainter& painter, const QRect& cell, const QVariant& value);
// The painter of a row kind; false for kinds the grid writes as text.
bool PaintPropertyValue(QPainter& painter, TQVPropertyShow show, const QRect& cell, const QVariant& value,
                        const std::vector<std::string>& drumHeads);

// The face of the music glyphs the panel draws.
constexpr const char* PanelGlyphFace = "Corvant Glyphs";

} // namespace qv
