// The view buttons of the document (whole document or active part, voice
// colouring, note names, service symbols, transposed display, pages per
// row, rulers) and the hints and clicks of the window's ruler and page
// buttons. The user's display choices are written to the settings at once.
#include "editor/document/fileeditor.h"

#include "controls/buttons/charbutton.h"
#include "controls/buttons/hideshow.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/window.h"

#include <QAction>

#include <map>

namespace qv {

namespace {

// The pages-per-row value the page-layout click sets for "many".
constexpr int ManyPagesPerRow = 10000;

// The pictures of the view buttons, drawn in a 16 x 16 face.
void DrawPage(TQVCanvas& c, double x, double y, double w, double h) {
    // The outline takes the pen the caller left, and only the fill is set here, so callers come in
    // with a black pen.
    c.SetBrush(clWhite);
    c.Rectangle(x, y, x + w, y + h);
    c.SetPen(clGray);
    // The text lines start 3 below the top edge and stop short of the bottom: with a height of 12
    // they fall at offsets 3, 6 and 9, and 12 fails the test against 10.
    for (double ly = y + 3; ly < y + h - 2; ly += 3) c.Line(x + 2, ly, x + w - 2, ly);
    // Puts the pen back to black, because a second page drawn straight after this one takes its
    // outline from it.
    c.SetPen(clBlack);
}

// Picks the picture by the button's object name and draws it in a 16 x 16 square centred in the
// given rectangle. In a face 24 wide the square starts 4 from the left; an odd remainder gives a
// half-pixel offset, as the division is in floating point.
void DrawFace(const std::string& name, TQVCanvas& c, const QRect& r) {
    const double x = r.left() + (r.width() - 16) / 2.0, y = r.top() + (r.height() - 16) / 2.0;
    c.SetPen(clBlack);
    c.SetBrush(clWhite);
    // Draws one note, a 6 x 4 head with a stem up its right side. The pen returns to black
    // afterwards but the brush keeps the note's colour, so a shape filled after a note has to set
    // its own brush.
    auto note = [&](double nx, double ny, TQVColor colour) {
        c.SetPen(colour);
        c.SetBrush(colour);
        c.Ellipse(nx, ny + 8, nx + 6, ny + 12);
        c.Line(nx + 5.5, ny + 10, nx + 5.5, ny + 1);
        c.SetPen(clBlack);
    };
    // Centres the text across the square by its measured width, which is why the font has to be
    // set before TextWidthF is asked.
    auto letter = [&](const std::string& text, bool bold) {
        TQVFont font;
        font.Name = "DejaVu Sans";
        font.CellHeight = 12;
        font.Bold = bold;
        c.SetFont(font);
        c.DrawText(x + (16 - c.TextWidthF(text)) / 2, y + 12, text);
    };
    if (name == "CBClose") {
        c.SetPen(clBlack, 2);
        c.Line(x + 4, y + 4, x + 12, y + 12);
        c.Line(x + 12, y + 4, x + 4, y + 12);
    } else if (name == "CBPagePerHorz1") {
        DrawPage(c, x + 4, y + 2, 8, 12);
    } else if (name == "CBPagePerHorz2") {
        DrawPage(c, x + 1, y + 2, 7, 12);
        DrawPage(c, x + 8, y + 2, 7, 12);
    } else if (name == "CBPagePerHorzN") {
        // Three narrow pages with left edges at 1, 6 and 11, each 4 wide, which leaves a gap of 1
        // between them and ends at 15.
        for (int i = 0; i < 3; ++i) {
            c.SetBrush(clWhite);
            c.Rectangle(x + 1 + i * 5, y + 4, x + 5 + i * 5, y + 12);
        }
    } else if (name == "CBActiveVoice") {
        note(x + 1, y + 1, clBlack);
        note(x + 8, y + 1, clSilver);
    } else if (name == "CBColorVoices") {
        note(x + 1, y + 1, clRed);
        note(x + 8, y + 1, clBlue);
    } else if (name == "CBNormalState") {
        note(x + 1, y + 1, clBlack);
        note(x + 8, y + 1, clBlack);
    } else if (name == "CBNoteShow") {
        // The white disc goes first so that the letter lies on top of it.
        c.SetBrush(clWhite);
        c.Ellipse(x + 1, y + 2, x + 15, y + 14);
        letter("A", true);
    } else if (name == "CBSpecialShow") {
        letter("\u00B6", false);
    } else if (name == "CBTranspose") {
        letter("\u266F", false);
    } else if (name == "CBRule") {
        c.SetBrush(RGBColor(255, 255, 200));
        c.Rectangle(x + 1, y + 5, x + 15, y + 11);
        // Ticks stand at 3, 5, 7, 9, 11 and 13. Those at 3, 7 and 11 leave remainder 3 when
        // divided by 4 and reach down 4 units; the others reach down 2.
        for (int i = 3; i < 15; i += 2) c.Line(x + i, y + 5, x + i, y + (i % 4 == 3 ? 9 : 7));
    } else if (name == "CBPiece") {
        for (int i = 0; i < 3; ++i) c.Line(x + 2, y + 4 + i * 4, x + 14, y + 4 + i * 4);
    } else if (name == "CBPart") {
        c.SetPen(clBlack, 2);
        c.Line(x + 2, y + 8, x + 14, y + 8);
    } else {
        // Any name not matched above ends here, so a new button without its own branch shows "H".
        letter(name == "CBAllEvents" ? "A" : name == "CBScoreEvents" ? "S" : "H", false);
    }
}

} // namespace

// Gives the listed buttons their hint and painter, both looked up by object name. The names must
// therefore be set before this runs; a button renamed later keeps the picture chosen here.
void TFFileEditor::InstallButtonFaces() {
    // The English hints (the language file gives the others).
    const std::map<std::string, const char*> hints = {
        {"CBClose", "Close"},
        {"CBPiece", "Entire document"},
        {"CBPart", "Active part only"},
        {"CBTranspose", "Transpose"},
        {"CBActiveVoice", "Gray inactive items"},
        {"CBColorVoices", "Voices in color"},
        {"CBNormalState", "Normal state"},
        {"CBNoteShow", "Show notes with name"},
        {"CBSpecialShow", "Show service symbols"},
        {"CBPagePerHorz1", "One page per line"},
        {"CBPagePerHorz2", "Two pages per line"},
        {"CBPagePerHorzN", "A lot of pages per line"},
        {"CBRule", "Show rulers"},
    };
    for (TECCharButton* button :
         {CBClose, CBPiece, CBPart, CBTranspose, CBActiveVoice, CBColorVoices, CBNormalState, CBNoteShow,
          CBSpecialShow, CBPagePerHorz1, CBPagePerHorz2, CBPagePerHorzN, CBRule}) {
        const std::string name = button->objectName().toStdString();
        // A button whose name is not in the table keeps the hint it already has.
        if (auto hint = hints.find(name); hint != hints.end()) button->setToolTip(QString::fromUtf8(hint->second));
        button->SetCustomDraw(true);
        // The name is captured by copy because the painter is called long after the loop's local
        // string is gone.
        button->OnDrawCharButton = [name](TECCharButton&, TQVCanvas& canvas, const QRect& rect) {
            DrawFace(name, canvas, rect);
        };
    }
    HSProperties->setToolTip(QStringLiteral("Hide properties"));
    HSInstruments->setToolTip(QStringLiteral("Hide project tree"));
}

// Keeps the score's view style in step with the lesson mode: a non-zero mode forces vsPiece, and
// without it vsPiece falls back to vsComposition. A score in vsPart outside lesson mode is left as
// it is.
void TFFileEditor::AdjustViewStyle() {
    if (QVScore->FLessonMode != 0) {
        if (QVScore->ViewStyle() != TQVViewStyle::vsPiece) QVScore->SetViewStyle(TQVViewStyle::vsPiece);
    } else if (QVScore->ViewStyle() == TQVViewStyle::vsPiece) {
        QVScore->SetViewStyle(TQVViewStyle::vsComposition);
    }
    // The track list's "Composition" and "Lesson" items follow the kind once
    // the track list exists.
}

// Brings the buttons in line with the active window and the score. In the page and colouring
// groups the visible button stands for the present state, and its click moves on to the next one.
// Without a window both groups are hidden.
void TFFileEditor::UpdateViewButtons() {
    TQVWindow* window = GetActiveWindow();
    const int perRow = window ? window->PagePerHorz : 0;
    CBPagePerHorz1->setVisible(window && perRow == 1);
    CBPagePerHorz2->setVisible(window && perRow == 2);
    // Any count above 2 shows this button, including the 10000 that stands for "many".
    CBPagePerHorzN->setVisible(window && perRow > 2);
    const TQVDataStyle style = window ? window->DataStyle : TQVDataStyle::dsNormal;
    CBActiveVoice->setVisible(window && style == TQVDataStyle::dsNormal);
    CBColorVoices->setVisible(window && style == TQVDataStyle::dsActiveVoice);
    CBNormalState->setVisible(window && style == TQVDataStyle::dsColorVoices);
    CBNoteShow->SetDown(window && window->FNoteShow);
    CBSpecialShow->SetDown(window && window->FSpecialShow);
    CBNoteShow->setVisible(window != nullptr);
    CBSpecialShow->setVisible(window != nullptr);
    CBRule->setVisible(window != nullptr);
    // The ruler belongs to the window, so its state can be read only when there is one.
    if (window) CBRule->SetDown(window->Rule().Visible());
    // This state comes from the score, not the window, so it is refreshed even with no window
    // active.
    CBTranspose->SetDown(QVScore->TransposedDisplay());
    ArrangePanels();
}

void TFFileEditor::ViewChanged() { UpdateViewButtons(); }

// --- whole document or active part ---------------------------------------------------------------

void TFFileEditor::CBPieceClick() {
    // A click on the style already in force ends here, with no style set and no button refresh.
    if (QVScore->ViewStyle() == TQVViewStyle::vsPart) return;
    // The track list's rows of the pieces placed apart collapse once the
    // track list exists.
    QVScore->SetViewStyle(TQVViewStyle::vsPart);
    ViewChanged();
}

void TFFileEditor::CBPartClick() {
    if (QVScore->ViewStyle() == TQVViewStyle::vsComposition) return;
    QVScore->SetViewStyle(TQVViewStyle::vsComposition);
    ViewChanged();
}

// --- voice colouring ---------------------------------------------------------------------------------

void TFFileEditor::SetDataStyle(TQVDataStyle style) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetDataStyle(style);
    // Stores the enum's number, so reordering TQVDataStyle would change the meaning of saved
    // settings. Despite its key, the entry holds the window's data style, not the score's view
    // style.
    WriteInteger("Score", "ViewStyle", static_cast<int>(style));
    ViewChanged();
}

