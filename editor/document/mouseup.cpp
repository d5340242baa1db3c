// A release over the score window places what the design palette places by
// a click (texts, titles, music symbols, pictures, page marks, lyrics,
// names, chord diagrams) and the notes palette's musical insertions. The
// design palette then goes back to its Point tool, after the window has
// released a dragged line or shape.
#include "editor/document/fileeditor.h"

#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "editor/document/entrydialogs.h"
#include "editor/document/entryoperations.h"
#include "editor/document/mousesettings.h"
#include "editor/document/palette.h"
#include "model/itemtypes.h"
#include "platform/graphics/picture.h"
#include "scorewindow/window.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace qv {

namespace {

// The page texts the design palette places: button, the attach mode they
// set (-1 unchanged), presentation style, text kind and flags.
struct TPageText {
    const char* Button;
    int AttachMode;
    int Style;
    uint8_t Kind;
    uint8_t Flags;
};
constexpr int KeepAttachMode = -1;
constexpr TPageText PageTexts[] = {
    {"CBTitle", 2, 1, 1, 16},
    {"CBComposer", 2, 3, 3, 32},
    {"CBPoet", 2, 2, 4, 0},
    {"CBCopyright", 0, 47, 5, 16},
    {"CBText", KeepAttachMode, 0, 0, 0},
};
// Flags the InvertText setting adds to texts and to lyric-like items.
constexpr uint8_t InvertedText = 40, InvertedLyric = 8;
// Attach modes of new page objects.
constexpr uint8_t AttachToStaff = 1;
// The presentation styles of the other objects.
constexpr int LyricStyle = 4, ExpressionStyle = 5, NameStyle = 10, PageMarkStyle = 8;
// Offsets above the mouse of inscriptions and names (eighths).
constexpr int InscriptionRaise = 128, NameRaise = 80;
// The tools whose objects are anchored to the cursor under attach mode 1.
constexpr const char* AnchoredTools[] = {"CBTitle", "CBComposer", "CBPoet",  "CBCopyright",
                                         "CBText",  "CBChar",     "CBImage", "CBGuitarFrame"};
// Picture sizes are kept in eighths, in 16-bit fields.
constexpr int SizeEighths = 8;

// The two music fonts' faces, as the text of a symbol takes them.
constexpr const char* MusicFace = "Corvant Glyphs";
constexpr const char* JazzMusicFace = "Corvant Glyphs Jazz";

// A page mark's flag byte for a number style or date format of the popups:
// the style in bits 4-7, no page total (bits 0-1).
uint8_t StyleFlags(int style) {
    return static_cast<uint8_t>(std::clamp(style, 0, 15) << 4);
}

int HeldToSize(int pixels) {
    const int64_t eighths = static_cast<int64_t>(pixels) * SizeEighths;
    return static_cast<int>(std::clamp<int64_t>(eighths, 0, UINT16_MAX));
}

} // namespace

void TFFileEditor::QVWindowMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // What a press on the rulers or the status bar began is the window's
    // own (a marker drag, a status button): nothing is placed.
    if (TQVWindow* window = GetActiveWindow(); window && OnRulerOrStatus(*window)) return;
    TQVPaletteAccess* palette = FHost.GetActiveTool();
    if (!palette) return;
    if (palette->Kind() == TQVPaletteKind::pkNotes) {
        TQVWindow* window = GetActiveWindow();
        if (!window || (button == Qt::LeftButton && NotesConnectionClick(*palette, *window, x, y))) return;
        if (!palette->Down("CBInserted")) return;
        const QPoint at = window->ClientToPageUnits(QPoint(x, y), window->FCursorPage);
        EntryOperations().InsertSeparatePiece(at.x(), at.y());
        return;
    }
    if (palette->Kind() != TQVPaletteKind::pkDesign) return;
    // Back to Point in every case, also after a cancelled dialog or an
    // error; the window's own release of a drag tool comes first.
    QueueDesignPoint();
    if (TQVWindow* window = GetActiveWindow()) DesignRelease(*palette, *window, x, y);
}

