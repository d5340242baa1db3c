/*
 * Supplies the starting values of a score's settings record and text fonts, and converts line
 * widths between tenths of a millimetre and eighths of a pixel. The pair table ties each width
 * stored as a float to the offset of its rounded integer, so code can walk all pairs in one loop.
 */
#include "model/scoresettings.h"

#include "platform/base/units.h"

namespace qv {

const TQVDerivedWidth ScoreDerivedWidths[9] = {
    {ScoreRec::StaffLineWidth, ScoreRec::StaffLineEighths},
    {ScoreRec::StemWidth, ScoreRec::StemEighths},
    {ScoreRec::BeamWidth, ScoreRec::BeamEighths},
    {ScoreRec::TupletBracketWidth, ScoreRec::TupletBracketEighths},
    {ScoreRec::BeamSpace, ScoreRec::BeamSpaceEighths},
    {ScoreRec::ThinEndLine, ScoreRec::ThinEndLineEighths},
    {ScoreRec::BoldEndLine, ScoreRec::BoldEndLineEighths},
    {ScoreRec::EndLineSpace, ScoreRec::EndLineSpaceEighths},
    {ScoreRec::MeasureLineWidth, ScoreRec::MeasureLineEighths},
};

// Sets the float widths but not the eighths paired with them in ScoreDerivedWidths. Fields not
// named here keep what Clear leaves.
void InitScoreSettings(TQVRecord& r) {
    using namespace ScoreRec;
    // The record needs its full size before any field is set, because the offsets reach up to its
    // last eight bytes.
    r.Resize(Size);
    r.Clear();
    r.SetU8(Optimization, 1);
    r.SetI32(StemLength, 21);
    r.SetU8(Align, 14);
    r.SetU8(AutoJoin, 2);
    r.SetU8(AlignMeasures, 1);
    r.SetU8(AlignStaves, 1);
    r.SetU8(PrintMeasureNumbers, 1);
    r.SetI16(LayoutValue40, 192);
    r.SetU16(EmptyMeasureWidth, 288);
    r.SetI16(BeforeFirstNote, 112);
    r.SetI16(NotesWidth, 256);
    r.SetU16(AfterTimeSignature, 16);
    r.SetU16(AfterClef, 16);
    r.SetI16(AfterKeySignature, 16);
    r.SetI16(AfterLeftBarline, 48);
    r.SetU16(AfterSymbols, 16);
    r.SetU8(StyleFlags, 95);
    r.SetExtended(SystemInterval, 200.0);
    r.SetU8(GraceNotesUseKey, 1);
    r.SetU16(RestOffset, 192);
    r.SetI32(LayoutValue108, 8);
    r.SetDouble(Scale, 100.0);
    r.SetSingle(NoteSpacing, 3.5f);
    r.SetSingle(StaffLineWidth, 2.0f);
    r.SetSingle(StemWidth, 2.0f);
    r.SetSingle(BeamWidth, 8.0f);
    r.SetSingle(TupletBracketWidth, 2.0f);
    r.SetSingle(BeamSpace, 3.5f);
    r.SetSingle(ThinEndLine, 3.0f);
    r.SetSingle(BoldEndLine, 10.0f);
    r.SetSingle(EndLineSpace, 6.0f);
    r.SetSingle(MeasureLineWidth, 3.0f);
    r.SetSingle(LedgerLineWidth, 3.0f);
    r.SetSingle(LedgerLineLength, 6.0f);
    r.SetU8(DrumBeaming, 4);
    r.SetU16(AfterNotes, 16);
    r.SetU16(NoteOffset, 56);
    r.SetU8(MinStemLength, 12);
    r.SetU8(BeamSubGroups, 1);
    r.SetDouble(TabLineDistance, 1.39);
    r.SetDouble(MusicFontFactor, 0.78);
}

uint16_t TenthsToEighths(double tenths) {
    // At 96 pixels per inch a pixel is about 2.646 tenths, so a width of 2.0 gives 6.05 and is
    // stored as 6. The result must fit an unsigned 16-bit value.
    return static_cast<uint16_t>(Round(tenths / (254.0 / PixelsPerInch) * 8.0));
}

// Rounding is not undone: 6 eighths come back as about 1.98, not 2.0.
double EighthsToTenths(double eighths) { return 254.0 / PixelsPerInch * eighths / 8.0; }

std::vector<TQVTextFont> DefaultTextFonts() {
    std::vector<TQVTextFont> fonts(30, TQVTextFont{"Times New Roman", 8});
    fonts[16].Name = "Baskerville Old Face";
    fonts[8].Name = "Book Antiqua";
    fonts[20].Name = "Monotype Corsiva";
    fonts[22].Name = "Monotype Corsiva";
    fonts[11].Name = "Arial Black";
    const std::pair<int, int> sizes[] = {{1, 7},  {2, 14}, {5, 11},  {6, 7},   {7, 6},  {8, 7},  {9, 9}, {11, 7},
                                         {12, 6}, {13, 10}, {15, 10}, {18, 8}, {19, 5}, {20, 9}, {22, 9}};
    // Entries not listed keep 8 points, such as 0 and 16. An index here must stay below 30.
    for (auto [index, size] : sizes) fonts[index].Size = size;
    return fonts;
}

} // namespace qv
