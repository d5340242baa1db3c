// The painters of the glyph buttons. A button drawn by its owner
// (TECCharButton with CustomDraw, OnDrawCharButton) hands its canvas and
// face rectangle to one of these: staff-group braces, clefs, key and time
// signatures in the program's music font, and the pictures of the
// measure-alignment and note-joining buttons from the button image list.
//
// Every painter draws at 96 pixels per inch, grey (clGray) instead of black
// for Shadow, and leaves the canvas's pen, brush, font and clip as it found
// them. Rectangles are a widget's rectangle: L, T its left and top, R and B
// the first column and row outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QRect>

class QObject;

#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/textroutines.h"

namespace qv {

class TECCharButton;
class TECImageList;
class TQVCanvas;
class TQVTones;


namespace painters {

// A font of a button face, antialiased, at 96 pixels per inch.
TQVFont MakeButtonFont(const std::string& name, double size, TQVColor color, bool bold = false,
                       bool italic = false);

// The glyph codes of the music font the painters use.
inline constexpr uint8_t GlyphBrace0 = 0x21;
inline constexpr uint8_t GlyphBrace3 = 0x26;
inline constexpr uint8_t GlyphClefG = 0x22;
inline constexpr uint8_t GlyphClefF = 0x23;
inline constexpr uint8_t GlyphClefC = 0x24;
inline constexpr uint8_t GlyphCommonTime = 0x27;
inline constexpr uint8_t GlyphCutTime = 0x28;
inline constexpr uint8_t GlyphFlat = 64;
inline constexpr uint8_t GlyphSharp = 66;

// The images of the button image list: note joining 0 to 3, measure
// alignment 4 to 6, each 24 x 24.
inline constexpr int ButtonImageSize = 24;
inline constexpr int ButtonImageCount = 7;
// The button image list, drawn by the program (owned by owner when given).
std::unique_ptr<TECImageList> MakeButtonImages(QObject* owner = nullptr);

// The glyph of a key-signature template's accidental kind: 1..5 give
// 64..68, 102..105 give 230..233, 134..139 give 234..239; 0 for any other.
uint8_t TemplateAccidentalGlyph(int kind);

// Brace kinds: 0 and 3 the brace glyphs, 1 a bracket with hooks, 2 a square
// bracket; other kinds draw nothing.
void DrawAccolade(TQVCanvas& canvas, const QRect& rect, int kind, bool shadow);
// A five-line staff (T + 13 to T + 37) with the clef of the kind (0 to 18,
// the clef kinds of the score); other kinds draw the staff only.
void DrawClef(TQVCanvas& canvas, const QRect& rect, int kind, bool shadow);
// A staff whose top line is Offset + (height - 24) / 2 from the canvas's top
// (the rectangle's top is not used), the key's name under it and its
// accidentals. Key 0 to 17 are the built-in keys (0 none, 1 to 7 sharps, 11
// to 17 flats) named from the key-name table, variant bit 0 choosing major
// (0) or minor (1); 20 + i is template i of the key catalog (tones may be
// nil). Keys past the name table and templates past the catalog draw the
// staff only.
void DrawKeySignature(TQVCanvas& canvas, const QRect& rect, int key, uint8_t nameVariant, int offset,
                      bool shadow, const TQVTones* tones);
// Value: numerator in bits 8 to 15, denominator in bits 0 to 7. Style 1
// draws the common-time sign for 1/1, 2/2 and 4/4, style 2 the cut-time
// sign for those and 1/2, 2/4; anything else the two numbers.
void DrawTimeSignature(TQVCanvas& canvas, const QRect& rect, int value, uint8_t style, bool shadow);
// The pictures of the measure-alignment kinds 0 to 2 (images 4 to 6) and the
// note-joining kinds (images 0 to 2, kind 3 and above image 3 with the
// number kind - 1). While the mouse is over the sender and it is not
// pressed, a grey silhouette is drawn one pixel down and right and the image
// one pixel up and left. Enabled: the program's form is enabled (a disabled
// form draws the images greyed). The last argument is kept for the callers
// and changes nothing.
void DrawAlignMeasureButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int kind,
                            int unused, const TECImageList& images, bool enabled);
void DrawBarUnionButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int kind, int unused,
                        const TECImageList& images, bool enabled);

} // namespace painters
} // namespace qv