// Together the three clicks form a cycle: normal to active voice, active voice to coloured voices,
// coloured voices back to normal. UpdateViewButtons shows the one button that leads onward.
void TFFileEditor::CBActiveVoiceClick() { SetDataStyle(TQVDataStyle::dsActiveVoice); }
void TFFileEditor::CBColorVoicesClick() { SetDataStyle(TQVDataStyle::dsColorVoices); }
void TFFileEditor::CBNormalStateClick() { SetDataStyle(TQVDataStyle::dsNormal); }

// --- toggles -----------------------------------------------------------------------------------------------

void TFFileEditor::CBNoteShowClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    // Relies on the button having changed its down state before this handler runs.
    window->SetNoteShow(CBNoteShow->Down());
    // Saves what the window now holds, not what the button shows.
    WriteBool("Score", "NoteShow", window->FNoteShow);
    FHost.UpdateActions();
}

void TFFileEditor::CBSpecialShowClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetSpecialShow(CBSpecialShow->Down());
    WriteBool("Score", "SpecialShow", window->FSpecialShow);
    FHost.UpdateActions();
}

// Acts on the score, so it needs no active window, and unlike its neighbours this handler writes
// no setting itself.
void TFFileEditor::CBTransposeClick() { QVScore->SetTransposedDisplay(CBTranspose->Down()); }

