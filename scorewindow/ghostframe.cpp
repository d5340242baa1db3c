// The insertion ghost: note-position feedback, the prototype's frame, the
// crosshair, the attachment connector and the note hint.
#include "scorewindow/window.h"

#include "model/score.h"
#include "render/drawcontext.h"

namespace qv {

void TQVWindow::ShowNoteHint(QPoint, bool) {}
void TQVWindow::DrawToolGhost(TQVCanvas&) {}
void TQVWindow::DrawPrototypeGhost(TQVCanvas&, bool) {}
void TQVWindow::DrawGhostCrosshair(TQVCanvas&) {}
void TQVWindow::DrawAttachConnector(TQVCanvas&, const TQVPixelRect&, const TQVPixelRect&) {}
void TQVWindow::DrawConnectorArrowHead(TQVCanvas&, QPoint, QPoint) {}
// --- glyphs and texts of the ghost -------------------------------------------------

TQVGhostGlyph TQVWindow::GhostGlyph(const TQVGhostFrame& ghost, int fontIndex, uint8_t code, double f) const {
    TQVGhostGlyph glyph;
    glyph.Code = code;
    glyph.Font.Size = ghost.FontSize(f);
    glyph.Font.Color = ghost.Color;
    if (!Score()) return glyph;
    // The page drawing's own font choice: a user symbol font that maps the
    // code (its face, size percent and replacement code), else the score's
    // music font of that index.
    TPageDrawContext ctx;
    ctx.Score = Score();
    ctx.Font = glyph.Font;
    ctx.GlyphChar = code;
    SelectDrawMusicFont(ctx, fontIndex, 100);
    glyph.Font.Name = ctx.Font.Name;
    glyph.Font.Size = ctx.Font.Size;
    glyph.Code = ctx.GlyphChar;
    // The user symbol fonts carry no glyph offsets, flag spacing or flag
    // counts: those stay 0, as on the page.
    glyph.OffsetY = ctx.GlyphOffsetY * ghost.Zoom / 100 / 8;
    glyph.FlagSpacing = ctx.FlagSpacingAdd * ghost.Zoom / 100 / 8;
    glyph.FlagCount = ctx.FlagsInGlyph;
    return glyph;
}

void TQVWindow::WriteGhostGlyph(TQVGhostFrame& ghost, const TQVGhostGlyph& glyph, int x, int y) {
    if (!ghost.Canvas) return;
    TPageDrawContext ctx;
    ctx.Score = Score();
    ctx.Canvas = ctx.Graphics = ghost.Canvas;
    DrawGlyphGP(ctx, glyph.Code, glyph.Font, x, y + glyph.OffsetY, ghost.Color);
}

void TQVWindow::WriteGhostText(TQVGhostFrame& ghost, const TQVFont& font, const std::string& text, int x, int y) {
    if (!ghost.Canvas || text.empty()) return;
    TQVCanvas& canvas = *ghost.Canvas;
    TQVFont f = font;
    f.Color = ghost.Color;
    // The text's cell is not filled: the brush of the ghost stays for its shapes.
    const TQVBrush brush = canvas.Brush();
    canvas.SetBrush(ghost.Color, TQVBrushStyle::Clear);
    canvas.SetFont(f);
    canvas.TextOut(x, y, text);
    canvas.SetBrush(brush);
}

} // namespace qv
