// The Design palette's button faces, drawn in code: the tools' figures, the
// text kinds' letters, the style buttons' current values and the alignment
// lines. Under the mouse (not held) a figure is drawn raised: grey one pixel
// right and down, then in its own colour one pixel up and left.
#include "editor/tools/design.h"

#include "controls/buttons/charbutton.h"
#include "editor/shell/painters/painters.h"
#include "editor/tools/popups/stylepopups.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <string>

namespace qv {

namespace {

// Colours are 0x00BBGGRR, so 0x800000 is half-strength blue with no green or red. It inks the
// fill-style and line-width samples in the main pass.
constexpr TQVColor clNavy = 0x800000;

// The letters of the text kinds' faces.
const char* FaceText(const std::string& name) {
    // The captions are UTF-8, so the escaped ones take several bytes for one character: three for
    // CBChar, two for CBCopyright. DrawFace picks the font size from the byte count and has to
    // allow for that.
    static const std::pair<const char*, const char*> texts[] = {
        {"CBExpression", "Ex"}, {"CBLyric", "La"},      {"CBInscription", "In"}, {"CBInstrumentName", "Vl"},
        {"CBText", "T"},        {"CBChar", "\xe2\x99\xaa"}, {"CBTitle", "Ti"},   {"CBCopyright", "\xc2\xa9"},
        {"CBComposer", "Co"},   {"CBPoet", "Po"},       {"CBOLEObject", "OLE"},  {"CBPageNumber", "#1"},
        {"CBPageDate", "1.1"},  {"CBAllPages", "All"},  {"CBCurrentPage", "1"},  {"CBPointDesign", ""},
        {"CBQuickDesign", "Q"}, {"CBMultiplyDesign", "M"}, {"CBToPage", "P"},    {"CBToStaff", "S"},
    };
    // The result points at a string literal in the static table, so it stays valid after the call.
    for (const auto& [button, text] : texts)
        if (name == button) return text;
    // Null means the button has no letters; DrawFace then draws nothing for it in its last branch.
    return nullptr;
}

// An arrow's end shape at (x, y), pointing away from the line by Direction
// (+1 at the right end, -1 at the left).
void EndShape(TQVCanvas& canvas, int shape, double x, double y, int direction) {
    // d leads from the tip back into the line: -1 at the right end, +1 at the left. At the right
    // end shape 1 therefore has its tip at x and its base at x - 7. The ellipse needs min and max
    // because x + d * 6 lies left of x there. Shape 0 and unknown values draw no end.
    const double d = -direction;
    switch (shape) {
    case 1: canvas.Polygon({{x, y}, {x + d * 7, y - 3}, {x + d * 7, y + 3}}); break;
    case 2: canvas.Ellipse(std::min(x, x + d * 6), y - 3, std::max(x, x + d * 6), y + 3); break;
    case 3: canvas.Polygon({{x, y}, {x + d * 4, y - 3}, {x + d * 8, y}, {x + d * 4, y + 3}}); break;
    default: break;
    }
}

} // namespace

// Chooses the figure by the button's object name, so a renamed button loses its face unless the
// name is changed here too. The style buttons read FStyle at each paint, so after a style change a
// repaint is enough to show the new value.
void TFDesign::DrawFace(TECCharButton& button, TQVCanvas& canvas, const QRect& r) {
    const std::string name = button.objectName().toStdString();
    const bool raised = button.IsHot() && !button.IsPressed();
    // Pairs with the Restore at the end. The pen, brush, font and antialiasing set below must not
    // leak into what is drawn later on this canvas, so no branch may return early.
    const int saved = canvas.Save();
    canvas.SetAntialias(true);
    // The rectangle is the face without the drop part.
    const int right = r.right();
    // A face that is not raised skips pass 0 and draws the main figure alone. The grey pass has to
    // come first, since the main figure is painted over it.
    for (int pass = raised ? 0 : 1; pass < 2; ++pass) {
        const double o = raised ? (pass == 0 ? 1 : -1) : 0;
        const TQVColor ink = pass == 0 ? clGray : clBlack;
        // The offset goes into every edge and so into the centre, which lets the branches below
        // place their figures without knowing the pass. QRect's right and bottom are the last
        // pixels inside: a face 24 wide from 0 gives rr = 23 and cx = 11.5.
        const double l = r.left() + o, t = r.top() + o, rr = right + o, b = r.bottom() + o;
        const double cx = (l + rr) / 2.0, cy = (t + b) / 2.0;
        // Pen and brush are set anew in each pass, because several branches change them and the
        // main pass would otherwise inherit the grey pass's choice.
        canvas.SetPen(ink, 1);
        canvas.SetBrush(ink, TQVBrushStyle::Clear);
        // A prefix test: the CBFill buttons share the drawing branch of their outline twins and
        // differ only in this brush, which must be set before the branches.
        const bool fill = name.rfind("CBFill", 0) == 0;
        if (fill) canvas.SetBrush(pass == 0 ? clGray : clSilver);
        if (name == "CBPointDesign") {
            canvas.SetBrush(ink);
            canvas.Polygon({{cx - 4, cy - 7}, {cx - 4, cy + 6}, {cx - 1, cy + 3}, {cx + 2, cy + 8}, {cx + 4, cy + 7},
                            {cx + 1, cy + 2}, {cx + 5, cy + 2}});
        } else if (name == "CBEraseDesign") {
            // White in the main pass, so the body covers the grey figure beneath it instead of
            // letting it show through.
            canvas.SetBrush(pass == 0 ? clGray : clWhite);
            canvas.Polygon({{cx - 7, cy + 2}, {cx - 1, cy - 6}, {cx + 7, cy - 1}, {cx + 1, cy + 7}});
            canvas.Line(cx - 4, cy - 2, cx + 4, cy + 3);
        } else if (name == "CBLine") {
            canvas.Line(l + 5, b - 6, rr - 5, t + 6);
        } else if (name == "CBPointLine") {
            canvas.Line(l + 5, b - 6, rr - 6, t + 7);
            canvas.SetBrush(ink);
            canvas.Polygon({{rr - 5, t + 6}, {rr - 11, t + 8}, {rr - 7, t + 12}});
        } else if (name == "CBRectangle" || name == "CBFillRectangle") {
            canvas.Rectangle(l + 5, t + 7, rr - 5, b - 7);
        } else if (name == "CBEllipse" || name == "CBFillEllipse") {
            canvas.Ellipse(l + 4, t + 7, rr - 4, b - 7);
        } else if (name == "CBArc") {
            canvas.ArcAngles({l + 5, t + 6, rr - 5, b - 4}, 20, 140);
        } else if (name == "CBPie" || name == "CBFillPie") {
            canvas.PieAngles({l + 5, t + 5, rr - 5, b - 5}, 30, 270);
        } else if (name == "CBSegment" || name == "CBFillSegment") {
            canvas.ChordAngles({l + 5, t + 5, rr - 5, b - 5}, 30, 240);
        } else if (name == "CBPolyline") {
            canvas.Polyline({{l + 4, b - 6}, {l + 9, t + 7}, {rr - 9, b - 8}, {rr - 4, t + 6}});
        } else if (name == "CBCurve") {
            canvas.Curve({{l + 4, b - 6}, {l + 9, t + 7}, {rr - 9, b - 8}, {rr - 4, t + 6}});
        } else if (name == "CBImage") {
            canvas.Rectangle(l + 4, t + 6, rr - 4, b - 6);
            canvas.Polyline({{l + 5, b - 8}, {l + 10, t + 12}, {l + 13, b - 10}, {l + 16, t + 13}, {rr - 5, b - 8}});
        } else if (name == "CBGuitarFrame") {
            // Four verticals at l + 6, 10, 14 and 18, matching the horizontals' span of l + 6 to l
            // + 18. The verticals end at b - 6 and meet the last horizontal, t + 18, when b is t +
            // 24.
            for (int i = 0; i < 4; ++i) canvas.Line(l + 6 + i * 4, t + 6, l + 6 + i * 4, b - 6);
            for (int i = 0; i < 4; ++i) canvas.Line(l + 6, t + 6 + i * 4, l + 18, t + 6 + i * 4);
        } else if (name == "CBBrushColor" || name == "CBLineColor") {
            const bool brush = name == "CBBrushColor";
            if (brush) {
                canvas.SetBrush(ink, TQVBrushStyle::DiagCross);
                canvas.Rectangle(cx - 6, t + 3, cx + 6, b - 11);
            } else {
                canvas.SetPen(ink, 2);
                canvas.Line(cx - 6, b - 12, cx + 6, t + 4);
            }
            // The swatch with the current colour belongs to the main pass only. Its grey outline
            // keeps it visible when the colour equals the button's own.
            if (pass == 1) {
                canvas.SetPen(clGray, 1);
                canvas.SetBrush(brush ? FStyle.BrushColor : FStyle.LineColor);
                canvas.Rectangle(l + 2, b - 8, rr - 3, b - 4);
            }
        } else if (name == "CBBrushStyle") {
            canvas.SetPen(pass == 0 ? clGray : clNavy, 1);
            // The stored number is cast straight to the enumeration, so TQVBrushStyle's values
            // must stay in step with the 0..7 of FStyle.BrushStyle.
            canvas.SetBrush(pass == 0 ? clGray : clNavy, static_cast<TQVBrushStyle>(FStyle.BrushStyle));
            canvas.Rectangle(l + 4, t + 5, rr - 4, b - 5);
        } else if (name == "CBLineStyle") {
            // The edges are whole numbers here, an integer plus -1, 0 or 1, so the casts to int
            // lose nothing.
            if (pass == 1) DrawLineStyleSample(canvas, QRect(QPoint(int(l), int(t)), QPoint(int(rr), int(b))), FStyle.LineStyle);
        } else if (name == "CBLineWidth") {
            canvas.SetBrush(pass == 0 ? clGray : clNavy);
            // Centres the bar on cy at its true width: 5 pixels run from cy - 2.5 to cy + 2.5.
            const double top = cy - FStyle.LineWidth / 2.0;
            canvas.FillRect(l + 4, top, rr - 4, top + FStyle.LineWidth);
        } else if (name == "CBPointStyles") {
            canvas.SetBrush(ink);
            canvas.Line(l + 5, cy, rr - 5, cy);
            // The high four bits are the start shape, the low four the end shape. The default 16
            // is 0x10: shape 1 at the left end, nothing at the right.
            EndShape(canvas, (FStyle.PointStyle >> 4) & 0x0F, l + 4, cy, -1);
            EndShape(canvas, FStyle.PointStyle & 0x0F, rr - 4, cy, 1);
        } else if (name.rfind("CBAlign", 0) == 0) {
            // Uneven lengths make the ragged edge visible. A row of length 10 starts at cx - 7 for
            // left, cx - 5 for centre and cx - 3 for right, where it ends at cx + 7 like the
            // others.
            const int lengths[] = {14, 10, 14, 8, 14, 11};
            for (int i = 0; i < 6; ++i) {
                const double y = t + 6 + i * 3;
                const double length = name == "CBAlignFull" ? 14 : lengths[i];
                double x0 = cx - 7;
                if (name == "CBAlignCenter") x0 = cx - length / 2.0;
                if (name == "CBAlignRight") x0 = cx + 7 - length;
                canvas.Line(x0, y, x0 + length, y);
            }
        } else if (name == "CBTextRotate") {
            canvas.Ellipse(cx - 8, cy - 8, cx + 8, cy + 8);
            // Degrees to radians. The sine is subtracted because y grows downwards, so angles turn
            // anticlockwise and 90 points straight up.
            const double a = FStyle.TextRotate * M_PI / 180.0;
            canvas.Line(cx, cy, cx + 7 * std::cos(a), cy - 7 * std::sin(a));
        } else if (name == "CBAttach") {
            canvas.Rectangle(l + 3, t + 3, rr - 3, b - 3);
            canvas.Line(l + 3, t + 5, rr - 3, t + 5);
        } else if (name == "CBRotate") {
            canvas.ArcAngles({l + 3, t + 3, rr - 3, b - 3}, 90, 270);
        } else if (const char* text = FaceText(name)) {
            const std::string caption = text;
            // The size counts bytes: "OLE", "All" and "1.1" get the small font, "Ti" the large
            // one. The three-byte music character is a single sign, so its first byte exempts it
            // from the small size.
            const double size = caption.size() > 2 && caption[0] != '\xe2' ? 7 : 10;
            canvas.SetFont(painters::MakeButtonFont("Arial", size, ink, true, false));
            canvas.TextOut(cx - canvas.TextWidthF(caption) / 2.0, cy - canvas.TextHeight(caption) / 2.0, caption);
            // The underline sets the title texts apart from the other letter faces.
            if (name == "CBTitle" || name == "CBComposer" || name == "CBPoet" || name == "CBCopyright")
                canvas.Line(l + 5, b - 6, rr - 5, b - 6);
        }
    }
    canvas.Restore(saved);
}

} // namespace qv