void TFFileEditor::CBRuleClick() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->Rule().SetVisible(CBRule->Down());
    WriteBool("Score", "RuleShow", window->Rule().Visible());
    FHost.UpdateActions();
}

// --- pages per row ----------------------------------------------------------------------------------------

void TFFileEditor::SetPagePerHorz(int value) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    window->SetPagePerHorz(value);
    WriteInteger("FFileEditor", "PagePerHorz", value);
    ViewChanged();
}

// Each button sets the count that follows the one it depicts: 1 to 2, 2 to many, many back to 1.
void TFFileEditor::CBPagePerHorz1Click() { SetPagePerHorz(2); }
void TFFileEditor::CBPagePerHorz2Click() { SetPagePerHorz(ManyPagesPerRow); }
void TFFileEditor::CBPagePerHorzNClick() { SetPagePerHorz(1); }

// --- the window's ruler and page buttons ----------------------------------------------------------------------

std::string TFFileEditor::QVWindowGetRuleButton(int button) {
    static const int messages[] = {65, 66, 69, 67, 68, 80, 264, 70};
    // Buttons count from 1 while the table counts from 0, so button 3 reads entry 2, message 69.
    // Numbers outside 1 to 8 give an empty text.
    if (button < 1 || button > 8) return {};
    return Message(messages[button - 1]);
}

std::string TFFileEditor::QVWindowRuleButtonClick(int button) {
    static const char* const actions[] = {"AStaffLeftOffset", "AStaffRightOffset", "AStaffTopOffset",
                                          "AMeasureOffset",   "ADoleOffset",       nullptr,
                                          nullptr,            "AStaffBottomOffset"};
    // The range test has to come first, as it guards the table access after it. Buttons 6 and 7
    // have no action and do nothing here.
    if (button < 1 || button > 8 || !actions[button - 1]) return {};
    // An action the host does not find is passed over silently; the result is an empty string
    // either way.
    if (QAction* action = FHost.FindAction(actions[button - 1])) action->trigger();
    return {};
}

std::string TFFileEditor::QVWindowGetPageButton(int button) {
    // Takes the text from the action itself, so the button's hint follows the action's wording; a
    // missing action gives an empty hint.
    auto caption = [this](const char* name) -> std::string {
        QAction* action = FHost.FindAction(name);
        return action ? action->text().toStdString() : std::string();
    };
    switch (button) {
    case 1: return caption("AGotoBegin");
    case 2: return Message(84);
    case 3: return Message(85);
    case 4: return Message(83);
    case 5: return caption("AGotoEnd");
    case 6: return caption("AAddPage");
    case 7: return caption("ADeletePage");
    case 8: return Message(107);
    case 9: return Message(79);
    default: return {};
    }
}

} // namespace qv