void TFFileEditor::QueueDesignPoint() {
    QPointer<TFFileEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->Guarded([&] {
            TQVPaletteAccess* palette = self->FHost.GetActiveTool();
            if (palette && palette->Kind() == TQVPaletteKind::pkDesign) palette->Click("CBPointDesign");
        });
    });
}

void TFFileEditor::DesignRelease(TQVPaletteAccess& palette, TQVWindow& window, int x, int y) {
    TQVScore& score = *QVScore;
    // Where the object goes follows the palette's attach mode as it is now:
    // the drawing tools arm no prototype, so nothing else has refreshed the
    // score's mode since the last text tool set it. The window's release of
    // a dragged shape comes after this and reads the same mode.
    ApplyInsertDefaults();
    TQVEntryOperations& entry = EntryOperations();
    TQVEntryDialogs& dialogs = FHost.EntryDialogs();
    // An object attached to the staff goes to the staff and measure under
    // the mouse (the drawing tools leave the cursor where it was at the
    // press); other objects keep the cursor.
    const bool placing = std::any_of(std::begin(AnchoredTools), std::end(AnchoredTools),
                                     [&](const char* button) { return palette.Down(button); });
    const QPoint pagePoint = placing && score.FAttachMode == AttachToStaff
                                 ? window.PlaceCursorAt(QPoint(x, y))
                                 : window.ClientToPageUnits(QPoint(x, y), window.FCursorPage);
    // The page point, as offsets from the cursor when anchored.
    auto point = [&](bool anchored) {
        TQVPoint p{pagePoint.x(), pagePoint.y()};
        return anchored ? window.PageToCursorAnchor(p) : p;
    };
    auto presentation = [&](int style, bool coordinated, float px, float py) {
        TQVPresentation result;
        FHost.GetPresentation(style, coordinated, px, py, result);
        return result;
    };
    const bool invert = ProgramSettingOn(FHost, &TQVSettingsValues::InvertText, false);
    const uint32_t color = FHost.TextColor();
    const bool quick = palette.Quick();

    const auto* text = std::find_if(std::begin(PageTexts), std::end(PageTexts),
                                    [&](const TPageText& t) { return palette.Down(t.Button); });
    if (text != std::end(PageTexts)) {
        window.FToolKind = 0;
        const TQVPoint at = point(score.FAttachMode > 0);
        if (text->AttachMode != KeepAttachMode) score.FAttachMode = static_cast<uint8_t>(text->AttachMode);
        entry.InsertTextObject(presentation(text->Style, false, at.X, at.Y), text->Kind, {std::string()}, color,
                               static_cast<uint8_t>(text->Flags | (invert ? InvertedText : 0)));
    } else if (palette.Down("CBChar")) {
        const std::optional<std::string> symbol = dialogs.CharProperties();
        if (!symbol) return;
        const TQVPoint at = point(score.FAttachMode > 0);
        TQVPresentation style = presentation(0, false, at.X, at.Y);
        // The symbol is a text in the music font's face.
        const bool jazz = FHost.ProgramSettings() && FHost.ProgramSettings()->Values().NoteStyle == 1;
        style.FontName = jazz ? JazzMusicFace : MusicFace;
        style.UseFontStyle = 0;
        entry.InsertTextObject(style, 0, {*symbol}, color, 0);
    } else if (palette.Down("CBImage")) {
        const std::optional<TQVImageAnswer> image = dialogs.ImageProperties();
        if (!image || !image->Picture) return;
        const TQVPoint at = point(score.FAttachMode == AttachToStaff);
        entry.InsertImage(at.X, at.Y, HeldToSize(image->Width), HeldToSize(image->Height), *image->Picture,
                          image->Center, image->Stretch, image->Transparent);
    } else if (palette.Down("CBLyric")) {
        entry.InsertLyric(presentation(LyricStyle, quick, 0, -window.FMouseSystemOffsetY), itLyric, {" "},
                          invert ? InvertedLyric : 0, true);
    } else if (palette.Down("CBInscription")) {
        entry.InsertLyric(presentation(ExpressionStyle, quick, window.FMouseOffsetX,
                                       window.FMouseOffsetY - InscriptionRaise),
                          itExpression, {" "}, invert ? InvertedLyric : 0, true);
    } else if (palette.Down("CBExpression")) {
        entry.InsertColumnText(presentation(ExpressionStyle, quick, window.FMouseOffsetX,
                                            window.FMouseOffsetY - InscriptionRaise),
                               {" "}, invert ? InvertedLyric : 0, true);
    } else if (palette.Down("CBInstrumentName")) {
        TQVNameRequest request;
        if (const TQVProgramSettings* settings = FHost.ProgramSettings()) {
            const TQVSettingsValues& v = settings->Values();
            request.FontName = v.FontName;
            request.FontSize = static_cast<int>(std::lround(v.FontSize));
            request.FontStyle = (v.FontBold ? 1 : 0) | (v.FontItalic ? 2 : 0) | (v.FontUnderlite ? 4 : 0) |
                                (v.FontStrikeOut ? 8 : 0);
        }
        request.Color = color;
        const std::optional<TQVNameAnswer> names = dialogs.NameProperties(request);
        if (!names) return;
        const TQVPresentation style =
            presentation(NameStyle, quick, 0, static_cast<float>(window.FMouseOffsetY - NameRaise));
        entry.InsertInstrumentName(style, names->Text, 0);
        if (!names->Brief.empty()) entry.InsertInstrumentName(style, names->Brief, 1);
    } else if (palette.Down("CBPageNumber")) {
        const std::optional<TQVMeasureNumberAnswer> number = dialogs.MeasureNumber(false, false);
        if (!number) return;
        const TQVPoint at = point(false);
        entry.InsertPageMark(presentation(PageMarkStyle, false, at.X, at.Y), 0,
                             StyleFlags(palette.Value("PageNumberFormat")),
                             static_cast<uint8_t>(palette.Value("PageNumberAlignment")), color, number->Start - 1);
    } else if (palette.Down("CBPageDate")) {
        const TQVPoint at = point(false);
        entry.InsertPageMark(presentation(PageMarkStyle, false, at.X, at.Y), 1, StyleFlags(palette.Value("DateFormat")),
                             0, color, 0);
    } else if (palette.Down("CBOLEObject")) {
        // No embedded objects on this system: the insertion makes nothing
        // and says so.
        ReportNoEmbeddedObjects();
    } else if (palette.Down("CBGuitarFrame")) {
        // No chord-diagram library: the editor starts empty.
        const std::optional<TQVFrameAnswer> frame = dialogs.FrameEditor(std::nullopt);
        if (!frame) return;
        const TQVPoint at = point(score.FAttachMode == AttachToStaff);
        entry.InsertChordFrame(palette.GetAttachToPage(), frame->Name, frame->FretFlags, frame->Strings,
                               frame->StringCount, frame->FretCount, frame->RowCount, frame->StartFret,
                               static_cast<int16_t>(std::clamp(at.X, INT16_MIN, INT16_MAX)),
                               static_cast<int16_t>(std::clamp(at.Y, INT16_MIN, INT16_MAX)));
    }
}

void TFFileEditor::OleVerbClick(TECMenuItem*) {
    // No embedded objects on this system: there is no verb to run.
    ReportNoEmbeddedObjects();
}

void TFFileEditor::MIInsertObjectClick() {
    // No system Insert Object dialog here: nothing is replaced.
    TQVWindow* window = GetActiveWindow();
    if (window && window->GetSelectedOleObject()) ReportNoEmbeddedObjects();
}

void TFFileEditor::ReportNoEmbeddedObjects() {
    FHost.ShowMessage(NoEmbeddedObjectsCaption, NoEmbeddedObjectsText, 0, mbOk);
}

} // namespace qv
